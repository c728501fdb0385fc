// Bringing disciplines in from elsewhere: File DSNs and Access databases made into database
// disciplines, the first set-up from an earlier version's server folder, and updates fetched
// from a web address (a local HTTP server started here), where a failed, partial or refused
// download leaves the installed discipline exactly as it was.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/featuretables/db/ftmDBDisciplineDsn.h"
#include "app/featuretables/disciplineFile.h"
#include "app/featuretables/disciplines.h"
#include "app/featuretables/ftmStorage.h"
#include "app/featuretables/standardsUpdate.h"
#include "app/ground/comConfig.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettingsTestSupport.h"
#include "app/ground/mainUtility.h"
#include "app/log/mainMode.h"
#include "app/main/mainCommands.h"
#include "app/main/mainUtilityCommands.h"
#include "app/users/usersFile.h"
#include "host/hostKeyin.h"
#include "host/hostUiAnswers.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqDBFileDsn.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

// A one-thread HTTP/1.0 server on 127.0.0.1 answering from a table of paths.  A reply marked
// short announces more bytes than it sends and closes, as a dropped connection does.
struct HttpServer {
    // A canned answer for one path: the status goes in the status line, and cutShort makes the
    // reply claim 100 bytes more than the body holds.
    struct Reply {
        int status = 200;
        std::string body;
        bool cutShort = false;
    };
    // Keyed by the exact request path as sent, so a space must be registered in its encoded form,
    // as "%20".
    std::map<std::string, Reply> replies;
    // Paths in the order they arrived, gathered by the worker until taken() empties them.
    std::vector<std::string> requested;
    // Guards replies and requested, which the test thread and the worker both touch.
    std::mutex lock;
    int listener = -1;
    int port = 0;
    // Read by the worker only between connections, so it ends the loop only once a blocked accept
    // returns.
    std::atomic<bool> stop{false};
    std::thread worker;

    void start() {
        // The address is zero-filled below, so port 0 is bound and the kernel picks a free port,
        // which getsockname then reads back into port.
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // ASSERT_EQ in a void method returns from start() on failure, so no worker is started and
        // the test fails.
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ASSERT_EQ(listen(listener, 8), 0);
        // The worker captures this, so the server must not move or be destroyed while it runs; the
        // destructor joins it.
        worker = std::thread([this] { serve(); });
    }
    void serve() {
        // Bounded: a test makes a few dozen requests at most.
        for (int served = 0; served < 200 && !stop; ++served) {
            // Fails once the destructor has shut the listener down, which is how a worker blocked
            // here is released.
            int c = accept(listener, nullptr, nullptr);
            if (c < 0) return;
            std::string request;
            char buf[4096];
            // Reads only until the blank line that ends the headers; requests here are expected to
            // carry no body.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(c, buf, sizeof buf, 0);
                // A closed or failed connection stops the read; whatever arrived so far is still
                // parsed.
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            // Skips the four characters of "GET " and stops at the next space, so "GET
            // /std/Roads.cfg HTTP/1.0" yields "/std/Roads.cfg".
            std::string path = request.substr(4, request.find(' ', 4) - 4);
            // Paths with no registered reply get a 404, so a request for an unlisted file fails
            // rather than hangs.
            Reply r{404, "not here", false};
            {
                std::lock_guard<std::mutex> g(lock);
                requested.push_back(path);
                auto it = replies.find(path);
                // The reply is copied under the lock, so a later set() cannot change it while it
                // is being sent.
                if (it != replies.end()) r = it->second;
            }
            // For the 200000-byte signs table cut short this announces 200100 bytes, so the client
            // sees the connection close before the body is complete.
            size_t announced = r.body.size() + (r.cutShort ? 100 : 0);
            std::string head = "HTTP/1.0 " + std::to_string(r.status) + " X\r\nContent-Length: " +
                               std::to_string(announced) + "\r\nConnection: close\r\n\r\n";
            std::string all = head + r.body;
            // MSG_NOSIGNAL keeps a client that has already hung up from raising SIGPIPE in the
            // test process.
            send(c, all.data(), all.size(), MSG_NOSIGNAL);
            close(c);
        }
    }
    ~HttpServer() {
        stop = true;
        // Shutting the listener down before the join wakes a worker blocked in accept; joining
        // first would wait forever.
        if (listener >= 0) shutdown(listener, SHUT_RDWR), close(listener);
        if (worker.joinable()) worker.join();
    }
    // The base address of the served tree; each file is fetched below "/std".
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/std"; }
    void set(const std::string& path, const std::string& body, int status = 200, bool cutShort = false) {
        std::lock_guard<std::mutex> g(lock);
        replies[path] = Reply{status, body, cutShort};
    }
    // Swaps the list out, so each call returns only the requests made since the previous call and
    // can also be used just to reset it.
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> g(lock);
        std::vector<std::string> out;
        out.swap(requested);
        return out;
    }
};

