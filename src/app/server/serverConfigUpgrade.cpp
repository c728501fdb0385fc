/*
 * Detects that the server holds a newer version than the one in use, and moves every user to it by
 * rewriting _KESTRALINE_SERVER_VERSION in the configuration files.
 * serverConfig_checkForNewerServerVersions compares the current and newest versions and remembers
 * them in lastSeen. It then either upgrades at once, when the installer INI enables auto-patching,
 * or offers the upgrade to the user. Accepting the offer queues the upgrade command with "1",
 * which carries out the remembered versions and clears lastSeen. serverConfig_upgradeServerVersion
 * rewrites the server version file first, then the client configuration file, then any external
 * file, then the file of a higher level that locks the variable. A failure in either of the first
 * two ends the upgrade.
 */
#include "app/server/serverConfigUpgrade.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "app/ground/iniFile.h"
#include "app/ground/mainCommandTable.h"
#include "app/log/errorMsg.h"
#include "app/server/serverConfig.h"
#include "app/server/serverConfigFiles.h"
#include "app/server/serverNotice.h"
#include "app/server/serverSetup.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostCfg.h"
#include "host/hostCfgFile.h"
#include "host/hostFile.h"
#include "host/hostKeyinQueue.h"
#include "host/hostShell.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace fs = std::filesystem;

namespace {

// The one variable every rewrite in this file changes.
constexpr const char* VERSION_VARIABLE = "_KESTRALINE_SERVER_VERSION";
// Name of the notice block that brackets every log line of an upgrade.
constexpr const char* UPGRADE_BLOCK = "Update Server Version";
// Longer server bin paths are rejected by the check with a warning instead of being used.
constexpr size_t MAX_SERVER_BIN_PATH = 127;
// Versions longer than this are not remembered, so a later "1" command looks the versions up
// afresh.
constexpr size_t MAX_SEEN_VERSION = 63;

// The versions of the last offer made by the check. An empty newest means nothing is remembered.
struct LastSeen {
    std::string current;
    std::string newest;
} lastSeen;

// Keeps the trailing '/', for example "a/b/c.cfg" gives "a/b/". Only '/' is searched, so paths
// should be normalized first; a path with no '/' gives "".
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An expansion failure yields "", which every caller treats as not found.
std::string expandPath(const std::string& text) {
    std::string out, why;
    if (hostCfg_expand(text, &out, &why) != HOST_SUCCESS) return "";
    return hostCfgFile_normalizePath(out);
}

// Whether a configuration file has a line that defines the variable.
bool fileDefines(const std::string& path, const std::string& variable) {
    // Binary reading with the trailing CR removed handles CR LF files. The search stops at the
    // first definition of the variable.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        HostCfgLine parsed = hostCfgFile_parseLine(line);
        if (parsed.kind == HostCfgLineKind::Definition && parsed.name == variable) return true;
    }
    return false;
}

// Opens a file or folder for the administrator with the desktop's program for it.
void openForUser(const std::string& path) {
    std::string error;
    if (hostShell_open(path, &error) != HOST_SUCCESS)
        serverNotice_log(0, "WARNING: '%s' could not be opened: %s", path.c_str(), error.c_str());
}

// Rewrites the version in one file until it works or the user gives up.  The retry box is shown
// only when interactive.
bool rewriteWithRetry(const std::string& path, const std::string& version, bool interactive,
                      const std::string& boxId, const std::string& boxWhat, const char* label) {
    // The loop ends only on success, on failure when not interactive, or when the box returns
    // anything but OK.
    for (;;) {
        std::string error;
        // An empty path is never attempted; it goes straight to the failure log and, when
        // interactive, to the retry box.
        if (!path.empty() &&
            hostCfg_rewriteFileVariableExt(path, VERSION_VARIABLE, version, &error) == HOST_SUCCESS) {
            // The label prefixes the file kind, for example "Project Config file ... successful.".
            // With an empty label no final period is added.
            serverNotice_log(0, "%sConfig file '%s' update to %s successful%s", label, path.c_str(),
                             version.c_str(), *label ? "." : "");
            return true;
        }
        serverNotice_log(0, "%sConfig file update to %s failed: could not rewrite file: '%s'.", label,
                         version.c_str(), path.c_str());
        if (!error.empty()) serverNotice_log(0, "%s", error.c_str());
        if (!interactive) return false;
        int button = serverNotice_message(
            boxId,
            "Warning: couldn't write to " + boxWhat + ":\n'" + path +
                "'\n\nMake sure this file is not open in any other application and the user has "
                "write privileges to this directory.\n\nSelect 'OK' to try again or 'Cancel' to "
                "abort.",
            ServerNoticeBox::OKCancel, false);
        if (button != SERVERNOTICE_OK) return false;
    }
}

