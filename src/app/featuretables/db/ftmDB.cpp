#include "app/featuretables/db/ftmDB.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "app/featuretables/db/ftmDBDiscipline.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/file/ftmIORow.h"
#include "app/featuretables/ftmIO.h"
#include "app/log/errorMsg.h"
#include "host/hostError.h"
#include "host/hostText.h"
#include "pqlib/pqDBUtils.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// Width of each column in stored order; 0 marks the integer columns.
constexpr int16_t kWidths[FTMIO_COLUMN_COUNT] = {
    FTMDB_TEXT_WIDTH,        FTMDB_TEXT_WIDTH,       0, 0, 0, 0, FTMDB_TEXT_WIDTH, 0,
    FTMDB_ELMTYPEINFO_WIDTH, FTMDB_EXTRAINFO_WIDTH,  FTMDB_KEYIN_WIDTH, FTMDB_KEYIN_WIDTH,
    FTMDB_KEYIN_WIDTH,       FTMDB_KEYIN_WIDTH};

// The range column of the older column set.
constexpr const char* kLegacyRangeColumn = "ExtraInfo.Range";

bool isIntegerColumn(int column) { return kWidths[column] == 0; }

// The prefix with the database's own reason for the last failure.
std::string withReason(const std::string& prefix, int status) {
    std::string text;
    pqDB_getErrorText(&text, prefix, 4096, status);
    return text;
}

bool dropIfPresent(const std::string& sqlTable, std::string* errorText) {
    if (!pqDB_findTable(sqlTable)) return true;
    return pqDB_dropTable(sqlTable, errorText) == PQLIB_SUCCESS;
}

// One fetched row as the column-by-name reader takes it.  In a table that has the current
// columns a NULL stands for an empty text; columns of the older set that are NULL are left out,
// as a row without them is read.  Group rows written without a Type read as type 0.
FTMIO_COLUMNS columnsOfRow(const MS_sqlda& row) {
    bool current = pqDBUtils_findSqlColumnName(row, "Match_Types") >= 0;
    FTMIO_COLUMNS columns;
    int typeAt = -1;
    for (size_t i = 0; i < row.names.size() && i < row.values.size(); ++i) {
        bool isCurrent = false;
        for (const char* name : FTMIO_COLUMN_NAMES) isCurrent = isCurrent || hostText_equalNoCase(row.names[i], name);
        if (!row.values[i] && !(current && isCurrent)) continue;
        if (hostText_equalNoCase(row.names[i], "Type")) typeAt = static_cast<int>(columns.values.size());
        columns.values.emplace_back(row.names[i], row.values[i].value_or(std::string()));
    }
    // Some drivers report a column whose name holds a full stop by the part after it.
    if (!current && !ftmIORow_findColumn(columns, kLegacyRangeColumn))
        if (const std::string* range = ftmIORow_findColumn(columns, kLegacyRangeColumn + std::strlen("ExtraInfo.")))
            columns.values.emplace_back(kLegacyRangeColumn, *range);
    const std::string* flags = ftmIORow_findColumn(columns, "Flags");
    bool group = flags && pqDBUtils_isNumber(*flags) && (std::strtoll(flags->c_str(), nullptr, 10) & FEATURE_FLAG_GROUP);
    if (group && typeAt < 0) {
        columns.values.emplace_back("Type", "0");
    } else if (group && columns.values[typeAt].second.empty()) {
        // A character, not a one-character literal: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
        columns.values[typeAt].second = '0';
    }
    return columns;
}

// A store interrupted between its two renames left the previous rows under the other name: they
// are put back where they belong.
int recoverInterruptedStore(const std::string& sqlTable, std::string* errorText) {
    const std::string previous = FTMDB_OLD_PREFIX + sqlTable;
    if (pqDB_findTable(sqlTable) || !pqDB_findTable(previous)) return PQLIB_SUCCESS;
    return pqDB_renameTable(previous, sqlTable, errorText);
}

