/*
 * Decides whether this workstation's client needs configuring and, if so, builds a client
 * configuration and installs it as the platform's configuration file under the client folder.
 * serverConfig_checkForClientInstall checks the client and server folder variables; when something
 * is missing it may ask the user and then calls serverConfigClientCheck_configureClient. That
 * function reads the platform and the current settings, and either validates them silently or
 * loops on a form until they validate. It then finds the server version from the variable, the
 * server's version file, or the highest version folder of its program files. Finally it writes the
 * file through serverConfigFiles_installClientConfig and, only after that write succeeds, stores
 * the update permission.
 */
#include "app/server/serverConfigClientCheck.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/ground/mainState.h"
#include "app/server/serverConfig.h"
#include "app/server/serverConfigFiles.h"
#include "app/server/serverNotice.h"
#include "app/server/serverSetup.h"
#include "host/hostCfg.h"
#include "host/hostCfgFile.h"
#include "host/hostFile.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* NOT_CONFIGURED_QUESTION =
    "Kestraline client has not been configured for this installation of MicroStation.\nDo it now?";

// A folder containing either CR or LF is refused by validate.
bool hasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// The version the server's version file sets, read without processing the file.
bool versionFromFile(const std::string& path, std::string* version) {
    // Binary mode keeps any CR; it is stripped by hand below, so both line endings parse the same.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line, found;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        HostCfgLine parsed = hostCfgFile_parseLine(line);
        // Each matching definition with '=' or ':' overwrites found, so the last one in the file
        // wins. Other operators are ignored.
        if (parsed.kind == HostCfgLineKind::Definition && parsed.name == "_KESTRALINE_SERVER_VERSION" &&
            (parsed.op == '=' || parsed.op == ':'))
            found = parsed.value;
    }
    std::string expanded, why;
    // The value is expanded without processing the file. An empty value, or one that fails to
    // expand, means no version.
    if (found.empty() || hostCfg_expandExt(found, &expanded, &why, false) != HOST_SUCCESS) return false;
    // The expanded text must also parse as a version; the parsed parts are not wanted, hence
    // nullptr.
    if (!serverSetup_parseVersion(expanded, nullptr)) return false;
    *version = expanded;
    return true;
}

// Checks the folders and options of a configuration; *problem says what is wrong.
bool validate(const SERVERCONFIG_CLIENTFILE& file, std::string* problem) {
    // The checks run in order: server folder given, server folder reachable, then client folder.
    // The first failure is the message shown.
    if (file.serverDir.empty()) {
        *problem = "WARNING: No Kestraline server folder was given.";
        return false;
    }
    if (hasLineBreak(file.serverDir) || !hostFile_isFolder(file.serverDir)) {
        *problem = "WARNING: The Kestraline server folder:\n '" + file.serverDir +
                   "'\ndoes not exist or cannot be reached.";
        return false;
    }
    // The client folder is checked only for being non-empty and on one line, not for existing; a
    // default client folder skips the check.
    if (!file.defaultClientDir && (file.clientDir.empty() || hasLineBreak(file.clientDir))) {
        *problem = "WARNING: The Kestraline client folder:\n '" + file.clientDir + "'\nis not valid.";
        return false;
    }
    return true;
}

}  // namespace

int serverConfigClientCheck_findServerVersion(const std::string& serverDir, const std::string& platform,
                                   std::string* version) {
    std::string text;
    // A defined, parsable _KESTRALINE_SERVER_VERSION wins over anything in the folder; only
    // otherwise is serverDir searched.
    if (hostCfg_getVariable("_KESTRALINE_SERVER_VERSION", &text, true) == HOST_SUCCESS &&
        serverSetup_parseVersion(text, nullptr)) {
        *version = text;
        return HOST_SUCCESS;
    }
    return serverConfigClientCheck_versionInFolder(serverDir, platform, version);
}

int serverConfigClientCheck_versionInFolder(const std::string& serverDir, const std::string& platform,
                                            std::string* version) {
    const std::string dir = hostPath_withTrailingSeparator(serverDir);
    // Looks first at the version file under Config, then, if a platform is known, at the highest
    // version name in bin/<platform>. For example, "S:/kl" with "x64" tries
    // "S:/kl/Config/Version.cfg", then "S:/kl/bin/x64".
    if (versionFromFile(dir + "Config/Version.cfg", version)) return HOST_SUCCESS;
    if (!platform.empty() &&
        serverSetup_getHighestVersionName(version, dir + "bin/" + platform) == HOST_SUCCESS)
        return HOST_SUCCESS;
    return HOST_ERROR;
}

