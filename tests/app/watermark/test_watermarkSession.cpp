// Watermarks as users meet them: a drawing certified in a batch session, changed in a second
// session (invalidated at once), checked with `kestraline verify`, and a stored record edited by
// one byte outside the program.
#include <algorithm>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/comLog.h"
#include "app/log/mainMode.h"
#include "app/users/usersFile.h"
#include "app/watermark/watermarkCmd.h"
#include "app/watermark/watermarkInvalidate.h"
#include "app/watermark/marker.h"
#include "app/watermark/watermarkRead.h"
#include "app/watermark/watermarkKey.h"
#include "app/watermark/watermarkSeal.h"
#include "app/watermark/watermarkSignature.h"
#include "app/watermark/watermarkUserData.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostKeyinQueue.h"
#include "host/hostLevel.h"
#include "host/hostRef.h"
#include "host/hostScan.h"
#include "host/hostSymb.h"
#include "host/hostModel.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

// A user-file line of a group that may certify, with its check values.
std::string groupLine(const std::string& login, uint32_t rights, const std::string& marker, const std::string& watermark) {
    std::string line = login + ";" + std::to_string(usersFile_hashText(login)) + ";Checking Group;" +
                       std::to_string(usersFile_hashText("Checking Group")) + ";0;0;" + std::to_string(rights) + ";;;" + marker +
                       ";" + watermark + ";;";
    line += ";" + std::to_string(static_cast<int32_t>(usersFile_hashText(line)));
    line += ";;;;0;;0;0;";
    return line;
}

// The colour of the element at file position 1.
int bytes1Colour(HostModelRef* model) {
    HostElmDescr d;
    HostElmNode node;
    std::string err;
    if (hostElmdscr_read(model, 1, d, &err) != HOST_SUCCESS ||
        hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, &err) != HOST_SUCCESS)
        return -1;
    return static_cast<int>(node.info.colour);
}

struct SessionTest : ::testing::Test {
    kltest::TempDir root;
    std::string clientDir, design;
    void SetUp() override {
        std::string ex = std::string(KL_SOURCE_DIR) + "/examples/";
        fs::copy(ex + "server", root.file("server"), fs::copy_options::recursive);
        fs::copy(ex + "client", root.file("client"), fs::copy_options::recursive);
        fs::create_directories(root.file("designs"));
        fs::create_directories(root.file("work"));
        clientDir = root.file("work") + "/";
        std::string users = kltest::readFile(root.file("server/Users/Kestraline.pwl"));
        users += groupLine("checkers", 0x10000000u | 0x800u | 0x80u | 0x8u, "MARK", "WMARK") + "\r\n";
        kltest::writeFile(root.file("server/Users/Kestraline.pwl"), users);
        std::string err;
        for (const char* name : {"cells", "stamps", "check-clean"}) {
            fs::copy_file(ex + "designs/" + name + ".json", root.file(std::string("designs/") + name + ".json"));
            ASSERT_EQ(hostDgnJson_import(root.file(std::string("designs/") + name + ".json"),
                                         root.file(std::string("designs/") + name + ".kdgn"), false, &err),
                      HOST_SUCCESS)
                << err;
        }
        design = root.file("designs/check-clean.kdgn");
        kltest::writeFile(root.file("wm.cfg"), "_KESTRALINE_USERS_CURRENT_GROUP = checkers\n_KESTRALINE_CHECK_TAGS = 1\n"
                                               "MS_CELLLIST = " + root.file("designs/stamps.kdgn") + "\n");
    }
    kltest::RunResult batch(const std::vector<std::string>& keyins) {
        std::vector<std::string> args = {"batch", "--cfg", root.file("client/Config/Kestraline.cfg"), "--level", "Application",
                                         "--cfg", root.file("wm.cfg"), "--log",
                                         clientDir + "session.log", "-il" + clientDir + "Log Files/Batch.log"};
        for (const auto& k : keyins) {
            args.push_back("--keyin");
            args.push_back(k);
        }
        args.push_back(design);
        return kltest::runKestraline(args, "", {"KL_EXAMPLE_ROOT=" + root.file("") , "KL_DEMO_CLIENT_DIR=" + clientDir});
    }
    // The first element of the model with another colour (given in *colour), ready to be
    // written over it.
    static void recolourFirstElement(HostModelRef* model, HostElmDescr* changed, uint32_t* colour = nullptr) {
        std::string err;
        HostElmDescr d;
        ASSERT_EQ(hostElmdscr_read(model, 1, d, &err), HOST_SUCCESS) << err;
        HostElmNode node;
        ASSERT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, &err), HOST_SUCCESS) << err;
        node.info.colour = node.info.colour == 4 ? 5 : 4;
        if (colour) *colour = node.info.colour;
        ASSERT_EQ(hostElmdscr_build(node, changed->bytes, &err), HOST_SUCCESS) << err;
    }
    // Settings as a later session has them, with instant invalidation on; refusing: in graphics,
    // with the user answering No to the question before a watermark is invalidated.
    void instantInvalidationOn(bool refusing) {
        mainSettings_applyDefaults(&gSettings, "");
        comConfig_applyDefaults(&gSettings);
        gSettings.cfg.bWatermarksInstantInvalidate = 1;
        hostUi_reset();
        if (!refusing) return;
        hostUi_setResponder(HostUiResponder::Scripted);
        kltest::writeFile(root.file("answers.txt"), "watermark.invalidate => No\n");
        std::string err;
        ASSERT_EQ(hostUi_loadAnswers(root.file("answers.txt"), &err), HOST_SUCCESS) << err;
        mainMode_setGraphics(true);
    }
    // This process as a drafter's later session of the design with instant invalidation on: the
    // session's element-written hook in place and the watermark table read, with one watermark.
    struct Watched {
        HostModelRef* model = nullptr;
        uint32_t cell = 0;
        int hook = 0;
    };
    void openWatched(Watched* w) {
        std::string err;
        ASSERT_EQ(hostDgn_openSession(design, false, &err), HOST_SUCCESS) << err;
        w->model = hostModel_getActive();
        ASSERT_NE(w->model, nullptr);
        w->hook = hostEvent_onElementWritten([](int c, HostModelRef* m, uint32_t p, const HostElmDescr* n, const HostElmDescr* o) {
            watermarkInvalidate_instantInvalidate(c, m, p, n, o);
        });
        watermark_updateAll();
        ASSERT_EQ(watermarkRead_activeTable().count, 1);
        w->cell = watermarkRead_activeTable().positions[0];
    }
    std::string log() {
        std::string all;
        for (const char* f : {"session.log", "Log Files/General.log", "Log Files/Error Messages.log"})
            if (fs::exists(clientDir + f)) all += kltest::readFile(clientDir + f);
        return all;
    }
    // Flips one byte of the stored watermark cell, found by a byte pattern and an offset from it.
    void editCell(const std::string& path, const std::vector<uint8_t>& pattern, size_t offset) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, data FROM elements WHERE type = 2 AND deleted = 0", -1, &st, nullptr),
                  SQLITE_OK);
        bool done = false;
        while (!done && sqlite3_step(st) == SQLITE_ROW) {
            const uint8_t* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 1));
            std::vector<uint8_t> data(p, p + sqlite3_column_bytes(st, 1));
            auto at = std::search(data.begin(), data.end(), pattern.begin(), pattern.end());
            if (at == data.end()) continue;
            size_t i = static_cast<size_t>(at - data.begin()) + offset;
            data[i] ^= 0x01;
            sqlite3_stmt* up = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE elements SET data = ? WHERE key = ?", -1, &up, nullptr), SQLITE_OK);
            sqlite3_bind_blob(up, 1, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(up, 2, sqlite3_column_int64(st, 0));
            EXPECT_EQ(sqlite3_step(up), SQLITE_DONE);
            sqlite3_finalize(up);
            done = true;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        ASSERT_TRUE(done) << "pattern not found in any cell";
    }
};

