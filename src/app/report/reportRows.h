// The values of report rows: what each column of the detail, summary and design-file tables
// holds for an element, a summary group or a design file, as text in the column's format.
// Values are gathered by column name and laid out in a table's column order by
// reportRows_project, so that a switched-off column simply takes nothing.  Pure functions.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/report/reportScan.h"
#include "app/report/reportStore.h"

using REPORT_VALUES = std::map<std::string, REPORT_VALUE>;

// The word for a value that is not set ("<none>"), an unmatched element's feature, the marks of
// a missing reference and of a value that was not checked.
constexpr const char* REPORT_VALUE_UNKNOWN_FEATURE = "***UNKNOWN***";
constexpr const char* REPORT_VALUE_NOT_FOUND = "[Not Found]";
constexpr const char* REPORT_VALUE_NOT_CHECKED = "[Not checked]";

// "%d", "%lf", "%.3lf" as the report writes them: database values, so '.' whatever the locale.
std::string reportRows_int(long long value);
std::string reportRows_real(double value);
std::string reportRows_real3(double value);

// Every element column (detail and summary columns) of a scanned element.
REPORT_VALUES reportRows_elementValues(const REPORT_SCAN_ELEMENT& element);
// A key that is equal for two matched elements of one model exactly when every summary column
// (all but the coordinates, file position and element id) has the same value for both: it holds
// the inputs of those values, so a summary can count an element it has seen the like of without
// working its values out again.
std::string reportRows_summaryInputKey(const REPORT_SCAN_ELEMENT& element);
// The values in the order of the columns (nothing for a column without a value).
std::vector<REPORT_VALUE> reportRows_project(const std::vector<REPORT_COLUMN>& columns, const REPORT_VALUES& values);
// The key of a summary group: the values of the grouping columns (every column but the count).
std::string reportRows_groupKey(const std::vector<REPORT_COLUMN>& columns, const REPORT_VALUES& values,
                                const std::string& countColumn);
