// The report viewer: submitting a kind's query on either storage, the 65,535-row limit and its
// one message, the two empty results, the listing byte for byte (reals, colours, line breaks,
// widths of non-ASCII texts) and its saved copy, selecting rows, comparing them, and the report
// cache that remembers what was done to rows.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/log/mainMode.h"
#include "app/report/reportViewCmd.h"
#include "app/report/viewRep.h"
#include "host/hostCfg.h"
#include "host/hostMsg.h"
#include "host/hostUi.h"
#include "host/hostUiAnswers.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"
#include "reportFixture.h"
#include "support/testDatabase.h"
#include "support/testSupport.h"

namespace {

using reportfixture::createTable;

// Three all-errors rows of ten texts: the first two are identical so comparing them finds no
// difference, the third has a non-ASCII path and an empty Dim_Scale, and "kerb\nline" holds a real
// line break.
std::vector<std::vector<std::string>> errorRows() {
    return {
        {"/d/road.kdgn", "Plan", "Linear", "Line", "ROAD", "3 x 1", "2", "", "1.5", "kerb\nline"},
        {"/d/road.kdgn", "Plan", "Linear", "Line", "ROAD", "3 x 1", "2", "", "1.5", "kerb\nline"},
        {"/d/Straße.kdgn", "Plan", "Cell", "Cell", "ROAD", "ByLevel", "0", "GULLY", "", "gully"},
    };
}

// Runs each test once per engine in DATABASE_ENGINES; an engine that cannot be prepared skips
// instead of failing.
class ReportView : public ::testing::TestWithParam<std::string> {
protected:
    kltest::TempDir dir;
    kltest::TestDatabase db;
    const std::string report = "ViewR1";
    // Host state is reset and the UI answers from a script, so no question blocks; the report's
    // tables are dropped so each test builds its own, and the source names only the report.
    void SetUp() override {
        hostCfg_reset();
        hostUi_reset();
        hostMsg_reset();
        hostMsg_setTerminal(false);
        hostUiAnswers_clear();
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
        viewRep_reset();
        std::string skip;
        if (!kltest::prepareTestDatabase(&db, GetParam(), dir, &skip)) GTEST_SKIP() << skip;
        ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
        reportfixture::dropTables(report);
        ReportViewSource source;
        source.reportName = report;
        viewRep_setSource(source);
    }
    // The tables are dropped while the connection is still attached, and the viewer is reset
    // before the host state it reports through.
    void TearDown() override {
        reportfixture::dropTables(report);
        pqDB_disconnectDatabase();
        viewRep_reset();
        hostMsg_setTerminal(true);
        hostMsg_reset();
        hostUi_reset();
        hostCfg_reset();
    }
    // Empty when the UI has shown nothing yet.
    std::string lastMessage() { return hostUi_history().empty() ? "" : hostUi_history().back().text; }
};

TEST_P(ReportView, ListsTheRowsOfAKindAsTextColumns) {
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_ALLERRORS, report, errorRows()));
    ASSERT_EQ(viewRep_setKind(REPORTVIEW_KIND_ALLERRORS), PQLIB_SUCCESS);
    ASSERT_EQ(viewRep_submit(), PQLIB_SUCCESS) << lastMessage();
    // Each column is padded to its widest cell plus two spaces, counted in characters:
    // "/d/Straße.kdgn" is 14 characters (15 bytes) and gets the same 16-wide field as
    // "Design_File". Colour indices appear as red,green,blue triples per side, reals get five
    // decimals, empty values stay empty, and a line break shows as a backslash and n.
    std::vector<std::string> expected = {
        "Design_File     Model_Name  Feature_Type  Element_Type  MSLevel  Line_Colour        Line_Weight  Cell_Name  Dim_Scale  Full_Description",
        "/d/road.kdgn    Plan        Linear        Line          ROAD     255,0,0 x 0,0,255  2                       1.50000    kerb\\nline",
        "/d/road.kdgn    Plan        Linear        Line          ROAD     255,0,0 x 0,0,255  2                       1.50000    kerb\\nline",
        "/d/Straße.kdgn  Plan        Cell          Cell          ROAD     ByLevel            0            GULLY                 gully",
    };
    EXPECT_EQ(viewrep_buildListBox(false), expected);
    // The terminal listing leads with the row number and what was done to the row.
    std::vector<std::string> withIcons = viewrep_buildListBox(true);
    ASSERT_EQ(withIcons.size(), 4u);
    // rfind(prefix, 0) == 0 tests that the line starts with the prefix; the "Row  " and "State  "
    // columns take twelve characters, so row 3, with no state, is "3" and eleven spaces.
    EXPECT_EQ(withIcons[0].rfind("Row  State  Design_File", 0), 0u) << withIcons[0];
    EXPECT_EQ(withIcons[3].rfind("3           /d/Straße.kdgn", 0), 0u) << withIcons[3];

    // The saved listing is the listing without icons, and reads back equal.
    std::string error;
    // The saved file is the icon-free listing, one line each with a newline after it.
    ASSERT_EQ(viewrep_saveReport(dir.file("listing.txt"), &error), PQLIB_SUCCESS) << error;
    std::string text;
    for (const std::string& line : expected) text += line + "\n";
    EXPECT_EQ(kltest::readFile(dir.file("listing.txt")), text);
}

