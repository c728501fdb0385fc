#include "app/main/mainLoad.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/featuretables/featureDialogState.h"
#include "app/featuretables/ftmCheck.h"
#include "app/ground/comConfig.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainHooksPeers.h"
#include "app/ground/mainNotice.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainSettingsDialog.h"
#include "app/ground/mainSettingsFile.h"
#include "app/ground/mainState.h"
#include "app/ground/mainUtility.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/main/mainArgs.h"
#include "app/main/mainCommands.h"
#include "app/main/mainHooks.h"
#include "app/main/mainHooksUnload.h"
#include "app/main/mainOtherVersion.h"
#include "app/main/mainUtilityCommands.h"
#include "app/server/serverConfig.h"
#include "app/server/serverConfigClientCheck.h"
#include "app/server/serverSetup.h"
#include "app/users/usersFile.h"
#include "host/hostApp.h"
#include "host/hostCfg.h"
#include "host/hostCfgFile.h"
#include "host/hostDialog.h"
#include "host/hostFile.h"
#include "host/hostKeyinQueue.h"
#include "host/hostMsg.h"
#include "host/hostRsc.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringMatch.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* STARTUP_LOG = "Kestraline Startup Log";
constexpr const char* AUTOLOGIN_REQUIRED =
    "ERROR: Auto-Login must be activated to run in batch mode. Please set this toggle 'ON' in the Kestraline menu in "
    "MicroStation before attempting to run batch mode again.\n";

// Expanded, with the host's path separators ('\\' and '/' are both accepted in configuration).
std::string expanded(const std::string& text) {
    std::string out, error;
    return hostCfg_expandExt(text, &out, &error, false) == HOST_SUCCESS ? hostCfgFile_normalizePath(out) : "";
}

bool variable(const std::string& name, std::string* value, size_t limit) {
    if (hostCfg_getVariable(name, value, true) != HOST_SUCCESS) return false;
    *value = pqString_copyN(*value, limit);
    return true;
}

// Writes a line to the batch log: the -il file when one was given, else the general log.
void batchLog(const char* format, const std::string& value) {
    std::string path = gMainState.batchLogPath.empty() ? comLog_getPath() : gMainState.batchLogPath;
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, format, value.c_str());
        std::fclose(f);
    }
}

// "$(VAR)Config\NAME.cfg" when VAR is defined, else "<server folder>Config\NAME.cfg".
std::string serverConfigPath(const std::string& serverFolder, const char* name) {
    std::string path;
    if (hostCfg_isDefined("KESTRALINE_SERVER_DIR"))
        path = "$(KESTRALINE_SERVER_DIR)Config\\" + std::string(name) + ".cfg";
    else
        path = serverFolder + "Config\\" + name + ".cfg";
    return path;
}

// The database layer's messages go through the application's message function, so in batch
// mode they reach the error-message log.
int databaseMessage(const std::string& id, const std::string& text, PQDB_MessageKind kind) {
    switch (kind) {
        case PQDB_MessageKind::Warning:
            return errorMsg_logMessageExt(id, text, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        case PQDB_MessageKind::WarningCancel:
            return errorMsg_logMessageExt(id, text, ErrorMsgBox::OKCancel, ERRORMSG_ICON_WARNING, true);
        case PQDB_MessageKind::QuestionCancel:
            return errorMsg_logMessageExt(id, text, ErrorMsgBox::OKCancel, ERRORMSG_ICON_QUESTION, false);
        default:
            return errorMsg_logMessageExt(id, text, ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
    }
}

// Counts the standards: the sub-folders of the standards folder.
int countStandards(const std::string& folder) {
    std::error_code ec;
    int count = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) ++count;
    return count;
}

std::string joinFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    char last = folder.back();
    return folder + ((last == '/' || last == '\\') ? "" : "/") + name;
}


