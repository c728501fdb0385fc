// The User Manager: the administrator's editor of the user list, and the PROFILE keyins that are
// its buttons.
//
// Opening the manager copies the user list into an edit list; every PROFILE keyin works on that
// copy (opening the manager first when it is not open), and only PROFILE SAVE writes it: the
// entries are checked (users_verifyAllUserSettings), the user file is replaced whole and read
// again into the user list.  PROFILE CANCEL drops the copy.  At the terminal, DATABASE USERS
// shows the manager as a form that loops over these same operations until Save or Cancel.
//
// Rights: viewing needs the "View User Manager" right or the Administrator's; every change, the
// imports and the browsers need the Administrator's.  While the user list is new (no user file was
// found at load) nobody can log in, so the manager may be opened and saved without a login, and
// the first profile made is an Administrator.  A user file that appeared since, or that existed
// but could not be read at load, is never overwritten by such a list.
//
// Passwords: a typed password is hashed at once and only its hash and length are kept; the form's
// password fields are secret (never logged, shown or recorded).
//
// This module owns the edit list (process-wide, from opening the manager to Save or Cancel).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/users/usersFile.h"

// One profile of the edit list with what the form holds besides the record.
struct USERS_MANAGER_ENTRY {
    USERS_PROFILE profile {};
    bool passwordTyped = false;     // a new password was typed for it
    uint32_t confirmHash = 0;       // hash and length of the confirmation typed with it
    int64_t confirmLength = 0;
};

// Checks the entries in order, stopping at the first problem, which is shown with its message.
// Returns HOST_SUCCESS when every entry is fit to save; otherwise HOST_ERROR and *badIndex (when
// given) is the index of the entry at fault (-1 for an empty list).
int users_verifyAllUserSettings(const std::vector<USERS_MANAGER_ENTRY>& entries, int* badIndex);

// ---- The edit list ----

// Opens the manager (no-op when it is open).  HOST_ERROR, with the privilege message, when the
// current user may not view it.
int usersManager_open();
bool usersManager_isOpen();
// Drops the edit list.
void usersManager_close();
// The edit list and its selected entry (-1: none).
const std::vector<USERS_MANAGER_ENTRY>& usersManager_entries();
int usersManager_selected();
// Selects an entry by its number (from 1) or its login name (case ignored).
int usersManager_select(const std::string& numberOrLogin);
// Whether the edit list differs from what was read.
bool usersManager_changed();

// Adds a new user ("NewUser", "First Last") or group ("New Group") and selects it.  The first
// profile of an empty list is an Administrator.
int usersManager_newProfile(bool group);
// Deletes the selected entry.
int usersManager_deleteSelected();
// Replaces the selected entry by an edited one: its rights are brought into line, a folder or
// database discipline sets or clears the folder-discipline right, and a password text, when not
// empty, is replaced by its hash at once (password and confirm are cleared before returning).
int usersManager_updateSelected(const USERS_PROFILE& edited, std::string* password, std::string* confirm);

// Shows the selected profile as a form and takes its answer (rights brought into line whenever it
// is shown; the fields that the rights open appear after the rights that open them are set).
int usersManager_editSelected();

// Saves: checks the entries, writes the user file, reads it back into the user list.
int usersManager_save();

// Imports a user file or a CSV file of profiles into the edit list: a profile whose login name is
// already there replaces it, the others are added.  Exports the edit list.
int usersManager_importPwl(const std::string& path);
int usersManager_exportPwl(const std::string& path);
int usersManager_importCsv(const std::string& path);
int usersManager_exportCsv(const std::string& path);

// The locked feature tables chosen from the tables of a discipline, as the profile keeps them:
// comma-separated, cut back to the last comma that fits in 511 bytes.
std::string usersManager_joinTables(const std::vector<std::string>& tables);

// ---- Keyins ----

// DATABASE USERS: opens the manager; at the terminal it is shown until Save or Cancel.
void cmd_kestraline_database_users(const std::string& unparsed);
// The manager's buttons.  NEWUSER and NEWGROUP add a profile; DELETE [N|LOGIN] deletes (the
// selected one); SAVE and CANCEL close; BROWSETABLES chooses the locked feature tables;
// BROWSEMARKER and BROWSEWATERMARK choose a cell of the certification cell library;
// CERTIFYBROWSECELLLIB and SIGBROWSECELLLIB choose the cell libraries; IMPORTCSV, EXPORTCSV,
// IMPORTPWL and EXPORTPWL take a path or ask for one; EDITMENUFILE opens the menu file in the
// text editor; VIEWCONFIGFILE opens the configuration file of the selected profile's discipline.
void cmd_kestraline_profile_newuser(const std::string& unparsed);
void cmd_kestraline_profile_newgroup(const std::string& unparsed);
void cmd_kestraline_profile_delete(const std::string& unparsed);
void cmd_kestraline_profile_save(const std::string& unparsed);
void cmd_kestraline_profile_cancel(const std::string& unparsed);
void cmd_kestraline_profile_browsetables(const std::string& unparsed);
void cmd_kestraline_profile_browsemarker(const std::string& unparsed);
void cmd_kestraline_profile_browsewatermark(const std::string& unparsed);
void cmd_kestraline_profile_certifybrowsecelllib(const std::string& unparsed);
void cmd_kestraline_profile_sigbrowsecelllib(const std::string& unparsed);
void cmd_kestraline_profile_importcsv(const std::string& unparsed);
void cmd_kestraline_profile_exportcsv(const std::string& unparsed);
void cmd_kestraline_profile_importpwl(const std::string& unparsed);
void cmd_kestraline_profile_exportpwl(const std::string& unparsed);
void cmd_kestraline_profile_editmenufile(const std::string& unparsed);
void cmd_kestraline_profile_viewconfigfile(const std::string& unparsed);

// The automatic-login toggle (first-level word 2): logs in first when nobody is, then, when the
// administrator lets users choose, asks whether to switch automatic login on or off.
void cmd_kestraline_autologin(const std::string& unparsed);
