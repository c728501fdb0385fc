// The match index against the plain walk: on generated standards (several tables, groups,
// separators, level names in mixed case and outside ASCII, features without a level comparison,
// level ranges with and without ranges in use) and generated elements, the index returns the
// very feature the walk over the tables returns, for every element.
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "app/conform/featureMatch.h"
#include "app/conform/pqSymbMatch.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "matchFixture.h"

namespace {

using matchtest::set;

// Level names that differ only in case, or only under Unicode case rules (the long s, ß against
// SS), plus one empty name, so that index and walk must agree on how names fold.
const char* kLevels[] = {"ROAD", "road", "Road-Edge", "KERB", "Kerb", "ſIGN", "SIGN", "Straße", "STRASSE", "L1", "L2", ""};
const int kTypes[] = {3, 4, 6, 17};

// Owns the generated tables: the destructor hands each root to featureTable_destroyList, so a test
// keeps its tables in a Standard and does not destroy them itself.
struct Standard {
    std::vector<PQLIB_SYMBOLOGYFEATURE*> tables;
    ~Standard() {
        for (auto*& t : tables) featureTable_destroyList(&t);
    }
};

// Builds one feature from the linear prototype and pastes it at the end of parent's children
// within root. The draws from rng come in a fixed order, so the same seed always yields the same
// standard.
PQLIB_SYMBOLOGYFEATURE* add(PQLIB_SYMBOLOGYFEATURE* root, PQLIB_SYMBOLOGYFEATURE* parent, std::mt19937& rng, int n) {
    PQLIB_SYMBOLOGYFEATURE* f = featureTree_allocate();
    auto proto = matchtest::linearFeature();
    f->symbology = *proto;
    PQLIB_SYMBOLOGYDIALOG& s = f->symbology;
    set(s.name, "F" + std::to_string(n));
    // One draw in 20 makes a group and one a separator; both stay in the tree, so the index must
    // skip them just as the walk does.
    int kind = static_cast<int>(rng() % 20);
    if (kind == 0) f->flags = FEATURE_FLAG_GROUP;
    if (kind == 1) s.featureType = FEATURE_TYPE_SEPARATOR;
    int type = kTypes[rng() % 4];
    // The mask is cleared first so the feature accepts exactly one element type, the same one as
    // its sample.
    std::memset(s.match.elementTypeMask, 0, sizeof s.match.elementTypeMask);
    s.match.elementTypeMask[type] = 1;
    s.sample.elementType = type;
    if (type == 17) s.featureType = FEATURE_TYPE_TEXT;
    set(s.sample.levelName, kLevels[rng() % std::size(kLevels)]);
    // About one feature in six compares no level and so can match an element on any level.
    s.match.matchLevel = rng() % 6 != 0;
    // A level range is set on about one feature in five; it only counts in searches made with
    // useRanges.
    if (rng() % 5 == 0) {
        s.match.rangeToggles[FEATURE_RANGE_LEVEL] = 1;
        set(s.levelRange, rng() % 2 ? "L*" : "ROAD|KERB");
    }
    s.sample.colour = rng() % 3;
    s.match.matchColour = rng() % 4 != 0;
    // Weight and style are never compared, so only type, level, range and colour decide a match.
    s.match.matchWeight = s.match.matchStyle = 0;
    feature_pasteChainByFeature(root, f, parent, FEATURE_PASTE_INTO_END, true);
    return f;
}

// Each feature goes under the root or under a group made earlier in the same table, so groups
// nest. Ids are added only once a table is complete, and n runs across tables so names stay
// distinct.
Standard generate(unsigned seed, int tables, int features) {
    std::mt19937 rng(seed);
    Standard s;
    int n = 0;
    for (int t = 0; t < tables; ++t) {
        PQLIB_SYMBOLOGYFEATURE* root = featureTree_allocate();
        root->flags = FEATURE_FLAGS_TABLEROOT;
        set(root->symbology.name, "T" + std::to_string(t));
        std::vector<PQLIB_SYMBOLOGYFEATURE*> groups{root};
        for (int i = 0; i < features; ++i) {
            PQLIB_SYMBOLOGYFEATURE* parent = groups[rng() % groups.size()];
            PQLIB_SYMBOLOGYFEATURE* f = add(root, parent, rng, n++);
            if (f->flags & FEATURE_FLAG_GROUP) groups.push_back(f);
        }
        featureTable_addListIds(root);
        s.tables.push_back(root);
    }
    return s;
}

// The search through the index, table by table.
PQLIB_SYMBOLOGYFEATURE* indexed(const Standard& s, const PQLIB_SYMBOLOGY& e, bool useRanges) {
    // Tables are tried in order and the first hit ends the search, mirroring walk below.
    for (PQLIB_SYMBOLOGYFEATURE* t : s.tables)
        if (PQLIB_SYMBOLOGYFEATURE* f = pqSymb_findMatchingFeatureExt(t, &e, useRanges, false, 1, 0, 0, nullptr, nullptr))
            return f;
    return nullptr;
}

// The plain depth-first walk, table by table.
PQLIB_SYMBOLOGYFEATURE* walk(const Standard& s, const PQLIB_SYMBOLOGY& e, bool useRanges) {
    for (PQLIB_SYMBOLOGYFEATURE* t : s.tables)
        if (PQLIB_SYMBOLOGYFEATURE* f = featureMatch_findByWalk(t, &e, useRanges, false, 1, 0, 0, nullptr, nullptr))
            return f;
    return nullptr;
}

TEST(MatchIndex, SameFirstMatchAsThePlainWalk) {
    matchtest::resetSettings();
    // Table counts follow 1 + seed % 3: seeds 1 to 5 give 2, 3, 1, 2 and 3 tables.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        Standard s = generate(seed, 1 + seed % 3, 150);
        for (bool useRanges : {false, true}) {
            // Seeded apart from the generator and reseeded for each range setting, so both
            // settings see the same 600 elements.
            std::mt19937 rng(seed * 7919);
            size_t found = 0;
            for (int i = 0; i < 600; ++i) {
                auto e = matchtest::line();
                e->elementType = kTypes[rng() % 4];
                set(e->levelName, kLevels[rng() % std::size(kLevels)]);
                e->colour = rng() % 4;
                PQLIB_SYMBOLOGYFEATURE* expected = walk(s, *e, useRanges);
                PQLIB_SYMBOLOGYFEATURE* got = indexed(s, *e, useRanges);
                ASSERT_EQ(got, expected) << "seed " << seed << " element " << i << " level " << e->levelName
                                         << " ranges " << useRanges;
                if (got) ++found;
            }
            EXPECT_GT(found, 0u) << "seed " << seed;  // the generated data must exercise matches
        }
    }
}

