// Changing one's own password (KESTRALINE DIALOG CHANGEPASSWORD): the logged-in user types the old
// password and the new one twice in a form with secret fields.  The old password must match the
// user's profile in the user file, the new one must not be empty and its confirmation must match
// (the User Manager's messages).  The user file is then read afresh and only this user's line is
// written anew (in the layout of usersWrite, with its hashes); every other line is kept as it is,
// even one that cannot be read.  The file is replaced whole through hostFile_replace, as every
// writer of the user file does (a write that fails leaves the old file), and the user list is
// read again.
//
// This module owns no state; the passwords typed are wiped once hashed.
#pragma once

#include <string>

// Changes the password of the user `login` in the user file at path.  HOST_ERROR with the
// message in *error (nothing written) when the old password is wrong, the new one is empty or
// differs from its confirmation, the user is not in the file (or is a group), or the file
// cannot be read or written.
int usersPassword_change(const std::string& path, const std::string& login, const std::string& oldPassword,
                         const std::string& newPassword, const std::string& confirmPassword, std::string* error);

void cmd_kestraline_dialog_changepassword(const std::string& unparsed);
