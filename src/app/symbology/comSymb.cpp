/*
 * Turns symbology codes into display names and back, and sorts linkage signatures, all by looking
 * them up in constant tables with comparisons that ignore case. The ByLevel and ByCell tests share
 * isWord. The frame table goes through comSymbName_indexOf, so a frame may be given by name or by
 * number. Element type names come from a main table and an alias table. Reading a name tries the
 * main table, then the aliases, then the "Element type N" form that readElmTypeName writes for
 * unknown types. Application types come from fixed switches on the signature.
 */
#include "app/symbology/comSymb.h"

#include <cstring>
#include <iterator>

#include "app/symbology/comSymbName.h"
#include "app/symbology/pqSymbology.h"
#include "pqlib/pqStringMatch.h"

namespace {

// True when text begins with word, case ignored: "bylevel (3)" and "BYLEVEL" both match "ByLevel",
// but "By" does not because it is shorter than the word. A null text gives false, and word must
// not be null.
bool isWord(const char* text, const char* word) {
    if (!text) return false;
    // Words are ASCII: a text starting with another ASCII letter or digit is told at once.
    const unsigned char first = static_cast<unsigned char>(text[0]);
    auto upper = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; };
    // The shortcut can only reject when the first byte is ASCII; a first byte of 0x80 or above
    // always goes on to the full comparison.
    if (first < 0x80 && upper(first) != upper(static_cast<unsigned char>(word[0]))) return false;
    size_t n = std::strlen(word);
    return pqStringMatch_cmpNoCaseN(text, word, n) == 0 && std::strlen(text) >= n;
}

// Indexed by frame number. There are eleven names, so the valid numbers are exactly 0-10, as
// checked below.
const char* const kFrameNames[] = {"None",    "Line",    "Box",     "Rotated Box",
                                   "Circle",  "Capsule", "Hexagon", "Rotated Hexagon",
                                   "Triangle", "Pentagon", "Octagon"};

}  // namespace

bool comSymb_isByLevel(const char* text) { return isWord(text, "ByLevel"); }
bool comSymb_isByCell(const char* text) { return isWord(text, "ByCell"); }

const char* comSymb_getMLTextFrameNameFromNum(int frame) {
    return frame >= 0 && frame <= 10 ? kFrameNames[frame] : "";
}

// Accepts a name or a number below 11, so "Box" and "2" both give 2.
int comSymb_getMLTextFrameNumFromName(const char* name) { return comSymbName_indexOf(kFrameNames, std::size(kFrameNames), name); }

bool comSymb_isNoDimStyle(const char* name) {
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
// Searched front to back. Type 14 shares the name "Shape" with type 6, so reading that name back
// always gives 6.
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
// Searched only after kElmTypeNames. Several of these names map to type 2, and of them all only
// "Bspline Shape" is ever written by readElmTypeName.
const ElmTypeName kElmTypeAliases[] = {
    {27, "Bspline Shape"}, {2, "Point Cell"}, {2, "Graphic Cell"}, {2, "Marker Cell"},
    {2, "Watermark"},      {19, "3D Object"}, {106, "Terrain Model"},
};
}  // namespace

std::string comSymb_readElmTypeName(int elementType, bool isOpen) {
    // The closed-curve name is chosen before the table is searched, because the table's entry for
    // 27 is the open form.
    if (elementType == 27 && !isOpen) return "Bspline Shape";
    for (const auto& e : kElmTypeNames)
        if (e.type == elementType) return e.name;
    // An unknown type such as 99 gives "Element Type 99". readElmTypeFromName reads that back
    // through its prefix form, but only while the number is 1-127.
    return "Element Type " + std::to_string(elementType);
}

int comSymb_readElmTypeFromName(const char* name) {
    if (!name) return -1;
    for (const auto& e : kElmTypeNames)
        if (pqStringMatch_cmpNoCase(e.name, name) == 0) return e.type;
    for (const auto& e : kElmTypeAliases)
        if (pqStringMatch_cmpNoCase(e.name, name) == 0) return e.type;
    static const char prefix[] = "Element type ";
    // The prefix comparison ignores case, so "Element Type 5" matches too. Blanks around the
    // number are allowed, while numbers outside 1-127 or trailing text give -1.
    if (pqStringMatch_cmpNoCaseN(name, prefix, sizeof prefix - 1) == 0) {
        uint32_t v = 0;
        if (comSymbName_readUnsigned(name + sizeof prefix - 1, v) && v >= 1 && v <= 127) return int(v);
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
    // The extra user-data signature is tested first; every other signature maps exactly as
    // getThirdPartyType maps it.
    return signature == 31575 ? PQSYMB_APP_ZUVERER : comSymb_getThirdPartyType(signature);
}

const char* comSymb_get3rdPartyNameFromType(int type) {
    switch (type) {
        case PQSYMB_APP_GEOPAK: return "Geopak";
        case PQSYMB_APP_INROADS: return "InRoads";
        case PQSYMB_APP_TRIFORMA: return "Triforma";
        default: return "User Defined";
    }
}

const char* comSymb_getUserDataNameFromType(int type) {
    return type == PQSYMB_APP_ZUVERER ? "Zuverer Uvuzi" : comSymb_get3rdPartyNameFromType(type);
}

bool comSymb_isAttribUserDefined(uint32_t signature) {
    switch (signature) {
        case 0: case 63: case 22544: case 31225: case 32980: case 45086: return false;
        default: break;
    }
    // Both ends of each range count: 20357 and 22530 give false, and 48895 gives false while 48896
    // gives true.
    if (signature >= 20357 && signature <= 22530) return false;
    if (signature >= 48384 && signature < 48896) return false;
    return true;
}
