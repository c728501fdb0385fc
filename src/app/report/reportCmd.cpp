/*
 * Carries out the report and batch keyins on the current report job: showing it, editing its
 * design list and options, deleting a report's tables, toggling prompts, and running batch changes
 * over each design file in the list. Two pieces of module state are shared across the commands:
 * the selection, a set of 0-based row indexes, and batchFile. The job itself comes from
 * batchReport_currentJob on each call. The selection is not kept in step with the list, so
 * commands check each index against the row count. The commands that change the list's shape clear
 * it.
 */
#include "app/report/reportCmd.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

#include "app/featuretables/disciplines.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/ftmCheck.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/report/batchOutput.h"
#include "app/report/batchReport.h"
#include "app/report/batchSearchCmd.h"
#include "app/report/reportDesignFiles.h"
#include "app/report/reportDesignList.h"
#include "app/report/reportLog.h"
#include "app/report/reportName.h"
#include "app/report/reportRows.h"
#include "app/report/reportScan.h"
#include "app/report/reportSession.h"
#include "app/tools/dgnData.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostDgn.h"
#include "host/hostFile.h"
#include "host/hostKeyin.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

// A function-local static, created on first use. Indexes are 0-based and are shown to the user
// 1-based. Any index may be out of range once rows change.
std::set<size_t>& selected() {
    static std::set<size_t> s;
    return s;
}

// Set by cmd_kestraline_batch_browsefile. The keyinfile and export commands fall back to it when
// they are given no path.
std::string batchFile;  // the file of the keyin-file and export commands

std::string arg(const std::string& unparsed) { return hostText_trimBlanks(unparsed); }

// The reports right covers creating, deleting and reporting; the refusal names the one asked for.
bool reportRight(const char* privilege) {
    // The refusal names the privilege that was asked for, even though a single right is checked
    // for all of them.
    if (usersCurrent_currentUserHasRight(USERS_RIGHT_REPORTS)) return true;
    errorMsg_noPrivilege(privilege);
    return false;
}

// The selection is printed 1-based, so the indexes {0,4} print as " 1 5".
void showJob() {
    const REPORT_JOB& job = batchReport_currentJob();
    std::string text = reportJob_format(job, gSettings.session.ulRights, "(not saved)");
    std::cout << text;
    std::cout << "# Selected rows:";
    for (size_t i : selected()) std::cout << " " << i + 1;
    std::cout << "\n";
}

void flip(int32_t& prompt, const char* what) {
    // The field is a "disabled" flag, where nonzero means the question is not asked. Flipping 0 to
    // 1 therefore logs "no longer asked".
    prompt = prompt ? 0 : 1;
    reportLog_line(std::string("The question '") + what + "' is " + (prompt ? "no longer asked" : "asked again"));
}

// Asks for a path when none was given.
bool pathArgument(const std::string& unparsed, const std::string& id, const std::string& title, bool forSave,
                  std::string* path) {
    *path = arg(unparsed);
    // A path given as the argument wins. Otherwise the picker is shown, and cancelling it or
    // choosing nothing returns false.
    if (!path->empty()) return true;
    std::string filter = std::string("*.") + REPORT_JOB_EXTENSION + ", Kestraline Report Job [*." + REPORT_JOB_EXTENSION + "]";
    return hostUi_filePicker(id, title, filter, "", forSave, path) == HOST_SUCCESS && !path->empty();
}

// Combines the job's AddAllModels and AddUndisplayedRefs keys with the configuration. The
// chooseModels callback logs the warnings from asking for models instead of returning them.
REPORT_LIST_OPTIONS listOptions() {
    REPORT_LIST_OPTIONS o;
    o.addAllModels = reportJob_number(batchReport_currentJob(), "AddAllModels");
    o.batch = mainMode_isNonGraphical();
    o.autoGetRefs = gSettings.cfg.bReportAutoGetRefs != 0;
    o.refsNestLevel = gSettings.cfg.iReportRefsNestLevel;
    o.addUndisplayedRefs = reportJob_number(batchReport_currentJob(), "AddUndisplayedRefs") != 0;
    o.chooseModels = [](const std::string& file, const std::vector<std::string>& models) {
        std::vector<std::string> warnings;
        std::vector<std::string> chosen = reportDesignList_askModels(file, models, &warnings);
        for (const std::string& w : warnings) reportLog_message("report.designList", w);
        return chosen;
    };
    return o;
}

