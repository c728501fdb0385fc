// Feature tables as JSON and the table tool: a description reads into the tree it describes; a
// rich table dumped and built again gives the same dictionary bytes; every wrong field is
// refused naming its JSON path; building never leaves a partial file nor replaces one without
// being asked; the info lines and the CSV export; and the four commands of the executable.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/featuretables/featureFlags.h"
#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/file/fileCSV.h"
#include "app/featuretables/file/fileTableJson.h"
#include "dictTestTable.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// A small table with one of each node kind.
const char* const kSmall = R"({
  "name": "Small",
  "description": "Small table",
  "created": "2026-01-01 10:00:00 by ann.",
  "modified": "2026-01-02 11:00:00 by bob.",
  "company": "Test Office",
  "version": "2.5",
  "tricad": true,
  "features": [
    {"group": "Lines", "description": "Linework", "flags": ["folderOpen", "dropdown"], "features": [
      {"feature": "Edge", "description": "Road edge", "type": 4,
       "keyin": ["lv=ROAD-EDGE", "co=3", "wt=2", "Kestraline Criteria levelRange ROAD-*",
                 "Kestraline Criteria rangeToggles 0:1", "place smartline"]},
      {"separator": true},
      {"feature": "Old Edge", "flags": ["hiddenByUser"], "type": "Linear", "keyin": "lv=OLD;\nco=4;\n"}
    ]},
    {"feature": "Manhole", "type": 2, "keyin": ["ac=MANHOLE", "as=1.5"]},
    {"group": "Empty"}
  ]
})";

// Owns a table read by a test. The destructor frees the feature tree that readText leaves in
// info.features, so a test that stops midway still releases it. company is kept separately because
// readText returns it through its own argument.
struct Table {
    FEATURETABLE_INFO info{};
    std::string company;
    ~Table() {
        if (info.features) featureTable_destroyList(&info.features);
    }
};

// Joins the names of f and its later siblings with commas, writing '-' for a separator, so a whole
// level of the tree compares as one string.
std::string names(const PQLIB_SYMBOLOGYFEATURE* f) {
    std::string out;
    for (; f; f = f->next) out += std::string(out.empty() ? "" : ",") + (f->symbology.featureType == FEATURE_TYPE_SEPARATOR ? "-" : f->symbology.name);
    return out;
}

// Reads text that must be refused and returns the message. It also checks that a refused read
// leaves no feature tree behind. The label 't.json' passed here is what every expected message in
// RefusesWrongDescriptionsNamingThePath starts with.
std::string readError(const std::string& text) {
    Table t;
    std::string error;
    EXPECT_EQ(fileTableJson_readText(text, "'t.json'", &t.info, &t.company, &error), PQLIB_ERROR) << text;
    EXPECT_EQ(t.info.features, nullptr);
    return error;
}

// Directory order is not fixed, so callers only test for an empty listing or for a substring's
// absence, never for an exact order.
std::string listFolder(const fs::path& dir) {
    std::string out;
    for (const auto& e : fs::directory_iterator(dir)) out += e.path().filename().string() + ";";
    return out;
}

}  // namespace

