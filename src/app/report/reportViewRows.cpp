/*
 * Reads report table rows from one of two storages, either a query on the attached database
 * through a cursor or a table's XML file, and always by streaming: a columns callback is called
 * once, then a row callback for each row until it returns false. The read functions wrap the
 * stream functions with a Collector that fills a ReportViewResult up to a limit and marks it
 * truncated. reportViewRows_streamKind chooses the storage from the source and builds the database
 * query from the kind's query text with the quoted table name. When a database result has no rows,
 * it describes that result with the table's own columns if the table can be described. The type
 * helpers turn XML type names into column codes and sort codes into numeric and real.
 */
#include "app/report/reportViewRows.h"

#include <filesystem>
#include <utility>

#include "app/report/reportViewNames.h"
#include "host/hostText.h"
#include "host/hostXml.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"

namespace {

// Collects streamed rows into a result, keeping at most limit of them.
struct Collector {
    // The result being filled; the Collector writes through it but does not own it. Both lambdas
    // capture this, so the Collector must outlive the stream call, which the read functions ensure
    // by keeping it on their stack for exactly that call.
    ReportViewResult* out;
    // Rows kept. With limit 2, rows one and two are pushed; the third call sees size 2 >= 2, sets
    // truncated and returns false, so truncated means at least one more row was there. A limit of
    // 0 keeps no row and marks truncated as soon as any row arrives.
    size_t limit;
    ReportViewColumnsFunction columns() {
        return [this](const std::vector<std::string>& names, const std::vector<int16_t>& types) {
            // Replaces the column description; the stream functions call this once per stream.
            out->columns = names;
            out->types = types;
        };
    }
    ReportViewRowFunction rows() {
        return [this](std::vector<std::string>& row) {
            if (out->rows.size() >= limit) {
                out->truncated = true;
                return false;
            }
            // The cells are moved out, leaving the caller's vector emptied; both stream functions
            // reassign their cell vector before each row, so reusing it is allowed.
            out->rows.push_back(std::move(row));
            return true;
        };
    }
};

}  // namespace

// Every kind starts with the default query, so until the report job sets its own text each kind
// lists its whole table.
ReportViewQueries::ReportViewQueries()
    : info(REPORTVIEW_DEFAULT_SQL), designFiles(REPORTVIEW_DEFAULT_SQL), allErrors(REPORTVIEW_DEFAULT_SQL),
      errorSummary(REPORTVIEW_DEFAULT_SQL), featureSummary(REPORTVIEW_DEFAULT_SQL), watermarks(REPORTVIEW_DEFAULT_SQL),
      searchReplace(REPORTVIEW_DEFAULT_SQL), matchList(REPORTVIEW_DEFAULT_SQL), matchSummary(REPORTVIEW_DEFAULT_SQL) {}

// Picks the kind's query text and splices the quoted table name in for each "<TABLE>". Example:
// "SELECT * FROM <TABLE>;" with table T becomes "SELECT * FROM " + quoted T + ";".
int reportViewRows_query(const ReportViewQueries& queries, int kind, const std::string& tableName,
                         std::string* query) {
    const std::string* text = nullptr;
    switch (kind) {
        case REPORTVIEW_KIND_INFO: text = &queries.info; break;
        case REPORTVIEW_KIND_ALLERRORS: text = &queries.allErrors; break;
        case REPORTVIEW_KIND_ERRORSUMMARY: text = &queries.errorSummary; break;
        case REPORTVIEW_KIND_FEATURESUMMARY: text = &queries.featureSummary; break;
        case REPORTVIEW_KIND_DESIGNFILES: text = &queries.designFiles; break;
        case REPORTVIEW_KIND_WATERMARKS: text = &queries.watermarks; break;
        case REPORTVIEW_KIND_SEARCHREPLACE: text = &queries.searchReplace; break;
        case REPORTVIEW_KIND_MATCHLIST: text = &queries.matchList; break;
        case REPORTVIEW_KIND_MATCHSUMMARY: text = &queries.matchSummary; break;
        // An unknown kind leaves *query untouched.
        default: return PQLIB_ERROR;
    }
    const std::string placeholder = REPORTVIEW_TABLE_PLACEHOLDER;
    const std::string quoted = pqDB_quoteTableName(tableName);
    std::string result;
    size_t from = 0;
    // The search runs over the original text and from moves past each placeholder, so a quoted
    // table name that itself contains "<TABLE>" is never searched again.
    for (size_t at; (at = text->find(placeholder, from)) != std::string::npos; from = at + placeholder.size())
        result += text->substr(from, at - from) + quoted;
    // The tail after the last placeholder, or the whole text when there is none.
    result += text->substr(from);
    *query = result;
    return PQLIB_SUCCESS;
}

std::string reportViewRows_xmlPath(const ReportViewSource& source, int kind) {
    // The file is the table name plus ".xml" inside the source folder, e.g.
    // folder/Report_All_R1.xml for kind AllErrors and report R1.
    return (std::filesystem::path(source.folder) /
            (reportViewNames_tableName(kind, source.reportName) + ".xml")).string();
}

