// One drawing, one answer: the same design file checked by `kestraline check --json`, by the
// conform pass of a session (its whole-model form, `conform batch`, and the pass stepped through
// with `next` to its summary) and by a report job gives the same set of elements that match no
// feature.  The cases: a colour accepted only through a feature's range, a cell whose required
// tag hangs on it (the tag element itself is no element to check), the saved drawing-scale record
// (no element to check either), a text height 4 units of resolution off with a tolerance of 10
// (and one 15 off, which is reported with the digits that show it), and an element on a level
// the level table lacks.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kExamples = std::string(KL_SOURCE_DIR) + "/examples/";
const std::string kRoads = "server/Standards/Highways/Disciplines/Roads/Roads.dict";

// The example workstation over a copy of the example server (no scan period, so the pass covers
// the whole model), with an absolute tolerance of 10 units of resolution for every way of checking.
struct Workstation {
    kltest::TempDir dir;
    std::string root = dir.file("examples") + "/";
    std::string client = dir.file("client") + "/";
    std::string designs = dir.file("designs") + "/";
    Workstation() {
        fs::create_directories(client);
        fs::create_directories(designs);
        fs::create_directories(root);
        fs::create_directories(dir.path / "tmp");
        fs::copy(kExamples + "server", root + "server", fs::copy_options::recursive);
        std::string cfgPath = root + "server/Config/Global Configuration.cfg";
        std::string cfg = kltest::readFile(cfgPath);
        cfg = std::regex_replace(cfg, std::regex("\n_KESTRALINE_SCANPERIOD_[A-Z]+ *=[^\n]*"), "");
        kltest::writeFile(cfgPath, cfg);
        kltest::writeFile(dir.file("tolerance.cfg"), "_KESTRALINE_MAX_ERROR_UORS = 10\n_KESTRALINE_CHECK_TAGS = 1\n");
        kltest::writeFile(dir.file("answers.txt"), "*logged into discipline* => OK\n");
        kltest::RunResult r =
            kltest::runKestraline({"dgn", "import", kExamples + "designs/cells.json", designs + "cells.kdgn"});
        EXPECT_EQ(r.status, 0) << r.err;
    }
    std::vector<std::string> env() {
        return {"KL_EXAMPLE_ROOT=" + root, "KL_DEMO_CLIENT_DIR=" + client, "TMPDIR=" + dir.path.string() + "/tmp"};
    }
    std::string import(const nlohmann::json& doc, const std::string& name) {
        kltest::writeFile(dir.file(name + ".json"), doc.dump());
        kltest::RunResult r = kltest::runKestraline({"dgn", "import", dir.file(name + ".json"), designs + name + ".kdgn"});
        EXPECT_EQ(r.status, 0) << r.err;
        return designs + name + ".kdgn";
    }
};

using Positions = std::set<long>;

