// The database layer against real engines: SQLite through its ODBC driver always, and the
// PostgreSQL cluster named by KL_TEST_PG_FILEDSN (scripts/pg-test-cluster) when it is set.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/hostUi.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqDBUtils.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "support/testDatabase.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;
using kltest::TempDir;
using kltest::writeFile;

namespace {

// One call to the pqDB message function as it was recorded: the message id, its full text and its
// kind.
struct ShownMessage {
    std::string id;
    std::string text;
    PQDB_MessageKind kind;
};
// Shared by every test in this file. startRecording clears it, so each check sees only the
// messages from the action under test.
std::vector<ShownMessage> g_shown;
// The answer handed back to pqDB for each message. Tests set OK or CANCEL to decide how a warning
// that asks a question is answered.
int g_answer = PQDB_ANSWER_OK;

// Records the message and returns the answer the current test chose.
int recordMessage(const std::string& id, const std::string& text, PQDB_MessageKind kind) {
    g_shown.push_back({id, text, kind});
    return g_answer;
}

// Call this before the action whose messages are to be checked; it clears earlier records and
// installs recordMessage.
void startRecording(int answer) {
    g_shown.clear();
    g_answer = answer;
    pqDB_setMessageFunction(recordMessage);
}

// Engines may fold the case of identifiers, so names read back are compared in upper case.
std::string upper(const std::string& s) { return pqString_toUpper(s); }

// A table that must survive every hostile name and value.
const std::string SENTINEL = "kltest_sentinel";

// Every table a test here may create. SetUp drops each one that exists, and so does TearDown while
// connected, so tables left by a failed run do not break the next. The last three names are made
// of quotes, semicolons, SQL words and a newline.
const std::vector<std::string> TEST_TABLES = {
    SENTINEL,
    "Report_All_Road#Works_#2024#",
    "kltest_copy",
    "kltest_renamed",
    "kltest_plain",
    "kltest name with blanks",
    "Road\"; DROP TABLE kltest_sentinel; --",
    "back\\slash 'quote' select * from",
    "line\nbreak;",
};

// One instance runs per engine name in kltest::DATABASE_ENGINES. SetUp prepares that engine's
// database and File DSN, skipping the test with the given reason when the engine is not available.
// It then attaches, drops leftover test tables and creates the sentinel table with a single row.
class PqDBEngine : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        hostUi_reset();
        startRecording(PQDB_ANSWER_OK);
        kltest::TestDatabase db;
        std::string skip;
        if (!kltest::prepareTestDatabase(&db, GetParam(), dir, &skip)) GTEST_SKIP() << skip;
        dsnPath = db.dsnPath;
        driverName = db.driverName;
        searchPath = db.searchPath;
        dsnName = db.dsnName;
        // When the attach fails, the last recorded message is printed, since that is where pqDB
        // reports the reason.
        ASSERT_EQ(pqDB_attachDatabase(dsnName, searchPath), PQLIB_SUCCESS)
            << (g_shown.empty() ? "" : g_shown.back().text);
        // Leftovers are dropped before the sentinel is created, because creating a table that
        // already exists fails.
        for (const std::string& table : TEST_TABLES)
            if (pqDB_findTable(table)) pqDB_dropTable(table, nullptr);
        MS_sqlda columns;
        pqDBUtils_appendSqlColumn(&columns, "Word", PQDB_SQL_VARCHAR, 50, 0, true);
        // The sentinel has one VARCHAR(50) column and exactly one row. expectSentinelIntact checks
        // that count after tests that feed SQL-like text as names and values, to confirm none of
        // that text ran as a statement against it.
        ASSERT_EQ(pqDB_createTableFromSqlData(SENTINEL, columns, nullptr), PQLIB_SUCCESS);
        ASSERT_EQ(pqDB_processSQL("INSERT INTO " + SENTINEL + " (Word) VALUES ('still here');"), PQLIB_SUCCESS);
    }

    void TearDown() override {
        // Some tests end disconnected, for example after a failed attach, so tables are dropped
        // only while a connection exists.
        if (pqDB_isConnected())
            for (const std::string& table : TEST_TABLES)
                if (pqDB_findTable(table)) pqDB_dropTable(table, nullptr);
        pqDB_disconnectDatabase();
        // The recorder is removed so that code run later gets the default handling, which sends
        // messages to the host UI as the last test shows.
        pqDB_setMessageFunction(nullptr);
        hostUi_reset();
    }

    void expectSentinelIntact() {
        EXPECT_EQ(pqDB_getNumTableRows(SENTINEL), 1);
    }

    // Every row of a select, in order.
    std::vector<MS_sqlda> selectAll(const std::string& statement) {
        std::vector<MS_sqlda> rows;
        int id = 0;
        EXPECT_EQ(pqDB_openCursorWithID(&id, statement), PQLIB_SUCCESS) << statement << "\n"
                                                                       << pqDB_getLastErrorMessage();
        MS_sqlda row;
        while (pqDB_fetchRowByID(&row, id) == 0) rows.push_back(row);
        pqDB_freeSQLDADescriptor(&row);
        pqDB_closeCursorByID(id);
        return rows;
    }

    TempDir dir;
    std::string dsnPath, dsnName, searchPath, driverName;
};

}  // namespace

