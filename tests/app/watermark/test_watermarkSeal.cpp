// A model sealed with a watermark: verifying it, invalidating it at once when an element
// changes, the cross and its removal, the active table's limit, and tampering found.
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/mainMode.h"
#include "app/main/mainHooks.h"
#include "app/users/usersFile.h"
#include "app/watermark/certify.h"
#include "app/watermark/marker.h"
#include "app/watermark/watermarkCmd.h"
#include "app/watermark/watermarkCover.h"
#include "app/watermark/watermarkInvalidate.h"
#include "app/watermark/watermarkKey.h"
#include "app/watermark/watermarkPlace.h"
#include "app/watermark/watermarkRead.h"
#include "app/watermark/watermarkSignature.h"
#include "app/watermark/watermarkSeal.h"
#include "app/watermark/watermarkUserData.h"
#include "app/watermark/watermarkVerify.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostKeyinQueue.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostRef.h"
#include "host/hostSymbStyle.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace {

// The fixture builds a cell library holding the WMARK, MARK and SIG cells. It imports a design
// whose Plan model has four elements and opens it as the session with Plan active. It then routes
// element-written events to the instant-invalidation step. Helpers place a seal, read it back,
// verify it, move a line's end point and count a cell's components.
struct SealTest : ::testing::Test {
    kltest::TempDir dir;
    HostModelRef* model = nullptr;
    int hook = 0;
    void SetUp() override {
        mainSettings_applyDefaults(&gSettings, "");
        comConfig_applyDefaults(&gSettings);
        // Instant invalidation is on by default here. Tests that want verification alone switch it
        // off before changing an element.
        gSettings.cfg.bWatermarksInstantInvalidate = 1;
        // Neither the hook block nor the update block may be set, or the element-written hook
        // would not update watermarks.
        mainHooks_setBlockUpdateWatermarksFromHooks(false);
        watermark_unblockWatermarkUpdateAll();
        hostUi_reset();
        std::string err;
        // WMARK has a shape as component 0 and the CHECKED text as component 1. Tests recolour the
        // shape and retext the text, and the removal check relies on the text being the last
        // component.
        kltest::writeFile(dir.file("lib.json"), R"({"levels":[{"id":60,"name":"STAMP"}],"models":[
          {"name":"WMARK","elements":[{"type":"shape","level":"STAMP","points":[[0,0],[100,0],[100,50],[0,50],[0,0]]},
            {"type":"text","level":"STAMP","text":"CHECKED","width":10,"height":10,"origin":[5,20]}]},
          {"name":"MARK","elements":[{"type":"ellipse","level":"STAMP","origin":[0,0],"primary":20}]},
          {"name":"SIG","elements":[{"type":"shape","level":"STAMP","points":[[0,0],[80,0],[80,30],[0,30],[0,0]]}]}]})");
        ASSERT_EQ(hostDgnJson_import(dir.file("lib.json"), dir.file("lib.kdgn"), false, &err), HOST_SUCCESS) << err;
        // The design names lib.kdgn as a cell library, which lets placing "WMARK" find the cell.
        // Plan holds two ROAD lines, one ROAD text and one CONSTRUCTION line.
        kltest::writeFile(dir.file("d.json"), R"({"levels":[{"id":10,"name":"ROAD","colour":3},{"id":60,"name":"STAMP"},
          {"id":61,"name":"CONSTRUCTION"}],
          "cellLibraries":[")" + dir.file("lib.kdgn") + R"("],
          "models":[{"name":"Plan","elements":[
            {"type":"line","level":"ROAD","points":[[0,0],[1000,0]]},
            {"type":"line","level":"ROAD","points":[[0,100],[1000,100]]},
            {"type":"text","level":"ROAD","text":"Hauptstraße Ω","width":20,"height":20,"origin":[10,10]},
            {"type":"line","level":"CONSTRUCTION","points":[[0,5],[5,5]]}]}]})");
        ASSERT_EQ(hostDgnJson_import(dir.file("d.json"), dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostDgn_openSession(dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
        model = hostModel_find(hostDgn_sessionFile(), "Plan");
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(hostModel_setActive(model), HOST_SUCCESS);
        // The element-written hook's watermark step, as the host hooks call it.
        hook = hostEvent_onElementWritten([](int change, HostModelRef* m, uint32_t pos, const HostElmDescr* n,
                                             const HostElmDescr* o) { watermarkInvalidate_instantInvalidate(change, m, pos, n, o); });
    }
    void TearDown() override {
        // This also frees any exclusion string a test assigned with strdup.
        comConfig_freeVariables(&gSettings);
        hostEvent_remove(hook);
        hostKeyin_clearQueue();
        // findValidWatermarks fills a table that would otherwise carry over into the next test.
        watermarkRead_clearActiveTable();
        hostDgn_closeSession();
        hostUi_reset();
    }
    // The record is sealed first, then the WMARK cell is placed at the given point at scale 1.0.
    // The placed cell's file position is returned. EXPECT is used because ASSERT cannot return a
    // value from this helper.
    uint32_t place(HostPoint at = {}) {
        CertifyRequest r;
        r.userName = "zoë";
        r.description = "Roads";
        r.signature = true;  // no conformance check here
        WatermarkInfo info;
        std::string err;
        EXPECT_EQ(certify_sealRecord(model, r, &info, &err), PQLIB_SUCCESS) << err;
        uint32_t pos = 0;
        EXPECT_EQ(watermark_placeWaterMark(model, "WMARK", at, 1.0, &info, &pos, &err), PQLIB_SUCCESS) << err;
        return pos;
    }
    // The watermark is read from the cell at this file position with its stored status, counts and
    // tamper flag.
    WatermarkInfo read(uint32_t pos) {
        WatermarkInfo i;
        EXPECT_EQ(watermark_readAtFilePos(&i, pos, model, nullptr), PQLIB_SUCCESS);
        return i;
    }
    WatermarkVerifyResult verify(uint32_t pos) {
        WatermarkVerifyResult v;
        EXPECT_EQ(watermarkVerify_check(model, read(pos), true, false, &v), PQLIB_SUCCESS);
        return v;
    }
    // The element is decoded, the y of its second point is changed, and it is rebuilt and
    // rewritten in place. The rewrite fires the element-written hook, so only lines (which have a
    // second point) should be passed.
    void rewriteLine(uint32_t pos, double y) {
        HostElmDescr d;
        std::string err;
        ASSERT_EQ(hostElmdscr_read(model, pos, d, &err), HOST_SUCCESS);
        HostElmNode node;
        ASSERT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, &err), HOST_SUCCESS);
        node.info.points[1].y = y;
        HostElmDescr out;
        ASSERT_EQ(hostElmdscr_build(node, out.bytes, &err), HOST_SUCCESS);
        ASSERT_EQ(hostElmdscr_rewrite(model, pos, out, &err), HOST_SUCCESS) << err;
    }
    // Errors are ignored here. Callers compare the count before and after, where each invalidation
    // cross adds a component.
    size_t components(uint32_t pos) {
        HostElmDescr d;
        HostElmNode node;
        hostElmdscr_read(model, pos, d, nullptr);
        hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, nullptr);
        return node.components.size();
    }
};

