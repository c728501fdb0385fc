// Default options and names, copying options between features, merging, and the text
// descriptions of features.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "app/featuretables/featureCopy.h"
#include "app/featuretables/featureDefaults.h"
#include "app/featuretables/featureFunc.h"
#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureMerge.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureSym.h"
#include "app/featuretables/featureText.h"
#include "featureTestTree.h"
#include "host/hostActive.h"
#include "pqlib/pqStatus.h"
#include "sameCriteria.h"

using namespace feattest;

namespace {

// The dialog is value-initialised and only its feature type is set, so every match flag starts off
// and each case turns on just what its expected name shows.
PQLIB_SYMBOLOGYDIALOG blank(int type) {
    PQLIB_SYMBOLOGYDIALOG s{};
    s = {};
    s.featureType = type;
    return s;
}

}  // namespace

TEST(FeatureDefaults, GeneratedNames) {
    struct Case {
        PQLIB_SYMBOLOGYDIALOG s;
        const char* expected;
    };
    // Each default name starts with the type's word and then adds one key=value per match flag
    // that is on, in a fixed order.
    Case cases[4] = {{blank(FEATURE_TYPE_LINEAR), "Linear lv='Road' co=3 wt=2 lc='DASH' class=Construction"},
                     {blank(FEATURE_TYPE_CELL), "Graphic Cell: 'TREE' in lib='trees.cel' lv='Trees'"},
                     {blank(FEATURE_TYPE_TEXT), "Text ft=Arial tx=2.500 style=none ls=0.500 lst=3 slant=15"},
                     {blank(FEATURE_TYPE_SHAPE), "Shape co=ByLevel wt=ByCell Fill=7 Filled pd=1.50,2.25 pa=45 ap='BRICK'"}};
    {
        PQLIB_SYMBOLOGYDIALOG& s = cases[0].s;
        pqString_setField(s.sample.levelName, "Road");
        s.sample.colour = 3;
        s.sample.weight = 2;
        pqString_setField(s.sample.lineStyleName, "DASH");
        // Element class 2 appears as the word Construction, not as a number.
        s.sample.elementClass = 2;
        s.match.matchLevel = s.match.matchColour = s.match.matchWeight = s.match.matchStyle = s.match.matchClass = 1;
    }
    {
        PQLIB_SYMBOLOGYDIALOG& s = cases[1].s;
        pqString_setField(s.sample.cellName, "TREE");
        pqString_setField(s.sample.cellLibrary, "trees.cel");
        // The cell name and library appear even though only the level match is on, and the graphic
        // kind gives the "Graphic Cell" prefix.
        s.sample.cellKind = PQSYMB_CELLKIND_GRAPHIC;
        pqString_setField(s.sample.levelName, "Trees");
        s.match.matchLevel = 1;
    }
    {
        PQLIB_SYMBOLOGYDIALOG& s = cases[2].s;
        pqString_setField(s.sample.fontName, "Arial");
        // Width and height are equal here, and the expected name shows the pair as a single
        // tx=2.500.
        s.sample.textWidth = s.sample.textHeight = 2.5;
        // The style name "Style (none)" appears as style=none.
        pqString_setField(s.sample.textStyleName, "Style (none)");
        s.sample.lineSpacing = 0.5;
        s.sample.lineSpacingType = 3;
        s.sample.slant = 15;
        s.match.matchFontName = s.match.matchTextWidth = s.match.matchTextHeight = s.match.matchTextStyle = 1;
        s.match.matchLineSpacing = s.match.matchSpacingType = s.match.matchSlant = 1;
    }
    {
        PQLIB_SYMBOLOGYDIALOG& s = cases[3].s;
        // The weight sentinels are named, as the colour ones are, never written as numbers.
        s.sample.weight = PQSYMB_WEIGHT_BYCELL;
        s.match.matchWeight = 1;
        s.sample.colour = PQSYMB_COLOUR_BYLEVEL;
        s.sample.fillColour = 7;
        // Fill type 1 appears as the word Filled after Fill=7; hatch spacings are written with two
        // decimals and the angle as a whole number.
        s.sample.fillType = 1;
        s.sample.hatch.spacing1 = 1.5;
        s.sample.hatch.spacing2 = 2.25;
        s.sample.hatch.angle1 = 45;
        pqString_setField(s.sample.hatch.cellName, "BRICK");
        s.match.matchColour = s.match.matchFillColour = s.match.matchFillType = 1;
        s.match.matchHatchSpacing1 = s.match.matchHatchSpacing2 = s.match.matchHatchAngle = s.match.matchHatchCell = 1;
    }
    for (const Case& c : cases) {
        std::string name;
        ASSERT_EQ(featureSym_getDefaultName(&c.s, name), PQLIB_SUCCESS);
        EXPECT_EQ(name, c.expected);
    }
}

