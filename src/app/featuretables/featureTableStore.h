// Tables as the feature-table manager loads and keeps them: backups of a table's file in the
// Backup folder, and loading tables (one, or a comma-separated list) into the forest through the
// storage switch, from the cache when it is current.
#pragma once

#include <string>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTableInfo.h"
#include "pqlib/pqList.h"

// Copies the table's file into the Backup folder (only for file storage): <table>_<n>.dict with
// a positive _KESTRALINE_TABLE_BACKUP_MAX (the oldest reused once that many exist, else the
// highest number plus one), <table>.dict otherwise.  With removeSource the table's file is
// deleted afterwards.  PQLIB_ERROR when the source is missing (a message only with
// reportMissing) or the copy fails.
int featureTable_backup(const char* tableName, bool removeSource, bool reportMissing);
// The backup file name the next backup of the table will use (in the Backup folder).
std::string featureTableStore_nextBackupName(const char* tableName, const std::string& backupDir, int backupMax);

// Loads one table into the forest (cache first when its stamp matches the file's), appends its
// root after the last table and sets tableInfo->features.
int featureTable_importTable(FEATURETABLE_INFO* tableInfo, PQLIB_SYMBOLOGYFEATURE** forest, const char* disciplineName);
// Loads the comma-separated tables; names already listed are only marked requested.  With
// reset the list and the forest are emptied first.  Stops at the first table that fails.  The
// forest is renumbered and the tables-loaded functions called (also after a failure, with what
// did load).
int featureTable_importTableFromList(PQLIB_SYMBOLOGYFEATURE** forest, PQLIB_LINKEDLISTNODE* tableInfoList,
                                     const std::string& tableNames, const char* disciplineName, bool reset);
