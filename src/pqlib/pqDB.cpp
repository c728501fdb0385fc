/*
 * Keeps one process-wide ODBC connection in g_db and runs all database work through it. An attach
 * takes a name as a DSN, or looks it up as a File DSN on a search path and passes it through
 * driver checks that may ask the user before connecting. One-shot statements get a fresh statement
 * handle each time. Prepared statements and open selects stay alive in maps keyed by integer ids
 * until they are closed or the connection is dropped. Fetched rows reach callers as text in
 * MS_sqlda descriptors. Failures leave the driver's diagnostics in g_lastError for
 * pqDB_getErrorText to format, and user-facing messages go through a replaceable message function.
 */
#include "pqlib/pqDB.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>

#include "host/hostUi.h"
#include "pqlib/pqDBFileDsn.h"
#include "pqlib/pqDBUtils.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringMatch.h"

namespace fs = std::filesystem;

namespace {

// One result column in the form handed to the rest of the program: a classic type code, the length
// cut down to int16_t, and nullable set to 1 unless the driver reports SQL_NO_NULLS.
struct PqdbColumn {
    std::string name;
    int16_t type = 0;
    int16_t scale = 0;
    int16_t length = 0;
    uint16_t nullable = 1;
};

// An executed select whose result is still open on its handle; the columns are described once,
// when the cursor opens, and reused for every fetched row.
struct PqdbCursor {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    std::vector<PqdbColumn> columns;
};

// connected becomes true only after SQLDriverConnect succeeds; dbc may be allocated for a short
// time before that. quote is the driver's identifier quote, '"' until the driver reports another.
// Every handle in cursors and prepared belongs to dbc and is freed by pqDB_disconnectDatabase.
struct PqdbConnection {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    std::string connectString;
    std::string fileDsnPath;
    std::string driverName;
    std::string databaseName;
    char quote = '"';
    // Ids start at 1 and are never given to a second cursor while the first is still open.
    std::map<int, PqdbCursor> cursors;
    int nextCursorId = 1;
    std::map<int, SQLHSTMT> prepared;  // statements prepared once and executed many times
    int nextPreparedId = 1;
    // True between pqDB_beginTransaction and pqDB_endTransaction; autocommit is off for exactly
    // that span.
    bool inTransaction = false;
};

// The only connection; every public function reads or changes this one instance.
PqdbConnection g_db;
std::string g_lastError;  // the driver's message for the last failure
// Null means messages appear in the default message box built by defaultMessage.
PQDB_MessageFunction g_messageFunction = nullptr;

// Cap handed to pqDB_getErrorText, which keeps at most size - 1, that is 4095, characters.
constexpr size_t ERROR_TEXT_SIZE = 4096;

// The environment is allocated on first use and then kept across attaches. Requesting ODBC 3
// behaviour makes drivers report dates and times with the SQL_TYPE_ codes, which classicType and
// parameterType translate.
bool ensureEnvironment() {
    if (g_db.env != SQL_NULL_HENV) return true;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &g_db.env))) {
        g_db.env = SQL_NULL_HENV;
        return false;
    }
    SQLSetEnvAttr(g_db.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return true;
}

// Keeps the diagnostic records of a failed call as the last error; returns the status to give
// back: the first record's native error number when positive, else PQLIB_ERROR.
int recordFailure(SQLSMALLINT handleType, SQLHANDLE handle) {
    // Records are read from 1 until SQLGetDiagRec stops returning them, up to 19 in all, and their
    // messages are joined with newlines. When the handle has no records, g_lastError stays empty
    // and PQLIB_ERROR is returned. A first native error of 0 or below also gives PQLIB_ERROR.
    g_lastError.clear();
    int native = 0;
    for (SQLSMALLINT rec = 1; rec < 20; ++rec) {
        SQLCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN r = SQLGetDiagRec(handleType, handle, rec, state, &nativeError, message,
                                          sizeof message, &length);
        if (!SQL_SUCCEEDED(r)) break;
        if (rec == 1) native = nativeError;
        if (!g_lastError.empty()) g_lastError += "\n";
        g_lastError += reinterpret_cast<const char*>(message);
    }
    return native > 0 ? native : PQLIB_ERROR;
}

// Sizes above 32767 become 32767. For example, a long text column reported as 2147483647 gets
// length 32767 instead of wrapping to a negative int16_t.
int16_t clamp16(SQLULEN value) {
    return value > static_cast<SQLULEN>(INT16_MAX) ? INT16_MAX : static_cast<int16_t>(value);
}

// ODBC 3 date and time codes are given as the classic ones that the rest of the program uses.
int16_t classicType(SQLSMALLINT type) {
    switch (type) {
        case SQL_TYPE_DATE: return PQDB_SQL_DATE;
        case SQL_TYPE_TIME: return PQDB_SQL_TIME;
        case SQL_TYPE_TIMESTAMP: return PQDB_SQL_TIMESTAMP;
        default: return static_cast<int16_t>(type);
    }
}

// Maps a column type to the SQL type that a parameter is bound as. The classic date and time codes
// become their ODBC 3 codes, the listed types pass unchanged, and every other type is bound as
// VARCHAR. The value itself is always sent as text (SQL_C_CHAR) for the driver to convert.
SQLSMALLINT parameterType(int16_t type) {
    switch (type) {
        case PQDB_SQL_DATE: return SQL_TYPE_DATE;
        case PQDB_SQL_TIME: return SQL_TYPE_TIME;
        case PQDB_SQL_TIMESTAMP: return SQL_TYPE_TIMESTAMP;
        case PQDB_SQL_CHAR: case PQDB_SQL_NUMERIC: case PQDB_SQL_DECIMAL: case PQDB_SQL_INTEGER:
        case PQDB_SQL_SMALLINT: case PQDB_SQL_FLOAT: case PQDB_SQL_REAL: case PQDB_SQL_DOUBLE:
        case PQDB_SQL_VARCHAR: case SQL_BIGINT: case SQL_TINYINT: case SQL_LONGVARCHAR:
            return type;
        default: return SQL_VARCHAR;
    }
}

// The types whose insert values pqDB_insertRowBySqlData requires to be numbers; BIT counts as one.
bool isNumericType(int16_t type) {
    switch (type) {
        case PQDB_SQL_NUMERIC: case PQDB_SQL_DECIMAL: case PQDB_SQL_INTEGER: case PQDB_SQL_SMALLINT:
        case PQDB_SQL_FLOAT: case PQDB_SQL_REAL: case PQDB_SQL_DOUBLE: case SQL_BIGINT:
        case SQL_TINYINT: case SQL_BIT:
            return true;
        default: return false;
    }
}

// Gives the null handle without touching g_lastError when nothing is attached, and records the
// connection's diagnostics when the allocation fails. The caller owns a returned handle and must
// free it.
SQLHSTMT newStatement() {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!g_db.connected || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, g_db.dbc, &stmt))) {
        if (g_db.connected) recordFailure(SQL_HANDLE_DBC, g_db.dbc);
        return SQL_NULL_HSTMT;
    }
    return stmt;
}

// A statement with no result set reports zero columns and leaves an empty vector, which
// pqDB_openCursorWithID refuses. A negative digit count becomes scale 0, and an unknown
// nullability counts as nullable.
bool describeColumns(SQLHSTMT stmt, std::vector<PqdbColumn>* columns) {
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt, &count))) return false;
    columns->clear();
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
        SQLCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeCol(stmt, i, name, sizeof name, &nameLength, &type, &size,
                                          &digits, &nullable)))
            return false;
        PqdbColumn column;
        column.name = reinterpret_cast<const char*>(name);
        column.type = classicType(type);
        column.scale = digits < 0 ? 0 : digits;
        column.length = clamp16(size);
        column.nullable = nullable == SQL_NO_NULLS ? 0 : 1;
        columns->push_back(std::move(column));
    }
    return true;
}

