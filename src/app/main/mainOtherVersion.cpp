#include "app/main/mainOtherVersion.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/ground/mainState.h"
#include "app/log/mainMode.h"
#include "host/hostApp.h"
#include "host/hostCfg.h"
#include "host/hostCfgFile.h"
#include "host/hostFile.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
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
std::string ownStartupFile() {
    std::string path;
    if (hostCfg_expandExt(std::string("$(MSDIR)config/appl/") + MAIN_DISPLAY_NAME + " Startup.cfg", &path, nullptr,
                          false) != HOST_SUCCESS)
        return "";
    return hostCfgFile_normalizePath(path);
}

// The value of a list variable without one entry (entries are separated by ';', compared
// without regard to case and surrounding blanks).
std::string withoutEntry(const std::string& list, const std::string& entry) {
    std::string kept;
    size_t begin = 0;
    while (begin <= list.size()) {
        size_t end = list.find(';', begin);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(begin, end - begin);
        if (!hostText_trim(item).empty() && !hostText_equalNoCase(hostText_trim(item), hostText_trim(entry)))
            kept += (kept.empty() ? "" : ";") + item;
        begin = end + 1;
    }
    return kept;
}

// Takes back from the session's configuration what the start-up file put there, so the host
// does not start this edition again from what it has already read: an entry the file appended
// or prepended to a list (MS_DGNAPPS > KESTRALINE) leaves the list, and a variable the file
// defined is removed.
void removeStartupVariables(const std::string& startupFile) {
    std::string text;
    if (hostFile_read(startupFile, &text) != HOST_SUCCESS) return;
    for (const std::string& line : hostText_splitLines(text)) {
        HostCfgLine parsed = hostCfgFile_parseLine(line);
        HostCfgVariable variable;
        if (parsed.kind != HostCfgLineKind::Definition || hostCfg_find(parsed.name, &variable) != HOST_SUCCESS)
            continue;
        if (parsed.op == '>' || parsed.op == '<') {
            std::string rest = withoutEntry(variable.value, parsed.value);
            if (rest == variable.value) continue;
            if (rest.empty())
                hostCfg_undefine(parsed.name, variable.level);
            else
                hostCfg_define(parsed.name, rest, variable.level);
        } else if (hostCfgFile_normalizePath(variable.file) == startupFile) {
            hostCfg_undefine(parsed.name, variable.level);
        }
    }
}

// The user chose the other edition for good: this one no longer starts with the host.
void removeOwnStartup() {
    std::string path = ownStartupFile();
    if (path.empty()) return;
    removeStartupVariables(path);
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
        if (dontShowAgain) removeOwnStartup();
        return HOST_ERROR;
    }
    if (dontShowAgain) hostKeyin_sendToTask(other->taskName, "KESTRALINE AUTOSTART QUIET", false);
    hostKeyin_queueUnload(other->taskName, false);
    return 0;
}
