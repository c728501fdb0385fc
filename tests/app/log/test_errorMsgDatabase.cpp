// Batch messages kept in the message table of a feature-table database, on SQLite always and on
// the PostgreSQL cluster named by KL_TEST_PG_FILEDSN (scripts/pg-test-cluster) when it is set.
//
// The table's name is fixed, and other test executables share the PostgreSQL cluster, so the
// PostgreSQL runs work in a schema of their own (named after the process), set as the
// connection's search path and dropped with everything in it afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/ground/mainSettings.h"
#include "app/ground/mainUtility.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/errorMsgDatabase.h"
#include "app/log/mainMode.h"
#include "host/hostApp.h"
#include "host/hostCfg.h"
#include "host/hostUi.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqDBUtils.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

// TABLE is the bare name given to pqDB_findTable and pqDB_describeTable. QUOTED_TABLE goes into
// raw SQL so that the mixed-case name is kept as written, because PostgreSQL folds unquoted
// identifiers to lower case.
const std::string TABLE = "Log_BatchReport";
const std::string QUOTED_TABLE = "\"Log_BatchReport\"";
// A table that hostile message texts must leave alone.
const std::string SENTINEL = "kltest_sentinel";
// This is how a log line begins when the message table can't be created or filled. The engine's
// own reason follows the prefix and differs between SQLite and PostgreSQL, so tests match only
// this prefix.
const std::string FAILURE_PREFIX =
    "BSIERROR: Couldn't create batch report log table 'Log_BatchReport'  The database server "
    "returned the following error message:  ";