// Reads one column of the current row as text.
bool readValue(SQLHSTMT stmt, SQLUSMALLINT column, std::optional<std::string>* value) {
    // The value is read in pieces of at most 4095 characters plus the driver's terminator. The
    // indicator tells how much is still left. For a 10000-character value: the first call reports
    // 10000 and 4095 are taken; the second reports 5905 and 4095 are taken; the third reports
    // 1810, takes them and returns SQL_SUCCESS, making 10000. SQL_NO_DATA on the first call gives
    // an empty string, and SQL_NULL_DATA gives nullopt.
    std::string text;
    char buffer[4096];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN r = SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (r == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(r)) return false;
        if (indicator == SQL_NULL_DATA) {
            *value = std::nullopt;
            return true;
        }
        // A full buffer carries buffer size minus one characters because the driver adds a
        // terminator. A length the driver cannot report (SQL_NO_TOTAL) also takes the full piece.
        size_t chunk = sizeof buffer - 1;
        if (indicator != SQL_NO_TOTAL && indicator >= 0 && static_cast<size_t>(indicator) < chunk)
            chunk = static_cast<size_t>(indicator);
        text.append(buffer, chunk);
        // SQL_SUCCESS_WITH_INFO means the value was cut and more remains; SQL_SUCCESS means the
        // rest fitted into this piece.
        if (r == SQL_SUCCESS) break;
    }
    *value = std::move(text);
    return true;
}

// The descriptor is reset and gets one column per description, in order, through
// pqDBUtils_appendSqlColumn. pqDB_fetchRowByID writes row->values[i] for each column right after
// this call.
void fillDescriptor(MS_sqlda* row, const std::vector<PqdbColumn>& columns) {
    pqDB_freeSQLDADescriptor(row);
    for (const PqdbColumn& c : columns)
        pqDBUtils_appendSqlColumn(row, c.name, c.type, c.length, c.scale, c.nullable != 0);
}

// Statements, prepared text, select text and database names holding a NUL byte are refused before
// they reach the driver.
bool hasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Binds the values to a prepared statement's markers and executes it.
SQLRETURN bindAndExecute(SQLHSTMT stmt, const std::vector<std::optional<std::string>>& values,
                         const std::vector<int16_t>* types) {
    // SQLExecute reads the bound buffers and these indicators, so both must stay alive until it
    // returns, which they do because it runs in this function. After returning, the bindings point
    // at freed memory, which is why both callers close the statement or reset its parameters.
    std::vector<SQLLEN> indicators(values.size());
    SQLRETURN r = SQL_SUCCESS;
    // The loop stops at the first parameter the driver refuses; SQLExecute is then skipped and
    // that failure is returned.
    for (size_t i = 0; SQL_SUCCEEDED(r) && i < values.size(); ++i) {
        const std::optional<std::string>& v = values[i];
        // Values beyond the types list are bound as VARCHAR. With three values and types
        // {INTEGER}, the second and third go as VARCHAR.
        const int16_t type = types && i < types->size() ? (*types)[i] : PQDB_SQL_VARCHAR;
        // An empty string is sent with length 0, which is an empty value and not NULL; only
        // nullopt becomes SQL_NULL_DATA.
        indicators[i] = v ? static_cast<SQLLEN>(v->size()) : SQL_NULL_DATA;
        // The declared column size is the value's length, and 1 for a NULL or empty value.
        const SQLULEN size = v && !v->empty() ? v->size() : 1;
        r = SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                             parameterType(type), size, 0, v ? const_cast<char*>(v->data()) : nullptr,
                             v ? static_cast<SQLLEN>(v->size()) : 0, &indicators[i]);
    }
    if (SQL_SUCCEEDED(r)) r = SQLExecute(stmt);
    return r;
}

// Runs a statement, binding the values when there are any.
int execute(const std::string& statement, const std::vector<std::optional<std::string>>* values,
            const std::vector<int16_t>* types) {
    // Each call allocates its own statement and frees it before returning, so nothing stays open.
    // An empty statement or one with a NUL gives PQLIB_ERROR with g_lastError left empty.
    g_lastError.clear();
    if (statement.empty() || hasNul(statement)) return PQLIB_ERROR;
    if (!g_db.connected) {
        g_lastError = "No database is attached.";
        return PQLIB_ERROR;
    }
    SQLHSTMT stmt = newStatement();
    if (stmt == SQL_NULL_HSTMT) return PQLIB_ERROR;
    SQLCHAR* text = reinterpret_cast<SQLCHAR*>(const_cast<char*>(statement.data()));
    const auto length = static_cast<SQLINTEGER>(statement.size());
    SQLRETURN r;
    // An empty or missing values list runs the text directly, so any '?' markers in it reach the
    // driver unbound.
    if (values && !values->empty()) {
        r = SQLPrepare(stmt, text, length);
        if (SQL_SUCCEEDED(r)) r = bindAndExecute(stmt, *values, types);
    } else {
        r = SQLExecDirect(stmt, text, length);
    }
    int status = PQLIB_SUCCESS;
    // SQL_NO_DATA counts as success; under ODBC 3 a searched UPDATE or DELETE that touches no rows
    // returns it.
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) status = recordFailure(SQL_HANDLE_STMT, stmt);
    // Closed before it is freed: some drivers keep the parameters of a failed statement otherwise.
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return status;
}

// Without a connection the fixed sentence replaces the driver's message; otherwise the text is
// built from g_lastError and the status.
std::string errorTextFor(const std::string& prefix, int status) {
    std::string text;
    if (!g_db.connected) return prefix + "\n\nNo database is attached.";
    pqDB_getErrorText(&text, prefix, ERROR_TEXT_SIZE, status);
    return text;
}

// A success status passed in still ends as PQLIB_ERROR, so a failure path never reports success.
int fail(std::string* errorText, const std::string& prefix, int status) {
    if (errorText) *errorText = errorTextFor(prefix, status);
    return status == PQLIB_SUCCESS ? PQLIB_ERROR : status;
}

// For failures found here before any driver call: the reason replaces the driver's message, and
// the result is always PQLIB_ERROR.
int failBecause(std::string* errorText, const std::string& prefix, const std::string& reason) {
    if (errorText) *errorText = prefix + "\n\n" + reason;
    return PQLIB_ERROR;
}

// Walks the driver manager's list of installed drivers and compares each description with the
// name, ignoring case. It is false when the environment cannot be allocated.
bool driverRegistered(const std::string& name) {
    if (!ensureEnvironment()) return false;
    SQLCHAR description[512];
    SQLCHAR attributes[2048];
    SQLSMALLINT descriptionLength = 0, attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(g_db.env, direction, description, sizeof description,
                                    &descriptionLength, attributes, sizeof attributes,
                                    &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        if (pqStringMatch_cmpNoCase(reinterpret_cast<const char*>(description), name) == 0) return true;
    }
    return false;
}

// A File DSN of a file-based engine (SQLite) may name its database file relative to the DSN, so
// that a DSN and its database can be kept and moved together.  The driver would resolve such a
// name against the current folder; this gives the connect string the file beside the DSN instead
// (a connect-string attribute overrides the DSN's own).  "" when nothing is to be added.
std::string fileDatabaseBesideDsn(const std::string& dsnPath, const std::string& driver) {
    // Only drivers named SQLite3 or SQLite, in any case, are handled here.
    if (pqStringMatch_cmpNoCase(driver, "SQLite3") != 0 && pqStringMatch_cmpNoCase(driver, "SQLite") != 0) return "";
    std::string database;
    // A missing or empty Database key adds nothing; past this point database is never empty, so
    // front() is valid.
    if (pqDB_getKeyValueFromFileDSN(&database, dsnPath, "Database") != PQLIB_SUCCESS || database.empty()) return "";
    // Backslashes become forward slashes so a Windows-style relative name joins onto the DSN's
    // folder like any other.
    std::replace(database.begin(), database.end(), '\\', '/');
    // Absolute names, the in-memory database and any name with a colon, such as a drive-letter
    // path, are left for the driver to resolve. For a DSN in folder F with Database=db\a.sqlite,
    // the result is ";Database=" followed by F/db/a.sqlite, normalised.
    if (database.front() == '/' || database == ":memory:" || database.find(':') != std::string::npos) return "";
    const std::string besideDsn = (fs::path(dsnPath).parent_path() / database).lexically_normal().string();
    // A path holding ';', '{' or '}' would break the connect string apart, so nothing is added for
    // it.
    if (besideDsn.find_first_of(";{}") != std::string::npos) return "";
    return ";Database=" + besideDsn;
}