// The login may be automatic: the configured locks, then whether the standard and discipline
// can be found; when both are, the automatic login is queued.
void autoLoginWhenLocated(uint32_t* step) {
    std::string lockDiscipline, lockStandard;
    variable("KESTRALINE_LOCK_DISCIPLINE_NAME", &lockDiscipline, 255);
    variable("KESTRALINE_LOCK_STANDARD_NAME", &lockStandard, 255);
    if (!lockStandard.empty()) {
        mainSettings_setText(gSettings.login.cStandardA, lockStandard);
        hostCfg_define("KESTRALINE_STANDARD_NAME", lockStandard, HOSTCFG_LEVEL_APPLICATION);
        std::string disciplinesDir;
        variable("_KESTRALINE_DISCIPLINES_DIR", &disciplinesDir, 255);
        mainSettings_setText(gSettings.cfg.cDisciplinesDirA, disciplinesDir);
        mainNotice_step(step, "Standard '%s' locked by configuration. Discipline path is now: '%s'", lockStandard.c_str(),
                        disciplinesDir.c_str());
    } else {
        mainNotice_step(step, "Standard is user-definable.");
    }
    if (!lockDiscipline.empty()) {
        if (!gSettings.login.Discipline[0]) gSettings.login.Type = MAINSETTINGS_LOGIN_DISCIPLINE;
        mainSettings_setText(gSettings.login.Discipline, lockDiscipline);
        mainNotice_step(step, "Discipline '%s' locked by configuration.", lockDiscipline.c_str());
    } else {
        mainNotice_step(step, "Discipline is user-definable.");
    }
    // An empty name never locates anything: the standards folder itself is no standard.
    std::string standardDir = joinFolder(gSettings.cfg.cStandardsDirA, gSettings.login.cStandardA);
    if (!gSettings.login.cStandardA[0] || !hostFile_isFolder(standardDir)) {
        mainNotice_step(step, "Standard '%s' could not be located, disabling auto-login.", gSettings.login.cStandardA);
        return;
    }
    mainNotice_step(step, "Standard '%s' has been located", gSettings.login.cStandardA);
    std::string disciplineDir = joinFolder(gSettings.cfg.cDisciplinesDirA, gSettings.login.Discipline);
    if (!gSettings.login.Discipline[0] || !hostFile_isFolder(disciplineDir)) {
        mainNotice_step(step, "Discipline '%s' could not be located, disabling auto-login.", gSettings.login.Discipline);
        return;
    }
    mainNotice_step(step, "Discipline '%s' has been located, queueing auto-login", gSettings.login.Discipline);
    hostKeyin_queueCommand(CMD_KESTRALINE_DATABASE_AUTOLOGIN, "", false);
}

// ---- The load sequence, in the order MdlMain runs it ----

void openStartupLog() {
    comLog_begin(STARTUP_LOG, 0);
    // Only the character classes follow the user's locale (the console reads and shows UTF-8 text
    // by them).  Numbers stay as the "C" locale writes them: files, database values, keyin texts and
    // reports are read by other programs and installations, whatever locale this session runs in.
    std::setlocale(LC_CTYPE, "");
}

void logCompiledVersion(const std::string& appPath) {
    comLog_printf(true, 0, "Compiled Version %d.%d.%d.%d loaded from location '%s'", MAIN_VERSION_MAJOR,
                  MAIN_VERSION_MINOR, MAIN_VERSION_SUB, MAIN_VERSION_BUILD, appPath.c_str());
}

void readLogLevel() {
    int level = 0;
    if (comLog_readConfiguredLevel(&level) != HOST_SUCCESS) level = 0;
    comLog_setLevel(level);
    comLog_printf(true, 0, "Kestraline configuration log level is set to: %d\n", level);
}

void logHostApplicationFolders() {
    for (const char* name : {"MS_MDLAPPS", "MS_MDL"}) {
        std::string value;
        if (hostCfg_expand(std::string("$(") + name + ")", &value, nullptr) == HOST_SUCCESS)
            comLog_printf(true, 0, "%s = '%s'", name, value.c_str());
    }
}

