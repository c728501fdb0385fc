// Keeping the cache of dictionary files (fDictCache): its stamps, deleting cache files one by one,
// by list or all, reading one back as a test, and the CLEAR CACHE keyin.
#pragma once

#include <string>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTableInfo.h"
#include "pqlib/pqList.h"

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

// CLEAR CACHE: deletes all cache files.
void cmd_kestraline_clear_cache(const std::string& unparsed);
