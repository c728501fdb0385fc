// Acting on the design file from report rows: the elements a row stands for, dropping (cells
// only: a row whose first match is a line is refused and nothing changes), deleting, conforming
// to a feature of the loaded tables, the questions that can stop each action, and the rows
// recorded as done.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "../featuretables/file/dictTestTable.h"
#include "app/conform/pqSymbCapture.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/ftmCheck.h"
#include "app/ground/mainSettings.h"
#include "app/log/mainMode.h"
#include "app/report/reportViewNames.h"
#include "app/report/viewRep.h"
#include "app/report/viewRepAct.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostScan.h"
#include "host/hostUi.h"
#include "host/hostUiAnswers.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace {

// The design's model Plan holds, in file order, a line on ROAD, a GULLY cell from the library on
// ROAD, a second ROAD line and a line on KERB; every element has colour 5 and weight 1.
class ReportViewAct : public ::testing::Test {
protected:
    kltest::TempDir dir;
    std::string design;
    void SetUp() override {
        // Default settings, so the delete question starts out enabled.
        mainSettings_applyDefaults(&gSettings, "");
        hostUi_reset();
        hostUiAnswers_clear();
        hostMsg_setTerminal(false);
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
        viewRep_reset();
        std::string err;
        kltest::writeFile(dir.file("lib.json"), R"({"levels":[{"id":30,"name":"ROAD"}],"models":[
          {"name":"GULLY","elements":[{"type":"ellipse","level":"ROAD","origin":[0,0],"primary":60},
            {"type":"line","level":"ROAD","points":[[-30,0],[30,0]]}]}]})");
        ASSERT_EQ(hostDgnJson_import(dir.file("lib.json"), dir.file("lib.kdgn"), false, &err), HOST_SUCCESS) << err;
        kltest::writeFile(dir.file("d.json"), R"({"levels":[{"id":10,"name":"ROAD","colour":3,"weight":2},{"id":11,"name":"KERB"}],
          "cellLibraries":[")" + dir.file("lib.kdgn") + R"("],
          "models":[{"name":"Plan","elements":[
            {"type":"line","level":"ROAD","colour":5,"weight":1,"points":[[0,0],[10,10]]},
            {"type":"cell","level":"ROAD","colour":5,"weight":1,"name":"GULLY","fromLibrary":true,"origin":[100,100]},
            {"type":"line","level":"ROAD","colour":5,"weight":1,"points":[[0,5],[10,15]]},
            {"type":"line","level":"KERB","colour":5,"weight":1,"points":[[0,9],[10,19]]}]}]})");
        design = dir.file("d.kdgn");
        ASSERT_EQ(hostDgnJson_import(dir.file("d.json"), design, false, &err), HOST_SUCCESS) << err;
    }
    void TearDown() override {
        // Frees any feature forest a test installed and closes a session an action may have left
        // open.
        ftmCheck_destroy();
        hostDgn_closeSession();
        viewRep_reset();
        hostMsg_setTerminal(true);
        hostUi_reset();
    }
    // The viewer listing these all-errors rows (Design_File, Model_Name, Element_Type, MSLevel,
    // Line_Colour, Cell_Name), every row selected.
    void list(const std::vector<std::vector<std::string>>& rows) {
        // Fills the viewer state directly instead of submitting a query, and selects every row.
        ReportViewState& s = viewRep_state();
        s.kind = REPORTVIEW_KIND_ALLERRORS;
        s.submitted = true;
        s.result.columns = {"Design_File", "Model_Name", "Feature_Type", "Element_Type", "MSLevel", "Line_Colour", "Cell_Name"};
        s.result.types.assign(s.result.columns.size(), 12);
        s.result.rows = rows;
        s.selected.assign(rows.size(), true);
    }
    // The element types of the model, in file order.
    std::vector<int> types() {
        std::vector<int> out;
        std::string err;
        HostDgnFile* file = hostDgn_sessionFile();
        bool opened = !file;
        if (opened) {
            EXPECT_EQ(hostDgn_openSession(design, true, &err), HOST_SUCCESS) << err;
            file = hostDgn_sessionFile();
        }
        HostScan* scan = hostScan_begin(hostModel_find(file, "Plan"), HostScanCriteria{}, &err);
        HostScanHit hit;
        while (hostScan_next(scan, hit, &err) == HOST_SUCCESS)
            if (hostElm_isGraphic(hit.bytes)) out.push_back(hit.type);
        hostScan_end(scan);
        if (opened) hostDgn_closeSession();
        return out;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const HostUiRecord& r : hostUi_history()) out.push_back(r.text);
        return out;
    }
    // Loads a scripted reply for a question key; without one, the scripted responder does not
    // confirm.
    void answer(const std::string& text) { ASSERT_EQ(hostUiAnswers_loadText(text, "answers", nullptr), HOST_SUCCESS); }
};