struct TempRoot {
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    ~TempRoot() {
        if (root) featureTable_destroyList(&root);
    }
};

}  // namespace

std::string ftmDB_getSqlTableName(const char* tableName) {
    if (!tableName || !*tableName) return std::string();
    std::string out;
    pqDBUtils_convertTableName(&out, std::string(FTMDB_TABLE_PREFIX) + tableName);
    return out;
}

std::string ftmDB_getIndexName(const std::string& sqlTable) { return FTMDB_INDEX_PREFIX + sqlTable; }

MS_sqlda ftmDB_getTableColumns() {
    MS_sqlda columns;
    for (int c = 0; c < FTMIO_COLUMN_COUNT; ++c) {
        if (isIntegerColumn(c))
            pqDBUtils_appendSqlColumn(&columns, FTMIO_COLUMN_NAMES[c], PQDB_SQL_INTEGER, 4, 0, true);
        else
            pqDBUtils_appendSqlColumn(&columns, FTMIO_COLUMN_NAMES[c], PQDB_SQL_VARCHAR, kWidths[c], 0, true);
    }
    return columns;
}

std::string ftmDB_getTablePlace(const char* tableName) {
    std::string database = ftmDB_getDatabaseName();
    std::string sqlTable = ftmDB_getSqlTableName(tableName);
    return database.empty() ? sqlTable : database + "/" + sqlTable;
}

std::string ftmDB_getDatabaseName() {
    std::string name;
    if (pqDB_getActiveDatabase(&name) != PQLIB_SUCCESS) return std::string();
    return name;
}

bool ftmDB_tableExists(const char* tableName) {
    std::string sqlTable = ftmDB_getSqlTableName(tableName);
    return !sqlTable.empty() && pqDB_findTable(sqlTable) == 1;
}

int ftmDB_createIdIndex(const std::string& sqlTable, std::string* errorText) {
    if (sqlTable.empty()) return PQLIB_ERROR;
    std::string statement = "CREATE UNIQUE INDEX " + pqDB_quoteTableName(ftmDB_getIndexName(sqlTable)) + " ON " +
                            pqDB_quoteTableName(sqlTable) + " (" + pqDB_quoteColumnName(FTMIO_COLUMN_NAMES[FTMIO_ID]) +
                            ");";
    int status = pqDB_processSQL(statement);
    if (status != PQLIB_SUCCESS)
        hostError_set(errorText, withReason("Error:  Couldn't create the index on Id of table '" + sqlTable + "'", status));
    return status;
}

int ftmDB_createTable(const std::string& sqlTable, std::string* errorText) {
    if (sqlTable.empty()) return PQLIB_ERROR;
    if (pqDB_findTable(sqlTable)) {
        hostError_set(errorText, "Error:  The table '" + sqlTable + "' already exists.");
        return PQLIB_ERROR;
    }
    int status = pqDB_createTableFromSqlData(sqlTable, ftmDB_getTableColumns(), errorText);
    if (status != PQLIB_SUCCESS) return status;
    status = ftmDB_createIdIndex(sqlTable, errorText);
    // A table without its index is not left behind half made.
    if (status != PQLIB_SUCCESS) pqDB_dropTable(sqlTable, nullptr);
    return status;
}

