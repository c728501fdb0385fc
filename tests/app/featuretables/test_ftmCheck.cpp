// The table manager: the session's forest follows the selection (kept, reloaded when changed,
// imported, removed), selecting the same tables again loads nothing, TRICAD and other tables
// never mix, disallowed tables are not listed, and the roots are ordered by name or description.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/featuretables/disciplines.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/ftmCheck.h"
#include "app/featuretables/ftmStorage.h"
#include "app/ground/mainSettingsTestSupport.h"
#include "app/log/mainMode.h"
#include "host/hostUiAnswers.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

// Fixture with one discipline, "Roads", holding four dictionary files in a temporary standards
// tree: three non-TRICAD tables and one TRICAD table.
struct FtmCheck : SettingsTest {
    // Ends in a slash, so a discipline or file name can be appended to it directly.
    std::string disciplinesDir;

    void SetUp() override {
        SettingsTest::SetUp();
        mainMode_setGraphics(true);
        disciplinesDir = dir.file("Standards/Highways/Disciplines/");
        fs::create_directories(disciplinesDir + "Roads");
        define("_KESTRALINE_DISCIPLINES_DIR", disciplinesDir);
        define("KESTRALINE_CACHE_DIR", dir.file("cache"));
        // Storage is set to files and the discipline list is cleared before "Roads" is entered;
        // the stores below then write into the Roads folder created above.
        ftmStorage_setStorageType(FTM_STORAGE_FILE);
        disciplines_reset();
        ASSERT_EQ(disciplines_enter("Roads", nullptr), HOST_SUCCESS);
        // All four tables share one modified stamp; a test stores a table again with a new stamp
        // to make it count as changed on disk.
        store("Signs", "Road signs", "2026-01-01 by ann.", false);
        store("Kerbs", "Edges of roads", "2026-01-01 by ann.", false);
        store("Lines", "Carriageway markings", "2026-01-01 by ann.", false);
        // Walls is the only TRICAD table, which the mix test relies on.
        store("Walls", "Bentley walls", "2026-01-01 by ann.", true);
    }
    void TearDown() override {
        // The session's forest is released before the disciplines are reset, so each test starts
        // with nothing loaded.
        ftmCheck_destroy();
        disciplines_reset();
        SettingsTest::TearDown();
    }
    // Saves an empty table as "<name>.dict" in the Roads folder and frees the in-memory root, so
    // the table exists only in the file; calling it again for the same name overwrites the file.
    void store(const std::string& name, const std::string& description, const std::string& modified, bool tricad) {
        PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList(name.c_str());
        FEATURETABLE_INFO info{};
        mainSettings_setText(info.tableName, name);
        mainSettings_setText(info.description, description);
        mainSettings_setText(info.created, "2026-01-01 by ann.");
        mainSettings_setText(info.modified, modified);
        info.dictMajor = 3;
        info.dictMinor = 7;
        // The TRICAD flag travels as this text in the table information.
        mainSettings_setText(info.tricadText, tricad ? "TRICAD=True" : "TRICAD=False");
        info.features = root;
        ASSERT_EQ(fDict_saveDictionary(&info, disciplinesDir + "Roads/" + name + ".dict", "Norvane", 4), PQLIB_SUCCESS);
        featureTable_destroyList(&root);
    }
    // Collects the root names in forest order, checking that each root's next link is matched by
    // the following root's previous link.
    std::vector<std::string> roots() {
        std::vector<std::string> out;
        for (PQLIB_SYMBOLOGYFEATURE* r = *ftmCheck_forest(); r; r = r->next) {
            out.push_back(r->symbology.name);
            if (r->next) {
                EXPECT_EQ(r->next->previous, r);
            }
        }
        return out;
    }
};

