// Feature tables stored in a database: one database table per feature table, holding the same
// fourteen columns as a dictionary file's rows (ftmIORow.h builds and reads them), one row per
// feature in pre-order with ids that rebuild the tree.  This module owns the table's layout,
// writing rows, storing a whole table so that a failure keeps the previous rows, reading a table
// back into the forest, and creating, renaming and dropping tables.
//
// Names: the feature table "Road-Works" lives in the database table "Table_Road#Works" (the name
// converted as the database layer converts names, pqDBUtils_convertTableName), with the unique
// index "idIndex_Table_Road#Works" on Id.  Index names are shared by every table of a schema, so
// each table has its own.  Every name is quoted and every value bound, so names and texts are
// stored exactly as given and can never change a statement.
//
// Column widths: Feature, Description and Match_Types VARCHAR(255) (a name holds at most 254
// bytes, a description 255, the widest type list well under 255); UserKeyin1-4 VARCHAR(2000),
// one keyin piece each; ElmType_Info VARCHAR(8000) and Extra_Info VARCHAR(32000), above the
// longest texts the criteria can produce.  Engines that enforce VARCHAR lengths would otherwise
// refuse rows whose keyin or range texts are long.
//
// Storing is one transaction: it locks the information table (so two stores wait for each other
// instead of mixing), writes the rows into a scratch table "New_Table_<name>", swaps it in for the
// table (the previous one renamed "Old_Table_<name>" and dropped), makes the index and writes the
// information row, then commits.  A store that fails or is killed at any point leaves the
// previous table and its information row as they were, on engines whose transactions cover
// table changes (SQLite, PostgreSQL); elsewhere the renames still keep the previous rows.
// Neither scratch name begins with "Table_", so no listing ever shows them.
//
// Everything goes through the database layer's one connection (pqDB.h), on the host's thread.
// Features read back belong to the destination tree they are pasted into.
#pragma once

#include <cstdint>
#include <string>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTableInfo.h"
#include "pqlib/pqDB.h"

constexpr const char* FTMDB_TABLE_PREFIX = "Table_";
constexpr const char* FTMDB_INDEX_PREFIX = "idIndex_";
constexpr const char* FTMDB_NEW_PREFIX = "New_";
constexpr const char* FTMDB_OLD_PREFIX = "Old_";
constexpr int16_t FTMDB_TEXT_WIDTH = 255;
constexpr int16_t FTMDB_KEYIN_WIDTH = 2000;
constexpr int16_t FTMDB_ELMTYPEINFO_WIDTH = 8000;
constexpr int16_t FTMDB_EXTRAINFO_WIDTH = 32000;
// How long a store waits, by default, for another store of the database to finish before giving up.
constexpr int FTMDB_STORE_WAIT_MS = 30000;

// A store refused because the converted name belongs to another feature table (the name, the
// database table, the other table's name).
constexpr const char* FTMDB_MSG_NAME_TAKEN =
    "ERROR: Feature Table '%s' cannot be stored: its database table '%s' already holds the Feature Table '%s'.\n\n"
    "Feature Table names must differ within their first characters; please choose another name.";

// "Table_<name>" converted for the database ("" for an empty name).
std::string ftmDB_getSqlTableName(const char* tableName);
// "idIndex_<database table name>".
std::string ftmDB_getIndexName(const std::string& sqlTable);
// The column description of a feature table, in stored order.
MS_sqlda ftmDB_getTableColumns();

// True when the feature table's database table exists.
bool ftmDB_tableExists(const char* tableName);

// Creates an empty database table with its unique index on Id.  Refused when it exists.
int ftmDB_createTable(const std::string& sqlTable, std::string* errorText);
// Creates the unique index on Id of a database table.
int ftmDB_createIdIndex(const std::string& sqlTable, std::string* errorText);

// Inserts one row into the database table: a feature with all fourteen columns, a group with
// Feature, Description, Flags, Type (0), Id and ParentId, a separator with Type (-5), Id and
// ParentId.  Values are bound.
int ftmDB_insertFeatureRow(const char* sqlTable, const PQLIB_SYMBOLOGYFEATURE* feature, uint32_t id,
                           uint32_t parentId, std::string* errorText);

// A store that gave up waiting for another store of the database (the name).
constexpr const char* FTMDB_MSG_STORE_BUSY =
    "ERROR: Feature Table '%s' was not stored: another store into this database did not finish in time.\n\n"
    "Nothing was changed; please try again.";

// How long stores of this process wait for another store (milliseconds, 0 or more), where the
// engine lets the program say (PostgreSQL); SQLite's driver waits as its data source says.
void ftmDB_setStoreWait(int milliseconds);
int ftmDB_getStoreWait();

// Replaces the rows of the feature table info->tableName with every feature below root (the
// table is created when missing) and writes its information row (ftmDBDiscipline_writeTableInfo) with the
// company name, all in one transaction.  On failure the previous rows and information row are
// kept and *errorText says why.
int ftmDB_storeTable(const PQLIB_SYMBOLOGYFEATURE* root, const FEATURETABLE_INFO* info, const std::string& companyName,
                     std::string* errorText);

// Reads the feature table in Id order and pastes its features under the feature with id
// parentId of destination, attached as rows of a dictionary file are.  Rows of the older column
// set (without Match_Types) are read through their per-property columns.  A missing table gives
// "ERROR: Couldn't find Feature Dictionary:..." naming the database and the table; a row that
// cannot be read is shown with its reason.  On failure destination is unchanged.
int ftmDB_loadTable(PQLIB_SYMBOLOGYFEATURE* destination, uint32_t parentId, const char* tableName);

// Renames the feature table's database table (its index renamed with it).  Refused when the old
// table is missing or the new one exists.
int ftmDB_renameTable(const char* oldName, const char* newName, std::string* errorText);
// Drops the feature table's database table.
int ftmDB_dropTable(const char* tableName, std::string* errorText);

// The name that messages give the active database ("" when none is attached).
std::string ftmDB_getDatabaseName();
// Where messages say a feature table is: "<database>/<table in the database>" (only the table
// when no database is attached).
std::string ftmDB_getTablePlace(const char* tableName);