// Matches a date-and-time stamp. withoutTimes swaps each match for "T", so a log line "<stamp>>
// done" becomes "T> done" and can be compared exactly.
const std::regex TIME_STAMP(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");

std::string withoutTimes(const std::string& text) { return std::regex_replace(text, TIME_STAMP, "T"); }

// Cuts at each '\n' and drops any text after the last one. A log whose every line ends in '\n'
// gives one entry per line, and empty text gives an empty vector.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// One message-table row as storedRows reads it back. The date stays text because the column is
// VARCHAR.
struct StoredRow {
    int number = 0;
    std::string user, date, text;
};

// Installed as the database message hook for the whole fixture. It accepts every message the
// database layer raises and records nothing.
int recordNothing(const std::string&, const std::string&, PQDB_MessageKind) { return PQDB_ANSWER_OK; }

// Parameterised by engine name, "SQLite" or "PostgreSQL". Every test starts connected, with no
// message table, a sentinel table holding one row, and a batch session after a database login.
class ErrorMsgDatabase : public ::testing::TestWithParam<std::string> {
protected:
    // Configuration, UI and log state are reset, and the log folder is pointed into the temporary
    // directory, before anything can log. The global login and session are saved so that TearDown
    // can put them back.
    void SetUp() override {
        hostCfg_reset();
        hostUi_reset();
        comLog_reset();
        errorMsg_closeLog();
        hostCfg_define("KESTRALINE_LOG_FILE_DIR", dir.path.string() + "/Logs/", HOSTCFG_LEVEL_USER);
        savedLogin = gSettings.login;
        savedSession = gSettings.session;
        pqDB_setMessageFunction(recordNothing);

        // SQLite gets a File DSN written into the temporary directory, naming a fresh database
        // file. PostgreSQL uses the cluster's DSN file plus a schema named after the process.
        if (GetParam() == "PostgreSQL") {
            const char* dsn = std::getenv("KL_TEST_PG_FILEDSN");
            if (!dsn || !*dsn)
                GTEST_SKIP() << "KL_TEST_PG_FILEDSN is not set, so the PostgreSQL runs are skipped "
                                "(make test starts a cluster and sets it; see scripts/pg-test-cluster)";
            dsnPath = dsn;
            schema = "kltest_errormsg_" + std::to_string(getpid());
        } else {
            dsnPath = dir.file("kestraline-test.dsn");
            kltest::writeFile(dsnPath, "[ODBC]\nDRIVER=SQLite3\nDatabase=" + dir.file("test.db") + "\n");
        }
        attach();
        // The schema is dropped first in case an earlier process with the same id left it behind.
        // It is then created and made the search path, so the fixed table name and the sentinel
        // both resolve inside it.
        if (!schema.empty()) {
            ASSERT_EQ(pqDB_processSQL("DROP SCHEMA IF EXISTS " + schema + " CASCADE;"), PQLIB_SUCCESS);
            ASSERT_EQ(pqDB_processSQL("CREATE SCHEMA " + schema + ";"), PQLIB_SUCCESS)
                << pqDB_getLastErrorMessage();
            useSchema();
        }
        // Any message table found later was therefore created by the code under test.
        ASSERT_FALSE(pqDB_findTable(TABLE));
        ASSERT_EQ(pqDB_processSQL("CREATE TABLE " + SENTINEL + " (Word VARCHAR(50));"), PQLIB_SUCCESS);
        ASSERT_EQ(pqDB_processSQL("INSERT INTO " + SENTINEL + " (Word) VALUES ('still here');"), PQLIB_SUCCESS);

        // A batch session after a database login.
        mainMode_setGraphics(false);
        // A database login type, a logged-in session and graphics off are the conditions under
        // which messages go to the table; NothingIsStoredWithoutADatabaseLoginOrConnection removes
        // them one at a time. The user name holds a quote, so the User_Name value must be quoted
        // or bound correctly.
        gSettings.login.Type = MAINSETTINGS_LOGIN_DATABASE;
        pqString_copyNA(gSettings.login.User, "j.o'neil", sizeof gSettings.login.User);
        gSettings.session.bLoggedIn = 1;
    }

    void TearDown() override {
        // Reconnects if a test left the connection closed, so the cleanup can still run. On
        // PostgreSQL, dropping the schema takes both tables with it; on SQLite they are dropped by
        // name.
        if (!pqDB_isConnected() && !dsnPath.empty()) attach();
        if (pqDB_isConnected()) {
            if (!schema.empty()) {
                pqDB_processSQL("DROP SCHEMA IF EXISTS " + schema + " CASCADE;");
            } else {
                pqDB_processSQL("DROP TABLE IF EXISTS " + QUOTED_TABLE + ";");
                pqDB_processSQL("DROP TABLE IF EXISTS " + SENTINEL + ";");
            }
        }
        pqDB_disconnectDatabase();
        pqDB_setMessageFunction(nullptr);
        errorMsg_closeLog();
        mainMode_setGraphics(true);
        gSettings.login = savedLogin;
        gSettings.session = savedSession;
        hostUi_reset();
        hostCfg_reset();
    }

    // The DSN file's stem is the data source name and its folder is the search path:
    // ".../kestraline-test.dsn" attaches "kestraline-test" from "...". The PostgreSQL search path
    // is a per-connection setting, so it is set again after every attach.
    void attach() {
        const fs::path path(dsnPath);
        ASSERT_EQ(pqDB_attachDatabase(path.stem().string(), path.parent_path().string()), PQLIB_SUCCESS);
        if (!schema.empty()) useSchema();
    }

    void useSchema() {
        ASSERT_EQ(pqDB_processSQL("SET search_path TO " + schema + ";"), PQLIB_SUCCESS)
            << pqDB_getLastErrorMessage();
    }

    // The connection refuses every change from now on.
    void makeReadOnly() {
        // Both settings belong only to this connection, which is why tests reconnect to lift them.
        const std::string statement = GetParam() == "PostgreSQL"
                                          ? "SET default_transaction_read_only = on;"
                                          : "PRAGMA query_only = 1;";
        ASSERT_EQ(pqDB_processSQL(statement), PQLIB_SUCCESS) << pqDB_getLastErrorMessage();
    }

    // Reads every row in Report_Number order through a numbered cursor, fetching until the fetch
    // stops returning 0. It uses EXPECT because gtest's ASSERT macros only work in functions that
    // return void.
    std::vector<StoredRow> storedRows() {
        std::vector<StoredRow> rows;
        int id = 0;
        EXPECT_EQ(pqDB_openCursorWithID(&id, "SELECT Report_Number, User_Name, Action_Date, Description FROM " +
                                                 QUOTED_TABLE + " ORDER BY Report_Number;"),
                  PQLIB_SUCCESS)
            << pqDB_getLastErrorMessage();
        MS_sqlda row;
        while (pqDB_fetchRowByID(&row, id) == 0)
            rows.push_back({pqDBUtils_getSqlColumnInt(row, "Report_Number"),
                            pqDBUtils_getSqlColumnString(row, "User_Name"),
                            pqDBUtils_getSqlColumnString(row, "Action_Date"),
                            pqDBUtils_getSqlColumnString(row, "Description")});
        pqDB_closeCursorByID(id);
        return rows;
    }

    std::string errorLogPath() { return dir.path.string() + "/Logs/Error Messages.log"; }
    // Returns empty text before the first message creates the file, so callers can take a "before"
    // length safely.
    std::string errorLog() {
        return fs::exists(errorLogPath()) ? kltest::readFile(errorLogPath()) : std::string();
    }

    kltest::TempDir dir;
    std::string dsnPath, schema;
    DICTIONARY_SETTINGS_LOGIN savedLogin{};
    DICTIONARY_SESSION savedSession{};
};

TEST_P(ErrorMsgDatabase, BatchMessagesAreStoredExactlyWithIncreasingNumbers) {
    // Quotes, backslashes, SQL fragments, format and placeholder markers, and non-ASCII text must
    // all survive byte for byte. Each '\n' and '\r' becomes a space, so "\r\n" turns into two
    // spaces.
    const std::vector<std::pair<std::string, std::string>> messages = {
        // as given, as stored (and logged)
        {"ERROR: Couldn't read 'C:\\Projects\\O'Brien.dgn'", "ERROR: Couldn't read 'C:\\Projects\\O'Brien.dgn'"},
        {"x'); DROP TABLE kltest_sentinel; --", "x'); DROP TABLE kltest_sentinel; --"},
        {"first line\nsecond line\r\nthird", "first line second line  third"},
        {"SELECT * FROM \"Log_BatchReport\" WHERE 1=1 OR '' = ''", "SELECT * FROM \"Log_BatchReport\" WHERE 1=1 OR '' = ''"},
        {"%s %d ? $1 :name \\' \\\\ ;;", "%s %d ? $1 :name \\' \\\\ ;;"},
        {"Straße – Zürich ✓ 𝄞", "Straße – Zürich ✓ 𝄞"},
    };
    for (const auto& [given, stored] : messages)
        EXPECT_EQ(errorMsg_logMessage(given, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true), ERRORMSG_RESULT_OK);

    ASSERT_TRUE(pqDB_findTable(TABLE));
    const std::vector<StoredRow> rows = storedRows();
    const std::vector<std::string> lines = linesOf(errorLog());
    ASSERT_EQ(rows.size(), messages.size());
    ASSERT_EQ(lines.size(), messages.size());
    // Rows are numbered 1, 2, 3... in logging order. Each row's date must equal the stamp at the
    // start of its own log line.
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].number, static_cast<int>(i + 1));
        EXPECT_EQ(rows[i].user, "j.o'neil");
        EXPECT_EQ(rows[i].text, messages[i].second);
        // The row carries the same time as the message's line.
        EXPECT_TRUE(std::regex_match(rows[i].date, TIME_STAMP)) << rows[i].date;
        EXPECT_EQ(lines[i], rows[i].date + "> " + messages[i].second);
    }
    // The text that looked like a DROP TABLE statement was stored as data, so the sentinel keeps
    // its single row.
    EXPECT_EQ(pqDB_getNumTableRows(SENTINEL), 1);

    // The next run (a new connection) goes on numbering after the rows already there.
    pqDB_disconnectDatabase();
    // On the new connection the next row is number 7 (six earlier rows plus one), so numbering
    // carries on from the stored rows.
    attach();
    errorMsg_logInfo("next run");
    const std::vector<StoredRow> after = storedRows();
    ASSERT_EQ(after.size(), messages.size() + 1);
    EXPECT_EQ(after.back().number, static_cast<int>(messages.size() + 1));
    EXPECT_EQ(after.back().text, "next run");
}

