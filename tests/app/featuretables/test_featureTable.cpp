// Tables: roots, emptiness, sorting by every key, hiding and dropdowns, and the table
// information list with its checksum and strings.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/featuretables/featureFlags.h"
#include "app/featuretables/featureFunc.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "featureTestTree.h"
#include "pqlib/pqStatus.h"

using namespace feattest;

TEST(FeatureTable, RootsAndEmptiness) {
    PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList("Roads");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->symbology.name, "Roads");
    // The root's flags and id are pinned to exact values, so any change to what a new root carries
    // by default shows up here first.
    EXPECT_EQ(root->flags, 24u);
    EXPECT_EQ(root->id, 0u);
    EXPECT_TRUE(featureTable_isEmpty(root));
    // A single child is enough to make the table count as non-empty.
    add(root, "A");
    EXPECT_FALSE(featureTable_isEmpty(root));
    // With true, flush drops the children but keeps the root record itself, so its name survives
    // and the same pointer can be reused.
    ASSERT_EQ(featureTable_flush(&root, true), PQLIB_SUCCESS);
    EXPECT_STREQ(root->symbology.name, "Roads");
    EXPECT_TRUE(featureTable_isEmpty(root));
    // initList works on a root that already exists and replaces its name in place.
    ASSERT_EQ(featureTable_initList(&root, "Other"), PQLIB_SUCCESS);
    EXPECT_STREQ(root->symbology.name, "Other");
    // With false, flush releases the root as well and writes null back through the pointer it was
    // given.
    ASSERT_EQ(featureTable_flush(&root, false), PQLIB_SUCCESS);
    EXPECT_EQ(root, nullptr);
    // Without a name no root is built at all.
    EXPECT_EQ(featureTable_createList(nullptr), nullptr);
}

namespace {

// A table of features named after the entries ("-" is a separator); field picks the member
// the names go to.
PQLIB_SYMBOLOGYFEATURE* chainOf(Forest& forest, const std::vector<const char*>& entries, int key) {
    // Every entry becomes a child of the one table T in vector order, so the vector is the
    // unsorted order that the sort starts from.
    PQLIB_SYMBOLOGYFEATURE* t = forest.table("T");
    for (const char* e : entries) {
        // Only the exact one-character string "-" makes a separator; every other entry is a linear
        // feature.
        bool separator = std::string(e) == "-";
        // add puts e in as the name, as a non-group with no flags, so a name sort needs nothing
        // more from the helper.
        PQLIB_SYMBOLOGYFEATURE* f = add(t, e, false, 0, separator ? FEATURE_TYPE_SEPARATOR : FEATURE_TYPE_LINEAR);
        // The sort key decides which member carries the entry, so a level or description sort
        // really reads that member and not the name.
        if (key == FEATURE_SORT_LEVEL) pqString_setField(f->symbology.sample.levelName, e);
        if (key == FEATURE_SORT_DESCRIPTION) pqString_setField(f->symbology.description, e);
        // For a type sort the digit is turned into a number, so "3" gives featureType 3;
        // separators keep the type set by add.
        if (key == FEATURE_SORT_TYPE && !separator) f->symbology.featureType = e[0] - '0';
    }
    return t;
}

}  // namespace

