// The batch search: elements found by feature, the substitutions applied to texts, text nodes,
// the texts of cells and cell names (each element counted once), the batch output file read
// back equal, bilingual texts imported into the texts they were exported from; and, run by a
// session over the example designs, the search-and-replace, match-list and match-summary tables
// with the commands' refusals.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ground/mainSettings.h"
#include "app/log/mainMode.h"
#include "app/report/batchOutput.h"
#include "app/report/batchSearch.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostUi.h"
#include "host/hostXml.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

// Builds small designs and runs the batch search against them in two ways, so that in-process
// results and whole-session outputs are both checked. BatchSearchModel writes a JSON design,
// imports it into a design file and opens a session on its "Plan" model before each test, so every
// test starts from the same five top-level elements. Its find and texts helpers feed
// batchSearch_model's results into replace, export and import calls. Workstation instead imports
// the example designs through the command line and writes a report job naming two designs and one
// absent one. Each run opens that job before its own key-ins, and the report tables are then read
// back from XML or SQLite. T and C shorten the two substitution kinds used in the row lists.
const BatchSubstKind T = BatchSubstKind::Text, C = BatchSubstKind::Cell;

class BatchSearchModel : public ::testing::Test {
protected:
    // Holds the JSON source and the imported design file, both created fresh for each test.
    kltest::TempDir dir;
    std::string design;
    void SetUp() override {
        // Settings and UI state are reset before each test, and terminal output is turned off for
        // the test's length; TearDown turns it back on.
        mainSettings_applyDefaults(&gSettings, "");
        hostUi_reset();
        hostMsg_setTerminal(false);
        mainMode_setGraphics(true);
        std::string err;
        // The model holds a line, a text, a two-text node with node number 7, a cell named GULLY
        // whose text component is MILL, and a non-ASCII text. Top-level order is what the index
        // checks below rely on.
        kltest::writeFile(dir.file("d.json"), R"({"levels":[{"id":10,"name":"ROAD"}],"models":[{"name":"Plan","elements":[
          {"type":"line","level":"ROAD","points":[[0,0],[10,0]]},
          {"type":"text","level":"ROAD","text":"MILL LANE","width":1,"height":1,"origin":[5,5]},
          {"type":"textNode","level":"ROAD","width":1,"height":1,"nodeNumber":7,"origin":[20,5],"components":[
            {"type":"text","level":"ROAD","text":"OLD MILL","width":1,"height":1,"origin":[20,5]},
            {"type":"text","level":"ROAD","text":"ROAD","width":1,"height":1,"origin":[20,4]}]},
          {"type":"cell","name":"GULLY","origin":[40,0],"components":[
            {"type":"ellipse","level":"ROAD","origin":[40,0],"primary":1},
            {"type":"text","level":"ROAD","text":"MILL","width":1,"height":1,"origin":[40,0]}]},
          {"type":"text","level":"ROAD","text":"Straße","width":1,"height":1,"origin":[60,5]}]}]})");
        design = dir.file("d.kdgn");
        // A failed import or open stops the test here, so later steps never run against a missing
        // session.
        ASSERT_EQ(hostDgnJson_import(dir.file("d.json"), design, false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostDgn_openSession(design, false, &err, "Plan"), HOST_SUCCESS) << err;
    }
    void TearDown() override {
        hostDgn_closeSession();
        hostMsg_setTerminal(true);
        hostUi_reset();
    }
    // Searches the active model on the "<ALL>" scope with an optional feature pattern. A search
    // failure is recorded as a test failure, but the list found so far is still returned.
    std::vector<BATCH_FOUND_ELEMENT> find(const std::string& pattern = "") {
        std::vector<BATCH_FOUND_ELEMENT> found;
        std::string error;
        EXPECT_EQ(batchSearch_model(hostModel_getActive(), nullptr, "<ALL>", pattern, &found, &error), PQLIB_SUCCESS)
            << error;
        return found;
    }
    // Keeps only elements with text. The line is dropped, and so is the cell, whose own text is
    // empty even though a component holds MILL. The node's texts come back joined by a newline.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const BATCH_FOUND_ELEMENT& f : find())
            if (!f.text.empty()) out.push_back(f.text);
        return out;
    }
};