// The statement texts are checked word for word. Then the layout created by the first message is
// read back from the engine.
TEST_P(ErrorMsgDatabase, TheTableIsCreatedWithItsOwnLayout) {
    EXPECT_EQ(errorMsgDatabase_createStatement(),
              "CREATE TABLE \"Log_BatchReport\" (Report_Number INTEGER, User_Name VARCHAR(255), "
              "Action_Date VARCHAR(255), Description VARCHAR(255));");
    EXPECT_EQ(errorMsgDatabase_insertStatement(),
              "INSERT INTO \"Log_BatchReport\" (Report_Number, User_Name, Action_Date, Description) "
              "VALUES (?, ?, ?, ?);");
    errorMsg_logInfo("creates the table");
    MS_sqlda columns;
    std::string error;
    ASSERT_EQ(pqDB_describeTable(TABLE, &columns, &error), PQLIB_SUCCESS) << error;
    ASSERT_EQ(columns.numColumns, 4);
    const char* names[] = {"REPORT_NUMBER", "USER_NAME", "ACTION_DATE", "DESCRIPTION"};
    // Compared in upper case because engines report unquoted column names in different cases;
    // PostgreSQL, for one, gives lower case.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pqString_toUpper(columns.names[i]), names[i]);
    EXPECT_EQ(columns.types[0], PQDB_SQL_INTEGER);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(columns.types[i], PQDB_SQL_VARCHAR) << columns.names[i];
        EXPECT_EQ(columns.lengths[i], 255) << columns.names[i];
    }
}

