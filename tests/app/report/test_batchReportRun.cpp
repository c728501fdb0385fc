// A report job run end to end by a non-graphical session of the example workstation: the
// report tables read back with SQL hold exactly the errors and tallies of the example designs
// (18 clean elements; 8 faulty ones of which 7 match no feature of Roads and Survey), in SQLite
// and in PostgreSQL; a second run appends the next report number; files that cannot be opened
// are reported in their rows; XML storage has its structure; a job that cannot run says why.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>
#include <sqlite3.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fileTableJson.h"
#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/mainMode.h"
#include "app/report/batchReport.h"
#include "app/report/batchReportChecks.h"
#include "app/report/reportOutcome.h"
#include "app/tools/dgnData.h"
#include "app/users/usersFile.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "host/hostXml.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"
#include "support/testDatabase.h"
#include "support/testHost.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kExamples = std::string(KL_SOURCE_DIR) + "/examples/";

struct Workstation {
    kltest::TempDir dir;
    std::string client = dir.path.string() + "/client/";
    std::string designs = dir.path.string() + "/designs/";
    std::string examples = kExamples;  // the workstation's configuration comes from here
    Workstation() {
        fs::create_directories(client);
        fs::create_directories(designs);
        fs::create_directories(dir.path / "tmp");
        for (const char* name : {"cells", "check-clean", "check-faults"}) {
            kltest::RunResult r = kltest::runKestraline(
                {"dgn", "import", kExamples + "designs/" + name + ".json", designs + name + ".kdgn"});
            EXPECT_EQ(r.status, 0) << r.err;
        }
        kltest::writeFile(designs + "notes.kdgn", "these are notes, not a design file\n");
    }
    // Runs a job whose settings are given; the design lines name the two example designs, a
    // missing file and a file that is no design file.
    kltest::RunResult run(const std::string& settings, const std::string& extraCfg = "",
                          const std::vector<std::string>& extraArgs = {}) {
        return runJob(settings + "FeatureTables = Roads,Survey\n"
                                 "DGN = " + designs + "check-clean.kdgn\n"
                                 "DGN = " + designs + "check-faults.kdgn ? <ALL>\n"
                                 "DGN = " + designs + "missing.kdgn\n"
                                 "DGN = " + designs + "notes.kdgn\n",
                      extraCfg, extraArgs);
    }
    // Runs the job file's text as it stands.
    kltest::RunResult runJob(const std::string& text, const std::string& extraCfg = "",
                             const std::vector<std::string>& extraArgs = {}) {
        writeJob(text, extraCfg);
        return runWritten(extraArgs);
    }
    void writeJob(const std::string& text, const std::string& extraCfg = "") {
        kltest::writeFile(dir.file("job.repjob"), text);
        kltest::writeFile(dir.file("extra.cfg"), extraCfg);
    }
    // Runs the job last written (several at once may run it).
    kltest::RunResult runWritten(const std::vector<std::string>& extraArgs = {}) {
        std::string job = dir.file("job.repjob");
        std::string cfg = dir.file("extra.cfg");
        std::vector<std::string> args = {"batch", "--cfg", examples + "client/Config/Kestraline.cfg", "--cfg", cfg,
                                         "--level", "Application", "--log", client + "session.log",
                                         "-il" + client + "Batch.log", "-ij" + job};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        return kltest::runKestraline(args, "",
                                     {"KL_EXAMPLE_ROOT=" + examples, "KL_DEMO_CLIENT_DIR=" + client,
                                      "TMPDIR=" + dir.path.string() + "/tmp"});
    }
    // A copy of the example configuration whose administrator's scan period is the one given.
    void setScanPeriod(const std::string& settings) {
        std::string root = dir.path.string() + "/examples/";
        if (examples != root) fs::copy(kExamples, root, fs::copy_options::recursive);
        examples = root;
        std::string path = root + "server/Config/Global Configuration.cfg";
        std::string text = kltest::readFile(path);
        size_t at = text.find("_KESTRALINE_SCANPERIOD_SETTINGS");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, text.find('\n', at) - at, "_KESTRALINE_SCANPERIOD_SETTINGS = " + settings);
        kltest::writeFile(path, text);
    }
};

// PostgreSQL folds unquoted column names to lower case: names are compared without case.
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
using Rows = std::vector<std::map<std::string, std::string, NoCase>>;

Rows query(const std::string& sql) {
    Rows out;
    int id = 0;
    EXPECT_EQ(pqDB_openCursorWithID(&id, sql), PQLIB_SUCCESS) << sql;
    MS_sqlda row;
    while (pqDB_fetchRowByID(&row, id) == 0) {
        std::map<std::string, std::string, NoCase> r;
        for (int i = 0; i < row.numColumns; ++i) r[row.names[i]] = row.values[i].value_or("<NULL>");
        out.push_back(r);
    }
    pqDB_closeCursorByID(id);
    return out;
}

long total(const Rows& rows, const std::string& column) {
    long n = 0;
    for (const auto& r : rows) n += std::stol(r.at(column));
    return n;
}

class BatchReportRun : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(BatchReportRun, TablesHoldTheHandCountAndASecondRunAppends) {
    Workstation w;
    kltest::TestDatabase db;
    std::string skip;
    if (!kltest::prepareTestDatabase(&db, GetParam(), w.dir, &skip)) GTEST_SKIP() << skip;
    // PostgreSQL is shared by the test executables: a name of this process's own.
    std::string name = "BR" + std::to_string(getpid());
    std::string settings = "ReportName = " + name + "\nReportDatasource = " + db.dsnName + "\n";
    std::string cfg = "_KESTRALINE_REPORT_FILEDSN_DIR = " + db.searchPath + "/\n";
    kltest::RunResult r = w.run(settings, cfg);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Total number of elements checked = 26\nTotal number of errors = 7\nNumber of files conformed "
                         "= 1 of 2\nErrors found in Ref files = 0\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Report '" + name + "' (number 1) written to the report database"), std::string::npos) << r.out;
    // Progress per file on stderr, the unopened files named there too.
    EXPECT_NE(r.err.find("Scanning Master File: (1/4) 'check-clean.kdgn, Check Clean'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("WARNING: Couldn't locate design file: '" + w.designs + "missing.kdgn'"), std::string::npos);
    EXPECT_NE(r.err.find("WARNING: Could not open design file: '" + w.designs + "notes.kdgn'."), std::string::npos);

    ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
    auto table = [&](const char* kind) { return pqDB_quoteTableName(std::string("Report_") + kind + "_" + name); };
    Rows designs = query("SELECT * FROM " + table("Dgn") + " ORDER BY Design_File");
    ASSERT_EQ(designs.size(), 4u);
    EXPECT_EQ(designs[0]["Model_Name"], "Check Clean");
    EXPECT_EQ(designs[0]["Num_Passed"], "18");
    EXPECT_EQ(designs[0]["Num_Errors"], "0");
    EXPECT_EQ(designs[0]["Feature_Tables"], "Roads,Survey");
    EXPECT_EQ(designs[1]["Num_Passed"], "1");
    EXPECT_EQ(designs[1]["Num_Errors"], "7");
    EXPECT_EQ(designs[2]["Design_File"], w.designs + "missing.kdgn");
    EXPECT_EQ(designs[2]["MU_Name"], "[Not Found]");
    EXPECT_EQ(designs[2]["Num_Errors"], "<NULL>");
    EXPECT_EQ(designs[3]["MU_Name"], "[Not Opened]");

    Rows errors = query("SELECT * FROM " + table("All") + " ORDER BY FilePos");
    ASSERT_EQ(errors.size(), 7u);
    std::vector<std::string> levels;
    for (auto& e : errors) {
        EXPECT_EQ(e["Design_File"], w.designs + "check-faults.kdgn");
        levels.push_back(e["MSLevel"]);
    }
    EXPECT_EQ(levels, (std::vector<std::string>{"LIGHTING", "KERB", "FOOTWAY", "DRAINAGE", "ROAD-TEXT", "DRAINAGE",
                                                "LIGHTING"}));
    EXPECT_EQ(errors[1]["Line_Colour"], "4");
    EXPECT_EQ(errors[1]["Element_Type"], "Line String");
    EXPECT_NE(errors[1]["Full_Description"].find("Kerbs.Kerb Line"), std::string::npos) << errors[1]["Full_Description"];
    EXPECT_EQ(errors[6]["Cell_Name"], "BOLLARD");
    EXPECT_EQ(total(query("SELECT * FROM " + table("Sum")), "Num_Errors"), 7);
    Rows features = query("SELECT * FROM " + table("Fea"));
    EXPECT_EQ(total(features, "Num_Found"), 26);
    long unknown = 0;
    for (auto& f : features)
        if (f["Feature"] == "***UNKNOWN***") unknown += std::stol(f["Num_Found"]);
    EXPECT_EQ(unknown, 7);
    Rows info = query("SELECT * FROM " + table("Inf"));
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0]["Report_Number"], "1");
    EXPECT_EQ(info[0]["Action"], "Created");
    EXPECT_EQ(info[0]["User_Name"], "API Report");
    EXPECT_EQ(info[0]["Num_Errors"], "7");
    pqDB_disconnectDatabase();

    // The second run of the same name: the next number in the information table, the other
    // tables written anew.
    r = w.run(settings, cfg);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(number 2)"), std::string::npos) << r.out;
    ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
    info = query("SELECT * FROM " + table("Inf") + " ORDER BY Report_Number");
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[1]["Report_Number"], "2");
    EXPECT_EQ(info[1]["Action"], "Rewritten");
    EXPECT_EQ(query("SELECT * FROM " + table("All")).size(), 7u);
    pqDB_disconnectDatabase();
    // Another user who is no administrator may not overwrite it; nothing of it changes.
    r = w.run(settings + "UserName = zane\n", cfg);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ERROR: Current user 'zane' can not overwrite existing report '" + name +
                         "'. Only an administrator can overwrite a report that doesn't belong to them."),
              std::string::npos)
        << r.err;
    ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
    EXPECT_EQ(query("SELECT * FROM " + table("Inf")).size(), 2u);
    EXPECT_EQ(query("SELECT * FROM " + table("All")).size(), 7u);
    std::string why;
    for (const char* kind : {"Inf", "Dgn", "All", "Sum", "Fea"})
        pqDB_dropTable(std::string("Report_") + kind + "_" + name, &why);
    pqDB_disconnectDatabase();
}

