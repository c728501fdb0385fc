// The example feature tables: each committed dictionary file is exactly what its JSON source
// builds, the committed CSV is exactly the export of the Roads table, the tables load into the
// shape they describe (groups, separators, hidden features, dropdown, ranges, cells, texts,
// dimensions), they use the levels and cells of the example drawings, and the example in the
// README builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/featuretables/featureFlags.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/file/fileTableJson.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kExamples = std::string(KL_SOURCE_DIR) + "/examples/";
const std::string kDiscipline = kExamples + "server/Standards/Highways/Disciplines/Roads/";

struct Loaded {
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    explicit Loaded(const std::string& name) {
        root = featureTable_createList(name.c_str());
        EXPECT_EQ(fDict_loadDictionary(root, 0, kDiscipline + name + ".dict"), PQLIB_SUCCESS) << name;
    }
    ~Loaded() { featureTable_destroyList(&root); }
};

const PQLIB_SYMBOLOGYFEATURE* child(const PQLIB_SYMBOLOGYFEATURE* parent, const std::string& name) {
    for (const PQLIB_SYMBOLOGYFEATURE* f = parent ? parent->firstChild : nullptr; f; f = f->next)
        if (name == f->symbology.name) return f;
    ADD_FAILURE() << "no '" << name << "' under '" << (parent ? parent->symbology.name : "") << "'";
    return nullptr;
}

// Names of the children, a separator as "-".
std::string children(const PQLIB_SYMBOLOGYFEATURE* parent) {
    std::string out;
    for (const PQLIB_SYMBOLOGYFEATURE* f = parent->firstChild; f; f = f->next)
        out += std::string(out.empty() ? "" : ",") + (feature_isSeparator(f) ? "-" : f->symbology.name);
    return out;
}

void walk(const PQLIB_SYMBOLOGYFEATURE* f, const std::function<void(const PQLIB_SYMBOLOGYFEATURE*)>& fn) {
    for (; f; f = f->next) {
        fn(f);
        walk(f->firstChild, fn);
    }
}

}  // namespace

TEST(ExampleTables, EachSourceBuildsTheCommittedTable) {
    for (const char* name : {"Roads", "Survey"}) {
        kltest::TempDir dir;
        std::string out = dir.file(std::string(name) + ".dict"), error;
        ASSERT_EQ(fileTableJson_build(kExamples + "tables/" + name + ".json", out, false, &error), PQLIB_SUCCESS) << error;
        EXPECT_EQ(kltest::readFile(out), kltest::readFile(kDiscipline + name + ".dict"))
            << name << ": the committed table is not what its source builds (make examples)";
    }
}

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
    EXPECT_EQ(children(t.root), "Linework,Kerbs,Text,Dimensions,-,Cells");
    const PQLIB_SYMBOLOGYFEATURE* linework = child(t.root, "Linework");
    ASSERT_NE(linework, nullptr);
    EXPECT_EQ(children(linework), "Road Centre Line,Road Edge,-,Footway,Drainage Pipe,Old Road Edge");

    const PQLIB_SYMBOLOGYFEATURE* edge = child(linework, "Road Edge");
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->symbology.featureType, FEATURE_TYPE_LINEAR);
    EXPECT_STREQ(edge->symbology.sample.levelName, "ROAD-EDGE");
    EXPECT_STREQ(edge->symbology.levelRange, "ROAD-*");
    EXPECT_EQ(edge->symbology.match.rangeToggles[FEATURE_RANGE_LEVEL], 1);
    const PQLIB_SYMBOLOGYFEATURE* pipe = child(linework, "Drainage Pipe");
    ASSERT_NE(pipe, nullptr);
    EXPECT_STREQ(pipe->symbology.sample.lineStyleName, "HIDDEN-PIPE");
    EXPECT_EQ(pipe->symbology.match.matchStyle, 1);
    const PQLIB_SYMBOLOGYFEATURE* old = child(linework, "Old Road Edge");
    ASSERT_NE(old, nullptr);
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
    EXPECT_FALSE(feature_isShownInDraft(temporary, false));

    const PQLIB_SYMBOLOGYFEATURE* name = child(child(t.root, "Text"), "Road Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->symbology.featureType, FEATURE_TYPE_TEXT);
    EXPECT_STREQ(name->symbology.sample.textStyleName, "ROAD-NAME");
    EXPECT_STREQ(name->symbology.sample.fontName, "Engineering");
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
    EXPECT_STREQ(level->symbology.textHeightRange, "1.5-2.0");
}

TEST(ExampleTables, TablesUseTheLevelsStylesAndCellsOfTheExampleDrawings) {
    std::set<std::string> levels, cells, lineStyles, textStyles, dimStyles, fonts;
    for (const char* design : {"road-plan", "border-a1", "cells"}) {
        nlohmann::json d = nlohmann::json::parse(kltest::readFile(kExamples + "designs/" + design + ".json"));
        for (const auto& l : d["levels"]) levels.insert(l["name"].get<std::string>());
        for (const auto& f : d.value("fonts", nlohmann::json::array())) fonts.insert(f["name"].get<std::string>());
        for (const auto& s : d.value("lineStyles", nlohmann::json::array())) lineStyles.insert(s["name"].get<std::string>());
        for (const auto& s : d.value("textStyles", nlohmann::json::array())) textStyles.insert(s["name"].get<std::string>());
        for (const auto& s : d.value("dimensionStyles", nlohmann::json::array())) dimStyles.insert(s["name"].get<std::string>());
        if (std::string(design) == "cells")
            for (const auto& m : d["models"]) cells.insert(m["name"].get<std::string>());
    }
    int checked = 0;
    for (const char* name : {"Roads", "Survey"}) {
        Loaded t(name);
        walk(t.root->firstChild, [&](const PQLIB_SYMBOLOGYFEATURE* f) {
            if (feature_isGroup(f) || feature_isSeparator(f)) return;
            const PQLIB_SYMBOLOGYDIALOG& s = f->symbology;
            std::string where = std::string(name) + "/" + s.name;
            ++checked;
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
            bool named = !style.empty() && style != "ByLevel" && style.find_first_not_of("0123456789") != std::string::npos;
            expectKnown(s.match.matchStyle && named, lineStyles, style);
        });
    }
    EXPECT_GT(checked, 0);
}

TEST(ExampleTables, ReadmeExampleBuilds) {
    std::string readme = kltest::readFile(std::string(KL_SOURCE_DIR) + "/README.md");
    size_t section = readme.find("## Feature tables as JSON");
    ASSERT_NE(section, std::string::npos);
    size_t begin = readme.find("```json\n", section);
    ASSERT_NE(begin, std::string::npos);
    begin += 8;
    size_t end = readme.find("```", begin);
    ASSERT_NE(end, std::string::npos);
    std::string json = readme.substr(begin, end - begin);

    kltest::TempDir dir;
    std::string name = nlohmann::json::parse(json)["name"].get<std::string>();
    kltest::writeFile(dir.file("example.json"), json);
    std::string error, dump;
    ASSERT_EQ(fileTableJson_build(dir.file("example.json"), dir.file(name + ".dict"), false, &error), PQLIB_SUCCESS)
        << error;
    ASSERT_EQ(fileTableJson_dump(dir.file(name + ".dict"), dump, &error), PQLIB_SUCCESS) << error;
    EXPECT_NE(dump.find("\"separator\": true"), std::string::npos);
    EXPECT_NE(dump.find("\"group\""), std::string::npos);
}