// A successful attach reports itself through every query. The connect string is "FileDSN="
// followed by the DSN path, and the identifier quote is '"'.
TEST_P(PqDBEngine, AttachReportsTheActiveDatabase) {
    EXPECT_TRUE(pqDB_isConnected());
    EXPECT_TRUE(pqDB_isDBActive());
    EXPECT_TRUE(pqDB_isReadable());
    EXPECT_EQ(pqDB_getConnectString(), "FileDSN=" + dsnPath);
    EXPECT_EQ(pqDB_getActiveFileDSNPath(), dsnPath);
    EXPECT_EQ(pqDB_getDatabaseDriverName(), driverName);
    EXPECT_EQ(pqDB_getIdentifierQuote(), '"');
    std::string active;
    ASSERT_EQ(pqDB_getActiveDatabase(&active), PQLIB_SUCCESS);
    EXPECT_EQ(active, dsnName);

    // The name as typed is replaced by the File DSN's own spelling.
    std::string typed = upper(dsnName);
    // The name is passed by pointer and rewritten to the DSN's own spelling. No message is shown
    // when attaching again to the same database.
    ASSERT_EQ(pqDB_attachDatabaseA(&typed, searchPath), PQLIB_SUCCESS);
    EXPECT_EQ(typed, dsnName);
    EXPECT_TRUE(g_shown.empty());
}

// Asking for a DSN that is not on the search path gives exactly one warning, with this text.
TEST_P(PqDBEngine, AFileDsnOutsideTheSearchPathWarnsAndLeavesNothingConnected) {
    ASSERT_TRUE(pqDB_isConnected());
    EXPECT_EQ(pqDB_attachDatabase("Rivers", searchPath), PQLIB_ERROR);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text,
              "WARNING: The requested File DSN: \n 'Rivers'\ncould not be located in the defined search "
              "path:\n\n '" + searchPath +
                  "'.\n\nCheck your Kestraline configuration to ensure the variable "
                  "'_KESTRALINE_FILEDSN_DIR' has been defined to the correct location.");
    // The first database was closed even though the second could not be attached.
    EXPECT_FALSE(pqDB_isConnected());
    EXPECT_EQ(pqDB_getConnectString(), "");
    std::string active = "old";
    EXPECT_EQ(pqDB_getActiveDatabase(&active), PQLIB_ERROR);
    EXPECT_EQ(pqDB_getNumTableRows(SENTINEL), -1);
}

