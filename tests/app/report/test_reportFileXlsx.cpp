// The report as a workbook: the four sheets in their order from either storage, only the sheets
// of the tables a report has, numbers as numbers and texts exactly (line breaks, non-ASCII,
// control characters, texts longer than a cell holds), and a failed export that leaves an
// existing workbook as it was.
#include <cstdio>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "app/log/mainMode.h"
#include "app/report/reportFileXlsx.h"
#include "app/report/reportViewRows.h"
#include "host/hostCfg.h"
#include "host/hostUi.h"
#include "host/hostUiAnswers.h"
#include "host/hostXml.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"
#include "reportFixture.h"
#include "support/testDatabase.h"
#include "support/testSupport.h"

namespace {

using reportfixture::createTable;

// One entry of a zip file, read with the unzip tool ("" when it is missing).
std::string unzipEntry(const std::string& zip, const std::string& entry) {
    // Both names are wrapped in single quotes for the shell, and stderr is dropped, so a missing
    // entry or a missing tool leaves the output empty.
    std::string command = "unzip -p '" + zip + "' '" + entry + "' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        // The pipe is read in chunks of up to 4096 bytes until fread returns 0.
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// Sheet names are taken in document order from the name attribute of each sheet element in
// xl/workbook.xml.
std::vector<std::string> sheetNames(const std::string& zip) {
    std::string workbook = unzipEntry(zip, "xl/workbook.xml");
    std::vector<std::string> names;
    std::regex sheet(R"re(<sheet name="([^"]*)")re");
    for (std::sregex_iterator it(workbook.begin(), workbook.end(), sheet), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

// Summary comes first, then the four table sheets in the order every export writes them.
const std::vector<std::string> FOUR = {"Summary", "Design_Files", "Error_Summary", "All_Errors", "Feature_Summary"};

// Each test runs once for every engine in DATABASE_ENGINES, the engine name being the test
// parameter.
class ReportXlsx : public ::testing::TestWithParam<std::string> {
protected:
    kltest::TempDir dir;
    kltest::TestDatabase db;
    const std::string report = "XlsxR1";
    void SetUp() override {
        hostCfg_reset();
        hostUi_reset();
        hostUiAnswers_clear();
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
        std::string skip;
        // An engine that cannot be prepared skips the test; the report's tables are dropped so
        // that tables left by an earlier run add no sheets.
        if (!kltest::prepareTestDatabase(&db, GetParam(), dir, &skip)) GTEST_SKIP() << skip;
        ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
        reportfixture::dropTables(report);
    }
    void TearDown() override {
        reportfixture::dropTables(report);
        pqDB_disconnectDatabase();
        hostUi_reset();
        hostCfg_reset();
    }
    // Only the report name is set; every other field of the source keeps its default.
    ReportViewSource source() const {
        ReportViewSource s;
        s.reportName = report;
        return s;
    }
    // The last message shown, or an empty string, is streamed after a failed check to explain it.
    std::string lastMessage() { return hostUi_history().empty() ? "" : hostUi_history().back().text; }
};

TEST_P(ReportXlsx, WritesTheSheetsOfTheTablesTheReportHasInTheirOrder) {
    // With only the design-file table there, the workbook has only the Summary and Design_Files
    // sheets.
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_DESIGNFILES, report, {{"/d/road.kdgn", "Plan", "10", "3", "1"}}));
    std::string path = dir.file("only-design.xlsx");
    ASSERT_EQ(reportFile_exportToXLS(source(), ReportViewQueries{}, path), PQLIB_SUCCESS) << lastMessage();
    EXPECT_EQ(sheetNames(path), (std::vector<std::string>{"Summary", "Design_Files"}));

    // Created in another order than the sheets go.
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_FEATURESUMMARY, report, {{"/d/road.kdgn", "Kerb", "Roads.Kerb", "4"}}));
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_ALLERRORS, report, {}));
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_ERRORSUMMARY, report, {{"/d/road.kdgn", "Linear", "2"}}));
    path = dir.file("all.xlsx");
    ASSERT_EQ(reportFile_exportToXLS(source(), ReportViewQueries{}, path), PQLIB_SUCCESS) << lastMessage();
    EXPECT_EQ(sheetNames(path), FOUR);
    // The design sheet: a heading row, then numbers as numbers.
    std::string sheet1 = unzipEntry(path, "xl/worksheets/sheet2.xml");
    EXPECT_NE(sheet1.find("<t>Num_Passed</t>"), std::string::npos);
    EXPECT_NE(sheet1.find("<c r=\"C2\"><v>10</v></c>"), std::string::npos) << sheet1;
    EXPECT_NE(sheet1.find("<c r=\"E2\"><v>1</v></c>"), std::string::npos) << sheet1;
    // A table without rows still heads its sheet with its columns.
    std::string sheet3 = unzipEntry(path, "xl/worksheets/sheet4.xml");
    EXPECT_NE(sheet3.find("<t>Full_Description</t>"), std::string::npos) << sheet3;
    // The first sheet sums each design row up: its result, elements, errors and conformance.
    std::string summary = unzipEntry(path, "xl/worksheets/sheet1.xml");
    for (const char* cell : {"<c r=\"A2\" t=\"inlineStr\"><is><t>/d/road.kdgn</t>", "<c r=\"D2\" t=\"inlineStr\"><is><t>FAIL</t>",
                             "<c r=\"E2\"><v>13</v></c>", "<c r=\"F2\"><v>3</v></c>", "<c r=\"G2\"><v>76</v></c>"})
        EXPECT_NE(summary.find(cell), std::string::npos) << cell << "\n" << summary;
    // Every sheet: the heading row frozen, a filter over its columns, columns as wide as their texts.
    for (int n = 1; n <= 5; ++n) {
        std::string sheet = unzipEntry(path, "xl/worksheets/sheet" + std::to_string(n) + ".xml");
        // The pane splits below row 1, so the heading row stays in view while scrolling.
        EXPECT_NE(sheet.find("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"),
                  std::string::npos)
            << n << "\n" << sheet;
        EXPECT_NE(sheet.find("<autoFilter ref=\"A1:"), std::string::npos) << n;
        EXPECT_NE(sheet.find("<col min=\"1\" max=\"1\" width=\""), std::string::npos) << n;
    }
    // The file column of the design sheet is as wide as its widest text ("/d/road.kdgn", 12) and the
    // filter button (3).
    EXPECT_NE(unzipEntry(path, "xl/worksheets/sheet2.xml").find("<col min=\"1\" max=\"1\" width=\"15.7109375\""),
              std::string::npos);
}

