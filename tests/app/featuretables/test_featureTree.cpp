// Feature trees: pasting in every mode, detaching, walking, numbering, lookups by id, moving
// (one step and as a selection), copying, pasting copies and deleting.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/featuretables/featureEdit.h"
#include "app/featuretables/featureFlags.h"
#include "app/featuretables/featureFunc.h"
#include "app/featuretables/featureList.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "featureTestTree.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

using namespace feattest;

TEST(FeatureTree, SizeAndIdsOverTheForest) {
    // A null head gives the FEATURE_ID_NONE sentinel rather than 0.
    EXPECT_EQ(featureTable_getListSize(nullptr), FEATURE_ID_NONE);
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t1 = forest.table("T1");
    EXPECT_EQ(featureTable_getListSize(t1), 0u);
    PQLIB_SYMBOLOGYFEATURE* g = add(t1, "G", true);
    add(g, "A");
    add(t1, "B");
    PQLIB_SYMBOLOGYFEATURE* t2 = forest.table("T2");
    add(t2, "C");
    forest.number();
    // Ids run in pre-order across the whole forest and carry on into the second table (T2 is 4).
    // The second number matches the parent's id: A=2/1 sits under G=1, and tables show 0.
    EXPECT_EQ(ids(forest.head), "T1=0/0 G=1/0 A=2/1 B=3/0 T2=4/0 C=5/4");
    // Six nodes minus the head give 5.
    EXPECT_EQ(featureTable_getListSize(forest.head), 5u);
    EXPECT_EQ(feature_getById(forest.head, 5)->symbology.name, std::string("C"));
    // Neither the sentinel id nor an id one past the last numbered node finds a feature.
    EXPECT_EQ(feature_getById(forest.head, FEATURE_ID_NONE), nullptr);
    EXPECT_EQ(feature_getById(forest.head, 6), nullptr);
    // The last child of the forest is C, the final child of the last table.
    EXPECT_EQ(feature_getLastChild(forest.head)->symbology.name, std::string("C"));
    // Starting from A (id 2), the climb passes G and stops at the table root T1.
    EXPECT_EQ(feature_getTopParent(feature_getById(forest.head, 2)), t1);
}

TEST(FeatureTree, PasteModes) {
    struct Case {
        const char* target;
        int mode;
        const char* expected;
    } cases[] = {
        {"G", 12, "T(G(A B X) C)"},  // into a group at its end
        {"G", 9, "T(G(X A B) C)"},   // into a group at its start
        {"G", 3, "T(X G(A B) C)"},   // before the group as its sibling
        {"G", 2, "T(G(A B) X C)"},   // after the group as its sibling
        {"B", 12, "T(G(A B X) C)"},  // after a feature
        {"A", 9, "T(G(X A B) C)"},   // before a first feature: becomes the first child
        {"C", 3, "T(G(A B) X C)"},
        {nullptr, 12, "T(G(A B) C) X"},  // no target: after the last top-level sibling
    };
    for (const Case& c : cases) {
        Forest forest;
        PQLIB_SYMBOLOGYFEATURE* t = forest.table("T");
        PQLIB_SYMBOLOGYFEATURE* g = add(t, "G", true);
        add(g, "A");
        add(g, "B");
        add(t, "C");
        forest.number();
        // X starts detached and unnamed; it gets only a name before being pasted.
        PQLIB_SYMBOLOGYFEATURE* x = featureTree_allocate();
        pqString_setField(x->symbology.name, "X");
        // Full names are dotted paths, so A and B, which live inside G, are found on the second
        // try as "G.A" and "G.B".
        PQLIB_SYMBOLOGYFEATURE* target = c.target ? feature_getByFullName(forest.head, c.target, false, false) : nullptr;
        if (c.target && !target) target = feature_getByFullName(forest.head, (std::string("G.") + c.target).c_str(), false, false);
        ASSERT_EQ(feature_pasteChainByFeature(forest.head, x, target, c.mode, true), PQLIB_SUCCESS);
        EXPECT_EQ(shape(forest.head), c.expected) << (c.target ? c.target : "none") << " " << c.mode;
        // Every mode must leave coherent links, including the top-level case where X becomes a
        // sibling of the table root.
        EXPECT_TRUE(linksConsistent(forest.head));
        // Six nodes minus the head: the paste adds exactly one feature.
        EXPECT_EQ(featureTable_getListSize(forest.head), 5u);
    }
}

