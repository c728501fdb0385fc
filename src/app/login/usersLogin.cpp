/*
 * Logs a user in, either from the login form or from the saved login in the settings record, and
 * logs them out. Both paths build a USERS_LOGIN_REQUEST and run loginInBlock inside the login's
 * log block. loginInBlock first logs out; loginSteps then finds the profile, sets the standard,
 * enters a database or a discipline, and records the login both in a static LoginState and in
 * gSettings. Only after the block closes does a success notify the peers, and an automatic login
 * then runs the startup job. Any failure leaves nobody logged in, with the session rights set back
 * to MAINSETTINGS_RIGHT_CONFIGURE.
 */
#include "app/login/usersLogin.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "app/featuretables/db/ftmDBDiscipline.h"
#include "app/featuretables/disciplines.h"
#include "app/featuretables/ftmCheck.h"
#include "app/featuretables/ftmStorage.h"
#include "app/featuretables/standards.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainHooksPeers.h"
#include "app/ground/mainSettingsFile.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/login/usersAutoLoginKey.h"
#include "app/login/usersInbox.h"
#include "app/login/usersManager.h"
#include "app/report/reportSession.h"
#include "app/server/serverConfig.h"
#include "app/server/serverConfigUpgrade.h"
#include "app/users/usersCurrent.h"
#include "host/hostApp.h"
#include "host/hostCfg.h"
#include "host/hostFile.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostPlatform.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqList.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

// The log block that users_login and users_autoLogin open before the login and close after it, so
// every trace line of one attempt falls inside it.
constexpr const char* kBlock = "Kestraline Login";

// The one record of who is logged in. The profile is held by value, assigned from the login's own
// copy; while loggedIn is false, its contents count for nothing.
struct LoginState {
    bool loggedIn = false;
    USERS_PROFILE profile{};
};

// A function-local static, built on first use and shared by every function here.
LoginState& state() {
    static LoginState s;
    return s;
}

void logLine(const std::string& text) { comLog_printf(true, 2, "%s", text.c_str()); }

// The Information kind gets the information icon, and every other kind gets the warning icon. All
// boxes raised through here pass true as the final flag, while the Yes/No questions in this file
// pass false.
void box(const std::string& id, const std::string& text, ErrorMsgBox kind = ErrorMsgBox::Warning) {
    errorMsg_logMessageExt(id, text, kind, kind == ErrorMsgBox::Information ? ERRORMSG_ICON_INFORMATION
                                                                            : ERRORMSG_ICON_WARNING,
                           true);
}

// Group and lock lists are split by the same rules as discipline lists.
std::vector<std::string> split(const std::string& text) { return disciplines_splitList(text); }

// True only when groups are allowed and a group text is set. `group` may be null when only the
// answer is wanted.
bool predefinedGroup(std::string* group) {
    if (!gSettings.cfg.bUsersAllowGroups || !gSettings.cfg.cUsersCurrentGroupA[0]) return false;
    if (group) *group = gSettings.cfg.cUsersCurrentGroupA;
    return true;
}

// Compares the name, ignoring case, with each entry of the group list. With groups off or no group
// named, no name matches.
bool isPredefinedGroupName(const std::string& name) {
    std::string groups;
    if (!predefinedGroup(&groups)) return false;
    for (const std::string& g : split(groups))
        if (hostText_equalNoCase(g, name)) return true;
    return false;
}

// The line of a profile in the user list (counted from 1), as the log names it.
int lineOf(const USERS_PROFILE* profile) {
    PQLIB_LINKEDLISTNODE* list = usersFile_getUserList();
    int size = pqList_getSize(list);
    for (int i = 1; i <= size; ++i)
        if (pqList_getMemberByIndex(list, i) == profile) return i;
    return 0;
}

