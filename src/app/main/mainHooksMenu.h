// The application's main menu: the entries of the menu file named by KESTRALINE_MENU_FILE,
// built again whenever a design file is opened (so an administrator's change to the file reaches
// every workstation at its next open) and shown by DIALOG TOOLBOX, where choosing an entry
// queues its keyin.
//
// The menu file is text, one entry a line, "Label|keyin"; a line without '|' is a heading that
// groups the entries after it; "-" is a separator; blank lines and lines starting with '#' are
// skipped.  Without a readable menu file the menu holds the application's main commands.
//
// This module owns the menu as last built.  Everything runs on the host's one thread.
#pragma once

#include <string>
#include <vector>

struct MAINHOOKSMENU_ENTRY {
    std::string heading;  // the heading the entry stands under ("" none)
    std::string label;
    std::string keyin;    // "" for a separator
};

// Builds the menu again from the menu file (gMainState.menuFile).  HOST_ERROR when the file is
// named but cannot be read; the menu then holds the built-in entries and the reason is logged.
int mainHooksMenu_rebuild();
// Reads a menu file's text into entries.
std::vector<MAINHOOKSMENU_ENTRY> mainHooksMenu_parse(const std::string& text);
// The menu as last built (the built-in entries before the first build).
const std::vector<MAINHOOKSMENU_ENTRY>& mainHooksMenu_entries();
// The path the menu was last built from ("" the built-in entries).
const std::string& mainHooksMenu_source();

// DIALOG TOOLBOX: shows the main menu; the chosen entry's keyin is queued.
void cmd_kestraline_dialog_toolbox(const std::string& unparsed);

// Back to the built-in menu (tests).
void mainHooksMenu_reset();
