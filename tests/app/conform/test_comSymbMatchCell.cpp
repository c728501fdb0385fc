// A cell compared with its library definition: placed from the library (at any origin, scale
// and rotation, in a file with its own level numbers) it conforms; a changed component, a
// component on another level, a library changed after placing, another data-field count and a
// cell the library lacks are each named.  Both ways of reading the library (its cache, and
// directly) give the same answers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/conform/comSymbMatch.h"
#include "app/conform/pqSymbCapture.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "matchFixture.h"
#include "support/testSupport.h"

using namespace matchtest;

namespace {

const char* kLibrary = R"({"levels":[{"id":30,"name":"DRAINAGE"},{"id":31,"name":"COVER"}],
  "models":[
    {"name":"MANHOLE","elements":[
      {"type":"ellipse","level":"DRAINAGE","colour":1,"origin":[0,0],"primary":600},
      {"type":"line","level":"COVER","colour":2,"points":[[-300,0],[300,0]]}]},
    {"name":"GULLY","elements":[
      {"type":"text","level":"DRAINAGE","text":"G 12","font":0,"width":100,"height":100,"origin":[0,0],
       "fields":[{"start":2,"length":2}]}]}]})";

// Positions: 1 MANHOLE placed from the library (scaled, rotated); 2 MANHOLE with its ellipse in
// another colour; 3 MANHOLE with its line on DRAINAGE; 4 GULLY placed; 5 BOLLARD, in no library.
// The design numbers its levels differently from the library.
std::string design(const std::string& lib) {
    return R"({"levels":[{"id":5,"name":"COVER"},{"id":6,"name":"DRAINAGE"}],
      "cellLibraries":[")" + lib + R"("],
      "models":[{"name":"Plan","elements":[
        {"type":"cell","name":"MANHOLE","fromLibrary":true,"origin":[5000,7000],"scale":2,"rotation":30},
        {"type":"cell","level":"DRAINAGE","name":"MANHOLE","origin":[0,0],"components":[
          {"type":"ellipse","level":"DRAINAGE","colour":4,"origin":[0,0],"primary":600},
          {"type":"line","level":"COVER","colour":2,"points":[[-300,0],[300,0]]}]},
        {"type":"cell","level":"DRAINAGE","name":"MANHOLE","origin":[0,0],"components":[
          {"type":"ellipse","level":"DRAINAGE","colour":1,"origin":[0,0],"primary":600},
          {"type":"line","level":"DRAINAGE","colour":2,"points":[[-300,0],[300,0]]}]},
        {"type":"cell","name":"GULLY","fromLibrary":true,"origin":[100,100]},
        {"type":"cell","level":"DRAINAGE","name":"BOLLARD","origin":[0,0],"components":[
          {"type":"line","level":"DRAINAGE","points":[[0,0],[1,1]]}]}]}]})";
}