struct LevelText {
    const char* label;      // log prefix of the file's kind
    const char* boxWhat;    // how the retry box names it
    const char* question;   // format with the variable and the file
    const char* autoChoice;
    const char* openChoice;
};

// Only Project, Site and User have texts. Any other level returns false and leads to the
// manual-upgrade notice.
bool levelText(int level, LevelText* text) {
    switch (level) {
        case HOSTCFG_LEVEL_PROJECT:
            *text = {"Project ", "the project configuration file",
                     "WARNING: The configuration variable '%s' is currently set at the Project level "
                     "in the project configuration file:\n\n '%s'\n\nThe variable will need to be "
                     "set in order to work in this workspace project. What do you wish to do?",
                     "Automatically update the above PCF file",
                     "Open the PCF file above in my text editor to allow manual editing"};
            return true;
        case HOSTCFG_LEVEL_SITE:
            *text = {"Site ", "the site configuration file",
                     "WARNING: The configuration variable '%s' is currently set at the "
                     "Site/Standards level in configuration file:\n\n '%s'\n\nThe variable will need "
                     "to be set in order to work. What do you wish to do?",
                     "Automatically update the site configuration file above",
                     "Open the site file above in my text editor"};
            return true;
        case HOSTCFG_LEVEL_USER:
            *text = {"User ", "the user configuration file",
                     "WARNING: The configuration variable '%s' is currently set at the User level in "
                     "configuration file:\n\n '%s'\n\nThe variable will need to be set in order to "
                     "work for this workspace user. What do you wish to do?",
                     "Automatically update the above UCF file",
                     "Open the UCF file above in my text editor to allow manual editing"};
            return true;
        default:
            return false;
    }
}

// Substitutes the first two "%s" in order, searching for the second after the inserted text, so a
// "%s" inside a is left alone. For example, "x %s y %s" with "V", "F" gives "x V y F".
std::string fillTwo(const char* format, const std::string& a, const std::string& b) {
    std::string out(format);
    size_t at = out.find("%s");
    if (at != std::string::npos) {
        out.replace(at, 2, a);
        at = out.find("%s", at + a.size());
        if (at != std::string::npos) out.replace(at, 2, b);
    }
    return out;
}

void upgradeManually(int level, const std::string& version) {
    serverNotice_log(0, "User has to upgrade Server version %s manually", version.c_str());
    serverNotice_message("serverUpgrade.manual",
                         std::string("WARNING: The configuration variable '") + VERSION_VARIABLE +
                             "' is currently set at the " + hostCfg_levelName(level) +
                             " level. You will need to open the configuration file manually and set "
                             "the version using a text editor.",
                         ServerNoticeBox::Warning, true);
}

