// The feature-table manager's storage side: where tables live.  It owns the storage switch
// (dictionary files or the database), the active discipline's folder as the login sets it, the
// rules for table names, creating and renaming tables, the table list and table information
// through the switch, and the functions told when tables load.  The rest of the storage is in
// modules of its own: file/fDictCache and file/fileDictCache (the per-user cache of dictionary
// files), file/fileDict (deleting, listing and storing tables), featureTableStore (backups and
// loading tables into the forest) and ftmIO (storing the whole forest).
//
// Files of a table:
//   <discipline folder>/<table>.dict                the table
//   <discipline folder>/Backup/<table>[_n].dict     its backups
//   <cache folder>/<major>.<minor>/<discipline>/<table>.DICT   the local cache, same format
// with the cache folder from KESTRALINE_CACHE_DIR (by default "$(APPDATA)\Norvane\Kestraline
// Client\Cache\$(KESTRALINE_CURRENT_CAD_PLATFORM)\").  Table and discipline names become parts
// of paths, so a name that could leave its folder (a separator, "..", a drive colon) is refused
// before any path is built.
//
// With the switch set to the database, every operation works on the attached database's tables
// instead (db/ftmDB.h for the rows, db/ftmDBDiscipline.h for the table information and the list):
// importing reads the table's rows, storing replaces them (a failed store keeps the previous
// rows), creating makes the table and its information row, renaming and deleting work on both,
// and listing shows the database's feature tables.  Backups and cache files concern dictionary
// files only.
//
// The switch and the discipline folder are process-wide, set at login and read on the host's
// one thread.  The forest and the table information list belong to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTableInfo.h"
#include "pqlib/pqList.h"

constexpr int FTM_STORAGE_DATABASE = 0;
constexpr int FTM_STORAGE_FILE = 1;
constexpr int FTM_TABLE_NAME_MAX = 24;
constexpr const char* FTM_CACHE_NOT_FOUND = "[Cache file not found]";

// ---- The storage switch and the active discipline ----

void ftmStorage_setStorageType(int storageType);
int ftmStorage_getStorageType();
bool ftmStorage_isFileStorage();
// The active discipline: its dictionary folder (the discipline folder, or the folder that
// replaces it) and its name, as the login establishes them.
void ftmStorage_setActiveDiscipline(const std::string& dictionaryDir, const std::string& disciplineName);
std::string ftmStorage_getDisciplineDir();
std::string ftmStorage_getDisciplineName();
// True when the name can be used as one part of a path: not empty, no separator, no drive
// colon, not "." or "..".
bool ftmStorage_isSafePathName(const std::string& name);
// <discipline folder>/<table>.dict.  PQLIB_ERROR for an unsafe table name or no discipline.
int ftmStorage_getTablePath(std::string& out, const char* tableName);
// <discipline folder>/Backup.
std::string ftmStorage_getBackupDir();

// ---- Table names ----

// Checks a new table name: no blank, no apostrophe, not a reserved word (Suggested_Features or
// one of reservedNames, case ignored), at most 24 characters, and usable as a file name.  False
// with the message in *messageOut.
bool ftm_isValidTableName(const char* name, const std::vector<std::string>& reservedNames, std::string* messageOut);


// ---- Stored tables ----

// A new, empty table file (or database table with its information row) stamped created and
// modified now by userName.
int ftm_createNewFeatureTable(const char* tableName, const char* description, const char* userName,
                              const std::string& companyName, const std::vector<std::string>& reservedNames,
                              std::string* messageOut);
// Renames the table's file (and drops the old name's cache file), or its database table and
// information row.  Refused when the new name is invalid or already has a table.
int ftm_renameFeatureTable(const char* oldName, const char* newName, const std::vector<std::string>& reservedNames,
                           std::string* messageOut);
// The tables of the discipline (fileDict_readFeatureTableList, or the database's list).
int ftm_readFeatureTableList(PQLIB_LINKEDLISTNODE* list, const char* disciplineName);
// The same through the storage switch: from the file, or from the database's information row.
int ftmStorage_getSingleTableInfo(FEATURETABLE_INFO* tableInfo, const char* tableName, const char* disciplineName);

// Called after every load of a list of tables with the forest and the table information list,
// so that what shows the loaded tables (the Draft menus, the feature table editor's title)
// follows them.  Functions are called in the order added; they live until cleared (at unload).
using FtmTablesLoadedFunction = std::function<void(PQLIB_SYMBOLOGYFEATURE* forest, PQLIB_LINKEDLISTNODE* tableInfoList)>;
int ftmStorage_addTablesLoadedFunction(FtmTablesLoadedFunction function);
void ftmStorage_clearTablesLoadedFunctions();
// Calls the tables-loaded functions (the loaders do, after each list of tables).
void ftmStorage_tablesLoaded(PQLIB_SYMBOLOGYFEATURE* forest, PQLIB_LINKEDLISTNODE* tableInfoList);
// The modified stamp of a table stored now: "<time> by <userName>.".
std::string ftmStorage_modifiedStamp(const char* userName);


