// Comparing an element's symbology with a feature: the order of the checks, the differences and
// their flags, the score under weightings, ranges, extended colours, line-style scales, texts
// under the drawing scale, and the edge cases that decide which feature an element belongs to.
#include <gtest/gtest.h>

#include "app/conform/comSymbMatch.h"
#include "host/hostSymb.h"
#include "matchFixture.h"

using namespace matchtest;

namespace {

// Gathers the four outputs of one comSymb_match call so each case can check them together; flags
// and score start value-initialised, so anything the match does not set reads as zero.
struct Outcome {
    bool matched = false;
    std::string differences;
    PQLIB_MATCHFLAGS flags{};
    PQLIB_MATCHSCORE score{};
};

// The defaults give a plain run: no model, ranges off, drawing scale 1, no scale list, and every
// difference collected rather than only the first. The two literal zeros take the places that the
// tolerance test fills with the absolute and relative text-size tolerances.
Outcome compare(const PQLIB_SYMBOLOGYDIALOG& f, const PQLIB_SYMBOLOGY& e, HostModelRef* model = nullptr,
                bool useRanges = false, double drawingScale = 1.0, const char* scaleList = nullptr,
                bool stopAtFirst = false) {
    Outcome o;
    o.matched = comSymb_match(&f, &e, drawingScale, 0, 0, scaleList, &o.differences, useRanges, &o.flags, stopAtFirst,
                              &o.score, model);
    return o;
}

class ComSymbMatch : public ::testing::Test {
protected:
    // Several tests write to gSettings (level weighting, the RGB rule, cell caching). Resetting
    // before and after each test keeps one test's settings from deciding another's result.
    void SetUp() override { resetSettings(); }
    void TearDown() override { resetSettings(); }
};

}  // namespace