TEST_P(ErrorMsgDatabase, LongTextsAreCutToTheColumnOnACharacterBoundary) {
    const std::string exact(255, 'a');
    const std::string accented = std::string(254, 'b') + "éxyz";  // 258 characters, 259 bytes
    const std::string wide = std::string(253, 'c') + "€€€";       // 256 characters
    errorMsg_logInfo(exact);
    errorMsg_logInfo(accented);
    errorMsg_logInfo(wide);

    const std::vector<StoredRow> rows = storedRows();
    ASSERT_EQ(rows.size(), 3u) << withoutTimes(errorLog());
    EXPECT_EQ(rows[0].text, exact);
    // The result is 254 'b' plus "é", which is 255 characters but 256 bytes, so the limit counts
    // characters, not bytes.
    EXPECT_EQ(rows[1].text, std::string(254, 'b') + "é");
    // The result is 253 'c' plus two "€", 255 characters in all. The third three-byte sign is
    // dropped whole, never split.
    EXPECT_EQ(rows[2].text, std::string(253, 'c') + "€€");
    // The log keeps every message whole, and no failure.
    EXPECT_EQ(withoutTimes(errorLog()), "T> " + exact + "\nT> " + accented + "\nT> " + wide + "\n");
}

// Each case takes away one condition for storing. The table must never appear. The message must
// still be added to the log, except in graphics mode, where the log gains nothing.
TEST_P(ErrorMsgDatabase, NothingIsStoredWithoutADatabaseLoginOrConnection) {
    struct Case {
        const char* what;
        bool graphics;
        int32_t loginType;
        uint8_t loggedIn;
        bool connected;
    };
    const Case cases[] = {
        {"discipline login", false, MAINSETTINGS_LOGIN_DISCIPLINE, 1, true},
        {"nobody logged in", false, MAINSETTINGS_LOGIN_DATABASE, 0, true},
        {"graphics mode", true, MAINSETTINGS_LOGIN_DATABASE, 1, true},
        {"database login, no connection", false, MAINSETTINGS_LOGIN_DATABASE, 1, false},
    };
    hostUi_setResponder(HostUiResponder::None);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mainMode_setGraphics(c.graphics);
        gSettings.login.Type = c.loginType;
        gSettings.session.bLoggedIn = c.loggedIn;
        // The connection is closed only around the call. It is reopened straight after so that
        // pqDB_findTable can look for the table.
        if (!c.connected) pqDB_disconnectDatabase();
        const std::string before = errorLog();
        errorMsg_logInfo(std::string("told during ") + c.what);
        if (!c.connected) attach();
        EXPECT_FALSE(pqDB_findTable(TABLE));
        // Only the text this call appended is compared, found from the log length taken just
        // before it.
        const std::string added = withoutTimes(errorLog().substr(before.size()));
        EXPECT_EQ(added, c.graphics ? "" : std::string("T> told during ") + c.what + "\n");
    }
}

