// Changing by ranges: a typed size is checked against the feature's range at the active drawing
// scale (with the window's texts), the hint shows the range at that scale, the allowed values of
// ranged properties are listed, and the window writes the chosen values at scale 1; ByLevel
// follows the chosen level; a cell scale typed for a cell drafted by ranges is checked.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/conform/comSymbMatch.h"
#include "app/conform/conformByRangesHooks.h"
#include "app/conform/pqSymbWrite.h"
#include "app/conform/conformDialog.h"
#include "app/conform/conformDraft.h"
#include "app/draft/draftConform.h"
#include "app/draft/draftContext.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/ftmCheck.h"
#include "app/log/mainMode.h"
#include "host/hostUi.h"
#include "matchFixture.h"

namespace {

using matchtest::set;

std::unique_ptr<PQLIB_SYMBOLOGYDIALOG> textFeature(const char* heightRange, double height) {
    auto f = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    f->featureType = FEATURE_TYPE_TEXT;
    f->sample.textHeight = height;
    f->sample.textWidth = height;
    if (*heightRange) {
        set(f->textHeightRange, heightRange);
        f->match.rangeToggles[FEATURE_RANGE_TEXTHEIGHT] = 1;
    }
    f->match.matchTextHeight = 1;
    return f;
}

// A cell feature whose X scale is the range 0.5 to 1.5.
std::unique_ptr<PQLIB_SYMBOLOGYDIALOG> cellFeature() {
    auto cell = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    cell->featureType = FEATURE_TYPE_CELL;
    cell->sample.scaleX = cell->sample.scaleY = cell->sample.scaleZ = 1;
    set(cell->cellScaleXRange, "0.5-1.5");
    cell->match.cellScaleRangeToggles[0] = 1;
    return cell;
}

CONFORM_RANGESCALE atScale(double scale, const std::string& list = "") {
    CONFORM_RANGESCALE s;
    s.drawingScale = scale;
    s.scaleList = list;
    return s;
}

TEST(ConformByRanges, TypedTextHeightsAreCheckedAtTheActiveScale) {
    struct Case {
        const char* range;
        double height;
        double scale;
        const char* typed;
        bool allowed;
        const char* message;
    } cases[] = {
        {"2.5-3.5", 3, 1, "3.0", true, ""},
        {"2.5-3.5", 3, 1, "2.5", true, ""},  // the ends belong to the range
        {"2.5-3.5", 3, 1, "4.0", false,
         "The text height '4.0' is not within the allowed range of:\n 2.5-3.5\n at the current scale of 1.000"},
        {"2.5-3.5", 3, 2, "6", true, ""},    // the range doubles at scale 2
        {"2.5-3.5", 3, 2, "3", false,
         "The text height '3' is not within the allowed range of:\n 5-7\n at the current scale of 2.000"},
        {"", 2.5, 1, "3", false, "The entered text height '3' does not match the required height of '2.5'."},
        {"", 2.5, 1, "2.5", true, ""},
        {"2.5-3.5", 3, 1, "abc", false, "'abc' is not a number."},
        {"2.5-3.5", 3, 1, "", false, "'' is not a number."},
        {"2.5-3.5", 3, 1, "nan", false, "'nan' is not a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.range) + " at " + std::to_string(c.scale) + ": " + c.typed);
        auto f = textFeature(c.range, c.height);
        std::string message;
        EXPECT_EQ(conformByRangesHooks_general(*f, ConformRangeSize::TextHeight, c.typed, atScale(c.scale), &message),
                  c.allowed);
        EXPECT_EQ(message, c.message);
    }
}

TEST(ConformByRanges, OtherScalesAndCellScalesHaveTheirOwnTexts) {
    auto f = textFeature("", 2.5);
    std::string message;
    EXPECT_FALSE(conformByRangesHooks_general(*f, ConformRangeSize::TextHeight, "7", atScale(1, "1,2"), &message));
    EXPECT_EQ(message,
              "The entered text height '7' does not match the required height of '2.5' at any of the allowed scales:\n 1,2");
    EXPECT_TRUE(conformByRangesHooks_general(*f, ConformRangeSize::TextHeight, "5", atScale(1, "1,2"), &message));

    auto cell = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    cell->featureType = FEATURE_TYPE_CELL;
    cell->sample.scaleX = 1;
    set(cell->cellScaleXRange, "0.5-1.5");
    cell->match.cellScaleRangeToggles[0] = 1;
    EXPECT_FALSE(conformByRangesHooks_general(*cell, ConformRangeSize::CellX, "2", atScale(1), &message));
    EXPECT_EQ(message, "The cell X scale '2.000000' is not within the allowed range of '0.5-1.5'.");
    EXPECT_TRUE(conformByRangesHooks_general(*cell, ConformRangeSize::CellX, "1.25", atScale(1), &message));
}

TEST(ConformByRanges, TheHintShowsTheRangeAtTheActiveScale) {
    auto f = textFeature("2.5-3.5, 5", 3);
    EXPECT_EQ(conformByRanges_updateHintsByScale(*f, ConformRangeSize::TextHeight, atScale(1)), "(2.5-3.5,5)");
    EXPECT_EQ(conformByRanges_updateHintsByScale(*f, ConformRangeSize::TextHeight, atScale(0.5)), "(1.25-1.75,2.5)");
    auto single = textFeature("", 2.5);
    EXPECT_EQ(conformByRanges_updateHintsByScale(*single, ConformRangeSize::TextHeight, atScale(2)), "(5)");
}

// What the window offers, what it accepts and what the next pass accepts agree at every drawing
// scale and text scale mode: both ends of the offered range are accepted, written as the change
// writes them (the value at scale 1, scaled back by pqSymb_applyDrawingScale) and matched by the
// comparison of the pass; a value just outside is refused by the window and by the pass alike.
TEST(ConformByRanges, TheOfferedTheAcceptedAndTheMatchedValuesAgree) {
    for (double scale : {1.0, 2.0, 0.5}) {
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + ", text scale mode " + std::to_string(mode));
            auto f = textFeature("2.5-3.5", 3);
            f->textScaleMode = mode;
            f->match.elementTypeMask[17] = 1;
            CONFORM_RANGESCALE at = atScale(scale);
            const double shown = mode == 1 ? 1.0 : scale;
            EXPECT_DOUBLE_EQ(conformByRangesHooks_sizeScale(*f, ConformRangeSize::TextHeight, at), shown);
            EXPECT_EQ(conformByRanges_updateHintsByScale(*f, ConformRangeSize::TextHeight, at),
                      "(" + conformByRangesHooks_rangeAtScale(*f, ConformRangeSize::TextHeight, at) + ")");
            for (double typed : {2.5 * shown, 3.5 * shown, 3.6 * shown}) {
                SCOPED_TRACE("typed " + std::to_string(typed));
                const bool inside = typed <= 3.5 * shown + 1e-9;
                std::string message;
                EXPECT_EQ(conformByRangesHooks_general(*f, ConformRangeSize::TextHeight, std::to_string(typed), at, &message),
                          inside)
                    << message;
                // The change: the value at scale 1 into the criteria, then the write's scaling.
                PQLIB_SYMBOLOGYDIALOG written = *f;
                written.sample.textHeight = typed / conformByRangesHooks_sizeScale(*f, ConformRangeSize::TextHeight, at);
                pqSymb_applyDrawingScale(&written, scale);
                PQLIB_SYMBOLOGY element{};
                element.elementType = 17;
                element.textHeight = written.sample.textHeight;
                std::string differences;
                EXPECT_EQ(comSymb_match(f.get(), &element, scale, 0, 0, nullptr, &differences, true, nullptr, false, nullptr,
                                        nullptr),
                          inside)
                    << differences;
            }
        }
    }
    // With one scale in force (no allowed-scale list) the refusal names it.
    auto f = textFeature("2.5-3.5", 3);
    std::string message;
    EXPECT_FALSE(conformByRangesHooks_general(*f, ConformRangeSize::TextHeight, "9", atScale(2), &message));
    EXPECT_EQ(message, "The text height '9' is not within the allowed range of:\n 5-7\n at the current scale of 2.000");
}