TEST_F(SealTest, AFreshSealVerifiesAndReadsBackEqual) {
    uint32_t pos = place();
    WatermarkInfo i = read(pos);
    EXPECT_FALSE(i.tampered);
    EXPECT_TRUE(i.elementHashRead);
    EXPECT_TRUE(i.fullDigestPresent);
    EXPECT_EQ(i.status, WATERMARK_STATUS_VALID);
    EXPECT_EQ(i.userName, "zoë");
    // The four Plan elements are counted when the record is sealed, before the cell is placed.
    EXPECT_EQ(i.masterElements, 4);
    EXPECT_EQ(i.modelCount, 1);
    EXPECT_EQ(i.placedVersion, "8.01.76");
    WatermarkVerifyResult v = verify(pos);
    EXPECT_EQ(v.label, "CERTIFIED") << v.explanation;
    EXPECT_NE(v.explanation.find("This file is unmodified since signing on:\n"), std::string::npos);
    // A fresh seal's recalculated master checksum equals the checksum stored in it.
    EXPECT_EQ(v.calculatedMaster, i.masterChecksum);
}

TEST_F(SealTest, ChangesAreReportedWithTheirCounts) {
    uint32_t pos = place();
    // With instant invalidation off, the rewrite leaves the seal alone and only verification can
    // see the change.
    gSettings.cfg.bWatermarksInstantInvalidate = 0;  // verification alone
    // Placing times are whole seconds: a change counts as made after the seal from the next one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // This moves the end of the first ROAD line, so exactly one element counts as modified.
    rewriteLine(1, 5);
    WatermarkVerifyResult v = verify(pos);
    EXPECT_EQ(v.label, "FAILED: MASTER FILE MODIFIED");
    EXPECT_EQ(v.masterModified, 1);
    EXPECT_NE(v.explanation.find("1 element was modified in the master model\n"), std::string::npos) << v.explanation;

    // Element 2 is copied and appended twice, so verification sees two more elements than were
    // sealed.
    HostElmDescr extra;
    ASSERT_EQ(hostElmdscr_read(model, 2, extra, nullptr), HOST_SUCCESS);
    ASSERT_EQ(hostElmdscr_append(model, extra, nullptr), HOST_SUCCESS);
    ASSERT_EQ(hostElmdscr_append(model, extra, nullptr), HOST_SUCCESS);
    v = verify(pos);
    EXPECT_EQ(v.label, "FAILED: 2 ELEMENT(s) ADDED TO MASTER FILE");
    // Six elements less three deleted leaves 3 against the 4 sealed, and the label reports 1
    // deleted.
    ASSERT_EQ(hostElmdscr_delete(model, 1, nullptr), HOST_SUCCESS);
    ASSERT_EQ(hostElmdscr_delete(model, 2, nullptr), HOST_SUCCESS);
    ASSERT_EQ(hostElmdscr_delete(model, 3, nullptr), HOST_SUCCESS);
    v = verify(pos);
    EXPECT_EQ(v.label, "FAILED: 1 ELEMENT(s) DELETED FROM MASTER FILE");
}

