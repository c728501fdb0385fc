/*
 * Reads a report job file into the current batch job and prepares the session to run it.
 * reportSession_openJob parses the file, makes the design paths absolute, builds the design list
 * and records what was left out. It then stores the job and calls applyJob, which switches the
 * standard, datasource, discipline and tables the job names. reportSession_runOptions gathers from
 * the settings and the current job what a run needs. batch_report_generate runs the current job.
 * reportSession_runStartupJob chains open and run for a job given at startup, and in batch mode
 * turns the result into the process exit status.
 */
#include "app/report/reportSession.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "app/featuretables/disciplines.h"
#include "app/featuretables/ftmCheck.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/report/reportDesignList.h"
#include "app/report/reportLog.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostApp.h"
#include "host/hostCfg.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

// Passed to the job parser so that a name can be recognised as a known user profile.
bool isUser(const std::string& name) { return usersCurrent_findProfile(name) != nullptr; }

std::string expanded(const std::string& text) {
    std::string out, error;
    // If expansion fails the text is returned unchanged, so an unknown variable stays literal in
    // the path.
    return hostCfg_expandExt(text, &out, &error, false) == HOST_SUCCESS ? out : text;
}

std::string variable(const char* name) {
    std::string v;
    // A variable that cannot be read gives an empty string.
    return hostCfg_getVariable(name, &v, true) == HOST_SUCCESS ? v : "";
}

// The loaded tables after asking for these names; null when none loaded.
PQLIB_SYMBOLOGYFEATURE* loadTables(const std::string& names, std::string* loaded) {
    int count = 0;
    // Null is returned only when the selection failed and nothing is loaded; a partial load still
    // returns the tables. The loaded names are set in every case.
    int rc = ftmCheck_applySelection(disciplines_splitList(names), &count);
    *loaded = ftmCheck_loadedNames();
    if (rc != HOST_SUCCESS && loaded->empty()) return nullptr;
    return *ftmCheck_forest();
}

// What the job asks of the session once read: its standard, datasource and tables.
void applyJob(REPORT_JOB& job, bool certify) {
    // In batch mode every step below goes ahead without asking; interactively each one asks first,
    // defaulting to no.
    bool batch = mainMode_isNonGraphical();
    std::string standard = reportJob_text(job, "StandardName");
    if (!standard.empty() && !hostText_equalNoCase(standard, gSettings.login.cStandardA)) {
        bool go = batch;
        if (batch)
            reportLog_line("Report job is switching current standard to '" + standard + "'.");
        else
            go = reportLog_ask("report.switchStandard",
                               "This report job uses Standard '" + standard + "'.\n\nDo you wish to switch to this standard?",
                               false);
        if (go) {
            // The variable and the setting are updated before the discipline rereads its
            // configuration variables, so the reread sees the new standard.
            hostCfg_define("KESTRALINE_STANDARD_NAME", standard, HOSTCFG_LEVEL_USER);
            mainSettings_setText(gSettings.login.cStandardA, standard);
            discipline_rereadConfigVariables();
        }
    }
    std::string datasource = reportJob_text(job, "FeatureDatasource");
    if (!datasource.empty() &&
        (batch || reportLog_ask("report.attachDatasource",
                                "This job uses feature tables from datasource '" + datasource + "'\n\nAttach it now?",
                                false))) {
        reportLog_line("Attaching feature table datasource '" + datasource + "'");
        std::string search = gSettings.cfg.pFileDsnDir ? gSettings.cfg.pFileDsnDir : "";
        // A failed attach is only reported; the run goes on with the tables already loaded.
        if (pqDB_attachDatabase(datasource, search) != PQLIB_SUCCESS)
            reportLog_message("report.datasource", "Connection to database '" + datasource + "' failed.");
    }
    std::string discipline = reportJob_text(job, "FeatureDiscipline");
    // The discipline is loaded only when its name differs, ignoring case, from the active one.
    if (!discipline.empty() && !hostText_equalNoCase(discipline, disciplines_getActiveName()))
        disciplines_load(discipline, usersCurrent_currentProfile());
    std::string tables = reportJob_text(job, "FeatureTables");
    if (!tables.empty()) {
        // A comma or semicolon in the list picks the plural wording of the question.
        bool several = tables.find_first_of(",;") != std::string::npos;
        std::string question = several ? "This job uses feature tables:\n'" + tables + "'\n\nLoad them now?"
                                       : "This job uses feature table:\n'" + tables + "'\n\nLoad it now?";
        if (batch || reportLog_ask("report.loadTables", question, false)) {
            reportLog_line("Importing feature tables '" + tables + "' from discipline '" + disciplines_getActiveName() +
                           "' from Report Job file");
            int count = 0;
            // A table that fails to load gives only a warning.
            if (ftmCheck_applySelection(disciplines_splitList(tables), &count) != HOST_SUCCESS)
                reportLog_line("WARNING: One or more tables failed to load from feature table list: '" + tables + "'");
        }
    }
    // This tests whether the entry is present, so an entry that is present but empty is left as it
    // is.
    if (!job.present.count("UserName")) {
        reportLog_line(std::string("WARNING: No 'UserName' entry in the report job file. Defaulting to user '") +
                       REPORT_USER_REPORT + "' for reporting only.");
        job.texts["UserName"] = REPORT_USER_REPORT;
    }
    // These checks only log warnings; nothing here turns the watermark or certification off.
    if (reportJob_number(job, "ReportWatermarks") || certify) {
        if (reportJob_text(job, "WaterMarkCellLibrary").empty())
            reportLog_line(std::string("WARNING: No 'WaterMarkCellLibrary' entry in the report job file. ") +
                           (certify ? "Certification will be disabled." : ""));
        if (reportJob_text(job, "TargetCell").empty())
            reportLog_line("WARNING: No 'TargetCell' entry in the report job file. Watermark report will be disabled.");
        if (reportJob_text(job, "WaterMarkCell").empty())
            reportLog_line("WARNING: No 'WaterMarkCell' entry in the report job file. Watermark report will be disabled.");
    }
    if (hostText_equalNoCase(reportJob_text(job, "UserName"), REPORT_USER_SIGNING)) {
        bool bad = false;
        // Each missing signing entry is named. The final error is only logged, and applyJob still
        // returns normally.
        for (const char* key : {"SignatureCellLibrary", "SigTargetCell", "SignatureCell"})
            if (reportJob_text(job, key).empty()) {
                reportLog_line(std::string("WARNING: No '") + key + "' entry in the report job file.");
                bad = true;
            }
        if (bad)
            reportLog_line("ERROR: Digital Signatures can not proceed due to invalid settings in the report job file.");
    }
}

}  // namespace

