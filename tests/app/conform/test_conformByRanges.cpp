// Changing by ranges: a typed size is checked against the feature's range at the active drawing
// scale (with the window's texts), the hint shows the range at that scale, the allowed values of
// ranged properties are listed, and the window writes the chosen values at scale 1.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/conform/conformByRanges.h"
#include "app/main/mainMode.h"
#include "host/hostUi.h"
#include "matchFixture.h"

namespace {

using matchtest::set;

// Builds a text feature whose sample height and width both equal height. An empty heightRange
// skips the range and its toggle, so the check falls back to matching the single required height,
// as in the "does not match the required height" cases.
std::unique_ptr<PQLIB_SYMBOLOGYDIALOG> textFeature(const char* heightRange, double height) {
    auto f = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    f->featureType = FEATURE_TYPE_TEXT;
    f->sample.textHeight = height;
    f->sample.textWidth = height;
    // Dereferencing tests for an empty string, so callers must pass a non-null pointer, using ""
    // for no range.
    if (*heightRange) {
        set(f->textHeightRange, heightRange);
        f->match.rangeToggles[FEATURE_RANGE_TEXTHEIGHT] = 1;
    }
    // Height matching is turned on in both branches, so the typed height is checked whether a
    // range or a single height is required.
    f->match.matchTextHeight = 1;
    return f;
}

// An empty list leaves only drawingScale in force and the refusal names that scale; a list such as
// "1,2" makes the check try each listed scale and name the list instead.
CONFORM_RANGESCALE atScale(double scale, const std::string& list = "") {
    CONFORM_RANGESCALE s;
    s.drawingScale = scale;
    s.scaleList = list;
    return s;
}

// At scale 2 the range 2.5-3.5 becomes 5-7, so "6" passes and "3" fails with the range shown as
// 5-7 and the scale printed as 2.000. Text that is not a number, including "" and "nan", is
// refused before any range check.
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
        // The cases share one loop, so the trace labels each failure with its range, scale and
        // typed text.
        SCOPED_TRACE(std::string(c.range) + " at " + std::to_string(c.scale) + ": " + c.typed);
        auto f = textFeature(c.range, c.height);
        // A fresh message for each case shows that an accepted value leaves it empty.
        std::string message;
        EXPECT_EQ(conformByRangesHooks_general(*f, ConformRangeSize::TextHeight, c.typed, atScale(c.scale), &message),
                  c.allowed);
        EXPECT_EQ(message, c.message);
    }
}

// With list "1,2" and a required height of 2.5, "5" passes because it is 2.5 at scale 2, while "7"
// matches at neither scale.
TEST(ConformByRanges, OtherScalesAndCellScalesHaveTheirOwnTexts) {
    auto f = textFeature("", 2.5);
    std::string message;
    EXPECT_FALSE(conformByRangesHooks_general(*f, ConformRangeSize::TextHeight, "7", atScale(1, "1,2"), &message));
    EXPECT_EQ(message,
              "The entered text height '7' does not match the required height of '2.5' at any of the allowed scales:\n 1,2");
    EXPECT_TRUE(conformByRangesHooks_general(*f, ConformRangeSize::TextHeight, "5", atScale(1, "1,2"), &message));

    // The cell X refusal prints the typed value with six decimals ("2.000000") and the range as
    // set, with no line naming the scale.
    auto cell = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    cell->featureType = FEATURE_TYPE_CELL;
    cell->sample.scaleX = 1;
    set(cell->cellScaleXRange, "0.5-1.5");
    // Index 0 turns on the X scale range that the CellX check reads.
    cell->match.cellScaleRangeToggles[0] = 1;
    EXPECT_FALSE(conformByRangesHooks_general(*cell, ConformRangeSize::CellX, "2", atScale(1), &message));
    EXPECT_EQ(message, "The cell X scale '2.000000' is not within the allowed range of '0.5-1.5'.");
    EXPECT_TRUE(conformByRangesHooks_general(*cell, ConformRangeSize::CellX, "1.25", atScale(1), &message));
}

// Each end and each single value is multiplied by the scale and the space after the comma is
// dropped, so "2.5-3.5, 5" at 0.5 gives "(1.25-1.75,2.5)". A feature without a range shows its
// scaled height: 2.5 at 2 gives "(5)".
TEST(ConformByRanges, TheHintShowsTheRangeAtTheActiveScale) {
    auto f = textFeature("2.5-3.5, 5", 3);
    EXPECT_EQ(conformByRanges_updateHintsByScale(*f, ConformRangeSize::TextHeight, atScale(1)), "(2.5-3.5,5)");
    EXPECT_EQ(conformByRanges_updateHintsByScale(*f, ConformRangeSize::TextHeight, atScale(0.5)), "(1.25-1.75,2.5)");
    auto single = textFeature("", 2.5);
    EXPECT_EQ(conformByRanges_updateHintsByScale(*single, ConformRangeSize::TextHeight, atScale(2)), "(5)");
}

TEST(ConformByRanges, OnlyRangedPropertiesListTheirAllowedValues) {
    // With its toggle off, a property yields an empty list; "1-3, 7" expands to every integer in
    // the span, then the single values, in order.
    auto f = textFeature("", 2.5);
    EXPECT_TRUE(conformByRanges_allowedColours(*f).empty());
    set(f->colourRange, "1-3, 7");
    f->match.rangeToggles[FEATURE_RANGE_COLOUR] = 1;
    set(f->weightRange, "0-1");
    f->match.rangeToggles[FEATURE_RANGE_WEIGHT] = 1;
    EXPECT_EQ(conformByRanges_allowedColours(*f), (std::vector<std::string>{"1", "2", "3", "7"}));
    EXPECT_EQ(conformByRanges_allowedWeights(*f), (std::vector<std::string>{"0", "1"}));
}

TEST(ConformByRanges, TheWindowRefusesAValueOutsideTheRangeAndWritesTheOneAccepted) {
    // Settings and host UI state are reset so answers and history from earlier tests do not leak
    // in; graphics mode is on before the window is asked for.
    matchtest::resetSettings();
    hostUi_reset();
    hostUi_setResponder(HostUiResponder::Scripted);
    mainMode_setGraphics(true);
    kltest::TempDir dir;
    // The script types 4.0 first, acknowledges the refusal box with OK, then types 3.0, which is
    // accepted and written into the sample.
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
    // The flag is overwritten on each refusal record, so only the last one counts, and its text
    // must start with the refusal.
    for (const HostUiRecord& r : hostUi_history())
        if (r.id == "conform.byRangesInvalid")
            refused = r.text.find("The text height '4.0' is not within the allowed range of:") == 0;
    EXPECT_TRUE(refused);

    kltest::writeFile(dir.file("answers.txt"), "conform.byRanges => [Cancel]\n");
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
    // A cancelled window and a null feature both return 0x8000 rather than HOST_SUCCESS.
    EXPECT_EQ(conformDialog_getDraftByRangesSettings(f.get()), 0x8000);
    EXPECT_EQ(conformDialog_getDraftByRangesSettings(nullptr), 0x8000);
    // Reset again so the scripted responder and its history do not carry into later tests.
    hostUi_reset();
}

}  // namespace
