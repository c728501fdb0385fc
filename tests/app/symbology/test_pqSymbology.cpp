// Textual forms of symbology values: colours, weights, styles, classes, line spacing, text
// frames, no-style words, element type names, application types and user-defined linkages.
#include <gtest/gtest.h>
#include <string>

#include "app/symbology/comSymb.h"
#include "app/symbology/comSymbName.h"
#include "app/symbology/pqSymbology.h"
#include "pqlib/pqStatus.h"

// Colour values 0 to 255 print as plain numbers even when RGB bytes are supplied. ByLevel shows
// the level colour in parentheses only when one is given, and ByCell never does. Values above 255
// print as "r,g,b" when bytes are given and as the number otherwise.
TEST(PqSymbology, ColoursAsText) {
    const uint8_t rgb[3] = {10, 20, 30};
    const uint32_t levelColour = 5;
    struct Case {
        uint32_t colour;
        const uint8_t* rgb;
        // A null pointer means no level colour is known.
        const uint32_t* level;
        const char* expected;
    } cases[] = {
        {0, nullptr, nullptr, "0"},
        {255, rgb, nullptr, "255"},
        {PQSYMB_COLOUR_BYLEVEL, nullptr, nullptr, "ByLevel"},
        {PQSYMB_COLOUR_BYLEVEL, nullptr, &levelColour, "(5) ByLevel"},
        {PQSYMB_COLOUR_BYCELL, nullptr, &levelColour, "ByCell"},
        {300, rgb, nullptr, "10,20,30"},
        {300, nullptr, nullptr, "300"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_EQ(pqSymb_getColourAsString(out, c.colour, c.rgb, c.level), PQLIB_SUCCESS);
        EXPECT_EQ(out, c.expected);
    }
}

// Spaces are trimmed, leading zeros are allowed ("0255" gives 255), index values stop at 255, and
// a triple needs exactly three parts, each at most 255. A "(5)" prefix before ByLevel is accepted
// and ignored.
TEST(PqSymbology, ColoursFromText) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t colour;
    } cases[] = {
        {"0", true, 0},
        {" 255 ", true, 255},
        {"007", true, 7},
        {"0255", true, 255},
        {"25a", false, 0},
        {"bylevel", true, PQSYMB_COLOUR_BYLEVEL},
        {"(5) ByLevel", true, PQSYMB_COLOUR_BYLEVEL},
        {"BYCELL", true, PQSYMB_COLOUR_BYCELL},
        {"10,20,30", true, PQSYMB_COLOUR_RGB_BASE + (10 << 16 | 20 << 8 | 30)},
        {"256", false, 0},
        {"1,2", false, 0},
        {"1,2,300", false, 0},
        {"red", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        // Seeding with 77 shows that a failed parse leaves the colour unchanged.
        uint32_t colour = 77;
        uint8_t rgb[3] = {0, 0, 0};
        EXPECT_EQ(pqSymbology_getColourFromString(c.text, colour, rgb) == PQLIB_SUCCESS, c.ok) << c.text;
        EXPECT_EQ(colour, c.ok ? c.colour : 77u) << c.text;
    }
    // An extended colour reads back to the same number and bytes.
    uint32_t colour = 0;
    uint8_t rgb[3] = {0, 0, 0};
    // "10,20,30" becomes the base plus 10<<16 | 20<<8 | 30, which is 655360 + 5120 + 30 = 660510.
    ASSERT_EQ(pqSymbology_getColourFromString("10,20,30", colour, rgb), PQLIB_SUCCESS);
    std::string text;
    // Formatting with the returned bytes gives back the same triple.
    pqSymb_getColourAsString(text, colour, rgb, nullptr);
    EXPECT_EQ(text, "10,20,30");
}

