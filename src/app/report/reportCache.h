// The report cache: "report.xml" in the report's own folder, remembering which rows of the
// error list, error summary and feature summary the report viewer has conformed, dropped or
// deleted since the report was made.  This module owns the file, where it lives and the form of
// its values; the batch run creates it and the viewer keeps its row states in it, both through
// here.
//
// The file: root Report_Cache with the attributes ReportName, DatabaseName, UserName and
// ReportCreated, and the children ErrorList, ErrorSummary and FeatureSummary, each with the
// attributes RowsConformed, RowsDropped and RowsDeleted.  Each of those holds a bit mask over the
// table's rows (row 0 first) as hexadecimal digits, two a byte, row 0 the lowest bit of the first
// byte; an empty text is an empty set.  Earlier viewers kept their own cache beside a report's
// XML table files, holding row numbers instead ("1-3,7", counted from 1); it is still read.  The
// two forms cannot be told apart by their text ("12" is either), so the reader is told which.
//
// The file is always written whole (the old content or the new, never half).  Nothing is kept in
// memory between calls; a REPORT_CACHE is a value owned by its caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* REPORT_CACHE_FILE = "report.xml";

// The three tables and three kinds of change.
enum class ReportCacheTable { ErrorList, ErrorSummary, FeatureSummary };
enum class ReportCacheChange { Conformed, Dropped, Deleted };
constexpr int REPORT_CACHE_TABLES = 3;
constexpr int REPORT_CACHE_CHANGES = 3;

struct REPORT_CACHE {
    std::string reportName, databaseName, userName;
    int64_t created = 0;  // seconds since 1970
    // rows[table][change][row]: whether the row had that change.
    std::vector<bool> rows[REPORT_CACHE_TABLES][REPORT_CACHE_CHANGES];
};

// The report's own folder, in the folder that holds a report's tables or database: the folder,
// one slash, the report name, a slash.
std::string reportCache_reportFolder(const std::string& reportsFolder, const std::string& reportName);
// The cache file of a report whose own folder is given (ending with '/').
std::string reportCache_path(const std::string& reportFolder);

// Creates (or resets) the cache, and its folder when missing: every set empty, ReportCreated now.
// PQLIB_ERROR with *error ("cannot create the folder 'F': reason", or hostFile_replace's text)
// when it cannot be written (an old file stays).
int reportCache_create(const std::string& path, const std::string& reportName, const std::string& databaseName,
                       const std::string& userName, std::string* error);
// The form of the row sets of a cache file.
enum class ReportCacheForm { Masks, RowNumbers };

// Reads the cache.  PQLIB_ERROR with *error naming the file when it cannot be read or is no
// report cache; a set whose text is neither form is read as empty.
int reportCache_read(const std::string& path, REPORT_CACHE* cache, std::string* error,
                     ReportCacheForm form = ReportCacheForm::Masks);
// Writes the cache whole.  PQLIB_ERROR with *error when it cannot be written (the old file stays).
int reportCache_write(const std::string& path, const REPORT_CACHE& cache, std::string* error);

// A set of rows as the file holds it (masks), and back from either form (false when the text is
// not of that form).
std::string reportCache_encodeRows(const std::vector<bool>& rows);
bool reportCache_decodeRows(const std::string& text, ReportCacheForm form, std::vector<bool>* rows);

// Marks a row; reads whether one is marked.
int reportCache_mark(const std::string& path, ReportCacheTable table, ReportCacheChange change, size_t row);
bool reportCache_isMarked(const std::string& path, ReportCacheTable table, ReportCacheChange change, size_t row);
// Removes the cache file.
int reportCache_destroy(const std::string& path);