// Finds the profile of the login; on failure the reason has been logged and shown.
int findProfile(const USERS_LOGIN_REQUEST& request, USERS_PROFILE* out) {
    std::string group;
    bool groupDefined = predefinedGroup(&group);
    if (groupDefined) logLine("*** Group '" + group + "' is predefined");
    const USERS_PROFILE* found = usersCurrent_findProfile(request.loginName);
    bool ok = false;
    bool emptyPassword = false;
    // An automatic login takes the profile without any password or group check; users_autoLogin
    // sets autoLogin only after its own checks.
    if (request.autoLogin && found) {
        logLine("*** Auto-login user is defined");
        *out = *found;
        ok = true;
    } else {
        logLine("*** Search for user '" + request.loginName + "' from " + std::to_string(usersFile_getUserCount()) +
                " users");
        // A typed password is checked only against individual profiles; a group profile with a
        // password falls through to the failure below.
        if (found && request.hasPassword && !(found->rights & USERS_RIGHT_GROUP)) {
            if (found->passwordHash != request.passwordHash) {
                logLine("*** Password mismatch for user '" + request.loginName + "' at line " +
                        std::to_string(lineOf(found)));
            } else {
                logLine("*** Found individual user at line " + std::to_string(lineOf(found)));
                *out = *found;
                ok = true;
            }
        } else if (found && !request.hasPassword && (found->rights & USERS_RIGHT_GROUP) &&
                   isPredefinedGroupName(found->loginName)) {
            // A group logs in with an empty password only when the profile has the group right and
            // its name is one of the workspace's groups.
            logLine("*** Found group user at line " + std::to_string(lineOf(found)));
            *out = *found;
            ok = true;
        } else if (found && !request.hasPassword) {
            // A known name with no password, and not an allowed group, is told that the password
            // is empty. An unknown name reaches the generic failure box.
            logLine("*** Supplied password for user '" + request.loginName + "' is empty, group login is not allowed");
            emptyPassword = true;
        }
    }
    if (!ok) {
        logLine("*** users_getUserProfile() failed for user '" + request.loginName + "'");
        // The box chosen depends on the case: a workspace group name gets the workspace advice, an
        // empty password its own sentence, and anything else the generic box.
        if (groupDefined && isPredefinedGroupName(request.loginName))
            box("login.groupFailed",
                "Kestraline could not log you in.\n\nPlease check that you are in the correct MicroStation workspace "
                "and that the correct Kestraline user group has been defined. Contact your System Administrator if "
                "this message recurs.");
        else if (emptyPassword)
            box("login.emptyPassword", "The Kestraline Server could not log you on: the password field is empty.");
        else
            box("login.failed", "The Kestraline Server could not log you on.\n\nPlease check your login name and "
                                "password, or contact your System Administrator if this message recurs.");
        return HOST_ERROR;
    }
    // An administrator gains the whole administrator set of rights, whatever the user file grants.
    if (out->rights & USERS_RIGHT_ADMINISTRATOR) out->rights |= USERS_RIGHTS_OF_ADMINISTRATOR;
    // An automatic login always adds report rights. Marker placement is added only when both the
    // certify cell library and the marker cell are set, and certification only when the watermark
    // cell is set as well.
    if (request.autoLogin) {
        out->rights |= USERS_RIGHT_REPORTS;
        if (out->certifyCellLibrary[0] && out->markerCell[0]) {
            out->rights |= USERS_RIGHT_PLACE_MARKERS;
            if (out->watermarkCell[0]) out->rights |= USERS_RIGHT_CERTIFY;
        }
    }
    // Only group profiles, and only when the settings turn this authentication on, have their full
    // name replaced by the platform's login name.
    if ((out->rights & USERS_RIGHT_GROUP) && gSettings.cfg.iWindowsAuthentication) {
        logLine("*** Calling wyDomain_getCurrentLoginName()");
        std::string name;
        int status = hostPlatform_loginName(&name);
        // A failed lookup or an empty login name falls back to the computer name, whose own status
        // is not checked.
        if (status != HOST_SUCCESS || name.empty()) {
            logLine("*** Login name returned " + std::to_string(status));
            hostPlatform_computerName(&name);
        }
        // The name is cut to its first 127 bytes before it is stored in the profile.
        mainSettings_setText(out->fullName, name.substr(0, 127));
        logLine("*** Full Name: '" + std::string(out->fullName) + "'");
    } else {
        logLine("*** Skipping Windows Authentication step");
    }
    return HOST_SUCCESS;
}

