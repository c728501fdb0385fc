// Design files as JSON: import, dump and info, the same elements after a round trip, and the
// errors that name the JSON path of a wrong field and leave nothing behind.
#include <gtest/gtest.h>
#include <sstream>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

using nlohmann::json;

namespace {

// Every record of every element of a file, with element ids, times and tag targets cleared.
std::vector<std::vector<uint8_t>> elementsWithoutIds(const std::string& path) {
    // Each element is read back, split into its component records, and masked, so that two files
    // built separately compare equal when only their ids, times and tag targets differ.
    std::vector<std::vector<uint8_t>> out;
    HostDgnFile* f = nullptr;
    std::string err;
    // The open is checked with EXPECT rather than ASSERT, because a helper that returns a value
    // cannot use ASSERT; a failed open is still reported and the test fails.
    EXPECT_EQ(hostDgn_open(path, true, &f, &err), HOST_SUCCESS) << err;
    // Models are visited in the order hostModel_list gives them, and each element is appended in
    // scan order. The equality checks that use this result therefore compare element order as well
    // as content.
    for (auto& m : hostModel_list(f)) {
        // A default-constructed HostScanCriteria is passed unchanged. The round-trip tests rely on
        // it selecting each element of the model.
        HostScanCriteria c;
        HostScan* scan = hostScan_begin(hostModel_get(f, m.id), c, &err);
        HostScanHit hit;
        while (hostScan_next(scan, hit, &err) == HOST_SUCCESS) {
            // The hit's bytes are copied into an owned vector so they can be masked in place and
            // kept after the scan moves on.
            std::vector<uint8_t> bytes(hit.bytes, hit.bytes + hit.size);
            std::vector<HostElmComponent> recs;
            // hostElmdscr_records gives the offset and type of each component record inside the
            // element. A complex element thus has each of its records masked, not only the header.
            EXPECT_EQ(hostElmdscr_records(bytes.data(), bytes.size(), recs, &err), HOST_SUCCESS) << err;
            for (auto& r : recs) {
                // Bytes 16 to 31 of each record are zeroed. For a record at offset 68 that is
                // bytes 84 to 99. The cast to long is there for iterator arithmetic.
                std::fill(bytes.begin() + static_cast<long>(r.offset + 16), bytes.begin() + static_cast<long>(r.offset + 32), 0);
                // A tag record also carries a 64-bit value at its offset 104, the target named in
                // the comment above. It is zeroed because it differs between two imports of the
                // same JSON.
                if (r.type == HOST_ELM_TAG) hostElm_put64(bytes.data(), r.offset + 104, 0);
            }
            // Each masked element is appended in the order it was read, so the result lines up
            // position by position between two files.
            out.push_back(bytes);
        }
        // The scan is ended before the next model is scanned and before the file is closed.
        hostScan_end(scan);
    }
    hostDgn_close(f);
    return out;
}

// The file is dumped, and the output is returned as parsed JSON so that comparisons go by value
// and ignore whitespace and indentation.
json dumpOf(const std::string& path) {
    HostDgnFile* f = nullptr;
    std::string err;
    EXPECT_EQ(hostDgn_open(path, true, &f, &err), HOST_SUCCESS) << err;
    std::ostringstream out;
    EXPECT_EQ(hostDgnJson_dump(f, false, out, &err), HOST_SUCCESS) << err;
    hostDgn_close(f);
    // json::parse throws on malformed output, so a dump that is not valid JSON fails the calling
    // test.
    return json::parse(out.str());
}

}  // namespace

