/*
 * Tests draft_callByFeature, which activates a feature from the draft menu. With nothing selected
 * it sets the host's active level, colour, weight and placement command, together with the draft
 * context's title and mode. With a selection it arms a pick that writes the feature to the
 * selected elements on accept; with conform hooks installed it passes the feature to the conform
 * pass instead. Refusals return 32768, show a box and send no keyins. Other tests cover the walk
 * over the feature tree, hatch settings applied without keyins, and by-ranges text sizes scaled by
 * the drawing scale.
 */
#include <gtest/gtest.h>

#include "app/conform/pqSymbCapture.h"
#include "app/draft/draftActivate.h"
#include "app/draft/draftByRanges.h"
#include "draftFixture.h"
#include "host/hostElmdscr.h"
#include "host/hostKeyinQueue.h"

namespace {

using drafttest::Design;
using drafttest::DraftTest;
using drafttest::Tables;

// DraftTest supplies the host reset, the login and the sent log; this class only names the test
// group.
class DraftActivate : public DraftTest {};

TEST_F(DraftActivate, PlacementPutsTheHostIntoTheFeature) {
    Design d;
    Tables t;
    // Passing both the record and its id activates the feature directly; 0 means it was placed.
    ASSERT_EQ(draft_callByFeature(0, t.root, t.roadEdge, nullptr, nullptr, t.roadEdge->id), 0);
    const HostActiveParams& a = hostActive_get();
    EXPECT_EQ(a.level, "ROAD");
    EXPECT_EQ(a.colour.index, 3u);
    EXPECT_EQ(a.weight, 2u);
    EXPECT_EQ(a.lineStyle, 0);
    EXPECT_EQ(a.placementCommand, "place line");
    EXPECT_EQ(draftContext_context().title, "Place 'Road Edge'");
    EXPECT_EQ(draftContext_context().mode, DRAFT_MODE_PLACE);
    EXPECT_EQ(draftContext_context().activeFeatureId, t.roadEdge->id);
    // The active feature id is stored in the global settings as well as in the draft context.
    EXPECT_EQ(gSettings.draft.iActiveFeatureID, static_cast<int32_t>(t.roadEdge->id));
    // What "active show" prints at the prompt.
    std::string shown = hostActive_describe();
    // Comparing rfind at position 0 with 0 checks that the description begins with these four
    // lines; the placement line is looked for further down.
    EXPECT_EQ(shown.rfind("level: ROAD\ncolour: 3\nweight: 2\nline style: 0\n", 0), 0u) << shown;
    EXPECT_NE(shown.find("\nplacement: place line\n"), std::string::npos) << shown;

    // The placement it started writes what the feature asks for.
    ASSERT_EQ(hostKeyin_execute("xy=0,0"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("xy=10,0"), HOST_SUCCESS);
    HostElmDescr placed;
    std::string err;
    ASSERT_EQ(hostElmdscr_read(d.model, 1, placed, &err), HOST_SUCCESS) << err;
    PQLIB_SYMBOLOGY record;
    ASSERT_EQ(pqSymb_readFromElement(&placed, nullptr, 1, d.model, &record), 0);
    EXPECT_STREQ(record.levelName, "ROAD");
    EXPECT_EQ(record.colour, 3u);
    EXPECT_EQ(record.elementType, 3);
}

TEST_F(DraftActivate, WhatCannotBeActivated) {
    Design d;
    Tables t;
    // A separator does nothing.
    EXPECT_EQ(draft_callByFeature(0, t.root, t.sep, nullptr, nullptr, t.sep->id), 32768);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(draftContext_context().title, DRAFT_TITLE_MENU);

    // Neither a record nor an id.
    EXPECT_EQ(draft_callByFeature(0, nullptr, nullptr, "Gone", "lv=ROAD", FEATURE_ID_NONE), 32768);
    EXPECT_EQ(lastBox(), "Unknown feature activated in Draft menu.\n\nTry reloading the Feature Tables.");
    EXPECT_TRUE(sent.empty());

    // A feature kept to other models: the reason, nothing sent.
    pqString_setField(t.drainage->symbology.modelTemplate, "Sheet*");
    EXPECT_EQ(draft_callByFeature(0, t.root, t.drainage, nullptr, nullptr, t.drainage->id), 32768);
    EXPECT_NE(lastBox().find("Sheet*"), std::string::npos) << lastBox();
    EXPECT_TRUE(sent.empty());

    // Only an id: the draft command is queued for it.
    EXPECT_EQ(draft_callByFeature(0, nullptr, nullptr, nullptr, nullptr, t.kerb->id), 0);
    EXPECT_EQ(hostKeyin_queueSize(), 1u);
    hostKeyin_runQueue();
    EXPECT_EQ(hostActive_get().level, "KERB");
    EXPECT_EQ(draftContext_context().title, "Place 'Kerb'");
}

// With a selection set, the feature is applied to it on accept; reset leaves it alone.
TEST_F(DraftActivate, SelectionSetTakesTheFeatureOnAccept) {
    Design d;
    Tables t;
    // Draws two lines on KERB, at positions 1 and 2; each reset ends one line before the next is
    // started.
    ASSERT_EQ(hostKeyin_execute("lv=KERB"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("place line"), HOST_SUCCESS);
    for (const char* k : {"xy=0,0", "xy=5,0", "reset", "xy=0,10", "xy=5,10", "reset"})
        ASSERT_EQ(hostKeyin_execute(k), HOST_SUCCESS) << k << ": " << hostMsg_last(HostMsgArea::Error);
    ASSERT_EQ(hostMsg_last(HostMsgArea::Error), "");
    // Returns the host to its default command before the selection is made, so no placement is
    // running when the feature is activated.
    hostActive_startDefaultCommand();
    hostSelect_add(d.model, 1);
    hostSelect_add(d.model, 2);

    // With a selection set, activation sends nothing to the host. It switches to selection mode
    // and arms a pick, and the active level stays KERB.
    ASSERT_EQ(draft_callByFeature(0, t.root, t.roadEdge, nullptr, nullptr, t.roadEdge->id), 0);
    EXPECT_EQ(draftContext_context().title, "Conform to 'Road Edge'");
    EXPECT_EQ(draftContext_context().mode, DRAFT_MODE_SELECTION);
    EXPECT_TRUE(hostPick_isPrimitiveActive());
    EXPECT_EQ(hostActive_get().level, "KERB");  // nothing sent to the host

    // One accept point writes Road Edge to both selected lines. It then clears the selection, ends
    // the pick and returns the title to the menu.
    ASSERT_EQ(hostKeyin_execute("xy=50,50"), HOST_SUCCESS);
    for (uint32_t pos : {1u, 2u}) {
        HostElmDescr e;
        std::string err;
        ASSERT_EQ(hostElmdscr_read(d.model, pos, e, &err), HOST_SUCCESS) << pos << err << " " << hostMsg_last(HostMsgArea::Error) << lastBox();
        PQLIB_SYMBOLOGY r;
        pqSymb_readFromElement(&e, nullptr, pos, d.model, &r);
        EXPECT_STREQ(r.levelName, "ROAD");
        EXPECT_EQ(r.colour, 3u);
        EXPECT_EQ(r.weight, 2u);
    }
    EXPECT_EQ(hostSelect_count(), 0u);
    EXPECT_FALSE(hostPick_isPrimitiveActive());
    EXPECT_EQ(draftContext_context().title, DRAFT_TITLE_MENU);

    // Reset: nothing is written.
    hostSelect_add(d.model, 1);
    // Kerb is armed on element 1, which is already on ROAD from the write above. After a reset,
    // that level is unchanged.
    ASSERT_EQ(draft_callByFeature(0, t.root, t.kerb, nullptr, nullptr, t.kerb->id), 0);
    ASSERT_EQ(hostKeyin_execute("reset"), HOST_SUCCESS);
    HostElmDescr e;
    std::string err;
    hostElmdscr_read(d.model, 1, e, &err);
    PQLIB_SYMBOLOGY r;
    pqSymb_readFromElement(&e, nullptr, 1, d.model, &r);
    EXPECT_STREQ(r.levelName, "ROAD");
    EXPECT_EQ(draftContext_context().title, DRAFT_TITLE_MENU);
}

// With the conform dialog open and its conform-change option on, the feature goes to the pass.
TEST_F(DraftActivate, ConformChangeHandsTheFeatureToTheConformPass) {
    Design d;
    Tables t;
    // Before the hooks are installed, matching a feature to the conform pass is refused with
    // 32768.
    EXPECT_EQ(draft_matchConformFeature(t.kerb), 32768);
    PQLIB_SYMBOLOGYFEATURE* given = nullptr;
    bool stopped = false;
    // The first two hooks answer true, standing for the dialog being open and the option on. The
    // third receives the feature and the fourth records that the pass was stopped.
    draftContext_setConformHooks({[] { return true; }, [] { return true; },
                           [&](PQLIB_SYMBOLOGYFEATURE* f) {
                               given = f;
                               return 0;
                           },
                           [&] { stopped = true; }});
    EXPECT_EQ(draft_callByFeature(0, nullptr, nullptr, nullptr, nullptr, t.kerb->id), 0);
    EXPECT_EQ(given, t.kerb);
    EXPECT_EQ(draftContext_context().title, "Conform Change to 'Kerb'");
    EXPECT_EQ(draftContext_context().mode, DRAFT_MODE_CONFORMCHANGE);
    EXPECT_TRUE(sent.empty());
    // Resetting calls the stop hook and puts the title back to the menu.
    draft_resetFunc();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(draftContext_context().title, DRAFT_TITLE_MENU);
}

TEST_F(DraftActivate, WalkLeavesOutHiddenAndFlaggedFeatures) {
    Tables t;
    // Drainage is flagged here, so both it and Old Edge, which is hidden in draft, are left out of
    // the walk.
    t.drainage->flags |= FEATURE_FLAG_FLAGGED;
    std::vector<std::string> names;
    // The walk visits the root and then each group with its members, depth first. The separator's
    // empty name is included, as are Temporary Kerb, which is excluded from dropdowns, and Label,
    // which is hidden in the short menu.
    draft_modifyFeatureList(
        t.root,
        [](PQLIB_SYMBOLOGYFEATURE* f, void* ctx) {
            static_cast<std::vector<std::string>*>(ctx)->push_back(f->symbology.name);
            return 0;
        },
        &names);
    EXPECT_EQ(names, (std::vector<std::string>{"Roads", "Linework", "Road Edge", "", "Kerbs", "Kerb",
                                               "Temporary Kerb", "Text", "Road Name", "Label", "Note"}));
    // A callback returning nonzero ends the walk, which returns the feature that stopped it; here
    // that is the only note.
    PQLIB_SYMBOLOGYFEATURE* found = draft_modifyFeatureList(
        t.root, [](PQLIB_SYMBOLOGYFEATURE* f, void*) { return f->symbology.featureType == FEATURE_TYPE_NOTE ? 1 : 0; },
        nullptr);
    EXPECT_EQ(found, t.note);
}

// A hatch feature sets the area and fill and takes the pattern from the feature.
TEST_F(DraftActivate, HatchSettingsWithoutKeyins) {
    Tables t;
    PQLIB_SYMBOLOGYFEATURE* hatch = drafttest::feature("Hatch", "lv=ROAD", FEATURE_TYPE_HATCH);
    // hatchHole becomes the area mode and hatchFillMode the fill mode. With angle and spacing both
    // matched, the pattern is taken from the feature rather than by keyin.
    hatch->symbology.hatchHole = 1;
    hatch->symbology.hatchFillMode = 1;
    hatch->symbology.match.matchHatchAngle = 1;
    hatch->symbology.sample.hatch.angle1 = 45;
    hatch->symbology.match.matchHatchSpacing1 = 1;
    hatch->symbology.sample.hatch.spacing1 = 2.5;
    draft_setNonKeyinSettings(hatch);
    const HostActiveParams& a = hostActive_get();
    EXPECT_EQ(a.areaMode, 1);
    EXPECT_EQ(a.fillMode, 1);
    EXPECT_FALSE(a.patternByKeyin);
    EXPECT_DOUBLE_EQ(a.patternAngle, 45);
    EXPECT_DOUBLE_EQ(a.patternSpacing, 2.5);
    // Fill mode 3 leaves the host's settings as they are.
    hostActive_reset();
    hatch->symbology.hatchFillMode = 3;
    draft_setNonKeyinSettings(hatch);
    EXPECT_EQ(hostActive_get(), HostActiveParams{});
    featureTree_free(hatch);
}

// The by-ranges sizes go through the rewriting of the feature last activated.
TEST_F(DraftActivate, ByRangesSizesAreScaled) {
    Tables t;
    // With Note as the last feature activated and scale mode 0, sizes are multiplied by the
    // drawing scale of 10. A height of 0.25 becomes th=2.5 and a width of 2 becomes tw=20; the
    // true flag first sends the dimension text width of 2, unscaled.
    draftContext_context().lastFeatureId = t.note->id;
    t.note->symbology.textScaleMode = 0;  // its text sizes follow the drawing scale
    setScale(10);
    draftByRanges_sendTextHeightCmd(0.25, false);
    draftByRanges_sendTextWidthCmd(2, true);
    EXPECT_EQ(sent, (std::vector<std::string>{"th=2.500000", "dimension text width 2.000000", "tw=20.000000"}));
    // A note whose texts are compared at scale 1 alone keeps its sizes.
    sent.clear();
    // Scale mode 1 leaves both sizes as they were given: th=0.25 and tw=2.
    t.note->symbology.textScaleMode = 1;
    draftByRanges_sendTextHeightCmd(0.25, false);
    draftByRanges_sendTextWidthCmd(2, true);
    EXPECT_EQ(sent, (std::vector<std::string>{"th=0.250000", "dimension text width 2.000000", "tw=2.000000"}));
}

}  // namespace