// Four workstations run the same report into one database at once: the runs follow each other,
// so the report ends as four runs one after the other leave it (numbers 1 to 4, the first
// "Created" and the others "Rewritten", each table with one run's rows, none twice).
TEST_P(BatchReportRun, RunsOfOneReportAtOnceFollowEachOther) {
    Workstation w;
    kltest::TestDatabase db;
    std::string skip;
    if (!kltest::prepareTestDatabase(&db, GetParam(), w.dir, &skip)) GTEST_SKIP() << skip;
    const std::string cfg = "_KESTRALINE_REPORT_FILEDSN_DIR = " + db.searchPath + "/\n";
    const std::string designs = "FeatureTables = Roads,Survey\nDGN = " + w.designs + "check-clean.kdgn\nDGN = " +
                                w.designs + "check-faults.kdgn\nDGN = " + w.designs + "missing.kdgn\n";
    const std::string sequential = "SQ" + std::to_string(getpid()), together = "TG" + std::to_string(getpid());
    w.writeJob("ReportName = " + sequential + "\nReportDatasource = " + db.dsnName + "\n" + designs, cfg);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(w.runWritten().status, 0);
    w.writeJob("ReportName = " + together + "\nReportDatasource = " + db.dsnName + "\n" + designs, cfg);
    std::vector<kltest::RunResult> results(4);
    std::vector<std::thread> runs;
    for (auto& r : results) runs.emplace_back([&w, &r] { r = w.runWritten(); });
    for (auto& t : runs) t.join();
    for (const auto& r : results) EXPECT_EQ(r.status, 0) << r.err;

    ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
    auto rowsOf = [](const std::string& kind, const std::string& report, const std::vector<std::string>& columns) {
        std::multiset<std::string> out;
        for (auto& row : query("SELECT * FROM " + pqDB_quoteTableName("Report_" + kind + "_" + report))) {
            std::string text;
            // Folding databases give the names in lower case: they are compared so.
            for (const auto& [column, value] : row)
                if (columns.empty() || std::any_of(columns.begin(), columns.end(), [&](const std::string& c) {
                        return strcasecmp(c.c_str(), column.c_str()) == 0;
                    }))
                    text += hostText_lowered(column) + "=" + value + ";";
            out.insert(text);
        }
        return out;
    };
    std::multiset<std::string> runsInfo = rowsOf("Inf", together, {"Report_Number", "Action"});
    EXPECT_EQ(runsInfo, rowsOf("Inf", sequential, {"Report_Number", "Action"}));
    EXPECT_EQ(runsInfo, (std::multiset<std::string>{"action=Created;report_number=1;", "action=Rewritten;report_number=2;",
                                                    "action=Rewritten;report_number=3;", "action=Rewritten;report_number=4;"}));
    for (const char* kind : {"Dgn", "All", "Sum", "Fea"}) {
        std::multiset<std::string> rows = rowsOf(kind, together, {});
        EXPECT_FALSE(rows.empty()) << kind;
        EXPECT_EQ(rows, rowsOf(kind, sequential, {})) << kind;
    }
    for (const std::string& report : {sequential, together})
        for (const char* kind : {"Inf", "Dgn", "All", "Sum", "Fea"}) pqDB_dropTable("Report_" + std::string(kind) + "_" + report, nullptr);
    pqDB_disconnectDatabase();
}

INSTANTIATE_TEST_SUITE_P(Engines, BatchReportRun, ::testing::ValuesIn(kltest::DATABASE_ENGINES));

