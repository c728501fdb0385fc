/*
 * Implements the administration and help keyins. Each administration command first checks the
 * Administrator right. It then finds the administrator configuration file, dumps the application's
 * configuration variables in force to a fixed file in the temporary folder, and either passes
 * these paths to the server's preferences editor or queues an OPENFILE keyin for them. The help
 * commands show the version banner, send documents through RUNFROMCACHE (as keyin text or as a
 * queued numbered command), or open the website address with the desktop shell. A failure shows a
 * warning box and ends the command. The file keeps no state of its own; only the prompt toggle
 * writes the shared gSettings.
 */
#include "app/tools/cmdAdministration.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "app/ground/cmdSupport.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostCfg.h"
#include "host/hostFile.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostPath.h"
#include "host/hostShell.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"

namespace fs = std::filesystem;

namespace {

// The application's own variables: its options (_KESTRALINE_...) and its folders and files.
constexpr const char* kOwnVariables = "*KESTRALINE*";

// Shows the missing-privilege message itself, so a caller only has to return when this yields
// false.
bool requireAdministrator() {
    if (usersCurrent_currentUserHasRight(USERS_RIGHT_ADMINISTRATOR)) return true;
    cmdSupport_noPrivilege("Administrator");
    return false;
}

// A configuration text expanded, undefined variables counting as empty.
std::string expand(const std::string& text) {
    std::string out, error;
    // Any expansion failure gives "", which callers read as "not configured"; for example,
    // temporaryFolder then uses its fallback.
    if (hostCfg_expandExt(text, &out, &error, false) != HOST_SUCCESS) return "";
    return out;
}

// Prefers the host's MS_TEMP and falls back to the system temporary directory. A '/' is appended
// when missing so a file name can follow directly, e.g. "/tmp" becomes "/tmp/".
std::string temporaryFolder() {
    std::string dir = expand("$(MS_TEMP)");
    if (dir.empty()) dir = fs::temp_directory_path().string();
    if (dir.back() != '/') dir += '/';
    return dir;
}

// Writes the current configuration to a file of the temporary folder; "" after telling the user
// why it could not be written.
std::string writeCurrentConfiguration() {
    // The name is fixed, so each call overwrites the file the previous call wrote, and the editor
    // and OPENFILE always read this one file.
    std::string path = temporaryFolder() + "Kestraline Current Configuration.cfg";
    std::string error;
    // Only variables matching kOwnVariables are written, not the whole host configuration.
    if (cmdAdministration_writeConfiguration(kOwnVariables, path, &error) != HOST_SUCCESS) {
        cmdSupport_message("administration.writeFailed",
                           "ERROR: The configuration could not be written to '" + path + "':\n" + error,
                           CmdSupportBox::Warning);
        return "";
    }
    return path;
}

// Runs the preferences editor of the server installation with these arguments.
void startPreferences(const std::vector<std::string>& arguments) {
    // The path is written with backslashes and converted, so the check and the run both use
    // forward slashes; with KESTRALINE_SERVER_DIR undefined, only the relative
    // "bin/Preferences.exe" remains.
    std::string program = hostPath_forwardSlashes(expand("$(KESTRALINE_SERVER_DIR)bin\\Preferences.exe"));
    std::error_code ec;
    // Checked first so a missing editor gets a message naming the variable to correct, rather than
    // the shell's general failure.
    if (!fs::is_regular_file(program, ec)) {
        cmdSupport_message("administration.noPreferences",
                           "WARNING: Couldn't find the preferences editor:\n'" + program +
                               "'.\n\nCheck that the workspace configuration variable 'KESTRALINE_SERVER_DIR' "
                               "names the Kestraline server installation.",
                           CmdSupportBox::Warning);
        return;
    }
    // The program comes first in the argument vector, followed by the caller's arguments
    // unchanged.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string why;
    if (hostShell_run(argv, false, nullptr, &why) != HOST_SUCCESS)
        cmdSupport_message("administration.preferencesFailed",
                           "WARNING: The preferences editor could not be started:\n" + why + ".",
                           CmdSupportBox::Warning);
}

// A failed lookup yields "", so the editor then receives a bare "USER:" argument.
std::string settingsFile() {
    std::string path;
    return cmdSupport_settingsFilePath(&path) == HOST_SUCCESS ? path : "";
}

std::string configFileOrWarn() {
    std::string path;
    // Warns and returns "" when no path can be found; every caller stops on an empty result.
    if (cmdAdministration_configFile(&path) == HOST_SUCCESS) return path;
    cmdSupport_message("administration.noConfig",
                       "WARNING: Couldn't find workspace configuration variable: 'KESTRALINE_SERVER_DIR'.\n\n"
                       "Please set this variable to the Kestraline server installation, or set "
                       "'_KESTRALINE_CONFIG_FILE' to the administration file.",
                       CmdSupportBox::Warning);
    return "";
}

// Queues a keyin of the application's own table, with a file path quoted as its argument.
void queueWithPath(std::uint64_t number, const std::string& path) {
    // The quotes keep a path with spaces as one word for a handler that splits on blanks outside
    // quotes, as cmdLaunch_splitArguments does.
    hostKeyin_queueCommand(number, "\"" + path + "\"", false);
}

void sendRunFromCache(const std::string& documentVariableText) {
    // Unlike queueWithPath, this sends the whole keyin as text. The document path is expanded
    // first, so an undefined _KESTRALINE_DOCS_DIR leaves only the bare file name.
    hostKeyin_send("KESTRALINE RUNFROMCACHE \"" + hostPath_forwardSlashes(expand(documentVariableText)) + "\"", false);
}

}  // namespace