// A database that answers is brought up to date with this version; one that cannot be read, or
// refuses the change, is read-only for this login.
void checkDatabaseVersion(const std::string& database) {
    // One message serves both failures below, so an unreadable database and a refused version
    // write show the same box.
    const std::string readOnly = "Database '" + database + "' is set to Read-Only.)";
    // A database that cannot be read is only announced as read-only; its version is not touched.
    if (!pqDB_isReadable()) {
        logLine("*** Database is not readable, skipping version check");
        box("login.readOnly", readOnly);
        return;
    }
    logLine("*** Database is readable, checking for version");
    char version[64];
    std::snprintf(version, sizeof version, "%d.%d.%d.%d", MAIN_VERSION_MAJOR, MAIN_VERSION_MINOR, MAIN_VERSION_SUB,
                  MAIN_VERSION_BUILD);
    std::string error;
    // A refused write is logged with the database's text and shown as read-only. The login itself
    // stays successful, as this function returns nothing.
    if (ftmDBDiscipline_updateVersionTable(version, &error) != PQLIB_SUCCESS) {
        logLine("*** Version table could not be written: " + error);
        box("login.readOnly", readOnly);
    }
}

// The two list entries that stand for actions rather than a standard, so they never select one.
bool isChoiceEntry(const std::string& name) { return name == "[New...]" || name == "[Edit...]"; }

