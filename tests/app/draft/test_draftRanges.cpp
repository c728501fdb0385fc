// Drafting by ranges: the choices offered for a feature whose standard is given as ranges, what
// placing then uses, what the selection set gets, and what a size outside its range does.
#include <gtest/gtest.h>

#include "app/draft/draftActivate.h"
#include "app/draft/draftHooks.h"
#include "app/draft/draftRanges.h"
#include "app/featuretables/featureTable.h"
#include "draftFixture.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"

namespace {

using drafttest::Design;
using drafttest::DraftTest;
using drafttest::Tables;

class DraftRanges : public DraftTest {
protected:
    std::string log;
    PQLIB_SYMBOLOGYFEATURE* ranged = nullptr;
    void SetUp() override {
        DraftTest::SetUp();
        gSettings.cfg.bDraftByRanges = 1;
        hostEvent_removeAll();
        hostEvent_onElementWritten([this](int type, HostModelRef* model, uint32_t pos, const HostElmDescr* added,
                                          const HostElmDescr*) { draftHooks_elmAppended(type, model, pos, added, &log); });
    }
    void TearDown() override {
        hostEvent_removeAll();
        DraftTest::TearDown();
    }
    // Kerb lines on KERB or ROAD, in colour 2 or 3.
    PQLIB_SYMBOLOGYFEATURE* kerbByRanges(Tables& t) {
        PQLIB_SYMBOLOGYFEATURE* f = drafttest::feature(
            "Kerb By Ranges", "lv=KERB;co=2;wt=1;Kestraline Criteria elementTypeMask 3:1,4:1;place line",
            FEATURE_TYPE_LINEAR);
        pqString_setField(f->symbology.levelRange, "KERB,ROAD");
        pqString_setField(f->symbology.colourRange, "2-3");
        f->symbology.match.rangeToggles[FEATURE_RANGE_LEVEL] = 1;
        f->symbology.match.rangeToggles[FEATURE_RANGE_COLOUR] = 1;
        f->symbology.draftByRanges = 1;
        drafttest::add(t.root, t.root->firstChild, {f});
        featureTable_addListIds(t.root);
        return f;
    }
    HostElmInfo element(HostModelRef* model, uint32_t pos) {
        HostElmDescr d;
        HostElmNode node;
        std::string err;
        EXPECT_EQ(hostElmdscr_read(model, pos, d, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, &err), HOST_SUCCESS) << err;
        return node.info;
    }
};

TEST_F(DraftRanges, TheChosenValuesAreDraftedAndKept) {
    Design d;
    Tables t;
    PQLIB_SYMBOLOGYFEATURE* f = kerbByRanges(t);
    answer("draft.byRanges => level=ROAD; colour=3\n");
    ASSERT_EQ(draft_callByFeature(0, t.root, f, nullptr, nullptr, f->id), 0);
    const HostUiRecord& form = hostUi_history().back();
    EXPECT_EQ(form.id, "draft.byRanges");
    EXPECT_EQ(hostActive_get().level, "ROAD");
    EXPECT_EQ(hostActive_get().colour.index, 3u);
    ASSERT_EQ(hostKeyin_execute("xy=0,0"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("xy=5,0"), HOST_SUCCESS);
    HostElmInfo line = element(d.model, 1);
    EXPECT_EQ(line.level, 10u);
    EXPECT_EQ(line.colour, 3u);
    // The drafting check takes the ranges and leaves the chosen symbology as it is.
    EXPECT_NE(log.find("Active feature matches added element\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("resymbolising"), std::string::npos) << log;
    EXPECT_EQ(draftContext_context().activeFeatureId, f->id);

    // Asked again by keyin; a cancel changes nothing.
    answer("draft.byRanges => [Cancel]\n");
    ASSERT_EQ(hostKeyin_execute("KESTRALINE DRAFTMENU RANGES"), HOST_SUCCESS);
    EXPECT_EQ(hostActive_get().level, "ROAD");
}

// With a selection set the choice is what the accept writes onto the selected elements.
TEST_F(DraftRanges, TheSelectionSetGetsTheChosenValues) {
    Design d;
    Tables t;
    PQLIB_SYMBOLOGYFEATURE* f = kerbByRanges(t);
    ASSERT_EQ(hostKeyin_execute("lv=DRAINAGE"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("co=5"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("place line"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("xy=0,0"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("xy=5,0"), HOST_SUCCESS);
    hostActive_startDefaultCommand();
    ASSERT_EQ(hostKeyin_execute("xy=2,0"), HOST_SUCCESS);  // selects the line
    answer("draft.byRanges => level=ROAD; colour=2\n");
    ASSERT_EQ(draft_callByFeature(0, t.root, f, nullptr, nullptr, f->id), 0);
    EXPECT_EQ(draftContext_context().mode, DRAFT_MODE_SELECTION);
    ASSERT_EQ(hostKeyin_execute("xy=50,50"), HOST_SUCCESS);
    HostElmInfo line = element(d.model, 1);
    EXPECT_EQ(line.level, 10u);
    EXPECT_EQ(line.colour, 2u);
}

// Without the configuration switch, or for a feature without ranges, nothing is asked.
TEST_F(DraftRanges, NothingIsAskedWithoutRanges) {
    Design d;
    Tables t;
    PQLIB_SYMBOLOGYFEATURE* f = kerbByRanges(t);
    gSettings.cfg.bDraftByRanges = 0;
    size_t asked = hostUi_history().size();
    ASSERT_EQ(draft_callByFeature(0, t.root, f, nullptr, nullptr, f->id), 0);
    ASSERT_EQ(draft_callByFeature(0, t.root, t.roadEdge, nullptr, nullptr, t.roadEdge->id), 0);
    EXPECT_EQ(hostUi_history().size(), asked);
    EXPECT_EQ(hostActive_get().level, "ROAD");
    hostKeyin_execute("KESTRALINE DRAFTMENU RANGES");
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "No feature drafted by ranges is active");
}

// Text sizes are checked against the feature's range; one outside it is refused and asked again.
TEST_F(DraftRanges, TextSizesOutsideTheRangeAreAskedAgain) {
    Design d;
    Tables t;
    PQLIB_SYMBOLOGYFEATURE* f = drafttest::feature(
        "Sized Name", "lv=ROAD-TEXT;ft=Engineering;Kestraline Criteria elementTypeMask 17:1;place text",
        FEATURE_TYPE_TEXT);
    pqString_setField(f->symbology.textHeightRange, "2-3");
    f->symbology.match.rangeToggles[FEATURE_RANGE_TEXTHEIGHT] = 1;
    f->symbology.draftByRanges = 1;
    drafttest::add(t.root, t.root->firstChild, {f});
    featureTable_addListIds(t.root);
    answer("draft.byRanges => textHeight=9\ndraft.byRangesInvalid => OK\ndraft.byRanges => textHeight=2.5\n");
    ASSERT_EQ(draft_callByFeature(0, t.root, f, nullptr, nullptr, f->id), 0);
    EXPECT_DOUBLE_EQ(hostActive_get().textHeight, 2.5);
    bool refused = false;
    for (const HostUiRecord& r : hostUi_history()) refused = refused || r.id == "draft.byRangesInvalid";
    EXPECT_TRUE(refused);
}

}  // namespace