// The heading of every attach error; an empty name gets its own sentence because there is nothing
// to quote.
std::string attachFailedPrefix(const std::string& name) {
    if (name.empty()) return "ERROR: Couldn't attach to database - no database name has been defined.";
    return "ERROR: Couldn't attach to database:\n' " + name + "'.";
}

// The Access drivers' checks; false when the user stopped the attach.  *dsnPath may change to a
// rewritten DSN.
bool checkAccessDriver(std::string* dsnPath, const std::string& driver) {
    // For the ACE driver: if it is not installed, the user is warned and the attach stops only on
    // Cancel. If it is installed, the DSN's DBQ file is checked for existence. fs::exists with an
    // error code answers false on an error, so an unreachable path is treated as not found and the
    // user is asked whether to go on.
    if (pqStringMatch_cmpNoCase(driver, PQDB_DRIVER_ACCESS_ACE) == 0) {
        if (!driverRegistered(PQDB_DRIVER_ACCESS_ACE)) {
            const std::string text =
                "WARNING: This File DSN has been configured to use the new Access 2007+ ACE ODBC "
                "drivers, however the ACE drivers are not installed on this computer.\n\nFile DSN:\n '" +
                *dsnPath +
                "'\n\nThe ACE drivers are installed by the 64-bit Access Database Engine "
                "redistributable, which provides the ODBC driver '" +
                std::string(PQDB_DRIVER_ACCESS_ACE) + "'. Install it, then attach again.";
            return pqDB_message("pqDB.aceNotInstalled", text, PQDB_MessageKind::WarningCancel) !=
                   PQDB_ANSWER_CANCEL;
        }
        std::string database;
        if (pqDB_getKeyValueFromFileDSN(&database, *dsnPath, "DBQ") == PQLIB_SUCCESS &&
            !database.empty()) {
            std::error_code error;
            std::string local = database;
            std::replace(local.begin(), local.end(), '\\', '/');
            if (!fs::exists(local, error)) {
                const std::string text = "WARNING: The active FileDSN located at:\n '" + *dsnPath +
                                         "'\n\npoints to a database that could not be found:\n '" +
                                         database + "'\n\nTry to connect anyway?";
                return pqDB_message("pqDB.databaseNotFound", text,
                                    PQDB_MessageKind::WarningCancel) != PQDB_ANSWER_CANCEL;
            }
        }
        return true;
    }
    // For the JET driver: if ACE is missing, the user is warned and the attach goes on with the
    // JET DSN unless Cancel is pressed. Otherwise the user is asked whether to rewrite the DSN for
    // ACE. Any answer other than OK, or a failed rewrite, stops the attach; on success *dsnPath
    // names the new DSN. All other drivers pass unchecked.
    if (pqStringMatch_cmpNoCase(driver, PQDB_DRIVER_ACCESS_JET) == 0) {
        const std::string older =
            "WARNING: This File DSN has been configured to use the older 32-bit only Access JET "
            "ODBC drivers, however MicroStation Connect Edition requires use of the newer 64-bit "
            "ACE ODBC drivers.";
        if (!driverRegistered(PQDB_DRIVER_ACCESS_ACE)) {
            const std::string text =
                older + "\n\nThe ACE drivers are not installed on this computer: they are installed "
                        "by the 64-bit Access Database Engine redistributable, which provides the "
                        "ODBC driver '" +
                std::string(PQDB_DRIVER_ACCESS_ACE) + "'. Install it, then attach again.";
            return pqDB_message("pqDB.jetNeedsAce", text, PQDB_MessageKind::WarningCancel) !=
                   PQDB_ANSWER_CANCEL;
        }
        const std::string question =
            older + "\n\nDo you want Kestraline to automatically create a new File DSN to attach to this database?";
        // In the default message box this question has Cancel as its preset button, so accepting
        // it needs a deliberate OK.
        if (pqDB_message("pqDB.jetRewrite", question, PQDB_MessageKind::QuestionCancel) !=
            PQDB_ANSWER_OK)
            return false;
        std::string rewritten;
        if (pqDB_rewriteFileDSNDriver(&rewritten, *dsnPath) != PQLIB_SUCCESS) return false;
        *dsnPath = rewritten;
    }
    return true;
}

// Tries four sources in order and returns the first that gives a name: the File DSN's DRIVER key;
// the driver the driver manager lists for a DSN of that name; a DRIVER attribute of the completed
// connect string; and finally the driver's own SQL_DRIVER_NAME. Empty when none of them gives one.
std::string readDriverName(const std::string& dsnName, const std::string& dsnPath,
                           const std::string& outConnect) {
    std::string driver;
    if (!dsnPath.empty() && pqDB_getKeyValueFromFileDSN(&driver, dsnPath, "DRIVER") == PQLIB_SUCCESS)
        return driver;
    if (!dsnName.empty()) {
        // The driver manager lists each data source with the driver it names.
        SQLCHAR source[256], description[512];
        SQLSMALLINT sourceLength = 0, descriptionLength = 0;
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        // The list is read to its end, so a later entry with a matching name overrides an earlier
        // one.
        while (SQL_SUCCEEDED(SQLDataSources(g_db.env, direction, source, sizeof source, &sourceLength,
                                            description, sizeof description, &descriptionLength))) {
            direction = SQL_FETCH_NEXT;
            if (pqStringMatch_cmpNoCase(reinterpret_cast<const char*>(source), dsnName) == 0 && description[0])
                driver = reinterpret_cast<const char*>(description);
        }
        if (!driver.empty()) return driver;
    }
    if (pqDB_getDSNParameterA(&driver, outConnect, "DRIVER") == PQLIB_SUCCESS && !driver.empty())
        return driver;
    char name[512] = {};
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetInfo(g_db.dbc, SQL_DRIVER_NAME, name, sizeof name, &length))) return name;
    return {};
}

// The driver is never allowed to prompt, so missing connection details fail instead of opening a
// dialog, and the login wait is set to 15 seconds. The database name is the DSN name, or the File
// DSN's file stem: ".../Survey.dsn" gives "Survey".
int connect(const std::string& connectString, const std::string& dsnName,
            const std::string& dsnPath) {
    g_lastError.clear();
    if (!ensureEnvironment()) return PQLIB_ERROR;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, g_db.env, &g_db.dbc))) {
        g_db.dbc = SQL_NULL_HDBC;
        return recordFailure(SQL_HANDLE_ENV, g_db.env);
    }
    SQLSetConnectAttr(g_db.dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
    SQLCHAR out[2048] = {};
    SQLSMALLINT outLength = 0;
    const SQLRETURN r = SQLDriverConnect(
        g_db.dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectString.c_str())),
        static_cast<SQLSMALLINT>(connectString.size()), out, sizeof out, &outLength,
        SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) {
        // Diagnostics belong to the handle, so they are read before it is freed; once the handle
        // is freed they would be gone.
        const int status = recordFailure(SQL_HANDLE_DBC, g_db.dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, g_db.dbc);
        g_db.dbc = SQL_NULL_HDBC;
        return status;
    }
    g_db.connected = true;
    g_db.connectString = connectString;
    g_db.fileDsnPath = dsnPath;
    g_db.databaseName = dsnPath.empty() ? dsnName : fs::path(dsnPath).stem().string();
    g_db.driverName = readDriverName(dsnName, dsnPath, reinterpret_cast<const char*>(out));
    char quote[8] = {};
    SQLSMALLINT quoteLength = 0;
    g_db.quote = '"';
    // A driver without identifier quoting reports a blank, and an empty answer gives nothing
    // either, so '"' is kept in both cases.
    if (SQL_SUCCEEDED(SQLGetInfo(g_db.dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote,
                                 &quoteLength)) &&
        quote[0] != '\0' && quote[0] != ' ')
        g_db.quote = quote[0];
    return PQLIB_SUCCESS;
}

