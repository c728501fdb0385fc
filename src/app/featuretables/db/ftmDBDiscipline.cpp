/*
 * Keeps the information table of a database discipline and lists its feature tables. readInfoRows
 * loads every information row through a cursor, and the writer, the owner check, the lister and
 * the single-table reader all search that list instead of querying one name. fillInfo turns one
 * row, or none, plus a row count into a FEATURETABLE_INFO, so listing and single lookups fill the
 * same fields. The version table is handled apart: its stored version is compared part by part
 * with the new one before any write. Every function works on the database layer's current
 * connection and keeps nothing between calls.
 */
#include "app/featuretables/db/ftmDBDiscipline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "app/featuretables/db/ftmDB.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/ftmStorage.h"
#include "app/log/errorMsg.h"
#include "host/hostCfg.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostTextList.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqDBUtils.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// One column of the information table. kInfoColumns gives the column order used when the table is
// created, and the literal widths in ftmDBDiscipline_writeTableInfo repeat its widths.
struct InfoColumn {
    const char* name;
    int16_t width;
};
constexpr InfoColumn kInfoColumns[] = {{"TableName", 64},  {"Description", 255}, {"Created", 127}, {"Modified", 127},
                                       {"Company", 255},   {"DictVersion", 63},  {"Tricad", 63}};

// One information row as read.
struct InfoRow {
    std::string tableName, description, created, modified, company, dictVersion, tricad;
};

// A text cut to a column's width without splitting a character.
std::string fit(const std::string& text, int16_t width) {
    // substr keeps only the leading bytes that pqString_utf8CutLength allows within width.
    return text.substr(0, pqString_utf8CutLength(text, static_cast<size_t>(width)));
}

// Looks a column up by name in the fetched row. A missing column, an index past the values and a
// NULL value all read as an empty string, so callers cannot tell NULL from ''.
std::string columnText(const MS_sqlda& row, const char* name) {
    int at = pqDBUtils_findSqlColumnName(row, name);
    if (at < 0 || static_cast<size_t>(at) >= row.values.size() || !row.values[at]) return std::string();
    return *row.values[at];
}

// Every information row; an absent information table is an empty list.
std::vector<InfoRow> readInfoRows() {
    std::vector<InfoRow> rows;
    // Checked first, so a database that never stored a table gives an empty list instead of a
    // failed query. A cursor that cannot be opened also gives an empty list.
    if (!pqDB_findTable(FTMDB_INFO_TABLE)) return rows;
    int cursor = 0;
    if (pqDB_openCursorWithID(&cursor, "SELECT * FROM " + pqDB_quoteTableName(FTMDB_INFO_TABLE) + ";") != PQLIB_SUCCESS)
        return rows;
    MS_sqlda row;
    while (pqDB_fetchRowByID(&row, cursor) == 0) {
        InfoRow r;
        r.tableName = columnText(row, "TableName");
        r.description = columnText(row, "Description");
        r.created = columnText(row, "Created");
        r.modified = columnText(row, "Modified");
        r.company = columnText(row, "Company");
        r.dictVersion = columnText(row, "DictVersion");
        r.tricad = columnText(row, "Tricad");
        // Rows with an empty or NULL TableName are dropped, so they never match a lookup and never
        // name a listed table.
        if (!r.tableName.empty()) rows.push_back(std::move(r));
    }
    pqDB_closeCursorByID(cursor);
    pqDB_freeSQLDADescriptor(&row);
    return rows;
}

// The comparison is exact and case-sensitive, and the first matching row wins.
std::optional<InfoRow> findInfoRow(const std::vector<InfoRow>& rows, const std::string& tableName) {
    for (const InfoRow& r : rows)
        if (r.tableName == tableName) return r;
    return std::nullopt;
}

// With a row, its texts are copied and DictVersion is split into major and minor. Without one,
// only the name, the TRICAD text "TRICAD=False", the record count and the decimal point are set.
// info->tricad is true only when the normalised text is "TRICAD=True", and a negative row count
// becomes 0.
void fillInfo(FEATURETABLE_INFO* info, const std::string& tableName, const InfoRow* row, long rowCount) {
    pqString_setField(info->tableName, tableName);
    if (row) {
        pqString_setField(info->description, row->description);
        pqString_setField(info->created, row->created);
        pqString_setField(info->modified, row->modified);
        pqString_setField(info->dictVersion, row->dictVersion);
        fDict_splitDictVersion(row->dictVersion, &info->dictMajor, &info->dictMinor);
        pqString_setField(info->tricadText, row->tricad.empty() ? std::string("TRICAD=False") : row->tricad);
    } else {
        pqString_setField(info->tricadText, "TRICAD=False");
    }
    info->tricad = fDict_normaliseTricad(info->tricadText) == "TRICAD=True";
    info->recordCount = rowCount > 0 ? static_cast<uint32_t>(rowCount) : 0;
    pqString_setField(info->decimal, ".");
}

}  // namespace

