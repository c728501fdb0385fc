// The example feature tables: each committed dictionary file is exactly what its JSON source
// builds, the committed CSV is exactly the export of the Roads table, the tables load into the
// shape they describe (groups, separators, hidden features, dropdown, ranges, cells, texts,
// dimensions), they use the levels and cells of the example drawings, and the example in the
// README builds.
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "../app/featuretables/file/dictTestTable.h"
#include "app/featuretables/db/ftmDBDiscipline.h"
#include "app/featuretables/featureFlags.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableStore.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/file/fileTableJson.h"
#include "app/featuretables/ftmStorage.h"
#include "app/log/mainMode.h"
#include "host/hostCfg.h"
#include "host/hostUi.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqList.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kExamples = std::string(KL_SOURCE_DIR) + "/examples/";
const std::string kDiscipline = kExamples + "server/Standards/Highways/Disciplines/Roads/";

// Owns one loaded table for the length of a test: the constructor makes a list root under the
// table's name and loads the committed "<name>.dict" from the discipline folder into it, and the
// destructor releases that list. A failed load is a non-fatal failure tagged with the table name,
// so later lookups in the test still run and report their own failures.
struct Loaded {
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    explicit Loaded(const std::string& name) {
        root = featureTable_createList(name.c_str());
        EXPECT_EQ(fDict_loadDictionary(root, 0, kDiscipline + name + ".dict"), PQLIB_SUCCESS) << name;
    }
    ~Loaded() { featureTable_destroyList(&root); }
};

// Searches only the direct children of parent, following firstChild and then each next. A null
// parent scans nothing, so nested calls such as child(child(root, "Text"), "Road Name") report the
// inner miss and then a miss under "". On a miss it records a failure and returns nullptr, which
// is why each caller follows it with ASSERT_NE before dereferencing.
const PQLIB_SYMBOLOGYFEATURE* child(const PQLIB_SYMBOLOGYFEATURE* parent, const std::string& name) {
    for (const PQLIB_SYMBOLOGYFEATURE* f = parent ? parent->firstChild : nullptr; f; f = f->next)
        if (name == f->symbology.name) return f;
    ADD_FAILURE() << "no '" << name << "' under '" << (parent ? parent->symbology.name : "") << "'";
    return nullptr;
}

// Names of the children, a separator as "-".
std::string children(const PQLIB_SYMBOLOGYFEATURE* parent) {
    // Joins the direct children with commas, so the order of the table is part of what the tests
    // compare. For the Roads root this gives "Linework,Kerbs,Text,Dimensions,-,Cells". A parent
    // with no children gives "".
    std::string out;
    for (const PQLIB_SYMBOLOGYFEATURE* f = parent->firstChild; f; f = f->next)
        out += std::string(out.empty() ? "" : ",") + (featureFlags_isSeparator(f) ? "-" : f->symbology.name);
    return out;
}

// Visits a sibling chain depth-first in pre-order: each node, then its whole subtree, then the
// next sibling. Starting from a root's firstChild visits every feature below that root but not the
// root itself.
void walk(const PQLIB_SYMBOLOGYFEATURE* f, const std::function<void(const PQLIB_SYMBOLOGYFEATURE*)>& fn) {
    for (; f; f = f->next) {
        fn(f);
        walk(f->firstChild, fn);
    }
}

}  // namespace

// Each source gets its own temporary folder, because dir is scoped to the loop body. The build
// output must match the committed dictionary byte for byte, not just in content.
TEST(ExampleTables, EachSourceBuildsTheCommittedTable) {
    for (const char* name : {"Roads", "Survey"}) {
        kltest::TempDir dir;
        std::string out = dir.file(std::string(name) + ".dict"), error;
        ASSERT_EQ(fileTableJson_build(kExamples + "tables/" + name + ".json", out, false, &error), PQLIB_SUCCESS) << error;
        EXPECT_EQ(kltest::readFile(out), kltest::readFile(kDiscipline + name + ".dict"))
            << name << ": the committed table is not what its source builds (make examples)";
    }
}