int ftmDB_insertFeatureRow(const char* sqlTable, const PQLIB_SYMBOLOGYFEATURE* feature, uint32_t id, uint32_t parentId,
                           std::string* errorText) {
    if (!sqlTable || !*sqlTable || !feature) return PQLIB_ERROR;
    std::vector<std::string> texts;
    if (ftmIORow_buildRowExt(feature, id, parentId, texts) != PQLIB_SUCCESS || texts.size() != FTMIO_COLUMN_COUNT)
        return PQLIB_ERROR;
    std::vector<int> columns;
    if (feature->flags & FEATURE_FLAG_GROUP) {
        columns = {FTMIO_FEATURE, FTMIO_DESCRIPTION, FTMIO_FLAGS, FTMIO_TYPE, FTMIO_ID, FTMIO_PARENTID};
    } else if (feature->symbology.featureType == FEATURE_TYPE_SEPARATOR) {
        columns = {FTMIO_TYPE, FTMIO_ID, FTMIO_PARENTID};
    } else {
        for (int c = 0; c < FTMIO_COLUMN_COUNT; ++c) columns.push_back(c);
    }
    std::string names, markers;
    std::vector<std::optional<std::string>> values;
    std::vector<int16_t> types;
    for (int c : columns) {
        if (!names.empty()) {
            names += ", ";
            markers += ", ";
        }
        names += pqDB_quoteColumnName(FTMIO_COLUMN_NAMES[c]);
        markers += "?";
        // An integer column takes 0 for an empty text, as a row read from a file does.  (A
        // character, not a one-character literal: GCC 12 at -O3 warns falsely, -Wrestrict, on that.)
        if (isIntegerColumn(c) && texts[c].empty()) texts[c] = '0';
        values.emplace_back(texts[c]);
        types.push_back(isIntegerColumn(c) ? PQDB_SQL_INTEGER : PQDB_SQL_VARCHAR);
    }
    std::string statement =
        "INSERT INTO " + pqDB_quoteTableName(sqlTable) + " (" + names + ") VALUES (" + markers + ");";
    int status = pqDB_processSQLWithValues(statement, values, types);
    if (status != PQLIB_SUCCESS)
        hostError_set(errorText, withReason(pqStringDynamic_format("Error:  Couldn't insert into table '%s' the row of '%s'",
                                                              sqlTable, feature->symbology.name.c_str()),
                                       status));
    return status;
}

namespace {

int g_storeWaitMs = FTMDB_STORE_WAIT_MS;

// The rows, the swap and the information row, inside the store's transaction; on failure
// *errorText says why and the caller rolls everything back.
int storeInTransaction(const PQLIB_SYMBOLOGYFEATURE* root, const FEATURETABLE_INFO* info, const std::string& company,
                       const std::string& sqlTable, std::string* errorText) {
    const char* tableName = info->tableName;
    // Taken first, so that a second store of the table waits here until this one has committed
    // (or gives up with the message naming the table) and never sees it half done.
    if (pqDB_lockTableForWriting(FTMDB_INFO_TABLE, g_storeWaitMs) != PQLIB_SUCCESS) {
        hostError_set(errorText, withReason(pqStringDynamic_format(FTMDB_MSG_STORE_BUSY, tableName), PQLIB_ERROR));
        return PQLIB_ERROR;
    }
    // Names are converted (and cut short) for the database, so two feature tables can meet in one
    // database table; the information rows say which one it holds, and it is never replaced by
    // the rows of the other.
    std::string owner = ftmDBDiscipline_getOtherOwner(tableName);
    if (!owner.empty()) {
        hostError_set(errorText, pqStringDynamic_format(FTMDB_MSG_NAME_TAKEN, tableName, sqlTable.c_str(), owner.c_str()));
        return PQLIB_ERROR;
    }
    const std::string scratch = FTMDB_NEW_PREFIX + sqlTable;
    const std::string previous = FTMDB_OLD_PREFIX + sqlTable;
    if (recoverInterruptedStore(sqlTable, errorText) != PQLIB_SUCCESS) return PQLIB_ERROR;
    if (!dropIfPresent(scratch, errorText) || !dropIfPresent(previous, errorText)) return PQLIB_ERROR;
    if (pqDB_createTableFromSqlData(scratch, ftmDB_getTableColumns(), errorText) != PQLIB_SUCCESS) return PQLIB_ERROR;
    // Rows numbered as the dictionary writer numbers them (pre-order from the root).
    if (ftmIO_exportFeatureList(root, scratch.c_str()) != PQLIB_SUCCESS) {
        hostError_set(errorText, withReason("Error:  Couldn't write the rows of table '" + sqlTable + "'", PQLIB_ERROR));
        return PQLIB_ERROR;
    }
    // The new rows take the table's name; the previous table takes its index with it.  On an
    // engine that cannot undo these, a store cut off between the renames is put right by the
    // next store or load (recoverInterruptedStore).
    const bool existed = pqDB_findTable(sqlTable) == 1;
    if (existed && pqDB_renameTable(sqlTable, previous, errorText) != PQLIB_SUCCESS) return PQLIB_ERROR;
    if (pqDB_renameTable(scratch, sqlTable, errorText) != PQLIB_SUCCESS) {
        if (existed && !pqDB_inTransaction()) pqDB_renameTable(previous, sqlTable, nullptr);
        return PQLIB_ERROR;
    }
    if (existed && pqDB_dropTable(previous, errorText) != PQLIB_SUCCESS) return PQLIB_ERROR;
    if (ftmDB_createIdIndex(sqlTable, errorText) != PQLIB_SUCCESS) return PQLIB_ERROR;
    return ftmDBDiscipline_writeTableInfo(info, company, errorText);
}

}  // namespace

