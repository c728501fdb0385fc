// Finding the feature of an element in table order, ranking features in the three list forms,
// and finding duplicate features in a table.
#include <gtest/gtest.h>

#include "app/conform/featureMatch.h"
#include "app/conform/pqSymbMatch.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/log/mainMode.h"
#include "host/hostUi.h"
#include "matchFixture.h"
#include "pqlib/pqStatus.h"

using namespace matchtest;

namespace {

// A table root with features built from linearFeature(); each feature is adjusted by the caller.
struct Table {
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    Table() {
        root = featureTree_allocate();
        root->flags = FEATURE_FLAGS_TABLEROOT;
        set(root->symbology.name, "Roads");
    }
    ~Table() { featureTable_destroyList(&root); }
    PQLIB_SYMBOLOGYFEATURE* add(const char* name, PQLIB_SYMBOLOGYFEATURE* parent = nullptr, bool group = false) {
        PQLIB_SYMBOLOGYFEATURE* f = featureTree_allocate();
        auto proto = linearFeature();
        f->symbology = *proto;
        set(f->symbology.name, name);
        if (group) f->flags = FEATURE_FLAG_GROUP;
        feature_pasteChainByFeature(root, f, parent ? parent : root, FEATURE_PASTE_INTO_END, true);
        return f;
    }
};

std::string nameOf(const PQLIB_SYMBOLOGYFEATURE* f) { return f ? f->symbology.name : "(none)"; }

PQLIB_SYMBOLOGYFEATURE* find(Table& t, const PQLIB_SYMBOLOGY& e) {
    return pqSymb_findMatchingFeatureExt(t.root, &e, false, false, 1, 0, 0, nullptr, nullptr);
}

class FeatureMatch : public ::testing::Test {
protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override {
        resetSettings();
        hostUi_reset();
        mainMode_setGraphics(false);
    }
};

}  // namespace

TEST_F(FeatureMatch, FirstFeatureInDepthFirstOrderWins) {
    Table t;
    PQLIB_SYMBOLOGYFEATURE* group = t.add("Edges", nullptr, true);
    PQLIB_SYMBOLOGYFEATURE* general = t.add("General", group);
    PQLIB_SYMBOLOGYFEATURE* specific = t.add("Specific");
    // The later feature is more specific (it also checks the class), and still loses.
    specific->symbology.match.matchClass = 1;
    PQLIB_SYMBOLOGYFEATURE* kerb = t.add("Kerb");
    set(kerb->symbology.sample.levelName, "KERB");

    auto e = line();
    EXPECT_EQ(nameOf(find(t, *e)), "General");
    // Without the first one the next in order is found (criteria edited in place are told to
    // the trees, as every editor does, so the search index sees them).
    general->symbology.featureType = FEATURE_TYPE_SEPARATOR;
    featureTree_noteChanged();
    EXPECT_EQ(nameOf(find(t, *e)), "Specific");
    general->symbology.featureType = FEATURE_TYPE_UNKNOWN;
    featureTree_noteChanged();
    EXPECT_EQ(nameOf(find(t, *e)), "Specific");
    set(e->levelName, "KERB");
    EXPECT_EQ(nameOf(find(t, *e)), "Kerb");
    set(e->levelName, "NOWHERE");
    EXPECT_EQ(find(t, *e), nullptr);
    // A group never matches, even with matching criteria of its own.
    EXPECT_FALSE(feature_matchBySymbology(group, line().get(), false, false, 1, 0, 0, nullptr, nullptr));

    // The twin reports what differs.
    std::string differences;
    PQLIB_MATCHFLAGS flags{};
    EXPECT_FALSE(featureMatch_matchBySymbologyExt(kerb, e.get(), false, false, 1, 0, 0, nullptr, &differences, &flags,
                                             false, nullptr));
    EXPECT_EQ(differences, "level (KERB)");
    EXPECT_EQ(flags.matchLevel, 1);
}

TEST_F(FeatureMatch, DrawingScaleAppliesOnlyWhenAsked) {
    Table t;
    PQLIB_SYMBOLOGYFEATURE* text = t.add("Label");
    text->symbology.featureType = FEATURE_TYPE_TEXT;
    text->symbology.match.elementTypeMask[17] = 1;
    text->symbology.match.matchTextHeight = 1;
    text->symbology.sample.textHeight = 2.5;
    auto e = line();
    e->elementType = 17;
    e->textHeight = 125;
    EXPECT_EQ(pqSymb_findMatchingFeatureExt(t.root, e.get(), false, true, 50, 0, 0, nullptr, nullptr), text);
    EXPECT_EQ(pqSymb_findMatchingFeatureExt(t.root, e.get(), false, false, 50, 0, 0, nullptr, nullptr), nullptr);
}

