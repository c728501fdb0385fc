// The batch message table.  In non-graphical mode, when the user logged in to a feature-table
// database, every user message is kept as a row of the table "Log_BatchReport" of that database
// as well as in the error-message log, so that whoever runs batch reports against a shared
// database can read there what each run had to say, by whom and when.
//
// The table: Report_Number INTEGER (the table's row count plus one when the row was added),
// User_Name, Action_Date and Description, each VARCHAR(255).  It is created on the first message
// that finds it missing.  Values are bound as parameters, so a message is stored exactly as
// written (line breaks aside, which errorMsg turns into blanks first).
//
// This module owns the question of who is logged in (below); the connection is the database
// layer's, and the error-message log is errorMsg's, which writes this module's failure text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

constexpr const char* ERRORMSGDATABASE_TABLE = "Log_BatchReport";
// The longest text, in characters, that the table's VARCHAR(255) columns hold.
constexpr size_t ERRORMSGDATABASE_COLUMN_LENGTH = 255;
// The first part of the error-message log's line when the table cannot be written.
constexpr const char* ERRORMSGDATABASE_FAILURE_FORMAT =
    "BSIERROR: Couldn't create batch report log table '%s'";

// Who is logged in to a feature-table database: the login name, or nothing when no database
// login is open.  The login state is kept above this floor, in the settings record; the ground
// answers the question from there (mainSettings sets it when the program starts).  Until it is
// answered, nobody is.
using ErrorMsgDatabaseLogin = std::optional<std::string> (*)();
void errorMsgDatabase_setLoginSource(ErrorMsgDatabaseLogin source);

// True when messages go to the table: a user is logged in, the login is of the database kind
// and a database is connected.
bool errorMsgDatabase_isWanted();

// The statements as they run on the active connection: the table name in the driver's quote,
// the values of the INSERT as '?' markers (number, user name, date and time, text).
std::string errorMsgDatabase_createStatement();
std::string errorMsgDatabase_insertStatement();

// A text as stored in a VARCHAR(255) column: cut after 255 characters, never inside one.
std::string errorMsgDatabase_columnValue(std::string_view text);

// Adds one row for a message: the number, the logged-in user's login name, dateTime and text
// (already one line).  Creates the table when it is missing.  On failure of either statement
// the result is the database's status and *failureText the line to log: the failure text above
// followed by the database's own message.
int errorMsgDatabase_storeMessage(const std::string& dateTime, const std::string& text,
                                  std::string* failureText);