// Runs the login's steps in order, stopping at the first failure: user list, profile, standard,
// then database or discipline entry. Only after all of these succeed is the login recorded. The
// steps after that, such as the version check, the Inbox, the server check and the queued tools,
// cannot fail it.
int loginSteps(const USERS_LOGIN_REQUEST& request) {
    // With no users at all, the User Manager command is queued and the login fails, so a first run
    // can create users.
    if (!usersFile_getUserList() || usersFile_getUserCount() == 0) {
        logLine("*** WARNING: No users defined");
        box("main.noUsers",
            "No users have been created for this installation of Kestraline. The User Manager dialog box will now "
            "open.\n\n* Use the 'New' button to add users. You can add new users at any time provided you are logged "
            "in as a Kestraline Administrator.\n\n* You should have at least one Administrator who has full control "
            "privileges.",
            ErrorMsgBox::Information);
        logLine("*** No users");
        hostKeyin_queueCommand(CMD_KESTRALINE_DATABASE_USERS, "", false);
        return HOST_ERROR;
    }
    logLine("*** Getting settings for user '" + request.loginName + "'");
    USERS_PROFILE profile{};
    if (findProfile(request, &profile) != HOST_SUCCESS) {
        logLine("*** Get User failed for '" + request.loginName + "'");
        return HOST_ERROR;
    }
    // The profile's rights decide what entering the discipline may do (the configuration offer).
    gSettings.session.bLoggedIn = 0;
    gSettings.session.ulRights = profile.rights;

    // An empty standard, or one of the action entries, keeps whatever standard is active. A named
    // standard must exist before any database work starts.
    if (!request.standard.empty() && !isChoiceEntry(request.standard)) {
        if (!standards_exists(request.standard, nullptr)) {
            box("login.noStandard", "WARNING: The Standard named '" + request.standard +
                                        "' could not be found in:\n '" + standards_getDir() + "'.");
            return HOST_ERROR;
        }
        if (standards_setActive(request.standard) != HOST_SUCCESS) return HOST_ERROR;  // locked out: said
    }
    std::string what;
    // A database login with no name asks whether to create a data source. A Yes queues the edit
    // command, but either answer fails this login.
    if (request.database.empty() && request.databaseLogin) {
        logLine("*** Database connection failed, no name defined");
        if (errorMsg_logMessageExt("login.noDatabaseName",
                                   "ERROR: Please enter an ODBC data source name, eg: 'Kestraline Demo', or pick one "
                                   "from the drop down list.\n\nThe ODBC data source name appears under:\n'Control "
                                   "Panel > ODBC > User DSN > Name \n\nTo set up a new datasource now, click "
                                   "'Yes'.\n\nDo you wish to create a new data source?",
                                   ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, false) == ERRORMSG_RESULT_YES)
            hostKeyin_queueCommand(CMD_KESTRALINE_DATABASE_EDIT, "", false);
        return HOST_ERROR;
    }
    if (!request.database.empty()) {
        // Entry into the database is decided on the profile's rights. A refusal ends the login
        // without any box raised in this function.
        if (!disciplines_mayEnter(request.database, &profile, true)) return HOST_ERROR;
        errorMsg_logInfoSmall("Attempting to connect to database '" + request.database + "'. Please wait...");
        logLine("*** Attaching to DB: " + request.database + " in " +
                std::string(gSettings.cfg.pFileDsnDir ? gSettings.cfg.pFileDsnDir : ""));
        // Any non-zero status from the activation counts as failure.
        if (ftmDBDiscipline_activateDiscipline(request.database) != 0) {
            logLine("*** Database connection failed");
            box("login.dbFailed", "Connection to database '" + request.database + "' failed.");
            return HOST_ERROR;
        }
        logLine("*** DB '" + request.database + "' attached successfully");
        // The database name is exported to the host configuration at user level. The settings
        // record takes the database login type and name, which users_autoLogin reads back for the
        // next automatic login.
        hostCfg_define("KESTRALINE_CURRENT_DATABASE", request.database, HOSTCFG_LEVEL_USER);
        gSettings.login.Type = MAINSETTINGS_LOGIN_DATABASE;
        mainSettings_setText(gSettings.login.cDatabaseNameA, request.database);
        what = " connected to database: '" + request.database + "'";
    } else {
        // A discipline login sets only the login type here; the discipline's name in the settings
        // record is left as it was.
        if (disciplines_enter(request.discipline, &profile) != HOST_SUCCESS) return HOST_ERROR;
        gSettings.login.Type = MAINSETTINGS_LOGIN_DISCIPLINE;
        what = " logged into discipline: '" + request.discipline + "'";
    }
    // The user's name is exported and saved only once entry has succeeded.
    hostCfg_define("KESTRALINE_CURRENT_USER", profile.loginName, HOSTCFG_LEVEL_USER);
    mainSettings_setText(gSettings.login.User, profile.loginName);

    // The static state and the session flag become true together. The rights are set again from
    // the final profile, which findProfile may have widened.
    state().loggedIn = true;
    state().profile = profile;
    gSettings.session.bLoggedIn = 1;
    gSettings.session.ulRights = profile.rights;
    // The box shows the full name when one is set, and the login name otherwise.
    box("login.success", std::string(profile.fullName[0] ? profile.fullName : profile.loginName) + what,
        ErrorMsgBox::Information);
    // The version check runs only for database logins, after the success box.
    if (!request.database.empty()) checkDatabaseVersion(request.database);
    usersInbox_checkAtLogin(profile.loginName);

    // Only administrators trigger the check for newer server versions.
    if (profile.rights & USERS_RIGHT_ADMINISTRATOR) {
        logLine("*** Checking administrator for new server versions");
        serverConfig_checkForNewerServerVersions();
    } else {
        logLine("*** Skipping check for new server versions, user is non-administrator");
    }
    // The drafting menu opens automatically only when the profile has both the at-login right and
    // the drafting right.
    if ((profile.rights & USERS_RIGHT_DRAFT_AT_LOGIN) && (profile.rights & USERS_RIGHT_DRAFT)) {
        logLine("*** Auto-starting Drafting menu");
        hostKeyin_queueCommand(CMD_KESTRALINE_DRAFTMENU, "", false);
    }
    if (gSettings.login.WatermarkToolbox) {
        logLine("*** Opening watermarking toolbox");
        // The watermarking toolbox is queued with the argument "1"; queued commands run after this
        // login returns.
        hostKeyin_queueCommand(CMD_KESTRALINE_DIALOG_WATERMARKING, "1", false);
    }
    return HOST_SUCCESS;
}

