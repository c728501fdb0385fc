// The partial scores of a differing property and the booking of a property under its weighting.
#include <gtest/gtest.h>

#include "app/conform/comSymbMatchScore.h"
#include "app/symbology/pqSymbology.h"
#include "host/hostSymb.h"

TEST(MatchScore, StringScore) {
    struct Case {
        const char* a;
        const char* b;
        bool caseSensitive;
        int expected;
    } cases[] = {
        {"ROAD", "ROAD", true, 100},
        {"road", "ROAD", true, 99},          // equal ignoring case, whatever the case rule
        {"ROAD", "KERB", false, 25},         // one common letter of four
        {"ROAD", "ROAD-EDGE", false, 44},    // the shorter inside the longer: 4 x 100 / 9
        {"road", "ROAD-EDGE", true, 44},     // found ignoring case even when case-sensitive
        {"", "ROAD", false, 0},
        {"AB", "XYZW", false, 0},            // nothing in common: 0 x 50 / 4
        {"AX", "ABCDEFGHIJ", false, 10},     // 1 of 2 found: the common-substring measure
        {"AVWXY", "ABCDEFGHIJ", false, 5},   // 1 of 5 found, under 21 %: 1 x 50 / 10
        {"ABXY", "ABYX", false, 50},         // AB, then X or Y: (3 - 2) x 100 / 4
        {"\xC3\x84RGER", "\xC3\xA4rger", false, 99},  // characters, not bytes, and their case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(comSymbMatch_getStringScore(c.a, c.b, c.caseSensitive), c.expected);
    }
    EXPECT_EQ(comSymbMatch_getStringScore(nullptr, "A", false), 0);
}

TEST(MatchScore, ColourWeightStyleDoubleAndInteger) {
    HostColourTable table = hostSymb_defaultColourTable();
    const uint32_t byLevel = PQSYMB_COLOUR_BYLEVEL, byCell = PQSYMB_COLOUR_BYCELL;
    EXPECT_EQ(comSymbMatch_getColourScore(byCell, 3, 0, 0, true, table), 50);
    EXPECT_EQ(comSymbMatch_getColourScore(7, 7, 0, 0, true, table), 100);
    EXPECT_EQ(comSymbMatch_getColourScore(byLevel, 3, 3, 0, true, table), 90);
    EXPECT_EQ(comSymbMatch_getColourScore(0x01000000u, 0x01FFFFFFu, 0, 0, true, table), 1);  // 100 - 765 x 100 / 768
    EXPECT_EQ(comSymbMatch_getColourScore(10, 74, 0, 0, false, table), 75);
    EXPECT_EQ(comSymbMatch_getColourScore(byLevel, 3, byLevel, 0, true, table), 0);  // level unknown

    EXPECT_EQ(comSymbMatch_getWeightScore(PQSYMB_WEIGHT_BYCELL, 2, 0, 0), 50);
    EXPECT_EQ(comSymbMatch_getWeightScore(2, 10, 0, 0), 75);
    EXPECT_EQ(comSymbMatch_getWeightScore(PQSYMB_WEIGHT_BYLEVEL, 10, 2, 0), 67);  // 75 x 0.9
    EXPECT_EQ(comSymbMatch_getWeightScore(PQSYMB_WEIGHT_BYLEVEL, PQSYMB_WEIGHT_BYLEVEL, 2, 10), 75);

    struct Style {
        const char *a, *b, *levelA, *levelB;
        int expected;
    } styles[] = {
        {"DASHED", "DASHED", "", "", 100},
        {"DASHED", "dashed", "", "", 99},
        {"DASHED", "0", "", "", 0},
        {"ByLevel", "DASHED", "DASHED", "", 90},
        {"ByCell", "2", "", "", 50},
        {"0", "4", "", "", 50},
        {"ByLevel", "4", "0", "", 45},
    };
    for (const Style& s : styles) {
        SCOPED_TRACE(std::string(s.a) + " / " + s.b);
        EXPECT_EQ(comSymbMatch_getLineStyleScore(s.a, s.b, s.levelA, s.levelB), s.expected);
    }

    EXPECT_EQ(comSymbMatch_getDoubleScore(2.0, 2.000001), 100);
    EXPECT_EQ(comSymbMatch_getDoubleScore(0, 2), 0);
    EXPECT_EQ(comSymbMatch_getDoubleScore(1, 4), 25);
    EXPECT_EQ(comSymbMatch_getDoubleScore(-3, 3), 99);
    EXPECT_EQ(comSymbMatch_getUIntScore(4, 5, 0), 100);
    EXPECT_EQ(comSymbMatch_getUIntScore(0, 64, 256), 75);
    EXPECT_EQ(comSymbMatch_getUIntScore(0, 1000, 256), 0);
}

TEST(MatchScore, BookingUnderWeightings) {
    PQLIB_MATCHSCORE s{};
    comSymbMatchScore_bookExact(&s, 0);
    comSymbMatchScore_bookFallback(&s, 1);
    comSymbMatchScore_bookDifference(&s, 2, 40);
    comSymbMatchScore_bookDifferenceOnly(&s);
    // 1 + 2 + 2 matched; 3 + 1 mismatched; 100 + 198 + 120 points.
    EXPECT_EQ(s.matched, 5u);
    EXPECT_EQ(s.mismatched, 4u);
    EXPECT_EQ(s.score, 418u);
    // A negative weighting counts the property not at all rather than wrapping round.
    PQLIB_MATCHSCORE n{};
    comSymbMatchScore_bookExact(&n, -3);
    comSymbMatchScore_bookDifference(&n, -3, 50);
    EXPECT_EQ(n.matched + n.mismatched + n.score, 0u);
    comSymbMatchScore_bookExact(nullptr, 0);
}
