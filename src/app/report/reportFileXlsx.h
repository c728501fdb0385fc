// Exporting a report to a spreadsheet workbook (.xlsx): first a summary sheet ("Summary": each
// design file, model and reference with its result, elements, errors and conformance), then the
// design-file table, the error summary, all errors and the feature summary, each on a sheet of
// its own ("Design_Files", "Error_Summary", "All_Errors", "Feature_Summary", in that order; a
// table the report did not produce has no sheet).  Every sheet has its heading row frozen, a
// filter on its columns and columns as wide as their contents (up to 60 characters).  The workbook is written by libxlsxwriter under a temporary name beside
// the target and renamed into place, so an existing workbook is either kept or wholly replaced.
// Both storages export: database tables through the report queries, XML tables from their files.
//
// This module owns no state.
#pragma once

#include <string>
#include <vector>

#include "app/report/reportViewRows.h"

// The name of the first sheet.
constexpr const char* REPORTXLSX_SHEET_SUMMARY = "Summary";
// The most data rows a sheet holds (the sheet's rows less the heading row).
constexpr size_t REPORTXLSX_MAX_ROWS = 1048575;
// The longest text a cell holds, in characters.
constexpr size_t REPORTXLSX_MAX_TEXT = 32767;

struct ReportXlsxResult {
    std::vector<std::string> sheets;  // the sheets written, in order
    std::string truncatedSheet;       // the first sheet cut to REPORTXLSX_MAX_ROWS ("" when none was)
    bool readFailed = false;          // a table could not be read (error is the message to show)
    std::string error;
};

// Writes the report's sheets into a workbook at path, reading each table as it goes (the
// design-file table always, the others when the report has them): a bold heading row of the
// column names, then one row per table row; numeric columns hold numbers, the others texts (cut
// to the cell limit).  PQLIB_ERROR with result->error when a table cannot be read ("ERROR:
// Couldn't export Excel spreadsheet ...") or the workbook cannot be written; path is then
// untouched.
int reportFileXlsx_writeReport(const std::string& path, const ReportViewSource& source, const ReportViewQueries& queries,
                           ReportXlsxResult* result);

// The export as the user runs it: asks for the workbook when path is empty ("Export Report to
// Microsoft Excel"), asks to retry, choose another file or cancel when the workbook cannot be
// written, reads the sheets and writes the workbook, telling the user of every failure.
// PQLIB_SUCCESS when the workbook was written.
int reportFile_exportToXLS(const ReportViewSource& source, const ReportViewQueries& queries,
                           const std::string& path);