TEST_F(ComSymbMatch, LevelCaseRangesAndWeightings) {
    Design d;
    struct Case {
        const char* name;
        const char* elementLevel;
        const char* range;  // level range string with its toggle, "" for none
        int weighting;
        bool matched;
        const char* differences;
        uint32_t matchedUnits, mismatched, score;
    } cases[] = {
        // All four properties plus the line-style scale (toggle off: an exact match).
        {"level differing only in case matches", "road", "", 0, true, "", 5, 0, 500},
        // KERB against ROAD: one common letter of four, 25 points.
        {"wrong level, right colour: only the level differs", "KERB", "", 0, false, "level (ROAD)", 4, 1, 425},
        {"a pattern in the range string books 99", "ROAD-2", "ROAD-*", 0, true, "", 5, 0, 499},
        // KERB has level code 8: a numeric range is tried on the code.
        {"a numeric range is tried on the level code", "KERB", "5-9", 0, true, "", 5, 0, 499},
        {"a numeric range that misses the code", "KERB", "1-7", 0, false, "level (ROAD)", 4, 1, 425},
        // Weighting 2: mismatched 3, matched 2 (plus the other four), 3 x 25 points.
        {"weighting 2 on a level difference", "KERB", "", 2, false, "level (ROAD)", 6, 3, 475},
        {"weighting 2 on a level match", "ROAD", "", 2, true, "", 7, 0, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The weighting is written on every pass because the loop never resets gSettings between
        // cases; a case left at 0 would otherwise inherit the 2 of the case before it.
        gSettings.cfg.weightLevelName = static_cast<int8_t>(c.weighting);
        auto f = linearFeature();
        auto e = line();
        set(e->levelName, c.elementLevel);
        // An empty range string means the case has no range. The range toggle is raised only
        // together with a range, so the plain cases compare the level exactly.
        if (*c.range) {
            set(f->levelRange, c.range);
            f->match.rangeToggles[FEATURE_RANGE_LEVEL] = 1;
        }
        // Ranges are switched on and the design's model is passed, so names such as KERB can be
        // looked up for their level code (8) and tested against a numeric range like 5-9.
        Outcome o = compare(*f, *e, d.model, true);
        EXPECT_EQ(o.matched, c.matched);
        EXPECT_EQ(o.differences, c.differences);
        // The flag mirrors the difference: matchLevel is raised only when the level failed. Colour
        // is 3 on both sides in every case, so its flag stays clear.
        EXPECT_EQ(o.flags.matchLevel, c.matched ? 0 : 1);
        EXPECT_EQ(o.flags.matchColour, 0);
        // The counters are units, not properties. The weighting changes how many units the level
        // books, so the matching case with weighting 2 books 7 units and 700 points, against 5 and
        // 500 without weighting.
        EXPECT_EQ(o.score.matched, c.matchedUnits);
        EXPECT_EQ(o.score.mismatched, c.mismatched);
        EXPECT_EQ(o.score.score, c.score);
    }
}

TEST_F(ComSymbMatch, DifferencesInOrderWithFlagsAndStopAtFirst) {
    auto f = linearFeature();
    auto e = line();
    set(e->levelName, "KERB");
    e->weight = 5;
    set(e->lineStyleName, "ByLevel");
    // Three properties differ here. The differences come out newline-separated in a fixed order
    // (level, weight, style), and each names the feature's value in brackets, not the element's.
    Outcome all = compare(*f, *e);
    EXPECT_FALSE(all.matched);
    EXPECT_EQ(all.differences, "level (ROAD)\nweight (2)\nstyle (0)");
    EXPECT_EQ(all.flags.matchLevel, 1);
    EXPECT_EQ(all.flags.matchWeight, 1);
    EXPECT_EQ(all.flags.matchStyle, 1);
    EXPECT_EQ(all.flags.matchColour, 0);

    // With stopAtFirst set, the comparison ends at the level. Only that difference is written, and
    // the weight flag stays zero even though the weight still differs.
    Outcome first = compare(*f, *e, nullptr, false, 1.0, nullptr, true);
    EXPECT_FALSE(first.matched);
    EXPECT_EQ(first.differences, "level (ROAD)");
    EXPECT_EQ(first.flags.matchWeight, 0);

    // A type the feature does not take is the only difference.
    e->elementType = 4;
    // The element type is checked before anything else and ends the comparison when the feature's
    // mask lacks it. That is why level, weight and style, which still differ, are not reported,
    // and why a single unit is booked as mismatched.
    Outcome type = compare(*f, *e);
    EXPECT_EQ(type.differences, "Unsupported element (type 4)");
    EXPECT_EQ(type.score.mismatched, 1u);
    // A null feature yields false even when every optional output is null.
    EXPECT_FALSE(comSymb_match(nullptr, e.get(), 1, 0, 0, nullptr, nullptr, false, nullptr, true, nullptr, nullptr));
}

TEST_F(ComSymbMatch, ColoursByLevelExtendedAndRanges) {
    Design d;
    HostColourTable table = hostSymb_defaultColourTable();
    HostRgb three = table[3];
    // This builds the extended form: 0x01 in the top byte, then red, green and blue, taken from
    // entry 3 of the default table. It carries the same red, green and blue as index colour 3.
    uint32_t extendedThree = 0x01000000u | (three.red << 16) | (three.green << 8) | three.blue;
    struct Case {
        const char* name;
        uint32_t featureColour, elementColour;
        bool rgbRule;
        const char* range;
        bool matched;
        uint32_t colourPoints;  // points the colour books
    } cases[] = {
        // ByLevel on a level of colour 3 against colour 3: RGB equal, then x 0.9.
        {"ByLevel scored against a concrete colour", PQSYMB_COLOUR_BYLEVEL, 3, false, "", false, 90},
        {"ByCell scores 50", PQSYMB_COLOUR_BYCELL, 3, false, "", false, 50},
        {"both extended with equal bytes", 0x01102030u, 0x01102030u, false, "", true, 100},
        // Blue 0x30 against 0x90: 100 - 96 x 100 / 768.
        {"extended colours differing in blue", 0x01102030u, 0x01102090u, false, "", false, 88},
        // One index and one extended colour of the same red, green and blue: one colour only under the RGB rule.
        {"index against extended, RGB rule off", 3, extendedThree, false, "", false, 100},
        {"index against extended, RGB rule on", 3, extendedThree, true, "", true, 100},
        {"colour range accepts the element", 3, 7, false, "5-9", true, 99},
        {"colour 255 is written BG in ranges", 3, 255, false, "BG", true, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The RGB rule is set per case. The two "index against extended" cases differ only in this
        // setting, and only the rule makes them one colour.
        gSettings.cfg.bCheckRgbColourMatch = c.rgbRule;
        auto f = linearFeature();
        // Level, weight and style are switched off, so only the colour and the line-style scale
        // book points. The expected score is therefore the colour's points plus 100.
        f->match.matchLevel = f->match.matchWeight = f->match.matchStyle = 0;
        f->sample.colour = c.featureColour;
        auto e = line();
        e->colour = c.elementColour;
        if (*c.range) {
            set(f->colourRange, c.range);
            f->match.rangeToggles[FEATURE_RANGE_COLOUR] = 1;
        }
        // The model is needed here because ByLevel resolves through the element's level, ROAD,
        // whose colour is 3.
        Outcome o = compare(*f, *e, d.model, true);
        EXPECT_EQ(o.matched, c.matched);
        EXPECT_EQ(o.flags.matchColour, c.matched ? 0 : 1);
        // The line-style scale books its 100 beside the colour.
        EXPECT_EQ(o.score.score, c.colourPoints + 100);
    }
    auto f = linearFeature();
    f->sample.colour = 0x01102030u;
    auto e = line();
    // Without the model, the plain line (colour 3) against an extended feature colour is reported
    // with the feature's bytes in decimal: 0x10, 0x20 and 0x30 read as 16, 32 and 48.
    EXPECT_EQ(compare(*f, *e).differences, "colour (16,32,48)");
}

TEST_F(ComSymbMatch, LineStyleScale) {
    Design d;
    struct Case {
        const char* name;
        const char* style;
        double featureScale, elementScale;
        bool matched;
        const char* differences;
    } cases[] = {
        {"custom style scale 0 against 1", "DASHED", 1.0, 0.0, true, ""},
        {"custom style scale 1 against 0", "DASHED", 0.0, 1.0, true, ""},
        {"equal scales", "DASHED", 2.5, 2.5, true, ""},
        // Decimals: the integer part of log10 of 1000 units per master unit.
        {"a different scale", "DASHED", 1.0, 2.0, false, "linestyle scale (2.000)"},
        {"standard styles skip the check", "3", 1.0, 7.0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = linearFeature();
        // The line-style-scale toggle is raised for every case. The cases show that a scale of 0
        // on either side still matches, and that a standard style such as "3" skips the check even
        // with scales of 1 and 7.
        f->match.matchLineStyleScale = 1;
        set(f->sample.lineStyleName, c.style);
        f->sample.lineStyleScale = c.featureScale;
        auto e = line();
        set(e->lineStyleName, c.style);
        e->lineStyleScale = c.elementScale;
        // The model is passed because it supplies the decimals of the message: 1000 units per
        // master unit gives 3 decimals, as in "2.000". The bracket holds the element's scale, not
        // the feature's.
        Outcome o = compare(*f, *e, d.model);
        EXPECT_EQ(o.matched, c.matched);
        EXPECT_EQ(o.differences, c.differences);
        EXPECT_EQ(o.flags.matchLineStyleScale, c.matched ? 0 : 1);
    }
}

TEST_F(ComSymbMatch, TextSizesUnderTheDrawingScaleAndUpsideDown) {
    Design d;
    auto f = linearFeature();
    f->featureType = FEATURE_TYPE_TEXT;
    f->match.elementTypeMask[3] = 0;
    // The line feature is turned into a text feature: the line type (3) is dropped from the mask
    // and type 17 is accepted, matching the element set just below.
    f->match.elementTypeMask[17] = 1;
    f->match.matchTextHeight = 1;
    f->match.matchUpsideDown = 1;
    f->sample.textHeight = 2.5;  // master units, as the element's capture gives them
    auto e = line();
    e->elementType = 17;
    struct Case {
        const char* name;
        double height, angle, drawingScale;
        const char* scaleList;
        const char* differences;
    } cases[] = {
        {"the right height at scale 1", 2.5, 0, 1, nullptr, ""},
        {"a height drawn at scale 50", 125, 0, 50, nullptr, ""},
        {"the same height without the scale", 125, 0, 1, nullptr, "text height (125.000)"},
        {"one of the allowed scales", 125, 0, 1, "20,50", ""},
        {"none of the allowed scales", 125, 0, 1, "20,40", "text height (125.000)"},
        {"text rotated 180 degrees", 2.5, 180, 1, nullptr, "Upside down (180\xC2\xB0)"},
        {"negative angles count from 360", 2.5, -170, 1, nullptr, "Upside down (190\xC2\xB0)"},
        {"90 degrees is not upside down", 2.5, 90, 1, nullptr, ""},
        {"270 degrees is not upside down", 2.5, 270, 1, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same element is reused across cases. Only height and angle change, so every other
        // property stays as line() made it.
        e->textHeight = c.height;
        e->angleZ = c.angle;
        // The drawing scale multiplies the expected height: 2.5 × 50 = 125 matches. A scale list
        // lets any listed scale do the same, so "20,50" accepts 125 through 50 while "20,40" does
        // not.
        Outcome o = compare(*f, *e, d.model, false, c.drawingScale, c.scaleList);
        EXPECT_EQ(o.differences, c.differences);
        // In this test a case matches exactly when it expects no difference.
        EXPECT_EQ(o.matched, *c.differences == 0);
    }
}

// The absolute tolerance is in units of resolution of the element's model: the same master-unit
// sizes match or not by the model's resolution (Design: 1000 per master unit).
TEST_F(ComSymbMatch, TextSizeToleranceInUnitsOfResolution) {
    Design d;
    auto f = linearFeature();
    f->featureType = FEATURE_TYPE_TEXT;
    f->match.elementTypeMask[3] = 0;
    f->match.elementTypeMask[17] = 1;
    f->match.matchTextHeight = 1;
    f->sample.textHeight = 2.5;
    auto e = line();
    e->elementType = 17;
    struct Case {
        const char* name;
        double height, errorUors, errorScale;
        bool matched;
    } cases[] = {
        {"exact, no tolerance", 2.5, 0, 0, true},
        {"5 units of resolution off, 10 allowed", 2.505, 10, 0, true},
        {"20 units of resolution off, 10 allowed", 2.52, 10, 0, false},
        {"0.4% off, 1% allowed", 2.51, 0, 1, true},
        {"2% off, 1% allowed", 2.55, 0, 1, false},
        // The configured minimum error scale comes in with any absolute tolerance above a
        // thousandth of a master unit: it must not take that tolerance away.
        {"5 units of resolution off, 10 allowed beside 0.001%", 2.505, 10, 0.001, true},
        {"20 units of resolution off, 10 allowed beside 0.001%", 2.52, 10, 0.001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e->textHeight = c.height;
        std::string diffs;
        // The feature height is 2.5 master units, and the model has 1000 units of resolution each.
        // So 2.505 is 5 units off and 2.52 is 20, tested against 10 allowed. As ratios, 2.51 is
        // 0.4% and 2.55 is 2% of 2.5, tested against 1% allowed.
        bool matched = comSymb_match(f.get(), e.get(), 1.0, c.errorUors, c.errorScale, nullptr, &diffs, false, nullptr,
                                     false, nullptr, d.model);
        EXPECT_EQ(matched, c.matched) << diffs;
    }
}

TEST_F(ComSymbMatch, GeneralPropertiesAndFill) {
    struct Case {
        const char* name;
        // Captureless lambdas convert to plain function pointers, which lets each case carry its
        // own setup inside an aggregate table.
        void (*setUp)(PQLIB_SYMBOLOGYDIALOG& f, PQLIB_SYMBOLOGY& e);
        const char* differences;
    } cases[] = {
        {"class", [](PQLIB_SYMBOLOGYDIALOG& f, PQLIB_SYMBOLOGY& e) { f.match.matchClass = 1; e.elementClass = 2; },
         "class (Primary)"},
        {"graphic group",
         [](PQLIB_SYMBOLOGYDIALOG& f, PQLIB_SYMBOLOGY& e) { f.match.matchGraphicGroup = 1; f.sample.graphicGroup = 4; e.graphicGroup = 5; },
         "Gfx Group (4)"},
        {"size in kB",
         [](PQLIB_SYMBOLOGYDIALOG& f, PQLIB_SYMBOLOGY& e) { f.match.matchSize = 1; f.maxSize = 2; e.sizeKB = 3; },
         "Element over maximum size (3 / 2 kB)"},
        {"size in components",
         [](PQLIB_SYMBOLOGYDIALOG& f, PQLIB_SYMBOLOGY& e) {
             // With the size-in-components option set, the limit counts components instead of kB.
             // The message switches its unit to match.
             f.match.matchSize = 1; f.maxSize = 9; f.cellOptions = FEATURE_CELLOPT_SIZEINCOMPONENTS; e.componentCount = 10;
         },
         "Element over maximum size (10 / 9 components)"},
        {"design file and model",
         [](PQLIB_SYMBOLOGYDIALOG& f, PQLIB_SYMBOLOGY& e) {
             f.match.matchModel = 1; set(f.modelTemplate, "site*.kdgn, Plan"); set(e.fileModelName, "road.kdgn, Plan");
         },
         "Not in design/model 'site*.kdgn, Plan'"},
        {"design file and model that match",
         [](PQLIB_SYMBOLOGYDIALOG& f, PQLIB_SYMBOLOGY& e) {
             // The template's file and model parts are compared ignoring case, with "*" standing
             // for any text. So "SITE*.kdgn, plan" accepts "site-01.kdgn, Plan".
             f.match.matchModel = 1; set(f.modelTemplate, "SITE*.kdgn, plan"); set(e.fileModelName, "site-01.kdgn, Plan");
         },
         ""},
        {"no attribute",
         [](PQLIB_SYMBOLOGYDIALOG& f, PQLIB_SYMBOLOGY&) { f.match.matchAttribute = 1; f.sample.attributeId = 7; },
         "No Attribute Set"},
        {"shape that is open, with the wrong fill",
         [](PQLIB_SYMBOLOGYDIALOG& f, PQLIB_SYMBOLOGY& e) {
             // line() builds an open element. A shape feature therefore reports "not closed
             // element" before the fill difference, and both are listed.
             f.featureType = FEATURE_TYPE_SHAPE; f.match.matchFillType = 1; f.sample.fillType = 1; e.fillType = 0;
         },
         "not closed element\nfill type (filled)"},
        {"rotation folds whole turns",
         [](PQLIB_SYMBOLOGYDIALOG& f, PQLIB_SYMBOLOGY& e) {
             // The two angles are 0.15 degrees apart once 359.95 is taken as −0.05, and they
             // match. In the next case, 0.5 degrees apart does not match.
             f.featureType = FEATURE_TYPE_TEXT; f.match.matchAngleZ = 1; f.sample.angleZ = 0.1; e.angleZ = 359.95;
         },
         ""},
        {"rotation beyond a quarter degree",
         [](PQLIB_SYMBOLOGYDIALOG& f, PQLIB_SYMBOLOGY& e) {
             f.featureType = FEATURE_TYPE_TEXT; f.match.matchAngleZ = 1; f.sample.angleZ = 45; e.angleZ = 44.5;
         },
         "Z angle (45.0\xC2\xB0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = linearFeature();
        auto e = line();
        c.setUp(*f, *e);
        Outcome o = compare(*f, *e);
        EXPECT_EQ(o.differences, c.differences);
        EXPECT_EQ(o.matched, *c.differences == 0);
    }
}

TEST_F(ComSymbMatch, AttributeContents) {
    struct Case {
        int mode;
        std::string feature, element;
        const char* message;  // "" when it matches
    } cases[] = {
        {0, "ABC", "ABC", ""},
        {0, "ABC", std::string("ABC\0", 4), ""},  // one trailing zero byte is allowed
        {0, "ABC", "ABCD", "Attribute (length 3 vs 4)"},
        {0, "ABC", "ABD", "Attribute (equals 'ABC')"},
        {1, "B", "ABC", ""},
        {1, "X\x01", "ABC", "Attribute (contains 'X.')"},
        {2, "AB", "ABC", ""},
        {2, "BC", "ABC", "Attribute (starts with 'BC')"},
        {3, "BC", "ABC", ""},
        {3, "AB", "ABC", "Attribute (ends with 'AB')"},
        {0, std::string(30, 'Q'), "", "Attribute (length 30 vs 0)"},
        {1, std::string(30, 'Q'), "Q", "Attribute (contains 'QQQQQQQQQQQQQQQQQQQQQ[etc]')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feature + " / " + c.element);
        auto f = linearFeature();
        auto e = line();
        // Judging by the messages, mode 0 requires equal contents, 1 "contains", 2 "starts with"
        // and 3 "ends with". Equality checks the lengths first, allowing one trailing zero byte on
        // the element.
        f->attributeContentsMode = c.mode;
        f->sample.userDataSize = static_cast<uint32_t>(c.feature.size());
        // Sizes come from the string lengths, so the embedded zero in "ABC\0" counts: the element
        // holds 4 bytes.
        std::memcpy(f->sample.userData, c.feature.data(), c.feature.size());
        e->userDataSize = static_cast<uint32_t>(c.element.size());
        std::memcpy(e->userData, c.element.data(), c.element.size());
        std::string message;
        // The contents check is called directly, without the rest of the comparison. The message
        // shows an unprintable byte as "." and cuts a long pattern, ending it with "[etc]".
        bool ok = comSymb_matchUserDataContents(f.get(), e.get(), &message);
        EXPECT_EQ(ok, *c.message == 0);
        if (!ok) {
            EXPECT_EQ(message, c.message);
        }
    }
}

TEST_F(ComSymbMatch, CellsNameScalesAndSharedness) {
    auto f = linearFeature();
    f->featureType = FEATURE_TYPE_CELL;
    f->match.elementTypeMask[3] = 0;
    f->match.elementTypeMask[2] = 1;
    f->match.matchColour = f->match.matchWeight = f->match.matchStyle = 0;
    f->match.matchCellName = 1;
    // The wildcard makes "MH*" a pattern. It accepts "mh-01", so the name is also compared without
    // regard to case.
    f->cellNameWildcard = 1;
    set(f->sample.cellName, "MH*");
    f->match.matchScaleX = f->match.matchScaleY = 1;
    f->sample.scaleX = f->sample.scaleY = 1;
    f->cellScaleMode = 1;
    f->sample.elementType = 2;
    auto e = line();
    e->elementType = 2;
    set(e->cellName, "mh-01");
    e->scaleX = e->scaleY = 1;

    // Colour, weight and style are off, so the score holds only the units listed in the comment
    // below: four matched units at 100 points each.
    Outcome o = compare(*f, *e);
    EXPECT_TRUE(o.matched) << o.differences;
    // Level, name, the two axes booked together as one unit, the line-style scale.
    EXPECT_EQ(o.score.matched, 4u);
    EXPECT_EQ(o.score.score, 400u);

    e->scaleX = 2;
    o = compare(*f, *e);
    // Only the X axis differs, and it is named with the feature's scale to two decimals. Its flag
    // is raised alone.
    EXPECT_EQ(o.differences, "X scale (1.00)");
    EXPECT_EQ(o.flags.matchScaleX, 1);

    // Both axes differ: each counter gets the sum over the two axes divided by two.
    e->scaleX = e->scaleY = 2;
    o = compare(*f, *e);
    EXPECT_EQ(o.differences, "X scale (1.00)\nY scale (1.00)");
    EXPECT_EQ(o.score.mismatched, 1u);

    // A shared cell against a cell feature that does not take shared cells.
    e->scaleX = e->scaleY = 1;
    // Type 35 is reported as a shared cell. The flag is raised in the element-type mask of the
    // flags, not in a property flag.
    e->elementType = 35;
    o = compare(*f, *e);
    EXPECT_EQ(o.differences, "Cell is shared");
    EXPECT_EQ(o.flags.elementTypeMask[35], 1);

    e->elementType = 2;
    set(e->cellName, "VALVE");
    o = compare(*f, *e);
    // With the scales back at 1 and the type back to 2, only the name fails the "MH*" pattern.
    EXPECT_EQ(o.differences, "cell name (MH*)");
}

TEST_F(ComSymbMatch, DimensionsAndHatches) {
    Design d;  // sizes in master units, as captured
    auto f = linearFeature();
    f->featureType = FEATURE_TYPE_DIMENSION;
    f->match.elementTypeMask[3] = 0;
    f->match.elementTypeMask[33] = 1;
    f->match.matchDimStyle = f->match.matchDimTextHeight = f->match.matchDimJustification = 1;
    f->match.matchDimExtColour = 1;
    set(f->sample.dim.styleName, "ROAD-DIM");
    f->sample.dim.textHeight = 2.5;
    f->sample.dim.justification = 1;
    f->sample.dim.extensionColour = 4;
    auto e = line();
    e->elementType = 33;
    set(e->dim.styleName, "road-dim");
    e->dim.textHeight = 2.5;
    e->dim.justification = 1;
    e->dim.extensionColour = 4;
    // The style names differ only in case, and they match. Heights, justification and extension
    // colour are equal.
    Outcome o = compare(*f, *e, d.model);
    EXPECT_TRUE(o.matched) << o.differences;

    set(e->dim.styleName, "Style (none)");
    e->dim.textHeight = 3;
    e->dim.justification = 2;
    e->dim.extensionColour = 5;
    o = compare(*f, *e, d.model);
    // The order is style, extension colour, justification, text height, not the order the fields
    // were set. Justification names both values, the feature's first.
    EXPECT_EQ(o.differences,
              "dimension style (ROAD-DIM)\nextension line colour (4)\njustification (Centre > Right)\ntext height (3.000)");
    EXPECT_EQ(o.flags.matchDimStyle, 1);
    EXPECT_EQ(o.flags.matchDimTextHeight, 1);

    // Hatches compare only what the element's pattern carries.
    auto h = linearFeature();
    h->featureType = FEATURE_TYPE_HATCH;
    h->match.matchHatchAngle = h->match.matchHatchSpacing1 = h->match.matchHatchColour = 1;
    h->sample.hatch.kind = 2;
    h->sample.hatch.angle1 = 45;
    h->sample.hatch.spacing1 = 1;
    h->sample.hatch.colour = 2;
    auto he = line();
    he->hatch.angle1 = -315;  // the same direction
    he->hatch.spacing1 = 1.5;
    he->hatch.colour = 9;     // not carried by the pattern: not compared
    // Under these pattern flags only the spacing is reported. The angle −315 falls on 45 after
    // adding 360, and the colour is not compared.
    he->hatch.patternFlags = 0x1 | 0x4;
    o = compare(*h, *he, d.model);
    EXPECT_EQ(o.differences, "row spacing (1.500)");
}
