#include "app/featuretables/ftmStorage.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/featuretables/db/ftmDB.h"
#include "app/featuretables/db/ftmDBDiscipline.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/file/fDict.h"
#include "app/main/comLog.h"
#include "app/main/errorMsg.h"
#include "app/main/mainSettings.h"
#include "app/main/mainState.h"
#include "host/hostCfg.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"

namespace fs = std::filesystem;

namespace {

int gStorageType = FTM_STORAGE_FILE;
std::string gDisciplineDir;
std::string gDisciplineName;

constexpr const char* kDefaultCacheDir = "$(APPDATA)\\Norvane\\Kestraline Client\\Cache\\$(KESTRALINE_CURRENT_CAD_PLATFORM)\\";

int showStoreFailure(const char* tableName, const std::string& reason) {
    errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                         "ERROR: Couldn't store the Feature Table '%s' in the database '%s'.\n\n%s", tableName,
                         ftmDB_getDatabaseName().c_str(), reason.c_str());
    return PQLIB_ERROR;
}

template <size_t N>
void setField(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    pqString_copyNA(field, text, N);
}

std::string stamp(const char* userName) {
    return pqStringDynamic_format("%s by %s.", comLog_timeText().c_str(), userName ? userName : "");
}

const char* disciplineOr(const char* disciplineName) {
    return disciplineName && *disciplineName ? disciplineName : gDisciplineName.c_str();
}

void clearFlagged(PQLIB_SYMBOLOGYFEATURE* first) {
    for (PQLIB_SYMBOLOGYFEATURE* f = first; f; f = f->next) {
        f->flags &= ~FEATURE_FLAG_FLAGGED;
        clearFlagged(f->firstChild);
    }
}

}  // namespace

// ---- Switch and discipline ---------------------------------------------------------------------

void ftm_setStorageType(int storageType) { gStorageType = storageType; }
int ftm_getStorageType() { return gStorageType; }
bool ftm_isFileStorage() { return gStorageType == FTM_STORAGE_FILE; }

void ftm_setActiveDiscipline(const std::string& dictionaryDir, const std::string& disciplineName) {
    gDisciplineDir = hostPath_stripTrailingSeparators(hostPath_forwardSlashes(dictionaryDir));
    gDisciplineName = disciplineName;
}
std::string ftm_getDisciplineDir() { return gDisciplineDir; }
std::string ftm_getDisciplineName() { return gDisciplineName; }

bool ftm_isSafePathName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

int ftm_getTablePath(std::string& out, const char* tableName) {
    if (!tableName || !ftm_isSafePathName(tableName) || gDisciplineDir.empty()) return PQLIB_ERROR;
    out = gDisciplineDir + "/" + tableName + ".dict";
    return PQLIB_SUCCESS;
}

std::string ftm_getBackupDir() { return gDisciplineDir + "/Backup"; }

// ---- Names -------------------------------------------------------------------------------------

bool ftm_isValidTableName(const char* name, const std::vector<std::string>& reservedNames, std::string* messageOut) {
    std::string message;
    std::string n = name ? name : "";
    if (n.find(' ') != std::string::npos) {
        message = pqStringDynamic_format("Table Name '%s' is invalid.\n\nFeature Table names can not contain a space.", n.c_str());
    } else if (n.find('\'') != std::string::npos) {
        message = pqStringDynamic_format("Table Name '%s' is invalid.\n\nFeature Table names can not contain an apostrophe.", n.c_str());
    } else if (strcasecmp(n.c_str(), FEATURE_SUGGESTION_TABLE) == 0 ||
               std::any_of(reservedNames.begin(), reservedNames.end(),
                           [&](const std::string& r) { return strcasecmp(r.c_str(), n.c_str()) == 0; })) {
        message = pqStringDynamic_format("The Table Name '%s' is a reserved word in Kestraline.\n\nReserved words are used for by Kestraline or the database vendor to store extra information unreleated to Feature Tables. Please choose another table name to continue.",
                      n.c_str());
    } else if (pqString_utf8Length(n) > static_cast<size_t>(FTM_TABLE_NAME_MAX)) {
        message = pqStringDynamic_format("Table name: '%s' is too long.\n\nFeature Tables must be less than %d characters, in order to support all database applications. You can put more information in the 'Description' field if necessary.",
                      n.c_str(), FTM_TABLE_NAME_MAX + 1);
    } else if (n.empty()) {
        message = "Table Name '' is invalid.\n\nFeature Table names can not be empty.";
    } else if (!ftm_isSafePathName(n) || n.find_first_of("*?\"<>|") != std::string::npos) {
        message = pqStringDynamic_format("Table Name '%s' is invalid.\n\nFeature Table names can not contain any of the characters / \\ : * ? \" < > |.",
                      n.c_str());
    }
    if (messageOut) *messageOut = message;
    return message.empty();
}

