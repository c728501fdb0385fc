// `kestraline check` as a tool whose standard output is its data: the result alone there for a
// table large enough to show the loader's progress (text and JSON), the JSON written as the check
// goes in the documented key order and valid to an outside reader, an empty table told, and a
// damaged design file refused with status 2 and its damage named instead of checked as if whole.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/testSupport.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kExamples = std::string(KL_SOURCE_DIR) + "/examples/";
const std::string kTables = kExamples + "server/Standards/Highways/Disciplines/Roads/";

struct Fixture {
    kltest::TempDir dir;
    std::string faults = dir.file("faults.kdgn");
    // The faults design beside the cell library it attaches.
    Fixture() {
        for (const char* name : {"cells", "check-faults"}) {
            fs::copy_file(kExamples + "designs/" + name + ".json", dir.file(std::string(name) + ".json"));
            kltest::RunResult r = kltest::runKestraline(
                {"dgn", "import", dir.file(std::string(name) + ".json"), dir.file(std::string(name) + ".kdgn")});
            EXPECT_EQ(r.status, 0) << r.err;
        }
        fs::rename(dir.file("check-faults.kdgn"), faults);
    }
    // A dictionary of n line features, one a level, written by `table build`.
    std::string table(const std::string& name, int n) {
        json t = {{"name", name}, {"description", "generated"}, {"company", "Test"}, {"version", "1.0"}, {"tricad", false}};
        json features = json::array();
        for (int i = 0; i < n; ++i)
            features.push_back({{"feature", "Line " + std::to_string(i)},
                                {"type", 3},
                                {"keyin", {"lv=LEVEL" + std::to_string(i), "co=" + std::to_string(i % 200), "place line"}}});
        t["features"] = features;
        kltest::writeFile(dir.file(name + ".json"), t.dump());
        kltest::RunResult r = kltest::runKestraline({"table", "build", dir.file(name + ".json"), dir.file(name + ".dict")});
        EXPECT_EQ(r.status, 0) << r.err;
        return dir.file(name + ".dict");
    }
};

}  // namespace