TEST(BatchReportXml, NativeFileStorageHasItsStructureAndOutputs) {
    Workstation w;
    std::string out = w.dir.path.string() + "/out/";
    kltest::RunResult r = w.run("ReportName = Xml Run\nReportDiscipline = Road Reports\nTextOutputDir = " + out +
                                "\nCSVOutputDir = " + out + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The space was turned into an underscore (the unattended default answer).
    std::string folder = w.dir.path.string() + "/tmp/Kestraline/Reports/Road Reports/";
    std::string error;
    HostXmlDocumentPtr doc = hostXml_loadFile(folder + "Report_All_Xml_Run.xml", &error);
    ASSERT_TRUE(doc) << error << r.out << r.err;
    HostXmlElement root = hostXml_root(*doc);
    std::string value;
    hostXmlElement_getAttribute(root, "schemaName", &value);
    EXPECT_EQ(value, "Kestraline XML Report");
    hostXmlElement_getAttribute(root, "nameSpacePrefix", &value);
    EXPECT_EQ(value, "KL");
    std::vector<HostXmlElement> cols = hostXmlElement_children(hostXml_selectSingle(*doc, "/ECSchema/ColumnNames"));
    ASSERT_GE(cols.size(), 4u);
    EXPECT_EQ(hostXmlElement_name(cols[0]), "Design_File");
    hostXmlElement_getAttribute(cols[0], "ColumnType", &value);
    EXPECT_EQ(value, "VARCHAR(255)");
    EXPECT_EQ(hostXml_selectAll(*doc, "/ECSchema/AllRows/Row").size(), 7u);
    EXPECT_EQ(hostXmlElement_text(hostXml_selectSingle(*doc, "/ECSchema/AllRows/Row/MSLevel")), "LIGHTING");
    // The cache file and the outputs.
    HostXmlDocumentPtr cache = hostXml_loadFile(folder + "Xml_Run/report.xml", &error);
    ASSERT_TRUE(cache) << error;
    hostXmlElement_getAttribute(hostXml_root(*cache), "ReportName", &value);
    EXPECT_EQ(value, "Xml_Run");
    EXPECT_TRUE(hostXmlElement_child(hostXml_root(*cache), "FeatureSummary").valid());
    std::string text = kltest::readFile(out + "Xml_Run.txt");
    EXPECT_NE(text.find("Report_Dgn_Xml_Run\nDesign_File"), std::string::npos) << text;
    std::string csv = kltest::readFile(out + "Report_Sum_Xml_Run.csv");
    EXPECT_EQ(csv.rfind("Design_File,Model_Name,Reference_Logical_Name,Feature_Type,", 0), 0u) << csv;
    // A second run appends to the information file.
    r = w.run("ReportName = Xml Run\nReportDiscipline = Road Reports\n");
    ASSERT_EQ(r.status, 0) << r.err;
    HostXmlDocumentPtr inf = hostXml_loadFile(folder + "Report_Inf_Xml_Run.xml", &error);
    ASSERT_TRUE(inf);
    std::vector<HostXmlElement> rows = hostXml_selectAll(*inf, "/ECSchema/AllRows/Row");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(hostXmlElement_text(hostXmlElement_child(rows[1], "Report_Number")), "2");
    EXPECT_EQ(hostXmlElement_text(hostXmlElement_child(rows[1], "Action")), "Rewritten");
}

TEST(BatchReportXml, JobsThatCannotRunSayWhy) {
    Workstation w;
    struct Case {
        const char* what;
        std::string settings;
        std::vector<std::string> extra;
        std::string reason;
    } cases[] = {
        {"a name of 21 characters", "ReportName = A23456789012345678901\nReportDiscipline = R\n", {},
         "ERROR: The report name: 'A23456789012345678901' is too long."},
        {"models chosen by the user", "ReportName = M\nAddAllModels = 2\n", {},
         "ERROR: The setting for 'AddAllModels' can not be set to 2 when running in Batch mode."},
        {"a job that does not exist", "", {"-ij" + w.dir.file("nowhere.repjob")},
         "WARNING: Pre-defined Report job '" + w.dir.file("nowhere.repjob") + "' could not be located."},
    };
    for (const Case& c : cases) {
        kltest::RunResult r = w.run(c.settings, "", c.extra);
        EXPECT_EQ(r.status, 1) << c.what << r.out << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(r.out.find("Total number"), std::string::npos) << c.what;
    }
    // A name of exactly 20 characters runs.
    kltest::RunResult r = w.run("ReportName = A2345678901234567890\nReportDiscipline = R\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

// The example job of `make demo`: the clean design, the faults design, a sheet that attaches the
// faults design as a reference, and a retired sheet that is gone.  Hand count: 18 + 8 + 3 + 8
// elements, 7 errors in the faults design and the same 7 through the reference.
TEST(BatchReportExample, DemoJobCountsMatchTheHandCount) {
    Workstation w;
    fs::create_directories(w.client + "designs");
    for (const char* name : {"cells", "check-clean", "check-faults", "report-sheet"})
        ASSERT_EQ(kltest::runKestraline({"dgn", "import", kExamples + "designs/" + name + ".json",
                                         w.client + "designs/" + name + ".kdgn"})
                      .status,
                  0);
    kltest::RunResult r = kltest::runKestraline(
        {"batch", "--cfg", kExamples + "client/Config/Kestraline.cfg", "--level", "Application", "--log",
         w.client + "session.log", "-il" + w.client + "Batch.log", "-ij" + kExamples + "reports/roads-check.repjob"},
        "", {"KL_EXAMPLE_ROOT=" + kExamples, "KL_DEMO_CLIENT_DIR=" + w.client, "TMPDIR=" + w.dir.path.string() + "/tmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Total number of elements checked = 37\nTotal number of errors = 14\nNumber of files "
                         "conformed = 1 of 3\nErrors found in Ref files = 7\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\nAverage conformance to standard: 62%\nNumber of files processed: 3\n"), std::string::npos);
    std::string text = kltest::readFile(w.client + "Reports/Text/Roads_Weekly.txt");
    EXPECT_NE(text.find(w.client + "designs/report-sheet.kdgn    Report Sheet    FAULTS "), std::string::npos) << text;
    std::string csv = kltest::readFile(w.client + "Reports/CSV/Report_Dgn_Roads_Weekly.csv");
    EXPECT_NE(csv.find(w.client + "designs/retired-sheet.kdgn,,,[Not Found]"), std::string::npos) << csv;
    std::string log = kltest::readFile(w.client + "Batch.log");
    EXPECT_NE(log.find("Scanning Ref Model: (1/1) 'check-faults.kdgn, Check Faults'"), std::string::npos);
}

// Certification and the watermark report of a job: a checking group that may certify, the stamp
// library as the job's watermark cell library, and the clean design with a marker cell where the
// watermark goes.  The clean design is certified and the faulty one (no marker) is not; a later
// report verifies what is there, skips a watermark of another cell and counts missing markers.
namespace {

std::string groupLine(const std::string& login, uint32_t rights) {
    std::string line = login + ";" + std::to_string(usersFile_hashText(login)) + ";Checking Group;" +
                       std::to_string(usersFile_hashText("Checking Group")) + ";0;0;" + std::to_string(rights) +
                       ";;;MARK;WMARK;;";
    line += ";" + std::to_string(static_cast<int32_t>(usersFile_hashText(line)));
    line += ";;;;0;;0;0;";
    return line;
}

struct CertifyWorkstation {
    kltest::TempDir dir;
    std::string root = dir.path.string() + "/examples/";
    std::string client = dir.path.string() + "/client/";
    std::string designs = dir.path.string() + "/designs/";
    CertifyWorkstation() {
        fs::copy(kExamples, root, fs::copy_options::recursive);
        fs::create_directories(client);
        fs::create_directories(designs);
        std::string users = kltest::readFile(root + "server/Users/Kestraline.pwl");
        users += groupLine("checkers", 0x10000000u | 0x800u | 0x80u | 0x10u | 0x8u) + "\r\n";
        kltest::writeFile(root + "server/Users/Kestraline.pwl", users);
        for (const char* name : {"cells", "stamps"})
            EXPECT_EQ(kltest::runKestraline({"dgn", "import", kExamples + "designs/" + name + ".json",
                                             designs + name + ".kdgn"})
                          .status,
                      0);
        EXPECT_EQ(kltest::runKestraline({"dgn", "import", kExamples + "designs/check-clean.json", designs + "plain.kdgn"})
                      .status,
                  0);
        // The two example designs with the stamp level and one marker cell each.
        for (const char* name : {"check-clean", "check-faults"}) {
            std::string json = kltest::readFile(kExamples + "designs/" + name + ".json");
            auto replaceFirst = [&](const std::string& what, const std::string& with) {
                size_t at = json.find(what);
                ASSERT_NE(at, std::string::npos) << what;
                json.replace(at, what.size(), with);
            };
            replaceFirst("\"levels\": [", "\"levels\": [{\"id\": 60, \"name\": \"STAMP\", \"colour\": 3},");
            replaceFirst("\"cells.kdgn\"", "\"cells.kdgn\", \"stamps.kdgn\"");
            replaceFirst("\"elements\": [", "\"elements\": [{\"type\": \"cell\", \"name\": \"MARK\", "
                                            "\"fromLibrary\": true, \"origin\": [500, 500], \"scale\": 1},");
            kltest::writeFile(designs + name + ".json", json);
            EXPECT_EQ(kltest::runKestraline({"dgn", "import", designs + name + ".json", designs + name + ".kdgn"}).status, 0);
        }
        kltest::writeFile(dir.file("wm.cfg"), "_KESTRALINE_USERS_CURRENT_GROUP = checkers\n");
    }
    kltest::RunResult run(const std::string& settings, bool certify) {
        std::string job = dir.file("job.repjob");
        kltest::writeFile(job, settings + "FeatureTables = Roads,Survey\nUpdateWatermarks = 1\n"
                                          "WaterMarkCellLibrary = " + designs + "stamps.kdgn\n"
                                          "DGN = " + designs + "check-clean.kdgn\n"
                                          "DGN = " + designs + "check-faults.kdgn\n"
                                          "DGN = " + designs + "plain.kdgn\n");
        std::vector<std::string> args = {"batch", "--cfg", root + "client/Config/Kestraline.cfg", "--cfg",
                                         dir.file("wm.cfg"), "--level", "Application", "--log", client + "session.log",
                                         "-il" + client + "Batch.log", "-ij" + job};
        if (certify) args.push_back("-icertify");
        return kltest::runKestraline(args, "", {"KL_EXAMPLE_ROOT=" + root, "KL_DEMO_CLIENT_DIR=" + client,
                                                "TMPDIR=" + dir.path.string() + "/tmp"});
    }
    // The watermark rows of report R in the embedded report database: file name -> status.
    std::vector<std::pair<std::string, std::string>> watermarkRows(const std::string& report) {
        std::string folder = dir.path.string() + "/tmp/Kestraline/Reports/";
        EXPECT_EQ(pqDB_attachDatabase("Kestraline Reports", folder), PQLIB_SUCCESS);
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& row : query("SELECT * FROM Report_Wat_" + report + " ORDER BY Design_File"))
            out.push_back({fs::path(row.at("Design_File")).filename().string(), row.at("WaterMark_Status")});
        pqDB_disconnectDatabase();
        return out;
    }
};

}  // namespace

TEST(BatchReportWatermarks, CertifyInBatchThenReportWhatIsThere) {
    CertifyWorkstation w;
    using Rows = std::vector<std::pair<std::string, std::string>>;
    kltest::RunResult r = w.run("ReportName = Sealing\nUserName = API Certify\nWaterMarkCell = WMARK\nTargetCell = MARK\n", true);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(w.watermarkRows("Sealing"),
              (Rows{{"check-clean.kdgn", "CERTIFIED"},
                    {"check-faults.kdgn", "FAILED: ERRORS FOUND"},
                    {"plain.kdgn", "MISSING MARKER CELL"}}));
    EXPECT_NE(r.out.find("Number of watermarks skipped = 0\nNumber of missing marker cells = 1\n"), std::string::npos)
        << r.out;
    kltest::RunResult v = kltest::runKestraline({"verify", w.designs + "check-clean.kdgn"});
    EXPECT_NE(v.out.find("\tCERTIFIED\tVALID\tAPI Certify\t"), std::string::npos) << v.out;

    // A later report verifies: the seal holds, the faulty design has none.
    r = w.run("ReportName = Audit\nWaterMarkCell = WMARK\nTargetCell = MARK\nReportWatermarks = 1\n", false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(w.watermarkRows("Audit"),
              (Rows{{"check-clean.kdgn", "CERTIFIED"},
                    {"check-faults.kdgn", "NO WATERMARK"},
                    {"plain.kdgn", "NO WATERMARK"}}));

    // A job that seals with another cell skips the watermark it finds.
    r = w.run("ReportName = Other\nWaterMarkCell = SIG\nTargetCell = MARK\nReportWatermarks = 1\n", false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(w.watermarkRows("Other"),
              (Rows{{"check-clean.kdgn", "WATERMARK WMARK SKIPPED"},
                    {"check-faults.kdgn", "NO WATERMARK"},
                    {"plain.kdgn", "NO WATERMARK"}}));
    EXPECT_NE(r.out.find("Number of watermarks skipped = 1\n"), std::string::npos) << r.out;
}

TEST(BatchReportWatermarks, CertifyingNeedsTheRightAndTheCell) {
    CertifyWorkstation w;
    kltest::RunResult r = w.run("ReportName = NoCell\nWaterMarkCell = NOSUCHCELL\nTargetCell = MARK\n", true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the WaterMark cell 'NOSUCHCELL' could not be found"), std::string::npos) << r.err;
    kltest::writeFile(w.dir.file("wm.cfg"), "");
    r = w.run("ReportName = NoRight\nWaterMarkCell = WMARK\nTargetCell = MARK\n", true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("'Certify' privilege"), std::string::npos) << r.err;
    for (const char* name : {"check-clean", "plain"})
        EXPECT_EQ(kltest::runKestraline({"verify", w.designs + name + ".kdgn"}).out, "NO WATERMARK\n");
}

// A certification that cannot be written fails the run: here the design file cannot be locked for
// writing (a folder stands where its lock goes), so it is opened read-only and nothing is sealed.
TEST(BatchReportWatermarks, ACertificationThatCannotBeWrittenFailsTheRun) {
    CertifyWorkstation w;
    fs::create_directories(w.designs + ".check-clean.kdgn.lock");
    kltest::RunResult r = w.run("ReportName = Blocked\nUserName = API Certify\nWaterMarkCell = WMARK\nTargetCell = MARK\n", true);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("ERROR: '" + w.designs + "check-clean.kdgn', model 'Check Clean' could not be certified: "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(kltest::runKestraline({"verify", w.designs + "check-clean.kdgn"}).out, "NO WATERMARK\n");
}

// The design-file checks fill their BIT columns (empty when the check is not configured) and
// name what failed in the batch log.
TEST(BatchReportChecks, ModelWideChecksFillTheDesignColumns) {
    Workstation w;
    kltest::RunResult r = w.run("ReportName = Checks\nOutput_Design_ValidFileName = 1\nOutput_Design_ValidModelName = 1\n"
                                "Output_Design_ValidColourTable = 1\nOutput_Design_CorrectBorder = 1\n",
                                "_KESTRALINE_CONVENTION_FILENAME_PROMPT = 1\n_KESTRALINE_CONVENTION_FILENAME = check-*.kdgn\n"
                                "_KESTRALINE_CONVENTION_MODELNAME_PROMPT = 1\n_KESTRALINE_CONVENTION_MODELNAME = Check Clean\n"
                                "_KESTRALINE_CHECK_TITLEBLOCK = 1\n_KESTRALINE_TITLEBLOCK_CELLS = TBLOCK\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(pqDB_attachDatabase("Kestraline Reports", w.dir.path.string() + "/tmp/Kestraline/Reports/"), PQLIB_SUCCESS);
    Rows rows = query("SELECT * FROM Report_Dgn_Checks WHERE Model_Name <> '' ORDER BY Design_File");
    pqDB_disconnectDatabase();
    ASSERT_EQ(rows.size(), 2u);
    struct Expect {
        const char* model;
        const char* fileName;
        const char* modelName;
    } expect[] = {{"Check Clean", "1", "1"}, {"Check Faults", "1", "0"}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i].at("Model_Name"), expect[i].model);
        EXPECT_EQ(rows[i].at("Valid_File_Name"), expect[i].fileName) << expect[i].model;
        EXPECT_EQ(rows[i].at("Valid_Model_Name"), expect[i].modelName) << expect[i].model;
        EXPECT_EQ(rows[i].at("Valid_Colour_Table"), "<NULL>") << "no colour table is configured";
        EXPECT_EQ(rows[i].at("Valid_Border"), "<NULL>") << "no border sheet is configured";
    }
    std::string log = kltest::readFile(w.client + "Batch.log");
    EXPECT_NE(log.find("check-faults.kdgn (Check Faults): INVALID MODEL NAME: 'Check Faults'"), std::string::npos) << log;
    EXPECT_NE(log.find("check-clean.kdgn (Check Clean): NO TITLE BLOCK CELLS"), std::string::npos) << log;
    EXPECT_EQ(log.find("check-clean.kdgn (Check Clean): INVALID"), std::string::npos) << log;
}

// With a standard border sheet configured, the run reports whether the sheet is attached and
// whether anything lies outside its scan shapes, as the conform pass finds them.
TEST(BatchReportChecks, BorderSheetAndElementsOutsideIt) {
    Workstation w;
    for (const char* name : {"border-a1", "conform-border"})
        ASSERT_EQ(kltest::runKestraline({"dgn", "import", kExamples + "designs/" + name + ".json",
                                         w.designs + name + ".kdgn"}).status, 0);
    kltest::RunResult r = w.run("ReportName = Border\nOutput_Design_CorrectBorder = 1\n"
                                "Output_Design_NothingOutsideBorder = 1\n"
                                "DGN = " + w.designs + "conform-border.kdgn\n",
                                kltest::readFile(kExamples + "designs/conform-border.cfg"));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(pqDB_attachDatabase("Kestraline Reports", w.dir.path.string() + "/tmp/Kestraline/Reports/"), PQLIB_SUCCESS);
    Rows rows = query("SELECT Design_File, Valid_Border, No_Outside_Border FROM Report_Dgn_Border "
                      "WHERE Model_Name <> '' ORDER BY Design_File");
    pqDB_disconnectDatabase();
    ASSERT_EQ(rows.size(), 3u);
    // The bordered road: the sheet is there, and the stray line lies outside its frame.
    EXPECT_EQ(rows[2].at("Design_File").find("conform-border.kdgn") != std::string::npos, true);
    EXPECT_EQ(rows[2].at("Valid_Border"), "1");
    EXPECT_EQ(rows[2].at("No_Outside_Border"), "0");
    // The other designs have no sheet: their border fails and the outside check does not apply.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i].at("Valid_Border"), "0") << rows[i].at("Design_File");
        EXPECT_EQ(rows[i].at("No_Outside_Border"), "<NULL>") << rows[i].at("Design_File");
    }
    std::string log = kltest::readFile(w.client + "Batch.log");
    EXPECT_NE(log.find("ELEMENT OUTSIDE BORDER SHAPE"), std::string::npos) << log;
    EXPECT_NE(log.find("check-clean.kdgn (Check Clean): NO BORDER SHEET"), std::string::npos) << log;
}

// A clipped reference is checked only inside its clipping polygon when the job uses reference
// clipping, and whole otherwise.
TEST(BatchReportRun, ReferenceClipping) {
    Workstation w;
    std::string master = w.dir.file("clipped.json");
    kltest::writeFile(master, R"({"version": 1, "models": [{"name": "Clipped", "elements": [],
        "references": [{"file": "check-faults.kdgn", "logicalName": "FAULTS",
                        "clip": [[-900000, -900000], [-899999, -900000], [-899999, -899999]]}]}]})");
    ASSERT_EQ(kltest::runKestraline({"dgn", "import", master, w.designs + "clipped.kdgn"}).status, 0);
    auto refErrors = [&](const char* report, const char* useClipping) {
        kltest::RunResult r = w.run(std::string("ReportName = ") + report + "\nUseRefClipping = " + useClipping +
                                    "\nDGN = " + w.designs + "clipped.kdgn\n REF = 1, FAULTS ? <ALL>\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(pqDB_attachDatabase("Kestraline Reports", w.dir.path.string() + "/tmp/Kestraline/Reports/"),
                  PQLIB_SUCCESS);
        Rows rows = query(std::string("SELECT Num_Errors FROM Report_Dgn_") + report +
                          " WHERE Reference_Logical_Name = 'FAULTS'");
        pqDB_disconnectDatabase();
        return rows.size() == 1 ? rows[0].at("Num_Errors") : std::string("rows: ") + std::to_string(rows.size());
    };
    std::string whole = refErrors("Whole", "0");
    EXPECT_NE(whole, "0");
    EXPECT_EQ(whole.rfind("rows", 0), std::string::npos) << whole;
    EXPECT_EQ(refErrors("Clipped", "1"), "0");
}

// A model branded with a database names a File DSN of the configured folders; one that is not
// there is labelled, one that is passes.
TEST(BatchReportChecks, BrandedWithMissingDatabase) {
    kltest::resetHost();
    kltest::TempDir dir;
    std::string err, path = dir.file("d.kdgn");
    ASSERT_EQ(hostDgnJson_importText(R"({"models":[{"name":"A","elements":[]}]})", "d.json", path, false, &err),
              HOST_SUCCESS) << err;
    ASSERT_EQ(hostDgn_openSession(path, false, &err), HOST_SUCCESS) << err;
    fs::create_directories(dir.path / "dsn");
    kltest::writeFile(dir.file("dsn/Highways Roads.dsn"), "[ODBC]\nDRIVER=SQLite3\nDatabase=x.sqlite\n");
    hostCfg_define("_KESTRALINE_FILEDSN_DIR", dir.path.string() + "/dsn/", HOSTCFG_LEVEL_USER);
    HostModelRef* model = hostModel_find(hostDgn_sessionFile(), "A");
    struct Case {
        const char* database;
        std::string label;
    } cases[] = {{"No Such Db", "BRANDED WITH MISSING DATABASE 'No Such Db'"}, {"Highways Roads", ""}};
    for (const Case& c : cases) {
        ASSERT_EQ(dgnData_storeDisciplineInDGN("Highways", "", c.database, "Roads", "", "", ""), PQLIB_SUCCESS);
        REPORT_VALUES v;
        BATCH_CHECK_RESULT result = batchReportChecks_model(model, &v);
        std::string first = result.labels.empty() ? "" : result.labels.front();
        EXPECT_EQ(first, c.label) << c.database;
        EXPECT_EQ(v.count("Branded_Discipline") ? v["Branded_Discipline"].value_or("") : "", c.label) << c.database;
    }
    hostDgn_closeSession();
}

TEST(BatchReportChecks, LabelsOfFailedChecks) {
    struct Case {
        int check;
        std::string text, name, label;
    } cases[] = {
        {1, "Invalid model name: 'Plan 2'.\n\nThe model should ...", "Plan 2", "INVALID MODEL NAME: 'Plan 2'"},
        {2, "The file naming convention contains an invalid regular expression on line 3:\n'[a-'\n\n...", "x.kdgn",
         "INVALID FILE NAME CONVENTION FOR TEMPLATE 3 VALUE '[a-'"},
        {1, "The model naming convention contains an invalid regular expression:\n'(('\n\n...", "M",
         "INVALID MODEL NAME CONVENTION FOR TEMPLATE 1 VALUE '(('"},
        {2, "Invalid design file name: 'é.kdgn'.", "é.kdgn", "INVALID DESIGN FILE NAME: 'é.kdgn'"},
        {3, "The active colour table is incorrect.", "", "INVALID COLOUR TABLE"},
        {4, "MULTIPLE SIGNATURE CELLS 2", "", "MULTIPLE SIGNATURE CELLS"},
        {4, "NO SIGNATURE CELLS SIG", "", "NO SIGNATURE CELLS"},
        {5, "MULTIPLE TITLEBLOCK CELLS 3", "", "MULTIPLE TITLEBLOCK CELLS"},
        {5, "NO TITLE BLOCK CELLS TB", "", "NO TITLE BLOCK CELLS"},
        {6, "", "", "NO BORDER SHEET"},
    };
    for (const Case& c : cases) EXPECT_EQ(batchReportChecks_label(c.check, c.text, c.name), c.label) << c.text;
}

// Custom commands run on every design file: a pass/fail column holds whether the keyin ran, a
// column whose command leaves no result stays empty and is named in the log.
TEST(BatchReportCustomCommands, EachFileGetsItsResults) {
    Workstation w;
    kltest::RunResult r = w.run(
        "ReportName = Custom\n"
        "Output_Design_CustomCmdsA = 1,Shows (Naming)+,kestraline configuration show _KESTRALINE_REPORT_NAMING,0,,,\n"
        "Output_Design_CustomCmdsA = 1,Bogus cmd,no such keyin at all,0,,,\n"
        "Output_Design_CustomCmdsA = 1,Count,kestraline configuration show X,1,,,\n"
        "Output_Design_CustomCmdsA = 0,Off,no such keyin either,0,,,\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(pqDB_attachDatabase("Kestraline Reports", w.dir.path.string() + "/tmp/Kestraline/Reports/"), PQLIB_SUCCESS);
    Rows rows = query("SELECT * FROM Report_Dgn_Custom WHERE Model_Name <> '' ORDER BY Design_File");
    pqDB_disconnectDatabase();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        EXPECT_EQ(row.at("ShowsNaming"), "1");
        EXPECT_EQ(row.at("Boguscmd"), "0");
        EXPECT_EQ(row.at("Count"), "<NULL>");
        EXPECT_EQ(row.count("Off"), 0u);
    }
    std::string log = kltest::readFile(w.client + "Batch.log");
    EXPECT_NE(log.find("WARNING: Custom command 'Count' (kestraline configuration show X) gave no result for '" +
                       w.designs + "check-faults.kdgn'"),
              std::string::npos)
        << log;
}

// What the job and the session's settings say limits the scan: the scan types, the scan period
// (elements last modified outside it are left out), the levels a row names.
TEST(BatchReportScan, JobAndPeriodLimitWhatIsChecked) {
    Workstation w;
    struct Case {
        const char* what;
        std::string settings, period;
        const char* summary;
    } cases[] = {
        {"every type", "", "", "checked = 26\nTotal number of errors = 7\n"},
        {"cells and text", "ScanType = Cells, Text\n", "", "checked = 13\nTotal number of errors = 3\n"},
        {"levels shown, all shown", "DefaultLevelMode = 1\n", "", "checked = 26\nTotal number of errors = 7\n"},
        {"a period after 2030", "", "1, 0, 0, 1, 1, 2030, 0, 0, 0, 0, 1, 1, 2030, 0",
         "checked = 0\nTotal number of errors = 0\n"},
        {"a period before 2030", "", "1, 1, 0, 1, 1, 2030, 0, 0, 0, 0, 1, 1, 2030, 0",
         "checked = 26\nTotal number of errors = 7\n"},
    };
    for (const Case& c : cases) {
        if (!c.period.empty()) w.setScanPeriod(c.period);
        kltest::RunResult r = w.run("ReportName = Scan\n" + c.settings);
        ASSERT_EQ(r.status, 0) << c.what << r.err;
        EXPECT_NE(r.out.find(std::string("Total number of elements ") + c.summary), std::string::npos)
            << c.what << "\n" << r.out;
    }
}

// Whatever of a run cannot be written fails it: the message names the folder, file or table and
// the reason, the last line of stderr says that the job failed, the exit status is 1, and the
// summary of what was checked still goes to stdout.  The places are made unwritable in ways that
// hold for every user, root included: a regular file where a folder must go, or a folder where a
// file must go.
TEST(BatchReportWrites, WhatCannotBeWrittenFailsTheRun) {
    Workstation w;
    const std::string plain = w.dir.file("plain");
    kltest::writeFile(plain, "a file, not a folder\n");
    const std::string out = w.dir.path.string() + "/out/";
    const std::string reports = w.dir.path.string() + "/tmp/Kestraline/Reports/";
    struct Case {
        const char* what;
        std::string settings;
        std::string folderInTheWay, fileInTheWay;
        std::string message;
    } cases[] = {
        {"a text output folder inside a file", "ReportName = TextOut\nReportDiscipline = R\nTextOutputDir = " + plain + "/text\n",
         "", "", "ERROR: Couldn't create the Text output folder '" + plain + "/text/': Not a directory"},
        {"a CSV output file that is a folder", "ReportName = CsvOut\nReportDiscipline = R\nCSVOutputDir = " + out + "\n",
         out + "Report_Dgn_CsvOut.csv", "",
         "ERROR: Couldn't open file for output:\n\n '" + out + "Report_Dgn_CsvOut.csv'\n\ncannot write '" + out +
             "Report_Dgn_CsvOut.csv': replacing: Is a directory"},
        {"an XML table file that is a folder", "ReportName = XmlTable\nReportDiscipline = R\n",
         reports + "R/Report_All_XmlTable.xml", "",
         "WARNING: Couldn't output XML Report: '" + reports + "R/Report_All_XmlTable.xml'. Please check file permissions "
         "and ensure the output path exists and the file is not already open in your XML Editor.\n" + reports +
             "R/Report_All_XmlTable.xml: cannot be written"},
        {"a report cache folder that is a file", "ReportName = Cache\n", "", reports + "Cache",
         "ERROR: Couldn't create the report cache '" + reports + "Cache/report.xml': cannot create the folder '" + reports +
             "Cache': Not a directory"},
    };
    for (const Case& c : cases) {
        if (!c.folderInTheWay.empty()) fs::create_directories(c.folderInTheWay);
        if (!c.fileInTheWay.empty()) {
            fs::create_directories(fs::path(c.fileInTheWay).parent_path());
            kltest::writeFile(c.fileInTheWay, "in the way\n");
        }
        kltest::RunResult r = w.run(c.settings);
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find("\nkestraline: the report job failed: " + c.message), std::string::npos)
            << c.what << "\n" << r.err;
        EXPECT_NE(r.out.find("Total number of elements checked = 26\nTotal number of errors = 7\n"), std::string::npos)
            << c.what << "\n" << r.out;
        EXPECT_NE(kltest::readFile(w.client + "Batch.log").find(c.message), std::string::npos) << c.what;
    }
}