TEST(FeatureTable, SortingByKey) {
    // A null expected order means the result is not checked. The structure checks below still run
    // for that case.
    struct Case {
        int key;
        std::vector<const char*> entries;
        const char* expected;
    } cases[] = {
        {FEATURE_SORT_NAME, {"9", "10", "2"}, "T(2 9 10)"},
        {FEATURE_SORT_NAME, {"ABD", "abc", "Abb"}, "T(Abb abc ABD)"},
        {FEATURE_SORT_NAME, {"c", "a", "-", "b", "a"}, "T(a c - a b)"},  // separators keep their place
        {FEATURE_SORT_LEVEL, {"10", "9", "b", "B"}, "T(9 10 B b)"},       // numbers by value, text by bytes
        {FEATURE_SORT_DESCRIPTION, {"b", "A", "c"}, "T(A b c)"},
        {FEATURE_SORT_TYPE, {"3", "0", "1"}, "T(0 1 3)"},
        {2, {"b", "a"}, "T(b a)"},                                        // unknown key: unchanged
        {FEATURE_SORT_LEVEL, {"20", "100", "1x", "3"}, nullptr},          // no consistent order: ends
    };
    for (const Case& c : cases) {
        Forest forest;
        PQLIB_SYMBOLOGYFEATURE* t = chainOf(forest, c.entries, c.key);
        // The first-child pointer is passed by address because sorting can change which sibling
        // comes first. In the first case "9" starts the chain and "2" ends up in front.
        ASSERT_EQ(featureTable_sortSiblings(&t->firstChild, c.key), PQLIB_SUCCESS);
        if (c.expected) {
            // The streamed key names the failing case, since several cases share a key.
            EXPECT_EQ(shape(forest.head), c.expected) << c.key;
        }
        // Runs for every case, the unordered one included, so a sort that gives up part way must
        // still leave parent and sibling links coherent.
        EXPECT_TRUE(linksConsistent(forest.head));
        // The size counts every node reached from the head except the head itself, so table T plus
        // n children gives n. Sorting must neither lose nor duplicate a sibling.
        EXPECT_EQ(featureTable_getListSize(forest.head), c.entries.size());
    }
}

// In selected-only mode, "a" is a selected group, so its children z and y are sorted too. The
// unselected group "e" keeps q before p until the full sort.
TEST(FeatureTable, SortingSelectedInGroups) {
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t = forest.table("T");
    add(t, "d", false, FEATURE_FLAG_SELECTED);
    add(t, "c");
    add(t, "b", false, FEATURE_FLAG_SELECTED);
    PQLIB_SYMBOLOGYFEATURE* g = add(t, "a", true, FEATURE_FLAG_SELECTED);  // a selected group: all inside count
    add(g, "z");
    add(g, "y");
    PQLIB_SYMBOLOGYFEATURE* h = add(t, "e", true);
    add(h, "q");
    add(h, "p");
    // Passing false limits the sort to selected entries. Besides the b/a swap, only the selected
    // group's children are reordered: z,y becomes y,z.
    ASSERT_EQ(featureTable_sortListInGroups(&t->firstChild, FEATURE_SORT_NAME, false), PQLIB_SUCCESS);
    // Only adjacent selected pairs are compared: d and c stay, b and a swap.
    EXPECT_EQ(shape(forest.head), "T(d c a(y z) b e(q p))");
    // Passing true sorts every sibling regardless of selection and recurses into every group. This
    // is why e(q p) now becomes e(p q).
    ASSERT_EQ(featureTable_sortListInGroups(&t->firstChild, FEATURE_SORT_NAME, true), PQLIB_SUCCESS);
    EXPECT_EQ(shape(forest.head), "T(a(y z) b c d e(p q))");
}

