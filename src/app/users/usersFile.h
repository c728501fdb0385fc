// User profiles, their rights, and the shared user file (".pwl") they are read from.
//
// The user file holds one profile a line, fields separated by semicolons, lines ended by CR LF
// (a bare LF is read as well).  A line is four blocks:
//   1. login;H(login);full name;H(full name);password hash;password length;rights;
//      discipline;report discipline;marker cell;watermark cell;locked feature tables;
//      certification cell library;H(block 1)
//   2. ;signature marker cell;signature cell;signature cell library;H(block 2)
//   3. ;discipline;0;H(discipline)
//   4. ;standard
// H is usersFile_hashText over the bytes of the text; H(block 1) covers everything before it on
// the line, H(block 2) the three fields of its block with their separators.  Hashes of names
// and blocks are written as unsigned or signed decimal numbers as above (the password hash and
// the block hashes signed, the name hashes unsigned).  A line whose name or block hashes do not
// match, or that cannot be read, is skipped with a warning; the others load.  A block hash of 0
// over empty fields is accepted.
//
// This module owns the process-wide user list (a pqList of USERS_PROFILE records sorted by
// login name), built by users_readConfigDefinedPasswordFile and freed by usersFile_destroyUserList.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pqlib/pqList.h"

// One user or group.  The layout is fixed: the user list keeps copies of these records.
struct USERS_PROFILE {
    char loginName[64];
    char fullName[128];
    int64_t passwordLength;
    uint32_t passwordHash;      // 0 for groups
    uint32_t passwordHashCopy;  // the same value again
    char discipline[128];       // kept only with USERS_RIGHT_BIND_DISCIPLINE
    char reportDiscipline[128];
    char markerCell[512];
    char watermarkCell[512];
    char signatureMarkerCell[512];
    char signatureCell[512];
    char lockedFeatureTables[512];  // kept only with USERS_RIGHT_LOCK_TABLES
    char certifyCellLibrary[256];
    char signatureCellLibrary[256];
    char standard[256];  // kept only with USERS_RIGHT_BIND_STANDARD
    uint32_t rights;
};

// ---- Rights ----

constexpr uint32_t USERS_RIGHT_ADMINISTRATOR = 0x1;
constexpr uint32_t USERS_RIGHT_EDIT_TABLES = 0x2;           // Edit Feature Table
constexpr uint32_t USERS_RIGHT_ADD_FEATURES = 0x4;          // add features during conform
constexpr uint32_t USERS_RIGHT_CONFORM = 0x8;
constexpr uint32_t USERS_RIGHT_REPORTS = 0x10;              // Create/Delete Reports, Reporting
constexpr uint32_t USERS_RIGHT_BIND_DISCIPLINE = 0x20;
constexpr uint32_t USERS_RIGHT_REPORT_DISCIPLINE = 0x40;
constexpr uint32_t USERS_RIGHT_PLACE_MARKERS = 0x80;        // Place Marker Cells
constexpr uint32_t USERS_RIGHT_DRAFT = 0x100;
constexpr uint32_t USERS_RIGHT_STORE_PASSWORD = 0x200;
constexpr uint32_t USERS_RIGHT_CONFIGURE = 0x400;
constexpr uint32_t USERS_RIGHT_CERTIFY = 0x800;
constexpr uint32_t USERS_RIGHT_VIEW_TABLES = 0x1000;        // View Feature Tables
constexpr uint32_t USERS_RIGHT_LOCK_TABLES = 0x2000;        // Lock Feature Tables
constexpr uint32_t USERS_RIGHT_DRAFT_AT_LOGIN = 0x4000;     // open the drafting menu at login
constexpr uint32_t USERS_RIGHT_0x8000 = 0x8000;             // set while 0x2000 is clear
constexpr uint32_t USERS_RIGHT_PLACE_SIGNATURE_MARKERS = 0x10000;
constexpr uint32_t USERS_RIGHT_SIGN = 0x20000;              // sign drawings
constexpr uint32_t USERS_RIGHT_FOLDER_DISCIPLINE = 0x40000;
constexpr uint32_t USERS_RIGHT_CERTIFY_MARKER_A = 0x80000;  // passed to certification markers
constexpr uint32_t USERS_RIGHT_SIGNATURE_MARKER_A = 0x100000;  // passed to signature markers
constexpr uint32_t USERS_RIGHT_SIGNATURE_MARKER_B = 0x200000;  // passed to signature markers
constexpr uint32_t USERS_RIGHT_CERTIFY_MARKER_B = 0x800000;    // passed to certification markers
constexpr uint32_t USERS_RIGHT_VIEW_USER_MANAGER = 0x2000000;
constexpr uint32_t USERS_RIGHT_BRAND_NEW_FILE = 0x4000000;
constexpr uint32_t USERS_RIGHT_MODIFY_BRANDING = 0x8000000;
constexpr uint32_t USERS_RIGHT_GROUP = 0x10000000;
constexpr uint32_t USERS_RIGHT_BIND_STANDARD = 0x20000000;