// The fixture is imported, dumped, written out as indented JSON and imported again. Both the
// second dump and the masked element bytes must then equal the first.
TEST(HostDgnJson, DumpThenImportGivesTheSameElements) {
    kltest::TempDir dir;
    std::string a = dir.file("a.kdgn"), b = dir.file("b.kdgn"), err;
    ASSERT_EQ(hostDgnJson_import(kltest::dataPath("designs/every-type.json"), a, false, &err), HOST_SUCCESS) << err;
    json first = dumpOf(a);
    // dump(2) writes an indented form, so the importer is shown to read pretty-printed input as
    // well as its own compact form.
    kltest::writeFile(dir.file("a.json"), first.dump(2));
    ASSERT_EQ(hostDgnJson_import(dir.file("a.json"), b, false, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(dumpOf(b), first);
    auto ea = elementsWithoutIds(a), eb = elementsWithoutIds(b);
    // 25 is the total of both models in the fixture: 22 in 'Plan' and 3 in 'Section', as the info
    // test below reports.
    EXPECT_EQ(ea.size(), 25u);
    EXPECT_EQ(ea, eb);
}

TEST(HostDgnJson, DumpWritesElementsInTheDocumentedForm) {
    kltest::TempDir dir;
    std::string a = dir.file("a.kdgn"), err;
    ASSERT_EQ(hostDgnJson_import(kltest::dataPath("designs/every-type.json"), a, false, &err), HOST_SUCCESS) << err;
    json d = dumpOf(a);
    // The first element of the first model is checked against the whole expected text.
    const json& first = d["models"][0]["elements"][0];
    // nlohmann::json keeps object keys sorted by default, which is why the expected text lists
    // keys alphabetically ("class" before "colour", "data" before "id"). Whole-number coordinates
    // print as 0.0 and 100000.0. Only the AREA tag carries "displayed", because it is the only one
    // set to false.
    EXPECT_EQ(first.dump(),
              R"({"class":2,"colour":"ByLevel","graphicGroup":5,"items":[{"item":"Manhole","library":"Assets","values":{"Depth":"2.5","Owner":"City"}}],)"
              R"("level":"ROAD-EDGE","linkages":[{"data":"0d00a501","id":20223,"userData":true}],"points":[[0.0,0.0],[100000.0,0.0]],)"
              R"("style":"DASHED-KERB","tags":[{"set":"TITLE","tag":"SHEET","value":"C-101"},{"set":"TITLE","tag":"REV","value":3},)"
              R"({"displayed":false,"set":"TITLE","tag":"AREA","value":12.5}],"type":"line","weight":"ByLevel"})");
    // Element 8 of the first model is the text element in the fixture.
    const json& text = d["models"][0]["elements"][8];
    EXPECT_EQ(text["type"], "text");
    // The overrides are compared as an ordered array, so the dump must write them as slant, then
    // height.
    EXPECT_EQ(text["overrides"], json::array({"slant", "height"}));
    EXPECT_EQ(text["overrideColour"], 4);
    // An RGB level colour is written as a three-number array rather than an index.
    EXPECT_EQ(d["levels"][1]["colour"], json::array({200, 120, 40}));
    EXPECT_FALSE(d.contains("colourTable"));  // the default table is left out
    // The double is compared exactly, so the dump must write doubles at full precision (here the
    // value equal to sqrt(0.5)) for the round trip to hold.
    EXPECT_EQ(d["models"][1]["elements"][0]["quaternion"][0], 0.7071067811865476);
}

TEST(HostDgnJson, WrongInputNamesTheJsonPathAndWritesNothing) {
    // Each case holds a label for SCOPED_TRACE, the JSON to import, and a substring that the error
    // must contain.
    struct Case {
        const char* what;
        std::string json;
        std::string expect;
    } cases[] = {
        {"not JSON", "{\"models\": [", "not valid JSON"},
        {"unknown top field", R"({"modles": []})", "(top).modles: unknown field"},
        {"field given twice", R"({"models":[{"name":"M","elements":[{"type":"line","points":[[0,0],[1,1]]},
            {"type":"line","colour":1,"colour":2,"points":[[0,0],[1,1]]}]}]})",
         "models[0].elements[1].colour: given twice"},
        {"top field given twice", R"({"models":[{"name":"M"}],"models":[]})", "models: given twice"},
        {"no models", R"({"models": []})", "models: a design file needs at least one model"},
        {"unknown element field", R"({"models":[{"name":"M","elements":[{"type":"line","pionts":[[0,0],[1,1]]}]}]})",
         "models[0].elements[0].pionts: unknown field for a line element"},
        {"unknown type", R"({"models":[{"name":"M","elements":[{"type":"lien"}]}]})",
         "models[0].elements[0].type: unknown element type 'lien'"},
        {"undefined level", R"({"models":[{"name":"M","elements":[{"type":"line","level":"NOPE","points":[[0,0],[1,1]]}]}]})",
         "models[0].elements[0].level: level 'NOPE' is not defined"},
        {"bad point", R"({"models":[{"name":"M","elements":[{"type":"line","points":[[0,0],[1,"x"]]}]}]})",
         "models[0].elements[0].points[1]: expected a point of finite numbers"},
        {"z in 2D", R"({"models":[{"name":"M","elements":[{"type":"line","points":[[0,0,5],[1,1]]}]}]})",
         "models[0].elements[0].points[0]: a point of a 2D model cannot have a z of 5"},
        {"line with 3 points", R"({"models":[{"name":"M","elements":[{"type":"line","points":[[0,0],[1,1],[2,2]]}]}]})",
         "models[0].elements[0]: Line needs exactly 2 points, has 3"},
        {"weight out of range", R"({"models":[{"name":"M","elements":[{"type":"line","weight":40,"points":[[0,0],[1,1]]}]}]})",
         "models[0].elements[0].weight: expected 0 to 31"},
        {"tag value of wrong type",
         R"({"tagSets":[{"name":"T","tags":[{"name":"N","type":"short"}]}],
             "models":[{"name":"M","elements":[{"type":"line","points":[[0,0],[1,1]],"tags":[{"set":"T","tag":"N","value":"x"}]}]}]})",
         "models[0].elements[0].tags[0].value: expected an integer from -32768 to 32767"},
        {"field outside text", R"({"models":[{"name":"M","elements":[{"type":"text","text":"AB","fields":[{"start":1,"length":5}]}]}]})",
         "models[0].elements[0].fields[0]: the field lies outside the text of 2 bytes"},
        {"colour of a non-graphic element", R"({"models":[{"name":"M","elements":[{"type":90,"graphic":false,"colour":3}]}]})",
         "models[0].elements[0].colour: a non-graphic element has no display properties"},
        {"duplicate model", R"({"models":[{"name":"M"},{"name":"m"}]})",
         "models[1].name: a model named 'm' is given before (model names are compared without regard to case)"},
        {"cell not in any library", R"({"models":[{"name":"M","elements":[{"type":"cell","name":"X","fromLibrary":true}]}]})",
         "models[0].elements[0].name: cell 'X' is in no cell library (none is attached)"},
        // Values checked against the one colour numbering and the file's own tables.
        {"colour 1000", R"({"models":[{"name":"M","elements":[{"type":"line","colour":1000,"points":[[0,0],[1,1]]}]}]})",
         "models[0].elements[0].colour: colour 1000 is none of 0-255, an extended colour 16777216-33554431"},
        {"colour past the extended range", R"({"levels":[{"name":"L","colour":33554432}],"models":[{"name":"M"}]})",
         "levels[0].colour: colour 33554432 is none of"},
        {"text-style colour", R"({"textStyles":[{"name":"T","colour":300}],"models":[{"name":"M"}]})",
         "textStyles[0].colour: colour 300 is none of"},
        {"style 99", R"({"models":[{"name":"M","elements":[{"type":"line","style":99,"points":[[0,0],[1,1]]}]}]})",
         "models[0].elements[0].style: line style 99 is none of 0-7, ByLevel, ByCell or a defined custom style"},
        {"level 999", R"({"models":[{"name":"M","elements":[{"type":"line","level":999,"points":[[0,0],[1,1]]}]}]})",
         "models[0].elements[0].level: level 999 is not defined"},
        {"font 7", R"({"models":[{"name":"M","elements":[{"type":"text","text":"x","font":7}]}]})",
         "models[0].elements[0].font: font 7 is not defined"},
        {"shared cell without definition", R"({"models":[{"name":"M","elements":[{"type":"sharedCell","name":"TREE"}]}]})",
         "models[0].elements[0].name: shared cell 'TREE' has no shared-cell definition in model 'M'"},
        {"definition in another model",
         R"({"models":[{"name":"A","elements":[{"type":"sharedCellDefinition","name":"TREE"}]},
                       {"name":"B","elements":[{"type":"sharedCell","name":"TREE"}]}]})",
         "models[1].elements[0].name: shared cell 'TREE' has no shared-cell definition in model 'B'"},
        {"pattern cell missing",
         R"({"models":[{"name":"M","elements":[{"type":"shape","points":[[0,0],[1,0],[1,1],[0,0]],"pattern":{"kind":"cell","cell":"NOPE"}}]}]})",
         "models[0].elements[0].pattern.cell: pattern cell 'NOPE' is neither a shared-cell definition of model 'M' nor in a cell library"},
        {"fill on a line", R"({"models":[{"name":"M","elements":[{"type":"line","fill":"opaque","points":[[0,0],[1,1]]}]}]})",
         "models[0].elements[0].fill: only closed elements"},
        {"fill colour without fill",
         R"({"models":[{"name":"M","elements":[{"type":"shape","fillColour":3,"points":[[0,0],[1,0],[1,1],[0,0]]}]}]})",
         "models[0].elements[0].fillColour: a fill colour needs"},
        {"hatch without spacing",
         R"({"models":[{"name":"M","elements":[{"type":"ellipse","primary":1,"pattern":{"kind":"hatch"}}]}]})",
         "models[0].elements[0].pattern.spacing: a hatch needs a spacing greater than 0"},
        {"unknown frame", R"({"models":[{"name":"M","elements":[{"type":"textNode","frame":"star"}]}]})",
         "models[0].elements[0].frame: expected one of"},
        {"unknown dimension kind", R"({"models":[{"name":"M","elements":[{"type":"dimension","kind":"arrow"}]}]})",
         "models[0].elements[0].kind: expected a number or one of"},
        {"laid-out type by number", R"({"models":[{"name":"M","elements":[{"type":3}]}]})",
         "models[0].elements[0].type: element type 3 is laid out by the host; give it by name (\"line\")"},
        {"type 128", R"({"models":[{"name":"M","elements":[{"type":128}]}]})", "models[0].elements[0].type: element type 128 is outside 1-127"},
        {"nesting too deep", [] {
             // The innermost element is a valid line, so the only fault in this input is its
             // depth.
             std::string s = R"({"type":"line","points":[[0,0],[1,1]]})";
             // Each pass wraps the current text in a cell's components. After 40 passes the line
             // sits under 40 cells, past the 32-level limit named in the expected message.
             for (int i = 0; i < 40; ++i) s = R"({"type":"cell","name":"C","components":[)" + s + "]}";
             return R"({"models":[{"name":"M","elements":[)" + s + "]}]}";
         }(),
         "nested deeper than 32 levels"},
    };
    // Each case gets its own TempDir, so a file left by one case cannot hide or cause a failure in
    // another.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        kltest::TempDir dir;
        std::string out = dir.file("out.kdgn"), err;
        kltest::writeFile(dir.file("in.json"), c.json);
        // Replacement is off and the target does not exist yet, so any failure comes from the
        // input itself.
        EXPECT_EQ(hostDgnJson_import(dir.file("in.json"), out, false, &err), HOST_ERROR);
        // Only a substring is required. Several expectations end early (for example "expected one
        // of") and leave the listed choices unchecked.
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        // rfind with start 0 is a starts-with test: every message must begin with the quoted input
        // path followed by ": ".
        EXPECT_EQ(err.rfind("'" + dir.file("in.json") + "': ", 0), 0u) << err;
        // The input is removed first, so the emptiness check sees only what the import wrote,
        // whether an output file or any temporary file.
        std::filesystem::remove(dir.file("in.json"));
        EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << "something was left behind";
    }
}

