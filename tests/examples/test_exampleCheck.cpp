// `kestraline check` on the example designs: the clean design matches the example tables element
// for element, the faults design shows each named fault as the difference of its nearest
// feature, the JSON form has the documented shape, and a check that cannot run says why with
// status 1.  Each design exists twice, at 1 and at 10000 units of resolution per metre: sizes
// are compared in master units, so both check alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

// The examples are read from the source tree through the KL_SOURCE_DIR definition, so the tests
// use the checked-in designs and tables directly.
const std::string kExamples = std::string(KL_SOURCE_DIR) + "/examples/";
// This folder holds both Roads.dict, which every check is given, and Survey.dict, which some tests
// add as a second table.
const std::string kTables = kExamples + "server/Standards/Highways/Disciplines/Roads/";

struct Designs {
    kltest::TempDir dir;
    Designs() {
        // There are five examples: the cells design, and the clean and faults designs each at two
        // resolutions.
        for (const char* name : {"cells", "check-clean", "check-faults", "check-clean-10000", "check-faults-10000"}) {
            // The JSON is copied into the temporary folder first, and the .kdgn is imported beside
            // it under the same stem.
            fs::copy_file(kExamples + "designs/" + name + ".json", dir.file(std::string(name) + ".json"));
            kltest::RunResult r = kltest::runKestraline(
                {"dgn", "import", dir.file(std::string(name) + ".json"), dir.file(std::string(name) + ".kdgn")});
            EXPECT_EQ(r.status, 0) << r.err;
        }
    }
    // The design is a bare file name inside the temporary folder. The arguments always start with
    // Roads.dict and the check.cfg configuration, and extra is appended after them, so a second
    // --table adds a table rather than replacing one.
    kltest::RunResult check(const std::string& design, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"check", dir.file(design), "--table", kTables + "Roads.dict",
                                         "--cfg", kExamples + "designs/check.cfg"};
        args.insert(args.end(), extra.begin(), extra.end());
        return kltest::runKestraline(args);
    }
};

// The suffix picks the resolution. "" gives check-clean.kdgn at 1 unit per metre, and "-10000"
// gives check-clean-10000.kdgn. Every test loops over both, and both must pass the same
// expectations.
const char* const kUnits[] = {"", "-10000"};