// Writes to the batch log path from the command line, or else to the general log's path. Each call
// opens the file in append mode and closes it again, and an empty path writes nothing. Binary mode
// writes each "\n" unchanged.
void batchLog(const std::string& text) {
    std::string path = gMainState.batchLogPath.empty() ? comLog_getPath() : gMainState.batchLogPath;
    if (path.empty()) return;
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << text;
}

void batchUsage() {
    // The same path choice as batchLog, so the default shown in the usage text is the file being
    // written to.
    std::string logPath = gMainState.batchLogPath.empty() ? comLog_getPath() : gMainState.batchLogPath;
    batchLog("ERROR: No report job specified.\n");
    batchLog(std::string(MAIN_VERSION_BANNER) + " batch mode.\n\n");
    batchLog("Command Line Syntax: MSBATCH KESTRALINE J<Report Job File> [L<Log file>] [CERTIFY]\n\n");
    batchLog("Options:\n");
    batchLog("<Report Job File> - Full path to a report job file (*.repjob). No default.\n");
    batchLog("<Log File>        - Full path to the output log file (*.log). Default: " + logPath + ".\n");
    batchLog("CERTIFY           - Certifies design files that are 100% correct. Default: FALSE.\n\n\n");
    batchLog("Example:\n");
    batchLog("kestraline batch -ij\"/srv/Kestraline/Jobs/Weekly.repjob\" -il\"/srv/Kestraline/Logs/Weekly.log\" "
             "-icertify\n");
}

// Runs the startup job named on the command line: a keyin file queues its keyins in order.
void runStartupJob() {
    // With no job named, batch mode writes the usage text, and graphics mode does nothing.
    const std::string& job = gMainState.startupJobPath;
    if (job.empty()) {
        if (mainMode_isNonGraphical()) batchUsage();
        return;
    }
    // The extension is compared ignoring case. .keyin and .cmd files are sent as keyins, and
    // .repjob goes to the report session; any other extension only logs the report-job line.
    std::string ext = fs::path(job).extension().string();
    if (hostText_equalNoCase(ext, ".keyin") || hostText_equalNoCase(ext, ".cmd")) {
        comLog_printf(true, 1, "Reading and executing Keyin file at '%s'", job.c_str());
        // Regular files only: a pipe or a device (/dev/zero) would be read for ever.
        std::string text, why;
        if (hostFile_read(job, &text, &why) != HOST_SUCCESS) {
            box("login.jobMissing", "WARNING: Couldn't read the keyin file:\n '" + job + "'\n\n" + why);
            // A batch session has nobody to see the box: the job that did not run fails it.
            if (mainMode_isNonGraphical()) {
                std::cerr << "kestraline: the keyin job cannot run: " << why << "\n";
                // The process ends with status 1, after the reason has been written to standard
                // error.
                hostApp_exitProcess(1);
            }
            return;
        }
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // A trailing carriage return is dropped, so CRLF files give the same keyins. Lines
            // holding only blanks and tabs are skipped, and the rest are sent in file order.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(" \t") == std::string::npos) continue;
            hostKeyin_send(line, false);
        }
        return;
    }
    comLog_printf(true, 1, "Reading Report Job file at '%s'", job.c_str());
    if (hostText_equalNoCase(ext, ".repjob")) reportSession_runStartupJob(job);
}

}  // namespace

