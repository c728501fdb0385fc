// One answer in every locale: the example installation run under the plain locale and under one
// that writes numbers with a decimal comma (as a German workstation does) gives the same results
// and the same bytes in everything written for another program: the weekly report job's counts and
// its CSV, XML, text and HTML outputs, a dictionary and its CSV export, `check`'s text and JSON.
// Only the dates and run times of the outputs may differ between two runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kExamples = std::string(KL_SOURCE_DIR) + "/examples/";
const std::string kTables = kExamples + "server/Standards/Highways/Disciplines/Roads/";

// The locales every case runs under: the plain one and one with a decimal comma.
std::vector<std::string> locales() {
    kltest::CommaLocale comma;  // fails the test when the machine has none
    return {"C.UTF-8", comma.name.empty() ? "de_DE.UTF-8" : comma.name};
}

kltest::RunResult runIn(const std::string& locale, const std::vector<std::string>& args,
                        std::vector<std::string> env = {}) {
    env.push_back("LC_ALL=" + locale);
    env.push_back("LANG=" + locale);
    return kltest::runKestraline(args, "", env);
}

// A run's dates, times and durations, which differ from run to run, replaced by fixed marks.
std::string withoutTimes(const std::string& text) {
    static const std::regex stamp(R"(\d{4}-\d\d-\d\d[ T]\d\d:\d\d:\d\d)");
    static const std::regex duration(R"(\b\d+\.\d\ds\b|\b\d+m \d\ds\b)");
    return std::regex_replace(std::regex_replace(text, stamp, "<date>"), duration, "<duration>");
}

// Every file under a folder, by its path relative to the folder.
std::map<std::string, std::string> filesUnder(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) out[fs::relative(entry.path(), root).string()] = kltest::readFile(entry.path().string());
    return out;
}

struct JobRun {
    kltest::RunResult result;
    std::map<std::string, std::string> outputs;  // the report's CSV, XML, text and HTML files
};

// The example weekly report job (as `make demo` runs it) on a workstation of its own.
JobRun weeklyJob(const std::string& locale) {
    kltest::TempDir dir;
    const std::string client = dir.path.string() + "/client/";
    fs::create_directories(client + "designs");
    fs::create_directories(dir.path / "tmp");
    for (const char* name : {"cells", "check-clean", "check-faults", "report-sheet"}) {
        kltest::RunResult r = runIn(locale, {"dgn", "import", kExamples + "designs/" + name + ".json",
                                             client + "designs/" + name + ".kdgn"});
        EXPECT_EQ(r.status, 0) << locale << ": " << r.err;
    }
    JobRun run;
    run.result = runIn(locale,
                       {"batch", "--cfg", kExamples + "client/Config/Kestraline.cfg", "--level", "Application", "--log",
                        client + "session.log", "-il" + client + "Batch.log",
                        "-ij" + kExamples + "reports/roads-check.repjob"},
                       {"KL_EXAMPLE_ROOT=" + kExamples, "KL_DEMO_CLIENT_DIR=" + client, "TMPDIR=" + dir.path.string() + "/tmp"});
    if (fs::is_directory(client + "Reports")) {
        for (auto& [name, text] : filesUnder(client + "Reports")) {
            std::string bytes = withoutTimes(text);
            // The workstation's own folder is part of every path the report names.
            const std::string root = dir.path.string();
            for (size_t at = bytes.find(root); at != std::string::npos; at = bytes.find(root, at))
                bytes.replace(at, root.size(), "<root>");
            run.outputs[name] = bytes;
        }
    }
    return run;
}

}  // namespace

TEST(ExampleLocale, TheWeeklyReportIsTheSameInEveryLocale) {
    std::vector<JobRun> runs;
    for (const std::string& locale : locales()) {
        SCOPED_TRACE(locale);
        JobRun run = weeklyJob(locale);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_NE(run.result.out.find("Total number of elements checked = 37\nTotal number of errors = 14\n"),
                  std::string::npos)
            << run.result.out;
        EXPECT_NE(run.result.out.find("\nAverage conformance to standard: 62%\n"), std::string::npos) << run.result.out;
        // Coordinates in the CSV copy are written with a point.
        const std::string& all = run.outputs["CSV/Report_All_Roads_Weekly.csv"];
        EXPECT_NE(all.find(",60.0,3.8,"), std::string::npos) << all;
        EXPECT_EQ(run.outputs.size(), 12u);
        runs.push_back(std::move(run));
    }
    ASSERT_EQ(runs.size(), 2u);
    for (const auto& [name, bytes] : runs[0].outputs)
        EXPECT_TRUE(bytes == runs[1].outputs[name]) << name << " differs:\n" << bytes << "\n----\n" << runs[1].outputs[name];
}

TEST(ExampleLocale, TablesAndChecksReadBackTheSameInEveryLocale) {
    kltest::TempDir dir;
    const std::vector<std::string> both = locales();
    ASSERT_EQ(both.size(), 2u);
    // A dictionary built under one locale is the same file as one built under the other, and its
    // CSV export made under either reads the same.
    for (size_t i = 0; i < 2; ++i) {
        fs::create_directories(dir.path / std::to_string(i));
        const std::string dict = dir.file(std::to_string(i) + "/Roads.dict");
        ASSERT_EQ(runIn(both[i], {"table", "build", kExamples + "tables/Roads.json", dict}).status, 0);
        ASSERT_EQ(runIn(both[1 - i], {"table", "exportcsv", dict, dir.file("Roads-" + std::to_string(i) + ".csv")}).status, 0);
    }
    EXPECT_TRUE(kltest::readFile(dir.file("0/Roads.dict")) == kltest::readFile(dir.file("1/Roads.dict")));
    EXPECT_EQ(kltest::readFile(dir.file("Roads-0.csv")), kltest::readFile(dir.file("Roads-1.csv")));
    EXPECT_EQ(kltest::readFile(dir.file("Roads-0.csv")), kltest::readFile(kExamples + "tables/Roads.csv"));

    // `check` of the faults design, as text and as JSON: the same bytes, numbers with a point.
    for (const char* name : {"cells", "check-faults"}) {
        fs::copy_file(kExamples + "designs/" + name + ".json", dir.file(std::string(name) + ".json"));
        kltest::RunResult r = kltest::runKestraline(
            {"dgn", "import", dir.file(std::string(name) + ".json"), dir.file(std::string(name) + ".kdgn")});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    for (const char* form : {"--text", "--json"}) {
        SCOPED_TRACE(form);
        std::vector<kltest::RunResult> results;
        for (const std::string& locale : both) {
            std::vector<std::string> args = {"check", dir.file("check-faults.kdgn"), "--table", kTables + "Roads.dict",
                                             "--table", kTables + "Survey.dict", "--cfg", kExamples + "designs/check.cfg"};
            if (std::string(form) == "--json") args.push_back(form);
            results.push_back(runIn(locale, args));
        }
        EXPECT_EQ(results[0].status, results[1].status);
        EXPECT_EQ(results[0].out, results[1].out);
        EXPECT_FALSE(results[0].out.empty());
        if (std::string(form) == "--json") {
            EXPECT_TRUE(nlohmann::json::accept(results[1].out)) << results[1].out;
        }
    }
}