TEST_F(FeatureMatch, RankingForms) {
    Table t;
    t.add("Exact");
    PQLIB_SYMBOLOGYFEATURE* kerb = t.add("Kerb");
    set(kerb->symbology.sample.levelName, "KERB");
    kerb->symbology.sample.weight = 4;
    PQLIB_SYMBOLOGYFEATURE* label = t.add("Label");
    label->symbology.featureType = FEATURE_TYPE_TEXT;  // not compatible with a line
    auto e = line();

    struct Case {
        int form;
        const char* exact;
        const char* kerb;
    } cases[] = {
        // Level, colour, weight, style and the line-style scale: 5 units.
        {FEATUREMATCH_RANK_MATCHED, "05", "03"},
        {FEATUREMATCH_RANK_PERCENT, "100%", "60%"},
        // Kerb: 25 (level) + 100 + 93 (weight 2 against 4) + 100 + 100 over 5 units.
        {FEATUREMATCH_RANK_SCORE, "100%", " 83%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        auto ranks = featureMatch_rank(t.root, e.get(), c.form, nullptr);
        ASSERT_EQ(ranks.size(), 2u);
        EXPECT_EQ(nameOf(ranks[0].feature), "Exact");
        EXPECT_EQ(ranks[0].text, c.exact);
        EXPECT_EQ(nameOf(ranks[1].feature), "Kerb");
        EXPECT_EQ(ranks[1].text, c.kerb);
    }
    EXPECT_EQ(featureMatch_formatScore(PQLIB_MATCHSCORE{0, 0, 0}, FEATUREMATCH_RANK_SCORE), "  0%");
    // A difference whose partial score is 100 (a colour of the same red, green and blue, say)
    // leaves the mean at 100 points: a candidate that differs is not shown as 100%.
    const PQLIB_MATCHSCORE nearly{2, 1, 300};
    EXPECT_EQ(featureMatch_formatScore(nearly, FEATUREMATCH_RANK_SCORE), " 99%");
    EXPECT_EQ(featureMatch_rankValue(nearly, FEATUREMATCH_RANK_SCORE), 99);
    EXPECT_EQ(featureMatch_formatScore(PQLIB_MATCHSCORE{300, 0, 300 * 100}, FEATUREMATCH_RANK_SCORE), "100%");
}

TEST_F(FeatureMatch, Duplicates) {
    Table t;
    PQLIB_SYMBOLOGYFEATURE* a = t.add("Edge");
    PQLIB_SYMBOLOGYFEATURE* sameName = t.add("Edge");  // same name and symbology: flagged silently
    sameName->symbology.match.matchClass = 1;
    PQLIB_SYMBOLOGYFEATURE* sameSymbology = t.add("Other Edge");
    PQLIB_SYMBOLOGYFEATURE* different = t.add("Kerb");
    set(different->symbology.sample.levelName, "KERB");
    // A second table after the first, holding the same feature: another table is no duplicate.
    PQLIB_SYMBOLOGYFEATURE* root2 = featureTree_allocate();
    root2->flags = FEATURE_FLAGS_TABLEROOT;
    set(root2->symbology.name, "Rail");
    ASSERT_EQ(feature_pasteChainByFeature(t.root, root2, nullptr, 0, true), PQLIB_SUCCESS);
    PQLIB_SYMBOLOGYFEATURE* elsewhere = t.add("Edge", root2);

    kltest::TempDir dir;
    std::string answers = dir.file("answers.txt");
    kltest::writeFile(answers, "featureMatch.duplicateSymbology => Yes\n");
    std::string err;
    ASSERT_EQ(hostUi_loadAnswers(answers, &err), HOST_SUCCESS) << err;
    hostUi_setResponder(HostUiResponder::Scripted);
    mainMode_setGraphics(true);

    EXPECT_EQ(featureMatch_findDuplicates(t.root), 2);
    EXPECT_FALSE(a->flags & FEATURE_FLAG_FLAGGED);
    EXPECT_TRUE(sameName->flags & FEATURE_FLAG_FLAGGED);
    EXPECT_TRUE(sameSymbology->flags & FEATURE_FLAG_FLAGGED);
    EXPECT_FALSE(different->flags & FEATURE_FLAG_FLAGGED);
    EXPECT_FALSE(elsewhere->flags & FEATURE_FLAG_FLAGGED);
    ASSERT_FALSE(hostUi_history().empty());
    EXPECT_EQ(hostUi_history().back().text,
              "Feature:\n'Other Edge'\nmatches the symbology of feature:\n'Edge'.\n\nDo you wish to remove feature:\n "
              "'Other Edge' ?");
}
