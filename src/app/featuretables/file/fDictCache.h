// The per-user cache of dictionary files: a copy of each table loaded, in the same format, under
//   <cache folder>/<major>.<minor>/<discipline>/<table>.DICT
// with the cache folder from KESTRALINE_CACHE_DIR (by default "$(APPDATA)\Norvane\Kestraline
// Client\Cache\$(KESTRALINE_CURRENT_CAD_PLATFORM)\").  A table loads from its cache when the
// cache's modified stamp equals the file's.  This module owns the paths, writing and reading.
#pragma once

#include <string>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTableInfo.h"
#include "pqlib/pqList.h"

// The cache folder (expanded, '/' separators, no trailing separator).
std::string fDictCache_getCacheRoot();
// <cache folder>/<major>.<minor>/<discipline>/<table>.DICT.  PQLIB_ERROR for unsafe names.
int fDict_getCachePath(std::string& out, const char* tableName, const char* disciplineName);
// Writes the table's cache file (folders created on demand).
int fDict_saveCacheFile(const FEATURETABLE_INFO* tableInfo, const char* disciplineName, const std::string& companyName);
// Loads the cache file into destination under parentId; refused when written by a program
// older than 8.1.36.
int fDict_loadCacheFile(PQLIB_SYMBOLOGYFEATURE* destination, uint32_t parentId, const char* tableName,
                        const char* disciplineName);