// kSmall is read into a table: the header fields, the tree shape, and what each keyin entry sets.
TEST(FileTableJson, ReadsTheTreeHeaderAndCriteria) {
    Table t;
    std::string error;
    ASSERT_EQ(fileTableJson_readText(kSmall, "'small.json'", &t.info, &t.company, &error), PQLIB_SUCCESS) << error;
    EXPECT_STREQ(t.info.tableName, "Small");
    EXPECT_STREQ(t.info.description, "Small table");
    EXPECT_STREQ(t.info.created, "2026-01-01 10:00:00 by ann.");
    EXPECT_STREQ(t.info.modified, "2026-01-02 11:00:00 by bob.");
    // The version text '2.5' is kept as written and also split into major 2 and minor 5.
    EXPECT_STREQ(t.info.dictVersion, "2.5");
    EXPECT_EQ(t.info.dictMajor, 2);
    EXPECT_EQ(t.info.dictMinor, 5);
    // tricad true is stored as the text TRICAD=True.
    EXPECT_STREQ(t.info.tricadText, "TRICAD=True");
    EXPECT_EQ(t.company, "Test Office");
    // recordCount 6 counts every node below the root: Lines, Edge, the separator, Old Edge,
    // Manhole and Empty.
    EXPECT_EQ(t.info.recordCount, 6u);

    PQLIB_SYMBOLOGYFEATURE* root = t.info.features;
    ASSERT_NE(root, nullptr);
    // The root feature is named after the table and holds the top-level nodes as its children.
    EXPECT_STREQ(root->symbology.name, "Small");
    EXPECT_EQ(names(root->firstChild), "Lines,Manhole,Empty");
    PQLIB_SYMBOLOGYFEATURE* lines = root->firstChild;
    // A group node gets FEATURE_FLAG_GROUP from its kind, plus the flags its list names.
    EXPECT_EQ(lines->flags, FEATURE_FLAG_GROUP | FEATURE_FLAG_FOLDEROPEN | FEATURE_FLAG_DROPDOWN);
    EXPECT_STREQ(lines->symbology.description, "Linework");
    EXPECT_EQ(names(lines->firstChild), "Edge,-,Old Edge");

    PQLIB_SYMBOLOGYFEATURE* edge = lines->firstChild;
    EXPECT_EQ(edge->parent, lines);
    EXPECT_EQ(edge->flags, 0u);
    const PQLIB_SYMBOLOGYDIALOG& e = edge->symbology;
    // Type 4 is an element type number: it sets elementType 4, marks 4 in the match mask, and
    // makes the feature Linear.
    EXPECT_EQ(e.featureType, FEATURE_TYPE_LINEAR);
    EXPECT_EQ(e.sample.elementType, 4);
    EXPECT_EQ(e.match.elementTypeMask[4], 1);
    // Each keyin entry sets its criterion: lv= sets the level and its match switch, the Criteria
    // lines set the level range and its toggle, and 'place smartline' sets the place command.
    EXPECT_STREQ(e.sample.levelName, "ROAD-EDGE");
    EXPECT_EQ(e.match.matchLevel, 1);
    EXPECT_EQ(e.sample.colour, 3u);
    EXPECT_EQ(e.sample.weight, 2u);
    EXPECT_STREQ(e.levelRange, "ROAD-*");
    EXPECT_EQ(e.match.rangeToggles[FEATURE_RANGE_LEVEL], 1);
    EXPECT_STREQ(e.placeCommand, "smartline");
    // The stored keyin text is the one the criteria give, the administrator's keyins first.
    std::string rebuilt;
    ASSERT_EQ(featureKeyin_buildKeyin(&e, rebuilt), PQLIB_SUCCESS);
    EXPECT_EQ(rebuilt, e.keyin);

    PQLIB_SYMBOLOGYFEATURE* sep = edge->next;
    EXPECT_TRUE(featureFlags_isSeparator(sep));
    PQLIB_SYMBOLOGYFEATURE* old = sep->next;
    // Old Edge's keyin is given as one text with ';' and line breaks rather than an array, and its
    // level reads just the same.
    EXPECT_EQ(old->flags, FEATURE_FLAG_HIDDENBYUSER);
    EXPECT_STREQ(old->symbology.sample.levelName, "OLD");

    PQLIB_SYMBOLOGYFEATURE* manhole = lines->next;
    // Type 2 makes Manhole a Cell feature; ac= sets the cell name and as=1.5 the X scale.
    EXPECT_EQ(manhole->symbology.featureType, FEATURE_TYPE_CELL);
    EXPECT_STREQ(manhole->symbology.sample.cellName, "MANHOLE");
    EXPECT_EQ(manhole->symbology.sample.scaleX, 1.5);
    PQLIB_SYMBOLOGYFEATURE* empty = manhole->next;
    // A group with no features list is still a group, with no children.
    EXPECT_TRUE(feature_isGroup(empty));
    EXPECT_EQ(empty->firstChild, nullptr);
    // Pre-order numbering over the table.
    EXPECT_EQ(lines->id, 1u);
    EXPECT_EQ(old->id, 4u);
    EXPECT_EQ(old->parentId, 1u);
    EXPECT_EQ(empty->id, 6u);
}

