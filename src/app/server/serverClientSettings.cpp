/*
 * Commands that show and change where the client and server installations are. The current
 * settings come from configuration variables and the client configuration path. A form offers the
 * client folder, the server folder or both, with the update toggles; the answers are normalized,
 * checked on disk and written as the platform's client configuration file unless nothing changed.
 * Other commands print or open that file, or copy the server's program files to the client. Each
 * command first requires the Configure right, and every refusal is both logged and shown as a
 * warning.
 */
#include "app/server/serverClientSettings.h"

#include <iostream>

#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/errorMsg.h"
#include "app/server/serverConfigClientCheck.h"
#include "app/server/serverConfigFiles.h"
#include "app/server/serverNotice.h"
#include "app/server/serverSetup.h"
#include "host/hostCfg.h"
#include "host/hostCfgFile.h"
#include "host/hostFile.h"
#include "host/hostMsg.h"
#include "host/hostPath.h"
#include "host/hostShell.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"

namespace {

// Shown in listings in place of an empty value.
constexpr const char* NOT_DEFINED = "(not defined)";

// A folder holding a line break is treated as unreachable before the disk is asked.
bool hasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// A folder as typed: separators made '/', and ending with one.
std::string typedFolder(const std::string& text) {
    // An empty text stays empty, so an unset folder does not become a lone separator.
    std::string folder = hostCfgFile_normalizePath(text);
    return folder.empty() ? folder : hostPath_withTrailingSeparator(folder);
}

bool mayConfigure() {
    // Only the Configure bit of the session's rights lets a command go on; without it the user is
    // told the privilege is missing.
    if (gSettings.session.ulRights & MAINSETTINGS_RIGHT_CONFIGURE) return true;
    errorMsg_noPrivilege("Configure");
    return false;
}

// Every refusal goes both to the log and to a warning box under the given id.
void refuse(const std::string& id, const std::string& text) {
    serverNotice_log(0, "%s", text.c_str());
    serverNotice_message(id, text, ServerNoticeBox::Warning, true);
}

// Writes each line to standard output and flushes once at the end.
void print(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::cout << line << '\n';
    std::cout.flush();
}

const char* onOff(bool on) { return on ? "on" : "off"; }

}  // namespace

SERVERCLIENTSETTINGS serverClientSettings_read() {
    // Folders are normalized only when their variable was read. A version that cannot be read is
    // cleared, so empty means unknown, and the configuration path is cleared the same way.
    SERVERCLIENTSETTINGS s;
    serverSetup_readPath("KESTRALINE_CURRENT_PLATFORM", &s.platform);
    if (serverSetup_readPath("KESTRALINE_CLIENT_DIR", &s.clientDir)) s.clientDir = typedFolder(s.clientDir);
    if (serverSetup_readPath("KESTRALINE_SERVER_DIR", &s.serverDir)) s.serverDir = typedFolder(s.serverDir);
    s.checkServerUpdates = serverSetup_readToggle("KESTRALINE_CHECK_SERVER_UPDATES", true);
    s.checkClientUpdates = serverSetup_checkClientUpdates();
    if (hostCfg_getVariable("_KESTRALINE_SERVER_VERSION", &s.serverVersion, true) != HOST_SUCCESS)
        s.serverVersion.clear();
    if (hostCfg_getVariable("_KESTRALINE_CLIENT_VERSION", &s.clientVersion, true) != HOST_SUCCESS)
        s.clientVersion.clear();
    if (serverConfigFiles_clientConfigPath(&s.configFile) != HOST_SUCCESS) s.configFile.clear();
    return s;
}

std::vector<std::string> serverClientSettings_lines(const SERVERCLIENTSETTINGS& s, bool serverOnly) {
    // Empty values are shown as "(not defined)".
    auto shown = [](const std::string& value) { return value.empty() ? std::string(NOT_DEFINED) : value; };
    // The server-only listing is just the server folder and version. The full one puts the client
    // folder before them and adds the client version, the configuration file and both toggles.
    std::vector<std::string> lines = {"Server folder: " + shown(s.serverDir),
                                      "Server version: " + shown(s.serverVersion)};
    if (serverOnly) return lines;
    lines.insert(lines.begin(), "Client folder: " + shown(s.clientDir));
    lines.push_back("Client version: " + shown(s.clientVersion));
    lines.push_back("Client configuration file: " + shown(s.configFile));
    lines.push_back(std::string("Check for server updates: ") + onOff(s.checkServerUpdates));
    lines.push_back(std::string("Check for client updates: ") + onOff(s.checkClientUpdates));
    return lines;
}

