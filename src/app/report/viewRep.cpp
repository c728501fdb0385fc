/*
 * Drives the report viewer over one module-wide ReportViewState. A source is set first, which
 * loads the row-state cache; a kind then picks the table and fills in the query, and submit reads
 * that query into the result. The list box, saved listing, selection, comparison and row-state
 * icons all work on that result. Row states (Conformed, Dropped, Deleted) are kept per kind, by
 * row number of the result, and the per-report cache file is rewritten after each change through
 * viewRep_updateAllIcons. viewRep_setKind fails without a report name, and viewrep_saveReport
 * fails until a submit has succeeded.
 */
#include "app/report/reportLog.h"
#include "app/report/viewRep.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

#include "app/log/errorMsg.h"
#include "app/report/reportCache.h"
#include "app/report/reportViewNames.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostDgn.h"
#include "host/hostFile.h"
#include "host/hostMsg.h"
#include "host/hostNumber.h"
#include "host/hostSymb.h"
#include "host/hostText.h"
#include "host/hostTextList.h"
#include "host/hostXml.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"

namespace {

ReportViewState g_state;

std::string formatReal(const std::string& text) {
    double v = 0;
    // Only a text that is wholly a number is reformatted: hostNumber_readPrefix must consume every
    // character, so "12abc" and "" stay unchanged, while "3.14159265" is rewritten through
    // hostNumber_fixed with 5.
    if (text.empty() || hostNumber_readPrefix(text, &v) != text.size()) return text;
    return hostNumber_fixed(v, 5);
}

// A colour number as red,green,blue from the active design file's table (the default table
// without one); other texts ("ByLevel", "<3>") stay as they are.
std::string colourText(const std::string& part) {
    std::string t = hostText_trim(part);
    // Only texts of 1 to 10 digits are colour numbers; anything else, such as "ByLevel", returns
    // untouched.
    if (t.empty() || t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos) return part;
    unsigned long number = std::strtoul(t.c_str(), nullptr, 10);
    HostRgb rgb;
    HostDgnFile* file = hostDgn_sessionFile();
    // Numbers up to 255 without a session file go straight to the default table. Otherwise
    // hostSymb_colourRgb is asked; if that fails, numbers up to 255 still fall back to the default
    // table and larger ones return the text unchanged.
    if (number > 255 || file) {
        if (hostSymb_colourRgb(file, static_cast<uint32_t>(number), rgb) != HOST_SUCCESS) {
            if (number > 255) return part;
            rgb = hostSymb_defaultColourTable()[number];
        }
    } else {
        rgb = hostSymb_defaultColourTable()[number];
    }
    return pqStringDynamic_format("%d,%d,%d", rgb.red, rgb.green, rgb.blue);
}

// Example: "3 x ByLevel" becomes the RGB of colour 3, then " x ", then "ByLevel" unchanged; each
// part is converted on its own.
std::string colourCell(const std::string& value) {
    // Paired values are "element x feature".
    const std::string sep = " x ";
    std::string out;
    size_t from = 0;
    for (size_t at; (at = value.find(sep, from)) != std::string::npos; from = at + sep.size())
        out += colourText(value.substr(from, at - from)) + sep;
    return out + colourText(value.substr(from));
}

std::string escapeBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A CR directly before an LF is dropped, so CRLF yields one marker; lone CRs and LFs each
        // become the two characters backslash and n. Example: "a\r\nb\rc" gives "a\nb\nc" with
        // literal backslashes, keeping every cell on one line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r')
            out += "\\n";
        else
            out += text[i];
    }
    return out;
}

// Characters of a UTF-8 text (what a column's width counts).
size_t displayWidth(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string padded(const std::string& text, size_t width) {
    size_t w = displayWidth(text);
    // Texts already at or past the width come back unchanged; nothing is cut.
    return w >= width ? text : text + std::string(width - w, ' ');
}

std::vector<ReportViewRowState>& currentStates() {
    // Pads the current kind's states with None to cover every result row but never shrinks them,
    // so states read from the cache for rows past the current result survive.
    std::vector<ReportViewRowState>& states = g_state.rowStates[g_state.kind];
    if (states.size() < g_state.result.rows.size()) states.resize(g_state.result.rows.size(), ReportViewRowState::None);
    return states;
}

const char* stateText(ReportViewRowState s) {
    switch (s) {
        case ReportViewRowState::Conformed: return "Conformed";
        case ReportViewRowState::Dropped: return "Dropped";
        case ReportViewRowState::Deleted: return "Deleted";
        default: return "";
    }
}

// Parses "1-3,7" into 0-based indexes below limit.  False with *bad the part that is wrong.
bool parseRowList(const std::string& text, size_t limit, std::vector<size_t>* rows, std::string* bad) {
    return hostTextList_parseRanges(text, limit, rows, bad);
}

}  // namespace