TEST_P(ErrorMsgDatabase, AFailingTableIsReportedInTheLogOnceAndTheMessageKept) {
    struct Case {
        const char* what;
        std::string setUp;  // SQL run before the messages
        bool readOnly;
    };
    // The two cases break the table in different ways, yet both must give the same failure prefix.
    const Case cases[] = {
        {"a table of that name with other columns",
         "CREATE TABLE " + QUOTED_TABLE + " (Other_Column INTEGER NOT NULL);", false},
        {"a read-only database", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.setUp.empty()) {
            ASSERT_EQ(pqDB_processSQL(c.setUp), PQLIB_SUCCESS) << pqDB_getLastErrorMessage();
        }
        if (c.readOnly) makeReadOnly();
        const std::string before = errorLog();
        errorMsg_logMessage("Design file\nnot found", ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
        errorMsg_logInfo("second message");

        const std::vector<std::string> lines = linesOf(withoutTimes(errorLog().substr(before.size())));
        // Each message line, with its newline turned into a space, is followed by exactly one
        // failure line, so two messages give four lines.
        ASSERT_EQ(lines.size(), 4u) << withoutTimes(errorLog());
        EXPECT_EQ(lines[0], "T> Design file not found");
        EXPECT_EQ(lines[2], "T> second message");
        for (size_t i : {1u, 3u}) {
            // rfind with position 0 tests only whether the line starts with the prefix. The length
            // check demands text beyond "T> " plus the prefix, so the engine's reason must be
            // there.
            ASSERT_EQ(lines[i].rfind("T> " + FAILURE_PREFIX, 0), 0u) << lines[i];
            EXPECT_GT(lines[i].size(), FAILURE_PREFIX.size() + 3) << "the database's own reason is missing";
        }
        // Start the next case afresh.
        pqDB_disconnectDatabase();
        attach();
        pqDB_processSQL("DROP TABLE IF EXISTS " + QUOTED_TABLE + ";");
    }
    EXPECT_EQ(pqDB_getNumTableRows(SENTINEL), 1);
}

// A critical error after a failed statement carries the database's own reason, in the log and
// in the message table alike, and ends the process.
TEST_P(ErrorMsgDatabase, CriticalErrorAfterAFailedStatementCarriesTheDatabaseReason) {
    // The failing statement leaves its reason as the last error message, which the critical error
    // must pick up.
    ASSERT_NE(pqDB_processSQL("SELECT Nothing FROM kltest_no_such_table;"), PQLIB_SUCCESS);
    const std::string reason = pqDB_getLastErrorMessage();
    ASSERT_FALSE(reason.empty());
    int status = -1;
    // Here the critical error leaves by throwing HostProcessExit. Catching it lets the test check
    // exit status 1 and then inspect the log and the table.
    try {
        mainUtility_criticalError("Couldn't read the feature tables");
    } catch (const HostProcessExit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 1);
    // Line breaks in the reason become spaces, just as they do in logged messages.
    std::string oneLine = reason;
    for (char& c : oneLine)
        if (c == '\n' || c == '\r') c = ' ';
    const std::string expected =
        "Couldn't read the feature tables  The database server returned the following error message:  " + oneLine;
    const std::vector<std::string> lines = linesOf(withoutTimes(errorLog()));
    ASSERT_EQ(lines.size(), 1u) << errorLog();
    EXPECT_EQ(lines[0], "T> " + expected);
    const std::vector<StoredRow> rows = storedRows();
    ASSERT_EQ(rows.size(), 1u);
    // The row holds the same text after the column cut, because the reason can push it past 255
    // characters.
    EXPECT_EQ(rows[0].text, errorMsgDatabase_columnValue(expected));
}

TEST(ErrorMsgDatabaseValue, TextsAreCutAfter255Characters) {
    // For example, 254 'x' plus "日本語" keeps only "日", the 255th character. In the last case, the
    // 256th character is a lone UTF-8 lead byte; it lies beyond the limit and is dropped with
    // nothing else lost.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"short", "short"},
        {std::string(255, 'x'), std::string(255, 'x')},
        {std::string(256, 'x'), std::string(255, 'x')},
        {std::string(254, 'x') + "日本語", std::string(254, 'x') + "日"},
        {std::string(254, 'x') + "𝄞𝄞", std::string(254, 'x') + "𝄞"},
        {std::string(200, 'x') + std::string(55, 'y') + "\xC3", std::string(200, 'x') + std::string(55, 'y')},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(errorMsgDatabase_columnValue(text), expected);
}

// The lambda makes each engine's name the suffix of the test name, as in ".../SQLite".
INSTANTIATE_TEST_SUITE_P(Engines, ErrorMsgDatabase, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
