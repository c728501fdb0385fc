// Storing tables: the whole forest through the storage switch, and one feature or one table's
// features as rows of the dictionary being written or of a database table.
#pragma once

#include <string>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTableInfo.h"
#include "pqlib/pqList.h"

// Stores every table of the forest through the storage switch, each with its record of the
// list (a record is added for a table the list does not know).  Every table is tried; the
// status of the first failure is returned.
int ftmIO_exportAllTables(PQLIB_SYMBOLOGYFEATURE** forest, PQLIB_LINKEDLISTNODE* tableInfoList, const char* userName,
                          const char* disciplineName, const std::string& companyName);

// Writes one row of the feature (its own id and parentId) to the file being written when
// databaseTable is null, else inserts it into that database table (the table's name in the
// database, e.g. "Table_Roads"; values bound, never formatted into the statement).
// PQLIB_ERROR when no file is being written or the insert fails.
int ftmIO_exportFeature(const PQLIB_SYMBOLOGYFEATURE* feature, const char* databaseTable);

// Every feature below root, in pre-order, with ids counted from the root, to the file being
// written or into the database table.  Flagged features and what hangs below them are left
// out.  Stops at the first row that cannot be inserted.
int ftmIO_exportFeatureList(const PQLIB_SYMBOLOGYFEATURE* root, const char* databaseTable);
