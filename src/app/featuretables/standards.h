// Standards: the sub-folders of the standards folder (KESTRALINE_STANDARDS_DIR), each holding a
// "Disciplines" folder.  This module finds them, makes one the active standard (by defining
// KESTRALINE_STANDARD_NAME, which the disciplines folder is expanded from), and carries the
// administrator's STANDARD keyins: NEW, RENAME, DELETE, EDIT, DIALOG and EMPTY (the first set-up).
//
// Standard names become folder names and are checked before any folder is touched.  Nothing is
// kept here: the active standard lives in the configuration and in gSettings.login.
#pragma once

#include <string>
#include <vector>

// The standards folder, '/' separators, ending with '/'; "" when it cannot be expanded.
std::string standards_getDir();
// The standards, sorted without regard to case.
std::vector<std::string> standards_list();
// True when a standard of that name exists (case ignored); *exactName gets its spelling.
bool standards_exists(const std::string& name, std::string* exactName);
// When KESTRALINE_LOCK_STANDARD_NAME names a standard that does not exist, warns and returns
// false; standard commands then offer nothing.
bool standards_checkLock();
// Makes a standard the active one: KESTRALINE_STANDARD_NAME, the login's standard, and the
// disciplines folder read again.
int standards_setActive(const std::string& name);

void cmd_kestraline_standard_new(const std::string& unparsed);
void cmd_kestraline_standard_rename(const std::string& unparsed);
void cmd_kestraline_standard_delete(const std::string& unparsed);
void cmd_kestraline_standard_edit(const std::string& unparsed);
void cmd_kestraline_standard_dialog(const std::string& unparsed);
void cmd_kestraline_standard_empty(const std::string& unparsed);