std::string sha256(const std::string& bytes) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // One-shot digest; for SHA-256 n comes back as 32, so the result is 64 lowercase hex
    // characters.
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
    std::string out;
    // Room for two hex digits and the terminating nul.
    char two[3];
    for (unsigned i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", d[i]);
        out += two;
    }
    return out;
}

// Every file below a folder with its bytes, to show that nothing changed.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    // A missing folder yields an empty map, so a folder that vanished compares unequal to one that
    // held files.
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out[fs::relative(e.path(), folder).string()] = kltest::readFile(e.path().string());
    return out;
}

struct DisciplineImport : SettingsTest {
    std::string standards, disciplinesDir, dsnDir;

    // Builds an installed Highways standard whose Roads discipline has a table, a table of its
    // own, a backup and a configuration file; the update tests check each of them afterwards.
    void SetUp() override {
        SettingsTest::SetUp();
        mainMode_setGraphics(true);
        standards = dir.file("server/Standards/");
        disciplinesDir = standards + "Highways/Disciplines/";
        dsnDir = dir.file("server/Databases/");
        fs::create_directories(disciplinesDir + "Roads/Backup");
        fs::create_directories(dsnDir);
        kltest::writeFile(disciplinesDir + "Roads/Kerbs.dict", "old kerbs");
        kltest::writeFile(disciplinesDir + "Roads/Own Table.dict", "kept");
        kltest::writeFile(disciplinesDir + "Roads/Backup/Kerbs.dict.1", "backup");
        kltest::writeFile(disciplinesDir + "Roads.cfg", "_KESTRALINE_REPORT_NAMING = Roads-Check\n");
        // Defined before comConfig_getVariables runs, so that call sees the server folder,
        // standard name and File DSN folder.
        define("KESTRALINE_SERVER_DIR", dir.file("server") + "/");
        define("KESTRALINE_STANDARD_NAME", "Highways");
        define("_KESTRALINE_FILEDSN_DIR", dsnDir);
        comConfig_getVariables(&gSettings);
        mainSettings_setText(gSettings.cfg.cStandardsDirA, standards);
        mainSettings_setText(gSettings.cfg.cDisciplinesDirA, disciplinesDir);
        // Logged in as an administrator; OnlyAdministratorsUpdate lowers these rights to check the
        // refusal.
        gSettings.session.bLoggedIn = 1;
        gSettings.session.ulRights = USERS_RIGHT_ADMINISTRATOR;
        disciplines_reset();
        // The command table must be loaded and published before hostKeyin_execute can dispatch the
        // KESTRALINE keyins.
        ASSERT_EQ(mainCommandTable_load(), HOST_SUCCESS);
        ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
    }
    void TearDown() override {
        // Releases any database the test left attached and resets session, discipline and keyin
        // state, so nothing carries into the next test.
        pqDB_disconnectDatabase();
        gSettings.session.bLoggedIn = 0;
        gSettings.session.ulRights = 0;
        disciplines_reset();
        hostKeyin_reset();
        SettingsTest::TearDown();
    }
    void answers(const std::string& text) {
        std::string error;
        ASSERT_EQ(hostUiAnswers_loadText(text, "answers", &error), HOST_SUCCESS) << error;
        // Switches prompts to the scripted answers just loaded, keyed by names such as
        // "standards.firstSetup".
        hostUi_setResponder(HostUiResponder::Scripted);
    }
    // An SQLite database with one table beside a File DSN that names it relative to itself.
    std::string sqliteDsn(const std::string& folder, const std::string& name) {
        fs::create_directories(folder);
        // The DSN names its database without a folder, so it resolves only beside the DSN; the
        // import test checks that the copy still reaches it.
        kltest::writeFile(folder + "/" + name + ".dsn", "[ODBC]\nDRIVER=SQLite3\nDatabase=" + name + ".db\n");
        EXPECT_EQ(pqDB_attachDatabase(name, folder), PQLIB_SUCCESS);
        EXPECT_EQ(pqDB_processSQL("CREATE TABLE Table_Kerbs (Id INTEGER);"), PQLIB_SUCCESS);
        // Disconnected so the command under test can attach the database itself.
        pqDB_disconnectDatabase();
        return folder + "/" + name + ".dsn";
    }
};

