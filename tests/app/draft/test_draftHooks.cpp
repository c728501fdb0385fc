/*
 * Tests the drafting check that runs each time the host writes an element. The fixture sends every
 * element-written event to draftHooks_elmAppended with a string log. Each test activates a feature
 * through draft_callByFeature, then draws or appends elements. It then reads the log, the host's
 * error message and the drafting context to see whether drafting went on, was cancelled, or
 * rewrote the element's symbology. The check compares the active settings with the active feature
 * first, then the added element; a mismatch at either step disables the feature. The last test
 * covers settings activated before a design file was open, which are held pending until a keyin
 * arrives with a file.
 */
#include <gtest/gtest.h>

#include "app/draft/draftActivate.h"
#include "app/draft/draftHooks.h"
#include "app/featuretables/featureTable.h"
#include "draftFixture.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"

namespace {

using drafttest::Design;
using drafttest::DraftTest;
using drafttest::Tables;

// SetUp removes every earlier event handler before registering its own, so only this handler
// writes into log. TearDown removes it again before the base teardown, so no handler that captures
// this stays registered after the test.
class DraftHooks : public DraftTest {
protected:
    std::string log;
    void SetUp() override {
        DraftTest::SetUp();
        hostEvent_removeAll();
        // The fifth argument, the element being replaced, is ignored; passing &log makes the hook
        // write its trace lines into this fixture's string.
        hostEvent_onElementWritten([this](int type, HostModelRef* model, uint32_t pos, const HostElmDescr* added,
                                          const HostElmDescr*) { draftHooks_elmAppended(type, model, pos, added, &log); });
    }
    void TearDown() override {
        hostEvent_removeAll();
        DraftTest::TearDown();
    }
    // The two data points at 0,0 and 10,0 complete a line through the placement command the
    // activated feature left current, so the host writes it and the hook fires.
    void placeLine() {
        ASSERT_EQ(hostKeyin_execute("xy=0,0"), HOST_SUCCESS);
        ASSERT_EQ(hostKeyin_execute("xy=10,0"), HOST_SUCCESS);
    }
    // Builds and appends a line directly, without going through the active settings: level 10,
    // weight 2, points 0,0 and 5,5 and the given colour. With colour 7 the tests expect it to
    // differ from Road Edge even while the active settings match.
    void appendLine(HostModelRef* model, uint32_t colour) {
        HostElmNode node;
        node.info.type = HOST_ELM_LINE;
        node.info.level = 10;
        node.info.colour = colour;
        node.info.weight = 2;
        node.info.points = {HostPoint{0, 0, 0}, HostPoint{5, 5, 0}};
        node.info.range = hostElm_computeRange(node.info);
        HostElmDescr d;
        std::string err;
        ASSERT_EQ(hostElmdscr_build(node, d.bytes, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostElmdscr_append(model, d, &err), HOST_SUCCESS) << err;
    }
};

// Here both checks pass, and the log shows their order: settings, then element, then
// resymbolising. The feature stays active and its placement command stays current.
TEST_F(DraftHooks, AnElementDrawnAsTheFeatureSaysKeepsDrafting) {
    Design d;
    Tables t;
    ASSERT_EQ(draft_callByFeature(0, t.root, t.roadEdge, nullptr, nullptr, t.roadEdge->id), 0);
    placeLine();
    std::string id = std::to_string(t.roadEdge->id);
    EXPECT_EQ(log, "Append element type 3, active drafting feature " + id +
                       ".\n"
                       "Append element type 3, active drafting feature name 'Road Edge'\n"
                       "Active settings match active feature\n"
                       "Active feature matches added element\n"
                       "Attempting resymbolising of added element\n");
    EXPECT_EQ(draftContext_context().activeFeatureId, t.roadEdge->id);
    EXPECT_EQ(hostActive_get().placementCommand, "place line");
}

// What is not drawn (non-graphic data, replaced or deleted elements, other models) is not checked.
TEST_F(DraftHooks, OnlyElementsDrawnInTheActiveModelAreChecked) {
    Design d;
    Tables t;
    ASSERT_EQ(draft_callByFeature(0, t.root, t.roadEdge, nullptr, nullptr, t.roadEdge->id), 0);
    HostElmNode data;
    data.info.type = HOST_ELM_APPDATA;
    data.info.graphic = false;
    data.info.raw = {1, 2, 3, 4};
    HostElmDescr descr;
    std::string err;
    ASSERT_EQ(hostElmdscr_build(data, descr.bytes, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostElmdscr_append(d.model, descr, &err), HOST_SUCCESS) << err;
    // Each call has one thing that excludes it: a change type other than appended, a null model,
    // or a null added descriptor. The append of the non-graphic element above also reaches the
    // hook, and none of these writes to the log.
    draftHooks_elmAppended(HOST_CHANGE_REPLACED, d.model, 1, &descr, &log);
    draftHooks_elmAppended(HOST_CHANGE_APPENDED, nullptr, 1, &descr, &log);
    draftHooks_elmAppended(HOST_CHANGE_APPENDED, d.model, 1, nullptr, &log);
    EXPECT_EQ(log, "");
    EXPECT_EQ(draftContext_context().activeFeatureId, t.roadEdge->id);
}

TEST_F(DraftHooks, ChangedActiveSettingsCancelDrafting) {
    Design d;
    Tables t;
    ASSERT_EQ(draft_callByFeature(0, t.roadEdge ? t.root : nullptr, t.roadEdge, nullptr, nullptr, t.roadEdge->id), 0);
    // Changing the active colour after activation makes the active settings differ from the
    // feature before any element is drawn, so the first check is the one that fails.
    ASSERT_EQ(hostKeyin_execute("co=5"), HOST_SUCCESS);
    placeLine();
    EXPECT_NE(log.find("Active settings does not match active feature\nDisabling active feature\n"), std::string::npos)
        << log;
    std::string error = hostMsg_last(HostMsgArea::Error);
    // rfind with position 0 returns 0 only when the message begins with this text; the list of
    // differences follows it and must name colour.
    EXPECT_EQ(error.rfind("Drafting of feature 'Road Edge' cancelled due to differences between the active symbology "
                          "and the required symbology for this feature. The differences are:\n",
                          0),
              0u)
        << error;
    EXPECT_NE(error.find("colour"), std::string::npos) << error;
    // Cancelling resets the title to the menu's, leaves no active feature and clears the placement
    // command.
    EXPECT_EQ(draftContext_context().title, "Drafting Menu");
    EXPECT_EQ(draftContext_context().activeFeatureId, FEATURE_ID_NONE);
    EXPECT_EQ(hostActive_get().placementCommand, "");
    // Drafting is off now: later elements are not checked.
    log.clear();
    // This element would fail the check if drafting were on, so an empty log shows the hook no
    // longer checks anything.
    appendLine(d.model, 7);
    EXPECT_EQ(log, "");
}

TEST_F(DraftHooks, AnElementThatDiffersCancelsDrafting) {
    Design d;
    Tables t;
    ASSERT_EQ(draft_callByFeature(0, t.root, t.roadEdge, nullptr, nullptr, t.roadEdge->id), 0);
    // The active settings still match, so only the element check fails, and the message speaks of
    // the added element's symbology rather than the active symbology.
    appendLine(d.model, 7);
    EXPECT_NE(log.find("Active settings match active feature\nActive feature does not match added element\nDisabling "
                       "active feature\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error)
                  .rfind("Drafting of feature 'Road Edge' cancelled due to differences between the added element "
                         "symbology and the required symbology of this feature. The differences are:\n",
                         0),
              0u);
    EXPECT_EQ(draftContext_context().activeFeatureId, FEATURE_ID_NONE);
}

// A line of the drafting log is kept whole however long (a feature's differences can run to
// kilobytes); without a log nothing is written.
TEST_F(DraftHooks, LogLinesAreKeptWhole) {
    const std::string differences(3000, 'd');
    // logLine formats printf-style and appends to the log; the 3000-character argument must come
    // through uncut. With a null log it writes nothing and must not fail.
    draftHooks_logLine(&log, "Differences: %s (%d)\n", differences.c_str(), 7);
    EXPECT_EQ(log, "Differences: " + differences + " (7)\n");
    draftHooks_logLine(nullptr, "%s", "ignored");
}

// What the check tolerated is written onto the element as the feature gives it.
TEST_F(DraftHooks, ToleratedDifferencesAreResymbolised) {
    Design d;
    Tables t;
    // With a 1 per cent tolerance, an active height of 2.51 against the feature's 2.5 differs by
    // 0.01/2.5 = 0.4 per cent, so the check passes rather than cancels.
    gSettings.cfg.dMaxErrorScale = 1;  // sizes within 1 per cent
    PQLIB_SYMBOLOGYFEATURE* f = drafttest::feature(
        "Street", "lv=ROAD-TEXT;ft=Engineering;th=2.5;tw=2.5;Kestraline Criteria elementTypeMask 17:1;place text",
        FEATURE_TYPE_TEXT);
    drafttest::add(t.root, t.root->firstChild, {f});
    // Ids are assigned again after the feature is added and before f->id is used.
    featureTable_addListIds(t.root);
    ASSERT_EQ(draft_callByFeature(0, t.root, f, nullptr, nullptr, f->id), 0);
    ASSERT_EQ(hostKeyin_execute("th=2.51"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("string=Mill Road"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("xy=1,1"), HOST_SUCCESS);
    EXPECT_NE(log.find("Active feature matches added element\n"
                       "Attempting resymbolising of added element\n"
                       "Symbology changed successfully\n"),
              std::string::npos)
        << log << hostMsg_last(HostMsgArea::Error);
    HostElmDescr descr;
    HostElmNode node;
    std::string err;
    // The element read back at position 1 has height 2.5, the feature's value, not the active
    // 2.51, which shows that the resymbolising wrote the feature's value.
    ASSERT_EQ(hostElmdscr_read(d.model, 1, descr, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostElmdscr_decode(descr.bytes.data(), descr.bytes.size(), node, &err), HOST_SUCCESS) << err;
    EXPECT_DOUBLE_EQ(node.info.height, 2.5);
    EXPECT_EQ(node.info.text, "Mill Road");
    EXPECT_EQ(draftContext_context().activeFeatureId, f->id);
}

// Settings activated before a design file was open are applied by the first keyin after it.
TEST_F(DraftHooks, PendingSettingsAreAppliedOnTheNextKeyin) {
    // No Design object exists yet, so no design file is open when the feature is activated; its
    // settings are left pending.
    Tables t;
    ASSERT_EQ(draft_callByFeature(0, t.root, t.roadEdge, nullptr, nullptr, t.roadEdge->id), 0);
    EXPECT_TRUE(draftContext_context().settingsPending);
    HostInput keyin;
    keyin.kind = HOST_INPUT_KEYIN;
    keyin.text = "fit";
    EXPECT_TRUE(draftHooks_monitorInput(keyin));  // still no file: stays pending
    EXPECT_TRUE(draftContext_context().settingsPending);

    Design d;
    // Level KERB and weight 0 are set by hand so the test can see which values the pending
    // settings later overwrite.
    HostActiveParams p = hostActive_get();
    p.level = "KERB";
    p.weight = 0;
    hostActive_set(p);
    HostInput point;
    point.kind = HOST_INPUT_DATAPOINT;
    // A data point leaves the pending settings unapplied. Only the next keyin applies them, giving
    // Road Edge's level ROAD and weight 2 and clearing the pending flag.
    EXPECT_TRUE(draftHooks_monitorInput(point));
    EXPECT_EQ(hostActive_get().level, "KERB");
    EXPECT_TRUE(draftHooks_monitorInput(keyin));
    EXPECT_EQ(hostActive_get().level, "ROAD");
    EXPECT_EQ(hostActive_get().weight, 2u);
    EXPECT_FALSE(draftContext_context().settingsPending);
    draftContext_clearPending();
    EXPECT_EQ(draftContext_context().activeFeatureId, FEATURE_ID_NONE);
}

}  // namespace