// The variable is locked at a level whose file overrides what was written: that file must change
// as well.
void updateLockedLevel(int level, const std::string& version, bool interactive) {
    serverNotice_log(0, "Server version variable detected at level %d.", level);
    LevelText text;
    std::string file;
    // Without texts for the level or a file that defines it, only the manual instructions can be
    // given.
    if (!levelText(level, &text) || serverConfigUpgrade_levelFile(VERSION_VARIABLE, level, &file) != HOST_SUCCESS) {
        upgradeManually(level, version);
        return;
    }
    // Choice 0, the automatic rewrite, is used without asking when not interactive, and is also
    // the radio box's default.
    int choice = 0;
    if (interactive) {
        choice = serverNotice_radio("serverUpgrade.levelOptions", "Configuration File Options",
                                    fillTwo(text.question, VERSION_VARIABLE, file),
                                    {text.autoChoice, text.openChoice,
                                     "Open Windows Explorer and let me find the correct file myself"},
                                    0);
    }
    switch (choice) {
        case 0:
            rewriteWithRetry(file, version, interactive, "serverUpgrade.retryLevel", text.boxWhat,
                             text.label);
            break;
        case 1:
            serverNotice_log(0, "User chose to update Server version %s manually", version.c_str());
            openForUser(file);
            break;
        case 2:
            serverNotice_log(0, "User chose to update Server version %s through Explorer", version.c_str());
            openForUser(folderOf(file));
            break;
        // Any other value from the radio box, such as a cancelled box, changes nothing.
        default:
            serverNotice_log(0, "User chose to cancel update to Server version %s", version.c_str());
            break;
    }
}

// The server's version file: every user's version comes from here.  The session takes the new
// version at once.
bool updateServerVersionFile(const std::string& newVersion, bool interactive) {
    // Empty when no admin configuration file is known, since the version file lives beside it.
    const std::string versionFile = serverConfigUpgrade_versionFile();
    if (versionFile.empty()) {
        serverNotice_log(0, "WARNING: The server version file could not be located");
        return false;
    }
    // Only a log; the rewrite is tried whether or not the file is found.
    if (hostFile_isRegular(versionFile)) serverNotice_log(0, "Found config file at '%s'", versionFile.c_str());
    if (!rewriteWithRetry(versionFile, newVersion, interactive, "serverUpgrade.retryServer",
                          "the server global configuration file", ""))
        return false;
    std::string why;
    // The session definition failing is only logged; the file was already rewritten, so the result
    // stays true.
    if (hostCfg_defineExt(VERSION_VARIABLE, newVersion, HOSTCFG_LEVEL_USER, &why) != HOST_SUCCESS)
        serverNotice_log(1, "%s", why.c_str());
    return true;
}

// This workstation's client configuration file; a workstation without one has nothing to change.
bool updateClientConfigFile(const std::string& newVersion, bool interactive) {
    std::string clientFile;
    // A workstation without the path variables is not a failure, so the upgrade goes on.
    if (serverConfigFiles_clientConfigPath(&clientFile) != HOST_SUCCESS) {
        serverNotice_log(0, "WARNING: The local config file could not be located");
        return true;
    }
    clientFile = hostCfgFile_normalizePath(clientFile);
    if (hostFile_isRegular(clientFile)) serverNotice_log(0, "Found config file at '%s'", clientFile.c_str());
    return rewriteWithRetry(clientFile, newVersion, interactive, "serverUpgrade.retryLocal", "local config file",
                            "");
}

// An external configuration file, when the site names one; a failure there is only logged.
void updateExternalConfigFile(const std::string& newVersion) {
    std::string external;
    // The underscore variable is preferred; the plain one is read when the first is unread or
    // empty.
    if (!serverSetup_readPath("_KESTRALINE_EXTERNAL_CONFIG_FILE", &external) || external.empty())
        serverSetup_readPath("KESTRALINE_EXTERNAL_CONFIG_FILE", &external);
    if (external.empty()) return;
    std::string error;
    if (hostCfg_rewriteFileVariableExt(external, VERSION_VARIABLE, newVersion, &error) == HOST_SUCCESS) {
        serverNotice_log(0, "External Config file '%s' update to %s successful.", external.c_str(),
                         newVersion.c_str());
    } else {
        serverNotice_log(0, "External Config file '%s' update to %s failed.", external.c_str(),
                         newVersion.c_str());
        if (!error.empty()) serverNotice_log(0, "%s", error.c_str());
    }
}

// A level that overrides the application's and has locked the variable: its file must change too.
void updateLockingLevelFile(const std::string& newVersion, bool interactive) {
    int lockLevel = 0;
    // Only levels above the application's can override the rewritten files, so lower locks are
    // ignored.
    if (hostCfg_isLocked(VERSION_VARIABLE, &lockLevel) && lockLevel > HOSTCFG_LEVEL_APPLICATION)
        updateLockedLevel(lockLevel, newVersion, interactive);
}

}  // namespace