TEST(PqSymbology, WeightsAndStyles) {
    std::string out;
    const uint32_t lw = 3;
    pqSymbology_getWeightAsString(out, 7, nullptr);
    EXPECT_EQ(out, "7");
    // As with colours, the by-level weight carries its level value in parentheses.
    pqSymbology_getWeightAsString(out, PQSYMB_WEIGHT_BYLEVEL, &lw);
    EXPECT_EQ(out, "(3) ByLevel");
    pqSymbology_getWeightAsString(out, PQSYMB_WEIGHT_BYCELL, nullptr);
    EXPECT_EQ(out, "ByCell");
    uint32_t w = 9;
    EXPECT_EQ(pqSymbology_getWeightFromString("31", w), PQLIB_SUCCESS);
    EXPECT_EQ(w, 31u);
    // Weights stop at 31, so "32" fails and leaves w at 31.
    EXPECT_EQ(pqSymbology_getWeightFromString("32", w), PQLIB_ERROR);
    EXPECT_EQ(w, 31u);
    // Leading zeros are accepted; "0031" still gives 31.
    EXPECT_EQ(pqSymbology_getWeightFromString("0031", w), PQLIB_SUCCESS);
    EXPECT_EQ(pqSymbology_getWeightFromString("3x", w), PQLIB_ERROR);
    EXPECT_EQ(w, 31u);
    // The by-level style shows the level's style name in parentheses.
    pqSymbology_getStyleAsString(out, "ByLevel", "DASH");
    EXPECT_EQ(out, "(DASH) ByLevel");
    struct Style {
        const char* name;
        int32_t number;
    } styles[] = {{"0", 0}, {"7", 7}, {"8", PQSYMB_STYLE_CUSTOM}, {"ByLevel", PQSYMB_STYLE_BYLEVEL},
                  {"bycell", PQSYMB_STYLE_BYCELL}, {"Dashed", PQSYMB_STYLE_CUSTOM}, {"", PQSYMB_STYLE_CUSTOM}};
    // Only the digits 0 to 7 map to numbers. "8", a name and the empty string all give
    // PQSYMB_STYLE_CUSTOM, while ByLevel and ByCell match in any case.
    for (const Style& s : styles) EXPECT_EQ(pqSymbology_getStyleNumber(s.name), s.number) << s.name;
    // Text that begins with ByLevel counts, even with a suffix; "By" alone does not.
    EXPECT_TRUE(comSymb_isByLevel("ByLevel (5)"));
    EXPECT_FALSE(comSymb_isByLevel("By"));
    EXPECT_FALSE(comSymb_isByCell("Cell"));
}

TEST(PqSymbology, NamesOfCodes) {
    const char* classes[] = {"Primary", "Component", "Construction", "Dimension", "Primary Rule", "Pattern",
                             "Construction Rule"};
    std::string out;
    // Class codes 0 to 6 convert to names and back.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(pqSymb_getClassAsString(out, i), PQLIB_SUCCESS);
        EXPECT_EQ(out, classes[i]);
        EXPECT_EQ(pqSymbology_getClassFromString(classes[i]), i);
    }
    // Code 7 fails and leaves "Primary" in out, replacing the previous value.
    EXPECT_EQ(pqSymb_getClassAsString(out, 7), PQLIB_ERROR);
    EXPECT_EQ(out, "Primary");
    EXPECT_EQ(pqSymbology_getClassFromString("construction rule"), 6);
    // Only class names are read; a digit string gives -1.
    EXPECT_EQ(pqSymbology_getClassFromString("9"), -1);

    const char* spacing[] = {"Exact", "Automatic", "From Line Top", "At Least"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(comSymbName_getLineSpaceNameFromType(i), spacing[i]);
        EXPECT_EQ(comSymbName_getLineSpaceTypeFromName(spacing[i]), i);
    }
    // A line-space type past the last, such as 4, gives an empty name.
    EXPECT_STREQ(comSymbName_getLineSpaceNameFromType(4), "");

    const char* frames[] = {"None",    "Line",     "Box",      "Rotated Box", "Circle", "Capsule",
                            "Hexagon", "Rotated Hexagon", "Triangle", "Pentagon", "Octagon"};
    for (int i = 0; i <= 10; ++i) {
        EXPECT_STREQ(comSymb_getMLTextFrameNameFromNum(i), frames[i]);
        EXPECT_EQ(comSymb_getMLTextFrameNumFromName(frames[i]), i);
    }
    // Frame number 11, one past the last, gives an empty name.
    EXPECT_STREQ(comSymb_getMLTextFrameNameFromNum(11), "");

    // Any case of "none" counts, with or without angle brackets, as do "Style (none)" and the
    // empty string.
    for (const char* none : {"Style (none)", "none", "<NONE>", ""}) EXPECT_TRUE(comSymb_isNoDimStyle(none)) << none;
    for (const char* none : {"Style (none)", "<none>", "None", ""}) EXPECT_TRUE(comSymb_isNoTextStyle(none)) << none;
    EXPECT_FALSE(comSymb_isNoDimStyle("Notes"));
    // "Nonesuch" is rejected, so matching is on the whole word, not a prefix.
    EXPECT_FALSE(comSymb_isNoTextStyle("Nonesuch"));
}