void showListResult(const REPORT_LIST_RESULT& r) {
    for (const std::string& w : r.warnings) reportLog_message("report.designList", w);
    if (!r.missingRefs.empty()) {
        std::string text = "WARNING: The following reference files could not be found:";
        for (const std::string& m : r.missingRefs) text += "\n" + m;
        reportLog_message("report.missingRefs", text);
    }
}

// Removes the rows whose index is in `which`, with the references of removed design rows.
void removeRows(const std::set<size_t>& which) {
    std::vector<REPORT_DESIGN_ROW>& rows = batchReport_currentJob().rows;
    std::vector<REPORT_DESIGN_ROW> kept;
    std::vector<int> newIndex(rows.size(), -1);
    for (size_t i = 0; i < rows.size(); ++i) {
        // A reference row goes with its master. A master below 0 is never followed. For example,
        // with rows [design 0, ref of 0, design 2, ref of 2], removing {0} drops rows 0 and 1.
        bool drop = which.count(i) || (rows[i].reference && rows[i].master >= 0 && which.count(rows[i].master));
        if (drop) continue;
        // newIndex maps each kept row's old index to its new one. In the example above, row 2
        // becomes 0 and row 3 becomes 1.
        newIndex[i] = static_cast<int>(kept.size());
        kept.push_back(rows[i]);
    }
    for (REPORT_DESIGN_ROW& r : kept)
        if (r.reference && r.master >= 0) r.master = newIndex[r.master];
    rows = kept;
    // Removing rows shifts indexes, so the old selection would point at the wrong rows.
    selected().clear();
}

// Runs a change on every design file of the list, opened as the session's file.
int eachDesignFile(const std::function<int(const REPORT_DESIGN_ROW&, std::string*)>& change) {
    // The change runs once per design file while that file is the session's file. Each file is
    // logged as processed or with its reason. Any single failure makes the whole call PQLIB_ERROR,
    // after all files have been tried.
    REPORT_FILE_COUNTS counts = reportDesignFiles_forEach(false, true, [&](const REPORT_DESIGN_ROW& row, HostModelRef*) {
        std::string why;
        if (change(row, &why) == PQLIB_SUCCESS) {
            reportLog_line("Processed: '" + row.path + "'");
            return true;
        }
        reportLog_line("WARNING: '" + row.path + "': " + why);
        return false;
    });
    reportLog_line("Batch process: " + std::to_string(counts.done) + " design files changed, " +
                   std::to_string(counts.failed) + " not.");
    return counts.failed ? PQLIB_ERROR : PQLIB_SUCCESS;
}

bool confirm(const std::string& text) {
    // The batch "continue" prompt's disabled flag is passed along, so
    // cmd_kestraline_report_prompt_continue changes how this behaves.
    return reportLog_ask("batch.confirm", text, gSettings.prompts.disabled.iBatchCommandPrompt != 0);
}

// Every item must be read whole as a number greater than 0. One bad item empties the whole result,
// which callers treat as invalid input. For example, items 1 and 0.5 give {1, 0.5}, while 1 and x
// give {}. The !(v > 0) test also rejects NaN.
std::vector<double> positiveNumbers(const std::string& text) {
    std::vector<double> out;
    for (const std::string& t : disciplines_splitList(text)) {
        double v = 0;
        if (t.empty() || hostNumber_readPrefix(t, &v) != t.size() || !(v > 0)) return {};
        out.push_back(v);
    }
    return out;
}

