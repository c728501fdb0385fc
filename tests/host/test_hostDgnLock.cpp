// Design files replaced as a whole and written by one process at a time: an interrupted write's
// journal never reaches the file that replaces it (import, save-as, a file created where a file
// was), and a file one process writes is read-only to every other, which is told who writes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "host/hostDgn.h"
#include "host/hostDgnCheck.h"
#include "host/hostDgnJson.h"
#include "host/hostDgnLock.h"
#include "host/hostDgnSaveAs.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostPlatform.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

// A design file of n lines, each of the given colour, in one model "Default".
std::string designJson(int n, int colour) {
    std::string elements;
    for (int i = 0; i < n; ++i)
        elements += std::string(i ? "," : "") + R"({"type": "line", "level": "Lines", "colour": )" + std::to_string(colour) +
                    R"(, "points": [[0, )" + std::to_string(i) + "], [10, " + std::to_string(i) + "]]}";
    return R"({"version": 1, "levels": [{"id": 10, "name": "Lines"}], "models": [{"name": "Default", "elements": [)" +
           elements + "]}]}";
}

void importJson(const std::string& json, const std::string& path, bool replace = true) {
    std::string err;
    ASSERT_EQ(hostDgnJson_importText(json, "test", path, replace, &err), HOST_SUCCESS) << err;
}

// The elements of the file's first model and their colours, opened for writing (which plays back
// whatever journal lies beside it) unless readOnly; -1 when it does not open.
struct Content {
    int count = -1;
    std::set<uint32_t> colours;
    size_t damage = 0;
};
Content contentOf(const std::string& path, bool readOnly = false) {
    Content c;
    HostDgnFile* f = nullptr;
    std::string err;
    if (hostDgn_open(path, readOnly, &f, &err) != HOST_SUCCESS) return c;
    HostModelRef* model = hostModel_find(f, "Default");
    HostScanCriteria criteria;
    std::vector<uint32_t> pos;
    uint32_t resume = 0;
    if (model && hostScan_collect(model, criteria, 1000000, pos, resume, &err) == HOST_SUCCESS) {
        c.count = static_cast<int>(pos.size());
        for (uint32_t p : pos) {
            HostElmDescr d;
            HostElmNode node;
            if (hostElmdscr_read(model, p, d, &err) == HOST_SUCCESS &&
                hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, &err) == HOST_SUCCESS)
                c.colours.insert(node.info.colour);
        }
    }
    std::vector<HostDgnDamage> damage;
    c.damage = hostDgnCheck_all(f, damage);
    hostDgn_close(f);
    return c;
}

// Leaves an interrupted write in the file: a process deletes every element in one transaction,
// with a cache too small to hold the changed pages so that they reach the file, and dies before
// it commits.  The journal beside the file then holds the pages as they were.
void interruptWrite(const std::string& path) {
    pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "PRAGMA cache_size = 1; BEGIN; DELETE FROM elements; UPDATE file_header SET next_element_id = 1",
                     nullptr, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(fs::exists(path + "-journal")) << "the write left no journal";
}

std::string holder() {
    std::string user, computer;
    hostPlatform_loginName(&user);
    hostPlatform_computerName(&computer);
    return user + " on " + computer;
}

}  // namespace

TEST(HostDgnLock, AReplacedFileNeverGetsTheOldFilesJournal) {
    kltest::TempDir dir;
    const std::string plan = dir.file("plan.kdgn");
    importJson(designJson(300, 4), plan);
    interruptWrite(plan);
    const std::string staleJournal = kltest::readFile(plan + "-journal");

    // Imported over: the new content, whole, and no journal beside it.
    importJson(designJson(120, 2), plan);
    EXPECT_FALSE(fs::exists(plan + "-journal"));
    Content c = contentOf(plan);
    EXPECT_EQ(c.count, 120);
    EXPECT_EQ(c.colours, std::set<uint32_t>{2});
    EXPECT_EQ(c.damage, 0u);

    // A journal left beside a file that is gone: a new file there is not born interrupted,
    // whichever way it is made.
    struct Case {
        const char* what;
        std::string path;
    };
    for (const Case& k : {Case{"import", dir.file("new.kdgn")}, Case{"create", dir.file("created.kdgn")},
                          Case{"save as", dir.file("copy.kdgn")}}) {
        SCOPED_TRACE(k.what);
        kltest::writeFile(k.path + "-journal", staleJournal);
        std::string err;
        if (std::string(k.what) == "import") {
            importJson(designJson(7, 5), k.path, false);
        } else if (std::string(k.what) == "create") {
            HostDgnFile* f = nullptr;
            ASSERT_EQ(hostDgn_create(k.path, &f, &err), HOST_SUCCESS) << err;
            HostModelInfo m;
            m.name = "Default";
            EXPECT_EQ(hostModel_create(f, m, &err), HOST_SUCCESS) << err;
            hostDgn_close(f);
        } else {
            ASSERT_EQ(hostDgn_openSession(plan, false, &err), HOST_SUCCESS) << err;
            EXPECT_EQ(hostDgnSaveAs_session(k.path, &err), HOST_SUCCESS) << err;
            hostDgn_closeSession();
        }
        EXPECT_FALSE(fs::exists(k.path + "-journal"));
        Content made = contentOf(k.path);
        EXPECT_EQ(made.count, std::string(k.what) == "import" ? 7 : std::string(k.what) == "create" ? 0 : 120);
        EXPECT_EQ(made.damage, 0u);
    }
}

