#include "app/main/cmdMain.h"

#include <filesystem>
#include <system_error>

#include "app/ground/cmdSupport.h"
#include "host/hostActive.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostStatus.h"

namespace fs = std::filesystem;

void cmd_kestraline_unload(const std::string& unparsed) {
    (void)unparsed;
    // "" is the keyin task of the session's application: this one.
    hostKeyin_queueUnload("", false);
}

void cmd_kestraline_restart(const std::string& unparsed) {
    (void)unparsed;
    const std::string command = hostActive_get().placementCommand;
    if (command.empty()) {
        hostActive_startDefaultCommand();
        return;
    }
    // Sending the placement keyin again starts the command afresh, with the active settings.
    hostKeyin_send(command, true);
}

void cmd_kestraline_clear_settings(const std::string& unparsed) {
    (void)unparsed;
    std::string path;
    if (cmdSupport_settingsFilePath(&path) != HOST_SUCCESS) path = "Kestraline.xml";
    std::error_code ec;
    bool exists = fs::exists(fs::path(path), ec);
    if (!exists) {
        cmdSupport_message("clearSettings.missing",
                           "Couldn't delete settings file:\n '" + path +
                               "'.\n\nThis settings file has already been deleted.",
                           CmdSupportBox::Warning);
        // The file would come back at unload otherwise.
        cmdSupport_blockSettingsSave();
        return;
    }
    if (!fs::remove(fs::path(path), ec) || ec) {
        cmdSupport_message("clearSettings.failed",
                           "Couldn't delete settings file:\n '" + path +
                               "'.\n\nTry closing MicroStation before trying again.",
                           CmdSupportBox::Warning);
        return;
    }
    // Without this, the unload would write the settings of this session straight back.
    cmdSupport_blockSettingsSave();
    cmdSupport_message("clearSettings.done",
                       "The following settings file was deleted:\n '" + path +
                           "'.\n\nRestart Kestraline now to initialise all dialog settings.",
                       CmdSupportBox::Information);
}
