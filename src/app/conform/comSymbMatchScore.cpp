/*
 * Books property outcomes into PQLIB_MATCHSCORE and computes the 0 to 100 partial scores used when
 * a property differs. Every booking variant ends in comSymbMatchScore_book, which converts a
 * weighting into units. Strings are decoded to code points and scored by length, containment, and
 * a repeated longest-common-substring measure. Colours, weights and styles first resolve ByLevel
 * values through the level values the caller passes. They then score the distance and scale it by
 * 0.9 in the ByLevel cases that each function selects.
 */
#include "app/conform/comSymbMatchScore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/symbology/pqSymbology.h"
#include "pqlib/pqString.h"

void comSymbMatchScore_book(PQLIB_MATCHSCORE* score, uint32_t matched, uint32_t mismatched, uint32_t points) {
    if (!score) return;
    score->matched += matched;
    score->mismatched += mismatched;
    score->score += points;
}

void comSymbMatchScore_bookExact(PQLIB_MATCHSCORE* score, int w) {
    // A negative weighting clamps to zero units, so nothing is booked. With w = 2 there are 3
    // units and 300 points.
    uint32_t units = static_cast<uint32_t>(std::max(0, w + 1));
    comSymbMatchScore_book(score, units, 0, 100 * units);
}

void comSymbMatchScore_bookFallback(PQLIB_MATCHSCORE* score, int w) {
    uint32_t units = static_cast<uint32_t>(std::max(0, w + 1));
    comSymbMatchScore_book(score, units, 0, 99 * units);
}

// With w = 2 and partial 40, the call books matched += 2, mismatched += 3 and score += 120. A
// partial below 0, such as -1, books no points.
void comSymbMatchScore_bookDifference(PQLIB_MATCHSCORE* score, int w, int partial) {
    uint32_t units = static_cast<uint32_t>(std::max(0, w + 1));
    uint32_t extra = static_cast<uint32_t>(std::max(0, w));
    partial = std::clamp(partial, 0, 100);
    comSymbMatchScore_book(score, extra, units, static_cast<uint32_t>(partial) * units);
}

void comSymbMatchScore_bookDifferenceOnly(PQLIB_MATCHSCORE* score) { comSymbMatchScore_book(score, 0, 1, 0); }

// ---- strings -------------------------------------------------------------------------------

namespace {

using Chars = std::u32string;

Chars upper(const Chars& s) {
    Chars out(s);
    for (auto& c : out) c = pqString_toUpperChar(c);
    return out;
}

// Longest common substring of a and b: its length, and where it starts in each (the earliest
// in a on equal lengths).
size_t longestCommon(const Chars& a, const Chars& b, size_t& atA, size_t& atB) {
    size_t best = 0;
    atA = atB = 0;
    std::vector<size_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            // cur[j] is the length of the common run that ends at a[i-1] and b[j-1].
            cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : 0;
            if (cur[j] > best) {
                best = cur[j];
                atA = i - best;
                atB = j - best;
            }
        }
        std::swap(prev, cur);
        std::fill(cur.begin(), cur.end(), 0);
    }
    return best;
}

// Takes a and b by value, then repeatedly removes the longest common piece from both copies until
// none is left. Each extra piece costs one point. For "ABCD" and "ABXD", "AB" is removed, then
// "D", giving a total of 3 in 2 pieces and 2 points, so 2 x 100 / 4 = 50. Removing a piece can
// join characters that were apart, which forms new pieces.
int commonSubstringMeasure(Chars a, Chars b, size_t longer) {
    size_t total = 0, pieces = 0;
    for (;;) {
        size_t atA, atB;
        size_t n = longestCommon(a, b, atA, atB);
        if (n == 0) break;
        total += n;
        ++pieces;
        a.erase(atA, n);
        b.erase(atB, n);
    }
    // No common character at all gives 0.
    if (pieces == 0 || longer == 0) return 0;
    long long points = static_cast<long long>(total) - static_cast<long long>(pieces - 1);
    if (points <= 0) return 0;
    return static_cast<int>(std::min<long long>(100, points * 100 / static_cast<long long>(longer)));
}

}  // namespace