int reportSession_openJob(const std::string& path, bool startup, std::string* error) {
    std::error_code ec;
    // The wording depends on whether the job was given at startup, which gives a warning, or
    // opened on request, which gives an error.
    if (!fs::exists(path, ec)) {
        *error = startup ? "WARNING: Pre-defined Report job '" + path + "' could not be located."
                         : "ERROR: Couldn't open report job: '" + path + "'";
        reportLog_message("report.jobMissing", *error);
        return PQLIB_ERROR;
    }
    std::string text, why;
    if (hostFile_read(path, &text, &why) != HOST_SUCCESS) {
        *error = "ERROR: Couldn't open report job: '" + path + "' (" + why + ")";
        reportLog_message("report.jobUnreadable", *error);
        return PQLIB_ERROR;
    }
    reportLog_line("Opening report job: '" + path + "'");
    // The parser fills a copy of the defaults, so keys the file leaves out keep their default
    // values.
    REPORT_JOB job = reportJob_defaults();
    REPORT_JOB_READ read;
    reportJob_parse(text, &job, &read, isUser);
    for (const std::string& w : read.warnings) reportLog_line(w);
    bool batch = mainMode_isNonGraphical();
    int addAll = reportJob_number(job, "AddAllModels");
    // Choosing models needs the chooseModels dialog, which cannot be shown in batch mode, so such
    // a job is refused before anything is built.
    if (batch && addAll == REPORT_MODELS_CHOOSE) {
        *error = "ERROR: The setting for 'AddAllModels' can not be set to " + std::to_string(addAll) +
                 " when running in Batch mode. This option requires user input, which is not available when run in "
                 "Batch. Please choose a different setting for this variable in the Report Job File before continuing.";
        reportLog_message("report.addAllModels", *error);
        return PQLIB_ERROR;
    }
    REPORT_LIST_OPTIONS lo;
    lo.addAllModels = addAll;
    lo.batch = batch;
    lo.autoGetRefs = gSettings.cfg.bReportAutoGetRefs != 0;
    lo.refsNestLevel = gSettings.cfg.iReportRefsNestLevel;
    lo.addUndisplayedRefs = reportJob_number(job, "AddUndisplayedRefs") != 0;
    lo.chooseModels = [](const std::string& file, const std::vector<std::string>& models) {
        std::vector<std::string> warnings;
        std::vector<std::string> chosen = reportDesignList_askModels(file, models, &warnings);
        for (const std::string& w : warnings) reportLog_message("report.designList", w);
        return chosen;
    };
    REPORT_LIST_RESULT list;
    // Relative design paths are relative to the job file's folder.
    for (REPORT_JOB_LINE& l : read.designLines)
        if (!l.reference) {
            std::string p, model, levels;
            reportJob_splitDesignValue(l.value, &p, &model, &levels);
            // Design paths may name configuration variables ($(NAME)), expanded here.
            if (p.find("$(") != std::string::npos) p = expanded(p);
            // The value is rebuilt as "path, model ? levels" whether or not the path held
            // variables, with the model part left out when there is none.
            l.value = p + (model.empty() ? "" : ", " + model) + " ? " + levels;
            // A path that does not start with '/' and has no ':' is joined to the job file's
            // folder, so "plans/x.dgn" in "/jobs/a.job" becomes "/jobs/plans/x.dgn".
            if (!p.empty() && p[0] != '/' && p.find(':') == std::string::npos)
                l.value = (fs::path(path).parent_path() / p).string() + (model.empty() ? "" : ", " + model) + " ? " +
                          levels;
        }
    reportDesignList_build(&job.rows, read.designLines, lo, &list);
    for (const std::string& w : list.warnings) reportLog_message("report.designList", w);
    // Files the list warned about and left out of it are reported as not checked; a file that
    // kept its row is reported there.  The warning names the file in quotes.
    for (const std::string& w : list.warnings) {
        // A warning that names a listed master row's path in single quotes belongs to that row.
        // Any other warning is flattened to one line, with its trimmed lines joined by spaces, and
        // recorded as left out.
        bool listed = std::any_of(job.rows.begin(), job.rows.end(), [&](const REPORT_DESIGN_ROW& r) {
            return !r.reference && w.find("'" + r.path + "'") != std::string::npos;
        });
        if (listed) continue;
        std::string flat;
        for (const std::string& line : hostText_splitLines(w))
            if (!hostText_trim(line).empty()) flat += (flat.empty() ? "" : " ") + hostText_trim(line);
        job.leftOut.push_back(flat);
    }
    for (const std::string& m : list.missingRefs) job.leftOut.push_back("Reference file not found: " + m);
    if (!list.missingRefs.empty()) {
        std::string text = "WARNING: The following reference files could not be found:";
        for (const std::string& m : list.missingRefs) text += "\n" + m;
        reportLog_message("report.missingRefs", text);
    }
    // Errors in the job file are reported but do not stop the open; the job is still stored and
    // applied.
    if (!read.errors.empty()) {
        std::string text = "ERROR: The following errors were found in the report job file:";
        for (const std::string& e : read.errors) text += "\n" + e;
        reportLog_message("report.jobErrors", text);
    }
    batchReport_currentJob() = job;
    // applyJob works on the stored job, so the default user name it may add is kept in the current
    // job.
    applyJob(batchReport_currentJob(), false);
    return PQLIB_SUCCESS;
}

