/*
 * Deletes, lists and stores feature tables, either as ".dict" files in the discipline directory or
 * as database tables, as ftmStorage_isFileStorage() decides. Listing reads each file's header and
 * cache dates into the caller's linked list in name order. Storing detaches the table's root from
 * the forest so it is numbered alone (root 0, top-level features parent 0), writes it, then
 * reattaches the root and numbers the forest again from its first sibling. Failures are shown to
 * the user through errorMsg and returned as PQLIB_ERROR.
 */
#include "app/featuretables/file/fileDict.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/featuretables/db/ftmDB.h"
#include "app/featuretables/db/ftmDBDiscipline.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableStore.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/file/fDictCache.h"
#include "app/featuretables/file/fileDictCache.h"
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

namespace {

// Shows a critical message naming the table, the current database and the reason, and returns
// PQLIB_ERROR so a caller can return its result directly.
int showStoreFailure(const char* tableName, const std::string& reason) {
    errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                         "ERROR: Couldn't store the Feature Table '%s' in the database '%s'.\n\n%s", tableName,
                         ftmDB_getDatabaseName().c_str(), reason.c_str());
    return PQLIB_ERROR;
}

// Clears the flag on every feature in the sibling chain starting at first and, recursively, on all
// their descendants.
void clearFlagged(PQLIB_SYMBOLOGYFEATURE* first) {
    for (PQLIB_SYMBOLOGYFEATURE* f = first; f; f = f->next) {
        f->flags &= ~FEATURE_FLAG_FLAGGED;
        clearFlagged(f->firstChild);
    }
}

}  // namespace

