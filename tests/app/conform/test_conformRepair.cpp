// What a change also repairs when asked: the element's tags take the feature's plain values
// (patterns and ranges are left), and a dimension whose text was edited keeps its text layout
// under the new style; with the settings off neither happens.
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/conform/conformActions.h"
#include "app/conform/conformState.h"
#include "app/conform/pqSymbWrite.h"
#include "app/log/mainMode.h"
#include "host/hostElmdscr.h"
#include "host/hostScan.h"
#include "host/hostSymbStyle.h"
#include "host/hostTag.h"
#include "host/hostUi.h"
#include "matchFixture.h"
#include "support/testSupport.h"

namespace {

using matchtest::set;

// The line carries the tag values OLD and 1 that the first test expects either to keep or to lose
// to the feature's values. The dimension is marked text-edited and overrides justification, text
// frame and text height, so the repair test can see which of the three survive a change from style
// STD to NEW.
const char* kDesign = R"({"levels":[{"id":10,"name":"ROAD","colour":3,"weight":2}],
  "dimensionStyles":[{"name":"STD"},{"name":"NEW"}],
  "tagSets":[{"name":"TS","tags":[{"name":"T","type":"text"},{"name":"N","type":"short"}]}],
  "models":[{"name":"Work","uorPerMaster":1000,"elements":[
    {"type":"line","level":"ROAD","colour":1,"weight":2,"style":0,"points":[[0,0],[1000,0]],
     "tags":[{"set":"TS","tag":"T","value":"OLD"},{"set":"TS","tag":"N","value":1}]},
    {"type":"dimension","level":"ROAD","colour":3,"weight":2,"style":0,"dimStyle":"STD","textEdited":true,
     "points":[[0,0],[1000,0]],"settings":{"justification":2,"textFrame":1,"textHeight":500}}]}]})";