TEST(FeatureDefaults, LongNamesAreCutAtABlankOutsideQuotes) {
    PQLIB_SYMBOLOGYDIALOG s = blank(FEATURE_TYPE_LINEAR);
    // The level name is 1 + 215 + 2 = 218 characters, so "Linear lv='...' co=0" comes to 11 + 218
    // + 1 + 5 = 235.
    std::string level = "L" + std::string(215, 'x') + " y";  // a blank inside the quotes
    pqString_setField(s.sample.levelName, level.c_str());
    // Adding " lc='STYLE WITH BLANKS AND MORE'" would need 32 more characters, 267 in all. A cut
    // at the blank after WITH would fit in 254, but that blank is inside quotes, so the name stops
    // at the blank before lc= instead.
    pqString_setField(s.sample.lineStyleName, "STYLE WITH BLANKS AND MORE");
    // The colour match is on with colour 0, so co=0 is still written.
    s.match.matchLevel = s.match.matchColour = s.match.matchStyle = 1;
    std::string name;
    featureSym_getDefaultName(&s, name);
    EXPECT_LE(name.size(), 254u);
    EXPECT_EQ(name, "Linear lv='" + level + "' co=0");

    PQLIB_SYMBOLOGYFEATURE group{};
    group.flags = FEATURE_FLAG_GROUP;
    // A feature with only the group flag gets the fixed name "New Group".
    featureDefaults_getNameA(&group, name);
    EXPECT_EQ(name, "New Group");
}

TEST(FeatureDefaults, OptionsAndActiveParameters) {
    // Active parameters are reset at the start and end, so the keyins below reach only this test.
    hostActive_reset();
    bool recognised = false;
    ASSERT_EQ(hostActive_keyin("lv=Kerbs", &recognised), HOST_SUCCESS);
    ASSERT_EQ(hostActive_keyin("co=4", &recognised), HOST_SUCCESS);
    ASSERT_EQ(hostActive_keyin("th=2.5", &recognised), HOST_SUCCESS);
    PQLIB_SYMBOLOGYDIALOG s = blank(FEATURE_TYPE_SHAPE);
    // With both flags false nothing active is taken: check option -1, both scale modes 1 and no
    // match flags.
    ASSERT_EQ(feature_setDefaultOptions(&s, false, false), PQLIB_SUCCESS);
    EXPECT_EQ(s.checkOption, -1);
    EXPECT_EQ(s.textScaleMode, 1);
    EXPECT_EQ(s.cellScaleMode, 1);
    EXPECT_EQ(s.match.matchLevel, 0);
    // With both flags true the active level, colour and text height go into the sample and level
    // matching turns on; the shape's element type is 6, and the mask sets entries 6 and 14 but not
    // 3.
    ASSERT_EQ(feature_setDefaultOptions(&s, true, true), PQLIB_SUCCESS);
    EXPECT_STREQ(s.sample.levelName, "Kerbs");
    EXPECT_EQ(s.sample.colour, 4u);
    EXPECT_EQ(s.sample.textHeight, 2.5);
    EXPECT_EQ(s.sample.elementType, 6);
    EXPECT_EQ(s.match.elementTypeMask[6], 1);
    EXPECT_EQ(s.match.elementTypeMask[14], 1);
    EXPECT_EQ(s.match.elementTypeMask[3], 0);
    EXPECT_EQ(s.match.matchLevel, 1);
    hostActive_reset();
}