// A first import creates the target. A second import with replacement off must refuse, and an
// import of broken JSON with replacement on must leave the target's bytes as they were.
TEST(HostDgnJson, ExistingTargetIsKeptUnlessReplaced) {
    kltest::TempDir dir;
    std::string out = dir.file("plan.kdgn"), err;
    kltest::writeFile(dir.file("one.json"), R"({"models":[{"name":"One"}]})");
    kltest::writeFile(dir.file("bad.json"), R"({"models":[{"name":"Two","elements":[{"type":"nope"}]}]})");
    ASSERT_EQ(hostDgnJson_import(dir.file("one.json"), out, false, &err), HOST_SUCCESS) << err;
    // The raw bytes are kept so the last check compares the whole file, not just its dump.
    std::string before = kltest::readFile(out);
    // The message here is compared whole, and it names the target, not the input.
    EXPECT_EQ(hostDgnJson_import(dir.file("one.json"), out, false, &err), HOST_ERROR);
    EXPECT_EQ(err, "'" + out + "' already exists; nothing was written");
    // Replacement is allowed but the input fails on type "nope". The existing file must not be
    // touched before the input has been validated.
    EXPECT_EQ(hostDgnJson_import(dir.file("bad.json"), out, true, &err), HOST_ERROR);
    EXPECT_EQ(kltest::readFile(out), before);
}