// Collects the text elements of every non-reference design row and writes them all at once at the
// end. A file that cannot be opened, or that has no models, is skipped with a warning or silently.
int exportTexts(const std::string& path) {
    std::vector<BATCH_OUTPUT_ROW> rows;
    PQLIB_SYMBOLOGYFEATURE* tables = *ftmCheck_forest();
    for (const REPORT_DESIGN_ROW& row : batchReport_currentJob().rows) {
        if (row.reference) continue;
        HostDgnFile* file = nullptr;
        std::string err;
        if (hostDgn_open(row.path, true, &file, &err) != HOST_SUCCESS) {
            reportLog_message("batch.open", "WARNING: Could not open design file: '" + row.path +
                                                "'.\n\nEnsure the path is correct and that the file is a valid design "
                                                "file.");
            continue;
        }
        // Closes the file at the end of each iteration, including on the continue for a file with
        // no models.
        std::unique_ptr<HostDgnFile, void (*)(HostDgnFile*)> closer(file, hostDgn_close);
        // Uses the row's named model. When no model is named or the name is not found, it takes
        // the first model listed.
        HostModelRef* model = row.model.empty() ? nullptr : hostModel_find(file, row.model);
        if (!model) {
            std::vector<HostModelInfo> all = hostModel_list(file);
            if (all.empty()) continue;
            model = hostModel_get(file, all.front().id);
        }
        REPORT_SCAN_SUMMARY summary;
        reportScan_model(
            model, tables, row.levels,
            [&](const REPORT_SCAN_ELEMENT& e) {
                if (e.record->elementType != 17 && e.record->elementType != 7) return;
                REPORT_VALUES v = reportRows_elementValues(e);
                BATCH_OUTPUT_ROW o;
                o.designFile = row.path;
                o.value1 = e.record->textString.str();
                o.value2 = e.record->elementTypeName.str();
                // Values the element does not have become empty text.
                o.feature = v["Full_Name"].value_or("");
                o.symbology = v["Symbology"].value_or("");
                o.graphicGroup = e.record->graphicGroup;
                o.x = e.record->origin[0];
                o.y = e.record->origin[1];
                o.z = e.record->origin[2];
                rows.push_back(o);
            },
            [](const std::string& p) { reportLog_line("WARNING: " + p); }, &summary);
    }
    std::string error;
    // Nothing is written when a write error occurs, and the error is logged. Files that were
    // skipped earlier do not stop the export.
    if (batchOutput_write(path, "Text", "Element Type", rows, &error) != PQLIB_SUCCESS) {
        reportLog_message("batch.export", error);
        return PQLIB_ERROR;
    }
    reportLog_line("Exported " + std::to_string(rows.size()) + " text elements to '" + path + "'");
    return PQLIB_SUCCESS;
}

}  // namespace

// Ascending order, since the selection is a std::set.
std::vector<size_t> reportCmd_selection() { return {selected().begin(), selected().end()}; }

void cmd_kestraline_report(const std::string&) { showJob(); }
void cmd_kestraline_dialog_report(const std::string&) { showJob(); }

// The two commands differ only in the second flag passed to batch_report_generate.
void cmd_kestraline_report_generate(const std::string&) { batch_report_generate(false, false); }
void cmd_kestraline_report_certify(const std::string&) { batch_report_generate(false, true); }