// For database storage a failed drop is copied to *messageOut and shown; the result of deleting
// the information row is not checked.
int fileDict_deleteFeatureTable(const char* tableName, std::string* messageOut) {
    if (!ftmStorage_isFileStorage()) {
        // Database tables have no backups: the table is dropped with its information row.
        std::string error;
        if (ftmDB_dropTable(tableName, &error) != PQLIB_SUCCESS) {
            if (messageOut) *messageOut = error;
            errorMsg_logMessage(error, ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
            return PQLIB_ERROR;
        }
        ftmDBDiscipline_deleteTableInfo(tableName, nullptr);
        return PQLIB_SUCCESS;
    }
    std::string path;
    // A path that cannot be built fails without any message to the user.
    if (ftmStorage_getTablePath(path, tableName) != PQLIB_SUCCESS) return PQLIB_ERROR;
    if (!fs::is_regular_file(path)) {
        std::string text = pqStringDynamic_format("ERROR: Couldn't find %s:\n '%s'", "Feature Table", path.c_str());
        if (messageOut) *messageOut = text;
        errorMsg_logMessage(text, ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
        return PQLIB_ERROR;
    }
    // The result of featureTable_backup is returned as it is, and the table's cache entries are
    // removed only when it succeeds.
    int status = featureTable_backup(tableName, true, true);
    if (status == PQLIB_SUCCESS) fileDict_deleteCacheByTableList(tableName, nullptr);
    return status;
}

int fileDict_getSingleTableInfoA(FEATURETABLE_INFO* info, const char* tableName, const char* disciplineName) {
    std::string path;
    // The table name is set before the header is read, so on a failed read info may already hold
    // the name.
    if (!info || ftmStorage_getTablePath(path, tableName) != PQLIB_SUCCESS) return PQLIB_ERROR;
    pqString_setField(info->tableName, tableName);
    if (fDict_getSingleFileInfo(path, info) != PQLIB_SUCCESS) return PQLIB_ERROR;
    pqString_setField(info->cacheModified, fileDict_getCacheDates(tableName, disciplineName));
    return PQLIB_SUCCESS;
}

int fileDict_readFeatureTableList(PQLIB_LINKEDLISTNODE* list, const char* disciplineName) {
    // Without a discipline directory the list is left untouched.
    if (!list || ftmStorage_getDisciplineDir().empty()) return PQLIB_ERROR;
    std::vector<std::string> names;
    std::error_code ec;
    // Iteration stops at the first error; any error then fails the whole listing before a single
    // entry is added.
    for (auto it = fs::directory_iterator(ftmStorage_getDisciplineDir(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        fs::path p = it->path();
        if (it->is_regular_file() && p.extension() == ".dict") names.push_back(p.stem().string());
    }
    if (ec) return PQLIB_ERROR;
    // Sorted so the list follows name order, e.g. "b.dict" and "a.dict" give a, then b.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        FEATURETABLE_INFO info{};
        // A file whose header cannot be read is logged and skipped; the listing still succeeds.
        if (fileDict_getSingleTableInfoA(&info, name.c_str(), disciplineName) == PQLIB_SUCCESS)
            featureTableInfo_add(list, &info);
        else
            comLog_printf(true, COMLOG_LEVEL_STEPS, "Skipped '%s.dict': its header cannot be read.", name.c_str());
    }
    return PQLIB_SUCCESS;
}

namespace {

// Stores the table in the database; info is updated from the stored copy only on success, so a
// failure leaves its stamp and modified flag as they were.
int exportDatabaseTable(FEATURETABLE_INFO* info, PQLIB_SYMBOLOGYFEATURE* root, const char* userName,
                        const std::string& companyName) {
    info->features = root;
    clearFlagged(root->firstChild);
    // Numbered on its own as for a file store, so that top-level features have parent 0.
    PQLIB_SYMBOLOGYFEATURE* following = root->next;
    root->next = nullptr;
    featureTable_addListIds(root);
    FEATURETABLE_INFO stored = *info;
    pqString_setField(stored.modified, ftmStorage_modifiedStamp(userName));
    std::string error;
    // The rows and the information row with its stamp are stored together.
    int status = ftmDB_storeTable(root, &stored, companyName, &error);
    // Counted while the root is still detached from the features that follow it.
    uint32_t recordCount = featureTable_getListSize(root);
    // Reattached and renumbered before the status is checked, so the forest's numbering is
    // restored on failure as well.
    root->next = following;
    if (following) following->previous = root;
    featureTable_addListIds(feature_getFirstSibling(root));
    if (status != PQLIB_SUCCESS) return showStoreFailure(info->tableName, error);
    *info = stored;
    info->recordCount = recordCount;
    info->modifiedFlag = 0;
    return PQLIB_SUCCESS;
}

}  // namespace

int fileDict_exportTable(FEATURETABLE_INFO* info, PQLIB_SYMBOLOGYFEATURE** forest, const char* userName,
                         const char* disciplineName, const std::string& companyName) {
    if (!info || !info->tableName[0]) return PQLIB_ERROR;
    PQLIB_SYMBOLOGYFEATURE* root = info->features;
    // Without info->features the root is looked up by table name among the forest's tables.
    if (!root && forest && *forest) root = featureTable_findByTableName(*forest, info->tableName, false);
    if (!root) return PQLIB_ERROR;
    if (!ftmStorage_isFileStorage()) return exportDatabaseTable(info, root, userName, companyName);
    std::string path;
    if (ftmStorage_getTablePath(path, info->tableName) != PQLIB_SUCCESS) return PQLIB_ERROR;
    info->features = root;
    clearFlagged(root->firstChild);
    // The backup's result is not checked; the save proceeds either way.
    featureTable_backup(info->tableName, false, false);

    // The table is numbered on its own for the store, so that its root is 0 and its top-level
    // features have parent 0; the forest is numbered again afterwards.
    PQLIB_SYMBOLOGYFEATURE* following = root->next;
    root->next = nullptr;
    featureTable_addListIds(root);
    pqString_setField(info->modified, ftmStorage_modifiedStamp(userName));
    std::error_code ec;
    // A failure to create the directory is ignored here; the save that follows reports it.
    fs::create_directories(ftmStorage_getDisciplineDir(), ec);
    int status = fDict_saveDictionary(info, path, companyName, FDICT_FORMAT_VERSION);
    bool written = status == PQLIB_SUCCESS;
    if (written) {
        info->recordCount = featureTable_getListSize(root);
        // cacheModified takes the new stamp only when the cache file was written as well.
        if (fDict_saveCacheFile(info, disciplineName, companyName) == PQLIB_SUCCESS)
            pqString_setField(info->cacheModified, info->modified);
    } else {
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: Couldn't write to output file:\n '%s'\n\nPlease check that you have the necessary privileges to write to this location.",
                             path.c_str());
        // When the dictionary cannot be written, the cache file is written instead and its folder
        // shown, so the changes still count as saved for the modified flag.
        std::string cachePath;
        if (fDict_saveCacheFile(info, disciplineName, companyName) == PQLIB_SUCCESS &&
            fDict_getCachePath(cachePath, info->tableName, disciplineName) == PQLIB_SUCCESS) {
            errorMsg_logInfoV("A backup dictionary file has been created in:\n\n '%s'.\n\nThis file can be imported using the Feature Table Editor's 'Import' command.",
                              fs::path(cachePath).parent_path().string().c_str());
            written = true;
        }
    }
    root->next = following;
    if (following) following->previous = root;
    featureTable_addListIds(feature_getFirstSibling(root));
    // Changes stay marked until they are somewhere on disk.
    if (written) info->modifiedFlag = 0;
    // The dictionary save's status is returned, so a save that fell back to the cache file still
    // reports PQLIB_ERROR.
    return status;
}

