/*
 * Stores feature tables, either the whole forest one root at a time through fileDict_exportTable,
 * or single features and one table's features as rows. Those rows go to the dictionary currently
 * being written (fDict_writeColumn) or into a database table (ftmDB_insertFeatureRow). Storing
 * everything pairs each root with its record in the table information list, adding a default
 * record when none matches, then hands both to fileDict_exportTable. The row writers need either a
 * database table name or a dictionary write already open through fDict.
 */
#include "app/featuretables/ftmIO.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/featuretables/db/ftmDB.h"
#include "app/featuretables/db/ftmDBDiscipline.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/file/fileDict.h"
#include "app/featuretables/file/ftmIORow.h"
#include "app/featuretables/ftmStorage.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "host/hostCfg.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"

namespace fs = std::filesystem;

int ftmIO_exportAllTables(PQLIB_SYMBOLOGYFEATURE** forest, PQLIB_LINKEDLISTNODE* tableInfoList, const char* userName,
                          const char* disciplineName, const std::string& companyName) {
    if (!forest || !tableInfoList) return PQLIB_ERROR;
    int status = PQLIB_SUCCESS;
    // The roots are collected first: every store renumbers the forest.
    std::vector<PQLIB_SYMBOLOGYFEATURE*> roots;
    // The walk starts from the first sibling of whatever root *forest points at, so every root is
    // collected even when *forest is not the first.
    for (PQLIB_SYMBOLOGYFEATURE* root = *forest ? feature_getFirstSibling(*forest) : nullptr; root; root = root->next)
        roots.push_back(root);
    for (PQLIB_SYMBOLOGYFEATURE* root : roots) {
        FEATURETABLE_INFO* info = featureTableInfo_findByName(tableInfoList, root->symbology.name);
        if (!info) {
            // A default record for a table the list lacks: TRICAD=False and dictMajor 1, with
            // every other field zero-initialised.
            FEATURETABLE_INFO added{};
            pqString_setField(added.tableName, root->symbology.name);
            pqString_setField(added.description, root->symbology.description);
            pqString_setField(added.tricadText, "TRICAD=False");
            added.dictMajor = 1;
            if (featureTableInfo_add(tableInfoList, &added) != PQLIB_SUCCESS) return PQLIB_ERROR;
            // The pointer used below is the one found in the list, not the local added.
            info = featureTableInfo_findByName(tableInfoList, root->symbology.name);
            if (!info) return PQLIB_ERROR;
        }
        // This tells fileDict_exportTable which root's features make up the table.
        info->features = root;
        // Every table is tried; the first failure is what the caller hears.
        int one = fileDict_exportTable(info, forest, userName, disciplineName, companyName);
        // Example: statuses success, A, B give A.
        if (one != PQLIB_SUCCESS && status == PQLIB_SUCCESS) status = one;
    }
    return status;
}

int ftmIO_exportFeature(const PQLIB_SYMBOLOGYFEATURE* feature, const char* databaseTable) {
    if (!feature) return PQLIB_ERROR;
    // The database path uses the feature's own id and parentId and does not need an open
    // dictionary.
    if (databaseTable) return ftmDB_insertFeatureRow(databaseTable, feature, feature->id, feature->parentId, nullptr);
    if (!fDict_isWriting()) return PQLIB_ERROR;
    std::vector<std::string> columns;
    // When the row cannot be built, no column is written.
    if (ftmIORow_buildRow(feature, columns) != PQLIB_SUCCESS) return PQLIB_ERROR;
    for (const std::string& c : columns) fDict_writeColumn(c.c_str());
    return PQLIB_SUCCESS;
}

int ftmIO_exportFeatureList(const PQLIB_SYMBOLOGYFEATURE* root, const char* databaseTable) {
    if (!root) return PQLIB_ERROR;
    if (!databaseTable && !fDict_isWriting()) return PQLIB_ERROR;
    std::vector<FDICT_ROWREF> rows;
    uint32_t counter = 0;
    // The root itself is not a row. Collection starts at its first child, and counter numbers the
    // rows as they are gathered.
    fDict_collectRows(root->firstChild, 0, counter, rows);
    if (databaseTable) {
        // Rows inserted before a failure stay inserted.
        for (const FDICT_ROWREF& row : rows)
            if (ftmDB_insertFeatureRow(databaseTable, row.feature, row.id, row.parentId, nullptr) != PQLIB_SUCCESS)
                return PQLIB_ERROR;
        return PQLIB_SUCCESS;
    }
    std::vector<std::string> columns;
    for (const FDICT_ROWREF& row : rows) {
        // Unlike ftmIO_exportFeature, this uses the ids assigned during collection, not the
        // feature's own.
        ftmIORow_buildRowExt(row.feature, row.id, row.parentId, columns);
        for (const std::string& c : columns) fDict_writeColumn(c.c_str());
    }
    return PQLIB_SUCCESS;
}