void cmd_kestraline_report_delete(const std::string& unparsed) {
    if (!reportRight("Delete Reports")) return;
    // The argument names the report. Without one, the job's ReportName key is used.
    std::string name = arg(unparsed).empty() ? reportJob_text(batchReport_currentJob(), "ReportName") : arg(unparsed);
    if (name.empty()) {
        reportLog_message("report.noName", reportName_emptyMessage());
        return;
    }
    if (!reportLog_ask("report.delete", "Delete the report '" + name + "' and all of its tables?", false)) return;
    REPORT_RUN_OPTIONS o = reportSession_runOptions(false);
    REPORT_STORE store;
    std::string location, error;
    std::string table = reportName_tableName(name);
    if (batchReport_openStore(batchReport_currentJob(), o, table, &store, &location, &error) != PQLIB_SUCCESS) {
        reportLog_message("report.delete", error);
        return;
    }
    // Only the report's owner or an administrator deletes it.
    std::string owner = reportStore_lookup(store, REPORT_KIND_INFO, "User_Name", "Report_Number", "1");
    // A report with no recorded owner can be deleted by anyone who holds the reports right. Owner
    // names are compared without regard to case.
    if (!owner.empty() && !hostText_equalNoCase(owner, o.userName) && !(o.rights & USERS_RIGHT_ADMINISTRATOR)) {
        reportLog_message("report.delete", "ERROR: Current user '" + o.userName + "' can not delete report '" + name +
                                               "'. Only an administrator can delete a report that doesn't belong to "
                                               "them.");
        return;
    }
    int removed = 0;
    // A database store drops each table that exists, and an XML store removes its file. A table
    // that fails is logged and the loop goes on, so removed counts only the tables that actually
    // went.
    for (const auto& kind : reportTables_kinds()) {
        if (!reportStore_exists(store, kind.bit)) continue;
        std::string why;
        std::error_code ec;
        bool gone = store.database ? pqDB_dropTable(reportTables_tableName(kind.bit, table), &why) == PQLIB_SUCCESS
                                   : fs::remove(reportStore_xmlPath(store, kind.bit), ec);
        if (gone) {
            ++removed;
            continue;
        }
        // For files, remove returning false with no error code means the file was already gone.
        if (!store.database) why = ec ? ec.message() : "it is no longer there";
        reportLog_message("report.delete", "ERROR: Couldn't delete report table '" +
                                               reportTables_tableName(kind.bit, table) + "': " + why);
    }
    reportLog_line("Deleted " + std::to_string(removed) + " tables of report '" + name + "' from " + location);
}

void cmd_kestraline_report_edit_options(const std::string& unparsed) {
    std::string text = arg(unparsed);
    if (text.empty()) {
        showJob();
        return;
    }
    // KEY = VALUE, read as a job file line is.
    REPORT_JOB_READ read;
    REPORT_JOB& job = batchReport_currentJob();
    reportJob_parse(text, &job, &read, [](const std::string& n) { return usersCurrent_findProfile(n) != nullptr; });
    for (const std::string& e : read.errors) reportLog_message("report.options", e);
    for (const std::string& w : read.warnings) reportLog_message("report.options", w);
    if (!read.designLines.empty()) {
        REPORT_LIST_RESULT r;
        reportDesignList_build(&job.rows, read.designLines, listOptions(), &r);
        showListResult(r);
    }
}

void cmd_kestraline_report_edit_remove(const std::string&) {
    if (selected().empty()) {
        reportLog_message("report.noSelection", "No report entry selected.");
        return;
    }
    // References of the selected design rows go with them, and the selection is cleared
    // afterwards.
    removeRows(selected());
}

void cmd_kestraline_report_edit_removerefs(const std::string&) {
    std::set<size_t> refs;
    const auto& rows = batchReport_currentJob().rows;
    // With nothing selected, every reference row is removed. Otherwise a reference is removed when
    // it is selected itself or its master is selected.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].reference && (selected().empty() || selected().count(i) || selected().count(rows[i].master)))
            refs.insert(i);
    removeRows(refs);
}

void cmd_kestraline_report_edit_selectall(const std::string&) {
    selected().clear();
    for (size_t i = 0; i < batchReport_currentJob().rows.size(); ++i) selected().insert(i);
}

void cmd_kestraline_report_edit_selectnone(const std::string&) { selected().clear(); }