// The example feature tables Roads and Survey as one forest, for runs driven without a session.
PQLIB_SYMBOLOGYFEATURE* loadExampleTables() {
    std::string folder = kExamples + "server/Standards/Highways/Disciplines/Roads/";
    PQLIB_SYMBOLOGYFEATURE* head = nullptr;
    PQLIB_SYMBOLOGYFEATURE* last = nullptr;
    for (const char* name : {"Roads.dict", "Survey.dict"}) {
        FEATURETABLE_INFO info{};
        std::string company, err;
        EXPECT_EQ(fileTableJson_loadDictionary(folder + name, &info, &company, &err), 0) << err;
        if (!info.features) continue;
        if (!head) head = info.features;
        if (last) {
            last->next = info.features;
            info.features->previous = last;
        }
        last = info.features;
        while (last->next) last = last->next;
    }
    return head;
}

// A database that refuses the run's rows part-way through: a reader that holds the report
// database while the rows are committed (the commit is refused once the data source's Timeout
// has passed), and a connection that turns read-only once the tables are made (the first row is
// refused).  Either fails the run, naming the commit or the table and giving the database's
// reason; the rows since the last commit are rolled back, so the report holds no half files, and
// the summary counts only what the report holds.  The summary row that follows is refused too,
// and said so.  The refusal comes while the first file is checked, when the run asks for its
// tables.
TEST(BatchReportWrites, ARefusedCommitOrRowFailsTheRunAndKeepsWholeFiles) {
    Workstation w;
    mainSettings_applyDefaults(&gSettings, "");
    comConfig_applyDefaults(&gSettings);
    mainMode_setGraphics(false);
    gMainState.batchLogPath = w.client + "Batch.log";
    PQLIB_SYMBOLOGYFEATURE* tables = loadExampleTables();
    ASSERT_NE(tables, nullptr);
    fs::create_directories(w.dir.path / "dsn");
    const std::string database = w.dir.file("reports.sqlite");
    kltest::writeFile(w.dir.file("dsn/Short.dsn"), "[ODBC]\nDRIVER=SQLite3\nDatabase=" + database + "\nTimeout=200\n");
    sqlite3* reader = nullptr;
    struct Case {
        std::string report;
        std::function<void()> refuse;
        std::string failure;  // how the first failure begins
        std::string reason;   // the database's words in it
        int filesLost;
        std::string summaryFailure;  // how the failure of the summary row begins
    } cases[] = {
        {"Locked",
         [&] {
             ASSERT_EQ(sqlite3_open(database.c_str(), &reader), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr),
                       SQLITE_OK);
         },
         "ERROR: Couldn't commit the rows of report 'Locked' to the database 'Short':\n\nThe database server returned "
         "the following error message:\n\n",
         "database is locked", 2,
         // the summary row is written, but it goes in one transaction with the tables: the commit
         // is refused as well
         "ERROR: Couldn't commit the rows of report 'Locked' to the database 'Short':"},
        {"ReadOnly", [] { ASSERT_EQ(pqDB_processSQL("PRAGMA query_only = 1;"), PQLIB_SUCCESS); },
         "ERROR: Couldn't append to report table 'Report_Dgn_ReadOnly' using SQL:\n'INSERT INTO \"Report_Dgn_ReadOnly\"",
         "attempt to write a readonly database", 1, "ERROR: Couldn't update report 'ReadOnly' using SQL: 'UPDATE "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        REPORT_JOB job = reportJob_defaults();
        job.texts["ReportName"] = c.report;
        job.texts["ReportDatasource"] = "Short";
        job.texts["FeatureTables"] = "Roads,Survey";
        for (const char* name : {"check-clean", "check-faults"}) {
            REPORT_DESIGN_ROW row;
            row.path = w.designs + name + ".kdgn";
            job.rows.push_back(row);
        }
        REPORT_RUN_OPTIONS o;
        o.userName = "tester";
        o.rights = USERS_RIGHT_REPORTS;
        o.reportFolder = w.dir.file("reports");
        o.fileDsnSearchPath = w.dir.file("dsn");
        bool refused = false;
        o.loadTables = [&](const std::string&, std::string* loaded) {
            if (!refused) c.refuse();
            refused = true;
            *loaded = "Roads,Survey";
            return tables;
        };
        REPORT_RUN_RESULT result;
        int rc = batchReport_run(job, o, &result);
        if (reader) {
            sqlite3_exec(reader, "ROLLBACK;", nullptr, nullptr, nullptr);
            sqlite3_close(reader);
            reader = nullptr;
        }
        ASSERT_EQ(pqDB_processSQL("PRAGMA query_only = 0;"), PQLIB_SUCCESS);
        EXPECT_TRUE(refused);
        EXPECT_EQ(rc, PQLIB_ERROR);
        ASSERT_EQ(result.failures.size(), 2u) << result.error;
        const std::string lost = c.filesLost == 1 ? "the last design file checked"
                                                  : "the last " + std::to_string(c.filesLost) + " design files checked";
        EXPECT_EQ(result.failures[0].rfind(c.failure, 0), 0u) << result.failures[0];
        EXPECT_NE(result.failures[0].find(c.reason), std::string::npos) << result.failures[0];
        const std::string note = "\nThe rows of " + lost + " are not in the report; the run was stopped.";
        ASSERT_GE(result.failures[0].size(), note.size());
        EXPECT_EQ(result.failures[0].substr(result.failures[0].size() - note.size()), note) << result.failures[0];
        EXPECT_EQ(result.failures[1].rfind(c.summaryFailure, 0), 0u) << result.failures[1];
        EXPECT_EQ(result.error, result.failures[0] + "\n" + result.failures[1]);
        EXPECT_EQ(result.summary.rfind("Total number of elements checked = 0\nTotal number of errors = 0\nNumber of "
                                       "files conformed = 0 of 0\n",
                                       0),
                  0u)
            << result.summary;
        EXPECT_NE(result.summary.find("The report was stopped by a write that failed: it holds the files counted above.\n"),
                  std::string::npos)
            << result.summary;
        // The report: its information row (written before the files), no rows of any file.
        auto table = [&](const char* kind) { return pqDB_quoteTableName("Report_" + std::string(kind) + "_" + c.report); };
        Rows info = query("SELECT * FROM " + table("Inf"));
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(info[0]["Num_Passed"], "<NULL>");
        for (const char* kind : {"Dgn", "All", "Sum", "Fea"}) EXPECT_EQ(query("SELECT * FROM " + table(kind)).size(), 0u) << kind;
        EXPECT_NE(kltest::readFile(w.client + "Batch.log").find(result.failures[0]), std::string::npos);
    }
    pqDB_disconnectDatabase();
    featureTable_destroyList(&tables);
}

