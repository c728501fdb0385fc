// Scoring of a comparison between an element and a feature: the score record PQLIB_MATCHSCORE,
// how a property's outcome is booked into it under its weighting, and the partial scores (0-100)
// that say how close a differing property came: strings, colours, weights, line styles, doubles
// and integers.  Colours, weights and styles given ByLevel are resolved through the level's own
// symbology, which the caller looks up and passes in.  Pure functions; nothing is kept.
#pragma once

#include <cstdint>

#include "host/hostSymb.h"

// The score of one comparison (all three zeroed at its start).
struct PQLIB_MATCHSCORE {
    uint32_t matched;     // units of the properties that matched
    uint32_t mismatched;  // units of the properties that differed
    uint32_t score;       // points: 100 per unit exact, 99 through a fallback, partial on a difference
};

// Booking of one property with weighting w (w = 0 for unweighted ones); a null record is ignored.
// Exact match: matched += w + 1, score += 100 (w + 1).
void comSymbMatchScore_bookExact(PQLIB_MATCHSCORE* score, int weighting);
// Match through a range string, tolerance or alternative rule: matched += w + 1, score += 99 (w + 1).
void comSymbMatchScore_bookFallback(PQLIB_MATCHSCORE* score, int weighting);
// Difference with a partial score: mismatched += 1 + w, matched += w, score += partial (w + 1).
void comSymbMatchScore_bookDifference(PQLIB_MATCHSCORE* score, int weighting, int partial);
// Difference without a partial score: mismatched += 1.
void comSymbMatchScore_bookDifferenceOnly(PQLIB_MATCHSCORE* score);
// Raw booking of units and points (used where a check books a sum of several parts).
void comSymbMatchScore_book(PQLIB_MATCHSCORE* score, uint32_t matched, uint32_t mismatched, uint32_t points);

// String score of a and b: 0 for a null; equal lengths: identical 100, equal ignoring case 99,
// else the common-substring measure; different lengths: an empty one 0, the shorter inside the
// longer (ignoring case) shorter x 100 / longer, else by the characters of the shorter found in
// the longer (c x 50 / longer when c x 100 / shorter < 21, else the common-substring measure).
// Lengths count characters (UTF-8 decoded), not bytes.
int comSymbMatch_getStringScore(const char* a, const char* b, bool caseSensitive);

// Colour score: either ByCell 50; equal 100; with useRgb both resolved to red, green, blue
// (ByLevel through levelColourA / levelColourB, an extended colour by its own low three bytes)
// and 100 - (|dr| + |dg| + |db|) x 100 / 768, x 0.9 when a ByLevel value took part; without
// useRgb 100 (256 - |a - b|) / 256 on the numbers.  A ByLevel value whose level colour is itself
// ByLevel or ByCell (no level known) cannot be resolved: 0.
int comSymbMatch_getColourScore(uint32_t a, uint32_t b, uint32_t levelColourA, uint32_t levelColourB, bool useRgb,
                                const HostColourTable& table);
// Weight score: ByCell 50; else 100 (32 - |a - b|) / 32 with ByLevel resolved through its level,
// x 0.9 when exactly one side was ByLevel.
int comSymbMatch_getWeightScore(uint32_t a, uint32_t b, uint32_t levelWeightA, uint32_t levelWeightB);
// Line-style score of two style names (levelStyleA / B: the level styles as names): two custom
// styles the string score (case-sensitive); custom against standard 0, unless the standard one is
// ByLevel and its level's style is custom (string score x 0.9); ByCell 50; two standard styles
// 100 (8 - |a - b|) / 8 with ByLevel resolved through its level, x 0.9 when one side was ByLevel.
int comSymbMatch_getLineStyleScore(const char* a, const char* b, const char* levelStyleA, const char* levelStyleB);
// Double score: |a - b| < 1e-5 100; either zero 0; else 100 x smaller / larger magnitude;
// equal magnitudes of opposite sign 99.
int comSymbMatch_getDoubleScore(double a, double b);
// Integer score: 100 (range - |a - b|) / range, at least 0; range 0 gives 100.
int comSymbMatch_getUIntScore(uint32_t a, uint32_t b, uint32_t range);
