// Tables kept as dictionary files in the discipline folder: deleting a table (to the Backup folder),
// listing the folder's tables and reading one table's information, and storing a table (through
// the storage switch: the file with its backup and cache, or the database's rows).
#pragma once

#include <string>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTableInfo.h"
#include "pqlib/pqList.h"

// Moves the table's file to the Backup folder; a database table is dropped with its information.
int fileDict_deleteFeatureTable(const char* tableName, std::string* messageOut);
// The tables of the discipline folder (every *.dict), each with its header and cache stamp,
// appended to list in name order.
int fileDict_readFeatureTableList(PQLIB_LINKEDLISTNODE* list, const char* disciplineName);
// Fills a table information record from the table's file and its cache file.
int fileDict_getSingleTableInfoA(FEATURETABLE_INFO* tableInfo, const char* tableName, const char* disciplineName);
// Stores one table (tableInfo->features, or the forest's root of that name) into its file,
// after a backup, stamped modified now by userName; the cache file follows.  When the file
// cannot be written the cache file is written instead and the user told where.
// With database storage the rows replace the table's rows (no backup, no cache file) and the
// information row gets the new modified stamp; a failure is shown and keeps the previous rows.
int fileDict_exportTable(FEATURETABLE_INFO* tableInfo, PQLIB_SYMBOLOGYFEATURE** forest, const char* userName,
                         const char* disciplineName, const std::string& companyName);