TEST(HostDgnJson, CommandLineImportInfoAndDump) {
    kltest::TempDir dir;
    std::string file = dir.file("plan.kdgn");
    // runKestraline runs the command-line tool and gives back its exit status, stdout and stderr.
    auto r = kltest::runKestraline({"dgn", "import", kltest::dataPath("designs/every-type.json"), file});
    ASSERT_EQ(r.status, 0) << r.err;
    r = kltest::runKestraline({"dgn", "info", file});
    ASSERT_EQ(r.status, 0) << r.err;
    // info lists each model with its kind and dimension, then its element count, then per-type
    // counts as "number Name: count" in ascending type order.
    EXPECT_NE(r.out.find("Model 1 'Plan' (design, 2D)\n  Elements: 22\n    2 Cell: 1\n    3 Line: 1\n"), std::string::npos) << r.out;
    // 22 elements here plus 3 in 'Section' gives the 25 counted in the round-trip test.
    EXPECT_NE(r.out.find("Model 2 'Section' (sheet, 3D)\n  Elements: 3\n"), std::string::npos) << r.out;
    // The three tags are those on the first element, as seen in the form test above.
    EXPECT_NE(r.out.find("    37 Tag: 3\n"), std::string::npos);
    r = kltest::runKestraline({"dgn", "dump", file});
    ASSERT_EQ(r.status, 0) << r.err;
    json d = json::parse(r.out);
    EXPECT_EQ(d["models"].size(), 2u);
    // With --ids the dump adds "filePos" to each element.
    r = kltest::runKestraline({"dgn", "dump", "--ids", file});
    // Positions count from 1 and include tag elements. The first element is at 1 and its three
    // tags are at 2 to 4, so the second element listed is at 5.
    EXPECT_EQ(json::parse(r.out)["models"][0]["elements"][1]["filePos"], 5);  // three tags follow the first element

    // The file has a design-file extension but holds plain text, so detection must go by content.
    kltest::writeFile(dir.file("text.kdgn"), "plain text");
    r = kltest::runKestraline({"dgn", "info", dir.file("text.kdgn")});
    EXPECT_NE(r.status, 0);
    // The failure goes to stderr with the program-name prefix, and stdout stays empty.
    EXPECT_EQ(r.err, "kestraline: '" + dir.file("text.kdgn") + "' is not a design file\n");
    EXPECT_EQ(r.out, "");
}