TEST_F(BatchSearchModel, SubstitutionsReachTextsNodesCellsAndCellNames) {
    std::vector<BATCH_FOUND_ELEMENT> found = find();
    ASSERT_EQ(found.size(), 5u);  // the cell stands for its components
    // The node is the third top-level element, and its number survives the search.
    EXPECT_EQ(found[2].nodeNumber, 7u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"MILL LANE", "OLD MILL\nROAD", "Straße"}));
    // Each row names a kind, a search string and a replacement. The lowercase "gully" still
    // matches the cell name GULLY and counts once, so cell-name matching ignores case here.
    const std::vector<BATCH_SUBSTITUTION> rows = {{T, "MILL", "MÜHLE"}, {C, "gully", "GULLY2"}, {T, "ß", "ss"},
                                                  {T, "NOWHERE", "x"}};
    BATCH_REPLACE_COUNTS counts;
    std::string error;
    // Counts come back as one entry per substitution row, in row order.
    ASSERT_EQ(batchSearch_replace(hostModel_getActive(), found, nullptr, rows, &counts, &error), PQLIB_SUCCESS) << error;
    // Elements changed per row: the text, the node and the cell for MILL; the cell once more by name.
    EXPECT_EQ(counts.substitutions, (std::vector<long>{3, 1, 1, 0}));
    // No symbology change was asked for, so no symbology counts are reported.
    EXPECT_TRUE(counts.symbology.empty());
    EXPECT_EQ(counts.failed, 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"MÜHLE LANE", "OLD MÜHLE\nROAD", "Strasse"}));

    // The file holds the changes once it is opened again.
    hostDgn_closeSession();
    // The session is closed first, so this reopen reads what was written to disk rather than what
    // is held in memory.
    ASSERT_EQ(hostDgn_openSession(design, true, &error, "Plan"), HOST_SUCCESS) << error;
    found = find();
    ASSERT_EQ(found.size(), 5u);
    // The fourth element is the cell, and the test expects its type code to read 2.
    EXPECT_EQ(found[3].type, 2);
    HostElmDescr descr;
    HostElmNode cell;
    // The cell is read from its file position and decoded into a node tree, so both its renamed
    // name and its component texts can be checked.
    ASSERT_EQ(hostElmdscr_read(hostModel_getActive(), found[3].filePos, descr, &error), HOST_SUCCESS) << error;
    ASSERT_EQ(hostElmdscr_decode(descr.bytes.data(), descr.bytes.size(), cell, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(cell.info.name, "GULLY2");
    ASSERT_EQ(cell.components.size(), 2u);
    // Component 0 is the ellipse, and component 1 is the cell's text, which took the MILL row.
    EXPECT_EQ(cell.components[1].info.text, "MÜHLE");

    // A pattern that names no feature finds nothing but unmatched elements' "***UNKNOWN***".
    EXPECT_TRUE(find("Roads.*").empty());
    // All five elements carry the unknown-feature name, so this pattern finds every one.
    EXPECT_EQ(find("*UNKNOWN*").size(), 5u);
}

TEST_F(BatchSearchModel, BilingualTextsGoBackIntoTheTextsTheyCameFrom) {
    std::vector<BATCH_OUTPUT_ROW> rows;
    // With the bilingual flag, one row is exported for each element with text: the text, the node
    // and the Straße text.
    batchSearch_exportRows(design, find(), true, &rows);
    ASSERT_EQ(rows.size(), 3u);
    std::vector<BATCH_OUTPUT_ROW> plain;
    batchSearch_exportRows(design, find(), false, &plain);
    // Without the bilingual flag, the node's row carries its number in the second value.
    EXPECT_EQ(plain[1].value2, "7");  // the node number

    // Written and read back, the rows are the same (the origin to five decimals).
    std::string error;
    // The two language names go into the file alongside the rows.
    ASSERT_EQ(batchOutput_write(dir.file("out.txt"), "French", "English", rows, &error), PQLIB_SUCCESS) << error;
    std::vector<BATCH_OUTPUT_ROW> back;
    std::vector<std::string> problems;
    // The file is read as text and parsed back into rows, and any line-level complaints go into
    // problems.
    ASSERT_EQ(batchSearch_readOutput(kltest::readFile(dir.file("out.txt")), &back, &problems), PQLIB_SUCCESS);
    ASSERT_EQ(back.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(back[i].value1, rows[i].value1);
        EXPECT_EQ(back[i].designFile, rows[i].designFile);
        // Only the first coordinate is compared within tolerance; the strings must match exactly.
        EXPECT_NEAR(back[i].x, rows[i].x, 1e-5);
    }
    // The translator fills the second language; a node takes one line a text.
    back[0].value2 = "CHEMIN DU MOULIN";
    back[1].value2 = "VIEUX MOULIN\nROUTE";
    back[2].value2 = "ONE\nTWO";  // two lines for a one-line text: left alone
    // The import takes pointers, so a caller can pass any subset of the rows read back.
    std::vector<const BATCH_OUTPUT_ROW*> pointers = {&back[0], &back[1], &back[2]};
    long placed = 0;
    std::vector<std::string> missing;
    ASSERT_EQ(batchSearch_importBilingual(hostModel_getActive(), pointers, &placed, &missing, &error), PQLIB_SUCCESS)
        << error;
    // The text and the node are placed. The node's two lines go one to each of its two texts, and
    // Straße is refused.
    EXPECT_EQ(placed, 2);
    // A refusal names the first-language text, the line count given and the line count the element
    // has.
    EXPECT_EQ(missing, std::vector<std::string>{"Straße (2 lines for a text of 1)"});
    EXPECT_EQ(texts(), (std::vector<std::string>{"CHEMIN DU MOULIN", "VIEUX MOULIN\nROUTE", "Straße"}));
    // Imported again, the first language is no longer there to be replaced.
    ASSERT_EQ(batchSearch_importBilingual(hostModel_getActive(), pointers, &placed, &missing, &error), PQLIB_SUCCESS);
    // Every element now holds its second-language text, so all three rows, Straße included, are
    // reported missing.
    EXPECT_EQ(placed, 0);
    EXPECT_EQ(missing.size(), 3u);
}

TEST(BatchSearchOutput, LinesThatAreNotOutputLinesAreNamed) {
    BATCH_OUTPUT_ROW r;
    // The row mixes a non-ASCII path, a value with a newline, quotes and a comma, an empty second
    // value, and negative, fractional and large numbers, to test escaping both ways.
    r.designFile = "C:/d/Ω.kdgn";
    r.value1 = "two\nlines, \"quoted\"";
    r.value2 = "";
    r.feature = "Roads.Text.Note";
    r.symbology = "ROAD x 0 x 0 x 0";
    r.graphicGroup = 12;
    r.x = -1.5;
    r.y = 2.25;
    r.z = 1e6;
    // A leading header line, CRLF endings and a trailing blank line surround the single output
    // line, and the reader must ignore all of them.
    std::string text = "# header\r\n" + batchOutput_line(r) + "\r\n\r\n";
    std::vector<BATCH_OUTPUT_ROW> rows;
    std::vector<std::string> problems;
    // The first problem, if any, is shown when parsing fails.
    ASSERT_EQ(batchSearch_readOutput(text, &rows, &problems), PQLIB_SUCCESS) << (problems.empty() ? "" : problems[0]);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value1, r.value1);
    EXPECT_EQ(rows[0].designFile, r.designFile);
    EXPECT_EQ(rows[0].graphicGroup, 12);
    // The large z is expected back exactly, so it must be written without losing digits.
    EXPECT_EQ(rows[0].z, 1e6);

    // A valid line holds five quoted texts followed by four numbers. These lines break that rule
    // by having too few numbers, too few texts, no quotes at all, or a number that is not numeric.
    const std::string bad =
        "\"a\",\"b\",\"c\",\"d\",\"e\",1, 2, 3\n"        // three numbers
        "\"a\",\"b\",\"c\",\"d\",1, 2, 3, 4\n"           // four texts
        "plain text\n"
        "\"a\",\"b\",\"c\",\"d\",\"e\",1, x, 3, 4\n";
    // Any bad line makes the whole read fail, and every bad line is reported, numbered from 1,
    // rather than only the first.
    ASSERT_EQ(batchSearch_readOutput(bad, &rows, &problems), PQLIB_ERROR);
    EXPECT_EQ(problems, (std::vector<std::string>{"Line 1: a line holds five texts in quotes and four numbers.",
                                                  "Line 2: a line holds five texts in quotes and four numbers.",
                                                  "Line 3: it is not a line of a batch output file.",
                                                  "Line 4: a line holds five texts in quotes and four numbers."}));
}

