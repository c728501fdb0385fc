/*
 * Parses the VIEWREPORT keyin and the workbook-export keyin and hands each action to the report
 * viewer, whose state lives in viewRep. The first word picks the action. REPORT must precede KIND,
 * which seeds the query, and LIST and SAVE check the viewer state's submitted flag before acting.
 * Listings and comparisons are printed to standard output, failures are shown as keyed warnings,
 * and the bare keyin prints a summary and prompts with the usage.
 */
#include "app/report/reportLog.h"
#include "app/report/reportViewCmd.h"

#include <filesystem>
#include <iostream>

#include "app/log/errorMsg.h"
#include "app/report/reportFileXlsx.h"
#include "app/report/reportSession.h"
#include "app/report/reportViewNames.h"
#include "app/report/viewRep.h"
#include "app/report/viewRepAct.h"
#include "host/hostCfg.h"
#include "host/hostMsg.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"

namespace {

// Appended to every unknown-word or bad-argument warning, and shown as the prompt of the bare
// keyin.
constexpr const char* kUsage =
    "VIEWREPORT REPORT NAME [DATABASE DSN | FOLDER PATH], KIND INF|DGN|ALL|SUM|FEA|WAT|SCH|MTL|MTS, "
    "QUERY TEXT, SUBMIT, LIST, SELECT ALL|NONE|INVERT|ROWS, COMPARE, CONFORM [FEATURE], DROP, DELETE, "
    "SAVE [PATH]";

// Every warning in this module goes through here, so all of them share the same box type and icon.
void warn(const std::string& id, const std::string& text) {
    reportLog_show(id, text, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
}

// Prints the viewer's listing line by line and flushes before returning.
void printListing() {
    for (const std::string& line : viewrep_buildListBox(true)) std::cout << line << '\n';
    std::cout.flush();
}

// The first word and the rest of the text after it (blanks around both dropped).
void splitWord(const std::string& text, std::string* word, std::string* rest) {
    // Example: "  KIND  dgn " gives word "KIND" and rest "dgn"; all-blank text gives two empty
    // strings.
    std::string t = hostText_trim(text);
    size_t i = 0;
    while (i < t.size() && !hostText_isBlank(t[i])) ++i;
    *word = t.substr(0, i);
    *rest = hostText_trim(t.substr(i));
}

// Any failure to read the variable yields an empty path, which is then passed to
// pqDB_attachDatabase as the search folder.
std::string dsnSearchPath() {
    std::string value;
    if (hostCfg_getVariable(PQDB_FILEDSN_DIR_VARIABLE, &value, true) != HOST_SUCCESS) return std::string();
    return value;
}

// REPORT NAME [DATABASE DSN | FOLDER PATH]
void chooseReport(const std::string& args) {
    std::string name, rest;
    splitWord(args, &name, &rest);
    // The name is checked before anything else is touched, so a bad name leaves the current source
    // as it was.
    if (!reportViewNames_isValidReportName(name)) {
        warn("report.view.badName", "ERROR: '" + name +
                                        "' is not a report name: use 1 to 20 letters, digits and underscores.");
        return;
    }
    ReportViewSource source;
    source.reportName = name;
    std::string where, target;
    splitWord(rest, &where, &target);
    // With no storage word, the report is read from the database, and the session's report folder
    // is used.
    if (where.empty()) {
        source.storage = ReportViewStorage::Database;
        source.reportsFolder = reportSession_runOptions(false).reportFolder;
    } else if (hostText_equalNoCase(where, "FOLDER") && !target.empty()) {
        // is_directory with an error_code does not throw; a missing path and an unreadable one
        // both give false.
        std::error_code ec;
        if (!std::filesystem::is_directory(target, ec)) {
            warn("report.view.noFolder", "ERROR: The report folder '" + target + "' does not exist.");
            return;
        }
        source.storage = ReportViewStorage::NativeFile;
        source.folder = target;
    } else if (hostText_equalNoCase(where, "DATABASE") && !target.empty()) {
        source.storage = ReportViewStorage::Database;
        std::filesystem::path p(target);
        // A target with a folder part or a .dsn extension is taken as a File DSN path: its stem
        // names the DSN, and its folder (or "." if none) is the search path. Example:
        // "dsn/rep.dsn" attaches "rep" from "dsn", and "rep.dsn" attaches "rep" from ".". A bare
        // "Reports" is looked up in the folder taken from the DSN variable.
        int status = p.has_parent_path() || p.extension() == ".dsn"
                         ? pqDB_attachDatabase(p.stem().string(), p.parent_path().empty() ? "." : p.parent_path().string())
                         : pqDB_attachDatabase(target, dsnSearchPath());
        if (status != PQLIB_SUCCESS) return;  // the database layer told the user why
        // A report run keeps the cache of a database report in the session's report folder.
        source.reportsFolder = reportSession_runOptions(false).reportFolder;
    } else {
        warn("report.view.usage", std::string("ERROR: Unknown VIEWREPORT REPORT arguments '") + rest + "'. " + kUsage);
        return;
    }
    // Reached only once every check has passed, so each early return above leaves the previous
    // source in place.
    viewRep_setSource(source);
    hostMsg_status("Report '" + name + "' chosen");
}

}  // namespace

// Dispatches on the first word, case-insensitively; everything after it is passed on as rest.
void cmd_kestraline_viewreport(const std::string& unparsed) {
    std::string word, rest;
    splitWord(unparsed, &word, &rest);
    ReportViewState& state = viewRep_state();
    // The bare keyin reports the current source, kind, query and row counts, then prompts with the
    // usage.
    if (word.empty()) {
        std::cout << "Report: " << (state.source.reportName.empty() ? "(none)" : state.source.reportName) << '\n'
                  << "Storage: "
                  << (state.source.storage == ReportViewStorage::NativeFile ? "XML files in " + state.source.folder
                                                                            : std::string("database"))
                  << '\n'
                  << "Kind: " << (state.kind ? reportViewNames_kindWord(state.kind) : std::string("(none)")) << '\n'
                  << "Query: " << state.query << '\n'
                  << "Rows: " << state.result.rows.size() << " listed, " << viewRep_getSelectedFromReport().size()
                  << " selected\n";
        std::cout.flush();
        hostMsg_prompt(kUsage);
        return;
    }
    if (hostText_equalNoCase(word, "REPORT")) {
        chooseReport(rest);
    } else if (hostText_equalNoCase(word, "KIND")) {
        int kind = reportViewNames_kindFromWord(rest);
        // The report check comes before the kind check, so with no report chosen even a valid kind
        // word gets the no-report warning.
        if (state.source.reportName.empty()) {
            warn("report.view.noReport", "ERROR: No report has been chosen. Use VIEWREPORT REPORT NAME first.");
        } else if (kind == 0) {
            warn("report.view.badKind", "ERROR: '" + rest +
                                            "' is not a report type: use INF, DGN, ALL, SUM, FEA, WAT, SCH, MTL or MTS.");
        } else {
            viewRep_setKind(kind);
            hostMsg_status("Query: " + state.query);
        }
    } else if (hostText_equalNoCase(word, "QUERY")) {
        // Only sources with database storage accept free query text; a NativeFile source is
        // refused here.
        if (state.source.storage == ReportViewStorage::NativeFile) {
            warn("report.view.xmlQuery", "ERROR: XML reports are read from their files; choose a KIND instead of a query.");
        } else {
            viewRep_setQuery(rest);
        }
    } else if (hostText_equalNoCase(word, "SUBMIT")) {
        // The listing is printed only when the submit succeeds.
        if (viewRep_submit() == PQLIB_SUCCESS) printListing();
    } else if (hostText_equalNoCase(word, "LIST")) {
        if (!state.submitted) warn("report.view.notSubmitted", "No report entry selected.");
        else printListing();
    } else if (hostText_equalNoCase(word, "SELECT")) {
        std::string error;
        // On failure, viewRep_select fills error, which becomes the warning text; on success the
        // status shows the new selected count.
        if (viewRep_select(rest, &error) != PQLIB_SUCCESS) warn("report.view.badRows", error);
        else hostMsg_status(std::to_string(viewRep_getSelectedFromReport().size()) + " rows selected");
    } else if (hostText_equalNoCase(word, "COMPARE")) {
        std::vector<std::string> lines;
        std::string message;
        // On a false return the message is shown as an information box; on a true return the lines
        // are printed under the same title.
        if (!viewRep_compareSelected(&lines, &message)) {
            errorMsg_logMessageTitled("report.view.compare", "View Report Row Comparison", message,
                                      ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
        } else {
            std::cout << "View Report Row Comparison\n";
            for (const std::string& line : lines) std::cout << line << '\n';
            std::cout.flush();
        }
    } else if (hostText_equalNoCase(word, "CONFORM")) {
        // CONFORM, DROP and DELETE each reprint the listing only after their action succeeds.
        if (viewRep_conformSelected(rest) == PQLIB_SUCCESS) printListing();
    } else if (hostText_equalNoCase(word, "DROP")) {
        if (viewRep_dropSelected() == PQLIB_SUCCESS) printListing();
    } else if (hostText_equalNoCase(word, "DELETE")) {
        if (viewRep_deleteSelected() == PQLIB_SUCCESS) printListing();
    } else if (hostText_equalNoCase(word, "SAVE")) {
        if (!state.submitted) {
            warn("report.view.notSubmitted", "No report entry selected.");
            return;
        }
        std::string path = rest;
        // With no path given, a file picker is offered, defaulting to the report name plus ".txt".
        // Any non-success result from the picker ends the keyin without a message.
        if (path.empty() && hostUi_filePicker("report.view.save", "Save Report Listing", "*.txt,Text File [*.txt]",
                                              state.source.reportName + ".txt", true, &path) != HOST_SUCCESS)
            return;
        std::string error;
        if (viewrep_saveReport(path, &error) != PQLIB_SUCCESS)
            warn("report.view.saveFailed", "ERROR: Couldn't save the report listing: " + error);
        else
            hostMsg_status("Report listing saved to '" + path + "'");
    } else {
        warn("report.view.usage", "ERROR: Unknown VIEWREPORT word '" + word + "'. " + kUsage);
    }
}

void cmd_kestraline_report_file_exporttoxls(const std::string& unparsed) {
    const ReportViewState& state = viewRep_state();
    // Exports the current source with the viewer's queries. The trimmed argument is passed as the
    // path and is empty when none was given.
    reportFile_exportToXLS(state.source, state.queries, hostText_trim(unparsed));
}