// _KESTRALINE_CONFIG_FILE when defined, else "Global Configuration.cfg" in the server's Config
// folder, else "" when the server folder is not defined either.
std::string serverConfigUpgrade_adminConfigFile() {
    std::string path;
    if (hostCfg_isDefined("_KESTRALINE_CONFIG_FILE")) {
        serverSetup_readPath("_KESTRALINE_CONFIG_FILE", &path);
        return path;
    }
    if (!hostCfg_isDefined("KESTRALINE_SERVER_DIR")) return "";
    return expandPath("$(KESTRALINE_SERVER_DIR)Config/Global Configuration.cfg");
}

// Version.cfg sits in the same folder as the admin configuration file.
std::string serverConfigUpgrade_versionFile() {
    std::string folder = folderOf(serverConfigUpgrade_adminConfigFile());
    return folder.empty() ? std::string() : folder + "Version.cfg";
}

// True only when the installer INI beside the admin configuration file has an AutoPatchServer
// value under Installer starting with '1'. For example, "1" gives true, while "0" or an empty
// value gives false. A missing or unreadable INI also gives false.
bool serverConfigUpgrade_autoPatchServer(const std::string& adminConfigFile) {
    std::string folder = folderOf(hostCfgFile_normalizePath(adminConfigFile));
    if (folder.empty()) return false;
    std::string iniPath = folder + "MicroStation.INI";
    if (!hostFile_isRegular(iniPath)) {
        // Installers on other systems may have written the name in another case.
        iniPath.clear();
        std::error_code ec;
        // The first name matching without case wins, in directory iteration order; folder errors
        // end the search quietly.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (hostText_equalNoCase(it->path().filename().string(), "MicroStation.INI")) {
                iniPath = it->path().string();
                break;
            }
        }
        if (iniPath.empty()) return false;
    }
    INIFILE ini;
    std::string error, value;
    if (iniFile_read(iniPath, &ini, &error) != HOST_SUCCESS) {
        serverNotice_log(1, "WARNING: %s", error.c_str());
        return false;
    }
    return iniFile_getValue(ini, "Installer", "AutoPatchServer", &value) && !value.empty() &&
           value[0] == '1';
}

int serverConfigUpgrade_levelFile(const std::string& variable, int level, std::string* file) {
    std::string expected;
    switch (level) {
        case HOSTCFG_LEVEL_PROJECT:
            if (hostCfg_isDefined("_USTN_PROJECTCFG")) expected = expandPath("$(_USTN_PROJECTCFG)");
            break;
        case HOSTCFG_LEVEL_USER:
            if (hostCfg_isDefined("_USTN_USERCFG")) expected = expandPath("$(_USTN_USERCFG)");
            break;
        case HOSTCFG_LEVEL_SITE:
            // Prefers standards.cfg in the site folder. Otherwise the *.cfg files are tried in
            // sorted name order and the first that defines the variable is taken.
            if (hostCfg_isDefined("_USTN_SITE")) {
                std::string site = expandPath("$(_USTN_SITE)");
                if (!site.empty() && site.back() != '/') site += '/';
                if (hostFile_isRegular(site + "standards.cfg")) {
                    expected = site + "standards.cfg";
                } else {
                    std::vector<std::string> names;
                    std::error_code ec;
                    for (fs::directory_iterator it(site, ec), end; !ec && it != end; it.increment(ec)) {
                        std::string name = it->path().filename().string();
                        if (it->is_regular_file(ec) && hostCfg_matchWildcard("*.cfg", name))
                            names.push_back(name);
                    }
                    // Sorting makes the choice independent of the order the file system lists
                    // entries.
                    std::sort(names.begin(), names.end());
                    for (const auto& name : names) {
                        if (fileDefines(site + name, variable)) {
                            expected = site + name;
                            break;
                        }
                    }
                }
            }
            break;
        default:
            return HOST_ERROR;
    }
    // When the expected file is missing or does not define the variable, the host's record of
    // where it was defined is used, but only if that was at the same level. If that also fails, a
    // non-empty expected file is still returned.
    if (expected.empty() || !fileDefines(expected, variable)) {
        HostCfgVariable found;
        if (hostCfg_find(variable, &found) == HOST_SUCCESS && !found.file.empty() &&
            found.level == level)
            expected = hostCfgFile_normalizePath(found.file);
    }
    if (expected.empty()) return HOST_ERROR;
    if (file) *file = expected;
    return HOST_SUCCESS;
}