void ftmDB_setStoreWait(int milliseconds) { g_storeWaitMs = milliseconds < 0 ? 0 : milliseconds; }
int ftmDB_getStoreWait() { return g_storeWaitMs; }

int ftmDB_storeTable(const PQLIB_SYMBOLOGYFEATURE* root, const FEATURETABLE_INFO* info, const std::string& companyName,
                     std::string* errorText) {
    if (!root || !info) return PQLIB_ERROR;
    std::string sqlTable = ftmDB_getSqlTableName(info->tableName);
    if (sqlTable.empty()) return PQLIB_ERROR;
    if (!pqDB_isConnected()) {
        hostError_set(errorText, "Error:  No database is attached.");
        return PQLIB_ERROR;
    }
    // Made on its own when missing: an empty information table is no part of any store, and it is
    // what the stores of every table lock.
    if (ftmDBDiscipline_ensureInfoTable(errorText) != PQLIB_SUCCESS && !pqDB_findTable(FTMDB_INFO_TABLE)) return PQLIB_ERROR;
    if (pqDB_beginTransaction() != PQLIB_SUCCESS) {
        hostError_set(errorText, withReason("Error:  Couldn't begin storing table '" + sqlTable + "'", PQLIB_ERROR));
        return PQLIB_ERROR;
    }
    std::string why;
    int status = storeInTransaction(root, info, companyName, sqlTable, &why);
    if (status == PQLIB_SUCCESS && pqDB_endTransaction(true) != PQLIB_SUCCESS) {
        status = PQLIB_ERROR;
        why = withReason("Error:  Couldn't commit table '" + sqlTable + "'", PQLIB_ERROR);
    }
    if (status != PQLIB_SUCCESS) {
        if (pqDB_inTransaction()) pqDB_endTransaction(false);
        hostError_set(errorText, why);
    }
    return status;
}