TEST_F(SealTest, ExcludedLevelsNeverRaiseAnAlarm) {
    // The variables are freed first. The string assigned next is then the one that TearDown's
    // comConfig_freeVariables releases.
    comConfig_freeVariables(&gSettings);
    gSettings.cfg.pWatermarkLevelExclusions = strdup("CONSTRUCTION");  // freed with the variables
    uint32_t pos = place();
    // With CONSTRUCTION excluded, only three of the four Plan elements are sealed.
    EXPECT_EQ(read(pos).masterElements, 3);
    // The active table must hold the seal before the change, since instant invalidation acts on
    // tracked watermarks.
    ASSERT_EQ(watermarkRead_findValidWatermarks(model, false), PQLIB_SUCCESS);
    // Element 4 is the CONSTRUCTION line. Changing it leaves the seal valid and verification
    // certified.
    rewriteLine(4, 50);
    EXPECT_EQ(read(pos).status, WATERMARK_STATUS_VALID);
    EXPECT_EQ(verify(pos).label, "CERTIFIED");
}

TEST_F(SealTest, InstantInvalidationCrossesTheSealAndRemovalTakesOnlyTheLine) {
    uint32_t pos = place();
    size_t before = components(pos);
    // Without this the rewrite below would find no tracked watermark to invalidate.
    ASSERT_EQ(watermarkRead_findValidWatermarks(model, false), PQLIB_SUCCESS);
    rewriteLine(2, 7);
    WatermarkInfo i = read(pos);
    EXPECT_EQ(i.status, WATERMARK_STATUS_CHANGED);
    EXPECT_FALSE(i.tampered) << "the program's own rewrite is sealed again";
    EXPECT_GT(i.changedTime, 0u);
    // Invalidation adds exactly one component to the cell, the crossing line.
    EXPECT_EQ(components(pos), before + 1);
    EXPECT_EQ(verify(pos).label, "FAILED: MASTER FILE MODIFIED");
    // An invalidated watermark leaves the active table.
    EXPECT_EQ(watermarkRead_activeTable().count, 0);

    // Removing the invalidation takes the line and nothing else, once.
    bool removed = false;
    std::string err;
    ASSERT_EQ(watermarkPlace_removeInvalidationLine(model, pos, &removed, &err), PQLIB_SUCCESS) << err;
    EXPECT_TRUE(removed);
    EXPECT_EQ(components(pos), before);
    EXPECT_FALSE(read(pos).tampered);
    // After the cross is gone the last component is the WMARK text. A second call must remove
    // nothing.
    ASSERT_EQ(watermarkPlace_removeInvalidationLine(model, pos, &removed, &err), PQLIB_SUCCESS);
    EXPECT_FALSE(removed) << "the cell's own last component is not a line";
    EXPECT_EQ(components(pos), before);
}