// With an argument, the listed 1-based numbers replace the selection. Numbers out of range, or
// text that is not a number (read as 0), are ignored, so 2 and 5 with three rows select index 1
// only. With no argument, the selection is inverted.
void cmd_kestraline_report_edit_selectinvert(const std::string& unparsed) {
    // With row numbers, those rows are selected (1 is the first row of the list).
    std::string text = arg(unparsed);
    if (!text.empty()) {
        selected().clear();
        for (const std::string& t : disciplines_splitList(text)) {
            long n = std::strtol(t.c_str(), nullptr, 10);
            if (n >= 1 && static_cast<size_t>(n) <= batchReport_currentJob().rows.size()) selected().insert(n - 1);
        }
        return;
    }
    std::set<size_t> inverted;
    for (size_t i = 0; i < batchReport_currentJob().rows.size(); ++i)
        if (!selected().count(i)) inverted.insert(i);
    selected() = inverted;
}

void cmd_kestraline_report_edit_setlevels(const std::string& unparsed) {
    // An empty argument means all levels. Selected indexes past the end of the list are skipped.
    std::string levels = arg(unparsed).empty() ? std::string(REPORT_ALL_LEVELS) : arg(unparsed);
    if (selected().empty()) {
        reportLog_message("report.noSelection", "No report entry selected.");
        return;
    }
    for (size_t i : selected())
        if (i < batchReport_currentJob().rows.size()) batchReport_currentJob().rows[i].levels = levels;
}

void cmd_kestraline_report_file_addactivemodel(const std::string&) {
    HostModelRef* model = hostModel_getActive();
    // Both the active model and the session file are needed, because the row stores the session
    // file's path together with the model's name.
    if (!model || !hostDgn_sessionFile()) {
        reportLog_message("report.noActive", "WARNING: There is no active design file to add.");
        return;
    }
    REPORT_DESIGN_ROW row;
    row.path = hostDgn_path(hostDgn_sessionFile());
    row.model = hostModel_info(model).name;
    batchReport_currentJob().rows.push_back(row);
}

void cmd_kestraline_report_file_explore(const std::string&) {
    std::vector<size_t> sel = reportCmd_selection();
    const auto& rows = batchReport_currentJob().rows;
    // Prints the folder of the first selected row's file. With nothing valid selected, it prints
    // the parent of the report folder.
    std::string path = !sel.empty() && sel.front() < rows.size() ? rows[sel.front()].path
                                                                 : reportSession_runOptions(false).reportFolder;
    std::cout << fs::path(path).parent_path().string() << "\n";
}

void cmd_kestraline_report_file_findrefs(const std::string&) {
    REPORT_LIST_OPTIONS o = listOptions();
    REPORT_LIST_RESULT r;
    auto& rows = batchReport_currentJob().rows;
    // Looks up references for the selected design rows, or for all design rows when nothing is
    // selected. The selection is cleared afterwards because the list may have changed.
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].reference && (selected().empty() || selected().count(i)))
            reportDesignList_addReferencesOf(&rows, i, o, &r);
    selected().clear();
    showListResult(r);
}

void cmd_kestraline_report_file_open(const std::string& unparsed) {
    std::string path, error;
    if (!pathArgument(unparsed, "report.openJob", "Open Report Job", false, &path)) return;
    // The selection is kept when the job cannot be opened.
    if (reportSession_openJob(path, false, &error) == PQLIB_SUCCESS) selected().clear();
}

void cmd_kestraline_report_file_openselecteddgn(const std::string&) {
    std::vector<size_t> sel = reportCmd_selection();
    if (sel.empty() || sel.front() >= batchReport_currentJob().rows.size()) {
        reportLog_message("report.noSelection", "No report entry selected.");
        return;
    }
    const REPORT_DESIGN_ROW& row = batchReport_currentJob().rows[sel.front()];
    std::string err;
    if (hostDgn_openSession(row.path, false, &err, row.model) != HOST_SUCCESS)
        reportLog_message("report.openDesign", "WARNING: Could not open design file: '" + row.path +
                                                   "'.\n\nEnsure the path is correct and that the file is a valid "
                                                   "design file.");
}