// A rich table saved with a company name is dumped to JSON and built again. The rebuilt dictionary
// must match byte for byte, the JSON must read back into the same forest, and the rebuilt file
// must dump to the same JSON.
TEST(FileTableJson, DumpThenBuildGivesTheSameFileAndForest) {
    kltest::TempDir dir;
    PQLIB_SYMBOLOGYFEATURE* rich = dicttest::buildRichTable("Roads");
    FEATURETABLE_INFO info = dicttest::infoFor(rich);
    std::string first = dir.file("Roads.dict");
    ASSERT_EQ(fDict_saveDictionary(&info, first, "Acme Surveys", FDICT_FORMAT_VERSION), PQLIB_SUCCESS);

    std::string json, error;
    ASSERT_EQ(fileTableJson_dump(first, json, &error), PQLIB_SUCCESS) << error;
    // A separate folder is needed because build requires the file's base name to equal the table's
    // name, so the second file must also be called Roads.dict.
    fs::create_directory(dir.path / "again");
    std::string source = dir.file("again/Roads.json"), second = dir.file("again/Roads.dict");
    kltest::writeFile(source, json);
    ASSERT_EQ(fileTableJson_build(source, second, false, &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(kltest::readFile(second), kltest::readFile(first));

    // The description read back is the table that was stored, criterion by criterion.
    Table t;
    ASSERT_EQ(fileTableJson_readText(json, "dump", &t.info, &t.company, &error), PQLIB_SUCCESS) << error;
    dicttest::expectSameForest(rich->firstChild, t.info.features->firstChild);
    EXPECT_EQ(t.company, "Acme Surveys");
    // And dumping the rebuilt file gives the same text.
    std::string json2;
    ASSERT_EQ(fileTableJson_dump(second, json2, &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(json2, json);
    featureTable_destroyList(&rich);
}

// Each case is read under the label 't.json' and must fail with a message containing its fragment,
// which names the JSON path of the wrong value, down to forms such as
// features[0].features[0].colour.
TEST(FileTableJson, RefusesWrongDescriptionsNamingThePath) {
    // head opens a table named T whose features array each case completes. Some refusals are about
    // meaning rather than form: a group flag must be written as a group node, named flag bits such
    // as 512 must be given by name, and a Cell feature whose keyins leave element type 0 is
    // refused.
    const std::string head = R"({"name": "T", "features": [)";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"{", "'t.json': not valid JSON"},
        {"[]", "'t.json': the document: expected an object"},
        {R"({"features": []})", "'t.json': name: missing"},
        {R"({"name": "T"})", "'t.json': features: missing"},
        {R"({"name": "T", "features": [], "colour": 3})", "'t.json': colour: unknown field"},
        {head + R"({"feature": "F", "type": 3, "type": 4}]})", "'t.json': features[0].type: given twice"},
        {R"({"name": "a/b", "features": []})", "'t.json': name: 'a/b' cannot name a table"},
        {R"({"name": "T", "version": "1.x", "features": []})", "'t.json': version: expected a dictionary version"},
        {R"({"name": "T", "tricad": "yes", "features": []})", "'t.json': tricad: expected true or false"},
        {R"({"name": "T", "description": "two\nlines", "features": []})", "description: a line break cannot be stored here"},
        {R"({"name": "T", "description": "nul\u0000", "features": []})", "description: a NUL character cannot be stored here"},
        {R"({"name": "T", "created": ")" + std::string(128, 'x') + R"(", "features": []})", "created: too long: 128 bytes, at most 127"},
        {R"({"name": "T", "features": {}})", "features: expected an array"},
        {head + R"(3]})", "features[0]: expected a group, a separator or a feature"},
        {head + R"({"group": "G", "feature": "F"}]})", "features[0]: expected exactly one of"},
        {head + R"({"description": "no kind"}]})", "features[0]: expected exactly one of"},
        {head + R"({"group": ""}]})", "features[0].group: a group needs a name"},
        {head + R"({"group": "G", "features": [{"feature": "F", "type": 3, "colour": 1}]}]})", "features[0].features[0].colour: unknown field"},
        {head + R"({"group": "G", "keyin": "lv=A"}]})", "features[0].keyin: unknown field"},
        {head + R"({"separator": false}]})", "features[0].separator: expected true"},
        {head + R"({"separator": true, "description": "x"}]})", "features[0].description: unknown field"},
        {head + R"({"feature": "F", "type": 3, "flags": "hiddenInDraft"}]})", "features[0].flags: expected an array of flag names"},
        {head + R"({"feature": "F", "type": 3, "flags": ["hidden"]}]})", "features[0].flags[0]: unknown flag 'hidden'"},
        {head + R"({"feature": "F", "type": 3, "flags": ["group"]}]})", "features[0].flags[0]: a group is written as a group node"},
        {head + R"({"feature": "F", "type": 3, "flags": ["flagged"]}]})", "features[0].flags[0]: flagged features are left out"},
        {head + R"({"feature": "F", "type": 3, "flags": [512]}]})", "features[0].flags[0]: flag bits that have names are given by their names"},
        {head + R"({"feature": "F", "keyin": []}]})", "features[0].type: missing"},
        {head + R"({"feature": "F", "type": "Curve"}]})", "features[0].type: unknown feature type 'Curve'"},
        {head + R"({"feature": "F", "type": 112}]})", "features[0].type: expected an element type from 0 to 111"},
        {head + R"({"feature": "F", "type": true}]})", "features[0].type: expected a feature type name or an element type number"},
        {head + R"({"feature": "", "type": 3}]})", "features[0].feature: a feature needs a name"},
        {head + R"({"feature": ")" + std::string(255, 'n') + R"(", "type": 3}]})", "features[0].feature: too long: 255 bytes, at most 254"},
        {head + R"({"feature": "F", "type": 3, "keyin": 7}]})", "features[0].keyin: expected the keyin text or an array of keyins"},
        {head + R"({"feature": "F", "type": 3, "keyin": ["lv=A", 1]}]})", "features[0].keyin[1]: expected a keyin"},
        {head + R"({"feature": "F", "type": 3, "keyin": ["lv=A;co=3"]}]})", "features[0].keyin[0]: one keyin per entry"},
        {head + R"({"feature": "F", "type": 3, "keyin": "lv=A\u0000co=3"}]})", "features[0].keyin: a keyin text cannot hold a NUL character"},
        {head + R"({"feature": "F", "type": 3, "keyin": ")" + std::string(FEATURE_KEYIN_SIZE, 'k') + R"("}]})",
         "features[0].keyin: the keyin text of feature 'F' is too long"},
        {head + R"({"feature": "Bad", "type": 3, "keyin": ["Kestraline Criteria noSuchThing 1"]}]})",
         "features[0].keyin: the keyin text of feature 'Bad' does not read"},
        {head + R"({"feature": "Bad", "type": 3, "keyin": ["wt=heavy"]}]})", "features[0].keyin: the keyin text of feature 'Bad' does not read"},
        {head + R"({"feature": "F", "type": "Text", "keyin": ["Kestraline Criteria featureType 1"]}]})",
         "features[0].keyin: the keyin text makes feature 'F' a Linear feature, but its type is Text"},
        {head + R"({"feature": "C", "type": "Cell", "keyin": ["ac=MANHOLE"]}]})",
         "features[0].type: feature 'C' is a Cell feature, but its element type 0 is not a cell"},
    };
    // The size cases sit one past each limit: created is 128 bytes against 127, a feature name 255
    // against 254, and a keyin text of FEATURE_KEYIN_SIZE bytes is already too long. Element types
    // run from 0 to 111, so 112 is refused.
    for (const auto& c : cases) {
        std::string error = readError(c.text);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  gave: " << error;
    }
}

// build writes a dictionary only when the description reads, the base name matches the table name,
// and the target is absent or replace is true. Every refusal leaves existing files as they were
// and no temporary file behind.
TEST(FileTableJson, BuildWritesWholeFilesOnlyAndReplacesOnlyWhenAsked) {
    kltest::TempDir dir;
    std::string source = dir.file("Small.json"), out = dir.file("Small.dict");
    kltest::writeFile(source, kSmall);
    std::string error;
    ASSERT_EQ(fileTableJson_build(source, out, false, &error), PQLIB_SUCCESS) << error;
    std::string built = kltest::readFile(out);
    // A built dictionary is recognised by the fixed header text it opens with.
    EXPECT_EQ(built.rfind("Kestraline V4 ", 0), 0u);

    // An existing file needs replace.
    kltest::writeFile(out, "keep me");
    // With replace false, an existing target is refused and left untouched; with replace true it
    // is rewritten to the built bytes.
    EXPECT_EQ(fileTableJson_build(source, out, false, &error), PQLIB_ERROR);
    EXPECT_EQ(error, "'" + out + "' already exists; nothing was written");
    EXPECT_EQ(kltest::readFile(out), "keep me");
    ASSERT_EQ(fileTableJson_build(source, out, true, &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(kltest::readFile(out), built);

    // A description that does not read leaves the existing file, even with replace, and no other.
    std::string bad = dir.file("bad.json");
    kltest::writeFile(bad, R"({"name": "Small", "features": [{"feature": "F", "type": 3, "keyin": "wt=heavy"}]})");
    // A keyin that does not read fails before anything is written, so the existing file survives
    // even with replace true, and the empty folder receives no file.
    EXPECT_EQ(fileTableJson_build(bad, out, true, &error), PQLIB_ERROR);
    EXPECT_EQ(kltest::readFile(out), built);
    std::string fresh = dir.file("fresh/Small.dict");
    fs::create_directory(dir.path / "fresh");
    EXPECT_EQ(fileTableJson_build(bad, fresh, false, &error), PQLIB_ERROR);
    EXPECT_EQ(listFolder(dir.path / "fresh"), "");

    // The file's base name is the table's name.
    EXPECT_EQ(fileTableJson_build(source, dir.file("Other.dict"), false, &error), PQLIB_ERROR);
    EXPECT_EQ(error, "'" + dir.file("Other.dict") + "' would hold a table named 'Other', but the description names it 'Small'; nothing was written");
    EXPECT_FALSE(fs::exists(dir.file("Other.dict")));
    // A folder that cannot be written to.
    EXPECT_EQ(fileTableJson_build(source, dir.file("missing/Small.dict"), false, &error), PQLIB_ERROR);
    EXPECT_EQ(error, "cannot write '" + dir.file("missing/Small.dict") + "'");
    EXPECT_EQ(fileTableJson_build(dir.file("none.json"), out, true, &error), PQLIB_ERROR);
    // A missing source gives the system's error text after the path.
    EXPECT_EQ(error, "cannot read '" + dir.file("none.json") + "': No such file or directory");
    // A folder, a device or a pipe in its place is refused at once, saying what it is.
    EXPECT_EQ(fileTableJson_build(dir.path.string(), out, true, &error), PQLIB_ERROR);
    EXPECT_EQ(error, "cannot read '" + dir.path.string() + "': is a folder, not a file");
    EXPECT_EQ(fileTableJson_build("/dev/zero", out, true, &error), PQLIB_ERROR);
    EXPECT_EQ(error, "cannot read '/dev/zero': is not a regular file");
    // No '.tmp' file remains in the folder after any of the failures above.
    EXPECT_EQ(listFolder(dir.path).find(".tmp"), std::string::npos) << listFolder(dir.path);
}

// Builds kSmall and checks the info text: the header lines first, then the counts.
TEST(FileTableJson, InfoListsTheHeaderAndCounts) {
    kltest::TempDir dir;
    kltest::writeFile(dir.file("Small.json"), kSmall);
    std::string error, out;
    ASSERT_EQ(fileTableJson_build(dir.file("Small.json"), dir.file("Small.dict"), false, &error), PQLIB_SUCCESS) << error;
    ASSERT_EQ(fileTableJson_info(dir.file("Small.dict"), out, &error), PQLIB_SUCCESS) << error;
    // Records 6 = Groups 2 (Lines, Empty) + Separators 1 + Features 3 (Edge, Old Edge, Manhole);
    // Hidden 1 is Old Edge with hiddenByUser. kSmall gives no code page or decimal separator, and
    // they show as C and '.'.
    EXPECT_EQ(out,
              "Table: Small\n"
              "Description: Small table\n"
              "Created: 2026-01-01 10:00:00 by ann.\n"
              "Modified: 2026-01-02 11:00:00 by bob.\n"
              "Company: Test Office\n"
              "Dictionary version: 2.5\n"
              "TRICAD: TRICAD=True\n"
              "Code page: C\n"
              "Decimal separator: .\n"
              "Records: 6\n"
              "Groups: 2\n"
              "Separators: 1\n"
              "Features: 3\n"
              "Hidden: 1\n");

    // Files that are not tables.
    kltest::writeFile(dir.file("junk.dict"), "not a table\n");
    EXPECT_EQ(fileTableJson_info(dir.file("junk.dict"), out, &error), PQLIB_ERROR);
    EXPECT_EQ(error, "'" + dir.file("junk.dict") + "' is not a dictionary file that can be read");
    EXPECT_EQ(fileTableJson_dump(dir.file("none.dict"), out, &error), PQLIB_ERROR);
    EXPECT_EQ(error, "cannot read '" + dir.file("none.dict") + "': No such file or directory");
    // A table whose rows were changed after it was written.
    std::string bytes = kltest::readFile(dir.file("Small.dict"));
    size_t at = bytes.find("ROAD-EDGE");
    ASSERT_NE(at, std::string::npos);
    // Changing one letter of the stored level text is enough for dump to refuse the file. Only the
    // message's opening is checked; the reason after it is left open.
    bytes[at] = 'T';
    kltest::writeFile(dir.file("Small.dict"), bytes);
    EXPECT_EQ(fileTableJson_dump(dir.file("Small.dict"), out, &error), PQLIB_ERROR);
    EXPECT_EQ(error.rfind("'" + dir.file("Small.dict") + "' cannot be loaded: ", 0), 0u) << error;
}

// Exports the built table as CSV with the default settings, then with the columns loaded from a
// settings file, and checks the refusals.
TEST(FileTableJson, ExportsTheWholeTableAsCsv) {
    kltest::TempDir dir;
    kltest::writeFile(dir.file("Small.json"), kSmall);
    std::string error;
    std::string dict = dir.file("Small.dict");
    ASSERT_EQ(fileTableJson_build(dir.file("Small.json"), dict, false, &error), PQLIB_SUCCESS) << error;

    std::string csv = dir.file("Small.csv");
    ASSERT_EQ(fileTableJson_exportCsv(dict, csv, fileTableJson_defaultExportSettings(), &error), PQLIB_SUCCESS) << error;
    std::string text = kltest::readFile(csv);
    // Rows end in CR LF, and every cell, the last included, is followed by the separator, so the
    // header line ends with ','.
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "List Hierarchy,Feature Name,Description,Feature Type,Element Type,Level,Colour,Weight,Line Style,"
              "Feature Flags,Key-in,");
    EXPECT_NE(text.find("\r\n1-0,Lines,Linework,"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n2-1,Edge,Road edge,Linear,Line String,ROAD-EDGE [ROAD-*],3,2,"), std::string::npos) << text;

    // The columns and separator of a settings file.
    FILECSV_SETTINGS s;
    s.separator = FILECSV_SEP_SEMICOLON;
    s.numColumns = 2;
    s.fieldTypes[0] = FILECSV_FIELD_NAME;
    s.fieldTypes[1] = FILECSV_FIELD_LEVEL;
    // fileCSV_saveSettingsFile writes import settings, and loadExportSettings takes the separator
    // and columns from them.
    ASSERT_EQ(fileCSV_saveSettingsFile(s, dir.file("settings.xml"), &error), PQLIB_SUCCESS) << error;
    FILECSV_EXPORTSETTINGS settings;
    ASSERT_EQ(fileTableJson_loadExportSettings(dir.file("settings.xml"), settings, &error), PQLIB_SUCCESS) << error;
    ASSERT_EQ(fileTableJson_exportCsv(dict, csv, settings, &error), PQLIB_SUCCESS) << error;
    // Every record becomes a row. The groups and Manhole have no level, so their level cells are
    // empty, and the separator row is empty in both cells.
    EXPECT_EQ(kltest::readFile(csv),
              "Feature Name;Level;\r\nLines;;\r\nEdge;ROAD-EDGE [ROAD-*];\r\n;;\r\nOld Edge;OLD;\r\n"
              "Manhole;;\r\nEmpty;;\r\n");

    // Settings without columns, and exports that would overwrite the table, are refused.
    s.numColumns = 0;
    ASSERT_EQ(fileCSV_saveSettingsFile(s, dir.file("none.xml"), &error), PQLIB_SUCCESS) << error;
    // A settings file with numColumns 0 is refused, and so is one that does not exist; for the
    // latter the message is only checked to be non-empty.
    EXPECT_EQ(fileTableJson_loadExportSettings(dir.file("none.xml"), settings, &error), PQLIB_ERROR);
    EXPECT_EQ(error, dir.file("none.xml") + ": the settings assign no columns");
    EXPECT_EQ(fileTableJson_loadExportSettings(dir.file("missing.xml"), settings, &error), PQLIB_ERROR);
    EXPECT_FALSE(error.empty());
    std::string before = kltest::readFile(dict);
    // Exporting onto the dictionary itself is refused and leaves its bytes unchanged.
    EXPECT_EQ(fileTableJson_exportCsv(dict, dict, settings, &error), PQLIB_ERROR);
    EXPECT_EQ(kltest::readFile(dict), before);
}

// A company name longer than a dictionary header line holds is refused before anything is
// written (the file would not read back), and a good table under --force stays as it was; one of
// exactly the limit is written and reads back.
TEST(TableTool, ACompanyTheDictionaryCannotHoldIsRefused) {
    kltest::TempDir dir;
    std::string dict = dir.file("Small.dict");
    kltest::writeFile(dir.file("Small.json"), kSmall);
    ASSERT_EQ(kltest::runKestraline({"table", "build", dir.file("Small.json"), dict}).status, 0);
    const std::string good = kltest::readFile(dict);
    // Writes kSmall with a company of the given byte count into a folder named after that count,
    // so each size gets its own source file.
    auto withCompany = [&](size_t bytes) {
        json j = json::parse(kSmall);
        j["company"] = std::string(bytes, 'c');
        fs::create_directories(dir.file(std::to_string(bytes)));
        std::string source = dir.file(std::to_string(bytes) + "/Small.json");
        kltest::writeFile(source, j.dump());
        return source;
    };
    // 513 bytes is one past the 512 limit: status 1 even with --force, and the earlier dictionary
    // keeps its bytes.
    kltest::RunResult r = kltest::runKestraline({"table", "build", withCompany(513), dict, "--force"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("company: too long: 513 bytes, at most 512"), std::string::npos) << r.err;
    EXPECT_EQ(kltest::readFile(dict), good);
    // Exactly 512 bytes builds over it with --force, and info reads the result back.
    r = kltest::runKestraline({"table", "build", withCompany(512), dict, "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = kltest::runKestraline({"table", "info", dict});
    EXPECT_EQ(r.status, 0) << r.err;

    // The writer refuses it too, whoever asks: nothing is written.
    PQLIB_SYMBOLOGYFEATURE* rich = dicttest::buildRichTable("Roads");
    FEATURETABLE_INFO info = dicttest::infoFor(rich);
    // fDict_saveDictionary refuses 513 bytes on its own as well, and creates no file.
    EXPECT_EQ(fDict_saveDictionary(&info, dir.file("Long.dict"), std::string(513, 'c'), FDICT_FORMAT_VERSION),
              PQLIB_ERROR);
    EXPECT_FALSE(fs::exists(dir.file("Long.dict")));
    featureTable_destroyList(&rich);
}

// Runs the executable's table commands build, dump, info and exportcsv: status 0 on success, 1 on
// refusal, with messages on stderr prefixed by the program name.
TEST(TableTool, CommandsOfTheExecutable) {
    kltest::TempDir dir;
    std::string source = dir.file("Small.json"), dict = dir.file("Small.dict");
    kltest::writeFile(source, kSmall);

    kltest::RunResult r = kltest::runKestraline({"table", "build", source, dict});
    ASSERT_EQ(r.status, 0) << r.err;
    // A successful build prints nothing on stdout.
    EXPECT_EQ(r.out, "");
    r = kltest::runKestraline({"table", "build", source, dict});
    EXPECT_EQ(r.status, 1);
    // Without --force an existing dictionary is refused; with --force the same build succeeds.
    EXPECT_EQ(r.err, "kestraline: '" + dict + "' already exists; nothing was written\n");
    r = kltest::runKestraline({"table", "build", source, dict, "--force"});
    EXPECT_EQ(r.status, 0) << r.err;

    // dump, then build from the dump: the same bytes.
    r = kltest::runKestraline({"table", "dump", dict});
    ASSERT_EQ(r.status, 0) << r.err;
    fs::create_directory(dir.path / "b");
    kltest::writeFile(dir.file("b/Small.json"), r.out);
    ASSERT_EQ(kltest::runKestraline({"table", "build", dir.file("b/Small.json"), dir.file("b/Small.dict")}).status, 0);
    EXPECT_EQ(kltest::readFile(dir.file("b/Small.dict")), kltest::readFile(dict));
    // The machine's language settings do not change what is written.
    fs::create_directory(dir.path / "c");
    kltest::writeFile(dir.file("c/Small.json"), r.out);
    // Run under the C.UTF-8 locale, the build must still give the same bytes.
    r = kltest::runKestraline({"table", "build", dir.file("c/Small.json"), dir.file("c/Small.dict")}, "",
                              {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kltest::readFile(dir.file("c/Small.dict")), kltest::readFile(dict));

    r = kltest::runKestraline({"table", "info", dict});
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the first two info lines are checked here; the full text is checked in
    // InfoListsTheHeaderAndCounts.
    EXPECT_EQ(r.out.rfind("Table: Small\nDescription: Small table\n", 0), 0u) << r.out;

    r = kltest::runKestraline({"table", "exportcsv", dict, dir.file("Small.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string error;
    // exportcsv without settings must write exactly what fileTableJson_defaultExportSettings
    // gives.
    ASSERT_EQ(fileTableJson_exportCsv(dict, dir.file("expected.csv"), fileTableJson_defaultExportSettings(), &error),
              PQLIB_SUCCESS);
    EXPECT_EQ(kltest::readFile(dir.file("Small.csv")), kltest::readFile(dir.file("expected.csv")));

    FILECSV_SETTINGS s;
    s.separator = FILECSV_SEP_TAB;
    s.numColumns = 1;
    s.fieldTypes[0] = FILECSV_FIELD_NAME;
    ASSERT_EQ(fileCSV_saveSettingsFile(s, dir.file("s.xml"), &error), PQLIB_SUCCESS);
    // An existing output is replaced only with --force.
    r = kltest::runKestraline({"table", "exportcsv", dict, dir.file("Small.csv"), "--settings", dir.file("s.xml")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kestraline: '" + dir.file("Small.csv") + "' already exists; nothing was written\n");
    EXPECT_EQ(kltest::readFile(dir.file("Small.csv")), kltest::readFile(dir.file("expected.csv")));
    r = kltest::runKestraline({"table", "exportcsv", dict, dir.file("Small.csv"), "--settings", dir.file("s.xml"), "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kltest::readFile(dir.file("Small.csv")),
              "Feature Name\t\r\nLines\t\r\nEdge\t\r\n\t\r\nOld Edge\t\r\nManhole\t\r\nEmpty\t\r\n");

    // Errors: on stderr, nothing on stdout, status 1.
    kltest::writeFile(dir.file("bad.json"), R"({"name": "Bad", "features": [{"feature": "F", "type": 3, "keyin": "wt=heavy"}]})");
    r = kltest::runKestraline({"table", "build", dir.file("bad.json"), dir.file("Bad.dict")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The build error quotes the source path and the JSON path of the bad keyin, and Bad.dict is
    // not created.
    EXPECT_EQ(r.err.rfind("kestraline: '" + dir.file("bad.json") + "': features[0].keyin: the keyin text of feature 'F' does not read", 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("Bad.dict")));
    r = kltest::runKestraline({"table", "dump", dir.file("none.dict")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kestraline: cannot read '" + dir.file("none.dict") + "': No such file or directory\n");
}

// Non-ASCII texts (Latin, Greek, CJK, emoji, a character on the first keyin cut) and a feature
// whose Extra_Info line runs past 4000 bytes go through every form the tool writes and come
// back equal: the dictionary file, its JSON, the CSV export and import, and a database.
TEST(TableTool, NonAsciiAndWideTablesReadBackEqual) {
    kltest::TempDir dir;
    std::string dict = dir.file("Wide.dict");
    kltest::RunResult r = kltest::runKestraline({"table", "build", kltest::dataPath("dict/Wide.json"), dict});
    ASSERT_EQ(r.status, 0) << r.err;
    size_t longest = 0;
    std::istringstream lines(kltest::readFile(dict));
    // std::getline splits on '\n', so longest measures each line without its break.
    for (std::string line; std::getline(lines, line);) longest = std::max(longest, line.size());
    EXPECT_GT(longest, 4000u);

    r = kltest::runKestraline({"table", "dump", dict});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dumped = r.out;
    json doc = json::parse(dumped);
    // Two non-ASCII texts are checked byte for byte in the dumped JSON.
    EXPECT_EQ(doc["features"][0]["group"], "Groupe \xC3\xA9");
    EXPECT_EQ(doc["features"][0]["features"][2]["description"], "\xE6\xA8\x99\xE8\xAD\x98 \xF0\x9F\x9A\xA7");
    fs::create_directory(dir.path / "again");
    kltest::writeFile(dir.file("again/Wide.json"), dumped);
    ASSERT_EQ(kltest::runKestraline({"table", "build", dir.file("again/Wide.json"), dir.file("again/Wide.dict")}).status, 0);
    // Building from the dump gives the same dictionary bytes.
    EXPECT_EQ(kltest::readFile(dir.file("again/Wide.dict")), kltest::readFile(dict));

    // CSV: names, descriptions and keyins come back from the default export.
    r = kltest::runKestraline({"table", "exportcsv", dict, dir.file("Wide.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    // importcsv builds Imported.dict from the default CSV export and prints nothing on success.
    r = kltest::runKestraline({"table", "importcsv", dir.file("Wide.csv"), dir.file("Imported.dict")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = kltest::runKestraline({"table", "dump", dir.file("Imported.dict")});
    ASSERT_EQ(r.status, 0) << r.err;
    json imported = json::parse(r.out);
    const json& wanted = doc["features"][0]["features"];
    const json& got = imported["features"][0]["features"];
    ASSERT_EQ(got.size(), wanted.size());
    // The names and descriptions of the first group's features must match; value(..., "") treats a
    // missing description as empty on both sides.
    for (size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(got[i]["feature"], wanted[i]["feature"]);
        EXPECT_EQ(got[i].value("description", ""), wanted[i].value("description", ""));
    }
    EXPECT_EQ(got[3]["keyin"][0], wanted[3]["keyin"][0]);  // the keyin across the first cut
    // An import replaces an existing table only with --force.
    r = kltest::runKestraline({"table", "importcsv", dir.file("Wide.csv"), dir.file("Imported.dict")});
    // importcsv, like build and exportcsv, refuses an existing output without --force.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kestraline: '" + dir.file("Imported.dict") + "' already exists; nothing was written\n");

    // A database gives the same JSON back.
    kltest::writeFile(dir.file("Tables.dsn"), "[ODBC]\nDRIVER=SQLite3\nDatabase=" + dir.file("tables.db") + "\n");
    r = kltest::runKestraline({"table", "storedb", dir.file("Tables.dsn"), dict});
    ASSERT_EQ(r.status, 0) << r.err;
    r = kltest::runKestraline({"table", "dumpdb", dir.file("Tables.dsn"), "Wide"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The database dump must equal the file dump text exactly.
    EXPECT_EQ(r.out, dumped);
}

TEST(TableTool, OutputStaysCleanAndNestingIsBounded) {
    kltest::TempDir dir;
    // 60 features: enough for the loader's progress, which must not reach the dump's JSON.
    json features = json::array();
    for (int i = 0; i < 60; ++i)
        features.push_back({{"feature", "F" + std::to_string(i)}, {"type", 4}, {"keyin", {"lv=L" + std::to_string(i)}}});
    json table = {{"name", "Sixty"}, {"features", features}};
    kltest::writeFile(dir.file("Sixty.json"), table.dump());
    ASSERT_EQ(kltest::runKestraline({"table", "build", dir.file("Sixty.json"), dir.file("Sixty.dict")}).status, 0);
    kltest::RunResult r = kltest::runKestraline({"table", "dump", dir.file("Sixty.dict")});
    ASSERT_EQ(r.status, 0) << r.err;
    // On failure only the first 200 characters are printed, to show what broke the parse.
    EXPECT_NO_THROW(json::parse(r.out)) << r.out.substr(0, 200);
    EXPECT_EQ(json::parse(r.out)["features"].size(), 60u);
    fs::create_directory(dir.path / "again");
    kltest::writeFile(dir.file("again/Sixty.json"), r.out);
    ASSERT_EQ(kltest::runKestraline({"table", "build", dir.file("again/Sixty.json"), dir.file("again/Sixty.dict")}).status, 0);
    EXPECT_EQ(kltest::readFile(dir.file("again/Sixty.dict")), kltest::readFile(dir.file("Sixty.dict")));

    // Groups nested deeper than any table needs are refused while the JSON is read.
    std::string deep = "{\"name\": \"Deep\", \"features\": ";
    // 5000 nested groups, each an array holding one group object, far past the 99 the tool allows.
    for (int i = 0; i < 5000; ++i) deep += "[{\"group\": \"G\", \"features\": ";
    deep += "[]";
    for (int i = 0; i < 5000; ++i) deep += "}]";
    deep += "}";
    kltest::writeFile(dir.file("Deep.json"), deep);
    r = kltest::runKestraline({"table", "build", dir.file("Deep.json"), dir.file("Deep.dict")});
    EXPECT_EQ(r.status, 1);
    // This depth is caught while the JSON is parsed, before any group is checked, and no file is
    // written.
    EXPECT_EQ(r.err, "kestraline: '" + dir.file("Deep.json") +
                         "': nested more than 206 JSON levels deep (groups may nest at most 99 deep)\n");
    EXPECT_FALSE(fs::exists(dir.file("Deep.dict")));

    // 99 groups within groups, the innermost holding a feature with its keyins, are a table; the
    // 100th is refused with its path.
    auto nested = [](int groups) {
        std::string text = "{\"name\": \"Nest\", \"features\": ", path;
        for (int i = 0; i < groups; ++i) text += "[{\"group\": \"G\", \"features\": ";
        text += "[{\"feature\": \"F\", \"type\": 3, \"keyin\": [\"lv=A\"]}]";
        for (int i = 0; i < groups; ++i) text += "}]";
        return text + "}";
    };
    // nested(n) wraps n group levels around one feature. Counting the outer object as level 1, 99
    // groups reach 2 + 2×99 = 200 at the innermost features array, and the feature and its keyin
    // array make 202. 100 groups make 204, still within 206, so the 100th group is refused by the
    // group check, which names its path, and not by the JSON limit.
    kltest::writeFile(dir.file("Nest.json"), nested(99));
    r = kltest::runKestraline({"table", "build", dir.file("Nest.json"), dir.file("Nest.dict")});
    EXPECT_EQ(r.status, 0) << r.err;
    r = kltest::runKestraline({"table", "dump", dir.file("Nest.dict")});
    EXPECT_EQ(r.status, 0) << r.err;
    kltest::writeFile(dir.file("Nest100.json"), nested(100));
    r = kltest::runKestraline({"table", "build", dir.file("Nest100.json"), dir.file("Nest100.dict")});
    EXPECT_EQ(r.status, 1);
    // The expected path is features[0] followed by 99 '.features[0]' steps: 100 in all, ending at
    // the group that goes one level too deep.
    std::string path = "features[0]";
    for (int i = 1; i < 100; ++i) path += ".features[0]";
    EXPECT_NE(r.err.find("': " + path + ": groups nested more than 99 deep"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("Nest100.dict")));
}

// The tool attaches exactly the File DSN it is given, and never creates a database on the way.
TEST(TableTool, FileDsnsThatNameNoDatabaseAreRefused) {
    kltest::TempDir dir;
    // A text file standing where a database should be, for the NotADatabase case.
    kltest::writeFile(dir.file("fake.db"), "not a database, only text");
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"Missing", "[ODBC]\nDRIVER=SQLite3\nDatabase=" + dir.file("missing.db") + "\n",
         "names the database '" + dir.file("missing.db") + "', which does not exist"},
        {"NoDatabase", "[ODBC]\nDRIVER=SQLite3\n", "names no Database"},
        {"NoDriver", "[ODBC]\nDatabase=x.db\n", "names no DRIVER"},
        {"NotADsn", "Database=x.db\n", "is not a File DSN (it has no [ODBC] section)"},
        {"NotADatabase", "[ODBC]\nDRIVER=SQLite3\nDatabase=fake.db\n",
         "names '" + dir.file("fake.db") + "', which is not an SQLite database"},
    };
    // Each DSN is given to listdb, which must exit with status 1, print nothing on stdout, and end
    // its message with 'nothing was attached'.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dsn = dir.file(std::string(c.name) + ".dsn");
        kltest::writeFile(dsn, c.text);
        kltest::RunResult r = kltest::runKestraline({"table", "listdb", dsn});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "kestraline: '" + dsn + "' " + c.message + "; nothing was attached\n");
    }
    // No refused DSN created its database: neither the missing path nor the relative x.db exists
    // afterwards, and fake.db keeps its text.
    EXPECT_FALSE(fs::exists(dir.file("missing.db")));
    EXPECT_FALSE(fs::exists(dir.file("x.db")));
    EXPECT_EQ(kltest::readFile(dir.file("fake.db")), "not a database, only text");
}
