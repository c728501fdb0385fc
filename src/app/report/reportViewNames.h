// The names by which the viewer, the histogram and the workbook export find a report's tables
// and columns: the table-name patterns of the report kinds, the column names they read, the
// default query and the workbook's sheet names.  Kept in this one header so that the readers
// follow the report writer's names from one place.
//
// This module owns no state.
#pragma once

#include <string>

#include "app/report/reportTables.h"

// The report kinds, by their bit (the report writer's, reportTables).
constexpr int REPORTVIEW_KIND_INFO = REPORT_KIND_INFO;
constexpr int REPORTVIEW_KIND_ALLERRORS = REPORT_KIND_ALLERRORS;
constexpr int REPORTVIEW_KIND_ERRORSUMMARY = REPORT_KIND_ERRORSUMMARY;
constexpr int REPORTVIEW_KIND_FEATURESUMMARY = REPORT_KIND_FEATURESUMMARY;
constexpr int REPORTVIEW_KIND_DESIGNFILES = REPORT_KIND_DESIGN;
constexpr int REPORTVIEW_KIND_WATERMARKS = REPORT_KIND_WATERMARKS;
constexpr int REPORTVIEW_KIND_SEARCHREPLACE = REPORT_KIND_SEARCHREPLACE;
constexpr int REPORTVIEW_KIND_MATCHLIST = REPORT_KIND_MATCHLIST;
constexpr int REPORTVIEW_KIND_MATCHSUMMARY = REPORT_KIND_MATCHSUMMARY;

// Table-name patterns ("%s" is the report name).
constexpr const char* REPORTVIEW_TABLE_INFO = "Report_Inf_%s";
constexpr const char* REPORTVIEW_TABLE_DESIGNFILES = "Report_Dgn_%s";
constexpr const char* REPORTVIEW_TABLE_ALLERRORS = "Report_All_%s";
constexpr const char* REPORTVIEW_TABLE_ERRORSUMMARY = "Report_Sum_%s";
constexpr const char* REPORTVIEW_TABLE_FEATURESUMMARY = "Report_Fea_%s";
constexpr const char* REPORTVIEW_TABLE_WATERMARKS = "Report_Wat_%s";
constexpr const char* REPORTVIEW_TABLE_SEARCHREPLACE = "Report_Sch_%s";
constexpr const char* REPORTVIEW_TABLE_MATCHLIST = "Report_MtL_%s";
constexpr const char* REPORTVIEW_TABLE_MATCHSUMMARY = "Report_MtS_%s";

// The query of every kind until the report job gives its own; "<TABLE>" stands for the table.
constexpr const char* REPORTVIEW_DEFAULT_SQL = "SELECT * FROM <TABLE>;";
constexpr const char* REPORTVIEW_TABLE_PLACEHOLDER = "<TABLE>";

// The longest report name.
constexpr size_t REPORTVIEW_NAME_MAX = REPORT_NAME_MAX;

// The workbook's sheets, in the order written.
constexpr const char* REPORTVIEW_SHEET_DESIGNFILES = "Design_Files";
constexpr const char* REPORTVIEW_SHEET_ERRORSUMMARY = "Error_Summary";
constexpr const char* REPORTVIEW_SHEET_ALLERRORS = "All_Errors";
constexpr const char* REPORTVIEW_SHEET_FEATURESUMMARY = "Feature_Summary";

// XML report files: the column list, the rows and the column type attribute.
constexpr const char* REPORTVIEW_XML_COLUMNS = "ColumnNames";
constexpr const char* REPORTVIEW_XML_ROWS = "AllRows";
constexpr const char* REPORTVIEW_XML_ROW = "Row";
constexpr const char* REPORTVIEW_XML_COLUMNTYPE = "ColumnType";

// Columns the viewer reads from rows.
constexpr const char* REPORTVIEW_COL_DESIGNFILE = "Design_File";
constexpr const char* REPORTVIEW_COL_MODELNAME = "Model_Name";
constexpr const char* REPORTVIEW_COL_REFNAME = "Reference_Logical_Name";
constexpr const char* REPORTVIEW_COL_FEATURETYPE = "Feature_Type";
constexpr const char* REPORTVIEW_COL_ELEMENTTYPE = "Element_Type";
constexpr const char* REPORTVIEW_COL_LEVEL = "MSLevel";
constexpr const char* REPORTVIEW_COL_LINESTYLE = "Line_Style";
constexpr const char* REPORTVIEW_COL_LINECOLOUR = "Line_Colour";
constexpr const char* REPORTVIEW_COL_LINEWEIGHT = "Line_Weight";
constexpr const char* REPORTVIEW_COL_CELLNAME = "Cell_Name";
constexpr const char* REPORTVIEW_COL_FILEPOS = "FilePos";
constexpr const char* REPORTVIEW_COL_ELEMENTID = "Element_ID";
constexpr const char* REPORTVIEW_COL_SYMBOLOGY = "Symbology";
constexpr const char* REPORTVIEW_COL_FEATURE = "Feature";
constexpr const char* REPORTVIEW_COL_FULLNAME = "Full_Name";

// The table name of a kind for a report name ("" for an unknown kind).
std::string reportViewNames_tableName(int kind, const std::string& reportName);
// The kind of a short name ("inf", "dgn", "all", "sum", "fea", "wat", "sch", "mtl", "mts",
// without regard to case), or 0.
int reportViewNames_kindFromWord(const std::string& word);
// The short name of a kind ("" for an unknown kind).
std::string reportViewNames_kindWord(int kind);
// A column name in the report writer's spelling when it is one of the report tables' columns
// in another case (a database that folds unquoted names to lower case returns them so);
// otherwise the name as given.
std::string reportViewNames_canonicalColumn(const std::string& name);
// Whether a report name may name tables: 1 to 20 letters, digits and underscores.
bool reportViewNames_isValidReportName(const std::string& name);