ReportViewState& viewRep_state() { return g_state; }

// Clears everything, including the kind queries that viewRep_setSource keeps.
void viewRep_reset() { g_state = ReportViewState{}; }

void viewRep_setSource(const ReportViewSource& source) {
    // Queries survive a change of source; kind, result, selection and row states are dropped, then
    // the new source's cache is loaded. A failure to read the cache is ignored here.
    ReportViewQueries queries = g_state.queries;
    g_state = ReportViewState{};
    g_state.queries = queries;
    g_state.source = source;
    std::string error;
    viewRep_readCache(&error);
}

int viewRep_setKind(int kind) {
    std::string table = reportViewNames_tableName(kind, g_state.source.reportName);
    // On failure nothing in the state changes.
    if (table.empty() || g_state.source.reportName.empty()) return PQLIB_ERROR;
    g_state.kind = kind;
    g_state.result = ReportViewResult{};
    // The result, selection and headings are cleared, but row states are kept, because they belong
    // to the kind and come from the cache.
    g_state.selected.clear();
    g_state.emptyHeading.clear();
    g_state.submitted = false;
    g_state.customQuery = false;
    if (g_state.source.storage == ReportViewStorage::NativeFile)
        g_state.query = reportViewRows_xmlPath(g_state.source, kind);
    else
        viewRep_getSqlQuery(&g_state.query, table, kind);
    return PQLIB_SUCCESS;
}

void viewRep_setQuery(const std::string& query) {
    g_state.query = query;
    // Marks the query as custom so that an empty result is blamed on the query rather than on the
    // table.
    g_state.customQuery = true;
    g_state.submitted = false;
}

std::string viewRep_cellText(const ReportViewResult& result, size_t row, size_t column) {
    const std::string& value = result.rows[row][column];
    std::string text = value;
    // The types vector is bounds-checked because it may be shorter than the columns. Reals are
    // formatted, a Line_Colour column (in any case) has its colour numbers turned into RGB, and
    // breaks are escaped last so that either result also stays on one line.
    if (column < result.types.size() && reportViewRows_isReal(result.types[column]))
        text = formatReal(value);
    else if (hostText_equalNoCase(result.columns[column], REPORTVIEW_COL_LINECOLOUR))
        text = colourCell(value);
    return escapeBreaks(text);
}

int viewRep_select(const std::string& selection, std::string* error) {
    std::string s = hostText_trim(selection);
    size_t n = g_state.result.rows.size();
    // "all", "none" and "invert" are matched in any case; anything else is parsed as a row list.
    if (hostText_equalNoCase(s, "all")) {
        g_state.selected.assign(n, true);
        return PQLIB_SUCCESS;
    }
    if (hostText_equalNoCase(s, "none")) {
        g_state.selected.assign(n, false);
        return PQLIB_SUCCESS;
    }
    if (hostText_equalNoCase(s, "invert")) {
        // A selection shorter than the result is padded with false before flipping: [true, false]
        // over 3 rows becomes [false, true, true].
        g_state.selected.resize(n, false);
        g_state.selected.flip();
        return PQLIB_SUCCESS;
    }
    std::vector<size_t> rows;
    std::string bad;
    // On a bad list the selection stays as it was. The message quotes the bad part, or shows ''
    // for an empty entry.
    if (s.empty() || !parseRowList(s, n, &rows, &bad)) {
        *error = "ERROR: '" + (s.empty() ? s : bad) + "' is not a row number or range of the listing (1 to " +
                 std::to_string(n) + ").";
        return PQLIB_ERROR;
    }
    // A parsed list replaces the selection rather than adding to it.
    g_state.selected.assign(n, false);
    for (size_t r : rows) g_state.selected[r] = true;
    return PQLIB_SUCCESS;
}