namespace {

// The login inside its open log block; a failure leaves nobody logged in.
int loginInBlock(const USERS_LOGIN_REQUEST& request) {
    // Logs out first, so a new attempt never keeps the previous user. On failure, the state is
    // cleared and the session gets only MAINSETTINGS_RIGHT_CONFIGURE, whatever step failed.
    usersLogin_logout();
    int status = loginSteps(request);
    if (status != HOST_SUCCESS) {
        state() = LoginState{};
        gSettings.session.bLoggedIn = 0;
        gSettings.session.ulRights = MAINSETTINGS_RIGHT_CONFIGURE;
    }
    return status;
}

}  // namespace

int users_login(const USERS_LOGIN_REQUEST& request) {
    // The block is closed before the peers are told of a successful login.
    comLog_begin(kBlock, 2);
    int status = loginInBlock(request);
    comLog_end(kBlock, 2);
    // A design file the host had open before the load is processed now that tables can load.
    if (status == HOST_SUCCESS) mainHooksPeers_loggedIn();
    return status;
}

// Describes the saved login for the log. Only the "Invalid" prefix is acted on: it applies when
// the user is empty, or when both the discipline and the database name are empty. For example,
// with groups allowed, group list "Survey" and user "survey", the text reports a group login
// defined by the workspace.
std::string usersLogin_autoLoginKind() {
    const DICTIONARY_SETTINGS_LOGIN& l = gSettings.login;
    std::string user = l.User;
    if (user.empty() || (!l.Discipline[0] && !l.cDatabaseNameA[0])) return "Invalid (User or DB not set)";
    if (!gSettings.cfg.bUsersAllowGroups) return "Individual (" + user + ")";
    if (!gSettings.cfg.cUsersCurrentGroupA[0])
        return "Individual or group (" + user + ") logging in, no workspace group defined";
    if (isPredefinedGroupName(user)) return "Group (" + user + ") logging in as defined by workspace";
    return "Individual (" + user + ") logging in, does not match allowed workspace groups";
}