TEST_F(ReportViewAct, FindsTheElementsARowReports) {
    std::string err;
    ASSERT_EQ(hostDgn_openSession(design, true, &err, "Plan"), HOST_SUCCESS) << err;
    ReportViewResult r;
    r.columns = {"Design_File", "Element_Type", "MSLevel", "Line_Colour", "Line_Weight", "Cell_Name"};
    struct Case {
        std::vector<std::string> row;
        size_t found;
        const char* why;
    };
    // In the paired colour "5 x 3" only the element's side (5) must match; across the two ROAD
    // lines, the KERB line and the cell, the counts show what each field restricts, and the level
    // alone finds the two ROAD lines and the cell.
    const Case cases[] = {
        {{design, "Line", "ROAD", "5 x 3", "1", ""}, 2, "paired values: the element's side counts"},
        {{design, "Line", "ROAD", "<5>", "", ""}, 2, "a value marked not set is not compared"},
        {{design, "line", "road", "255,0,255", "1", ""}, 2, "names without regard to case, colour as red,green,blue"},
        {{design, "Line", "KERB", "5", "1", ""}, 1, "the level tells them apart"},
        {{design, "Cell", "ROAD", "", "", "GULLY"}, 1, "a cell by its name"},
        {{design, "Line", "ROAD", "6", "", ""}, 0, "another colour"},
        {{design, "", "ROAD", "", "", ""}, 3, "the level alone"},
    };
    for (const Case& c : cases) {
        r.rows = {c.row};
        ReportViewRowSymbology row;
        // Turns row 0's columns into the symbology that viewRepAct_findElements matches against
        // the active model.
        ASSERT_EQ(viewRep_findFeatureFromRow(r, 0, &row), PQLIB_SUCCESS);
        std::vector<uint32_t> found;
        ASSERT_EQ(viewRepAct_findElements(hostModel_getActive(), row, &found, &err), PQLIB_SUCCESS) << err;
        EXPECT_EQ(found.size(), c.found) << c.why;
    }
}

TEST_F(ReportViewAct, DropRefusesARowWhoseFirstMatchIsALine) {
    // Element type "Any" on ROAD matches the line first in file order, so the drop is refused, the
    // model keeps its four elements and the row gets no state.
    list({{design, "Plan", "Any", "", "ROAD", "", ""}});
    answer("report.view.confirmDrop => OK\n");
    EXPECT_EQ(viewRep_dropSelected(), PQLIB_ERROR);
    EXPECT_EQ(messages().back(), "The first matching element is not a cell.");
    EXPECT_EQ(types(), (std::vector<int>{3, 2, 3, 3}));
    EXPECT_EQ(viewRep_rowState(0), ReportViewRowState::None);
}

TEST_F(ReportViewAct, DropsCellsIntoTheirComponents) {
    // Confirmed, the drop removes the cell and adds its two components after the other elements,
    // and the row is recorded as Dropped.
    list({{design, "Plan", "Cell", "Cell", "ROAD", "", "GULLY"}});
    answer("report.view.confirmDrop => OK\n");
    ASSERT_EQ(viewRep_dropSelected(), PQLIB_SUCCESS) << messages().back();
    EXPECT_EQ(messages().front().rfind("Do you wish to drop all elements matching symbology:\nDesign_File: ", 0), 0u);
    EXPECT_EQ(messages().back(), "One cell dropped.");
    EXPECT_EQ(types(), (std::vector<int>{3, 3, 3, 15, 3}));
    EXPECT_EQ(viewRep_rowState(0), ReportViewRowState::Dropped);
}

TEST_F(ReportViewAct, DeletesAfterTheQuestionAndNotWithoutIt) {
    // Without a scripted reply the question is not confirmed, so delete fails and the model is
    // unchanged.
    list({{design, "Plan", "Linear", "Line", "ROAD", "5", ""}, {design, "Plan", "Linear", "Line", "KERB", "5", ""}});
    // Unanswered, the question keeps the elements.
    EXPECT_EQ(viewRep_deleteSelected(), PQLIB_ERROR);
    EXPECT_EQ(messages().back(), "Delete all elements matching the 2 selected rows?");
    EXPECT_EQ(types(), (std::vector<int>{3, 2, 3, 3}));

    hostUi_reset();
    hostUi_setResponder(HostUiResponder::Scripted);
    // "+toggle" also ticks "Do not show me again"; the ROAD row finds its two lines and the KERB
    // row its one, three in all, leaving only the cell.
    answer("report.view.confirmDelete => OK +toggle\n");
    ASSERT_EQ(viewRep_deleteSelected(), PQLIB_SUCCESS);
    EXPECT_EQ(messages().back(), "3 elements deleted.");
    EXPECT_EQ(gSettings.prompts.disabled.iViewReportDelete, 1);  // "Do not show me again."
    EXPECT_EQ(types(), (std::vector<int>{2}));
    EXPECT_EQ(viewRep_rowState(1), ReportViewRowState::Deleted);

    // Nothing left to find: the row's feature was not found.  The question is not asked again.
    hostUi_reset();
    hostUi_setResponder(HostUiResponder::Scripted);
    // With the question now disabled, the first row finds nothing to delete; a history of one
    // message proves nothing was asked.
    viewRep_state().selected = {true, false};
    EXPECT_EQ(viewRep_deleteSelected(), PQLIB_ERROR);
    EXPECT_EQ(hostUi_history().back().title, "Matching feature not found");
    EXPECT_EQ(messages().back().rfind("A non-conforming feature of type:\n 'Linear'\n was not found", 0), 0u);
    EXPECT_EQ(hostUi_history().size(), 1u);
}

