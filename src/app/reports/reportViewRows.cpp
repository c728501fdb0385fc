/*
 * Reads a report table for the viewer. The source is either an XML file named after the table in
 * the report's folder, or the database, queried with the report kind's SQL after the table's name
 * is put in. Both readers clear the result first, fill in the column names and types, and copy at
 * most limit rows as text, setting truncated when a further row exists. Type names from XML are
 * mapped to the database's type codes, so the numeric tests serve both sources.
 */
#include "app/reports/reportViewRows.h"

#include <filesystem>

#include "app/reports/reportViewNames.h"
#include "host/hostText.h"
#include "host/hostXml.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"

// Every query starts as the default SQL text; callers replace the ones they need.
ReportViewQueries::ReportViewQueries()
    : info(REPORTVIEW_DEFAULT_SQL), designFiles(REPORTVIEW_DEFAULT_SQL), allErrors(REPORTVIEW_DEFAULT_SQL),
      errorSummary(REPORTVIEW_DEFAULT_SQL), featureSummary(REPORTVIEW_DEFAULT_SQL), watermarks(REPORTVIEW_DEFAULT_SQL),
      searchReplace(REPORTVIEW_DEFAULT_SQL), matchList(REPORTVIEW_DEFAULT_SQL), matchSummary(REPORTVIEW_DEFAULT_SQL) {}

// Picks the kind's query and puts the quoted table name in place of every occurrence of the
// placeholder. An unknown kind returns an error and leaves query untouched.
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
        default: return PQLIB_ERROR;
    }
    const std::string placeholder = REPORTVIEW_TABLE_PLACEHOLDER;
    const std::string quoted = pqDB_quoteTableName(tableName);
    std::string result;
    size_t from = 0;
    // The search resumes after each placeholder in the query text, so a quoted name that itself
    // holds the placeholder is never replaced again.
    for (size_t at; (at = text->find(placeholder, from)) != std::string::npos; from = at + placeholder.size())
        result += text->substr(from, at - from) + quoted;
    result += text->substr(from);
    *query = result;
    return PQLIB_SUCCESS;
}

// The file is the kind's table name plus ".xml", inside the report's folder.
std::string reportViewRows_xmlPath(const ReportViewSource& source, int kind) {
    return (std::filesystem::path(source.folder) /
            (reportViewNames_tableName(kind, source.reportName) + ".xml")).string();
}

bool reportViewRows_tableExists(const ReportViewSource& source, int kind) {
    std::string table = reportViewNames_tableName(kind, source.reportName);
    // With no table name there is nothing to look for.
    if (table.empty()) return false;
    if (source.storage == ReportViewStorage::NativeFile) {
        std::error_code ec;
        return std::filesystem::is_regular_file(reportViewRows_xmlPath(source, kind), ec);
    }
    // The table lookup is made only while connected, and only a result of 1 counts as found.
    return pqDB_isConnected() && pqDB_findTable(table) == 1;
}

int reportViewRows_readKind(const ReportViewSource& source, const ReportViewQueries& queries, int kind,
                            size_t limit, ReportViewResult* out, std::string* error) {
    std::string table = reportViewNames_tableName(kind, source.reportName);
    if (table.empty()) {
        *error = "ERROR: Unknown report type " + std::to_string(kind) + ".";
        return PQLIB_ERROR;
    }
    if (source.storage == ReportViewStorage::NativeFile)
        return reportViewRows_readXml(reportViewRows_xmlPath(source, kind), limit, out, error);
    std::string query;
    reportViewRows_query(queries, kind, table, &query);
    return reportViewRows_readDatabase(query, limit, out, error);
}

int reportViewRows_readDatabase(const std::string& query, size_t limit, ReportViewResult* out,
                                std::string* error) {
    *out = ReportViewResult{};
    int cursor = 0;
    int status = pqDB_openCursorWithID(&cursor, query);
    if (status != PQLIB_SUCCESS) {
        std::string reason = pqDB_getLastErrorMessage();
        *error = "ERROR: Sql query failed:\n\n '" + query + "'" + (reason.empty() ? "" : "\n\n" + reason);
        return PQLIB_ERROR;
    }
    MS_sqlda row;
    bool described = false;
    // Column names and types are taken from the first fetched row, so a query that returns no rows
    // leaves the result without columns.
    while (pqDB_fetchRowByID(&row, cursor) == 0) {
        if (!described) {
            out->columns = row.names;
            out->types = row.types;
            described = true;
        }
        // The limit is checked after a row is fetched, so truncated is set only when a row beyond
        // the limit exists. With limit 2, three rows give two rows and truncated; exactly two rows
        // give two rows and no truncation.
        if (out->rows.size() >= limit) {
            out->truncated = true;
            break;
        }
        std::vector<std::string> cells;
        cells.reserve(row.values.size());
        // A null value becomes an empty string, so nulls and empty texts look the same to the
        // viewer.
        for (const std::optional<std::string>& v : row.values) cells.push_back(v ? *v : std::string());
        out->rows.push_back(std::move(cells));
    }
    // The row descriptor and the cursor are released on every path that follows a successful open.
    pqDB_freeSQLDADescriptor(&row);
    pqDB_closeCursorByID(cursor);
    return PQLIB_SUCCESS;
}