TEST_P(ReportView, ListsTheFirst65535RowsWithOneMessage) {
    std::vector<std::vector<std::string>> rows(70000, {"/d/road.kdgn", "Linear", "1"});
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_ERRORSUMMARY, report, rows));
    ASSERT_EQ(viewRep_setKind(REPORTVIEW_KIND_ERRORSUMMARY), PQLIB_SUCCESS);
    ASSERT_EQ(viewRep_submit(), PQLIB_SUCCESS) << lastMessage();
    // The result is capped at 65,535 rows and marked truncated, and the status and error messages
    // each appear exactly once.
    EXPECT_EQ(viewRep_state().result.rows.size(), 65535u);
    EXPECT_TRUE(viewRep_state().result.truncated);
    const std::vector<std::string>& shown = hostMsg_history();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "status: Showing the first 65,535 report records"), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(),
                         "error: The Kestraline Report Viewer can only show the first 65,535 records of a report in "
                         "the Listbox."),
              1);
    // The header plus 65,535 rows.
    EXPECT_EQ(viewrep_buildListBox(true).size(), 65536u);

    // Exactly the limit is not cut and says nothing.
    hostMsg_reset();
    // The history is cleared first, so the empty check covers only this second submit; the kind
    // stays set, so submit reruns its query.
    rows.resize(65535);
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_ERRORSUMMARY, report, rows));
    ASSERT_EQ(viewRep_submit(), PQLIB_SUCCESS);
    EXPECT_EQ(viewRep_state().result.rows.size(), 65535u);
    EXPECT_FALSE(viewRep_state().result.truncated);
    EXPECT_TRUE(hostMsg_history().empty());
}

TEST_P(ReportView, EmptyResultsAndFailedQueriesSayWhy) {
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_ERRORSUMMARY, report, {}));
    ASSERT_EQ(viewRep_setKind(REPORTVIEW_KIND_ERRORSUMMARY), PQLIB_SUCCESS);
    ASSERT_EQ(viewRep_submit(), PQLIB_SUCCESS);
    // An empty table says "Report is Empty".
    EXPECT_EQ(viewrep_buildListBox(true), std::vector<std::string>{"Report is Empty"});

    ASSERT_TRUE(createTable(REPORTVIEW_KIND_ERRORSUMMARY, report, {{"/d/a.kdgn", "Linear", "1"}}));
    // A query that runs but matches nothing gets a different text than an empty table.
    viewRep_setQuery("SELECT * FROM " + pqDB_quoteTableName("Report_Sum_ViewR1") + " WHERE Num_Errors > 5");
    ASSERT_EQ(viewRep_submit(), PQLIB_SUCCESS);
    EXPECT_EQ(viewrep_buildListBox(true), std::vector<std::string>{"SQL Query returned no rows"});

    // A query of only spaces counts as empty: submit fails and warns before running anything.
    viewRep_setQuery("  ");
    EXPECT_EQ(viewRep_submit(), PQLIB_ERROR);
    EXPECT_EQ(lastMessage(), "WARNING: The SQL Query text field is empty.\n\nSelect a Report Type, or type in an SQL "
                             "Query before pressing the 'Submit' button.");

    viewRep_setQuery("SELECT * FROM Report_Nothing_Here");
    EXPECT_EQ(viewRep_submit(), PQLIB_ERROR);
    // The failure message quotes the query that failed.
    EXPECT_EQ(lastMessage().rfind("ERROR: Sql query failed:\n\n 'SELECT * FROM Report_Nothing_Here'", 0), 0u)
        << lastMessage();
}

