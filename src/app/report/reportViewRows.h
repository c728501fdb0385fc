// Reading the rows of a report table into memory, from either storage: a query on the report
// database (through the database layer's cursors) or the table's XML file (its ColumnNames as
// the column description, its AllRows/Row elements as the rows).  The viewer, its saved listing
// and the workbook export all read rows through here, each with its own row limit.
//
// This module owns no state; results are values owned by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Column types beyond those of the database layer.
constexpr int16_t REPORTVIEW_SQL_BIT = -7;
constexpr int16_t REPORTVIEW_SQL_BIGINT = -5;
constexpr int16_t REPORTVIEW_SQL_TINYINT = -6;

// Where a report's tables are: the attached report database, or XML files in a report folder.
enum class ReportViewStorage { Database, NativeFile };

struct ReportViewSource {
    ReportViewStorage storage = ReportViewStorage::Database;
    std::string reportName;
    std::string folder;  // NativeFile: the folder holding the tables' XML files
    // The folder holding the report's own folder (its cache); "" for a NativeFile report means
    // its table folder, and a Database report without one keeps no cache.
    std::string reportsFolder;
};

// The query text of each kind, as the report job keeps them; "<TABLE>" stands for the table.
struct ReportViewQueries {
    std::string info, designFiles, allErrors, errorSummary, featureSummary, watermarks,
        searchReplace, matchList, matchSummary;
    ReportViewQueries();  // every kind reads its whole table
};

struct ReportViewResult {
    std::vector<std::string> columns;
    std::vector<int16_t> types;                  // one per column (PQDB_SQL_* codes)
    std::vector<std::vector<std::string>> rows;  // NULL values are empty texts
    bool truncated = false;                      // more rows followed the limit
};

// Streaming: the column description is handed over once, before the first row (also when there
// are no rows); each row is handed over as it is read (the callee may move its cells away) and
// reading stops when the row function returns false.
using ReportViewColumnsFunction =
    std::function<void(const std::vector<std::string>& names, const std::vector<int16_t>& types)>;
using ReportViewRowFunction = std::function<bool(std::vector<std::string>& row)>;
int reportViewRows_streamDatabase(const std::string& query, const ReportViewColumnsFunction& onColumns,
                                  const ReportViewRowFunction& onRow, std::string* error);
int reportViewRows_streamXml(const std::string& path, const ReportViewColumnsFunction& onColumns,
                             const ReportViewRowFunction& onRow, std::string* error);

// Runs a query on the attached report database and keeps at most limit rows.  PQLIB_ERROR with
// *error set ("ERROR: Sql query failed:\n\n '%s'" and the database's reason) when the query
// cannot be run.
int reportViewRows_readDatabase(const std::string& query, size_t limit, ReportViewResult* out,
                                std::string* error);
// Reads an XML report table file; at most limit rows.  PQLIB_ERROR with *error naming the file
// and what is wrong when it cannot be loaded or has no ColumnNames.
int reportViewRows_readXml(const std::string& path, size_t limit, ReportViewResult* out,
                           std::string* error);

// The query of a kind with every "<TABLE>" replaced by the table name, quoted as an identifier
// of the attached database, so that no report name can change what the query does.
// PQLIB_ERROR for an unknown kind.
int reportViewRows_query(const ReportViewQueries& queries, int kind, const std::string& tableName,
                         std::string* query);
// The path of a kind's XML table file in a report folder.
std::string reportViewRows_xmlPath(const ReportViewSource& source, int kind);
// Whether the table of a kind exists (a database table, or an XML file).
bool reportViewRows_tableExists(const ReportViewSource& source, int kind);
// Streams the rows of a kind's table, as reportViewRows_readKind reads them; an empty database
// result is described by the table's own columns.
int reportViewRows_streamKind(const ReportViewSource& source, const ReportViewQueries& queries, int kind,
                              const ReportViewColumnsFunction& onColumns, const ReportViewRowFunction& onRow,
                              std::string* error);
// Reads the rows of a kind's table: through its query from the database, or from its XML file
// (the query does not apply there).  At most limit rows.
int reportViewRows_readKind(const ReportViewSource& source, const ReportViewQueries& queries, int kind,
                            size_t limit, ReportViewResult* out, std::string* error);

// The column type of an SQL type name as XML reports write it ("INTEGER", "FLOAT",
// "VARCHAR(255)", "BIT" ...); unknown names are texts.
int16_t reportViewRows_typeFromName(const std::string& typeName);
// Whether a column type holds numbers (integers, bits and reals).
bool reportViewRows_isNumeric(int16_t type);
// Whether a column type holds reals.
bool reportViewRows_isReal(int16_t type);
// The index of a column by name (without regard to case), or -1.
int reportViewRows_columnIndex(const ReportViewResult& result, const std::string& name);