// ---- Cache -------------------------------------------------------------------------------------

std::string fDict_getCacheRoot() {
    std::string value;
    if (hostCfg_getVariable("KESTRALINE_CACHE_DIR", &value, true) == HOST_SUCCESS && !value.empty()) return hostPath_stripTrailingSeparators(hostPath_forwardSlashes(value));
    std::string out, error;
    if (hostCfg_expandExt(kDefaultCacheDir, &out, &error, false) == HOST_SUCCESS) return hostPath_stripTrailingSeparators(hostPath_forwardSlashes(out));
    return hostPath_stripTrailingSeparators(hostPath_forwardSlashes(kDefaultCacheDir));
}

int fDict_getCachePath(std::string& out, const char* tableName, const char* disciplineName) {
    const char* discipline = disciplineOr(disciplineName);
    if (!tableName || !ftm_isSafePathName(tableName) || !ftm_isSafePathName(discipline)) return PQLIB_ERROR;
    out = fDict_getCacheRoot() + pqStringDynamic_format("/%d.%d/", MAIN_VERSION_MAJOR, MAIN_VERSION_MINOR) + discipline + "/" + tableName +
          ".DICT";
    return PQLIB_SUCCESS;
}

int fDict_saveCacheFile(const FEATURETABLE_INFO* info, const char* disciplineName, const std::string& companyName) {
    std::string path;
    if (!info || fDict_getCachePath(path, info->tableName, disciplineName) != PQLIB_SUCCESS) return PQLIB_ERROR;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) return PQLIB_ERROR;
    return fDict_saveDictionary(info, path, companyName, FDICT_FORMAT_VERSION);
}

int fDict_loadCacheFile(PQLIB_SYMBOLOGYFEATURE* destination, uint32_t parentId, const char* tableName,
                        const char* disciplineName) {
    std::string path;
    if (fDict_getCachePath(path, tableName, disciplineName) != PQLIB_SUCCESS || !fs::is_regular_file(path))
        return PQLIB_ERROR;
    return fDict_loadDictionary(destination, parentId, path, FDICT_CACHE_MIN_MAJOR, FDICT_CACHE_MIN_MINOR,
                                FDICT_CACHE_MIN_BUILD);
}

std::string fileDict_getCacheDates(const char* tableName, const char* disciplineName) {
    std::string path, modified;
    if (fDict_getCachePath(path, tableName, disciplineName) != PQLIB_SUCCESS ||
        fDict_getFileInfo(path, nullptr, nullptr, &modified) != PQLIB_SUCCESS)
        return FTM_CACHE_NOT_FOUND;
    return modified;
}

int fileDict_deleteCache(const char* tableName, const char* disciplineName) {
    std::string path;
    if (fDict_getCachePath(path, tableName, disciplineName) != PQLIB_SUCCESS) return PQLIB_ERROR;
    std::error_code ec;
    if (!fs::remove(path, ec)) return PQLIB_ERROR;
    errorMsg_logInfoV("The following Cache File was deleted: \n %s", path.c_str());
    return PQLIB_SUCCESS;
}

int fileDict_deleteCacheByTableList(const std::string& tableNames, const char* disciplineName) {
    int deleted = 0;
    size_t from = 0;
    while (from <= tableNames.size()) {
        size_t comma = tableNames.find(',', from);
        std::string name = tableNames.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        from = comma == std::string::npos ? tableNames.size() + 1 : comma + 1;
        name.erase(0, name.find_first_not_of(" \t"));
        pqString_TrimTrailingWhiteSpace(name);
        std::string path;
        std::error_code ec;
        if (fDict_getCachePath(path, name.c_str(), disciplineName) == PQLIB_SUCCESS && fs::remove(path, ec)) ++deleted;
    }
    return deleted;
}