int cmdAdministration_writeConfiguration(const std::string& pattern, const std::string& path,
                                         std::string* error) {
    std::string content;
    // Each line takes the expanded value, or the raw value when expansion reported an error; e.g.
    // "$(X)/a" with X = "/b" is written as "NAME = /b/a" plus CR LF. No matches still writes an
    // empty file.
    for (const HostCfgVariable& v : hostCfg_list(pattern))
        content += v.name + " = " + (v.expandError.empty() ? v.expanded : v.value) + "\r\n";
    // A failure leaves the old file as it was.
    std::string why;
    // error is set only on failure; on success it is left untouched.
    if (hostFile_replace(path, content, &why) != HOST_SUCCESS) {
        *error = why;
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

int cmdAdministration_configFile(std::string* path) {
    std::string fallback;
    // The fallback is computed first but used only when _KESTRALINE_CONFIG_FILE is undefined or
    // empty, so a non-empty value of that variable always wins.
    if (hostCfg_isDefined("KESTRALINE_SERVER_DIR"))
        fallback = expand("$(KESTRALINE_SERVER_DIR)Config\\Global Configuration.cfg");
    std::string configured;
    if (hostCfg_getVariable("_KESTRALINE_CONFIG_FILE", &configured, true) == HOST_SUCCESS &&
        !configured.empty()) {
        *path = hostPath_forwardSlashes(configured);
        return HOST_SUCCESS;
    }
    // Reached when KESTRALINE_SERVER_DIR is undefined or its expansion failed.
    if (fallback.empty()) return HOST_ERROR;
    *path = hostPath_forwardSlashes(fallback);
    return HOST_SUCCESS;
}

void cmd_kestraline_administration(const std::string& unparsed) {
    (void)unparsed;
    if (!requireAdministrator()) return;
    static const std::vector<std::string> choices = {
        "Edit the default settings", "Edit the default configuration file",
        "View the current settings", "View the current configuration"};
    // The returned index follows the order of choices; any other result matches no case and does
    // nothing.
    int choice = hostUi_radioChoice("administration.choose", "Kestraline Administration",
                                    "Choose an administration function:", choices, 0, nullptr, nullptr);
    switch (choice) {
        case 0: cmd_kestraline_administration_editdefaultsettings(""); break;
        case 1: cmd_kestraline_administration_editdefaultconfig(""); break;
        case 2: cmd_kestraline_administration_viewcurrentsettings(""); break;
        case 3: cmd_kestraline_administration_viewcurrentconfig(""); break;
        default: break;
    }
}

void cmd_kestraline_administration_editdefaultsettings(const std::string& unparsed) {
    (void)unparsed;
    if (!requireAdministrator()) return;
    // The configuration file is found before the current one is written, so a missing
    // configuration stops the command before anything is written.
    std::string config = configFileOrWarn();
    if (config.empty()) return;
    std::string current = writeCurrentConfiguration();
    if (current.empty()) return;
    // The configuration file is passed twice: as the file to edit and as the DEFAULT reference.
    startPreferences({config, "DEFAULT:" + config, "CURRENT:" + current, "USER:" + settingsFile()});
}

void cmd_kestraline_administration_editdefaultconfig(const std::string& unparsed) {
    (void)unparsed;
    if (!requireAdministrator()) return;
    std::string config = configFileOrWarn();
    if (config.empty()) return;
    // Opens the configuration file itself through a queued OPENFILE keyin, not through the
    // preferences editor.
    queueWithPath(CMD_KESTRALINE_OPENFILE, config);
}

void cmd_kestraline_administration_viewcurrentsettings(const std::string& unparsed) {
    (void)unparsed;
    if (!requireAdministrator()) return;
    std::string current = writeCurrentConfiguration();
    if (current.empty()) return;
    // The dumped file is queued for opening before the configuration file is looked up. If that
    // lookup fails, the dump still opens and only the editor is skipped.
    queueWithPath(CMD_KESTRALINE_OPENFILE, current);
    std::string config = configFileOrWarn();
    if (config.empty()) return;
    startPreferences({current, "DEFAULT:" + config, "USER:" + settingsFile()});
}

void cmd_kestraline_administration_viewcurrentconfig(const std::string& unparsed) {
    (void)unparsed;
    if (!requireAdministrator()) return;
    std::string current = writeCurrentConfiguration();
    // Needs no configuration file; only the dumped variables are opened.
    if (!current.empty()) queueWithPath(CMD_KESTRALINE_OPENFILE, current);
}

void cmd_kestraline_administration_prompt_disablecreatenewdisciplinecfg(const std::string& unparsed) {
    if (!requireAdministrator()) return;
    // A reference into the shared settings, so each branch below changes the stored value
    // directly.
    int32_t& disabled = gSettings.prompts.disabled.iCreateNewDisciplineConfig;
    std::string value;
    // Blanks anywhere are dropped and letters lowered, e.g. " On " becomes "on" and sets 1; input
    // of blanks alone counts as empty and flips the value.
    for (char c : unparsed)
        if (c != ' ' && c != '\t') value += hostText_lower(c);
    // Any non-zero stored value counts as on, so a flip leaves 0 or 1.
    if (value.empty())
        disabled = disabled ? 0 : 1;
    else if (value == "1" || value == "on")
        disabled = 1;
    else if (value == "0" || value == "off")
        disabled = 0;
    else
        cmdSupport_message("administration.badToggle",
                           "WARNING: Expected on, off, 1 or 0, not '" + unparsed + "'.", CmdSupportBox::Warning);
}

void cmd_kestraline_administration_help_about(const std::string& unparsed) {
    (void)unparsed;
    // Needs no right; shows the version banner in an information box.
    cmdSupport_message("help.about", MAIN_VERSION_BANNER,
                       CmdSupportBox::Information);
}

void cmd_kestraline_administration_help_manual(const std::string& unparsed) {
    (void)unparsed;
    // The manual and the quick help both go through RUNFROMCACHE, so they open from a cached copy
    // when one can be made.
    sendRunFromCache("$(_KESTRALINE_DOCS_DIR)Kestraline for MicroStation Reference Guide.pdf");
}

void cmd_kestraline_administration_help_quick(const std::string& unparsed) {
    (void)unparsed;
    sendRunFromCache("$(_KESTRALINE_DOCS_DIR)Kestraline for MicroStation Help.chm");
}

void cmd_kestraline_administration_help_releasenotes(const std::string& unparsed) {
    (void)unparsed;
    const char* variable = "_KESTRALINE_README_FILE";
    std::string path;
    // An empty value is treated like an undefined variable.
    if (hostCfg_getVariable(variable, &path, true) != HOST_SUCCESS || path.empty()) {
        cmdSupport_message("help.noReadmeVariable",
                           std::string("WARNING: Couldn't find workspace configuration variable: '") + variable +
                               "'.\n\nPlease set this variable to the Release Notes location, which is usually in "
                               "the 'Docs' directory of the Kestraline install directory.",
                           CmdSupportBox::Warning);
        return;
    }
    // Converted before the check, so the message and the queued keyin show the same path that was
    // tested.
    path = hostPath_forwardSlashes(path);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        cmdSupport_message("help.noReadme",
                           "WARNING: Couldn't find Release Notes in:\n'" + path +
                               "'.\n\nCheck that the file exists and that the workspace configuration variable: '" +
                               variable + "' has been set correctly.",
                           CmdSupportBox::Warning);
        return;
    }
    // Queued as a numbered RUNFROMCACHE command with the path quoted, like the manuals.
    queueWithPath(CMD_KESTRALINE_RUNFROMCACHE, path);
}

void cmd_kestraline_administration_help_website(const std::string& unparsed) {
    (void)unparsed;
    const char* variable = "KESTRALINE_WEBSITE_URL";
    std::string url;
    if (hostCfg_getVariable(variable, &url, true) != HOST_SUCCESS || url.empty()) {
        cmdSupport_message("help.noWebsite",
                           std::string("WARNING: Couldn't find website definition.\n\nCheck that the workspace "
                                       "configuration variable:\n'") +
                               variable + "'\nhas been set to a valid internet URL, eg:\n\n https://www.example.com/",
                           CmdSupportBox::Warning);
        return;
    }
    std::string why;
    // The configured address is handed to the desktop opener as it stands; only a failure to open
    // it is reported.
    if (hostShell_open(url, &why) != HOST_SUCCESS)
        cmdSupport_message("help.websiteFailed", "WARNING: Couldn't open '" + url + "':\n" + why + ".",
                           CmdSupportBox::Warning);
}