TEST_P(ReportView, SelectsAndComparesRows) {
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_ALLERRORS, report, errorRows()));
    ASSERT_EQ(viewRep_setKind(REPORTVIEW_KIND_ALLERRORS), PQLIB_SUCCESS);
    ASSERT_EQ(viewRep_submit(), PQLIB_SUCCESS);
    std::vector<std::string> lines;
    std::string message;

    // Compare needs at least two selected rows, and each shortfall has its own message.
    EXPECT_FALSE(viewRep_compareSelected(&lines, &message));
    EXPECT_EQ(message, "No rows are selected.");
    std::string error;
    ASSERT_EQ(viewRep_select("2", &error), PQLIB_SUCCESS);
    EXPECT_FALSE(viewRep_compareSelected(&lines, &message));
    EXPECT_EQ(message, "You need to select two or more rows to compare.");
    // Rows 1 and 2 are identical, so compare reports sameness and returns no lines.
    ASSERT_EQ(viewRep_select("1-2", &error), PQLIB_SUCCESS);
    EXPECT_FALSE(viewRep_compareSelected(&lines, &message));
    EXPECT_EQ(message, "All selected report rows are the same.");
    EXPECT_TRUE(lines.empty());

    // Only the columns whose values differ are listed, so Model_Name and MSLevel are missing; each
    // listed column is followed by one indented line per selected row, numbered from 1.
    ASSERT_EQ(viewRep_select("1, 3", &error), PQLIB_SUCCESS);
    EXPECT_TRUE(viewRep_compareSelected(&lines, &message));
    std::vector<std::string> expected = {"Design_File:",  "  1: /d/road.kdgn",      "  3: /d/Straße.kdgn",
                                         "Feature_Type:", "  1: Linear",            "  3: Cell",
                                         "Element_Type:", "  1: Line",              "  3: Cell",
                                         "Line_Colour:",  "  1: 255,0,0 x 0,0,255", "  3: ByLevel",
                                         "Line_Weight:",  "  1: 2",                 "  3: 0",
                                         "Cell_Name:",    "  1: ",                  "  3: GULLY",
                                         "Dim_Scale:",    "  1: 1.50000",           "  3: ",
                                         "Full_Description:", "  1: kerb\\nline",   "  3: gully"};
    EXPECT_EQ(lines, expected);

    ASSERT_EQ(viewRep_select("invert", &error), PQLIB_SUCCESS);
    // Inverting {1, 3} leaves row 2, and the getter returns zero-based indices, so 1.
    EXPECT_EQ(viewRep_getSelectedFromReport(), std::vector<size_t>{1});
    ASSERT_EQ(viewRep_select("all", &error), PQLIB_SUCCESS);
    EXPECT_EQ(viewRep_getSelectedFromReport().size(), 3u);

    // A bad selection names its bad part and leaves the selection as it was.
    for (const char* bad : {"0", "4", "2-1", "a", "1,x", "", "1-", "99999999999"}) {
        error.clear();
        EXPECT_EQ(viewRep_select(bad, &error), PQLIB_ERROR) << bad;
        EXPECT_NE(error.find("is not a row number or range of the listing (1 to 3)"), std::string::npos) << error;
        EXPECT_EQ(viewRep_getSelectedFromReport().size(), 3u) << bad;
    }
}

TEST_P(ReportView, TheKeyinsChooseSubmitAndRefuseBadWords) {
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_ERRORSUMMARY, report, {{"/d/a.kdgn", "Linear", "1"}}));
    // Resetting clears the source set in SetUp, so KIND must fail until REPORT names one.
    viewRep_reset();
    cmd_kestraline_viewreport("KIND SUM");
    EXPECT_EQ(lastMessage(), "ERROR: No report has been chosen. Use VIEWREPORT REPORT NAME first.");
    cmd_kestraline_viewreport("REPORT bad;name");
    // A name with characters other than letters, digits and underscores is refused.
    EXPECT_EQ(lastMessage(), "ERROR: 'bad;name' is not a report name: use 1 to 20 letters, digits and underscores.");
    cmd_kestraline_viewreport("REPORT " + report);
    cmd_kestraline_viewreport("KIND nope");
    EXPECT_EQ(lastMessage().rfind("ERROR: 'nope' is not a report type", 0), 0u);
    // Words are matched without regard to case, and choosing a kind fills in its query ending with
    // ';'.
    cmd_kestraline_viewreport("kind sum");
    EXPECT_EQ(viewRep_state().query, "SELECT * FROM " + pqDB_quoteTableName("Report_Sum_ViewR1") + ";");
    testing::internal::CaptureStdout();
    // SUBMIT writes the listing with its Row and State columns to standard output.
    cmd_kestraline_viewreport("SUBMIT");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Row  State  Design_File  Feature_Type  Num_Errors\n1           /d/a.kdgn    Linear        1\n");
    cmd_kestraline_viewreport("FROB");
    EXPECT_EQ(lastMessage().rfind("ERROR: Unknown VIEWREPORT word 'FROB'.", 0), 0u);
}