std::string ftmDBDiscipline_fileDsnSearchPath() {
    std::string value;
    // A variable that cannot be read gives "", which ftmDBDiscipline_activateDiscipline treats as
    // no folders at all.
    if (hostCfg_getVariable(PQDB_FILEDSN_DIR_VARIABLE, &value, true) != HOST_SUCCESS) return std::string();
    // The folders are listed with ';' and may carry blanks around them.
    std::string out;
    // The split pieces are joined again with single ';' characters, none leading or trailing, so
    // two folders give "<first>;<second>".
    for (const std::string& folder : hostTextList_split(value.c_str(), ";")) {
        if (!out.empty()) out += ';';
        out += folder;
    }
    return out;
}

int ftmDBDiscipline_activateDiscipline(const std::string& disciplineName) {
    // An empty name fails at once, without any message.
    if (disciplineName.empty()) return PQLIB_ERROR;
    std::string path = ftmDBDiscipline_fileDsnSearchPath();
    if (path.empty()) {
        // Without folders the name would be taken as a data source of the computer instead of
        // one of the configured File DSNs.
        errorMsg_logMessageV(ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true,
                             "WARNING: The requested File DSN: \n '%s'\ncould not be located in the defined search path:\n\n '%s'.\n\nCheck your Kestraline configuration to ensure the variable '%s' has been defined to the correct location.",
                             disciplineName.c_str(), path.c_str(), PQDB_FILEDSN_DIR_VARIABLE);
        return PQLIB_ERROR;
    }
    std::string name = disciplineName;
    // name is passed by address and holds the database's own name afterwards, and that name
    // becomes the active discipline. Storage is switched only after the attach succeeds.
    if (pqDB_attachDatabaseA(&name, path) != PQLIB_SUCCESS) return PQLIB_ERROR;
    ftmStorage_setStorageType(FTM_STORAGE_DATABASE);
    ftmStorage_setActiveDiscipline("", name);
    return PQLIB_SUCCESS;
}

int ftmDBDiscipline_ensureInfoTable(std::string* errorText) {
    // An existing table is accepted as it is; its columns are not checked.
    if (pqDB_findTable(FTMDB_INFO_TABLE)) return PQLIB_SUCCESS;
    MS_sqlda columns;
    for (const InfoColumn& c : kInfoColumns)
        pqDBUtils_appendSqlColumn(&columns, c.name, PQDB_SQL_VARCHAR, c.width, 0, std::strcmp(c.name, "TableName") != 0);
    int status = pqDB_createTableFromSqlData(FTMDB_INFO_TABLE, columns, errorText);
    if (status != PQLIB_SUCCESS) return status;
    status = pqDB_processSQL("CREATE UNIQUE INDEX " + pqDB_quoteTableName(FTMDB_INFO_INDEX) + " ON " +
                             pqDB_quoteTableName(FTMDB_INFO_TABLE) + " (TableName);");
    if (status != PQLIB_SUCCESS) {
        if (errorText)
            pqDB_getErrorText(errorText, "Error:  Couldn't create the index of table '" + std::string(FTMDB_INFO_TABLE) + "'",
                              4096, status);
        // The table just made is dropped again, so the next call finds it missing and retries both
        // the table and the index.
        pqDB_dropTable(FTMDB_INFO_TABLE, nullptr);
    }
    return status;
}

