/*
 * Holds the application's main menu and shows it as a command chooser. Rebuilding reads the file
 * named in gMainState.menuFile and parses it into heading, label and keyin entries. When no file
 * is named, or the file can't be read, it falls back to a built-in list. The entries and their
 * source path live in one function-local static that the accessors read and reset restores. The
 * toolbox command lists the entries that carry a keyin and queues the keyin of the one chosen.
 */
#include "app/main/mainHooksMenu.h"

#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/comLog.h"
#include "host/hostFile.h"
#include "host/hostKeyinQueue.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"

namespace {

// The entries with all fields empty are separators, which the toolbox skips because their keyin is
// empty.
std::vector<MAINHOOKSMENU_ENTRY> builtIn() {
    return {
        {"", "Login...", "KESTRALINE DATABASE CONNECT"},
        {"", "Logout", "KESTRALINE DATABASE DISCONNECT"},
        {"", "Auto-Login", "KESTRALINE AUTOLOGIN"},
        {"", "", ""},
        {"", "Conform...", "KESTRALINE DIALOG CONFORM"},
        {"", "Drafting Menu...", "KESTRALINE DRAFTMENU"},
        {"", "Watermarking...", "KESTRALINE DIALOG WATERMARKING"},
        {"", "Feature Tables...", "KESTRALINE TABLES"},
        {"", "", ""},
        {"", "Inbox...", "KESTRALINE DATABASE MESSAGES"},
        {"", "User Manager...", "KESTRALINE DATABASE USERS"},
    };
}

struct MenuState {
    std::vector<MAINHOOKSMENU_ENTRY> entries = builtIn();
    std::string source;
};

MenuState& menu() {
    // Created on first use, so the built-in entries are there before any rebuild.
    static MenuState s;
    return s;
}

}  // namespace

std::vector<MAINHOOKSMENU_ENTRY> mainHooksMenu_parse(const std::string& text) {
    std::vector<MAINHOOKSMENU_ENTRY> out;
    std::string heading;
    for (const std::string& raw : hostText_splitLines(text)) {
        std::string line = hostText_trim(raw);
        // The line is trimmed first, so an indented '#' is a comment too.
        if (line.empty() || line[0] == '#') continue;
        if (line == "-") {
            out.push_back({heading, "", ""});
            continue;
        }
        // Splits at the first '|', so a keyin may itself contain '|': "Tools|KESTRALINE X" gives
        // label "Tools" and keyin "KESTRALINE X".
        size_t bar = line.find('|');
        if (bar == std::string::npos) {
            // The heading applies to every later entry until the next heading line.
            heading = line;
            continue;
        }
        std::string label = hostText_trim(line.substr(0, bar)), keyin = hostText_trim(line.substr(bar + 1));
        // A line such as "Label|" or "|keyin" is dropped silently.
        if (label.empty() || keyin.empty()) continue;
        out.push_back({heading, label, keyin});
    }
    return out;
}

int mainHooksMenu_rebuild() {
    MenuState& m = menu();
    const std::string& path = gMainState.menuFile;
    if (path.empty()) {
        m.entries = builtIn();
        m.source.clear();
        return HOST_SUCCESS;
    }
    std::string text, error;
    // On a read failure the menu is still usable, holding the built-in entries, but the caller
    // gets HOST_ERROR.
    if (hostFile_read(path, &text, &error) != HOST_SUCCESS) {
        comLog_printf(true, 1, "*** Menu file could not be read, using the built-in menu: %s", error.c_str());
        m.entries = builtIn();
        m.source.clear();
        return HOST_ERROR;
    }
    // A file with no entries gives an empty menu, and the toolbox then shows no dialog at all.
    m.entries = mainHooksMenu_parse(text);
    m.source = path;
    return HOST_SUCCESS;
}

const std::vector<MAINHOOKSMENU_ENTRY>& mainHooksMenu_entries() { return menu().entries; }
const std::string& mainHooksMenu_source() { return menu().source; }

void mainHooksMenu_reset() { menu() = MenuState{}; }

void cmd_kestraline_dialog_toolbox(const std::string&) {
    std::vector<std::string> labels;
    std::vector<const MAINHOOKSMENU_ENTRY*> chosen;
    for (const MAINHOOKSMENU_ENTRY& e : mainHooksMenu_entries()) {
        if (e.keyin.empty()) continue;
        // For example, heading "Data" and label "Login..." give "Data > Login...".
        std::string label = e.heading.empty() ? e.label : e.heading + " > " + e.label;
        // The auto-login entry carries its mark, as the menu shows whether the toggle is on.
        if (hostText_equalNoCase(e.keyin, "KESTRALINE AUTOLOGIN")) label += gSettings.login.AutoLogin ? " [ON]" : " [OFF]";
        labels.push_back(label);
        // These point into the static menu, so they stay valid only while no rebuild runs during
        // this call.
        chosen.push_back(&e);
    }
    if (labels.empty()) return;
    // Nobody answering (a script, a batch session) runs nothing: Cancel is the default.
    int choice = hostUi_radioChoice("main.toolbox", "Kestraline", "Choose a command:", labels, -1, nullptr, nullptr);
    // A negative answer or an out-of-range index queues nothing.
    if (choice < 0 || static_cast<size_t>(choice) >= chosen.size()) return;
    hostKeyin_queueKeyin(chosen[static_cast<size_t>(choice)]->keyin, false);
}
