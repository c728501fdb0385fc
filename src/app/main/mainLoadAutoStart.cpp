// Starting with the host: the start-up file in the host's folder of application configuration
// files, which the host reads when it starts and which makes it load this application.
#include <filesystem>
#include <system_error>

#include "app/featuretables/disciplineFile.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/errorMsg.h"
#include "app/main/mainLoad.h"
#include "host/hostCfg.h"
#include "host/hostCfgFile.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace fs = std::filesystem;

namespace {

// The start-up text is a host configuration file: lines starting with '#' are comments, lines end
// in CRLF, and the last line adds the application's task name to the MS_DGNAPPS list, which the
// host reads when it starts.
constexpr const char* kStartupText = "#\r\n# Loads Kestraline when the host starts.\r\n#\r\nMS_DGNAPPS > KESTRALINE\r\n";

}  // namespace

// Builds the path under $(MSDIR) through the host's configuration expansion. It returns "" when
// the expansion fails, and both callers take that as "no start-up file": it reads as off and
// cannot be set.
std::string mainLoad_startupFilePath() {
    std::string path;
    if (hostCfg_expandExt(std::string("$(MSDIR)config/appl/") + MAIN_DISPLAY_NAME + " Startup.cfg", &path, nullptr,
                          false) != HOST_SUCCESS)
        return "";
    return hostCfgFile_normalizePath(path);
}

bool mainLoad_startsWithHost() {
    std::string path = mainLoad_startupFilePath();
    std::error_code ec;
    // The error_code overload makes a path that cannot be examined read as false instead of
    // throwing. Only an existing regular file counts as "on".
    return !path.empty() && fs::is_regular_file(path, ec);
}

int mainLoad_setStartWithHost(bool on) {
    std::string path = mainLoad_startupFilePath();
    if (path.empty()) return HOST_ERROR;
    std::error_code ec;
    std::string error;
    if (on) {
        // Creates the configuration folder first so that the write does not fail on a fresh host.
        // This call's own error is ignored, because a write that still fails is reported just
        // below.
        fs::create_directories(fs::path(path).parent_path(), ec);
        if (hostFile_replace(path, kStartupText, &error) != HOST_SUCCESS) {
            errorMsg_logMessageExt("main.autoStartFailed", "WARNING: Couldn't write the start-up file:\n '" + path + "'\n\n" + error,
                                   ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            return HOST_ERROR;
        }
    } else if (fs::exists(path, ec) && !fs::remove(path, ec)) {
        errorMsg_logMessageExt("main.autoStartFailed",
                               "WARNING: Couldn't remove the start-up file:\n '" + path + "'\n\n" + ec.message(),
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return HOST_ERROR;
    }
    // The stored flag follows the file only after the file change worked. On any failure above it
    // keeps its old value.
    gSettings.login.AutoStart = on ? 1 : 0;
    return HOST_SUCCESS;
}

void cmd_kestraline_autostart(const std::string& unparsed) {
    bool quiet = false, haveOn = false, on = false;
    // Words are matched without regard to case. A later ON or OFF overrides an earlier one, and
    // any other word prints the usage and changes nothing.
    for (const std::string& word : disciplineFile_splitArguments(unparsed)) {
        if (hostText_equalNoCase(word, "QUIET")) quiet = true;
        else if (hostText_equalNoCase(word, "ON")) haveOn = on = true;
        else if (hostText_equalNoCase(word, "OFF")) haveOn = true, on = false;
        else {
            errorMsg_logMessageExt("main.autoStartUsage", "Usage: KESTRALINE AUTOSTART [ON|OFF] [QUIET]",
                                   ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            return;
        }
    }
    bool now = mainLoad_startsWithHost();
    // Without ON or OFF the command toggles. For example, with the file present (now true) it
    // targets off, and QUIET alone targets off without asking.
    if (!haveOn) on = quiet ? false : !now;
    if (!quiet && !haveOn) {
        std::string question = now ? "Kestraline is currently set to start when the host starts.\nDo you wish to turn "
                                     "Auto-Start 'OFF' ?"
                                   : "Kestraline is currently set to be started by hand.\nDo you wish to turn Auto-Start "
                                     "'ON' so that Kestraline starts with the host ?";
        if (errorMsg_logMessageExt("main.autoStart", question, ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, false) !=
            ERRORMSG_RESULT_YES)
            return;
    }
    // When the state already matches, only the settings flag is brought in line. No file is
    // touched and no message is shown.
    if (on == now) {
        gSettings.login.AutoStart = on ? 1 : 0;
        return;
    }
    // Only success is announced here, because a failure has already shown its warning inside
    // mainLoad_setStartWithHost.
    if (mainLoad_setStartWithHost(on) == HOST_SUCCESS && !quiet)
        errorMsg_logInfoSmall(on ? "Kestraline will start with the host." : "Kestraline will no longer start with the host.");
}
