/*
 * Builds each table's cache file path beneath a cache root, and writes or reads dictionary files
 * there through fDict_saveDictionary and fDict_loadDictionary. fDictCache_getCacheRoot gives the
 * root. fDict_getCachePath adds a version folder, the discipline and the table file name. Saving
 * and loading both go through that path, so a table saved and later loaded under the same
 * discipline and program version lands on the same file.
 */
#include "app/featuretables/file/fDictCache.h"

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

constexpr const char* kDefaultCacheDir = "$(APPDATA)\\Norvane\\Kestraline Client\\Cache\\$(KESTRALINE_CURRENT_CAD_PLATFORM)\\";

}  // namespace

std::string fDictCache_getCacheRoot() {
    std::string value;
    // The configured variable wins only when it is set and non-empty. Otherwise the built-in
    // default is expanded, and if expansion fails the default is used unexpanded. Every branch
    // normalises the same way, so the root never ends in a separator and the "/%d.%d/" join adds
    // exactly one slash.
    if (hostCfg_getVariable("KESTRALINE_CACHE_DIR", &value, true) == HOST_SUCCESS && !value.empty()) return hostPath_stripTrailingSeparators(hostPath_forwardSlashes(value));
    std::string out, error;
    if (hostCfg_expandExt(kDefaultCacheDir, &out, &error, false) == HOST_SUCCESS) return hostPath_stripTrailingSeparators(hostPath_forwardSlashes(out));
    return hostPath_stripTrailingSeparators(hostPath_forwardSlashes(kDefaultCacheDir));
}

int fDict_getCachePath(std::string& out, const char* tableName, const char* disciplineName) {
    std::string active = ftmStorage_getDisciplineName();
    // A null or empty discipline falls back to the active one; `active` stays alive for the rest
    // of the call, so the pointer into it stays valid.
    const char* discipline = disciplineName && *disciplineName ? disciplineName : active.c_str();
    if (!tableName || !ftmStorage_isSafePathName(tableName) || !ftmStorage_isSafePathName(discipline)) return PQLIB_ERROR;
    // For example, root "C:/Cache", discipline "Survey" and table "Roads" give
    // "C:/Cache/M.N/Survey/Roads.DICT", where M.N are the program's major and minor version
    // numbers.
    out = fDictCache_getCacheRoot() + pqStringDynamic_format("/%d.%d/", MAIN_VERSION_MAJOR, MAIN_VERSION_MINOR) + discipline + "/" + tableName +
          ".DICT";
    return PQLIB_SUCCESS;
}

int fDict_saveCacheFile(const FEATURETABLE_INFO* info, const char* disciplineName, const std::string& companyName) {
    std::string path;
    if (!info || fDict_getCachePath(path, info->tableName, disciplineName) != PQLIB_SUCCESS) return PQLIB_ERROR;
    std::error_code ec;
    // The error_code overload reports failure without throwing, and a folder that already exists
    // leaves ec clear.
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) return PQLIB_ERROR;
    return fDict_saveDictionary(info, path, companyName, FDICT_FORMAT_VERSION);
}

int fDict_loadCacheFile(PQLIB_SYMBOLOGYFEATURE* destination, uint32_t parentId, const char* tableName,
                        const char* disciplineName) {
    std::string path;
    // A missing cache file, or a path that is not a regular file, fails here before any read is
    // tried.
    if (fDict_getCachePath(path, tableName, disciplineName) != PQLIB_SUCCESS || !fs::is_regular_file(path))
        return PQLIB_ERROR;
    return fDict_loadDictionary(destination, parentId, path, FDICT_CACHE_MIN_MAJOR, FDICT_CACHE_MIN_MINOR,
                                FDICT_CACHE_MIN_BUILD);
}