TEST(FeatureTree, PasteRefusesCyclesAndDetachKeepsSubtree) {
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t = forest.table("T");
    PQLIB_SYMBOLOGYFEATURE* g = add(t, "G", true);
    PQLIB_SYMBOLOGYFEATURE* h = add(g, "H", true);
    add(h, "A");
    forest.number();
    // Detaching unlinks G from T but keeps G's own subtree hanging from it.
    ASSERT_EQ(feature_detachFeature(g), PQLIB_SUCCESS);
    EXPECT_EQ(t->firstChild, nullptr);
    EXPECT_EQ(shape(g), "G(H(A))");
    // H is inside G, so pasting G there would put G inside itself. The call refuses and G stays as
    // it was.
    EXPECT_EQ(feature_pasteChainByFeature(forest.head, g, h, 12, true), PQLIB_ERROR);  // into itself
    EXPECT_EQ(shape(g), "G(H(A))");
    EXPECT_EQ(feature_pasteChainByFeature(forest.head, g, t, 12, true), PQLIB_SUCCESS);
    EXPECT_EQ(shape(forest.head), "T(G(H(A)))");
    // Without a forest head the paste fails even with a valid target.
    EXPECT_EQ(feature_pasteChainByFeature(nullptr, g, t, 12, true), PQLIB_ERROR);
    // By id: a second feature after G (id 1).
    PQLIB_SYMBOLOGYFEATURE* b = featureTree_allocate();
    pqString_setField(b->symbology.name, "B");
    // G has id 1 and is T's only child, so B becomes T's second child. The ids read in pre-order
    // again with B at 4 and no forest.number call.
    ASSERT_EQ(feature_pasteChainById(forest.head, b, 1, FEATURE_PASTE_AFTER_SIBLING, true), PQLIB_SUCCESS);
    EXPECT_EQ(ids(forest.head), "T=0/0 G=1/0 H=2/1 A=3/2 B=4/0");
    // Opening every group above a feature.
    featureFunc_setFolderOpen(g, 0);
    featureFunc_setFolderOpen(h, 0);
    featureFunc_setAllParentFoldersOpen(h->firstChild, 1);
    EXPECT_TRUE(featureFunc_checkFlag(g, FEATURE_FLAG_FOLDEROPEN));
    EXPECT_TRUE(featureFunc_checkFlag(h, FEATURE_FLAG_FOLDEROPEN));
}