// Used when no message function is set. WarningCancel and QuestionCancel get OK and Cancel
// buttons, and QuestionCancel presets Cancel. Any button other than Cancel counts as
// PQDB_ANSWER_OK.
int defaultMessage(const std::string& id, const std::string& text, PQDB_MessageKind kind) {
    HostUiKind boxKind = HostUiKind::Warning;
    HostUiButtons buttons = HostUiButtons::OK;
    HostUiButton preset = HostUiButton::OK;
    switch (kind) {
        case PQDB_MessageKind::Warning: break;
        case PQDB_MessageKind::WarningCancel: buttons = HostUiButtons::OKCancel; break;
        case PQDB_MessageKind::QuestionCancel:
            boxKind = HostUiKind::Question;
            buttons = HostUiButtons::OKCancel;
            preset = HostUiButton::Cancel;
            break;
        case PQDB_MessageKind::Error: boxKind = HostUiKind::Error; break;
    }
    const HostUiButton pressed =
        hostUi_messageBoxExt(id, boxKind, "Kestraline", text, buttons, preset, nullptr, nullptr);
    return pressed == HostUiButton::Cancel ? PQDB_ANSWER_CANCEL : PQDB_ANSWER_OK;
}

}  // namespace

// ---- Messages ----------------------------------------------------------------------------

int pqDB_initialiseDrivers() { return ensureEnvironment() ? PQLIB_SUCCESS : PQLIB_ERROR; }

// Passing null brings back the default message box.
void pqDB_setMessageFunction(PQDB_MessageFunction function) { g_messageFunction = function; }

// Every message of this library goes through here; callers test for PQDB_ANSWER_CANCEL or
// PQDB_ANSWER_OK.
int pqDB_message(const std::string& id, const std::string& text, PQDB_MessageKind kind) {
    return g_messageFunction ? g_messageFunction(id, text, kind) : defaultMessage(id, text, kind);
}

// ---- Connection ----------------------------------------------------------------------------

int pqDB_attachDatabase(const std::string& name, const std::string& fileDSNSearchPath) {
    // The current connection is dropped first, so a failed attach leaves nothing attached. Every
    // failure is shown through pqDB_message before its status is returned.
    pqDB_disconnectDatabase();
    g_lastError.clear();
    if (name.empty()) {
        pqDB_message("pqDB.attachFailed", attachFailedPrefix(name), PQDB_MessageKind::Error);
        return PQLIB_ERROR;
    }
    // The name goes into a connect string: these characters would add attributes of their own.
    if (name.find_first_of(";{}") != std::string::npos || hasNul(name)) {
        pqDB_message("pqDB.attachFailed",
                     attachFailedPrefix(name) +
                         "\n\nA database name may not contain ';', '{' or '}'.",
                     PQDB_MessageKind::Error);
        return PQLIB_ERROR;
    }
    // Without a search path the name is taken as a user or system DSN.
    std::string connectString = "DSN=" + name;
    std::string dsnPath;
    // With a search path the name must be found as a File DSN; there is no fallback to a DSN of
    // the same name.
    if (!fileDSNSearchPath.empty()) {
        if (pqDB_findFileDSN(&dsnPath, name, fileDSNSearchPath) != PQLIB_SUCCESS) {
            pqDB_message("pqDB.fileDsnNotFound",
                         "WARNING: The requested File DSN: \n '" + name +
                             "'\ncould not be located in the defined search path:\n\n '" +
                             fileDSNSearchPath +
                             "'.\n\nCheck your Kestraline configuration to ensure the variable '" +
                             PQDB_FILEDSN_DIR_VARIABLE + "' has been defined to the correct location.",
                         PQDB_MessageKind::Warning);
            return PQLIB_ERROR;
        }
        // The driver manager reads a File DSN only by its full path.
        std::error_code absoluteError;
        // If the path cannot be made absolute, the path as found is kept.
        if (const fs::path absolute = fs::absolute(dsnPath, absoluteError); !absoluteError)
            dsnPath = absolute.lexically_normal().string();
        std::string driver;
        // A DSN without a DRIVER key leaves the driver empty, and the Access checks then let it
        // pass.
        pqDB_getKeyValueFromFileDSN(&driver, dsnPath, "DRIVER");
        if (!checkAccessDriver(&dsnPath, driver)) return PQLIB_ERROR;
        // Checked after checkAccessDriver because that call may replace the path with a rewritten
        // DSN.
        if (dsnPath.find_first_of(";{}") != std::string::npos) {
            pqDB_message("pqDB.attachFailed",
                         attachFailedPrefix(name) + "\n\nThe File DSN path '" + dsnPath +
                             "' contains ';', '{' or '}', which a connect string cannot carry.",
                         PQDB_MessageKind::Error);
            return PQLIB_ERROR;
        }
        // For example "FileDSN=F/Survey.dsn" for most drivers, and for SQLite a Database attribute
        // beside it when fileDatabaseBesideDsn gives one.
        connectString = "FileDSN=" + dsnPath + fileDatabaseBesideDsn(dsnPath, driver);
    }
    // The DSN name is passed only without a File DSN; connect uses it as the database name and for
    // the driver lookup.
    const int status = connect(connectString, dsnPath.empty() ? name : std::string(), dsnPath);
    if (status != PQLIB_SUCCESS) {
        std::string text;
        pqDB_getErrorText(&text, attachFailedPrefix(name), ERROR_TEXT_SIZE, status);
        pqDB_message("pqDB.attachFailed", text, PQDB_MessageKind::Error);
        return status;
    }
    return PQLIB_SUCCESS;
}

// On success *name becomes the attached database's name when it differs; for a File DSN that is
// the file stem, so a name that resolves to Survey.dsn comes back as "Survey".
int pqDB_attachDatabaseA(std::string* name, const std::string& fileDSNSearchPath) {
    if (!name) return PQLIB_ERROR;
    const int status = pqDB_attachDatabase(*name, fileDSNSearchPath);
    if (status == PQLIB_SUCCESS && g_db.databaseName != *name) *name = g_db.databaseName;
    return status;
}

// Statement handles are freed first, and an open transaction is rolled back before SQLDisconnect,
// which in manual-commit mode refuses to close a connection with a transaction still pending.
// Calling this with nothing attached only resets the fields, and it always returns PQLIB_SUCCESS.
int pqDB_disconnectDatabase() {
    for (auto& [id, cursor] : g_db.cursors) SQLFreeHandle(SQL_HANDLE_STMT, cursor.stmt);
    g_db.cursors.clear();
    for (auto& [id, stmt] : g_db.prepared) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    g_db.prepared.clear();
    // A transaction still open is abandoned, never committed by the disconnect.
    if (g_db.inTransaction) pqDB_endTransaction(false);
    if (g_db.dbc != SQL_NULL_HDBC) {
        if (g_db.connected) SQLDisconnect(g_db.dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, g_db.dbc);
        g_db.dbc = SQL_NULL_HDBC;
    }
    g_db.connected = false;
    g_db.connectString.clear();
    g_db.fileDsnPath.clear();
    g_db.driverName.clear();
    g_db.databaseName.clear();
    g_db.quote = '"';
    return PQLIB_SUCCESS;
}

bool pqDB_isConnected() { return g_db.connected; }

// Asks the driver whether the connection has died; a driver that does not support the question is
// assumed to be alive.
bool pqDB_isDBActive() {
    if (!g_db.connected) return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (SQL_SUCCEEDED(SQLGetConnectAttr(g_db.dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)))
        return dead != SQL_CD_TRUE;
    return true;
}

// A successful request for the TABLE catalog counts as readable; no row is fetched. False when
// nothing is attached.
bool pqDB_isReadable() {
    SQLHSTMT stmt = newStatement();
    if (stmt == SQL_NULL_HSTMT) return false;
    const bool ok = SQL_SUCCEEDED(SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0,
                                            reinterpret_cast<SQLCHAR*>(const_cast<char*>("TABLE")),
                                            SQL_NTS));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return ok;
}

int pqDB_getActiveDatabase(std::string* name) {
    if (!name || !g_db.connected) return PQLIB_ERROR;
    *name = g_db.databaseName.substr(0, pqString_utf8Offset(g_db.databaseName, 256));
    return PQLIB_SUCCESS;
}