TEST(PqSymbology, ElementTypeNames) {
    struct Case {
        int type;
        bool open;
        const char* name;
    } cases[] = {
        {1, true, "Library Cell"},  {2, true, "Cell"},     {3, true, "Line"},        {4, true, "Line String"},
        {6, true, "Shape"},         {14, true, "Shape"},   {7, true, "Text Node"},   {11, true, "Curve"},
        {12, true, "Complex Chain"}, {13, true, "Conic"},  {15, true, "Ellipse"},    {16, true, "Arc"},
        {17, true, "Text"},         {18, true, "Surface"}, {19, true, "Solid"},      {23, true, "Cone"},
        {24, true, "BSpline Surface"}, {27, true, "Bspline Curve"}, {27, false, "Bspline Shape"},
        {33, true, "Dimension"},    {34, true, "Shared Cell Definition"}, {35, true, "Shared Cell Instance"},
        {37, true, "Tag"},          {105, true, "Mesh"},   {106, true, "Extended Element"},
        {99, true, "Element Type 99"},
    };
    // Type 27 names differ by openness, and "Element Type N" is the fallback for an unknown type.
    for (const Case& c : cases) {
        EXPECT_EQ(comSymb_readElmTypeName(c.type, c.open), c.name);
        // Types 6 and 14 share the name "Shape", which reads back as 6, so 14 is left out of the
        // reverse check.
        if (c.type != 14) {
            EXPECT_EQ(comSymb_readElmTypeFromName(c.name), c.type) << c.name;
        }
    }
    struct Alias {
        const char* name;
        int type;
    } aliases[] = {{"point cell", 2}, {"Graphic Cell", 2}, {"Marker Cell", 2}, {"Watermark", 2},
                   {"3D Object", 19}, {"Terrain Model", 106}, {"Element type 42", 42}, {"Nothing", -1},
                   {"Element type 300", -1}};
    // Several cell names map to type 2, "Element type N" reads back as its number, and 300 is
    // rejected, as is an unknown name.
    for (const Alias& a : aliases) EXPECT_EQ(comSymb_readElmTypeFromName(a.name), a.type) << a.name;
}

TEST(PqSymbology, ApplicationTypesAndUserDefinedLinkages) {
    EXPECT_EQ(comSymb_getThirdPartyType(20299), PQSYMB_APP_GEOPAK);
    EXPECT_EQ(comSymb_getThirdPartyType(22185), PQSYMB_APP_INROADS);
    EXPECT_EQ(comSymb_getThirdPartyType(20343), PQSYMB_APP_TRIFORMA);
    // 31575 is not a third-party type, but comSymb_getUserDataType does recognise it.
    EXPECT_EQ(comSymb_getThirdPartyType(31575), PQSYMB_APP_NONE);
    EXPECT_EQ(comSymb_getUserDataType(31575), PQSYMB_APP_ZUVERER);
    EXPECT_STREQ(comSymb_get3rdPartyNameFromType(1), "Geopak");
    EXPECT_STREQ(comSymb_get3rdPartyNameFromType(2), "InRoads");
    EXPECT_STREQ(comSymb_get3rdPartyNameFromType(3), "Triforma");
    // Both name lookups give "User Defined", but for different codes: 4 here, and 0 in
    // comSymb_getUserDataNameFromType.
    EXPECT_STREQ(comSymb_get3rdPartyNameFromType(4), "User Defined");
    EXPECT_STREQ(comSymb_getUserDataNameFromType(4), "Zuverer Uvuzi");
    EXPECT_STREQ(comSymb_getUserDataNameFromType(0), "User Defined");

    struct Case {
        uint32_t signature;
        bool userDefined;
    } cases[] = {
        {0, false},     {63, false},    {22544, false}, {31225, false}, {32980, false}, {45086, false},
        {20356, true},  {20357, false}, {22530, false}, {22531, true},  {48383, true},  {48384, false},
        {48895, false}, {48896, true},  {1, true},      {20223, true},
    };
    // The cases come in adjacent pairs (20356/20357, 22530/22531, 48383/48384, 48895/48896) on
    // which the result flips.
    for (const Case& c : cases) EXPECT_EQ(comSymb_isAttribUserDefined(c.signature), c.userDefined) << c.signature;
}