TEST_F(DisciplineImport, FileDsnsBecomeDatabaseDisciplinesThatStillReachTheirDatabase) {
    std::string old = dir.file("old");
    // Four inputs follow: one valid DSN, one without a DRIVER line, one file that is no DSN, and
    // one whose name is already used in dsnDir.
    std::string drainage = sqliteDsn(old, "Drainage");
    kltest::writeFile(old + "/Driverless.dsn", "[ODBC]\nDatabase=x.db\n");
    kltest::writeFile(old + "/notes.txt", "not a DSN");
    kltest::writeFile(dsnDir + "Taken.dsn", "[ODBC]\nDRIVER=SQLite3\nDatabase=t.db\n");
    kltest::writeFile(old + "/Taken.dsn", "[ODBC]\nDRIVER=SQLite3\nDatabase=other.db\n");
    hostKeyin_execute("KESTRALINE DISCIPLINES IMPORT \"" + drainage + "\" \"" + old + "/Driverless.dsn\" \"" + old +
                      "/notes.txt\" \"" + old + "/Taken.dsn\"");
    std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Kestraline successfully imported: 1 of 4 disciplines \ninto the Standard: 'Highways'.\n\n"
                        "Imported disciplines:\nDrainage");
    EXPECT_EQ(shown[1], "Kestraline failed to import the following files:\n" + old + "/Driverless.dsn (it names no DRIVER)\n" +
                            old + "/notes.txt (not a File DSN)\n" + old + "/Taken.dsn (a File DSN of that name exists).");
    // The existing DSN of the same name is left byte for byte as it was.
    EXPECT_EQ(kltest::readFile(dsnDir + "Taken.dsn"), "[ODBC]\nDRIVER=SQLite3\nDatabase=t.db\n");
    // The copy names the same database by its full path, and the discipline lists it.
    ASSERT_EQ(pqDB_attachDatabase("Drainage", dsnDir), PQLIB_SUCCESS);
    // Attached from dsnDir, a different folder from the original, yet the table created in the
    // original database is still found.
    EXPECT_EQ(pqDB_findTable("Table_Kerbs"), 1);
    pqDB_disconnectDatabase();
    DISCIPLINES_LIST list;
    // Databases are enabled before the list is built, and the rows are then searched for Drainage
    // with database storage.
    gSettings.cfg.bDatabasesEnabled = 1;
    disciplines_buildListModel(&list, "");
    bool listed = false;
    for (const DISCIPLINES_ROW& r : list.rows) listed |= r.name == "Drainage" && r.storage == DISCIPLINES_STORAGE_DATABASE;
    EXPECT_TRUE(listed);
}

TEST_F(DisciplineImport, AccessDatabasesNeedTheirDriverAndOtherwiseNothingHappens) {
    // With a driver present the error path cannot be reached, so the test is skipped rather than
    // failed.
    if (ftmDBDisciplineDsn_driverInstalled(PQDB_DRIVER_ACCESS_ACE)) GTEST_SKIP() << "an Access driver is installed here";
    // Only the .mdb name matters here; the bytes are not a real database.
    kltest::writeFile(dir.file("old/Signals.mdb"), "Standard Jet DB");
    hostKeyin_execute("KESTRALINE DISCIPLINES IMPORT \"" + dir.file("old/Signals.mdb") + "\"");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0],
              "ERROR: Access databases cannot be imported on this computer: the ODBC driver 'Microsoft Access Driver "
              "(*.mdb, *.accdb)' is not installed.\n\nInstall an ODBC driver registered under that name, then import "
              "again. Nothing has been imported.");
    // The refused import leaves no File DSN behind.
    EXPECT_TRUE(fs::is_empty(dsnDir));
}

