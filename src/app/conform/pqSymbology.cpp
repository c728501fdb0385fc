/*
 * Converts symbology values between their stored numbers and the texts the user sees and types:
 * colours, weights, styles, element classes, line spacing, text frames and element type names. It
 * also recognises the names that mean "no style" and maps application signatures to types. Parsing
 * accepts the ByLevel and ByCell words, the "(value) ByLevel" form that the AsString functions
 * write when the level's value is known, and plain decimal numbers checked against each kind's
 * range; anything else gives PQLIB_ERROR or -1. Name lookups ignore case and also accept the index
 * written as a number.
 */
#include "app/conform/pqSymbology.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "pqlib/pqStatus.h"
#include "pqlib/pqStringMatch.h"

namespace {

// A whole unsigned decimal number, blanks around it allowed; false for anything else.
bool readUnsigned(std::string_view text, uint32_t& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // An all-blank text is refused; only spaces are trimmed, so a tab makes the parse fail.
    if (text.empty()) return false;
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // For an unsigned value from_chars takes no sign, so "-1" and "+1" fail; a value past 32 bits
    // sets ec, and trailing characters such as "12a" leave end short.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    value = v;
    return true;
}

// "(%d) ByLevel": the form written with the level's value.
bool isLevelValueForm(std::string_view text) {
    if (text.empty() || text.front() != '(') return false;
    // Example: "(3) ByLevel" closes at index 2 and the rest " ByLevel" passes after its blank; the
    // text between the parentheses is not checked.
    size_t close = text.find(')');
    if (close == std::string_view::npos) return false;
    std::string rest(text.substr(close + 1));
    size_t start = rest.find_first_not_of(' ');
    return start != std::string::npos && comSymb_isByLevel(rest.c_str() + start);
}

bool isWord(const char* text, const char* word) {
    if (!text) return false;
    size_t n = std::strlen(word);
    // Only the word's length is compared, case ignored, so "bylevel" and any text that begins with
    // the word match.
    return pqStringMatch_cmpNoCaseN(text, word, n) == 0 && std::strlen(text) >= n;
}

}  // namespace

bool comSymb_isByLevel(const char* text) { return isWord(text, "ByLevel"); }
bool comSymb_isByCell(const char* text) { return isWord(text, "ByCell"); }

int pqSymb_getColourAsString(std::string& out, uint32_t colour, const uint8_t* rgb,
                             const uint32_t* levelColour) {
    char buf[64];
    if (colour == PQSYMB_COLOUR_BYLEVEL) {
        if (levelColour) {
            // The level's own colour is shown in parentheses, e.g. "(5) ByLevel", and the parser
            // below reads that back as ByLevel.
            std::snprintf(buf, sizeof buf, "(%u) %s", *levelColour, "ByLevel");
            out = buf;
        } else {
            out = "ByLevel";
        }
    } else if (colour == PQSYMB_COLOUR_BYCELL) {
        out = "ByCell";
    } else if (colour >= 256 && rgb) {
        std::snprintf(buf, sizeof buf, "%d,%d,%d", rgb[0], rgb[1], rgb[2]);
        out = buf;
    } else {
        out = std::to_string(colour);
    }
    return PQLIB_SUCCESS;
}

int pqSymb_getColourFromString(const char* text, uint32_t& colour, uint8_t rgb[3]) {
    if (!text || !rgb) return PQLIB_ERROR;
    std::string_view t(text);
    // Either ByLevel form gives the ByLevel value and leaves rgb untouched.
    if (comSymb_isByLevel(text) || isLevelValueForm(t)) {
        colour = PQSYMB_COLOUR_BYLEVEL;
        return PQLIB_SUCCESS;
    }
    if (comSymb_isByCell(text)) {
        colour = PQSYMB_COLOUR_BYCELL;
        return PQLIB_SUCCESS;
    }
    size_t c1 = t.find(',');
    if (c1 == std::string_view::npos) {
        uint32_t v = 0;
        // Without a comma the text must be a colour index from 0 to 255.
        if (!readUnsigned(t, v) || v > 255) return PQLIB_ERROR;
        colour = v;
        return PQLIB_SUCCESS;
    }
    size_t c2 = t.find(',', c1 + 1);
    // Exactly two commas are needed; a third one gives an error.
    if (c2 == std::string_view::npos || t.find(',', c2 + 1) != std::string_view::npos) return PQLIB_ERROR;
    uint32_t r = 0, g = 0, b = 0;
    if (!readUnsigned(t.substr(0, c1), r) || !readUnsigned(t.substr(c1 + 1, c2 - c1 - 1), g) ||
        !readUnsigned(t.substr(c2 + 1), b) || r > 255 || g > 255 || b > 255)
        return PQLIB_ERROR;
    rgb[0] = uint8_t(r);
    rgb[1] = uint8_t(g);
    rgb[2] = uint8_t(b);
    // Packs the bytes above the RGB base: "10,20,30" gives base + (10<<16 | 20<<8 | 30) = base +
    // 660510, with rgb set to 10, 20, 30.
    colour = PQSYMB_COLOUR_RGB_BASE + (r << 16 | g << 8 | b);
    return PQLIB_SUCCESS;
}

