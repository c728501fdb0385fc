// A report run killed at random moments never costs the report what an earlier run wrote: after
// each kill every table holds exactly the rows a whole run leaves (the report's files, each once),
// and the information row of the killed run says it was interrupted.  In SQLite and PostgreSQL.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/report/batchReport.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"
#include "support/testDatabase.h"
#include "support/testSupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kExamples = std::string(KL_SOURCE_DIR) + "/examples/";

// Starts kestraline with these arguments and extra environment, its output thrown away.
pid_t spawnKestraline(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argStore{KL_EXE};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    envStore.insert(envStore.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, KL_EXE, &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Every row of a table as "column=value;" texts (names in lower case: folding databases give
// them so), or nothing when the table cannot be read.
std::multiset<std::string> rowsOf(const std::string& table) {
    std::multiset<std::string> out;
    int id = 0;
    if (pqDB_openCursorWithID(&id, "SELECT * FROM " + pqDB_quoteTableName(table)) != PQLIB_SUCCESS) return out;
    MS_sqlda row;
    while (pqDB_fetchRowByID(&row, id) == 0) {
        std::map<std::string, std::string> sorted;
        for (int i = 0; i < row.numColumns; ++i) {
            std::string name = row.names[i];
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            sorted[name] = row.values[i].value_or("<NULL>");
        }
        std::string text;
        for (const auto& [k, v] : sorted) text += k + "=" + v + ";";
        out.insert(text);
    }
    pqDB_closeCursorByID(id);
    return out;
}

// The information rows as number -> action.
std::map<long, std::string> actions(const std::string& table) {
    std::map<long, std::string> out;
    int id = 0;
    if (pqDB_openCursorWithID(&id, "SELECT * FROM " + pqDB_quoteTableName(table)) != PQLIB_SUCCESS) return out;
    MS_sqlda row;
    while (pqDB_fetchRowByID(&row, id) == 0) {
        long number = 0;
        std::string action;
        for (int i = 0; i < row.numColumns; ++i) {
            if (strcasecmp(row.names[i].c_str(), "Report_Number") == 0) number = std::stol(row.values[i].value_or("0"));
            if (strcasecmp(row.names[i].c_str(), "Action") == 0) action = row.values[i].value_or("<NULL>");
        }
        out[number] = action;
    }
    pqDB_closeCursorByID(id);
    return out;
}

class ReportKill : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(ReportKill, AKilledRunLeavesTheLastWholeReport) {
    kltest::TempDir dir;
    kltest::TestDatabase db;
    std::string skip;
    if (!kltest::prepareTestDatabase(&db, GetParam(), dir, &skip)) GTEST_SKIP() << skip;
    const std::string client = dir.path.string() + "/client/", designs = dir.path.string() + "/designs/";
    fs::create_directories(client);
    fs::create_directories(designs);
    fs::create_directories(dir.path / "tmp");
    // Sixty files, half of them with faults, so that a run lasts long enough to be killed in any
    // of its stages.
    const std::string files = designs + "files/";
    fs::create_directories(files);
    for (const char* name : {"cells", "check-clean", "check-faults"}) {
        kltest::RunResult r =
            kltest::runKestraline({"dgn", "import", kExamples + "designs/" + name + ".json", designs + name + ".kdgn"});
        ASSERT_EQ(r.status, 0) << r.err;
        if (std::string(name) == "cells") continue;
        for (int i = 0; i < 30; ++i)
            fs::copy_file(designs + name + ".kdgn", files + name + "-" + std::to_string(i) + ".kdgn");
    }
    const std::string name = "KL" + std::to_string(getpid());
    kltest::writeFile(dir.file("job.repjob"), "ReportName = " + name + "\nReportDatasource = " + db.dsnName +
                                                  "\nFeatureTables = Roads,Survey\nDGN = " + files + "*.kdgn\n");
    kltest::writeFile(dir.file("extra.cfg"), "_KESTRALINE_REPORT_FILEDSN_DIR = " + db.searchPath + "/\n");
    const std::vector<std::string> args = {"batch", "--cfg", kExamples + "client/Config/Kestraline.cfg", "--cfg",
                                           dir.file("extra.cfg"), "-il" + client + "Batch.log",
                                           "-ij" + dir.file("job.repjob")};
    const std::vector<std::string> env = {"KL_EXAMPLE_ROOT=" + kExamples, "KL_DEMO_CLIENT_DIR=" + client,
                                          "TMPDIR=" + dir.path.string() + "/tmp"};
    auto table = [&](const char* kind) { return std::string("Report_") + kind + "_" + name; };
    const std::vector<const char*> kinds = {"Dgn", "All", "Sum", "Fea"};

    // The whole run: what every table must hold after any kill.
    auto t0 = std::chrono::steady_clock::now();
    kltest::RunResult first = kltest::runKestraline(args, "", env);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
    std::map<std::string, std::multiset<std::string>> whole;
    for (const char* kind : kinds) whole[kind] = rowsOf(table(kind));
    EXPECT_EQ(whole["Dgn"].size(), 60u);
    EXPECT_EQ(whole["All"].size(), 30u * 7);
    pqDB_disconnectDatabase();

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> moment(0.0, seconds * 1.1);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", a whole run takes " + std::to_string(seconds) + " s");
    const int kills = GetParam() == "SQLite" ? 20 : 8;
    long runs = 1;
    int interrupted = 0;
    for (int k = 0; k < kills; ++k) {
        const double at = moment(random);
        SCOPED_TRACE("kill " + std::to_string(k + 1) + " after " + std::to_string(at) + " s");
        pid_t pid = spawnKestraline(args, env);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::duration<double>(at));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
        for (const char* kind : kinds) EXPECT_EQ(rowsOf(table(kind)), whole[kind]) << kind;
        // The run's own row: it finished ("Rewritten") or says it was interrupted.  A run killed
        // before it numbered itself has none.
        std::map<long, std::string> info = actions(table("Inf"));
        ASSERT_GE(static_cast<long>(info.size()), runs);
        for (long n = runs + 1; n <= static_cast<long>(info.size()); ++n) {
            EXPECT_TRUE(info[n] == "Rewritten" || info[n] == BATCHREPORT_ACTION_INTERRUPTED) << n << " " << info[n];
            interrupted += info[n] == BATCHREPORT_ACTION_INTERRUPTED;
        }
        runs = static_cast<long>(info.size());
        pqDB_disconnectDatabase();
    }
    EXPECT_GT(interrupted, 0) << "no kill came while a run was writing";

    // A run after the kills finishes as any other and leaves nothing of the killed runs behind.
    kltest::RunResult last = kltest::runKestraline(args, "", env);
    ASSERT_EQ(last.status, 0) << last.err;
    ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
    for (const char* kind : kinds) {
        EXPECT_EQ(rowsOf(table(kind)), whole[kind]) << kind;
        EXPECT_EQ(pqDB_findTable(std::string("Rewrite_") + kind + "_" + name), 0) << kind;
    }
    std::map<long, std::string> info = actions(table("Inf"));
    EXPECT_EQ(info.rbegin()->second, "Rewritten");
    for (const char* kind : {"Inf", "Dgn", "All", "Sum", "Fea"}) {
        pqDB_dropTable(table(kind), nullptr);
        pqDB_dropTable(std::string("Rewrite_") + kind + "_" + name, nullptr);
    }
    pqDB_disconnectDatabase();
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportKill, ::testing::ValuesIn(kltest::DATABASE_ENGINES));
