/*
 * Checks the helpers that make names and values fit to place in SQL, the column record MS_sqlda
 * with its typed readers, number formatting and parsing with a full stop, and the CREATE TABLE
 * builder's choice of column type by driver name. Most tests run a table of cases in a loop and
 * stream the input into the failure message. Rows are built with pqDBUtils_appendSqlColumn, whose
 * last argument is the value: std::nullopt gives NULL and "" gives an empty value. Only the
 * error-text test touches the connection, disconnecting first.
 */
#include <gtest/gtest.h>

#include <string>

#include "pqlib/pqDB.h"
#include "pqlib/pqDBUtils.h"
#include "pqlib/pqStatus.h"

TEST(PqDBUtilsConvert, TableNames) {
    struct Case {
        const char* name;
        const char* table;
    } cases[] = {
        {"Road-Works (2024)", "Road#Works_#2024#"},
        {"a.b*c&d%e(f)g{h}i!j^k-l+m=n/o\\p", "a#b#c#d#e#f#g#h#i#j#k#l#m#n#o#p"},
        {"O'Brien's Roads", "OBriens_Roads"},
        {"plain_name", "plain_name"},
        // 32 characters stay whole, 33 are cut to 31.
        {"abcdefghijklmnopqrstuvwxyz012345", "abcdefghijklmnopqrstuvwxyz012345"},
        {"abcdefghijklmnopqrstuvwxyz0123456", "abcdefghijklmnopqrstuvwxyz01234"},
        // Characters, not bytes, are counted.
        {"ÄÖÜäöüßéèêëàâáåçñõôóòìíîïùúûÿæøY", "ÄÖÜäöüßéèêëàâáåçñõôóòìíîïùúûÿæøY"},
        {"ÄÖÜäöüßéèêëàâáåçñõôóòìíîïùúûÿæøYX", "ÄÖÜäöüßéèêëàâáåçñõôóòìíîïùúûÿæø"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string out = "old";
        // out starts as "old", so the check shows it is always replaced. For the empty name it
        // becomes empty rather than keeping the old text.
        EXPECT_EQ(pqDBUtils_convertTableName(&out, c.name), PQLIB_SUCCESS);
        EXPECT_EQ(out, c.table) << c.name;
    }
    char buffer[8];
    // The A form writes into a fixed buffer whose size includes the terminator. With 8 bytes it
    // keeps the first 7 converted characters, Road#Wo.
    EXPECT_EQ(pqDBUtils_convertTableNameA(buffer, "Road-Works (2024)", sizeof buffer), PQLIB_SUCCESS);
    EXPECT_STREQ(buffer, "Road#Wo");
    // A null output pointer is refused.
    EXPECT_EQ(pqDBUtils_convertTableName(nullptr, "x"), PQLIB_ERROR);
}

TEST(PqDBUtilsConvert, StringsRoundTrip) {
    struct Case {
        const char* text;
        const char* converted;
        const char* unconverted;  // the converted text read back
    } cases[] = {
        {"O'Brien", "O''Brien", "O'Brien"},
        {"''", "''''", "''"},
        {"line1\nline2\n", "line1line2", "line1line2"},
        {"back\\slash; DROP TABLE x; --", "back\\slash; DROP TABLE x; --", "back\\slash; DROP TABLE x; --"},
        {"carriage\r return", "carriage\r return", "carriage\r return"},
        {"", "", ""},
    };
    // Converting doubles each single quote and drops line feeds, but keeps backslashes, semicolons
    // and carriage returns. Unconverting halves the quotes again, so only the dropped line feeds
    // fail to come back.
    for (const Case& c : cases) {
        std::string converted, back;
        ASSERT_EQ(pqDBUtils_convertString(&converted, c.text), PQLIB_SUCCESS);
        EXPECT_EQ(converted, c.converted);
        ASSERT_EQ(pqDBUtils_unconvertString(&back, converted), PQLIB_SUCCESS);
        EXPECT_EQ(back, c.unconverted);
    }
}

TEST(PqDBUtilsConvert, LengthLimitNeverSplitsAQuotePairOrACharacter) {
    struct Case {
        const char* text;
        size_t limit;
        const char* converted;
    } cases[] = {
        {"ab'cd", 3, "ab"},     // the doubled quote would not fit whole
        {"ab'cd", 4, "ab''"},
        {"ab'cd", 100, "ab''cd"},
        {"aé", 2, "a"},         // é is two bytes
        {"aé", 3, "aé"},
        {"a\nb", 2, "ab"},      // removed line feeds take no room
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_EQ(pqDBUtils_convertStringN(&out, c.text, c.limit), PQLIB_SUCCESS);
        EXPECT_EQ(out, c.converted) << c.text << " / " << c.limit;
    }
    // The size again counts the terminator, so a 5-byte buffer holds 4 bytes of text. "it's ok"
    // gives it'' in exactly 4 bytes, while "abc'd" stops at abc because the quote pair would need
    // bytes 4 and 5.
    char buffer[5];
    ASSERT_EQ(pqDBUtils_convertStringNA(buffer, "it's ok", sizeof buffer), PQLIB_SUCCESS);
    EXPECT_STREQ(buffer, "it''");
    ASSERT_EQ(pqDBUtils_convertStringNA(buffer, "ab'c", sizeof buffer), PQLIB_SUCCESS);
    EXPECT_STREQ(buffer, "ab''");
    ASSERT_EQ(pqDBUtils_convertStringNA(buffer, "abc'd", sizeof buffer), PQLIB_SUCCESS);
    EXPECT_STREQ(buffer, "abc");
    // A size of 0 leaves no room even for the terminator, so the call fails.
    EXPECT_EQ(pqDBUtils_convertStringNA(buffer, "x", 0), PQLIB_ERROR);
}

namespace {

// Seven columns: text, an integer, a double, an empty string, a NULL, an empty integer and a word
// that is not a number. The tests below use positions 0 to 6 by index.
MS_sqlda sampleRow() {
    MS_sqlda row;
    pqDBUtils_appendSqlColumn(&row, "Feature", PQDB_SQL_VARCHAR, 255, 0, true, "Road.Kerb");
    pqDBUtils_appendSqlColumn(&row, "Id", PQDB_SQL_INTEGER, 10, 0, false, "42");
    pqDBUtils_appendSqlColumn(&row, "Scale", PQDB_SQL_DOUBLE, 15, 0, true, "2.5");
    pqDBUtils_appendSqlColumn(&row, "Empty", PQDB_SQL_VARCHAR, 255, 0, true, "");
    pqDBUtils_appendSqlColumn(&row, "Missing", PQDB_SQL_VARCHAR, 255, 0, true, std::nullopt);
    pqDBUtils_appendSqlColumn(&row, "Count", PQDB_SQL_INTEGER, 10, 0, true, "");
    pqDBUtils_appendSqlColumn(&row, "Word", PQDB_SQL_VARCHAR, 255, 0, true, "twelve");
    return row;
}

}  // namespace

TEST(PqDBUtilsColumns, ReadByNameWithoutRegardToCase) {
    const MS_sqlda row = sampleRow();
    EXPECT_EQ(row.numColumns, 7);
    // The lookup gives the zero-based position, or -1 when no column has that name in any case.
    EXPECT_EQ(pqDBUtils_findSqlColumnName(row, "FEATURE"), 0);
    EXPECT_EQ(pqDBUtils_findSqlColumnName(row, "scale"), 2);
    EXPECT_EQ(pqDBUtils_findSqlColumnName(row, "Nope"), -1);
    EXPECT_EQ(pqDBUtils_getSqlColumnString(row, "feature"), "Road.Kerb");
    EXPECT_EQ(pqDBUtils_getSqlColumnInt(row, "ID"), 42);
    EXPECT_DOUBLE_EQ(pqDBUtils_getSqlColumnDouble(row, "Scale"), 2.5);

    // A missing column, NULL, an empty value or a value of the wrong kind fails and leaves the
    // output alone.
    std::string text = "kept";
    int whole = 7;
    double number = 7.5;
    // None of these has a usable value: Nope is absent, Empty is an empty string and Missing is
    // NULL. All three copy functions must fail on each.
    for (const char* name : {"Nope", "Empty", "Missing"}) {
        EXPECT_EQ(pqDBUtils_copySqlColumnString(&text, row, name), PQLIB_ERROR) << name;
        EXPECT_EQ(pqDBUtils_copySqlColumnInt(&whole, row, name), PQLIB_ERROR) << name;
        EXPECT_EQ(pqDBUtils_copySqlColumnDouble(&number, row, name), PQLIB_ERROR) << name;
    }
    EXPECT_EQ(pqDBUtils_copySqlColumnInt(&whole, row, "Word"), PQLIB_ERROR);
    EXPECT_EQ(pqDBUtils_copySqlColumnInt(&whole, row, "Scale"), PQLIB_ERROR);  // not whole
    EXPECT_EQ(pqDBUtils_copySqlColumnDouble(&number, row, "Word"), PQLIB_ERROR);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(whole, 7);
    EXPECT_DOUBLE_EQ(number, 7.5);
    // The get form has no failure result, so a value that is not a number reads as 0.
    EXPECT_EQ(pqDBUtils_getSqlColumnInt(row, "Word"), 0);

    // Integer text is accepted by the double reader: "42" gives 42.0.
    EXPECT_EQ(pqDBUtils_copySqlColumnDouble(&number, row, "Id"), PQLIB_SUCCESS);
    EXPECT_DOUBLE_EQ(number, 42.0);
}

TEST(PqDBUtilsColumns, NameAndValueLists) {
    MS_sqlda row = sampleRow();
    // Word now holds a quote, a semicolon and a line feed, to show how the values list treats
    // them.
    row.values[6] = "It's; DROP TABLE x\n";
    std::string names, values, error;
    ASSERT_EQ(pqDBUtils_getColumnNamesList(&names, row), PQLIB_SUCCESS);
    EXPECT_EQ(names, "Feature, Id, Scale, Empty, Missing, Count, Word");
    ASSERT_EQ(pqDBUtils_getColumnValuesList(&values, row, &error), PQLIB_SUCCESS);
    // Text values are quoted, with inner quotes doubled and the line feed dropped. Empty and NULL
    // both become '', the empty integer Count becomes 0, and numbers go in bare.
    EXPECT_EQ(values, "'Road.Kerb', 42, 2.5, '', '', 0, 'It''s; DROP TABLE x'");

    // A column name that is not a plain identifier is quoted, its quotes doubled.
    MS_sqlda odd;
    pqDBUtils_appendSqlColumn(&odd, "Col \"A\"", PQDB_SQL_CHAR, 10, 0, true, "v");
    pqDBUtils_appendSqlColumn(&odd, "2nd", PQDB_SQL_CHAR, 10, 0, true, "w");
    ASSERT_EQ(pqDBUtils_getColumnNamesList(&names, odd), PQLIB_SUCCESS);
    // "2nd" begins with a digit, so it is quoted even though it holds no special character.
    EXPECT_EQ(names, "\"Col \"\"A\"\"\", \"2nd\"");

    // Text in a numeric column would be SQL of its own: refused, naming the column.
    row.values[1] = "1); DELETE FROM x; --";
    // A numeric column whose text is not a number fails the whole list, and the error names both
    // the value and the column.
    EXPECT_EQ(pqDBUtils_getColumnValuesList(&values, row, &error), PQLIB_ERROR);
    EXPECT_EQ(error, "Error:  The value '1); DELETE FROM x; --' of the numeric column 'Id' is not a number");
}

TEST(PqDBUtilsNumbers, FormatAndParseWithAFullStop) {
    std::string out;
    // formatString takes printf-style conversions. formatStringP rounds to the given number of
    // decimals, so 1234.5678 at 2 gives 1234.57, and a negative count is refused.
    ASSERT_EQ(pqDBUtils_formatString(&out, "%d|%.3f|%s", 7, 1.25, "x"), PQLIB_SUCCESS);
    EXPECT_EQ(out, "7|1.250|x");
    ASSERT_EQ(pqDBUtils_formatStringP(&out, 1234.5678, 2), PQLIB_SUCCESS);
    EXPECT_EQ(out, "1234.57");
    EXPECT_EQ(pqDBUtils_formatStringP(&out, 1.0, -1), PQLIB_ERROR);
    EXPECT_DOUBLE_EQ(pqDBUtils_atof("3.75"), 3.75);
    // atof skips leading spaces and reads only as far as the number goes, so -0.5e2 gives -50 and
    // "abc" gives 0. isNumber needs the whole text to be a number apart from surrounding spaces,
    // and refuses a comma, "inf" and empty text.
    EXPECT_DOUBLE_EQ(pqDBUtils_atof("  -0.5e2xyz"), -50.0);
    EXPECT_DOUBLE_EQ(pqDBUtils_atof("abc"), 0.0);
    EXPECT_TRUE(pqDBUtils_isNumber(" 12.5 "));
    EXPECT_FALSE(pqDBUtils_isNumber("12,5"));
    EXPECT_FALSE(pqDBUtils_isNumber("inf"));
    EXPECT_FALSE(pqDBUtils_isNumber(""));
}

// Each case turns the same VARCHAR column of width 300 into a type chosen by the driver name. Both
// Access driver names give MEMO with no width, and SQLite3 keeps a plain VARCHAR(300).
TEST(PqDBCreateStatement, ColumnTypesByDriverFamily) {
    MS_sqlda columns;
    pqDBUtils_appendSqlColumn(&columns, "Notes", PQDB_SQL_VARCHAR, 300, 0, true);
    struct Case {
        const char* driver;
        const char* type;
    } cases[] = {
        {"Microsoft Access Driver (*.mdb, *.accdb)", "MEMO"},
        {"Microsoft Access Driver (*.mdb)", "MEMO"},
        {"Oracle ODBC Driver", "VARCHAR2(300)"},
        {"OracleClient", "VARCHAR2(300)"},
        {"SQL Server Native", "TEXT(300)"},
        {"SQL Native Client", "TEXT(300)"},
        {"MySQL ODBC 8.0 Unicode Driver", "LONGTEXT(300)"},
        {"IBM INFORMIX ODBC DRIVER", "LVARCHAR(300)"},
        {"PostgreSQL Unicode", "VARCHAR(300)"},
        {"SQLite3", "VARCHAR(300)"},
    };
    for (const Case& c : cases) {
        std::string statement, error;
        // The table name is wrapped in the quote character passed in, while the plain column name
        // Notes stays bare.
        ASSERT_EQ(pqDB_buildCreateTableStatement(&statement, "Table_Notes", columns, c.driver, '"', &error),
                  PQLIB_SUCCESS);
        EXPECT_EQ(statement, std::string("CREATE TABLE \"Table_Notes\" (Notes ") + c.type + ")") << c.driver;
    }
}

TEST(PqDBCreateStatement, EveryTypeAndNotNull) {
    MS_sqlda columns;
    pqDBUtils_appendSqlColumn(&columns, "vb", PQDB_SQL_VARBINARY, 16, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "b", PQDB_SQL_BINARY, 8, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "c", PQDB_SQL_CHAR, 4, 0, false);
    pqDBUtils_appendSqlColumn(&columns, "n", PQDB_SQL_NUMERIC, 10, 2, true);
    pqDBUtils_appendSqlColumn(&columns, "d", PQDB_SQL_DECIMAL, 12, 3, true);
    pqDBUtils_appendSqlColumn(&columns, "i", PQDB_SQL_INTEGER, 10, 0, false);
    pqDBUtils_appendSqlColumn(&columns, "s", PQDB_SQL_SMALLINT, 5, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "f", PQDB_SQL_FLOAT, 15, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "r", PQDB_SQL_REAL, 7, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "x", PQDB_SQL_DOUBLE, 15, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "dt", PQDB_SQL_DATE, 10, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "tm", PQDB_SQL_TIME, 8, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "ts", PQDB_SQL_TIMESTAMP, 19, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "v", PQDB_SQL_VARCHAR, 255, 0, false);
    pqDBUtils_appendSqlColumn(&columns, "Odd Name", PQDB_SQL_VARCHAR, 20, 0, true);
    std::string statement, error;
    // With this driver name, binary types keep their SQL_ names and NUMERIC and DECIMAL carry
    // precision and scale. FLOAT and DOUBLE both become DOUBLE PRECISION, and TIME keeps its width
    // while DATE and TIMESTAMP take none. A column that does not allow nulls gets NOT NULL, and
    // "Odd Name" is quoted because of its space.
    ASSERT_EQ(pqDB_buildCreateTableStatement(&statement, "T", columns, "Oracle", '"', &error), PQLIB_SUCCESS);
    EXPECT_EQ(statement,
              "CREATE TABLE \"T\" (vb SQL_VARBINARY(16), b SQL_BINARY(8), c CHAR(4) NOT NULL, "
              "n NUMERIC(10,2), d DECIMAL(12,3), i INTEGER NOT NULL, s SMALLINT, f DOUBLE PRECISION, "
              "r REAL, x DOUBLE PRECISION, dt DATE, tm TIME(8), ts TIMESTAMP, v VARCHAR(255) NOT NULL, "
              "\"Odd Name\" VARCHAR(20))");

    // A name that tries to close the quoting stays one identifier.
    ASSERT_EQ(pqDB_buildCreateTableStatement(&statement, "T`; DROP TABLE x; --", columns, "Access",
                                             '`', &error),
              PQLIB_SUCCESS);
    // The backtick inside the name is doubled, so the semicolon and everything after it stay
    // inside the quoted identifier.
    EXPECT_EQ(statement.rfind("CREATE TABLE `T``; DROP TABLE x; --` (", 0), 0u);

    MS_sqlda unknown;
    // The builder knows no column type for type 99, so it fails, and the error names the table,
    // the column and the number.
    pqDBUtils_appendSqlColumn(&unknown, "Blob", 99, 0, 0, true);
    EXPECT_EQ(pqDB_buildCreateTableStatement(&statement, "T", unknown, "SQLite3", '"', &error), PQLIB_ERROR);
    EXPECT_EQ(error,
              "Error:  Couldn't create the table 'T'\n\nThe column 'Blob' has the SQL type 99, which no "
              "column type is known for.");
    // A record with no columns is refused as well.
    EXPECT_EQ(pqDB_buildCreateTableStatement(&statement, "T", MS_sqlda{}, "SQLite3", '"', &error), PQLIB_ERROR);
}

TEST(PqDBErrorText, PrefixMessageOrCodeAndCut) {
    // Disconnecting first leaves no driver message pending, so only the prefix, the code and the
    // limit shape the text.
    pqDB_disconnectDatabase();
    std::string out;
    // With code 0 the prefix comes back on its own.
    ASSERT_EQ(pqDB_getErrorText(&out, "Error:  Couldn't drop table 'T'", 1000, 0), PQLIB_SUCCESS);
    EXPECT_EQ(out, "Error:  Couldn't drop table 'T'");
    // No driver message: the number is given.
    pqDB_processSQL("");  // clears the last message without a driver
    ASSERT_EQ(pqDB_getErrorText(&out, "P", 1000, 32768), PQLIB_SUCCESS);
    EXPECT_EQ(out, "P\n\nThe database server returned the following error code: 32768.");
    // The limit counts the terminator, so 4 keeps 3 characters of "Prefix", and a limit of 0
    // leaves no room and fails.
    ASSERT_EQ(pqDB_getErrorText(&out, "Prefix", 4, 32768), PQLIB_SUCCESS);
    EXPECT_EQ(out, "Pre");
    EXPECT_EQ(pqDB_getErrorText(&out, "P", 0, 1), PQLIB_ERROR);
}