TEST(HostDgnJson, ExampleDrawingsImportAndSurviveARoundTrip) {
    kltest::TempDir dir;
    std::string err;
    // All three examples are imported into the same directory, so the reference named
    // 'border-a1.kdgn' in the road plan sits beside it.
    for (const char* name : {"cells", "border-a1", "road-plan"}) {
        // KL_SOURCE_DIR is a macro not defined in this file. It is used as the root of the source
        // tree.
        std::string src = std::string(KL_SOURCE_DIR) + "/examples/designs/" + name + ".json";
        ASSERT_EQ(hostDgnJson_import(src, dir.file(std::string(name) + ".kdgn"), false, &err), HOST_SUCCESS) << err;
    }
    auto r = kltest::runKestraline({"dgn", "info", dir.file("road-plan.kdgn")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("    2 Cell: 8\n"), std::string::npos) << r.out;
    // info reports the reference attachment with its slot, logical name, file, model, scale and
    // nest depth.
    EXPECT_NE(r.out.find("slot 1 'BORDER' border-a1.kdgn, model 'A1 Border', scale 0.5, nest depth 1\n"), std::string::npos) << r.out;
    json first = dumpOf(dir.file("road-plan.kdgn"));
    // dump() without an indent writes compact JSON, the other form of input beside the indented
    // one used earlier.
    kltest::writeFile(dir.file("again.json"), first.dump());
    ASSERT_EQ(hostDgnJson_import(dir.file("again.json"), dir.file("again.kdgn"), false, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(dumpOf(dir.file("again.kdgn")), first);
    // The bytes are compared with ids masked, because the two imports assign their own ids.
    EXPECT_EQ(elementsWithoutIds(dir.file("again.kdgn")), elementsWithoutIds(dir.file("road-plan.kdgn")));
}

TEST(HostDgnJson, TheReadmeExampleImports) {
    kltest::TempDir dir;
    std::string err;
    // cells.kdgn is created in the same directory before the README's example is imported.
    ASSERT_EQ(hostDgnJson_import(std::string(KL_SOURCE_DIR) + "/examples/designs/cells.json", dir.file("cells.kdgn"), false, &err),
              HOST_SUCCESS)
        << err;
    std::string readme = kltest::readFile(std::string(KL_SOURCE_DIR) + "/README.md");
    // The search for the JSON block starts at this heading, so an earlier json block in the README
    // is not taken.
    size_t section = readme.find("## Design files as JSON");
    ASSERT_NE(section, std::string::npos);
    size_t start = readme.find("```json\n", section);
    ASSERT_NE(start, std::string::npos);
    // 8 is the length of the opening fence "```json\n", so the extracted text starts at the JSON
    // itself.
    start += 8;
    size_t end = readme.find("```", start);
    kltest::writeFile(dir.file("readme.json"), readme.substr(start, end - start));
    ASSERT_EQ(hostDgnJson_import(dir.file("readme.json"), dir.file("readme.kdgn"), false, &err), HOST_SUCCESS) << err;
    json d = dumpOf(dir.file("readme.kdgn"));
    // The README example is expected to give exactly 8 elements in its first model.
    EXPECT_EQ(d["models"][0]["elements"].size(), 8u);
}

TEST(HostDgnJson, DumpOfADamagedFileNamesTheElementAndKeepsTheRest) {
    kltest::TempDir dir;
    std::string file = dir.file("plan.kdgn"), err;
    // Three two-point lines give elements at file positions 1, 2 and 3.
    kltest::writeFile(dir.file("p.json"), R"({"models":[{"name":"Plan","elements":[
        {"type":"line","points":[[0,0],[1,1]]},{"type":"line","points":[[2,2],[3,3]]},{"type":"line","points":[[4,4],[5,5]]}]}]})");
    ASSERT_EQ(hostDgnJson_import(dir.file("p.json"), file, false, &err), HOST_SUCCESS) << err;
    sqlite3* db = nullptr;
    // The design file is opened as an SQLite database so a single element's bytes can be changed
    // behind the library.
    sqlite3_open(file.c_str(), &db);
    // The second element's attribute offset now points past its end.
    sqlite3_exec(db, "UPDATE elements SET data = substr(data, 1, 8) || x'ffff0000' || substr(data, 13) WHERE (key & 4294967295) = 2",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto r = kltest::runKestraline({"dgn", "dump", file});
    // Status 1 marks the damage, yet stdout must still hold valid JSON.
    EXPECT_EQ(r.status, 1);
    // The message names the file, the model, the file position, the bad offset and the element's
    // size of 68 words.
    EXPECT_EQ(r.err, "kestraline: '" + file + "', model 'Plan', file position 2: Line attribute offset of 65535 words (at byte 8) is "
                     "outside the element of 68 words\n");
    json d = json::parse(r.out);
    // Only the damaged element is left out; the other two lines are still dumped.
    EXPECT_EQ(d["models"][0]["elements"].size(), 2u);
}

