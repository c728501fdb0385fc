// The indexed search for an element's feature against the plain depth-first walk: on generated
// standards (nested groups, separators and unknowns, hidden features, level names differing in
// case and in non-ASCII letters, level, colour and weight ranges with wildcards and numeric
// ranges, mixed element-type masks and cells against shared-cell features) and generated
// elements, both must pick the same feature, from the forest head, from a table root and from
// a feature inside a table, with and without ranges.  Then: the index follows the trees when
// features are edited in place, relinked or freed.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "app/conform/featureMatch.h"
#include "app/conform/featureMatchIndex.h"
#include "app/conform/pqSymbMatch.h"
#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "matchFixture.h"

namespace {

using matchtest::set;

const char* const kLevels[] = {"ROAD", "road", "Road", "KERB", "kerb", "Straße", "STRASSE", "STRAßE",
                               "Étang", "ÉTANG", "étang", "", "L1", "l1", "NO-SUCH"};
const char* const kLevelRanges[] = {"", "R*", "7-8", "ROAD,KERB", "str*|É*", "1-3", "L?", "*"};
const char* const kColourRanges[] = {"", "0-7", "3", "BG", "10-20,3"};
const int kTypes[] = {2, 3, 4, 6, 7, 17, 35, 33};
const int kFeatureTypes[] = {FEATURE_TYPE_LINEAR, FEATURE_TYPE_SHAPE, FEATURE_TYPE_TEXT, FEATURE_TYPE_CELL,
                             FEATURE_TYPE_ANY,    FEATURE_TYPE_UNKNOWN, FEATURE_TYPE_SEPARATOR};

struct Generator : matchtest::RandomPicker {
    using RandomPicker::RandomPicker;

    void fillFeature(PQLIB_SYMBOLOGYFEATURE* f) {
        auto& s = f->symbology;
        s.featureType = pick(kFeatureTypes);
        if (chance(50)) s.featureType = FEATURE_TYPE_LINEAR;
        s.sample.elementType = pick(kTypes);
        int masks = pick(4);
        for (int i = 0; i < masks; ++i) s.match.elementTypeMask[pick(kTypes)] = 1;
        if (chance(3)) for (int t = 1; t <= 110; ++t) s.match.elementTypeMask[t] = 1;
        set(s.sample.levelName, pick(kLevels));
        s.match.matchLevel = chance(80);
        if (chance(25)) {
            s.match.rangeToggles[FEATURE_RANGE_LEVEL] = 1;
            set(s.levelRange, pick(kLevelRanges));
        }
        s.sample.colour = static_cast<uint32_t>(pick(5));
        s.match.matchColour = chance(60);
        if (chance(20)) {
            s.match.rangeToggles[FEATURE_RANGE_COLOUR] = 1;
            set(s.colourRange, pick(kColourRanges));
        }
        s.sample.weight = static_cast<uint32_t>(pick(3));
        s.match.matchWeight = chance(30);
        if (chance(10)) s.match.rangeToggles[FEATURE_RANGE_WEIGHT] = 1, set(s.weightRange, "0-1");
        set(s.sample.lineStyleName, "0");
        if (chance(15)) f->flags |= FEATURE_FLAG_HIDDENBYUSER | FEATURE_FLAG_HIDDENINDRAFT;
    }

    // A chain of siblings under parent (null: top level), groups nested up to depth levels.
    PQLIB_SYMBOLOGYFEATURE* chain(PQLIB_SYMBOLOGYFEATURE* parent, int count, int depth) {
        PQLIB_SYMBOLOGYFEATURE *first = nullptr, *last = nullptr;
        for (int i = 0; i < count; ++i) {
            PQLIB_SYMBOLOGYFEATURE* f = featureTree_allocate();
            f->parent = parent;
            if (depth > 0 && chance(15)) {
                f->flags = FEATURE_FLAG_GROUP;
                set(f->symbology.sample.levelName, pick(kLevels));  // a group never matches, whatever it holds
                f->symbology.match.matchLevel = 1;
                f->symbology.match.elementTypeMask[3] = 1;
                f->firstChild = chain(f, 1 + pick(6), depth - 1);
            } else {
                fillFeature(f);
            }
            if (!first) first = f;
            if (last) last->next = f, f->previous = last;
            last = f;
        }
        return first;
    }