// The run's time is written with '.', whatever the locale the load set.
TEST(BatchReportRun, DurationTextIsTheSameInAnyLocale) {
    kltest::CommaLocale comma;
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0.0, "0.00s"}, {0.5, "0.50s"}, {59.994, "59.99s"}, {75.2, "1m 15s"}, {3725.0, "1h 02m 05s"}};
    for (const auto& c : cases) EXPECT_EQ(batchReport_durationText(c.seconds), c.text) << c.seconds;
}

// The exit statuses of unattended runs, as a scheduler reads them: 0 when the run went through
// (errors found or not) unless FailOnErrors = 1 asks to fail on errors (3); 1 when something was
// not written, a feature table is missing or there was nothing to check.  A misspelt key is
// warned about, with the key it was probably meant to be, and the run goes on.
TEST(BatchReportStatus, RunsAndTheirExitStatuses) {
    Workstation w;
    const std::string plain = w.dir.file("plain");
    kltest::writeFile(plain, "a file, not a folder\n");
    const std::string clean = "DGN = " + w.designs + "check-clean.kdgn\n";
    const std::string faults = "DGN = " + w.designs + "check-faults.kdgn\n";
    const std::string base = "ReportDiscipline = R\nFeatureTables = Roads,Survey\n";
    struct Case {
        const char* what;
        std::string job;
        int status;
        std::string err;  // in stderr
    } cases[] = {
        {"clean", "ReportName = S1\n" + base + clean, 0, "Scanning Master File: (1/1)"},
        {"clean, failing on errors", "ReportName = S2\nFailOnErrors = 1\n" + base + clean, 0, ""},
        {"errors", "ReportName = S3\n" + base + clean + faults, 0, ""},
        {"errors, failing on errors", "ReportName = S4\nFailOnErrors = 1\n" + base + clean + faults, 3,
         "\nkestraline: the report found 7 errors (FailOnErrors = 1)\n"},
        {"unwritable output", "ReportName = S5\nTextOutputDir = " + plain + "/text\n" + base + clean, 1,
         "\nkestraline: the report job failed: ERROR: Couldn't create the Text output folder '" + plain + "/text/'"},
        {"a feature table that does not exist", "ReportName = S6\nReportDiscipline = R\nFeatureTables = Roads,Nope\n" + clean,
         1, "ERROR: Feature table 'Nope' could not be loaded for design file '" + w.designs + "check-clean.kdgn'."},
        {"no design file", "ReportName = S7\n" + base, 1,
         "kestraline: the report job did not run: ERROR: The report job has no design file to check.\n"},
        {"only files that are not there", "ReportName = S8\n" + base + "DGN = " + w.designs + "gone-*.kdgn\n", 1,
         "kestraline: the report job did not run: ERROR: The report job has no design file to check.\n"},
        {"a misspelt key", "ReportName = S9\nReportAllError = 0\n" + base + clean, 0,
         "WARNING: Unknown key 'ReportAllError' at line 2 of the report job file is ignored (did you mean "
         "'ReportAllErrors'?).\n"},
        {"a key like none", "ReportName = S10\nColourOfTheSky = 1\n" + base + clean, 0,
         "WARNING: Unknown key 'ColourOfTheSky' at line 2 of the report job file is ignored.\n"},
    };
    for (const Case& c : cases) {
        kltest::RunResult r = w.runJob(c.job);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << "\n" << r.err;
        // What went to stderr as the run's lines is in the batch log too.
        if (c.err.rfind("WARNING", 0) == 0) {
            EXPECT_NE(kltest::readFile(w.client + "Batch.log").find(c.err), std::string::npos) << c.what;
        }
    }
}