int serverConfigClientCheck_configureClient(const std::string& knownServerDir, bool quiet,
                                 uint32_t* stepCounter) {
    std::string platform;
    // The platform becomes part of the configuration file's path. An empty name, a name with '/',
    // and "." or ".." are therefore refused.
    if (!serverSetup_readPath("KESTRALINE_CURRENT_PLATFORM", &platform) || platform.empty() ||
        platform.find('/') != std::string::npos || platform == "." || platform == "..") {
        serverNotice_step(stepCounter, 0, "WARNING: KESTRALINE_CURRENT_PLATFORM is not defined correctly");
        serverNotice_message("serverConfig.noPlatform",
                             "WARNING: The configuration variable 'KESTRALINE_CURRENT_PLATFORM' has "
                             "not been set correctly.\n\nThe Kestraline client cannot be configured.",
                             ServerNoticeBox::Warning, true);
        return HOST_ERROR;
    }

    SERVERCONFIG_CLIENTFILE file;
    std::string clientDir;
    // An undefined or empty KESTRALINE_CLIENT_DIR selects the default client folder, which is kept
    // as a flag rather than a path.
    if (serverSetup_readPath("KESTRALINE_CLIENT_DIR", &clientDir) && !clientDir.empty()) {
        file.clientDir = hostPath_withTrailingSeparator(clientDir);
    } else {
        file.defaultClientDir = true;
    }
    // knownServerDir is empty when no server folder is defined. Quiet mode then refuses it in
    // validate, while the form lets the user type one.
    file.serverDir = hostPath_withTrailingSeparator(hostCfgFile_normalizePath(knownServerDir));
    file.checkServerUpdates = serverSetup_readToggle("KESTRALINE_CHECK_SERVER_UPDATES", true);
    file.checkClientUpdates = serverSetup_readToggle("KESTRALINE_CHECK_CLIENT_UPDATES", true);
    // The permission is read up front so the form can show it and the end of the function can
    // store it.
    bool allowClientUpdates = serverSetup_clientUpdatePermission();

    std::string problem;
    // In quiet mode the folders come from existing variables and are validated without asking the
    // user.
    if (quiet) {
        if (!validate(file, &problem)) {
            serverNotice_step(stepCounter, 0, "%s", problem.c_str());
            serverNotice_message("serverConfig.invalid", problem, ServerNoticeBox::Warning, true);
            return HOST_ERROR;
        }
    } else {
        HostUiForm form;
        form.id = "serverConfig.client";
        form.title = "Kestraline Client Configuration";
        form.text = "Enter the folder of the Kestraline server installation and where the program "
                    "files are kept on this computer.";
        // The default client folder shows as SERVERCONFIG_DEFAULT_CLIENT_DIR_TEXT. Toggles carry
        // "1" or "0", which are read back the same way below.
        form.fields = {
            {"clientDir", "Client folder", HostUiFieldType::Text,
             file.defaultClientDir ? std::string(SERVERCONFIG_DEFAULT_CLIENT_DIR_TEXT) : file.clientDir, {}},
            {"serverDir", "Server folder", HostUiFieldType::Text, file.serverDir, {}},
            {"checkServerUpdates", "Check for server updates", HostUiFieldType::Toggle,
             file.checkServerUpdates ? "1" : "0", {}},
            {"checkClientUpdates", "Check for client updates", HostUiFieldType::Toggle,
             file.checkClientUpdates ? "1" : "0", {}},
            {"allowClientUpdates", "Allow client updates", HostUiFieldType::Toggle,
             allowClientUpdates ? "1" : "0", {}},
        };
        for (;;) {
            if (hostUi_form(form) != HostUiButton::OK) {
                serverNotice_step(stepCounter, 0, "Client configuration cancelled by the user");
                return HOST_ERROR;
            }
            // answered is false only when the most recent history entry is marked defaulted; an
            // empty history counts as answered.
            bool answered = hostUi_history().empty() || !hostUi_history().back().defaulted;
            std::string client = hostCfgFile_normalizePath(hostUi_formField(form, "clientDir")->value);
            // A cleared client field and the unchanged default text both select the default
            // folder, leaving clientDir empty.
            file.defaultClientDir = client.empty() || client == SERVERCONFIG_DEFAULT_CLIENT_DIR_TEXT;
            file.clientDir = file.defaultClientDir ? std::string() : hostPath_withTrailingSeparator(client);
            file.serverDir =
                hostPath_withTrailingSeparator(hostCfgFile_normalizePath(hostUi_formField(form, "serverDir")->value));
            file.checkServerUpdates = hostUi_formField(form, "checkServerUpdates")->value == "1";
            file.checkClientUpdates = hostUi_formField(form, "checkClientUpdates")->value == "1";
            allowClientUpdates = hostUi_formField(form, "allowClientUpdates")->value == "1";
            if (validate(file, &problem)) break;
            serverNotice_step(stepCounter, 0, "%s", problem.c_str());
            serverNotice_message("serverConfig.invalid", problem, ServerNoticeBox::Warning, true);
            // Nobody is there to correct it: asking again would only repeat the same answer.
            if (!answered) return HOST_ERROR;
        }
    }
    // Without the permission the workstation never takes program files from the server by itself.
    if (!allowClientUpdates) file.checkClientUpdates = false;

    // Both modes reach this point with a validated file. A server folder without a findable
    // version stops here, before anything is written.
    if (serverConfigClientCheck_findServerVersion(file.serverDir, platform, &file.serverVersion) != HOST_SUCCESS) {
        problem = "WARNING: No version of Kestraline could be found in the server folder:\n '" +
                  file.serverDir + "'\n\nThe Kestraline client cannot be configured.";
        serverNotice_step(stepCounter, 0, "%s", problem.c_str());
        serverNotice_message("serverConfig.noVersion", problem, ServerNoticeBox::Warning, true);
        return HOST_ERROR;
    }
    // A freshly configured client is recorded at the server's version.
    file.clientVersion = file.serverVersion;
    file.versionBanner = MAIN_VERSION_BANNER;

    std::string clientRoot = file.clientDir;
    // The default folder text is expanded only to find where to write; the file itself keeps
    // defaultClientDir set.
    if (file.defaultClientDir) {
        std::string why;
        if (hostCfg_expand(SERVERCONFIG_DEFAULT_CLIENT_DIR_TEXT, &clientRoot, &why) != HOST_SUCCESS) {
            serverNotice_step(stepCounter, 0, "WARNING: The default client folder cannot be expanded: %s",
                              why.c_str());
            return HOST_ERROR;
        }
        clientRoot = hostPath_withTrailingSeparator(hostCfgFile_normalizePath(clientRoot));
    }
    // For example, clientRoot "C:/KL/" and platform "x64" give "C:/KL/Config/x64.cfg".
    const std::string path = clientRoot + "Config/" + platform + ".cfg";
    std::string error;
    if (serverConfigFiles_installClientConfig(path, file, &error) != HOST_SUCCESS) {
        serverNotice_step(stepCounter, 0, "WARNING: Client configuration file '%s' could not be written: %s",
                          path.c_str(), error.c_str());
        serverNotice_message("serverConfig.writeFailed",
                             "WARNING: The client configuration file:\n '" + path +
                                 "'\ncould not be written:\n" + error,
                             ServerNoticeBox::Warning, true);
        return HOST_ERROR;
    }
    // The permission is stored only after the file is in place, so a refused or failed write
    // leaves it unchanged.
    serverSetup_setClientUpdatePermission(allowClientUpdates);
    serverNotice_step(stepCounter, 0, "Client configuration file written to '%s' for version %s",
                      path.c_str(), file.serverVersion.c_str());
    // A code apart from HOST_SUCCESS, so the caller can tell a newly written configuration from
    // one that needed nothing.
    return SERVERCONFIG_CLIENT_WRITTEN;
}