// ---- Run by a session over the example designs ----

const std::string kExamples = std::string(KL_SOURCE_DIR) + "/examples/";

// Lays out a client folder, a designs folder and a temporary folder under one temporary directory.
// The reports path joins the TMPDIR set in run with the discipline name in the default job.
struct Workstation {
    kltest::TempDir dir;
    std::string client = dir.path.string() + "/client/";
    std::string designs = dir.path.string() + "/designs/";
    std::string reports = dir.path.string() + "/tmp/Kestraline/Reports/Road Reports/";
    // The storage text is spliced into the job. The default sends tables to the "Road Reports"
    // folder, while an empty string leaves the job without a discipline.
    explicit Workstation(const std::string& storage = "ReportDiscipline = Road Reports\n") {
        fs::create_directories(client);
        fs::create_directories(designs);
        fs::create_directories(dir.path / "tmp");
        // Each example design is imported through the command line. A failed import is recorded
        // but does not stop construction.
        for (const char* name : {"cells", "check-clean", "check-faults"}) {
            kltest::RunResult r = kltest::runKestraline(
                {"dgn", "import", kExamples + "designs/" + name + ".json", designs + name + ".kdgn"});
            EXPECT_EQ(r.status, 0) << r.err;
        }
        // The job lists check-clean, check-faults and a missing design, so every run also
        // exercises the warning for an unopenable file.
        kltest::writeFile(dir.file("job.repjob"), "ReportName = Search_Run\n" + storage +
                                                  "FeatureTables = Roads,Survey\n"
                                                  "DGN = " + designs + "check-clean.kdgn\n"
                                                  "DGN = " + designs + "check-faults.kdgn\n"
                                                  "DGN = " + designs + "missing.kdgn\n");
    }
    // Every run starts a new batch process that opens the job first and then applies the given
    // key-ins in order. Nothing carries between runs except the files on disk.
    kltest::RunResult run(const std::vector<std::string>& keyins) {
        std::vector<std::string> args = {"batch", "--cfg", kExamples + "client/Config/Kestraline.cfg", "--level",
                                         "Application", "--log", client + "session.log", "-il" + client + "Batch.log",
                                         "--keyin", "KESTRALINE REPORT FILE OPEN " + dir.file("job.repjob")};
        for (const std::string& k : keyins) {
            args.push_back("--keyin");
            args.push_back(k);
        }
        // The environment points the examples root, client folder and temporary directory into
        // this workstation, so reports and logs stay inside it.
        return kltest::runKestraline(args, "",
                                     {"KL_EXAMPLE_ROOT=" + kExamples, "KL_DEMO_CLIENT_DIR=" + client,
                                      "TMPDIR=" + dir.path.string() + "/tmp"});
    }
    // The rows of an XML report table: each row's values in column order.
    std::vector<std::vector<std::string>> table(const std::string& name) {
        std::string error;
        // A missing or unreadable report fails the expectation and yields an empty table.
        HostXmlDocumentPtr doc = hostXml_loadFile(reports + name + ".xml", &error);
        EXPECT_TRUE(doc) << error;
        std::vector<std::vector<std::string>> out;
        if (!doc) return out;
        // Each Row under AllRows gives one vector of its child elements' texts, in document order.
        for (HostXmlElement row : hostXml_selectAll(*doc, "/ECSchema/AllRows/Row")) {
            std::vector<std::string> values;
            for (HostXmlElement cell : hostXmlElement_children(row)) values.push_back(hostXmlElement_text(cell));
            out.push_back(values);
        }
        return out;
    }
};