TEST_F(SessionTest, CertifyChangeVerifyAndTamper) {
    kltest::RunResult r = batch({"kestraline watermark certify silent"});
    ASSERT_EQ(r.status, 0) << r.err << log();
    kltest::RunResult v = kltest::runKestraline({"verify", design});
    ASSERT_EQ(v.status, 0) << v.out << v.err << log();
    EXPECT_NE(v.out.find("\tcertification\tCERTIFIED\tVALID\tcheckers\t"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("1 of 1 watermarks valid"), std::string::npos);

    // One byte outside the program: the user name (last block of the digest text) and the master
    // checksum (its first block, which the block digest alone does not cover).
    for (size_t offset : {size_t(12 + 8), size_t(4 + 4)}) {
        std::string copy = root.file("tampered.kdgn");
        fs::copy_file(design, copy, fs::copy_options::overwrite_existing);
        editCell(copy, {0xFF, 0x4E, 13, 0, 0xA5, 0x01}, offset);
        kltest::RunResult t = kltest::runKestraline({"verify", copy, "--json"});
        EXPECT_EQ(t.status, 1) << t.out << t.err;
        EXPECT_NE(t.out.find("\"result\": \"FAILED: TAMPERED WATERMARK\""), std::string::npos) << t.out;
    }

    // The second session changes one element: the watermark is invalidated at once.
    instantInvalidationOn(false);
    std::string err;
    Watched watched;
    ASSERT_NO_FATAL_FAILURE(openWatched(&watched));
    HostModelRef* model = watched.model;
    const uint32_t cell = watched.cell;
    const int hook = watched.hook;
    HostElmDescr changed;
    ASSERT_NO_FATAL_FAILURE(recolourFirstElement(model, &changed));
    ASSERT_EQ(hostElmdscr_rewrite(model, 1, changed, &err), HOST_SUCCESS) << err;
    WatermarkInfo info;
    ASSERT_EQ(watermark_readAtFilePos(&info, cell, model, nullptr), PQLIB_SUCCESS);
    EXPECT_EQ(info.status, WATERMARK_STATUS_CHANGED);
    EXPECT_FALSE(info.tampered);
    hostKeyin_clearQueue();
    hostEvent_remove(hook);
    hostDgn_closeSession();

    kltest::RunResult after = kltest::runKestraline({"verify", design});
    EXPECT_EQ(after.status, 1);
    EXPECT_NE(after.out.find("\tFAILED: MASTER FILE MODIFIED\tFILE MODIFIED\t"), std::string::npos) << after.out;

    // Remove-invalidation in a third session takes the cross line off and leaves the status.
    kltest::RunResult third = batch({"kestraline watermark removeinvalidation"});
    ASSERT_EQ(third.status, 0) << third.err;
    kltest::RunResult last = kltest::runKestraline({"verify", design, "--json"});
    EXPECT_NE(last.out.find("\"status\": 2"), std::string::npos) << last.out;
    EXPECT_NE(last.out.find("\"tampered\": false"), std::string::npos) << last.out;
}

TEST_F(SessionTest, ASecondSessionThatAddsAnElementInvalidatesAtOnce) {
    ASSERT_EQ(batch({"kestraline watermark certify silent"}).status, 0) << log();
    ASSERT_EQ(kltest::runKestraline({"verify", design}).status, 0);
    // A drafter's later session with instant invalidation on places one line: the session's own
    // element-written hook crosses the watermark before the session ends.
    kltest::writeFile(root.file("wm.cfg"), kltest::readFile(root.file("wm.cfg")) + "_KESTRALINE_WATERMARKS_INSTANTINVALIDATE = 1\n");
    kltest::RunResult r = batch({"lv=KERB", "place line", "xy=500,500", "xy=520,500", "reset"});
    ASSERT_EQ(r.status, 0) << r.err << log();
    kltest::RunResult after = kltest::runKestraline({"verify", design, "--json"});
    EXPECT_EQ(after.status, 1) << after.out;
    EXPECT_NE(after.out.find("\"status\": 2"), std::string::npos) << after.out << log();
    EXPECT_NE(after.out.find("\"tampered\": false"), std::string::npos) << after.out;
}

// A drafter refuses a change that would invalidate the watermark, but the change cannot be
// undone: here it was written in a batch of writes, which the host does not journal for undo (as
// the report viewer's drop and the batch replace write).  The user is told why and the log says
// so; the change stays in the file, so the watermark is invalidated as for an accepted change.
TEST_F(SessionTest, ARefusedChangeThatCannotBeUndoneIsToldAndInvalidates) {
    ASSERT_EQ(batch({"kestraline watermark certify silent"}).status, 0) << log();
    ASSERT_NO_FATAL_FAILURE(instantInvalidationOn(true));
    std::string err;
    hostCfg_define("KESTRALINE_LOG_FILE_DIR", root.file("logs") + "/", HOSTCFG_LEVEL_USER);
    hostCfg_define("_KESTRALINE_LOG_FILE_DEBUGLEVEL", "1", HOSTCFG_LEVEL_USER);
    ASSERT_EQ(comLog_begin("Drafting", 0), HOST_SUCCESS);
    Watched watched;
    ASSERT_NO_FATAL_FAILURE(openWatched(&watched));
    HostModelRef* model = watched.model;
    const uint32_t cell = watched.cell;
    const int hook = watched.hook;
    HostElmDescr changed;
    uint32_t colour = 0;
    ASSERT_NO_FATAL_FAILURE(recolourFirstElement(model, &changed, &colour));
    ASSERT_EQ(hostDgn_batchBegin(hostDgn_sessionFile(), &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostElmdscr_rewrite(model, 1, changed, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostDgn_batchCommit(hostDgn_sessionFile(), &err), HOST_SUCCESS) << err;
    hostKeyin_clearQueue();
    hostEvent_remove(hook);

    std::vector<std::string> shown;
    for (const HostUiRecord& box : hostUi_history()) shown.push_back(box.id + ": " + box.text);
    const std::string undoFailed = "'" + design + "': nothing to undo";
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0].rfind("watermark.invalidate: WARNING: This operation will invalidate the watermarks", 0), 0u) << shown[0];
    EXPECT_EQ(shown[1], "watermark.undoFailed: ERROR: The modification could not be cancelled: " + undoFailed +
                            "\n\nThe modification stays in the design file, and the watermarks it affects are invalidated.");
    WatermarkInfo info;
    ASSERT_EQ(watermark_readAtFilePos(&info, cell, model, nullptr), PQLIB_SUCCESS);
    EXPECT_EQ(info.status, WATERMARK_STATUS_CHANGED);
    EXPECT_EQ(bytes1Colour(model), colour) << "the change stays";
    std::string path = comLog_getPath();
    comLog_end("Drafting", 0);
    hostDgn_closeSession();
    mainMode_setGraphics(false);
    hostUi_reset();
    std::string general = kltest::readFile(path);
    EXPECT_NE(general.find("1) The file modification could not be cancelled: " + undoFailed + "\n"), std::string::npos)
        << general;
    EXPECT_NE(general.find("1) Watermark rejected successfully."), std::string::npos) << general;
}

// A drafter refuses a change that would invalidate the watermark: the change is undone and the
// write reports that it was not made (so a command that counts its changes does not count it),
// and the watermark stays valid.
TEST_F(SessionTest, ARefusedChangeIsUndoneAndReportedAsNotMade) {
    ASSERT_EQ(batch({"kestraline watermark certify silent"}).status, 0) << log();
    ASSERT_NO_FATAL_FAILURE(instantInvalidationOn(true));
    std::string err;
    Watched watched;
    ASSERT_NO_FATAL_FAILURE(openWatched(&watched));
    HostModelRef* model = watched.model;
    const uint32_t cell = watched.cell;
    const int hook = watched.hook;
    const uint32_t before = bytes1Colour(model);
    HostElmDescr changed;
    ASSERT_NO_FATAL_FAILURE(recolourFirstElement(model, &changed));
    err.clear();
    EXPECT_EQ(hostElmdscr_rewrite(model, 1, changed, &err), HOST_ERROR);
    EXPECT_EQ(err, "'" + design + "', model 'Check Clean', file position 1: the change was cancelled");
    hostKeyin_clearQueue();
    hostEvent_remove(hook);
    EXPECT_EQ(bytes1Colour(model), before) << "the change is undone";
    WatermarkInfo info;
    ASSERT_EQ(watermark_readAtFilePos(&info, cell, model, nullptr), PQLIB_SUCCESS);
    EXPECT_EQ(info.status, WATERMARK_STATUS_VALID);
    hostDgn_closeSession();
    mainMode_setGraphics(false);
    hostUi_reset();
    EXPECT_EQ(kltest::runKestraline({"verify", design}).status, 0);
}

// A seal that covers the design file's tables is invalidated at once when a level is added: the
// level table reaches the element-written hook as an element of its own, which cannot be refused.
// Without the tables in the seal, the same change leaves it valid.
TEST_F(SessionTest, ANewLevelInvalidatesASealOverTheTablesAtOnce) {
    for (const bool metadata : {true, false}) {
        SCOPED_TRACE(metadata ? "tables sealed" : "tables not sealed");
        const std::string before = kltest::readFile(root.file("wm.cfg"));
        kltest::writeFile(root.file("wm.cfg"), before + "_KESTRALINE_CERTIFY_METADATA = " + (metadata ? "1" : "0") + "\n");
        ASSERT_EQ(batch({"kestraline watermark certify silent"}).status, 0) << log();
        kltest::writeFile(root.file("wm.cfg"), before);
        instantInvalidationOn(false);
        std::string err;
        Watched watched;
        ASSERT_NO_FATAL_FAILURE(openWatched(&watched));
        HostModelRef* model = watched.model;
        const uint32_t cell = watched.cell;
        const int hook = watched.hook;
        HostLevelInfo level;
        level.name = metadata ? "NEW-LEVEL-A" : "NEW-LEVEL-B";
        level.colour = 5;
        ASSERT_EQ(hostLevel_create(hostModel_file(model), level, &err), HOST_SUCCESS) << err;
        hostKeyin_clearQueue();
        hostEvent_remove(hook);
        WatermarkInfo info;
        ASSERT_EQ(watermark_readAtFilePos(&info, cell, model, nullptr), PQLIB_SUCCESS);
        EXPECT_EQ(info.status, metadata ? WATERMARK_STATUS_CHANGED : WATERMARK_STATUS_VALID);
        hostDgn_closeSession();
        hostUi_reset();
    }
}

TEST_F(SessionTest, ARightIsNeededToCertify) {
    kltest::writeFile(root.file("wm.cfg"), "MS_CELLLIST = " + root.file("designs/stamps.kdgn") + "\n");
    kltest::RunResult r = batch({"kestraline watermark certify silent"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(log().find("required 'Certify' and 'Place Marker Cells' privileges"), std::string::npos) << log();
    EXPECT_EQ(kltest::runKestraline({"verify", design}).out, "NO WATERMARK\n");
}


// ---- Seals that prove who sealed what ----

// The design file as a value: opened for writing, closed at the end of the scope.
struct OpenFile {
    HostDgnFile* file = nullptr;
    HostModelRef* model = nullptr;
    explicit OpenFile(const std::string& path, bool readOnly = false) {
        std::string err;
        EXPECT_EQ(hostDgn_open(path, readOnly, &file, &err), HOST_SUCCESS) << err;
        if (file) model = hostModel_get(file, hostModel_list(file).front().id);
    }
    ~OpenFile() {
        if (file) hostDgn_close(file);
    }
};

// Runs one SQL statement on a design file, bypassing the host (as an outside tool would).
void sql(const std::string& path, const std::string& statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* msg = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
}

// The stored bytes of the element at a file position of the first model, and writing them back
// without the host (so that nothing but those bytes changes).
std::vector<uint8_t> storedElement(const std::string& path, uint32_t pos) {
    sqlite3* db = nullptr;
    std::vector<uint8_t> out;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT data FROM elements WHERE (key & 4294967295) = ? ORDER BY key LIMIT 1", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, pos);
    if (sqlite3_step(st) == SQLITE_ROW) {
        const uint8_t* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
        out.assign(p, p + sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}
void storeElement(const std::string& path, uint32_t pos, const std::vector<uint8_t>& bytes) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE elements SET data = ? WHERE (key & 4294967295) = ?", -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_blob(st, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, pos);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The master checksum a verification computes for the file now, under its first watermark.
uint32_t masterChecksum(const std::string& path) {
    OpenFile f(path, true);
    if (!f.model) return 0;
    std::vector<uint32_t> cells = marker_findAnyWatermark(f.model);
    if (cells.empty()) return 0;
    WatermarkInfo info;
    watermarkUserData_readLinkages(cells[0], &info, nullptr, nullptr, f.model, nullptr);
    WatermarkSealResult seal;
    watermarkSeal_scan(f.model, info, "", &seal);
    return seal.master.Ka;
}

// Moves a line 10 master units along x, then sets the four low-order bytes of one of its
// coordinates (a change far below any drawing's resolution) so that the CRC-32 chain of the
// model is what it was: CRC-32 is affine over GF(2), so 33 evaluations and a 32x32 solve find
// the bytes.
void moveKeepingTheCrc(const std::string& path) {
    uint32_t target = masterChecksum(path);
    uint32_t pos = 0;
    std::vector<uint8_t> moved;
    size_t at = 0;
    {
        OpenFile f(path);
        HostScanCriteria c;
        hostScan_addType(c, HOST_ELM_LINE);
        HostScan* scan = hostScan_begin(f.model, c, nullptr);
        HostScanHit hit;
        ASSERT_EQ(hostScan_next(scan, hit, nullptr), HOST_SUCCESS);
        pos = hit.filePos;
        hostScan_end(scan);
        std::vector<uint8_t> stored = storedElement(path, pos);
        HostElmNode node;
        std::string err;
        ASSERT_EQ(hostElmdscr_decode(stored.data(), stored.size(), node, &err), HOST_SUCCESS) << err;
        double uor = hostModel_info(f.model).uorPerMaster;
        for (HostPoint& p : node.info.points) p.x += 10 * uor;
        ASSERT_EQ(hostElmdscr_build(node, moved, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(moved.size(), stored.size());
        // The first point's y, after the fixed header.
        double y = node.info.points[0].y;
        for (at = 104; at + 8 <= moved.size(); ++at)
            if (std::memcmp(moved.data() + at, &y, 8) == 0) break;
        ASSERT_LT(at + 8, moved.size()) << "the coordinate is not in the element's bytes";
    }
    auto eval = [&](uint32_t x) {
        std::vector<uint8_t> b = moved;
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(x >> (8 * k));
        storeElement(path, pos, b);
        return masterChecksum(path);
    };
    uint32_t base = eval(0);
    uint32_t col[32];
    for (int i = 0; i < 32; ++i) col[i] = eval(1u << i) ^ base;
    // Solve sum(x_i * col[i]) = target ^ base by elimination on the columns.
    uint32_t want = target ^ base, combo[32];
    for (int i = 0; i < 32; ++i) combo[i] = 1u << i;
    uint32_t solution = 0;
    for (int bit = 0; bit < 32; ++bit) {
        int pivot = -1;
        for (int i = bit; i < 32 && pivot < 0; ++i)
            if (col[i] >> bit & 1) pivot = i;
        ASSERT_GE(pivot, 0) << "the four bytes cannot reach every checksum";
        std::swap(col[bit], col[pivot]);
        std::swap(combo[bit], combo[pivot]);
        for (int i = 0; i < 32; ++i)
            if (i != bit && (col[i] >> bit & 1)) {
                col[i] ^= col[bit];
                combo[i] ^= combo[bit];
            }
    }
    for (int bit = 0; bit < 32; ++bit)
        if (want >> bit & 1) solution ^= combo[bit];
    ASSERT_EQ(eval(solution), target) << "the CRC-preserving move";
}

// Writes the records of info onto a cell node: records 13-24, the cell hash (19) kept from the
// original, the office signature kept when asked, and record 25 computed again, as a forger
// with the program's source would.
void resealNode(HostElmNode* node, WatermarkInfo info, bool keepSignature) {
    std::vector<uint8_t> hash, signature;
    for (const auto& l : node->info.linkages) {
        if (watermarkUserData_subType(l) == WMUD_ELMHASH) hash = l;
        if (watermarkUserData_subType(l) == WMUD_OFFICESIG) signature = l;
    }
    std::vector<std::vector<uint8_t>> records;
    ASSERT_EQ(watermarkUserData_buildRecords(&info, &records), PQLIB_SUCCESS);
    records.push_back(hash);
    if (keepSignature && !signature.empty()) records.push_back(signature);
    if (info.placementFlags & WMPLACE_EXTENDED) {
        ASSERT_EQ(watermarkUserData_fullDigest(records, info.fullDigest), PQLIB_SUCCESS);
        std::vector<uint8_t> full;
        ASSERT_EQ(watermarkUserData_buildFullDigest(&info, &full), PQLIB_SUCCESS);
        records.push_back(full);
    }
    watermarkUserData_strip(&node->info.linkages);
    for (auto& r : records) node->info.linkages.push_back(r);
}

// The watermark cell of the first model of a file, decoded, with its record.
void readCell(const std::string& path, HostElmNode* node, WatermarkInfo* info, uint32_t* position = nullptr) {
    OpenFile f(path, true);
    ASSERT_NE(f.model, nullptr);
    std::vector<uint32_t> cells = marker_findAnyWatermark(f.model);
    ASSERT_FALSE(cells.empty());
    HostElmDescr d;
    std::string err;
    ASSERT_EQ(hostElmdscr_read(f.model, cells[0], d, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), *node, &err), HOST_SUCCESS) << err;
    WatermarkParseState state;
    watermarkUserData_parseLinkages(node->info.linkages, info, nullptr, &state);
    if (position) *position = cells[0];
}

// Puts the watermark of a sealed file into another drawing: as it is, or forged for that
// drawing (its own count and checksum, another user and date, digests computed again).
void copyWatermark(const std::string& sealed, const std::string& target, bool forge, bool keepSignature) {
    HostElmNode node;
    WatermarkInfo info;
    ASSERT_NO_FATAL_FAILURE(readCell(sealed, &node, &info));
    OpenFile f(target);
    ASSERT_NE(f.model, nullptr);
    std::string err;
    // The stamp's levels, which the other drawing may lack.
    for (const HostElmNode& comp : node.components) {
        HostLevelInfo lv;
        if (hostLevel_byId(f.file, comp.info.level, lv) == HOST_SUCCESS) continue;
        HostLevelInfo made;
        made.id = comp.info.level;
        made.name = "STAMP" + std::to_string(comp.info.level);
        ASSERT_EQ(hostLevel_create(f.file, made, &err), HOST_SUCCESS) << err;
    }
    if (forge) {
        info.placementFlags &= static_cast<uint16_t>(~WMPLACE_REFERENCES);
        info.modelCount = 1;
        info.refElements = 0;
        info.refChecksum = 0;
        WatermarkSealResult seal;
        ASSERT_EQ(watermarkSeal_scan(f.model, info, "", &seal), PQLIB_SUCCESS);
        info.masterElements = seal.master.N;
        info.masterChecksum = seal.master.Ka;
        info.userName = "intruder";
        info.placedTime = 1685620800;  // 2023-06-01
        ASSERT_NO_FATAL_FAILURE(resealNode(&node, info, keepSignature));
    }
    HostElmDescr d;
    ASSERT_EQ(hostElmdscr_build(node, d.bytes, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostElmdscr_append(f.model, d, &err), HOST_SUCCESS) << err;
}

// Edits the stored watermark record as someone with the program's source would: the user name
// changed, the block digest computed again, and record 25 relabelled as a sub-type nobody reads
// (optionally with the flag that says the record carries it cleared, and the signature dropped).
void relabelRecord25(const std::string& path, bool clearFlag, bool keepSignature) {
    HostElmNode node;
    WatermarkInfo info;
    uint32_t pos = 0;
    ASSERT_NO_FATAL_FAILURE(readCell(path, &node, &info, &pos));
    info.userName = "intruder";
    if (clearFlag) {
        // Without the flag the stored tables are no longer sealed: the checksums are made again
        // to match.
        info.placementFlags &= static_cast<uint16_t>(~WMPLACE_EXTENDED);
        OpenFile f(path, true);
        WatermarkSealResult seal;
        ASSERT_EQ(watermarkSeal_scan(f.model, info, "", &seal), PQLIB_SUCCESS);
        info.masterElements = seal.master.N;
        info.masterChecksum = seal.master.Ka;
        info.refElements = seal.refs.N;
        info.refChecksum = seal.refs.Ka;
    }
    std::vector<uint8_t> hash, signature;
    for (const auto& l : node.info.linkages) {
        if (watermarkUserData_subType(l) == WMUD_ELMHASH) hash = l;
        if (watermarkUserData_subType(l) == WMUD_OFFICESIG) signature = l;
    }
    std::vector<uint8_t> old25;
    for (const auto& l : node.info.linkages)
        if (watermarkUserData_subType(l) == WMUD_FULLDIGEST) old25 = l;
    ASSERT_FALSE(old25.empty());
    old25[4] = 99;
    std::vector<std::vector<uint8_t>> records;
    ASSERT_EQ(watermarkUserData_buildRecords(&info, &records), PQLIB_SUCCESS);
    records.push_back(hash);
    if (keepSignature) records.push_back(signature);
    records.push_back(old25);
    watermarkUserData_strip(&node.info.linkages);
    for (auto& r : records) node.info.linkages.push_back(r);
    OpenFile f(path);
    HostElmDescr d;
    std::string err;
    ASSERT_EQ(hostElmdscr_build(node, d.bytes, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostElmdscr_rewrite(f.model, pos, d, &err), HOST_SUCCESS) << err;
}

// Signs the seal again: with another office's key (a forger's own), or with the signature's
// bytes altered; record 25 is computed again either way.
void resign(const std::string& path, const std::string& otherKey, bool alterSignature) {
    HostElmNode node;
    WatermarkInfo info;
    uint32_t pos = 0;
    ASSERT_NO_FATAL_FAILURE(readCell(path, &node, &info, &pos));
    std::vector<std::vector<uint8_t>> records;
    std::vector<uint8_t> signature;
    for (const auto& l : node.info.linkages) {
        uint16_t sub = watermarkUserData_subType(l);
        if (sub == WMUD_OFFICESIG) signature = l;
        else if (watermarkUserData_isOurLinkage(l) && sub != WMUD_FULLDIGEST) records.push_back(l);
    }
    OpenFile f(path);
    std::string err;
    if (!otherKey.empty()) {
        HostElmNode bareNode = node;
        watermarkUserData_strip(&bareNode.info.linkages);
        HostElmDescr bare;
        ASSERT_EQ(hostElmdscr_build(bareNode, bare.bytes, &err), HOST_SUCCESS) << err;
        WatermarkKey* key = watermarkKey_load(otherKey, true, &err);
        ASSERT_NE(key, nullptr) << err;
        EXPECT_EQ(watermarkSignature_sign(f.model, &info, bare, records, key, &err), PQLIB_SUCCESS) << err;
        watermarkKey_free(key);
        ASSERT_EQ(watermarkUserData_buildOfficeSignature(&info, &signature), PQLIB_SUCCESS);
    }
    if (alterSignature) signature[100] ^= 0x01;  // inside the 64 signature bytes (76-139)
    records.push_back(signature);
    ASSERT_EQ(watermarkUserData_fullDigest(records, info.fullDigest), PQLIB_SUCCESS);
    std::vector<uint8_t> full;
    ASSERT_EQ(watermarkUserData_buildFullDigest(&info, &full), PQLIB_SUCCESS);
    records.push_back(full);
    watermarkUserData_strip(&node.info.linkages);
    for (auto& r : records) node.info.linkages.push_back(r);
    HostElmDescr d;
    ASSERT_EQ(hostElmdscr_build(node, d.bytes, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostElmdscr_rewrite(f.model, pos, d, &err), HOST_SUCCESS) << err;
}

struct Verdict {
    int status = -1;
    std::string result, state, authentication;
    bool legacy = false;
};

Verdict verifyJson(const std::vector<std::string>& args) {
    kltest::RunResult r = kltest::runKestraline(args);
    Verdict v;
    v.status = r.status;
    nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    if (j.is_discarded() || !j.contains("watermarks") || j["watermarks"].empty()) {
        v.result = "unreadable: " + r.out + r.err;
        return v;
    }
    const auto& w = j["watermarks"][0];
    v.result = w.value("result", "");
    v.state = w.value("state", "");
    v.authentication = w.value("authentication", "");
    v.legacy = w.value("legacy", false);
    return v;
}

struct OfficeTest : SessionTest {
    std::string keyDir, fingerprint, signedSheet, unsignedSheet;
    void SetUp() override {
        SessionTest::SetUp();
        if (HasFatalFailure()) return;
        std::string ex = std::string(KL_SOURCE_DIR) + "/examples/designs/";
        std::string err;
        // Two drawings: a sheet showing the clean design as a reference, and the same with the
        // faults design (8 elements that conform to no feature) as its reference.
        nlohmann::json sheet = nlohmann::json::parse(kltest::readFile(ex + "check-clean.json"));
        for (const char* name : {"check-faults"}) {
            fs::copy_file(ex + name + std::string(".json"), root.file(std::string("designs/") + name + ".json"));
            ASSERT_EQ(hostDgnJson_import(root.file(std::string("designs/") + name + ".json"),
                                         root.file(std::string("designs/") + name + ".kdgn"), false, &err),
                      HOST_SUCCESS)
                << err;
        }
        fs::create_directories(root.file("sheets"));
        fs::copy_file(root.file("designs/check-clean.kdgn"), root.file("sheets/ref.kdgn"));
        fs::copy_file(root.file("designs/check-faults.kdgn"), root.file("sheets/faults.kdgn"));
        fs::copy_file(root.file("designs/cells.kdgn"), root.file("sheets/cells.kdgn"));
        auto withRef = [&](const std::string& file, const std::string& model, const std::string& out) {
            nlohmann::json j = sheet;
            j["models"][0]["name"] = "Sheet";
            j["models"][0]["references"] = nlohmann::json::array(
                {{{"file", file}, {"model", model}, {"logicalName", "REF"}, {"scale", 1}, {"nestDepth", 1}, {"origin", {0, 0, 0}}}});
            kltest::writeFile(root.file("designs/" + out + ".json"), j.dump());
            ASSERT_EQ(hostDgnJson_import(root.file("designs/" + out + ".json"), root.file("sheets/" + out + ".kdgn"), false, &err),
                      HOST_SUCCESS)
                << err;
        };
        ASSERT_NO_FATAL_FAILURE(withRef("ref.kdgn", "Check Clean", "sheet"));
        ASSERT_NO_FATAL_FAILURE(withRef("faults.kdgn", "Check Faults", "faulty-sheet"));
        keyDir = root.file("keys");
        kltest::RunResult k = kltest::runKestraline({"keys", "new", "--out", keyDir});
        ASSERT_EQ(k.status, 0) << k.err;
        fingerprint = k.out.substr(0, k.out.find('\n'));
        ASSERT_EQ(fingerprint.size(), 64u);
        // Certified twice: without the office key and with it, metadata sealed by the office's rule.
        std::string base = kltest::readFile(root.file("wm.cfg")) + "_KESTRALINE_CERTIFY_METADATA = 1\n";
        unsignedSheet = root.file("sheets/unsigned.kdgn");
        signedSheet = root.file("sheets/signed.kdgn");
        for (const auto& [out, key] : {std::pair{unsignedSheet, std::string()}, std::pair{signedSheet, keyDir + "/office.key"}}) {
            fs::copy_file(root.file("sheets/sheet.kdgn"), out);
            kltest::writeFile(root.file("wm.cfg"), base + (key.empty() ? "" : "_KESTRALINE_WATERMARK_SIGNING_KEY = " + key + "\n"));
            design = out;
            kltest::RunResult r = batch({"kestraline watermark certify silent"});
            ASSERT_EQ(r.status, 0) << r.err << log();
            ASSERT_EQ(verifyJson({"verify", out, "--json"}).result, "CERTIFIED") << log();
        }
    }
};

TEST_F(OfficeTest, TamperCasesWithAndWithoutTheOfficeKey) {
    const std::string pub = keyDir + "/office.pub";
    const std::string signedBy = "SIGNED BY " + fingerprint;
    using Change = std::function<void(const std::string& file, const std::string& folder)>;
    auto level = [](std::function<void(HostLevelInfo&)> edit) {
        return [edit](const std::string& file, const std::string&) {
            OpenFile f(file);
            HostLevelInfo l = hostLevel_list(f.file).front();
            edit(l);
            std::string err;
            ASSERT_EQ(hostLevel_update(f.file, l, &err), HOST_SUCCESS) << err;
        };
    };
    auto attachment = [](std::function<void(HostRefInfo&)> edit) {
        return [edit](const std::string& file, const std::string&) {
            OpenFile f(file);
            HostRefInfo r = hostRef_list(f.model).front();
            edit(r);
            std::string err;
            ASSERT_EQ(hostRef_modify(f.model, r, &err), HOST_SUCCESS) << err;
        };
    };
    struct Case {
        const char* what;
        bool signedSeal;
        Change change;
        std::string result;       // without a key
        int status;               //   and its exit status
        std::string withoutKey;   // authentication without a key
        int statusWithKey;        // with --key office.pub
        std::string withKey;      // authentication with the key
        std::string resultWithKey = "";  // when it differs from the result without a key
    };
    const std::string modified = "FAILED: MASTER FILE MODIFIED", refs = "FAILED: ONE OR MORE REFS MODIFIED",
                      tampered = "FAILED: TAMPERED WATERMARK", invalid = "SIGNATURE INVALID";
    std::vector<Case> cases = {
        {"untouched, signed", true, [](const std::string&, const std::string&) {}, "CERTIFIED", 0, "UNAUTHENTICATED", 0, signedBy},
        {"untouched, unsigned", false, [](const std::string&, const std::string&) {}, "CERTIFIED", 0, "NOT SIGNED", 1, invalid},
        {"saved and reopened in a session", true,
         [](const std::string& file, const std::string&) {
             std::string err;
             ASSERT_EQ(hostDgn_openSession(file, false, &err), HOST_SUCCESS) << err;
             hostDgn_closeSession();
         },
         "CERTIFIED", 0, "UNAUTHENTICATED", 0, signedBy},
        // The checksums alone are a CRC-32 chain: a move that keeps it passes them, and only the
        // signed digest of the contents sees it.
        {"element moved 10 m, CRC kept, unsigned", false, [](const std::string& f, const std::string&) { moveKeepingTheCrc(f); },
         "CERTIFIED", 0, "NOT SIGNED", 1, invalid},
        {"element moved 10 m, CRC kept, signed", true, [](const std::string& f, const std::string&) { moveKeepingTheCrc(f); },
         tampered, 1, invalid, 1, invalid},
        {"watermark copied into another drawing", true,
         [](const std::string& f, const std::string& dir) {
             fs::copy_file(dir + "/faults.kdgn", dir + "/target.kdgn");
             copyWatermark(f, dir + "/target.kdgn", false, true);
             fs::copy_file(dir + "/target.kdgn", f, fs::copy_options::overwrite_existing);
         },
         "FAILED: 11 ELEMENT(s) DELETED FROM MASTER FILE", 1, invalid, 1, invalid},
        {"certification forged for another drawing, digests recomputed, signature kept", true,
         [](const std::string& f, const std::string& dir) {
             fs::copy_file(dir + "/faults.kdgn", dir + "/target.kdgn");
             copyWatermark(f, dir + "/target.kdgn", true, true);
             fs::copy_file(dir + "/target.kdgn", f, fs::copy_options::overwrite_existing);
         },
         tampered, 1, invalid, 1, invalid},
        {"certification forged for another drawing, digests recomputed, signature dropped", true,
         [](const std::string& f, const std::string& dir) {
             fs::copy_file(dir + "/faults.kdgn", dir + "/target.kdgn");
             copyWatermark(f, dir + "/target.kdgn", true, false);
             fs::copy_file(dir + "/target.kdgn", f, fs::copy_options::overwrite_existing);
         },
         "CERTIFIED", 0, "NOT SIGNED", 1, invalid},
        // A forger's own key signs as well as the office's: only the office's public key tells.
        {"signed again with another key", true,
         [](const std::string& f, const std::string& dir) {
             ASSERT_EQ(kltest::runKestraline({"keys", "new", "--out", dir + "/forger"}).status, 0);
             resign(f, dir + "/forger/office.key", false);
         },
         "CERTIFIED", 0, "UNAUTHENTICATED", 1, invalid},
        {"office signature altered", true, [](const std::string& f, const std::string&) { resign(f, "", true); }, "CERTIFIED", 0,
         "UNAUTHENTICATED", 1, invalid, tampered},
        {"record 25 relabelled, user renamed, record 15 recomputed", true,
         [](const std::string& f, const std::string&) { relabelRecord25(f, false, true); }, tampered, 1, invalid, 1, invalid},
        {"record 25 relabelled with its flag cleared, user renamed, signature dropped", true,
         [](const std::string& f, const std::string&) { relabelRecord25(f, true, false); }, "CERTIFIED", 0, "NOT SIGNED", 1,
         invalid},
        {"level colour", true, level([](HostLevelInfo& l) { l.colour = (l.colour + 1) % 256; }), modified, 1, invalid, 1, invalid},
        {"level name", true, level([](HostLevelInfo& l) { l.name += "X"; }), modified, 1, invalid, 1, invalid},
        {"colour table entry", true,
         [](const std::string& file, const std::string&) {
             OpenFile f(file);
             HostColourTable t{};
             ASSERT_EQ(hostSymb_getColourTable(f.file, t), HOST_SUCCESS);
             t[5].red ^= 0x40;
             std::string err;
             ASSERT_EQ(hostSymb_setColourTable(f.file, t, &err), HOST_SUCCESS) << err;
         },
         modified, 1, invalid, 1, invalid},
        {"text style height", true,
         [](const std::string& file, const std::string&) {
             sql(file, "UPDATE text_styles SET props = json_set(props, '$.height', json_extract(props, '$.height') * 2)");
         },
         modified, 1, invalid, 1, invalid},
        {"line style renamed", true, [](const std::string& file, const std::string&) { sql(file, "UPDATE line_styles SET name = name || 'X'"); },
         modified, 1, invalid, 1, invalid},
        {"units: the whole drawing 1,000 times smaller", true,
         [](const std::string& file, const std::string&) {
             OpenFile f(file);
             HostModelInfo mi = hostModel_info(f.model);
             mi.uorPerMaster *= 1000;
             std::string err;
             ASSERT_EQ(hostModel_update(f.model, mi, &err), HOST_SUCCESS) << err;
         },
         modified, 1, invalid, 1, invalid},
        // Kept beside the element, not in it: only the signed digest covers them.
        {"item-type property value", true,
         [](const std::string& file, const std::string&) {
             sql(file, "UPDATE item_properties SET props = replace(props, '\"15\"', '\"30\"')");
         },
         tampered, 1, invalid, 1, invalid},
        {"attachment scale", true, attachment([](HostRefInfo& r) { r.scale = 2; }), refs, 1, invalid, 1, invalid},
        {"attachment offset", true, attachment([](HostRefInfo& r) { r.origin.x += 10000; }), refs, 1, invalid, 1, invalid},
        {"attachment clipped", true,
         attachment([](HostRefInfo& r) { r.clip = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 0}}; }), refs, 1,
         invalid, 1, invalid},
        {"attachment hidden", true, attachment([](HostRefInfo& r) { r.displayed = false; }), refs, 1, invalid, 1, invalid},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string dir = root.file("case" + std::to_string(++n));
        fs::create_directories(dir);
        fs::copy_file(root.file("sheets/ref.kdgn"), dir + "/ref.kdgn");
        fs::copy_file(root.file("sheets/faults.kdgn"), dir + "/faults.kdgn");
        fs::copy_file(root.file("sheets/cells.kdgn"), dir + "/cells.kdgn");
        std::string file = dir + "/sheet.kdgn";
        fs::copy_file(c.signedSeal ? signedSheet : unsignedSheet, file);
        c.change(file, dir);
        if (HasFatalFailure()) return;
        Verdict without = verifyJson({"verify", file, "--json"});
        EXPECT_EQ(without.result, c.result) << c.what;
        EXPECT_EQ(without.status, c.status) << c.what;
        EXPECT_EQ(without.authentication, c.withoutKey) << c.what;
        if (without.status != 0) {
            EXPECT_NE(without.state, "VALID") << c.what << ": a failed seal is not shown as valid";
        }
        Verdict with = verifyJson({"verify", file, "--json", "--key", pub});
        EXPECT_EQ(with.status, c.statusWithKey) << c.what << ": " << with.result;
        // The key judges who sealed; what changed is the checksums' and the digests' to say.
        EXPECT_EQ(with.result, c.resultWithKey.empty() ? c.result : c.resultWithKey) << c.what;
        EXPECT_EQ(with.authentication, c.withKey) << c.what;
    }
}


// Record 15 holds its words in host byte order; a seal of an earlier build (the words
// big-endian, record 25 made over them) still verifies, and says it is legacy.
TEST_F(OfficeTest, AnEarlierBuildsSealVerifiesAsLegacy) {
    Verdict now = verifyJson({"verify", unsignedSheet, "--json"});
    EXPECT_EQ(now.status, 0);
    EXPECT_FALSE(now.legacy);
    std::string old = root.file("sheets/old.kdgn");
    fs::copy_file(unsignedSheet, old);
    HostElmNode node;
    WatermarkInfo info;
    uint32_t pos = 0;
    ASSERT_NO_FATAL_FAILURE(readCell(old, &node, &info, &pos));
    for (auto& l : node.info.linkages)
        if (watermarkUserData_subType(l) == WMUD_DIGEST)
            for (size_t w = 10; w + 4 <= 30; w += 4) std::reverse(l.begin() + w, l.begin() + w + 4);
    std::vector<std::vector<uint8_t>> ours;
    for (const auto& l : node.info.linkages)
        if (watermarkUserData_isOurLinkage(l) && watermarkUserData_subType(l) != WMUD_FULLDIGEST) ours.push_back(l);
    WatermarkInfo full;
    ASSERT_EQ(watermarkUserData_fullDigest(ours, full.fullDigest), PQLIB_SUCCESS);
    std::vector<uint8_t> record25;
    ASSERT_EQ(watermarkUserData_buildFullDigest(&full, &record25), PQLIB_SUCCESS);
    for (auto& l : node.info.linkages)
        if (watermarkUserData_subType(l) == WMUD_FULLDIGEST) l = record25;
    {
        OpenFile f(old);
        HostElmDescr d;
        std::string err;
        ASSERT_EQ(hostElmdscr_build(node, d.bytes, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostElmdscr_rewrite(f.model, pos, d, &err), HOST_SUCCESS) << err;
    }
    Verdict legacy = verifyJson({"verify", old, "--json"});
    EXPECT_EQ(legacy.status, 0) << legacy.result;
    EXPECT_EQ(legacy.result, "CERTIFIED");
    EXPECT_TRUE(legacy.legacy);
}

// An element of a referenced model that conforms to no feature stops the certification.
TEST_F(OfficeTest, ASheetWhoseReferenceHasAnUnmatchedElementIsNotCertified) {
    design = root.file("sheets/faulty-sheet.kdgn");
    kltest::RunResult r = batch({"kestraline watermark certify silent"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The sheet's own elements all conform: the 7 are the reference's.
    EXPECT_NE(log().find("Certification of '" + design + "': FAILED: ERRORS FOUND (7 elements conform to no feature)"),
              std::string::npos)
        << log();
    EXPECT_EQ(kltest::runKestraline({"verify", design}).out, "NO WATERMARK\n");
}

}  // namespace