int reportSession_saveJob(const std::string& path, std::string* error) {
    // The job is saved with the session's rights.
    uint32_t rights = gSettings.session.ulRights;
    return reportJob_save(batchReport_currentJob(), path, rights, error);
}

REPORT_RUN_OPTIONS reportSession_runOptions(bool certify) {
    REPORT_RUN_OPTIONS o;
    o.certify = certify;
    o.interactive = !mainMode_isNonGraphical();
    const USERS_PROFILE* p = usersCurrent_currentProfile();
    std::string jobUser = reportJob_text(batchReport_currentJob(), "UserName");
    // The user name comes from the job if it names one, else the current profile's login, else
    // REPORT_USER_REPORT.
    o.userName = !jobUser.empty() ? jobUser : p ? p->loginName : REPORT_USER_REPORT;
    // Rights are 0 when no one is logged in.
    o.rights = gSettings.session.bLoggedIn ? gSettings.session.ulRights : 0;
    o.tables = *ftmCheck_forest();
    o.loadedTableNames = ftmCheck_loadedNames();
    o.discipline = disciplines_getActiveName();
    // The report folder comes from the setting, else from the configuration variable, and is
    // expanded. If it is still empty, a folder under MS_TEMP is used.
    o.reportFolder = expanded(gSettings.cfg.cReportDisciplinesDirA[0] ? gSettings.cfg.cReportDisciplinesDirA
                                                                        : variable("_KESTRALINE_REPORT_DISCIPLINES_DIR"));
    if (o.reportFolder.empty()) o.reportFolder = expanded("$(MS_TEMP)Kestraline/Reports/");
    // The report's own search path comes first, then the general one, else an empty string.
    o.fileDsnSearchPath = gSettings.cfg.pReportFileDsnDir ? gSettings.cfg.pReportFileDsnDir
                                                          : gSettings.cfg.pFileDsnDir ? gSettings.cfg.pFileDsnDir : "";
    o.loadTables = loadTables;
    return o;
}

