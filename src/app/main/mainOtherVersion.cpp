#include "app/main/mainOtherVersion.h"

#include <filesystem>

#include "app/main/mainMode.h"
#include "app/main/mainState.h"
#include "host/hostApp.h"
#include "host/hostCfg.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"

const std::vector<MainOtherEdition>& mainOtherVersion_editions() {
    static const std::vector<MainOtherEdition> editions = {
        {"KESTRALINEV8", "Kestraline V8"},
        {"KESTRALINECE", "Kestraline CE"},
        {"KESTRALINE64", "Kestraline x64"},
        {"KESTRALINEBETA", "Kestraline Beta"},
    };
    return editions;
}

namespace {

// The start-up file that makes the host load this edition: "$(MSDIR)config/appl/NAME Startup.cfg".
void deleteOwnStartupFile() {
    std::string path;
    if (hostCfg_expandExt(std::string("$(MSDIR)config/appl/") + MAIN_DISPLAY_NAME + " Startup.cfg", &path, nullptr,
                          false) != HOST_SUCCESS)
        return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

int main_checkOtherVersionLoaded() {
    const MainOtherEdition* other = nullptr;
    for (const auto& e : mainOtherVersion_editions())
        if (hostApp_isLoaded(e.taskName)) {
            other = &e;
            break;
        }
    if (!other) return 0;

    if (mainMode_isNonGraphical()) {
        hostKeyin_queueUnload(other->taskName, false);
        return 0;
    }

    std::string text = std::string(MAIN_DISPLAY_NAME) +
                       " has detected another version of Kestraline already loaded.\n\nPlease choose which version you wish to use.";
    bool dontShowAgain = false;
    int choice = hostUi_radioChoice("main.otherVersion", "Kestraline: Launch Options", text,
                                    {MAIN_DISPLAY_NAME, other->displayName}, 0,
                                    "Do not show this message in the future.", &dontShowAgain);
    if (choice < 0) {
        hostKeyin_queueUnload("", false);
        return HOST_ERROR;
    }
    if (choice == 1) {
        hostKeyin_queueUnload("", false);
        if (dontShowAgain) deleteOwnStartupFile();
        return HOST_ERROR;
    }
    if (dontShowAgain) hostKeyin_sendToTask(other->taskName, "KESTRALINE AUTOSTART QUIET", false);
    hostKeyin_queueUnload(other->taskName, false);
    return 0;
}