    // A forest of tables, each a root holding a tree of features.
    PQLIB_SYMBOLOGYFEATURE* forest(int tables, int featuresPerTable) {
        PQLIB_SYMBOLOGYFEATURE *head = nullptr, *last = nullptr;
        for (int i = 0; i < tables; ++i) {
            PQLIB_SYMBOLOGYFEATURE* root = featureTree_allocate();
            root->flags = FEATURE_FLAGS_TABLEROOT;
            root->firstChild = chain(root, featuresPerTable, 3);
            if (!head) head = root;
            if (last) last->next = root, root->previous = last;
            last = root;
        }
        featureTable_addListIds(head);
        return head;
    }

    PQLIB_SYMBOLOGY element() {
        PQLIB_SYMBOLOGY e;
        e = {};
        static const int kElementTypes[] = {0, 2, 3, 3, 3, 4, 6, 7, 17, 35, 33, 110, 111, -1};
        e.elementType = pick(kElementTypes);
        set(e.levelName, pick(kLevels));
        e.colour = static_cast<uint32_t>(pick(6));
        if (chance(3)) e.colour = 255;
        e.weight = static_cast<uint32_t>(pick(3));
        set(e.lineStyleName, "0");
        e.isOpen = 1;
        e.textColour = PQSYMB_COLOUR_NONE;
        return e;
    }
};

std::string describe(const PQLIB_SYMBOLOGYFEATURE* f) { return f ? "feature " + std::to_string(f->id) : "none"; }

// Both searches over every element from the given start, with and without ranges; returns how
// many elements found a feature (so that a run where nothing ever matches is noticed).
int compareAll(PQLIB_SYMBOLOGYFEATURE* start, const std::vector<PQLIB_SYMBOLOGY>& elements, HostModelRef* model) {
    int found = 0;
    for (bool useRanges : {false, true}) {
        for (size_t i = 0; i < elements.size(); ++i) {
            const PQLIB_SYMBOLOGY* e = &elements[i];
            PQLIB_SYMBOLOGYFEATURE* walked = featureMatch_findByWalk(start, e, useRanges, true, 1.0, 0, 0, nullptr, model);
            PQLIB_SYMBOLOGYFEATURE* indexed =
                pqSymb_findMatchingFeatureExt(start, e, useRanges, true, 1.0, 0, 0, nullptr, model);
            EXPECT_EQ(indexed, walked) << "element " << i << " (type " << e->elementType << ", level '" << e->levelName
                                       << "', colour " << e->colour << ") ranges " << useRanges << ": index gives "
                                       << describe(indexed) << ", walk gives " << describe(walked);
            if (walked) ++found;
        }
    }
    return found;
}

TEST(FeatureMatchIndex, SameFirstMatchAsThePlainWalkOnGeneratedStandards) {
    matchtest::resetSettings();
    matchtest::Design design;  // levels ROAD (code 7) and KERB (code 8), for numeric level ranges
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generator g(seed);
        PQLIB_SYMBOLOGYFEATURE* forest = g.forest(3, 40 + g.pick(80));
        std::vector<PQLIB_SYMBOLOGY> elements;
        for (int i = 0; i < 400; ++i) elements.push_back(g.element());
        int found = compareAll(forest, elements, design.model);
        EXPECT_GT(found, 0);
        compareAll(forest->next, elements, design.model);              // a table root: it and what follows
        compareAll(forest->next->firstChild, elements, design.model);  // a feature inside a table
        featureTable_destroyList(&forest);
        if (HasFailure()) break;  // one seed's report is enough to go on
    }
}

