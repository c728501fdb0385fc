/*
 * Converts the record's colours, weights, line styles and classes to text and back. Each reader
 * tries a fast path for one to three digits, then the ByLevel and ByCell words (including the
 * "(%d) ByLevel" form the writers produce), then the general number reader. So what the writers
 * emit reads back to the same code, except that a level value in parentheses is dropped. Only
 * colours accept a red,green,blue form, which becomes an extended colour number. Class names use
 * comSymbName_indexOf.
 */
#include "app/symbology/pqSymbology.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "app/symbology/comSymb.h"
#include "app/symbology/comSymbName.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringMatch.h"

namespace {

// "(%d) ByLevel": the form written with the level's value.
bool isLevelValueForm(std::string_view text) {
    // The value inside the parentheses is never checked: "(7) ByLevel" and "(x)ByLevel" both pass,
    // since only the text after the first ')' is tested, from its first non-blank.
    if (text.empty() || text.front() != '(') return false;
    size_t close = text.find(')');
    if (close == std::string_view::npos) return false;
    std::string rest(text.substr(close + 1));
    size_t start = rest.find_first_not_of(' ');
    return start != std::string::npos && comSymb_isByLevel(rest.c_str() + start);
}

// A number of one to three digits, the usual colour and weight: read without the name checks.
bool readSmallNumber(const char* text, uint32_t& value) {
    uint32_t v = 0;
    size_t n = 0;
    // Up to four digits are scanned so that a fourth can be seen and rejected. "0042" and "12 "
    // fail here but are accepted by the slower reader later.
    for (; n < 4 && text[n] >= '0' && text[n] <= '9'; ++n) v = v * 10 + uint32_t(text[n] - '0');
    if (n == 0 || n > 3 || text[n] != '\0') return false;
    value = v;
    return true;
}

}  // namespace

int pqSymb_getColourAsString(std::string& out, uint32_t colour, const uint8_t* rgb,
                             const uint32_t* levelColour) {
    char buf[64];
    // The sentinels are tested before the extended branch because they are also 256 or more and
    // would otherwise be printed as red,green,blue.
    if (colour == PQSYMB_COLOUR_BYLEVEL) {
        if (levelColour) {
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

int pqSymbology_getColourFromString(const char* text, uint32_t& colour, uint8_t rgb[3]) {
    if (!text || !rgb) return PQLIB_ERROR;
    // For an index colour rgb is left as it was, but it must still be non-null, since a null rgb
    // is rejected above.
    if (uint32_t v = 0; readSmallNumber(text, v)) {
        if (v > 255) return PQLIB_ERROR;
        colour = v;
        return PQLIB_SUCCESS;
    }
    std::string_view t(text);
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
        if (!comSymbName_readUnsigned(t, v) || v > 255) return PQLIB_ERROR;
        colour = v;
        return PQLIB_SUCCESS;
    }
    size_t c2 = t.find(',', c1 + 1);
    // Exactly two commas are required, so "1,2" and "1,2,3,4" both give PQLIB_ERROR.
    if (c2 == std::string_view::npos || t.find(',', c2 + 1) != std::string_view::npos) return PQLIB_ERROR;
    uint32_t r = 0, g = 0, b = 0;
    if (!comSymbName_readUnsigned(t.substr(0, c1), r) || !comSymbName_readUnsigned(t.substr(c1 + 1, c2 - c1 - 1), g) ||
        !comSymbName_readUnsigned(t.substr(c2 + 1), b) || r > 255 || g > 255 || b > 255)
        return PQLIB_ERROR;
    rgb[0] = uint8_t(r);
    rgb[1] = uint8_t(g);
    rgb[2] = uint8_t(b);
    // Example: "10,20,30" gives 0x01000000 + 0x0A141E = 0x010A141E.
    colour = PQSYMB_COLOUR_RGB_BASE + (r << 16 | g << 8 | b);
    return PQLIB_SUCCESS;
}

int pqSymbology_getWeightAsString(std::string& out, uint32_t weight, const uint32_t* levelWeight) {
    if (weight == PQSYMB_WEIGHT_BYLEVEL) {
        // A level weight of 3 gives "(3) ByLevel", which getWeightFromString reads back only as
        // the ByLevel sentinel.
        out = levelWeight ? pqStringDynamic_format("(%u) ByLevel", *levelWeight) : "ByLevel";
    } else if (weight == PQSYMB_WEIGHT_BYCELL) {
        out = "ByCell";
    } else {
        out = std::to_string(weight);
    }
    return PQLIB_SUCCESS;
}

int pqSymbology_getWeightFromString(const char* text, uint32_t& weight) {
    if (!text) return PQLIB_ERROR;
    if (uint32_t v = 0; readSmallNumber(text, v)) {
        if (v > 31) return PQLIB_ERROR;
        weight = v;
        return PQLIB_SUCCESS;
    }
    if (comSymb_isByLevel(text) || isLevelValueForm(text)) {
        weight = PQSYMB_WEIGHT_BYLEVEL;
        return PQLIB_SUCCESS;
    }
    if (comSymb_isByCell(text)) {
        weight = PQSYMB_WEIGHT_BYCELL;
        return PQLIB_SUCCESS;
    }
    uint32_t v = 0;
    if (!comSymbName_readUnsigned(text, v) || v > 31) return PQLIB_ERROR;
    weight = v;
    return PQLIB_SUCCESS;
}

int pqSymbology_getStyleAsString(std::string& out, const char* styleName, const char* levelStyleName) {
    if (!styleName) return PQLIB_ERROR;
    // Without a level style name, a ByLevel style is written as stored; any other name is always
    // copied unchanged.
    if (comSymb_isByLevel(styleName) && levelStyleName)
        out = std::string("(") + levelStyleName + ") ByLevel";
    else
        out = styleName;
    return PQLIB_SUCCESS;
}

int32_t pqSymbology_getStyleNumber(const char* styleName) {
    if (!styleName || !*styleName) return PQSYMB_STYLE_CUSTOM;
    // The ByLevel and ByCell tests accept any name that begins with the word. Only 0-7 are
    // standard numbers, so "8" counts as custom.
    if (comSymb_isByLevel(styleName)) return PQSYMB_STYLE_BYLEVEL;
    if (comSymb_isByCell(styleName)) return PQSYMB_STYLE_BYCELL;
    uint32_t v = 0;
    if (comSymbName_readUnsigned(styleName, v) && v <= 7) return int32_t(v);
    return PQSYMB_STYLE_CUSTOM;
}

namespace {
const char* const kClassNames[] = {"Primary",   "Component", "Construction",     "Dimension",
                                   "Primary Rule", "Pattern", "Construction Rule"};
}  // namespace

int pqSymb_getClassAsString(std::string& out, int elementClass) {
    // An out-of-range class still writes "Primary", so the caller gets a usable name along with
    // the error.
    if (elementClass < 0 || elementClass > 6) {
        out = kClassNames[0];
        return PQLIB_ERROR;
    }
    out = kClassNames[elementClass];
    return PQLIB_SUCCESS;
}

int pqSymbology_getClassFromString(const char* text) { return comSymbName_indexOf(kClassNames, std::size(kClassNames), text); }
