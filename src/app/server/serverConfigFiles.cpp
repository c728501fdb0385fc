/*
 * Builds the host configuration files as CR LF text and writes them.
 * serverConfigFiles_clientConfigText builds the client configuration file from a
 * SERVERCONFIG_CLIENTFILE, refusing any value with a line break. The write and install functions
 * build on it: install writes the file, defines _KESTRALINE_CLIENT_VERSION at User level, then has
 * the host process the new file, in that order. serverConfigFiles_writeHostInclude writes a
 * conditional include of the server's networked settings file, but only when that file exists.
 * Nothing is kept between calls.
 */
#include "app/server/serverConfigFiles.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/ground/mainNotice.h"
#include "host/hostCfg.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"

namespace {

// Every line written ends with CR LF, including the lines embedded inside longer strings below.
constexpr const char* CRLF = "\r\n";

// Appends each line plus CRLF, so a string holding "\r\n" adds several physical lines in one call.
struct Lines {
    std::string text;
    void line(const std::string& s) {
        text += s;
        text += CRLF;
    }
};

// True for a CR or an LF anywhere, since either would start a new line in a configuration file.
bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Replaces a file by new content (folders created as needed).
int replaceFile(const std::string& path, const std::string& bytes, std::string* error) {
    // A failure to create the folder is not reported here; the result of hostFile_replace decides
    // the outcome.
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    return hostFile_replace(path, bytes, error);
}

// The error_code overload returns false instead of throwing, and folders count as missing.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string serverConfigFiles_localDateTime() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills tm for the local time zone; the format gives abbreviated weekday and
    // month, day, 24-hour time and four-digit year.
    localtime_r(&now, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", &tm);
    return buf;
}

int serverConfigFiles_clientConfigText(const SERVERCONFIG_CLIENTFILE& f, std::string* text,
                                       std::string* error) {
    // clientDir is checked even when defaultClientDir writes the default folder instead of it.
    const std::pair<const char*, const std::string*> values[] = {
        {"client folder", &f.clientDir},         {"server folder", &f.serverDir},
        {"server version", &f.serverVersion},    {"client version", &f.clientVersion},
        {"version banner", &f.versionBanner},    {"date", &f.dateTime}};
    for (const auto& [what, value] : values) {
        if (hasLineBreak(*value)) {
            // The message names the field and quotes its value, and nothing is written to *text.
            if (error) *error = std::string("the ") + what + " '" + *value + "' holds a line break";
            return HOST_ERROR;
        }
    }

    // The header is framed by two rules of 93 '#' characters.
    const std::string rule(93, '#');
    Lines l;
    l.line(rule);
    l.line("#   Kestraline client configuration file.");
    l.line("#" + f.versionBanner);
    // An empty dateTime is replaced by the current local time. The embedded "\r\n#" adds a lone
    // '#' line after the date.
    l.line("#   on " + (f.dateTime.empty() ? serverConfigFiles_localDateTime() : f.dateTime) + "\r\n#");
    l.line("#");
    l.line("#   WARNING: This file should not normally be edited. Changes to the settings in this "
           "file should be done to the included file from the user directory, or through the "
           "'Configure' option on the Login dialog in Kestraline.\r\n#");
    l.line(rule);

    // Each setting is preceded by a blank line and a '#' comment block; the leading "\r\n"
    // produces the blank line.
    l.line("\r\n#\r\n# This sets the install directory of Kestraline Client locally.\r\n#");
    if (f.defaultClientDir)
        l.line(std::string("KESTRALINE_CLIENT_DIR = ") + SERVERCONFIG_DEFAULT_CLIENT_DIR_TEXT);
    else
        l.line("KESTRALINE_CLIENT_DIR = " + f.clientDir);
    l.line("\r\n#\r\n# This sets the install directory of Kestraline Server on the network.\r\n#");
    l.line("KESTRALINE_SERVER_DIR = " + f.serverDir);
    l.line("\r\n#\r\n# This option defines whether to check for new versions of Kestraline located "
           "on the server.\r\n# If this option is ON then administrators who login will be "
           "prompted to upgrade to the newer version. If it is OFF then the administrator will "
           "not be prompted.\r\n#");
    l.line(std::string("KESTRALINE_CHECK_SERVER_UPDATES = ") + (f.checkServerUpdates ? "1" : "0"));
    l.line("\r\n#\r\n# This option defines whether to download the latest version of the software "
           "locally from the server.\r\n# If this option is OFF then a different version of "
           "Kestraline may be used for the local computer.\r\n#");
    l.line(std::string("KESTRALINE_CHECK_CLIENT_UPDATES = ") + (f.checkClientUpdates ? "1" : "0"));
    l.line("\r\n#\r\n# This sets the location of the administration config file.\r\n#");
    // $(...) references are written literally; the host expands them when it reads the file, so
    // later definitions of those variables take effect.
    l.line("_KESTRALINE_CONFIG_FILE = $(KESTRALINE_SERVER_DIR)Config/$(KESTRALINE_CURRENT_PLATFORM).cfg");
    l.line("\r\n#\r\n# This sets the location of the dictionary cache directory.\r\n#");
    l.line("KESTRALINE_CACHE_DIR = $(KESTRALINE_CLIENT_DIR)Cache/$(KESTRALINE_CURRENT_PLATFORM)/");
    l.line("\r\n#\r\n# This defines the output log file used when in batch reporting (MSBATCH) mode.\r\n#");
    l.line("KESTRALINE_LOG_FILE = $(KESTRALINE_CLIENT_DIR)Log Files/General.log");
    l.line("\r\n#\r\n# This defines the output log file directory used in trouble-shooting.\r\n#");
    l.line("KESTRALINE_LOG_FILE_DIR = $(KESTRALINE_CLIENT_DIR)Log Files/");
    l.line("\r\n#\r\n# This sets the location of the resource file for dialog settings\r\n#");
    l.line("KESTRALINE_SETTINGS_DIR = $(KESTRALINE_CLIENT_DIR)Settings Files/$(KESTRALINE_CURRENT_PLATFORM)/");
    l.line("\r\n#\r\n# This sets the location of the 'Kestraline' menu file.\r\n#");
    l.line("KESTRALINE_MENU_FILE = $(KESTRALINE_SERVER_DIR)Menus/$(KESTRALINE_CURRENT_PLATFORM).menu");
    l.line("\r\n#\r\n# Defines the current server version to load. This is overridden by the server "
           "configuration file, and is thus only used to initiate the correct version to load at "
           "startup.");
    l.line("_KESTRALINE_SERVER_VERSION = " + f.serverVersion);
    l.line("\r\n#\r\n# This sets the current version of Kestraline that we are on.\r\n# This version "
           "is used to define the directory name used to locate the executable files.");
    l.line("_KESTRALINE_CLIENT_VERSION = " + f.clientVersion);
    l.line("\r\n#\r\n# This points to the directory containing the executable files locally\r\n#");
    // The extra "\r\n" plus the one added by line() ends the file with an empty line.
    l.line("KESTRALINE_CLIENT_BIN_PATH = $(KESTRALINE_CLIENT_DIR)bin/$(KESTRALINE_CURRENT_PLATFORM)/"
           "$(_KESTRALINE_CLIENT_VERSION)/\r\n");
    // A null text is allowed, which makes the call a validation only.
    if (text) *text = l.text;
    return HOST_SUCCESS;
}

int serverConfigFiles_writeClientConfig(const std::string& path, const SERVERCONFIG_CLIENTFILE& file,
                                        std::string* error) {
    std::string text;
    // Validation comes first, so a value with a line break leaves the existing file untouched.
    if (serverConfigFiles_clientConfigText(file, &text, error) != HOST_SUCCESS) return HOST_ERROR;
    return replaceFile(path, text, error);
}

int serverConfigFiles_installClientConfig(const std::string& path,
                                          const SERVERCONFIG_CLIENTFILE& file, std::string* error) {
    // Each step stops the chain on failure, but earlier steps are not undone: a failed define
    // leaves the new file written.
    if (serverConfigFiles_writeClientConfig(path, file, error) != HOST_SUCCESS) return HOST_ERROR;
    if (hostCfg_defineExt("_KESTRALINE_CLIENT_VERSION", file.clientVersion, HOSTCFG_LEVEL_USER,
                          error) != HOST_SUCCESS)
        return HOST_ERROR;
    return hostCfg_processFile(path, HOSTCFG_LEVEL_USER, error);
}

int serverConfigFiles_clientConfigPath(std::string* path) {
    // The expansion's own error text in why is discarded; callers see only HOST_ERROR, and *path
    // is left unchanged.
    std::string out, why;
    if (!hostCfg_isDefined("KESTRALINE_CLIENT_DIR") || !hostCfg_isDefined("KESTRALINE_CURRENT_PLATFORM"))
        return HOST_ERROR;
    if (hostCfg_expand("$(KESTRALINE_CLIENT_DIR)Config/$(KESTRALINE_CURRENT_PLATFORM).cfg", &out,
                       &why) != HOST_SUCCESS)
        return HOST_ERROR;
    if (path) *path = out;
    return HOST_SUCCESS;
}

std::string serverConfigFiles_networkedConfigPath(const std::string& serverDir,
                                                  const std::string& platform) {
    std::string dir = serverDir;
    // Adds a separator only when missing. For example, "S:/Srv" with platform "X" gives
    // "S:/Srv/Config/Networked_Workspace_Settings_for_X.cfg". An empty serverDir gives a relative
    // "Config/..." path.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir + "Config/Networked_Workspace_Settings_for_" + platform + ".cfg";
}

int serverConfigFiles_writeHostInclude(const std::string& appConfigFile,
                                       const std::string& networkedFile, uint32_t* stepCounter) {
    // A path with a line break would split the %include line, so it is treated like a missing
    // file.
    if (!fileExists(networkedFile) || hasLineBreak(networkedFile)) {
        mainNotice_step(stepCounter,
                        "WARNING: Network configuration file '%s' could not be located. "
                        "Configuration file '%s' is left unchanged",
                        networkedFile.c_str(), appConfigFile.c_str());
        return HOST_ERROR;
    }
    // The folder is written out in full: the include is read precisely when the server folder
    // variable is not defined yet.
    Lines l;
    // The text is a blank line, a comment, a blank line, then the nested %if block with tab
    // indentation.
    l.line("");
    l.line("# Include the template client configuration file located on the server, if it is found.");
    l.line("");
    l.line("%if !defined (KESTRALINE_SERVER_DIR)");
    l.line("\t%if exists (" + networkedFile + ")");
    l.line("\t\t%include " + networkedFile);
    l.line("\t%endif");
    l.line("%endif");
    // The write error is logged here rather than returned; the caller sees only HOST_ERROR.
    std::string error;
    if (replaceFile(appConfigFile, l.text, &error) != HOST_SUCCESS) {
        mainNotice_log(0, "Configuration file '%s' could not be written: %s", appConfigFile.c_str(),
                       error.c_str());
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}
