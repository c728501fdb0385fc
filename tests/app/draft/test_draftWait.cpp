// The drafting wait command and the cell chooser: what a feature's DraftCmd keyins make happen
// after each element placed and on a reset, to the texts placed, and how its cell is chosen.
#include <algorithm>
#include <gtest/gtest.h>

#include "app/draft/draftActivate.h"
#include "app/draft/draftCell.h"
#include "app/draft/draftHooks.h"
#include "app/draft/draftWait.h"
#include "app/featuretables/featureTable.h"
#include "draftFixture.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostKeyinQueue.h"
#include "pqlib/pqStringMatch.h"

namespace {

using drafttest::Design;
using drafttest::DraftTest;
using drafttest::Tables;

class DraftWait : public DraftTest {
protected:
    std::string log;
    void SetUp() override {
        DraftTest::SetUp();
        hostEvent_removeAll();
        hostEvent_onElementWritten([this](int type, HostModelRef* model, uint32_t pos, const HostElmDescr* added,
                                          const HostElmDescr*) { draftHooks_elmAppended(type, model, pos, added, &log); });
        hostEvent_addInputMonitor([](const HostInput& in) { return draftHooks_monitorInput(in); });
    }
    void TearDown() override {
        hostKeyin_clearQueue();
        hostEvent_removeAll();
        DraftTest::TearDown();
    }
    void run(std::initializer_list<const char*> keyins) {
        for (const char* k : keyins) {
            ASSERT_EQ(hostKeyin_execute(k), HOST_SUCCESS) << k << ": " << hostMsg_last(HostMsgArea::Error);
            hostKeyin_runQueue();
        }
    }
    // A feature of its own in the fixture's tables (freed with them).
    PQLIB_SYMBOLOGYFEATURE* addFeature(Tables& t, const char* name, const char* keyin, int type) {
        PQLIB_SYMBOLOGYFEATURE* f = drafttest::feature(name, keyin, type);
        drafttest::add(t.root, t.root->firstChild, {f});
        featureTable_addListIds(t.root);
        return f;
    }
    bool wasSent(const std::string& keyin) { return std::find(sent.begin(), sent.end(), keyin) != sent.end(); }
    HostElmInfo element(HostModelRef* model, uint32_t pos) {
        HostElmDescr d;
        HostElmNode node;
        std::string err;
        EXPECT_EQ(hostElmdscr_read(model, pos, d, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, &err), HOST_SUCCESS) << err;
        return node.info;
    }
};

constexpr const char* kLine = "lv=ROAD;co=3;wt=2;lc=0;Kestraline Criteria elementTypeMask 3:1,4:1;place line;";

// After each element the PostPlace keyins run rewritten for the feature (the drawing scale), the
// PostPlaceCmd ones as they stand, in the order given; a reset runs the reset actions.
TEST_F(DraftWait, ActionsRunAfterEachElementAndOnReset) {
    Design d;
    Tables t;
    setScale(50);
    std::string keyin = std::string(kLine) +
                        "Kestraline DraftCmd PostPlace th=0.0025;"
                        "Kestraline DraftCmd PostPlaceCmd tw=0.0025;"
                        "Kestraline DraftCmd OnResetCmd active graphicgroup 7;"
                        "Kestraline DraftCmd PostPlaceOrResetCmd wt=2";
    PQLIB_SYMBOLOGYFEATURE* f = addFeature(t, "Edge With Actions", keyin.c_str(), FEATURE_TYPE_LINEAR);
    f->symbology.textScaleMode = 0;  // its texts follow the drawing scale
    ASSERT_EQ(draft_callByFeature(0, t.root, f, nullptr, nullptr, f->id), 0);
    EXPECT_TRUE(draftWait_isActive());
    // Nothing runs at activation.
    EXPECT_EQ(hostActive_get().textHeight, 1.0);
    sent.clear();
    run({"xy=0,0", "xy=10,0"});
    EXPECT_EQ(hostActive_get().textHeight, 0.125);
    EXPECT_EQ(hostActive_get().textWidth, 0.0025);
    std::vector<std::string> afterPlace(sent.begin() + 2, sent.end());
    EXPECT_EQ(afterPlace, (std::vector<std::string>{"th=0.125000", "tw=0.0025", "wt=2"}));
    EXPECT_NE(log.find("Kestraline Drafting wait command is active\n"
                       "Running wait command for feature 'Edge With Actions'. First chain has ID of 1.\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(hostActive_get().graphicGroup, 0u);
    sent.clear();
    run({"reset"});
    EXPECT_EQ(sent, (std::vector<std::string>{"reset", "active graphicgroup 7", "wt=2"}));
    EXPECT_EQ(hostActive_get().graphicGroup, 7u);
    // The placement goes on as before.
    EXPECT_EQ(draftContext_context().activeFeatureId, f->id);
    EXPECT_EQ(hostActive_get().placementCommand, "place line");
}

// A restart activates the feature again: settings changed while placing are put back.
TEST_F(DraftWait, RestartPutsTheFeatureBack) {
    Design d;
    Tables t;
    std::string keyin = std::string(kLine) + "th=2;Kestraline DraftCmd PostPlaceOrResetRestart";
    PQLIB_SYMBOLOGYFEATURE* f = addFeature(t, "Restarting Edge", keyin.c_str(), FEATURE_TYPE_LINEAR);
    ASSERT_EQ(draft_callByFeature(0, t.root, f, nullptr, nullptr, f->id), 0);
    run({"th=7", "xy=0,0", "xy=10,0"});
    EXPECT_TRUE(wasSent("KESTRALINE Draft " + std::to_string(f->id)));
    EXPECT_EQ(hostActive_get().textHeight, 2.0);
    EXPECT_EQ(draftContext_context().title, "Place 'Restarting Edge'");
    run({"th=7", "reset"});
    EXPECT_EQ(hostActive_get().textHeight, 2.0);
    EXPECT_TRUE(draftWait_isActive());
}

// Texts placed take the case, offset (at the drawing scale) and justification the feature asks
// for; a text that does not match the feature's pattern is named in a warning and kept.
TEST_F(DraftWait, TextsPlacedFollowTheStringOptions) {
    Design d;
    Tables t;
    setScale(2);
    PQLIB_SYMBOLOGYFEATURE* f = addFeature(
        t, "Street Name",
        "lv=ROAD-TEXT;ft=Engineering;Kestraline Criteria elementTypeMask 17:1;th=1;tw=1;place text;Kestraline DraftCmd String Case 1;"
        "Kestraline DraftCmd String Offset 1.5 -2;Kestraline DraftCmd String Origin 2;"
        "Kestraline DraftCmd String Match *STRASSE",
        FEATURE_TYPE_TEXT);
    ASSERT_EQ(draft_callByFeature(0, t.root, f, nullptr, nullptr, f->id), 0);
    run({"string=Hauptstraße", "xy=10,10"});
    EXPECT_EQ(log.find("cancelled"), std::string::npos) << log;
    HostElmInfo text = element(d.model, 1);
    // Only ASCII letters change case; the sharp s is kept as it is.
    EXPECT_EQ(text.text, "HAUPTSTRAßE");
    EXPECT_EQ(text.origin, (HostPoint{13, 6, 0}));
    EXPECT_DOUBLE_EQ(text.height, 1);  // the feature compares its text sizes at scale 1
    EXPECT_EQ(text.justification, 2);
    EXPECT_NE(lastBox().find("Text \"HAUPTSTRAßE\" placed for feature 'Street Name' does not match \"*STRASSE\""),
              std::string::npos)
        << lastBox();
    size_t boxes = hostUi_history().size();
    run({"string=Ring Strasse", "xy=0,0"});
    EXPECT_EQ(element(d.model, 2).text, "RING STRASSE");
    EXPECT_EQ(hostUi_history().size(), boxes);
}

TEST_F(DraftWait, TitleCaseAndRegularExpressions) {
    Design d;
    Tables t;
    PQLIB_SYMBOLOGYFEATURE* f = addFeature(t, "Chainage",
                                           "lv=ROAD-TEXT;ft=Engineering;Kestraline Criteria elementTypeMask 17:1;place text;Kestraline DraftCmd String Case 3;"
                                           "Kestraline DraftCmd String Match ^Ch [0-9]+$;"
                                           "Kestraline DraftCmd String Regex 1",
                                           FEATURE_TYPE_TEXT);
    ASSERT_EQ(draft_callByFeature(0, t.root, f, nullptr, nullptr, f->id), 0);
    size_t boxes = hostUi_history().size();
    run({"string=ch 120", "xy=0,0"});
    EXPECT_EQ(element(d.model, 1).text, "Ch 120");
    EXPECT_EQ(hostUi_history().size(), boxes);
    run({"string=ch twelve", "xy=0,0"});
    EXPECT_EQ(element(d.model, 2).text, "Ch Twelve");
    EXPECT_GT(hostUi_history().size(), boxes);
}

// The suggested text is offered, and the answer is what gets placed; PlaceText starts placing.
TEST_F(DraftWait, SuggestedTextIsAskedFor) {
    Design d;
    Tables t;
    answer("draft.string => Mill Lane\n");
    PQLIB_SYMBOLOGYFEATURE* f = addFeature(
        t, "Lane Name", "lv=ROAD-TEXT;ft=Engineering;Kestraline Criteria elementTypeMask 17:1;Kestraline DraftCmd String Suggest Lane;Kestraline DraftCmd PlaceText",
        FEATURE_TYPE_TEXT);
    ASSERT_EQ(draft_callByFeature(0, t.root, f, nullptr, nullptr, f->id), 0);
    EXPECT_EQ(hostActive_get().textString, "Mill Lane");
    EXPECT_EQ(hostActive_get().placementCommand, "place text");
    run({"xy=0,0"});
    EXPECT_EQ(element(d.model, 1).text, "Mill Lane");
}

// An action that places an element is not followed by the actions again (it would feed itself).
TEST_F(DraftWait, ActionsDoNotFollowWhatTheyPlace) {
    Design d;
    Tables t;
    PQLIB_SYMBOLOGYFEATURE* f = addFeature(
        t, "Twin Points",
        "lv=ROAD;co=3;wt=2;lc=0;Kestraline Criteria elementTypeMask 3:1;place point;"
        "Kestraline DraftCmd PostPlaceCmd xy=9,9;Kestraline DraftCmd OnResetCmd reset",
        FEATURE_TYPE_LINEAR);
    ASSERT_EQ(draft_callByFeature(0, t.root, f, nullptr, nullptr, f->id), 0);
    run({"xy=1,1"});
    EXPECT_EQ(hostElmdscr_lastPosition(d.model), 2u);  // the point given and the action's one
    EXPECT_EQ(element(d.model, 2).points.front(), (HostPoint{9, 9, 0}));
    run({"reset"});
    EXPECT_TRUE(hostKeyin_queueEmpty());
    EXPECT_EQ(draftContext_context().activeFeatureId, f->id);
}

// A drafting check that cancels the feature switches the wait command off; nothing queued runs.
TEST_F(DraftWait, CancelledDraftingStopsWaiting) {
    Design d;
    Tables t;
    std::string keyin = std::string(kLine) + "Kestraline DraftCmd PostPlaceCmd active graphicgroup 3";
    PQLIB_SYMBOLOGYFEATURE* f = addFeature(t, "Strict Edge", keyin.c_str(), FEATURE_TYPE_LINEAR);
    ASSERT_EQ(draft_callByFeature(0, t.root, f, nullptr, nullptr, f->id), 0);
    run({"co=5", "xy=0,0", "xy=10,0"});
    EXPECT_NE(log.find("Kestraline Drafting wait command is active\n"
                       "Disabling wait command, active settings are no longer active\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(hostActive_get().graphicGroup, 0u);
    EXPECT_FALSE(draftWait_isActive());
}

TEST_F(DraftWait, BadKeyinsAreRefusedWithTheirReason) {
    Design d;
    Tables t;
    struct Case {
        const char* keyin;
        const char* error;
    } cases[] = {
        {"Kestraline DraftCmd PostPlace co=3", "No feature is being drafted"},
        {"Kestraline DraftCmd String Case 1", "No feature is being drafted"},
    };
    for (const Case& c : cases) {
        hostKeyin_execute(c.keyin);
        EXPECT_EQ(hostMsg_last(HostMsgArea::Error), c.error) << c.keyin;
    }
    ASSERT_EQ(draft_callByFeature(0, t.root, t.roadEdge, nullptr, nullptr, t.roadEdge->id), 0);
    Case active[] = {
        {"Kestraline DraftCmd PostPlace", "Missing keyin in \"DraftCmd PostPlace\""},
        {"Kestraline DraftCmd OnResetCmd   ", "Missing keyin in \"DraftCmd OnResetCmd\""},
        {"Kestraline DraftCmd String Case 4", "Invalid value \"4\" in \"DraftCmd String Case\": expected 0-3"},
        {"Kestraline DraftCmd String Offset 1", "Invalid value \"1\" in \"DraftCmd String Offset\": expected two numbers DX DY"},
        {"Kestraline DraftCmd String Origin x", "Invalid value \"x\" in \"DraftCmd String Origin\": expected a justification 0-14"},
        {"Kestraline DraftCmd String Regex 2", "Invalid value \"2\" in \"DraftCmd String Regex\": expected 0 or 1"},
        {"Kestraline DraftCmd PlaceCell Origin yes", "Invalid value \"yes\" in \"DraftCmd PlaceCell Origin\": expected 0 or 1"},
        {"Kestraline DraftCmd SelectCell Dialog 99999", "No feature with the id \"99999\" is loaded"},
        {"Kestraline DraftCmd PlaceCell Interactive 1", "Feature 'Road Edge' names no cell"},
    };
    for (const Case& c : active) {
        hostKeyin_execute(c.keyin);
        EXPECT_EQ(hostMsg_last(HostMsgArea::Error), c.error) << c.keyin;
    }
    EXPECT_FALSE(draftWait_isActive());
}

// Cells: the feature's cell name as a pattern over the attached libraries; one match is taken at
// once, several are offered; PlaceCell Origin places one at the last data point.
class DraftCell : public DraftWait {
protected:
    void library(const std::string& dir, const char* file, std::initializer_list<const char*> cells) {
        std::string models;
        for (const char* c : cells)
            models += std::string(models.empty() ? "" : ",") + R"({"name":")" + c +
                      R"(","uorPerMaster":1,"elements":[{"type":"line","level":"ROAD","points":[[0,0],[1,0]]}]})";
        std::string err;
        ASSERT_EQ(hostDgnJson_importText(R"({"levels":[{"id":10,"name":"ROAD"}],"models":[)" + models + "]}", "lib.json",
                                         dir + "/" + file, false, &err),
                  HOST_SUCCESS)
            << err;
    }
};

TEST_F(DraftCell, TheFeaturesCellIsChosenFromTheLibraries) {
    Design d;
    Tables t;
    library(d.dir.path.string(), "pits.kdgn", {"PIT-A", "PIT-B", "GULLY"});
    run({"tfset active celllib pits.kdgn"});
    PQLIB_SYMBOLOGYFEATURE* pit = addFeature(t, "Pit", "lv=ROAD;Kestraline Criteria elementTypeMask 2:1;Kestraline DraftCmd PlaceCell Interactive 1", FEATURE_TYPE_CELL);
    pqString_setField(pit->symbology.sample.cellName, "PIT-*");
    pit->symbology.cellNameWildcard = PQSTRING_WILDCARD_Simple;
    EXPECT_EQ(draftCell_candidates(pit, false), (std::vector<std::string>{"PIT-A", "PIT-B"}));

    answer("draft.selectCell => PIT-B\n");
    ASSERT_EQ(draft_callByFeature(0, t.root, pit, nullptr, nullptr, pit->id), 0);
    EXPECT_EQ(hostActive_get().cell, "PIT-B");
    EXPECT_EQ(hostActive_get().placementCommand, "place cell");
    run({"xy=4,5"});
    EXPECT_EQ(element(d.model, 1).name, "PIT-B");

    // A regular expression names the whole cell name; one match needs no question.
    PQLIB_SYMBOLOGYFEATURE* gully = addFeature(
        t, "Gully", "lv=ROAD;Kestraline Criteria elementTypeMask 2:1;Kestraline DraftCmd SelectCell Regex 1;Kestraline DraftCmd PlaceCell Origin 1",
        FEATURE_TYPE_CELL);
    pqString_setField(gully->symbology.sample.cellName, "G[UL]+Y");
    size_t boxes = hostUi_history().size();
    ASSERT_EQ(draft_callByFeature(0, t.root, gully, nullptr, nullptr, gully->id), 0);
    EXPECT_EQ(hostUi_history().size(), boxes);
    HostElmInfo placed = element(d.model, 2);
    EXPECT_EQ(placed.name, "GULLY");
    EXPECT_EQ(placed.origin, (HostPoint{4, 5, 0}));
    // The keyin the Drafting Menu's cell dialog sends.
    answer("draft.selectCell => PIT-A\n");
    run({("Kestraline draftcmd selectcell dialog " + std::to_string(pit->id)).c_str(), "xy=1,1"});
    EXPECT_EQ(element(d.model, 3).name, "PIT-A");
}

}  // namespace
