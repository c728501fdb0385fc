// Helpers around database rows and SQL text: reading a row descriptor's values by column name,
// building column-name and value lists, converting text and names for SQL, and formatting and
// parsing numbers for SQL independently of the user's locale.  Pure functions; nothing owned.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pqlib/pqDB.h"

// ---- Reading rows ---------------------------------------------------------------------------

// Index of the column named so (case-blind), or -1.
int pqDBUtils_findSqlColumnName(const MS_sqlda& row, std::string_view name);
// The column's value; "" / 0 / 0.0 when the column is missing, NULL, empty or not a number.
std::string pqDBUtils_getSqlColumnString(const MS_sqlda& row, std::string_view name);
int pqDBUtils_getSqlColumnInt(const MS_sqlda& row, std::string_view name);
double pqDBUtils_getSqlColumnDouble(const MS_sqlda& row, std::string_view name);
// The same into *out: PQLIB_ERROR (out untouched) for a missing column, a NULL or empty value,
// or a value that is not a whole number / a number.
int pqDBUtils_copySqlColumnString(std::string* out, const MS_sqlda& row, std::string_view name);
int pqDBUtils_copySqlColumnInt(int* out, const MS_sqlda& row, std::string_view name);
int pqDBUtils_copySqlColumnDouble(double* out, const MS_sqlda& row, std::string_view name);

// Appends a column to a descriptor (for building rows and table descriptions).
void pqDBUtils_appendSqlColumn(MS_sqlda* row, const std::string& name, int16_t type,
                               int16_t length, int16_t scale, bool nullable,
                               std::optional<std::string> value = std::nullopt);

// ---- Lists for statements -------------------------------------------------------------------

// The column names joined by ", " (each passed through pqDB_quoteColumnName).
int pqDBUtils_getColumnNamesList(std::string* out, const MS_sqlda& row);
// The values joined by ", ": character, date and time values converted and in single quotes,
// numbers as they stand, 0 for an empty or missing number.  A numeric value that is not a
// number is PQLIB_ERROR with *errorText naming the column.
int pqDBUtils_getColumnValuesList(std::string* out, const MS_sqlda& row, std::string* errorText);
// True for the character types (whose values are written in quotes).
bool pqDBUtils_isCharacterType(int16_t type);

// ---- Text for SQL ---------------------------------------------------------------------------

// Removes line feeds and doubles every single quote.
int pqDBUtils_convertString(std::string* out, std::string_view text);
// The same, the result at most maxBytes long; a quote is never cut from its double nor a
// character split.
int pqDBUtils_convertStringN(std::string* out, std::string_view text, size_t maxBytes);
// The same into a caller's buffer of bufferSize bytes (terminator included).
int pqDBUtils_convertStringNA(char* buffer, std::string_view text, size_t bufferSize);
// Doubled single quotes become single ones.
int pqDBUtils_unconvertString(std::string* out, std::string_view text);
// A feature-table or report name as a table name: . * & % ( ) { } ! ^ - + = / \ become '#',
// single quotes are removed, blanks become '_', and a name longer than 32 characters is cut to
// its first 31.
int pqDBUtils_convertTableName(std::string* out, std::string_view name);
int pqDBUtils_convertTableNameA(char* buffer, std::string_view name, size_t bufferSize);

// ---- Numbers for SQL --------------------------------------------------------------------------

// printf-style formatting with a full stop as decimal separator whatever the user's locale (the
// shared formatter, pqStringDynamic_format).
int pqDBUtils_formatString(std::string* out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// A number with the given count of decimals ("%.*f"), full stop as separator.
int pqDBUtils_formatStringP(std::string* out, double value, int decimals);
// True when the whole text (blanks around it aside) is a finite number written with a full stop.
bool pqDBUtils_isNumber(std::string_view text);
// Reads a number written with a full stop; 0.0 when the text does not start with one.
double pqDBUtils_atof(std::string_view text);