TEST_F(ReportViewAct, RowsOfAFileThatCannotBeOpenedAreSkipped) {
    kltest::writeFile(dir.file("not-a-design.kdgn"), "plain text");
    list({{dir.file("missing.kdgn"), "Plan", "Linear", "Line", "ROAD", "", ""},
          {dir.file("not-a-design.kdgn"), "Plan", "Linear", "Line", "ROAD", "", ""}});
    answer("report.view.confirmDelete => OK\n");
    EXPECT_EQ(viewRep_deleteSelected(), PQLIB_ERROR);
    std::vector<std::string> m = messages();
    // A first message precedes the two warnings; the missing file and the non-design file each
    // warn and are skipped.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[1], "WARNING: Can't locate design file from shortened path:\n '" + dir.file("missing.kdgn") +
                        "'.\n\nYou will need to manually open the design file.");
    EXPECT_EQ(m[2], "WARNING: '" + dir.file("not-a-design.kdgn") + " is not a valid design file. This file will be skipped.");
    // Nothing selected.
    viewRep_state().selected.assign(2, false);
    EXPECT_EQ(viewRep_deleteSelected(), PQLIB_ERROR);
    EXPECT_EQ(messages().back(), "No report entry selected.");
}

TEST_F(ReportViewAct, ConformsToAFeatureOfTheLoadedTables) {
    // One feature, Linework.Kerb Line, on level KERB with colour 2 and weight 4, matching level,
    // colour and weight.
    PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList("Roads");
    PQLIB_SYMBOLOGYFEATURE* group = dicttest::addGroup(root, "Linework");
    dicttest::addFeature(group, "Kerb Line", FEATURE_TYPE_LINEAR, 0, [](PQLIB_SYMBOLOGYDIALOG& s) {
        pqString_setField(s.sample.levelName, "KERB");
        s.sample.colour = 2;
        s.sample.weight = 4;
        pqString_setField(s.sample.lineStyleName, "0");
        s.sample.elementType = 3;
        s.match.elementTypeMask[3] = 1;
        s.match.matchLevel = s.match.matchColour = s.match.matchWeight = 1;
    });
    *ftmCheck_forest() = root;
    list({{design, "Plan", "Linear", "Line", "ROAD", "5", ""}});

    answer("report.view.confirmConform => OK\n");
    // An unknown feature name fails with an error before anything changes.
    EXPECT_EQ(viewRep_conformSelected("No Such Feature"), PQLIB_ERROR);
    EXPECT_EQ(messages().back(), "ERROR: The feature 'No Such Feature' was not found in the loaded feature tables.");

    // By its full name, case ignored (its own name alone, being unique, would do too).
    ASSERT_EQ(viewRep_conformSelected("linework.kerb line"), PQLIB_SUCCESS) << messages().back();
    // The next-to-last message is the confirming question; the last reports the two ROAD lines of
    // colour 5 that changed.
    EXPECT_EQ(hostUi_history()[hostUi_history().size() - 2].title, "Conform to Feature");
    EXPECT_EQ(messages().back(), "2 elements changed to 'Linework.Kerb Line'.");
    EXPECT_EQ(viewRep_rowState(0), ReportViewRowState::Conformed);
    // The lines now show the feature's level, colour and weight.
    ReportViewResult r;
    r.columns = {"Element_Type", "MSLevel", "Line_Colour", "Line_Weight"};
    // Matching the feature's symbology finds exactly the two changed lines: the original KERB line
    // keeps colour 5 and weight 1, so it is not among them.
    r.rows = {{"Line", "KERB", "2", "4"}};
    ReportViewRowSymbology row;
    viewRep_findFeatureFromRow(r, 0, &row);
    std::vector<uint32_t> found;
    std::string err;
    ASSERT_EQ(viewRepAct_findElements(hostModel_getActive(), row, &found, &err), PQLIB_SUCCESS);
    EXPECT_EQ(found.size(), 2u);
}

}  // namespace
