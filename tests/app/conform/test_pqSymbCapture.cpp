// Capturing an element's symbology: a small design file with levels, styles, fonts, tags and a
// cell, read element by element; and records built by hand for the sizes the file format does
// not reach through JSON (a custom style without scale, many linkages).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/conform/pqSymbCapture.h"
#include "app/main/mainSettings.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace {

// Positions: 1 line ByLevel colour on ROAD (colour 5); 2 text with a text style; 3 cell of ten
// lines; 4 shape with fill, hatch and a custom style; 5 line with tags (one value with a comma,
// one a feature name under "Symbology"); 6 line with extended colour and user data.  The model
// has 10000 units of resolution per master unit: sizes are stored in those and captured in
// master units.
const char* kDesign = R"({"levels":[{"id":10,"name":"ROAD","colour":5,"weight":2},{"id":11,"name":"TEXT é"}],
  "fonts":[{"number":3,"name":"Engineering","fontGroup":1}],
  "lineStyles":[{"number":20,"name":"Dashed Kerb"}],
  "textStyles":[{"name":"Notes 2.5","font":3,"width":25000,"height":25000}],
  "tagSets":[{"name":"ASSET","tags":[{"name":"OWNER","type":"text"},{"name":"Symbology","type":"text"},{"name":"NUM","type":"double"}]}],
  "models":[{"name":"Plan","uorPerMaster":10000,"elements":[
    {"type":"line","level":"ROAD","colour":"ByLevel","weight":"ByLevel","style":"ByLevel","points":[[0,0],[10,10]]},
    {"type":"text","level":"TEXT é","text":"Straße","font":"Engineering","width":25000,"height":25000,"origin":[5,5],
     "textStyle":"Notes 2.5","rotation":180},
    {"type":"cell","level":"ROAD","name":"KERB","scale":[2,2,1],"components":[
      {"type":"line","level":"ROAD","points":[[0,0],[1,0]]},{"type":"line","level":"ROAD","points":[[0,1],[1,1]]},
      {"type":"line","level":"ROAD","points":[[0,2],[1,2]]},{"type":"line","level":"ROAD","points":[[0,3],[1,3]]},
      {"type":"line","level":"ROAD","points":[[0,4],[1,4]]},{"type":"line","level":"ROAD","points":[[0,5],[1,5]]},
      {"type":"line","level":"ROAD","points":[[0,6],[1,6]]},{"type":"line","level":"ROAD","points":[[0,7],[1,7]]},
      {"type":"line","level":"ROAD","points":[[0,8],[1,8]]},{"type":"line","level":"ROAD","points":[[0,9],[1,9]]}]},
    {"type":"shape","level":"ROAD","colour":2,"style":"Dashed Kerb","lineStyleScale":2.5,"fill":"opaque","fillColour":4,
     "pattern":{"kind":"crossHatch","spacing":15000,"angle":45,"spacing2":30000,"angle2":135},
     "points":[[0,0],[4,0],[4,4],[0,4],[0,0]]},
    {"type":"line","level":"ROAD","points":[[0,0],[1,1]],"tags":[
      {"set":"ASSET","tag":"OWNER","value":"Smith, J"},{"set":"ASSET","tag":"Symbology","value":"Roads.Kerb"},
      {"set":"ASSET","tag":"NUM","value":2.5}]},
    {"type":"line","level":"ROAD","colour":[255,128,0],"points":[[0,0],[1,1]],
     "linkages":[{"id":63,"data":"0000"},{"id":20299,"data":"1111"},{"id":7000,"data":"41424344"}]}
  ]}]})";