TEST_F(SealTest, ConformFailureDrawsTheDoubleCrossAndKeepsIt) {
    uint32_t conform = place();
    uint32_t changed = place({0, 300, 0});
    uint32_t valid = place({0, 600, 0});
    size_t before = components(conform);
    // A conformance rejection adds two components, while a change rejection adds one. The single
    // removal keyin below must tell them apart.
    ASSERT_EQ(watermark_rejectWaterMark(model, conform, nullptr, 0, "", WATERMARK_STATUS_CONFORM), PQLIB_SUCCESS);
    ASSERT_EQ(watermark_rejectWaterMark(model, changed, nullptr, 0, "", WATERMARK_STATUS_CHANGED), PQLIB_SUCCESS);
    EXPECT_EQ(components(conform), before + 2);
    EXPECT_EQ(read(conform).status, WATERMARK_STATUS_CONFORM);
    // The keyin takes the line off the watermark invalidated by a change only.
    cmd_kestraline_watermark_removeinvalidation("");
    EXPECT_EQ(components(conform), before + 2);
    EXPECT_EQ(components(changed), before);
    EXPECT_EQ(components(valid), before);
    EXPECT_EQ(read(changed).status, WATERMARK_STATUS_CHANGED);
    EXPECT_FALSE(read(changed).tampered);
}

TEST_F(SealTest, ReplacingTheCellWithAnIdenticalCopyIsIgnored) {
    uint32_t pos = place();
    ASSERT_EQ(watermarkRead_findValidWatermarks(model, false), PQLIB_SUCCESS);
    HostElmDescr d;
    ASSERT_EQ(hostElmdscr_read(model, pos, d, nullptr), HOST_SUCCESS);
    // Rewriting the same bytes fires the hook but is ignored. The seal stays valid and tracked, so
    // the table count stays 1.
    ASSERT_EQ(hostElmdscr_rewrite(model, pos, d, nullptr), HOST_SUCCESS);
    EXPECT_EQ(read(pos).status, WATERMARK_STATUS_VALID);
    EXPECT_FALSE(read(pos).tampered);
    EXPECT_EQ(watermarkRead_activeTable().count, 1);
    // A changed copy of it is not ignored.
    HostElmNode node;
    ASSERT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, nullptr), HOST_SUCCESS);
    // Recolouring the shape component makes the rewrite a real change, and instant invalidation
    // crosses the seal.
    node.components[0].info.colour = 6;
    HostElmDescr changed;
    ASSERT_EQ(hostElmdscr_build(node, changed.bytes, nullptr), HOST_SUCCESS);
    ASSERT_EQ(hostElmdscr_rewrite(model, pos, changed, nullptr), HOST_SUCCESS);
    EXPECT_EQ(read(pos).status, WATERMARK_STATUS_CHANGED);
}