// A report run in this process over the clean design, the faulty one and the clean one again, by a
// tester with the Reports right, the example tables loaded (freed with the run); each file asks
// for the job's tables "Roads" through options.loadTables, which the test sets.
struct InProcessRun {
    PQLIB_SYMBOLOGYFEATURE* tables = nullptr;
    REPORT_JOB job = reportJob_defaults();
    REPORT_RUN_OPTIONS options;
    InProcessRun(const Workstation& w, const std::string& reportName) {
        mainSettings_applyDefaults(&gSettings, "");
        comConfig_applyDefaults(&gSettings);
        mainMode_setGraphics(false);
        gMainState.batchLogPath = w.client + "Batch.log";
        tables = loadExampleTables();
        job.texts["ReportName"] = reportName;
        job.texts["ReportDiscipline"] = "R";
        job.texts["FeatureTables"] = "Roads";
        for (const char* name : {"check-clean", "check-faults", "check-clean"}) {
            REPORT_DESIGN_ROW row;
            row.path = w.designs + name + ".kdgn";
            job.rows.push_back(row);
        }
        options.userName = "tester";
        options.rights = USERS_RIGHT_REPORTS;
        options.reportFolder = w.dir.file("reports");
        options.tables = tables;
        options.loadedTableNames = "Roads,Survey";
    }
    ~InProcessRun() { featureTable_destroyList(&tables); }
    InProcessRun(const InProcessRun&) = delete;
    InProcessRun& operator=(const InProcessRun&) = delete;
};

