/*
 * Exports a report to an .xlsx workbook through libxlsxwriter. reportFile_exportToXLS checks that
 * a report is chosen and that the target can be written, asking the user what to do when it
 * cannot, then calls reportFileXlsx_writeReport. That function streams the design-file table into
 * a summary sheet, then streams each table that exists into a sheet of its own. The workbook is
 * built under a temporary name and renamed over the target only when every step has succeeded.
 * WorkbookGuard closes the workbook and deletes the temporary file on each early return.
 */
#include "app/report/reportFileXlsx.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <xlsxwriter.h>

#include "app/log/errorMsg.h"
#include "app/report/reportViewNames.h"
#include "host/hostFile.h"
#include "host/hostMsg.h"
#include "host/hostNumber.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringTruncate.h"

namespace {

// A number as the cell should hold it, when the whole text is one.
bool parseNumber(const std::string& text, double* value) {
    if (text.empty()) return false;
    double v = 0;
    errno = 0;
    // The number must take up the whole text, so "12abc" stays text; a value out of double range
    // (ERANGE) is refused as well.
    if (hostNumber_readPrefix(text, &v) != text.size() || errno == ERANGE) return false;
    *value = v;
    return true;
}

// Cleans up after a failed write: it closes a workbook left open and removes the temporary file.
// Once the write succeeds, workbook is set to null and temporary is cleared, so nothing is undone.
struct WorkbookGuard {
    lxw_workbook* workbook = nullptr;
    std::string temporary;
    ~WorkbookGuard() {
        if (workbook) workbook_close(workbook);
        if (!temporary.empty()) std::remove(temporary.c_str());
    }
};

// Writes one cell: numbers into numeric columns when the text is one, texts cut to the limit.
lxw_error writeCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const std::string& value, int16_t type) {
    double number = 0;
    // A value becomes a numeric cell only when the column type is numeric and the whole text
    // parses; any other value is written as a string.
    if (reportViewRows_isNumeric(type) && parseNumber(value, &number))
        return worksheet_write_number(ws, row, col, number, nullptr);
    if (value.size() <= REPORTXLSX_MAX_TEXT) return worksheet_write_string(ws, row, col, value.c_str(), nullptr);
    // Text longer than REPORTXLSX_MAX_TEXT is shortened with pqStringTruncate_simple before it is
    // written, rather than sent to the library whole.
    return worksheet_write_string(
        ws, row, col, pqStringTruncate_simple(value, REPORTXLSX_MAX_TEXT, "", PQSTRING_TRUNCATE_Left).c_str(), nullptr);
}

// The widest a column is made, in characters: longer texts wrap out of sight rather than push
// the next column off the screen.
constexpr double kMaxColumnWidth = 60;

// Width of a text in characters (UTF-8 sequences count one).
size_t displayWidth(const std::string& text) {
    size_t n = 0;
    // A byte of the form 10xxxxxx continues a UTF-8 sequence and is not counted, so a two-byte
    // letter counts once.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// What every sheet gets once its rows are written: the heading row frozen, a filter on every
// column, and each column as wide as its widest value.
void finishSheet(lxw_worksheet* ws, lxw_row_t rows, const std::vector<size_t>& widths) {
    if (widths.empty()) return;
    worksheet_freeze_panes(ws, 1, 0);
    // The filter covers row 0 through the last written row. rows is the index of the next free
    // row, so the last written row is rows - 1; with no rows at all the filter covers the heading
    // alone.
    worksheet_autofilter(ws, 0, 0, rows > 0 ? rows - 1 : 0, static_cast<lxw_col_t>(widths.size() - 1));
    for (size_t c = 0; c < widths.size(); ++c) {
        // Room for the filter button beside the heading.
        double width = std::min(kMaxColumnWidth, static_cast<double>(widths[c]) + 3);
        worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
    }
}

// One design row as the summary sheet shows it.
struct SummaryRow {
    std::string file, model, reference, result;
    std::string checked, errors, conformance;  // "" when the row has no counts
};

// Case-insensitive search for a column heading; -1 means the table has no such column, and the
// summary then leaves that cell empty.
int columnIndex(const std::vector<std::string>& names, const char* name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (hostText_equalNoCase(names[i], name)) return static_cast<int>(i);
    return -1;
}

}  // namespace

