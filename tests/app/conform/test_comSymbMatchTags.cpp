// Tags read from a design file and compared with a feature: a text tag where the feature asks
// for a number, a tag displayed otherwise than its tag set says, and the feature an element's
// "Symbology" tag names (this feature, another one, or none of the loaded tables).
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/conform/featureMatch.h"
#include "app/conform/pqSymbCapture.h"
#include "app/conform/pqSymbMatch.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "matchFixture.h"
#include "pqlib/pqStringMatch.h"
#include "support/testSupport.h"

using namespace matchtest;

namespace {

// Positions (lines on ROAD, conforming to linearFeature()): 1 ID and DEPTH as a number;
// 2 DEPTH as a text; 3 ID hidden (its set shows it); 4 REMARK shown (its set hides it);
// 5 Symbology naming "Roads.Kerb Line"; 6 naming a feature no table has.
const char* kDesign = R"({"levels":[{"id":10,"name":"ROAD","colour":3,"weight":2}],
  "tagSets":[
    {"name":"ASSET","tags":[{"name":"ID","type":"text"},{"name":"DEPTH","type":"double"},
                            {"name":"REMARK","type":"text","displayed":false},{"name":"Symbology","type":"text"}]},
    {"name":"SURVEY","tags":[{"name":"DEPTH","type":"text"}]}],
  "models":[{"name":"Plan","elements":[
    {"type":"line","level":"ROAD","colour":3,"weight":2,"points":[[0,0],[1,1]],
     "tags":[{"set":"ASSET","tag":"ID","value":"MH-1"},{"set":"ASSET","tag":"DEPTH","value":1.5}]},
    {"type":"line","level":"ROAD","colour":3,"weight":2,"points":[[0,0],[1,1]],
     "tags":[{"set":"SURVEY","tag":"DEPTH","value":"1.5"}]},
    {"type":"line","level":"ROAD","colour":3,"weight":2,"points":[[0,0],[1,1]],
     "tags":[{"set":"ASSET","tag":"ID","value":"MH-2","displayed":false}]},
    {"type":"line","level":"ROAD","colour":3,"weight":2,"points":[[0,0],[1,1]],
     "tags":[{"set":"ASSET","tag":"REMARK","value":"new","displayed":true}]},
    {"type":"line","level":"ROAD","colour":3,"weight":2,"points":[[0,0],[1,1]],
     "tags":[{"set":"ASSET","tag":"Symbology","value":"Roads.Kerb Line"}]},
    {"type":"line","level":"ROAD","colour":3,"weight":2,"points":[[0,0],[1,1]],
     "tags":[{"set":"ASSET","tag":"Symbology","value":"Roads.Bollard"}]}]}]})";