// Ctrl-C during a run stops it between elements: the files before it stay in the report, the
// run says it was stopped and what it did not come to, and it fails (status 1 for a scheduler).
TEST(BatchReportStatus, AnInterruptedRunFails) {
    Workstation w;
    InProcessRun run(w, "Stopped");
    ASSERT_NE(run.tables, nullptr);
    REPORT_JOB& job = run.job;
    REPORT_RUN_OPTIONS& o = run.options;
    PQLIB_SYMBOLOGYFEATURE* tables = run.tables;
    // Each file asks for the job's tables again (they are named otherwise than the loaded ones):
    // the key is pressed as the second file asks.
    int opened = 0;
    o.loadTables = [&](const std::string&, std::string* loaded) {
        if (++opened == 2) hostUi_requestAbort();
        *loaded = "Roads,Survey";
        return tables;
    };
    REPORT_RUN_RESULT result;
    int rc = batchReport_run(job, o, &result);
    hostUi_clearAbort();
    EXPECT_EQ(rc, PQLIB_ERROR);
    EXPECT_TRUE(result.interrupted);
    EXPECT_EQ(reportOutcome_exitStatus(rc != PQLIB_SUCCESS, result.counters.errors, false), REPORT_EXIT_FAILED);
    EXPECT_NE(result.error.find("ERROR: The report was stopped before every file was checked."), std::string::npos)
        << result.error;
    EXPECT_EQ(result.counters.filesProcessed, 1);
    ASSERT_EQ(result.outcome.rows.size(), 1u);
    EXPECT_EQ(result.outcome.rows[0].verdict, REPORT_OUTCOME_PASS);
    std::string skipped = reportOutcome_skippedText(result.outcome);
    EXPECT_NE(skipped.find(w.designs + "check-faults.kdgn, Check Faults: the run was stopped while it was checked\n"),
              std::string::npos)
        << skipped;
    EXPECT_NE(skipped.find("1 design file: the run was stopped before them\n"), std::string::npos) << skipped;
    EXPECT_NE(result.summary.find(skipped), std::string::npos);
}

// The HTML report of a job, opened by a real browser: the figures its page shows are the
// database's, the files table has one row per design row, the page draws something, and a level
// name holding a script shows as text (the page keeps its one script and its title).  The JUnit
// file of the same run has one case per design row, failing, passing or skipped as the rows say.
namespace {

// Output of a command run through the shell (the browser and the Python that reads its picture).
std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

std::string shellWord(const std::string& s) { return "'" + s + "'"; }

// The number of distinct colours of a PNG picture (8-bit RGB or RGBA, not interlaced), read by
// Debian's Python with its standard library only.
const char* kPngColours = R"py(
import sys, zlib, struct
data = open(sys.argv[1], 'rb').read()
pos, idat, w, h, ctype = 8, b'', 0, 0, 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR': w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
    if kind == b'IDAT': idat += body
    pos += 12 + n
bpp = 4 if ctype == 6 else 3
raw, stride, prev, colours = zlib.decompress(idat), w * bpp, bytearray(w * bpp), set()
for y in range(h):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    for x in range(0, stride, bpp): colours.add(bytes(line[x:x + 3]))
    prev = line
print(len(colours))
)py";

// The text of the element with this id attribute in the dumped page ("" when missing).
std::string elementText(const std::string& dom, const std::string& id) {
    size_t at = dom.find("id=\"" + id + "\"");
    if (at == std::string::npos) return "";
    size_t start = dom.find('>', at) + 1;
    return dom.substr(start, dom.find('<', start) - start);
}

long sqliteNumber(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    long n = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

}  // namespace