TEST_F(SealTest, ANinthValidWatermarkIsNotTrackedAndWarns) {
    // Nine seals are placed 200 units apart along y = 500.
    for (int k = 0; k < 9; ++k) place({k * 200.0, 500, 0});
    EXPECT_EQ(watermarkRead_findValidWatermarks(model, false), PQLIB_SUCCESS);
    // The active table stops at eight, and the overflow is reported as a status-bar warning.
    EXPECT_EQ(watermarkRead_activeTable().count, 8);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Status), "Warning: More than 8 watermarks in the current model.");
}

TEST_F(SealTest, ACellEditedOutsideTheProgramIsTampered) {
    uint32_t pos = place();
    // A component recoloured and the records left as they were: the element hash catches it.
    HostElmDescr d;
    ASSERT_EQ(hostElmdscr_read(model, pos, d, nullptr), HOST_SUCCESS);
    HostElmNode node;
    ASSERT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, nullptr), HOST_SUCCESS);
    // The CHECKED text of the cell becomes APPROVED while the seal records stay as written.
    node.components[1].info.text = "APPROVED";
    HostElmDescr out;
    ASSERT_EQ(hostElmdscr_build(node, out.bytes, nullptr), HOST_SUCCESS);
    // Instant invalidation is off so the hook does not reseal the cell. The rewrite then stands as
    // an outside edit, caught by the element hash.
    gSettings.cfg.bWatermarksInstantInvalidate = 0;
    ASSERT_EQ(hostElmdscr_rewrite(model, pos, out, nullptr), HOST_SUCCESS);
    WatermarkInfo i = read(pos);
    EXPECT_TRUE(i.tampered);
    EXPECT_EQ(verify(pos).label, "FAILED: TAMPERED WATERMARK");
}

TEST_F(SealTest, SigningAsksThePasswordAgainAndNeverRecordsIt) {
    // A user with the signing rights and the signature cells, password "geheim-ß".
    std::string password = "geheim-\xC3\x9F";
    // The user-file line is built by hand. It holds the login and its hash, the full name and its
    // hash, the signed password hash and the password's byte length (9 for "geheim-ß" in UTF-8).
    // Then come the rights in decimal and six empty fields.
    std::string line = "sam;" + std::to_string(usersFile_hashText("sam")) + ";Sam Signer;" +
                       std::to_string(usersFile_hashText("Sam Signer")) + ";" +
                       std::to_string(static_cast<int32_t>(usersFile_hashText(password))) + ";" +
                       std::to_string(password.size()) + ";" + std::to_string(0x30000u | 0x8u) + ";;;;;;";
    // This value is a hash of everything written so far, cast to int32 so it is written signed
    // like the password hash.
    line += ";" + std::to_string(static_cast<int32_t>(usersFile_hashText(line)));
    // Block 2: no signature marker, the signature cell, no library; its check value over ";SIG;".
    line += ";;SIG;;" + std::to_string(static_cast<int32_t>(usersFile_hashText(";SIG;"))) + ";;0;0;\r\n";
    kltest::writeFile(dir.file("users.pwl"), line);
    ASSERT_EQ(usersFile_readUserFile(dir.file("users.pwl")), HOST_SUCCESS);
    ASSERT_EQ(usersFile_getUserCount(), 1);
    // The session user, logged-in flag and rights match the profile in the file.
    std::snprintf(gSettings.login.User, sizeof gSettings.login.User, "sam");
    gSettings.session.bLoggedIn = 1;
    gSettings.session.ulRights = 0x30008u;
    // Two answers for the same prompt are used in order: the wrong password triggers the error,
    // then the right one signs with the reason text.
    kltest::writeFile(dir.file("answers.txt"), "watermark.sign => password=wrong;reason=first try\n"
                                               "watermark.sign => password=" + password + ";reason=Issued for tender\n");
    std::string err;
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
    hostUi_setResponder(HostUiResponder::Scripted);
    // The sign command prompts only in graphics mode. The fixture's non-graphics mode is restored
    // right after.
    mainMode_setGraphics(true);
    cmd_kestraline_watermark_sign("");
    mainMode_setGraphics(false);
    std::string seen;
    // Every prompt, its text and its answer are joined into one transcript so a single search
    // covers them all.
    for (const HostUiRecord& r : hostUi_history()) seen += r.id + ": " + r.text + " => " + r.answer + "\n";
    EXPECT_NE(seen.find("ERROR: The password for user 'sam' is incorrect."), std::string::npos) << seen;
    // Neither the correct nor the wrong password may appear in any prompt text or recorded answer.
    EXPECT_EQ(seen.find(password), std::string::npos) << "the password must never be recorded";
    EXPECT_EQ(seen.find("wrong"), std::string::npos);
    // Only the second attempt signs, so exactly one cell is placed.
    std::vector<uint32_t> cells = marker_findAnyWatermark(model);
    ASSERT_EQ(cells.size(), 1u) << seen;
    WatermarkInfo i = read(cells[0]);
    EXPECT_TRUE(watermark_isDigitalSignature(i));
    EXPECT_EQ(i.description, "Issued for tender");
    EXPECT_EQ(i.userName, "sam");
    EXPECT_EQ(verify(cells[0]).label, "CERTIFIED");
    usersFile_destroyUserList();
    gSettings.session.bLoggedIn = 0;
}