std::string pqDB_getConnectString() { return g_db.connectString; }
std::string pqDB_getActiveFileDSNPath() { return g_db.fileDsnPath; }
std::string pqDB_getDatabaseDriverName() { return g_db.driverName; }
// When nothing is attached the answer is always '"', whatever the field still holds.
char pqDB_getIdentifierQuote() { return g_db.connected ? g_db.quote : '"'; }

// Wraps the name in the quote and doubles every quote inside it: a"b with '"' becomes "a""b", and
// an empty name becomes two quotes.
std::string pqDB_quoteIdentifierWith(std::string_view name, char quote) {
    std::string out(1, quote);
    for (char c : name) {
        out += c;
        if (c == quote) out += c;
    }
    out += quote;
    return out;
}

std::string pqDB_quoteTableName(std::string_view name) {
    return pqDB_quoteIdentifierWith(name, pqDB_getIdentifierQuote());
}

// A column name made only of ASCII letters, digits and '_' and not starting with a digit stays
// bare: Pipe_ID stays as it is, while "Pipe ID" or 2nd is quoted with the connection's quote. An
// empty name becomes two quotes.
std::string pqDB_quoteColumnName(std::string_view name) {
    bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            plain = false;
    return plain ? std::string(name) : pqDB_quoteTableName(name);
}

// ---- Statements and cursors ---------------------------------------------------------------

int pqDB_processSQL(const std::string& statement) { return execute(statement, nullptr, nullptr); }

// Turning autocommit off starts manual-commit mode. A second begin while one is open is refused,
// and on failure the flag is left unchanged.
int pqDB_beginTransaction() {
    if (!g_db.connected || g_db.inTransaction) return PQLIB_ERROR;
    const SQLRETURN r = SQLSetConnectAttr(g_db.dbc, SQL_ATTR_AUTOCOMMIT,
                                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(r)) return recordFailure(SQL_HANDLE_DBC, g_db.dbc);
    g_db.inTransaction = true;
    return PQLIB_SUCCESS;
}

// Autocommit is switched back on and the flag cleared even when the commit or rollback failed, so
// a new transaction can begin afterwards; the returned status still reports the failure.
int pqDB_endTransaction(bool commit) {
    if (!g_db.connected || !g_db.inTransaction) return PQLIB_ERROR;
    int status = PQLIB_SUCCESS;
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, g_db.dbc, commit ? SQL_COMMIT : SQL_ROLLBACK))) {
        status = recordFailure(SQL_HANDLE_DBC, g_db.dbc);
        // What could not be committed is not left pending for the next statement to commit.
        if (commit) SQLEndTran(SQL_HANDLE_DBC, g_db.dbc, SQL_ROLLBACK);
    }
    SQLSetConnectAttr(g_db.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      SQL_IS_UINTEGER);
    g_db.inTransaction = false;
    return status;
}

bool pqDB_inTransaction() { return g_db.inTransaction; }

int pqDB_lockTableForWriting(const std::string& table, int timeoutMs) {
    g_lastError.clear();
    if (!g_db.connected || !g_db.inTransaction || table.empty() || timeoutMs < 0) return PQLIB_ERROR;
    // The engine is told by the driver name: any name containing POSTGRES or PSQL, in upper case,
    // takes the explicit lock.
    const std::string driver = pqString_toUpper(g_db.driverName);
    const std::string quoted = pqDB_quoteTableName(table);
    int status = PQLIB_SUCCESS;
    if (driver.find("POSTGRES") != std::string::npos || driver.find("PSQL") != std::string::npos) {
        // Readers go on; a second writer waits for the commit, or gives up after the timeout.
        status = pqDB_processSQL("SET LOCAL lock_timeout = " + std::to_string(timeoutMs) + ";");
        if (status == PQLIB_SUCCESS)
            status = pqDB_processSQL("LOCK TABLE " + quoted + " IN SHARE ROW EXCLUSIVE MODE;");
        return status;
    }
    // A write that changes nothing takes the engine's write lock (SQLite's lock of the database;
    // its driver waits for it as long as the data source's Timeout says).
    return pqDB_processSQL("DELETE FROM " + quoted + " WHERE 1=0;");
}

// Values are bound in order to the '?' markers; types gives each value's SQL type, and missing
// entries are bound as VARCHAR.
int pqDB_processSQLWithValues(const std::string& statement,
                              const std::vector<std::optional<std::string>>& values,
                              const std::vector<int16_t>& types) {
    return execute(statement, &values, &types);
}

// The prepared handle stays in g_db.prepared until pqDB_closePrepared or a disconnect. Ids wrap to
// 1 at INT_MAX and skip ids still in use: with 1 and 2 open after a wrap, the next id is 3.
int pqDB_prepare(int* id, const std::string& statement) {
    g_lastError.clear();
    if (!id || statement.empty() || hasNul(statement)) return PQLIB_ERROR;
    if (!g_db.connected) {
        g_lastError = "No database is attached.";
        return PQLIB_ERROR;
    }
    SQLHSTMT stmt = newStatement();
    if (stmt == SQL_NULL_HSTMT) return PQLIB_ERROR;
    const SQLRETURN r = SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(statement.data())),
                                   static_cast<SQLINTEGER>(statement.size()));
    if (!SQL_SUCCEEDED(r)) {
        const int status = recordFailure(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return status;
    }
    if (g_db.nextPreparedId == INT_MAX) g_db.nextPreparedId = 1;
    while (g_db.prepared.count(g_db.nextPreparedId)) ++g_db.nextPreparedId;
    *id = g_db.nextPreparedId++;
    g_db.prepared.emplace(*id, stmt);
    return PQLIB_SUCCESS;
}

// Can be run again and again with new values on the same handle; SQL_NO_DATA counts as success, as
// in execute.
int pqDB_executePrepared(int id, const std::vector<std::optional<std::string>>& values,
                         const std::vector<int16_t>& types) {
    g_lastError.clear();
    auto it = g_db.prepared.find(id);
    if (it == g_db.prepared.end()) {
        g_lastError = "The statement is not prepared on this connection.";
        return PQLIB_ERROR;
    }
    SQLHSTMT stmt = it->second;
    const SQLRETURN r = bindAndExecute(stmt, values, &types);
    int status = PQLIB_SUCCESS;
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) status = recordFailure(SQL_HANDLE_STMT, stmt);
    // Ready for the next values: no result and no binding of this call's (gone) values is kept.
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    return status;
}

// An unknown id gives PQLIB_ERROR and changes nothing.
int pqDB_closePrepared(int id) {
    auto it = g_db.prepared.find(id);
    if (it == g_db.prepared.end()) return PQLIB_ERROR;
    SQLFreeHandle(SQL_HANDLE_STMT, it->second);
    g_db.prepared.erase(it);
    return PQLIB_SUCCESS;
}

// The select is run at once and its result stays open on the handle for pqDB_fetchRowByID. Ids are
// handed out like prepared ids.
int pqDB_openCursorWithID(int* id, const std::string& selectStatement) {
    g_lastError.clear();
    if (!id || selectStatement.empty() || hasNul(selectStatement)) return PQLIB_ERROR;
    if (!g_db.connected) {
        g_lastError = "No database is attached.";
        return PQLIB_ERROR;
    }
    SQLHSTMT stmt = newStatement();
    if (stmt == SQL_NULL_HSTMT) return PQLIB_ERROR;
    const SQLRETURN r =
        SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(selectStatement.data())),
                      static_cast<SQLINTEGER>(selectStatement.size()));
    PqdbCursor cursor;
    cursor.stmt = stmt;
    // A statement without result columns is refused after it has already run. A failure while
    // describing the columns gets the same "returns no rows" message.
    if (!SQL_SUCCEEDED(r) || !describeColumns(stmt, &cursor.columns) || cursor.columns.empty()) {
        int status = PQLIB_ERROR;
        if (!SQL_SUCCEEDED(r)) status = recordFailure(SQL_HANDLE_STMT, stmt);
        else g_lastError = "The statement returns no rows.";
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return status;
    }
    if (g_db.nextCursorId == INT_MAX) g_db.nextCursorId = 1;
    while (g_db.cursors.count(g_db.nextCursorId)) ++g_db.nextCursorId;
    *id = g_db.nextCursorId++;
    g_db.cursors.emplace(*id, std::move(cursor));
    return PQLIB_SUCCESS;
}

