// Capturing an element's symbology: a small design file with levels, styles, fonts, tags and a
// cell, read element by element; and records built by hand for the sizes the file format does
// not reach through JSON (a custom style without scale, many linkages).
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/conform/pqSymbCapture.h"
#include "app/ground/mainSettings.h"
#include "host/hostDgn.h"
#include "host/hostDgnItem.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostTag.h"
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

// One context through a scan, with the file changed while the scan is open (its read
// transaction held, where the context and the host keep what they read): every name, the colour
// table, tags and item types read as they are now, not as they were when first read.  A run of
// other elements is captured before each check so the host has the ids of tagged elements and
// of elements with item types in hand, not only its queries.
TEST(CaptureContext, FollowsChangesToTheFileMadeDuringAScan) {
    kltest::TempDir dir;
    DICTIONARY_SETTINGS saved{};
    std::memcpy(&saved, &gSettings, sizeof saved);
    gSettings.cfg.bCheckTags = 1;
    gSettings.cfg.bCheckItemTypes = 1;
    std::string err;
    HostDgnFile* file = nullptr;
    ASSERT_EQ(hostDgn_create(dir.file("ctx.kdgn"), &file, &err), HOST_SUCCESS) << err;
    HostLevelInfo road;
    road.id = 10;
    road.name = "ROAD";
    ASSERT_EQ(hostLevel_create(file, road, &err), HOST_SUCCESS) << err;
    HostModelInfo m;
    m.name = "Plan";
    ASSERT_EQ(hostModel_create(file, m, &err), HOST_SUCCESS) << err;
    HostModelRef* model = hostModel_get(file, m.id);
    HostTagSet set;
    set.name = "ASSET";
    set.tags = {{"OWNER", HOST_TAG_TEXT, "", "Owner", true}};
    ASSERT_EQ(hostTag_defineSet(file, set, &err), HOST_SUCCESS) << err;
    HostItemLibrary lib;
    lib.name = "Assets";
    lib.items = {{"Manhole", {{"Depth", "double"}}}};
    ASSERT_EQ(hostItem_defineLibrary(file, lib, &err), HOST_SUCCESS) << err;
    // A line in custom style 21 and colour 3, a text in font 7 (neither style nor font defined
    // yet), and 60 plain lines.
    auto append = [&](const HostElmInfo& e) {
        HostElmNode n;
        n.info = e;
        HostElmDescr d;
        EXPECT_EQ(hostElmdscr_build(n, d.bytes, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(hostElmdscr_append(model, d, &err), HOST_SUCCESS) << err;
        return d.filePos;
    };
    HostElmInfo line;
    line.type = HOST_ELM_LINE;
    line.level = 10;
    line.points = {{0, 0, 0}, {3, 4, 0}};
    HostElmInfo styled = line;
    styled.style = 21;
    styled.colour = 3;
    HostElmInfo text;
    text.type = HOST_ELM_TEXT;
    text.level = 10;
    text.text = "MH1";
    text.font = 7;
    text.width = text.height = 1;
    const uint32_t linePos = append(styled), textPos = append(text);
    std::vector<uint32_t> others;
    for (int i = 0; i < 60; ++i) others.push_back(append(line));

    PQSYMB_CAPTURECONTEXT ctx;
    auto capture = [&](uint32_t pos) {
        HostElmDescr d;
        EXPECT_EQ(hostElmdscr_read(model, pos, d, &err), HOST_SUCCESS) << err;
        auto r = std::make_unique<PQLIB_SYMBOLOGY>();
        EXPECT_EQ(pqSymbCapture_readFromElementExt(&d, nullptr, pos, model, r.get(), &ctx), PQLIB_SUCCESS);
        return r;
    };
    auto captureOthers = [&] {
        for (uint32_t pos : others) {
            auto r = capture(pos);
            EXPECT_STREQ(r->tagNames, "");
            EXPECT_STREQ(r->itemTypes, "");
        }
    };
    uint64_t textId = hostElm_get64(capture(textPos)->elementHeader, HOST_ELM_OFS_ID);
    HostColourTable colours{};
    ASSERT_EQ(hostSymb_getColourTable(file, colours), HOST_SUCCESS);

    HostScanCriteria all;
    HostScan* scan = hostScan_begin(model, all, &err);
    ASSERT_NE(scan, nullptr) << err;
    HostScanHit hit;
    ASSERT_EQ(hostScan_next(scan, hit, &err), HOST_SUCCESS);  // the scan's read transaction is open
    captureOthers();
    auto before = capture(linePos);
    EXPECT_STREQ(before->levelName, "ROAD");
    EXPECT_STREQ(before->lineStyleName, "21");
    EXPECT_EQ(before->colourRGB[0], colours[3].red);
    EXPECT_STREQ(capture(textPos)->fontName, "7");

    road.name = "ROADS";
    ASSERT_EQ(hostLevel_update(file, road, &err), HOST_SUCCESS) << err;
    HostLineStyle kerb{21, "Kerb Dashed"};
    ASSERT_EQ(hostSymb_addLineStyle(file, kerb, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostSymb_addFont(file, HostFont{7, "Gothic", 0}, &err), HOST_SUCCESS) << err;
    colours[3] = HostRgb{1, 2, 3};
    ASSERT_EQ(hostSymb_setColourTable(file, colours, &err), HOST_SUCCESS) << err;
    HostTagValue owner;
    owner.setName = "ASSET";
    owner.tagName = "OWNER";
    owner.text = "City";
    uint32_t tagPos = 0;
    ASSERT_EQ(hostTag_attach(model, linePos, owner, &tagPos, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostItem_attach(file, textId, HostItemInstance{"Assets", "Manhole", {{"Depth", "2.5"}}}, &err), HOST_SUCCESS)
        << err;

    captureOthers();
    auto after = capture(linePos);
    EXPECT_STREQ(after->levelName, "ROADS");
    EXPECT_STREQ(after->lineStyleName, "Kerb Dashed");
    EXPECT_EQ(after->colourRGB[0], 1);
    EXPECT_EQ(after->colourRGB[2], 3);
    EXPECT_STREQ(after->tagNames, "ASSET.OWNER");
    EXPECT_STREQ(after->tagValues, "City");
    auto textAfter = capture(textPos);
    EXPECT_STREQ(textAfter->fontName, "Gothic");
    EXPECT_STREQ(textAfter->itemTypes, "Assets.Manhole.Depth=2.5\n");

    // Taken away again: gone from the next capture.
    ASSERT_EQ(hostTag_remove(model, tagPos, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostItem_detach(file, textId, "Assets", "Manhole", &err), HOST_SUCCESS) << err;
    captureOthers();
    EXPECT_STREQ(capture(linePos)->tagNames, "");
    EXPECT_STREQ(capture(textPos)->itemTypes, "");
    hostScan_end(scan);
    hostDgn_close(file);
    std::memcpy(&gSettings, &saved, sizeof saved);
}

}  // namespace