// Read-write when it can be, else read-only; false when it cannot be opened at all (then the
// application has been unloaded).
bool openResourceFile(const std::string& appPath) {
    std::string rscPath = fs::path(appPath).replace_extension(".rsc").string();
    int errorCode = 0;
    if (hostRsc_openFile(rscPath, true, &gMainState.resourceHandle, &errorCode) == HOST_SUCCESS) return true;
    comLog_printf(true, 0, "Warning: Unable to open Kestraline resource file for saving, error code: %d. Trying read-only access.",
                  errorCode);
    if (hostRsc_openFile(rscPath, false, &gMainState.resourceHandle, &errorCode) != HOST_SUCCESS) {
        comLog_printf(true, 0, "Error: Unable to open app resource file for reading, error code: %d. Unloading Kestraline.",
                      errorCode);
        hostMsg_error("Unable to load Kestraline resources");
        hostMsg_status("Kestraline unloaded");
        mainHooks_unload(HOST_UNLOAD_SCHEDULED);
        return false;
    }
    gMainState.resourceReadOnly = 1;
    return true;
}

void loadCommandTable(uint32_t* step) {
    mainCommandTable_load();
    mainNotice_step(step, "Command table loaded");
}

// The dialog variables and hooks, and the command numbers.  When the dialog variables cannot be
// published the host is asked to unload the application once the load has returned.
void publishDialogsAndCommands(uint32_t* step) {
    if (featureDialogState_publish() != HOST_SUCCESS || mainSettingsDialog_publish() != HOST_SUCCESS) {
        mainNotice_step(step, "Cexpression failed %d", errno);
        hostKeyin_queueUnload("", false);
    }
    hostDialog_publishSimpleVariable("main_markerScale", HostDialogValueType::Double, &gMainState.markerScale);
    mainHooks_publishHooks();
    mainUtility_publishCommands();
    mainNotice_step(step, "Commands and dialog hooks published");
}

void applyArguments(int argc, char** argv, uint32_t* step) {
    main_parseArguments(argc, argv);
    mainNotice_step(step, "Default settings applied");
}

// The client installation check.  Returns whether the load goes on; a refused check ends the
// host process.
bool checkClientInstall(uint32_t* step) {
    int clientCheck = serverConfig_checkForClientInstall(step);
    mainNotice_step(step, "Update check complete, returned %d", clientCheck);
    if (clientCheck == HOST_ERROR) {
        mainNotice_step(step, "Error checking for client install, unloading....");
        mainHooks_unload(HOST_UNLOAD_SCHEDULED);
        hostApp_exitProcess(0);
    }
    if (clientCheck == 1) {
        mainNotice_step(step, "Unload has been scheduled");
        hostApp_scheduleUnload();
        return false;
    }
    return true;
}

void registerHostHooks(uint32_t* step) {
    mainNotice_step(step, "Setting function hooks");
    if (mainMode_isNonGraphical()) {
        mainNotice_step(step, "Starting Kestraline in non-graphical mode");
        batchLog("Batch report log created automatically by %s\n", MAIN_VERSION_BANNER);
    }
    // The unload callback and the host event hooks, in their order; then the fence hook.
    mainHooks_register();
    // What drafting, the report viewer and watermarks keep goes first, then the loaded feature
    // tables with the session's other lists.
    mainHooksUnload_addRelease(MainUnloadRelease::SessionResources, mainHooksPeers_releaseSession);
    mainHooksUnload_addRelease(MainUnloadRelease::SessionResources, ftmCheck_destroy);
}

// The administrator configuration of the server folder, then the server's updates.
void readAdministratorConfiguration(const std::string& serverFolder, uint32_t* step) {
    std::string configFile;
    std::string defaultConfig = serverConfigPath(serverFolder, "Global Configuration");
    std::string configText;
    if (hostCfg_isDefined("_KESTRALINE_CONFIG_FILE"))
        configText = "$(_KESTRALINE_CONFIG_FILE)";
    else
        configText = defaultConfig;
    if (hostCfg_expandExt(configText, &configFile, nullptr, false) != HOST_SUCCESS || configFile.empty()) return;
    configFile = hostCfgFile_normalizePath(pqString_copyN(configFile, 255));
    mainNotice_step(step, "Config file will be read from '%s'", configFile.c_str());
    std::string versionFile = expanded(serverConfigPath(serverFolder, "Version"));
    mainNotice_step(step, "Version file will be read from '%s'", versionFile.c_str());
    std::string templateFile = expanded(serverConfigPath(serverFolder, "Bentley_Platforms_Template"));
    if (serverConfig_readAdminConfig(configFile, versionFile, templateFile, step) == HOST_SUCCESS)
        mainNotice_step(step, "Config file read successfully");
    mainNotice_step(step, "Checking for server updates");
    serverSetup_checkForUpdates(false, step);
    mainNotice_step(step, "Server update check complete");
}

