/*
 * Keeps this workstation's copy of the client program in step with the server.
 * serverSetup_checkForUpdates is the entry point: it reads the server and client program folders
 * from configuration, writes a host include file when there is no usable application
 * configuration, and asks serverSetup_isClientUpdateRequired whether to copy.
 * serverSetup_updateAppFiles then copies the server's version folder beside the client folder
 * through a staging folder and writes the new _KESTRALINE_CLIENT_VERSION into the client
 * configuration file. Versions are folder names made only of digits, compared as positive
 * integers, and a process-wide permission flag can veto a copy that a missing client folder would
 * otherwise force.
 */
#include "app/server/serverSetup.h"

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <system_error>

#include "app/ground/comConfig.h"
#include "app/server/serverConfigFiles.h"
#include "app/server/serverNotice.h"
#include "host/hostCfg.h"
#include "host/hostCfgFile.h"
#include "host/hostFile.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace fs = std::filesystem;

namespace {

// The longest text serverSetup_parseVersion accepts; the INT_MAX check there still bounds the
// value itself.
constexpr size_t MAX_VERSION_LENGTH = 127;
constexpr const char* COPY_BLOCK = "Update client files";

// Starts out permitted and changes only through serverSetup_setClientUpdatePermission;
// serverSetup_checkClientUpdates and the forced copy in serverSetup_checkForUpdates both read it.
bool clientUpdatePermission = true;


// The folders of a path, the last one last ("" parts dropped).
std::vector<std::string> folderNames(const std::string& path) {
    // Repeated, leading or trailing slashes give empty parts, which are dropped, so
    // "/srv//bin/x64/12/" yields {"srv","bin","x64","12"}.
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// The server folder of a server program folder "SERVER/bin/PLATFORM/VERSION/"; "" when the path
// does not have that shape.
std::string serverDirOfBinPath(const std::string& serverBin) {
    // Strips three names, VERSION then PLATFORM then a third that must be "bin" in any case:
    // "/srv/app/bin/x64/12/" becomes "/srv/app/bin/x64", then "/srv/app/bin", then "/srv/app", and
    // the function returns "/srv/app/". A bin folder directly under the root leaves an empty path,
    // which becomes "/".
    std::string path = hostPath_stripTrailingSeparators(serverBin);
    for (int i = 0; i < 3; ++i) {
        size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) return "";
        if (i == 2 && !hostText_equalNoCase(path.substr(slash + 1), "bin")) return "";
        path.erase(slash);
    }
    return hostPath_withTrailingSeparator(path.empty() ? "/" : path);
}

// The platform: KESTRALINE_CURRENT_PLATFORM, else the folder above the version in the server
// program folder.
std::string currentPlatform(const std::string& serverBin) {
    std::string platform;
    if (serverSetup_readPath("KESTRALINE_CURRENT_PLATFORM", &platform) && !platform.empty())
        return platform;
    // The platform is the second-to-last folder, so "/srv/app/bin/x64/12" gives "x64"; a path with
    // fewer than two folders gives "".
    std::vector<std::string> parts = folderNames(serverBin);
    return parts.size() >= 2 ? parts[parts.size() - 2] : std::string();
}

// The server folder: KESTRALINE_SERVER_DIR, else the one the server program folder lies in.
std::string currentServerDir(const std::string& serverBin) {
    std::string dir;
    if (serverSetup_readPath("KESTRALINE_SERVER_DIR", &dir) && !dir.empty())
        return hostPath_withTrailingSeparator(dir);
    return serverDirOfBinPath(serverBin);
}

std::string currentClientDir() {
    std::string dir;
    if (serverSetup_readPath("KESTRALINE_CLIENT_DIR", &dir) && !dir.empty())
        return hostPath_withTrailingSeparator(dir);
    std::string why;
    // The fallback expands the default client folder text through the configuration; if the
    // expansion fails the result is "", not an unexpanded path.
    if (hostCfg_expand(SERVERCONFIG_DEFAULT_CLIENT_DIR_TEXT, &dir, &why) != HOST_SUCCESS) return "";
    return hostPath_withTrailingSeparator(hostCfgFile_normalizePath(dir));
}

int countEntries(const std::string& folder) {
    std::error_code ec;
    int count = 0;
    // Counts only the direct entries, files and folders alike; a read error stops the loop and
    // returns the count so far, which is 0 when the folder cannot be opened.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++count;
    return count;
}

bool holdsEntries(const std::string& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // True only when the folder opens and has at least one entry; a missing or unreadable path
    // counts as empty.
    return !ec && it != fs::directory_iterator();
}

// Copies every file and folder under source into target (an empty folder).  *copied counts the
// files.  HOST_ERROR with *error naming the file at the first failure.
int copyTree(const fs::path& source, const fs::path& target, int* copied, std::string* error) {
    std::error_code ec;
    fs::recursive_directory_iterator it(source, ec), end;
    if (ec) {
        *error = "cannot list '" + source.string() + "': " + ec.message();
        return HOST_ERROR;
    }
    // An error while advancing the iterator ends the loop and is reported after it as a listing
    // failure.
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        // The path relative to source keeps the source's layout under target, and since the
        // recursive iterator visits a folder before its contents, each parent folder exists before
        // files are copied into it.
        const fs::path relative = it->path().lexically_relative(source);
        const fs::path to = target / relative;
        std::error_code what;
        if (it->is_directory(what)) {
            // create_directory returns false without an error when the folder already exists, so
            // only a real error fails the copy.
            if (!fs::create_directory(to, what) && what) {
                *error = "cannot create folder '" + to.string() + "': " + what.message();
                return HOST_ERROR;
            }
        } else if (it->is_regular_file(what)) {
            // copy_options::none makes the copy fail if the target file already exists; entries
            // that are neither folders nor regular files are skipped and not counted.
            if (!fs::copy_file(it->path(), to, fs::copy_options::none, what) || what) {
                *error = "cannot copy '" + it->path().string() + "': " + what.message();
                return HOST_ERROR;
            }
            ++*copied;
        }
    }
    if (ec) {
        *error = "cannot list '" + source.string() + "': " + ec.message();
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// Makes a fresh staging folder beside the destination.
bool makeStaging(const fs::path& dest, std::string* staging) {
    std::error_code ec;
    // The result of creating the parent is not checked here: if it failed, mkdtemp fails below and
    // copyVersion asks the user to try again.
    fs::path parent = dest.parent_path();
    fs::create_directories(parent, ec);
    // The name by reference (native()), not a temporary copy: GCC 12 at -O3 warns falsely
    // (-Wrestrict) on "literal" + a temporary string.
    std::string pattern = (parent / ("." + dest.filename().native() + ".partial-XXXXXX")).string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // pattern. For dest "/opt/kl/bin/x64/12" the pattern is "/opt/kl/bin/x64/.12.partial-XXXXXX",
    // and because the staging folder sits beside dest, the final rename stays on one file system.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) return false;
    // The staging folder becomes the version folder: it gets a folder's usual rights, not the
    // private ones of a temporary folder.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(buffer.data(), 0777 & ~mask);
    *staging = buffer.data();
    return true;
}

// Copies the server program folder to dest through a staging folder, asking to try again while
// the folder cannot be made.  HOST_SUCCESS with *copied files in place.
int copyVersion(const std::string& serverBin, const std::string& dest, int* copied) {
    // Trailing separators are stripped so that parent_path and filename refer to the version
    // folder, not to an empty last part.
    const fs::path destPath(hostPath_stripTrailingSeparators(dest));
    std::string staging;
    bool made = makeStaging(destPath, &staging);
    while (!made) {
        int button = serverNotice_message(
            "serverSetup.createDir",
            "WARNING: Could not create local directory:\n '" + dest +
                "'\n\nCheck that you have correct permissions and that no other application has "
                "this directory locked.\n\nPress 'OK' to try again, or 'Cancel' to abort.",
            ServerNoticeBox::OKCancel, false);
        if (button != SERVERNOTICE_OK) {
            serverNotice_log(0, "User cancelled create dir: '%s' after i/o error.", dest.c_str());
            made = makeStaging(destPath, &staging);
            break;
        }
        made = makeStaging(destPath, &staging);
    }
    if (!made) {
        serverNotice_log(0, "Folder '%s' could not be created", dest.c_str());
        return HOST_ERROR;
    }

    std::string error;
    int status = copyTree(hostPath_stripTrailingSeparators(serverBin), staging, copied, &error);
    // A server folder with no files counts as a failure, so copyVersion never moves an empty copy
    // into place.
    if (status == HOST_SUCCESS && *copied == 0) {
        error = "no files found in '" + serverBin + "'";
        status = HOST_ERROR;
    }
    if (status == HOST_SUCCESS) {
        // A destination that is an empty folder is replaced; one that filled up meanwhile is not.
        std::error_code ec;
        fs::rename(staging, destPath, ec);
        if (ec) {
            error = "cannot move the copied files to '" + dest + "': " + ec.message();
            status = HOST_ERROR;
        }
    }
    // On any failure the partial staging folder is removed and *copied goes back to 0, so the
    // caller never gets a count of files that were not put in place.
    if (status != HOST_SUCCESS) {
        serverNotice_log(0, "%s", error.c_str());
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        *copied = 0;
    }
    return status;
}

}  // namespace

// ---- Configuration values ----

bool serverSetup_readToggle(const std::string& name, bool defaultValue) {
    uint8_t value = 0;
    // An unset or unreadable toggle gives defaultValue; any nonzero value is true.
    if (!comConfig_getToggle(name, &value)) return defaultValue;
    return value != 0;
}

bool serverSetup_readPath(const std::string& name, std::string* value) {
    std::string text;
    if (hostCfg_getVariable(name, &text, true) != HOST_SUCCESS) return false;
    // One pair of surrounding double quotes is removed before normalising, so a quoted "/opt/kl/"
    // is read as /opt/kl/. value may be null when the caller only needs to know that the variable
    // is defined.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    if (value) *value = hostCfgFile_normalizePath(text);
    return true;
}

void serverSetup_setClientUpdatePermission(bool allowed) { clientUpdatePermission = allowed; }

bool serverSetup_clientUpdatePermission() { return clientUpdatePermission; }

bool serverSetup_checkClientUpdates() {
    // Both the permission flag and KESTRALINE_CHECK_CLIENT_UPDATES, which counts as on when unset,
    // must allow it.
    return clientUpdatePermission && serverSetup_readToggle("KESTRALINE_CHECK_CLIENT_UPDATES", true);
}

// ---- Versions and folders ----

bool serverSetup_parseVersion(const std::string& text, int* number) {
    // Only plain decimal digits are accepted, with no sign or spaces. "0" and "000" fail the
    // positive check and "12" gives 12. The value is checked against INT_MAX after every digit, so
    // the 64-bit accumulator cannot overflow even at 127 digits.
    if (text.empty() || text.size() > MAX_VERSION_LENGTH) return false;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        if (value > INT_MAX) return false;
    }
    if (value <= 0) return false;
    if (number) *number = static_cast<int>(value);
    return true;
}