// False when no offer is remembered, leaving both outputs untouched.
bool serverConfigUpgrade_lastSeen(std::string* current, std::string* newest) {
    if (lastSeen.newest.empty()) return false;
    if (current) *current = lastSeen.current;
    if (newest) *newest = lastSeen.newest;
    return true;
}

void serverConfigUpgrade_reset() { lastSeen = {}; }

void cmd_kestraline_settings_upgradeserverversion(const std::string& unparsed) {
    // Moving the server version moves every workstation: an administrator's decision.
    if (!usersCurrent_currentUserHasRight(USERS_RIGHT_ADMINISTRATOR)) {
        errorMsg_noPrivilege("Administrator");
        return;
    }
    std::string args = unparsed;
    args.erase(0, args.find_first_not_of(" \t"));
    // Trims spaces and tabs. An all-blank argument becomes empty because npos + 1 wraps to 0.
    args.erase(args.find_last_not_of(" \t") + 1);
    std::string current, newest;
    // The offer the administrator accepted is what is carried out, even if yet another version
    // has been installed since.
    if (args == "1" && serverConfigUpgrade_lastSeen(&current, &newest)) {
        serverConfigUpgrade_reset();
        serverConfig_upgradeServerVersion(current, newest, true, true);
        return;
    }
    // Without a remembered offer the versions are read again, and an upgrade is offered only when
    // newest parses as greater than current.
    std::string serverBin;
    int currentNumber = 0, newestNumber = 0;
    if (!serverSetup_readPath("KESTRALINE_SERVER_BIN_PATH", &serverBin) || serverBin.empty() ||
        serverSetup_getServerUpdateVersions(serverBin, &current, &newest) != HOST_SUCCESS ||
        !serverSetup_parseVersion(current, &currentNumber) ||
        !serverSetup_parseVersion(newest, &newestNumber) || newestNumber <= currentNumber) {
        serverNotice_message("serverUpgrade.none",
                             "No newer version of Kestraline has been installed on the server.",
                             ServerNoticeBox::Information, true);
        return;
    }
    // "1" without a remembered offer still skips the confirmation question.
    if (args != "1" &&
        !serverNotice_question("serverUpgrade.confirm",
                               "Do you wish to upgrade all users of Kestraline from version " +
                                   current + " to version " + newest + " now?",
                               false))
        return;
    serverConfig_upgradeServerVersion(current, newest, true, true);
}

