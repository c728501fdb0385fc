// The design-file hooks of mainHooks: a file opened or about to close, the work done for an
// opened file (drawing scale, the tables the file is branded with, or a batch report's own), and
// the configuration-library check.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/featuretables/db/ftmDBDiscipline.h"
#include "app/featuretables/disciplines.h"
#include "app/featuretables/featureFlags.h"
#include "app/featuretables/ftmCheck.h"
#include "app/featuretables/standards.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainHooksPeers.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/main/mainHooks.h"
#include "app/main/mainHooksMenu.h"
#include "app/tools/dgnData.h"
#include "app/tools/toolsDrawingScale.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostDialog.h"
#include "host/hostFile.h"
#include "host/hostKeyinQueue.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostShell.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"

namespace {

namespace fs = std::filesystem;

// Compared, ignoring case, with the file name of each entry of MS_GUIDGNLIBLIST.
constexpr const char* kLibraryName = "Kestraline.dgnlib";
// Expanded through the host configuration; if the expansion fails, the missing-library message is
// shown instead.
constexpr const char* kLibraryPath = "$(KESTRALINE_SERVER_DIR)/DgnLibs/Kestraline.dgnlib";
constexpr const char* kLibraryWarning =
    "WARNING: The location of the 'Kestraline.dgnlib' file is not currently defined in the MicroStation "
    "configuration variable 'MS_GUIDGNLIBLIST'.";
constexpr const char* kRibbonLine = "Without this file, the Kestraline ribbon will not appear.";

// A message of a batch report: the error-message log in non-graphical mode, a box otherwise.
void reportMessage(const std::string& id, const std::string& text) {
    // Every report message goes out at information level through the same call, with only the id
    // and text varying.
    errorMsg_logMessageExt(id, text, ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
}

bool databaseLogin() { return gSettings.login.Type == MAINSETTINGS_LOGIN_DATABASE; }
// The database name under a database login, otherwise the discipline name.
std::string sourceName() { return databaseLogin() ? gSettings.login.cDatabaseNameA : gSettings.login.Discipline; }

std::string lockedTables() {
    const USERS_PROFILE* user = usersCurrent_currentProfile();
    // Locked tables apply only when the current profile holds the lock right; with no profile the
    // result is empty.
    return user && (user->rights & USERS_RIGHT_LOCK_TABLES) ? user->lockedFeatureTables : "";
}

// Loads the tables named without asking (the branding of the active model when names is empty).
int loadTables(const std::vector<std::string>& names) {
    // An empty names list means the active model's branding; otherwise the listed tables are
    // preset. The dialog is always suppressed.
    FTMCHECK_REQUEST request;
    request.preset = names;
    request.useBranding = names.empty();
    request.showDialog = false;
    request.lockedTables = lockedTables();
    // Returns the check's result; only the restore of the job tables compares it with
    // HOST_SUCCESS.
    return ftm_checkFeatureTable(FTMCHECK_TITLE, request);
}

bool sameTableList(const std::string& a, const std::string& b) {
    // Order counts and case does not: ["Roads","Water"] matches ["roads","WATER"] but not
    // ["Water","Roads"].
    std::vector<std::string> x = disciplines_splitList(a), y = disciplines_splitList(b);
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (!hostText_equalNoCase(x[i], y[i])) return false;
    return true;
}

// A file without branding opened by a batch report: the job's standard, discipline or database
// and tables.
void loadReportJobTables(const MainHooksReportJob& job, const std::string& design) {
    // The standard is switched only when the job names one that differs from the current one,
    // ignoring case.
    if (!job.jobStandard.empty() && !hostText_equalNoCase(job.jobStandard, gSettings.login.cStandardA)) {
        reportMessage(
            "hooks.switchStandard",
            pqStringDynamic_format("Report job is switching current standard to '%s'.", job.jobStandard.c_str()));
        standards_setActive(job.jobStandard);
    }
    // A job discipline takes precedence; the job database is used only when no discipline is
    // given.
    if (!job.jobDiscipline.empty()) {
        if (!hostText_equalNoCase(job.jobDiscipline, gSettings.login.Discipline))
            disciplines_load(job.jobDiscipline, usersCurrent_currentProfile());
    } else if (!job.jobDatabase.empty()) {
        reportMessage("hooks.switchDatabase",
                      pqStringDynamic_format("Switching to feature table database: '%s'", job.jobDatabase.c_str()));
        // A nonzero result is a failure; the login settings then keep the previous source.
        if (ftmDBDiscipline_activateDiscipline(job.jobDatabase) != 0) {
            reportMessage("hooks.databaseFailed",
                          pqStringDynamic_format("Connection to database '%s' failed.", job.jobDatabase.c_str()));
        } else {
            gSettings.login.Type = MAINSETTINGS_LOGIN_DATABASE;
            mainSettings_setText(gSettings.login.cDatabaseNameA, job.jobDatabase);
        }
    }
    // Tables are loaded only when the job lists some and they differ from the loaded list.
    if (!job.jobTables.empty() && !sameTableList(job.jobTables, ftmCheck_loadedNames())) {
        reportMessage("hooks.jobTables",
                      pqStringDynamic_format(
                          "Loading feature tables '%s' from discipline '%s' from Report Job file for design file: '%s'",
                          job.jobTables.c_str(), sourceName().c_str(), design.c_str()));
        loadTables(disciplines_splitList(job.jobTables));
    }
    // The closing summary is reported only outside graphical mode.
    if (!mainMode_isNonGraphical()) return;
    std::string loaded = ftmCheck_loadedNames();
    if (loaded.empty())
        reportMessage("hooks.noTables",
                      pqStringDynamic_format(
                          "No branding on design '%s' and no active feature tables have been loaded or defined in "
                          "this Report Job file.\n",
                          design.c_str()));
    else
        reportMessage("hooks.lastTables",
                      pqStringDynamic_format(databaseLogin() ? "No branding on design '%s'. Using last defined tables "
                                                               "'%s' from database '%s'\n"
                                                             : "No branding on design '%s'. Using last defined tables "
                                                               "'%s' from discipline '%s'\n",
                                             design.c_str(), loaded.c_str(), sourceName().c_str()));
}

// Step 7: the feature tables for the opened file.
void tablesForFile(const std::string& design) {
    MainHooksReportJob job = mainHooksPeers_reportJob();
    // A run that only collects levels loads no tables.
    if (job.collectingLevels) return;
    HostModelRef* model = hostModel_getActive();
    // Example: a logged-in interactive session with autoload not disabled autoloads; a report job
    // with branding override configured and its useBranding set does not.
    bool autoload = !gSettings.cfg.bBrandingDisableAutoload &&
                    (!job.running || !gSettings.cfg.bBrandingOverride || !job.useBranding) &&
                    gSettings.session.bLoggedIn;
    if (!autoload) {
        // A certifying run brands the selected tables into the file instead.
        if (gMainState.certify && gSettings.cfg.bBrandingCertify && model) {
            std::vector<std::string> loaded = disciplines_splitList(ftmCheck_loadedNames());
            std::string tables;
            // The loaded names are joined with commas, e.g. ["A","B"] gives "A,B".
            for (const std::string& t : loaded) tables += (tables.empty() ? "" : ",") + t;
            bool db = databaseLogin();
            // A database login stores the database name and an empty discipline; a discipline
            // login stores the reverse.
            dgnData_storeDisciplineInDGN(gSettings.login.cStandardA, db ? "" : gSettings.login.Discipline,
                                         db ? gSettings.login.cDatabaseNameA : "", tables, "", "", "");
        }
        return;
    }
    // All the null outputs make this a test of whether branding can be read, nothing more.
    bool branded = model && dgnData_readDisciplineFromDGN(model, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                          nullptr, nullptr) == PQLIB_SUCCESS;
    if (!branded) {
        // An unbranded file outside a report job keeps whatever tables are already loaded.
        if (job.running) loadReportJobTables(job, design);
        return;
    }
    loadTables({});
    if (!job.running) return;
    std::string loaded = ftmCheck_loadedNames();
    // An empty loaded list after loading the branding is treated as a failed load.
    if (loaded.empty()) {
        reportMessage("hooks.brandedFailed",
                      pqStringDynamic_format(
                          databaseLogin() ? "Couldn't load branded tables from database '%s', for design file: '%s'"
                                          : "Couldn't load branded tables from discipline '%s', for design file: '%s'",
                          sourceName().c_str(), design.c_str()));
        if (!job.jobTables.empty()) {
            reportMessage(
                "hooks.restoreJobTables",
                pqStringDynamic_format("Restoring feature tables defined by the report job: '%s' for design file '%s'",
                                       job.jobTables.c_str(), design.c_str()));
            // The job's own tables are the fallback, and a failure is reported but not retried.
            if (loadTables(disciplines_splitList(job.jobTables)) != HOST_SUCCESS)
                reportMessage(
                    "hooks.jobTablesFailed",
                    pqStringDynamic_format("WARNING: One or more tables failed to load from feature table list: '%s'",
                                           job.jobTables.c_str()));
        } else {
            reportMessage("hooks.noJobTables",
                          pqStringDynamic_format(
                              "WARNING: No tables defined in Report Job file and no branding present in the design "
                              "file: '%s'. No features will be defined for checking.",
                              design.c_str()));
        }
    } else if (mainMode_isNonGraphical()) {
        // A successful branded load is reported only outside graphical mode.
        reportMessage("hooks.brandedLoaded",
                      pqStringDynamic_format(databaseLogin()
                                                 ? "Loading branded tables '%s' from database '%s' for design '%s'\n"
                                                 : "Loading branded tables '%s' from discipline '%s' for design '%s'\n",
                                             loaded.c_str(), sourceName().c_str(), design.c_str()));
    }
}

// Step 5's drawing scale: the saved scale of the active model, or the prompt when none is kept.
void readDrawingScale() {
    toolsDrawingScale_reread();
    // A scale from the file that is not greater than zero (zero, negative or NaN) brings up the
    // scale prompt.
    if (!(gSettings.tools.toolsDrawingScale.ScaleFromDgn > 0)) toolsDrawingScale_checkForScalePrompt();
}

void reReadMenuFile() {
    std::string menu;
    // A missing variable leaves the menu empty; the name is cut to 255 characters.
    if (hostCfg_getVariable("KESTRALINE_MENU_FILE", &menu, true) != HOST_SUCCESS) menu.clear();
    if (menu.size() > 255) menu.resize(255);
    gMainState.menuFile = menu;
}

// Whether a list of library paths names the application's library (by its file name).
bool listsLibrary(const std::string& list) {
    // Splits at ';'. Example: "a;b" gives "a" and then "b", and the loop ends once from passes the
    // length. An empty list gives one empty entry, which never matches.
    size_t from = 0;
    while (from <= list.size()) {
        size_t end = list.find(';', from);
        if (end == std::string::npos) end = list.size();
        std::string entry = list.substr(from, end - from);
        from = end + 1;
        if (hostText_equalNoCase(fs::path(entry).filename().string(), kLibraryName)) return true;
    }
    return false;
}

// Appends the library to MS_GUIDGNLIBLIST in the user configuration file, written whole to a
// temporary file and renamed over the old one.
int addLibraryToUserConfiguration(const std::string& library) {
    std::string userCfg;
    // A missing or empty _USTN_USERCFG is reported and nothing is written.
    if (hostCfg_getVariable("_USTN_USERCFG", &userCfg, true) != HOST_SUCCESS || userCfg.empty()) {
        errorMsg_logMessageExt("hooks.noUserCfg",
                               "The user configuration file is not defined (_USTN_USERCFG); 'Kestraline.dgnlib' could "
                               "not be added to it.",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return HOST_ERROR;
    }
    std::string text, err;
    // A file that does not exist yet is not an error: it is created with the single new line.
    if (fs::exists(userCfg) && hostFile_read(userCfg, &text, &err) != HOST_SUCCESS) {
        errorMsg_logMessageExt("hooks.userCfgUnreadable", "The user configuration file could not be read: " + err,
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return HOST_ERROR;
    }
    // A newline is added first, so the new line is not joined onto the file's last line.
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += "MS_GUIDGNLIBLIST > " + library + "\n";
    if (hostFile_replace(userCfg, text, &err) != HOST_SUCCESS) {
        errorMsg_logMessageExt("hooks.userCfgUnwritable", "The user configuration file could not be written: " + err,
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// The path noted at load; empty means nothing is waiting to be processed.
std::string& openedBeforeLoad() {
    static std::string path;
    return path;
}

}  // namespace

int mainHooks_checkLevelMapping() {
    HostModelRef* model = hostModel_getActive();
    PQLIB_SYMBOLOGYFEATURE** forest = ftmCheck_forest();
    // With no active model or no loaded tables there is nothing to check and 0 is returned.
    if (!model || !forest || !*forest) return 0;
    std::vector<HostLevelInfo> levels = hostLevel_list(hostModel_file(model));
    std::vector<std::string> missing;
    // Every feature of every table, in table order.
    std::vector<const PQLIB_SYMBOLOGYFEATURE*> stack;
    // Inserting at the front reverses the top-level order, so the first table sits at the back and
    // is popped first.
    for (const PQLIB_SYMBOLOGYFEATURE* f = *forest; f; f = f->next) stack.insert(stack.begin(), f);
    while (!stack.empty()) {
        const PQLIB_SYMBOLOGYFEATURE* f = stack.back();
        stack.pop_back();
        std::vector<const PQLIB_SYMBOLOGYFEATURE*> children;
        for (const PQLIB_SYMBOLOGYFEATURE* c = f->firstChild; c; c = c->next) children.push_back(c);
        // Children are pushed reversed, so the first child pops next. Example: T1 with children a
        // and b, then T2, is visited as T1, a, b, T2.
        stack.insert(stack.end(), children.rbegin(), children.rend());
        const PQLIB_SYMBOLOGYDIALOG& s = f->symbology;
        // Groups, separators, features that do not match on level, and features without a level
        // name are skipped.
        if (feature_isGroup(f) || s.featureType == FEATURE_TYPE_SEPARATOR || !s.match.matchLevel || !s.sample.levelName[0]) continue;
        std::string name = s.sample.levelName;
        bool defined = false;
        // Level names are compared ignoring case.
        for (const HostLevelInfo& l : levels) defined |= hostText_equalNoCase(l.name, name);
        bool listed = false;
        for (const std::string& m : missing) listed |= hostText_equalNoCase(m, name);
        // Duplicates are dropped ignoring case, so "Road" and "ROAD" are listed once, with the
        // first spelling kept.
        if (!defined && !listed) missing.push_back(name);
    }
    if (missing.empty()) return 0;
    // Sorted on the lowered names, so the case of a name does not decide its place.
    std::sort(missing.begin(), missing.end(),
              [](const std::string& a, const std::string& b) { return hostText_lowered(a) < hostText_lowered(b); });
    std::string names;
    for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
    // Example: missing "b" and "A" give "2 levels of the active feature tables are not defined in
    // '<model>': A, b".
    std::string text = std::to_string(missing.size()) + " levels of the active feature tables are not defined in '" +
                       hostModel_displayName(model) + "': " + names;
    comLog_printf(true, 1, "*** %s", text.c_str());
    hostMsg_status(text);
    return static_cast<int>(missing.size());
}

void mainHooks_noteOpenedBeforeLoad() {
    HostModelRef* model = hostModel_getActive();
    // Without an active model the note is cleared.
    openedBeforeLoad() = model ? hostDgn_path(hostModel_file(model)) : std::string();
}

bool mainHooks_processOpenedBeforeLoad() {
    std::string path = openedBeforeLoad();
    if (path.empty()) return false;
    // The note is cleared before any check, so a file is processed at most once even when the
    // active file no longer matches.
    openedBeforeLoad().clear();
    HostModelRef* model = hostModel_getActive();
    // A different active file means the noted one was closed meanwhile; it is not processed.
    if (!model || hostDgn_path(hostModel_file(model)) != path) return false;
    mainHooks_newDesignFile(path, 1);
    // Outside graphics mode processing the file clears its watermark table without queueing the
    // update that reads it, and the update the load queued for this file has run already: read
    // the table again now, or instant invalidation would miss the session's first changes.
    if (!mainMode_isGraphics()) mainHooksPeers_rereadActiveWatermarks(hostModel_getActive());
    return true;
}

int mainHooks_checkConfigurationLibrary() {
    // The check runs only in graphics mode outside a report job.
    if (!mainMode_isGraphics() || mainHooksPeers_reportJob().running) return 0;
    // Taken by reference, so "Do not show me again" writes straight into the settings.
    int32_t& disabled = gSettings.prompts.disabled.iConnectDGNLIBPrompt;
    if (disabled) return 0;
    std::string list;
    hostCfg_getVariable("MS_GUIDGNLIBLIST", &list, true);
    // When the library is already listed, nothing is shown and 0 is returned.
    if (listsLibrary(list)) return 0;
    std::string library, err;
    if (hostCfg_expand(kLibraryPath, &library, &err) != HOST_SUCCESS) library.clear();
    bool dontShow = false;
    // The offer to add the library is made only when the expanded path names an existing file;
    // otherwise the missing-file message explains the path.
    if (!library.empty() && fs::is_regular_file(library)) {
        std::vector<std::string> choices = {
            "Ignore this for now",
            "Add Kestraline.dgnlib to the active User Configuration File automatically (restart required)",
            "Open the active User Configuration File for manual review"};
        std::string text = std::string(kLibraryWarning) + "\n" + kRibbonLine + "\n" +
                           "Do you wish to rewrite the user configuration file to automatically include this file?";
        // Choice 0, the default, ignores the warning; 1 appends the library; 2 opens the
        // configuration file.
        int choice = hostUi_radioChoice("hooks.dgnlib", "Kestraline", text, choices, 0, "Do not show me again.", &dontShow);
        if (choice == 1) {
            // A path that would break the configuration line it is written into is not written.
            if (library.find_first_of("\r\n") != std::string::npos) {
                errorMsg_logMessageExt("hooks.dgnlibPath", "The library path holds a line break and cannot be added.",
                                       ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            } else {
                addLibraryToUserConfiguration(library);
            }
        } else if (choice == 2) {
            std::string userCfg;
            if (hostCfg_getVariable("_USTN_USERCFG", &userCfg, true) == HOST_SUCCESS && !userCfg.empty())
                hostShell_open(userCfg, &err);
        }
    } else {
        // The text shows the unexpanded path and what it expands to, which is empty when the
        // expansion failed.
        std::string text = std::string(kLibraryWarning) + "\n\n" +
                           pqStringDynamic_format(
                               "This file is provided with Kestraline and usually located in the server path:\n "
                               "'%s'\n\nwhich currently expands to:\n '%s'",
                               kLibraryPath, library.c_str()) +
                           "\n" + kRibbonLine + "\n" +
                           "Please check that Kestraline has been installed and configured correctly.";
        hostUi_messageBoxExt("hooks.dgnlibMissing", HostUiKind::Warning, "Kestraline", text, HostUiButtons::OK,
                             HostUiButton::OK, "Do not show me again.", &dontShow);
    }
    // The "do not show again" setting is stored from either dialog.
    if (dontShow) disabled = 1;
    // 1 whenever one of the two dialogs was shown, whatever the user chose.
    return 1;
}

void mainHooks_newDesignFile(const std::string& fileName, int state) {
    // Any open or close drops the note, so a later login does not process a stale file.
    openedBeforeLoad().clear();
    if (state == 1) {
        // Opening lowers the block flag, so active-model changes in the new file are processed
        // again.
        mainHooks_setBlockUpdateWatermarksFromHooks(false);
        reReadMenuFile();
        mainHooks_checkConfigurationLibrary();
        mainHooks_processDesignFile(fileName, 1);
        // The level check runs after step 7 has loaded the file's tables.
        mainHooks_checkLevelMapping();
    } else {
        // Closing raises the flag before the close work, so model changes during the close are not
        // processed.
        mainHooks_setBlockUpdateWatermarksFromHooks(true);
        mainHooks_processDesignFile(fileName, state);
    }
}

int mainHooks_processDesignFile(const std::string& fileName, int state) {
    if (state != 1) {
        // On close the conform timer handle, pending draft, last-changed records and transient
        // watermark are cleared, and nothing else is done.
        gSettings.conform.iTimerHandle = 0;
        mainHooksPeers_clearPendingDraft();
        mainHooks_clearLastChanged();
        mainHooksPeers_freeTransientWatermark();
        return 0;
    }
    HostModelRef* model = hostModel_getActive();
    // The attachments are remembered first, so detaches in the newly opened file can be named.
    mainHooks_rememberAttachments(model);
    std::string design = fileName;
    if (design.empty() && model) design = hostDgn_path(hostModel_file(model));
    bool batch = mainHooksPeers_reportJob().running;
    // 1-4
    hostDialog_closeAll();
    mainHooksPeers_reinitialiseConform();
    // 5
    if (!batch) {
        mainHooksMenu_rebuild();
        readDrawingScale();
        mainHooksPeers_clearActiveWatermarkCount();
        if (mainMode_isGraphics()) {
            // The block call comes before the queued update, as in blockAndQueueWatermarkUpdate.
            mainHooksPeers_blockWatermarkUpdateAll();
            hostKeyin_queueCommand(CMD_KESTRALINE_WATERMARK_UPDATEALL, "", false);
            // The check may change the file's colour table: offered to a user who may conform.
            if (gSettings.cfg.bPromptColourTableOnFileOpen && !gSettings.cfg.bAllowAnyColourTable &&
                gSettings.cfg.pColourTables && *gSettings.cfg.pColourTables &&
                usersCurrent_currentUserHasRight(USERS_RIGHT_CONFORM))
                hostKeyin_queueCommand(CMD_KESTRALINE_CONFORM_CHECKCOLOURTABLE, "", false);
        }
    }
    // 6
    toolsDrawingScale_refreshDialog();
    // 7
    tablesForFile(design);
    // 8
    mainHooksPeers_reinitialiseDrafting();
    // The palette is rebuilt for every opened file; the window reorder is only queued when
    // configured.
    mainSettings_buildPalette(&gSettings);
    if (gSettings.cfg.bToolsReorderAllWindows)
        hostKeyin_queueCommand(CMD_KESTRALINE_TOOLS_REORDERWINDOWS, "", false);
    return 0;
}