Positions byCheck(Workstation& w, const std::string& design, long* checked) {
    kltest::RunResult r = kltest::runKestraline(
        {"check", design, "--table", w.root + kRoads, "--cfg", w.dir.file("tolerance.cfg"), "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    Positions out;
    nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << r.out;
    if (doc.is_discarded()) return out;
    *checked = doc["checked"].get<long>();
    for (const nlohmann::json& e : doc["elements"])
        if (e["feature"].is_null()) out.insert(e["position"].get<long>());
    return out;
}

kltest::RunResult session(Workstation& w, const std::string& design, const std::string& typed) {
    return kltest::runKestraline({"--cfg", kExamples + "client/Config/Kestraline.cfg", "--cfg", w.dir.file("tolerance.cfg"),
                                  "--level", "Application", "--answers", w.dir.file("answers.txt"), "--keyin",
                                  "kestraline database autologin", "--keyin", "kestraline tables Roads", "--log",
                                  w.dir.file("session.log"), design},
                                 typed, w.env());
}

// The pass over the whole model at once: one line per element that matches nothing.
Positions byPass(Workstation& w, const std::string& design, long* checked) {
    kltest::RunResult r = session(w, design, "kestraline conform batch\nexit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    Positions out;
    std::smatch m;
    std::string text = r.out;
    // After the prompt: "kestraline> 2\tLine String\tKERB\tnearest Kerbs.Kerb Line".
    std::regex line("(^|\n)(kestraline> )?(\\d+)\t[^\t\n]+\t[^\t\n]*\t(nearest|no features)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        out.insert(std::stol((*it)[3]));
    EXPECT_TRUE(std::regex_search(text, m, std::regex("checked (\\d+), unmatched (\\d+)"))) << text;
    if (!m.empty()) *checked = std::stol(m[1]);
    return out;
}

// The pass stepped through: the number of elements it stops at, from its summary.
int passSummaryUnmatched(Workstation& w, const std::string& design) {
    std::string typed = "kestraline conform start\n";
    for (int i = 0; i < 12; ++i) typed += "next\n";
    kltest::RunResult r = session(w, design, typed + "exit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::smatch m;
    EXPECT_TRUE(std::regex_search(r.out, m, std::regex("End of design file\\.\n\n(\\d+) unmatched feature\\(s\\)")))
        << r.out;
    EXPECT_EQ(r.out.find("Unsupported element"), std::string::npos) << r.out;
    return m.empty() ? -1 : std::stoi(m[1]);
}

// A report job over the design: the file positions of the detailed error rows.
Positions byReport(Workstation& w, const std::string& design) {
    kltest::writeFile(w.dir.file("job.repjob"), "JobName = Same answer\nReportName = Same\nStandardName = Highways\n"
                                                "FeatureTables = Roads\nReportAllErrors = 1\nCSVOutputDir = " +
                                                    w.client + "Reports/CSV/\nDGN = " + design + " ? <ALL>\n");
    fs::remove_all(w.client + "Reports");
    kltest::RunResult r = kltest::runKestraline(
        {"batch", "--cfg", kExamples + "client/Config/Kestraline.cfg", "--cfg", w.dir.file("tolerance.cfg"), "--level",
         "Application", "--log", w.client + "session.log", "-il" + w.client + "Batch.log", "-ij" + w.dir.file("job.repjob")},
        "", w.env());
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    Positions out;
    std::ifstream csv(w.client + "Reports/CSV/Report_All_Same.csv");
    std::string header, row;
    EXPECT_TRUE(std::getline(csv, header)) << r.out << kltest::readFile(w.client + "Batch.log");
    // The file position is the next to last column (no field before it holds a comma here).
    std::vector<std::string> names;
    std::stringstream hs(header);
    for (std::string n; std::getline(hs, n, ',');) names.push_back(n);
    size_t column = 0;
    while (column < names.size() && names[column] != "FilePos") ++column;
    EXPECT_LT(column, names.size()) << header;
    while (std::getline(csv, row)) {
        std::vector<std::string> cells;
        std::stringstream rs(row);
        for (std::string c; std::getline(rs, c, ',');) cells.push_back(c);
        if (column < cells.size()) out.insert(std::stol(cells[column]));
    }
    return out;
}

// The example design file's tables, a model in metres at 1000 units of resolution per metre, and
// the given elements.
nlohmann::json drawing(const nlohmann::json& elements) {
    nlohmann::json doc = nlohmann::json::parse(kltest::readFile(kExamples + "designs/check-clean.json"));
    nlohmann::json& model = doc["models"][0];
    model["uorPerMaster"] = 1000;
    model["elements"] = elements;
    return doc;
}

nlohmann::json label(double height) {
    return {{"type", "text"},  {"level", "ANNOTATION"}, {"text", "+12.45"},  {"font", "Drafting"},
            {"width", 1800},   {"height", height},      {"origin", {30000, 2000}}};
}

nlohmann::json kerb(int colour, int weight, int style) {
    return {{"type", "lineString"}, {"level", "KERB"}, {"colour", colour}, {"weight", weight}, {"style", style},
            {"points", {{40000, -3800}, {50000, -3800}}}};
}

TEST(MatchEverywhere, CheckThePassAndAReportJobFindTheSameElements) {
    // Saved drawing scale 1 (data id 10, tag 1, the double 1.0).
    const nlohmann::json scaleRecord = {{"type", "applicationData"}, {"level", 20},
                                        {"data", "ff4e00000a0000000b000108000000000000f03f"}};
    const nlohmann::json manhole = {{"type", "cell"},         {"name", "MANHOLE"}, {"fromLibrary", true},
                                    {"origin", {30000, 0}},   {"scale", 1},
                                    {"tags", {{{"set", "ASSET"}, {"tag", "ID"}, {"value", "MH-001"}}}}};
    struct Case {
        const char* name;
        nlohmann::json elements;
        Positions unmatched;  // file positions
        long checked;
        bool damaged = false;  // check and report jobs refuse the file; the pass can repair it
    } cases[] = {
        // Colour 3 is the Dropped Kerb's only through its range 2-3; colour 4 is nobody's.
        {"a colour in a range", {kerb(3, 1, 2), kerb(4, 1, 2)}, {2}, 2},
        // The tag is checked with the cell it hangs on: one element, which matches.
        {"a tag on a cell", nlohmann::json::array({manhole}), {}, 1},
        // The record of the saved scale is no drawing element.
        {"a drawing-scale record", {scaleRecord, kerb(2, 1, 2)}, {}, 1},
        // 1.804 m is 4 units of resolution from 1.8; 1.815 is 15.
        {"a tolerance of 10 units", {label(1804), label(1815)}, {2}, 2},
        // Its level (LIGHTING) is taken out of the level table below: the file is damaged, so
        // `check` and report jobs do not check it as if whole; the pass shows the element as
        // unmatched, and conforming it gives it a level again.
        {"a level the table lacks",
         {{{"type", "line"}, {"level", "LIGHTING"}, {"colour", "ByLevel"}, {"points", {{0, 0}, {10000, 0}}}},
          kerb(2, 1, 2)},
         {1},
         2,
         true},
    };
    Workstation w;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string design = w.import(drawing(c.elements), "case" + std::to_string(++n));
        if (std::string(c.name) == "a level the table lacks") {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(design.c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "DELETE FROM levels WHERE name = 'LIGHTING'", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        long checkedByCheck = -1, checkedByPass = -1;
        if (c.damaged) {
            kltest::RunResult r = kltest::runKestraline({"check", design, "--table", w.root + kRoads, "--json"});
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("file position 1: the element is on level "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(", which is not in the level table"), std::string::npos) << r.err;
            EXPECT_EQ(byReport(w, design), Positions{});
        } else {
            EXPECT_EQ(byCheck(w, design, &checkedByCheck), c.unmatched);
            EXPECT_EQ(checkedByCheck, c.checked);
            EXPECT_EQ(byReport(w, design), c.unmatched);
        }
        EXPECT_EQ(byPass(w, design, &checkedByPass), c.unmatched);
        EXPECT_EQ(passSummaryUnmatched(w, design), static_cast<int>(c.unmatched.size()));
    }
}

// A difference is shown with the digits that make it one: 1.815 against 1.8 within 10 units of
// resolution is "text height (1.815)", and 1.8004 without a tolerance is not "1.800".
TEST(MatchEverywhere, AReportedDifferenceShowsEnoughDigits) {
    Workstation w;
    std::string design = w.import(drawing(nlohmann::json::array({label(1815)})), "digits");
    kltest::RunResult r = kltest::runKestraline(
        {"check", design, "--table", w.root + kRoads, "--cfg", w.dir.file("tolerance.cfg")});
    EXPECT_NE(r.out.find("text height (1.815)"), std::string::npos) << r.out;
    nlohmann::json doc = drawing(nlohmann::json::array({label(1800.4)}));
    doc["models"][0]["uorPerMaster"] = 10000;
    doc["models"][0]["elements"][0]["height"] = 18004;
    doc["models"][0]["elements"][0]["width"] = 18000;
    design = w.import(doc, "digits-fine");
    r = kltest::runKestraline({"check", design, "--table", w.root + kRoads});
    EXPECT_NE(r.out.find("text height (1.8004)"), std::string::npos) << r.out;
}

}  // namespace
