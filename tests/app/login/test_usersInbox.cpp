// A database login's own steps: the version table brought up to date (never marked down), a
// database that refuses it reported read-only, the Inbox question worded for one and for several
// messages, reading the messages marking them read, and a database login without a name asking
// to make a data source.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "app/featuretables/db/ftmDBDiscipline.h"
#include "app/featuretables/db/ftmDBDisciplineDsn.h"
#include "app/ground/comConfig.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettingsTestSupport.h"
#include "app/ground/mainState.h"
#include "app/log/mainMode.h"
#include "app/login/loginDialog.h"
#include "app/login/usersInbox.h"
#include "app/login/usersLogin.h"
#include "app/main/mainCommands.h"
#include "app/main/mainUtilityCommands.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostUiAnswers.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"
#include "support/testDatabase.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a prepared SQLite test database reached through its File DSN folder, the office
// user list, and the published command table. version holds the program's four-part version as the
// version table stores it.
struct DatabaseLogin : SettingsTest {
    kltest::TestDatabase db;
    std::string version;

    void SetUp() override {
        SettingsTest::SetUp();
        mainMode_setGraphics(true);
        comLog_setLevel(2);
        std::string skip;
        ASSERT_TRUE(kltest::prepareTestDatabase(&db, "SQLite", dir, &skip)) << skip;
        // The File DSN folder is defined and then read into gSettings, so that logins find the
        // test database's data source.
        define("_KESTRALINE_FILEDSN_DIR", db.searchPath);
        comConfig_getVariables(&gSettings);
        ASSERT_EQ(usersFile_readUserFile(kltest::dataPath("users/office.pwl")), HOST_SUCCESS);
        // zane is bound to the discipline Roads; here he logs into the test database.
        const_cast<USERS_PROFILE*>(usersCurrent_findProfile("zane"))->rights &= ~USERS_RIGHT_BIND_DISCIPLINE;
        ASSERT_EQ(mainCommandTable_load(), HOST_SUCCESS);
        ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
        version = std::to_string(MAIN_VERSION_MAJOR) + "." + std::to_string(MAIN_VERSION_MINOR) + "." +
                  std::to_string(MAIN_VERSION_SUB) + "." + std::to_string(MAIN_VERSION_BUILD);
        clearReports();
    }
    void TearDown() override {
        // Logging out and disconnecting come before the user list is destroyed and the session
        // rights cleared, so no login carries into the next test.
        usersLogin_logout();
        pqDB_disconnectDatabase();
        usersFile_destroyUserList();
        hostKeyin_reset();
        gSettings.session.bLoggedIn = 0;
        gSettings.session.ulRights = 0;
        SettingsTest::TearDown();
    }
    // A database login with a hashed password. An empty database name drives the missing-name
    // path.
    USERS_LOGIN_REQUEST request(const std::string& database) const {
        USERS_LOGIN_REQUEST r;
        r.loginName = "zane";
        r.hasPassword = true;
        r.passwordHash = usersFile_hashText("s3cret");
        r.database = database;
        r.databaseLogin = true;
        return r;
    }
    // Each line of text is "id => answer". The UI then replays these answers for the prompts with
    // those ids.
    void answers(const std::string& text) {
        std::string error;
        ASSERT_EQ(hostUiAnswers_loadText(text, "answers", &error), HOST_SUCCESS) << error;
        hostUi_setResponder(HostUiResponder::Scripted);
    }
    // Runs SQL on the test database outside a login.
    void sql(const std::string& statement) {
        // Opens a connection of its own and closes it again, so the statement never runs on a
        // login's connection.
        ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
        ASSERT_EQ(pqDB_processSQL(statement), PQLIB_SUCCESS) << statement;
        pqDB_disconnectDatabase();
    }
    std::string log() const { return kltest::readFile(logPath); }
};

