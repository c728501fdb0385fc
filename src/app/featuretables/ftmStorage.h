// The feature-table manager's storage side: where tables live and the operations on stored
// tables.  It owns the storage switch (dictionary files or the database), the active
// discipline's folder as the login sets it, the per-user cache of dictionary files, backups,
// creating, renaming and deleting tables, the rules for table names, importing tables into the
// forest and storing them, and the cache maintenance commands.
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

void ftm_setStorageType(int storageType);
int ftm_getStorageType();
bool ftm_isFileStorage();
// The active discipline: its dictionary folder (the discipline folder, or the folder that
// replaces it) and its name, as the login establishes them.
void ftm_setActiveDiscipline(const std::string& dictionaryDir, const std::string& disciplineName);
std::string ftm_getDisciplineDir();
std::string ftm_getDisciplineName();
// True when the name can be used as one part of a path: not empty, no separator, no drive
// colon, not "." or "..".
bool ftm_isSafePathName(const std::string& name);
// <discipline folder>/<table>.dict.  PQLIB_ERROR for an unsafe table name or no discipline.
int ftm_getTablePath(std::string& out, const char* tableName);
// <discipline folder>/Backup.
std::string ftm_getBackupDir();

// ---- Table names ----

// Checks a new table name: no blank, no apostrophe, not a reserved word (Suggested_Features or
// one of reservedNames, case ignored), at most 24 characters, and usable as a file name.  False
// with the message in *messageOut.
bool ftm_isValidTableName(const char* name, const std::vector<std::string>& reservedNames, std::string* messageOut);

// ---- Cache ----

// The cache folder (expanded, '/' separators, no trailing separator).
std::string fDict_getCacheRoot();
// <cache folder>/<major>.<minor>/<discipline>/<table>.DICT.  PQLIB_ERROR for unsafe names.
int fDict_getCachePath(std::string& out, const char* tableName, const char* disciplineName);
// Writes the table's cache file (folders created on demand).
int fDict_saveCacheFile(const FEATURETABLE_INFO* tableInfo, const char* disciplineName, const std::string& companyName);
// Loads the cache file into destination under parentId; refused when written by a program
// older than 8.1.36.
int fDict_loadCacheFile(PQLIB_SYMBOLOGYFEATURE* destination, uint32_t parentId, const char* tableName,
                        const char* disciplineName);
// The modified stamp of the table's cache file, or "[Cache file not found]".
std::string fileDict_getCacheDates(const char* tableName, const char* disciplineName);
// Deletes one table's cache file and says so.  PQLIB_ERROR when there was none to delete.
int fileDict_deleteCache(const char* tableName, const char* disciplineName);
// Deletes the cache files of the comma-separated table names (quietly); the count deleted.
int fileDict_deleteCacheByTableList(const std::string& tableNames, const char* disciplineName);
// Deletes every file and folder under the cache folder and reports the counts.
int fileDict_deleteAllCacheFiles();
// Reads the table's cache file into a scratch table: PQLIB_SUCCESS when it loads.
int fileDict_testCacheRead(const char* tableName, const char* disciplineName);

// ---- Stored tables ----

// Copies the table's file into the Backup folder (only for file storage): <table>_<n>.dict with
// a positive _KESTRALINE_TABLE_BACKUP_MAX (the oldest reused once that many exist, else the
// highest number plus one), <table>.dict otherwise.  With removeSource the table's file is
// deleted afterwards.  PQLIB_ERROR when the source is missing (a message only with
// reportMissing) or the copy fails.
int featureTable_backup(const char* tableName, bool removeSource, bool reportMissing);
// The backup file name the next backup of the table will use (in the Backup folder).
std::string featureTable_nextBackupName(const char* tableName, const std::string& backupDir, int backupMax);
// Moves the table's file to the Backup folder; a database table is dropped with its information.
int fileDict_deleteFeatureTable(const char* tableName, std::string* messageOut);
// A new, empty table file (or database table with its information row) stamped created and
// modified now by userName.
int ftm_createNewFeatureTable(const char* tableName, const char* description, const char* userName,
                              const std::string& companyName, const std::vector<std::string>& reservedNames,
                              std::string* messageOut);
// Renames the table's file (and drops the old name's cache file), or its database table and
// information row.  Refused when the new name is invalid or already has a table.
int ftm_renameFeatureTable(const char* oldName, const char* newName, const std::vector<std::string>& reservedNames,
                           std::string* messageOut);
// The tables of the discipline folder (every *.dict), each with its header and cache stamp,
// appended to list in name order.
int fileDict_readFeatureTableList(PQLIB_LINKEDLISTNODE* list, const char* disciplineName);
int ftm_readFeatureTableList(PQLIB_LINKEDLISTNODE* list, const char* disciplineName);
// Fills a table information record from the table's file and its cache file.
int fileDict_getSingleTableInfoA(FEATURETABLE_INFO* tableInfo, const char* tableName, const char* disciplineName);
// The same through the storage switch: from the file, or from the database's information row.
int ftm_getSingleTableInfo(FEATURETABLE_INFO* tableInfo, const char* tableName, const char* disciplineName);

// Loads one table into the forest (cache first when its stamp matches the file's), appends its
// root after the last table and sets tableInfo->features.
int featureTable_importTable(FEATURETABLE_INFO* tableInfo, PQLIB_SYMBOLOGYFEATURE** forest, const char* disciplineName);
// Loads the comma-separated tables; names already listed are only marked requested.  With
// reset the list and the forest are emptied first.  Stops at the first table that fails.  The
// forest is renumbered and the tables-loaded functions called (also after a failure, with what
// did load).
int featureTable_importTableFromList(PQLIB_SYMBOLOGYFEATURE** forest, PQLIB_LINKEDLISTNODE* tableInfoList,
                                     const std::string& tableNames, const char* disciplineName, bool reset);
// Called after every load of a list of tables with the forest and the table information list,
// so that what shows the loaded tables (the Draft menus, the feature table editor's title)
// follows them.  Functions are called in the order added; they live until cleared (at unload).
using FtmTablesLoadedFunction = std::function<void(PQLIB_SYMBOLOGYFEATURE* forest, PQLIB_LINKEDLISTNODE* tableInfoList)>;
int ftm_addTablesLoadedFunction(FtmTablesLoadedFunction function);
void ftm_clearTablesLoadedFunctions();

// Stores one table (tableInfo->features, or the forest's root of that name) into its file,
// after a backup, stamped modified now by userName; the cache file follows.  When the file
// cannot be written the cache file is written instead and the user told where.
// With database storage the rows replace the table's rows (no backup, no cache file) and the
// information row gets the new modified stamp; a failure is shown and keeps the previous rows.
int fileDict_exportTable(FEATURETABLE_INFO* tableInfo, PQLIB_SYMBOLOGYFEATURE** forest, const char* userName,
                         const char* disciplineName, const std::string& companyName);
// Stores every table of the forest through the storage switch, each with its record of the
// list (a record is added for a table the list does not know).  Every table is tried; the
// status of the first failure is returned.
int ftmIO_exportAllTables(PQLIB_SYMBOLOGYFEATURE** forest, PQLIB_LINKEDLISTNODE* tableInfoList, const char* userName,
                          const char* disciplineName, const std::string& companyName);

// ---- Commands ----

// CLEAR CACHE: deletes all cache files.
void cmd_kestraline_clear_cache(const std::string& unparsed);