// Trims and upper-cases the name and drops any size in parentheses, so "varchar(40)" maps to
// VARCHAR and "Decimal (10,2)" to DECIMAL. Any name not listed, including the empty one, maps to
// VARCHAR.
int16_t reportViewRows_typeFromName(const std::string& typeName) {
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

// FLOAT is included although the name mapping never produces it, so a FLOAT type code still tests
// as real.
bool reportViewRows_isReal(int16_t type) {
    return type == PQDB_SQL_FLOAT || type == PQDB_SQL_REAL || type == PQDB_SQL_DOUBLE ||
           type == PQDB_SQL_NUMERIC || type == PQDB_SQL_DECIMAL;
}

bool reportViewRows_isNumeric(int16_t type) {
    return reportViewRows_isReal(type) || type == PQDB_SQL_INTEGER || type == PQDB_SQL_SMALLINT ||
           type == REPORTVIEW_SQL_BIGINT || type == REPORTVIEW_SQL_TINYINT || type == REPORTVIEW_SQL_BIT;
}

int reportViewRows_readXml(const std::string& path, size_t limit, ReportViewResult* out,
                           std::string* error) {
    *out = ReportViewResult{};
    std::string loadError;
    HostXmlDocumentPtr doc = hostXml_loadFile(path, &loadError);
    if (!doc) {
        *error = "ERROR: Couldn't read XML report '" + path + "': " + loadError;
        return PQLIB_ERROR;
    }
    HostXmlElement root = hostXml_root(*doc);
    // An XML report without the columns element is an error; one without the rows element is a
    // table with columns and no rows.
    HostXmlElement columns = hostXmlElement_child(root, REPORTVIEW_XML_COLUMNS);
    if (!columns.valid()) {
        *error = "ERROR: XML report '" + path + "' has no " + REPORTVIEW_XML_COLUMNS + " element.";
        return PQLIB_ERROR;
    }
    // Each child of the columns element is a column, named by its element name and typed by its
    // type attribute. A missing attribute leaves the type text empty, which maps to VARCHAR.
    for (HostXmlElement column : hostXmlElement_children(columns)) {
        std::string typeName;
        hostXmlElement_getAttribute(column, REPORTVIEW_XML_COLUMNTYPE, &typeName);
        out->columns.push_back(hostXmlElement_name(column));
        out->types.push_back(reportViewRows_typeFromName(typeName));
    }
    HostXmlElement rows = hostXmlElement_child(root, REPORTVIEW_XML_ROWS);
    if (!rows.valid()) return PQLIB_SUCCESS;
    // Only children with the row name are read, and the limit works as in the database reader.
    for (HostXmlElement row : hostXmlElement_children(rows, REPORTVIEW_XML_ROW)) {
        if (out->rows.size() >= limit) {
            out->truncated = true;
            break;
        }
        // Values are found by column name, so a row written with its elements in another order,
        // or without an empty one, still lands in the right columns.
        std::vector<std::string> cells(out->columns.size());
        for (size_t c = 0; c < out->columns.size(); ++c) {
            HostXmlElement value = hostXmlElement_child(row, out->columns[c]);
            if (value.valid()) cells[c] = hostXmlElement_text(value);
        }
        out->rows.push_back(std::move(cells));
    }
    return PQLIB_SUCCESS;
}

// Returns the first column whose name equals the given one ignoring case, or -1 when none does.
int reportViewRows_columnIndex(const ReportViewResult& result, const std::string& name) {
    for (size_t i = 0; i < result.columns.size(); ++i)
        if (hostText_equalNoCase(result.columns[i], name)) return static_cast<int>(i);
    return -1;
}