// Logs in "sam" (password "pw") with these rights and the signature cell SIG.
void loginSigner(uint32_t rights, const std::string& dirPath) {
    std::string line = "sam;" + std::to_string(usersFile_hashText("sam")) + ";Sam Signer;" +
                       std::to_string(usersFile_hashText("Sam Signer")) + ";" +
                       std::to_string(static_cast<int32_t>(usersFile_hashText("pw"))) + ";2;" + std::to_string(rights) +
                       ";;;;;;";
    line += ";" + std::to_string(static_cast<int32_t>(usersFile_hashText(line)));
    line += ";;SIG;;" + std::to_string(static_cast<int32_t>(usersFile_hashText(";SIG;"))) + ";;0;0;\r\n";
    kltest::writeFile(dirPath + "/users.pwl", line);
    ASSERT_EQ(usersFile_readUserFile(dirPath + "/users.pwl"), HOST_SUCCESS);
    ASSERT_EQ(usersFile_getUserCount(), 1);
    std::snprintf(gSettings.login.User, sizeof gSettings.login.User, "sam");
    gSettings.session.bLoggedIn = 1;
    gSettings.session.ulRights = rights;
}

// Signing needs the signing right and the right to place signature markers; a refusal names
// every one the user lacks, and nothing is placed.
TEST_F(SealTest, SigningWithoutOneOfItsRightsNamesThatRight) {
    // Going by these messages, 0x10000 grants Sign and 0x20000 grants Place Signature Marker
    // Cells. 0x8 alone lacks both, and the message switches to the plural.
    const struct {
        uint32_t rights;
        std::string text;
    } cases[] = {
        {0x20008u, "WARNING: You do not currently have the required 'Place Signature Marker Cells' privilege.\n\nContact "
                   "your Kestraline Server Administrator to be granted this privilege."},
        {0x10008u, "WARNING: You do not currently have the required 'Sign' privilege.\n\nContact your Kestraline Server "
                   "Administrator to be granted this privilege."},
        {0x00008u, "WARNING: You do not currently have the required 'Sign' and 'Place Signature Marker Cells' "
                   "privileges.\n\nContact your Kestraline Server Administrator to be granted these privileges."},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(loginSigner(c.rights, dir.file("")));
        // The UI history is cleared so it holds only this attempt.
        hostUi_reset();
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
        cmd_kestraline_watermark_sign("");
        mainMode_setGraphics(false);
        // A refusal is the only UI exchange: no password prompt follows and no cell is placed.
        ASSERT_EQ(hostUi_history().size(), 1u) << c.rights;
        EXPECT_EQ(hostUi_history()[0].text, c.text);
        EXPECT_TRUE(marker_findAnyWatermark(model).empty());
    }
    usersFile_destroyUserList();
    gSettings.session.bLoggedIn = 0;
    hostUi_reset();
}