TEST(CliCheck, StandardOutputHoldsOnlyTheResultForAnyTableSize) {
    Fixture f;
    const std::string big = f.table("Big", 120);
    // Text: one line an element (tab-separated), candidate lines, the counts; nothing else.
    kltest::RunResult text = kltest::runKestraline({"check", f.faults, "--table", big, "--table", kTables + "Roads.dict"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.find("Importing"), std::string::npos) << text.out;
    EXPECT_NE(text.err.find("Importing Feature Table 'Big' 100%"), std::string::npos) << text.err;
    size_t start = 0, lines = 0;
    for (size_t nl; (nl = text.out.find('\n', start)) != std::string::npos; start = nl + 1, ++lines) {
        std::string line = text.out.substr(start, nl - start);
        bool element = line.find('\t') != std::string::npos;
        bool counts = line.rfind("checked ", 0) == 0;
        EXPECT_TRUE(element || counts) << "'" << line << "'";
    }
    EXPECT_EQ(start, text.out.size());
    EXPECT_GT(lines, 8u);

    // JSON: one document, keys in the documented order, the counts after the elements.
    kltest::RunResult r = kltest::runKestraline({"check", f.faults, "--table", big, "--table", kTables + "Roads.dict", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json doc;
    ASSERT_NO_THROW(doc = json::parse(r.out)) << r.out;
    EXPECT_EQ(doc["checked"], 8);
    EXPECT_EQ(doc["elements"].size(), 8u);
    EXPECT_EQ(doc["matched"].get<int>() + doc["unmatched"].get<int>(), 8);
    std::vector<size_t> at;
    for (const char* key : {"\"file\":", "\"model\":", "\"elements\":", "\"checked\":", "\"matched\":", "\"unmatched\":"})
        at.push_back(r.out.find(key));
    for (size_t i = 1; i < at.size(); ++i) EXPECT_LT(at[i - 1], at[i]) << r.out;
    EXPECT_LT(r.out.find("\"position\":"), r.out.find("\"type\":"));  // an element's own keys in order too
}

// The JSON of a model a few thousand elements long, read by an outside JSON reader.
TEST(CliCheck, TheJsonOfALargerModelIsValidToAnOutsideReader) {
    const std::string python = "/usr/bin/python3";
    ASSERT_TRUE(fs::exists(python)) << "Debian's Python is missing (make deps-test)";
    Fixture f;
    json design = json::parse(kltest::readFile(kExamples + "designs/check-faults.json"));
    json& elements = design["models"][0]["elements"];
    json one = elements;
    // Text that needs escaping, and text outside ASCII, in every copy.
    for (json& e : one)
        if (e["type"] == "text") e["text"] = "Straße \"Nord\"\\ — 北";
    elements = json::array();
    for (int i = 0; i < 500; ++i)
        for (const json& e : one) elements.push_back(e);
    kltest::writeFile(f.dir.file("large.json"), design.dump());  // beside cells.kdgn
    ASSERT_EQ(kltest::runKestraline({"dgn", "import", f.dir.file("large.json"), f.dir.file("large.kdgn")}).status, 0);
    kltest::RunResult r = kltest::runKestraline({"check", f.dir.file("large.kdgn"), "--table", kTables + "Roads.dict", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    kltest::writeFile(f.dir.file("out.json"), r.out);
    std::string command = python + " -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                                   "assert list(d)[:3]==[\"file\",\"model\",\"elements\"]; "
                                   "assert d[\"checked\"]==len(d[\"elements\"])==4000, d[\"checked\"]' " +
                          f.dir.file("out.json");
    EXPECT_EQ(std::system(command.c_str()), 0) << r.out.substr(0, 2000);
    json doc = json::parse(r.out);
    EXPECT_EQ(doc["elements"][4]["level"], "ROAD-TEXT");
}

TEST(CliCheck, AnEmptyTableIsTold) {
    Fixture f;
    const std::string empty = f.table("Empty", 0);
    kltest::RunResult r = kltest::runKestraline({"check", f.faults, "--table", empty});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("kestraline: warning: feature table '" + empty + "' has no features: no element can match it\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("checked 8, matched 0, unmatched 8\n"), std::string::npos) << r.out;
}

// Each damage makes the file one that is not checked: status 2, nothing on stdout, the damage
// named on stderr, and the file unchanged.
TEST(CliCheck, ADamagedDesignFileIsRefusedWithItsDamageNamed) {
    Fixture f;
    struct Case {
        const char* what;
        const char* sql;
        const char* expect;  // on stderr
    } cases[] = {
        {"an element on a level the level table lacks", "DELETE FROM levels WHERE name = 'LIGHTING'",
         "model 'Check Faults', file position 1: the element is on level 40, which is not in the level table"},
        {"a level column that disagrees with the record", "UPDATE elements SET level = 11 WHERE key & 4294967295 = 2",
         "file position 2: the element is on level 12 but is indexed under level 11"},
        {"a type column that disagrees with the record", "UPDATE elements SET type = 3 WHERE key & 4294967295 = 3",
         "file position 3: the element is a Shape but is indexed as type 3"},
        {"a deleted flag out of range", "UPDATE elements SET deleted = 2 WHERE key & 4294967295 = 4",
         "file position 4: the element's deleted flag is 2, neither 0 nor 1; every reader skips it as deleted"},
        {"an id given to two elements",
         "UPDATE elements SET element_id = (SELECT element_id FROM elements WHERE key & 4294967295 = 1), "
         "data = substr(data, 1, 16) || (SELECT substr(data, 17, 8) FROM elements WHERE key & 4294967295 = 1) || substr(data, 25) "
         "WHERE key & 4294967295 = 2",
         "is used by 2 elements"},
        {"a reference with scale 0",
         "INSERT INTO reference_attachments(model, slot, file, scale) VALUES ((SELECT min(id) FROM models), 1, 'other.kdgn', 0)",
         "reference attachment 1 ('other.kdgn') has scale 0, which is not positive"},
        {"a reference clip that is not a polygon",
         "INSERT INTO reference_attachments(model, slot, file, clip) VALUES ((SELECT min(id) FROM models), 1, 'other.kdgn', '[[0,0],[1')",
         "reference attachment 1 ('other.kdgn') has a clip that is not a polygon of at least 3 points"},
        {"a text that is not UTF-8",
         "UPDATE elements SET data = substr(data, 1, instr(data, CAST('MILL LANE' AS BLOB))) || x'ff' || "
         "substr(data, instr(data, CAST('MILL LANE' AS BLOB)) + 2) WHERE instr(data, CAST('MILL LANE' AS BLOB)) > 0",
         "the Text's text string is not valid UTF-8"},
        {"element bytes that do not decode", "UPDATE elements SET data = substr(data, 1, 40) WHERE key & 4294967295 = 6",
         "file position 6: "},
        {"a colour table cut short", "DELETE FROM colours WHERE idx > 200", "the colour table has 201 entries instead of 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = f.dir.file("bad.kdgn");
        fs::copy_file(f.faults, path, fs::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        std::string before = kltest::readFile(path);
        for (bool asJson : {false, true}) {
            std::vector<std::string> args = {"check", path, "--table", kTables + "Roads.dict"};
            if (asJson) args.push_back("--json");
            kltest::RunResult r = kltest::runKestraline(args);
            EXPECT_EQ(r.status, 2) << r.out << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("kestraline: '" + path + "' is damaged ("), std::string::npos) << r.err;
        }
        // dgn check names the same damage.
        kltest::RunResult dc = kltest::runKestraline({"dgn", "check", path});
        EXPECT_EQ(dc.status, 1);
        EXPECT_NE(dc.out.find(c.expect), std::string::npos) << dc.out;
        EXPECT_EQ(kltest::readFile(path), before);
    }
}