// The users; without a readable password file a new, empty user list and the User Manager.
void readPasswordFile(const std::string& serverFolder, uint32_t* step) {
    mainNotice_step(step, "Reading password file");
    if (users_readConfigDefinedPasswordFile(serverFolder) == HOST_SUCCESS) {
        mainNotice_step(step, "Password file read successfully. %d users defined.", usersFile_getUserCount());
        return;
    }
    mainNotice_step(step, "Password file could not be read, creating new user list");
    usersFile_destroyUserList();
    // Nobody can log in yet: the rights in force hold Administrator, so that the first user can be
    // made (the User Manager and the administrator's keyins), until a user file is saved.
    gMainState.userListNew = 1;
    gSettings.session.ulRights |= USERS_RIGHT_ADMINISTRATOR;
    if (mainMode_isGraphics())
        errorMsg_logMessageExt(
            "main.noUsers",
            "No users have been created for this installation of Kestraline. The User Manager dialog box will now "
            "open.\n\n* Use the 'New' button to add users. You can add new users at any time provided you are logged "
            "in as a Kestraline Administrator.\n\n* You should have at least one Administrator who has full control "
            "privileges.",
            ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
    usersFile_createUserList();
    hostKeyin_queueCommand(CMD_KESTRALINE_DATABASE_USERS, "", false);
}

void addIconResources() {
    std::string iconList;
    hostCfg_getVariable("MS_ICONRSCLIST", &iconList, false);
    if (pqStringMatch_findTStringI(iconList, "KestralineIcons.rsc") == std::string::npos)
        hostCfg_define("MS_ICONRSCLIST", iconList + ";$(KESTRALINE_CLIENT_BIN_PATH)KestralineIcons.rsc",
                       HOSTCFG_LEVEL_APPLICATION);
}

void locateMenuFile() { variable("KESTRALINE_MENU_FILE", &gMainState.menuFile, 255); }

// The user's own auto-login choice holds only when the configuration lets the user choose.
void settleAutoLogin(uint32_t* step) {
    std::optional<int32_t> saved = mainSettingsFile_takeSavedAutoLogin();
    if (gSettings.cfg.bAutoLoginUserDefined) {
        // The choice the settings file kept, now that the configuration lets the user make it; a
        // workstation that has made no choice yet (no settings file) starts with the default.
        if (saved)
            gSettings.login.AutoLogin = *saved ? 1 : 0;
        else if (!mainSettingsFile_lastReadFound())
            gSettings.login.AutoLogin = gSettings.cfg.bAutoLoginDefaultValue ? 1 : 0;
        mainNotice_step(step, "User-defined Auto-login is enabled. The current autologin value is set to %s.",
                        gSettings.login.AutoLogin ? "True" : "False");
    } else {
        gSettings.login.AutoLogin = gSettings.cfg.bAutoLoginDefaultValue ? 1 : 0;
        mainNotice_step(step, "User-defined Auto-login has been disabled. The default autologin value is locked to %s.",
                        gSettings.login.AutoLogin ? "True" : "False");
    }
}

// Counts the standards; with none (and no standard lock) the empty-standard command is queued.
void findStandards(uint32_t* step) {
    std::string standardsDir = gSettings.cfg.cStandardsDirA;
    if (gMainState.userListNew) {
        mainNotice_step(step, "Found %d Standards defined in '%s'", 0, standardsDir.c_str());
        return;
    }
    int count = countStandards(standardsDir);
    if (count > 0) {
        mainNotice_step(step, "Found %d Standards defined in '%s'", count, standardsDir.c_str());
    } else if (gSettings.cfg.cLockStandardNameA[0]) {
        mainNotice_step(step, "No standards were found in the path: '%s', however the standard lock is set to '%s'",
                        standardsDir.c_str(), gSettings.cfg.cLockStandardNameA);
    } else {
        mainSettings_setText(gSettings.login.cStandardA, "(Unnamed)");
        mainSettings_setText(gSettings.login.Discipline, "(Unnamed)");
        hostKeyin_queueCommand(CMD_KESTRALINE_STANDARD_EMPTY, "", false);
        gMainState.noStandards = 1;
        mainNotice_step(step, "No standards were found in the path: '%s'", standardsDir.c_str());
    }
}

void initialiseDatabaseDrivers(uint32_t* step) {
    mainNotice_step(step, "Initialising ODBC drivers");
    pqDB_setMessageFunction(databaseMessage);
    pqDB_initialiseDrivers();
    mainNotice_step(step, "ODBC drivers completed successfully");
}

// The job named on the command line: a report job is read now, any other runs after the login.
void noteStartupJob(uint32_t* step) {
    if (gMainState.startupJobPath.empty()) {
        mainNotice_step(step, "No predefined startup jobs");
        return;
    }
    std::string project, user;
    if (hostCfg_getVariable("_USTN_WORKSPACENAME", &project, true) != HOST_SUCCESS ||
        hostCfg_getVariable("_USTN_USERNAME", &user, true) != HOST_SUCCESS) {
        mainNotice_step(step, "WARNING: Error reading active workspace name");
    } else {
        batchLog("%s", "Active Workspace Project: '" + project + "'. User Configuration: '" + user + "'");
        mainNotice_step(step, "Active Workspace Project : '%s'. User Configuration : '%s'", project.c_str(), user.c_str());
    }
    std::string ext = fs::path(gMainState.startupJobPath).extension().string();
    if (hostText_equalNoCase(ext, ".repjob")) {
        mainNotice_step(step, "Reading Report Job file at '%s'", gMainState.startupJobPath.c_str());
        // The job is read and run after the login (its tables need the discipline); a job that is
        // not there is told now.
        std::error_code ec;
        if (!fs::exists(gMainState.startupJobPath, ec)) {
            mainNotice_step(step, "WARNING: Pre-defined Report job '%s' could not be located.",
                            gMainState.startupJobPath.c_str());
            batchLog("%s\n", "WARNING: Pre-defined Report job '" + gMainState.startupJobPath + "' could not be located.");
        }
    } else {
        mainNotice_step(step, "Job file defined for startup: '%s'", gMainState.startupJobPath.c_str());
    }
}

// A configured user group logs in under the group's name unless a user logged in last time.
void chooseUserGroup(uint32_t* step) {
    if (!gSettings.cfg.bUsersAllowGroups || !gSettings.cfg.cUsersCurrentGroupA[0]) {
        mainNotice_step(step, "No active user group defined");
        return;
    }
    if (gSettings.login.User[0]) {
        mainNotice_step(step, "Last login was for an individual user");
        return;
    }
    mainNotice_step(step, "Setting active user group as '%s'", gSettings.cfg.cUsersCurrentGroupA);
    // Several groups may be listed: the first, up to a comma or semicolon.
    std::string group = gSettings.cfg.cUsersCurrentGroupA;
    group = group.substr(0, group.find_first_of(",;"));
    mainSettings_setText(gSettings.login.User, group);
}

// Whether to log in automatically.  A batch session that cannot log in says so in its log.
void decideLogin(uint32_t* step) {
    if (gMainState.userListNew) {
        mainNotice_step(step, "No users defined yet");
        if (mainMode_isNonGraphical()) batchLog("%s", AUTOLOGIN_REQUIRED);
    } else if (gMainState.noStandards) {
        if (mainMode_isNonGraphical())
            mainNotice_step(step, "Skipping login - MicroStation is not in Graphics mode");
        else if (!gSettings.login.AutoLogin)
            mainNotice_step(step, "Auto-login is not enabled - waiting for manual login");
        if (mainMode_isNonGraphical()) batchLog("%s", AUTOLOGIN_REQUIRED);
    } else if (gSettings.login.AutoLogin || mainMode_isNonGraphical()) {
        autoLoginWhenLocated(step);
    }
}

// Watermark processing from hooks waits until the queued update-all has run.
void queueWatermarkUpdates(uint32_t* step) {
    double scale = gSettings.tools.toolsDrawingScale.ActiveScale > 0 ? gSettings.tools.toolsDrawingScale.ActiveScale : 1.0;
    mainNotice_step(step, "Read active scale of %.3lf", scale);
    mainHooks_setBlockUpdateWatermarksFromHooks(true);
    hostKeyin_queueCommand(CMD_KESTRALINE_WATERMARK_UNBLOCKINVALIDATION, "", true);
    hostKeyin_queueCommand(CMD_KESTRALINE_WATERMARK_UPDATEALL, "", true);
}

// This host has no native windows to set up; the reordering of dialogs is queued when asked for.
void queueWindowReordering(uint32_t* step) {
    if (gSettings.cfg.bToolsReorderAllWindows) {
        mainNotice_step(step, "Queueing window reordering");
        hostKeyin_queueCommand(CMD_KESTRALINE_TOOLS_REORDERWINDOWS, "", false);
    } else {
        mainNotice_step(step, "Skipping window reordering");
    }
    mainNotice_step(step, "Queueing watermark and window updates");
}

// Everything after the checks that may stop the load: hooks, configuration, users, standards,
// databases, the startup job, the login decision and the queued work.
void loadApplication(uint32_t* step) {
    registerHostHooks(step);
    std::string serverFolder;
    variable("KESTRALINE_SERVER_DIR", &serverFolder, 255);
    readAdministratorConfiguration(serverFolder, step);
    readPasswordFile(serverFolder, step);
    addIconResources();
    locateMenuFile();
    settleAutoLogin(step);
    findStandards(step);
    initialiseDatabaseDrivers(step);
    noteStartupJob(step);
    chooseUserGroup(step);
    decideLogin(step);
    queueWatermarkUpdates(step);
    queueWindowReordering(step);
    mainHooks_noteOpenedBeforeLoad();
}

void closeStartupLog(uint32_t* step) {
    mainNotice_step(step, "Completed load sequence for Kestraline v%d.%0d.%0d.%0d", MAIN_VERSION_MAJOR,
                    MAIN_VERSION_MINOR, MAIN_VERSION_SUB, MAIN_VERSION_BUILD);
    comLog_end(STARTUP_LOG, 0);
}

}  // namespace