TEST(FeatureTree, WalksInPreOrderAndChildrenFirst) {
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t = forest.table("T");
    PQLIB_SYMBOLOGYFEATURE* g = add(t, "G", true, FEATURE_FLAG_FLAGGED);
    add(g, "A", false, FEATURE_FLAG_FLAGGED);
    add(g, "B");
    add(t, "C", false, FEATURE_FLAG_FLAGGED);
    forest.number();
    std::vector<std::string> seen;
    auto record = [](PQLIB_SYMBOLOGYFEATURE* f, void* arg) {
        static_cast<std::vector<std::string>*>(arg)->push_back(f->symbology.name);
        // Returning nonzero stops the walk, and the function returns the feature at which it
        // stopped.
        return std::string(f->symbology.name) == "B" ? 1 : 0;
    };
    PQLIB_SYMBOLOGYFEATURE* stop = featureTable_modifyFeatureList(forest.head, record, &seen);
    EXPECT_EQ(std::string(stop->symbology.name), "B");
    // The walk is pre-order and starts with the head itself. C is never visited because B stops
    // it.
    EXPECT_EQ(seen, (std::vector<std::string>{"T", "G", "A", "B"}));

    seen.clear();
    featureTable_modifyFeaturesByFlag(
        forest.head,
        [](PQLIB_SYMBOLOGYFEATURE* f, void* arg) {
            static_cast<std::vector<std::string>*>(arg)->push_back(f->symbology.name);
            return 0;
        },
        &seen, true, FEATURE_FLAG_FLAGGED);
    // Children first and only flagged features: A comes before its group G, and the unflagged T
    // and B are skipped.
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "G", "C"}));

    // Children first, the callback may free what it is given.
    featureTable_modifyFeaturesByFlag(
        t->firstChild,
        [](PQLIB_SYMBOLOGYFEATURE* f, void*) {
            // Detaching before freeing keeps the tree's links valid for the rest of the walk.
            // Freeing G also takes B, which was not flagged, as the shape below shows.
            feature_detachFeature(f);
            featureTree_free(f);
            return 0;
        },
        nullptr, true, FEATURE_FLAG_FLAGGED);
    EXPECT_EQ(shape(forest.head), "T");

    // The one-argument adapter.
    add(t, "D");
    // The adapter calls featureFunc_setSelected on each visited feature with 1 as its argument, so
    // D ends up selected.
    featureTable_modifyFeatureListV(forest.head, featureFunc_modifyProcessOneArg,
                                    static_cast<FeatureOneArgOperation>(featureFunc_setSelected), 1);
    EXPECT_TRUE(featureFunc_checkFlag(t->firstChild, FEATURE_FLAG_SELECTED));
}

TEST(FeatureTree, NewFeaturesAreNamed) {
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t = forest.table("T");
    // With no dialog, a group gets the default group name. Mode 12 puts it at the end of T, as in
    // the paste cases.
    PQLIB_SYMBOLOGYFEATURE* group = feature_addNewExt(forest.head, nullptr, t, 12, FEATURE_FLAG_GROUP);
    EXPECT_STREQ(group->symbology.name, "Untitled Group");
    PQLIB_SYMBOLOGYDIALOG named{};
    pqString_setField(named.name, "Kerbs");
    // A name in the dialog wins for a group even when AUTONAME is set.
    EXPECT_STREQ(feature_addNewExt(forest.head, &named, t, 12, FEATURE_FLAG_GROUP | FEATURE_FLAG_AUTONAME)->symbology.name,
                 "Kerbs");
    PQLIB_SYMBOLOGYDIALOG source{};
    source.featureType = FEATURE_TYPE_LINEAR;
    PQLIB_SYMBOLOGYFEATURE* plain = feature_addNewExt(forest.head, &source, t, 12, 0);
    // A feature with no name falls back to its type name.
    EXPECT_STREQ(plain->symbology.name, "Linear");
    pqString_setField(source.name, "Kept");
    EXPECT_STREQ(feature_addNewExt(forest.head, &source, t, 12, 0)->symbology.name, "Kept");
    pqString_setField(source.sample.levelName, "Road");
    source.match.matchLevel = 1;
    // AUTONAME with a level match builds the name from the type name plus the matched level, as
    // shown.
    EXPECT_STREQ(feature_addNewExt(forest.head, &source, t, 12, FEATURE_FLAG_AUTONAME)->symbology.name,
                 "Linear lv='Road'");
    // Without list and anchor the named record comes back unlinked.
    PQLIB_SYMBOLOGYFEATURE* loose = feature_addNewExt(nullptr, nullptr, nullptr, 12, 0);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->parent, nullptr);
    EXPECT_STREQ(loose->symbology.name, "Linear lv='Default' co=0 wt=0 lc='0'");
    featureTree_free(loose);
    // Parent id 99 does not exist, so nothing is created and null comes back.
    EXPECT_EQ(feature_addNew(forest.head, &source, 99, 0), nullptr);  // no such parent
}

