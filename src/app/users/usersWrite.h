// Writing the shared user file (".pwl") and exchanging profiles with other files: the user file
// itself (import and export) and CSV files of profiles.
//
// A line is written in the layout that usersFile reads (see usersFile.h), with every name and
// block hash computed afresh, so a file written here reads back to the same profiles and writing
// those again gives the same bytes.  Lines end with CR LF.  A file is replaced whole through
// hostFile_replace: a process killed in the middle of a write leaves the old file.
//
// Only the hash of a password is ever written; no function here sees a password.
//
// This module owns no state.
#pragma once

#include <string>
#include <vector>

#include "app/users/usersFile.h"

// The text fields of a profile, in record order, with the names used in messages and CSV headers.
struct USERS_TEXT_FIELD {
    const char* name;  // "Login Name", "Full Name", ...
    char* value;
    size_t capacity;
};
std::vector<USERS_TEXT_FIELD> usersWrite_textFields(USERS_PROFILE* profile);

// The character of a text field that the user file cannot hold, or '\0' when there is none: a
// semicolon (the field separator) anywhere but in the standard, written last on the line; a
// control character (a line break would end the line) anywhere.
char usersWrite_invalidFieldCharacter(const char* fieldName, const std::string& value);

// One line of the user file for the profile, without its line end.  HOST_ERROR with *error
// ("the FIELD of user 'NAME' contains ...") when a field cannot be written.
int usersWrite_formatUserFileLine(const USERS_PROFILE& profile, std::string* line, std::string* error);

// The whole file for these profiles, in the order given.
int usersWrite_formatUserFile(const std::vector<USERS_PROFILE>& profiles, std::string* bytes,
                         std::string* error);

// Writes the profiles to the user file at path (the folder is created when missing).  The file is
// either left as it was or holds all the profiles.  HOST_ERROR with *error.
int usersWrite_writeUserFile(const std::string& path, const std::vector<USERS_PROFILE>& profiles,
                        std::string* error);

// Reads a user file into profiles without touching the user list (import).  Lines that cannot be
// read or were edited by hand are reported as usersFile_readUserFile reports them and skipped; the
// rights-dependent fields are cleared as at load.  HOST_ERROR with *error when the file cannot be
// read or none of its lines is a profile (nothing is reported line by line then).  *skipped
// counts the rejected lines.
int usersWrite_readUserFileProfiles(const std::string& path, std::vector<USERS_PROFILE>* profiles,
                               int* skipped, std::string* error);

// ---- CSV of profiles ----
//
// A header line naming the columns, then one profile a line, fields separated by commas and
// quoted with double quotes where needed; lines end with CR LF.  Columns: Login Name, Full Name,
// Type ("User" or "Group"), Rights (hexadecimal, "0x..."), Password Hash, Password Length, and the
// text fields of the profile by their names.  The password hash is carried so that an exported
// profile keeps its password; a password itself is never read or written.  On import the header
// decides which column is which (case ignored, any order); Login Name is required, a missing
// column leaves its field empty, and an unknown column is an error.

std::string usersWrite_formatProfilesCsv(const std::vector<USERS_PROFILE>& profiles);

// Parses CSV text; all or nothing: HOST_ERROR with *error naming the line and what is wrong.
int usersWrite_parseProfilesCsv(const std::string& text, std::vector<USERS_PROFILE>* profiles,
                           std::string* error);