int comSymbMatch_getStringScore(const char* a, const char* b, bool caseSensitive) {
    if (!a || !b) return 0;
    Chars ca = pqString_utf8ToCodePoints(a), cb = pqString_utf8ToCodePoints(b);
    Chars ua = upper(ca), ub = upper(cb);
    // For equal lengths, "Road" against "ROAD" gives 99. Other pairs use the measure over that
    // common length, in the case mode asked for.
    if (ca.size() == cb.size()) {
        if (ca == cb) return 100;
        if (ua == ub) return 99;
        return caseSensitive ? commonSubstringMeasure(ca, cb, ca.size()) : commonSubstringMeasure(ua, ub, ca.size());
    }
    // Two empty strings have equal lengths and already scored 100 above. Here only one of them is
    // empty.
    if (ca.empty() || cb.empty()) return 0;
    const Chars& shortC = ca.size() < cb.size() ? ca : cb;
    const Chars& longC = ca.size() < cb.size() ? cb : ca;
    const Chars& shortU = ca.size() < cb.size() ? ua : ub;
    const Chars& longU = ca.size() < cb.size() ? ub : ua;
    size_t shorter = shortC.size(), longer = longC.size();
    // Containment is always tested ignoring case, even when caseSensitive is set: "Road" inside
    // "MainRoad" gives 4 x 100 / 8 = 50.
    if (longU.find(shortU) != Chars::npos) return static_cast<int>(shorter * 100 / longer);
    std::vector<bool> used(longer, false);
    size_t found = 0;
    // Counts characters of the shorter string found in the longer one, comparing case-sensitively.
    // Each position of the longer string can be used only once.
    for (char32_t ch : shortC) {
        for (size_t j = 0; j < longer; ++j) {
            if (!used[j] && longC[j] == ch) {
                used[j] = true;
                ++found;
                break;
            }
        }
    }
    // For example, 2 of 10 characters found is 20, below 21, so a 20-character longer string
    // scores 2 x 50 / 20 = 5. Otherwise the substring measure is scaled by the longer length.
    if (found * 100 / shorter < 21) return static_cast<int>(found * 50 / longer);
    return caseSensitive ? commonSubstringMeasure(ca, cb, longer) : commonSubstringMeasure(ua, ub, longer);
}

// ---- colours, weights, styles --------------------------------------------------------------

namespace {

bool isSentinel(uint32_t v) { return v == PQSYMB_COLOUR_BYLEVEL || v == PQSYMB_COLOUR_BYCELL; }

// Values 0 to 255 index the colour table. Other values that are not ByLevel or ByCell are read
// from their low three bytes as red, green and blue, so 0xFF8000 gives 255, 128, 0.
bool rgbOf(uint32_t colour, const HostColourTable& table, HostRgb& out) {
    if (colour <= 255) {
        out = table[colour];
        return true;
    }
    if (isSentinel(colour)) return false;
    out = HostRgb{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)};
    return true;
}

}  // namespace

int comSymbMatch_getColourScore(uint32_t a, uint32_t b, uint32_t levelColourA, uint32_t levelColourB, bool useRgb,
                                const HostColourTable& table) {
    // ByCell is tested before equality, so two ByCell values still score 50.
    if (a == PQSYMB_COLOUR_BYCELL || b == PQSYMB_COLOUR_BYCELL) return 50;
    // Two ByLevel values are equal here and score 100 without being resolved.
    if (a == b) return 100;
    bool byLevel = false;
    if (a == PQSYMB_COLOUR_BYLEVEL) {
        a = levelColourA;
        byLevel = true;
    }
    if (b == PQSYMB_COLOUR_BYLEVEL) {
        b = levelColourB;
        byLevel = true;
    }
    // A level colour that is itself ByLevel or ByCell cannot be resolved.
    if (isSentinel(a) || isSentinel(b)) return 0;
    int score;
    if (useRgb) {
        HostRgb ra, rb;
        if (!rgbOf(a, table, ra) || !rgbOf(b, table, rb)) return 0;
        int delta = std::abs(ra.red - rb.red) + std::abs(ra.green - rb.green) + std::abs(ra.blue - rb.blue);
        // The largest delta is 765, which still leaves 1 point, because 76500 / 768 truncates to
        // 99.
        score = 100 - delta * 100 / 768;
    } else {
        long long d = std::llabs(static_cast<long long>(a) - static_cast<long long>(b));
        // For indices 10 and 74, d is 64, giving 75. A difference of 256 or more gives 0.
        score = static_cast<int>(std::max(0LL, 100 * (256 - d) / 256));
    }
    // The 0.9 factor applies when either side or both sides were ByLevel.
    if (byLevel) score = static_cast<int>(score * 0.9);
    return score;
}

