/*
 * Picks the name of a table's next backup and copies the table file there, and loads tables into
 * the forest of table roots. A load goes by the storage switch: database tables come from the
 * database; file tables come from their cache when the cache stamp equals the dictionary file's
 * modified text, otherwise from the file, after which the cache is written anew. Each loaded root
 * is appended after the last root and its record filled; the list loader splits the name text,
 * loads only names not yet recorded, then renumbers the forest and reports the loaded tables.
 */
#include "app/featuretables/featureTableStore.h"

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

std::string featureTableStore_nextBackupName(const char* tableName, const std::string& backupDir, int backupMax) {
    std::string table = tableName ? tableName : "";
    // A nonpositive maximum means a single backup per table under the plain table name,
    // overwritten each time.
    if (backupMax <= 0) return table + ".dict";
    std::string prefix = table + "_";
    int highest = 0, count = 0;
    std::string oldest;
    fs::file_time_type oldestTime;
    int oldestNumber = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(backupDir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Only names of the form <table>_<digits>.dict count; the length test leaves room for at
        // least one digit between prefix and extension.
        if (name.size() <= prefix.size() + 5 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 5, 5, ".dict") != 0)
            continue;
        std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 5);
        // At most 9 digits keeps the number under 1,000,000,000, inside int, so std::stoi cannot
        // throw here.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        int number = std::stoi(digits);
        ++count;
        highest = std::max(highest, number);
        std::error_code tec;
        // On failure this non-throwing overload gives file_time_type::min(), so a backup whose
        // time cannot be read is taken as the oldest.
        fs::file_time_type t = fs::last_write_time(it->path(), tec);
        // Equal write times go to the lower number, so the choice does not depend on the order the
        // directory lists its entries.
        if (oldest.empty() || t < oldestTime || (t == oldestTime && number < oldestNumber)) {
            oldest = name;
            oldestTime = t;
            oldestNumber = number;
        }
    }
    // Once the allowed number of backups exists, the oldest makes room for the new one.
    if (count >= backupMax) return oldest;
    // Example: with a maximum of 3 and Roads_2.dict and Roads_5.dict present, count 2 is under 3
    // and the name is Roads_6.dict; add Roads_1.dict and count 3 reuses the oldest. An unreadable
    // folder counts none and gives <table>_1.dict.
    return pqStringDynamic_format("%s_%d.dict", table.c_str(), highest + 1);
}

int featureTable_backup(const char* tableName, bool removeSource, bool reportMissing) {
    // Other storage keeps no table files, so there is nothing to copy and the call counts as done.
    if (!ftmStorage_isFileStorage()) return PQLIB_SUCCESS;
    std::string source;
    if (ftmStorage_getTablePath(source, tableName) != PQLIB_SUCCESS) return PQLIB_ERROR;
    std::string backupDir = ftmStorage_getBackupDir();
    std::error_code ec;
    // An existing folder is no error here; the is_directory test catches a path taken by a plain
    // file.
    fs::create_directories(backupDir, ec);
    if (ec || !fs::is_directory(backupDir)) {
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: %s directory cannot be created.\n\nCheck the write permissions for the directory:\n '%s'",
                             "Dictionary File Backup", backupDir.c_str());
        return PQLIB_ERROR;
    }
    if (!fs::is_regular_file(source)) {
        if (reportMissing)
            errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true, "ERROR: Couldn't find %s:\n '%s'",
                                 "original Dictionary File for backup", source.c_str());
        return PQLIB_ERROR;
    }
    std::string target = backupDir + "/" + featureTableStore_nextBackupName(tableName, backupDir, gSettings.cfg.iTableBackupMax);
    // Overwriting is needed because the target may be the oldest backup chosen for reuse.
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        comLog_printf(true, COMLOG_LEVEL_ALWAYS, "Backup of '%s' to '%s' failed: %s", source.c_str(), target.c_str(),
                      ec.message().c_str());
        return PQLIB_ERROR;
    }
    // A fresh copy counts as the newest backup even where the file system keeps the source's time.
    fs::last_write_time(target, fs::file_time_type::clock::now(), ec);
    // The source is removed only after the copy succeeded; a removal that fails or finds nothing
    // gives PQLIB_ERROR.
    if (removeSource && !fs::remove(source, ec)) return PQLIB_ERROR;
    return PQLIB_SUCCESS;
}