void cmd_kestraline_report_file_saveas(const std::string& unparsed) {
    std::string path, error;
    if (!pathArgument(unparsed, "report.saveJob", "Save Report Job", true, &path)) return;
    // A path with no extension gets the job extension. A path with any other extension is kept as
    // given.
    if (fs::path(path).extension().empty()) path += std::string(".") + REPORT_JOB_EXTENSION;
    if (reportSession_saveJob(path, &error) != PQLIB_SUCCESS)
        reportLog_message("report.saveJob", "ERROR: Couldn't save report job: '" + path + "'\n" + error);
    else
        reportLog_line("Report job saved: '" + path + "'");
}

void cmd_kestraline_report_file_selectdgns(const std::string& unparsed) {
    std::string value = arg(unparsed);
    if (value.empty() && hostUi_filePicker("report.selectDgns", "Select Design Files", "*.*", "", false, &value) != HOST_SUCCESS)
        return;
    if (value.empty()) return;
    REPORT_LIST_RESULT r;
    reportDesignList_addDesign(&batchReport_currentJob().rows, value, listOptions(), &r);
    showListResult(r);
}

void cmd_kestraline_report_file_sqlqueries(const std::string& unparsed) {
    std::string text = arg(unparsed);
    if (!text.empty()) {
        cmd_kestraline_report_edit_options(text);
        return;
    }
    // With no argument, prints each table kind's SQL key and its value in the job. With an
    // argument, it behaves as edit options does.
    for (const auto& kind : reportTables_kinds())
        std::cout << kind.sqlKey << " = " << reportJob_text(batchReport_currentJob(), kind.sqlKey) << "\n";
}

void cmd_kestraline_report_prompt_continue(const std::string&) {
    // Each prompt command below toggles the disabled flag of one question.
    flip(gSettings.prompts.disabled.iBatchCommandPrompt, "continue");
}
void cmd_kestraline_report_prompt_differingfeaturetables(const std::string&) {
    flip(gSettings.prompts.disabled.iDifferingFeatureTables, "differing feature tables");
}
void cmd_kestraline_report_prompt_differingrefnestlevel(const std::string&) {
    flip(gSettings.prompts.disabled.iDifferingNestingLevel, "differing reference nest level");
}
void cmd_kestraline_report_prompt_differingwmsettings(const std::string&) {
    flip(gSettings.prompts.disabled.iDifferingWMSettings, "differing watermark settings");
}
void cmd_kestraline_report_prompt_georeferences(const std::string&) {
    flip(gSettings.prompts.disabled.iGeoreferencedModels, "georeferenced models");
}
void cmd_kestraline_report_prompt_maxloggable(const std::string&) {
    flip(gSettings.prompts.disabled.iMaxLoggableErrors, "maximum loggable report entries");
}
void cmd_kestraline_report_prompt_multimarkers(const std::string&) {
    flip(gSettings.prompts.disabled.iMultipleMarkers, "multiple marker cells");
}
void cmd_kestraline_report_prompt_multiwms(const std::string&) {
    flip(gSettings.prompts.disabled.iMultipleWatermarks, "multiple watermarks");
}
void cmd_kestraline_report_prompt_overwritereport(const std::string&) {
    flip(gSettings.prompts.disabled.iOverwriteExistReport, "overwrite existing report");
}
void cmd_kestraline_report_prompt_overwritewms(const std::string&) {
    flip(gSettings.prompts.disabled.iOverwriteWatermarks, "overwrite watermarks");
}
void cmd_kestraline_report_prompt_reflimitexceeded(const std::string&) {
    flip(gSettings.prompts.disabled.iExceeded255Refs, "reference limit exceeded");
}
void cmd_kestraline_report_prompt_scanperioddefined(const std::string&) {
    flip(gSettings.prompts.disabled.iScanPeriodDefined, "scan period defined");
}

void cmd_kestraline_batch_browsefile(const std::string& unparsed) {
    std::string path = arg(unparsed);
    if (path.empty() && hostUi_filePicker("batch.browse", "Select File", "*.*", batchFile, false, &path) != HOST_SUCCESS)
        return;
    batchFile = path;
}