bool reportViewRows_tableExists(const ReportViewSource& source, int kind) {
    std::string table = reportViewNames_tableName(kind, source.reportName);
    // An unknown kind has no table in either storage.
    if (table.empty()) return false;
    if (source.storage == ReportViewStorage::NativeFile) {
        std::error_code ec;
        // The error_code overload makes a filesystem failure answer false instead of throwing.
        return std::filesystem::is_regular_file(reportViewRows_xmlPath(source, kind), ec);
    }
    // Only a findTable result of exactly 1 counts as present; any other value, and no connection,
    // count as absent.
    return pqDB_isConnected() && pqDB_findTable(table) == 1;
}

int reportViewRows_streamKind(const ReportViewSource& source, const ReportViewQueries& queries, int kind,
                              const ReportViewColumnsFunction& onColumns, const ReportViewRowFunction& onRow,
                              std::string* error) {
    std::string table = reportViewNames_tableName(kind, source.reportName);
    // Checked first, so neither storage is touched for an unknown kind.
    if (table.empty()) {
        *error = "ERROR: Unknown report type " + std::to_string(kind) + ".";
        return PQLIB_ERROR;
    }
    if (source.storage == ReportViewStorage::NativeFile)
        return reportViewRows_streamXml(reportViewRows_xmlPath(source, kind), onColumns, onRow, error);
    std::string query;
    reportViewRows_query(queries, kind, table, &query);
    // An empty result takes its column names from the table itself.
    auto columns = [&](const std::vector<std::string>& names, const std::vector<int16_t>& types) {
        MS_sqlda described;
        std::string ignored;
        if (names.empty() && pqDB_describeTable(table, &described, &ignored) == PQLIB_SUCCESS) {
            // Described names get the same canonical spelling as fetched ones, so lookups by the
            // writer's column names work on both paths.
            for (std::string& n : described.names) n = reportViewNames_canonicalColumn(n);
            onColumns(described.names, described.types);
        }
        else
            onColumns(names, types);
    };
    // The columns lambda refers to the local table name; that is sound because the stream finishes
    // before this function returns.
    return reportViewRows_streamDatabase(query, columns, onRow, error);
}

int reportViewRows_readKind(const ReportViewSource& source, const ReportViewQueries& queries, int kind,
                            size_t limit, ReportViewResult* out, std::string* error) {
    *out = ReportViewResult{};
    Collector c{out, limit};
    return reportViewRows_streamKind(source, queries, kind, c.columns(), c.rows(), error);
}

int reportViewRows_streamDatabase(const std::string& query, const ReportViewColumnsFunction& onColumns,
                                  const ReportViewRowFunction& onRow, std::string* error) {
    int cursor = 0;
    // On success cursor holds the id that the fetch and close calls below need.
    int status = pqDB_openCursorWithID(&cursor, query);
    if (status != PQLIB_SUCCESS) {
        std::string reason = pqDB_getLastErrorMessage();
        *error = "ERROR: Sql query failed:\n\n '" + query + "'" + (reason.empty() ? "" : "\n\n" + reason);
        return PQLIB_ERROR;
    }
    MS_sqlda row;
    bool described = false;
    std::vector<std::string> cells;
    // Each fetch returning 0 yields a row; any other value ends the loop, and the function still
    // returns success.
    while (pqDB_fetchRowByID(&row, cursor) == 0) {
        // The column description comes with the first fetched row, so it is handed over just
        // before that row.
        if (!described) {
            std::vector<std::string> names;
            for (const std::string& n : row.names) names.push_back(reportViewNames_canonicalColumn(n));
            onColumns(names, row.types);
            described = true;
        }
        cells.assign(row.values.size(), std::string());
        for (size_t c = 0; c < row.values.size(); ++c)
            if (row.values[c]) cells[c] = std::move(*row.values[c]);
        // Stopping early still reaches the free and close below.
        if (!onRow(cells)) break;
    }
    // The one descriptor is reused for every fetch and freed once after the loop.
    pqDB_freeSQLDADescriptor(&row);
    pqDB_closeCursorByID(cursor);
    // A result without rows names no columns; the query's own table can.
    if (!described) onColumns({}, {});
    return PQLIB_SUCCESS;
}


int reportViewRows_readDatabase(const std::string& query, size_t limit, ReportViewResult* out,
                                std::string* error) {
    *out = ReportViewResult{};
    Collector c{out, limit};
    return reportViewRows_streamDatabase(query, c.columns(), c.rows(), error);
}

