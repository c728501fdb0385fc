// Reading an element in two stages for the search of its first match, against reading the whole
// record first: on a generated drawing (lines, line strings, shapes with fill and patterns,
// texts, cells, ByLevel and extended colours, custom styles, tags, item types and linkages, on
// levels that differ in case and in non-ASCII letters) and generated standards (features the
// quick form answers and features only the whole comparison can), both must find the same
// feature for every element, with and without ranges; and the record completed afterwards must
// be the whole record.
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/conform/featureDefine.h"
#include "app/conform/featureMatch.h"
#include "app/conform/pqSymbCapture.h"
#include "app/conform/pqSymbMatch.h"
#include "app/featuretables/featureEdit.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "matchFixture.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace {

using matchtest::set;

// Levels the generated design defines, in the order of their ids 10 to 13; every generated element
// picks its level from these, and components inside a cell use only the first two.
const char* const kLevelNames[] = {"ROAD", "Kerb", "TEXT é", "Straße"};
// Level names as features spell them: the file's, other cases, others the file lacks.
const char* const kFeatureLevels[] = {"ROAD", "road", "KERB", "Kerb", "TEXT É", "text é", "STRAßE", "NONE"};
// JSON fragments pasted into the element text as they are, so the quoted ones carry their own
// quotes: colour numbers, the word ByLevel, or an RGB array.
const char* const kColours[] = {"0", "3", "7", "\"ByLevel\"", "[255,128,0]"};
const char* const kWeights[] = {"0", "2", "\"ByLevel\""};
// Only "Dashed Kerb" is defined in the design, as style 20; 3 stays a bare number and ByLevel
// takes the level's style.
const char* const kStyles[] = {"0", "3", "\"ByLevel\"", "\"Dashed Kerb\""};
// "dashed kerb" differs from the file's name only in case, so it tests how style names compare.
const char* const kFeatureStyles[] = {"0", "3", "ByLevel", "Dashed Kerb", "dashed kerb"};
// Matches the fifth entry of kColours: the RGB array 255,128,0 is FF 80 00 in hex, so the feature
// colour is the RGB base plus 0xFF8000.
const uint32_t kFeatureColours[] = {0, 3, 7, PQSYMB_COLOUR_BYLEVEL, PQSYMB_COLOUR_RGB_BASE + 0xFF8000};
const uint32_t kFeatureWeights[] = {0, 2, PQSYMB_WEIGHT_BYLEVEL};
// Element types a feature may ask for; feature() maps 17 to text, 6 to shape, 2 to cell and the
// others (3 and 4) to linear.
const int kTypes[] = {2, 3, 4, 6, 17};

struct Generator : matchtest::RandomPicker {
    using RandomPicker::RandomPicker;

    // The members every element shares; each call draws four picks, so changing the order of calls
    // changes the whole drawing for a given seed.
    std::string symbology() {
        return std::string("\"level\":\"") + pick(kLevelNames) + "\",\"colour\":" + pick(kColours) +
               ",\"weight\":" + pick(kWeights) + ",\"style\":" + pick(kStyles);
    }