int reportFileXlsx_writeReport(const std::string& path, const ReportViewSource& source, const ReportViewQueries& queries,
                           ReportXlsxResult* result) {
    *result = ReportXlsxResult{};
    struct Wanted {
        int kind;
        const char* sheet;
    };
    const Wanted wanted[] = {
        {REPORTVIEW_KIND_DESIGNFILES, REPORTVIEW_SHEET_DESIGNFILES},
        {REPORTVIEW_KIND_ERRORSUMMARY, REPORTVIEW_SHEET_ERRORSUMMARY},
        {REPORTVIEW_KIND_ALLERRORS, REPORTVIEW_SHEET_ALLERRORS},
        {REPORTVIEW_KIND_FEATURESUMMARY, REPORTVIEW_SHEET_FEATURESUMMARY},
    };
    WorkbookGuard guard;
    // The temporary name comes from hostFile_temporaryName(path) and is used for the whole write.
    // Renaming it over the target at the end means a failed export leaves any earlier workbook in
    // place.
    guard.temporary = hostFile_temporaryName(path);
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) hostFile_sweepStale(folder.string());
    // Rows go to disk as they are read and are never revisited, so a report of a million rows
    // is never held in memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // In constant-memory mode libxlsxwriter writes its own working files in tmpdir, which is the
    // target's folder, or the current folder when the path has none.
    std::string tmpdir = folder.empty() ? std::string(".") : folder.string();
    options.tmpdir = tmpdir.data();
    guard.workbook = workbook_new_opt(guard.temporary.c_str(), &options);
    if (!guard.workbook) {
        result->error = "cannot create '" + path + "'";
        // The workbook was never made, so no temporary file exists; clearing the name stops the
        // guard from removing a file of that name.
        guard.temporary.clear();
        return PQLIB_ERROR;
    }
    lxw_format* bold = workbook_add_format(guard.workbook);
    format_set_bold(bold);

    // The first sheet: each design file, model and reference with its result, counts and
    // conformance, read from the design-file table.
    {
        std::vector<SummaryRow> summary;
        int file = -1, model = -1, reference = -1, passed = -1, errors = -1;
        auto onColumns = [&](const std::vector<std::string>& names, const std::vector<int16_t>&) {
            file = columnIndex(names, "Design_File");
            model = columnIndex(names, "Model_Name");
            reference = columnIndex(names, "Reference_Logical_Name");
            passed = columnIndex(names, "Num_Passed");
            errors = columnIndex(names, "Num_Errors");
        };
        // Builds one summary row from the design-file row. at() returns "" for a missing column or
        // a short row.
        auto onRow = [&](std::vector<std::string>& row) {
            auto at = [&](int i) { return i >= 0 && static_cast<size_t>(i) < row.size() ? row[i] : std::string(); };
            SummaryRow s{at(file), at(model), at(reference), "", "", "", ""};
            double p = 0, e = 0;
            // For example, Num_Passed 90 and Num_Errors 10 give checked 100, bad 10, result FAIL
            // and conformance int(100 * 90 / 100) = 90. With no errors the result is PASS, and
            // zero elements gives 100.
            if (parseNumber(at(passed), &p) && parseNumber(at(errors), &e)) {
                long checked = static_cast<long>(p + e), bad = static_cast<long>(e);
                s.result = bad > 0 ? "FAIL" : "PASS";
                s.checked = std::to_string(checked);
                s.errors = std::to_string(bad);
                s.conformance = std::to_string(checked > 0 ? static_cast<int>(100.0 * (checked - bad) / checked) : 100);
            } else {
                // The counts are present as columns but do not parse as numbers, so the row reads
                // NOT CHECKED. When either count column is missing from the table, the result is
                // left empty.
                s.result = passed < 0 || errors < 0 ? "" : "NOT CHECKED";
            }
            summary.push_back(std::move(s));
            // Returning false stops the stream once the summary holds REPORTXLSX_MAX_ROWS rows.
            return summary.size() < REPORTXLSX_MAX_ROWS;
        };
        std::string reason;
        // All summary rows are gathered before any sheet is added, so a failed read returns before
        // the workbook holds a sheet. The guard then closes and removes the temporary file.
        if (reportViewRows_streamKind(source, queries, REPORTVIEW_KIND_DESIGNFILES, onColumns, onRow, &reason) !=
            PQLIB_SUCCESS) {
            result->readFailed = true;
            // The summary is the design-file table's: its sheet is the one named.
            result->error = "ERROR: Couldn't export Excel spreadsheet '" + std::string(REPORTVIEW_SHEET_DESIGNFILES) +
                            "'.\n\nThe database returned the following error:\n" + reason + "\n";
            return PQLIB_ERROR;
        }
        lxw_worksheet* ws = workbook_add_worksheet(guard.workbook, REPORTXLSX_SHEET_SUMMARY);
        if (!ws) {
            result->error = std::string("cannot add sheet '") + REPORTXLSX_SHEET_SUMMARY + "' to '" + path + "'";
            return PQLIB_ERROR;
        }
        const char* headings[] = {"Design_File", "Model_Name", "Reference_Logical_Name", "Result",
                                  "Elements",    "Errors",     "Conformance_Percent"};
        std::vector<size_t> widths;
        for (size_t c = 0; c < 7; ++c) {
            worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), headings[c], bold);
            widths.push_back(displayWidth(headings[c]));
        }
        lxw_row_t r = 1;
        for (const SummaryRow& s : summary) {
            const std::string cells[] = {s.file, s.model, s.reference, s.result, s.checked, s.errors, s.conformance};
            for (size_t c = 0; c < 7; ++c) {
                // Empty cells are not written at all. Columns 4 to 6 (Elements, Errors,
                // Conformance_Percent) are typed as integers, so writeCell stores them as numbers.
                if (cells[c].empty()) continue;
                writeCell(ws, r, static_cast<lxw_col_t>(c), cells[c], c >= 4 ? PQDB_SQL_INTEGER : PQDB_SQL_VARCHAR);
                widths[c] = std::max(widths[c], displayWidth(cells[c]));
            }
            ++r;
        }
        finishSheet(ws, r, widths);
        result->sheets.push_back(REPORTXLSX_SHEET_SUMMARY);
    }

    for (const Wanted& w : wanted) {
        // The design-file table is every report's; its absence is the database's error below.
        if (w.kind != REPORTVIEW_KIND_DESIGNFILES && !reportViewRows_tableExists(source, w.kind)) continue;
        lxw_worksheet* ws = workbook_add_worksheet(guard.workbook, w.sheet);
        if (!ws) {
            result->error = std::string("cannot add sheet '") + w.sheet + "' to '" + path + "'";
            return PQLIB_ERROR;
        }
        std::vector<int16_t> types;
        std::vector<size_t> widths;
        // Row 0 holds the headings written in onColumns, so data starts at row 1.
        lxw_row_t next = 1;
        std::string writeError;
        auto onColumns = [&](const std::vector<std::string>& names, const std::vector<int16_t>& t) {
            types = t;
            for (size_t c = 0; c < names.size(); ++c) {
                worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), names[c].c_str(), bold);
                widths.push_back(displayWidth(names[c]));
            }
        };
        auto onRow = [&](std::vector<std::string>& row) {
            // next runs from 1, so rows 1 to REPORTXLSX_MAX_ROWS are written. The row that would
            // land at REPORTXLSX_MAX_ROWS + 1 ends the stream, and only the first sheet cut this
            // way is recorded.
            if (next > REPORTXLSX_MAX_ROWS) {
                if (result->truncatedSheet.empty()) result->truncatedSheet = w.sheet;
                return false;
            }
            for (size_t c = 0; c < row.size(); ++c) {
                if (row[c].empty()) continue;
                if (c < widths.size()) widths[c] = std::max(widths[c], displayWidth(row[c]));
                // When the table gave no type for a column past the end of types, the value is
                // treated as text.
                lxw_error e = writeCell(ws, next, static_cast<lxw_col_t>(c), row[c],
                                        c < types.size() ? types[c] : PQDB_SQL_VARCHAR);
                // A write error ends the stream at once. It is kept apart from the read result and
                // checked after the stream returns, so the user sees the writer's message, not a
                // database one.
                if (e != LXW_NO_ERROR) {
                    writeError = "cannot write row " + std::to_string(next) + " of sheet '" + w.sheet + "': " +
                                 lxw_strerror(e);
                    return false;
                }
            }
            ++next;
            return true;
        };
        std::string reason;
        if (reportViewRows_streamKind(source, queries, w.kind, onColumns, onRow, &reason) != PQLIB_SUCCESS) {
            result->readFailed = true;
            result->error = "ERROR: Couldn't export Excel spreadsheet '" + std::string(w.sheet) +
                            "'.\n\nThe database returned the following error:\n" + reason + "\n";
            return PQLIB_ERROR;
        }
        if (!writeError.empty()) {
            result->error = writeError;
            return PQLIB_ERROR;
        }
        finishSheet(ws, next, widths);
        result->sheets.push_back(w.sheet);
    }
    // Closing is the step that completes the workbook in the temporary file. The guard's pointer
    // is nulled whatever the result, so the guard does not close it a second time.
    lxw_error closed = workbook_close(guard.workbook);
    guard.workbook = nullptr;
    if (closed != LXW_NO_ERROR) {
        result->error = "cannot write '" + path + "': " + lxw_strerror(closed);
        return PQLIB_ERROR;
    }
    // The finished workbook replaces the target in one step; a symbolic link stays and the file
    // it points to is replaced.
    std::error_code ec;
    std::string target = path;
    if (std::filesystem::is_symlink(path, ec)) {
        std::filesystem::path to = std::filesystem::read_symlink(path, ec);
        // A relative link target is resolved against the link's own folder. For example, link
        // /out/r.xlsx pointing to data/r.xlsx gives /out/data/r.xlsx.
        target = (to.is_absolute() ? to : std::filesystem::path(path).parent_path() / to).string();
    }
    // If the rename fails, the temporary name is still set, so the guard removes the temporary
    // file and the target is left as it was.
    if (std::rename(guard.temporary.c_str(), target.c_str()) != 0) {
        result->error = "cannot write '" + path + "': " + std::strerror(errno);
        return PQLIB_ERROR;
    }
    // The temporary file is now the target; clearing its name keeps the guard from deleting it.
    guard.temporary.clear();
    return PQLIB_SUCCESS;
}

