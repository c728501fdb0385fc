/*
 * Keeps the process-wide storage switch and the active discipline folder in file-scope variables.
 * Validates new table names, and sends create, rename, list and table-information reads either to
 * dictionary files or to the database modules, depending on the switch. Every file path comes from
 * ftmStorage_getTablePath, which refuses unsafe names and an unset discipline folder, so
 * ftmStorage_setActiveDiscipline must run before any file operation. Also holds the registry of
 * tables-loaded functions that the loaders call.
 */
#include "app/featuretables/ftmStorage.h"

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
#include "app/featuretables/file/fileDictCache.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "host/hostCfg.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"

namespace fs = std::filesystem;

namespace {

// File storage is the default until the login sets the switch.
int gStorageType = FTM_STORAGE_FILE;
// Empty means no discipline is set. Paths are built by appending "/" to it.
std::string gDisciplineDir;
std::string gDisciplineName;

}  // namespace

// ---- Switch and discipline ---------------------------------------------------------------------

void ftmStorage_setStorageType(int storageType) { gStorageType = storageType; }
int ftmStorage_getStorageType() { return gStorageType; }
bool ftmStorage_isFileStorage() { return gStorageType == FTM_STORAGE_FILE; }

void ftmStorage_setActiveDiscipline(const std::string& dictionaryDir, const std::string& disciplineName) {
    // The folder is stored after the hostPath helpers, because ftmStorage_getTablePath joins with
    // a single "/".
    gDisciplineDir = hostPath_stripTrailingSeparators(hostPath_forwardSlashes(dictionaryDir));
    gDisciplineName = disciplineName;
}
std::string ftmStorage_getDisciplineDir() { return gDisciplineDir; }
std::string ftmStorage_getDisciplineName() { return gDisciplineName; }

