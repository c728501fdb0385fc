/*
 * Runs the Help menu's technical-support tools. The keyin first offers a choice between the
 * support web page and a form of diagnostic tools; the ticked tools then run in form order, the
 * configuration export before the logging options. The export is either queued under the command
 * number held in gExportCommandNumber or run directly. The logging options raise or lower the
 * level kept by comLog, and clearing the logs walks the log folder while sparing the general log
 * comLog still has open.
 */
#include "app/tools/supportOptions.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/tools/cmdAdministration.h"
#include "host/hostCfg.h"
#include "host/hostKeyinQueue.h"
#include "host/hostMsg.h"
#include "host/hostShell.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"

namespace fs = std::filesystem;

namespace {

// Stays 0 until supportOptions_setExportCommandNumber is called; runConfigurationTool reads it to
// decide between queueing the export and running it.
uint64_t gExportCommandNumber = 0;

constexpr const char* LOGGING_TITLE = "Logging Options";
constexpr const char* CONFIG_FILTER_PROMPT =
    "Enter a filter string to restrict results to a matching set of configuration variables "
    "(supporting wildcards '*' and '?'), or leave blank to show all current MicroStation "
    "configuration variables.";
// The program's own variables: those of the options (_KESTRALINE_...) and of its folders.
constexpr const char* CONFIG_FILTER_DEFAULT = "*KESTRALINE*";

// Cancelling the filter prompt ends the tool. On the direct path an empty filter is passed on as
// given, and supportOptions_exportConfiguration turns it into "*".
void runConfigurationTool() {
    std::string filter;
    if (hostUi_textPromptExt("config.filter", "Kestraline Configuration", CONFIG_FILTER_PROMPT,
                             "Filter:", CONFIG_FILTER_DEFAULT, &filter) != HOST_SUCCESS)
        return;
    // With a command number set, the export is queued as that command with the filter as its
    // argument instead of running here.
    if (gExportCommandNumber != 0)
        hostKeyin_queueCommand(gExportCommandNumber, filter, false);
    else
        supportOptions_exportConfiguration(filter);
}

void showSupportWebsite() {
    std::string url;
    // A missing variable and an empty one are treated alike: the user gets a warning and nothing
    // is opened.
    if (hostCfg_getVariable("_KESTRALINE_TECHSUPPORT_URL", &url, true) != HOST_SUCCESS || url.empty()) {
        errorMsg_logMessage("WARNING: No technical support web address is configured "
                            "(_KESTRALINE_TECHSUPPORT_URL).",
                            ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return;
    }
    // Opened with the desktop's program for addresses: the configured text is never run itself.
    std::string error;
    if (hostShell_open(url, &error) != HOST_SUCCESS)
        errorMsg_logMessage("WARNING: Couldn't open the technical support web address:\n'" + url + "'\n\n" + error,
                            ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
}

}  // namespace

void supportOptions_setExportCommandNumber(uint64_t number) { gExportCommandNumber = number; }

const char* supportOptions_levelName(int level) {
    if (level >= 2) return "High";
    return level == 1 ? "Medium" : "Low";
}

void cmd_kestraline_administration_help_techsupport(const std::string&) {
    // Choice 0 is the first option (the tools) and 1 the second (the web page). Any other result
    // ends the keyin with nothing done.
    int choice = hostUi_radioChoice("support.options", "Technical Support Options", "",
                                    {"Open the Advanced Support Options tool",
                                     "View the website for Kestraline Technical Support"},
                                    0, nullptr, nullptr);
    if (choice == 1) {
        showSupportWebsite();
        return;
    }
    if (choice != 0) return;

    HostUiForm form;
    form.id = "support.tools";
    form.title = "Technical Support Options";
    form.text = "Choose one or more of the diagnostic tools below:";
    form.fields = {
        {"configuration", "Show active MicroStation configuration variable values", HostUiFieldType::Toggle, "0", {}},
        {"logging", "View the Advanced Logging Options", HostUiFieldType::Toggle, "0", {}},
    };
    // A ticked toggle reads as the text "1". Both tools can run in one pass, the configuration
    // tool first.
    if (hostUi_form(form) != HostUiButton::OK) return;
    if (hostUi_formField(form, "configuration")->value == "1") runConfigurationTool();
    if (hostUi_formField(form, "logging")->value == "1") supportOptions_loggingOptions();
}

int supportOptions_exportConfiguration(const std::string& filter, std::string* pathOut) {
    std::string path;
    if (hostUi_filePicker("config.export", "Export Current Configuration",
                          "*.cfg,Configuration File [*.cfg]", "", true, &path) != HOST_SUCCESS)
        return HOST_ERROR;
    std::string why;
    // An empty filter becomes "*", so the export then lists every variable.
    if (cmdAdministration_writeConfiguration(filter.empty() ? "*" : filter, path, &why) != HOST_SUCCESS) {
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: The configuration could not be written to '%s'.", path.c_str());
        return HOST_ERROR;
    }
    // *pathOut is set only after the file was written; a cancel or a failed write leaves it
    // unchanged.
    if (pathOut) *pathOut = path;
    hostMsg_status("Configuration exported to '" + path + "'");
    std::string error;
    // If opening the written file fails, the error is shown but the export still returns
    // HOST_SUCCESS.
    if (hostShell_open(path, &error) != HOST_SUCCESS) hostMsg_error(error);
    return HOST_SUCCESS;
}

int supportOptions_clearLogFiles(int* deleted) {
    // Reset first so the count is 0 on every path, including a folder that cannot be listed.
    if (deleted) *deleted = 0;
    std::error_code ec;
    fs::path folder = comLog_getDir();
    fs::directory_iterator it(folder, ec);
    if (ec) return HOST_ERROR;
    // The error-message log reopens with the next message; the general log is kept while a
    // block is writing to it.
    errorMsg_closeLog();
    // Empty when the general log is closed, which turns off the skip below so that every regular
    // file can be deleted.
    std::string openLog = comLog_isOpen() ? comLog_getPath() : "";
    int status = HOST_SUCCESS;
    for (const fs::directory_entry& entry : it) {
        // Folders and other entries that are not regular files are left alone.
        if (!entry.is_regular_file(ec)) continue;
        if (!openLog.empty() && fs::equivalent(entry.path(), openLog, ec)) continue;
        // One error_code serves every call in the loop. Any step that leaves it set marks the
        // result HOST_ERROR, and the walk carries on with the next file.
        if (fs::remove(entry.path(), ec) && deleted) ++*deleted;
        if (ec) status = HOST_ERROR;
    }
    return status;
}

void supportOptions_loggingOptions() {
    // Level 2 or above is High. From there the tool only offers to go back down, never further up.
    int level = comLog_getLevel();
    if (level >= 2) {
        int configured = 0;
        // A configured level that cannot be read counts as 0 (Low).
        if (comLog_readConfiguredLevel(&configured) != HOST_SUCCESS) configured = 0;
        // When the configuration itself asks for High there is nothing to lower to, so the user is
        // only told and nothing changes.
        if (configured >= 2) {
            errorMsg_logMessageTitled(
                "support.loggingFixed", LOGGING_TITLE,
                "The logging level is set to the highest allowed value by the configuration "
                "variable _KESTRALINE_LOG_FILE_DEBUGLEVEL, and cannot be changed here.",
                ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
            return;
        }
        std::string question = std::string("The logging level is currently set to the highest allowed "
                                           "value.\n\nDo you wish to lower the current logging level "
                                           "back to the current default value of ") +
                               supportOptions_levelName(configured) + "?";
        if (errorMsg_logMessageTitled("support.loggingLower", LOGGING_TITLE, question,
                                      ErrorMsgBox::OKCancel, ERRORMSG_ICON_QUESTION, true) ==
            ERRORMSG_RESULT_OK) {
            // The temporary level is dropped and the configured one applied, so the level follows
            // the configuration again.
            comLog_clearTemporaryLevel();
            comLog_setLevel(configured);
        }
        return;
    }

    HostUiForm form;
    form.id = "support.logging";
    form.title = LOGGING_TITLE;
    form.text = std::string("In order to diagnose problems with specific datasets, Kestraline can "
                            "temporarily increase the amount of logging information written to "
                            "its log files.\n\nCurrent logging level: ") +
                supportOptions_levelName(level) +
                "\nProposed temporary logging level: High\n\nDo you wish to increase the logging "
                "level temporarily now?";
    form.fields = {{"clear", "Clear all current log files", HostUiFieldType::Toggle, "0", {}},
                   {"explore", "Open Windows Explorer to the current logging directory", HostUiFieldType::Toggle, "0", {}}};
    // Cancelling the form leaves the level as it was and runs neither of the ticked options.
    if (hostUi_form(form) != HostUiButton::OK) return;

    // The level is raised before the optional clearing and the folder view run.
    comLog_setTemporaryLevel(2);
    std::string done = "The logging level will reset to the default level when Kestraline is "
                       "restarted, or when the Advanced Logging Options tool is revisited.";
    errorMsg_logMessageTitled("support.loggingRaised", LOGGING_TITLE, done, ErrorMsgBox::Information,
                              ERRORMSG_ICON_INFORMATION, true);
    if (hostUi_formField(form, "clear")->value == "1") {
        int deleted = 0;
        int status = supportOptions_clearLogFiles(&deleted);
        // The count is reported even when some deletions failed; a warning naming the folder then
        // follows.
        if (deleted > 0) errorMsg_logInfoV("%d log files successfully deleted", deleted);
        if (status != HOST_SUCCESS)
            errorMsg_logMessageV(ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true,
                                 "WARNING: Some files in the log folder '%s' could not be deleted.",
                                 comLog_getDir().c_str());
    }
    if (hostUi_formField(form, "explore")->value == "1") {
        std::string error;
        if (hostShell_open(comLog_getDir(), &error) != HOST_SUCCESS) hostMsg_error(error);
    }
}