int16_t reportViewRows_typeFromName(const std::string& typeName) {
    // Trimmed and upper-cased, then cut at "(": "varchar(255)" becomes "VARCHAR", which no test
    // below matches, so it is text; " double precision " becomes "DOUBLE PRECISION", a double. An
    // empty name also falls through to VARCHAR.
    std::string t = hostText_uppered(hostText_trim(typeName));
    if (size_t paren = t.find('('); paren != std::string::npos) t = hostText_trim(t.substr(0, paren));
    if (t == "INTEGER" || t == "INT" || t == "LONG") return PQDB_SQL_INTEGER;
    if (t == "SMALLINT" || t == "SHORT") return PQDB_SQL_SMALLINT;
    if (t == "BIGINT") return REPORTVIEW_SQL_BIGINT;
    if (t == "TINYINT") return REPORTVIEW_SQL_TINYINT;
    if (t == "BIT" || t == "BOOLEAN") return REPORTVIEW_SQL_BIT;
    if (t == "FLOAT" || t == "DOUBLE" || t == "DOUBLE PRECISION" || t == "LFLOAT") return PQDB_SQL_DOUBLE;
    if (t == "REAL") return PQDB_SQL_REAL;
    if (t == "NUMERIC") return PQDB_SQL_NUMERIC;
    if (t == "DECIMAL") return PQDB_SQL_DECIMAL;
    if (t == "CHAR") return PQDB_SQL_CHAR;
    return PQDB_SQL_VARCHAR;
}

bool reportViewRows_isReal(int16_t type) {
    // FLOAT is included although reportViewRows_typeFromName never returns it; database
    // descriptions can.
    return type == PQDB_SQL_FLOAT || type == PQDB_SQL_REAL || type == PQDB_SQL_DOUBLE ||
           type == PQDB_SQL_NUMERIC || type == PQDB_SQL_DECIMAL;
}

bool reportViewRows_isNumeric(int16_t type) {
    // Bits count as numbers here, next to every integer width.
    return reportViewRows_isReal(type) || type == PQDB_SQL_INTEGER || type == PQDB_SQL_SMALLINT ||
           type == REPORTVIEW_SQL_BIGINT || type == REPORTVIEW_SQL_TINYINT || type == REPORTVIEW_SQL_BIT;
}

int reportViewRows_streamXml(const std::string& path, const ReportViewColumnsFunction& onColumns,
                             const ReportViewRowFunction& onRow, std::string* error) {
    std::string loadError;
    // The whole file is loaded into a document before the first row is streamed.
    HostXmlDocumentPtr doc = hostXml_loadFile(path, &loadError);
    if (!doc) {
        *error = "ERROR: Couldn't read XML report '" + path + "': " + loadError;
        return PQLIB_ERROR;
    }
    HostXmlElement root = hostXml_root(*doc);
    // Only a direct child of the root named ColumnNames describes the table.
    HostXmlElement columns = hostXmlElement_child(root, REPORTVIEW_XML_COLUMNS);
    if (!columns.valid()) {
        *error = "ERROR: XML report '" + path + "' has no " + REPORTVIEW_XML_COLUMNS + " element.";
        return PQLIB_ERROR;
    }
    std::vector<std::string> names;
    std::vector<int16_t> types;
    // Each child element is one column: its element name is the column name and its ColumnType
    // attribute, through reportViewRows_typeFromName, the type, so a missing or unknown type
    // becomes text.
    for (HostXmlElement column : hostXmlElement_children(columns)) {
        std::string typeName;
        hostXmlElement_getAttribute(column, REPORTVIEW_XML_COLUMNTYPE, &typeName);
        names.push_back(hostXmlElement_name(column));
        types.push_back(reportViewRows_typeFromName(typeName));
    }
    // Columns are handed over before looking for AllRows, so a file without AllRows reads as a
    // table with columns and no rows.
    onColumns(names, types);
    HostXmlElement rows = hostXmlElement_child(root, REPORTVIEW_XML_ROWS);
    if (!rows.valid()) return PQLIB_SUCCESS;
    std::vector<std::string> cells;
    // Only Row children count; other elements under AllRows are skipped.
    for (HostXmlElement row : hostXmlElement_children(rows, REPORTVIEW_XML_ROW)) {
        // Values are found by column name, so a row written with its elements in another order,
        // or without an empty one, still lands in the right columns.
        cells.assign(names.size(), std::string());
        for (size_t c = 0; c < names.size(); ++c) {
            HostXmlElement value = hostXmlElement_child(row, names[c]);
            // A column absent from the row leaves its cell empty.
            if (value.valid()) cells[c] = hostXmlElement_text(value);
        }
        if (!onRow(cells)) break;
    }
    return PQLIB_SUCCESS;
}

int reportViewRows_readXml(const std::string& path, size_t limit, ReportViewResult* out,
                           std::string* error) {
    *out = ReportViewResult{};
    // The Collector lives on this frame for the whole stream, as its lambdas require.
    Collector c{out, limit};
    return reportViewRows_streamXml(path, c.columns(), c.rows(), error);
}

int reportViewRows_columnIndex(const ReportViewResult& result, const std::string& name) {
    // A linear scan, case-insensitive; with duplicate names the first wins.
    for (size_t i = 0; i < result.columns.size(); ++i)
        if (hostText_equalNoCase(result.columns[i], name)) return static_cast<int>(i);
    return -1;
}
