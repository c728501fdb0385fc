// Logging in and out: finding the profile of the user list that matches a login (a user by its
// password hash, a predefined group without one, or the stored automatic login), entering the
// standard and discipline (or attaching the feature-table database), and setting the logged-in
// state that every right check reads (gSettings.session.bLoggedIn and ulRights).
//
// Passwords: only their hash (usersFile_hashText) is ever compared or kept; no password or hash is
// written to a log or shown.  Every step of a login writes a line to the log block "Kestraline
// Login" (level 2); every failure shows one message and leaves nobody logged in.
//
// This module owns the copy of the current user's profile, kept from login to logout.  Everything
// runs on the host's one thread.
#pragma once

#include <cstdint>
#include <string>

#include "app/users/usersFile.h"

struct USERS_LOGIN_REQUEST {
    std::string loginName;
    bool hasPassword = false;   // false: an empty password (a group login)
    uint32_t passwordHash = 0;  // usersFile_hashText of the typed password
    std::string standard;
    std::string discipline;     // a discipline login; empty with a database
    std::string database;       // a database login (a File DSN name)
    bool databaseLogin = false; // a database login even when no database is named (refused)
    bool autoLogin = false;     // the stored automatic login: the profile is trusted as saved
};

// Logs in.  HOST_SUCCESS when the user is logged in; HOST_ERROR with the reason shown.
int users_login(const USERS_LOGIN_REQUEST& request);
// The automatic login with the saved login settings (gSettings.login, the stored password hash).
// After a successful login the startup job runs (a keyin file); in non-graphical mode without a
// job the batch usage is written to the batch log.
int users_autoLogin();
// Logs out: nobody is logged in, the loaded tables are freed, the discipline forgotten.
void usersLogin_logout();

// The current user's profile (valid while logged in), or null.
const USERS_PROFILE* usersLogin_getCurrentProfile();
// "Group" or "User".
const char* users_getUserTypeName(const USERS_PROFILE* profile);

// The kind of automatic login the saved settings make, as logged ("Invalid (User or DB not
// set)", "Individual (NAME)", ...).
std::string usersLogin_autoLoginKind();

// DATABASE CONNECT: the login dialog.  DATABASE DISCONNECT: logs out.  DATABASE AUTOLOGIN: the
// automatic login (queued at load).
void cmd_kestraline_database_connect(const std::string& unparsed);
// DIALOG LOGIN: the same login form as DATABASE CONNECT.
void cmd_kestraline_dialog_login(const std::string& unparsed);
void cmd_kestraline_database_disconnect(const std::string& unparsed);
void cmd_kestraline_database_autologin(const std::string& unparsed);