struct RepairTest : ::testing::Test {
    kltest::TempDir dir;
    void SetUp() override {
        matchtest::resetSettings();
        hostUi_reset();
        // Prompts go to the scripted responder, which the locale test feeds from an answers file.
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
    }
    // A fresh copy of the design as the session's file.
    void load() {
        // Any session left open by an earlier loop iteration is closed before the next file is
        // opened.
        hostDgn_closeSession();
        // The counter gives each load its own file (d1.kdgn, d2.kdgn, ...), so a case never
        // reopens a file that an earlier case wrote into.
        std::string err, path = dir.file("d" + std::to_string(++loads) + ".kdgn");
        ASSERT_EQ(hostDgnJson_importText(kDesign, "d.json", path, false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostDgn_openSession(path, false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostModel_setActive(model()), HOST_SUCCESS);
    }
    int loads = 0;
    void TearDown() override {
        conform_initialise("");
        hostDgn_closeSession();
        hostUi_reset();
    }
    // The model is looked up by name on every call, so after each load() it refers to the newly
    // opened session rather than to a stale pointer.
    HostModelRef* model() { return hostModel_find(hostDgn_sessionFile(), "Work"); }
    // A dimension feature that gives the dimension style NEW.
    static std::unique_ptr<PQLIB_SYMBOLOGYDIALOG> newStyleFeature() {
        auto f = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
        *f = {};
        // Only dimension elements match, and dimension style is a compared property, so writing
        // this feature gives a dimension the style NEW.
        f->featureType = FEATURE_TYPE_DIMENSION;
        f->match.elementTypeMask[HOST_ELM_DIMENSION] = 1;
        f->match.matchDimStyle = 1;
        set(f->sample.dim.styleName, "NEW");
        return f;
    }
    // The element at pos as the model holds it now.
    HostElmInfo decodeAt(uint32_t pos) {
        HostElmDescr d;
        HostElmInfo info;
        std::string err;
        // EXPECT rather than ASSERT is used here because gtest's ASSERT macros can only be used in
        // functions returning void.
        EXPECT_EQ(hostElmdscr_read(model(), pos, d, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(hostElm_decode(d.bytes.data(), d.bytes.size(), info, &err), HOST_SUCCESS) << err;
        return info;
    }
    uint32_t first(int type) {
        HostScanCriteria c;
        hostScan_addType(c, type);
        std::vector<uint32_t> found;
        uint32_t resume = 0;
        std::string err;
        hostScan_collect(model(), c, 1, found, resume, &err);
        return found.empty() ? 0 : found.front();
    }
    std::string tagValue(const char* name) {
        HostElmDescr d;
        std::string err;
        // The tags are found through the element ID read from the raw bytes of the first line. A
        // tag name the line lacks yields "(none)".
        hostElmdscr_read(model(), first(HOST_ELM_LINE), d, &err);
        for (const HostTagValue& t : hostTag_list(model(), hostElm_get64(d.bytes.data(), HOST_ELM_OFS_ID)))
            if (t.tagName == name) return hostTag_valueText(t);
        return "(none)";
    }
};

TEST_F(RepairTest, TagsTakeThePlainValuesOfTheFeatureWhenAsked) {
    struct Case {
        int autoFix;
        const char* values;
        const char* t;
        const char* n;
    } cases[] = {
        {1, R"("NEW","5")", "NEW", "5"},
        {0, R"("NEW","5")", "OLD", "1"},
        {1, R"("N*","2-6")", "OLD", "1"},  // a pattern and a range name no one value
    };
    for (const Case& c : cases) {
        // Failures are labelled with the case's values, plus " fixed" when auto fix is on, for
        // example "NEW","5" fixed.
        SCOPED_TRACE(std::string(c.values) + (c.autoFix ? " fixed" : ""));
        load();
        // Only this setting differs between the first two cases, which share the same values but
        // expect opposite results.
        gSettings.conform.iAutoFixTagValues = c.autoFix;
        auto f = matchtest::linearFeature();
        f->match.matchTagValues = 1;
        set(f->sample.tagNames, R"("TS.T","TS.N")");
        set(f->sample.tagValues, c.values);
        PQSYMB_WRITEOPTIONS options;
        ASSERT_EQ(conformActions_writeElement(model(), first(HOST_ELM_LINE), 0, f.get(), &options), HOST_SUCCESS);
        EXPECT_EQ(tagValue("T"), c.t);
        EXPECT_EQ(tagValue("N"), c.n);
    }
}

TEST_F(RepairTest, AnEditedDimensionKeepsItsTextLayoutUnderTheNewStyleWhenAsked) {
    // Repair on is tried first; load() then restores the unedited dimension, so the off case also
    // starts with all three overrides.
    for (int repair : {1, 0}) {
        SCOPED_TRACE(repair);
        load();
        gSettings.conform.iAttemptMultiLineDimRepair = repair;
        auto f = newStyleFeature();
        PQSYMB_WRITEOPTIONS options;
        uint32_t pos = first(HOST_ELM_DIMENSION);
        ASSERT_EQ(conformActions_writeElement(model(), pos, 0, f.get(), &options), HOST_SUCCESS);
        HostElmInfo info = decodeAt(pos);
        HostDimStyle now;
        // The element stores a style ID rather than a name, so NEW is looked up in the file to get
        // the ID to compare against.
        ASSERT_EQ(hostSymbStyle_dimStyleByName(hostModel_file(model()), "NEW", now), HOST_SUCCESS);
        EXPECT_EQ(info.dimStyle, now.id);
        std::vector<uint16_t> kept;
        // Collects the IDs of the settings the dimension still overrides. With repair off the list
        // is expected to be empty, so none of justification, frame or height is kept.
        for (const HostDimSetting& s : info.dimSettings) kept.push_back(s.id);
        if (repair)
            EXPECT_EQ(kept, (std::vector<uint16_t>{HOST_DIMPROP_JUSTIFICATION, HOST_DIMPROP_TEXTFRAME}))
                << "the text height follows the style; the layout of the edited text stays";
        else
            EXPECT_TRUE(kept.empty());
    }
}

// The dimension's own scale is asked for when its style changes; what the user types is read with
// a full stop under the comma locale the load sets, as everywhere else keyins are read.
TEST_F(RepairTest, TheDimensionScaleTypedIsReadTheSameInAnyLocale) {
    kltest::CommaLocale comma;
    // The comma-decimal locale stays in force for the rest of this test's scope; without one the
    // test has nothing to show.
    if (comma.name.empty()) GTEST_SKIP() << "no comma-decimal locale on this machine";
    hostDgn_closeSession();
    std::string err, path = dir.file("scaled.kdgn");
    ASSERT_EQ(hostDgnJson_importText(R"({"dimensionStyles":[{"name":"STD"},{"name":"NEW"}],
      "models":[{"name":"Work","elements":[{"type":"dimension","dimStyle":"STD","points":[[0,0],[1000,0]],
        "settings":{"dimScale":2}}]}]})", "scaled.json", path, false, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostDgn_openSession(path, false, &err), HOST_SUCCESS) << err;
    // 2.5 is the answer given to the scale prompt; under the comma locale a misread could give 2
    // or 25 rather than 2.5.
    kltest::writeFile(dir.file("answers.txt"), "conform.dimensionScale => 2.5\n");
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
    auto f = newStyleFeature();
    PQSYMB_WRITEOPTIONS options;
    uint32_t pos = first(HOST_ELM_DIMENSION);
    ASSERT_EQ(conformActions_writeElement(model(), pos, 0, f.get(), &options), HOST_SUCCESS);
    HostElmInfo info = decodeAt(pos);
    ASSERT_EQ(info.dimSettings.size(), 1u);
    EXPECT_EQ(info.dimSettings[0].id, HOST_DIMPROP_DIMSCALE);
    // The scale override is replaced by the typed value rather than left at 2.
    EXPECT_EQ(info.dimSettings[0].value, 2.5);
}

}  // namespace