TEST(FeatureCopy, OptionsOfCompatibleFeatures) {
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t = forest.table("T");
    PQLIB_SYMBOLOGYFEATURE* source = add(t, "Source", false, 0, FEATURE_TYPE_LINEAR);
    PQLIB_SYMBOLOGYFEATURE* target = add(t, "Target", false, 0, FEATURE_TYPE_HATCH);
    PQLIB_SYMBOLOGYFEATURE* text = add(t, "Text", false, 0, FEATURE_TYPE_TEXT);
    pqString_setField(source->symbology.sample.levelName, "Water");
    source->symbology.match.matchLevel = 1;
    pqString_setField(source->symbology.levelRange, "W*");
    source->symbology.match.rangeToggles[FEATURE_RANGE_LEVEL] = 1;
    pqString_setField(source->symbology.placeCommand, "line");
    source->symbology.match.elementTypeMask[3] = 1;
    target->symbology.match.elementTypeMask[6] = 1;
    // The source keyin is built from its dialog before the copy; afterwards the target's keyin
    // also holds the lv=Water entry.
    ASSERT_EQ(featureKeyin_getKeyinFromDialog(&source->symbology, source->symbology.keyin), PQLIB_SUCCESS);

    // A text feature and a linear one are not compatible, so the copy fails.
    EXPECT_EQ(featureFunc_copyFeatureOptions(text, source), PQLIB_ERROR);  // Text and Linear
    // The target keeps its own name, feature type and element-type mask (6 on, 3 off), but takes
    // the source's level, level range with its toggle, and place command.
    ASSERT_EQ(featureFunc_copyFeatureOptions(target, source), PQLIB_SUCCESS);
    EXPECT_STREQ(target->symbology.name, "Target");
    EXPECT_EQ(target->symbology.featureType, FEATURE_TYPE_HATCH);
    EXPECT_STREQ(target->symbology.sample.levelName, "Water");
    EXPECT_STREQ(target->symbology.levelRange, "W*");
    EXPECT_EQ(target->symbology.match.rangeToggles[FEATURE_RANGE_LEVEL], 1);
    EXPECT_STREQ(target->symbology.placeCommand, "line");
    EXPECT_EQ(target->symbology.match.elementTypeMask[6], 1);
    EXPECT_EQ(target->symbology.match.elementTypeMask[3], 0);
    EXPECT_NE(std::string(target->symbology.keyin).find("lv=Water;\n"), std::string::npos);
}