TEST_F(DisciplineImport, FirstSetUpImportsAnEarlierVersionsStandard) {
    // With no standard installed, the EMPTY keyin asks the scripted first-setup questions.
    fs::remove_all(standards);
    std::string old = dir.file("v7/");
    kltest::writeFile(old + "Dictionary Files/Roads/Kerbs.dict", "kerbs");
    kltest::writeFile(old + "Dictionary Files/Roads/Lines.dict", "lines");
    kltest::writeFile(old + "Dictionary Files/Loose.dict", "loose");
    // The earlier layout keeps disciplines under "Dictionary Files" and File DSNs under "File
    // DSN/Feature Tables".
    sqliteDsn(old + "File DSN/Feature Tables", "Drainage");
    answers("standards.none => Yes\n"
            "standards.firstSetup => 2\n"
            "standards.earlierFolder => " + old + "\n"
            "standards.newName => Highways\n");
    hostKeyin_execute("KESTRALINE STANDARD EMPTY");
    // Each subfolder of "Dictionary Files" becomes a discipline holding its tables.
    EXPECT_EQ(snapshot(disciplinesDir + "Roads"), (std::map<std::string, std::string>{{"Kerbs.dict", "kerbs"},
                                                                                      {"Lines.dict", "lines"}}));
    // A table lying directly in "Dictionary Files" is kept under that folder name rather than
    // dropped.
    EXPECT_EQ(kltest::readFile(disciplinesDir + "Dictionary Files/Loose.dict"), "loose");
    EXPECT_TRUE(fs::exists(dsnDir + "Drainage.dsn"));

    // A folder without any earlier layout says so.
    fs::remove_all(standards);
    // Earlier reports are cleared so the warning checked below comes from the second run.
    clearReports();
    answers("standards.none => Yes\nstandards.firstSetup => 2\nstandards.earlierFolder => " + dir.file("empty") +
            "\nstandards.newName => Rail\n");
    hostKeyin_execute("KESTRALINE STANDARD EMPTY");
    ASSERT_FALSE(messages().empty());
    // rfind from position 0 returns 0 only when the message begins with this text.
    EXPECT_EQ(messages().back().rfind("WARNING: No standard of an earlier version was found in:", 0), 0u);
}

struct DisciplineUpdate : DisciplineImport {
    HttpServer server;
    // Contains non-ASCII letters, so its size in bytes, which list() advertises, exceeds its
    // letter count.
    const std::string kerbs = "new kerbs ÄÖ";
    // Far larger than the server's 4096-byte buffer, so cutting it short truncates a large
    // transfer.
    const std::string signs = std::string(200000, 's');

    void SetUp() override {
        DisciplineImport::SetUp();
        // The base fixture runs first so the installed standard exists before the download address
        // is defined.
        server.start();
        define("_KESTRALINE_DISCIPLINES_URL", server.url());
    }
    std::string list(const std::string& version, const std::string& kerbsSum, const std::string& extra = "") {
        // Kerbs.dict is listed with its size and SHA-256 while Road Signs.dict has neither; extra
        // is placed inside the Roads entry.
        return "<available>\n <discipline name=\"Roads\" version=\"" + version + "\" config=\"yes\">\n"
               "  <file name=\"Kerbs.dict\" size=\"" + std::to_string(kerbs.size()) + "\" sha256=\"" + kerbsSum + "\"/>\n"
               "  <file name=\"Road Signs.dict\"/>\n" + extra + " </discipline>\n</available>\n";
    }
    void serveAll(const std::string& version) {
        server.set("/std/available.xml", list(version, sha256(kerbs)));
        server.set("/std/Roads/Kerbs.dict", kerbs);
        // The space in the table name is requested percent-encoded.
        server.set("/std/Roads/Road%20Signs.dict", signs);
        server.set("/std/Roads.cfg", "_KESTRALINE_REPORT_NAMING = Roads-2026\n");
    }
};

TEST_F(DisciplineUpdate, ADisciplineIsReplacedWholeAndKeepsItsOwnFiles) {
    serveAll("2026.1");
    hostKeyin_execute("KESTRALINE STANDARD UPDATE");
    // The message reports the installed version taken from the list.
    EXPECT_EQ(messages().back(), "Kestraline updated 1 disciplines:\nRoads (2026.1)");
    // The new tables replace the old ones while the backup and the discipline's own table stay,
    // and a version file records "2026.1".
    EXPECT_EQ(snapshot(disciplinesDir + "Roads"),
              (std::map<std::string, std::string>{{".kestraline-version", "2026.1\n"},
                                                  {"Backup/Kerbs.dict.1", "backup"},
                                                  {"Kerbs.dict", kerbs},
                                                  {"Own Table.dict", "kept"},
                                                  {"Road Signs.dict", signs}}));
    EXPECT_EQ(kltest::readFile(disciplinesDir + "Roads.cfg"), "_KESTRALINE_REPORT_NAMING = Roads-2026\n");
    // Nothing is left beside the discipline.
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(disciplinesDir)) entries.push_back(e.path().filename().string());
    std::sort(entries.begin(), entries.end());
    // Only the discipline and its configuration remain in the folder, so any working copy made
    // during the update has been removed.
    EXPECT_EQ(entries, (std::vector<std::string>{"Roads", "Roads.cfg"}));

    // The same version again fetches only the list.
    server.taken();
    hostKeyin_execute("KESTRALINE STANDARD UPDATE Roads");
    EXPECT_EQ(messages().back(), "The disciplines are up to date.");
    EXPECT_EQ(server.taken(), (std::vector<std::string>{"/std/available.xml"}));
}

