// The files of disciplines: a discipline's configuration file, and the administrator's
// operations on disciplines as folders and File DSNs (creating, copying, renaming, deleting,
// importing dictionary files into one).
//
// Layout, under the disciplines folder of a standard:
//   <name>/            the discipline folder, its dictionary files and their Backup folder
//   <name>.cfg         its configuration file (configuration-variable syntax)
// A database discipline is a File DSN "<name>.dsn" in one of the _KESTRALINE_FILEDSN_DIR folders.
//
// Names become parts of paths, so every name is checked (disciplines_isValidName) before any
// folder is touched.  File operations that fail offer Retry; a copy is made beside its target
// and renamed into place, so a failed copy leaves no half discipline behind.  Nothing is kept
// between calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

// <disciplinesDir>/<name>.cfg.
std::string disciplineFile_configPath(const std::string& disciplinesDir, const std::string& disciplineName);
// The configuration file new disciplines start from: $(KESTRALINE_SERVER_DIR)Config\Discipline.cfg.
std::string disciplineFile_defaultConfigPath();
bool disciplineFile_defaultConfigExists();

// Processes the discipline's configuration file and reads the configuration variables again.
// *missing is set when there is no file (not reported); a file that cannot be parsed is.
int disciplineFile_processCfgFile(const std::string& disciplinesDir, const std::string& disciplineName,
                                  bool* missing);

// <discipline folder>/<tableName>.<extension>, creating the discipline folder when missing.
int disciplineFile_buildFileName(std::string* out, const std::string& tableName, const std::string& extension);

// Checks a new discipline name against the characters a file name cannot hold and against the
// disciplines that exist (folders and File DSNs); shows the warning and returns false.
bool disciplineFile_checkNewName(const std::string& disciplinesDir, const std::string& disciplineName);

// Creates the discipline folder (Retry offered on failure).
int disciplineFile_createNewEmpty(const std::string& disciplinesDir, const std::string& disciplineName);
// Asks for the name of a new discipline, creates it and its configuration file.  *nameOut
// receives the name.
int disciplineFile_promptForNew(const std::string& disciplinesDir, std::string* nameOut);
// Creates the discipline's configuration file from the default configuration, from another
// discipline's, or from the active configuration (the application's own _KESTRALINE_ variables).
int disciplineFile_promptForNewConfig(const std::string& disciplinesDir, const std::string& disciplineName);

// Copies a discipline (its folder and configuration file) to a new name, possibly in another
// disciplines folder.  The target must not exist.
int disciplineFile_copyByPaths(const std::string& sourceDir, const std::string& sourceName,
                               const std::string& targetDir, const std::string& targetName);
// Asks for the new name and copies within the disciplines folder.
int disciplineFile_copy(const std::string& disciplinesDir, const std::string& sourceName, const std::string& targetName);
// Renames a native discipline (folder, then configuration file) or a database discipline's File
// DSN.  An empty newName is asked for.
int disciplineFile_rename(const std::string& disciplinesDir, const std::string& oldName, const std::string& newName,
                          int storageType);
// Deletes a native discipline after confirmation (folder and configuration file), or takes a
// database discipline off the list by renaming its File DSN.  standardName is for the question.
int disciplineFile_delete(const std::string& disciplinesDir, const std::string& disciplineName, int storageType,
                          const std::string& standardName);
// Copies dictionary files into a discipline and reports what was imported.  *importedOut counts.
int disciplineFile_importDICTStringList(const std::vector<std::string>& files, const std::string& disciplinesDir,
                                        const std::string& disciplineName, int* importedOut);

// Turns File DSNs into database disciplines of the standard: each is copied into the first
// _KESTRALINE_FILEDSN_DIR folder under its own name (a database file that the DSN names relative
// to itself is named by its full path in the copy, so the copy still reaches the same database).
// Reports what was imported.  *importedOut counts.
int disciplineFile_importDSNStringList(const std::vector<std::string>& files, const std::string& standardName,
                                       int* importedOut);
// Turns Access databases (.mdb, .accdb) into database disciplines: a File DSN for the Access
// ODBC driver is written for each and tried.  Without that driver on this computer it says so
// and does nothing.  *importedOut counts.
int disciplineFile_importMDBStringList(const std::vector<std::string>& files, const std::string& standardName,
                                       int* importedOut);
// Imports the standard of an earlier version's server folder into the active standard: every
// sub-folder of "Dictionary Files" becomes a discipline with its dictionary files (files lying
// directly in it a discipline named "Dictionary Files"), every File DSN of "File DSN/Feature
// Tables" and every Access database of "Database/Feature Tables" a database discipline.
// *importedOut counts the disciplines made.  HOST_ERROR when the folder holds none of them.
int disciplineFile_importEarlierVersion(const std::string& folder, const std::string& disciplinesDir,
                                        const std::string& standardName, int* importedOut);

// Keyins on the active standard's disciplines: NEW [NAME], COPY SOURCE TARGET, RENAME OLD NEW,
// DELETE NAME, IMPORT NAME FILE.dict..., IMPORT FILE.dsn... and IMPORT FILE.mdb... (names and
// paths may be double-quoted).  Administrators only.
void cmd_kestraline_disciplines_new(const std::string& unparsed);
void cmd_kestraline_disciplines_copy(const std::string& unparsed);
void cmd_kestraline_disciplines_rename(const std::string& unparsed);
void cmd_kestraline_disciplines_delete(const std::string& unparsed);
void cmd_kestraline_disciplines_import(const std::string& unparsed);
// Opens the active discipline's configuration file (creating it when missing).
void cmd_kestraline_disciplines_edit_config(const std::string& unparsed);

// Splits keyin arguments at blanks, double quotes grouping.
std::vector<std::string> disciplineFile_splitArguments(const std::string& text);

// The messages and questions of the discipline and standard commands, under the given id: a
// warning, an information box, a Yes/No question (nobody answering, as in batch, is No), an
// operation tried until it succeeds or the user declines to retry, and the administrator check
// (the no-privilege message when the current user is not one).
void disciplineFile_warn(const std::string& id, const std::string& text);
void disciplineFile_inform(const std::string& id, const std::string& text);
bool disciplineFile_ask(const std::string& id, const std::string& text);
bool disciplineFile_withRetry(const std::string& id, const std::string& text, const std::function<bool()>& operation);
bool disciplineFile_requireAdministrator();