TEST(BatchSearchSession, ReplaceAndMatchWriteTheirTables) {
    Workstation w;
    const std::string clean = w.designs + "check-clean.kdgn", faults = w.designs + "check-faults.kdgn";
    kltest::writeFile(w.dir.file("s.sub"), "\"Text\",\"MILL\",\"MÜHLEN\"\n\"Cell\",\"NO SUCH CELL\",\"X\"\n");
    // The key-ins check three refusals before the run that does work. Substitutions are loaded
    // from s.sub, applied only to the temporary kerbs being changed, and followed by a match and
    // an export of the elements found.
    kltest::RunResult r = w.run({
        "KESTRALINE BATCH PROCESS REPLACE",  // nothing to do
        "KESTRALINE BATCH PROCESS REPLACE WITH \"No Such Feature\"",
        "KESTRALINE BATCH DEFINESUBSTITUTIONS ON",
        "KESTRALINE BATCH PROCESS REPLACE",  // the toggle is on, the table empty
        "KESTRALINE BATCH SUBSTITUTIONS FILEOPEN " + w.dir.file("s.sub"),
        "KESTRALINE BATCH PROCESS REPLACE FOR \"Roads.Kerbs.Temporary Kerb\" WITH \"Roads.Kerbs.Kerb Line\"",
        "KESTRALINE BATCH PROCESS MATCH FOR Roads.Kerbs.*",
        "KESTRALINE BATCH PROCESS EXPORTFOUND TO " + w.dir.file("texts.txt"),
    });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Operation Aborted: There is nothing to do!\n\nYou need to specify either a change in "
                         "symbology or text/cell substitutions."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Operation Aborted: The 'Substitutions' toggle is ON, but no substitutions have been defined."),
              std::string::npos);
    EXPECT_NE(r.err.find("Operation Aborted: The feature 'No Such Feature' is not one of the loaded feature tables."),
              std::string::npos);
    // The missing design is warned about and skipped, and the run still ends with status 0.
    EXPECT_NE(r.err.find("WARNING: Could not open design file: '" + w.designs + "missing.kdgn'"), std::string::npos);

    // The temporary kerb took the kerb line's symbology; the substitutions were searched for in
    // the elements found (none of them a text or cell).
    using Table = std::vector<std::vector<std::string>>;
    // The symbology row shows old and new symbology, the features and a count of 1. Then each
    // substitution row is repeated per opened design with its count, and the missing design gets
    // no rows.
    EXPECT_EQ(w.table("Report_Sch_Search_Run"),
              (Table{{clean, "KERB x 6 x 1 x 2", "KERB x ByLevel x ByLevel x ByLevel", "Roads.Kerbs.Temporary Kerb",
                      "Roads.Kerbs.Kerb Line", "1"},
                     {clean, "", "", "MILL", "MÜHLEN", "0"},
                     {clean, "", "", "NO SUCH CELL", "X", "0"},
                     {faults, "", "", "MILL", "MÜHLEN", "0"},
                     {faults, "", "", "NO SUCH CELL", "X", "0"}}));
    // The match list has three rows, all from the clean design. Each row carries the search
    // pattern in its fifth column and a non-empty last column.
    Table list = w.table("Report_MtL_Search_Run");
    ASSERT_EQ(list.size(), 3u);
    for (const auto& row : list) {
        ASSERT_EQ(row.size(), 6u);
        EXPECT_EQ(row[0], clean);
        EXPECT_EQ(row[4], "Roads.Kerbs.*");
        EXPECT_FALSE(row[5].empty());
    }
    // The summary gives one row per feature and symbology, with its element count as text.
    EXPECT_EQ(w.table("Report_MtS_Search_Run"),
              (Table{{clean, "Roads.Kerbs.Kerb Line", "KERB x ByLevel x ByLevel x ByLevel", "2"},
                     {clean, "Roads.Kerbs.Dropped Kerb", "KERB x 2 x 1 x 2", "1"}}));

    // Substitutions alone, on every element: the faulty file's street name changes.
    r = w.run({"KESTRALINE BATCH SUBSTITUTIONS FILEOPEN " + w.dir.file("s.sub"), "KESTRALINE BATCH DEFINESUBSTITUTIONS ON",
               "KESTRALINE BATCH PROCESS REPLACE", "KESTRALINE BATCH PROCESS EXPORTFOUND TO " + w.dir.file("after.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The table holds only this run's four rows. The faulty design's MILL row counts the one
    // street name changed.
    EXPECT_EQ(w.table("Report_Sch_Search_Run"), (Table{{clean, "", "", "MILL", "MÜHLEN", "0"},
                                                       {clean, "", "", "NO SUCH CELL", "X", "0"},
                                                       {faults, "", "", "MILL", "MÜHLEN", "1"},
                                                       {faults, "", "", "NO SUCH CELL", "X", "0"}}));
    std::string before = kltest::readFile(w.dir.file("texts.txt")), after = kltest::readFile(w.dir.file("after.txt"));
    EXPECT_NE(before.find("\"MILL LANE\""), std::string::npos) << before;
    EXPECT_NE(after.find("\"MÜHLEN LANE\""), std::string::npos) << after;
    // No MILL text remains anywhere in the second export; MÜHLEN does not contain it, so the check
    // is not fooled.
    EXPECT_EQ(after.find("MILL"), std::string::npos);

    // The import needs its file.
    r = w.run({"KESTRALINE BATCH PROCESS IMPORTBILINGUAL"});
    // The session continues after this refusal, but the test checks only the message.
    EXPECT_NE(r.err.find("Operation Aborted: No input file has been defined."), std::string::npos) << r.err;
}

// Without a report discipline the tables go to the embedded SQLite report database.
TEST(BatchSearchSession, MatchTablesInTheReportDatabase) {
    // An empty storage string gives the job no ReportDiscipline line, so the tables go to the
    // SQLite database.
    Workstation w("");
    kltest::RunResult r = w.run({"KESTRALINE BATCH PROCESS MATCH FOR \"Roads.Text.*\""});
    ASSERT_EQ(r.status, 0) << r.err;
    sqlite3* db = nullptr;
    std::string path = w.dir.path.string() + "/tmp/Kestraline/Reports/Kestraline Reports.sqlite";
    // The database opens read-only; if it fails, the path and the session's errors are shown.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << path << r.err;
    std::vector<std::string> rows;
    sqlite3_stmt* st = nullptr;
    // Ordering by Feature makes the comparison below independent of insertion order.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT Feature, Symbology, Num_Features FROM Report_MtS_Search_Run ORDER BY Feature",
                                 -1, &st, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    // Each row is flattened to "feature | symbology | count" so the whole table compares as one
    // vector.
    while (sqlite3_step(st) == SQLITE_ROW)
        rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " | " +
                       reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) + " | " +
                       std::to_string(sqlite3_column_int(st, 2)));
    sqlite3_finalize(st);
    EXPECT_EQ(rows, (std::vector<std::string>{"Roads.Text.Annotation Label | ANNOTATION x 0 x 0 x 0 | 1",
                                              "Roads.Text.Note | ROAD-TEXT x 0 x 0 x 0 | 1",
                                              "Roads.Text.Road Name | ROAD-TEXT x ByLevel x 0 x 0 | 1"}));
    // Every list row carries the same pattern, stored without the key-in's quotes, so MIN returns
    // that pattern when there are three rows.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*), MIN(Search_For) FROM Report_MtL_Search_Run", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "Roads.Text.*");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace

// A damaged file in the list is neither searched nor changed: it is told and skipped, the others
// are done, and the damaged file is left as it was.
TEST(BatchSearchSession, ADamagedFileIsSkippedAndLeftAsItWas) {
    Workstation w;
    const std::string clean = w.designs + "check-clean.kdgn", faults = w.designs + "check-faults.kdgn";
    sqlite3* db = nullptr;
    // The design file opens as an SQLite database. Deleting the LIGHTING level leaves elements
    // pointing at a level that no longer exists, which is the damage the session must detect.
    ASSERT_EQ(sqlite3_open(faults.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM levels WHERE name = 'LIGHTING'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The damaged file's bytes are kept so the file can be shown unchanged after the run.
    const std::string before = kltest::readFile(faults);
    kltest::writeFile(w.dir.file("s.sub"), "\"Text\",\"MILL\",\"MÜHLEN\"\n");
    kltest::RunResult r = w.run({"KESTRALINE BATCH SUBSTITUTIONS FILEOPEN " + w.dir.file("s.sub"),
                                 "KESTRALINE BATCH DEFINESUBSTITUTIONS ON", "KESTRALINE BATCH PROCESS REPLACE"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The warning gives the damage count and the first damage's file, model, file position and
    // level number, and says the file is skipped.
    EXPECT_NE(r.err.find("WARNING: The design file: '" + faults + "' is damaged (4 damages, the first: '" + faults +
                         "', model 'Check Faults', file position 1: the element is on level 40, which is not in the level "
                         "table). It will be skipped"),
              std::string::npos)
        << r.err;
    using Table = std::vector<std::vector<std::string>>;
    // Only the clean design gets a substitution row. The damaged design is absent, and so is the
    // missing one.
    EXPECT_EQ(w.table("Report_Sch_Search_Run"), (Table{{clean, "", "", "MILL", "MÜHLEN", "0"}}));
    // A byte-for-byte match shows the skipped file was not written to at all.
    EXPECT_EQ(kltest::readFile(faults), before);
}
