// The value a workstation stores to log its user in automatically.  It is not the password hash
// of the shared user file (anyone who can read that file could copy it into a settings file):
// it is a keyed hash (HMAC-SHA-256, first 32 bits) of the login name and that hash under a
// random secret of this workstation, kept in the settings folder beside the settings file
// ("Workstation.key", 32 bytes, readable by its owner only).  A value copied from the user
// file, or from another workstation, logs nobody in.
//
// Settings written by earlier versions hold the plain hash; such a value is taken once, while
// the workstation has no secret yet and its settings file's checksum held, and is then stored in
// the keyed form (usersLogin).
#pragma once

#include <cstdint>
#include <string>

// The stored value for a user whose user-file password hash is `passwordHash`; creates the
// workstation's secret when there is none.  0 when no secret can be read or made (the failure
// has been logged): nothing is stored then.
std::uint32_t usersAutoLoginKey_value(const std::string& loginName, std::uint32_t passwordHash);
// Whether `stored` is the value for that user under this workstation's secret (false without a
// secret).
bool usersAutoLoginKey_matches(std::uint32_t stored, const std::string& loginName, std::uint32_t passwordHash);
// Whether this workstation has made its secret.
bool usersAutoLoginKey_exists();
// The secret's file.
std::string usersAutoLoginKey_path();
