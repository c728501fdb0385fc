// The toggle word of stored tables: every member it carries comes back bit for bit, the
// three-state options in both forms, and the words of older tables.
#include <gtest/gtest.h>

#include <cstring>

#include "sameCriteria.h"
#include "app/featuretables/featureSpecialFlags.h"
#include "pqlib/pqStatus.h"

// Each case starts from a graphic cell kind with both scale modes at 1, which set no bits. Each
// mode value of 0 or 2 has its own bit (cell 8 and 12, text 14 and 15), and every word also
// carries FEATURE_SPECIALFLAGS_THREESTATE.
TEST(FeatureSpecialFlags, EveryBitRoundTrips) {
    // Each case switches one member on; its word has exactly the bit(s) expected.
    struct Case {
        void (*set)(PQLIB_SYMBOLOGYDIALOG&);
        uint32_t bits;
    } cases[] = {
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.bsplineAsLinear = 1; }, 1u << 0},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.sample.cellKind = PQSYMB_CELLKIND_POINT; }, 1u << 1},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.match.matchCellKind = 1; }, 1u << 7},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.cellScaleMode = 0; }, 1u << 8},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.match.matchProportionalScale = 1; }, 1u << 9},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.match.matchCellLibrary = 1; }, 1u << 10},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.match.matchCellDefinition = 1; }, 1u << 11},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.cellScaleMode = 2; }, 1u << 12},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.match.matchCellLevels = 1; }, 1u << 13},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.textScaleMode = 0; }, 1u << 14},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.textScaleMode = 2; }, 1u << 15},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.match.matchCellLibNewer = 1; }, 1u << 16},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.draftUseActiveAngle = 1; }, 1u << 17},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.cellOptions = FEATURE_CELLOPT_SIZEINCOMPONENTS; }, 1u << 18},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.cellOptions = FEATURE_CELLOPT_TAGSREQUIRED; }, 1u << 19},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.match.matchDataFieldCount = 1; }, 1u << 20},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.match.matchDataFields = 1; }, 1u << 21},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.match.matchAnnotationScale = 1; }, 1u << 22},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.sample.annotationScaleState = 1; }, 1u << 23},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.match.matchAnnotationCell = 1; }, 1u << 24},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.cellOptions = FEATURE_CELLOPT_ANNOTATION; }, 1u << 25},
        {[](PQLIB_SYMBOLOGYDIALOG& s) { s.match.matchProportionalText = 1; }, 1u << 26},
    };
    for (const Case& c : cases) {
        PQLIB_SYMBOLOGYDIALOG s{};
        s.sample.cellKind = PQSYMB_CELLKIND_GRAPHIC;
        s.cellScaleMode = s.textScaleMode = 1;
        c.set(s);
        uint32_t word = featureSpecialFlags_encode(&s);
        EXPECT_EQ(word, c.bits | FEATURE_SPECIALFLAGS_THREESTATE) << c.bits;
        PQLIB_SYMBOLOGYDIALOG back{};
        back.cellOptions = FEATURE_CELLOPT_SHARED;  // bits the word does not carry are kept
        // The kept bit is added to the source too, so the comparison shows that decoding restored
        // every other member exactly.
        s.cellOptions |= FEATURE_CELLOPT_SHARED;
        ASSERT_EQ(featureSpecialFlags_decode(&back, word), PQLIB_SUCCESS);
        EXPECT_TRUE(criteriatest::same(s, back)) << c.bits;
    }
}

// Both a missing column and a zero word give scale modes of 1.
TEST(FeatureSpecialFlags, OlderWords) {
    struct Case {
        uint32_t word;
        int textScale, cellScale;
    } cases[] = {
        {FEATURE_SPECIALFLAGS_ABSENT, 1, 1},  // a row without the column
        {0, 1, 1},
        {1u << 8, 0, 0},                      // before the three states: bit 8 sets both to 0
        {0x10 | 1u << 8 | 1u << 15, 2, 0},
    };
    for (const Case& c : cases) {
        PQLIB_SYMBOLOGYDIALOG s{};
        featureSpecialFlags_decode(&s, c.word);
        EXPECT_EQ(s.textScaleMode, c.textScale) << c.word;
        EXPECT_EQ(s.cellScaleMode, c.cellScale) << c.word;
    }
    PQLIB_SYMBOLOGYDIALOG s{};
    // In an older word bit 3 turns on text style matching and fills in "Style (none)"; with bit 1
    // clear the cell kind comes back graphic.
    featureSpecialFlags_decode(&s, 1u << 3);
    EXPECT_EQ(s.match.matchTextStyle, 1);
    EXPECT_STREQ(s.sample.textStyleName, "Style (none)");
    EXPECT_EQ(s.sample.cellKind, PQSYMB_CELLKIND_GRAPHIC);
    // A null dialog is an error.
    EXPECT_EQ(featureSpecialFlags_decode(nullptr, 0), PQLIB_ERROR);
}