// The rights an Administrator always holds with the Administrator bit.
constexpr uint32_t USERS_RIGHTS_OF_ADMINISTRATOR =
    USERS_RIGHT_VIEW_USER_MANAGER | USERS_RIGHT_BRAND_NEW_FILE | USERS_RIGHT_MODIFY_BRANDING;

// Brings a set of rights into line with the rules between them (applied in order): editing
// tables grants viewing them; no conform, no adding features; no discipline binding, no locked
// tables; no drafting, no drafting menu at login; no locked tables sets 0x8000; certifying needs
// both reports and marker placement; no certifying clears 0x80000; no signature markers, no
// signing; no signing clears 0x100000; an Administrator gets USERS_RIGHTS_OF_ADMINISTRATOR; no
// new-file branding, no modifying branding.
uint32_t usersFile_alignRights(uint32_t rights);

// ---- The password and integrity hash ----

// The 32-bit hash of the user file: from a fixed seed, each byte multiplies the value by one of
// 15 fixed multipliers (chosen by the byte's signed value modulo 15, taken in 0..14) and adds the
// byte's position (counted from 0).  Both the typed password and the file's integrity fields use
// it, so its constants are part of the file format.
uint32_t usersFile_hashBytes(const void* bytes, size_t length);
uint32_t usersFile_hashText(const std::string& text);

// ---- The user list ----

// The list read from the user file (null before the first read or after destroying it).
PQLIB_LINKEDLISTNODE* usersFile_getUserList();
// Number of profiles in the list (0 without a list).
int usersFile_getUserCount();
// Frees the list.
void usersFile_destroyUserList();
// Replaces the list by a new, empty one.  HOST_ERROR when it cannot be allocated.
int usersFile_createUserList();

// ---- Reading the user file ----

// Reads one line of the user file (without its line end) into *profile.  On failure *reason says
// what is wrong (never quoting a hash or a password) and *loginName holds the line's first field,
// so the warning can name the user.  The profile is taken as stored: the rights-dependent fields
// are dropped by usersFile_readUserFile.
int usersFile_parseUserFileLine(const std::string& line, USERS_PROFILE* profile,
                            std::string* loginName, std::string* reason);

// Reads a user file into a new user list, replacing the old one.  Every line that cannot be read
// or has been tampered with is logged ("*** User 'NAME' on line N has been tampered, skipping
// user") and reported to the user; the others load.  Fields that the profile's rights do not
// keep are cleared, an Administrator gets USERS_RIGHTS_OF_ADMINISTRATOR, and the list is sorted.
// When the file cannot be opened the user is asked whether to retry.  HOST_ERROR when the file
// is missing or could not be read (the list is then empty).
int usersFile_readUserFile(const std::string& path);
// The lines of a user file's content as usersFile_readUserFile takes them (rejected lines counted in
// *skipped and, with report, logged and shown), without touching the user list.
int usersFile_parseUserFileText(const std::string& path, const std::string& content,
                            std::vector<USERS_PROFILE>* profiles, int* skipped, bool report);
// Replaces the user list by these profiles, sorted.  HOST_ERROR when it cannot be built.
int usersFile_setUserList(const std::vector<USERS_PROFILE>& profiles);
// A copy of the profiles of the user list, in list order.
std::vector<USERS_PROFILE> usersFile_copyUserList();

// The user file named by _KESTRALINE_USERS_FILE, or "Users/Kestraline.pwl" in the server folder
// (serverDir, or KESTRALINE_SERVER_DIR when serverDir is empty).  *usedDefault tells which.
std::string usersFile_userFilePath(const std::string& serverDir, bool* usedDefault);

// Reads the user file at load: destroys the list, finds the file, reads it.  Returns
// HOST_SUCCESS when a file was found and read, HOST_ERROR otherwise (no list is left then).
int users_readConfigDefinedPasswordFile(const std::string& serverDir);
