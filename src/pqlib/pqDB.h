// Database access: the program's one connection to an ODBC data source (named directly or
// through a File DSN), statements, numbered cursors returning rows as row descriptors, table
// creation from a column description, and the table operations that feature-table storage,
// reports, tracking and batch logging build on.
//
// This module owns the process-wide connection (ODBC environment and connection handles, the
// connect string, the File DSN path and driver name) and every open cursor.  Row descriptors
// are values owned by the caller.
//
// Table names given to the operations below are names, not SQL: each is enclosed in the
// driver's identifier quote (pqDB_quoteTableName), so a converted name such as
// Road#Works_#2024# is a valid identifier and no name can change what a statement does.
// Column names are quoted when they are not plain identifiers (pqDB_quoteColumnName), so that
// program column names such as Report_Number stay usable unquoted in the callers' statements.
// Values in row descriptors are the values themselves (not converted for SQL): inserting binds
// them as parameters, so what is stored is exactly what was given.
//
// Statuses: PQLIB_SUCCESS, or the database's positive native error number, or PQLIB_ERROR.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ODBC SQL type codes used in row descriptors.
constexpr int16_t PQDB_SQL_CHAR = 1;
constexpr int16_t PQDB_SQL_NUMERIC = 2;
constexpr int16_t PQDB_SQL_DECIMAL = 3;
constexpr int16_t PQDB_SQL_INTEGER = 4;
constexpr int16_t PQDB_SQL_SMALLINT = 5;
constexpr int16_t PQDB_SQL_FLOAT = 6;
constexpr int16_t PQDB_SQL_REAL = 7;
constexpr int16_t PQDB_SQL_DOUBLE = 8;
constexpr int16_t PQDB_SQL_DATE = 9;
constexpr int16_t PQDB_SQL_TIME = 10;
constexpr int16_t PQDB_SQL_TIMESTAMP = 11;
constexpr int16_t PQDB_SQL_VARCHAR = 12;
constexpr int16_t PQDB_SQL_BINARY = -2;
constexpr int16_t PQDB_SQL_VARBINARY = -3;

// The row descriptor: one row of a result, or the column description of a table.  The vectors
// all hold numColumns entries.  A value without text (std::nullopt) is SQL NULL.
struct MS_sqlda {
    int16_t numColumns = 0;
    std::vector<std::string> names;
    std::vector<std::optional<std::string>> values;
    std::vector<int16_t> types;
    void* reserved = nullptr;
    std::vector<int16_t> scales;
    std::vector<int16_t> lengths;   // length, or precision of NUMERIC and DECIMAL columns
    std::vector<uint16_t> nullable; // 0: NOT NULL
};

// Name of the configuration variable that lists the File DSN folders.
constexpr const char* PQDB_FILEDSN_DIR_VARIABLE = "_KESTRALINE_FILEDSN_DIR";

// ---- Messages ----------------------------------------------------------------------------

enum class PQDB_MessageKind {
    Warning,        // OK only
    WarningCancel,  // OK and Cancel; OK is the default answer
    QuestionCancel, // OK and Cancel; Cancel is the default answer
    Error           // OK only
};
// Shows a message and returns the button pressed: 3 (OK) or 4 (Cancel).
using PQDB_MessageFunction = int (*)(const std::string& id, const std::string& text,
                                     PQDB_MessageKind kind);
constexpr int PQDB_ANSWER_OK = 3;
constexpr int PQDB_ANSWER_CANCEL = 4;

// Sets up the driver manager's environment (done at load; attaching does it too when needed).
int pqDB_initialiseDrivers();

// The foundation library sits below the application, so the application hands its message
// function in at load (it routes messages to a box or, in batch mode, to the error log).  Until
// then, and after nullptr, messages go straight to the host's message boxes.
void pqDB_setMessageFunction(PQDB_MessageFunction function);
int pqDB_message(const std::string& id, const std::string& text, PQDB_MessageKind kind);

// ---- Connection ----------------------------------------------------------------------------

// Attaches a database, closing the open one first (also when the new one then fails).  With a
// search path (folders separated by ';'), the name is a File DSN found in those folders;
// without one it is a data source name.  An SQLite File DSN whose database file is named by a
// relative path means the file beside the DSN.  Failures are shown to the user.
int pqDB_attachDatabase(const std::string& name, const std::string& fileDSNSearchPath);
// The same; on success *name becomes the active database's name when it differs.
int pqDB_attachDatabaseA(std::string* name, const std::string& fileDSNSearchPath);
int pqDB_disconnectDatabase();
bool pqDB_isConnected();
// Connected and the driver does not report the connection as lost.
bool pqDB_isDBActive();
// Connected and the data source answers a catalog request.
bool pqDB_isReadable();
// Base name of the active File DSN (without its extension, at most 256 characters), or the
// data source name; PQLIB_ERROR when not connected.
int pqDB_getActiveDatabase(std::string* name);
// The connect string of the active connection ("" when not connected).
std::string pqDB_getConnectString();
// Full path of the active File DSN ("" when attached by data source name or not connected).
std::string pqDB_getActiveFileDSNPath();
// The DRIVER value of the active data source ("" when not connected).
std::string pqDB_getDatabaseDriverName();
// The driver's identifier quote character; '"' when not connected.
char pqDB_getIdentifierQuote();

// A table name enclosed in the active driver's identifier quote, every quote inside doubled.
std::string pqDB_quoteTableName(std::string_view name);
// A column name as it goes into a statement: unchanged when it is a plain identifier (letters,
// digits, underscores, not starting with a digit), otherwise quoted as a table name.
std::string pqDB_quoteColumnName(std::string_view name);
// The same with a given quote character (for statement texts built for another driver).
std::string pqDB_quoteIdentifierWith(std::string_view name, char quote);

