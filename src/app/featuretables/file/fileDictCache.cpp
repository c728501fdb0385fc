/*
 * Manages the cache files kept beside dictionary tables. Each function gets a table's cache path
 * from fDict_getCachePath, or the whole cache folder from fDictCache_getCacheRoot, and works on
 * the files found there. Single deletions are written to the log, list deletions stay quiet and
 * return a count, and the whole-folder clear reports its counts to the user. The test read loads a
 * cache file into a scratch table and destroys it before returning, so no state is kept between
 * calls.
 */
#include "app/featuretables/file/fileDictCache.h"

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

std::string fileDict_getCacheDates(const char* tableName, const char* disciplineName) {
    std::string path, modified;
    // A path that cannot be formed and stamps that cannot be read both give the same not-found
    // text.
    if (fDict_getCachePath(path, tableName, disciplineName) != PQLIB_SUCCESS ||
        fDict_getFileInfo(path, nullptr, nullptr, &modified) != PQLIB_SUCCESS)
        return FTM_CACHE_NOT_FOUND;
    return modified;
}

int fileDict_deleteCache(const char* tableName, const char* disciplineName) {
    std::string path;
    if (fDict_getCachePath(path, tableName, disciplineName) != PQLIB_SUCCESS) return PQLIB_ERROR;
    std::error_code ec;
    // fs::remove returns false for a file that was not there, so a missing cache file gives
    // PQLIB_ERROR just as a failed removal does. The error_code overload keeps it from throwing.
    if (!fs::remove(path, ec)) return PQLIB_ERROR;
    errorMsg_logInfoV("The following Cache File was deleted: \n %s", path.c_str());
    return PQLIB_SUCCESS;
}

int fileDict_deleteCacheByTableList(const std::string& tableNames, const char* disciplineName) {
    int deleted = 0;
    size_t from = 0;
    // Splits on commas and trims spaces and tabs from both ends, so "A, B" gives "A" and "B". With
    // the <= bound, the text after the last comma becomes its own name. Once no comma remains,
    // from moves past the end and the loop stops. An empty input yields one empty name.
    while (from <= tableNames.size()) {
        size_t comma = tableNames.find(',', from);
        std::string name = tableNames.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        from = comma == std::string::npos ? tableNames.size() + 1 : comma + 1;
        name.erase(0, name.find_first_not_of(" \t"));
        pqString_TrimTrailingWhiteSpace(name);
        std::string path;
        std::error_code ec;
        // A name whose path cannot be formed, or whose file is absent, is skipped without a
        // message. Only actual removals are counted.
        if (fDict_getCachePath(path, name.c_str(), disciplineName) == PQLIB_SUCCESS && fs::remove(path, ec)) ++deleted;
    }
    return deleted;
}

int fileDict_deleteAllCacheFiles() {
    std::string root = fDictCache_getCacheRoot();
    std::error_code ec;
    // A cache folder set to the top of a file system would take everything with it.
    if (fs::path(root).relative_path().empty()) {
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: The cache folder '%s' is the top of a drive; no files were deleted.", root.c_str());
        return PQLIB_ERROR;
    }
    // A cache root that is missing, or that is not a folder, counts as nothing to delete rather
    // than as an error.
    if (!fs::is_directory(root, ec)) {
        errorMsg_logInfoV("No cache files were found in directory:\n\n '%s'", root.c_str());
        return PQLIB_SUCCESS;
    }
    // Deepest entries first, so that a folder is empty by the time it is removed.
    std::vector<fs::path> entries;
    // Every path is collected before any removal, so removing cannot disturb the iteration. An
    // iteration error ends the collection with whatever was gathered so far.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        entries.push_back(it->path());
    // Depth is the number of path components, so root/a/b/x (four parts) sorts before root/a/b
    // (three parts), and a folder's children are removed before the folder itself.
    std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    int files = 0, folders = 0;
    bool remaining = false;
    for (const fs::path& p : entries) {
        // symlink_status is used, so a link to a folder is counted as a file and its target is not
        // entered.
        bool folder = fs::is_directory(fs::symlink_status(p, ec));
        if (fs::remove(p, ec) && !ec)
            folder ? ++folders : ++files;
        else
            remaining = true;
    }
    // Nothing removed and nothing left over means the folder held no entries.
    if (files == 0 && folders == 0 && !remaining) {
        errorMsg_logInfoV("No cache files were found in directory:\n\n '%s'", root.c_str());
        return PQLIB_SUCCESS;
    }
    std::string text = pqStringDynamic_format("Deleted %d cache files and %d folders in:\n '%s'.\n\nFeature tables and cell library information will now be re-read on demand.",
                           files, folders, root.c_str());
    if (remaining)
        text += "\n\nNote: Some cache files could not be deleted and may require manual removal when MicroStation is closed.";
    errorMsg_logInfo(text);
    // Returns PQLIB_ERROR whenever any entry stayed behind, even when others were removed.
    return remaining ? PQLIB_ERROR : PQLIB_SUCCESS;
}

int fileDict_testCacheRead(const char* tableName, const char* disciplineName) {
    // A null name becomes an empty name for the scratch list.
    PQLIB_SYMBOLOGYFEATURE* scratch = featureTable_createList(tableName ? tableName : "");
    if (!scratch) return PQLIB_ERROR;
    int status = fDict_loadCacheFile(scratch, 0, tableName, disciplineName);
    featureTable_destroyList(&scratch);
    return status;
}

void cmd_kestraline_clear_cache(const std::string&) { fileDict_deleteAllCacheFiles(); }