int serverClientSettings_checkClientFolder(const std::string& folder, std::string* problem) {
    // No folder, a folder with a line break, or a path that is not a folder sets a warning in
    // problem and returns HOST_ERROR.
    if (folder.empty()) {
        *problem = "WARNING: No Kestraline client folder was given.";
        return HOST_ERROR;
    }
    if (hasLineBreak(folder) || !hostFile_isFolder(folder)) {
        *problem = "WARNING: The Kestraline client folder:\n '" + folder + "'\ndoes not exist or cannot be reached.";
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// Besides existing as a folder, the server folder must show a version of its own for the platform,
// which is written to version.
int serverClientSettings_checkServerFolder(const std::string& folder, const std::string& platform,
                                           std::string* version, std::string* problem) {
    if (folder.empty()) {
        *problem = "WARNING: No Kestraline server folder was given.";
        return HOST_ERROR;
    }
    if (hasLineBreak(folder) || !hostFile_isFolder(folder)) {
        *problem = "WARNING: The Kestraline server folder:\n '" + folder + "'\ndoes not exist or cannot be reached.";
        return HOST_ERROR;
    }
    // The folder's own version, not the one in force: a folder is a server by what it holds.
    if (serverConfigClientCheck_versionInFolder(folder, platform, version) != HOST_SUCCESS) {
        *problem = "WARNING: The folder:\n '" + folder +
                   "'\nis not a Kestraline server folder: it has no 'Config/Version.cfg' and no version folder "
                   "in 'bin/" + platform + "/'.";
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

int serverClientSettings_change(ServerClientSettingsForm which, const std::string& formId) {
    const SERVERCLIENTSETTINGS now = serverClientSettings_read();
    // The platform must be one plain name: not empty, not "." or "..", and free of '/'. It names
    // the file "Config/<platform>.cfg" that is written below and the folder "bin/<platform>/" that
    // is looked into.
    if (now.platform.empty() || now.platform.find('/') != std::string::npos || now.platform == "." ||
        now.platform == "..") {
        refuse("serverSettings.noPlatform",
               "WARNING: The configuration variable 'KESTRALINE_CURRENT_PLATFORM' has not been set correctly.\n\n"
               "The Kestraline client cannot be configured.");
        return HOST_ERROR;
    }
    // Both offers both folders, Client only the client folder, and Server only the server folder.
    const bool offerClient = which != ServerClientSettingsForm::Server;
    const bool offerServer = which != ServerClientSettingsForm::Client;
    // An unset client folder is shown as the default folder's text, so leaving the field as shown
    // keeps the default.
    const std::string clientShown = now.clientDir.empty() ? SERVERCONFIG_DEFAULT_CLIENT_DIR_TEXT : now.clientDir;

    HostUiForm form;
    form.id = formId;
    form.title = "Kestraline Client Configuration";
    form.text = which == ServerClientSettingsForm::Both
                    ? "Enter the folder of the Kestraline server installation and where the program files are "
                      "kept on this computer."
                : offerClient ? "Enter where the Kestraline program files are kept on this computer."
                              : "Enter the folder of the Kestraline server installation.";
    // Field values are texts; toggles carry "1" or "0".
    if (offerClient) form.fields.push_back({"clientDir", "Client folder", HostUiFieldType::Text, clientShown, {}});
    if (offerServer) form.fields.push_back({"serverDir", "Server folder", HostUiFieldType::Text, now.serverDir, {}});
    // The update toggles are offered only on the form with both folders; otherwise the current
    // values are kept.
    if (which == ServerClientSettingsForm::Both) {
        form.fields.push_back({"checkServerUpdates", "Check for server updates", HostUiFieldType::Toggle,
                               now.checkServerUpdates ? "1" : "0", {}});
        form.fields.push_back({"checkClientUpdates", "Check for client updates", HostUiFieldType::Toggle,
                               now.checkClientUpdates ? "1" : "0", {}});
    }
    // Any answer other than OK leaves everything as it was and counts as success.
    if (hostUi_form(form) != HostUiButton::OK) {
        hostMsg_status("Kestraline client settings left unchanged");
        return HOST_SUCCESS;
    }

    SERVERCONFIG_CLIENTFILE file;
    // A client folder that was not offered stands as shown, so an unset one goes on as the
    // default.
    std::string client = offerClient ? hostCfgFile_normalizePath(hostUi_formField(form, "clientDir")->value)
                                     : clientShown;
    // The default is chosen only by the exact default text. It is expanded here for checking and
    // for the file's path, while the file itself records an empty client folder with the default
    // flag set.
    file.defaultClientDir = client == SERVERCONFIG_DEFAULT_CLIENT_DIR_TEXT;
    std::string clientRoot = client;
    if (file.defaultClientDir) {
        std::string why;
        if (hostCfg_expand(SERVERCONFIG_DEFAULT_CLIENT_DIR_TEXT, &clientRoot, &why) != HOST_SUCCESS) {
            refuse("serverSettings.invalid",
                   "WARNING: The default Kestraline client folder cannot be expanded:\n" + why);
            return HOST_ERROR;
        }
    }
    // The trailing separator lets the configuration path be built by appending "Config/".
    clientRoot = typedFolder(clientRoot);
    file.clientDir = file.defaultClientDir ? std::string() : clientRoot;
    // A server folder that was not offered keeps its current value, but it is still checked below.
    file.serverDir = offerServer ? typedFolder(hostUi_formField(form, "serverDir")->value) : now.serverDir;
    file.checkServerUpdates = now.checkServerUpdates;
    file.checkClientUpdates = now.checkClientUpdates;
    if (which == ServerClientSettingsForm::Both) {
        file.checkServerUpdates = hostUi_formField(form, "checkServerUpdates")->value == "1";
        file.checkClientUpdates = hostUi_formField(form, "checkClientUpdates")->value == "1";
    }

    std::string problem, folderVersion;
    // A folder that was not offered is not held against the change (the file's folder is made).
    if ((offerClient && serverClientSettings_checkClientFolder(clientRoot, &problem) != HOST_SUCCESS) ||
        serverClientSettings_checkServerFolder(file.serverDir, now.platform, &folderVersion, &problem) !=
            HOST_SUCCESS) {
        // The problem with either folder is shown with a note that nothing was changed.
        refuse("serverSettings.invalid", problem + "\n\nThe Kestraline client settings were not changed.");
        return HOST_ERROR;
    }
    // Without the permission of the client configuration the workstation never updates itself.
    if (!serverSetup_clientUpdatePermission()) file.checkClientUpdates = false;

    // With the client root "/opt/k/" and the platform "linux", the file is
    // "/opt/k/Config/linux.cfg".
    const std::string path = clientRoot + "Config/" + now.platform + ".cfg";
    // Nothing is written when every value equals the current one, the path is the configured one
    // and the file exists. A missing file is written even when the values are unchanged.
    if (clientRoot == now.clientDir && file.serverDir == now.serverDir &&
        file.checkServerUpdates == now.checkServerUpdates && file.checkClientUpdates == now.checkClientUpdates &&
        path == now.configFile && hostFile_isRegular(path)) {
        hostMsg_status("Kestraline client settings unchanged");
        return HOST_SUCCESS;
    }

    // Another server runs the version it holds; the same server keeps the version in force.
    file.serverVersion = file.serverDir == now.serverDir && !now.serverVersion.empty() ? now.serverVersion
                                                                                        : folderVersion;
    // A client version already in force is kept; without one, the client takes the server version
    // just chosen.
    file.clientVersion = now.clientVersion.empty() ? file.serverVersion : now.clientVersion;
    // The banner of this program's version goes into the file.
    file.versionBanner = MAIN_VERSION_BANNER;
    std::string error;
    // A write failure is refused with the writer's error, and nothing is logged as written.
    if (serverConfigFiles_installClientConfig(path, file, &error) != HOST_SUCCESS) {
        refuse("serverSettings.writeFailed",
               "WARNING: The client configuration file:\n '" + path + "'\ncould not be written:\n" + error);
        return HOST_ERROR;
    }
    // Success is logged with the file and both folders, then shown with a reminder that a restart
    // is needed.
    serverNotice_log(0, "Client configuration file written to '%s' (client folder '%s', server folder '%s')",
                     path.c_str(), clientRoot.c_str(), file.serverDir.c_str());
    serverNotice_message("serverSettings.written",
                         "The Kestraline client settings were written to:\n '" + path +
                             "'\n\nRestart Kestraline for the new folders to take effect.",
                         ServerNoticeBox::Information, true);
    return HOST_SUCCESS;
}

void cmd_kestraline_settings_client(const std::string&) {
    if (!mayConfigure()) return;
    // The client command lists every setting and then offers the full form; the server command
    // lists only the server lines and offers the server folder.
    print(serverClientSettings_lines(serverClientSettings_read(), false));
    serverClientSettings_change(ServerClientSettingsForm::Both, "serverSettings.client");
}

void cmd_kestraline_settings_server(const std::string&) {
    if (!mayConfigure()) return;
    print(serverClientSettings_lines(serverClientSettings_read(), true));
    serverClientSettings_change(ServerClientSettingsForm::Server, "serverSettings.server");
}

// The browse commands open their one-folder form without a listing.
void cmd_kestraline_settings_browseclient(const std::string&) {
    if (!mayConfigure()) return;
    serverClientSettings_change(ServerClientSettingsForm::Client, "serverSettings.browseClient");
}

void cmd_kestraline_settings_browseserver(const std::string&) {
    if (!mayConfigure()) return;
    serverClientSettings_change(ServerClientSettingsForm::Server, "serverSettings.browseServer");
}

namespace {

// The client configuration file, when it exists; otherwise the user is told.
bool existingConfigFile(std::string* path) {
    // An empty path means the variables it is built from are missing. A path with no regular file
    // behind it is refused with its own message.
    const SERVERCLIENTSETTINGS s = serverClientSettings_read();
    if (s.configFile.empty()) {
        refuse("serverSettings.noConfigFile",
               "WARNING: The Kestraline client is not configured: 'KESTRALINE_CLIENT_DIR' or "
               "'KESTRALINE_CURRENT_PLATFORM' is not defined.");
        return false;
    }
    if (!hostFile_isRegular(s.configFile)) {
        refuse("serverSettings.noConfigFile",
               "WARNING: The client configuration file:\n '" + s.configFile + "'\ndoes not exist.");
        return false;
    }
    *path = s.configFile;
    return true;
}

}  // namespace

void cmd_kestraline_settings_clientcfg(const std::string&) {
    if (!mayConfigure()) return;
    std::string path, bytes, error;
    if (!existingConfigFile(&path)) return;
    if (hostFile_read(path, &bytes, &error) != HOST_SUCCESS) {
        refuse("serverSettings.unreadable", "WARNING: The client configuration file cannot be read:\n" + error);
        return;
    }
    // Prints the path as a header line starting with "#", then the file line by line.
    std::cout << "# " << path << '\n';
    for (const std::string& line : hostText_splitLines(bytes)) std::cout << line << '\n';
    std::cout.flush();
}

void cmd_kestraline_settings_edit_client(const std::string&) {
    if (!mayConfigure()) return;
    std::string path, error;
    if (!existingConfigFile(&path)) return;
    // The file is handed to the system shell to open; edits take effect only after a restart.
    if (hostShell_open(path, &error) != HOST_SUCCESS) {
        refuse("serverSettings.openFailed",
               "WARNING: The client configuration file:\n '" + path + "'\ncould not be opened:\n" + error);
        return;
    }
    hostMsg_status("Opened the client configuration file '" + path +
                   "'; restart Kestraline for changes to take effect");
}

void cmd_kestraline_settings_upgradeclientversion(const std::string&) {
    if (!mayConfigure()) return;
    std::string serverBin;
    // Without a server program folder no update is tried.
    if (!serverSetup_readPath("KESTRALINE_SERVER_BIN_PATH", &serverBin) || serverBin.empty()) {
        refuse("serverSettings.noServerBin",
               "WARNING: The Kestraline server program folder ('KESTRALINE_SERVER_BIN_PATH') is not defined: the "
               "client cannot be updated.");
        return;
    }
    // The notice count taken before the check marks where this check's own lines begin.
    const size_t before = serverNotice_history().size();
    // A check that succeeds reports the files as up to date and asks for a restart.
    if (serverSetup_checkForUpdates(true, nullptr) == HOST_SUCCESS) {
        serverNotice_message("serverSettings.upgraded",
                             "The Kestraline client program files are up to date with the server.\n\nRestart "
                             "Kestraline to run them.",
                             ServerNoticeBox::Information, true);
        return;
    }
    // The check's own last line says why (the lines that open and close log blocks say nothing).
    std::string why = "the server's program files could not be copied.";
    const std::vector<std::string>& said = serverNotice_history();
    // Walks this check's lines from the newest back, skipping lines that begin with "BEGIN " or
    // "END ", and takes the first other line as the reason. If there is none, the default text
    // stands.
    for (size_t i = said.size(); i > before; --i) {
        const std::string& line = said[i - 1];
        if (line.rfind("BEGIN ", 0) == 0 || line.rfind("END ", 0) == 0) continue;
        why = line;
        break;
    }
    serverNotice_message("serverSettings.notUpgraded", "WARNING: The Kestraline client was not updated:\n" + why,
                         ServerNoticeBox::Warning, true);
}