TEST(ConformByRanges, OnlyRangedPropertiesListTheirAllowedValues) {
    auto f = textFeature("", 2.5);
    EXPECT_TRUE(conformByRangesHooks_allowedColours(*f).empty());
    set(f->colourRange, "1-3, 7");
    f->match.rangeToggles[FEATURE_RANGE_COLOUR] = 1;
    set(f->weightRange, "0-1");
    f->match.rangeToggles[FEATURE_RANGE_WEIGHT] = 1;
    EXPECT_EQ(conformByRangesHooks_allowedColours(*f), (std::vector<std::string>{"1", "2", "3", "7"}));
    EXPECT_EQ(conformByRangesHooks_allowedWeights(*f), (std::vector<std::string>{"0", "1"}));
}

TEST(ConformByRanges, TheWindowRefusesAValueOutsideTheRangeAndWritesTheOneAccepted) {
    matchtest::resetSettings();
    hostUi_reset();
    hostUi_setResponder(HostUiResponder::Scripted);
    mainMode_setGraphics(true);
    kltest::TempDir dir;
    kltest::writeFile(dir.file("answers.txt"), "conform.byRanges => textHeight=4.0\n"
                                               "conform.byRangesInvalid => OK\n"
                                               "conform.byRanges => textHeight=3.0\n");
    std::string err;
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
    auto f = textFeature("2.5-3.5", 2.5);
    f->sample.textHeight = 2.5;
    ASSERT_EQ(conformDialog_getDraftByRangesSettings(f.get()), HOST_SUCCESS);
    EXPECT_DOUBLE_EQ(f->sample.textHeight, 3.0);
    bool refused = false;
    for (const HostUiRecord& r : hostUi_history())
        if (r.id == "conform.byRangesInvalid")
            refused = r.text.find("The text height '4.0' is not within the allowed range of:") == 0;
    EXPECT_TRUE(refused);

    kltest::writeFile(dir.file("answers.txt"), "conform.byRanges => [Cancel]\n");
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
    EXPECT_EQ(conformDialog_getDraftByRangesSettings(f.get()), 0x8000);
    EXPECT_EQ(conformDialog_getDraftByRangesSettings(nullptr), 0x8000);
    hostUi_reset();
}