void cmd_kestraline_batch_process(const std::string& unparsed) {
    std::string text = arg(unparsed);
    // The first word, lowercased, is the command, and the rest is trimmed. For example, "SCALE
    // 2.5" gives "scale" and "2.5".
    size_t space = text.find(' ');
    std::string command = hostText_lowered(text.substr(0, space));
    std::string rest = space == std::string::npos ? "" : arg(text.substr(space + 1));
    // Generating a report is the default. No right is checked at this point.
    if (command.empty() || command == "report") {
        batch_report_generate(false, false);
        return;
    }
    if (!usersCurrent_currentUserHasRight(USERS_RIGHT_REPORTS)) {
        errorMsg_noPrivilege("Create Reports");
        return;
    }
    if (command == "brand") {
        if (!usersCurrent_currentUserHasRight(USERS_RIGHT_BRAND_NEW_FILE)) {
            errorMsg_noPrivilege("Brand New File");
            return;
        }
        if (rest.empty()) {
            reportLog_message("batch.brand", "You must enter one or more feature tables to brand the design files with.");
            return;
        }
        std::string discipline = disciplines_getActiveName();
        if (!confirm("This will brand all design files in the list-box with the following settings:\n\n Discipline: '" +
                     discipline + "'\n\n Feature tables: '" + rest + "'"))
            return;
        std::string standard = gSettings.login.cStandardA;
        const bool mayModify = usersCurrent_currentUserHasRight(USERS_RIGHT_MODIFY_BRANDING);
        // mayModify is read once, before any file. A file whose discipline data can already be
        // read counts as branded, and it is refused without the 'Modify Branding' right.
        eachDesignFile([&](const REPORT_DESIGN_ROW&, std::string* why) {
            // Branding a file anew needs one right; changing a file's branding another.
            if (!mayModify && dgnData_readDisciplineFromDGN(hostModel_getActive(), nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, nullptr, nullptr, nullptr) == PQLIB_SUCCESS) {
                *why = "the file is branded already, and changing its branding needs the 'Modify Branding' privilege";
                return PQLIB_ERROR;
            }
            // The standard, the discipline and the feature table text are the same for every file.
            int rc = dgnData_storeDisciplineInDGN(standard, discipline, "", rest, "", "", "");
            if (rc != PQLIB_SUCCESS) *why = "the branding could not be written";
            return rc;
        });
    } else if (command == "unbrand") {
        if (!usersCurrent_currentUserHasRight(USERS_RIGHT_MODIFY_BRANDING)) {
            errorMsg_noPrivilege("Modify Branding");
            return;
        }
        if (!confirm("This will unbrand all design files in the list-box.")) return;
        eachDesignFile([](const REPORT_DESIGN_ROW&, std::string* why) {
            int rc = dgnData_deleteAllDisciplineDataInDGN();
            if (rc != PQLIB_SUCCESS) *why = "the branding could not be removed";
            return rc;
        });
    } else if (command == "scale") {
        // Exactly one positive number is accepted. Both "0" and "2 3" are refused.
        std::vector<double> scale = positiveNumbers(rest);
        if (scale.size() != 1) {
            reportLog_message("batch.scale", "You must enter a valid number greater than zero in the Drawing Scale text-field.");
            return;
        }
        if (!confirm("This will set the drawing scale of all design files in the list-box to " + rest + ".")) return;
        eachDesignFile([&](const REPORT_DESIGN_ROW&, std::string* why) {
            int rc = dgnData_storeDrawingScaleInDGN(scale.front());
            if (rc != PQLIB_SUCCESS) *why = "the drawing scale could not be written";
            return rc;
        });
    } else if (command == "multiscale") {
        if (positiveNumbers(rest).empty()) {
            reportLog_message("batch.multiscale", "You must enter one or more numbers greater than zero in the Multi-scale text-field.");
            return;
        }
        if (!confirm("This will set the active multi-scale of all design files in the list-box with the scales: '" + rest + "'"))
            return;
        eachDesignFile([&](const REPORT_DESIGN_ROW&, std::string* why) {
            // The text stored is the argument as given, once it has been checked above.
            int rc = dgnData_storeMultiScaleInDGN(rest);
            if (rc != PQLIB_SUCCESS) *why = "the multi-scale could not be written";
            return rc;
        });
    } else if (command == "deletescale" || command == "deletemultiscale") {
        // A single branch serves both delete commands, with multi choosing which value to remove.
        bool multi = command == "deletemultiscale";
        if (!confirm(std::string("This will delete the ") + (multi ? "multi-scale" : "drawing scale") +
                     " of all design files in the list-box."))
            return;
        eachDesignFile([&](const REPORT_DESIGN_ROW&, std::string* why) {
            int rc = multi ? dgnData_deleteMultiScaleInDGN() : dgnData_deleteDrawingScaleInDGN();
            if (rc != PQLIB_SUCCESS) *why = "nothing to delete";
            return PQLIB_SUCCESS;
        });
    } else if (command == "keyin") {
        if (rest.empty()) {
            reportLog_message("batch.keyin", "You must enter a valid key-in in the text-field.");
            return;
        }
        if (!confirm("This will execute a key-in on every design file in the list-box. The key-in to execute is:\n\n '" +
                     rest + "'"))
            return;
        eachDesignFile([&](const REPORT_DESIGN_ROW&, std::string* why) {
            // The key-in is sent while each file in turn is the session's file.
            int rc = hostKeyin_send(rest, true);
            if (rc != HOST_SUCCESS) *why = "the key-in was not accepted";
            return rc == HOST_SUCCESS ? PQLIB_SUCCESS : PQLIB_ERROR;
        });
    } else if (command == "keyinfile") {
        // The file is read once, before the loop, so every design file gets the same key-ins. When
        // there is neither an argument nor a batchFile, the command is refused.
        std::string path = rest.empty() ? batchFile : rest;
        std::string content, why;
        if (path.empty() || hostFile_read(path, &content, &why) != HOST_SUCCESS) {
            reportLog_message("batch.keyinfile", "BSIERROR: Couldn't open file for input:\n\n '" + path +
                                                     "'\n\nBatch operation aborted.");
            return;
        }
        if (!confirm("This will execute the key-ins of the file:\n\n '" + path + "'\n\non every design file in the list-box."))
            return;
        eachDesignFile([&](const REPORT_DESIGN_ROW&, std::string* why2) {
            // A new stream is made for each design file so that each one starts from the first
            // line. A trailing CR is dropped so files with CRLF line endings work, and blank lines
            // are skipped. The first key-in that is rejected stops that file; the next file still
            // runs.
            std::istringstream in(content);
            std::string line;
            while (std::getline(in, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (hostText_trimBlanks(line).empty()) continue;
                if (hostKeyin_send(line, true) != HOST_SUCCESS) {
                    *why2 = "the key-in '" + line + "' was not accepted";
                    return PQLIB_ERROR;
                }
            }
            return PQLIB_SUCCESS;
        });
    } else if (command == "macro") {
        // Only logs a message; nothing is run.
        reportLog_message("batch.macro", "Macros are not available on this host: the macro '" + rest +
                                             "' was not run. Use a key-in file for batch changes instead.");
    } else if (command == "export") {
        // Uses the argument as the path, or batchFile when there is none.
        std::string path = rest.empty() ? batchFile : rest;
        if (!confirm("This will search for text elements and output the text to a new file named:\n\n'" + path + "'.\n\n"))
            return;
        exportTexts(path);
    } else if (batchSearchCmd_run(command, rest, batchFile)) {
        // replace, match, exportfound, importbilingual
    } else {
        reportLog_message("batch.command", "Unknown batch command '" + command +
                                               "'. Use one of: report, brand, unbrand, scale, multiscale, deletescale, "
                                               "deletemultiscale, keyin, keyinfile, macro, export.");
    }
}