// Unlike colours, weights have no early equality test, and the 0.9 factor needs exactly one
// ByLevel side. Two ByLevel sides that resolve to the same weight score 100.
int comSymbMatch_getWeightScore(uint32_t a, uint32_t b, uint32_t levelWeightA, uint32_t levelWeightB) {
    if (a == PQSYMB_WEIGHT_BYCELL || b == PQSYMB_WEIGHT_BYCELL) return 50;
    int levels = 0;
    if (a == PQSYMB_WEIGHT_BYLEVEL) {
        a = levelWeightA;
        ++levels;
    }
    if (b == PQSYMB_WEIGHT_BYLEVEL) {
        b = levelWeightB;
        ++levels;
    }
    if (a > 31 || b > 31) return 0;
    int d = std::abs(static_cast<int>(a) - static_cast<int>(b));
    // For weights 3 and 7, 100 x 28 / 32 truncates to 87.
    int score = 100 * (32 - d) / 32;
    if (levels == 1) score = static_cast<int>(score * 0.9);
    return score;
}

int comSymbMatch_getLineStyleScore(const char* a, const char* b, const char* levelStyleA, const char* levelStyleB) {
    if (!a || !b) return 0;
    int32_t na = pqSymbology_getStyleNumber(a), nb = pqSymbology_getStyleNumber(b);
    if (na == PQSYMB_STYLE_BYCELL || nb == PQSYMB_STYLE_BYCELL) return 50;
    bool customA = na == PQSYMB_STYLE_CUSTOM, customB = nb == PQSYMB_STYLE_CUSTOM;
    // Two custom names are compared before any ByLevel resolution.
    if (customA && customB) return comSymbMatch_getStringScore(a, b, true);
    int levels = 0;
    std::string sa = a, sb = b;
    if (na == PQSYMB_STYLE_BYLEVEL) {
        // A null level style becomes the empty name, which never counts as a resolved custom
        // style.
        sa = levelStyleA ? levelStyleA : "";
        na = pqSymbology_getStyleNumber(sa.c_str());
        ++levels;
    }
    if (nb == PQSYMB_STYLE_BYLEVEL) {
        sb = levelStyleB ? levelStyleB : "";
        nb = pqSymbology_getStyleNumber(sb.c_str());
        ++levels;
    }
    bool resolvedCustomA = na == PQSYMB_STYLE_CUSTOM && !sa.empty();
    bool resolvedCustomB = nb == PQSYMB_STYLE_CUSTOM && !sb.empty();
    // Only the ByLevel side can be resolved here, because the custom side is never ByLevel. Both
    // must then be custom, and the score is reduced by 0.9 however many sides were ByLevel.
    if (customA || customB) {
        // One side custom, the other standard: only a ByLevel side whose level style is custom
        // can come close.
        if (resolvedCustomA && resolvedCustomB && levels > 0)
            return static_cast<int>(comSymbMatch_getStringScore(sa.c_str(), sb.c_str(), true) * 0.9);
        return 0;
    }
    // Neither side was custom originally, so at least one was ByLevel. When both sides were
    // ByLevel no reduction applies.
    if (resolvedCustomA && resolvedCustomB) {
        int score = comSymbMatch_getStringScore(sa.c_str(), sb.c_str(), true);
        return levels == 1 ? static_cast<int>(score * 0.9) : score;
    }
    // Only standard styles 0 to 7 are scored: 0 against 3 gives 100 x 5 / 8 = 62.
    if (na < 0 || na > 7 || nb < 0 || nb > 7) return 0;
    int score = 100 * (8 - std::abs(na - nb)) / 8;
    if (levels == 1) score = static_cast<int>(score * 0.9);
    return score;
}

// For example, 2 and 5 give 40, -3 and 3 give 99, and 0 and 0.5 give 0.
int comSymbMatch_getDoubleScore(double a, double b) {
    if (std::fabs(a - b) < 1e-5) return 100;
    if (a == 0 || b == 0) return 0;
    double ma = std::fabs(a), mb = std::fabs(b);
    if (std::fabs(ma - mb) < 1e-5) return 99;
    double r = std::min(ma, mb) / std::max(ma, mb) * 100.0;
    // A ratio that is not finite, for instance from infinite or NaN inputs, scores 0.
    if (!std::isfinite(r)) return 0;
    return static_cast<int>(r);
}

int comSymbMatch_getUIntScore(uint32_t a, uint32_t b, uint32_t range) {
    if (range == 0) return 100;
    // The difference is taken in 64 bits, so it cannot wrap. With range 256, 2 against 5 gives 100
    // x 253 / 256 = 98.
    long long d = std::llabs(static_cast<long long>(a) - static_cast<long long>(b));
    long long s = 100 * (static_cast<long long>(range) - d) / static_cast<long long>(range);
    return static_cast<int>(std::clamp(s, 0LL, 100LL));
}