TEST_F(DatabaseLogin, VersionTableIsBroughtUpToDateButNeverMarkedDown) {
    ASSERT_EQ(users_login(request(db.dsnName)), HOST_SUCCESS);
    // The first login writes the program's version into the version table.
    EXPECT_EQ(ftmDBDiscipline_readVersion(), version);
    EXPECT_NE(log().find("*** Database is readable, checking for version"), std::string::npos);
    EXPECT_NE(log().find("*** User has no new messages"), std::string::npos);
    EXPECT_EQ(messages().back(), "Zane Grey connected to database: '" + db.dsnName + "'");
    std::string value;
    ASSERT_EQ(hostCfg_getVariable("KESTRALINE_CURRENT_DATABASE", &value, true), HOST_SUCCESS);
    EXPECT_EQ(value, db.dsnName);
    usersLogin_logout();
    pqDB_disconnectDatabase();

    // An older record is raised; a newer one (a later program wrote it) stays.
    sql("UPDATE DCS_Version SET Version = '7.9.9.1';");
    ASSERT_EQ(users_login(request(db.dsnName)), HOST_SUCCESS);
    EXPECT_EQ(ftmDBDiscipline_readVersion(), version);
    usersLogin_logout();
    pqDB_disconnectDatabase();
    sql("UPDATE DCS_Version SET Version = '8.10.0.1';");
    ASSERT_EQ(users_login(request(db.dsnName)), HOST_SUCCESS);
    EXPECT_EQ(ftmDBDiscipline_readVersion(), "8.10.0.1");
}

TEST_F(DatabaseLogin, ADatabaseThatRefusesTheVersionIsReportedReadOnly) {
    // A view answers reads and refuses every write, as a read-only database does.
    sql("CREATE VIEW DCS_Version AS SELECT 'Kestraline' AS Component, '1.0' AS Version;");
    ASSERT_EQ(users_login(request(db.dsnName)), HOST_SUCCESS);
    EXPECT_TRUE(loginDialog_loggedIn());
    std::vector<std::string> shown = messages();
    ASSERT_GE(shown.size(), 2u);
    // The login itself succeeds; only the last shown message reports the data source as read-only.
    EXPECT_EQ(shown[shown.size() - 1], "Database '" + db.dsnName + "' is set to Read-Only.)");
}

TEST_F(DatabaseLogin, InboxQuestionCountsTheNewMessagesAndReadingMarksThemRead) {
    struct Case {
        int messages;
        std::string question;
    };
    const std::vector<Case> cases = {
        {1, "You have 1 new message in your Inbox.\n\nWould you like to view your messages now?"},
        {3, "You have 3 new messages in your Inbox.\n\nWould you like to view your messages now?"},
    };
    // Inbox is rebuilt for each count. Messages go to "ZANE" in upper case yet are counted for
    // "zane", so recipient matching must ignore case. The extra message to another user must not
    // be counted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messages);
        ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
        sql("DROP TABLE IF EXISTS Inbox;");
        ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
        std::string error;
        for (int i = 0; i < c.messages; ++i)
            ASSERT_EQ(usersInbox_send("ZANE", "ada", "Tables " + std::to_string(i), "Ölgasse'; DROP TABLE Inbox;--", &error),
                      PQLIB_SUCCESS)
                << error;
        ASSERT_EQ(usersInbox_send("ada", "zane", "not for zane", "", &error), PQLIB_SUCCESS);
        pqDB_disconnectDatabase();
        clearReports();
        answers("login.inbox => Yes\n");
        ASSERT_EQ(users_login(request(db.dsnName)), HOST_SUCCESS);
        bool asked = false;
        // Looks for the inbox prompt with the exact wording: "1 new message" for one, "3 new
        // messages" for three.
        for (const HostUiRecord& r : hostUi_history()) asked |= r.id == "login.inbox" && r.text == c.question;
        EXPECT_TRUE(asked);
        EXPECT_EQ(usersInbox_countNew("zane"), c.messages);
        // Yes queued the Inbox; reading it marks zane's messages read and leaves ada's.
        testing::internal::CaptureStdout();
        // Reading prints the messages to standard output, which is captured here to check which
        // messages appear.
        hostKeyin_runQueue();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("From: ada  Subject: Tables 0"), std::string::npos);
        EXPECT_NE(out.find("Ölgasse'; DROP TABLE Inbox;--"), std::string::npos);
        EXPECT_EQ(out.find("not for zane"), std::string::npos);
        EXPECT_EQ(usersInbox_countNew("zane"), 0);
        EXPECT_EQ(usersInbox_countNew("ada"), 1);
        // Marking messages read keeps them in the Inbox, so they can all still be read.
        EXPECT_EQ(static_cast<int>(usersInbox_read("zane").size()), c.messages);
        usersLogin_logout();
        pqDB_disconnectDatabase();
    }
}