struct CellLibraryMatch : ::testing::Test {
    kltest::TempDir dir;
    std::string lib;
    HostModelRef* model = nullptr;
    std::vector<uint32_t> positions;
    void SetUp() override {
        resetSettings();
        lib = dir.file("lib.kdgn");
        std::string err;
        ASSERT_EQ(hostDgnJson_importText(kLibrary, "lib.json", lib, false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostDgnJson_importText(design(lib), "d.json", dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostDgn_openSession(dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
        model = hostModel_find(hostDgn_sessionFile(), "Plan");
        ASSERT_NE(model, nullptr);
        hostCfg_define("KESTRALINE_CLIENT_DIR", dir.file("client/"), HOSTCFG_LEVEL_USER);
        uint32_t resume = 0;
        ASSERT_EQ(hostScan_collect(model, HostScanCriteria{}, 100, positions, resume, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(positions.size(), 5u);
    }
    void TearDown() override {
        hostDgn_closeSession();
        hostCfg_undefine("KESTRALINE_CLIENT_DIR", HOSTCFG_LEVEL_USER);
        resetSettings();
    }
    std::unique_ptr<PQLIB_SYMBOLOGYDIALOG> feature() {
        auto f = linearFeature();
        f->featureType = FEATURE_TYPE_CELL;
        std::memset(&f->match.elementTypeMask, 0, sizeof f->match.elementTypeMask);
        f->match.elementTypeMask[2] = 1;
        f->match.matchLevel = f->match.matchColour = f->match.matchWeight = f->match.matchStyle = 0;
        set(f->sample.cellLibrary, lib);
        f->match.matchCellLibrary = f->match.matchCellDefinition = f->match.matchCellLevels = 1;
        f->match.matchCellLibNewer = f->match.matchDataFieldCount = 1;
        return f;
    }
    std::string differences(const PQLIB_SYMBOLOGYDIALOG& f, size_t index) {
        HostElmDescr d;
        std::string err;
        EXPECT_EQ(hostElmdscr_read(model, positions[index], d, &err), HOST_SUCCESS) << err;
        PQLIB_SYMBOLOGY e;
        EXPECT_EQ(pqSymb_readFromElement(&d, nullptr, positions[index], model, &e), 0);
        std::string diffs;
        bool matched = comSymb_match(&f, &e, 1, 0, 0, nullptr, &diffs, false, nullptr, false, nullptr, model);
        EXPECT_EQ(matched, diffs.empty()) << diffs;
        return diffs;
    }
};

TEST_F(CellLibraryMatch, EachDifferenceFromTheDefinitionIsNamed) {
    auto f = feature();
    for (int caching : {0, 1}) {
        SCOPED_TRACE(caching ? "through the cache" : "read directly");
        gSettings.cfg.bCellCaching = static_cast<uint8_t>(caching);
        EXPECT_EQ(differences(*f, 0), "");
        EXPECT_EQ(differences(*f, 1), "Cell differs from library definition");
        EXPECT_EQ(differences(*f, 2), "Cell levels are not correct");
        EXPECT_EQ(differences(*f, 3), "");
        EXPECT_EQ(differences(*f, 4), "not in library 'lib.kdgn'");
    }
    // The cache was written on the way.
    EXPECT_TRUE(std::filesystem::exists(dir.file("client/CellCache/lib.kdgn.cellcache")));
}

TEST_F(CellLibraryMatch, DataFieldsComponentsAndMissingLibraries) {
    auto f = feature();
    // The GULLY's one data field is the library's; its text without the field is not.
    std::string err;
    ASSERT_EQ(hostDgnJson_importText(R"({"levels":[{"id":30,"name":"DRAINAGE"}],"models":[{"name":"GULLY","elements":[
        {"type":"text","level":"DRAINAGE","text":"G 12","font":0,"width":100,"height":100,"origin":[0,0]},
        {"type":"line","level":"DRAINAGE","points":[[0,0],[1,1]]}]}]})",
                                     "lib2.json", dir.file("lib2.kdgn"), false, &err),
              HOST_SUCCESS)
        << err;
    set(f->sample.cellLibrary, dir.file("lib2.kdgn"));
    f->match.matchCellDefinition = f->match.matchCellLevels = f->match.matchCellLibNewer = 0;
    EXPECT_EQ(differences(*f, 3), "1 data fields (expected 0)\n1 components (expected 2)");

    set(f->sample.cellLibrary, dir.file("nowhere.kdgn"));
    EXPECT_EQ(differences(*f, 0), "library not found: 'nowhere.kdgn'");
    set(f->sample.cellLibrary, "");
    f->match.matchCellDefinition = 1;
    // No library named: the design file's libraries are searched.
    EXPECT_EQ(differences(*f, 0), "");
    EXPECT_EQ(differences(*f, 4), "Not in standard cell libraries");
}

TEST_F(CellLibraryMatch, LibraryChangedAfterPlacing) {
    // Dates are kept to the second: the library is written again a second later.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    std::string err;
    ASSERT_EQ(hostDgnJson_importText(kLibrary, "lib.json", lib, true, &err), HOST_SUCCESS) << err;
    auto f = feature();
    for (int caching : {0, 1}) {
        SCOPED_TRACE(caching ? "through the cache" : "read directly");
        gSettings.cfg.bCellCaching = static_cast<uint8_t>(caching);
        std::string diffs = differences(*f, 0);
        EXPECT_EQ(diffs.rfind("Cell lib definition is newer (20", 0), 0u) << diffs;
    }
}

}  // namespace
