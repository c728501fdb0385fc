// Attaching through the machine's own ODBC registration: data sources by name, and File DSNs of
// the Access drivers where those drivers are registered.  The registration is this test's own:
// ODBCSYSINI points the driver manager at a folder whose odbcinst.ini registers both Access
// driver names as the SQLite driver (so the checks and the DSN rewrite run through to a real
// connection) and whose odbc.ini names one data source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/hostUi.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqDBFileDsn.h"
#include "pqlib/pqDBUtils.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace fs = std::filesystem;
using kltest::TempDir;
using kltest::readFile;
using kltest::writeFile;

namespace {

std::vector<std::string> g_texts;
std::vector<PQDB_MessageKind> g_kinds;
int g_answer = PQDB_ANSWER_OK;

int recordMessage(const std::string&, const std::string& text, PQDB_MessageKind kind) {
    g_texts.push_back(text);
    g_kinds.push_back(kind);
    return g_answer;
}

class PqDBAccessDsn : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registry = new TempDir;
        writeFile(registry->file("odbcinst.ini"),
                  "[Microsoft Access Driver (*.mdb, *.accdb)]\nDriver=libsqlite3odbc.so\n\n"
                  "[Microsoft Access Driver (*.mdb)]\nDriver=libsqlite3odbc.so\n");
        writeFile(registry->file("odbcinst.ini"),
                  kltest::readFile(registry->file("odbcinst.ini")) +
                      "\n[SQLite3]\nDriver=libsqlite3odbc.so\n");
        writeFile(registry->file("odbc.ini"), "[Road Standards]\nDriver=SQLite3\nDatabase=" +
                                                  registry->file("standards.db") + "\n");
        setenv("ODBCSYSINI", registry->path.c_str(), 1);
    }
    static void TearDownTestSuite() {
        pqDB_disconnectDatabase();
        unsetenv("ODBCSYSINI");
        delete registry;
        registry = nullptr;
    }
    void SetUp() override {
        hostUi_reset();
        g_texts.clear();
        g_kinds.clear();
        pqDB_setMessageFunction(recordMessage);
    }
    void TearDown() override {
        pqDB_disconnectDatabase();
        pqDB_setMessageFunction(nullptr);
        hostUi_reset();
    }
    static TempDir* registry;
    TempDir dir;
};
TempDir* PqDBAccessDsn::registry = nullptr;

// The SQLite driver keeps what it reads of odbc.ini for a named data source and never frees it.
// That memory is the driver's, so the leak checker looks away while it connects.
int attachByName(const std::string& name) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    const int status = pqDB_attachDatabase(name, "");
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    return status;
}

}  // namespace

TEST_F(PqDBAccessDsn, AMissingDatabaseFileAsksBeforeConnecting) {
    const std::string dsn = dir.file("Roads.dsn");
    const std::string dbq = dir.file("Roads.accdb");
    writeFile(dsn, "[ODBC]\nDRIVER=Microsoft Access Driver (*.mdb, *.accdb)\nDBQ=" + dbq +
                       "\nDatabase=" + dir.file("roads.db") + "\n");
    const std::string question = "WARNING: The active FileDSN located at:\n '" + dsn +
                                 "'\n\npoints to a database that could not be found:\n '" + dbq +
                                 "'\n\nTry to connect anyway?";
    g_answer = PQDB_ANSWER_CANCEL;
    EXPECT_EQ(pqDB_attachDatabase("roads", dir.path.string()), PQLIB_ERROR);
    EXPECT_FALSE(pqDB_isConnected());
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_EQ(g_texts[0], question);

    g_answer = PQDB_ANSWER_OK;
    ASSERT_EQ(pqDB_attachDatabase("roads", dir.path.string()), PQLIB_SUCCESS) << g_texts.back();
    ASSERT_EQ(g_texts.size(), 2u);
    EXPECT_EQ(g_texts[1], question);
    EXPECT_EQ(pqDB_getDatabaseDriverName(), "Microsoft Access Driver (*.mdb, *.accdb)");

    // The Access family's long text type goes to the engine.
    MS_sqlda columns;
    pqDBUtils_appendSqlColumn(&columns, "Notes", PQDB_SQL_VARCHAR, 300, 0, true);
    std::string error;
    ASSERT_EQ(pqDB_createTableFromSqlData("Table_Notes", columns, &error), PQLIB_SUCCESS) << error;
    int id = 0;
    ASSERT_EQ(pqDB_openCursorWithID(&id, "SELECT type FROM pragma_table_info('Table_Notes')"), PQLIB_SUCCESS);
    MS_sqlda row;
    ASSERT_EQ(pqDB_fetchRowByID(&row, id), 0);
    EXPECT_EQ(row.values[0], "MEMO");
    pqDB_closeCursorByID(id);

    // With the database file in place nothing is asked.
    writeFile(dbq, "");
    ASSERT_EQ(pqDB_attachDatabase("roads", dir.path.string()), PQLIB_SUCCESS);
    EXPECT_EQ(g_texts.size(), 2u);
}