// Signing a certified drawing places the signature beside the certification, with the
// certification's switches, and both stay valid.
TEST_F(SealTest, SigningOverACertificationInheritsItsSettings) {
    CertifyRequest r;
    r.userName = "zoë";
    r.description = "Roads";
    WatermarkInfo cert;
    std::string err;
    ASSERT_EQ(certify_sealRecord(model, r, &cert, &err), PQLIB_SUCCESS) << err;
    // These settings change after sealing, so the model is rescanned with the new exclusions. The
    // record's count and checksum are then rebuilt before the cell is placed.
    cert.excludedCells = "NORTH*";  // a setting the signature must take over
    cert.checkingFlags |= WMCHECK_CLEARCOORDS;
    WatermarkSealResult seal;
    ASSERT_EQ(watermarkSeal_scan(model, cert, cert.excludedCells, &seal), PQLIB_SUCCESS);
    int32_t count = seal.master.N;
    uint32_t sum = seal.master.Ka;
    waterMarkInfo_build1(&cert, &count, &sum, 1);
    uint32_t certPos = 0;
    ASSERT_EQ(watermark_placeWaterMark(model, "WMARK", {}, 1.0, &cert, &certPos, &err), PQLIB_SUCCESS) << err;
    ASSERT_NO_FATAL_FAILURE(loginSigner(0x30008u, dir.file("")));
    // The office key is configured for the signature.
    ASSERT_EQ(watermarkKey_generate(dir.file(""), nullptr, &err), PQLIB_SUCCESS) << err;
    // The signing key is a site-level setting. The guard undefines it when the test ends, even
    // after a failed ASSERT, so later tests never sign with a key from a deleted folder.
    hostCfg_define("_KESTRALINE_WATERMARK_SIGNING_KEY", dir.file("office.key"), HOSTCFG_LEVEL_SITE);
    struct Undefine {
        ~Undefine() { hostCfg_undefine("_KESTRALINE_WATERMARK_SIGNING_KEY", HOSTCFG_LEVEL_SITE); }
    } undefine;
    kltest::writeFile(dir.file("answers.txt"), "watermark.sign => password=pw;reason=Approved\n");
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
    hostUi_setResponder(HostUiResponder::Scripted);
    mainMode_setGraphics(true);
    cmd_kestraline_watermark_sign("");
    mainMode_setGraphics(false);
    std::vector<uint32_t> cells = marker_findAnyWatermark(model);
    // The certification comes first and the signature is the second cell.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], certPos);
    WatermarkInfo sig = read(cells[1]);
    EXPECT_TRUE(watermark_isDigitalSignature(sig));
    EXPECT_EQ(sig.userName, "sam");
    EXPECT_EQ(sig.excludedCells, "NORTH*");
    EXPECT_TRUE(sig.checkingFlags & WMCHECK_CLEARCOORDS);
    EXPECT_EQ(verify(cells[0]).label, "CERTIFIED");
    EXPECT_EQ(verify(cells[1]).label, "CERTIFIED");
    // The signature is the office's; the certification, placed before the key was configured,
    // carries none.
    std::vector<WatermarkKey*> keys;
    ASSERT_EQ(watermarkKey_loadList(dir.file("office.pub"), &keys, &err), PQLIB_SUCCESS) << err;
    WatermarkAuthResult certAuth, sigAuth;
    watermarkSignature_check(read(cells[0]), keys, &certAuth);
    watermarkSignature_check(sig, keys, &sigAuth);
    // The certification carries no signature from this key, so it checks as invalid, while the
    // signature checks as signed.
    EXPECT_EQ(certAuth.state, WMAUTH_INVALID);
    EXPECT_EQ(sigAuth.state, WMAUTH_SIGNED) << sigAuth.reason;
    for (WatermarkKey* k : keys) watermarkKey_free(k);
    usersFile_destroyUserList();
    gSettings.session.bLoggedIn = 0;
}