TEST_P(ReportXlsx, KeepsTextsExactlyAndTheSheetsWellFormed) {
    // The bell character is not plain text, so the sheet must still load as XML with it in a cell.
    std::string control = std::string("bell\x07") + "tab\tend";
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_DESIGNFILES, report, {{"/d/Straße.kdgn", "Plan", "1", "0", "0"}}));
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_ALLERRORS, report,
                            {{"/d/Straße.kdgn", "Plan", "Text", "Text", "ROAD", "3 x 1", "2", "", "1.25",
                              "first line\nsecond line"},
                             {"/d/Straße.kdgn", "Plan", "Text", "Text", "ROAD", "3", "2", "", "", control},
                             {"/d/Straße.kdgn", "Plan", "Text", "Text", "ROAD", "3", "2", "<&>\"'", "", ""}}));
    std::string path = dir.file("texts.xlsx");
    ASSERT_EQ(reportFile_exportToXLS(source(), ReportViewQueries{}, path), PQLIB_SUCCESS) << lastMessage();
    EXPECT_EQ(sheetNames(path), (std::vector<std::string>{"Summary", "Design_Files", "All_Errors"}));
    std::string xml = unzipEntry(path, "xl/worksheets/sheet3.xml");
    std::string error;
    HostXmlDocumentPtr doc = hostXml_loadString(xml, &error);
    ASSERT_TRUE(doc) << error;
    EXPECT_NE(xml.find("first line\nsecond line"), std::string::npos);
    EXPECT_NE(xml.find("/d/Straße.kdgn"), std::string::npos);
    EXPECT_NE(xml.find("&lt;&amp;&gt;"), std::string::npos);
    // The value 1.25 must land as a number cell, not as text.
    EXPECT_NE(xml.find("<v>1.25</v>"), std::string::npos);
}

TEST_P(ReportXlsx, AFailedExportLeavesTheWorkbookThatWasThere) {
    std::string path = dir.file("kept.xlsx");
    kltest::writeFile(path, "the workbook of yesterday");
    // No design-file table: the database's error names the sheet.
    EXPECT_EQ(reportFile_exportToXLS(source(), ReportViewQueries{}, path), PQLIB_ERROR);
    EXPECT_EQ(lastMessage().rfind("ERROR: Couldn't export Excel spreadsheet 'Design_Files'.\n\nThe database returned "
                                  "the following error:\n",
                                  0),
              0u)
        << lastMessage();
    // The failed export leaves the old file byte for byte.
    EXPECT_EQ(kltest::readFile(path), "the workbook of yesterday");
    // No workbook named and the picker cancelled: nothing is written.
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_DESIGNFILES, report, {{"/d/a.kdgn", "Plan", "1", "0", "1"}}));
    // With an empty path the export asks for a file, and the loaded answer cancels that picker.
    ASSERT_EQ(hostUiAnswers_loadText("report.xls.file => [Cancel]\n", "answers", nullptr), HOST_SUCCESS);
    EXPECT_EQ(reportFile_exportToXLS(source(), ReportViewQueries{}, ""), PQLIB_ERROR);
    // A report database that is not attached.
    pqDB_disconnectDatabase();
    EXPECT_EQ(reportFile_exportToXLS(source(), ReportViewQueries{}, path), PQLIB_ERROR);
    // Once the database is disconnected, the export fails naming the report instead of the sheet,
    // and the file is still untouched.
    EXPECT_EQ(lastMessage().rfind("ERROR: Couldn't find current reporting datasource 'XlsxR1'", 0), 0u) << lastMessage();
    EXPECT_EQ(kltest::readFile(path), "the workbook of yesterday");
}