int batch_report_generate(bool silent, bool certify, REPORT_RUN_RESULT* out) {
    REPORT_RUN_RESULT local;
    // Without an out parameter the result goes to a local, so the summary can still be logged.
    REPORT_RUN_RESULT& result = out ? *out : local;
    REPORT_RUN_OPTIONS o = reportSession_runOptions(certify);
    // A silent run never asks, even in the graphical mode.
    if (silent) o.interactive = false;
    // The generating flag is set only for the duration of batchReport_run.
    gSettings.report.bGenerating = 1;
    int rc = batchReport_run(batchReport_currentJob(), o, &result);
    gSettings.report.bGenerating = 0;
    // A run that checked its files has a summary even when a write failed (each failure was told
    // when it happened).
    if (!result.summary.empty()) {
        if (mainMode_isNonGraphical())
            reportLog_batchLog(result.summary);
        else
            errorMsg_logInfoLarge(result.summary);
    }
    return rc;
}

void reportSession_runStartupJob(const std::string& path) {
    std::string error;
    bool batch = mainMode_isNonGraphical();
    // If the job cannot be opened, batch mode prints the reason and exits with status 1; the
    // graphical mode simply returns, since the reason was already shown.
    if (reportSession_openJob(path, true, &error) != PQLIB_SUCCESS) {
        if (batch) {
            std::cerr << "kestraline: the report job cannot run: " << error << "\n";
            hostApp_exitProcess(1);
        }
        return;
    }
    REPORT_RUN_RESULT result;
    // Ctrl-C stops the run between elements (the files checked so far stay in the report)
    // instead of ending the process in the middle of a write.
    if (batch) hostUi_catchInterrupt(true);
    int rc = batch_report_generate(batch, gMainState.certify != 0, &result);
    if (batch) hostUi_catchInterrupt(false);
    // A failed run with no summary checked nothing, and is handled like a job that could not be
    // opened.
    if (rc != PQLIB_SUCCESS && result.summary.empty()) {
        if (batch) {
            std::cerr << "kestraline: the report job did not run: " << result.error << "\n";
            hostApp_exitProcess(1);
        }
        return;
    }
    // What was checked and where it went, also when something could not be written: the
    // summary counts what the report holds.
    std::cout << result.summary;
    std::cout << "Report '" << result.reportName << "' (number " << result.reportNumber << ") written to "
              << (result.database ? "the report database " : "the XML report folder ") << result.location << "\n";
    for (const std::string& o : result.outputs) std::cout << "Output: " << o << "\n";
    std::cout.flush();
    if (!batch) return;
    long errors = result.counters.errors;
    // For example, a run that succeeded with 4 errors and FailOnErrors = 1 gives
    // REPORT_EXIT_ERRORS_FOUND and exits with it. With FailOnErrors = 0 the status is OK and the
    // process keeps running. A failed run gives REPORT_EXIT_FAILED whatever the error count.
    int status = reportOutcome_exitStatus(rc != PQLIB_SUCCESS, errors, reportJob_number(batchReport_currentJob(), "FailOnErrors") != 0);
    if (status == REPORT_EXIT_FAILED) std::cerr << "kestraline: the report job failed: " << result.error << "\n";
    if (status == REPORT_EXIT_ERRORS_FOUND)
        std::cerr << "kestraline: the report found " << errors << (errors == 1 ? " error" : " errors")
                  << " (FailOnErrors = 1)\n";
    // Only a status other than OK ends the process here.
    if (status != REPORT_EXIT_OK) hostApp_exitProcess(status);
}