bool viewRep_compareSelected(std::vector<std::string>* lines, std::string* message) {
    lines->clear();
    std::vector<size_t> rows = viewRep_getSelectedFromReport();
    if (rows.empty()) {
        *message = "No rows are selected.";
        return false;
    }
    if (rows.size() < 2) {
        *message = "You need to select two or more rows to compare.";
        return false;
    }
    const ReportViewResult& r = g_state.result;
    for (size_t c = 0; c < r.columns.size(); ++c) {
        bool differ = false;
        // Raw values are compared, not display texts; a column is listed when any selected row
        // differs from the first selected one.
        for (size_t i = 1; i < rows.size() && !differ; ++i) differ = r.rows[rows[i]][c] != r.rows[rows[0]][c];
        if (!differ) continue;
        lines->push_back(r.columns[c] + ":");
        // Row numbers are shown 1-based. Example: rows 0 and 2 differing in MSLevel give
        // "MSLevel:", "  1: 3" and "  3: 5".
        for (size_t row : rows) lines->push_back("  " + std::to_string(row + 1) + ": " + viewRep_cellText(r, row, c));
    }
    if (lines->empty()) {
        *message = "All selected report rows are the same.";
        return false;
    }
    message->clear();
    return true;
}

ReportViewRowState viewRep_rowState(size_t row) {
    const std::vector<ReportViewRowState>& states = currentStates();
    // currentStates may grow the vector first; rows beyond it read as None.
    return row < states.size() ? states[row] : ReportViewRowState::None;
}

namespace {

// The viewer's kinds of the cache's three tables, in the cache's order.
const int kCacheKinds[REPORT_CACHE_TABLES] = {REPORTVIEW_KIND_ALLERRORS, REPORTVIEW_KIND_ERRORSUMMARY,
                                              REPORTVIEW_KIND_FEATURESUMMARY};

}  // namespace

std::string viewRep_cachePath() {
    const ReportViewSource& source = g_state.source;
    if (source.reportName.empty()) return "";
    // The report's folder sits under reportsFolder, or for an XML report without one under its
    // table folder; a database report without reportsFolder has no cache, and an empty path makes
    // reading, writing and destroying it succeed without doing anything.
    std::string folder = !source.reportsFolder.empty() ? source.reportsFolder
                         : source.storage == ReportViewStorage::NativeFile ? source.folder
                                                                           : std::string();
    if (folder.empty()) return "";
    return reportCache_path(reportCache_reportFolder(folder, source.reportName));
}

int viewRep_writeCache(std::string* error) {
    std::string path = viewRep_cachePath();
    if (path.empty()) return PQLIB_SUCCESS;
    // The run made the cache with its own name, database, user and time: they stay.
    REPORT_CACHE cache;
    std::string ignored;
    // The existing header is kept only when its report name matches. Otherwise a fresh one is made
    // with the database name (database storage only), the current user's login, and the remembered
    // creation time, or the current time if none is remembered.
    if (reportCache_read(path, &cache, &ignored) != PQLIB_SUCCESS || cache.reportName != g_state.source.reportName) {
        cache = REPORT_CACHE{};
        cache.reportName = g_state.source.reportName;
        if (g_state.source.storage == ReportViewStorage::Database) pqDB_getActiveDatabase(&cache.databaseName);
        const USERS_PROFILE* user = usersCurrent_currentProfile();
        cache.userName = user ? user->loginName : "";
        cache.created = g_state.cacheCreated ? g_state.cacheCreated : static_cast<long long>(std::time(nullptr));
    }
    // Remembered so that later rewrites keep the same creation time.
    g_state.cacheCreated = cache.created;
    for (int t = 0; t < REPORT_CACHE_TABLES; ++t) {
        const std::vector<ReportViewRowState>& states = g_state.rowStates[kCacheKinds[t]];
        const ReportViewRowState wanted[REPORT_CACHE_CHANGES] = {ReportViewRowState::Conformed, ReportViewRowState::Dropped,
                                                                 ReportViewRowState::Deleted};
        for (int c = 0; c < REPORT_CACHE_CHANGES; ++c) {
            std::vector<bool>& rows = cache.rows[t][c];
            rows.assign(states.size(), false);
            // Each table's states become three masks. Example: states [Conformed, None, Deleted]
            // give Conformed 1,0,0, Dropped 0,0,0 and Deleted 0,0,1.
            for (size_t r = 0; r < states.size(); ++r) rows[r] = states[r] == wanted[c];
        }
    }
    std::error_code ec;
    // A failure to create the folder is not checked here; the write then reports its own error.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return reportCache_write(path, cache, error);
}