TEST(HostDgnLock, AnInterruptedWriteIsRolledBackOnlyByTheStepTheMessageNames) {
    kltest::TempDir dir;
    const std::string plan = dir.file("plan.kdgn");
    importJson(designJson(300, 4), plan);
    interruptWrite(plan);
    HostDgnFile* f = nullptr;
    std::string err;
    EXPECT_EQ(hostDgn_open(plan, true, &f, &err), HOST_ERROR);
    EXPECT_EQ(err, "'" + plan + "' has an interrupted write (its journal '" + plan +
                       "-journal' is beside it); it was not opened.  If the write was cut short in this file, open it "
                       "for writing once (kestraline '" + plan + "') to roll the write back; if the file was copied over "
                       "since, remove '" + plan + "-journal' instead");
    // Its own journal: opening for writing puts every element back.
    Content c = contentOf(plan);
    EXPECT_EQ(c.count, 300);
    EXPECT_EQ(c.damage, 0u);
    EXPECT_FALSE(fs::exists(plan + "-journal"));
}

TEST(HostDgnLock, AFileAnotherProcessWritesIsReadOnlyHereAndCannotBeReplaced) {
    kltest::TempDir dir;
    const std::string plan = dir.file("plan.kdgn");
    importJson(designJson(10, 4), plan);

    // Another process opens the file for writing and keeps it open until it is killed.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t writer = fork();
    if (writer == 0) {
        HostDgnFile* mine = nullptr;
        std::string why;
        char ok = hostDgn_open(plan, false, &mine, &why) == HOST_SUCCESS && !hostDgn_isReadOnly(mine) ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    const std::string held = "'" + plan + "' is open for writing by " + holder() + " (process " + std::to_string(writer) + ")";

    hostDgn_resetFailedWrites();
    HostDgnFile* f = nullptr;
    std::string err;
    ASSERT_EQ(hostDgn_open(plan, false, &f, &err), HOST_SUCCESS) << err;
    EXPECT_TRUE(hostDgn_isReadOnly(f));
    EXPECT_EQ(hostDgn_lockNote(f), held + "; it is opened read-only");
    HostModelRef* model = hostModel_find(f, "Default");
    ASSERT_NE(model, nullptr);
    HostElmDescr d;
    ASSERT_EQ(hostElmdscr_read(model, 1, d, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(hostElmdscr_append(model, d, &err), HOST_ERROR);
    EXPECT_EQ(err, held + "; it is opened read-only; nothing was written");
    std::string first;
    EXPECT_EQ(hostDgn_failedWrites(&first), 1);
    EXPECT_EQ(first, err);
    hostDgn_close(f);

    // Replacing it as a whole is refused, and the file keeps every byte.
    const std::string before = kltest::readFile(plan);
    EXPECT_EQ(hostDgnJson_importText(designJson(3, 1), "test", plan, true, &err), HOST_ERROR);
    EXPECT_EQ(err, held + "; nothing was written");
    EXPECT_EQ(kltest::readFile(plan), before);
    for (const auto& e : fs::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find(".import-"), std::string::npos) << "left behind: " << e.path();

    // The writer dies: the system drops its lock, and the file is writable again.
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_EQ(hostDgn_open(plan, false, &f, &err), HOST_SUCCESS) << err;
    EXPECT_FALSE(hostDgn_isReadOnly(f));
    EXPECT_EQ(hostDgn_lockNote(f), "");
    // Opened twice in one process (a report job over the session's own file), both may write.
    HostDgnFile* again = nullptr;
    ASSERT_EQ(hostDgn_open(plan, false, &again, &err), HOST_SUCCESS) << err;
    EXPECT_FALSE(hostDgn_isReadOnly(again));
    hostDgn_close(again);
    hostDgn_close(f);
    // Closed, the lock file goes with the lock.
    EXPECT_FALSE(fs::exists(dir.file(".plan.kdgn.lock")));
    importJson(designJson(3, 1), plan);
    EXPECT_EQ(contentOf(plan).count, 3);
}

TEST(HostDgnLock, LongAndNonAsciiNamesHaveALockOfTheirOwn) {
    kltest::TempDir dir;
    for (const std::string& name : {std::string(200, 'n') + ".kdgn", std::string("Straßen plan é 1.kdgn")}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        importJson(designJson(2, 4), path);
        HostDgnFile* f = nullptr;
        std::string err;
        ASSERT_EQ(hostDgn_open(path, false, &f, &err), HOST_SUCCESS) << err;
        EXPECT_FALSE(hostDgn_isReadOnly(f));
        EXPECT_EQ(hostDgn_lockNote(f), "");
        hostDgn_close(f);
        // Closed: nothing is left beside the file.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
        fs::remove(path);
    }
}