TEST(FeatureTable, HidingAndDropdowns) {
    struct Case {
        // Each case sets the same flags on a group and its one child, hides or shows with
        // recursion, and expects both to end with the same flags.
        uint32_t before;
        bool hide;
        int mode;
        uint32_t after;
    } cases[] = {
        {FEATURE_FLAG_HIDDENINSHORTMENU, true, FEATURE_HIDE_USER, FEATURE_FLAG_HIDDENBYUSER},
        {FEATURE_FLAG_HIDDENINDRAFT, true, FEATURE_HIDE_USER, FEATURE_FLAG_HIDDENBYUSER},
        {FEATURE_FLAG_HIDDENBYUSER, true, FEATURE_HIDE_SHORTMENU, FEATURE_FLAG_HIDDENINSHORTMENU},
        {FEATURE_FLAG_HIDDEN_ANY | FEATURE_FLAG_SELECTED, false, 0, FEATURE_FLAG_SELECTED},
        {0, true, FEATURE_HIDE_DRAFT, FEATURE_FLAG_HIDDENINDRAFT},
    };
    for (const Case& c : cases) {
        Forest forest;
        PQLIB_SYMBOLOGYFEATURE* g = add(forest.table("T"), "G", true, c.before);
        PQLIB_SYMBOLOGYFEATURE* child = add(g, "A", false, c.before);
        ASSERT_EQ(featureTable_setHidden(g, c.hide, c.mode, true), PQLIB_SUCCESS);
        // The group bit is masked out because g was created as a group, while the child's flags
        // are compared whole.
        EXPECT_EQ(g->flags & ~FEATURE_FLAG_GROUP, c.after);
        EXPECT_EQ(child->flags, c.after);
        // Flips the group back without recursion; only the group's own flags may change.
        ASSERT_EQ(featureTable_setHidden(g, !c.hide, c.mode, false), PQLIB_SUCCESS);
        EXPECT_EQ(child->flags, c.after);  // without recurse the child keeps its flags
    }
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* g = add(forest.table("T"), "G", true);
    // A mode value outside the ones used above is refused with an error.
    EXPECT_EQ(featureTable_setHidden(g, true, 3, false), PQLIB_ERROR);
    featureTable_setDropdown(g, true, false);
    EXPECT_TRUE(feature_isDropdown(g));
    PQLIB_SYMBOLOGYFEATURE* plain = add(g, "A");
    PQLIB_SYMBOLOGYFEATURE* sep = add(g, "", false, 0, FEATURE_TYPE_SEPARATOR);
    PQLIB_SYMBOLOGYFEATURE* excluded = add(g, "B", false, FEATURE_FLAG_EXCLUDEDFROMDROPDOWN);
    PQLIB_SYMBOLOGYFEATURE* shortHidden = add(g, "C", false, FEATURE_FLAG_HIDDENINSHORTMENU);
    // A plain feature, and one hidden only in the short menu, still show in a dropdown. A
    // separator or an explicitly excluded feature does not.
    EXPECT_TRUE(featureFlags_isListedInDropdown(plain));
    EXPECT_FALSE(featureFlags_isListedInDropdown(sep));
    EXPECT_FALSE(featureFlags_isListedInDropdown(excluded));
    EXPECT_TRUE(featureFlags_isListedInDropdown(shortHidden));
    // The second argument decides whether the short-menu flag also counts as hidden in draft. With
    // false the feature shows, with true it does not.
    EXPECT_TRUE(featureFlags_isShownInDraft(shortHidden, false));
    EXPECT_FALSE(featureFlags_isShownInDraft(shortHidden, true));
    featureTable_setDropdown(g, false, true);
    EXPECT_FALSE(feature_isDropdown(g));

    // plain is now hidden by the user, so the checks below see only that flag on it.
    featureTable_setHidden(plain, true, FEATURE_HIDE_USER, false);
    uint32_t rights = 0x1;
    uint32_t seeing = 0x3;
    // The result depends on the mask passed: a null mask and 0x1 leave the user-hidden feature
    // hidden, while 0x3 lifts it.
    EXPECT_TRUE(featureFunc_isFeatureHiddenByUser(plain, nullptr, false));
    EXPECT_TRUE(featureFunc_isFeatureHiddenByUser(plain, &rights, false));
    EXPECT_FALSE(featureFunc_isFeatureHiddenByUser(plain, &seeing, false));
    // With the third argument true the feature is not reported as hidden, even with no mask.
    EXPECT_FALSE(featureFunc_isFeatureHiddenByUser(plain, nullptr, true));
    // excluded carries no user-hidden flag, so it is not reported as hidden.
    EXPECT_FALSE(featureFunc_isFeatureHiddenByUser(excluded, nullptr, false));
}