// Uses the default export settings, so any change to those defaults must also be made in the
// committed CSV.
TEST(ExampleTables, CommittedCsvIsTheExportOfRoads) {
    kltest::TempDir dir;
    std::string error;
    ASSERT_EQ(fileTableJson_exportCsv(kDiscipline + "Roads.dict", dir.file("Roads.csv"),
                                      fileTableJson_defaultExportSettings(), &error),
              PQLIB_SUCCESS)
        << error;
    EXPECT_EQ(kltest::readFile(dir.file("Roads.csv")), kltest::readFile(kExamples + "tables/Roads.csv"));
}

TEST(ExampleTables, RoadsLoadsWithItsGroupsHiddenFeaturesAndCriteria) {
    Loaded t("Roads");
    ASSERT_NE(t.root, nullptr);
    // Separators appear here as "-", so their positions in the table are checked as well as the
    // names around them.
    EXPECT_EQ(children(t.root), "Linework,Kerbs,Text,Dimensions,-,Cells");
    const PQLIB_SYMBOLOGYFEATURE* linework = child(t.root, "Linework");
    ASSERT_NE(linework, nullptr);
    EXPECT_EQ(children(linework), "Road Centre Line,Road Edge,-,Footway,Drainage Pipe,Old Road Edge");

    const PQLIB_SYMBOLOGYFEATURE* edge = child(linework, "Road Edge");
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->symbology.featureType, FEATURE_TYPE_LINEAR);
    // Both the level pattern and its toggle are checked, since a pattern stored without its toggle
    // set would not match the same way.
    EXPECT_STREQ(edge->symbology.sample.levelName, "ROAD-EDGE");
    EXPECT_STREQ(edge->symbology.levelRange, "ROAD-*");
    EXPECT_EQ(edge->symbology.match.rangeToggles[FEATURE_RANGE_LEVEL], 1);
    const PQLIB_SYMBOLOGYFEATURE* pipe = child(linework, "Drainage Pipe");
    ASSERT_NE(pipe, nullptr);
    EXPECT_STREQ(pipe->symbology.sample.lineStyleName, "HIDDEN-PIPE");
    EXPECT_EQ(pipe->symbology.match.matchStyle, 1);
    const PQLIB_SYMBOLOGYFEATURE* old = child(linework, "Old Road Edge");
    ASSERT_NE(old, nullptr);
    // EXPECT_EQ on flags rather than a bit test, so the feature must carry exactly this one flag
    // and no other.
    EXPECT_EQ(old->flags, FEATURE_FLAG_HIDDENBYUSER);

    const PQLIB_SYMBOLOGYFEATURE* kerbs = child(t.root, "Kerbs");
    ASSERT_NE(kerbs, nullptr);
    EXPECT_TRUE(feature_isDropdown(kerbs));
    const PQLIB_SYMBOLOGYFEATURE* dropped = child(kerbs, "Dropped Kerb");
    ASSERT_NE(dropped, nullptr);
    EXPECT_STREQ(dropped->symbology.colourRange, "2-3");
    EXPECT_EQ(dropped->symbology.match.rangeToggles[FEATURE_RANGE_COLOUR], 1);
    const PQLIB_SYMBOLOGYFEATURE* temporary = child(kerbs, "Temporary Kerb");
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->flags, FEATURE_FLAG_HIDDENINDRAFT);
    // The flag alone is not enough: the draft-visibility query must also report the feature as not
    // shown when called with false.
    EXPECT_FALSE(featureFlags_isShownInDraft(temporary, false));

    const PQLIB_SYMBOLOGYFEATURE* name = child(child(t.root, "Text"), "Road Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->symbology.featureType, FEATURE_TYPE_TEXT);
    EXPECT_STREQ(name->symbology.sample.textStyleName, "ROAD-NAME");
    EXPECT_STREQ(name->symbology.sample.fontName, "Engineering");
    // An exact comparison is sound here because 2.5 is exactly representable as a double.
    EXPECT_EQ(name->symbology.sample.textHeight, 2.5);
    EXPECT_STREQ(name->symbology.textStyleRange, "ROAD-*");
    const PQLIB_SYMBOLOGYFEATURE* label = child(child(t.root, "Text"), "Annotation Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->flags, FEATURE_FLAG_HIDDENINSHORTMENU);

    const PQLIB_SYMBOLOGYFEATURE* width = child(child(t.root, "Dimensions"), "Road Width");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->symbology.featureType, FEATURE_TYPE_DIMENSION);
    EXPECT_STREQ(width->symbology.sample.dim.styleName, "ROAD-WIDTH");
    EXPECT_STREQ(width->symbology.dimStyleRange, "ROAD-*");

    const PQLIB_SYMBOLOGYFEATURE* cells = child(t.root, "Cells");
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(children(cells), "Manhole,Gully,Street Light,North Arrow");
    const PQLIB_SYMBOLOGYFEATURE* manhole = child(cells, "Manhole");
    ASSERT_NE(manhole, nullptr);
    EXPECT_EQ(manhole->symbology.featureType, FEATURE_TYPE_CELL);
    EXPECT_STREQ(manhole->symbology.sample.cellName, "MANHOLE");
    EXPECT_STREQ(manhole->symbology.sample.tagSetNames, "ASSET");
    EXPECT_STREQ(manhole->symbology.requiredTags, "ASSET.ID");
    const PQLIB_SYMBOLOGYFEATURE* light = child(cells, "Street Light");
    ASSERT_NE(light, nullptr);
    EXPECT_STREQ(light->symbology.sample.itemTypes, "Highways:Lighting");
    const PQLIB_SYMBOLOGYFEATURE* north = child(cells, "North Arrow");
    ASSERT_NE(north, nullptr);
    EXPECT_STREQ(north->symbology.cellScaleXRange, "1-2");
    // The X scale range and the first cell-scale range toggle are checked together.
    EXPECT_EQ(north->symbology.match.cellScaleRangeToggles[0], 1);
}