// The cell of a feature changed or placed by ranges: a scale entered at drawing scale 1 is
// multiplied by the active scale first, and the message says so.
TEST(ConformByRanges, ACellScaleIsCheckedAsEnteredOrAtTheActiveScale) {
    auto cell = cellFeature();
    struct Case {
        double entered;
        bool applyScale;
        double scale;
        bool allowed;
        const char* message;
    } cases[] = {
        {1.0, false, 1, true, ""},
        {2.0, false, 1, false, "The cell scale '2.000000' is not within the allowed range of '0.5-1.5'."},
        {1, true, 10, true, ""},  // 1 at scale 10 is 10, within 5-15
        {0.1, true, 10, false,
         "The cell scale '1.000' (entered as '0.100' at active scale 10.000) is not within the allowed range of '5-15'."},
        {10, false, 10, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entered) + (c.applyScale ? " scaled" : "") + " at " + std::to_string(c.scale));
        std::string message;
        EXPECT_EQ(conformByRangesHooks_checkCellScale(*cell, ConformRangeSize::CellX, c.entered, c.applyScale, atScale(c.scale),
                                                 &message),
                  c.allowed);
        EXPECT_EQ(message, c.message);
    }
}

// Drafting places that feature's cell: a typed active scale outside the range is refused before
// the host takes it; other keyins, and features not drafted by ranges, pass.
TEST(ConformByRanges, ATypedActiveScaleForADraftedCellIsCheckedAgainstTheRange) {
    matchtest::resetSettings();
    hostUi_reset();
    hostUi_setResponder(HostUiResponder::Scripted);
    mainMode_setGraphics(true);
    matchtest::Design design;
    PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList("Cells");
    PQLIB_SYMBOLOGYFEATURE* f = featureTree_allocate();
    f->symbology = *cellFeature();
    f->symbology.draftByRanges = 1;
    feature_pasteChainByFeature(root, f, root, 0, false);
    *ftmCheck_forest() = root;
    featureTable_addListIds(root);
    draftContext_context().activeFeatureId = f->id;
    gSettings.cfg.bDraftByRanges = 1;
    struct Case {
        const char* keyin;
        bool passes;
    } cases[] = {{"as=1", true}, {"as=2", false}, {"active scale 0.25", false}, {"XS=1.5", true},
                 {"ys=1.6", true},  // only the X scale is a range
                 {"co=3", true},   {"as=abc", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyin);
        size_t boxes = hostUi_history().size();
        EXPECT_EQ(draftConform_checkPlacementScale(c.keyin), c.passes);
        EXPECT_EQ(hostUi_history().size(), boxes + (c.passes ? 0 : 1));
    }
    EXPECT_EQ(hostUi_history().back().text, "The cell scale '0.250000' is not within the allowed range of '0.5-1.5'.");
    gSettings.cfg.bDraftByRanges = 0;
    EXPECT_TRUE(draftConform_checkPlacementScale("as=2"));
    draftContext_resetContext(false);
    ftmCheck_destroy();
    hostUi_reset();
}

