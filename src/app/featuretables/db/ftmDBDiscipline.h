// Database disciplines: a discipline whose feature tables live in a database reached through a
// File DSN found in the _KESTRALINE_FILEDSN_DIR folders.  This module attaches such a discipline
// and sets the storage switch, lists its feature tables, and keeps what a dictionary file's
// header says about a table (description, stamps, company, dictionary version, TRICAD) in the
// database's information table.
//
// The information table "FeatureTable_Info" has one row per feature table:
//   TableName    VARCHAR(64)   the feature table's name as the user gave it (the database table
//                              "Table_<name>" carries it only converted)
//   Description  VARCHAR(255)
//   Created      VARCHAR(127)  "<date and time> by <user>."
//   Modified     VARCHAR(127)  same form, written by every store
//   Company      VARCHAR(255)
//   DictVersion  VARCHAR(63)   "<major>.<minor>"
//   Tricad       VARCHAR(63)   "TRICAD=True" or "TRICAD=False"
// with the unique index "nameIndex_FeatureTable_Info" on TableName.  It is created when first
// written; a database without it (or a table without its row) still lists its "Table_" tables,
// named after the converted name.
//
// Everything goes through the database layer's one connection (pqDB.h); nothing is kept here.
#pragma once

#include <string>

#include "app/featuretables/featureTableInfo.h"
#include "pqlib/pqList.h"

constexpr const char* FTMDB_INFO_TABLE = "FeatureTable_Info";
constexpr const char* FTMDB_INFO_INDEX = "nameIndex_FeatureTable_Info";

// The folders of _KESTRALINE_FILEDSN_DIR as the database layer searches them (';' between them,
// blanks around each trimmed); "" when the variable is not defined.
std::string ftmDBDiscipline_fileDsnSearchPath();

// Attaches the File DSN named disciplineName (searched in the folders of _KESTRALINE_FILEDSN_DIR),
// then switches storage to the database and makes the discipline active under the database's
// own name.  On failure (shown by the database layer) the storage switch is left as it was.
int ftmDBDiscipline_activateDiscipline(const std::string& disciplineName);

// Creates the information table when missing.
int ftmDBDiscipline_ensureInfoTable(std::string* errorText);
// Writes the information row of tableInfo (replacing the table's row, or adding one), with the
// company name.
int ftmDBDiscipline_writeTableInfo(const FEATURETABLE_INFO* tableInfo, const std::string& companyName, std::string* errorText);
// The name of another feature table whose database table is the one tableName converts to
// (two names can convert alike, the converted name being cut short), as the information rows
// record it; "" when no other table owns it.
std::string ftmDBDiscipline_getOtherOwner(const char* tableName);
// Removes the table's information row (nothing to remove is no failure).
int ftmDBDiscipline_deleteTableInfo(const char* tableName, std::string* errorText);
// Renames the table's information row.
int ftmDBDiscipline_renameTableInfo(const char* oldName, const char* newName, std::string* errorText);

// Fills tableInfo from the table's information row and its row count: description, created,
// modified, dictionary version, TRICAD text, record count; *companyOut when given.  PQLIB_ERROR
// when the table does not exist.  A table without an information row gets empty texts.
int ftmDBDiscipline_getSingleTableInfo(FEATURETABLE_INFO* tableInfo, const char* tableName, std::string* companyOut = nullptr);

// Appends the feature tables of the attached database, in name order, each with its
// information, to list.  PQLIB_ERROR when no database is attached or its tables cannot be listed.
int ftmDBDiscipline_readFeatureTableList(PQLIB_LINKEDLISTNODE* list);

// The version table "DCS_Version": one row per component (Component VARCHAR(64), Version
// VARCHAR(32)), the version being "<major>.<minor>.<sub>.<build>".  It tells other installations
// which program version last brought the database up to date.
constexpr const char* FTMDB_VERSION_TABLE = "DCS_Version";
constexpr const char* FTMDB_VERSION_COMPONENT = "Kestraline";

// Brings the version table of the attached database up to date: creates it when missing and
// records version for the program's component, unless the database already records a newer
// one (a database written by a later version is never marked down).  PQLIB_ERROR, with
// *errorText, when the database refuses the change (it is read-only).
int ftmDBDiscipline_updateVersionTable(const std::string& version, std::string* errorText);
// The version the database records for the program's component ("" when none).
std::string ftmDBDiscipline_readVersion();
