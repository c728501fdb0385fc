// The Drafting Menu at the terminal: the loaded feature tables as a tree of groups and features
// (separators as rules, dropdown groups and groups shown as menus of their own marked, hidden
// features left out, the short menu leaving out what is hidden in it too), numbered so that a
// feature is picked by its number or its full name; tear-off menus of one group each; and the
// keyins that open them and activate a feature by id.  This module owns the list of open
// Drafting Menu dialogs (numbered from DRAFTMENU_FIRST_DIALOG, at most DRAFTMENU_MAX_DIALOGS).
//
//   KESTRALINE DRAFTMENU [SHORT] [NUMBER | FULL NAME]   show the menu; pick from it (asked for
//                                                       when not given)
//   KESTRALINE DRAFTMENU TEAROFF GROUP                  a menu of one group (its full name)
//   KESTRALINE DRAFTMENU CLOSE [DIALOG | ALL]           close a tear-off menu, or all of them
//   KESTRALINE DRAFTMENU RANGES                         the Draft-by-ranges choices again
//                                                       (draftRanges.h)
//   KESTRALINE Draft ID                                 activate the feature with that id
//
// The menu is written to standard output; messages go through the application's message box.
#pragma once

#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"

constexpr int DRAFTMENU_FIRST_DIALOG = 400;
constexpr int DRAFTMENU_MAX_DIALOGS = 30;
constexpr int DRAFTMENU_MAX_SUBMENUS = 999;

// One line of a menu: a group heading, a separator or a feature (numbered from 1).
struct DraftMenuEntry {
    enum Kind { Group, Separator, Feature } kind = Feature;
    int depth = 0;
    int number = 0;                 // features only
    std::string label;              // name, with the group's marks
    PQLIB_SYMBOLOGYFEATURE* feature = nullptr;
};

// The entries of a menu over a sibling chain (the forest, or one group's children).  *truncated
// is set when more than DRAFTMENU_MAX_SUBMENUS groups were met (the rest left out) and the limit
// is not switched off.
std::vector<DraftMenuEntry> draftMenu_build(PQLIB_SYMBOLOGYFEATURE* first, bool shortMode, bool* truncated);
// The entries as text, one a line.
std::string draftMenu_format(const std::vector<DraftMenuEntry>& entries, const std::string& title);
// The feature an answer names: its number in the entries, or its full name (with or without the
// table name, case ignored).  Null when none.
PQLIB_SYMBOLOGYFEATURE* draftMenu_find(const std::vector<DraftMenuEntry>& entries, const std::string& answer);

// Shows the main Drafting Menu and, with ask, lets the user pick; 0 or 32768.
int draftMenu_show(bool shortMode, bool ask);
// Marks every Drafting Menu dialog closed.
void draftMenu_close();
// The open dialogs' numbers.
std::vector<int> draftMenu_openDialogs();
// Opens a dialog number: the next free one, or -1 (with the message shown) when the limit is met.
int draftMenu_openDialog();

void cmd_kestraline_draftmenu(const std::string& unparsed);
void cmd_kestraline_draft(const std::string& unparsed);
