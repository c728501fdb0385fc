// The quick form of the first-match comparison against the whole comparison: on generated
// features (every feature type, the four compared properties on and off, any other toggle
// switched on at random, range toggles with their strings) and generated elements (levels
// differing in case and in non-ASCII letters, indexed, extended and ByLevel/ByCell colours,
// named and numbered styles, open and closed elements), with and without ranges and the RGB
// rule, wherever the quick form gives an answer it must be comSymb_match's.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/conform/comSymbMatch.h"
#include "matchFixture.h"

namespace {

using matchtest::set;

const char* const kLevels[] = {"ROAD", "road", "Road", "KERB", "Straße", "STRASSE", "STRAßE", "Étang", "ÉTANG", ""};
const char* const kStyles[] = {"0", "3", "ByLevel", "BYLEVEL", "ByCell", "DASHED", "dashed", "Style 9"};
const char* const kRanges[] = {"", "R*", "0-7", "3", "ROAD,KERB", "*", "0-1"};
const uint32_t kColours[] = {0, 3, 7, 255, PQSYMB_COLOUR_BYLEVEL, PQSYMB_COLOUR_BYCELL, PQSYMB_COLOUR_RGB_BASE + 0x00FF00,
                             PQSYMB_COLOUR_RGB_BASE + 0x102030};
const uint32_t kWeights[] = {0, 2, 31, PQSYMB_WEIGHT_BYLEVEL};
const int kElementTypes[] = {2, 3, 4, 6, 7, 12, 14, 17, 33, 35};
const int kFeatureTypes[] = {FEATURE_TYPE_LINEAR, FEATURE_TYPE_SHAPE, FEATURE_TYPE_TEXT, FEATURE_TYPE_CELL,
                             FEATURE_TYPE_NOTE,   FEATURE_TYPE_ANY,   FEATURE_TYPE_HATCH, FEATURE_TYPE_DIMENSION};

struct Generator : matchtest::RandomPicker {
    using RandomPicker::RandomPicker;

    void feature(PQLIB_SYMBOLOGYDIALOG& f) {
        f = PQLIB_SYMBOLOGYDIALOG{};
        f.featureType = pick(kFeatureTypes);
        if (chance(50)) f.featureType = pick(3) == 0 ? FEATURE_TYPE_TEXT : FEATURE_TYPE_LINEAR;
        f.sample.elementType = pick(kElementTypes);
        for (int i = 0, n = 1 + pick(3); i < n; ++i) f.match.elementTypeMask[pick(kElementTypes)] = 1;
        set(f.sample.levelName, pick(kLevels));
        f.sample.colour = pick(kColours);
        f.sample.weight = pick(kWeights);
        set(f.sample.lineStyleName, pick(kStyles));
        f.sample.lineStyleScale = 1;
        f.sample.textColour = PQSYMB_COLOUR_NONE;
        f.sample.textHeight = f.sample.textWidth = 2.5;
        // What the other toggles compare, so that one left on can make a difference.
        f.sample.graphicGroup = pick(2);
        f.sample.elementClass = pick(2);
        f.sample.fillType = pick(2);
        f.sample.fillColour = static_cast<uint32_t>(pick(2));
        f.sample.attributeId = static_cast<uint32_t>(pick(2));
        f.sample.angleZ = chance(50) ? 0 : 90;
        f.sample.slant = chance(50) ? 0 : 15;
        f.sample.lineStyleScale = chance(50) ? 1 : 2;
        f.sample.textCase = pick(3);
        f.maxSize = pick(2);
        set(f.modelTemplate, chance(50) ? "*" : "other.kdgn");
        f.match.matchLevel = chance(70);
        f.match.matchColour = chance(60);
        f.match.matchWeight = chance(40);
        f.match.matchStyle = chance(40);
        // Some other toggle (a text, cell, dimension, tag or general one, or a range toggle):
        // the form must either leave it out as irrelevant or leave the feature to comSymb_match.
        // Mostly among the property toggles (not the type mask or the range toggles), so each
        // of them is met often enough.
        auto* words = reinterpret_cast<int32_t*>(&f.match);
        const int count = static_cast<int>(sizeof(PQLIB_MATCHFLAGS) / sizeof(int32_t));
        const auto offset = [&](const int32_t* w) { return static_cast<int>(w - words); };
        if (chance(50))
            for (int k = 0, n = 1 + pick(3); k < n; ++k) {
                int w = pick(count);
                while (w >= offset(f.match.elementTypeMask) && w < offset(&f.match.matchLineStyleScale)) w = pick(count);
                words[w] = 1;
            }
        if (chance(10)) words[pick(count)] = 1;
        if (chance(20)) {
            f.match.rangeToggles[pick(FEATURE_RANGE_TOGGLES)] = 1;
            set(f.levelRange, pick(kRanges));
            set(f.colourRange, pick(kRanges));
            set(f.weightRange, pick(kRanges));
            set(f.styleRange, pick(kRanges));
        }
    }