namespace {

// T(A B C D) with the given names selected.
struct MoveTree {
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t;
    explicit MoveTree(const std::string& selected) {
        t = forest.table("T");
        for (const char* n : {"A", "B", "C", "D"})
            add(t, n, false, selected.find(n) != std::string::npos ? FEATURE_FLAG_SELECTED : 0);
        // Ids are assigned before any move, so each case starts from the same numbering.
        forest.number();
    }
    PQLIB_SYMBOLOGYFEATURE* get(const char* name) { return feature_getByFullName(forest.head, name, false, false); }
};

}  // namespace

TEST(FeatureTree, MoveOneStep) {
    struct Case {
        const char* feature;
        int direction;
        const char* selected;
        const char* expected;
    } cases[] = {
        {"C", FEATURE_MOVE_TOP, "", "T(C A B D)"},
        {"C", FEATURE_MOVE_UP, "", "T(A C B D)"},
        {"B", FEATURE_MOVE_DOWN, "", "T(A C B D)"},
        {"B", FEATURE_MOVE_BOTTOM, "", "T(A C D B)"},
        {"A", FEATURE_MOVE_UP, "", "T(A B C D)"},      // first moved up: nothing
        {"A", FEATURE_MOVE_TOP, "", "T(A B C D)"},     // already first
        {"D", FEATURE_MOVE_DOWN, "", "T(A B C D)"},    // last moved down: nothing
        {"D", FEATURE_MOVE_BOTTOM, "", "T(A B C D)"},
        {"A", FEATURE_MOVE_DOWN, "AB", "T(B C A D)"},  // skips the selected B
        {"A", FEATURE_MOVE_DOWN, "ABCD", "T(A B C D)"},  // nothing unselected follows
    };
    for (const Case& c : cases) {
        MoveTree tree(c.selected);
        PQLIB_SYMBOLOGYFEATURE* f = tree.get(c.feature);
        // The direction is passed by pointer, so a local copy is made for each case.
        int direction = c.direction;
        EXPECT_EQ(featureFunc_moveFeature(f, &direction), PQLIB_SUCCESS);
        EXPECT_EQ(shape(tree.forest.head), c.expected) << c.feature << " " << c.direction;
        EXPECT_TRUE(linksConsistent(tree.forest.head));
        // Whatever moves, the table root keeps id 0 and parent 0.
        EXPECT_EQ(ids(tree.forest.head).substr(0, 5), "T=0/0");
    }
    // A top-level node (a table root) has no parent and never moves.
    MoveTree tree("");
    int down = FEATURE_MOVE_DOWN;
    // The root has no parent, so the call succeeds without changing anything.
    EXPECT_EQ(featureFunc_moveFeature(tree.t, &down), PQLIB_SUCCESS);
    int bogus = 42;
    // A direction outside the four move codes is an error.
    EXPECT_EQ(featureFunc_moveFeature(tree.get("A"), &bogus), PQLIB_ERROR);
}

TEST(FeatureTree, MoveSelectionsKeepsTheBlockTogether) {
    struct Case {
        const char* selected;
        int direction;
        const char* expected;
    } cases[] = {
        {"BC", FEATURE_MOVE_DOWN, "T(A D B C)"},
        {"BC", FEATURE_MOVE_UP, "T(B C A D)"},
        {"BC", FEATURE_MOVE_TOP, "T(B C A D)"},
        {"BC", FEATURE_MOVE_BOTTOM, "T(A D B C)"},
        {"AC", FEATURE_MOVE_DOWN, "T(B A D C)"},
    };
    for (const Case& c : cases) {
        // Each case gets fresh features and a fresh info list, so selections and modified flags do
        // not leak between cases.
        MoveTree tree(c.selected);
        // The list holds an entry for T so the move can mark that table as modified.
        PQLIB_LINKEDLISTNODE* infos = featureTableInfo_createList();
        FEATURETABLE_INFO info{};
        std::strcpy(info.tableName, "T");
        featureTableInfo_add(infos, &info);
        // Selected features move as a block. In "AC" each selected feature steps past its next
        // unselected sibling: A past B, C past D, giving B A D C.
        ASSERT_EQ(feature_moveSelections(tree.forest.head, infos, c.direction), PQLIB_SUCCESS);
        EXPECT_EQ(shape(tree.forest.head), c.expected) << c.selected << " " << c.direction;
        EXPECT_TRUE(featureTable_areAnyModified(infos));
        // The moved features are selected again and nobody keeps specialOps.
        for (const char* n : {"A", "B", "C", "D"}) {
            PQLIB_SYMBOLOGYFEATURE* f = tree.get(n);
            EXPECT_EQ(featureFunc_checkFlag(f, FEATURE_FLAG_SELECTED), std::string(c.selected).find(n) != std::string::npos ? 1 : 0);
            EXPECT_EQ(featureFunc_checkFlag(f, FEATURE_FLAG_SPECIALOPS), 0);
        }
        pqList_destroy(&infos);
    }
}

