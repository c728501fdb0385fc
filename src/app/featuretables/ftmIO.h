// Storing the whole forest: every loaded table through the storage switch.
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