TEST_P(ReportXlsx, TheSubcommandWritesTheWorkbookWithoutASession) {
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_DESIGNFILES, report, {{"/d/a.kdgn", "Plan", "1", "0", "1"}}));
    ASSERT_TRUE(createTable(REPORTVIEW_KIND_ALLERRORS, report, {}));
    std::string out = dir.file("cli.xlsx");
    // The separate process reaches the database only through --dsn, with no session of its own,
    // and names the sheets it wrote on stderr.
    kltest::RunResult r = kltest::runKestraline({"reportxlsx", "--report", report, "--dsn", db.dsnPath, out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sheetNames(out), (std::vector<std::string>{"Summary", "Design_Files", "All_Errors"}));
    EXPECT_EQ(r.err, "kestraline: wrote '" + out + "': Summary Design_Files All_Errors\n");

    // Without --force an existing output file is refused with status 1.
    r = kltest::runKestraline({"reportxlsx", "--report", report, "--dsn", db.dsnPath, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kestraline: '" + out + "' already exists; nothing was written\n");
    // A name holding a quote and a semicolon is refused even with --force, and the workbook from
    // the first run keeps its three sheets.
    r = kltest::runKestraline({"reportxlsx", "--report", "x'; DROP TABLE y", "--dsn", db.dsnPath, "--force", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is not a report name"), std::string::npos) << r.err;
    EXPECT_EQ(sheetNames(out), (std::vector<std::string>{"Summary", "Design_Files", "All_Errors"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportXlsx, ::testing::ValuesIn(kltest::DATABASE_ENGINES));

// Tables kept as XML files in a folder export to the same five sheets as database tables.
TEST(ReportXlsxXml, ExportsReportsKeptAsXmlFiles) {
    hostUi_reset();
    mainMode_setGraphics(true);
    kltest::TempDir dir;
    const std::string report = "XmlR1";
    reportfixture::writeXmlTable(dir.path.string(), REPORTVIEW_KIND_DESIGNFILES, report, {{"/d/a.kdgn", "Plan", "5", "1", "1"}});
    reportfixture::writeXmlTable(dir.path.string(), REPORTVIEW_KIND_ERRORSUMMARY, report, {{"/d/a.kdgn", "Linear", "1"}});
    // A text longer than a cell holds (XML tables have no column width).
    std::string longText(40000, 'x');
    reportfixture::writeXmlTable(dir.path.string(), REPORTVIEW_KIND_ALLERRORS, report,
                                 {{"/d/a.kdgn", "Plan", "Text", "Text", "ROAD", "3", "2", "", "", longText}});
    reportfixture::writeXmlTable(dir.path.string(), REPORTVIEW_KIND_FEATURESUMMARY, report, {});
    ReportViewSource source;
    source.storage = ReportViewStorage::NativeFile;
    source.reportName = report;
    source.folder = dir.path.string();
    std::string path = dir.file("xml.xlsx");
    ASSERT_EQ(reportFile_exportToXLS(source, ReportViewQueries{}, path), PQLIB_SUCCESS);
    EXPECT_EQ(sheetNames(path), FOUR);
    EXPECT_NE(unzipEntry(path, "xl/worksheets/sheet2.xml").find("<c r=\"C2\"><v>5</v></c>"), std::string::npos);
    // The text is cut to the cell's limit.
    std::string sheet3 = unzipEntry(path, "xl/worksheets/sheet4.xml");
    // Exactly REPORTXLSX_MAX_TEXT x characters followed by the closing tag, and nowhere a run one
    // longer, shows the text was cut at the limit.
    EXPECT_NE(sheet3.find(std::string(REPORTXLSX_MAX_TEXT, 'x') + "<"), std::string::npos);
    EXPECT_EQ(sheet3.find(std::string(REPORTXLSX_MAX_TEXT + 1, 'x')), std::string::npos);
    hostUi_reset();
}

TEST(ReportXlsxQuery, EveryTablePlaceholderBecomesTheQuotedTableName) {
    ReportViewQueries q;
    q.allErrors = "SELECT * FROM <TABLE> WHERE Design_File IN (SELECT Design_File FROM <TABLE>)";
    std::string query;
    // Each placeholder gets the name in double quotes, with its own double quote doubled inside
    // them.
    ASSERT_EQ(reportViewRows_query(q, REPORTVIEW_KIND_ALLERRORS, "Report_All_a\"b", &query), PQLIB_SUCCESS);
    EXPECT_EQ(query,
              "SELECT * FROM \"Report_All_a\"\"b\" WHERE Design_File IN (SELECT Design_File FROM \"Report_All_a\"\"b\")");
    // 512 is not a kind that has a query, so the call fails.
    EXPECT_EQ(reportViewRows_query(q, 512, "x", &query), PQLIB_ERROR);
}

}  // namespace