int ftmDBDiscipline_writeTableInfo(const FEATURETABLE_INFO* info, const std::string& companyName, std::string* errorText) {
    // Nothing is written when info is missing or the table name is empty.
    if (!info || !info->tableName[0]) return PQLIB_ERROR;
    int status = ftmDBDiscipline_ensureInfoTable(errorText);
    if (status != PQLIB_SUCCESS) return status;
    std::string dictVersion = info->dictVersion;
    // An empty version text is rebuilt from the major and minor numbers, so either form of the
    // version is accepted.
    if (dictVersion.empty()) fDict_buildDictVersion(dictVersion, info->dictMajor, info->dictMinor);
    // The order matches the UPDATE's placeholders, with TableName last for its WHERE. Tricad goes
    // through fDict_normaliseTricad, and the name is written as given.
    std::vector<std::optional<std::string>> values = {
        fit(info->description, 255), fit(info->created, 127), fit(info->modified, 127), fit(companyName, 255),
        fit(dictVersion, 63), fDict_normaliseTricad(info->tricadText), std::string(info->tableName)};
    const std::string table = pqDB_quoteTableName(FTMDB_INFO_TABLE);
    // The row is changed in place when it exists, so that a failed write never loses it.
    if (findInfoRow(readInfoRows(), info->tableName)) {
        status = pqDB_processSQLWithValues("UPDATE " + table +
                                               " SET Description = ?, Created = ?, Modified = ?, Company = ?, "
                                               "DictVersion = ?, Tricad = ? WHERE TableName = ?;",
                                           values);
    } else {
        // Rotating right by one moves TableName from last to first to match the INSERT's column
        // list. [Description, Created, Modified, Company, DictVersion, Tricad, TableName] becomes
        // [TableName, Description, Created, Modified, Company, DictVersion, Tricad].
        std::rotate(values.rbegin(), values.rbegin() + 1, values.rend());
        status = pqDB_processSQLWithValues("INSERT INTO " + table +
                                               " (TableName, Description, Created, Modified, Company, DictVersion, "
                                               "Tricad) VALUES (?, ?, ?, ?, ?, ?, ?);",
                                           values);
    }
    if (status != PQLIB_SUCCESS && errorText)
        pqDB_getErrorText(errorText, "Error:  Couldn't write the information of Feature Table '" + std::string(info->tableName) + "'",
                          4096, status);
    return status;
}

std::string ftmDBDiscipline_getOtherOwner(const char* tableName) {
    // Returns "" for a null or empty name, or when no database is connected.
    if (!tableName || !*tableName || !pqDB_isConnected()) return std::string();
    const std::string sqlTable = ftmDB_getSqlTableName(tableName);
    // A row counts when its name differs exactly from tableName but converts to the same database
    // table, with case ignored; the first such row is returned.
    for (const InfoRow& r : readInfoRows())
        if (r.tableName != tableName && hostText_equalNoCase(ftmDB_getSqlTableName(r.tableName.c_str()), sqlTable))
            return r.tableName;
    return std::string();
}

int ftmDBDiscipline_deleteTableInfo(const char* tableName, std::string* errorText) {
    if (!tableName || !*tableName) return PQLIB_ERROR;
    // Without the information table there is nothing to remove, and that counts as success.
    if (!pqDB_findTable(FTMDB_INFO_TABLE)) return PQLIB_SUCCESS;
    return pqDB_deleteRowsWhereEqual(FTMDB_INFO_TABLE, "TableName", tableName, errorText);
}

int ftmDBDiscipline_renameTableInfo(const char* oldName, const char* newName, std::string* errorText) {
    if (!oldName || !*oldName || !newName || !*newName) return PQLIB_ERROR;
    if (!pqDB_findTable(FTMDB_INFO_TABLE)) return PQLIB_SUCCESS;
    // A stale row of the new name (its table gone) must not block the rename.
    ftmDBDiscipline_deleteTableInfo(newName, nullptr);
    int status = pqDB_processSQLWithValues(
        "UPDATE " + pqDB_quoteTableName(FTMDB_INFO_TABLE) + " SET TableName = ? WHERE TableName = ?;",
        {std::string(newName), std::string(oldName)});
    if (status != PQLIB_SUCCESS && errorText)
        pqDB_getErrorText(errorText, "Error:  Couldn't rename the information of Feature Table '" + std::string(oldName) + "'",
                          4096, status);
    return status;
}

int ftmDBDiscipline_getSingleTableInfo(FEATURETABLE_INFO* info, const char* tableName, std::string* companyOut) {
    // Fails before any field is touched when the database table of tableName does not exist.
    if (!info || !tableName || !*tableName || !ftmDB_tableExists(tableName)) return PQLIB_ERROR;
    std::optional<InfoRow> row = findInfoRow(readInfoRows(), tableName);
    // The row count is taken from the converted table name, and companyOut becomes "" when the
    // table has no information row.
    fillInfo(info, tableName, row ? &*row : nullptr, pqDB_getNumTableRows(ftmDB_getSqlTableName(tableName)));
    if (companyOut) *companyOut = row ? row->company : std::string();
    return PQLIB_SUCCESS;
}