TEST(FeatureTree, CopiesKeepShapeAndIds) {
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t = forest.table("T");
    add(t, "Z");
    PQLIB_SYMBOLOGYFEATURE* g = add(t, "G", true, FEATURE_FLAG_FLAGGED);
    PQLIB_SYMBOLOGYFEATURE* h = add(g, "H", true);
    add(h, "A");
    add(g, "B");
    forest.number();
    // The returned node carries G's name and holds the copy of G as its first child.
    PQLIB_SYMBOLOGYFEATURE* copy = feature_copyChain(g);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(shape(copy), "G(G(H(A) B))");
    // The copy keeps the source's ids: its ids string is the start of G's.
    EXPECT_EQ(ids(copy->firstChild), ids(g).substr(0, ids(copy->firstChild).size()));
    EXPECT_TRUE(linksConsistent(copy));
    featureTable_destroyList(&copy);

    // Copies Z and every sibling after it, renumbered from 0. Z, which had id 1 in the source,
    // becomes 0, and G's children point at G's new id 1.
    PQLIB_SYMBOLOGYFEATURE* chain = feature_copyChainWithSiblings(t->firstChild);
    EXPECT_EQ(shape(chain), "Z G(H(A) B)");
    EXPECT_EQ(ids(chain), "Z=0/0 G=1/0 H=2/1 A=3/2 B=4/1");
    featureTable_destroyList(&chain);

    // featureFunc_copyFeature rebuilds a subtree in pre-order by ids.
    Forest other;
    PQLIB_SYMBOLOGYFEATURE* t2 = other.table("T2");
    std::vector<PQLIB_SYMBOLOGYFEATURE*> order{g, h, h->firstChild, h->next};
    // The copy keeps G's id and goes under t2. Later copies find their parent copy by id, so they
    // must come in pre-order.
    PQLIB_SYMBOLOGYFEATURE* gCopy = featureFunc_copyFeature(g, t2);
    ASSERT_NE(gCopy, nullptr);
    EXPECT_EQ(gCopy->id, g->id);
    ASSERT_NE(featureFunc_copyFeature(h, t2), nullptr);
    ASSERT_NE(featureFunc_copyFeature(h->firstChild, t2), nullptr);
    // h->next is B, whose parent id is G's, so it lands under the G copy and not under H.
    ASSERT_NE(featureFunc_copyFeature(h->next, t2), nullptr);
    EXPECT_EQ(shape(other.head), "T2(G(H(A) B))");
}

