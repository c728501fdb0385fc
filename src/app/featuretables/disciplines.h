// Disciplines of the active standard: where they are, which ones a user is offered, and entering
// one.  A discipline is either native (a folder of dictionary files under the disciplines folder,
// with its configuration file "<name>.cfg" beside the folder) or a database (a File DSN found in
// the _KESTRALINE_FILEDSN_DIR folders).
//
// This module owns the state of the discipline the session has entered: its name, its standard
// and the path of the configuration file that was processed for it.  The storage switch and the
// dictionary folder themselves stay with ftmStorage, which this module sets.  Everything runs on
// the host's one thread.
#pragma once

#include <string>
#include <vector>

#include "app/users/usersFile.h"

constexpr const char* DISCIPLINES_NONE = "[No Discipline]";
constexpr const char* DISCIPLINES_STORAGE_NATIVE = "Native";
constexpr const char* DISCIPLINES_STORAGE_DATABASE = "Database";

// One row of the discipline list shown at login: the display name and the storage kind.
struct DISCIPLINES_ROW {
    std::string name;
    std::string storage;  // DISCIPLINES_STORAGE_NATIVE or DISCIPLINES_STORAGE_DATABASE
};

struct DISCIPLINES_LIST {
    std::vector<DISCIPLINES_ROW> rows;
    int selected = -1;  // the row of the active discipline, -1 when it is not listed
    bool databaseSelected = false;
};

// The disciplines folder: the expanded _KESTRALINE_DISCIPLINES_DIR, or the standards folder's
// "<standard>\Disciplines\" for the active standard.  '/' separators, ending with '/'.
int disciplines_getDefaultDir(std::string* out);
// The dictionary folder of a discipline: _KESTRALINE_DISCIPLINE_DICT_DIR when defined (the
// spelling without the leading underscore is accepted too), else <disciplinesDir>/<name>.
int disciplines_getActiveDir(std::string* out, const std::string& disciplinesDir, const std::string& disciplineName);
// Reads again the disciplines folder and the two File DSN folder lists into gSettings.
void discipline_rereadConfigVariables();
// 1 (files) for "Native" or an empty text, 0 (database) for "Database" and anything else.
int disciplines_getStorageTypeFromName(const std::string& storageName);

// True when the name can be a discipline or standard name: not empty, not beginning with a full
// stop (hidden folders are left to work in progress), and no character that a file name cannot
// hold.  *badChar receives the offending character.
bool disciplines_isValidName(const std::string& name, char* badChar);

// The names in a comma- or semicolon-separated list, trimmed, empty entries dropped.
std::vector<std::string> disciplines_splitList(const std::string& text);

// Builds the list of disciplines the user is offered (native folders, then File DSNs, each
// filtered by KESTRALINE_LOCK_DISCIPLINE_NAME) and selects the active one (case ignored).  Each
// step writes a numbered line to the debug log.  With both kinds disabled the user is told and
// the list is empty (HOST_ERROR).
int disciplines_buildListModel(DISCIPLINES_LIST* list, const std::string& activeDiscipline);

// Enters a discipline: refuses "[No Discipline]" and a discipline the user's account does not
// allow, defines KESTRALINE_CURRENT_DISCIPLINE, processes the discipline's configuration file
// (offering an administrator to create a missing one) and makes it the active discipline of the
// feature-table storage.  user may be null (no account restriction applies).
int disciplines_load(const std::string& disciplineName, const USERS_PROFILE* user);
// Whether the discipline (of the active standard) may be entered: the workspace's locks
// (KESTRALINE_LOCK_STANDARD_NAME, KESTRALINE_LOCK_DISCIPLINE_NAME) and the user's bindings (the
// profile's disciplines with the bind-discipline right, its standard with the bind-standard right).
// A database discipline (a File DSN) belongs to no standard: the standard's lock and binding do
// not apply to it.  Every way in asks it: DISCIPLINES LOAD, the login form and the automatic
// login.  When not, the reason has been shown.
bool disciplines_mayEnter(const std::string& disciplineName, const USERS_PROFILE* user, bool database);
// The same as a login does it: the discipline must exist in the active standard (its folder,
// or its File DSN for a database discipline), else a warning names the search path.
int disciplines_enter(const std::string& disciplineName, const USERS_PROFILE* user);

// The discipline entered last ("" before any), and its configuration file ("" when none was
// processed).
std::string disciplines_getActiveName();
std::string disciplines_getActiveConfigPath();
// Forgets the entered discipline (logout, unload) and the once-a-session prompt.
void disciplines_reset();

// Keyins: DISCIPLINES LIST writes the offered disciplines to stdout, one "name<TAB>storage" a
// line, the active one marked with '*'; DISCIPLINES LOAD NAME enters one.
void cmd_kestraline_disciplines_list(const std::string& unparsed);
void cmd_kestraline_disciplines_load(const std::string& unparsed);