TEST(ExampleTables, SurveyLoadsWithItsLabelsAndLegacyPoint) {
    Loaded t("Survey");
    ASSERT_NE(t.root, nullptr);
    EXPECT_EQ(children(t.root), "Survey Points,Labels");
    const PQLIB_SYMBOLOGYFEATURE* points = child(t.root, "Survey Points");
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(children(points), "Spot Level,Cover Level,Lighting Column,-,Legacy Point");
    const PQLIB_SYMBOLOGYFEATURE* legacy = child(points, "Legacy Point");
    ASSERT_NE(legacy, nullptr);
    // Hidden status is checked through feature_isHidden, which leaves open which hidden flag the
    // legacy point carries.
    EXPECT_TRUE(feature_isHidden(legacy));
    const PQLIB_SYMBOLOGYFEATURE* cover = child(points, "Cover Level");
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->symbology.featureType, FEATURE_TYPE_CELL);
    EXPECT_STREQ(cover->symbology.sample.cellName, "MANHOLE");
    const PQLIB_SYMBOLOGYFEATURE* labels = child(t.root, "Labels");
    ASSERT_NE(labels, nullptr);
    EXPECT_TRUE(feature_isDropdown(labels));
    const PQLIB_SYMBOLOGYFEATURE* level = child(labels, "Level Label");
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->symbology.sample.textStyleName, "NOTE");
    // The text height range is kept as its source text, so the comparison is a string comparison,
    // not a numeric one.
    EXPECT_STREQ(level->symbology.textHeightRange, "1.5-2.0");
}