int viewRep_readCache(std::string* error) {
    std::string path = viewRep_cachePath();
    if (path.empty()) return PQLIB_SUCCESS;
    std::error_code ec;
    ReportCacheForm form = ReportCacheForm::Masks;
    if (!std::filesystem::exists(path, ec)) {
        // Earlier viewers kept the cache beside the table files of the report folder.
        if (g_state.source.storage != ReportViewStorage::NativeFile || g_state.source.folder.empty())
            return PQLIB_SUCCESS;
        // The fallback location is tried only for XML reports and is read in the row-number form.
        path = (std::filesystem::path(g_state.source.folder) / REPORT_CACHE_FILE).string();
        if (!std::filesystem::exists(path, ec)) return PQLIB_SUCCESS;
        form = ReportCacheForm::RowNumbers;
    }
    REPORT_CACHE cache;
    // An unreadable cache is an error, and the states stay as they were.
    if (reportCache_read(path, &cache, error, form) != PQLIB_SUCCESS) return PQLIB_ERROR;
    // A cache of another report (or of an earlier one of the same name) says nothing of this one.
    if (cache.reportName != g_state.source.reportName) return PQLIB_SUCCESS;
    g_state.cacheCreated = cache.created;
    for (int t = 0; t < REPORT_CACHE_TABLES; ++t) {
        std::vector<ReportViewRowState>& states = g_state.rowStates[kCacheKinds[t]];
        const ReportViewRowState given[REPORT_CACHE_CHANGES] = {ReportViewRowState::Conformed, ReportViewRowState::Dropped,
                                                                ReportViewRowState::Deleted};
        for (int c = 0; c < REPORT_CACHE_CHANGES; ++c) {
            const std::vector<bool>& rows = cache.rows[t][c];
            // Only set bits change states, so rows that no mask sets keep their current state;
            // rows at or past REPORTVIEW_MAX_ROWS are skipped. Masks run in the order Conformed,
            // Dropped, Deleted, so for a row set in several masks the later mask wins.
            for (size_t r = 0; r < rows.size() && r < REPORTVIEW_MAX_ROWS; ++r) {
                if (!rows[r]) continue;
                if (states.size() <= r) states.resize(r + 1, ReportViewRowState::None);
                states[r] = given[c];
            }
        }
    }
    return PQLIB_SUCCESS;
}

int viewRep_destroyCache() {
    std::string path = viewRep_cachePath();
    return path.empty() ? PQLIB_SUCCESS : reportCache_destroy(path);
}

int viewRep_getSqlQuery(std::string* query, const std::string& tableName, int kind) {
    // Fills the query from the module's kind queries; the table name gets quoted there.
    return reportViewRows_query(g_state.queries, kind, tableName, query);
}