// Returns 0 for a row and 1 otherwise: the end of the result, an unknown id, a null row, or a
// driver failure. Callers loop while it returns 0. The row is rebuilt from the cursor's columns on
// each fetch, and the values are read in ascending column order.
int pqDB_fetchRowByID(MS_sqlda* row, int id) {
    auto it = g_db.cursors.find(id);
    if (!row || it == g_db.cursors.end()) return 1;
    PqdbCursor& cursor = it->second;
    const SQLRETURN r = SQLFetch(cursor.stmt);
    if (r == SQL_NO_DATA) return 1;
    if (!SQL_SUCCEEDED(r)) {
        recordFailure(SQL_HANDLE_STMT, cursor.stmt);
        return 1;
    }
    fillDescriptor(row, cursor.columns);
    for (size_t i = 0; i < cursor.columns.size(); ++i)
        if (!readValue(cursor.stmt, static_cast<SQLUSMALLINT>(i + 1), &row->values[i])) {
            recordFailure(SQL_HANDLE_STMT, cursor.stmt);
            return 1;
        }
    return 0;
}

// The id becomes free for a later cursor.
int pqDB_closeCursorByID(int id) {
    auto it = g_db.cursors.find(id);
    if (it == g_db.cursors.end()) return PQLIB_ERROR;
    SQLFreeHandle(SQL_HANDLE_STMT, it->second.stmt);
    g_db.cursors.erase(it);
    return PQLIB_SUCCESS;
}

// Resets every field of the descriptor to its default; a null row is ignored.
void pqDB_freeSQLDADescriptor(MS_sqlda* row) {
    if (row) *row = MS_sqlda{};
}

// ---- Tables --------------------------------------------------------------------------------

long pqDB_getNumTableRows(const std::string& table) {
    // Gives -1 for an empty name, a failed select, no row, a NULL count, or text that is not a
    // whole non-negative number: "42" gives 42, but "42.0" gives -1 because the parse stops at the
    // '.'. A cursor that was opened is always closed.
    if (table.empty()) return -1;
    int id = 0;
    if (pqDB_openCursorWithID(&id, "SELECT COUNT (*) FROM " + pqDB_quoteTableName(table) + ";") !=
        PQLIB_SUCCESS)
        return -1;
    MS_sqlda row;
    long count = -1;
    if (pqDB_fetchRowByID(&row, id) == 0 && !row.values.empty() && row.values[0]) {
        char* end = nullptr;
        const long value = std::strtol(row.values[0]->c_str(), &end, 10);
        if (end != row.values[0]->c_str() && *end == '\0' && value >= 0) count = value;
    }
    pqDB_closeCursorByID(id);
    return count;
}

namespace {

// Catalog patterns treat '_' and '%' as wildcards: escape them so only this table matches.
std::string catalogPattern(const std::string& name) {
    // The driver's escape character is used only when it is exactly one character; otherwise the
    // name is returned unescaped. With '\', pipe_a becomes pipe\_a, and the escape character
    // itself is doubled too.
    char escape[8] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(g_db.dbc, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &length)) ||
        escape[0] == '\0' || escape[1] != '\0')
        return name;
    std::string out;
    for (char c : name) {
        if (c == '_' || c == '%' || c == escape[0]) out += escape[0];
        out += c;
    }
    return out;
}