TEST(BatchReportHtml, ABrowserShowsTheDatabaseFiguresAndDrawingTextAsText) {
    const std::string chromium = "/usr/bin/chromium", python = "/usr/bin/python3";
    ASSERT_TRUE(fs::exists(chromium)) << "the browser the HTML report is checked with is missing (make deps-test)";
    ASSERT_TRUE(fs::exists(python)) << "Debian's Python is missing (make deps-test)";
    Workstation w;
    // The faults design with a level whose name is a script.
    std::string json = kltest::readFile(kExamples + "designs/check-faults.json");
    const std::string evilLevel = "<script>document.title='pwned'</script>";
    for (size_t at; (at = json.find("\"LIGHTING\"")) != std::string::npos;)
        json.replace(at, 10, "\"<script>document.title='pwned'<\\/script>\"");
    kltest::writeFile(w.dir.file("evil.json"), json);
    ASSERT_EQ(kltest::runKestraline({"dgn", "import", w.dir.file("evil.json"), w.designs + "evil.kdgn"}).status, 0);

    const std::string out = w.dir.path.string() + "/out/";
    const std::string junit = w.dir.file("junit.xml");
    kltest::RunResult r = w.run("ReportName = Html\nJobName = Weekly <check>\nCSVOutputDir = " + out +
                                "\nJUnitFile = " + junit + "\nDGN = " + w.designs + "evil.kdgn\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = out + "Html.html";
    EXPECT_NE(r.out.find("Output: " + page + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Output: " + junit + "\n"), std::string::npos) << r.out;

    // The database's figures.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((w.dir.path.string() + "/tmp/Kestraline/Reports/Kestraline Reports.sqlite").c_str(), &db),
              SQLITE_OK);
    long errors = sqliteNumber(db, "SELECT Num_Errors FROM Report_Inf_Html");
    long elements = sqliteNumber(db, "SELECT SUM(Num_Passed) + SUM(Num_Errors) FROM Report_Dgn_Html");
    long designRows = sqliteNumber(db, "SELECT COUNT(*) FROM Report_Dgn_Html");
    long failed = sqliteNumber(db, "SELECT COUNT(*) FROM Report_Dgn_Html WHERE Num_Errors > 0");
    long passed = sqliteNumber(db, "SELECT COUNT(*) FROM Report_Dgn_Html WHERE Num_Errors = 0");
    sqlite3_close(db);
    EXPECT_EQ(errors, 14);
    EXPECT_EQ(designRows, 5);  // clean, faults, evil, the missing file and the notes

    // Two launches of the browser: the page as it builds it, and a picture of it.
    const std::string profile = w.dir.path.string() + "/browser";
    const std::string flags = " --headless --no-sandbox --disable-gpu --user-data-dir=" + shellWord(profile);
    std::string dom = commandOutput(chromium + flags + " --dump-dom " + shellWord("file://" + page) + " 2>/dev/null");
    ASSERT_NE(dom.find("</html>"), std::string::npos) << "the browser gave no page";
    EXPECT_EQ(elementText(dom, "figure-errors"), std::to_string(errors));
    EXPECT_EQ(elementText(dom, "figure-elements"), std::to_string(elements));
    EXPECT_EQ(elementText(dom, "figure-failed"), std::to_string(failed));
    EXPECT_EQ(elementText(dom, "figure-passed"), std::to_string(passed));
    EXPECT_EQ(elementText(dom, "figure-not-checked"), "2");
    EXPECT_EQ(elementText(dom, "figure-conformance"),
              std::to_string(static_cast<int>(100.0 * (elements - errors) / elements)) + "%");
    size_t rows = 0;
    size_t body = dom.find("<tbody>", dom.find("id=\"files\""));
    for (size_t at = body; (at = dom.find("<tr>", at + 1)) != std::string::npos && at < dom.find("</tbody>", body);) ++rows;
    EXPECT_EQ(static_cast<long>(rows), designRows);
    // The drawing's script is text: the page's own script is the only one, and it kept its title.
    EXPECT_NE(dom.find("&lt;script&gt;document.title='pwned'&lt;/script&gt;"), std::string::npos);
    size_t scripts = 0;
    for (size_t at = 0; (at = dom.find("<script", at)) != std::string::npos; ++at) ++scripts;
    EXPECT_EQ(scripts, 1u);
    EXPECT_NE(dom.find("<title>Report Html</title>"), std::string::npos);
    EXPECT_NE(dom.find("<dd>Weekly &lt;check&gt;</dd>"), std::string::npos);
    EXPECT_EQ(dom.find(evilLevel), std::string::npos);

    const std::string shot = w.dir.file("page.png");
    commandOutput(chromium + flags + " --window-size=1200,1600 --screenshot=" + shellWord(shot) + " " +
                  shellWord("file://" + page) + " 2>/dev/null");
    kltest::writeFile(w.dir.file("colours.py"), kPngColours);
    std::string colours = commandOutput(python + " " + shellWord(w.dir.file("colours.py")) + " " + shellWord(shot));
    ASSERT_FALSE(colours.empty()) << "no picture of the page";
    EXPECT_GT(std::stol(colours), 20) << "the picture of the page is blank";

    // The JUnit file: a case per design row; the faulty ones fail, the missing and the notes are skipped.
    std::string why;
    HostXmlDocumentPtr doc = hostXml_loadString(kltest::readFile(junit), &why);
    ASSERT_TRUE(doc) << why;
    HostXmlElement suites = hostXml_root(*doc);
    EXPECT_EQ(hostXmlElement_name(suites), "testsuites");
    std::string tests, failures, skipped;
    hostXmlElement_getAttribute(suites, "tests", &tests);
    hostXmlElement_getAttribute(suites, "failures", &failures);
    hostXmlElement_getAttribute(suites, "skipped", &skipped);
    EXPECT_EQ(tests, "5");
    EXPECT_EQ(failures, "2");
    EXPECT_EQ(skipped, "2");
    std::vector<HostXmlElement> cases = hostXml_selectAll(*doc, "/testsuites/testsuite/testcase");
    ASSERT_EQ(cases.size(), 5u);
    std::string message;
    // In the order of the job's lines: the evil design, clean, faults, missing, notes.
    hostXmlElement_getAttribute(hostXmlElement_child(cases[2], "failure"), "message", &message);
    EXPECT_EQ(message, "7 errors in 8 elements");
    EXPECT_FALSE(hostXmlElement_child(cases[1], "failure").valid());
    hostXmlElement_getAttribute(hostXmlElement_child(cases[3], "skipped"), "message", &message);
    EXPECT_EQ(message, "not found");
}

// In a scripted session nobody sees a dialog: what the viewer tells reaches stderr, whether
// questions are answered by default or from an answers file.
TEST(BatchReportViewer, ItsMessagesReachTheTerminalInAScriptedSession) {
    Workstation w;
    kltest::writeFile(w.dir.file("answers.txt"), "");
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--answers", w.dir.file("answers.txt")}}) {
        std::vector<std::string> args = {"batch", "--cfg", kExamples + "client/Config/Kestraline.cfg", "--level",
                                         "Application", "--log", w.client + "session.log", "--keyin",
                                         "kestraline viewreport report Nope", "--keyin", "kestraline viewreport kind sum",
                                         "--keyin", "kestraline viewreport submit"};
        args.insert(args.end(), extra.begin(), extra.end());
        kltest::RunResult r = kltest::runKestraline(
            args, "", {"KL_EXAMPLE_ROOT=" + kExamples, "KL_DEMO_CLIENT_DIR=" + w.client, "TMPDIR=" + w.dir.path.string() + "/tmp"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Report 'Nope' chosen\n"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("ERROR: No report database is attached.\n\nAttach the report database (VIEWREPORT REPORT "
                             "NAME DATABASE DSN) before submitting a query.\n"),
                  std::string::npos)
            << extra.size() << "\n" << r.err;
    }
}

// On a terminal a long run draws one progress line (files done of all, time spent and left)
// instead of its per-file lines; warnings still show.  Run under script(1) for a terminal.
TEST(BatchReportProgress, ATerminalGetsOneProgressLine) {
    ASSERT_TRUE(fs::exists("/usr/bin/script")) << "script(1) gives the run a terminal (bsdutils)";
    Workstation w;
    w.writeJob("ReportName = Progress\nReportDiscipline = R\nFeatureTables = Roads,Survey\nDGN = " + w.designs +
               "check-clean.kdgn\nDGN = " + w.designs + "check-faults.kdgn\nDGN = " + w.designs + "missing.kdgn\n");
    std::string command = "TMPDIR=" + shellWord(w.dir.path.string() + "/tmp") + " KL_EXAMPLE_ROOT=" + shellWord(kExamples) +
                          " KL_DEMO_CLIENT_DIR=" + shellWord(w.client) + " " + KL_EXE + " batch --cfg " +
                          shellWord(kExamples + "client/Config/Kestraline.cfg") + " --cfg " + shellWord(w.dir.file("extra.cfg")) +
                          " --level Application -il" + shellWord(w.client + "Batch.log") + " -ij" +
                          shellWord(w.dir.file("job.repjob")) + " >/dev/null";
    std::string screen = commandOutput("script -qec " + shellWord(command) + " /dev/null");
    EXPECT_NE(screen.find("\r\x1b[KChecked 1 of 3 design files, "), std::string::npos) << screen;
    EXPECT_NE(screen.find(" left"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Scanning Master File"), std::string::npos) << screen;
    EXPECT_NE(screen.find("WARNING: Could not open design file: '" + w.designs + "missing.kdgn'."), std::string::npos);
    // The batch log keeps every line.
    EXPECT_NE(kltest::readFile(w.client + "Batch.log").find("Scanning Master File: (2/3)"), std::string::npos);
}

// What a run did not check is said after the summary (and so in the batch log): a file not
// there, a file that is no design file, the references of a sheet when none is listed under it.
TEST(BatchReportNotChecked, TheSummarySaysWhatWasLeftOut) {
    Workstation w;
    ASSERT_EQ(kltest::runKestraline({"dgn", "import", kExamples + "designs/report-sheet.json", w.designs + "report-sheet.kdgn"})
                  .status,
              0);
    kltest::RunResult r = w.run("ReportName = Left\nReportDiscipline = R\nDGN = " + w.designs + "report-sheet.kdgn\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string said = "Not checked: 3\n"
                             "  " + w.designs + "report-sheet.kdgn, Report Sheet: 1 reference not followed "
                             "(_KESTRALINE_REPORT_AUTOGETREFS = 1 adds them to the list)\n"
                             "  " + w.designs + "missing.kdgn: not found\n"
                             "  " + w.designs + "notes.kdgn: not a design file that can be opened: ";
    EXPECT_NE(r.out.find("Average checking time per file: "), std::string::npos);
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    EXPECT_NE(kltest::readFile(w.client + "Batch.log").find(said), std::string::npos);
}

// A re-run stopped part-way keeps the report of the run before it whole (its tables are not
// replaced by the few files the stopped run came to), and its information row says it stopped.
TEST(BatchReportStatus, AStoppedReRunKeepsTheLastWholeReport) {
    Workstation w;
    InProcessRun run(w, "ReRun");
    ASSERT_NE(run.tables, nullptr);
    REPORT_JOB& job = run.job;
    REPORT_RUN_OPTIONS& o = run.options;
    PQLIB_SYMBOLOGYFEATURE* tables = run.tables;
    int opened = 0, stopAt = 0;
    o.loadTables = [&](const std::string&, std::string* loaded) {
        if (++opened == stopAt) hostUi_requestAbort();
        *loaded = "Roads,Survey";
        return tables;
    };
    REPORT_RUN_RESULT whole;
    ASSERT_EQ(batchReport_run(job, o, &whole), PQLIB_SUCCESS) << whole.error;
    std::string folder;
    for (const auto& e : fs::recursive_directory_iterator(w.dir.path))
        if (e.path().filename() == "Report_Dgn_ReRun.xml") folder = e.path().parent_path().string() + "/";
    ASSERT_FALSE(folder.empty());
    auto rowsOf = [&](const char* kind) {
        std::string error;
        HostXmlDocumentPtr doc = hostXml_loadFile(folder + "Report_" + kind + "_ReRun.xml", &error);
        EXPECT_TRUE(doc) << error;
        return doc ? hostXml_toString(*doc) : std::string();
    };
    const std::string dgn = rowsOf("Dgn"), all = rowsOf("All");
    opened = 0;
    stopAt = 2;
    REPORT_RUN_RESULT stopped;
    EXPECT_EQ(batchReport_run(job, o, &stopped), PQLIB_ERROR);
    hostUi_clearAbort();
    EXPECT_TRUE(stopped.interrupted);
    EXPECT_NE(stopped.summary.find("The report was stopped before every file was checked: it keeps the rows of its last "
                                   "finished run.\n"),
              std::string::npos)
        << stopped.summary;
    EXPECT_EQ(rowsOf("Dgn"), dgn);
    EXPECT_EQ(rowsOf("All"), all);
    std::string error;
    HostXmlDocumentPtr inf = hostXml_loadFile(folder + "Report_Inf_ReRun.xml", &error);
    ASSERT_TRUE(inf) << error;
    std::vector<HostXmlElement> runs = hostXml_selectAll(*inf, "/ECSchema/AllRows/Row");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(hostXmlElement_text(hostXmlElement_child(runs[0], "Action")), "Created");
    EXPECT_EQ(hostXmlElement_text(hostXmlElement_child(runs[1], "Action")), BATCHREPORT_ACTION_STOPPED);
}

// A design file that would be misread is not checked as if whole: its design row is marked
// "[Damaged]" (as an unreadable one is "[Not Opened]"), none of its elements is reported as an
// error, it is counted among the files not checked, and the run goes on to the next file.
TEST(BatchReportNotChecked, ADamagedFileGetsItsRowAndTheRunGoesOn) {
    Workstation w;
    kltest::TestDatabase db;
    std::string skip;
    if (!kltest::prepareTestDatabase(&db, "SQLite", w.dir, &skip)) GTEST_SKIP() << skip;
    const std::string damaged = w.designs + "damaged.kdgn";
    fs::copy_file(w.designs + "check-faults.kdgn", damaged);
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(damaged.c_str(), &file), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(file, "DELETE FROM levels WHERE name = 'LIGHTING'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(file);
    const std::string name = "DMG" + std::to_string(getpid());
    kltest::RunResult r = w.runJob("ReportName = " + name + "\nReportDatasource = " + db.dsnName +
                                       "\nFeatureTables = Roads,Survey\n"
                                       "DGN = " + damaged + "\n"
                                       "DGN = " + w.designs + "check-faults.kdgn\n",
                                   "_KESTRALINE_REPORT_FILEDSN_DIR = " + db.searchPath + "/\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Two elements on the level, one of them a cell whose two components are on it too.
    const std::string why = "4 damages, the first: model 'Check Faults', file position 1: the element is on level 40, "
                            "which is not in the level table";
    EXPECT_NE(r.err.find("WARNING: The design file: '" + damaged + "' is damaged (" + why + ")."), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Total number of elements checked = 8\nTotal number of errors = 7\nNumber of files conformed = 0 of 1\n"),
              std::string::npos)
        << r.out;
    const std::string said = "Not checked: 1\n  " + damaged + ", Check Faults: damaged: " + why + "\n";
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    EXPECT_NE(kltest::readFile(w.client + "Batch.log").find(said), std::string::npos);

    ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
    Rows designs = query("SELECT * FROM " + pqDB_quoteTableName("Report_Dgn_" + name) + " ORDER BY Design_File");
    ASSERT_EQ(designs.size(), 2u);
    EXPECT_EQ(designs[1]["Design_File"], damaged);
    EXPECT_EQ(designs[1]["MU_Name"], "[Damaged]");
    EXPECT_EQ(designs[1]["Num_Errors"], "<NULL>");
    EXPECT_EQ(designs[0]["Num_Errors"], "7");
    Rows errors = query("SELECT * FROM " + pqDB_quoteTableName("Report_All_" + name));
    EXPECT_EQ(errors.size(), 7u);
    for (auto& e : errors) EXPECT_EQ(e["Design_File"], w.designs + "check-faults.kdgn");
}