// ---- Statements and cursors ---------------------------------------------------------------

// Executes one statement.  PQLIB_ERROR for an empty statement or one holding a NUL byte.
int pqDB_processSQL(const std::string& statement);
// Executes one statement with '?' markers, each bound to a text value (nullopt: NULL) as the
// given SQL type (PQDB_SQL_VARCHAR when types is empty).
int pqDB_processSQLWithValues(const std::string& statement,
                              const std::vector<std::optional<std::string>>& values,
                              const std::vector<int16_t>& types = {});
// A statement prepared once and executed again and again with new values (the statement is
// parsed once; many rows go in without a parse each).  pqDB_prepare gives its id;
// pqDB_executePrepared binds the values (as pqDB_processSQLWithValues does) and executes it;
// pqDB_closePrepared frees it.  Disconnecting frees every prepared statement, so an id is good
// only on the connection that prepared it.
int pqDB_prepare(int* id, const std::string& statement);
int pqDB_executePrepared(int id, const std::vector<std::optional<std::string>>& values,
                         const std::vector<int16_t>& types = {});
int pqDB_closePrepared(int id);
// Transactions: after pqDB_beginTransaction the statements take effect together when
// pqDB_endTransaction(true) commits them, or not at all when it rolls them back (a failed commit
// rolls back too).  One at a time; disconnecting rolls an open one back.  PQLIB_ERROR when not
// connected, one is already open (begin) or none is (end), or the driver refuses: statements
// then take effect one by one as without a transaction.
int pqDB_beginTransaction();
int pqDB_endTransaction(bool commit);
bool pqDB_inTransaction();
// Inside an open transaction, takes the lock that keeps other writers of an existing table out
// until the transaction ends, waiting for a writer that holds it.  PostgreSQL locks the table
// itself (readers go on) and waits at most timeoutMs; SQLite takes its one write lock of the
// whole database, waiting as long as its driver does (the data source's Timeout, in
// milliseconds; 100000 unless set); other engines take what a write that changes nothing takes.
// PQLIB_ERROR outside a transaction; the database's error when the wait ran out (the
// transaction must then be rolled back).
int pqDB_lockTableForWriting(const std::string& table, int timeoutMs);

int pqDB_openCursorWithID(int* id, const std::string& selectStatement);
// Fetches the next row into *row: 0 while a row was fetched, 1 at the end or on error.
int pqDB_fetchRowByID(MS_sqlda* row, int id);
int pqDB_closeCursorByID(int id);
void pqDB_freeSQLDADescriptor(MS_sqlda* row);

// ---- Tables --------------------------------------------------------------------------------

// Row count of a table, or -1 when it cannot be counted (no such table, not connected).
long pqDB_getNumTableRows(const std::string& table);
// 1 when the table (or view) exists, else 0.  Asked of the driver's catalog, so that it can be
// asked inside a transaction without a failing statement; outside one, a name the catalog does
// not find is also tried with an empty select.
int pqDB_findTable(const std::string& table);
// The table's columns (names, types, scales, lengths, nullable; no values).
int pqDB_describeTable(const std::string& table, MS_sqlda* columns, std::string* errorText);
// Names of the data source's tables.
int pqDB_describeDatabase(std::vector<std::string>* tables);

// The driver families that choose column types.
enum class PQDB_DriverFamily { Other, Access, Oracle, SqlServer, MySql, Informix };
PQDB_DriverFamily pqDB_getDriverFamily(std::string_view driverName);
// The CREATE TABLE statement for a column description under a driver name and quote character.
int pqDB_buildCreateTableStatement(std::string* statement, const std::string& table,
                                   const MS_sqlda& columns, std::string_view driverName,
                                   char quote, std::string* errorText);
int pqDB_createTableFromSqlData(const std::string& table, const MS_sqlda& columns,
                                std::string* errorText);
int pqDB_insertRowBySqlData(const MS_sqlda& row, const std::string& table,
                            std::string* errorText);
// "DELETE FROM table whereClause;".  The clause is SQL written by the program: values in it
// must have been converted (pqDBUtils_convertString) or the rows deleted by
// pqDB_deleteRowsWhereEqual instead.
int pqDB_deleteTable(const std::string& table, const std::string& whereClause,
                     std::string* errorText);
// Deletes the rows whose column equals the value (bound as a parameter).
int pqDB_deleteRowsWhereEqual(const std::string& table, const std::string& column,
                              const std::string& value, std::string* errorText);
int pqDB_dropTable(const std::string& table, std::string* errorText);
int pqDB_dropColumnFromTable(const std::string& table, const std::string& column,
                             std::string* errorText);
// Creates target with the columns of source and, when copyRows, copies the rows.  An existing
// target is refused; a target whose rows could not be copied is dropped again.
int pqDB_copyTable(const std::string& target, const std::string& source, bool copyRows,
                   std::string* errorText);
int pqDB_renameTable(const std::string& oldName, const std::string& newName,
                     std::string* errorText);

// ---- Errors --------------------------------------------------------------------------------

// The prefix, then for a positive error number the database's message (or the number), cut to
// at most size-1 bytes as a buffer of that size would hold.
int pqDB_getErrorText(std::string* out, const std::string& prefix, size_t size, int errorNumber);
// Shows that text in an error box.
int pqDB_showError(const std::string& prefix, int errorNumber);
// The driver's message for the last failure ("" when none).
std::string pqDB_getLastErrorMessage();