int ftmDB_loadTable(PQLIB_SYMBOLOGYFEATURE* destination, uint32_t parentId, const char* tableName) {
    std::string sqlTable = ftmDB_getSqlTableName(tableName);
    if (!destination || sqlTable.empty()) return PQLIB_ERROR;
    std::string where = ftmDB_getTablePlace(tableName);
    if (pqDB_isConnected()) recoverInterruptedStore(sqlTable, nullptr);
    if (!pqDB_isConnected() || !pqDB_findTable(sqlTable)) {
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: Couldn't find Feature Dictionary:\n '%s'", where.c_str());
        return PQLIB_ERROR;
    }
    int cursor = 0;
    std::string select = "SELECT * FROM " + pqDB_quoteTableName(sqlTable) + " ORDER BY " +
                         pqDB_quoteColumnName(FTMIO_COLUMN_NAMES[FTMIO_ID]) + ";";
    int status = pqDB_openCursorWithID(&cursor, select);
    if (status != PQLIB_SUCCESS) {
        errorMsg_logMessage(withReason("ERROR: Couldn't read the Feature Table:\n '" + where + "'", status),
                            ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
        return PQLIB_ERROR;
    }
    TempRoot temp;
    temp.root = featureTable_createList(tableName);
    if (!temp.root) {
        pqDB_closeCursorByID(cursor);
        return PQLIB_ERROR;
    }
    FDICT_ROWTREE tree;
    fDict_beginRowTree(&tree, temp.root);
    auto record = std::make_unique<PQLIB_SYMBOLOGYFEATURE>();
    const char toDecimal = FTMIO_KEYIN_DECIMAL;
    MS_sqlda row;
    std::string why;
    uint32_t count = 0;
    bool ok = true;
    while (ok && pqDB_fetchRowByID(&row, cursor) == 0) {
        ++count;
        uint32_t rowParent = 0;
        FTMIO_COLUMNS columns = columnsOfRow(row);
        ok = ftmIO_copyFeatureFromDB(record.get(), columns, &rowParent, '.', toDecimal, &why) == PQLIB_SUCCESS &&
             fDict_attachRow(&tree, record.get(), rowParent, &why) == PQLIB_SUCCESS;
    }
    // A fetch that ended on an error rather than after the last row must not pass as the whole table.
    std::string fetchError = pqDB_getLastErrorMessage();
    pqDB_closeCursorByID(cursor);
    pqDB_freeSQLDADescriptor(&row);
    if (ok && !fetchError.empty()) {
        ok = false;
        why = fetchError;
    }
    if (!ok) {
        errorMsg_logMessageV(ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true,
                             "WARNING: Feature Table\n'%s'\ncould not be read: row %u: %s", where.c_str(), count,
                             why.c_str());
        return PQLIB_ERROR;
    }
    return fDict_pasteRowTree(destination, parentId, temp.root);
}

int ftmDB_renameTable(const char* oldName, const char* newName, std::string* errorText) {
    std::string from = ftmDB_getSqlTableName(oldName), to = ftmDB_getSqlTableName(newName);
    if (from.empty() || to.empty()) return PQLIB_ERROR;
    if (!pqDB_findTable(from)) {
        hostError_set(errorText, pqStringDynamic_format("ERROR: Couldn't find %s:\n '%s'", "Feature Table",
                                                   ftmDB_getTablePlace(oldName).c_str()));
        return PQLIB_ERROR;
    }
    if (pqDB_findTable(to)) {
        hostError_set(errorText, pqStringDynamic_format("A Feature Table named '%s' already exists:\n '%s'", newName,
                                                   ftmDB_getTablePlace(newName).c_str()));
        return PQLIB_ERROR;
    }
    int status = pqDB_renameTable(from, to, errorText);
    if (status != PQLIB_SUCCESS) return status;
    // The index keeps the old table's name until it is made again under the new one, which frees
    // the old name for a table created later.
    pqDB_processSQL("DROP INDEX " + pqDB_quoteTableName(ftmDB_getIndexName(from)) + ";");
    std::string indexError;
    if (ftmDB_createIdIndex(to, &indexError) != PQLIB_SUCCESS)
        errorMsg_logMessage(indexError, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
    return PQLIB_SUCCESS;
}

int ftmDB_dropTable(const char* tableName, std::string* errorText) {
    std::string sqlTable = ftmDB_getSqlTableName(tableName);
    if (sqlTable.empty()) return PQLIB_ERROR;
    if (!pqDB_findTable(sqlTable)) {
        hostError_set(errorText, pqStringDynamic_format("ERROR: Couldn't find %s:\n '%s'", "Feature Table",
                                                   ftmDB_getTablePlace(tableName).c_str()));
        return PQLIB_ERROR;
    }
    return pqDB_dropTable(sqlTable, errorText);
}