std::string serverSetup_versionOfPath(const std::string& programFolder) {
    std::vector<std::string> parts = folderNames(hostCfgFile_normalizePath(programFolder));
    // The last folder must itself be a version, so "/a/bin/x64/12/" gives "12" and "/a/bin/x64"
    // gives "".
    if (parts.empty() || !serverSetup_parseVersion(parts.back(), nullptr)) return "";
    return parts.back();
}

int serverSetup_highestVersionOf(const std::vector<std::string>& names, std::string* out) {
    int highest = 0;
    for (const std::string& name : names) {
        int number = 0;
        // Names that are not versions are ignored, and the result is the number written out again,
        // so {"9", "011"} gives "11", not "011".
        if (name == "." || name == "..") continue;
        if (serverSetup_parseVersion(name, &number) && number > highest) highest = number;
    }
    // When no name is a valid version, including an empty list, the result is HOST_ERROR and *out
    // is left unchanged.
    if (highest <= 0) return HOST_ERROR;
    if (out) *out = std::to_string(highest);
    return HOST_SUCCESS;
}

int serverSetup_getHighestVersionName(std::string* out, const std::string& folder) {
    if (folder.empty()) return HOST_ERROR;
    std::vector<std::string> names;
    std::error_code ec;
    // Only subfolders are candidates; a read error ends the scan, which gives HOST_ERROR if
    // nothing valid was found before it.
    for (fs::directory_iterator it(hostCfgFile_normalizePath(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code what;
        if (it->is_directory(what)) names.push_back(it->path().filename().string());
    }
    return serverSetup_highestVersionOf(names, out);
}

int serverSetup_getServerUpdateVersions(const std::string& serverBinPath, std::string* current,
                                        std::string* newest) {
    std::string currentVersion, newestVersion;
    bool haveCurrent = hostCfg_getVariable("_KESTRALINE_SERVER_VERSION", &currentVersion, true) ==
                           HOST_SUCCESS &&
                       !currentVersion.empty();
    // The newest version is searched among the siblings of the server program folder: for
    // "/srv/app/bin/x64/12/" the scan covers "/srv/app/bin/x64". A path with no slash, or with its
    // only slash at the root, has no newest version.
    std::string versions = hostPath_stripTrailingSeparators(hostCfgFile_normalizePath(serverBinPath));
    size_t slash = versions.find_last_of('/');
    bool haveNewest = slash != std::string::npos && slash > 0 &&
                      serverSetup_getHighestVersionName(&newestVersion, versions.substr(0, slash)) ==
                          HOST_SUCCESS;
    // Both outputs are written even on error, each holding what was found or "".
    if (current) *current = currentVersion;
    if (newest) *newest = newestVersion;
    return haveCurrent && haveNewest ? HOST_SUCCESS : HOST_ERROR;
}

bool serverSetup_isServerUpdateRequired(const std::string& serverBinPath) {
    std::string current, newest;
    if (serverSetup_getServerUpdateVersions(serverBinPath, &current, &newest) != HOST_SUCCESS)
        return false;
    int currentNumber = 0, newestNumber = 0;
    // Versions are compared as numbers, so "10" is newer than "9" even though it sorts first as
    // text.
    if (!serverSetup_parseVersion(current, &currentNumber) ||
        !serverSetup_parseVersion(newest, &newestNumber))
        return false;
    return newestNumber > currentNumber;
}

bool serverSetup_compareFileInfo(const std::string& sourceFile, const std::string& destFile) {
    struct stat source{}, dest{};
    // No source gives false, since there is nothing to copy; no destination gives true. Otherwise
    // the result is true unless the destination is at least as new, seconds first and then
    // nanoseconds, and has the same size. For example, the same size with a destination one second
    // older gives true.
    if (::stat(sourceFile.c_str(), &source) != 0) return false;
    if (::stat(destFile.c_str(), &dest) != 0) return true;
    bool destNotOlder = dest.st_mtim.tv_sec > source.st_mtim.tv_sec ||
                        (dest.st_mtim.tv_sec == source.st_mtim.tv_sec &&
                         dest.st_mtim.tv_nsec >= source.st_mtim.tv_nsec);
    return !(destNotOlder && dest.st_size == source.st_size);
}

int serverSetup_verifyPaths(const std::string& clientDir, const std::string& serverDir,
                            uint32_t* stepCounter) {
    std::string client = hostCfgFile_normalizePath(clientDir);
    if (!hostFile_isFolder(client)) {
        serverNotice_step(stepCounter, 0, "Client bin path does not exist.");
        return HOST_ERROR;
    }
    // The count covers the files and folders directly inside the client folder.
    serverNotice_step(stepCounter, 0, "Client bin path exists and contains %d files.",
                      countEntries(client));
    // With no server folder given, only the client folder is checked.
    if (serverDir.empty()) return HOST_SUCCESS;
    // On the server side the "bin" folder inside serverDir is checked, so "/srv/app/" becomes
    // "/srv/app/bin".
    std::string serverBin = hostPath_withTrailingSeparator(hostCfgFile_normalizePath(serverDir)) + "bin";
    if (!hostFile_isFolder(serverBin)) {
        serverNotice_step(stepCounter, 0, "Server bin path does not exist.");
        return HOST_ERROR;
    }
    serverNotice_step(stepCounter, 0, "Server bin path exists and contains %d files.",
                      countEntries(serverBin));
    return HOST_SUCCESS;
}

// ---- The update ----

bool serverSetup_isClientUpdateRequired(bool checkClientUpdates, bool force, uint32_t* stepCounter) {
    // force alone does not skip the version comparison: it also needs checkClientUpdates,
    // otherwise the versions below decide.
    if (checkClientUpdates && force) {
        serverNotice_step(stepCounter, 0, "Forcing local update for client.");
        return true;
    }
    std::string serverVersion, clientVersion;
    if (hostCfg_getVariable("_KESTRALINE_SERVER_VERSION", &serverVersion, true) != HOST_SUCCESS ||
        hostCfg_getVariable("_KESTRALINE_CLIENT_VERSION", &clientVersion, true) != HOST_SUCCESS) {
        serverNotice_step(stepCounter, 0,
                          "Abort local update for client, server or client version is not defined.");
        return false;
    }
    // The versions are compared as text, ignoring case, so "12" and "012" count as a mismatch
    // here.
    if (!hostText_equalNoCase(serverVersion, clientVersion)) {
        // A mismatch leads to an update only when it is forced or client update checks are on;
        // otherwise the existing client folder is kept.
        if (!force && !checkClientUpdates) {
            serverNotice_step(stepCounter, 0,
                              "Server version is v%s, Client version is v%s. Skipping update due to "
                              "local client path existing.",
                              serverVersion.c_str(), clientVersion.c_str());
            return false;
        }
        serverNotice_step(stepCounter, 0, "%s upgrade of client (%s) to server version (%s) due to mismatch.",
                          force ? "Forced" : "New version", clientVersion.c_str(),
                          serverVersion.c_str());
        return true;
    }
    serverNotice_step(stepCounter, 2, "Server and client version match v%s.", serverVersion.c_str());
    return false;
}

int serverSetup_updateAppFiles(const std::string& serverBinPath, const std::string& clientBinPath,
                               const std::string& clientConfigFile, bool allowUpdate) {
    // Every return goes through finish, so the log block opened here is always closed, after
    // exactly one success or warning line.
    serverNotice_begin(COPY_BLOCK);
    const std::string serverBin = hostCfgFile_normalizePath(serverBinPath);
    const std::string clientBin = hostCfgFile_normalizePath(clientBinPath);
    int status = HOST_ERROR;
    bool markConfig = false;
    bool skipped = false;
    std::string serverVersion, clientVersion, dest;

    auto finish = [&](int result) {
        if (result == HOST_SUCCESS)
            serverNotice_log(0, "Update to version '%s' successful", serverVersion.c_str());
        else
            serverNotice_log(0, "WARNING: Update unsuccessful");
        serverNotice_end(COPY_BLOCK);
        return result;
    };

    if (serverBin.empty()) {
        serverNotice_log(0, "WARNING: %s binary path was undefined", "server");
        return finish(HOST_ERROR);
    }
    if (clientBin.empty()) {
        serverNotice_log(0, "WARNING: %s binary path was undefined", "client");
        return finish(HOST_ERROR);
    }
    // The version to install is the name of the server program folder itself, such as "12" from
    // "/srv/app/bin/x64/12".
    serverVersion = serverSetup_versionOfPath(serverBin);
    if (serverVersion.empty()) {
        serverNotice_log(0, "WARNING: Couldn't get version from server bin path '%s'", serverBin.c_str());
        return finish(HOST_ERROR);
    }
    serverNotice_log(0, "Server bin dir = '%s', server version = '%s'", serverBin.c_str(),
                     serverVersion.c_str());

    // If the client path's last folder is not a version, as with ".../x64", no comparison is made:
    // the copy goes ahead and the configuration file is not marked.
    clientVersion = serverSetup_versionOfPath(clientBin);
    if (!clientVersion.empty()) {
        serverNotice_log(0, "Client version = '%s'", clientVersion.c_str());
        if (hostText_equalNoCase(clientVersion, serverVersion)) {
            serverNotice_log(0, "No client update required, running latest version %s",
                             serverVersion.c_str());
        } else if (allowUpdate) {
            serverNotice_log(0, "Client version %s differs from server version %s, auto-update scheduled",
                             clientVersion.c_str(), serverVersion.c_str());
            // Records that the client configuration file must receive the server version once the
            // copy is in place.
            markConfig = true;
        } else {
            serverNotice_log(0,
                             "Client version %s differs from server version %s, but auto-updates are "
                             "disabled (KESTRALINE_CHECK_CLIENT_UPDATES = 0).",
                             clientVersion.c_str(), serverVersion.c_str());
            serverNotice_log(0, "Client update skipped");
            return finish(HOST_ERROR);
        }
    }

    // The new folder goes beside the client folder: client "/opt/kl/bin/x64/9/" with server
    // version 12 gives dest "/opt/kl/bin/x64/12/". A path with no slash, or only one at the root,
    // has no parent to use.
    std::string clientPath = hostPath_stripTrailingSeparators(clientBin);
    size_t slash = clientPath.find_last_of('/');
    if (slash == std::string::npos || slash == 0) {
        serverNotice_log(0, "WARNING: Couldn't get parent dir of '%s'", clientBin.c_str());
        return finish(HOST_ERROR);
    }
    dest = clientPath.substr(0, slash + 1) + serverVersion + "/";
    serverNotice_log(0, "Finding files in '%s'", dest.c_str());
    // A destination that already has entries is taken as installed and is not copied again; this
    // still counts as success.
    if (holdsEntries(dest)) {
        serverNotice_log(0, "Destination files exist in '%s', skipping local file copy.", dest.c_str());
        skipped = true;
    } else {
        int copied = 0;
        if (copyVersion(serverBin, dest, &copied) != HOST_SUCCESS) {
            serverNotice_log(0,
                             "File copy failed to copy any files from '%s' to '%s', skipping local "
                             "file copy.",
                             serverBin.c_str(), dest.c_str());
            return finish(HOST_ERROR);
        }
    }
    if (skipped)
        serverNotice_log(0, "File copy ignored due to existing files in '%s'", dest.c_str());
    else
        serverNotice_log(0, "Files successfully copied from '%s' to '%s'", serverBin.c_str(),
                         dest.c_str());

    status = HOST_SUCCESS;
    if (markConfig) {
        std::string error;
        // If writing the version fails, the result becomes HOST_ERROR even though the files were
        // already copied.
        if (hostCfg_rewriteFileVariableExt(clientConfigFile, "_KESTRALINE_CLIENT_VERSION",
                                           serverVersion, &error) == HOST_SUCCESS) {
            serverNotice_log(0, "Config file successfully updated to version '%s'",
                             serverVersion.c_str());
        } else {
            serverNotice_log(0, "Config file '%s' could not be updated with the new version '%s', error %d",
                             clientConfigFile.c_str(), serverVersion.c_str(), HOST_ERROR);
            if (!error.empty()) serverNotice_log(0, "%s", error.c_str());
            status = HOST_ERROR;
        }
    } else {
        serverNotice_log(2, "No update of local config file required");
    }
    return finish(status);
}

int serverSetup_checkForUpdates(bool force, uint32_t* stepCounter) {
    std::string serverBin;
    if (!serverSetup_readPath("KESTRALINE_SERVER_BIN_PATH", &serverBin) || serverBin.empty())
        return HOST_ERROR;

    // The host include file makes the host read the server's client settings while this
    // workstation has no client configuration of its own.
    std::string appConfig, why;
    // The expansion result is not checked; if it fails, the regular-file test below is false and
    // the code falls through to the other branches.
    hostCfg_expand("$(_USTN_APPL)Kestraline.cfg", &appConfig, &why);
    appConfig = hostCfgFile_normalizePath(appConfig);
    bool writeInclude = false;
    if (hostFile_isRegular(appConfig)) {
        std::string text;
        int clientVersion = 0;
        // An undefined or unparsable client version stays 0, which is below the minimum, so the
        // include file is written again.
        if (hostCfg_getVariable("_KESTRALINE_CLIENT_VERSION", &text, true) == HOST_SUCCESS)
            serverSetup_parseVersion(text, &clientVersion);
        if (clientVersion >= SERVERSETUP_MIN_CONFIGURED_CLIENT_VERSION) {
            serverNotice_step(stepCounter, 2,
                              "Application config file found at '%s'. Current client version is "
                              "version: %d.",
                              appConfig.c_str(), clientVersion);
        } else {
            serverNotice_step(stepCounter, 0,
                              "Application config file at '%s' has client version: %d. Forcing update.",
                              appConfig.c_str(), clientVersion);
            writeInclude = true;
        }
    } else if (hostCfg_isDefined("KESTRALINE_CLIENT_DIR") && hostCfg_isDefined("KESTRALINE_SERVER_DIR")) {
        writeInclude = false;
    } else {
        serverNotice_step(stepCounter, 0,
                          "WARNING: Application config file not found at '%s'. Client dir and Server "
                          "dir locations are not defined by current configuration.",
                          appConfig.c_str());
        writeInclude = true;
    }
    // The server folder is worked out even when no include file is written, because
    // serverSetup_verifyPaths uses it below.
    const std::string serverDir = currentServerDir(serverBin);
    if (writeInclude) {
        std::string networked =
            serverConfigFiles_networkedConfigPath(serverDir, currentPlatform(serverBin));
        serverNotice_step(stepCounter, 0,
                          "Creating local Bentley config file found at '%s'. Network configuration "
                          "file defined at '%s'.",
                          appConfig.c_str(), networked.c_str());
        serverConfigFiles_writeHostInclude(appConfig, networked, stepCounter);
    }

    std::string clientBin;
    if (!serverSetup_readPath("KESTRALINE_CLIENT_BIN_PATH", &clientBin) || clientBin.empty())
        return HOST_ERROR;
    serverNotice_step(stepCounter, 2, "Client bin path defined at '%s'.", clientBin.c_str());

    const bool checkClient = serverSetup_checkClientUpdates();
    std::string clientConfigFile;
    // If the client configuration path is unknown, clientConfigFile stays "" and is passed on as
    // it is.
    if (serverConfigFiles_clientConfigPath(&clientConfigFile) == HOST_SUCCESS)
        clientConfigFile = hostCfgFile_normalizePath(clientConfigFile);

    if (!hostFile_isFolder(clientBin)) {
        serverNotice_step(stepCounter, 0, "Client bin path not found at '%s'. Forcing local update.",
                          clientBin.c_str());
        // With force set this is true whenever client update checks are on; otherwise the versions
        // decide, as for an existing folder.
        if (!serverSetup_isClientUpdateRequired(checkClient, true, stepCounter)) {
            serverNotice_step(stepCounter, 0, "Update of Client binaries not required.");
            return HOST_ERROR;
        }
        serverNotice_step(stepCounter, 0, "Update of Client binaries required.");
        const std::string clientDir = currentClientDir();
        if (serverSetup_verifyPaths(clientDir, serverDir, stepCounter) != HOST_SUCCESS) {
            serverNotice_step(stepCounter, 0,
                              "Server path '%s' and Client path '%s' could not be verified. Aborting "
                              "client update.",
                              serverDir.c_str(), clientDir.c_str());
            return HOST_ERROR;
        }
        if (!serverSetup_clientUpdatePermission()) {
            serverNotice_step(stepCounter, 0,
                              "Client updates are not permitted by the client configuration. Client "
                              "update skipped.");
            return HOST_ERROR;
        }
        std::error_code ec;
        // Errors from create_directories are not checked here; the folder tests that follow catch
        // a client folder that still does not exist.
        fs::create_directories(clientBin, ec);
        if (!hostFile_isFolder(clientBin) || !hostFile_isFolder(serverBin)) {
            serverNotice_step(stepCounter, 0,
                              "Server path '%s' or Client path '%s' does not exist. Aborting client "
                              "update.",
                              serverBin.c_str(), clientBin.c_str());
            return hostFile_isFolder(clientBin) ? HOST_SUCCESS : HOST_ERROR;
        }
        // The missing folder is what forced this copy, so it goes ahead whatever the toggle says.
        return serverSetup_updateAppFiles(serverBin, clientBin, clientConfigFile, true);
    }

    if (serverSetup_isClientUpdateRequired(checkClient, force, stepCounter)) {
        serverNotice_step(stepCounter, 0,
                          "Client binaries update required. Older Client bin directory already exists");
        // allowUpdate is true when update checks are on or force is set; otherwise
        // serverSetup_updateAppFiles stops at a version mismatch without copying.
        return serverSetup_updateAppFiles(serverBin, clientBin, clientConfigFile, checkClient || force);
    }
    serverNotice_step(stepCounter, 0, "Client update not required. Client bin directory %s already exists",
                      clientBin.c_str());
    // The function returns HOST_ERROR both when no update was needed and when a step failed, so
    // the status alone does not tell the two apart.
    return HOST_ERROR;
}