int fileDict_deleteAllCacheFiles() {
    std::string root = fDict_getCacheRoot();
    std::error_code ec;
    // A cache folder set to the top of a file system would take everything with it.
    if (fs::path(root).relative_path().empty()) {
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: The cache folder '%s' is the top of a drive; no files were deleted.", root.c_str());
        return PQLIB_ERROR;
    }
    if (!fs::is_directory(root, ec)) {
        errorMsg_logInfoV("No cache files were found in directory:\n\n '%s'", root.c_str());
        return PQLIB_SUCCESS;
    }
    // Deepest entries first, so that a folder is empty by the time it is removed.
    std::vector<fs::path> entries;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    int files = 0, folders = 0;
    bool remaining = false;
    for (const fs::path& p : entries) {
        bool folder = fs::is_directory(fs::symlink_status(p, ec));
        if (fs::remove(p, ec) && !ec)
            folder ? ++folders : ++files;
        else
            remaining = true;
    }
    if (files == 0 && folders == 0 && !remaining) {
        errorMsg_logInfoV("No cache files were found in directory:\n\n '%s'", root.c_str());
        return PQLIB_SUCCESS;
    }
    std::string text = pqStringDynamic_format("Deleted %d cache files and %d folders in:\n '%s'.\n\nFeature tables and cell library information will now be re-read on demand.",
                           files, folders, root.c_str());
    if (remaining)
        text += "\n\nNote: Some cache files could not be deleted and may require manual removal when MicroStation is closed.";
    errorMsg_logInfo(text);
    return remaining ? PQLIB_ERROR : PQLIB_SUCCESS;
}

int fileDict_testCacheRead(const char* tableName, const char* disciplineName) {
    PQLIB_SYMBOLOGYFEATURE* scratch = featureTable_createList(tableName ? tableName : "");
    if (!scratch) return PQLIB_ERROR;
    int status = fDict_loadCacheFile(scratch, 0, tableName, disciplineName);
    featureTable_destroyList(&scratch);
    return status;
}

void cmd_kestraline_clear_cache(const std::string&) { fileDict_deleteAllCacheFiles(); }

// ---- Backups -----------------------------------------------------------------------------------

std::string featureTable_nextBackupName(const char* tableName, const std::string& backupDir, int backupMax) {
    std::string table = tableName ? tableName : "";
    if (backupMax <= 0) return table + ".dict";
    std::string prefix = table + "_";
    int highest = 0, count = 0;
    std::string oldest;
    fs::file_time_type oldestTime;
    int oldestNumber = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(backupDir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + 5 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 5, 5, ".dict") != 0)
            continue;
        std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 5);
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        int number = std::stoi(digits);
        ++count;
        highest = std::max(highest, number);
        std::error_code tec;
        fs::file_time_type t = fs::last_write_time(it->path(), tec);
        if (oldest.empty() || t < oldestTime || (t == oldestTime && number < oldestNumber)) {
            oldest = name;
            oldestTime = t;
            oldestNumber = number;
        }
    }
    // Once the allowed number of backups exists, the oldest makes room for the new one.
    if (count >= backupMax) return oldest;
    return pqStringDynamic_format("%s_%d.dict", table.c_str(), highest + 1);
}

int featureTable_backup(const char* tableName, bool removeSource, bool reportMissing) {
    if (!ftm_isFileStorage()) return PQLIB_SUCCESS;
    std::string source;
    if (ftm_getTablePath(source, tableName) != PQLIB_SUCCESS) return PQLIB_ERROR;
    std::string backupDir = ftm_getBackupDir();
    std::error_code ec;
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
    std::string target = backupDir + "/" + featureTable_nextBackupName(tableName, backupDir, gSettings.cfg.iTableBackupMax);
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        comLog_printf(true, COMLOG_LEVEL_ALWAYS, "Backup of '%s' to '%s' failed: %s", source.c_str(), target.c_str(),
                      ec.message().c_str());
        return PQLIB_ERROR;
    }
    // A fresh copy counts as the newest backup even where the file system keeps the source's time.
    fs::last_write_time(target, fs::file_time_type::clock::now(), ec);
    if (removeSource && !fs::remove(source, ec)) return PQLIB_ERROR;
    return PQLIB_SUCCESS;
}