TEST(ExampleTables, TablesUseTheLevelsStylesAndCellsOfTheExampleDrawings) {
    // These sets collect every name the example drawings define; the table features must draw only
    // on them.
    std::set<std::string> levels, cells, lineStyles, textStyles, dimStyles, fonts;
    for (const char* design : {"road-plan", "border-a1", "cells"}) {
        nlohmann::json d = nlohmann::json::parse(kltest::readFile(kExamples + "designs/" + design + ".json"));
        // Every design must have a "levels" array, while fonts and the various styles fall back to
        // an empty array when absent.
        for (const auto& l : d["levels"]) levels.insert(l["name"].get<std::string>());
        for (const auto& f : d.value("fonts", nlohmann::json::array())) fonts.insert(f["name"].get<std::string>());
        for (const auto& s : d.value("lineStyles", nlohmann::json::array())) lineStyles.insert(s["name"].get<std::string>());
        for (const auto& s : d.value("textStyles", nlohmann::json::array())) textStyles.insert(s["name"].get<std::string>());
        for (const auto& s : d.value("dimensionStyles", nlohmann::json::array())) dimStyles.insert(s["name"].get<std::string>());
        // Cell names come only from the models of the cells design. The other two drawings
        // contribute levels and styles, not cells.
        if (std::string(design) == "cells")
            for (const auto& m : d["models"]) cells.insert(m["name"].get<std::string>());
    }
    // Counts the features actually checked, so the test cannot pass vacuously when the walk finds
    // only groups and separators.
    int checked = 0;
    for (const char* name : {"Roads", "Survey"}) {
        Loaded t(name);
        walk(t.root->firstChild, [&](const PQLIB_SYMBOLOGYFEATURE* f) {
            // Groups and separators are skipped, so only real features are counted and checked.
            if (feature_isGroup(f) || featureFlags_isSeparator(f)) return;
            const PQLIB_SYMBOLOGYDIALOG& s = f->symbology;
            std::string where = std::string(name) + "/" + s.name;
            ++checked;
            // A name is checked against the drawings only when the feature's match toggle for that
            // attribute is set. An attribute the feature does not match on may name anything.
            auto expectKnown = [&](bool compared, const std::set<std::string>& known, const std::string& value) {
                if (compared) {
                    EXPECT_TRUE(known.count(value)) << where << ": " << value;
                }
            };
            expectKnown(s.match.matchLevel, levels, s.sample.levelName);
            expectKnown(s.match.matchCellName, cells, s.sample.cellName);
            expectKnown(s.match.matchFontName, fonts, s.sample.fontName);
            expectKnown(s.match.matchTextStyle, textStyles, s.sample.textStyleName);
            expectKnown(s.match.matchDimStyle, dimStyles, s.sample.dim.styleName);
            // Line styles by name; numbered styles and ByLevel are the host's own.
            std::string style = s.sample.lineStyleName;
            // For example, "HIDDEN-PIPE" is checked, while "0", "7" and "ByLevel" are skipped. An
            // empty name is skipped too.
            bool named = !style.empty() && style != "ByLevel" && style.find_first_not_of("0123456789") != std::string::npos;
            expectKnown(s.match.matchStyle && named, lineStyles, style);
        });
    }
    EXPECT_GT(checked, 0);
}

TEST(ExampleTables, ReadmeExampleBuilds) {
    std::string readme = kltest::readFile(std::string(KL_SOURCE_DIR) + "/README.md");
    // Only the first json fence after the section heading is taken, so that section's first code
    // block must remain the table example.
    size_t section = readme.find("## Feature tables as JSON");
    ASSERT_NE(section, std::string::npos);
    size_t begin = readme.find("```json\n", section);
    ASSERT_NE(begin, std::string::npos);
    // Skips past the 8 characters of "```json\n" so that the extracted text starts at the JSON
    // itself.
    begin += 8;
    size_t end = readme.find("```", begin);
    ASSERT_NE(end, std::string::npos);
    std::string json = readme.substr(begin, end - begin);

    kltest::TempDir dir;
    // The output dictionary is named after the example's own "name" field, which therefore must be
    // present and a string.
    std::string name = nlohmann::json::parse(json)["name"].get<std::string>();
    kltest::writeFile(dir.file("example.json"), json);
    std::string error, dump;
    ASSERT_EQ(fileTableJson_build(dir.file("example.json"), dir.file(name + ".dict"), false, &error), PQLIB_SUCCESS)
        << error;
    // Dumping the built dictionary back shows that the separator and the group survive the build,
    // not merely that the build returned success.
    ASSERT_EQ(fileTableJson_dump(dir.file(name + ".dict"), dump, &error), PQLIB_SUCCESS) << error;
    EXPECT_NE(dump.find("\"separator\": true"), std::string::npos);
    EXPECT_NE(dump.find("\"group\""), std::string::npos);
}

