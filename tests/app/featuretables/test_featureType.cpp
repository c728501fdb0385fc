// Feature types of host elements, compatibility, the element types a feature type admits, type
// masks, types read from descriptions, graphic cells and the model template.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "app/featuretables/featureModel.h"
#include "app/featuretables/featureType.h"
#include "app/featuretables/featureTypeMask.h"
#include "app/ground/mainSettings.h"
#include "pqlib/pqStatus.h"

TEST(FeatureType, OfHostElements) {
    struct Case {
        int element;
        // The two flags change the result for only some elements: 15 becomes 1 when shapes is set,
        // and 27 becomes 1 when either flag is set.
        bool bspline, shapes;
        int expected;
    } cases[] = {
        {1, false, false, 0},  {2, false, false, 0},   {34, false, false, 0}, {35, false, false, 0},
        {3, false, false, 1},  {4, false, false, 1},   {11, false, false, 1}, {12, false, false, 1},
        {13, false, false, 1}, {16, false, false, 1},  {6, false, false, 2},  {14, false, false, 2},
        {15, false, false, 2}, {15, false, true, 1},   {27, false, false, 2}, {27, true, false, 1},
        {27, false, true, 1},  {7, false, false, 3},   {17, false, false, 3}, {37, false, false, 3},
        {33, false, false, 6}, {18, false, false, 9},  {19, false, false, 9}, {23, false, false, 9},
        {24, false, false, 9}, {105, false, false, 9}, {106, false, false, 9}, {5, false, false, 4},
        {0, false, false, 4},  {-1, false, false, 4},
    };
    // Elements not listed here, including 0 and negatives, fall to 4, the code named "Unknown" in
    // the next test.
    for (const Case& c : cases)
        EXPECT_EQ(featureType_getFeatureTypeExt(c.element, c.bspline, c.shapes), c.expected) << c.element;
    // The wrapper reads a global setting: with it on, element 6 gives 1 instead of 2, and the mask
    // for 2 matches the shapes variant. It is cleared again so other tests see the default.
    gSettings.cfg.bCheckShapesAsLinear = 1;
    EXPECT_EQ(feature_getFeatureType(6, false), 1);
    EXPECT_EQ(feature_buildFeatureTypeMask(2), 6u);
    gSettings.cfg.bCheckShapesAsLinear = 0;
    EXPECT_EQ(feature_getFeatureType(6, false), 2);
}

TEST(FeatureType, NamesBothWays) {
    const char* names[] = {"Cell", "Linear", "Shape", "Text", "Unknown", "", "Dimension", "Note", "Hatch", "3D Object",
                           "Any Element"};
    // Names are indexed by code; code 5 has an empty name, and codes past 10 give an empty name
    // too.
    for (int code = 0; code <= 10; ++code) EXPECT_STREQ(feature_getFeatureTypeName(code), names[code]);
    EXPECT_STREQ(feature_getFeatureTypeName(11), "");
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"Shared Cell", 0},     {"an ellipse", 2},      {"TEXT NODE", 3},     {"dimension", 6},
        {"Cross Hatch", 8},     {"Linear Pattern", 8},  {"Leader line", 7},   {"BSpline Surface", 9},
        {"All Elements", 10},   {"Line String", 1},     {"", 1},
    };
    PQLIB_SYMBOLOGYDIALOG s{};
    for (const Case& c : cases) {
        EXPECT_EQ(feature_getFeatureTypeByName(&s, c.text), c.expected) << c.text;
        // Besides returning it, the call writes the type into the dialog.
        EXPECT_EQ(s.featureType, c.expected);
    }
    // A null dialog gives -1.
    EXPECT_EQ(feature_getFeatureTypeByName(nullptr, "Cell"), -1);
}

