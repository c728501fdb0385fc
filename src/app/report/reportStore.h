// Where the tables of one report live and how rows get there: database storage (the active
// database connection of pqDB, attached by the caller) or XML storage (one file per table in the
// report discipline's folder, root ECSchema, the columns under ColumnNames with their types and
// the rows under AllRows).
//
// A REPORT_STORE is a value owned by the run that writes the report.  XML documents are kept in
// memory from reportStore_open to reportStore_save, which writes each changed table file whole
// (its old content or the whole new one, never half).  Database rows are written as they come,
// values bound as parameters so that no text from a design file can change a statement.  Rows
// wait in the store until reportStore_flush (or a batch's end, an update, a count or a lookup)
// and go in many to a statement, each table's statements prepared once per run.
//
// A database table made anew over an existing one is written aside (under the name of
// reportStore_asideName) and takes the place of the old one only in reportStore_finish, inside
// the transaction that closes the run: a run that never gets there (killed, or stopped part-way)
// leaves the old table as it was.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/report/reportTables.h"
#include "host/hostXml.h"

constexpr const char* REPORT_XML_SCHEMA_NAME = "Kestraline XML Report";
constexpr const char* REPORT_XML_PREFIX = "KL";
constexpr const char* REPORT_XML_VERSION = "1.0";

// A prepared statement of the active database, freed with its owner.
struct REPORT_STORE_STATEMENT {
    int id = 0;  // 0: none
    std::string sql;
    REPORT_STORE_STATEMENT() = default;
    REPORT_STORE_STATEMENT(REPORT_STORE_STATEMENT&& o) noexcept : id(o.id), sql(std::move(o.sql)) { o.id = 0; }
    REPORT_STORE_STATEMENT& operator=(REPORT_STORE_STATEMENT&& o) noexcept;
    REPORT_STORE_STATEMENT(const REPORT_STORE_STATEMENT&) = delete;
    REPORT_STORE_STATEMENT& operator=(const REPORT_STORE_STATEMENT&) = delete;
    ~REPORT_STORE_STATEMENT();
};

struct REPORT_STORE_TABLE {
    std::string name;
    std::vector<REPORT_COLUMN> columns;
    HostXmlDocumentPtr doc{nullptr, nullptr};  // XML storage only
    bool changed = false;
    bool fresh = false;   // made anew by this run
    bool aside = false;   // made anew over an existing table: replaces it in reportStore_finish (in a
                          // database it is written under reportStore_asideName until then)
    REPORT_STORE_STATEMENT insert;  // database: the prepared insert of a full statement's rows
    REPORT_STORE_STATEMENT insertRest;  // and of the rows left over (restRows of them)
    size_t restRows = 0;
    std::vector<std::optional<std::string>> pending;  // database: rows not yet inserted, flat
    size_t pendingRows = 0;
};

struct REPORT_STORE {
    bool database = false;
    std::vector<uint32_t> pendingOrder;  // the tables with rows waiting, by their first waiting row
    std::string folder;      // XML storage: the report discipline's folder, ending with '/'
    std::string reportName;
    std::map<uint32_t, REPORT_STORE_TABLE> tables;
};

// A row value: text, or nothing (SQL NULL; an empty element in XML).
using REPORT_VALUE = std::optional<std::string>;

// Starts a store for the report.  XML storage needs its folder (created when missing).
int reportStore_begin(REPORT_STORE* store, bool database, const std::string& folder, const std::string& reportName,
                      std::string* error);
// True when the table of the kind exists (a database table, or an XML file).
bool reportStore_exists(const REPORT_STORE& store, uint32_t bit);
// The path of a kind's XML file.
std::string reportStore_xmlPath(const REPORT_STORE& store, uint32_t bit);

// Creates the table of the kind.  fresh: an existing table is dropped (database) or replaced
// (XML) first; otherwise an existing table is kept and rows are appended to it.  On failure
// *error holds "ERROR: Couldn't create table '%s' using SQL:\n'%s'" and the database's reason.
int reportStore_create(REPORT_STORE* store, uint32_t bit, const std::vector<REPORT_COLUMN>& columns, bool fresh,
                       std::string* error);
// Appends a row (one value per column, in column order).  Database rows wait for
// reportStore_flush.  On failure *error holds "ERROR: Couldn't append to report table '%s' using
// SQL:\n'%s'" (the statement as for one row) and the database's reason.
// reportStore_flush inserts every waiting row, the tables in the order their first waiting rows
// came in; on failure the rows of the table that failed and those after it are dropped (the
// caller rolls the batch back) and *error says as reportStore_insert would.
int reportStore_insert(REPORT_STORE* store, uint32_t bit, const std::vector<REPORT_VALUE>& values, std::string* error);
int reportStore_flush(REPORT_STORE* store, std::string* error);
// Sets column = value in the rows where every key column equals its value.  On failure *error
// holds "ERROR: Couldn't update report '%s' using SQL: '%s'" and the database's reason, or names
// the table that this store has not created.
int reportStore_update(REPORT_STORE* store, uint32_t bit, const std::string& column, const std::string& value,
                       const std::vector<std::pair<std::string, std::string>>& keys, std::string* error);
// Number of rows in the kind's table (-1 when it cannot be counted).
long reportStore_rowCount(const REPORT_STORE& store, uint32_t bit);
// The value of a column in the first row whose column `where` equals `equals` ("" when none).
std::string reportStore_lookup(const REPORT_STORE& store, uint32_t bit, const std::string& column,
                               const std::string& where, const std::string& equals);
// Database storage: many rows go faster in one transaction, and go in together or not at all.
// No effect in XML storage.  reportStore_endBatch commits the rows; on failure nothing of them
// stays (the database rolls them back) and *error holds "ERROR: Couldn't commit the rows of
// report '%s' to the database '%s':" and the database's reason.  reportStore_cancelBatch rolls
// them back.
void reportStore_beginBatch(REPORT_STORE* store);
int reportStore_endBatch(REPORT_STORE* store, std::string* error);
void reportStore_cancelBatch(REPORT_STORE* store);
// The name a table made anew over an existing one is written under until the run is finished:
// "Rewrite_Dgn_NAME" for "Report_Dgn_NAME" (as long as the table name, and no report's table).
std::string reportStore_asideName(const std::string& tableName);
// The name rows of the kind go to now (the aside name while the table is written aside).
std::string reportStore_writeName(const REPORT_STORE& store, uint32_t bit);
// Ends the run's writing of its tables.  keepNew: each table made anew over an existing one
// replaces it (database storage: the old one dropped and the aside one renamed inside the
// caller's transaction, so the report changes as a whole when it commits).  Otherwise those
// tables are left out (dropped from the database, their XML documents not saved) and the old
// ones stay; tables that replace nothing are kept either way.
// Prepared statements are freed either way.  On failure *error names the table and the reason.
int reportStore_finish(REPORT_STORE* store, bool keepNew, std::string* error);
// Writes every changed XML table.  On failure *error holds the XML warning of each table file
// that could not be written, with the reason, one after the other.
// onlyBit: just that kind's table (0: every table).
int reportStore_save(REPORT_STORE* store, std::string* error, uint32_t onlyBit = 0);

int reportStore_readRows(const HostXmlDocument& doc, std::vector<std::vector<std::string>>* rows);
