// Features whose placement is a dimension, note, hatch or curve: activated, then given data
// points, they put an element in the design file that the drafting check finds conforming.
#include <gtest/gtest.h>

#include "app/draft/draftActivate.h"
#include "app/draft/draftHooks.h"
#include "app/featuretables/featureTable.h"
#include "draftFixture.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"

namespace {

using drafttest::Design;
using drafttest::DraftTest;
using drafttest::Tables;

// Same set-up as the hook tests: every element the host writes goes through the drafting check,
// and its trace is kept in log.
class DraftPlace : public DraftTest {
protected:
    std::string log;
    void SetUp() override {
        DraftTest::SetUp();
        hostEvent_removeAll();
        hostEvent_onElementWritten([this](int type, HostModelRef* model, uint32_t pos, const HostElmDescr* added,
                                          const HostElmDescr*) { draftHooks_elmAppended(type, model, pos, added, &log); });
    }
    void TearDown() override {
        hostEvent_removeAll();
        DraftTest::TearDown();
    }
};

TEST_F(DraftPlace, DimensionNoteHatchAndCurveFeaturesPlaceConformingElements) {
    struct Case {
        const char* name;
        const char* keyin;
        int type;
        std::vector<const char*> input;
        int elementType;
    } cases[] = {
        {"Road Width", "lv=ROAD;co=3;wt=2;Kestraline Criteria elementTypeMask 33:1;place dimension",
         FEATURE_TYPE_DIMENSION, {"xy=0,0", "xy=8,0"}, HOST_ELM_DIMENSION},
        {"Callout", "lv=ROAD-TEXT;co=0;Kestraline Criteria elementTypeMask 33:1;place note", FEATURE_TYPE_NOTE,
         {"xy=1,1", "xy=3,4"}, HOST_ELM_DIMENSION},
        {"Verge", "lv=ROAD;co=3;wt=2;pd=0.5;pa=45;Kestraline Criteria elementTypeMask 6:1;place hatch",
         FEATURE_TYPE_HATCH, {"xy=0,0", "xy=5,0", "xy=5,5", "reset"}, HOST_ELM_SHAPE},
        {"Roundabout", "lv=ROAD;co=3;wt=2;Kestraline Criteria elementTypeMask 15:1;place circle",
         FEATURE_TYPE_SHAPE, {"xy=10,10", "xy=10,16"}, HOST_ELM_ELLIPSE},
        {"Kerb Radius", "lv=KERB;co=2;wt=1;Kestraline Criteria elementTypeMask 16:1;place arc",
         FEATURE_TYPE_LINEAR, {"xy=0,0", "xy=2,0", "xy=0,2"}, HOST_ELM_ARC},
    };
    // One design and one table tree serve every case, so each case's element lands one position
    // further on and each new feature joins the same tree.
    Design d;
    Tables t;
    uint32_t position = 0;
    for (const Case& c : cases) {
        PQLIB_SYMBOLOGYFEATURE* f = drafttest::feature(c.name, c.keyin, c.type);
        drafttest::add(t.root, t.root->firstChild, {f});
        // Ids are assigned again after the feature is added and before f->id is used.
        featureTable_addListIds(t.root);
        log.clear();
        ASSERT_EQ(draft_callByFeature(0, t.root, f, nullptr, nullptr, f->id), 0) << c.name;
        for (const char* k : c.input) ASSERT_EQ(hostKeyin_execute(k), HOST_SUCCESS) << c.name << " " << k;
        // Each case should write exactly one element, so the last position must equal the case
        // count so far. The error message is printed to help when nothing was written.
        ++position;
        ASSERT_EQ(hostElmdscr_lastPosition(d.model), position) << c.name << ": " << hostMsg_last(HostMsgArea::Error);
        HostElmDescr descr;
        std::string err;
        ASSERT_EQ(hostElmdscr_read(d.model, position, descr, &err), HOST_SUCCESS) << err;
        // The first 16-bit word of the descriptor is compared with the expected type: a note gives
        // a dimension, a hatch a shape and a circle an ellipse.
        EXPECT_EQ(hostElm_get16(descr.bytes.data(), 0), c.elementType) << c.name;
        EXPECT_NE(log.find("Active feature matches added element\n"), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(draftContext_context().activeFeatureId, f->id) << c.name;
    }
}

}  // namespace