namespace {

// Appends a loaded table root after the last table of the forest (the first becomes its head)
// and records it as loaded.
int appendToForest(FEATURETABLE_INFO* info, PQLIB_SYMBOLOGYFEATURE** forest, PQLIB_SYMBOLOGYFEATURE* root) {
    info->features = root;
    info->loaded = 1;
    pqString_setField(root->symbology.description, info->description);
    if (!*forest) {
        *forest = root;
        // Only the head is numbered here; a pasted table gets its ids when the caller renumbers
        // the whole forest, as featureTable_importTableFromList does.
        featureTable_addListIds(root);
    } else if (feature_pasteChainByFeature(*forest, root, nullptr, FEATURE_PASTE_AFTER_SIBLING, true) != PQLIB_SUCCESS) {
        // The root never joined the forest, so it is freed here and the record goes back to not
        // loaded.
        featureTable_destroyList(&root);
        info->features = nullptr;
        info->loaded = 0;
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

int importDatabaseTable(FEATURETABLE_INFO* info, PQLIB_SYMBOLOGYFEATURE** forest) {
    PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList(info->tableName);
    if (!root) return PQLIB_ERROR;
    if (ftmDB_loadTable(root, 0, info->tableName) != PQLIB_SUCCESS) {
        featureTable_destroyList(&root);
        return PQLIB_ERROR;
    }
    // The database details are read into a copy, so *info stays as it was until the table has
    // loaded.
    FEATURETABLE_INFO tableInfo = *info;
    ftmDBDiscipline_getSingleTableInfo(&tableInfo, info->tableName);
    // Status bytes of the table manager stay as the caller set them.
    tableInfo.loadRequested = info->loadRequested;
    tableInfo.branded = info->branded;
    tableInfo.locked = info->locked;
    *info = tableInfo;
    return appendToForest(info, forest, root);
}

}  // namespace

int featureTable_importTable(FEATURETABLE_INFO* info, PQLIB_SYMBOLOGYFEATURE** forest, const char* disciplineName) {
    if (!info || !forest || !info->tableName[0]) return PQLIB_ERROR;
    if (!ftmStorage_isFileStorage()) return importDatabaseTable(info, forest);
    std::string path;
    // Two failures are reported apart: no path could be formed for the table name, or the path
    // names no regular file.
    if (ftmStorage_getTablePath(path, info->tableName) != PQLIB_SUCCESS) {
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: Couldn't find Feature Dictionary:\n '%s'", info->tableName);
        return PQLIB_ERROR;
    }
    if (!fs::is_regular_file(path)) {
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: Couldn't find Feature Dictionary:\n '%s'", path.c_str());
        return PQLIB_ERROR;
    }
    PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList(info->tableName);
    if (!root) return PQLIB_ERROR;
    std::string company;
    // The header goes into a copy; *info changes only once a root has loaded, so every earlier
    // failure leaves the caller's record untouched.
    FEATURETABLE_INFO fileInfo = *info;
    bool headerRead = fDict_getSingleFileInfo(path, &fileInfo, &company) == PQLIB_SUCCESS;
    std::string cacheModified = fileDict_getCacheDates(info->tableName, disciplineName);
    bool fromCache = false;
    // The cache is used only when the header was read, a cache stamp was found and it equals the
    // file's modified text; anything else reads the dictionary file.
    if (headerRead && cacheModified != FTM_CACHE_NOT_FOUND && cacheModified == fileInfo.modified) {
        fromCache = fDict_loadCacheFile(root, 0, info->tableName, disciplineName) == PQLIB_SUCCESS;
        if (!fromCache) {
            // Whatever a failed cache load left behind is dropped before the file is read.
            featureTable_destroyList(&root);
            root = featureTable_createList(info->tableName);
            if (!root) return PQLIB_ERROR;
        }
    }
    if (!fromCache) {
        if (fDict_loadDictionary(root, 0, path) != PQLIB_SUCCESS) {
            featureTable_destroyList(&root);
            return PQLIB_ERROR;
        }
        // The record handed to the cache writer points at the root just loaded.
        fileInfo.features = root;
        // cacheModified takes the file's stamp only when the cache was written; a failed write
        // leaves the field as the header read left it.
        if (fDict_saveCacheFile(&fileInfo, disciplineName, company) == PQLIB_SUCCESS)
            pqString_setField(fileInfo.cacheModified, fileInfo.modified);
    } else {
        pqString_setField(fileInfo.cacheModified, cacheModified);
    }
    *info = fileInfo;
    return appendToForest(info, forest, root);
}

int featureTable_importTableFromList(PQLIB_SYMBOLOGYFEATURE** forest, PQLIB_LINKEDLISTNODE* list,
                                     const std::string& tableNames, const char* disciplineName, bool reset) {
    if (!forest || !list) return PQLIB_ERROR;
    if (reset) {
        // With reset the forest and the records go before any loading, so every named table loads
        // anew.
        featureTable_destroyList(forest);
        int size = pqList_getSize(list);
        if (size > 0) pqList_deleteMemberByIndex(list, size, 1);
    }
    size_t from = 0;
    int status = PQLIB_SUCCESS;
    // from runs to one past the end so the text after the last comma is read too: "Roads, Water,"
    // yields Roads, Water (trimmed) and an empty name that is skipped.
    while (from <= tableNames.size() && status == PQLIB_SUCCESS) {
        size_t comma = tableNames.find(',', from);
        std::string name = tableNames.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        from = comma == std::string::npos ? tableNames.size() + 1 : comma + 1;
        name.erase(0, name.find_first_not_of(" \t"));
        pqString_TrimTrailingWhiteSpace(name);
        if (name.empty()) continue;
        // A table already listed is not loaded twice; it is only marked requested.
        if (FEATURETABLE_INFO* known = featureTableInfo_findByName(list, name.c_str())) {
            known->loadRequested = 1;
            continue;
        }
        // A zeroed record gets its name, the stored details and the normalised TRICAD text before
        // loading.
        FEATURETABLE_INFO info{};
        pqString_setField(info.tableName, name);
        ftmStorage_getSingleTableInfo(&info, name.c_str(), disciplineName);
        pqString_setField(info.tricadText, fDict_normaliseTricad(info.tricadText));
        info.loadRequested = 1;
        // A failed load or add ends the loop with that status; tables loaded before it stay in the
        // forest.
        status = featureTable_importTable(&info, forest, disciplineName);
        if (status == PQLIB_SUCCESS) status = featureTableInfo_add(list, &info);
    }
    // appendToForest numbers only the first root, so the whole forest is numbered once here, after
    // every load, failed or not.
    if (*forest) featureTable_addListIds(*forest);
    // What shows the loaded tables (the Draft menus, the editor's title) follows them.
    ftmStorage_tablesLoaded(*forest, list);
    return status;
}