TEST(FeatureTable, ChecksumIsTheDigestOfTheRecordCount) {
    // Brandings stored in design files tie a file to a table by this digest, so its value is
    // pinned: unchained calls leave the digest of the last input, the 4 bytes of recordCount.
    FEATURETABLE_INFO info{};
    std::strcpy(info.tableName, "Roads");
    std::strcpy(info.description, "Road features");
    std::strcpy(info.created, "2024-01-02 10:00 by ann.");
    std::strcpy(info.modified, "2024-02-03 11:00 by bob.");
    std::strcpy(info.dictVersion, "3.7");
    // Only recordCount differs between the two digests; the text fields stay the same.
    info.recordCount = 3;
    // The digest is PQMATH_SHA1_WORDS words long, and its text form is 40 hex characters, two per
    // byte of a 160-bit SHA-1 result.
    uint32_t digest[PQMATH_SHA1_WORDS];
    ASSERT_EQ(featureTable_getChecksum(digest, &info), PQLIB_SUCCESS);
    EXPECT_EQ(featureTableInfo_checksumText(digest), "8e146c3c4e33449f95a49679795f74f7ae19ecc1");
    info.recordCount = 12345;
    featureTable_getChecksum(digest, &info);
    EXPECT_EQ(featureTableInfo_checksumText(digest), "aa6a99d9947d05f321cfa978559055fac19bb40a");

    std::vector<std::string> names, versions, modified, sums;
    // For a single info, getStrings yields one entry in each of four parallel vectors. The sum is
    // the checksum text of the current record count, so it equals the second digest above.
    ASSERT_EQ(featureTableInfo_getStrings(names, versions, modified, sums, &info), PQLIB_SUCCESS);
    EXPECT_EQ(names, std::vector<std::string>{"Roads"});
    EXPECT_EQ(versions, std::vector<std::string>{"3.7"});
    EXPECT_EQ(modified, std::vector<std::string>{"2024-02-03 11:00 by bob."});
    EXPECT_EQ(sums, std::vector<std::string>{"aa6a99d9947d05f321cfa978559055fac19bb40a"});
}

TEST(FeatureTable, InformationListAndModifiedFlags) {
    PQLIB_LINKEDLISTNODE* list = featureTableInfo_createList();
    for (const char* n : {"Roads", "Water"}) {
        FEATURETABLE_INFO info{};
        std::strcpy(info.tableName, n);
        std::strcpy(info.dictVersion, "1.0");
        // Each info is added as its own entry, so both names appear in the list in insertion
        // order.
        ASSERT_EQ(featureTableInfo_add(list, &info), PQLIB_SUCCESS);
    }
    FEATURETABLE_INFO unnamed{};
    // An info with no table name is refused, and the list keeps its two entries.
    EXPECT_EQ(featureTableInfo_add(list, &unnamed), PQLIB_ERROR);
    std::string names;
    // Names are joined with a bare comma and no space, in list order.
    featureTableInfo_buildNamesFromList(names, list);
    EXPECT_EQ(names, "Roads,Water");
    // Entries start with their modified flag clear.
    EXPECT_FALSE(featureTable_areAnyModified(list));

    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* water = forest.table("Water");
    // deep sits two levels below the Water root, inside group G. The call still reaches the entry
    // named after the table at the top of the chain.
    PQLIB_SYMBOLOGYFEATURE* deep = add(add(water, "G", true), "A");
    ASSERT_EQ(featureTable_setModifiedByFeature(list, deep, true), PQLIB_SUCCESS);
    EXPECT_TRUE(featureTableInfo_findByName(list, "Water")->modifiedFlag);
    EXPECT_FALSE(featureTableInfo_findByName(list, "Roads")->modifiedFlag);
    EXPECT_TRUE(featureTable_areAnyModified(list));
    // Clears the flag on every entry at once.
    featureTable_setModifiedAllTables(list, false);
    EXPECT_FALSE(featureTable_areAnyModified(list));
    PQLIB_SYMBOLOGYFEATURE* unknown = forest.table("Unknown");
    // A table with no matching info entry is an error, not a silent no-op.
    EXPECT_EQ(featureTable_setModifiedByFeature(list, unknown, true), PQLIB_ERROR);

    std::vector<std::string> n, v, m, c;
    // Gives one string per list entry in list order; c holds the two checksum texts.
    featureTableInfo_buildTableStringsFromList(n, v, m, c, list);
    EXPECT_EQ(n, (std::vector<std::string>{"Roads", "Water"}));
    EXPECT_EQ(c.size(), 2u);
    pqList_destroy(&list);

    std::string abbrev;
    // Names are joined with comma and space. With a limit of 100 all three fit.
    featureTable_getAbbrevNameList(abbrev, {"Roads", "Water", "Rail"}, 100);
    EXPECT_EQ(abbrev, "Roads, Water, Rail");
    // At 15 the full text would be 18 characters, so Rail is dropped and "..." appended, giving
    // "Roads, Water..." of exactly 15 characters.
    featureTable_getAbbrevNameList(abbrev, {"Roads", "Water", "Rail"}, 15);
    EXPECT_EQ(abbrev, "Roads, Water...");
}