int viewRep_submit() {
    // A blank query is refused with a warning before any storage is touched.
    if (hostText_trim(g_state.query).empty()) {
        reportLog_show("report.view.emptyQuery",
                               "WARNING: The SQL Query text field is empty.\n\nSelect a Report Type, or type in an "
                               "SQL Query before pressing the 'Submit' button.",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return PQLIB_ERROR;
    }
    ReportViewResult result;
    std::string error;
    int status;
    if (g_state.source.storage == ReportViewStorage::NativeFile) {
        // For XML storage the query is the path of the table file.
        status = reportViewRows_readXml(g_state.query, REPORTVIEW_MAX_ROWS, &result, &error);
    } else {
        if (!pqDB_isConnected()) {
            reportLog_show("report.view.noDatabase",
                                   "ERROR: No report database is attached.\n\nAttach the report database "
                                   "(VIEWREPORT REPORT NAME DATABASE DSN) before submitting a query.",
                                   ErrorMsgBox::Error, ERRORMSG_ICON_WARNING, true);
            return PQLIB_ERROR;
        }
        status = reportViewRows_readDatabase(g_state.query, REPORTVIEW_MAX_ROWS, &result, &error);
    }
    // On failure the error is shown and the previous result, selection and listing stay.
    if (status != PQLIB_SUCCESS) {
        reportLog_show("report.view.queryFailed", error, ErrorMsgBox::Error, ERRORMSG_ICON_WARNING, true);
        return PQLIB_ERROR;
    }
    g_state.result = std::move(result);
    g_state.selected.assign(g_state.result.rows.size(), false);
    g_state.submitted = true;
    g_state.emptyHeading.clear();
    if (g_state.result.rows.empty()) {
        // A table without rows is an empty report; rows that the query left out are the query's.
        bool tableEmpty = true;
        // A custom query or no kind means an empty result is the query's. An XML kind counts as an
        // empty report without checking, and a database kind counts as one when the row count is
        // zero or less.
        if (g_state.customQuery || g_state.kind == 0) {
            tableEmpty = false;
        } else if (g_state.source.storage == ReportViewStorage::Database) {
            long n = pqDB_getNumTableRows(reportViewNames_tableName(g_state.kind, g_state.source.reportName));
            tableEmpty = n <= 0;
        }
        g_state.emptyHeading = tableEmpty ? "Report is Empty" : "SQL Query returned no rows";
    }
    if (g_state.result.truncated) {
        hostMsg_status("Showing the first 65,535 report records");
        hostMsg_error("The Kestraline Report Viewer can only show the first 65,535 records of a report in the Listbox.");
    }
    // Sizes the current kind's states to the new result so the listing can index them for every
    // row.
    currentStates();
    return PQLIB_SUCCESS;
}

std::vector<std::string> viewrep_buildListBox(bool withIcons) {
    std::vector<std::string> lines;
    const ReportViewResult& r = g_state.result;
    // An empty-result heading replaces the whole listing, including the column heading line.
    if (!g_state.emptyHeading.empty()) {
        lines.push_back(g_state.emptyHeading);
        return lines;
    }
    std::vector<std::vector<std::string>> cells;
    std::vector<std::string> heading;
    if (withIcons) {
        heading.push_back("Row");
        heading.push_back("State");
    }
    for (const std::string& c : r.columns) heading.push_back(escapeBreaks(c));
    cells.push_back(heading);
    const std::vector<ReportViewRowState>& states = currentStates();
    for (size_t i = 0; i < r.rows.size(); ++i) {
        std::vector<std::string> line;
        if (withIcons) {
            line.push_back(std::to_string(i + 1));
            line.push_back(stateText(states[i]));
        }
        for (size_t c = 0; c < r.columns.size(); ++c) line.push_back(viewRep_cellText(r, i, c));
        cells.push_back(std::move(line));
    }
    std::vector<size_t> widths(heading.size(), 0);
    for (const auto& line : cells)
        for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], displayWidth(line[c]));
    for (const auto& line : cells) {
        std::string text;
        for (size_t c = 0; c < line.size(); ++c) {
            if (c) text += "  ";
            // The last column is not padded, and the trailing-space trim below also removes
            // padding left by empty trailing cells.
            text += c + 1 < line.size() ? padded(line[c], widths[c]) : line[c];
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        lines.push_back(std::move(text));
    }
    return lines;
}

int viewrep_saveReport(const std::string& path, std::string* error) {
    // Nothing is written until a submit has succeeded.
    if (!g_state.submitted) {
        *error = "No report entry selected.";
        return PQLIB_ERROR;
    }
    std::string text;
    // The saved listing leaves out the Row and State columns; each listing line is ended with a
    // newline.
    for (const std::string& line : viewrep_buildListBox(false)) text += line + "\n";
    return hostFile_replace(path, text, error) == HOST_SUCCESS ? PQLIB_SUCCESS : PQLIB_ERROR;
}

std::vector<size_t> viewRep_getSelectedFromReport() {
    std::vector<size_t> rows;
    // Indexes come out in ascending order, as 0-based result rows.
    for (size_t i = 0; i < g_state.selected.size(); ++i)
        if (g_state.selected[i]) rows.push_back(i);
    return rows;
}

void viewRep_updateAllIcons(const std::vector<size_t>& rows, ReportViewRowState state) {
    std::vector<ReportViewRowState>& states = currentStates();
    // Rows outside the current states are skipped without error.
    for (size_t r : rows)
        if (r < states.size()) states[r] = state;
    std::string error;
    // A failed cache write only warns, and the new states stay in memory.
    if (viewRep_writeCache(&error) != PQLIB_SUCCESS)
        reportLog_show("report.cache.write", "WARNING: " + error, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING,
                               true);
}