namespace {

// Whether the workbook can be written: an existing file must be writable, a new one needs a
// writable folder.
bool canWrite(const std::string& path) {
    std::error_code ec;
    // An existing file is writable when access() allows W_OK; a file locked or read-only for this
    // user fails here.
    if (std::filesystem::exists(path, ec)) return ::access(path.c_str(), W_OK) == 0;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    // A new file needs an existing folder that this process may write in; an empty parent stands
    // for the current folder.
    return std::filesystem::is_directory(folder, ec) && ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

int reportFile_exportToXLS(const ReportViewSource& source, const ReportViewQueries& queries,
                           const std::string& givenPath) {
    if (source.reportName.empty()) {
        errorMsg_logMessageExt("report.xls.noReport",
                               "ERROR: No report has been chosen.\n\nChoose a report (VIEWREPORT REPORT NAME) "
                               "before exporting it.",
                               ErrorMsgBox::Error, ERRORMSG_ICON_WARNING, true);
        return PQLIB_ERROR;
    }
    // Only database storage needs a live connection; XML storage goes on without one.
    if (source.storage == ReportViewStorage::Database && !pqDB_isConnected()) {
        errorMsg_logMessageExt("report.xls.noDatabase",
                               "ERROR: Couldn't find current reporting datasource '" + source.reportName +
                                   "' in path:\n '" + std::string(PQDB_FILEDSN_DIR_VARIABLE) +
                                   "'.\n\nPlease check you have a valid reporting database selected.",
                               ErrorMsgBox::Error, ERRORMSG_ICON_WARNING, true);
        return PQLIB_ERROR;
    }
    std::string path = givenPath;
    // Loops until the path can be written. An empty path opens the file picker, and cancelling the
    // picker or leaving its answer empty ends the export.
    for (;;) {
        if (path.empty()) {
            std::string defaultPath = source.reportName + ".xlsx";
            if (hostUi_filePicker("report.xls.file", "Export Report to Microsoft Excel",
                                  "*.xlsx,Microsoft Excel Spreadsheet [*.xlsx]", defaultPath, true, &path) !=
                    HOST_SUCCESS ||
                path.empty())
                return PQLIB_ERROR;
        }
        if (canWrite(path)) break;
        int answer = errorMsg_logMessageExt(
            "report.xls.locked",
            "WARNING: the file:\n '" + path +
                "'\ncannot be written to. Either you don't have permission to write to it, or the file is "
                "currently locked by another process.\n\nPress 'Yes' to retry after closing any other program "
                "that may be accessing the file (e.g. Microsoft Excel).\n\nPress 'No' to enter a new file "
                "name/location.\n\nPress 'Cancel' to abort exporting this document.\n\nRetry?",
            ErrorMsgBox::YesNoCancel, ERRORMSG_ICON_QUESTION, false);
        // Yes checks the same path again, No clears it so the picker is shown on the next pass,
        // and any other answer gives up.
        if (answer == ERRORMSG_RESULT_YES) continue;
        if (answer == ERRORMSG_RESULT_NO) {
            path.clear();
            continue;
        }
        return PQLIB_ERROR;
    }

    ReportXlsxResult result;
    if (reportFileXlsx_writeReport(path, source, queries, &result) != PQLIB_SUCCESS) {
        // A failed table read shows result.error as it stands. Other failures have the writer's
        // message put under a "could not be created" heading.
        if (result.readFailed)
            errorMsg_logMessageExt("report.xls.copyFailed", result.error, ErrorMsgBox::Error, ERRORMSG_ICON_WARNING,
                                   true);
        else
            errorMsg_logMessageExt("report.xls.notCreated",
                                   "ERROR: The Excel spreadsheet: \n'" + path + "'\ncould not be created.\n\n" +
                                       result.error,
                                   ErrorMsgBox::Error, ERRORMSG_ICON_WARNING, true);
        return PQLIB_ERROR;
    }
    if (!result.truncatedSheet.empty())
        errorMsg_logMessageExt("report.xls.truncated",
                               "WARNING: The sheet '" + result.truncatedSheet + "' holds only the first " +
                                   std::to_string(REPORTXLSX_MAX_ROWS) + " rows of its report table.",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
    std::string names;
    // The status line names the written sheets joined by ", ", e.g. "Summary, Design_Files".
    for (const std::string& s : result.sheets) names += (names.empty() ? "" : ", ") + s;
    hostMsg_status("Report '" + source.reportName + "' exported to '" + path + "' (" + names + ")");
    return PQLIB_SUCCESS;
}