int users_autoLogin() {
    std::string kind = usersLogin_autoLoginKind();
    // The kind is the first line of the login's own log block.
    comLog_begin(kBlock, 2);
    comLog_printf(true, 1, "*** Beginning auto-login type: %s", kind.c_str());
    const DICTIONARY_SETTINGS_LOGIN& l = gSettings.login;
    // A prefix test: rfind from position 0 matches only at the start.
    if (kind.rfind("Invalid", 0) == 0) {
        // The block is closed before the failure is reported, so the advice goes outside it.
        comLog_end(kBlock, 2);
        // Batch mode has no dialog, so it lists the settings to revise in the batch log; graphics
        // mode queues the login dialog instead.
        if (mainMode_isNonGraphical()) {
            std::string revise;
            if (!l.User[0]) revise += "User Name\n";
            if (!l.Discipline[0] && !l.cDatabaseNameA[0]) revise += "Discipline\n";
            if (!l.AutoLogin) revise += "Login / User Manager settings\n";
            // An invalid kind always adds at least one line here. The last newline is removed so
            // that the "." follows the last item.
            if (!revise.empty()) revise.pop_back();
            batchLog("ERROR: The following settings need to be revised:\n" + revise +
                     ".\n\nPlease set this before attempting to run Kestraline in batch mode again.\n");
        } else {
            hostKeyin_queueCommand(CMD_KESTRALINE_DATABASE_CONNECT, "", false);
        }
        return HOST_ERROR;
    }
    USERS_LOGIN_REQUEST request;
    request.loginName = l.User;
    request.standard = l.cStandardA;
    // The saved login type decides between a database and a discipline; the saved standard is
    // passed either way.
    if (l.Type == MAINSETTINGS_LOGIN_DATABASE) {
        request.database = l.cDatabaseNameA;
        request.databaseLogin = true;
    }
    else
        request.discipline = l.Discipline;
    // An automatic login trusts the saved login: a group named by the workspace needs no
    // password, an individual one the stored password hash.
    const USERS_PROFILE* profile = usersCurrent_findProfile(l.User);
    bool group = profile && (profile->rights & USERS_RIGHT_GROUP) && isPredefinedGroupName(l.User);
    bool storedPassword = false;
    // A stored password counts only for profiles with the store-password right and a non-zero
    // saved value, and only when it matches under this workstation's secret.
    if (profile && (profile->rights & USERS_RIGHT_STORE_PASSWORD) && gSettings.PasswordHash != 0) {
        storedPassword = usersAutoLoginKey_matches(gSettings.PasswordHash, profile->loginName, profile->passwordHash);
        // The plain hash an earlier version stored: taken once, from a settings file whose
        // checksum held, on a workstation that has no secret yet; then kept in the keyed form.
        if (!storedPassword && gSettings.PasswordHash == profile->passwordHash && mainSettingsFile_lastReadChecked() &&
            !usersAutoLoginKey_exists()) {
            // Converts the saved value when it equals the profile's plain hash, the settings
            // file's checksum held and no secret exists yet. Making the keyed value creates the
            // secret, so the same plain value is never taken a second time. The settings record
            // then holds the keyed value.
            std::uint32_t keyedValue = usersAutoLoginKey_value(profile->loginName, profile->passwordHash);
            if (keyedValue != 0) {
                storedPassword = true;
                gSettings.PasswordHash = keyedValue;
                logLine("*** Stored login of an earlier version converted to this workstation's form");
            }
        }
        // Reached both when the value did not match and when the conversion could not make a key.
        if (!storedPassword) logLine("*** The stored login does not belong to this workstation, ignored");
    }
    // A stored value that is not this workstation's logs nobody in; it is never taken as a
    // typed password either.
    request.autoLogin = group || storedPassword;
    // A failed automatic login runs no startup job and does not notify the peers.
    int status = loginInBlock(request);
    comLog_end(kBlock, 2);
    if (status == HOST_SUCCESS) {
        mainHooksPeers_loggedIn();
        runStartupJob();
    }
    return status;
}

void usersLogin_logout() {
    // Nothing happens when nobody is logged in. Otherwise, everything tied to the user is closed
    // or reset before the state and the session rights are cleared.
    if (!state().loggedIn) return;
    // What was opened under this login ends with it (unsaved edits of the User Manager go too).
    usersManager_close();
    // A conform pass is the user's: the next user starts one of their own, with their rights.
    mainHooksPeers_reinitialiseConform();
    ftmCheck_destroy();
    disciplines_reset();
    state() = LoginState{};
    gSettings.session.bLoggedIn = 0;
    gSettings.session.ulRights = MAINSETTINGS_RIGHT_CONFIGURE;
}

// Points into the one static record, so after a logout or a new login, the same pointer reads
// nothing or the new profile.
const USERS_PROFILE* usersLogin_getCurrentProfile() { return state().loggedIn ? &state().profile : nullptr; }

// Profiles with the group right are named "Group"; any other profile, or null, is named "User".
const char* users_getUserTypeName(const USERS_PROFILE* profile) {
    return profile && (profile->rights & USERS_RIGHT_GROUP) ? "Group" : "User";
}

void cmd_kestraline_dialog_login(const std::string& unparsed) { cmd_kestraline_database_connect(unparsed); }

