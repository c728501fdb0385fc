// Keeping a workstation's program files in step with the server installation.  The server folder
// holds one folder of program files per platform and version ("SERVER/bin/PLATFORM/VERSION/"),
// and each workstation runs a copy of one of them from its client folder
// ("CLIENT/bin/PLATFORM/VERSION/").  At load the update check compares the client's version with
// the server's and copies the server's program files when they differ or are missing.
//
// A version is the name of a program folder: a positive decimal number (at most 127 characters,
// at most 2147483647).  Two versions are the same when their texts are equal without regard to
// case; which is newer is decided by their numbers.
//
// Copying never leaves a half-filled version folder: the files go to a hidden staging folder
// beside the destination, which is renamed into place once every file is there.  A destination
// that already holds files is never copied over.
//
// The module owns the client-update permission of the client configuration (process-wide,
// default on).  Every line goes to the startup log through serverNotice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A client configuration file older than this version makes the load write the host include file
// again.
constexpr int SERVERSETUP_MIN_CONFIGURED_CLIENT_VERSION = 60500;

// ---- Configuration values the checks read ----

// A toggle variable: not defined gives defaultValue; defined, off exactly when its expanded
// value begins with the digit 0.
bool serverSetup_readToggle(const std::string& name, bool defaultValue);
// The expanded value of a variable, without surrounding double quotes and with '\' turned into
// '/'; false when it is not defined or cannot be expanded.
bool serverSetup_readPath(const std::string& name, std::string* value);

// Whether the client configuration allows program files to be copied to this workstation.  When
// it does not, the check-client-updates toggle counts as off as well.
void serverSetup_setClientUpdatePermission(bool allowed);
bool serverSetup_clientUpdatePermission();
// KESTRALINE_CHECK_CLIENT_UPDATES (default on), forced off without the permission above.
bool serverSetup_checkClientUpdates();

// ---- Versions and folders ----

// Reads a version text: true with *number when it is a positive decimal number within the
// limits above.
bool serverSetup_parseVersion(const std::string& text, int* number);
// The version of a program folder: its last folder name when that is a version; "" otherwise.
std::string serverSetup_versionOfPath(const std::string& programFolder);
// The highest version among these folder names ("." and "..", and names that are not versions,
// never count).  HOST_ERROR when none counts; otherwise *out is the number written with "%d".
int serverSetup_highestVersionOf(const std::vector<std::string>& names, std::string* out);
// The same over the sub-folders of a folder.
int serverSetup_getHighestVersionName(std::string* out, const std::string& folder);

// The current server version (_KESTRALINE_SERVER_VERSION) and the newest version folder beside
// the server program folder.  HOST_SUCCESS when both are known.
int serverSetup_getServerUpdateVersions(const std::string& serverBinPath, std::string* current,
                                        std::string* newest);
// True when a version newer than the current server version is installed beside the server
// program folder.
bool serverSetup_isServerUpdateRequired(const std::string& serverBinPath);

// True when a destination file must be replaced by its source: unless the destination is as
// recent as the source or more (modification times) and has the same size.  A missing
// destination must be replaced; a missing source never replaces anything.
bool serverSetup_compareFileInfo(const std::string& sourceFile, const std::string& destFile);

// Checks the client folder, and the "bin" folder of the server folder when one is given, logging
// how many entries each holds.  HOST_SUCCESS when both are found.
int serverSetup_verifyPaths(const std::string& clientDir, const std::string& serverDir,
                            uint32_t* stepCounter);

// ---- The update ----

// Whether the local program files must be copied (the caller's check-client-updates toggle and
// force flag), logging why.
bool serverSetup_isClientUpdateRequired(bool checkClientUpdates, bool force, uint32_t* stepCounter);

// Copies the program files of the server program folder into the folder of the server's version
// beside the client program folder, then, when the client's version differed and updating is
// allowed (allowUpdate), sets _KESTRALINE_CLIENT_VERSION to the server version in the client
// configuration file.  Written inside the log block "Update client files".  HOST_SUCCESS on
// success.
int serverSetup_updateAppFiles(const std::string& serverBinPath, const std::string& clientBinPath,
                               const std::string& clientConfigFile, bool allowUpdate);

// The update check of the load: writes the host include file when the client is not set up to
// read the server's settings, then copies the program files when the client's are missing or of
// another version (force: copy even when the toggles say not to look).  Returns the copy's
// result when a copy was attempted, HOST_ERROR when the check ended without one, and
// HOST_SUCCESS when the client program folder was created but the server's is missing.
int serverSetup_checkForUpdates(bool force, uint32_t* stepCounter);
