// Full path names, escaping, splitting and joining, the length limit, and lookups by full name
// and table name.
#include <gtest/gtest.h>
#include <string>

#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTable.h"
#include "featureTestTree.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"

using namespace feattest;

// The leaf's name holds a dot, so the escaped forms write it as "A..B" while the unescaped forms
// leave it as a bare dot that looks like a separator; the table flag adds "Roads" as the first
// step.
TEST(FeatureName, FullPathNames) {
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t = forest.table("Roads");
    PQLIB_SYMBOLOGYFEATURE* g = add(t, "G", true);
    PQLIB_SYMBOLOGYFEATURE* unnamed = add(g, "", true);
    PQLIB_SYMBOLOGYFEATURE* ab = add(unnamed, "A.B");
    pqString_setField(unnamed->symbology.name, "");  // a group without a name adds no step
    struct Case {
        bool table, escaped;
        const char* expected;
    } cases[] = {
        {false, true, "G.A..B"},
        {false, false, "G.A.B"},
        {true, true, "Roads.G.A..B"},
        {true, false, "Roads.G.A.B"},
    };
    for (const Case& c : cases) {
        std::string out;
        // Both the narrow builder and the UTF-16 builder run on every case, and converting the
        // wide result back to UTF-8 shows that the two give the same text.
        ASSERT_EQ(feature_buildFullPathNameA(out, ab, c.table, c.escaped), PQLIB_SUCCESS);
        EXPECT_EQ(out, c.expected);
        std::u16string wide;
        ASSERT_EQ(feature_buildFullPathName(wide, ab, c.table, c.escaped), PQLIB_SUCCESS);
        EXPECT_EQ(pqString_utf16ToUtf8(wide), c.expected);
    }
    std::string root;
    // A table is not a step of its own path, so without the table flag its path is empty; the
    // status is not checked here.
    feature_buildFullPathNameA(root, t, false, true);
    EXPECT_EQ(root, "");
    // A null feature fails rather than giving an empty path.
    EXPECT_EQ(feature_buildFullPathNameA(root, nullptr, false, true), PQLIB_ERROR);
}