int MdlMain(int argc, char** argv) {
    uint32_t step = 1;
    const std::string appPath = argc > 0 ? argv[0] : "";
    // The mode decides where messages go from the first step on; the arguments are read again
    // with everything else once the settings are in place.
    mainMode_setGraphics(!(argc > 2 && std::string(argv[1]) == "MS_INITAPPS"));

    openStartupLog();
    logCompiledVersion(appPath);
    readLogLevel();
    logHostApplicationFolders();
    hostApp_setVersion(MAIN_TASK_NAME, MAIN_VERSION_MAJOR, MAIN_VERSION_MINOR, MAIN_VERSION_SUB, MAIN_VERSION_BUILD);
    if (!openResourceFile(appPath)) return 0;
    mainNotice_step(&step, "MDL resource handle %d open", gMainState.resourceHandle);
    loadCommandTable(&step);
    publishDialogsAndCommands(&step);
    main_setDefaultSettings(appPath, &step);
    applyArguments(argc, argv, &step);
    if (checkClientInstall(&step) && main_checkOtherVersionLoaded() != HOST_ERROR) loadApplication(&step);
    closeStartupLog(&step);
    return 0;
}

int mainLoad_define(const std::string& hostDir) {
    std::string dir = hostDir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return hostApp_define({MAIN_TASK_NAME, dir + "mdlapps/kestraline.ma", MdlMain});
}
