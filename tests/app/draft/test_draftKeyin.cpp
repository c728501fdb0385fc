#include <gtest/gtest.h>

#include "app/draft/draftKeyin.h"
#include "draftFixture.h"
#include "host/hostLevel.h"

namespace {

using drafttest::Design;
using drafttest::DraftTest;
using drafttest::Tables;
using Keyins = std::vector<std::string>;

class DraftKeyin : public DraftTest {};

// Size keyins follow the drawing scale only with the scale in use and different from 1; values
// that are not numbers go to the host as they stand, which reports them.
TEST_F(DraftKeyin, SizeKeyinsFollowTheDrawingScale) {
    struct Case {
        const char* name;
        double scale;
        bool use;
        const char* text;
        Keyins expected;
    } cases[] = {
        {"scale 1 sends them as stored", 1.0, true, "th=0.0025;tw=0.0025", {"th=0.0025", "tw=0.0025"}},
        {"scale 50", 50.0, true, "th=0.0025;tw=0.0025", {"th=0.125000", "tw=0.125000"}},
        {"scale not in use", 50.0, false, "th=0.0025;tw=0.0025", {"th=0.0025", "tw=0.0025"}},
        {"text size both ways", 50.0, true, "TX=2", {"tx=100.000000"}},
        {"cell scales without a feature keep their value, 0 counts as 1", 10.0, true, "as=0.5;xs=0",
         {"as=0.500000", "xs=1.000000"}},
        {"value up to the first comma", 10.0, true, "ts=2,3", {"ts=2.000000"}},
        {"line spacing, At Least not scaled", 10.0, true, "ls=1;lspace 3;active line space 1",
         {"ls=10.000000", "lspace 3", "ls=1.000000"}},
        {"line style scale without its toggle", 10.0, true, "linestyle scale 2", {"linestyle scale 2.000000"}},
        {"not a number", 50.0, true, "th=abc", {"th=abc"}},
        {"last keyin without a semicolon", 1.0, true, "wt=2;\r\nlc=1", {"wt=2", "lc=1"}},
        {"criteria keyins are the application's own", 1.0, true, "wt=2;Kestraline Criteria levelRange A*;lc=1",
         {"wt=2", "lc=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        gSettings.tools.toolsDrawingScale.UseScale = c.use;
        gSettings.tools.toolsDrawingScale.ActiveScale = c.scale;
        EXPECT_EQ(draftKeyin_callFeatureKeyinExt(c.text, nullptr), 0);
        EXPECT_EQ(sent, c.expected);
    }
    // What the host made of the scaled sizes.
    setScale(50);
    draftKeyin_callFeatureKeyinExt("th=0.0025;tw=0.0025", nullptr);
    EXPECT_DOUBLE_EQ(hostActive_get().textHeight, 0.125);
    EXPECT_DOUBLE_EQ(hostActive_get().textWidth, 0.125);
    EXPECT_EQ(draftKeyin_callFeatureKeyinExt(nullptr, nullptr), 32768);
}

// The feature decides whether cell and line-style scales follow the drawing scale.
TEST_F(DraftKeyin, FeatureRulesForCellAndLineStyleScales) {
    Tables t;
    setScale(4);
    t.kerb->symbology.cellScaleMode = 2;  // cells at the drawing scale (and 1)
    draftKeyin_callFeatureKeyinExt("as=2;ys=0;linestyle scale 2", t.kerb);
    EXPECT_EQ(sent, (Keyins{"as=8.000000", "ys=4.000000", "linestyle scale 2.000000"}));
    sent.clear();
    t.kerb->symbology.cellScaleMode = 1;  // cells at scale 1 only
    t.kerb->symbology.match.matchLineStyleScale = 1;
    draftKeyin_callFeatureKeyinExt("as=2;linestyle scale 2", t.kerb);
    EXPECT_EQ(sent, (Keyins{"as=2.000000", "linestyle scale 8.000000"}));
    sent.clear();
    t.kerb->symbology.cellScaleMode = 2;
    t.kerb->symbology.scaleLock = 1;  // sizes kept as they are
    draftKeyin_callFeatureKeyinExt("as=2", t.kerb);
    EXPECT_EQ(sent, (Keyins{"as=2.000000"}));
}

// Text sizes and line spacing follow the drawing scale when the feature compares its texts at the
// drawing scale; one that compares them at scale 1 alone (the default) or locks its scale keeps
// them, so the texts drafted for it still match it.
TEST_F(DraftKeyin, FeatureRulesForTextSizes) {
    Tables t;
    setScale(50);
    struct Case {
        const char* name;
        int textScaleMode;
        int scaleLock;
        Keyins expected;
    } cases[] = {
        {"at the drawing scale", 0, 0, {"th=0.125000", "tw=0.125000", "ls=0.050000"}},
        {"at the drawing scale and 1", 2, 0, {"th=0.125000", "tw=0.125000", "ls=0.050000"}},
        {"at scale 1 alone", 1, 0, {"th=0.002500", "tw=0.002500", "ls=0.001000"}},
        {"scale locked", 0, 1, {"th=0.002500", "tw=0.002500", "ls=0.001000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        t.roadName->symbology.textScaleMode = c.textScaleMode;
        t.roadName->symbology.scaleLock = c.scaleLock;
        draftKeyin_callFeatureKeyinExt("th=0.0025;tw=0.0025;ls=0.001", t.roadName);
        EXPECT_EQ(sent, c.expected);
    }
}

TEST_F(DraftKeyin, ColourStyleTextAndMirrorRules) {
    struct Case {
        const char* name;
        const char* text;
        Keyins expected;
    } cases[] = {
        {"colour again in the host's form", "co=3", {"active color 3", "co=3"}},
        {"extended colour", "active color 0x01FF8000", {"active color 255,128,0", "active color 0x01FF8000"}},
        {"a colour the host does not read goes once", "co=purple", {"co=purple"}},
        {"style names quoted", "textstyle active ROAD-NAME;dimstyle active \"ROAD WIDTH\"",
         {"textstyle active \"ROAD-NAME\"", "dimstyle active \"ROAD WIDTH\""}},
        {"an empty style name sends nothing", "dimstyle active  ", {}},
        {"text strings collected and sent last", "string=HIGH STREET;co=1;string=2",
         {"active color 1", "co=1", "string=HIGH STREET;string=2"}},
        {"place note", "place note now", {"place note"}},
        {"place text as it stands", "place text", {"place text"}},
        {"second character a comma", "q,lv=Road Edge", {"q,lv=Road Edge"}},
        {"mirror keyins are not sent", "aax=180;aay=0", {}},
        {"level names quoted unless a plain number", "lv=Road Edge;lv=12;lv=\"KERB\"",
         {"lv=\"Road Edge\"", "lv=12", "lv=\"KERB\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        draftKeyin_callFeatureKeyinExt(c.text, nullptr);
        EXPECT_EQ(sent, c.expected);
    }
    EXPECT_EQ(hostActive_get().level, "KERB");
    EXPECT_EQ(hostActive_get().textString, "2");
    EXPECT_TRUE(hostActive_get().textMirrorHorizontal);
    EXPECT_FALSE(hostActive_get().textMirrorVertical);
    draftKeyin_callFeatureKeyinExt("aay=180.2", nullptr);
    EXPECT_TRUE(hostActive_get().textMirrorVertical);
    draftKeyin_callFeatureKeyinExt("aax=0.1;aay=-0.2", nullptr);
    EXPECT_FALSE(hostActive_get().textMirrorHorizontal);
    EXPECT_FALSE(hostActive_get().textMirrorVertical);
}

// Dimension text sizes are divided by the annotation scale when the lock is on and the model
// uses one; a Note also takes its text sizes, colour and weight from them.
TEST_F(DraftKeyin, DimensionTextAndNotes) {
    Design d(R"(,"annotationScale":4,"annotationScaleOn":true)");
    Tables t;
    draftKeyin_callFeatureKeyinExt("dimension text height 2", nullptr);
    EXPECT_EQ(sent, (Keyins{"dimension text height 2"}));
    ASSERT_EQ(hostKeyin_execute("lock useannotationscale on"), HOST_SUCCESS);
    sent.clear();
    setScale(10);
    t.note->symbology.textScaleMode = 0;  // the note's text sizes follow the drawing scale
    draftKeyin_callFeatureKeyinExt("dimension text height 2;dimension text width 1", t.note);
    EXPECT_EQ(sent, (Keyins{"dimension text height 0.500000", "th=20.000000", "dimension text width 0.250000",
                            "tw=10.000000"}));
    sent.clear();
    draftKeyin_callFeatureKeyinExt("dimension text color 3;dimension text weight 2", t.note);
    EXPECT_EQ(sent, (Keyins{"dimension text color 3", "textstyle color 3", "dimension text weight 2", "wt=2"}));
    sent.clear();
    draftKeyin_callFeatureKeyinExt("dimension text color 3", t.roadName);
    EXPECT_EQ(sent, (Keyins{"dimension text color 3"}));
    EXPECT_DOUBLE_EQ(hostActive_get().dimTextHeight, 0.5);
}

// A missing level is offered for creation; the answer decides, and the switch of the host.
TEST_F(DraftKeyin, MissingLevelIsOfferedForCreation) {
    Design d;
    answer("draft.createLevel => Yes\ndraft.createLevel => No\n");
    draftKeyin_callFeatureKeyinExt("lv=New Level", nullptr);
    HostLevelInfo level;
    EXPECT_EQ(hostLevel_byName(hostDgn_sessionFile(), "New Level", level), HOST_SUCCESS);
    EXPECT_EQ(hostActive_get().level, "New Level");
    EXPECT_NE(lastBox().find("The level 'New Level' does not exist in this model"), std::string::npos);

    draftKeyin_callFeatureKeyinExt("lv=Other", nullptr);
    EXPECT_NE(hostLevel_byName(hostDgn_sessionFile(), "Other", level), HOST_SUCCESS);
    EXPECT_EQ(hostActive_get().level, "New Level");
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "Level \"Other\" not found");

    // Existing levels, by name or by a number, and a host that creates no levels ask nothing.
    size_t asked = hostUi_history().size();
    draftKeyin_callFeatureKeyinExt("lv=ROAD;lv=12", nullptr);
    hostLevel_setCreationAllowed(false);
    draftKeyin_callFeatureKeyinExt("lv=Third", nullptr);
    hostLevel_setCreationAllowed(true);
    EXPECT_EQ(hostUi_history().size(), asked);
}

// The collected text keyins stop at their limit with a warning; nothing after it is sent.
TEST_F(DraftKeyin, CollectedTextHasALimit) {
    std::string text = "string=" + std::string(1000, 'a') + ";string=" + std::string(30, 'b') + ";string=c;wt=1";
    draftKeyin_callFeatureKeyinExt(text.c_str(), nullptr);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "wt=1");
    EXPECT_EQ(sent[1], "string=" + std::string(1000, 'a'));
    EXPECT_NE(lastBox().find("longer than 1023 characters"), std::string::npos) << lastBox();
}

}  // namespace
