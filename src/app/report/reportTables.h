// The report tables: the nine kinds of report a run can write, their table names, and the
// columns of each table as the run's column switches choose them.  Every writer and reader of
// report tables (database and XML storage, the exports, the viewer, the spreadsheet) takes its
// table and column names from here, so they never drift apart.
//
// Nothing here keeps state: the column lists are built from the switches they are given.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The kinds of report, by their bit.
constexpr uint32_t REPORT_KIND_INFO = 1;
constexpr uint32_t REPORT_KIND_ALLERRORS = 2;
constexpr uint32_t REPORT_KIND_ERRORSUMMARY = 4;
constexpr uint32_t REPORT_KIND_FEATURESUMMARY = 8;
constexpr uint32_t REPORT_KIND_DESIGN = 16;
constexpr uint32_t REPORT_KIND_WATERMARKS = 32;
constexpr uint32_t REPORT_KIND_SEARCHREPLACE = 64;
constexpr uint32_t REPORT_KIND_MATCHLIST = 128;
constexpr uint32_t REPORT_KIND_MATCHSUMMARY = 256;

// A report name is at most this many characters (the table prefix of 12 plus the name must stay
// below 33, the shortest identifier limit of the databases reports go to).
constexpr size_t REPORT_NAME_MAX = 20;

// SQL type names used for report columns (and as ColumnType in XML storage).
constexpr const char* REPORT_TYPE_TEXT = "VARCHAR(255)";
constexpr const char* REPORT_TYPE_INTEGER = "INTEGER";
constexpr const char* REPORT_TYPE_FLOAT = "FLOAT";
constexpr const char* REPORT_TYPE_BIT = "BIT";

struct REPORT_KIND_INFO_ROW {
    uint32_t bit;
    const char* pattern;   // table name with "%s" for the report name
    const char* title;     // what the report is, for messages
    const char* sqlKey;    // the report job key holding its query
};

// The nine kinds in table order: Inf, Dgn, All, Sum, Fea, Wat, Sch, MtL, MtS.
const std::vector<REPORT_KIND_INFO_ROW>& reportTables_kinds();
// The row of a kind, or null for a bit that is no kind.
const REPORT_KIND_INFO_ROW* reportTables_kind(uint32_t bit);
// "Report_Dgn_NAME" and so on; "" for a bit that is no kind.
std::string reportTables_tableName(uint32_t bit, const std::string& reportName);

struct REPORT_COLUMN {
    std::string name;
    std::string type;  // one of the REPORT_TYPE_ names
};

// One switchable column of a table: the job key that switches it (without its prefix) and the
// columns it adds.
struct REPORT_SWITCH_COLUMN {
    const char* key;
    std::vector<REPORT_COLUMN> columns;
};

// The switchable columns of the design-file, detail, error-summary and feature-summary tables,
// in table order, with the key suffix that switches each.
const std::vector<REPORT_SWITCH_COLUMN>& reportTables_designColumns();
const std::vector<REPORT_SWITCH_COLUMN>& reportTables_detailColumns();
const std::vector<REPORT_SWITCH_COLUMN>& reportTables_errorSummaryColumns();
const std::vector<REPORT_SWITCH_COLUMN>& reportTables_featureSummaryColumns();

// A custom command of the design-file report: a keyin run on every design file, whose result
// fills a column named after the command.
constexpr int REPORT_CUSTOM_PASSFAIL = 0;
constexpr int REPORT_CUSTOM_INTEGER = 1;
constexpr int REPORT_CUSTOM_REAL = 2;
constexpr int REPORT_CUSTOM_TEXT = 3;
constexpr int REPORT_MAX_CUSTOM_COMMANDS = 16;
struct REPORT_CUSTOM_COMMAND {
    int enabled = 1;
    std::string name;
    std::string command;
    int type = REPORT_CUSTOM_PASSFAIL;
    std::string text1, text2, text3;
};
// The column name of a custom command: its name without " .*&%(){}!^-+=/\"; any other ASCII
// character that is not a letter, digit or underscore becomes an underscore, and a name that
// would start with a digit (or be empty) starts with one, so the name is a column in SQL and an
// element name in XML storage.
std::string reportTables_customColumnName(const std::string& commandName);
// The columns of the enabled commands in order, a name already taken (by another command or a
// design-file column) followed by "_2", "_3", ...
std::vector<std::string> reportTables_customColumnNames(const std::vector<REPORT_CUSTOM_COMMAND>& commands);
const char* reportTables_customColumnType(int type);

// What decides the columns: the switches (key suffix -> on), whether model names are reported,
// and the custom commands.
struct REPORT_COLUMN_SWITCHES {
    std::map<std::string, int> design;          // Output_Design_ keys
    std::map<std::string, int> detail;          // Output_Detail_Error_ keys
    std::map<std::string, int> errorSummary;    // Output_Summary_Error_ keys
    std::map<std::string, int> featureSummary;  // Output_Summary_Feature_ keys
    bool modelNames = true;
    std::vector<REPORT_CUSTOM_COMMAND> customCommands;
};

// The columns of a table of the given kind, in table order.
std::vector<REPORT_COLUMN> reportTables_columns(uint32_t bit, const REPORT_COLUMN_SWITCHES& switches);
// True when the column holds text (quoted in statements).
bool reportTables_isText(const REPORT_COLUMN& column);