// Instantiates the ReportView suite for each engine.
INSTANTIATE_TEST_SUITE_P(Engines, ReportView, ::testing::ValuesIn(kltest::DATABASE_ENGINES));

// The native-file storage reads XML table files from a folder, so this test needs no database and
// runs once.
TEST(ReportViewXml, ReadsXmlTablesAndKeepsTheReportCache) {
    hostUi_reset();
    hostMsg_setTerminal(false);
    mainMode_setGraphics(true);
    viewRep_reset();
    kltest::TempDir dir;
    const std::string folder = dir.path.string();
    reportfixture::writeXmlTable(folder, REPORTVIEW_KIND_ALLERRORS, "XmlR1", errorRows());
    // The error-summary table is written with no rows.
    reportfixture::writeXmlTable(folder, REPORTVIEW_KIND_ERRORSUMMARY, "XmlR1", {});
    ReportViewSource source{ReportViewStorage::NativeFile, "XmlR1", folder, ""};
    viewRep_setSource(source);

    ASSERT_EQ(viewRep_setKind(REPORTVIEW_KIND_ERRORSUMMARY), PQLIB_SUCCESS);
    ASSERT_EQ(viewRep_submit(), PQLIB_SUCCESS);
    EXPECT_EQ(viewrep_buildListBox(false), std::vector<std::string>{"Report is Empty"});

    ASSERT_EQ(viewRep_setKind(REPORTVIEW_KIND_ALLERRORS), PQLIB_SUCCESS);
    ASSERT_EQ(viewRep_submit(), PQLIB_SUCCESS);
    ASSERT_EQ(viewRep_state().result.rows.size(), 3u);
    // The stored row keeps the real line break; only the listing escapes it.
    EXPECT_EQ(viewRep_state().result.rows[0][9], "kerb\nline");
    // Row states are set by zero-based index: rows 0 and 1 are deleted, row 2 is dropped.
    viewRep_updateAllIcons({0, 1}, ReportViewRowState::Deleted);
    viewRep_updateAllIcons({2}, ReportViewRowState::Dropped);

    // A new viewer of the same report finds what was done in the cache, kept in the report's
    // own folder as the run makes it: bit masks in hexadecimal, row 1 the lowest bit.
    const std::string cachePath = folder + "/XmlR1/report.xml";
    EXPECT_EQ(viewRep_cachePath(), cachePath);
    std::string cache = kltest::readFile(cachePath);
    EXPECT_NE(cache.find("<Report_Cache ReportName=\"XmlR1\""), std::string::npos) << cache;
    // Deleted rows 0 and 1 are bits 1 and 2, so "03"; dropped row 2 is bit 4, so "04"; with
    // nothing conformed the mask is empty.
    EXPECT_NE(cache.find("<ErrorList RowsConformed=\"\" RowsDropped=\"04\" RowsDeleted=\"03\""), std::string::npos)
        << cache;
    // A fresh viewer of the same source must read the row states back from the cache.
    viewRep_reset();
    viewRep_setSource(source);
    ASSERT_EQ(viewRep_setKind(REPORTVIEW_KIND_ALLERRORS), PQLIB_SUCCESS);
    ASSERT_EQ(viewRep_submit(), PQLIB_SUCCESS);
    EXPECT_EQ(viewRep_rowState(0), ReportViewRowState::Deleted);
    EXPECT_EQ(viewRep_rowState(2), ReportViewRowState::Dropped);
    EXPECT_EQ(viewrep_buildListBox(true)[3].rfind("3    Dropped", 0), 0u);

    // A damaged table file is an error that names it.
    kltest::writeFile(folder + "/Report_All_XmlR1.xml", "<ECSchema><ColumnNames>");
    EXPECT_EQ(viewRep_submit(), PQLIB_ERROR);
    EXPECT_NE(hostUi_history().back().text.find("Report_All_XmlR1.xml"), std::string::npos);
    // Destroying the cache removes its file.
    EXPECT_EQ(viewRep_destroyCache(), PQLIB_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(cachePath));
    viewRep_reset();
    hostMsg_setTerminal(true);
    hostUi_reset();
}

}  // namespace