// ---- Deleting, creating, renaming ----------------------------------------------------------------

int fileDict_deleteFeatureTable(const char* tableName, std::string* messageOut) {
    if (!ftm_isFileStorage()) {
        // Database tables have no backups: the table is dropped with its information row.
        std::string error;
        if (ftmDB_dropTable(tableName, &error) != PQLIB_SUCCESS) {
            if (messageOut) *messageOut = error;
            errorMsg_logMessage(error, ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
            return PQLIB_ERROR;
        }
        ftmDB_deleteTableInfo(tableName, nullptr);
        return PQLIB_SUCCESS;
    }
    std::string path;
    if (ftm_getTablePath(path, tableName) != PQLIB_SUCCESS) return PQLIB_ERROR;
    if (!fs::is_regular_file(path)) {
        std::string text = pqStringDynamic_format("ERROR: Couldn't find %s:\n '%s'", "Feature Table", path.c_str());
        if (messageOut) *messageOut = text;
        errorMsg_logMessage(text, ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
        return PQLIB_ERROR;
    }
    int status = featureTable_backup(tableName, true, true);
    if (status == PQLIB_SUCCESS) fileDict_deleteCacheByTableList(tableName, nullptr);
    return status;
}

namespace {

FEATURETABLE_INFO newTableInfo(const char* tableName, const char* description, const char* userName) {
    FEATURETABLE_INFO info{};
    setField(info.tableName, tableName);
    setField(info.description, description ? description : "");
    setField(info.created, stamp(userName));
    setField(info.modified, info.created);
    info.dictMajor = 1;
    info.dictMinor = 0;
    setField(info.tricadText, "TRICAD=False");
    return info;
}

int createDatabaseTable(const char* tableName, const char* description, const char* userName,
                        const std::string& companyName, std::string* messageOut) {
    std::string sqlTable = ftmDB_getSqlTableName(tableName);
    if (!pqDB_isConnected()) {
        if (messageOut) *messageOut = "Error:  No database is attached.";
        return PQLIB_ERROR;
    }
    if (pqDB_findTable(sqlTable)) {
        if (messageOut)
            *messageOut = pqStringDynamic_format("A Feature Table named '%s' already exists:\n '%s'", tableName,
                                                 ftmDB_getTablePlace(tableName).c_str());
        return PQLIB_ERROR;
    }
    std::string error;
    if (ftmDB_createTable(sqlTable, &error) != PQLIB_SUCCESS) {
        if (messageOut) *messageOut = error;
        return PQLIB_ERROR;
    }
    FEATURETABLE_INFO info = newTableInfo(tableName, description, userName);
    if (ftmDB_writeTableInfo(&info, companyName, &error) != PQLIB_SUCCESS) {
        // A new table is all or nothing.
        pqDB_dropTable(sqlTable, nullptr);
        if (messageOut) *messageOut = error;
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

}  // namespace

int ftm_createNewFeatureTable(const char* tableName, const char* description, const char* userName,
                              const std::string& companyName, const std::vector<std::string>& reservedNames,
                              std::string* messageOut) {
    if (!ftm_isValidTableName(tableName, reservedNames, messageOut)) return PQLIB_ERROR;
    if (!ftm_isFileStorage()) return createDatabaseTable(tableName, description, userName, companyName, messageOut);
    std::string path;
    if (ftm_getTablePath(path, tableName) != PQLIB_SUCCESS) return PQLIB_ERROR;
    if (fs::exists(path)) {
        if (messageOut) *messageOut = pqStringDynamic_format("A Feature Table named '%s' already exists:\n '%s'", tableName, path.c_str());
        return PQLIB_ERROR;
    }
    std::error_code ec;
    fs::create_directories(gDisciplineDir, ec);
    PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList(tableName);
    if (!root) return PQLIB_ERROR;
    FEATURETABLE_INFO info = newTableInfo(tableName, description, userName);
    info.features = root;
    int status = fDict_saveDictionary(&info, path, companyName, FDICT_FORMAT_VERSION);
    featureTable_destroyList(&root);
    if (status != PQLIB_SUCCESS && messageOut)
        *messageOut = pqStringDynamic_format("ERROR: Couldn't write to output file:\n '%s'\n\nPlease check that you have the necessary privileges to write to this location.",
                          path.c_str());
    return status;
}

int ftm_renameFeatureTable(const char* oldName, const char* newName, const std::vector<std::string>& reservedNames,
                           std::string* messageOut) {
    if (!ftm_isValidTableName(newName, reservedNames, messageOut)) return PQLIB_ERROR;
    if (!ftm_isFileStorage()) {
        std::string error;
        if (ftmDB_renameTable(oldName, newName, &error) != PQLIB_SUCCESS) {
            if (messageOut) *messageOut = error;
            return PQLIB_ERROR;
        }
        if (ftmDB_renameTableInfo(oldName, newName, &error) != PQLIB_SUCCESS)
            errorMsg_logMessage(error, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return PQLIB_SUCCESS;
    }
    std::string from, to;
    if (ftm_getTablePath(from, oldName) != PQLIB_SUCCESS || ftm_getTablePath(to, newName) != PQLIB_SUCCESS)
        return PQLIB_ERROR;
    if (!fs::is_regular_file(from)) {
        if (messageOut) *messageOut = pqStringDynamic_format("ERROR: Couldn't find %s:\n '%s'", "Feature Table", from.c_str());
        return PQLIB_ERROR;
    }
    if (fs::exists(to)) {
        if (messageOut) *messageOut = pqStringDynamic_format("A Feature Table named '%s' already exists:\n '%s'", newName, to.c_str());
        return PQLIB_ERROR;
    }
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        if (messageOut) *messageOut = pqStringDynamic_format("ERROR: Couldn't write to output file:\n '%s'\n\nPlease check that you have the necessary privileges to write to this location.", to.c_str());
        return PQLIB_ERROR;
    }
    fileDict_deleteCacheByTableList(oldName, nullptr);
    return PQLIB_SUCCESS;
}

// ---- Lists ---------------------------------------------------------------------------------------

int fileDict_getSingleTableInfoA(FEATURETABLE_INFO* info, const char* tableName, const char* disciplineName) {
    std::string path;
    if (!info || ftm_getTablePath(path, tableName) != PQLIB_SUCCESS) return PQLIB_ERROR;
    setField(info->tableName, tableName);
    if (fDict_getSingleFileInfo(path, info) != PQLIB_SUCCESS) return PQLIB_ERROR;
    setField(info->cacheModified, fileDict_getCacheDates(tableName, disciplineName));
    return PQLIB_SUCCESS;
}

int fileDict_readFeatureTableList(PQLIB_LINKEDLISTNODE* list, const char* disciplineName) {
    if (!list || gDisciplineDir.empty()) return PQLIB_ERROR;
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(gDisciplineDir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        fs::path p = it->path();
        if (it->is_regular_file() && p.extension() == ".dict") names.push_back(p.stem().string());
    }
    if (ec) return PQLIB_ERROR;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        FEATURETABLE_INFO info{};
        if (fileDict_getSingleTableInfoA(&info, name.c_str(), disciplineName) == PQLIB_SUCCESS)
            featureTableInfo_add(list, &info);
        else
            comLog_printf(true, COMLOG_LEVEL_STEPS, "Skipped '%s.dict': its header cannot be read.", name.c_str());
    }
    return PQLIB_SUCCESS;
}

int ftm_readFeatureTableList(PQLIB_LINKEDLISTNODE* list, const char* disciplineName) {
    if (!ftm_isFileStorage()) {
        if (!list) return PQLIB_ERROR;
        if (!pqDB_isConnected()) {
            errorMsg_logMessage("ERROR: Couldn't read the list of Feature Tables: no database is attached.",
                                ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
            return PQLIB_ERROR;
        }
        if (ftmDB_readFeatureTableList(list) == PQLIB_SUCCESS) return PQLIB_SUCCESS;
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: Couldn't read the list of Feature Tables of the database '%s'.\n\n%s",
                             ftmDB_getDatabaseName().c_str(), pqDB_getLastErrorMessage().c_str());
        return PQLIB_ERROR;
    }
    return fileDict_readFeatureTableList(list, disciplineName);
}

int ftm_getSingleTableInfo(FEATURETABLE_INFO* tableInfo, const char* tableName, const char* disciplineName) {
    if (!ftm_isFileStorage()) return ftmDB_getSingleTableInfo(tableInfo, tableName);
    return fileDict_getSingleTableInfoA(tableInfo, tableName, disciplineName);
}

// ---- Import and export ---------------------------------------------------------------------------

namespace {

// Appends a loaded table root after the last table of the forest (the first becomes its head)
// and records it as loaded.
int appendToForest(FEATURETABLE_INFO* info, PQLIB_SYMBOLOGYFEATURE** forest, PQLIB_SYMBOLOGYFEATURE* root) {
    info->features = root;
    info->loaded = 1;
    setField(root->symbology.description, info->description);
    if (!*forest) {
        *forest = root;
        featureTable_addListIds(root);
    } else if (feature_pasteChainByFeature(*forest, root, nullptr, FEATURE_PASTE_AFTER_SIBLING, true) != PQLIB_SUCCESS) {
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
    FEATURETABLE_INFO tableInfo = *info;
    ftmDB_getSingleTableInfo(&tableInfo, info->tableName);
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
    if (!ftm_isFileStorage()) return importDatabaseTable(info, forest);
    std::string path;
    if (ftm_getTablePath(path, info->tableName) != PQLIB_SUCCESS) {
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
    FEATURETABLE_INFO fileInfo = *info;
    bool headerRead = fDict_getSingleFileInfo(path, &fileInfo, &company) == PQLIB_SUCCESS;
    std::string cacheModified = fileDict_getCacheDates(info->tableName, disciplineName);
    bool fromCache = false;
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
        fileInfo.features = root;
        if (fDict_saveCacheFile(&fileInfo, disciplineName, company) == PQLIB_SUCCESS)
            setField(fileInfo.cacheModified, fileInfo.modified);
    } else {
        setField(fileInfo.cacheModified, cacheModified);
    }
    *info = fileInfo;
    return appendToForest(info, forest, root);
}

namespace {

std::vector<FtmTablesLoadedFunction>& tablesLoadedFunctions() {
    static std::vector<FtmTablesLoadedFunction> functions;
    return functions;
}

}  // namespace

int featureTable_importTableFromList(PQLIB_SYMBOLOGYFEATURE** forest, PQLIB_LINKEDLISTNODE* list,
                                     const std::string& tableNames, const char* disciplineName, bool reset) {
    if (!forest || !list) return PQLIB_ERROR;
    if (reset) {
        featureTable_destroyList(forest);
        int size = pqList_getSize(list);
        if (size > 0) pqList_deleteMemberByIndex(list, size, 1);
    }
    size_t from = 0;
    int status = PQLIB_SUCCESS;
    while (from <= tableNames.size() && status == PQLIB_SUCCESS) {
        size_t comma = tableNames.find(',', from);
        std::string name = tableNames.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        from = comma == std::string::npos ? tableNames.size() + 1 : comma + 1;
        name.erase(0, name.find_first_not_of(" \t"));
        pqString_TrimTrailingWhiteSpace(name);
        if (name.empty()) continue;
        if (FEATURETABLE_INFO* known = featureTableInfo_findByName(list, name.c_str())) {
            known->loadRequested = 1;
            continue;
        }
        FEATURETABLE_INFO info{};
        setField(info.tableName, name);
        ftm_getSingleTableInfo(&info, name.c_str(), disciplineName);
        setField(info.tricadText, fDict_normaliseTricad(info.tricadText));
        info.loadRequested = 1;
        status = featureTable_importTable(&info, forest, disciplineName);
        if (status == PQLIB_SUCCESS) status = featureTableInfo_add(list, &info);
    }
    if (*forest) featureTable_addListIds(*forest);
    // What shows the loaded tables (the Draft menus, the editor's title) follows them.
    for (const FtmTablesLoadedFunction& f : tablesLoadedFunctions()) f(*forest, list);
    return status;
}

int ftm_addTablesLoadedFunction(FtmTablesLoadedFunction function) {
    if (!function) return PQLIB_ERROR;
    tablesLoadedFunctions().push_back(std::move(function));
    return PQLIB_SUCCESS;
}

void ftm_clearTablesLoadedFunctions() { tablesLoadedFunctions().clear(); }

namespace {

int exportDatabaseTable(FEATURETABLE_INFO* info, PQLIB_SYMBOLOGYFEATURE* root, const char* userName,
                        const std::string& companyName) {
    info->features = root;
    clearFlagged(root->firstChild);
    // Numbered on its own as for a file store, so that top-level features have parent 0.
    PQLIB_SYMBOLOGYFEATURE* following = root->next;
    root->next = nullptr;
    featureTable_addListIds(root);
    FEATURETABLE_INFO stored = *info;
    setField(stored.modified, stamp(userName));
    std::string error;
    // The rows and the information row with its stamp are stored together.
    int status = ftmDB_storeTable(root, &stored, companyName, &error);
    uint32_t recordCount = featureTable_getListSize(root);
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
    if (!root && forest && *forest) root = featureTable_findByTableName(*forest, info->tableName, false);
    if (!root) return PQLIB_ERROR;
    if (!ftm_isFileStorage()) return exportDatabaseTable(info, root, userName, companyName);
    std::string path;
    if (ftm_getTablePath(path, info->tableName) != PQLIB_SUCCESS) return PQLIB_ERROR;
    info->features = root;
    clearFlagged(root->firstChild);
    featureTable_backup(info->tableName, false, false);

    // The table is numbered on its own for the store, so that its root is 0 and its top-level
    // features have parent 0; the forest is numbered again afterwards.
    PQLIB_SYMBOLOGYFEATURE* following = root->next;
    root->next = nullptr;
    featureTable_addListIds(root);
    setField(info->modified, stamp(userName));
    std::error_code ec;
    fs::create_directories(gDisciplineDir, ec);
    int status = fDict_saveDictionary(info, path, companyName, FDICT_FORMAT_VERSION);
    bool written = status == PQLIB_SUCCESS;
    if (written) {
        info->recordCount = featureTable_getListSize(root);
        if (fDict_saveCacheFile(info, disciplineName, companyName) == PQLIB_SUCCESS)
            setField(info->cacheModified, info->modified);
    } else {
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: Couldn't write to output file:\n '%s'\n\nPlease check that you have the necessary privileges to write to this location.",
                             path.c_str());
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
    return status;
}

int ftmIO_exportAllTables(PQLIB_SYMBOLOGYFEATURE** forest, PQLIB_LINKEDLISTNODE* tableInfoList, const char* userName,
                          const char* disciplineName, const std::string& companyName) {
    if (!forest || !tableInfoList) return PQLIB_ERROR;
    int status = PQLIB_SUCCESS;
    // The roots are collected first: every store renumbers the forest.
    std::vector<PQLIB_SYMBOLOGYFEATURE*> roots;
    for (PQLIB_SYMBOLOGYFEATURE* root = *forest ? feature_getFirstSibling(*forest) : nullptr; root; root = root->next)
        roots.push_back(root);
    for (PQLIB_SYMBOLOGYFEATURE* root : roots) {
        FEATURETABLE_INFO* info = featureTableInfo_findByName(tableInfoList, root->symbology.name);
        if (!info) {
            FEATURETABLE_INFO added{};
            setField(added.tableName, root->symbology.name);
            setField(added.description, root->symbology.description);
            setField(added.tricadText, "TRICAD=False");
            added.dictMajor = 1;
            if (featureTableInfo_add(tableInfoList, &added) != PQLIB_SUCCESS) return PQLIB_ERROR;
            info = featureTableInfo_findByName(tableInfoList, root->symbology.name);
            if (!info) return PQLIB_ERROR;
        }
        info->features = root;
        // Every table is tried; the first failure is what the caller hears.
        int one = fileDict_exportTable(info, forest, userName, disciplineName, companyName);
        if (one != PQLIB_SUCCESS && status == PQLIB_SUCCESS) status = one;
    }
    return status;
}