// True when an upgrade was carried out or queued. False when checks are off, the path is unusable,
// no newer version exists, or the user declined.
bool serverConfig_checkForNewerServerVersions() {
    if (!serverSetup_readToggle("KESTRALINE_CHECK_SERVER_UPDATES", true)) return false;
    std::string serverBin;
    if (!serverSetup_readPath("KESTRALINE_SERVER_BIN_PATH", &serverBin) || serverBin.empty()) return false;
    if (serverBin.size() > MAX_SERVER_BIN_PATH) {
        serverNotice_log(1, "WARNING: KESTRALINE_SERVER_BIN_PATH is longer than %zu characters: '%s'",
                         MAX_SERVER_BIN_PATH, serverBin.c_str());
        return false;
    }
    std::string current, newest;
    if (serverSetup_getServerUpdateVersions(serverBin, &current, &newest) != HOST_SUCCESS) return false;
    int currentNumber = 0, newestNumber = 0;
    if (!serverSetup_parseVersion(current, &currentNumber) ||
        !serverSetup_parseVersion(newest, &newestNumber) || newestNumber <= currentNumber)
        return false;
    serverNotice_log(1, "Server version %s is installed; version %s is in use", newest.c_str(),
                     current.c_str());
    // Remembered even when the upgrade is then done automatically or declined.
    if (current.size() <= MAX_SEEN_VERSION && newest.size() <= MAX_SEEN_VERSION) lastSeen = {current, newest};

    if (serverConfigUpgrade_autoPatchServer(serverConfigUpgrade_adminConfigFile())) {
        serverNotice_log(1, "Automatic server upgrade to version %s", newest.c_str());
        // Non-interactive, so no retry boxes appear and a locking level's file is rewritten
        // without asking.
        serverConfig_upgradeServerVersion(current, newest, false, true);
        return true;
    }
    // The default choice 1 declines for now, so the box changes nothing unless the user picks
    // otherwise.
    int choice = serverNotice_radio(
        "serverUpgrade.available", "Server Upgrade Available",
        "A new version of Kestraline has been installed on the server.\n\nDo you wish to upgrade all "
        "users to it now?",
        {"Yes, upgrade to the new version", "No, don't upgrade for now",
         "No, don't upgrade and don't ask me again"},
        1);
    if (choice == 0) {
        // Queues the command rather than upgrading here, so the upgrade runs through the
        // administrator check and uses the remembered versions.
        hostKeyin_queueCommand(CMD_KESTRALINE_SETTINGS_UPGRADESERVERVERSION, "1", false);
        return true;
    }
    // Writes the toggle into the client file and defines it for this session, so the check stays
    // silent now and after a restart.
    if (choice == 2) {
        std::string clientFile, error;
        if (serverConfigFiles_clientConfigPath(&clientFile) == HOST_SUCCESS &&
            hostCfg_rewriteFileVariableExt(hostCfgFile_normalizePath(clientFile),
                                           "KESTRALINE_CHECK_SERVER_UPDATES", "0", &error) == HOST_SUCCESS) {
            hostCfg_define("KESTRALINE_CHECK_SERVER_UPDATES", "0", HOSTCFG_LEVEL_USER);
            serverNotice_log(1, "Server update checks switched off in '%s'", clientFile.c_str());
        } else {
            serverNotice_log(0, "WARNING: Server update checks could not be switched off in '%s'%s%s",
                             clientFile.c_str(), error.empty() ? "" : ": ", error.c_str());
        }
    }
    return false;
}

int serverConfig_upgradeServerVersion(const std::string& currentVersion,
                                      const std::string& newVersion, bool interactive,
                                      bool notifyRestart) {
    // Empty versions and case-insensitive equal versions return before the notice block is opened,
    // so no begin or end is logged.
    if (currentVersion.empty() || newVersion.empty()) return HOST_ERROR;
    if (hostText_equalNoCase(currentVersion, newVersion)) return HOST_SUCCESS;
    serverNotice_begin(UPGRADE_BLOCK);
    serverNotice_log(0, "Current Server version = '%s', new server ver = '%s'", currentVersion.c_str(),
                     newVersion.c_str());
    // Every later return goes through finish so the notice block is always closed.
    auto finish = [&](int status) {
        serverNotice_end(UPGRADE_BLOCK);
        return status;
    };
    if (!serverSetup_parseVersion(newVersion, nullptr)) {
        serverNotice_log(0, "WARNING: '%s' is not a valid server version", newVersion.c_str());
        return finish(HOST_ERROR);
    }

    // Order matters: a failed server version file stops before the client file is touched, and a
    // failed client file stops before the external and locking-level files. Failures in those last
    // two do not change the result.
    if (!updateServerVersionFile(newVersion, interactive)) return finish(HOST_ERROR);
    if (!updateClientConfigFile(newVersion, interactive)) return finish(HOST_ERROR);
    updateExternalConfigFile(newVersion);
    updateLockingLevelFile(newVersion, interactive);

    if (notifyRestart)
        serverNotice_message("serverUpgrade.restart",
                             "Kestraline has been upgraded to version " + newVersion +
                                 " for all users.\n\nPlease restart for the new version to take "
                                 "effect.",
                             ServerNoticeBox::Information, true);
    return finish(HOST_SUCCESS);
}
