// The tracking table of the conform pass: named after the design file's folder and name,
// created when missing with the given columns, one row per action with the values bound (quotes
// and all), and tracking switched off with the message when the table cannot be had.
#include <gtest/gtest.h>

#include "app/conform/conformState.h"
#include "app/conform/conformTrack.h"
#include "app/log/mainMode.h"
#include "host/hostCfg.h"
#include "host/hostUi.h"
#include "matchFixture.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqDBUtils.h"
#include "pqlib/pqStatus.h"
#include "support/testDatabase.h"

namespace {

TEST(ConformTrack, TheTableIsNamedAfterTheFolderAndTheFile) {
    // Separators are rewritten: the space in the folder becomes '_', '-' and '.' become '#', and
    // the folder and file are joined with '_' after "Track_".
    EXPECT_EQ(conformTrack_tableName("/work/Roads A/plan-1.kdgn"), "Track_Roads_A_plan#1#kdgn");
    // The apostrophe is dropped, not replaced: "O'Neil" becomes "ONeil".
    EXPECT_EQ(conformTrack_tableName("/x/O'Neil/a.kdgn"), "Track_ONeil_a#kdgn");
    // Long folder and file names are cut so that the whole name is 31 characters.
    EXPECT_EQ(conformTrack_tableName("/x/a-very-long-folder-name/and-file.kdgn").size(), 31u);
}

// Runs once for each engine in DATABASE_ENGINES; an engine that cannot be prepared here is skipped
// in SetUp.
class ConformTrackDb : public ::testing::TestWithParam<std::string> {
protected:
    kltest::TempDir dir;
    kltest::TestDatabase db;
    std::unique_ptr<matchtest::Design> design;
    void SetUp() override {
        matchtest::resetSettings();
        hostCfg_reset();
        hostUi_reset();
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
        std::string skip;
        if (!kltest::prepareTestDatabase(&db, GetParam(), dir, &skip)) GTEST_SKIP() << skip;
        ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
        design = std::make_unique<matchtest::Design>();
        // Tracking takes the design file from the conform state's model, so the model must be set
        // before conformTrack_begin.
        conformState_state().model = design->model;
        // Tracking is switched on here; the second test sets it to 0 to show that begin then
        // succeeds without a database.
        gSettings.cfg.bReportTracking = 1;
    }
    void TearDown() override {
        // The table is dropped only while connected and after a name has been set, so the
        // disconnected test leaves nothing to drop.
        if (pqDB_isConnected() && !conformState_state().trackingTable.empty())
            pqDB_dropTable(conformState_state().trackingTable, nullptr);
        pqDB_disconnectDatabase();
        conform_initialise("");
        conformState_state().model = nullptr;
        conformState_state().trackingOn = false;
        design.reset();
        hostUi_reset();
        hostCfg_reset();
    }
    std::vector<std::vector<std::string>> rows() {
        std::vector<std::vector<std::string>> out;
        int id = 0;
        std::string sql = "SELECT Report_Number, Design_File, Action, Original_Symbology, New_Symbology, Feature FROM " +
                          pqDB_quoteTableName(conformState_state().trackingTable);
        EXPECT_EQ(pqDB_openCursorWithID(&id, sql), PQLIB_SUCCESS);
        MS_sqlda row{};
        // Rows are read until the fetch returns non-zero; the descriptor is freed once after the
        // loop.
        while (pqDB_fetchRowByID(&row, id) == 0) {
            std::vector<std::string> r;
            for (const char* c : {"Report_Number", "Design_File", "Action", "Original_Symbology", "New_Symbology", "Feature"})
                r.push_back(pqDBUtils_getSqlColumnString(row, c));
            out.push_back(r);
        }
        pqDB_freeSQLDADescriptor(&row);
        pqDB_closeCursorByID(id);
        return out;
    }
};

TEST_P(ConformTrackDb, EachActionAppendsARowWithItsValuesAsGiven) {
    ASSERT_EQ(conformTrack_begin(design->model), HOST_SUCCESS);
    ASSERT_TRUE(conformState_state().trackingOn);
    EXPECT_TRUE(pqDB_findTable(conformState_state().trackingTable));
    EXPECT_EQ(conform_trackEvent("Change", "Line: level 'ROAD', colour 1", "Line: level 'ROAD', colour 3",
                                 "Linework.Road Edge"),
              HOST_SUCCESS);
    // Text that would end a quoted SQL value is stored as it is.
    EXPECT_EQ(conform_trackEvent("Add", "", "", "O'Brien's'); DROP TABLE x; --"), HOST_SUCCESS);
    // A second pass finds the table and keeps its rows.
    ASSERT_EQ(conformTrack_begin(design->model), HOST_SUCCESS);
    // A third row after the second begin shows that the existing table was reused and its first
    // two rows kept.
    EXPECT_EQ(conform_trackEvent("Delete", "Line: level 'KERB'", "", ""), HOST_SUCCESS);
    std::vector<std::vector<std::string>> r = rows();
    ASSERT_EQ(r.size(), 3u);
    std::string path = hostDgn_path(hostModel_file(design->model));
    // Report_Number reads back empty, and Design_File holds the model file's full path.
    EXPECT_EQ(r[0], (std::vector<std::string>{"", path, "Change", "Line: level 'ROAD', colour 1",
                                              "Line: level 'ROAD', colour 3", "Linework.Road Edge"}));
    EXPECT_EQ(r[1][2], "Add");
    EXPECT_EQ(r[1][5], "O'Brien's'); DROP TABLE x; --");
    EXPECT_EQ(r[2][2], "Delete");
}

TEST_P(ConformTrackDb, WithoutADatabaseTrackingIsSwitchedOffForThePass) {
    pqDB_disconnectDatabase();
    // The table name is still worked out and set even though the table cannot be created, and the
    // error message quotes it.
    EXPECT_EQ(conformTrack_begin(design->model), HOST_ERROR);
    EXPECT_FALSE(conformState_state().trackingOn);
    ASSERT_FALSE(hostUi_history().empty());
    EXPECT_EQ(hostUi_history().back().text,
              "ERROR: Couldn't create tracking table:\n '" + conformState_state().trackingTable + "'\n\nno database is connected");
    // With tracking off, an event is accepted without anything being written.
    EXPECT_EQ(conform_trackEvent("Change", "a", "b", "c"), HOST_SUCCESS) << "nothing to write, nothing refused";
    gSettings.cfg.bReportTracking = 0;
    EXPECT_EQ(conformTrack_begin(design->model), HOST_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConformTrackDb, ::testing::ValuesIn(kltest::DATABASE_ENGINES));

}  // namespace