// ByLevel stands for the chosen level's own value: it is offered when the range allows that
// value, and choosing another level rebuilds it (and refuses it when the new level's is not allowed).
TEST(ConformByRanges, ByLevelFollowsTheChosenLevel) {
    matchtest::resetSettings();
    hostUi_reset();
    hostUi_setResponder(HostUiResponder::Scripted);
    mainMode_setGraphics(true);
    matchtest::Design design;  // ROAD colour 3 weight 2, KERB colour 3 weight 4
    auto f = matchtest::linearFeature();
    set(f->colourRange, "3-4");
    set(f->weightRange, "1-2");
    set(f->levelRange, "ROAD,KERB");
    f->match.rangeToggles[FEATURE_RANGE_COLOUR] = f->match.rangeToggles[FEATURE_RANGE_WEIGHT] = 1;
    f->match.rangeToggles[FEATURE_RANGE_LEVEL] = 1;
    CONFORM_BYLEVEL road = conformByRangesHooks_rebuildV8SymbologyByLevel(*f, "ROAD");
    EXPECT_EQ(road.colour, "ByLevel (3)");
    EXPECT_EQ(road.weight, "ByLevel (2)");
    EXPECT_EQ(road.style, "") << "the style is not a range";
    CONFORM_BYLEVEL kerb = conformByRangesHooks_rebuildV8SymbologyByLevel(*f, "KERB");
    EXPECT_EQ(kerb.colour, "ByLevel (3)");
    EXPECT_EQ(kerb.weight, "") << "KERB's weight 4 is outside 1-2";
    EXPECT_EQ(conformByRangesHooks_rebuildV8SymbologyByLevel(*f, "NOSUCH").colour, "");

    kltest::TempDir dir;
    kltest::writeFile(dir.file("answers.txt"), "conform.byRanges => level=KERB; weight=ByLevel (2)\n"
                                               "conform.byRangesInvalid => OK\n"
                                               "conform.byRanges => level=ROAD; weight=2; colour=ByLevel (3)\n");
    std::string err;
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
    ASSERT_EQ(conformDialog_getDraftByRangesSettings(f.get()), HOST_SUCCESS);
    EXPECT_STREQ(f->sample.levelName, "ROAD");
    EXPECT_EQ(f->sample.weight, 2u);
    EXPECT_EQ(f->sample.colour, PQSYMB_COLOUR_BYLEVEL) << "ROAD's colour is allowed too: ByLevel stands";
    bool refused = false;
    for (const HostUiRecord& r : hostUi_history())
        if (r.id == "conform.byRangesInvalid") refused = r.text == "The weight ByLevel of level 'KERB' is not within the feature's allowed range.";
    EXPECT_TRUE(refused);
    hostUi_reset();
}

}  // namespace