TEST(FeatureType, Compatibility) {
    struct Case {
        int a, b;
        bool shapes, expected;
    } cases[] = {
        {8, 1, false, true},  {1, 8, false, false}, {8, 2, false, true},  {2, 8, false, false},
        {1, 2, false, false}, {1, 2, true, true},   {2, 1, true, true},   {7, 1, false, true},
        {3, 7, false, true},  {7, 6, false, true},  {7, 0, false, false}, {10, 5, false, true},
        {4, 10, false, true}, {0, 3, false, false}, {6, 6, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feature_typesAreCompatible(c.a, c.b, c.shapes), c.expected) << c.a << "," << c.b << "," << c.shapes;

    struct Allow {
        int element, feature;
        bool expected;
    } allows[] = {
        {3, 1, true},  {3, 10, true}, {2, 7, true}, {2, 8, true},   {2, 9, true},  {2, 3, false},
        {17, 7, true}, {6, 8, true},  {3, 8, true},  {19, 9, true}, {17, 0, false}, {17, 8, false},
    };
    for (const Allow& a : allows)
        EXPECT_EQ(feature_allowElmTypeByFeatureType(a.element, a.feature, false, false), a.expected)
            << a.element << " in " << a.feature;
}

TEST(FeatureType, MasksAndGraphicCells) {
    // Each type sets the bit of its own code: 3 gives 1<<3 = 8. With shapes, type 2 also sets bit
    // 1, giving 6.
    EXPECT_EQ(featureType_buildFeatureTypeMaskExt(3, false), 8u);
    // 0x7df already contains 0x400, so type 10 covers every code from 0 to 10 except 5.
    EXPECT_EQ(featureType_buildFeatureTypeMaskExt(10, false), 0x7dfu | 0x400u);
    EXPECT_EQ(featureType_buildFeatureTypeMaskExt(2, true), 6u);
    EXPECT_EQ(featureType_buildFeatureTypeMaskExt(2, false), 4u);
    EXPECT_EQ(featureType_buildFeatureTypeMaskExt(11, false), 0u);

    PQLIB_SYMBOLOGYDIALOG s{};
    // A zero-initialised dialog has an empty element mask.
    EXPECT_TRUE(featureTypeMask_isEmpty(s.match.elementTypeMask));
    s.sample.elementType = 17;
    ASSERT_EQ(feature_setElmTypeMask(&s), PQLIB_SUCCESS);
    // The mask is an array indexed by element type, so element 17 sets entry 17.
    EXPECT_EQ(s.match.elementTypeMask[17], 1);
    EXPECT_FALSE(featureTypeMask_isEmpty(s.match.elementTypeMask));
    s.sample.elementType = 111;
    // Element type 111 is refused with an error.
    EXPECT_EQ(feature_setElmTypeMask(&s), PQLIB_ERROR);

    struct Case {
        int type, kind;
        bool expected;
    } cases[] = {{2, 1, true}, {35, 1, true}, {1, 1, true}, {34, 1, true}, {2, 0, false}, {3, 1, false}};
    for (const Case& c : cases) {
        PQLIB_SYMBOLOGY r{};
        r.elementType = c.type;
        r.cellKind = c.kind;
        EXPECT_EQ(feature_isGfxCell(&r), c.expected) << c.type;
    }
    EXPECT_FALSE(feature_isGfxCell(nullptr));
}

TEST(FeatureType, ModelTemplate) {
    PQLIB_SYMBOLOGYFEATURE f{};
    std::string message;
    // With an empty template, every model is allowed.
    EXPECT_TRUE(feature_isAllowedInModel(&f, "site.kdgn, Default", &message));
    pqString_setField(f.symbology.modelTemplate, "*Plan*");
    // The template matches as a wildcard and ignores case, so "*Plan*" accepts "plan view".
    EXPECT_TRUE(feature_isAllowedInModel(&f, "roads.kdgn, plan view", &message));
    EXPECT_FALSE(feature_isAllowedInModel(&f, "roads.kdgn, Sheet 1", &message));
    // The message quotes both the template and the refused model name.
    EXPECT_EQ(message,
              "WARNING: This feature should only be placed in a design/model matching the template: '*Plan*'.\n\n"
              "The current design/model is named: 'roads.kdgn, Sheet 1'.");
    // A null feature is refused, and no message is written when the message pointer is null.
    EXPECT_FALSE(feature_isAllowedInModel(nullptr, "x", nullptr));
}