namespace {

// The database discipline "Highways Roads": a File DSN beside its SQLite database, found through
// the folder the example configuration names.  Read from a copy, so that the committed database
// is never touched.
class ExampleDatabase : public ::testing::Test {
protected:
    // Every test starts from a reset host configuration and UI, with scripted dialog answers and
    // graphics mode on. It then works on a recursive copy of the example Databases folder. Both
    // folders are defined at user level with a trailing slash and point into the temporary copy,
    // so the database and any cache are written only there.
    void SetUp() override {
        hostCfg_reset();
        hostUi_reset();
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
        fs::copy(kExamples + "server/Databases", dir.file("Databases"), fs::copy_options::recursive);
        hostCfg_define("KESTRALINE_CACHE_DIR", dir.file("Cache") + "/", HOSTCFG_LEVEL_USER);
        hostCfg_define("_KESTRALINE_FILEDSN_DIR", dir.file("Databases") + "/", HOSTCFG_LEVEL_USER);
    }
    void TearDown() override {
        // Lists are freed and the database is disconnected before the active discipline and the
        // file storage type are restored, so the next test starts in file storage.
        featureTable_destroyList(&forest);
        pqList_destroy(&list);
        pqDB_disconnectDatabase();
        ftmStorage_setActiveDiscipline("", "");
        ftmStorage_setStorageType(FTM_STORAGE_FILE);
        hostUi_reset();
    }
    // Text of the most recent UI message, or "" when there is none. It is used as the failure
    // message when a database call fails.
    std::string lastBox() const { return hostUi_history().empty() ? "" : hostUi_history().back().text; }