TEST_F(FtmCheck, ForestFollowsTheSelection) {
    int loaded = 0;
    ASSERT_EQ(ftmCheck_applySelection({"Signs", "Kerbs"}, &loaded), HOST_SUCCESS);
    EXPECT_EQ(loaded, 2);
    // Roots are ordered by name, not by selection order.
    EXPECT_EQ(roots(), (std::vector<std::string>{"Kerbs", "Signs"}));
    EXPECT_EQ(ftmCheck_loadedNames(), "Kerbs,Signs");
    // Kept so the identical reselection below can be shown to leave the same root in place.
    PQLIB_SYMBOLOGYFEATURE* kerbs = *ftmCheck_forest();

    // The same tables again: nothing is read, the loaded roots stay.
    ASSERT_EQ(ftmCheck_applySelection({"Kerbs", "Signs"}, &loaded), HOST_SUCCESS);
    // The count covers only tables actually read from disk.
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(*ftmCheck_forest(), kerbs);

    // A table changed on disk is read again; one dropped from the selection leaves the forest.
    store("Signs", "Road signs", "2026-03-03 by bob.", false);
    ASSERT_EQ(ftmCheck_applySelection({"Signs", "Lines"}, &loaded), HOST_SUCCESS);
    // Signs is read again because its stamp changed and Lines is new, giving 2; Kerbs was dropped
    // from the selection.
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(roots(), (std::vector<std::string>{"Lines", "Signs"}));
    FEATURETABLE_INFO* signs = featureTableInfo_findByName(ftmCheck_tableInfoList(), "Signs");
    ASSERT_NE(signs, nullptr);
    EXPECT_STREQ(signs->modified, "2026-03-03 by bob.");
    // The information list follows the forest, so the dropped table's entry is gone too.
    EXPECT_EQ(featureTableInfo_findByName(ftmCheck_tableInfoList(), "Kerbs"), nullptr);

    // By description when asked and every table has one.
    gSettings.cfg.bDraftMenusOrderByDescription = 1;
    // The descriptions sort as "Carriageway markings", "Edges of roads", "Road signs", giving
    // Lines, Kerbs, Signs.
    ASSERT_EQ(ftmCheck_applySelection({"Signs", "Lines", "Kerbs"}, &loaded), HOST_SUCCESS);
    EXPECT_EQ(roots(), (std::vector<std::string>{"Lines", "Kerbs", "Signs"}));
    EXPECT_EQ(ftmCheck_loadedNames(), "Lines,Kerbs,Signs");
}

TEST_F(FtmCheck, TricadMixChangesNothing) {
    // A null count pointer is accepted.
    ASSERT_EQ(ftmCheck_applySelection({"Signs"}, nullptr), HOST_SUCCESS);
    // The mixed selection fails with exactly one message and leaves the loaded Signs root
    // untouched.
    EXPECT_EQ(ftmCheck_applySelection({"Signs", "Walls"}, nullptr), HOST_ERROR);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "ERROR: You have tried to open a mix of TRICAD and non-TRICAD Tables. Please select "
                             "either all TRICAD or non-TRICAD tables.");
    EXPECT_EQ(roots(), std::vector<std::string>{"Signs"});
    // An all-TRICAD selection is allowed and replaces the forest.
    EXPECT_EQ(ftmCheck_applySelection({"Walls"}, nullptr), HOST_SUCCESS);
    EXPECT_EQ(roots(), std::vector<std::string>{"Walls"});
}

TEST_F(FtmCheck, TheManagerListsAllowedTablesAndLoadsTheChoice) {
    // "lines" in lower case still excludes Lines, so the disallowed names are matched without
    // regard to case.
    define("_KESTRALINE_DISALLOWED_TABLE_NAMES", "Walls; lines");
    // The settings are read again so the new variable takes effect.
    comConfig_getVariables(&gSettings);
    EXPECT_EQ(ftmCheck_availableTables(), (std::vector<std::string>{"Kerbs", "Signs"}));

    std::string error;
    // The scripted answer ticks Kerbs and leaves Signs unticked.
    ASSERT_EQ(hostUiAnswers_loadText("ftm.select => Kerbs=1; Signs=0\n", "answers", &error), HOST_SUCCESS) << error;
    hostUi_setResponder(HostUiResponder::Scripted);
    FTMCHECK_REQUEST request;
    ASSERT_EQ(ftm_checkFeatureTable(FTMCHECK_TITLE, request), HOST_SUCCESS);
    EXPECT_EQ(roots(), std::vector<std::string>{"Kerbs"});
    ASSERT_FALSE(hostUi_history().empty());
    EXPECT_EQ(hostUi_history().back().title, "Feature Table Manager: Select Tables");

    // A disallowed or missing table asked for by name is not loaded, and the user is told.
    clearReports();
    // Walls is disallowed, so this preset fails as a whole while the Kerbs already loaded stays.
    request.preset = {"Kerbs", "Walls"};
    EXPECT_EQ(ftm_checkFeatureTable(FTMCHECK_TITLE, request), HOST_ERROR);
    EXPECT_EQ(roots(), std::vector<std::string>{"Kerbs"});
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("WARNING: Could not load all feature tables for this file.", 0), 0u);

    // Cancelling the manager changes nothing.
    clearReports();
    ASSERT_EQ(hostUiAnswers_loadText("ftm.select => [Cancel]\n", "answers", &error), HOST_SUCCESS) << error;
    hostUi_setResponder(HostUiResponder::Scripted);
    // Cancelling reports an error even though nothing is changed.
    EXPECT_EQ(ftm_checkFeatureTable(FTMCHECK_TITLE, FTMCHECK_REQUEST{}), HOST_ERROR);
    EXPECT_EQ(roots(), std::vector<std::string>{"Kerbs"});
}

}  // namespace