// Shows the login form and turns its answers into a USERS_LOGIN_REQUEST for users_login. A locked
// standard or discipline list in the settings overrides what the form offers or returns.
void cmd_kestraline_database_connect(const std::string&) {
    std::vector<std::string> standards = standards_list();
    HostUiForm form;
    form.id = "login";
    form.title = "Kestraline Login";
    form.fields.push_back({"user", "Login name", HostUiFieldType::Text, gSettings.login.User, {}});
    form.fields.push_back({"password", "Password", HostUiFieldType::Secret, "", {}});
    // A locked standard fixes both the value shown and the standard requested, whatever is picked
    // in the form.
    std::string lockedStandard = gSettings.cfg.cLockStandardNameA;
    HostUiField standard{"standard", "Standard", HostUiFieldType::Choice,
                         lockedStandard.empty() ? gSettings.login.cStandardA : lockedStandard, standards};
    // With neither a locked nor a saved standard, the first standard in the list is shown.
    if (standard.value.empty() && !standards.empty()) standard.value = standards.front();
    form.fields.push_back(standard);
    // The disciplines offered are those of the standard shown; with several standards the
    // discipline is typed, as it may belong to another one.
    if (!standard.value.empty()) standards_setActive(standard.value);
    DISCIPLINES_LIST list;
    disciplines_buildListModel(&list, gSettings.login.Discipline);
    // The none entry comes first and is the default; a saved discipline found in the list replaces
    // it.
    HostUiField discipline{"discipline", "Discipline", HostUiFieldType::Choice, DISCIPLINES_NONE, {DISCIPLINES_NONE}};
    for (const DISCIPLINES_ROW& row : list.rows) discipline.choices.push_back(row.name);
    if (list.selected >= 0) discipline.value = list.rows[list.selected].name;
    // With several standards, the discipline becomes a text field, as it may belong to another
    // standard.
    if (standards.size() > 1) discipline.type = HostUiFieldType::Text;
    form.fields.push_back(discipline);
    // Any button other than OK drops the login without a message.
    if (hostUi_form(form) != HostUiButton::OK) return;

    USERS_LOGIN_REQUEST request;
    request.loginName = hostUi_formField(form, "user")->value;
    std::string password = hostUi_formField(form, "password")->value;
    request.hasPassword = !password.empty();
    // An empty password gives hasPassword false and hash 0, which findProfile treats as a possible
    // group login.
    request.passwordHash = request.hasPassword ? usersFile_hashText(password) : 0;
    // The typed password is overwritten with NULs in place once it has been hashed.
    password.assign(password.size(), '\0');
    request.standard = lockedStandard.empty() ? hostUi_formField(form, "standard")->value : lockedStandard;
    std::string chosen = hostUi_formField(form, "discipline")->value;
    // A locked discipline list admits only its own names.
    std::vector<std::string> locks = split(gSettings.cfg.cLockDisciplineNameA);
    // A discipline that is not in the lock list is replaced by the list's first name. With locks
    // "Roads, Rail" and "Water" chosen, the request asks for "Roads".
    if (!locks.empty()) {
        bool allowed = false;
        for (const std::string& l : locks) allowed |= hostText_equalNoCase(l, chosen);
        if (!allowed) chosen = locks.front();
    }
    bool database = false;
    // A database login needs a row whose name matches the chosen name exactly, case included, and
    // whose storage is the database.
    for (const DISCIPLINES_ROW& row : list.rows)
        if (row.name == chosen && row.storage == DISCIPLINES_STORAGE_DATABASE) database = true;
    // No discipline chosen while the login is set to a database is a database login without a
    // name, which the login refuses with its question.
    if (chosen.empty() || chosen == DISCIPLINES_NONE) database = database || gSettings.login.Type == MAINSETTINGS_LOGIN_DATABASE;
    request.databaseLogin = database;
    (database ? request.database : request.discipline) = database && chosen == DISCIPLINES_NONE ? "" : chosen;
    users_login(request);
}

void cmd_kestraline_database_disconnect(const std::string&) {
    if (!state().loggedIn) return;
    // The name is copied before the logout clears the profile, so the log line can still name the
    // user.
    std::string name = state().profile.loginName;
    usersLogin_logout();
    comLog_printf(true, 1, "*** User '%s' logged out", name.c_str());
}

// Runs the saved-login path on demand, including its startup job when the login succeeds.
void cmd_kestraline_database_autologin(const std::string&) { users_autoLogin(); }