// Imports the design, opens it, and collects its six lines in file order. The root is a table root
// named "Roads", so features added under it carry names of the form "Roads.<name>", as the
// Symbology tag values do.
struct TagMatch : ::testing::Test {
    kltest::TempDir dir;
    HostModelRef* model = nullptr;
    std::vector<uint32_t> positions;
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    void SetUp() override {
        resetSettings();
        gSettings.cfg.bCheckTags = 1;
        gSettings.cfg.bCheckAttachedTags = 1;
        std::string err;
        ASSERT_EQ(hostDgnJson_importText(kDesign, "d.json", dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostDgn_openSession(dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
        model = hostModel_find(hostDgn_sessionFile(), "Plan");
        HostScanCriteria lines;
        // Only elements of type 3, the six lines, are collected.
        hostScan_addType(lines, 3);
        uint32_t resume = 0;
        ASSERT_EQ(hostScan_collect(model, lines, 100, positions, resume, &err), HOST_SUCCESS) << err;
        // The tests index positions 0 to 5 by the list above kDesign, so exactly six are required.
        ASSERT_EQ(positions.size(), 6u);
        root = featureTree_allocate();
        root->flags = FEATURE_FLAGS_TABLEROOT;
        set(root->symbology.name, "Roads");
    }
    void TearDown() override {
        // Frees the root and the features pasted under it, then closes the session and resets
        // settings so the next test starts clean.
        featureTable_destroyList(&root);
        hostDgn_closeSession();
        resetSettings();
    }
    // Each added feature copies linearFeature(), which every line conforms to, so only the tag
    // checks can produce differences. Features are pasted at the end of the root.
    PQLIB_SYMBOLOGYFEATURE* add(const char* name) {
        PQLIB_SYMBOLOGYFEATURE* f = featureTree_allocate();
        f->symbology = *linearFeature();
        set(f->symbology.name, name);
        feature_pasteChainByFeature(root, f, root, FEATURE_PASTE_INTO_END, true);
        return f;
    }
    PQLIB_SYMBOLOGY capture(size_t index) {
        HostElmDescr d;
        std::string err;
        EXPECT_EQ(hostElmdscr_read(model, positions[index], d, &err), HOST_SUCCESS) << err;
        PQLIB_SYMBOLOGY e;
        // The element is converted with the tag settings from SetUp, so its tags are read into the
        // symbology; 0 means it was read.
        EXPECT_EQ(pqSymb_readFromElement(&d, nullptr, positions[index], model, &e), 0);
        return e;
    }
    std::string differences(const PQLIB_SYMBOLOGYFEATURE* f, size_t index) {
        PQLIB_SYMBOLOGY e = capture(index);
        std::string diffs;
        // A match must coincide with an empty difference text. Callers can therefore compare the
        // returned string alone, where "" means the element matched.
        bool matched = featureMatch_matchBySymbologyExt(f, &e, false, false, 1, 0, 0, nullptr, &diffs, nullptr, false, model);
        EXPECT_EQ(matched, diffs.empty()) << diffs;
        return diffs;
    }
};

TEST_F(TagMatch, TypeAndDisplayOfTheTagsChecked) {
    PQLIB_SYMBOLOGY e = capture(0);
    // Both strings hold one character per attached tag, in order ID then DEPTH.
    EXPECT_STREQ(e.tagTypes, "14");
    EXPECT_STREQ(e.tagDisplay, "11");

    PQLIB_SYMBOLOGYFEATURE* f = add("Manhole");
    f->symbology.match.matchTagValues = 1;
    // Names and values are comma-separated lists paired by position, with simple wildcards in the
    // values.
    f->symbology.tagValueWildcard = PQSTRING_WILDCARD_Simple;
    struct Case {
        const char* names;
        const char* values;
        size_t element;
        const char* differences;
    } cases[] = {
        {"ASSET.ID,ASSET.DEPTH", "MH-*,1-2", 0, ""},
        {"SURVEY.DEPTH", "1-2", 1, "tag type (SURVEY.DEPTH : text)"},
        {"SURVEY.DEPTH", "1.5*", 1, ""},  // a text pattern: the text tag is right
        {"ASSET.ID", "MH-*", 2, "tag display (ASSET.ID : Off)"},
        {"ASSET.REMARK", "*", 3, "tag display (ASSET.REMARK : On)"},
        {"ASSET.ID", "MH-*", 3, "tag value missing (ASSET.ID)"},
    };
    // The same feature is reused; each case only rewrites the tag names and values before matching
    // one element.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.names) + " = " + c.values);
        set(f->symbology.sample.tagNames, c.names);
        set(f->symbology.sample.tagValues, c.values);
        EXPECT_EQ(differences(f, c.element), c.differences);
    }
}

TEST_F(TagMatch, FeatureNamedByTheSymbologyTag) {
    PQLIB_SYMBOLOGYFEATURE* kerb = add("Kerb Line");
    PQLIB_SYMBOLOGYFEATURE* other = add("Footway");
    // Only the Symbology tag comparison is switched on, so the tag's value alone decides between
    // the two features.
    for (PQLIB_SYMBOLOGYFEATURE* f : {kerb, other}) f->symbology.match.matchTagSymbology = 1;
    EXPECT_EQ(differences(kerb, 4), "");
    EXPECT_EQ(differences(other, 4), "tag symbology: (Roads.Kerb Line)");
    // "Roads.Bollard" names no feature in the loaded table, which is reported as its own
    // difference.
    EXPECT_EQ(differences(kerb, 5), "tag feature not found (Roads.Bollard)");
    // The search finds the named feature, not the first that would otherwise do.
    PQLIB_SYMBOLOGY e = capture(4);
    // The search runs from the root over both features and must return the Kerb Line feature
    // itself.
    PQLIB_SYMBOLOGYFEATURE* found = pqSymb_findMatchingFeatureExt(root, &e, false, false, 1, 0, 0, nullptr, model);
    EXPECT_EQ(found, kerb);
}

}  // namespace