TEST(FeatureCopy, MergeWidensTheTarget) {
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t = forest.table("T");
    PQLIB_SYMBOLOGYFEATURE* a = add(t, "A");
    PQLIB_SYMBOLOGYFEATURE* b = add(t, "B");
    for (PQLIB_SYMBOLOGYFEATURE* f : {a, b}) {
        f->symbology.match.matchLevel = f->symbology.match.matchColour = f->symbology.match.matchWeight = 1;
        f->symbology.match.matchStyle = 1;
        pqString_setField(f->symbology.sample.lineStyleName, "0");
    }
    pqString_setField(a->symbology.sample.levelName, "Road");
    pqString_setField(b->symbology.sample.levelName, "Track");
    pqString_setField(b->symbology.levelRange, "Path*");
    b->symbology.match.rangeToggles[FEATURE_RANGE_LEVEL] = 1;
    a->symbology.sample.colour = 3;
    b->symbology.sample.colour = 5;
    b->symbology.match.matchWeight = 0;
    b->symbology.match.elementTypeMask[4] = 1;
    a->symbology.match.elementTypeMask[3] = 1;
    ASSERT_EQ(featureMerge_mergeTwoFeatures(a, b), PQLIB_SUCCESS);
    // The other feature's level and its range are added to the target's range, giving
    // "Track,Path*", while the target's own sample level stays Road.
    EXPECT_STREQ(a->symbology.levelRange, "Track,Path*");
    EXPECT_EQ(a->symbology.match.rangeToggles[FEATURE_RANGE_LEVEL], 1);
    // Colours differ (3 and 5), so the other colour goes into the colour range.
    EXPECT_STREQ(a->symbology.colourRange, "5");
    EXPECT_EQ(a->symbology.match.matchWeight, 0);  // B accepts any weight
    EXPECT_EQ(a->symbology.match.matchStyle, 1);   // same style on both
    // The style is the same on both, so matching stays on and no style range is written.
    EXPECT_STREQ(a->symbology.styleRange, "");
    // The element-type masks are combined, so both 3 and 4 end up on.
    EXPECT_EQ(a->symbology.match.elementTypeMask[3], 1);
    EXPECT_EQ(a->symbology.match.elementTypeMask[4], 1);

    // A range that would overflow leaves the target as it was.
    pqString_setField(a->symbology.levelRange, std::string(FEATURE_RANGE_SIZE - 3, 'x'));
    // The whole dialog is saved so that, after the failed merge, every member, not just the level
    // range, can be checked as unchanged.
    auto before = std::make_unique<PQLIB_SYMBOLOGYDIALOG>(a->symbology);
    // Appending ",Track,Path*" to a range only 3 short of the size cannot fit, so the merge fails
    // without writing any member first.
    EXPECT_EQ(featureMerge_mergeTwoFeatures(a, b), PQLIB_ERROR);
    EXPECT_TRUE(criteriatest::same(*before, a->symbology));
}

TEST(FeatureText, DescriptionsAndFindingByThem) {
    Forest forest;
    PQLIB_SYMBOLOGYFEATURE* t = forest.table("Roads");
    PQLIB_SYMBOLOGYFEATURE* g = add(t, "Edges", true);
    PQLIB_SYMBOLOGYFEATURE* f = add(g, "Kerb.Line");
    PQLIB_SYMBOLOGYDIALOG& s = f->symbology;
    pqString_setField(s.description, "Kerb lines");
    s.sample.elementType = 4;
    pqString_setField(s.sample.levelName, "Kerb");
    s.sample.colour = 3;
    s.sample.weight = PQSYMB_WEIGHT_BYLEVEL;
    pqString_setField(s.sample.textStyleName, "Notes");
    s.sample.textWidth = 2;
    s.sample.textHeight = 2.5;
    s.match.matchLevel = s.match.matchColour = s.match.matchWeight = s.match.matchTextStyle = 1;
    s.match.matchTextWidth = s.match.matchTextHeight = 1;
    std::string text;
    // Only members whose match flag is on get a line. The full path is escaped, element type 4
    // appears in parentheses as Line String, the weight sentinel appears as ByLevel and sizes have
    // three decimals.
    ASSERT_EQ(featureText_getFullDescription(f, text), PQLIB_SUCCESS);
    EXPECT_EQ(text,
              "Feature: 'Roads.Edges.Kerb..Line'\n"
              "Type: Linear (Line String)\n"
              "Description: 'Kerb lines'\n"
              "Level: 'Kerb'\n"
              "colour: 3\n"
              "Weight: ByLevel\n"
              "Text Style: 'Notes'\n"
              "Text Width: 2.000\n"
              "Text Height: 2.500\n");
    forest.number();
    // The full description text leads back to the same feature, while a Feature line naming a path
    // that does not exist gives null.
    EXPECT_EQ(featureText_getFeatureByFullDescription(forest.head, text.c_str()), f);
    EXPECT_EQ(featureText_getFeatureByFullDescription(forest.head, "Feature: 'Roads.Nothing'\n"), nullptr);
}