// A level that folds onto an ASCII name only by its Unicode case rules: the index still finds it.
TEST(MatchIndex, NonAsciiLevelFoldingOntoAscii) {
    matchtest::resetSettings();
    Standard s;
    PQLIB_SYMBOLOGYFEATURE* root = featureTree_allocate();
    root->flags = FEATURE_FLAGS_TABLEROOT;
    s.tables.push_back(root);
    std::mt19937 rng(1);
    PQLIB_SYMBOLOGYFEATURE* f = add(root, root, rng, 0);
    // Overrides whatever add drew: no group flag, no separator, level SIGN compared, colour
    // ignored, no level range, type 3 only.
    f->flags = 0;
    f->symbology.featureType = FEATURE_TYPE_LINEAR;
    set(f->symbology.sample.levelName, "SIGN");
    f->symbology.match.matchLevel = 1;
    f->symbology.match.matchColour = 0;
    f->symbology.match.rangeToggles[FEATURE_RANGE_LEVEL] = 0;
    std::memset(f->symbology.match.elementTypeMask, 0, sizeof f->symbology.match.elementTypeMask);
    f->symbology.match.elementTypeMask[3] = 1;
    featureTable_addListIds(root);
    auto e = matchtest::line();
    set(e->levelName, "ſign");
    // For the long-s spelling only agreement with the walk is required, whichever feature that is.
    EXPECT_EQ(indexed(s, *e, false), walk(s, *e, false));
    set(e->levelName, "sign");
    EXPECT_EQ(indexed(s, *e, false), f);
}

}  // namespace
