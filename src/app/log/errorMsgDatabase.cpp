/*
 * Keeps batch messages as rows of a table in the connected database. A login callback, registered
 * through errorMsgDatabase_setLoginSource, decides whether messages are wanted at all and supplies
 * the user column. errorMsgDatabase_storeMessage creates the table when it is missing. It numbers
 * the new row as the current row count plus one, cuts each text to the column length and inserts
 * through a parameterised statement. Every failure returns a status and a text built by failure().
 */
#include "app/log/errorMsgDatabase.h"

#include <cstring>
#include <optional>
#include <vector>

#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"

namespace {

constexpr const char* COLUMN_NUMBER = "Report_Number";
constexpr const char* COLUMN_USER = "User_Name";
constexpr const char* COLUMN_DATE = "Action_Date";
constexpr const char* COLUMN_TEXT = "Description";
// Room for the failure text: the formatted prefix plus the database's reason.
constexpr size_t FAILURE_TEXT_SIZE = 4096;

std::string failure(int status) {
    const std::string prefix = pqStringDynamic_format(ERRORMSGDATABASE_FAILURE_FORMAT, ERRORMSGDATABASE_TABLE);
    std::string text;
    // A success status is passed on as PQLIB_ERROR, so the failures found here without a database
    // status still get a failure text.
    pqDB_getErrorText(&text, prefix, FAILURE_TEXT_SIZE, status == PQLIB_SUCCESS ? PQLIB_ERROR : status);
    return text;
}

// Quoted the way pqDB quotes column names.
std::string column(const char* name) { return pqDB_quoteColumnName(name); }

ErrorMsgDatabaseLogin& loginSource() {
    // Process-wide, and null until errorMsgDatabase_setLoginSource is called.
    static ErrorMsgDatabaseLogin source = nullptr;
    return source;
}

// nullopt when no source is set, or when the source itself returns nullopt.
std::optional<std::string> databaseLogin() { return loginSource() ? loginSource()() : std::nullopt; }

}  // namespace

void errorMsgDatabase_setLoginSource(ErrorMsgDatabaseLogin source) { loginSource() = source; }

bool errorMsgDatabase_isWanted() { return databaseLogin().has_value() && pqDB_isConnected(); }

std::string errorMsgDatabase_createStatement() {
    return "CREATE TABLE " + pqDB_quoteTableName(ERRORMSGDATABASE_TABLE) + " (" +
           column(COLUMN_NUMBER) + " INTEGER, " + column(COLUMN_USER) + " VARCHAR(255), " +
           column(COLUMN_DATE) + " VARCHAR(255), " + column(COLUMN_TEXT) + " VARCHAR(255));";
}

// Values are bound to the placeholders, so quotes in a message cannot break the statement.
std::string errorMsgDatabase_insertStatement() {
    return "INSERT INTO " + pqDB_quoteTableName(ERRORMSGDATABASE_TABLE) + " (" +
           column(COLUMN_NUMBER) + ", " + column(COLUMN_USER) + ", " + column(COLUMN_DATE) + ", " +
           column(COLUMN_TEXT) + ") VALUES (?, ?, ?, ?);";
}

std::string errorMsgDatabase_columnValue(std::string_view text) {
    // Engines that check VARCHAR lengths refuse a longer value, and the whole row with it; the
    // full text is in the error-message log.
    return std::string(text.substr(0, pqString_utf8Offset(text, ERRORMSGDATABASE_COLUMN_LENGTH)));
}

int errorMsgDatabase_storeMessage(const std::string& dateTime, const std::string& text,
                                  std::string* failureText) {
    // Checked here as well, because this function can be called without errorMsgDatabase_isWanted.
    if (!pqDB_isConnected()) {
        if (failureText) *failureText = failure(PQLIB_ERROR);
        return PQLIB_ERROR;
    }
    int status = PQLIB_SUCCESS;
    // The table is created the first time it is missing, with the columns
    // errorMsgDatabase_createStatement lists.
    if (!pqDB_findTable(ERRORMSGDATABASE_TABLE)) {
        status = pqDB_processSQL(errorMsgDatabase_createStatement());
        if (status != PQLIB_SUCCESS) {
            if (failureText) *failureText = failure(status);
            return status;
        }
    }
    // The row number is the count plus one: with 5 rows, the new row gets 6. A negative count is
    // treated as a failure.
    const long rows = pqDB_getNumTableRows(ERRORMSGDATABASE_TABLE);
    if (rows < 0) {
        if (failureText) *failureText = failure(PQLIB_ERROR);
        return PQLIB_ERROR;
    }
    const std::vector<std::optional<std::string>> values = {
        std::to_string(rows + 1),
        errorMsgDatabase_columnValue(databaseLogin().value_or("")),
        errorMsgDatabase_columnValue(dateTime),
        errorMsgDatabase_columnValue(text),
    };
    // One type per value, in the column order of the insert statement.
    const std::vector<int16_t> types = {PQDB_SQL_INTEGER, PQDB_SQL_VARCHAR, PQDB_SQL_VARCHAR,
                                        PQDB_SQL_VARCHAR};
    status = pqDB_processSQLWithValues(errorMsgDatabase_insertStatement(), values, types);
    if (status != PQLIB_SUCCESS) {
        if (failureText) *failureText = failure(status);
        return status;
    }
    return PQLIB_SUCCESS;
}