int pqSymb_getWeightAsString(std::string& out, uint32_t weight, const uint32_t* levelWeight) {
    if (weight == PQSYMB_WEIGHT_BYLEVEL) {
        out = levelWeight ? "(" + std::to_string(*levelWeight) + ") ByLevel" : "ByLevel";
    } else if (weight == PQSYMB_WEIGHT_BYCELL) {
        out = "ByCell";
    } else {
        out = std::to_string(weight);
    }
    return PQLIB_SUCCESS;
}

int pqSymb_getWeightFromString(const char* text, uint32_t& weight) {
    if (!text) return PQLIB_ERROR;
    if (comSymb_isByLevel(text) || isLevelValueForm(text)) {
        weight = PQSYMB_WEIGHT_BYLEVEL;
        return PQLIB_SUCCESS;
    }
    if (comSymb_isByCell(text)) {
        weight = PQSYMB_WEIGHT_BYCELL;
        return PQLIB_SUCCESS;
    }
    uint32_t v = 0;
    // Plain weights run from 0 to 31.
    if (!readUnsigned(text, v) || v > 31) return PQLIB_ERROR;
    weight = v;
    return PQLIB_SUCCESS;
}

int pqSymb_getStyleAsString(std::string& out, const char* styleName, const char* levelStyleName) {
    if (!styleName) return PQLIB_ERROR;
    // Only ByLevel with a known level style gets the "(name) ByLevel" form; any other name is
    // copied as it stands.
    if (comSymb_isByLevel(styleName) && levelStyleName)
        out = std::string("(") + levelStyleName + ") ByLevel";
    else
        out = styleName;
    return PQLIB_SUCCESS;
}

int32_t pqSymb_getStyleNumber(const char* styleName) {
    // Null or empty names, and any name other than ByLevel, ByCell or a number from 0 to 7, count
    // as custom styles.
    if (!styleName || !*styleName) return PQSYMB_STYLE_CUSTOM;
    if (comSymb_isByLevel(styleName)) return PQSYMB_STYLE_BYLEVEL;
    if (comSymb_isByCell(styleName)) return PQSYMB_STYLE_BYCELL;
    uint32_t v = 0;
    if (readUnsigned(styleName, v) && v <= 7) return int32_t(v);
    return PQSYMB_STYLE_CUSTOM;
}

namespace {
const char* const kClassNames[] = {"Primary",   "Component", "Construction",     "Dimension",
                                   "Primary Rule", "Pattern", "Construction Rule"};
const char* const kLineSpaceNames[] = {"Exact", "Automatic", "From Line Top", "At Least"};
const char* const kFrameNames[] = {"None",    "Line",    "Box",     "Rotated Box",
                                   "Circle",  "Capsule", "Hexagon", "Rotated Hexagon",
                                   "Triangle", "Pentagon", "Octagon"};

template <size_t N>
int indexOfName(const char* const (&names)[N], const char* text) {
    if (!text) return -1;
    // Names are tried first, then the index as a number, so "Dimension" and "3" both give 3 for
    // classes; an index past the table's end gives -1.
    for (size_t i = 0; i < N; ++i)
        if (pqStringMatch_cmpNoCase(names[i], text) == 0) return int(i);
    uint32_t v = 0;
    if (readUnsigned(text, v) && v < N) return int(v);
    return -1;
}
}  // namespace

int pqSymb_getClassAsString(std::string& out, int elementClass) {
    // Out of range still fills out, with "Primary", but returns PQLIB_ERROR.
    if (elementClass < 0 || elementClass > 6) {
        out = kClassNames[0];
        return PQLIB_ERROR;
    }
    out = kClassNames[elementClass];
    return PQLIB_SUCCESS;
}

int pqSymb_getClassFromString(const char* text) { return indexOfName(kClassNames, text); }

const char* comSymbName_getLineSpaceNameFromType(int type) {
    // Out-of-range types give an empty name, which indexOfName maps back to -1.
    return type >= 0 && type < 4 ? kLineSpaceNames[type] : "";
}

int comSymbName_getLineSpaceTypeFromName(const char* name) { return indexOfName(kLineSpaceNames, name); }

const char* comSymb_getMLTextFrameNameFromNum(int frame) {
    return frame >= 0 && frame <= 10 ? kFrameNames[frame] : "";
}

int comSymb_getMLTextFrameNumFromName(const char* name) { return indexOfName(kFrameNames, name); }