TEST(FeatureName, LongPathsAreCutAtASeparator) {
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* parent = forest.table("T");
    // Each of the 30 nested groups is named with 40 copies of one letter, cycling from 'a' (steps
    // 27 to 30 reuse 'a' to 'd'), so the whole path is 30 * 40 + 29 separators = 1229 characters.
    for (int i = 0; i < 30; ++i) parent = add(parent, (std::string(40, char('a' + i % 26))).c_str(), true);
    std::string out;
    ASSERT_EQ(feature_buildFullPathNameA(out, parent, false, false), PQLIB_SUCCESS);
    EXPECT_LE(out.size(), FEATURE_FULLPATH_LIMIT);
    EXPECT_EQ(out.substr(out.size() - 3), "...");
    // Keeping k whole steps gives 40k + (k - 1) characters, for example 3 steps give 122, and 122
    // % 41 = 40; the dot after the last kept step is dropped before the "...".
    EXPECT_EQ((out.size() - 3) % 41, 40u);  // whole steps of 40 characters and their separators
    std::string small;
    // With a limit of 50, one step plus "..." is 43 characters and fits, but two steps would need
    // 81 + 3.
    feature_buildFullPathNameAN(small, parent, false, false, 50);
    EXPECT_EQ(small, std::string(40, 'a') + "...");
    // When not even one step fits, the first name is cut inside itself: 17 letters plus "..." is
    // exactly 20, so the limit counts the ellipsis.
    feature_buildFullPathNameAN(small, parent, false, false, 20);
    EXPECT_EQ(small, std::string(17, 'a') + "...");
    std::string whole;
    feature_buildFullPathNameAExt(whole, parent, false, false);
    EXPECT_EQ(whole.size(), 30u * 41 - 1);
    // Multi-byte names are never split.
    Forest wide;
    // The name is eight bytes forming four two-byte characters; with a limit of 7, four bytes
    // remain before the ellipsis, which is exactly two whole characters.
    PQLIB_SYMBOLOGYFEATURE* w = add(wide.table("T"), "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
    feature_buildFullPathNameAN(small, w, false, false, 7);
    EXPECT_EQ(small, "\xc3\xa9\xc3\xa9...");
}

// Splitting takes the last step as the name and the rest as the path; with escaping a doubled dot
// is part of a name, and without it the last single dot splits, leaving "G.A." with its trailing
// dot.
TEST(FeatureName, SplitAndJoin) {
    struct Case {
        const char* full;
        bool escaped;
        const char* name;
        const char* path;
    } cases[] = {
        {"G.A..B", true, "A.B", "G"},
        {"G.A..B", false, "B", "G.A."},
        {"G.H.A", true, "A", "G.H"},
        {"Plain", true, "Plain", ""},
        {"A...B", true, "B", "A."},
    };
    for (const Case& c : cases) {
        std::string name, path;
        // In "A...B" a run of three dots ends in the separator, so the name is "B" and the path is
        // "A.".
        ASSERT_EQ(feature_splitNameAndPath(name, path, c.full, c.escaped), PQLIB_SUCCESS) << c.full;
        EXPECT_EQ(name, c.name) << c.full;
        EXPECT_EQ(path, c.path) << c.full;
    }
    std::string name, path;
    // An empty or null full name is an error, not an empty name.
    EXPECT_EQ(feature_splitNameAndPath(name, path, "", true), PQLIB_ERROR);
    EXPECT_EQ(feature_splitNameAndPath(name, path, nullptr, true), PQLIB_ERROR);

    std::string out;
    // Joining escapes the name's dot and puts one separator between path and name.
    feature_buildNameAndPath(out, "A.B", "G", true);
    EXPECT_EQ(out, "G.A..B");
    // Without escaping, a path that already ends in a dot gets no second one: "G." and "A" give
    // "G.A".
    feature_buildNameAndPath(out, "A", "G.", false);
    EXPECT_EQ(out, "G.A");
    // An empty path gives the name alone, with no leading separator.
    feature_buildNameAndPath(out, "A", "", true);
    EXPECT_EQ(out, "A");
}

TEST(FeatureName, FindByFullNameAndTable) {
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t1 = forest.table("Roads");
    PQLIB_SYMBOLOGYFEATURE* g = add(t1, "Edges", true);
    PQLIB_SYMBOLOGYFEATURE* ab = add(g, "Kerb.Line");
    PQLIB_SYMBOLOGYFEATURE* t2 = forest.table("Suggested_Features");
    PQLIB_SYMBOLOGYFEATURE* other = add(add(t2, "Edges", true), "Kerb.Line");
    forest.number();
    // With the table flag the first step must name a table: path steps compare without case and
    // the leaf name compares exactly, as the next two lines show.
    EXPECT_EQ(feature_getByFullName(forest.head, "Roads.Edges.Kerb..Line", true, true), ab);
    EXPECT_EQ(feature_getByFullName(forest.head, "roads.EDGES.Kerb..Line", true, true), ab);  // path: case ignored
    EXPECT_EQ(feature_getByFullName(forest.head, "Roads.Edges.kerb..line", true, true), nullptr);  // leaf: exact
    EXPECT_EQ(feature_getByFullName(forest.head, "Suggested_Features.Edges.Kerb..Line", true, true), other);
    // Without the table flag the path may sit under any table, and the Roads match is returned
    // because it comes first in pre-order.
    EXPECT_EQ(feature_getByFullName(forest.head, "Edges.Kerb..Line", false, true), ab);  // the first in pre-order
    EXPECT_EQ(feature_getByFullName(forest.head, "Nothing", false, true), nullptr);

    auto rejectAll = [](const PQLIB_SYMBOLOGYFEATURE*, const PQLIB_SYMBOLOGY*, void*) { return false; };
    auto onlyOther = [](const PQLIB_SYMBOLOGYFEATURE* f, const PQLIB_SYMBOLOGY*, void* ctx) { return f == ctx; };
    // The predicate sees each feature whose full name matches, along with the given symbology and
    // context; rejecting every one gives null even though two features match the name.
    EXPECT_EQ(feature_getByFullNameMatchingSym(forest.head, "Edges.Kerb..Line", false, true, &ab->symbology.sample,
                                               rejectAll, nullptr),
              nullptr);
    // Accepting only the second table's feature skips the first match, so the lookup goes on to
    // later candidates instead of stopping at the first name match.
    EXPECT_EQ(feature_getByFullNameMatchingSym(forest.head, "Edges.Kerb..Line", false, true, &ab->symbology.sample,
                                               onlyOther, other),
              other);

    // The search starts from a leaf and still finds a table; unlike path steps here, table names
    // compare with case.
    EXPECT_EQ(featureTable_findByTableName(ab, "Suggested_Features", false), t2);
    EXPECT_EQ(featureTable_findByTableName(ab, "suggested_features", false), nullptr);
    EXPECT_EQ(featureTable_findByTableName(t2, "Roads", true), nullptr);  // from here on only
    // In this forest the feature returned is t2, the table named Suggested_Features.
    EXPECT_EQ(featureTable_getSuggestionTable(forest.head), t2);
}
