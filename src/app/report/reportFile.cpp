/*
 * Writes the report tables picked by the kinds bit mask into one plain-text file. Each table is
 * read whole through batchReport_readTable and laid out as aligned columns under its table name,
 * with a blank line after it. All the tables go into one string, which hostFile_replace writes in
 * a single step at the end.
 */
#include "app/report/reportFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/report/batchReport.h"
#include "app/report/reportLog.h"
#include "app/report/reportRows.h"
#include "app/report/reportScan.h"
#include "host/hostFile.h"
#include "host/hostKeyin.h"
#include "host/hostStatus.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"

int reportFile_exportReports(const REPORT_JOB& job, const REPORT_STORE& store, uint32_t kinds, const std::string& path,
                             std::string* error) {
    std::string text;
    for (const auto& kind : reportTables_kinds()) {
        if (!(kinds & kind.bit)) continue;
        std::vector<std::string> cols;
        std::vector<std::vector<std::string>> rows;
        std::string why;
        // A table that cannot be read is logged under "report.export" and left out; the tables
        // after it are still written.
        if (batchReport_readTable(job, store, kind.bit, &cols, &rows, &why) != PQLIB_SUCCESS) {
            reportLog_message("report.export", why);
            continue;
        }
        // A column is as wide as its heading or its longest value, whichever is longer. A column
        // whose REPORT_COLUMN is not text is padded on the left, so its values line up on the
        // right.
        std::vector<size_t> width(cols.size(), 0);
        std::vector<bool> right(cols.size(), false);
        for (size_t i = 0; i < cols.size(); ++i) {
            width[i] = cols[i].size();
            for (const REPORT_COLUMN& c : reportTables_columns(kind.bit, reportJob_columnSwitches(job)))
                if (c.name == cols[i] && !reportTables_isText(c)) right[i] = true;
        }
        for (const auto& row : rows)
            for (size_t i = 0; i < row.size() && i < width.size(); ++i) width[i] = std::max(width[i], row[i].size());
        text += reportTables_tableName(kind.bit, store.reportName) + "\n";
        auto line = [&](const std::vector<std::string>& values) {
            for (size_t i = 0; i < values.size() && i < width.size(); ++i) {
                char buf[8192];
                // Each value is padded to its column width and then given a four-space gap. For
                // example, "ab" in a left-aligned column of width 5 gives "ab", three spaces of
                // padding and the gap; the loop below strips the trailing spaces from the line.
                std::snprintf(buf, sizeof buf, right[i] ? "%*s    " : "%-*s    ", static_cast<int>(width[i]),
                              values[i].c_str());
                text += buf;
            }
            while (!text.empty() && text.back() == ' ') text.pop_back();
            text += "\n";
        };
        line(cols);
        for (const auto& row : rows) line(row);
        text += "\n";
    }
    std::string why;
    if (hostFile_replace(path, text, &why) != HOST_SUCCESS) {
        if (error) *error = "ERROR: Couldn't open file for output:\n\n '" + path + "'\n\n" + why;
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}