    // Places element i on a grid fifty wide: i = 123 gives x "23", y "2" and the first point
    // [23,2]. The extras are drawn before the type, so any kind of element may carry them.
    std::string element(int i) {
        std::string x = std::to_string(i % 50), y = std::to_string(i / 50);
        std::string at = "[" + x + "," + y + "]";
        std::string extra;
        // Signature 20299 is the first user-defined one, so these elements get an attribute id and
        // user data beside the application linkage 7000.
        if (chance(10)) extra += ",\"linkages\":[{\"id\":7000,\"data\":\"41424344\"},{\"id\":20299,\"data\":\"1111\"}]";
        if (chance(10)) extra += ",\"tags\":[{\"set\":\"ASSET\",\"tag\":\"OWNER\",\"value\":\"Smith, J\"}]";
        if (chance(8)) extra += ",\"items\":[{\"library\":\"Civil\",\"item\":\"Kerb\",\"values\":{\"Height\":\"0.15\"}}]";
        // Six cases: 0 to 4 are the five kinds, and the default is a second form of plain line.
        switch (pick(6)) {
            case 0:
                return "{\"type\":\"line\"," + symbology() + ",\"points\":[" + at + ",[" + x + ".5," + y + ".5]]" + extra + "}";
            case 1:
                return "{\"type\":\"lineString\"," + symbology() + ",\"points\":[" + at + ",[" + x + ".5," + y + "],[" + x +
                       ".5," + y + ".5]]" + extra + "}";
            // A shape repeats its first point at the end, so it is closed; every shape has line
            // style scale 2.5, the value a feature that compares scale expects.
            case 2: {
                std::string fill = chance(50) ? ",\"fill\":\"opaque\",\"fillColour\":4" : "";
                if (chance(30)) fill += ",\"pattern\":{\"kind\":\"hatch\",\"spacing\":1500,\"angle\":45}";
                return "{\"type\":\"shape\"," + symbology() + fill + ",\"lineStyleScale\":2.5,\"points\":[" + at + ",[" + x +
                       ".5," + y + "],[" + x + ".5," + y + ".5]," + at + "]" + extra + "}";
            }
            case 3:
                // Width and height 2500 with 1000 units of resolution per master unit give 2.5
                // master units, the height a feature that compares text height asks for.
                return "{\"type\":\"text\"," + symbology() + ",\"text\":\"CH " + std::to_string(i) +
                       "\",\"font\":\"Engineering\",\"width\":2500,\"height\":2500,\"origin\":" + at +
                       (chance(50) ? ",\"textStyle\":\"Notes 2.5\"" : "") + (chance(20) ? ",\"rotation\":180" : "") + extra +
                       "}";
            case 4:
                // The two components lie on different levels, so a cell's levels are part of what
                // the whole read must reproduce.
                return "{\"type\":\"cell\"," + symbology() + ",\"name\":\"KERB\",\"origin\":" + at +
                       ",\"components\":[{\"type\":\"line\",\"level\":\"ROAD\",\"points\":[[0,0],[1,0]]},"
                       "{\"type\":\"line\",\"level\":\"Kerb\",\"points\":[[0,1],[1,1]]}]" + extra + "}";
            default:
                // The end point is built by joining strings, not by adding: y "2" gives "12", so i
                // = 0 runs from [0,0] to [0,10].
                return "{\"type\":\"line\"," + symbology() + ",\"points\":[" + at + ",[" + x + ",1" + y + "]]" + extra + "}";
        }
    }