bool ftmStorage_isSafePathName(const std::string& name) {
    // "." and ".." would name the folder itself or its parent.
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

int ftmStorage_getTablePath(std::string& out, const char* tableName) {
    // Without the empty check, the path would become "/<table>.dict" at the root.
    if (!tableName || !ftmStorage_isSafePathName(tableName) || gDisciplineDir.empty()) return PQLIB_ERROR;
    // Example: folder "D:/Dict/Civil" and table "Roads" give "D:/Dict/Civil/Roads.dict".
    out = gDisciplineDir + "/" + tableName + ".dict";
    return PQLIB_SUCCESS;
}

std::string ftmStorage_getBackupDir() { return gDisciplineDir + "/Backup"; }

// ---- Names -------------------------------------------------------------------------------------

bool ftm_isValidTableName(const char* name, const std::vector<std::string>& reservedNames, std::string* messageOut) {
    // The rules are tried in order and only the first failing one sets the message. A name that
    // both contains a space and is too long gets the space message.
    std::string message;
    std::string n = name ? name : "";
    if (n.find(' ') != std::string::npos) {
        message = pqStringDynamic_format("Table Name '%s' is invalid.\n\nFeature Table names can not contain a space.", n.c_str());
    } else if (n.find('\'') != std::string::npos) {
        message = pqStringDynamic_format("Table Name '%s' is invalid.\n\nFeature Table names can not contain an apostrophe.", n.c_str());
    } else if (hostText_equalNoCase(n, FEATURE_SUGGESTION_TABLE) ||
               std::any_of(reservedNames.begin(), reservedNames.end(),
                           [&](const std::string& r) { return hostText_equalNoCase(r, n); })) {
        message = pqStringDynamic_format("The Table Name '%s' is a reserved word in Kestraline.\n\nReserved words are used for by Kestraline or the database vendor to store extra information unreleated to Feature Tables. Please choose another table name to continue.",
                      n.c_str());
    } else if (pqString_utf8Length(n) > static_cast<size_t>(FTM_TABLE_NAME_MAX)) {
        message = pqStringDynamic_format("Table name: '%s' is too long.\n\nFeature Tables must be less than %d characters, in order to support all database applications. You can put more information in the 'Description' field if necessary.",
                      n.c_str(), FTM_TABLE_NAME_MAX + 1);
    } else if (n.empty()) {
        // The empty name passes every earlier test, so it is caught here.
        message = "Table Name '' is invalid.\n\nFeature Table names can not be empty.";
    } else if (!ftmStorage_isSafePathName(n) || n.find_first_of("*?\"<>|") != std::string::npos) {
        message = pqStringDynamic_format("Table Name '%s' is invalid.\n\nFeature Table names can not contain any of the characters / \\ : * ? \" < > |.",
                      n.c_str());
    }
    if (messageOut) *messageOut = message;
    return message.empty();
}


namespace {

// Created and modified carry the same stamp, and the version starts at 1.0.
FEATURETABLE_INFO newTableInfo(const char* tableName, const char* description, const char* userName) {
    FEATURETABLE_INFO info{};
    pqString_setField(info.tableName, tableName);
    pqString_setField(info.description, description ? description : "");
    pqString_setField(info.created, ftmStorage_modifiedStamp(userName));
    pqString_setField(info.modified, info.created);
    info.dictMajor = 1;
    info.dictMinor = 0;
    pqString_setField(info.tricadText, "TRICAD=False");
    return info;
}

int createDatabaseTable(const char* tableName, const char* description, const char* userName,
                        const std::string& companyName, std::string* messageOut) {
    // The existence check and the create use the SQL name, while the message shows the table name.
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
    if (ftmDBDiscipline_writeTableInfo(&info, companyName, &error) != PQLIB_SUCCESS) {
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
    // The name is validated before the switch is read, so both storages apply the same rules.
    if (!ftm_isValidTableName(tableName, reservedNames, messageOut)) return PQLIB_ERROR;
    if (!ftmStorage_isFileStorage()) return createDatabaseTable(tableName, description, userName, companyName, messageOut);
    std::string path;
    if (ftmStorage_getTablePath(path, tableName) != PQLIB_SUCCESS) return PQLIB_ERROR;
    if (fs::exists(path)) {
        if (messageOut) *messageOut = pqStringDynamic_format("A Feature Table named '%s' already exists:\n '%s'", tableName, path.c_str());
        return PQLIB_ERROR;
    }
    std::error_code ec;
    // The error code keeps a failure from throwing, and its value is not checked here.
    fs::create_directories(gDisciplineDir, ec);
    // This empty list exists only to be written out. It is freed after the save whether or not the
    // save succeeded.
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
    if (!ftmStorage_isFileStorage()) {
        std::string error;
        // The table is renamed first. A failure to rename its information row afterwards only logs
        // a warning and still returns success.
        if (ftmDB_renameTable(oldName, newName, &error) != PQLIB_SUCCESS) {
            if (messageOut) *messageOut = error;
            return PQLIB_ERROR;
        }
        if (ftmDBDiscipline_renameTableInfo(oldName, newName, &error) != PQLIB_SUCCESS)
            errorMsg_logMessage(error, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return PQLIB_SUCCESS;
    }
    std::string from, to;
    // The old name must also be a safe path name.
    if (ftmStorage_getTablePath(from, oldName) != PQLIB_SUCCESS || ftmStorage_getTablePath(to, newName) != PQLIB_SUCCESS)
        return PQLIB_ERROR;
    // A folder or other non-regular file with the table's name is not treated as a table.
    if (!fs::is_regular_file(from)) {
        if (messageOut) *messageOut = pqStringDynamic_format("ERROR: Couldn't find %s:\n '%s'", "Feature Table", from.c_str());
        return PQLIB_ERROR;
    }
    // The target is checked beforehand because std::filesystem::rename replaces an existing file.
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
    // The cache file held under the old name is dropped.
    fileDict_deleteCacheByTableList(oldName, nullptr);
    return PQLIB_SUCCESS;
}


// ---- Lists ---------------------------------------------------------------------------------------

int ftm_readFeatureTableList(PQLIB_LINKEDLISTNODE* list, const char* disciplineName) {
    if (!ftmStorage_isFileStorage()) {
        // A null list is checked only on the database path. The file path passes it on as is.
        if (!list) return PQLIB_ERROR;
        if (!pqDB_isConnected()) {
            errorMsg_logMessage("ERROR: Couldn't read the list of Feature Tables: no database is attached.",
                                ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
            return PQLIB_ERROR;
        }
        if (ftmDBDiscipline_readFeatureTableList(list) == PQLIB_SUCCESS) return PQLIB_SUCCESS;
        // The message includes the database name and the last database error.
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: Couldn't read the list of Feature Tables of the database '%s'.\n\n%s",
                             ftmDB_getDatabaseName().c_str(), pqDB_getLastErrorMessage().c_str());
        return PQLIB_ERROR;
    }
    return fileDict_readFeatureTableList(list, disciplineName);
}

int ftmStorage_getSingleTableInfo(FEATURETABLE_INFO* tableInfo, const char* tableName, const char* disciplineName) {
    // disciplineName is not passed on to the database path.
    if (!ftmStorage_isFileStorage()) return ftmDBDiscipline_getSingleTableInfo(tableInfo, tableName);
    return fileDict_getSingleTableInfoA(tableInfo, tableName, disciplineName);
}


// ---- Tables loaded -------------------------------------------------------------------------------

namespace {

// As a function-local static, the registry is built on first use, whatever order static
// initialisation takes.
std::vector<FtmTablesLoadedFunction>& tablesLoadedFunctions() {
    static std::vector<FtmTablesLoadedFunction> functions;
    return functions;
}

}  // namespace


int ftmStorage_addTablesLoadedFunction(FtmTablesLoadedFunction function) {
    // An empty std::function is refused, so ftmStorage_tablesLoaded never calls one.
    if (!function) return PQLIB_ERROR;
    tablesLoadedFunctions().push_back(std::move(function));
    return PQLIB_SUCCESS;
}

void ftmStorage_clearTablesLoadedFunctions() { tablesLoadedFunctions().clear(); }

void ftmStorage_tablesLoaded(PQLIB_SYMBOLOGYFEATURE* forest, PQLIB_LINKEDLISTNODE* tableInfoList) {
    for (const FtmTablesLoadedFunction& f : tablesLoadedFunctions()) f(forest, tableInfoList);
}

std::string ftmStorage_modifiedStamp(const char* userName) {
    // A null user gives "<time> by .".
    return pqStringDynamic_format("%s by %s.", comLog_timeText().c_str(), userName ? userName : "");
}