TEST_F(DisciplineUpdate, FailedPartialOrRefusedDownloadsLeaveTheDisciplineAsItWas) {
    struct Case {
        const char* what;
        std::function<void(DisciplineUpdate&)> serve;
        std::string message;  // how the warning begins
    };
    // Every failed-download case must begin its warning with this text.
    const std::string failedStart = "WARNING: These disciplines could not be updated and were left as they were:\nRoads: ";
    const std::string listStart = "WARNING: Couldn't read the list of available disciplines:\n ";
    const std::vector<Case> cases = {
        {"a table cut short",
         [](DisciplineUpdate& t) {
             t.serveAll("2026.2");
             // Sends the signs table with a Content-Length 100 bytes larger than the body.
             t.server.set("/std/Roads/Road%20Signs.dict", t.signs, 200, true);
         },
         failedStart},
        {"a table that is not the one listed",
         [](DisciplineUpdate& t) {
             t.serveAll("2026.2");
             // The served bytes no longer match the SHA-256 given in the list.
             t.server.set("/std/Roads/Kerbs.dict", "tampered kerbs");
         },
         failedStart},
        {"a missing configuration file",
         [](DisciplineUpdate& t) {
             t.serveAll("2026.2");
             t.server.set("/std/Roads.cfg", "gone", 404);
         },
         failedStart},
        {"a list naming a file outside the discipline",
         [](DisciplineUpdate& t) {
             t.serveAll("2026.2");
             // A file name climbing out of the discipline must make the whole list refused.
             t.server.set("/std/available.xml", t.list("2026.2", sha256(t.kerbs), "  <file name=\"../../Evil.dict\"/>\n"));
         },
         listStart + "The list of available disciplines cannot be used: the file name '../../Evil.dict' is not allowed"},
        {"a list that is not XML",
         [](DisciplineUpdate& t) { t.server.set("/std/available.xml", "<available><discipline"); },
         listStart + "The list of available disciplines cannot be used: "},
        {"no list at all", [](DisciplineUpdate& t) { t.server.set("/std/available.xml", "", 500); }, listStart},
    };
    // Taken once before any case, so each case is checked against the original install, not
    // against the previous case.
    std::map<std::string, std::string> before = snapshot(disciplinesDir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty reply table, so paths not set by the case get a 404.
        server.replies.clear();
        c.serve(*this);
        clearReports();
        hostKeyin_execute("KESTRALINE STANDARD UPDATE");
        ASSERT_FALSE(messages().empty());
        EXPECT_EQ(messages().back().rfind(c.message, 0), 0u) << messages().back();
        // Whatever failed, the discipline folder must match byte for byte.
        EXPECT_EQ(snapshot(disciplinesDir), before);
    }
    // Nothing outside the discipline was fetched for the refused list.
    for (const std::string& path : server.taken()) EXPECT_EQ(path.find("Evil"), std::string::npos);
}

TEST_F(DisciplineUpdate, AnUpdateStoppedPartWayIsPutRightByTheNext) {
    // Killed after the installed discipline was moved aside, with a download half written.
    fs::rename(disciplinesDir + "Roads", disciplinesDir + ".Roads.old-99999");
    kltest::writeFile(disciplinesDir + ".Roads.update-99998/Kerbs.dict", "half");
    serveAll("2026.4");
    // The tampered table makes this update fail too, so only the recovery of the interrupted run
    // is checked.
    server.set("/std/Roads/Kerbs.dict", "tampered kerbs");
    hostKeyin_execute("KESTRALINE STANDARD UPDATE");
    // The moved-aside discipline is restored with its old table and its backup.
    EXPECT_EQ(kltest::readFile(disciplinesDir + "Roads/Kerbs.dict"), "old kerbs");
    EXPECT_EQ(kltest::readFile(disciplinesDir + "Roads/Backup/Kerbs.dict.1"), "backup");
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(disciplinesDir)) entries.push_back(e.path().filename().string());
    std::sort(entries.begin(), entries.end());
    // Both leftover folders are gone after the recovery.
    EXPECT_EQ(entries, (std::vector<std::string>{"Roads", "Roads.cfg"}));
}

TEST_F(DisciplineUpdate, OnlyAdministratorsUpdate) {
    serveAll("2026.3");
    // Lowered from administrator just for this run.
    gSettings.session.ulRights = USERS_RIGHT_CONFORM;
    hostKeyin_execute("KESTRALINE STANDARD UPDATE");
    EXPECT_EQ(kltest::readFile(disciplinesDir + "Roads/Kerbs.dict"), "old kerbs");
    // The refusal comes before any request, so not even the list is fetched.
    EXPECT_TRUE(server.taken().empty());
}

}  // namespace