int serverConfig_checkForClientInstall(uint32_t* stepCounter) {
    // Both folders must be defined, and all three paths below must read as non-empty, for the
    // configuration to count as done.
    const bool haveClientDir = hostCfg_isDefined("KESTRALINE_CLIENT_DIR");
    const bool haveServerDir = hostCfg_isDefined("KESTRALINE_SERVER_DIR");
    if (haveClientDir && haveServerDir) {
        std::string clientDir, serverDir, clientBin;
        bool haveAll = serverSetup_readPath("KESTRALINE_CLIENT_DIR", &clientDir) &&
                       serverSetup_readPath("KESTRALINE_SERVER_DIR", &serverDir) &&
                       serverSetup_readPath("KESTRALINE_CLIENT_BIN_PATH", &clientBin) &&
                       !clientDir.empty() && !serverDir.empty() && !clientBin.empty();
        if (haveAll) {
            std::string serverVersion, clientVersion;
            // Return codes are ignored because the versions are only echoed; an undefined one
            // prints empty.
            hostCfg_getVariable("_KESTRALINE_SERVER_VERSION", &serverVersion, true);
            hostCfg_getVariable("_KESTRALINE_CLIENT_VERSION", &clientVersion, true);
            const std::pair<const char*, const std::string*> lines[] = {
                {"_KESTRALINE_SERVER_VERSION", &serverVersion},
                {"_KESTRALINE_CLIENT_VERSION", &clientVersion},
                {"KESTRALINE_CLIENT_DIR", &clientDir},
                {"KESTRALINE_SERVER_DIR", &serverDir},
                {"KESTRALINE_CLIENT_BIN_PATH", &clientBin}};
            for (const auto& [name, value] : lines)
                serverNotice_step(stepCounter, 0, "*** %s = %s", name, value->c_str());
            serverNotice_step(stepCounter, 0, "*** No reconfiguration required");
            return HOST_SUCCESS;
        }
    }

    std::string serverDir;
    // knownServer selects quiet mode: with a defined, readable server folder, the client is
    // configured from the variables without the form.
    const bool knownServer = haveServerDir && serverSetup_readPath("KESTRALINE_SERVER_DIR", &serverDir) &&
                             !serverDir.empty();
    // The question is asked when no server folder is defined, or when the toggle asks for it even
    // with one. Declining returns HOST_ERROR with nothing written.
    if (!haveServerDir || serverSetup_readToggle("_KESTRALINE_SERVER_SHOWMSG_NOCLIENT", false)) {
        if (!serverNotice_question("serverConfig.noClient", NOT_CONFIGURED_QUESTION, true)) {
            serverNotice_step(stepCounter, 0, "User declined to configure the Kestraline client");
            return HOST_ERROR;
        }
    }
    // serverDir is empty when no server folder is known, so the form then starts with a blank
    // server folder.
    return serverConfigClientCheck_configureClient(serverDir, knownServer, stepCounter);
}