    void element(PQLIB_SYMBOLOGY& e) {
        e = PQLIB_SYMBOLOGY{};
        e.elementType = pick(kElementTypes);
        set(e.levelName, pick(kLevels));
        e.colour = pick(kColours);
        e.weight = pick(kWeights);
        set(e.lineStyleName, pick(kStyles));
        e.lineStyleScale = chance(80) ? 1 : 2;
        e.textColour = PQSYMB_COLOUR_NONE;
        e.isOpen = chance(50) ? 1 : 0;
        e.textHeight = e.textWidth = chance(50) ? 2.5 : 3;
        set(e.textString, "CHAINAGE 10");
        e.elementClass = pick(2);
        e.angleZ = chance(20) ? 180 : 0;
        e.graphicGroup = pick(2);
        e.fillType = pick(2);
        e.fillColour = static_cast<uint32_t>(pick(2));
        e.attributeId = static_cast<uint32_t>(pick(2));
        e.slant = chance(50) ? 0 : 15;
        e.sizeKB = pick(3);
        set(e.fileModelName, "d.kdgn, Plan");
    }
};

// The comparison's type gate: the element's type is in the mask, or a cell meets a shared-cell
// feature (or the reverse).
bool gateLetsThrough(const PQLIB_SYMBOLOGYDIALOG& f, int t) {
    bool sharedDiffers = (t == 35 && f.sample.elementType == 2 && !f.match.elementTypeMask[35]) ||
                         (t == 2 && f.sample.elementType == 35 && !f.match.elementTypeMask[2]);
    return sharedDiffers || (t >= 1 && t <= 110 && f.match.elementTypeMask[t]);
}

TEST(ComSymbMatchQuick, AnswersAsTheWholeComparisonWhereverItAnswers) {
    Generator g(20261213);
    auto f = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    auto e = std::make_unique<PQLIB_SYMBOLOGY>();
    int usable = 0, matched = 0, differed = 0, undecided = 0;
    for (int round = 0; round < 4; ++round) {
        matchtest::resetSettings();
        gSettings.cfg.bCheckRgbColourMatch = round % 2;
        gSettings.cfg.bCheckAttachedTags = round / 2;
        for (int i = 0; i < 1000; ++i) {
            g.feature(*f);
            COMSYMB_QUICKFORM form = comSymbMatch_quickForm(*f);
            usable += form.usable;
            for (int j = 0; j < 40; ++j) {
                g.element(*e);
                if (!gateLetsThrough(*f, e->elementType)) continue;
                for (bool useRanges : {false, true}) {
                    int quick = comSymbMatch_quick(form, *e, useRanges);
                    if (quick < 0) {
                        ++undecided;
                        continue;
                    }
                    bool whole = comSymb_match(f.get(), e.get(), 1, 0, 0, nullptr, nullptr, useRanges, nullptr, true,
                                               nullptr, nullptr);
                    ASSERT_EQ(quick == 1, whole)
                        << "feature type " << f->featureType << " level '" << f->sample.levelName.str() << "' colour "
                        << f->sample.colour << " weight " << f->sample.weight << " style '"
                        << f->sample.lineStyleName.str() << "'; element type " << e->elementType << " level '"
                        << e->levelName.str() << "' colour " << e->colour << " weight " << e->weight << " style '"
                        << e->lineStyleName.str() << "' open " << int(e->isOpen) << ", ranges " << useRanges
                        << ", RGB rule " << int(gSettings.cfg.bCheckRgbColourMatch);
                    ++(quick == 1 ? matched : differed);
                }
            }
        }
    }
    // The generator reaches every outcome, so the comparison above is not vacuous.
    EXPECT_GT(usable, 100);
    EXPECT_GT(matched, 50);
    EXPECT_GT(differed, 1000);
    EXPECT_GT(undecided, 100);
    matchtest::resetSettings();
}

// Only what the form holds is answered: a feature that compares anything more than level,
// colour, weight and style (for its type) has no quick form, and neither have the types whose
// checks read more of the element.
TEST(ComSymbMatchQuick, OnlyTheCommonFeaturesHaveAForm) {
    struct Case {
        const char* what;
        int featureType;
        void (*edit)(PQLIB_SYMBOLOGYDIALOG&);
        bool usable;
    } cases[] = {
        {"linear, the four properties", FEATURE_TYPE_LINEAR, [](PQLIB_SYMBOLOGYDIALOG&) {}, true},
        {"linear, with class", FEATURE_TYPE_LINEAR, [](PQLIB_SYMBOLOGYDIALOG& f) { f.match.matchClass = 1; }, false},
        {"linear, with fill colour", FEATURE_TYPE_LINEAR, [](PQLIB_SYMBOLOGYDIALOG& f) { f.match.matchFillColour = 1; },
         false},
        {"linear, a text toggle left on (never read)", FEATURE_TYPE_LINEAR,
         [](PQLIB_SYMBOLOGYDIALOG& f) { f.match.matchTextHeight = 1; }, true},
        {"linear, a cell toggle left on (never read)", FEATURE_TYPE_LINEAR,
         [](PQLIB_SYMBOLOGYDIALOG& f) { f.match.matchCellName = 1; }, true},
        {"linear, line-style scale", FEATURE_TYPE_LINEAR,
         [](PQLIB_SYMBOLOGYDIALOG& f) { f.match.matchLineStyleScale = 1; }, false},
        {"linear, item types", FEATURE_TYPE_LINEAR, [](PQLIB_SYMBOLOGYDIALOG& f) { f.match.matchItemTypes = 1; }, false},
        {"linear, tag values", FEATURE_TYPE_LINEAR, [](PQLIB_SYMBOLOGYDIALOG& f) { f.match.matchTagValues = 1; }, false},
        {"text, the four properties", FEATURE_TYPE_TEXT, [](PQLIB_SYMBOLOGYDIALOG&) {}, true},
        {"text, with text height", FEATURE_TYPE_TEXT, [](PQLIB_SYMBOLOGYDIALOG& f) { f.match.matchTextHeight = 1; },
         false},
        {"text, with Z angle", FEATURE_TYPE_TEXT, [](PQLIB_SYMBOLOGYDIALOG& f) { f.match.matchAngleZ = 1; }, false},
        {"text, a fill toggle left on (never read)", FEATURE_TYPE_TEXT,
         [](PQLIB_SYMBOLOGYDIALOG& f) { f.match.matchFillType = 1; }, true},
        {"shape", FEATURE_TYPE_SHAPE, [](PQLIB_SYMBOLOGYDIALOG&) {}, true},
        {"cell", FEATURE_TYPE_CELL, [](PQLIB_SYMBOLOGYDIALOG&) {}, false},
        {"note", FEATURE_TYPE_NOTE, [](PQLIB_SYMBOLOGYDIALOG&) {}, false},
        {"any type", FEATURE_TYPE_ANY, [](PQLIB_SYMBOLOGYDIALOG&) {}, false},
    };
    for (const Case& c : cases) {
        auto f = matchtest::linearFeature();
        f->featureType = c.featureType;
        c.edit(*f);
        EXPECT_EQ(comSymbMatch_quickForm(*f).usable, c.usable) << c.what;
    }
}

// With ranges in use a range toggle leaves the answer to comSymb_match; without, it is the
// plain comparison.
TEST(ComSymbMatchQuick, RangesAndTheRgbRuleAreLeftToTheWholeComparison) {
    matchtest::resetSettings();
    auto f = matchtest::linearFeature();
    f->match.rangeToggles[FEATURE_RANGE_COLOUR] = 1;
    set(f->colourRange, "0-7");
    auto e = matchtest::line();
    e->colour = 5;
    COMSYMB_QUICKFORM form = comSymbMatch_quickForm(*f);
    ASSERT_TRUE(form.usable);
    EXPECT_EQ(comSymbMatch_quick(form, *e, false), 0);
    EXPECT_EQ(comSymbMatch_quick(form, *e, true), -1);
    EXPECT_TRUE(comSymb_match(f.get(), e.get(), 1, 0, 0, nullptr, nullptr, true, nullptr, true, nullptr, nullptr));

    // Two indexes may be one colour under the RGB rule: only the colour table tells.
    gSettings.cfg.bCheckRgbColourMatch = 1;
    EXPECT_EQ(comSymbMatch_quick(form, *e, false), -1);
    // A level difference decides whatever the colours.
    set(e->levelName, "KERB");
    EXPECT_EQ(comSymbMatch_quick(form, *e, false), 0);
    matchtest::resetSettings();
}

}  // namespace