struct CaptureFixture : ::testing::Test {
    kltest::TempDir dir;
    HostDgnFile* file = nullptr;
    HostModelRef* model = nullptr;
    DICTIONARY_SETTINGS saved{};
    void SetUp() override {
        std::memcpy(&saved, &gSettings, sizeof saved);
        gSettings.cfg.bCheckTags = 1;
        std::string err;
        kltest::writeFile(dir.file("c.json"), kDesign);
        ASSERT_EQ(hostDgnJson_import(dir.file("c.json"), dir.file("c.kdgn"), false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostDgn_open(dir.file("c.kdgn"), true, &file, &err), HOST_SUCCESS) << err;
        model = hostModel_find(file, "Plan");
        ASSERT_NE(model, nullptr);
    }
    void TearDown() override {
        hostDgn_close(file);
        std::memcpy(&gSettings, &saved, sizeof saved);
    }
    // The n-th element of the model (from 1), tags left out: tag elements take file positions of
    // their own.
    uint32_t position(size_t n) {
        HostScanCriteria c;
        for (int t = 1; t < 128; ++t)
            if (t != HOST_ELM_TAG) hostScan_addType(c, t);
        std::vector<uint32_t> positions;
        uint32_t resume = 0;
        std::string err;
        EXPECT_EQ(hostScan_collect(model, c, 1000, positions, resume, &err), HOST_SUCCESS) << err;
        return n <= positions.size() ? positions[n - 1] : 0;
    }
    PQLIB_SYMBOLOGY capture(size_t n) {
        uint32_t pos = position(n);
        HostElmDescr d;
        std::string err;
        EXPECT_EQ(hostElmdscr_read(model, pos, d, &err), HOST_SUCCESS) << err;
        PQLIB_SYMBOLOGY r;
        EXPECT_EQ(pqSymb_readFromElement(&d, nullptr, pos, model, &r), PQLIB_SUCCESS);
        return r;
    }
};

TEST_F(CaptureFixture, ByLevelLineOnItsLevel) {
    PQLIB_SYMBOLOGY r = capture(1);
    EXPECT_EQ(r.elementType, 3);
    EXPECT_STREQ(r.elementTypeName, "Line");
    EXPECT_EQ(r.isOpen, 1);
    EXPECT_STREQ(r.levelName, "ROAD");
    EXPECT_EQ(r.colour, PQSYMB_COLOUR_BYLEVEL);
    EXPECT_EQ(r.weight, PQSYMB_WEIGHT_BYLEVEL);
    EXPECT_STREQ(r.lineStyleName, "ByLevel");
    EXPECT_EQ(r.lineStyleScale, 1.0);
    EXPECT_STREQ(r.fileModelName, "c.kdgn, Plan");
    EXPECT_DOUBLE_EQ(r.origin[0], 5);
    EXPECT_DOUBLE_EQ(r.rangeHigh[1], 10);
    // The colour text of a ByLevel colour with the level's colour.
    std::string text;
    uint32_t levelColour = 5;
    pqSymb_getColourAsString(text, r.colour, r.colourRGB, &levelColour);
    EXPECT_EQ(text, "(5) ByLevel");
}

TEST_F(CaptureFixture, TextWithStyleFontAndRotation) {
    PQLIB_SYMBOLOGY r = capture(2);
    EXPECT_STREQ(r.elementTypeName, "Text");
    EXPECT_STREQ(r.levelName, "TEXT é");
    EXPECT_STREQ(r.textString, "Straße");
    EXPECT_STREQ(r.fontName, "Engineering");
    EXPECT_EQ(r.fontGroup, 1);
    EXPECT_STREQ(r.textStyleName, "Notes 2.5");
    EXPECT_DOUBLE_EQ(r.textHeight, 2.5);
    EXPECT_DOUBLE_EQ(r.textWidth, 2.5);
    EXPECT_DOUBLE_EQ(r.angleZ, 180);
    EXPECT_EQ(r.textColour, PQSYMB_COLOUR_NONE);
}

TEST_F(CaptureFixture, CellOfTenComponents) {
    PQLIB_SYMBOLOGY r = capture(3);
    EXPECT_STREQ(r.cellName, "KERB");
    EXPECT_EQ(r.componentCount, 10);
    EXPECT_DOUBLE_EQ(r.scaleX, 2);
    EXPECT_DOUBLE_EQ(r.scaleZ, 1);
    HostElmDescr d;
    std::string err;
    ASSERT_EQ(hostElmdscr_read(model, position(3), d, &err), HOST_SUCCESS);
    EXPECT_EQ(r.sizeKB, static_cast<double>(d.bytes.size() / 1024));
}

TEST_F(CaptureFixture, ClosedShapeFillHatchAndCustomStyle) {
    PQLIB_SYMBOLOGY r = capture(4);
    EXPECT_STREQ(r.lineStyleName, "Dashed Kerb");
    EXPECT_DOUBLE_EQ(r.lineStyleScale, 2.5);
    EXPECT_EQ(r.isOpen, 0);
    EXPECT_EQ(r.fillType, 1);
    EXPECT_EQ(r.fillColour, 4u);
    EXPECT_EQ(r.hatch.kind, 1);
    EXPECT_DOUBLE_EQ(r.hatch.angle2, 135);
    EXPECT_DOUBLE_EQ(r.hatch.spacing1, 1.5);
    EXPECT_DOUBLE_EQ(r.hatch.spacing2, 3);
}

TEST_F(CaptureFixture, TagsAsQuotedListsAndTagSymbology) {
    PQLIB_SYMBOLOGY r = capture(5);
    EXPECT_EQ(r.tagCount, 1);
    EXPECT_STREQ(r.tagSetNames, "ASSET");
    EXPECT_STREQ(r.tagNames, "ASSET.OWNER,ASSET.Symbology,ASSET.NUM");
    EXPECT_STREQ(r.tagValues, "\"Smith, J\",Roads.Kerb,2.50000");
    EXPECT_STREQ(r.tagSymbology, "Roads.Kerb");
    EXPECT_EQ(r.tagSymbologyCount, 1);
    // Without the tag setting nothing of the tags is read.
    gSettings.cfg.bCheckTags = 0;
    r = capture(5);
    EXPECT_EQ(r.tagCount, 0);
    EXPECT_STREQ(r.tagNames, "");
}

TEST_F(CaptureFixture, ExtendedColourLinkagesAndApplication) {
    PQLIB_SYMBOLOGY r = capture(6);
    EXPECT_EQ(r.colour, 0x01FF8000u);
    EXPECT_EQ(r.colourRGB[0], 0xFF);
    EXPECT_EQ(r.colourRGB[1], 0x80);
    EXPECT_EQ(r.colourRGB[2], 0x00);
    EXPECT_EQ(r.linkageSignatures[0], 63u);
    EXPECT_EQ(r.linkageSignatures[1], 20299u);
    EXPECT_EQ(r.linkageSignatures[2], 7000u);
    EXPECT_EQ(r.linkageSignatures[3], 0u);
    // 63 is not user-defined; 20299 is the first that is.
    EXPECT_EQ(r.attributeId, 20299u);
    EXPECT_EQ(r.userDataSize, 2u);
    EXPECT_EQ(r.applicationType, PQSYMB_APP_GEOPAK);
}

HostElmInfo lineInfo() {
    HostElmInfo e;
    e.type = HOST_ELM_LINE;
    e.points = {{0, 0, 0}, {1, 1, 0}};
    return e;
}

PQLIB_SYMBOLOGY captureRecord(const HostElmInfo& e) {
    std::vector<uint8_t> bytes;
    std::string err;
    EXPECT_EQ(hostElm_encode(e, bytes, &err), HOST_SUCCESS) << err;
    HostElmDescr d;
    d.bytes = bytes;
    PQLIB_SYMBOLOGY r;
    EXPECT_EQ(pqSymb_readFromElement(&d, nullptr, 0, nullptr, &r), PQLIB_SUCCESS);
    return r;
}

TEST(Capture, CustomStyleScaleZeroIsOne) {
    HostElmInfo e = lineInfo();
    e.style = 20;
    e.lineStyleScale = 0;
    EXPECT_EQ(captureRecord(e).lineStyleScale, 1.0);
    e.lineStyleScale = 0.5;
    EXPECT_EQ(captureRecord(e).lineStyleScale, 0.5);
}

TEST(Capture, OnlyTheFirstEightLinkages) {
    HostElmInfo e = lineInfo();
    for (uint16_t i = 0; i < 11; ++i) e.linkages.push_back(hostElm_makeLinkage(1000 + i, {1, 2}, true));
    PQLIB_SYMBOLOGY r = captureRecord(e);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(r.linkageSignatures[i], 1000u + i);
    EXPECT_EQ(r.linkageSignatures[8], 0u);
}

TEST(Capture, CellOfTenComponentsAndThreeThousandBytes) {
    HostElmNode cell;
    cell.info.type = HOST_ELM_CELL;
    cell.info.name = "BIG";
    for (int i = 0; i < 10; ++i) {
        HostElmNode c;
        c.info = lineInfo();
        cell.components.push_back(c);
    }
    std::vector<uint8_t> bytes;
    std::string err;
    ASSERT_EQ(hostElmdscr_build(cell, bytes, &err), HOST_SUCCESS) << err;
    // Pad the last component's data with a linkage so the whole cell is 3000 bytes.
    size_t missing = 3000 - bytes.size();
    ASSERT_GT(missing, 4u);
    cell.components.back().info.linkages.push_back(
        hostElm_makeLinkage(7000, std::vector<uint8_t>(missing - 4, 0x55), true));
    ASSERT_EQ(hostElmdscr_build(cell, bytes, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(bytes.size(), 3000u);
    HostElmDescr d;
    d.bytes = bytes;
    PQLIB_SYMBOLOGY r;
    ASSERT_EQ(pqSymb_readFromElement(&d, nullptr, 0, nullptr, &r), PQLIB_SUCCESS);
    EXPECT_EQ(r.componentCount, 10);
    EXPECT_EQ(r.sizeKB, 2);
}

TEST(Capture, MissingOrDamagedInput) {
    PQLIB_SYMBOLOGY r;
    EXPECT_EQ(pqSymb_readFromElement(nullptr, nullptr, 0, nullptr, &r), PQLIB_ERROR);
    HostElmDescr d;
    d.bytes = {3, 0, 0x10};  // too short to be a record
    EXPECT_EQ(pqSymb_readFromElement(&d, nullptr, 0, nullptr, &r), PQLIB_ERROR);
    EXPECT_EQ(r.elementType, 0);
    EXPECT_EQ(pqSymb_readFromElement(&d, nullptr, 0, nullptr, nullptr), PQLIB_ERROR);
}

}  // namespace
