// The keyins of the report viewer and of the workbook export:
//   VIEWREPORT                              the viewer's state and its words
//   VIEWREPORT REPORT NAME [DATABASE DSN | FOLDER PATH]
//                                           chooses the report: its tables in the attached report
//                                           database (or the one a DSN names: a data source, or a
//                                           File DSN by path) or XML files in a report folder
//   VIEWREPORT KIND INF|DGN|ALL|SUM|FEA|WAT|SCH|MTL|MTS
//                                           chooses the table; its query becomes the query text
//   VIEWREPORT QUERY TEXT                   replaces the query text (database reports)
//   VIEWREPORT SUBMIT                       runs the query and lists the rows (stdout)
//   VIEWREPORT LIST                         lists the rows again
//   VIEWREPORT SELECT ALL|NONE|INVERT|1,3-5 selects rows by their listed numbers
//   VIEWREPORT COMPARE                      the columns in which the selected rows differ
//   VIEWREPORT CONFORM [FEATURE] | DROP | DELETE
//                                           acts on the elements of the selected rows
//   VIEWREPORT SAVE [PATH]                  writes the listing to a text file
//   REPORT EDIT SELECTALL|SELECTNONE|SELECTINVERT  the viewer's selection
//   REPORT FILE EXPORTTOXLS [PATH]          the chosen report as a workbook
//
// This module owns no state (the viewer's is viewRep's).
#pragma once

#include <string>

void cmd_kestraline_viewreport(const std::string& unparsed);
void cmd_kestraline_report_file_exporttoxls(const std::string& unparsed);