TEST(FeatureTree, PasteCopiesAtTheTarget) {
    struct Case {
        int children;  // of the target group
        const char* expected;
    } cases[] = {
        {0, "T(X(P Q) G(P Q))"},         // the first copy becomes the target: order kept
        {1, "T(X(P Q) G(P C1 Q))"},      // one child: before it; then two: after the last
        {2, "T(X(P Q) G(C1 C2 P Q))"},
    };
    for (const Case& c : cases) {
        Forest forest;
        PQLIB_SYMBOLOGYFEATURE* t = forest.table("T");
        PQLIB_SYMBOLOGYFEATURE* x = add(t, "X", true);
        PQLIB_SYMBOLOGYFEATURE* p = add(x, "P", false, FEATURE_FLAG_FLAGGED);
        PQLIB_SYMBOLOGYFEATURE* q = add(x, "Q");
        PQLIB_SYMBOLOGYFEATURE* g = add(t, "G", true);
        if (c.children >= 1) add(g, "C1");
        if (c.children >= 2) add(g, "C2");
        forest.number();
        PQLIB_LINKEDLISTNODE* infos = featureTableInfo_createList();
        FEATURETABLE_INFO info{};
        std::strcpy(info.tableName, "T");
        featureTableInfo_add(infos, &info);
        // The target holds the destination group and the info list to mark as modified.
        FEATURE_PASTETARGET target{g, infos};
        ASSERT_EQ(featureFunc_pasteFeature(p, &target), PQLIB_SUCCESS);
        ASSERT_EQ(featureFunc_pasteFeature(q, &target), PQLIB_SUCCESS);
        EXPECT_EQ(shape(forest.head), c.expected) << c.children;
        // Pasting into a group opens it.
        EXPECT_TRUE(featureFunc_checkFlag(g, FEATURE_FLAG_FOLDEROPEN));
        EXPECT_TRUE(linksConsistent(forest.head));
        // The copies lose flagged; the source keeps it.
        EXPECT_TRUE(featureFunc_checkFlag(p, FEATURE_FLAG_FLAGGED));
        // G.P is the copy inside G; only the copy's flagged bit is cleared.
        EXPECT_FALSE(featureFunc_checkFlag(feature_getByFullName(forest.head, "G.P", false, false), FEATURE_FLAG_FLAGGED));
        EXPECT_TRUE(featureTable_areAnyModified(infos));
        pqList_destroy(&infos);
    }
}

TEST(FeatureTree, DeletingAsksBeforeANonEmptyGroup) {
    // Host UI history, responder and the prompt setting are global, so they are reset first and
    // again at the end for later tests.
    hostUi_reset();
    featureEdit_setPromptMultiDelete(true);
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t = forest.table("T");
    PQLIB_SYMBOLOGYFEATURE* g = add(t, "G", true);
    add(add(g, "H", true), "A");
    add(t, "B");
    forest.number();
    // Nobody answers: the default is Cancel and nothing is deleted.
    EXPECT_EQ(featureFunc_delete(g), PQLIB_ERROR);
    EXPECT_EQ(shape(forest.head), "T(G(H(A)) B)");
    ASSERT_FALSE(hostUi_history().empty());
    // The question is recorded in the history even though no one answered it.
    EXPECT_EQ(hostUi_history().back().title, "Kestraline Delete Operation");
    EXPECT_EQ(hostUi_history().back().text,
              "WARNING: Group:\n'G'\nis not empty. Do you wish to delete all features and sub-groups within this group?");

    kltest::TempDir dir;
    // The scripted answer is OK; "+toggle" also turns the multi-delete prompt off, which the check
    // after the delete shows.
    kltest::writeFile(dir.file("answers.txt"), "feature.deleteGroup => OK +toggle\n");
    std::string error;
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &error), HOST_SUCCESS) << error;
    hostUi_setResponder(HostUiResponder::Scripted);
    // The scripted responder reads the answers just loaded.
    EXPECT_EQ(featureFunc_delete(g), PQLIB_SUCCESS);
    EXPECT_EQ(shape(forest.head), "T(B)");
    EXPECT_FALSE(featureEdit_getPromptMultiDelete());
    hostUi_reset();
    featureEdit_setPromptMultiDelete(true);
}