TEST_F(SealTest, ReferencesAreSealedWithTheMaster) {
    std::string err;
    kltest::writeFile(dir.file("ref.json"), R"({"levels":[{"id":10,"name":"ROAD"}],"models":[{"name":"Ref","elements":[
        {"type":"line","level":"ROAD","points":[[0,0],[10,0]]},{"type":"line","level":"ROAD","points":[[0,5],[10,5]]}]}]})");
    ASSERT_EQ(hostDgnJson_import(dir.file("ref.json"), dir.file("ref.kdgn"), false, &err), HOST_SUCCESS) << err;
    HostRefInfo ref;
    ref.file = dir.file("ref.kdgn");
    // A nest depth of 1 attaches the reference without further nesting.
    ref.nestDepth = 1;
    ASSERT_EQ(hostRef_attach(model, ref, &err), HOST_SUCCESS) << err;
    uint32_t pos = place();
    WatermarkInfo i = read(pos);
    // The reference adds a second model, and its two lines are counted apart from the master's.
    EXPECT_EQ(i.modelCount, 2);
    EXPECT_EQ(i.refElements, 2);
    EXPECT_EQ(verify(pos).label, "CERTIFIED");
    // The referenced file changes outside this session.
    {
        // The reference file is opened outside the session, changed and closed. The next
        // verification reads its current contents.
        HostDgnFile* other = nullptr;
        ASSERT_EQ(hostDgn_open(dir.file("ref.kdgn"), false, &other, &err), HOST_SUCCESS) << err;
        HostModelRef* m = hostModel_find(other, "Ref");
        ASSERT_EQ(hostElmdscr_delete(m, 2, &err), HOST_SUCCESS) << err;
        hostDgn_close(other);
    }
    EXPECT_EQ(verify(pos).label, "FAILED: 1 ELEMENT(s) DELETED FROM REF FILES");
    // Detaching is a change the reference hook reports: the seal is crossed at once, unasked.
    ASSERT_EQ(watermarkRead_findValidWatermarks(model, false), PQLIB_SUCCESS);
    // The reference hook is registered only around the detach and removed straight after, so it
    // never outlives this test.
    int refHook = hostEvent_onReference([](int kind, HostModelRef* parent, uint32_t) {
        watermarkInvalidate_instantInvalidateReference(kind, parent);
    });
    ASSERT_EQ(hostRef_detach(model, ref.id, &err), HOST_SUCCESS) << err;
    hostEvent_remove(refHook);
    EXPECT_EQ(read(pos).status, WATERMARK_STATUS_CHANGED);
    EXPECT_EQ(verify(pos).label, "FAILED: 1 REF(s) DETACHED");
}

// The stored tables a seal covers read the same bytes whatever the locale (a decimal comma must
// not change a text height's record, or every seal would fail on another workstation).
TEST_F(SealTest, TheSealedTablesDoNotDependOnTheLocale) {
    HostTextStyle style;
    style.name = "Notes";
    style.height = 2.5;
    style.width = 1.75;
    std::string err;
    ASSERT_EQ(hostSymbStyle_addTextStyle(hostDgn_sessionFile(), style, &err), HOST_SUCCESS) << err;
    // The records are read once in the default locale and once under a decimal-comma locale. The
    // locale object is restored when its block ends.
    std::vector<std::vector<uint8_t>> plain = watermarkCover_metadataRecords(model);
    std::vector<std::vector<uint8_t>> comma;
    {
        kltest::CommaLocale de;
        comma = watermarkCover_metadataRecords(model);
    }
    EXPECT_EQ(plain, comma);
    // A non-empty result makes the equality above more than two empty vectors matching.
    ASSERT_FALSE(plain.empty());
}

}  // namespace