TEST_P(PqDBEngine, RowsReadBackExactlyAsWrittenWhateverTheyHold) {
    // The conversion maps "Road-Works (2024)" to "Road#Works_#2024#": '-', '(' and ')' each become
    // '#' and the blank becomes '_'.
    std::string table;
    ASSERT_EQ(pqDBUtils_convertTableName(&table, "Road-Works (2024)"), PQLIB_SUCCESS);
    table = "Report_All_" + table;
    ASSERT_EQ(table, "Report_All_Road#Works_#2024#");

    // The last argument is the nullable flag, which gives Id NOT NULL while the other three
    // columns allow NULL.
    MS_sqlda columns;
    pqDBUtils_appendSqlColumn(&columns, "Feature", PQDB_SQL_VARCHAR, 255, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "Id", PQDB_SQL_INTEGER, 10, 0, false);
    pqDBUtils_appendSqlColumn(&columns, "Notes", PQDB_SQL_VARCHAR, 300, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "Scale", PQDB_SQL_DOUBLE, 15, 0, true);
    std::string error;
    ASSERT_EQ(pqDB_createTableFromSqlData(table, columns, &error), PQLIB_SUCCESS) << error;
    EXPECT_TRUE(pqDB_findTable(table));

    // Quotes, SQL fragments, backslashes, control characters, non-ASCII text and the empty string.
    // Each is written to both text columns and must read back byte for byte.
    const std::vector<std::string> hostile = {
        "O'Brien",
        "'); DROP TABLE kltest_sentinel; --",
        "back\\slash \\' and \\\\",
        "semi;colon; DELETE FROM kltest_sentinel;",
        "line\nbreak\r\nand\ttab",
        "SELECT * FROM kltest_sentinel WHERE 1=1 OR ''=''",
        "\"double\" quotes and `ticks` and [brackets]",
        "Grüße, ÆØÅ, 日本語",
        "",
    };
    for (size_t i = 0; i < hostile.size(); ++i) {
        // Each row copies the column descriptor and fills values in column order. Id is i + 1, so
        // ORDER BY Id returns the rows in insertion order.
        MS_sqlda row = columns;
        row.values = {hostile[i], std::to_string(i + 1), hostile[i], "2.5"};
        ASSERT_EQ(pqDB_insertRowBySqlData(row, table, &error), PQLIB_SUCCESS) << error;
    }
    // NULL text and an empty number (which is written as 0).
    MS_sqlda row = columns;
    // std::nullopt is written as SQL NULL. The empty Scale is written as 0, so on read-back it has
    // a value, not NULL.
    row.values = {std::nullopt, "100", std::nullopt, ""};
    ASSERT_EQ(pqDB_insertRowBySqlData(row, table, &error), PQLIB_SUCCESS) << error;

    EXPECT_EQ(pqDB_getNumTableRows(table), static_cast<long>(hostile.size() + 1));
    // The name contains '#', so it goes into the statement through pqDB_quoteTableName as one
    // quoted identifier.
    const auto rows = selectAll("SELECT Feature, Id, Notes, Scale FROM " + pqDB_quoteTableName(table) +
                                " ORDER BY Id");
    ASSERT_EQ(rows.size(), hostile.size() + 1);
    for (size_t i = 0; i < hostile.size(); ++i) {
        // Column lookup by name ignores case: "feature" finds Feature and "ID" finds Id.
        EXPECT_EQ(pqDBUtils_getSqlColumnString(rows[i], "feature"), hostile[i]);
        EXPECT_EQ(rows[i].values[2], hostile[i]);
        EXPECT_EQ(pqDBUtils_getSqlColumnInt(rows[i], "ID"), static_cast<int>(i + 1));
        EXPECT_DOUBLE_EQ(pqDBUtils_getSqlColumnDouble(rows[i], "Scale"), 2.5);
    }
    const MS_sqlda& last = rows.back();
    EXPECT_FALSE(last.values[0].has_value());
    EXPECT_FALSE(last.values[2].has_value());
    EXPECT_DOUBLE_EQ(pqDBUtils_getSqlColumnDouble(last, "Scale"), 0.0);
    EXPECT_EQ(last.values[3].has_value(), true);

    // The descriptor carries the columns' names, types, lengths and nullable flags.
    ASSERT_EQ(last.numColumns, 4);
    EXPECT_EQ(upper(last.names[0]), "FEATURE");
    EXPECT_EQ(upper(last.names[3]), "SCALE");
    EXPECT_EQ(last.types[0], PQDB_SQL_VARCHAR);
    EXPECT_EQ(last.lengths[0], 255);
    EXPECT_EQ(last.types[1], PQDB_SQL_INTEGER);
    // Drivers differ here. Notes may come back as a long character type, and Scale as DOUBLE or
    // FLOAT, so only the family is checked.
    EXPECT_TRUE(pqDBUtils_isCharacterType(last.types[2])) << last.types[2];  // some drivers say long
    EXPECT_EQ(last.lengths[2], 300);
    EXPECT_TRUE(last.types[3] == PQDB_SQL_DOUBLE || last.types[3] == PQDB_SQL_FLOAT) << last.types[3];
    EXPECT_EQ(last.nullable[0], 1);

    // The same columns are described without reading rows.
    MS_sqlda described;
    // describeTable reads the column metadata without fetching a row, so its values are all empty.
    ASSERT_EQ(pqDB_describeTable(table, &described, &error), PQLIB_SUCCESS) << error;
    ASSERT_EQ(described.numColumns, 4);
    EXPECT_EQ(described.types, last.types);
    EXPECT_EQ(described.lengths[2], 300);
    EXPECT_TRUE(described.values[0] == std::nullopt);

    // A copy takes every column type the engine reported, rows included.
    ASSERT_EQ(pqDB_copyTable("kltest_copy", table, true, &error), PQLIB_SUCCESS) << error;
    const auto copied = selectAll("SELECT Feature, Id, Notes, Scale FROM kltest_copy ORDER BY Id");
    ASSERT_EQ(copied.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(copied[i].values, rows[i].values);

    expectSentinelIntact();
}

// pqDBUtils_convertString doubles each single quote, so the result can go inside a '...' literal.
// The other inputs hold ODBC escape braces and placeholder-like "?", "$1" and ":name", which must
// reach the table as plain characters. Reading each row back with the same literal, and getting
// the original text, shows this.
TEST_P(PqDBEngine, ConvertedTextInAStatementReadsBackAsGiven) {
    ASSERT_EQ(pqDB_processSQL("CREATE TABLE kltest_plain (Name VARCHAR(100))"), PQLIB_SUCCESS);
    for (const std::string text : {"O'Brien", "x'); DROP TABLE kltest_sentinel; --", "back\\slash'",
                                   "what? {fn UCASE('x')} {d '2024-01-01'} $1 :name"}) {
        std::string converted;
        pqDBUtils_convertString(&converted, text);
        ASSERT_EQ(pqDB_processSQL("INSERT INTO kltest_plain (Name) VALUES ('" + converted + "');"), PQLIB_SUCCESS)
            << pqDB_getLastErrorMessage();
        const auto rows = selectAll("SELECT Name FROM kltest_plain WHERE Name = '" + converted + "'");
        ASSERT_EQ(rows.size(), 1u) << text;
        EXPECT_EQ(pqDBUtils_getSqlColumnString(rows[0], "Name"), text);
    }
    std::string converted;
    pqDBUtils_convertString(&converted, "O'Brien");
    EXPECT_EQ(converted, "O''Brien");
    expectSentinelIntact();
}

TEST_P(PqDBEngine, HostileTableNamesStayOneTable) {
    MS_sqlda columns;
    pqDBUtils_appendSqlColumn(&columns, "Word", PQDB_SQL_VARCHAR, 50, 0, true);
    // The column name contains a double quote and a semicolon, so the column must be quoted as
    // well as the table.
    pqDBUtils_appendSqlColumn(&columns, "Odd \"Column\"; x", PQDB_SQL_INTEGER, 10, 0, true);
    const std::vector<std::string> names = {
        "Road\"; DROP TABLE kltest_sentinel; --",
        "back\\slash 'quote' select * from",
        "line\nbreak;",
    };
    std::vector<std::string> tables;
    // For each table name the test creates the table, inserts one row, counts it, finds it,
    // selects it and checks that describeDatabase lists it. It then deletes the row by value and
    // drops the table. findTable returns 1 or 0, not a bool.
    for (const std::string& name : names) {
        std::string error;
        ASSERT_EQ(pqDB_createTableFromSqlData(name, columns, &error), PQLIB_SUCCESS) << error;
        MS_sqlda row = columns;
        row.values = {name, "7"};
        ASSERT_EQ(pqDB_insertRowBySqlData(row, name, &error), PQLIB_SUCCESS) << error;
        EXPECT_EQ(pqDB_getNumTableRows(name), 1) << name;
        EXPECT_EQ(pqDB_findTable(name), 1) << name;
        const auto rows = selectAll("SELECT * FROM " + pqDB_quoteTableName(name));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].values[0], name);
        EXPECT_EQ(rows[0].names[1], "Odd \"Column\"; x");
        EXPECT_EQ(pqDBUtils_getSqlColumnInt(rows[0], "Odd \"Column\"; x"), 7);
        ASSERT_EQ(pqDB_describeDatabase(&tables), PQLIB_SUCCESS);
        EXPECT_NE(std::find(tables.begin(), tables.end(), name), tables.end()) << name;
        ASSERT_EQ(pqDB_deleteRowsWhereEqual(name, "Word", name, &error), PQLIB_SUCCESS) << error;
        EXPECT_EQ(pqDB_getNumTableRows(name), 0);
        ASSERT_EQ(pqDB_dropTable(name, &error), PQLIB_SUCCESS) << error;
        EXPECT_EQ(pqDB_findTable(name), 0);
    }
    expectSentinelIntact();
    ASSERT_EQ(pqDB_describeDatabase(&tables), PQLIB_SUCCESS);
    // After all three names have been through create and drop, the sentinel table still exists and
    // still has its row.
    EXPECT_NE(std::find(tables.begin(), tables.end(), SENTINEL), tables.end());
}

