// The report cache: "report.xml" in the report's own folder, remembering which rows of the
// error list, error summary and feature summary the report viewer has conformed, dropped or
// deleted since the report was made.  Each set is a bit mask over the table's rows, kept in the
// file as a text of hexadecimal digits (row 0 is the lowest bit of the first digit's byte).
// Nothing is kept in memory between calls; every change rewrites the file whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* REPORT_CACHE_FILE = "report.xml";

// The cache file of a report whose folder is given (ending with '/').
std::string reportCache_path(const std::string& reportFolder);
// Creates (or resets) the cache: every set empty, ReportCreated now.
int reportCache_create(const std::string& path, const std::string& reportName, const std::string& databaseName,
                       const std::string& userName);
// The three tables and three kinds of change.
enum class ReportCacheTable { ErrorList, ErrorSummary, FeatureSummary };
enum class ReportCacheChange { Conformed, Dropped, Deleted };
// Marks a row; reads whether one is marked.
int reportCache_mark(const std::string& path, ReportCacheTable table, ReportCacheChange change, size_t row);
bool reportCache_isMarked(const std::string& path, ReportCacheTable table, ReportCacheChange change, size_t row);
// Removes the cache file.
int reportCache_destroy(const std::string& path);