// Two features on the same level (differing in case) with the same symbology: the first in walk
// order wins through the index too, even when the second sits on the exact spelling.
TEST(FeatureMatchIndex, FirstInWalkOrderWinsAcrossLevelSpellingsAndNoLevelFeatures) {
    matchtest::resetSettings();
    PQLIB_SYMBOLOGYFEATURE* root = featureTree_allocate();
    root->flags = FEATURE_FLAGS_TABLEROOT;
    PQLIB_SYMBOLOGYFEATURE* f[3];
    for (auto*& x : f) {
        x = featureTree_allocate();
        x->symbology = *matchtest::linearFeature();
    }
    set(f[0]->symbology.sample.levelName, "road");
    f[1]->symbology.match.matchLevel = 0;  // any level
    set(f[2]->symbology.sample.levelName, "ROAD");
    ASSERT_EQ(feature_pasteChainByFeature(root, f[0], root, FEATURE_PASTE_INTO_END, false), 0);
    ASSERT_EQ(feature_pasteChainByFeature(root, f[1], f[0], FEATURE_PASTE_AFTER_SIBLING, false), 0);
    ASSERT_EQ(feature_pasteChainByFeature(root, f[2], f[1], FEATURE_PASTE_AFTER_SIBLING, true), 0);
    auto e = matchtest::line();
    EXPECT_EQ(pqSymb_findMatchingFeatureExt(root, e.get(), false, true, 1, 0, 0, nullptr, nullptr), f[0]);
    set(e->levelName, "KERB");
    EXPECT_EQ(pqSymb_findMatchingFeatureExt(root, e.get(), false, true, 1, 0, 0, nullptr, nullptr), f[1]);
    e->elementType = 4;  // no feature takes line strings
    EXPECT_EQ(pqSymb_findMatchingFeatureExt(root, e.get(), false, true, 1, 0, 0, nullptr, nullptr), nullptr);
    featureTable_destroyList(&root);
}

// The index is kept between searches; every way of changing the criteria or the links must be
// seen by the next search.
TEST(FeatureMatchIndex, FollowsEditsRelinkingAndFreedTrees) {
    matchtest::resetSettings();
    auto e = matchtest::line();
    PQLIB_SYMBOLOGYFEATURE* root = featureTree_allocate();
    root->flags = FEATURE_FLAGS_TABLEROOT;
    PQLIB_SYMBOLOGYFEATURE* a = featureTree_allocate();
    a->symbology = *matchtest::linearFeature();
    set(a->symbology.sample.levelName, "KERB");
    ASSERT_EQ(feature_pasteChainByFeature(root, a, root, FEATURE_PASTE_INTO_END, true), 0);
    auto find = [&] { return pqSymb_findMatchingFeatureExt(root, e.get(), false, true, 1, 0, 0, nullptr, nullptr); };
    EXPECT_EQ(find(), nullptr);

    // In place through the criteria keyins.
    ASSERT_EQ(featureKeyin_setCriterionText(&a->symbology, "levelName", "Road"), 0);
    EXPECT_EQ(find(), a);
    ASSERT_EQ(featureKeyin_setCriterionText(&a->symbology, "levelName", "KERB"), 0);
    EXPECT_EQ(find(), nullptr);

    // In place by hand, then said.
    set(a->symbology.sample.levelName, "ROAD");
    featureTree_noteChanged();
    EXPECT_EQ(find(), a);

    // A feature pasted before it wins; detached again, it no longer does.
    PQLIB_SYMBOLOGYFEATURE* b = featureTree_allocate();
    b->symbology = *matchtest::linearFeature();
    ASSERT_EQ(feature_pasteChainByFeature(root, b, a, FEATURE_PASTE_BEFORE_SIBLING, true), 0);
    EXPECT_EQ(find(), b);
    ASSERT_EQ(feature_detachFeature(b), 0);
    EXPECT_EQ(find(), a);
    featureTree_free(b);

    // A tree freed and another built: nothing of the old index is used.
    featureTable_destroyList(&root);
    root = featureTree_allocate();
    root->flags = FEATURE_FLAGS_TABLEROOT;
    EXPECT_EQ(find(), nullptr);
    featureTable_destroyList(&root);
}

}  // namespace