TEST(HostDgnJson, EveryElementPropertyImportsDumpsAndImportsAgain) {
    kltest::TempDir dir;
    std::string a = dir.file("a.kdgn"), b = dir.file("b.kdgn"), err;
    // The properties fixture covers display properties, fills, patterns, text, frames, dimension
    // kinds and raw element types.
    ASSERT_EQ(hostDgnJson_import(kltest::dataPath("designs/properties.json"), a, false, &err), HOST_SUCCESS) << err;
    json first = dumpOf(a);
    kltest::writeFile(dir.file("a.json"), first.dump(2));
    ASSERT_EQ(hostDgnJson_import(dir.file("a.json"), b, false, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(dumpOf(b), first);
    EXPECT_EQ(elementsWithoutIds(a), elementsWithoutIds(b));
    // The indexes below follow the order of the elements in the properties fixture.
    const json& e = first["models"][0]["elements"];
    EXPECT_EQ(e[1]["viewIndependent"], true);
    // An RGB element colour is written as an array, as level colours are.
    EXPECT_EQ(e[2]["colour"], json::array({255, 0, 0}));
    EXPECT_EQ(e[2]["fill"], "opaque");
    EXPECT_EQ(e[2]["fillColour"], json::array({0, 128, 255}));
    // A fill colour can also be given by level, and it is then written as the string "ByLevel".
    EXPECT_EQ(e[3]["fillColour"], "ByLevel");
    // The pattern is compared as text, so its keys must be in sorted order and its numbers written
    // with a fractional part.
    EXPECT_EQ(e[4]["pattern"].dump(), R"({"angle":45.0,"kind":"hatch","spacing":250.0})");
    EXPECT_EQ(e[6]["pattern"]["cell"], "TREE");
    EXPECT_EQ(e[7]["lineStyleScale"], 2.5);
    // Non-ASCII UTF-8 text must come back unchanged through import and dump.
    EXPECT_EQ(e[8]["text"], "Pond — Étang");
    EXPECT_EQ(e[9]["frame"], "box");
    EXPECT_EQ(e[11]["kind"], "note");
    EXPECT_EQ(e[12]["kind"], "leader");
    // A dimension kind with no name is written as its number.
    EXPECT_EQ(e[13]["kind"], 40);
    // A type not laid out by the host is written by number. By contrast, giving type 3 by number
    // is an error in the case list above.
    EXPECT_EQ(e[14]["type"], 5);
    EXPECT_EQ(e[15]["graphic"], false);
    EXPECT_EQ(first["levels"][0]["colour"], json::array({10, 20, 30}));

    // info also counts properties, not only element types. The expected lines check that fills,
    // patterns, frames and dimension kinds each reach the summary.
    auto r = kltest::runKestraline({"dgn", "info", a});
    ASSERT_EQ(r.status, 0) << r.err;
    // The counts must match the fixture exactly: two opaque fills and four view-independent
    // elements.
    for (const char* line : {"    5 Element Type 5: 1\n", "    110 Element Type 110: 1\n", "    fill opaque: 2\n", "    fill outline: 1\n",
                             "    pattern cell: 1\n", "    pattern crossHatch: 1\n", "    custom line-style scale: 1\n",
                             "    view independent: 4\n", "    text frame box: 1\n", "    dimension kind note: 1\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

// Hostile design files: each gets its message and a non-zero status from the commands that
// meet the damage, the JSON written stays valid, and the file is not changed.
TEST(HostDgnJson, DamagedAndHostileFilesAreReportedAndLeftAlone) {
    kltest::TempDir dir;
    std::string good = dir.file("good.kdgn"), err;
    // The good file has one level L and two elements: a text reading "Road" at position 1 and a
    // line at position 2.
    kltest::writeFile(dir.file("g.json"), R"({"levels":[{"name":"L"}],"models":[{"name":"Plan","elements":[
        {"type":"text","level":"L","text":"Road","width":1},{"type":"line","level":"L","points":[[0,0],[1,1]]}]}]})");
    ASSERT_EQ(hostDgnJson_import(dir.file("g.json"), good, false, &err), HOST_SUCCESS) << err;
    // check on an undamaged file exits 0 with an empty stdout, and its verdict goes to stderr.
    auto r = kltest::runKestraline({"dgn", "check", good});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kestraline: '" + good + "': no damage found\n");

    struct Case {
        const char* what;
        const char* sql;
        // Commands not listed in this field must exit 0 on the damaged file.
        std::vector<std::string> command;  // the commands that must fail ("dump", "info", "check")
        const char* expect;                // in the check report
    } cases[] = {
        {"invalid UTF-8 in a text",
         "UPDATE elements SET data = substr(data, 1, instr(data, CAST('Road' AS BLOB)) + 1) || x'ff' || "
         "substr(data, instr(data, CAST('Road' AS BLOB)) + 3) WHERE instr(data, CAST('Road' AS BLOB)) > 0",
         {"dump", "check"},
         "model 'Plan', file position 1: the Text's text string is not valid UTF-8"},
        {"invalid UTF-8 in a level name", "UPDATE levels SET name = CAST(x'4cff' AS TEXT)", {"dump", "info", "check"},
         "level 1 has a name that is not valid UTF-8"},
        {"random element bytes", "UPDATE elements SET data = randomblob(length(data))", {"dump", "info", "check"},
         "model 'Plan', file position 1: "},
        {"a dropped level table", "DROP TABLE levels", {"dump", "info", "check"}, "table levels cannot be read: no such table: levels"},
        {"a colour that is none", "UPDATE levels SET colour = 1000", {"dump", "info", "check"},
         "level 1 'L' has colour 1000, which is not a colour"},
        // Stored values the readers would skip or refuse: dump says so rather than leave them out.
        {"a deleted flag of 2", "UPDATE elements SET deleted = 2 WHERE key & 4294967295 = 2", {"dump", "check"},
         "model 'Plan', file position 2: the element's deleted flag is 2, neither 0 nor 1"},
        {"a reference with scale 0 and a clip that is no polygon",
         "INSERT INTO reference_attachments(model, slot, file, scale, clip) VALUES ((SELECT min(id) FROM models), 1, 'o.kdgn', 0, 'x')",
         {"dump", "info", "check"}, "reference attachment 1 ('o.kdgn') has scale 0, which is not positive"},
        {"elements on a level the level table lacks", "DELETE FROM levels", {"check"},
         "model 'Plan', file position 2: the element is on level 1, which is not in the level table"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.file("bad.kdgn");
        // Each case starts from a fresh copy of the good file. overwrite_existing lets it replace
        // the previous case's damage.
        std::filesystem::copy_file(good, path, std::filesystem::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // Take the UTF-8 case as an example. instr gives the 1-based position p of 'R'. The first
        // substr keeps p+1 bytes, ending at 'o', and the second resumes at p+3, at 'd'. The 'a' of
        // "Road" is thus replaced by byte ff.
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        // The snapshot is taken after the damage, so the final check shows that none of the three
        // commands rewrites or repairs the file.
        std::string before = kltest::readFile(path);
        // All three commands run on every case, so a command that is not listed is checked to
        // succeed as well.
        for (const char* command : {"dump", "info", "check"}) {
            SCOPED_TRACE(command);
            r = kltest::runKestraline({"dgn", command, path});
            bool mustFail = std::find(c.command.begin(), c.command.end(), command) != c.command.end();
            EXPECT_EQ(r.status, mustFail ? 1 : 0) << r.err;
            if (std::string(command) == "dump") {
                // The dump's stdout must parse even when the command fails, so partial output
                // stays valid JSON.
                EXPECT_NO_THROW({ json parsed = json::parse(r.out); }) << r.out;
            }
            if (std::string(command) == "check") {
                // The check report goes to stdout and names the damaged file in quotes along with
                // the expected finding.
                EXPECT_NE(r.out.find("'" + path + "'"), std::string::npos) << r.out;
                EXPECT_NE(r.out.find(c.expect), std::string::npos) << r.out;
            }
            // No stderr may contain "terminate", which would show the process ended through an
            // uncaught C++ exception rather than a reported error.
            EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
        }
        // After the commands have run, the file must be byte for byte as it was after the damage.
        EXPECT_EQ(kltest::readFile(path), before);
    }
}