TEST(ExampleCheck, CleanDesignMatchesElementForElement) {
    Designs d;
    for (const char* units : kUnits) {
        SCOPED_TRACE(units);
        // Survey.dict is given as a second table next to Roads.dict, so the count of 18 matches is
        // reached with both tables loaded.
        kltest::RunResult r = d.check(std::string("check-clean") + units + ".kdgn", {"--table", kTables + "Survey.dict"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The plain output has one tab-separated line per element: position, type, level and
        // feature. Only this line pins a position (1). The cell and text lines start at the tab,
        // so any position matches.
        EXPECT_NE(r.out.find("1\tLine\tROAD-CL\tLinework.Road Centre Line\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\tCell\tDRAINAGE\tCells.Manhole\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\tText\tROAD-TEXT\tText.Road Name\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("no match"), std::string::npos) << r.out;
        // The summary line must show every checked element matched, and no "no match" line may
        // appear anywhere.
        EXPECT_NE(r.out.find("checked 18, matched 18, unmatched 0\n"), std::string::npos) << r.out;
    }
}

TEST(ExampleCheck, EachFaultIsNamed) {
    Designs d;
    for (const char* units : kUnits) {
        SCOPED_TRACE(units);
        // --json switches the output to a single JSON document on stdout, which is parsed whole
        // below.
        kltest::RunResult r = d.check(std::string("check-faults") + units + ".kdgn", {"--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        nlohmann::json j = nlohmann::json::parse(r.out);
        // *units is non-zero only for "-10000", so the high-resolution copy's model name is "Check
        // Faults 10000".
        EXPECT_EQ(j["model"], std::string("Check Faults") + (*units ? " 10000" : ""));
        // All 8 elements of the faults design must come out unmatched.
        EXPECT_EQ(j["checked"], 8);
        EXPECT_EQ(j["matched"], 0);
        EXPECT_EQ(j["unmatched"], 8);
        // Each element: its nearest feature and the difference that names its fault.
        struct Fault {
            const char* what;
            const char* feature;
            const char* difference;
        } faults[] = {
            {"wrong level", "Linework.Drainage Pipe", "level (DRAINAGE)"},
            {"wrong colour", "Kerbs.Kerb Line", "colour (ByLevel)"},
            {"wrong weight", "Linework.Footway", "weight (ByLevel)"},
            {"wrong style", "Linework.Drainage Pipe", "style (HIDDEN-PIPE)"},
            {"text size", "Text.Road Name", "text height (3.500)"},
            {"cell scale", "Cells.Gully", "X scale (1.00)"},
            {"missing tag", "Cells.Manhole", "required tag missing (ASSET.ID)"},
            {"unknown cell", "Cells.Manhole", "cell name (MANHOLE)"},
        };
        // The elements are compared by index, so the faults table must stay in the same order as
        // the elements in the design.
        ASSERT_EQ(j["elements"].size(), std::size(faults));
        for (size_t i = 0; i < std::size(faults); ++i) {
            const nlohmann::json& e = j["elements"][i];
            // An unmatched element has a null feature but still reports its position, type and
            // level.
            EXPECT_TRUE(e["feature"].is_null()) << faults[i].what;
            EXPECT_TRUE(e["position"].is_number()) << faults[i].what;
            EXPECT_TRUE(e["type"].is_string() && e["level"].is_string()) << faults[i].what;
            bool named = false;
            // Only candidates for the fault's feature are searched. named becomes true when any of
            // their differences equals the expected text exactly. Every other candidate is checked
            // only for an integer score.
            for (const auto& c : e["candidates"]) {
                EXPECT_TRUE(c["score"].is_number_integer());
                if (c["feature"] != faults[i].feature) continue;
                for (const auto& diff : c["differences"]) named = named || diff == faults[i].difference;
            }
            EXPECT_TRUE(named) << faults[i].what << ": " << e.dump();
        }
    }
}

// Each case must exit with 1, print nothing on stdout, and put the offending file or model name
// somewhere in stderr.
TEST(ExampleCheck, ChecksThatCannotRun) {
    Designs d;
    // The file exists but holds plain text, so it is refused as a table that cannot be read,
    // unlike a table that is absent.
    kltest::writeFile(d.dir.file("bad.dict"), "not a dictionary");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {"missing design", {"check", d.dir.file("none.kdgn"), "--table", kTables + "Roads.dict"}, "none.kdgn"},
        {"damaged table", {"check", d.dir.file("check-clean.kdgn"), "--table", d.dir.file("bad.dict")}, "bad.dict"},
        {"unknown model", {"check", d.dir.file("check-clean.kdgn"), "--table", kTables + "Roads.dict", "--model", "Nope"},
         "no model named 'Nope'"},
    };
    // Each case is run directly rather than through Designs::check, so no default table or
    // configuration is added.
    for (const Case& c : cases) {
        kltest::RunResult r = kltest::runKestraline(c.args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_TRUE(r.out.empty()) << c.what;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << ": " << r.err;
    }
    // No table at all is a usage error.
    EXPECT_NE(kltest::runKestraline({"check", d.dir.file("check-clean.kdgn")}).status, 0);
}

// The statuses a scheduler acts on, and the two files a person or a build server reads: errors
// alone do not fail a check unless --fail-on-errors asks; a file that cannot be written does.
TEST(ExampleCheck, ExitStatusesAndTheFilesForReaders) {
    // The folder stands for an output path that cannot be written. Giving it as the JUnit or HTML
    // path forces status 1 even when --fail-on-errors would have given 3.
    Designs d;
    const std::string folder = d.dir.file("a-folder");
    fs::create_directories(folder);
    struct Case {
        const char* what;
        std::string design;
        std::vector<std::string> extra;
        int status;
        // err is a substring searched for in stderr. An empty string means stderr is not examined.
        std::string err;  // a line of stderr ("" nothing asked)
    } cases[] = {
        {"clean", "check-clean.kdgn", {}, 0, ""},
        {"clean, failing on errors", "check-clean.kdgn", {"--fail-on-errors"}, 0, ""},
        {"errors", "check-faults.kdgn", {}, 0, ""},
        {"errors, failing on errors", "check-faults.kdgn", {"--fail-on-errors"}, 3, ""},
        {"JUnit file that is a folder", "check-faults.kdgn", {"--junit", folder}, 1,
         "kestraline: ERROR: Couldn't write the JUnit file '" + folder + "'"},
        {"HTML file that is a folder, failing on errors", "check-faults.kdgn", {"--html", folder, "--fail-on-errors"}, 1,
         "kestraline: ERROR: Couldn't write the HTML report '" + folder + "'"},
    };
    // The survey table is inserted at the front of each case's extras, so --fail-on-errors,
    // --junit and --html follow it on the command line.
    const std::vector<std::string> survey = {"--table", kTables + "Survey.dict"};
    for (Case& c : cases) {
        c.extra.insert(c.extra.begin(), survey.begin(), survey.end());
        kltest::RunResult r = d.check(c.design, c.extra);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        // The summary line is checked in every case, including the status 1 cases, so a failed
        // report write still leaves the check's own output on stdout.
        EXPECT_NE(r.out.find("\nchecked "), std::string::npos) << c.what;  // the data is there either way
        if (!c.err.empty()) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << "\n" << r.err;
        }
    }

    // The JUnit file: one case, failing with the count and the first errors; the HTML page holds the
    // same figures.
    kltest::RunResult r = d.check("check-faults.kdgn", {"--table", kTables + "Survey.dict", "--junit", d.dir.file("j.xml"),
                                                        "--html", d.dir.file("c.html")});
    // Without --fail-on-errors the faults design exits 0 even though both report files record
    // errors.
    ASSERT_EQ(r.status, 0) << r.err;
    std::string junit = kltest::readFile(d.dir.file("j.xml"));
    // The JUnit file uses the design path as the suite name and holds exactly one test, which
    // fails.
    EXPECT_NE(junit.find("<testsuites name=\"" + d.dir.file("check-faults.kdgn") +
                         "\" tests=\"1\" failures=\"1\" errors=\"0\" skipped=\"0\""),
              std::string::npos)
        << junit;
    EXPECT_NE(junit.find("<testcase classname=\"" + d.dir.file("check-faults.kdgn") + "\" name=\"Check Faults\""),
              std::string::npos)
        << junit;
    // The failure message gives 7 errors across 8 elements. Its body starts with the element at
    // position 1, naming its nearest feature and the difference.
    EXPECT_NE(junit.find("<failure message=\"7 errors in 8 elements\" type=\"standards\">pos 1 Line on level LIGHTING: "
                         "nearest 'Linework.Drainage Pipe': level (DRAINAGE)\n"),
              std::string::npos)
        << junit;
    std::string html = kltest::readFile(d.dir.file("c.html"));
    // The HTML figures are found through their ids and data attributes and must show the same 8
    // and 7 as the JUnit file.
    EXPECT_NE(html.find("id=\"figure-elements\" data-figure=\"elements\">8<"), std::string::npos);
    EXPECT_NE(html.find("id=\"figure-errors\" data-figure=\"errors\">7<"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"FAIL\">FAIL</td>"), std::string::npos);
}

}  // namespace