bool comSymb_isNoDimStyle(const char* name) {
    // A null or empty name counts as no style.
    if (!name || !*name) return true;
    return pqStringMatch_cmpNoCase(name, "Style (none)") == 0 || pqStringMatch_cmpNoCase(name, "none") == 0 || pqStringMatch_cmpNoCase(name, "<NONE>") == 0;
}

bool comSymb_isNoTextStyle(const char* name) {
    if (!name || !*name) return true;
    return pqStringMatch_cmpNoCase(name, "Style (none)") == 0 || pqStringMatch_cmpNoCase(name, "<NONE>") == 0 || pqStringMatch_cmpNoCase(name, "None") == 0;
}

namespace {
struct ElmTypeName {
    int type;
    const char* name;
};
// Types 6 and 14 share the name "Shape", so reading "Shape" back gives 6, the first match.
const ElmTypeName kElmTypeNames[] = {
    {1, "Library Cell"}, {2, "Cell"},           {3, "Line"},
    {4, "Line String"},  {6, "Shape"},          {7, "Text Node"},
    {11, "Curve"},       {12, "Complex Chain"}, {13, "Conic"},
    {14, "Shape"},       {15, "Ellipse"},       {16, "Arc"},
    {17, "Text"},        {18, "Surface"},       {19, "Solid"},
    {23, "Cone"},        {24, "BSpline Surface"}, {27, "Bspline Curve"},
    {33, "Dimension"},   {34, "Shared Cell Definition"}, {35, "Shared Cell Instance"},
    {37, "Tag"},         {105, "Mesh"},         {106, "Extended Element"},
};
// Accepted only when reading; apart from the closed type 27 case, names are written from the table
// above.
const ElmTypeName kElmTypeAliases[] = {
    {27, "Bspline Shape"}, {2, "Point Cell"}, {2, "Graphic Cell"}, {2, "Marker Cell"},
    {2, "Watermark"},      {19, "3D Object"}, {106, "Terrain Model"},
};
}  // namespace

std::string comSymb_readElmTypeName(int elementType, bool isOpen) {
    // A closed type 27 takes the alias table's first name, so it reads back as 27.
    if (elementType == 27 && !isOpen) return "Bspline Shape";
    for (const auto& e : kElmTypeNames)
        if (e.type == elementType) return e.name;
    // Unlisted types get a generic name that comSymb_readElmTypeFromName parses back, the prefix
    // compared without case, e.g. "Element Type 42" gives 42.
    return "Element Type " + std::to_string(elementType);
}

int comSymb_readElmTypeFromName(const char* name) {
    if (!name) return -1;
    for (const auto& e : kElmTypeNames)
        if (pqStringMatch_cmpNoCase(e.name, name) == 0) return e.type;
    for (const auto& e : kElmTypeAliases)
        if (pqStringMatch_cmpNoCase(e.name, name) == 0) return e.type;
    static const char prefix[] = "Element type ";
    if (pqStringMatch_cmpNoCaseN(name, prefix, sizeof prefix - 1) == 0) {
        uint32_t v = 0;
        // The generic form is accepted only for types 1 to 127.
        if (readUnsigned(name + sizeof prefix - 1, v) && v >= 1 && v <= 127) return int(v);
    }
    return -1;
}

int comSymb_getThirdPartyType(uint32_t signature) {
    switch (signature) {
        case 20299: return PQSYMB_APP_GEOPAK;
        case 22185: return PQSYMB_APP_INROADS;
        case 20343: return PQSYMB_APP_TRIFORMA;
        default: return PQSYMB_APP_NONE;
    }
}

int comSymb_getUserDataType(uint32_t signature) {
    // One more signature is known for user data; every other signature goes to the third-party
    // map.
    return signature == 31575 ? PQSYMB_APP_ZUVERER : comSymb_getThirdPartyType(signature);
}

const char* comSymb_get3rdPartyNameFromType(int type) {
    switch (type) {
        case PQSYMB_APP_GEOPAK: return "Geopak";
        case PQSYMB_APP_INROADS: return "InRoads";
        case PQSYMB_APP_TRIFORMA: return "Triforma";
        // A type with no name here, PQSYMB_APP_NONE included, reads as "User Defined".
        default: return "User Defined";
    }
}

const char* comSymb_getUserDataNameFromType(int type) {
    return type == PQSYMB_APP_ZUVERER ? "Zuverer Uvuzi" : comSymb_get3rdPartyNameFromType(type);
}

bool comSymb_isAttribUserDefined(uint32_t signature) {
    switch (signature) {
        // These signatures and the two ranges below are not user defined; every other signature
        // is.
        case 0: case 63: case 22544: case 31225: case 32980: case 45086: return false;
        default: break;
    }
    if (signature >= 20357 && signature <= 22530) return false;
    if (signature >= 48384 && signature < 48896) return false;
    return true;
}
