// Watermarks as users meet them: a drawing certified in a batch session, changed in a second
// session (invalidated at once), checked with `kestraline verify`, and a stored record edited by
// one byte outside the program.
#include <algorithm>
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
#include "app/watermark/watermarkRead.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostKeyinQueue.h"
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
    mainSettings_applyDefaults(&gSettings, "");
    comConfig_applyDefaults(&gSettings);
    gSettings.cfg.bWatermarksInstantInvalidate = 1;
    hostUi_reset();
    std::string err;
    ASSERT_EQ(hostDgn_openSession(design, false, &err), HOST_SUCCESS) << err;
    HostModelRef* model = hostModel_getActive();
    ASSERT_NE(model, nullptr);
    int hook = hostEvent_onElementWritten([](int c, HostModelRef* m, uint32_t p, const HostElmDescr* n, const HostElmDescr* o) {
        watermarkInvalidate_instantInvalidate(c, m, p, n, o);
    });
    watermark_updateAll();
    ASSERT_EQ(watermarkRead_activeTable().count, 1);
    uint32_t cell = watermarkRead_activeTable().positions[0];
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
    mainSettings_applyDefaults(&gSettings, "");
    comConfig_applyDefaults(&gSettings);
    gSettings.cfg.bWatermarksInstantInvalidate = 1;
    hostUi_reset();
    hostUi_setResponder(HostUiResponder::Scripted);
    kltest::writeFile(root.file("answers.txt"), "watermark.invalidate => No\n");
    std::string err;
    ASSERT_EQ(hostUi_loadAnswers(root.file("answers.txt"), &err), HOST_SUCCESS) << err;
    mainMode_setGraphics(true);
    hostCfg_define("KESTRALINE_LOG_FILE_DIR", root.file("logs") + "/", HOSTCFG_LEVEL_USER);
    hostCfg_define("_KESTRALINE_LOG_FILE_DEBUGLEVEL", "1", HOSTCFG_LEVEL_USER);
    ASSERT_EQ(comLog_begin("Drafting", 0), HOST_SUCCESS);
    ASSERT_EQ(hostDgn_openSession(design, false, &err), HOST_SUCCESS) << err;
    HostModelRef* model = hostModel_getActive();
    ASSERT_NE(model, nullptr);
    int hook = hostEvent_onElementWritten([](int c, HostModelRef* m, uint32_t p, const HostElmDescr* n, const HostElmDescr* o) {
        watermarkInvalidate_instantInvalidate(c, m, p, n, o);
    });
    watermark_updateAll();
    ASSERT_EQ(watermarkRead_activeTable().count, 1);
    uint32_t cell = watermarkRead_activeTable().positions[0];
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

TEST_F(SessionTest, ARightIsNeededToCertify) {
    kltest::writeFile(root.file("wm.cfg"), "MS_CELLLIST = " + root.file("designs/stamps.kdgn") + "\n");
    kltest::RunResult r = batch({"kestraline watermark certify silent"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(log().find("required 'Certify' privilege"), std::string::npos) << log();
    EXPECT_EQ(kltest::runKestraline({"verify", design}).out, "NO WATERMARK\n");
}

}  // namespace