TEST(FeatureTree, EveryNonEmptySubGroupAsksInItsTurn) {
    auto deleteQuestions = [] {
        int n = 0;
        // Counts only delete questions, so other boxes in the history do not affect the count.
        for (const auto& box : hostUi_history()) n += box.title == "Kestraline Delete Operation";
        return n;
    };
    kltest::TempDir dir;
    std::string error;
    for (const char* answer : {"OK", "Cancel"}) {
        SCOPED_TRACE(answer);
        hostUi_reset();
        featureEdit_setPromptMultiDelete(true);
        Forest forest;
        PQLIB_SYMBOLOGYFEATURE* t = forest.table("T");
        PQLIB_SYMBOLOGYFEATURE* g = add(t, "G", true);
        add(g, "A");
        add(add(g, "H", true), "C");
        add(t, "B");
        forest.number();
        // The group itself is agreed to; its sub-group H gets the answer under test.
        kltest::writeFile(dir.file("answers.txt"), std::string("feature.deleteGroup => OK\nfeature.deleteGroup => ") + answer + "\n");
        ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &error), HOST_SUCCESS) << error;
        hostUi_setResponder(HostUiResponder::Scripted);
        bool ok = std::string(answer) == "OK";
        EXPECT_EQ(featureFunc_delete(g), ok ? PQLIB_SUCCESS : PQLIB_ERROR);
        EXPECT_EQ(deleteQuestions(), 2);
        // On Cancel, A, which comes before H, is already deleted. G and H remain with C, and the
        // call as a whole reports an error.
        EXPECT_EQ(shape(forest.head), ok ? "T(B)" : "T(G(H(C)) B)");
    }
    hostUi_reset();
    featureEdit_setPromptMultiDelete(true);
}

TEST(FeatureTree, DeleteByIdAndByFlag) {
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t = forest.table("T");
    PQLIB_SYMBOLOGYFEATURE* g = add(t, "G", true, FEATURE_FLAG_FLAGGED);
    add(g, "A", false, FEATURE_FLAG_FLAGGED);
    add(t, "B");
    add(t, "C", false, FEATURE_FLAG_FLAGGED | FEATURE_FLAG_SELECTED);
    add(t, "D", false, FEATURE_FLAG_SELECTED);
    forest.number();
    // Id 0 is the head, which cannot be deleted this way.
    EXPECT_EQ(feature_deleteById(forest.head, 0), PQLIB_ERROR);  // the head itself
    // Removes G together with A, and C, which is also selected, so only D is left to go in the
    // next step.
    ASSERT_EQ(featureList_deleteAndClearByFlag(forest.head, FEATURE_FLAG_FLAGGED), PQLIB_SUCCESS);
    EXPECT_EQ(shape(forest.head), "T(B D)");
    // Renumbering after each deletion keeps ids matching the new pre-order; B becomes 1.
    forest.number();
    ASSERT_EQ(featureList_deleteAndClearByFlag(forest.head, FEATURE_FLAG_SELECTED), PQLIB_SUCCESS);
    EXPECT_EQ(shape(forest.head), "T(B)");
    forest.number();
    EXPECT_EQ(feature_deleteById(forest.head, 1), PQLIB_SUCCESS);
    EXPECT_EQ(shape(forest.head), "T");
    // Nothing has id 7 any more, so the call fails.
    EXPECT_EQ(feature_deleteById(forest.head, 7), PQLIB_ERROR);
}

TEST(FeatureTree, DestroyChainAdvancesTheHead) {
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t1 = forest.table("T1");
    add(t1, "A");
    forest.table("T2");
    // Removing the first table moves the head on to T2.
    ASSERT_EQ(featureTable_destroyChain(&forest.head, t1), PQLIB_SUCCESS);
    EXPECT_EQ(shape(forest.head), "T2");
    PQLIB_SYMBOLOGYFEATURE* stray = featureTree_allocate();
    // A node that is not in the chain is refused and left to the caller, which frees it.
    EXPECT_EQ(featureTable_destroyChain(&forest.head, stray), PQLIB_ERROR);
    featureTree_free(stray);
}