    // Declared before the pointers and used by SetUp, so its folder exists for the whole test.
    kltest::TempDir dir;
    PQLIB_SYMBOLOGYFEATURE* forest = nullptr;
    PQLIB_LINKEDLISTNODE* list = nullptr;
};

TEST_F(ExampleDatabase, HoldsTheDisciplineTablesEqualToTheirDictionaryFiles) {
    EXPECT_TRUE(fs::exists(kExamples + "server/Databases/Highways Roads.sqlite"));
    // Activating a database discipline switches the storage type, which the next line confirms.
    ASSERT_EQ(ftmDBDiscipline_activateDiscipline("Highways Roads"), PQLIB_SUCCESS) << lastBox();
    EXPECT_EQ(ftmStorage_getStorageType(), FTM_STORAGE_DATABASE);
    list = featureTableInfo_createList();
    ASSERT_EQ(ftm_readFeatureTableList(list, "Highways Roads"), PQLIB_SUCCESS) << lastBox();
    // The list must hold exactly the two example tables, Roads and Survey.
    ASSERT_EQ(pqList_getSize(list), 2);
    const auto* roadsInfo = featureTableInfo_findByName(list, "Roads");
    ASSERT_NE(roadsInfo, nullptr);
    EXPECT_STREQ(roadsInfo->description, "Road general arrangement features");
    EXPECT_STREQ(roadsInfo->modified, "2026-03-09 16:40:00 by admin.");
    // The list is freed here and recreated empty for the import, so the import does not find the
    // two entries already read.
    pqList_destroy(&list);

    list = featureTableInfo_createList();
    ASSERT_EQ(featureTable_importTableFromList(&forest, list, "Roads,Survey", "Highways Roads", true), PQLIB_SUCCESS)
        << lastBox();
    int tables = 0;
    // Imported tables are chained as roots through next. Each root is compared with the committed
    // dictionary of the same name, and the number of roots is counted.
    for (const PQLIB_SYMBOLOGYFEATURE* root = forest; root; root = root->next, ++tables) {
        SCOPED_TRACE(root->symbology.name);
        Loaded fromFile(root->symbology.name);
        dicttest::expectSameForest(fromFile.root->firstChild, root->firstChild);
    }
    EXPECT_EQ(tables, 2);
}

TEST_F(ExampleDatabase, TheTableToolReadsTheSameTablesFromTheDatabase) {
    const std::string dsn = dir.file("Databases/Highways Roads.dsn");
    kltest::RunResult listed = kltest::runKestraline({"table", "listdb", dsn});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Exact output, including the record counts, so adding or removing a feature in either table
    // changes this expectation.
    EXPECT_EQ(listed.out,
              "Roads: 23 records, Road general arrangement features\n"
              "Survey: 9 records, Topographical survey features\n");
    for (const std::string table : {"Roads", "Survey"}) {
        kltest::RunResult fromDb = kltest::runKestraline({"table", "dumpdb", dsn, table});
        // The database copy of each table must dump identically to its committed dictionary file.
        kltest::RunResult fromFile = kltest::runKestraline({"table", "dump", kDiscipline + table + ".dict"});
        ASSERT_EQ(fromDb.status, 0) << fromDb.err;
        EXPECT_EQ(fromDb.out, fromFile.out) << table;
    }
    kltest::RunResult missing = kltest::runKestraline({"table", "dumpdb", dsn, "Bridges"});
    // Asking for a table the database lacks exits with status 1 and names the table in the error.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Bridges"), std::string::npos) << missing.err;
}

TEST_F(ExampleDatabase, StoringDictionaryFilesBuildsTheDatabaseAgain) {
    // What `make examples` does, into a fresh database beside a copy of the DSN.
    fs::create_directories(dir.file("fresh"));
    // Only the DSN is copied, with no database beside it, so storedb must create the SQLite file
    // itself.
    fs::copy_file(dir.file("Databases/Highways Roads.dsn"), dir.file("fresh/Highways Roads.dsn"));
    const std::string dsn = dir.file("fresh/Highways Roads.dsn");
    kltest::RunResult stored =
        kltest::runKestraline({"table", "storedb", dsn, kDiscipline + "Roads.dict", kDiscipline + "Survey.dict"});
    ASSERT_EQ(stored.status, 0) << stored.err;
    EXPECT_TRUE(fs::exists(dir.file("fresh/Highways Roads.sqlite")));
    kltest::RunResult fromDb = kltest::runKestraline({"table", "dumpdb", dsn, "Survey"});
    kltest::RunResult fromFile = kltest::runKestraline({"table", "dump", kDiscipline + "Survey.dict"});
    // Only Survey is read back here; Roads is compared through the committed database in the other
    // tests.
    EXPECT_EQ(fromDb.out, fromFile.out);
    // A file that is not a dictionary stops the store with its reason.
    kltest::writeFile(dir.file("Bad.dict"), "not a table");
    kltest::RunResult bad = kltest::runKestraline({"table", "storedb", dsn, dir.file("Bad.dict")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Bad.dict"), std::string::npos) << bad.err;
    // A DSN path that does not exist is rejected with status 1 and the "is not a File DSN"
    // message.
    kltest::RunResult noDsn = kltest::runKestraline({"table", "listdb", dir.file("none.dsn")});
    EXPECT_EQ(noDsn.status, 1);
    EXPECT_NE(noDsn.err.find("is not a File DSN"), std::string::npos) << noDsn.err;
}

}  // namespace