    // Levels 10 to 13 carry colours and a weight so ByLevel values resolve; font 3, style 20, the
    // text style, tag set and item library are the ones the elements name.
    std::string design(int elements) {
        std::string json = R"({"levels":[{"id":10,"name":"ROAD","colour":5,"weight":2},{"id":11,"name":"Kerb","colour":3},
          {"id":12,"name":"TEXT é"},{"id":13,"name":"Straße","colour":7}],
          "fonts":[{"number":3,"name":"Engineering","fontGroup":1}],
          "lineStyles":[{"number":20,"name":"Dashed Kerb"}],
          "textStyles":[{"name":"Notes 2.5","font":3,"width":2500,"height":2500}],
          "tagSets":[{"name":"ASSET","tags":[{"name":"OWNER","type":"text"}]}],
          "itemTypeLibraries":[{"name":"Civil","items":[{"name":"Kerb","properties":[{"name":"Height","type":"double"}]}]}],
          "models":[{"name":"Plan","uorPerMaster":1000,"elements":[)";
        // A comma goes before every element except the first.
        for (int i = 0; i < elements; ++i) json += (i ? "," : "") + element(i);
        return json + "]}]}";
    }

    // A feature on one of the levels; most compare no more than level, colour, weight and style
    // (the quick form answers them), some compare more or have ranges.
    void feature(PQLIB_SYMBOLOGYDIALOG& s) {
        // One type drives the feature type, the sample's element type and its mask entry.
        int type = pick(kTypes);
        s.featureType = type == 17 ? FEATURE_TYPE_TEXT : type == 6 ? FEATURE_TYPE_SHAPE : type == 2 ? FEATURE_TYPE_CELL
                                                                                               : FEATURE_TYPE_LINEAR;
        s.sample.elementType = type;
        s.match.elementTypeMask[type] = 1;
        // A second pick may add another type to the mask, or land on the same one.
        if (chance(20)) s.match.elementTypeMask[pick(kTypes)] = 1;
        set(s.sample.levelName, pick(kFeatureLevels));
        s.sample.colour = pick(kFeatureColours);
        s.sample.weight = pick(kFeatureWeights);
        set(s.sample.lineStyleName, pick(kFeatureStyles));
        s.sample.lineStyleScale = 1;
        s.sample.textColour = PQSYMB_COLOUR_NONE;
        // Each comparison is switched on by chance, so features range from matching nearly
        // anything to checking all four members.
        s.match.matchLevel = chance(90);
        s.match.matchColour = chance(80);
        s.match.matchWeight = chance(60);
        s.match.matchStyle = chance(60);
        // The comma operator sets the flag and the sample value together; these comparisons need
        // more than the quick form holds.
        if (chance(5)) s.match.matchLineStyleScale = 1, s.sample.lineStyleScale = 2.5;
        if (chance(4)) s.match.matchItemTypes = 1, set(s.sample.itemTypes, "Civil,Kerb,Height,1");
        if (chance(4)) s.match.matchTagSets = 1, set(s.sample.tagSetNames, "ASSET");
        if (chance(4)) s.match.matchFillType = 1, s.sample.fillType = pick(2);
        if (chance(4)) s.match.matchTextHeight = 1, s.sample.textHeight = 2.5;
        // The level range is either a wildcard or a list of two names; the colour range spans
        // indexes 0 to 7.
        if (chance(10)) {
            s.match.rangeToggles[FEATURE_RANGE_LEVEL] = 1;
            set(s.levelRange, chance(50) ? "R*" : "ROAD,Kerb");
        }
        if (chance(10)) {
            s.match.rangeToggles[FEATURE_RANGE_COLOUR] = 1;
            set(s.colourRange, "0-7");
        }
    }

    // The first feature goes under the root and each later one after the previous, so the list
    // keeps the order F0, F1 and so on; ids are added and the tree marked changed once all are in
    // place. The caller destroys the list.
    PQLIB_SYMBOLOGYFEATURE* standard(int count) {
        PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList("Generated");
        PQLIB_SYMBOLOGYFEATURE* last = nullptr;
        for (int i = 0; i < count; ++i) {
            PQLIB_SYMBOLOGYFEATURE* f = featureTree_allocate();
            feature(f->symbology);
            set(f->symbology.name, "F" + std::to_string(i));
            last = last ? featureEdit_addMadeAfter(root, f, last, 0) : featureEdit_addMadeUnderFeature(root, f, root, 0);
        }
        featureTable_addListIds(root);
        featureTree_noteChanged();
        return root;
    }
};

// What the two records hold, as far as a difference in any captured step shows.
void expectSameRecord(const PQLIB_SYMBOLOGY& whole, const PQLIB_SYMBOLOGY& completed, uint32_t pos) {
    // The description covers the symbology as a whole; the raw arrays and the strings below are
    // compared as well, and every failure names the element's file position.
    EXPECT_EQ(featureDefine_describeSymbology(&whole), featureDefine_describeSymbology(&completed)) << pos;
    EXPECT_EQ(std::memcmp(whole.elementHeader, completed.elementHeader, sizeof whole.elementHeader), 0) << pos;
    EXPECT_EQ(std::memcmp(whole.rangeLow, completed.rangeLow, sizeof whole.rangeLow), 0) << pos;
    EXPECT_EQ(std::memcmp(whole.rangeHigh, completed.rangeHigh, sizeof whole.rangeHigh), 0) << pos;
    EXPECT_EQ(std::memcmp(whole.linkageSignatures, completed.linkageSignatures, sizeof whole.linkageSignatures), 0) << pos;
    EXPECT_EQ(whole.elementTypeName.str(), completed.elementTypeName.str()) << pos;
    EXPECT_EQ(whole.fileModelName.str(), completed.fileModelName.str()) << pos;
    EXPECT_EQ(whole.textString.str(), completed.textString.str()) << pos;
    EXPECT_EQ(whole.textStyleName.str(), completed.textStyleName.str()) << pos;
    EXPECT_EQ(whole.tagNames.str(), completed.tagNames.str()) << pos;
    EXPECT_EQ(whole.itemTypes.str(), completed.itemTypes.str()) << pos;
    EXPECT_EQ(whole.cellLevelChecksum, completed.cellLevelChecksum) << pos;
    EXPECT_EQ(whole.fillType, completed.fillType) << pos;
    EXPECT_EQ(whole.hatch.spacing1, completed.hatch.spacing1) << pos;
    EXPECT_EQ(whole.lineStyleScale, completed.lineStyleScale) << pos;
    EXPECT_EQ(whole.attributeId, completed.attributeId) << pos;
}

// Imports the JSON text into a file in its own temporary folder and opens it; the model is left
// null if "Plan" is missing, which the caller checks. The destructor closes the file.
struct Drawing {
    kltest::TempDir dir;
    HostDgnFile* file = nullptr;
    HostModelRef* model = nullptr;
    explicit Drawing(const std::string& json) {
        std::string err;
        EXPECT_EQ(hostDgnJson_importText(json, "g.json", dir.file("g.kdgn"), false, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(hostDgn_open(dir.file("g.kdgn"), true, &file, &err), HOST_SUCCESS) << err;
        model = hostModel_find(file, "Plan");
    }
    ~Drawing() { hostDgn_close(file); }
};

// Fixed seeds keep the drawing and the standard the same on every run; the scan passes over the
// drawing twice, once without ranges and once with them.
TEST(CaptureForMatch, SameFeatureAndSameRecordAsTheWholeRead) {
    matchtest::resetSettings();
    gSettings.cfg.bCheckTags = 1;
    Generator g(1213);
    Drawing drawing(g.design(600));
    ASSERT_NE(drawing.model, nullptr);
    PQLIB_SYMBOLOGYFEATURE* root = g.standard(300);
    auto whole = std::make_unique<PQLIB_SYMBOLOGY>();
    auto staged = std::make_unique<PQLIB_SYMBOLOGY>();  // reused, so it holds the last element's rest
    // Each way of reading keeps its own context, so what one has read never serves the other.
    PQSYMB_CAPTURECONTEXT wholeContext, stagedContext;
    int elements = 0, matched = 0, completedBySearch = 0;
    for (bool useRanges : {false, true}) {
        std::string err;
        HostScanCriteria c;
        HostScan* scan = hostScan_begin(drawing.model, c, &err);
        ASSERT_NE(scan, nullptr) << err;
        HostScanHit hit;
        HostElmDescr d;
        while (hostScan_nextDescr(scan, hit, d, &err) == HOST_SUCCESS) {
            ASSERT_EQ(pqSymbCapture_readFromElementExt(&d, nullptr, hit.filePos, drawing.model, whole.get(), &wholeContext),
                      PQLIB_SUCCESS);
            ASSERT_EQ(pqSymbCapture_readForMatch(&d, nullptr, hit.filePos, drawing.model, staged.get(), &stagedContext),
                      PQLIB_SUCCESS);
            // The first stage is the whole read's, field by field.
            ASSERT_TRUE(pqSymbCapture_isReadInPart(staged.get(), &stagedContext));
            EXPECT_EQ(staged->elementType, whole->elementType);
            EXPECT_EQ(staged->isOpen, whole->isOpen);
            EXPECT_EQ(staged->elementTypeName.str(), whole->elementTypeName.str());
            EXPECT_EQ(staged->levelName.str(), whole->levelName.str());
            EXPECT_EQ(staged->colour, whole->colour);
            EXPECT_EQ(staged->weight, whole->weight);
            EXPECT_EQ(staged->lineStyleName.str(), whole->lineStyleName.str());

            // The reference answer comes from the record read whole; the staged search may finish
            // the read by itself when a feature needs more than the first stage.
            PQLIB_SYMBOLOGYFEATURE* expected = pqSymb_findMatchingFeatureExt(root, whole.get(), useRanges, true, 1, 0, 0,
                                                                             nullptr, drawing.model);
            PQLIB_SYMBOLOGYFEATURE* found = featureMatch_findMatchingFeatureForRead(root, staged.get(), &stagedContext, useRanges,
                                                                              true, 1, 0, 0, nullptr, drawing.model);
            EXPECT_EQ(found, expected) << "element at " << hit.filePos << " on " << whole->levelName.str()
                                       << ", ranges " << useRanges;
            // Counted before completeRead, which then finishes any record the search left in part;
            // afterwards the two records must agree throughout.
            completedBySearch += !pqSymbCapture_isReadInPart(staged.get(), &stagedContext);
            ASSERT_EQ(pqSymbCapture_completeRead(staged.get(), &stagedContext), PQLIB_SUCCESS);
            EXPECT_FALSE(pqSymbCapture_isReadInPart(staged.get(), &stagedContext));
            expectSameRecord(*whole, *staged, hit.filePos);
            ++elements;
            matched += found != nullptr;
        }
        hostScan_end(scan);
    }
    // Both answers and both ways through the search are reached.
    EXPECT_GE(elements, 1200);  // and the tag elements
    EXPECT_GT(matched, 100);
    EXPECT_LT(matched, elements);
    // The bounds prove the search sometimes completes the read and often does not, and that some
    // elements match and some do not.
    EXPECT_GT(completedBySearch, 50);
    EXPECT_LT(completedBySearch, elements - 100);
    // Settings are reset on the way out as on the way in, so other tests start from the same
    // state.
    featureTable_destroyList(&root);
    matchtest::resetSettings();
}

// A damaged element fails in the first stage as the whole read fails, with a blank record; a
// whole read with the context leaves nothing to complete.
TEST(CaptureForMatch, DamagedElementsAndWholeReads) {
    matchtest::resetSettings();
    // Three elements are enough; only the first hit is kept and its scan is ended before the
    // reads.
    Generator g(7);
    Drawing drawing(g.design(3));
    HostElmDescr d;
    std::string err;
    HostScanCriteria c;
    HostScan* scan = hostScan_begin(drawing.model, c, &err);
    HostScanHit hit;
    ASSERT_EQ(hostScan_nextDescr(scan, hit, d, &err), HOST_SUCCESS) << err;
    hostScan_end(scan);
    PQSYMB_CAPTURECONTEXT context;
    auto record = std::make_unique<PQLIB_SYMBOLOGY>();
    ASSERT_EQ(pqSymbCapture_readForMatch(&d, nullptr, hit.filePos, drawing.model, record.get(), &context), PQLIB_SUCCESS);
    EXPECT_TRUE(pqSymbCapture_isReadInPart(record.get(), &context));
    // A whole read through the same context leaves nothing in part, even after a staged read of
    // that element.
    ASSERT_EQ(pqSymbCapture_readFromElementExt(&d, nullptr, hit.filePos, drawing.model, record.get(), &context), PQLIB_SUCCESS);
    EXPECT_FALSE(pqSymbCapture_isReadInPart(record.get(), &context));

    HostElmDescr damaged = d;
    // Cut to twenty bytes the record is too short: the first stage fails, leaves nothing pending
    // and blanks the type and level.
    damaged.bytes.resize(20);
    EXPECT_EQ(pqSymbCapture_readForMatch(&damaged, nullptr, hit.filePos, drawing.model, record.get(), &context), PQLIB_ERROR);
    EXPECT_FALSE(pqSymbCapture_isReadInPart(record.get(), &context));
    EXPECT_EQ(record->elementType, 0);
    EXPECT_TRUE(record->levelName.empty());
    // The staged read needs a context; without one it fails.
    EXPECT_EQ(pqSymbCapture_readForMatch(&d, nullptr, hit.filePos, drawing.model, record.get(), nullptr), PQLIB_ERROR);
}

}  // namespace