TEST_F(DatabaseLogin, SendingGoesToAKnownUserOnly) {
    ASSERT_EQ(users_login(request(db.dsnName)), HOST_SUCCESS);
    // An unknown recipient gets a warning instead of a message.
    hostKeyin_execute("KESTRALINE DATABASE MESSAGES SEND nobody \"Hi there\"");
    EXPECT_EQ(messages().back(), "WARNING: There is no user with the login name 'nobody'.");
    // The quoted words are the subject and the rest is the body. The sender is the logged-in user,
    // here sending to themselves.
    hostKeyin_execute("KESTRALINE DATABASE MESSAGES SEND zane \"Road Furniture\" please check the kerbs");
    std::vector<USERSINBOX_MESSAGE> inbox = usersInbox_read("zane");
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].sender, "zane");
    EXPECT_EQ(inbox[0].subject, "Road Furniture");
    EXPECT_EQ(inbox[0].body, "please check the kerbs");
    EXPECT_TRUE(inbox[0].unread);
}

TEST_F(DatabaseLogin, NoDatabaseNameAsksToCreateADataSource) {
    const std::string question =
        "ERROR: Please enter an ODBC data source name, eg: 'Kestraline Demo', or pick one from the drop down "
        "list.\n\nThe ODBC data source name appears under:\n'Control Panel > ODBC > User DSN > Name \n\nTo set up a "
        "new datasource now, click 'Yes'.\n\nDo you wish to create a new data source?";
    // The first answer says Yes to the prompt. The second fills the new-DSN form with a name, a
    // driver and a database file in the temporary directory.
    answers("login.noDatabaseName => Yes\n"
            "database.newDsn => name=Kerbs; driver=SQLite3; database=" + dir.file("kerbs.db") + "\n");
    // The login still fails; the Yes only queues the command that makes the data source.
    EXPECT_EQ(users_login(request("")), HOST_ERROR);
    EXPECT_FALSE(loginDialog_loggedIn());
    ASSERT_FALSE(hostUi_history().empty());
    EXPECT_EQ(hostUi_history().back().text, question);
    EXPECT_NE(log().find("*** Database connection failed, no name defined"), std::string::npos);
    // Yes queued DATABASE EDIT, which makes the File DSN the login can use.
    hostKeyin_runQueue();
    ASSERT_TRUE(fs::exists(db.searchPath + "/Kerbs.dsn"));
    EXPECT_EQ(kltest::readFile(db.searchPath + "/Kerbs.dsn"),
              "[ODBC]\r\nDRIVER=SQLite3\r\nDatabase=" + dir.file("kerbs.db") + "\r\n");
    EXPECT_EQ(users_login(request("Kerbs")), HOST_SUCCESS);
}

TEST_F(DatabaseLogin, NewFileDsnsRefuseTakenNamesAndValuesThatWouldAddKeys) {
    std::string folder = ftmDBDisciplineDsn_folder(), error;
    ASSERT_FALSE(folder.empty());
    struct Case {
        std::string name, database, reason;
    };
    // Each case is rejected: a taken name, a name with a path separator, a database value whose
    // line break would add a second DRIVER key, and an empty or blank name.
    const std::vector<Case> cases = {
        {db.dsnName, "x.db", "WARNING: File DSN '" + db.dsnName + "' already exists. Please enter a unique name for the File DSN."},
        {"../escape", "x.db", "WARNING: Discipline names cannot contain a '/' character."},
        {"Kerbs", "x.db\r\nDRIVER=Other", "WARNING: The driver and the database of a File DSN must be given, each on one line."},
        {"", "x.db", "WARNING: Please enter a name for the File DSN."},
        {"  ", "x.db", "WARNING: Please enter a name for the File DSN."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ftmDBDisciplineDsn_write(folder, c.name, "SQLite3", c.database, &error), HOST_ERROR) << c.name;
        EXPECT_EQ(error, c.reason);
    }
    // Rejected writes leave no file behind, whether in the DSN folder or two levels up, where
    // "../escape" would point.
    EXPECT_FALSE(fs::exists(folder + "Kerbs.dsn"));
    EXPECT_FALSE(fs::exists(fs::path(folder).parent_path().parent_path() / "escape.dsn"));
}

}  // namespace