int ftmDBDiscipline_readFeatureTableList(PQLIB_LINKEDLISTNODE* list) {
    if (!list || !pqDB_isConnected()) return PQLIB_ERROR;
    std::vector<std::string> tables;
    if (pqDB_describeDatabase(&tables) != PQLIB_SUCCESS) return PQLIB_ERROR;
    std::vector<InfoRow> infoRows = readInfoRows();
    // The database knows its tables only by their converted names; the information rows give
    // the names back.
    std::map<std::string, const InfoRow*> bySqlName;
    // Keyed by converted name with exact comparison, so when two rows convert alike the later one
    // is kept.
    for (const InfoRow& r : infoRows) bySqlName[ftmDB_getSqlTableName(r.tableName.c_str())] = &r;
    const size_t prefix = std::strlen(FTMDB_TABLE_PREFIX);
    std::map<std::string, FEATURETABLE_INFO> found;
    for (const std::string& table : tables) {
        // The prefix is matched with case ignored, and a table named only "Table_" is skipped
        // because it names nothing.
        if (table.size() <= prefix || !hostText_startsWithNoCase(table, FTMDB_TABLE_PREFIX)) continue;
        auto it = bySqlName.find(table);
        // A table without an information row is listed under its converted name minus the prefix,
        // so "Table_Road#Works" becomes "Road#Works".
        std::string name = it != bySqlName.end() ? it->second->tableName : table.substr(prefix);
        FEATURETABLE_INFO info{};
        fillInfo(&info, name, it != bySqlName.end() ? it->second : nullptr, pqDB_getNumTableRows(table));
        // found is ordered by name, which gives the list its name order. When two tables reach the
        // same name, the later one is kept.
        found[name] = info;
    }
    for (const auto& [name, info] : found)
        if (featureTableInfo_add(list, &info) != PQLIB_SUCCESS) return PQLIB_ERROR;
    return PQLIB_SUCCESS;
}

namespace {

// "8.0.1.76" as numbers, for comparing; missing parts count as 0, text after a number is ignored.
std::vector<long> versionParts(const std::string& text) {
    std::vector<long> parts;
    size_t at = 0;
    while (at < text.size()) {
        size_t dot = text.find('.', at);
        std::string piece = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        // strtol reads each piece's leading digits, so "76b" counts as 76 and a piece without
        // digits counts as 0.
        parts.push_back(std::strtol(piece.c_str(), nullptr, 10));
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    while (!parts.empty() && parts.back() == 0) parts.pop_back();
    return parts;
}

}  // namespace

std::string ftmDBDiscipline_readVersion() {
    // Without a connection or a version table the version is "".
    if (!pqDB_isConnected() || !pqDB_findTable(FTMDB_VERSION_TABLE)) return std::string();
    int cursor = 0;
    if (pqDB_openCursorWithID(&cursor, "SELECT * FROM " + pqDB_quoteTableName(FTMDB_VERSION_TABLE) + ";") != PQLIB_SUCCESS)
        return std::string();
    std::string version;
    MS_sqlda row;
    while (pqDB_fetchRowByID(&row, cursor) == 0)
        if (columnText(row, "Component") == FTMDB_VERSION_COMPONENT) version = columnText(row, "Version");
    pqDB_closeCursorByID(cursor);
    pqDB_freeSQLDADescriptor(&row);
    return version;
}

int ftmDBDiscipline_updateVersionTable(const std::string& version, std::string* errorText) {
    if (!pqDB_isConnected() || version.empty()) return PQLIB_ERROR;
    if (!pqDB_findTable(FTMDB_VERSION_TABLE)) {
        MS_sqlda columns;
        pqDBUtils_appendSqlColumn(&columns, "Component", PQDB_SQL_VARCHAR, 64, 0, false);
        pqDBUtils_appendSqlColumn(&columns, "Version", PQDB_SQL_VARCHAR, 32, 0, true);
        int status = pqDB_createTableFromSqlData(FTMDB_VERSION_TABLE, columns, errorText);
        if (status != PQLIB_SUCCESS) return status;
    }
    std::string stored = ftmDBDiscipline_readVersion();
    if (!stored.empty() && versionParts(stored) >= versionParts(version)) return PQLIB_SUCCESS;
    const std::string table = pqDB_quoteTableName(FTMDB_VERSION_TABLE);
    // With no stored version a new row is inserted; otherwise the component's row is updated.
    int status = stored.empty()
                     ? pqDB_processSQLWithValues("INSERT INTO " + table + " (Component, Version) VALUES (?, ?);",
                                                 {std::string(FTMDB_VERSION_COMPONENT), version})
                     : pqDB_processSQLWithValues("UPDATE " + table + " SET Version = ? WHERE Component = ?;",
                                                 {version, std::string(FTMDB_VERSION_COMPONENT)});
    if (status != PQLIB_SUCCESS && errorText)
        pqDB_getErrorText(errorText, "Error:  Couldn't write the table '" + std::string(FTMDB_VERSION_TABLE) + "'", 4096,
                          status);
    return status;
}
