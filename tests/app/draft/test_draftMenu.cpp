/*
 * Tests the Drafting Menu built from the feature tables. draftMenu_build turns the table tree into
 * a flat list of entries, draftMenu_format renders that list as indented text, and draftMenu_find
 * resolves a typed answer to a feature, which the DRAFTMENU and Draft keyins then activate.
 * Dialogs are numbered from DRAFTMENU_FIRST_DIALOG and tracked by draftMenu_openDialog and
 * draftMenu_openDialogs. Dialog state outlives a test, so the fixture closes every dialog before
 * and after each one. The last tests cover re-initialising, missing tables and the limits on
 * dialogs and sub-menus.
 */
#include <gtest/gtest.h>

#include "app/draft/draftActivate.h"
#include "app/draft/draftMenu.h"
#include "app/featuretables/featureTable.h"
#include "draftFixture.h"

namespace {

using drafttest::Design;
using drafttest::DraftTest;
using drafttest::Tables;

class DraftMenu : public DraftTest {
protected:
    void SetUp() override {
        DraftTest::SetUp();
        draftMenu_close();
    }
    void TearDown() override {
        draftMenu_close();
        DraftTest::TearDown();
    }
};

TEST_F(DraftMenu, TreeShowsWhatDraftOffers) {
    Tables t;
    bool truncated = true;
    // truncated starts true so the test can see build set it to false. Features are numbered 1 to
    // 6 across groups in order, and group kinds are marked in brackets.
    std::vector<DraftMenuEntry> full = draftMenu_build(t.root, false, &truncated);
    EXPECT_FALSE(truncated);
    EXPECT_EQ(draftMenu_format(full, "Drafting Menu"),
              "Drafting Menu\n"
              "  Roads\n"
              "    Linework\n"
              "         1  Road Edge\n"
              "      --------\n"
              "         2  Drainage\n"
              "    Kerbs [dropdown]\n"
              "         3  Kerb\n"
              "    Text [menu]\n"
              "         4  Road Name\n"
              "         5  Label\n"
              "         6  Note\n");
    // The short menu also leaves out what is hidden in it.
    std::vector<DraftMenuEntry> shortMenu = draftMenu_build(t.root, true, nullptr);
    // Only Feature entries are collected, because groups and separators are entries too; the short
    // menu leaves out Label.
    std::vector<std::string> labels;
    for (const DraftMenuEntry& e : shortMenu)
        if (e.kind == DraftMenuEntry::Feature) labels.push_back(e.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Road Edge", "Drainage", "Kerb", "Road Name", "Note"}));
}

TEST_F(DraftMenu, PickByNumberOrFullName) {
    Tables t;
    std::vector<DraftMenuEntry> menu = draftMenu_build(t.root, false, nullptr);
    // An answer is either a menu number, with blanks around it allowed, or a dotted path from
    // group to feature. Group names match regardless of case, while the leaf name must match
    // exactly. A bare leaf, numbers outside 1 to 6, an overflowing number and an empty answer all
    // find nothing.
    const std::pair<const char*, PQLIB_SYMBOLOGYFEATURE*> cases[] = {
        {"2", t.drainage},
        {" 4 ", t.roadName},
        {"Text.Note", t.note},
        {"ROADS.linework.Road Edge", t.roadEdge},
        {"Linework.road edge", nullptr},  // the leaf name is exact
        {"Linework.Old Edge", nullptr},  // hidden in Draft
        {"7", nullptr},
        {"0", nullptr},
        {"Road Edge", nullptr},  // a full name is needed
        {"99999999999999999999", nullptr},
        {"", nullptr},
    };
    for (const auto& [answer, feature] : cases) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(draftMenu_find(menu, answer), feature);
    }
}

TEST_F(DraftMenu, KeyinsActivateTheFeaturePicked) {
    Design d;
    Tables t;
    // Picking Road Name by path sets its text style and placement command, titles the context
    // after it, and opens the first dialog.
    ASSERT_EQ(hostKeyin_execute("KESTRALINE DRAFTMENU Text.Road Name"), HOST_SUCCESS);
    EXPECT_EQ(draftContext_context().title, "Place 'Road Name'");
    EXPECT_EQ(hostActive_get().textStyle, "ROAD-NAME");
    EXPECT_EQ(hostActive_get().placementCommand, "place text");
    EXPECT_EQ(draftMenu_openDialogs(), std::vector<int>{DRAFTMENU_FIRST_DIALOG});

    // SHORT picks by number in the short menu, where 3 is Kerb.
    ASSERT_EQ(hostKeyin_execute("KESTRALINE DRAFTMENU SHORT 3"), HOST_SUCCESS);
    EXPECT_EQ(hostActive_get().level, "KERB");
    // A feature without a placement command of its own leaves the default command current.
    ASSERT_EQ(hostKeyin_execute("KESTRALINE DRAFTMENU Kerbs.Temporary Kerb"), HOST_SUCCESS);  // not in the dropdown
    EXPECT_EQ(hostActive_get().placementCommand, "place linestring");
    // Activating the same feature by id through Draft clears the placement command instead and
    // applies colour 6.
    ASSERT_EQ(hostKeyin_execute("KESTRALINE Draft " + std::to_string(t.tempKerb->id)), HOST_SUCCESS);
    EXPECT_EQ(hostActive_get().placementCommand, "");
    EXPECT_EQ(hostActive_get().colour.index, 6u);

    ASSERT_EQ(hostKeyin_execute("KESTRALINE Draft " + std::to_string(t.drainage->id)), HOST_SUCCESS);
    EXPECT_EQ(hostActive_get().level, "DRAINAGE");
    EXPECT_EQ(hostActive_get().lineStyleName, "HIDDEN-PIPE");
    EXPECT_EQ(draftContext_context().title, "Place 'Drainage'");

    // Bad picks and ids say what is wrong and change nothing.
    const std::pair<const char*, const char*> bad[] = {
        {"KESTRALINE DRAFTMENU Nothing.Here", "The Drafting Menu has no feature 'Nothing.Here'"},
        {"KESTRALINE Draft abc", "KESTRALINE Draft needs the id of a feature (a number), not 'abc'."},
        {"KESTRALINE Draft", "KESTRALINE Draft needs the id of a feature (a number), not ''."},
        {"KESTRALINE Draft 999", "Unknown feature activated in Draft menu."},
        {"KESTRALINE Draft 4294967295", "KESTRALINE Draft needs the id of a feature (a number), not '4294967295'."},
        {"KESTRALINE Draft -3", "KESTRALINE Draft needs the id of a feature (a number), not '-3'."},
        {"KESTRALINE Draft 0", "Unknown feature activated in Draft menu."},  // the table root
        {"KESTRALINE DRAFTMENU TEAROFF Nope", "The Drafting Menu has no group 'Nope' to tear off."},
        {"KESTRALINE DRAFTMENU CLOSE 412", "No Drafting Menu dialog '412' is open."},
    };
    // Each bad keyin must show a box beginning with its message and leave the level as the
    // Drainage pick set it. 4294967295 and -3 are refused as not numbers, while 999 and 0 are read
    // but name no feature.
    for (const auto& [keyin, message] : bad) {
        SCOPED_TRACE(keyin);
        hostKeyin_execute(keyin);
        EXPECT_EQ(lastBox().rfind(message, 0), 0u) << lastBox();
        EXPECT_EQ(hostActive_get().level, "DRAINAGE");
    }
}

// Re-initialising shows the menu again only when it is open, and asks nothing.
TEST_F(DraftMenu, InitialiseReopensAnOpenMenu) {
    Tables t;
    // The scripted answer 1 serves the pick asked for by the bare DRAFTMENU keyin below.
    answer("draft.pick => 1\n");
    // With no menu open, initialising opens nothing.
    EXPECT_EQ(draft_initialise(), 0);
    EXPECT_TRUE(draftMenu_openDialogs().empty());
    ASSERT_EQ(hostKeyin_execute("KESTRALINE DRAFTMENU"), HOST_SUCCESS);  // picks 1
    EXPECT_EQ(draftContext_context().title, "Place 'Road Edge'");
    size_t asked = hostUi_history().size();
    // With the menu open, initialising shows it again as the first dialog, and the unchanged
    // history size shows it asked nothing.
    EXPECT_EQ(draft_initialise(), 0);
    EXPECT_EQ(draftMenu_openDialogs(), std::vector<int>{DRAFTMENU_FIRST_DIALOG});
    EXPECT_EQ(hostUi_history().size(), asked);
}

TEST_F(DraftMenu, WithoutTablesTheMenuSaysHowToLoadThem) {
    // No Tables object exists here, so no feature tables are loaded.
    ASSERT_EQ(hostKeyin_execute("KESTRALINE DRAFTMENU"), HOST_SUCCESS);
    EXPECT_EQ(lastBox(),
              "No feature tables are loaded. Load them with KESTRALINE TABLES, then open the Drafting Menu again.");
}

// At most 30 dialogs, numbered from 400; at most 999 sub-menus in one.
TEST_F(DraftMenu, Limits) {
    Tables t;
    // A support contact is set so the last line of the limit message is known.
    gSettings.cfg.cTechSupportUrlA[0] = 0;
    pqString_copyNA(gSettings.cfg.cTechSupportUrlA, "support@example.org", sizeof gSettings.cfg.cTechSupportUrlA);
    // Each call opens the next number up from DRAFTMENU_FIRST_DIALOG; the call after the maximum
    // returns -1 and reports the limit.
    for (int i = 0; i < DRAFTMENU_MAX_DIALOGS; ++i) EXPECT_EQ(draftMenu_openDialog(), DRAFTMENU_FIRST_DIALOG + i);
    EXPECT_EQ(draftMenu_openDialog(), -1);
    EXPECT_EQ(lastBox(),
              "ERROR: No more Kestraline Draft dialogs can be open. The maximum number allowed in this version is "
              "30.\n\nSee the online help for more information, or contact Norvane:\n support@example.org.");
    // Closing 405 frees that number, and the next open takes it rather than going past the end.
    ASSERT_EQ(hostKeyin_execute("KESTRALINE DRAFTMENU CLOSE 405"), HOST_SUCCESS);
    EXPECT_EQ(draftMenu_openDialog(), 405);
    ASSERT_EQ(hostKeyin_execute("KESTRALINE DRAFTMENU CLOSE ALL"), HOST_SUCCESS);
    EXPECT_TRUE(draftMenu_openDialogs().empty());
    // After CLOSE ALL, tearing off a group opens its dialog at the first number again.
    ASSERT_EQ(hostKeyin_execute("KESTRALINE DRAFTMENU TEAROFF Roads.Text"), HOST_SUCCESS);
    EXPECT_EQ(draftMenu_openDialogs(), std::vector<int>{DRAFTMENU_FIRST_DIALOG});

    PQLIB_SYMBOLOGYFEATURE* big = featureTable_createList("Big");
    // A root with 1000 groups gives 1001 entries. The limit cuts the menu to 999 and flags it as
    // truncated, while the ignore switch keeps all 1001 entries.
    for (int i = 0; i < 1000; ++i) drafttest::add(big, big, {drafttest::group(("G" + std::to_string(i)).c_str())});
    bool truncated = false;
    std::vector<DraftMenuEntry> menu = draftMenu_build(big, false, &truncated);
    EXPECT_TRUE(truncated);
    EXPECT_EQ(menu.size(), 999u);  // the root and 998 of its groups
    gSettings.cfg.bDraftIgnoreSubmenuLimit = 1;
    EXPECT_EQ(draftMenu_build(big, false, &truncated).size(), 1001u);
    EXPECT_FALSE(truncated);
    gSettings.cfg.bDraftIgnoreSubmenuLimit = 0;
    // Putting the big list into the context makes the DRAFTMENU keyin build it and warn. The whole
    // history is scanned because later records may follow the warning. The context gets its own
    // tables back before the big list is destroyed.
    draftContext_context().tables = big;
    hostKeyin_execute("KESTRALINE DRAFTMENU");
    bool warned = false;
    for (const HostUiRecord& r : hostUi_history())
        warned |= r.text.rfind("WARNING: The current Kestraline Drafting Menu has exceeded the limitation of 999 "
                               "sub-menus per dialog.", 0) == 0;
    EXPECT_TRUE(warned);
    draftContext_context().tables = t.root;
    featureTable_destroyList(&big);
}

}  // namespace