TEST_P(PqDBEngine, TableOperations) {
    std::string error;
    // A missing table counts as -1 rows, which is different from an empty table with 0.
    EXPECT_EQ(pqDB_getNumTableRows("kltest_missing"), -1);
    EXPECT_EQ(pqDB_findTable("kltest_missing"), 0);

    MS_sqlda columns;
    pqDBUtils_appendSqlColumn(&columns, "Name", PQDB_SQL_VARCHAR, 40, 0, false);
    pqDBUtils_appendSqlColumn(&columns, "Num", PQDB_SQL_INTEGER, 10, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "Extra", PQDB_SQL_VARCHAR, 40, 0, true);
    ASSERT_EQ(pqDB_createTableFromSqlData("kltest_plain", columns, &error), PQLIB_SUCCESS) << error;
    for (int i = 1; i <= 4; ++i) {
        MS_sqlda row = columns;
        row.values = {"n" + std::to_string(i), std::to_string(i), "e"};
        ASSERT_EQ(pqDB_insertRowBySqlData(row, "kltest_plain", &error), PQLIB_SUCCESS) << error;
    }
    // A second create of the same table fails with the statement in the text.
    EXPECT_NE(pqDB_createTableFromSqlData("kltest_plain", columns, &error), PQLIB_SUCCESS);
    // The message quotes the generated statement. The table name is in double quotes, the
    // non-nullable column gets NOT NULL and the nullable ones get no clause.
    EXPECT_EQ(error.rfind("Error:  Couldn't create the table 'kltest_plain' using the SQL statement:\n "
                          "'CREATE TABLE \"kltest_plain\" (Name VARCHAR(40) NOT NULL, Num INTEGER, Extra "
                          "VARCHAR(40))'\n\nThe database server returned the following error message:\n\n",
                          0),
              0u)
        << error;

    // A NOT NULL column refuses NULL, and a number column refuses text; nothing is inserted.
    MS_sqlda bad = columns;
    // NULL in the NOT NULL Name column is refused by the server, whose message follows the fixed
    // prefix.
    bad.values = {std::nullopt, "5", "x"};
    EXPECT_NE(pqDB_insertRowBySqlData(bad, "kltest_plain", &error), PQLIB_SUCCESS);
    EXPECT_EQ(error.rfind("Error:  Couldn't insert into table 'kltest_plain'\n\nThe database server returned", 0), 0u)
        << error;
    // Text in the numeric Num column is refused before any statement is sent. The result is
    // exactly PQLIB_ERROR with a fixed message and no server text, and the row count stays 4.
    bad.values = {"n9", "5); DELETE FROM kltest_plain; --", "x"};
    EXPECT_EQ(pqDB_insertRowBySqlData(bad, "kltest_plain", &error), PQLIB_ERROR);
    EXPECT_EQ(error, "Error:  Couldn't insert into table 'kltest_plain'\n\nThe value '5); DELETE FROM "
                     "kltest_plain; --' of the numeric column 'Num' is not a number.");
    EXPECT_EQ(pqDB_getNumTableRows("kltest_plain"), 4);

    // The second argument is a WHERE clause. "WHERE Num > 3" removes only row 4, leaving 3, and
    // the empty clause below clears the table.
    ASSERT_EQ(pqDB_deleteTable("kltest_plain", "WHERE Num > 3", &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(pqDB_getNumTableRows("kltest_plain"), 3);

    // Copy with rows; the target must not exist yet.
    ASSERT_EQ(pqDB_copyTable("kltest_copy", "kltest_plain", true, &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(pqDB_getNumTableRows("kltest_copy"), 3);
    // Copying onto an existing table is refused with pqDB's own message and leaves the target's 3
    // rows alone. Copying from a missing table creates no target.
    EXPECT_EQ(pqDB_copyTable("kltest_copy", "kltest_plain", true, &error), PQLIB_ERROR);
    EXPECT_EQ(error, "Error:  Couldn't copy table 'kltest_plain' to 'kltest_copy'\n\nThe table 'kltest_copy' already exists.");
    EXPECT_EQ(pqDB_getNumTableRows("kltest_copy"), 3);
    EXPECT_NE(pqDB_copyTable("kltest_renamed", "kltest_missing", false, &error), PQLIB_SUCCESS);
    EXPECT_EQ(error.rfind("Error:  Couldn't copy table 'kltest_missing' to 'kltest_renamed'", 0), 0u);
    EXPECT_EQ(pqDB_findTable("kltest_renamed"), 0);

    // The copy had 3 columns and has 2 after the drop. Name, first in the copy, is still NOT NULL.
    ASSERT_EQ(pqDB_dropColumnFromTable("kltest_copy", "Extra", &error), PQLIB_SUCCESS) << error;
    MS_sqlda described;
    ASSERT_EQ(pqDB_describeTable("kltest_copy", &described, &error), PQLIB_SUCCESS);
    EXPECT_EQ(described.numColumns, 2);
    EXPECT_EQ(described.nullable[0], 0);  // NOT NULL survived the copy
    EXPECT_EQ(described.nullable[1], 1);
    EXPECT_NE(pqDB_dropColumnFromTable("kltest_copy", "Nope", &error), PQLIB_SUCCESS);
    EXPECT_EQ(error.rfind("Error:  Couldn't drop column 'Nope' from table 'kltest_copy'\n\n", 0), 0u);

    ASSERT_EQ(pqDB_renameTable("kltest_copy", "kltest_renamed", &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(pqDB_findTable("kltest_copy"), 0);
    EXPECT_EQ(pqDB_getNumTableRows("kltest_renamed"), 3);

    ASSERT_EQ(pqDB_deleteTable("kltest_renamed", "", &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(pqDB_getNumTableRows("kltest_renamed"), 0);
    ASSERT_EQ(pqDB_dropTable("kltest_renamed", &error), PQLIB_SUCCESS);
    // A second drop and a clear of the dropped table both fail, each with its own message prefix.
    EXPECT_NE(pqDB_dropTable("kltest_renamed", &error), PQLIB_SUCCESS);
    EXPECT_EQ(error.rfind("Error:  Couldn't drop table 'kltest_renamed'\n\nThe database server returned the "
                          "following error message:\n\n",
                          0),
              0u)
        << error;
    EXPECT_NE(pqDB_deleteTable("kltest_renamed", "", &error), PQLIB_SUCCESS);
    EXPECT_EQ(error.rfind("Error:  Couldn't clear table 'kltest_renamed'", 0), 0u);

    // A name with blanks.
    ASSERT_EQ(pqDB_createTableFromSqlData("kltest name with blanks", columns, &error), PQLIB_SUCCESS) << error;
    ASSERT_EQ(pqDB_describeTable("kltest name with blanks", &described, &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(described.numColumns, 3);
    expectSentinelIntact();
}

// Only one transaction may be open at a time, and ending one that is not open is an error. A
// rollback discards its inserts and a commit keeps them. Once a transaction ends, each statement
// commits on its own again.
TEST_P(PqDBEngine, TransactionsCommitTogetherOrNotAtAll) {
    ASSERT_EQ(pqDB_processSQL("CREATE TABLE kltest_plain (Name VARCHAR(100))"), PQLIB_SUCCESS);
    // The name is bound to the '?' placeholder, not pasted into the statement text.
    auto insert = [](const std::string& name) {
        return pqDB_processSQLWithValues("INSERT INTO kltest_plain (Name) VALUES (?);", {name}, {});
    };
    EXPECT_EQ(pqDB_endTransaction(true), PQLIB_ERROR);  // none open
    ASSERT_EQ(pqDB_beginTransaction(), PQLIB_SUCCESS);
    EXPECT_EQ(pqDB_beginTransaction(), PQLIB_ERROR);  // one at a time
    EXPECT_TRUE(pqDB_inTransaction());
    ASSERT_EQ(insert("rolled back"), PQLIB_SUCCESS);
    ASSERT_EQ(pqDB_endTransaction(false), PQLIB_SUCCESS);
    EXPECT_FALSE(pqDB_inTransaction());
    EXPECT_EQ(pqDB_getNumTableRows("kltest_plain"), 0);

    ASSERT_EQ(pqDB_beginTransaction(), PQLIB_SUCCESS);
    for (const char* name : {"one", "two", "three"}) ASSERT_EQ(insert(name), PQLIB_SUCCESS);
    ASSERT_EQ(pqDB_endTransaction(true), PQLIB_SUCCESS);
    EXPECT_EQ(pqDB_getNumTableRows("kltest_plain"), 3);
    // After the transaction every statement takes effect by itself again.
    ASSERT_EQ(insert("four"), PQLIB_SUCCESS);

    // Looking for tables, missing ones too, inside a transaction leaves it usable (a failed
    // statement would abort it on some engines); catalog wildcards in a name match only themselves.
    EXPECT_EQ(pqDB_lockTableForWriting("kltest_plain", 1000), PQLIB_ERROR);  // none open
    ASSERT_EQ(pqDB_beginTransaction(), PQLIB_SUCCESS);
    ASSERT_EQ(pqDB_lockTableForWriting("kltest_plain", 1000), PQLIB_SUCCESS) << pqDB_getLastErrorMessage();
    EXPECT_EQ(pqDB_findTable("kltest_plain"), 1);
    // None of these names may be found. "kltestXplain" and "kltest_plai" would match kltest_plain
    // if '_' or '%' acted as catalog wildcards. Finding nothing must not leave the transaction
    // unusable, which the insert and commit that follow check.
    for (const char* missing : {"kltest_missing", "kltestXplain", "kltest%", "kltest_plai", "Road\"; --"})
        EXPECT_EQ(pqDB_findTable(missing), 0) << missing;
    ASSERT_EQ(insert("five"), PQLIB_SUCCESS) << pqDB_getLastErrorMessage();
    ASSERT_EQ(pqDB_endTransaction(true), PQLIB_SUCCESS) << pqDB_getLastErrorMessage();
    EXPECT_EQ(pqDB_getNumTableRows("kltest_plain"), 5);

    // A transaction open when the database is closed is not committed by the close.
    ASSERT_EQ(pqDB_beginTransaction(), PQLIB_SUCCESS);
    ASSERT_EQ(insert("lost"), PQLIB_SUCCESS);
    pqDB_disconnectDatabase();
    EXPECT_FALSE(pqDB_inTransaction());
    ASSERT_EQ(pqDB_attachDatabase(dsnName, searchPath), PQLIB_SUCCESS);
    EXPECT_EQ(pqDB_getNumTableRows("kltest_plain"), 5);
    EXPECT_EQ(pqDB_beginTransaction(), PQLIB_SUCCESS);
    EXPECT_EQ(pqDB_endTransaction(true), PQLIB_SUCCESS);
    expectSentinelIntact();
}

// A statement prepared once goes on taking new values, across commits and rollbacks; NULLs and
// quotes go in as given; an id that is not (or no longer) prepared fails, a statement the
// database refuses fails with the database's reason; disconnecting frees what was prepared.
TEST_P(PqDBEngine, PreparedStatementsRunAgainWithNewValues) {
    // One prepared id is executed with many value sets. The count is 202: one row before the
    // transaction, the rollback adding none, 199 rows for 2 to 200, the all-NULL row and the long
    // name.
    ASSERT_EQ(pqDB_processSQL("CREATE TABLE kltest_plain (Name VARCHAR(100), Number INTEGER)"), PQLIB_SUCCESS);
    int id = 0;
    ASSERT_EQ(pqDB_prepare(&id, "INSERT INTO kltest_plain (Name, Number) VALUES (?, ?)"), PQLIB_SUCCESS);
    const std::vector<int16_t> types{PQDB_SQL_VARCHAR, PQDB_SQL_INTEGER};
    ASSERT_EQ(pqDB_executePrepared(id, {"one", "1"}, types), PQLIB_SUCCESS) << pqDB_getLastErrorMessage();
    ASSERT_EQ(pqDB_beginTransaction(), PQLIB_SUCCESS);
    ASSERT_EQ(pqDB_executePrepared(id, {"rolled back", "0"}, types), PQLIB_SUCCESS);
    ASSERT_EQ(pqDB_endTransaction(false), PQLIB_SUCCESS);
    ASSERT_EQ(pqDB_beginTransaction(), PQLIB_SUCCESS);
    for (int i = 2; i <= 200; ++i)
        ASSERT_EQ(pqDB_executePrepared(id, {"it's " + std::to_string(i), std::to_string(i)}, types), PQLIB_SUCCESS)
            << i << " " << pqDB_getLastErrorMessage();
    ASSERT_EQ(pqDB_endTransaction(true), PQLIB_SUCCESS);
    // std::nullopt binds SQL NULL for both parameters, so exactly one row has a NULL Number.
    ASSERT_EQ(pqDB_executePrepared(id, {std::nullopt, std::nullopt}, types), PQLIB_SUCCESS);
    ASSERT_EQ(pqDB_executePrepared(id, {"a longer name than any before it, to see that nothing of it is cut", "999"}, types),
              PQLIB_SUCCESS);
    EXPECT_EQ(pqDB_getNumTableRows("kltest_plain"), 202);
    std::vector<MS_sqlda> rows = selectAll("SELECT Name FROM kltest_plain WHERE Number IS NULL");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].values[0].has_value());
    rows = selectAll("SELECT Name FROM kltest_plain WHERE Number = 999 OR Number = 150 ORDER BY Number");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].values[0], "it's 150");
    EXPECT_EQ(rows[1].values[0], "a longer name than any before it, to see that nothing of it is cut");
    // Closing the id frees it. A second close and any later execution fail, and the execution sets
    // an error message.
    EXPECT_EQ(pqDB_closePrepared(id), PQLIB_SUCCESS);
    EXPECT_EQ(pqDB_closePrepared(id), PQLIB_ERROR);
    EXPECT_EQ(pqDB_executePrepared(id, {"gone", "1"}, types), PQLIB_ERROR);
    EXPECT_FALSE(pqDB_getLastErrorMessage().empty());
    // A statement the database refuses: refused when it is prepared or, with drivers that prepare
    // on the first execution, then, with the database's reason.
    int bad = 0;
    // Some drivers refuse a statement on a missing table when it is prepared, others on its first
    // execution. Either way the last error message must name kltest_missing.
    if (pqDB_prepare(&bad, "INSERT INTO kltest_missing (Name) VALUES (?)") == PQLIB_SUCCESS) {
        EXPECT_NE(pqDB_executePrepared(bad, {"x"}), PQLIB_SUCCESS);
        pqDB_closePrepared(bad);
    }
    EXPECT_NE(pqDB_getLastErrorMessage().find("kltest_missing"), std::string::npos) << pqDB_getLastErrorMessage();
    EXPECT_EQ(pqDB_prepare(&bad, ""), PQLIB_ERROR);
    // Executing a statement prepared before a disconnect fails. After attaching again the count is
    // still 202, so no row was written.
    ASSERT_EQ(pqDB_prepare(&id, "INSERT INTO kltest_plain (Name) VALUES (?)"), PQLIB_SUCCESS);
    pqDB_disconnectDatabase();
    EXPECT_EQ(pqDB_executePrepared(id, {"after the close"}), PQLIB_ERROR);
    ASSERT_EQ(pqDB_attachDatabase(dsnName, searchPath), PQLIB_SUCCESS);
    EXPECT_EQ(pqDB_getNumTableRows("kltest_plain"), 202);
    expectSentinelIntact();
}

TEST_P(PqDBEngine, Cursors) {
    int a = 0, b = 0;
    // Two cursors on the same select get different ids and fetch independently. A fetch returns 0
    // with a row, returns 1 at the end and goes on returning 1.
    ASSERT_EQ(pqDB_openCursorWithID(&a, "SELECT Word FROM " + SENTINEL), PQLIB_SUCCESS);
    ASSERT_EQ(pqDB_openCursorWithID(&b, "SELECT Word FROM " + SENTINEL), PQLIB_SUCCESS);
    EXPECT_NE(a, b);
    MS_sqlda row;
    EXPECT_EQ(pqDB_fetchRowByID(&row, a), 0);
    EXPECT_EQ(pqDBUtils_getSqlColumnString(row, "WORD"), "still here");
    EXPECT_EQ(pqDB_fetchRowByID(&row, a), 1);
    EXPECT_EQ(pqDB_fetchRowByID(&row, a), 1);
    EXPECT_EQ(pqDB_fetchRowByID(&row, b), 0);
    EXPECT_EQ(pqDB_closeCursorByID(a), PQLIB_SUCCESS);
    // A closed id cannot be closed again, and fetching from it returns 1 as at the end.
    EXPECT_EQ(pqDB_closeCursorByID(a), PQLIB_ERROR);
    EXPECT_EQ(pqDB_fetchRowByID(&row, a), 1);
    // Freeing empties the descriptor, leaving no columns and no names.
    pqDB_freeSQLDADescriptor(&row);
    EXPECT_EQ(row.numColumns, 0);
    EXPECT_TRUE(row.names.empty());

    int c = -5;
    // A failed open leaves the id variable as it was (-5) and sets the last error message.
    EXPECT_NE(pqDB_openCursorWithID(&c, "SELECT * FROM kltest_missing"), PQLIB_SUCCESS);
    EXPECT_NE(pqDB_getLastErrorMessage(), "");
    EXPECT_EQ(c, -5);
    EXPECT_EQ(pqDB_openCursorWithID(&c, ""), PQLIB_ERROR);
    EXPECT_EQ(pqDB_processSQL(""), PQLIB_ERROR);
    // A NUL byte would cut the statement short where the driver reads it.
    std::string withNul = "DELETE FROM kltest_sentinel WHERE Word = 'x";
    withNul += '\0';
    // The statement with the NUL byte is refused as a whole. expectSentinelIntact at the end
    // confirms no rows were deleted.
    withNul += "' OR 1=1;";
    EXPECT_EQ(pqDB_processSQL(withNul), PQLIB_ERROR);
    // Disconnecting closes the cursors still open.
    pqDB_disconnectDatabase();
    // After the disconnect, cursor b is gone: fetching reports the end and closing it fails.
    EXPECT_EQ(pqDB_fetchRowByID(&row, b), 1);
    EXPECT_EQ(pqDB_closeCursorByID(b), PQLIB_ERROR);
    ASSERT_EQ(pqDB_attachDatabase(dsnName, searchPath), PQLIB_SUCCESS);
    expectSentinelIntact();
}

// One instance per engine in kltest::DATABASE_ENGINES, each named by its engine string.
INSTANTIATE_TEST_SUITE_P(Engines, PqDBEngine, ::testing::ValuesIn(kltest::DATABASE_ENGINES),
                         [](const auto& info) { return info.param; });

// ---- Without an engine ---------------------------------------------------------------------

class PqDBAttach : public ::testing::Test {
protected:
    // These tests need no engine. SetUp disconnects anything left attached and records messages,
    // answering CANCEL to any warning that asks.
    void SetUp() override {
        hostUi_reset();
        pqDB_disconnectDatabase();
        startRecording(PQDB_ANSWER_CANCEL);
    }
    void TearDown() override {
        pqDB_disconnectDatabase();
        pqDB_setMessageFunction(nullptr);
        hostUi_reset();
    }
    TempDir dir;
};

// With nothing attached, statements fail, row counts are -1, lookups return 0 and dropTable says
// no database is attached. An empty database name gives exactly one Error message.
TEST_F(PqDBAttach, NotConnected) {
    std::string error;
    EXPECT_EQ(pqDB_processSQL("SELECT 1"), PQLIB_ERROR);
    EXPECT_EQ(pqDB_getNumTableRows("x"), -1);
    EXPECT_EQ(pqDB_findTable("x"), 0);
    EXPECT_FALSE(pqDB_isDBActive());
    EXPECT_FALSE(pqDB_isReadable());
    EXPECT_EQ(pqDB_dropTable("x", &error), PQLIB_ERROR);
    EXPECT_EQ(error, "Error:  Couldn't drop table 'x'\n\nNo database is attached.");
    EXPECT_EQ(pqDB_attachDatabase("", "/"), PQLIB_ERROR);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text, "ERROR: Couldn't attach to database - no database name has been defined.");
    EXPECT_EQ(g_shown[0].kind, PQDB_MessageKind::Error);
}

// The DSN names a driver that is not installed. The attach fails with one message that starts with
// a fixed prefix and carries the driver manager's text, which includes the driver name.
TEST_F(PqDBAttach, ADriverThatCannotConnectIsReportedWithTheDriverManagersMessage) {
    writeFile(dir.file("broken.dsn"), "[ODBC]\nDRIVER=No Such Driver\n");
    EXPECT_EQ(pqDB_attachDatabase("broken", dir.path.string()), PQLIB_ERROR);
    EXPECT_FALSE(pqDB_isConnected());
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text.rfind("ERROR: Couldn't attach to database:\n' broken'.\n\nThe database server "
                                    "returned the following error message:\n\n",
                                    0),
              0u)
        << g_shown[0].text;
    EXPECT_NE(g_shown[0].text.find("No Such Driver"), std::string::npos);

    // A data source name cannot carry connect-string attributes of its own.
    g_shown.clear();
    // ';', '{' and '}' structure an ODBC connect string, so a name that holds any of them is
    // refused before any connection is tried.
    EXPECT_EQ(pqDB_attachDatabase("x;DRIVER=SQLite3;Database=/tmp/evil.db", ""), PQLIB_ERROR);
    EXPECT_FALSE(pqDB_isConnected());
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text, "ERROR: Couldn't attach to database:\n' x;DRIVER=SQLite3;Database=/tmp/evil.db'."
                               "\n\nA database name may not contain ';', '{' or '}'.");
}

// The search path is a ';'-separated list; the first folder lacks the DSN and the second holds it.
// The DSN's relative Database=data/roads.db is resolved against the DSN's own folder, not the
// current folder, as the two file checks show.
TEST_F(PqDBAttach, AnSQLiteDatabaseNamedRelativeToItsFileDsnIsTheFileBesideIt) {
    // A DSN and its database kept together in one folder, reached from anywhere.
    fs::create_directories(dir.file("standards/data"));
    writeFile(dir.file("standards/Roads DB.dsn"), "[ODBC]\nDRIVER=SQLite3\nDatabase=data/roads.db\n");
    ASSERT_EQ(pqDB_attachDatabase("Roads DB", dir.file("elsewhere") + ";" + dir.file("standards")), PQLIB_SUCCESS)
        << (g_shown.empty() ? "" : g_shown.back().text);
    ASSERT_EQ(pqDB_processSQL("CREATE TABLE kltest_beside (a INTEGER);"), PQLIB_SUCCESS);
    pqDB_disconnectDatabase();
    EXPECT_TRUE(fs::exists(dir.file("standards/data/roads.db")));
    EXPECT_FALSE(fs::exists("data/roads.db"));
    // A search folder given relative to the current folder finds the same DSN.
    ASSERT_EQ(pqDB_attachDatabase("Roads DB", fs::relative(dir.file("standards")).string()), PQLIB_SUCCESS)
        << (g_shown.empty() ? "" : g_shown.back().text);
    EXPECT_EQ(pqDB_findTable("kltest_beside"), 1);
    pqDB_disconnectDatabase();

    // An absolute name is used as it stands.
    writeFile(dir.file("standards/abs.dsn"), "[ODBC]\nDRIVER=SQLite3\nDatabase=" + dir.file("abs.db") + "\n");
    ASSERT_EQ(pqDB_attachDatabase("abs", dir.file("standards")), PQLIB_SUCCESS);
    // For an absolute database path no ";Database=" attribute is added to the connect string.
    EXPECT_EQ(pqDB_getConnectString().find(";Database="), std::string::npos) << pqDB_getConnectString();
    ASSERT_EQ(pqDB_processSQL("CREATE TABLE kltest_abs (a INTEGER);"), PQLIB_SUCCESS);
    pqDB_disconnectDatabase();
    EXPECT_TRUE(fs::exists(dir.file("abs.db")));
}

// Both DSNs name drivers that are absent here. Answering CANCEL stops the attach after one
// WarningCancel message. Answering OK goes on to connect, which the missing driver refuses, giving
// a second message that is the attach error. Both warning texts name the driver listed in ace.dsn.
TEST_F(PqDBAttach, AccessDriversThatAreNotInstalledWarnAndCancelStops) {
    writeFile(dir.file("ace.dsn"), "[ODBC]\nDRIVER=Microsoft Access Driver (*.mdb, *.accdb)\nDBQ=/x.accdb\n");
    writeFile(dir.file("jet.dsn"), "[ODBC]\nDRIVER=Microsoft Access Driver (*.mdb)\nDBQ=/x.mdb\n");
    struct Case {
        const char* name;
        const char* begins;
    } cases[] = {
        {"ace", "WARNING: This File DSN has been configured to use the new Access 2007+ ACE ODBC drivers, "
                "however the ACE drivers are not installed on this computer."},
        {"jet", "WARNING: This File DSN has been configured to use the older 32-bit only Access JET ODBC "
                "drivers, however MicroStation Connect Edition requires use of the newer 64-bit ACE ODBC "
                "drivers."},
    };
    for (const Case& c : cases) {
        startRecording(PQDB_ANSWER_CANCEL);
        EXPECT_EQ(pqDB_attachDatabase(c.name, dir.path.string()), PQLIB_ERROR);
        EXPECT_FALSE(pqDB_isConnected());
        ASSERT_EQ(g_shown.size(), 1u) << c.name;
        EXPECT_EQ(g_shown[0].kind, PQDB_MessageKind::WarningCancel);
        EXPECT_EQ(g_shown[0].text.rfind(c.begins, 0), 0u) << g_shown[0].text;
        EXPECT_NE(g_shown[0].text.find("Microsoft Access Driver (*.mdb, *.accdb)"), std::string::npos);

        // OK goes on to connect, which the missing driver then refuses.
        startRecording(PQDB_ANSWER_OK);
        EXPECT_EQ(pqDB_attachDatabase(c.name, dir.path.string()), PQLIB_ERROR);
        EXPECT_FALSE(pqDB_isConnected());
        ASSERT_EQ(g_shown.size(), 2u);
        EXPECT_EQ(g_shown[1].text.rfind(std::string("ERROR: Couldn't attach to database:\n' ") + c.name + "'.", 0), 0u);
    }
}

TEST_F(PqDBAttach, MessagesGoToTheHostBoxesUntilTheApplicationHandsInItsOwn) {
    // Without a message function installed, pqDB sends the warning to the host UI. Its history
    // records the kind, the message id and the text.
    pqDB_setMessageFunction(nullptr);
    EXPECT_EQ(pqDB_attachDatabase("Rivers", dir.path.string()), PQLIB_ERROR);
    ASSERT_EQ(hostUi_history().size(), 1u);
    EXPECT_EQ(hostUi_history()[0].kind, HostUiKind::Warning);
    EXPECT_EQ(hostUi_history()[0].id, "pqDB.fileDsnNotFound");
    EXPECT_EQ(hostUi_history()[0].text.rfind("WARNING: The requested File DSN: \n 'Rivers'", 0), 0u);
}