TEST_F(PqDBAccessDsn, AnOlderDriverDsnIsRewrittenWhenTheUserAgrees) {
    const std::string dsn = dir.file("Roads.dsn");
    const std::string original = "[ODBC]\nDRIVER=Microsoft Access Driver (*.mdb)\nDatabase=" +
                                 dir.file("roads.db") + "\n";
    writeFile(dsn, original);
    const std::string question =
        "WARNING: This File DSN has been configured to use the older 32-bit only Access JET ODBC "
        "drivers, however MicroStation Connect Edition requires use of the newer 64-bit ACE ODBC "
        "drivers.\n\nDo you want Kestraline to automatically create a new File DSN to attach to this "
        "database?";

    g_answer = PQDB_ANSWER_CANCEL;
    EXPECT_EQ(pqDB_attachDatabase("Roads", dir.path.string()), PQLIB_ERROR);
    EXPECT_FALSE(pqDB_isConnected());
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_EQ(g_texts[0], question);
    EXPECT_EQ(g_kinds[0], PQDB_MessageKind::QuestionCancel);
    EXPECT_FALSE(fs::exists(dir.file("Roads (ACE).dsn")));

    // OK: the proposed copy is confirmed (nobody answers the picker, so its default is taken).
    g_answer = PQDB_ANSWER_OK;
    ASSERT_EQ(pqDB_attachDatabase("Roads", dir.path.string()), PQLIB_SUCCESS);
    const std::string rewritten = dir.file("Roads (ACE).dsn");
    EXPECT_EQ(pqDB_getActiveFileDSNPath(), rewritten);
    EXPECT_EQ(pqDB_getConnectString(), "FileDSN=" + rewritten);
    EXPECT_EQ(readFile(rewritten), "[ODBC]\nDRIVER=Microsoft Access Driver (*.mdb, *.accdb)\nDatabase=" +
                                       dir.file("roads.db") + "\n");
    EXPECT_EQ(readFile(dsn), original);
    std::string active;
    ASSERT_EQ(pqDB_getActiveDatabase(&active), PQLIB_SUCCESS);
    EXPECT_EQ(active, "Roads (ACE)");

    // A cancelled picker stops the attach.
    pqDB_disconnectDatabase();
    fs::remove(rewritten);
    hostUi_setResponder(HostUiResponder::Scripted);
    const std::string answers = dir.file("answers.txt");
    writeFile(answers, "pqDB.rewriteFileDSN => [Cancel]\n");
    std::string loadError;
    if (hostUi_loadAnswers(answers, &loadError) == HOST_SUCCESS) {
        EXPECT_EQ(pqDB_attachDatabase("Roads", dir.path.string()), PQLIB_ERROR) << loadError;
        EXPECT_FALSE(pqDB_isConnected());
        EXPECT_FALSE(fs::exists(rewritten));
    } else {
        ADD_FAILURE() << loadError;
    }
}

TEST_F(PqDBAccessDsn, ADataSourceByName) {
    ASSERT_EQ(attachByName("Road Standards"), PQLIB_SUCCESS)
        << (g_texts.empty() ? "" : g_texts.back());
    EXPECT_TRUE(g_texts.empty());
    EXPECT_EQ(pqDB_getConnectString(), "DSN=Road Standards");
    EXPECT_EQ(pqDB_getActiveFileDSNPath(), "");
    EXPECT_EQ(pqDB_getDatabaseDriverName(), "SQLite3");
    std::string active;
    ASSERT_EQ(pqDB_getActiveDatabase(&active), PQLIB_SUCCESS);
    EXPECT_EQ(active, "Road Standards");
    ASSERT_EQ(pqDB_processSQL("CREATE TABLE IF NOT EXISTS Probe (A INTEGER)"), PQLIB_SUCCESS);
    EXPECT_EQ(pqDB_getNumTableRows("Probe"), 0);

    // An unknown name fails with the driver manager's reason and leaves nothing attached.
    EXPECT_EQ(attachByName("Rivers"), PQLIB_ERROR);
    EXPECT_FALSE(pqDB_isConnected());
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_EQ(g_texts[0].rfind("ERROR: Couldn't attach to database:\n' Rivers'.\n\nThe database server "
                               "returned the following error message:\n\n",
                               0),
              0u)
        << g_texts[0];
}