// Drivers that cannot tell from a result whether a column takes NULL say that it does; the
// catalog knows.  Columns the catalog does not list keep what the result said.
void readNullableFromCatalog(const std::string& table, std::vector<PqdbColumn>* columns) {
    // Reads the standard catalog columns 3, 4 and 11 (table name, column name, nullability) in
    // ascending order. Rows of other tables that the pattern let through are skipped by the exact
    // name check. Only "0", meaning no nulls, changes a column, and only from nullable to not
    // nullable. Failures are ignored and leave the columns as they were.
    SQLHSTMT stmt = newStatement();
    if (stmt == SQL_NULL_HSTMT) return;
    const std::string pattern = catalogPattern(table);
    if (SQL_SUCCEEDED(SQLColumns(stmt, nullptr, 0, nullptr, 0,
                                 reinterpret_cast<SQLCHAR*>(const_cast<char*>(pattern.c_str())),
                                 static_cast<SQLSMALLINT>(pattern.size()), nullptr, 0))) {
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            std::optional<std::string> tableName, columnName, nullable;
            if (!readValue(stmt, 3, &tableName) || !readValue(stmt, 4, &columnName) ||
                !readValue(stmt, 11, &nullable) || !tableName || !columnName || !nullable ||
                *tableName != table)
                continue;
            for (PqdbColumn& column : *columns)
                if (column.name == *columnName && *nullable == "0") column.nullable = 0;
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

// Describes a table through an empty select; the name is tried in the driver's quote and, when
// it holds a blank, in brackets, double quotes and single quotes (never a wrapping that the
// name itself could close).
int describeTableColumns(const std::string& table, std::vector<PqdbColumn>* columns) {
    // For "My Pipes" with quote '"', the forms are "My Pipes" in double quotes, [My Pipes], the
    // same double-quoted form again (skipped as equal to the first), and 'My Pipes'.
    std::vector<std::string> forms{pqDB_quoteTableName(table)};
    if (table.find(' ') != std::string::npos) {
        if (table.find(']') == std::string::npos) forms.push_back("[" + table + "]");
        if (table.find('"') == std::string::npos) forms.push_back("\"" + table + "\"");
        if (table.find('\'') == std::string::npos) forms.push_back("'" + table + "'");
    }
    int status = PQLIB_ERROR;
    std::string firstError;
    for (size_t i = 0; i < forms.size(); ++i) {
        if (i > 0 && forms[i] == forms[0]) continue;
        int id = 0;
        status = pqDB_openCursorWithID(&id, "SELECT * FROM " + forms[i] + " WHERE 1=0;");
        // The reason the first form failed is kept, because later tries overwrite g_lastError.
        if (i == 0) firstError = g_lastError;
        if (status != PQLIB_SUCCESS) continue;
        *columns = g_db.cursors[id].columns;
        pqDB_closeCursorByID(id);
        readNullableFromCatalog(table, columns);
        return PQLIB_SUCCESS;
    }
    g_lastError = firstError;  // the quoted form's reason says most
    return status;
}

}  // namespace

int pqDB_findTable(const std::string& table) {
    if (table.empty() || !g_db.connected) return 0;
    // Asked of the catalog, not by selecting from the table: a failing statement would abort an
    // open transaction on engines such as PostgreSQL.
    SQLHSTMT stmt = newStatement();
    if (stmt != SQL_NULL_HSTMT) {
        // The catalog is asked with no type filter, so views count as found. Column 3 of each row
        // is the table name and column 4 its type.
        const std::string pattern = catalogPattern(table);
        const SQLRETURN r = SQLTables(stmt, nullptr, 0, nullptr, 0,
                                      reinterpret_cast<SQLCHAR*>(const_cast<char*>(pattern.c_str())),
                                      static_cast<SQLSMALLINT>(pattern.size()), nullptr, 0);
        if (SQL_SUCCEEDED(r)) {
            int found = 0;
            while (!found && SQL_SUCCEEDED(SQLFetch(stmt))) {
                std::optional<std::string> name, type;
                if (!readValue(stmt, 3, &name) || !readValue(stmt, 4, &type) || !name) continue;
                // Engines that fold unquoted names match either case; an index is no table.
                if (type && pqString_toUpper(*type).find("INDEX") != std::string::npos) continue;
                // The comparison ignores case: asking for pipes finds a catalog entry PIPES.
                found = pqString_toUpper(*name) == pqString_toUpper(table) ? 1 : 0;
            }
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            // Some drivers cannot match every name through a catalog pattern (a backslash, for
            // one); outside a transaction a failing select costs nothing and settles it.
            if (found || g_db.inTransaction) return found;
        } else {
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        }
    }
    // A driver without a usable catalog: an empty select, outside a transaction only.
    if (g_db.inTransaction) return 0;
    int id = 0;
    if (pqDB_openCursorWithID(&id, "SELECT * FROM " + pqDB_quoteTableName(table) + " WHERE 1=0;") !=
        PQLIB_SUCCESS)
        return 0;
    pqDB_closeCursorByID(id);
    return 1;
}

// Fills the descriptor with the column descriptions only, without values. An error message carries
// the prefix and the driver's reason.
int pqDB_describeTable(const std::string& table, MS_sqlda* columns, std::string* errorText) {
    const std::string prefix = "Error:  Couldn't describe table '" + table + "'";
    if (table.empty() || !columns) return PQLIB_ERROR;
    std::vector<PqdbColumn> found;
    const int status = describeTableColumns(table, &found);
    if (status != PQLIB_SUCCESS) return fail(errorText, prefix, status);
    fillDescriptor(columns, found);
    return PQLIB_SUCCESS;
}

// Lists only objects of type TABLE; rows whose name is NULL or unreadable are skipped. *tables is
// replaced only on success.
int pqDB_describeDatabase(std::vector<std::string>* tables) {
    g_lastError.clear();
    if (!tables) return PQLIB_ERROR;
    SQLHSTMT stmt = newStatement();
    if (stmt == SQL_NULL_HSTMT) return PQLIB_ERROR;
    SQLRETURN r = SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0,
                            reinterpret_cast<SQLCHAR*>(const_cast<char*>("TABLE")), SQL_NTS);
    if (!SQL_SUCCEEDED(r)) {
        const int status = recordFailure(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return status;
    }
    std::vector<std::string> names;
    while ((r = SQLFetch(stmt)) != SQL_NO_DATA) {
        if (!SQL_SUCCEEDED(r)) {
            const int status = recordFailure(SQL_HANDLE_STMT, stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            return status;
        }
        std::optional<std::string> name;
        if (readValue(stmt, 3, &name) && name) names.push_back(*name);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    *tables = std::move(names);
    return PQLIB_SUCCESS;
}

// Case does not matter. Access is recognised anywhere in the name; the other families only by how
// the name begins, so a name with "SQL Server" only in its middle falls to Other.
PQDB_DriverFamily pqDB_getDriverFamily(std::string_view driverName) {
    const std::string upper = pqString_toUpper(driverName);
    auto begins = [&](std::string_view prefix) {
        return upper.compare(0, prefix.size(), pqString_toUpper(prefix)) == 0;
    };
    if (upper.find("MICROSOFT ACCESS DRIVER") != std::string::npos) return PQDB_DriverFamily::Access;
    if (begins("Oracle ODBC Driver") || begins("Oracle")) return PQDB_DriverFamily::Oracle;
    if (begins("SQL Native Client") || begins("SQL Server")) return PQDB_DriverFamily::SqlServer;
    if (begins("MySQL ODBC") || begins("mySQL")) return PQDB_DriverFamily::MySql;
    if (begins("INFORMIX") || begins("IBM INFORMIX")) return PQDB_DriverFamily::Informix;
    return PQDB_DriverFamily::Other;
}

// Only builds text and needs no connection; the driver name and quote are given, so a statement
// can be made for any target. Lists shorter than names give VARCHAR, length 0, scale 0 and
// nullable. A column "Pipe ID", VARCHAR 40, not nullable, in table Pipes with quote '"' gives the
// statement CREATE TABLE "Pipes" ("Pipe ID" VARCHAR(40) NOT NULL).
int pqDB_buildCreateTableStatement(std::string* statement, const std::string& table,
                                   const MS_sqlda& columns, std::string_view driverName,
                                   char quote, std::string* errorText) {
    const std::string prefix = "Error:  Couldn't create the table '" + table + "'";
    if (!statement || table.empty()) return PQLIB_ERROR;
    if (columns.names.empty())
        return failBecause(errorText, prefix, "The table has no columns.");
    const PQDB_DriverFamily family = pqDB_getDriverFamily(driverName);
    // The same bare-or-quoted rule as pqDB_quoteColumnName, but with the given quote instead of
    // the connection's.
    auto quoteColumn = [&](const std::string& name) {
        bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
        for (char c : name)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
                plain = false;
        return plain ? name : pqDB_quoteIdentifierWith(name, quote);
    };
    std::string text = "CREATE TABLE " + pqDB_quoteIdentifierWith(table, quote) + " (";
    for (size_t i = 0; i < columns.names.size(); ++i) {
        const std::string& name = columns.names[i];
        if (name.empty()) return failBecause(errorText, prefix, "A column has no name.");
        const int16_t type = i < columns.types.size() ? columns.types[i] : PQDB_SQL_VARCHAR;
        const int length = i < columns.lengths.size() ? columns.lengths[i] : 0;
        const int scale = i < columns.scales.size() ? columns.scales[i] : 0;
        const std::string n = std::to_string(length);
        std::string sqlType;
        switch (type) {
            case PQDB_SQL_VARBINARY: case SQL_LONGVARBINARY: sqlType = "SQL_VARBINARY(" + n + ")"; break;
            case PQDB_SQL_BINARY: sqlType = "SQL_BINARY(" + n + ")"; break;
            case PQDB_SQL_CHAR: case SQL_WCHAR: sqlType = "CHAR(" + n + ")"; break;
            case PQDB_SQL_NUMERIC: sqlType = "NUMERIC(" + n + "," + std::to_string(scale) + ")"; break;
            case PQDB_SQL_DECIMAL: sqlType = "DECIMAL(" + n + "," + std::to_string(scale) + ")"; break;
            case PQDB_SQL_INTEGER: sqlType = "INTEGER"; break;
            case PQDB_SQL_SMALLINT: case SQL_TINYINT: case SQL_BIT: sqlType = "SMALLINT"; break;
            case SQL_BIGINT: sqlType = "BIGINT"; break;
            case PQDB_SQL_REAL: sqlType = "REAL"; break;
            // Drivers describe double-precision columns as FLOAT too; "LFLOAT" is no SQL type,
            // and FLOAT(n) with a decimal digit count would be single precision on some engines.
            case PQDB_SQL_FLOAT: case PQDB_SQL_DOUBLE: sqlType = "DOUBLE PRECISION"; break;
            case PQDB_SQL_DATE: case SQL_TYPE_DATE: sqlType = "DATE"; break;
            case PQDB_SQL_TIME: case SQL_TYPE_TIME: sqlType = "TIME(" + n + ")"; break;
            case PQDB_SQL_TIMESTAMP: case SQL_TYPE_TIMESTAMP: sqlType = "TIMESTAMP"; break;
            case PQDB_SQL_VARCHAR: case SQL_WVARCHAR: case SQL_LONGVARCHAR: case SQL_WLONGVARCHAR:
                // Lengths under 256 give VARCHAR(n); longer ones take the family's long text type,
                // so 1000 gives VARCHAR(1000) for Other and MEMO, with no length, for Access.
                if (length < 256) {
                    sqlType = "VARCHAR(" + n + ")";
                } else {
                    switch (family) {
                        case PQDB_DriverFamily::Access: sqlType = "MEMO"; break;
                        case PQDB_DriverFamily::SqlServer: sqlType = "TEXT(" + n + ")"; break;
                        case PQDB_DriverFamily::MySql: sqlType = "LONGTEXT(" + n + ")"; break;
                        case PQDB_DriverFamily::Oracle: sqlType = "VARCHAR2(" + n + ")"; break;
                        case PQDB_DriverFamily::Informix: sqlType = "LVARCHAR(" + n + ")"; break;
                        case PQDB_DriverFamily::Other: sqlType = "VARCHAR(" + n + ")"; break;
                    }
                }
                break;
            // A single unknown type stops the whole statement, and *statement is left unchanged.
            default:
                return failBecause(errorText, prefix,
                                   "The column '" + name + "' has the SQL type " +
                                       std::to_string(type) + ", which no column type is known for.");
        }
        if (i) text += ", ";
        text += quoteColumn(name) + " " + sqlType;
        if (i < columns.nullable.size() && columns.nullable[i] == 0) text += " NOT NULL";
    }
    text += ")";
    *statement = std::move(text);
    return PQLIB_SUCCESS;
}

// Uses the attached driver's name and quote. A build error is returned with its own text, and an
// execution error's text quotes the statement.
int pqDB_createTableFromSqlData(const std::string& table, const MS_sqlda& columns,
                                std::string* errorText) {
    std::string statement;
    int status = pqDB_buildCreateTableStatement(&statement, table, columns, g_db.driverName,
                                                pqDB_getIdentifierQuote(), errorText);
    if (status != PQLIB_SUCCESS) return status;
    status = pqDB_processSQL(statement);
    if (status != PQLIB_SUCCESS)
        return fail(errorText,
                    "Error:  Couldn't create the table '" + table + "' using the SQL statement:\n '" +
                        statement + "'",
                    status);
    return PQLIB_SUCCESS;
}

// Values are bound as parameters and never put into the SQL text; three columns give the markers
// "?, ?, ?". In numeric columns a NULL, missing or empty value is inserted as "0", and a value
// that pqDBUtils_isNumber rejects stops the insert before anything runs. NULLs in other columns
// stay NULL.
int pqDB_insertRowBySqlData(const MS_sqlda& row, const std::string& table, std::string* errorText) {
    const std::string prefix = "Error:  Couldn't insert into table '" + table + "'";
    if (table.empty() || row.names.empty()) return PQLIB_ERROR;
    std::string names;
    if (pqDBUtils_getColumnNamesList(&names, row) != PQLIB_SUCCESS)
        return failBecause(errorText, prefix, "A column has no name.");
    std::vector<std::optional<std::string>> values;
    std::vector<int16_t> types;
    std::string markers;
    for (size_t i = 0; i < row.names.size(); ++i) {
        const int16_t type = i < row.types.size() ? row.types[i] : PQDB_SQL_VARCHAR;
        std::optional<std::string> value = i < row.values.size() ? row.values[i] : std::nullopt;
        if (isNumericType(type)) {
            if (!value || value->empty()) {
                value = "0";
            } else {
                if (!pqDBUtils_isNumber(*value))
                    return failBecause(errorText, prefix,
                                       "The value '" + *value + "' of the numeric column '" +
                                           row.names[i] + "' is not a number.");
            }
        }
        values.push_back(std::move(value));
        types.push_back(type);
        markers += i ? ", ?" : "?";
    }
    const int status = pqDB_processSQLWithValues(
        "INSERT INTO " + pqDB_quoteTableName(table) + " (" + names + ") VALUES (" + markers + ");",
        values, types);
    return status == PQLIB_SUCCESS ? status : fail(errorText, prefix, status);
}

// whereClause is appended as given, so an empty clause deletes every row; for example "WHERE id =
// 3" limits it.
int pqDB_deleteTable(const std::string& table, const std::string& whereClause, std::string* errorText) {
    if (table.empty()) return PQLIB_ERROR;
    const int status =
        pqDB_processSQL("DELETE FROM " + pqDB_quoteTableName(table) + " " + whereClause + ";");
    return status == PQLIB_SUCCESS ? status
                                   : fail(errorText, "Error:  Couldn't clear table '" + table + "'", status);
}

// The value is bound as one VARCHAR parameter, and the column is quoted only when it is not a
// plain name.
int pqDB_deleteRowsWhereEqual(const std::string& table, const std::string& column,
                              const std::string& value, std::string* errorText) {
    if (table.empty() || column.empty()) return PQLIB_ERROR;
    const int status = pqDB_processSQLWithValues("DELETE FROM " + pqDB_quoteTableName(table) +
                                                     " WHERE " + pqDB_quoteColumnName(column) + " = ?;",
                                                 {value});
    return status == PQLIB_SUCCESS ? status
                                   : fail(errorText, "Error:  Couldn't clear table '" + table + "'", status);
}

int pqDB_dropTable(const std::string& table, std::string* errorText) {
    if (table.empty()) return PQLIB_ERROR;
    const int status = pqDB_processSQL("drop table " + pqDB_quoteTableName(table) + ";");
    return status == PQLIB_SUCCESS ? status
                                   : fail(errorText, "Error:  Couldn't drop table '" + table + "'", status);
}

int pqDB_dropColumnFromTable(const std::string& table, const std::string& column,
                             std::string* errorText) {
    if (table.empty() || column.empty()) return PQLIB_ERROR;
    const int status = pqDB_processSQL("alter table " + pqDB_quoteTableName(table) + " drop " +
                                       pqDB_quoteColumnName(column) + ";");
    return status == PQLIB_SUCCESS
               ? status
               : fail(errorText,
                      "Error:  Couldn't drop column '" + column + "' from table '" + table + "'", status);
}

// Refuses an existing target, describes the source, and creates the target from that description.
// With copyRows it then copies the rows with INSERT ... SELECT *, whose positions match because
// the target's columns follow the source's order. If that copy fails, the new table is dropped,
// and the copy's reason is restored into g_lastError because the drop clears it. The steps run in
// no transaction of their own.
int pqDB_copyTable(const std::string& target, const std::string& source, bool copyRows,
                   std::string* errorText) {
    const std::string prefix = "Error:  Couldn't copy table '" + source + "' to '" + target + "'";
    if (target.empty() || source.empty()) return PQLIB_ERROR;
    if (!g_db.connected) return fail(errorText, prefix, PQLIB_ERROR);
    if (pqDB_findTable(target))
        return failBecause(errorText, prefix, "The table '" + target + "' already exists.");
    std::vector<PqdbColumn> found;
    int status = describeTableColumns(source, &found);
    if (status != PQLIB_SUCCESS) return fail(errorText, prefix, status);
    MS_sqlda columns;
    fillDescriptor(&columns, found);
    std::string createError;
    status = pqDB_createTableFromSqlData(target, columns, &createError);
    if (status != PQLIB_SUCCESS) {
        if (errorText) *errorText = prefix + "\n\n" + createError;
        return status;
    }
    if (copyRows) {
        status = pqDB_processSQL("INSERT INTO " + pqDB_quoteTableName(target) + " SELECT * FROM " +
                                 pqDB_quoteTableName(source) + ";");
        if (status != PQLIB_SUCCESS) {
            const std::string reason = g_lastError;
            pqDB_processSQL("drop table " + pqDB_quoteTableName(target) + ";");
            g_lastError = reason;
            return fail(errorText, prefix, status);
        }
    }
    return PQLIB_SUCCESS;
}

// Uses the ALTER TABLE ... RENAME TO form; an engine that lacks it fails with the driver's
// message.
int pqDB_renameTable(const std::string& oldName, const std::string& newName, std::string* errorText) {
    if (oldName.empty() || newName.empty()) return PQLIB_ERROR;
    const int status = pqDB_processSQL("ALTER TABLE " + pqDB_quoteTableName(oldName) + " RENAME TO " +
                                       pqDB_quoteTableName(newName) + ";");
    return status == PQLIB_SUCCESS
               ? status
               : fail(errorText, "Error:  Couldn't rename table '" + oldName + "' to '" + newName + "'",
                      status);
}

// ---- Errors --------------------------------------------------------------------------------

int pqDB_getErrorText(std::string* out, const std::string& prefix, size_t size, int errorNumber) {
    // A positive errorNumber adds the driver's messages, or only the number when g_lastError is
    // empty. For example, 3 with no message gives the prefix followed by "...error code: 3.". Zero
    // or below gives the prefix alone. The result is cut through pqString_copyN to size - 1.
    if (!out || size == 0) return PQLIB_ERROR;
    std::string text = prefix;
    if (errorNumber > 0) {
        text += "\n\nThe database server returned the following error ";
        if (!g_lastError.empty()) text += "message:\n\n" + g_lastError;
        else text += "code: " + std::to_string(errorNumber) + ".";
    }
    *out = pqString_copyN(text, size - 1);
    return PQLIB_SUCCESS;
}

// Always returns PQLIB_SUCCESS once the message has been shown.
int pqDB_showError(const std::string& prefix, int errorNumber) {
    std::string text;
    pqDB_getErrorText(&text, prefix, ERROR_TEXT_SIZE, errorNumber);
    pqDB_message("pqDB.error", text, PQDB_MessageKind::Error);
    return PQLIB_SUCCESS;
}

// Most operations clear g_lastError when they start, so this normally describes the latest call.
std::string pqDB_getLastErrorMessage() { return g_lastError; }
