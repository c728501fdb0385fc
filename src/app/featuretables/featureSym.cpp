/*
 * Builds the generated name of a feature from its criteria. The name opens with a type word (or,
 * for cells, the kind, cell name and library). Then comes a short "key=value" form for each
 * property whose toggle in match is on, in a fixed order. The result is then cut at an unquoted
 * blank so that it fits the name field. Small helpers turn colours and weights into their display
 * text and map dimension codes to short words.
 */
#include "app/featuretables/featureSym.h"

#include <cstring>

#include "app/featuretables/featureDefaults.h"
#include "app/featuretables/featureType.h"
#include "app/symbology/comSymb.h"
#include "host/hostActive.h"
#include "host/hostNumber.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"

namespace {

// Indexed by the dimension's justification code. The caller checks that the code is in range
// before indexing, and a code outside 0–3 adds no text.
const char* const kJustification[] = {"l", "cl", "r", "cr"};

const char* const kLocation[] = {"il", "ab", "ou", "tl"};

const char* const kOrientation[] = {"il", "ab", "hz"};

// A weight as names show it: the two sentinels by their names, not as numbers.
std::string weightText(uint32_t weight) {
    // The two weight sentinels are shown by name, so a weight that follows its level or its cell
    // is not printed as a bare number.
    if (weight == PQSYMB_WEIGHT_BYLEVEL) return "ByLevel";
    if (weight == PQSYMB_WEIGHT_BYCELL) return "ByCell";
    return std::to_string(weight);
}

// Cuts at a blank outside quotes so that the text fits in max bytes.
std::string cutAtBlank(const std::string& text, size_t max) {
    // A text that already fits is returned unchanged.
    if (text.size() <= max) return text;
    size_t best = 0;
    bool quoted = false;
    // The scan runs up to index max inclusive, because a blank at that index leaves exactly max
    // bytes before it. Each single quote toggles the quoted state, so blanks inside values such as
    // lv='a b' are never cut points. For example, with "Line lv='x' co=1" and max 12, the last
    // free blank is at index 11, which gives "Line lv='x'".
    for (size_t i = 0; i < text.size() && i <= max; ++i) {
        if (text[i] == '\'') quoted = !quoted;
        if (text[i] == ' ' && !quoted) best = i;
    }
    // When there is no usable blank (a blank at index 0 also counts as none), the text is cut at a
    // byte length that the helper keeps on a UTF-8 character boundary.
    if (best == 0) return text.substr(0, pqString_utf8CutLength(text, max));
    return text.substr(0, best);
}

std::string colourText(uint32_t colour, const uint8_t* rgb) {
    std::string out;
    pqSymb_getColourAsString(out, colour, rgb, nullptr);
    return out;
}

}  // namespace

int featureSym_getDefaultName(const PQLIB_SYMBOLOGYDIALOG* symbology, std::string& out) {
    if (!symbology) return PQLIB_ERROR;
    const PQLIB_SYMBOLOGYDIALOG& s = *symbology;
    const PQLIB_SYMBOLOGY& r = s.sample;
    const PQLIB_MATCHFLAGS& m = s.match;
    std::string name;
    if (s.featureType == FEATURE_TYPE_CELL) {
        name = std::string(r.cellKind == PQSYMB_CELLKIND_GRAPHIC ? "Graphic Cell" : "Point Cell") + ": '" + r.cellName +
               "'";
        if (r.cellLibrary[0]) name += std::string(" in lib='") + r.cellLibrary + "'";
    } else {
        name = feature_getFeatureTypeName(s.featureType);
    }
    if (m.matchLevel) name += std::string(" lv='") + r.levelName + "'";
    if (m.matchColour) name += " co=" + colourText(r.colour, r.colourRGB);
    if (m.matchWeight) name += " wt=" + weightText(r.weight);
    if (m.matchStyle) name += std::string(" lc='") + r.lineStyleName + "'";
    if (m.matchFontName) name += std::string(" ft=") + r.fontName;
    // When both text sizes are compared and equal, they are shown once as " tx=". Otherwise each
    // compared size gets its own entry.
    if (m.matchTextWidth && m.matchTextHeight && r.textWidth == r.textHeight) {
        name += " tx=" + hostNumber_fixed(r.textHeight, 3);
    } else {
        if (m.matchTextWidth) name += " tw=" + hostNumber_fixed(r.textWidth, 3);
        if (m.matchTextHeight) name += " th=" + hostNumber_fixed(r.textHeight, 3);
    }
    if (m.matchTextStyle)
        name += comSymb_isNoTextStyle(r.textStyleName) ? std::string(" style=none")
                                                        : std::string(" style='") + r.textStyleName + "'";
    if (m.matchDimStyle)
        name += comSymb_isNoDimStyle(r.dim.styleName) ? std::string(" dimstyle=none")
                                                       : std::string(" dimstyle='") + r.dim.styleName + "'";
    if (m.matchDimOrientation && r.dim.orientation >= 0 && r.dim.orientation < 3)
        name += std::string(" o=") + kOrientation[r.dim.orientation];
    if (m.matchDimLocation && r.dim.location >= 0 && r.dim.location < 4)
        name += std::string(" loc=") + kLocation[r.dim.location];
    if (m.matchDimJustification && r.dim.justification >= 0 && r.dim.justification < 4)
        name += std::string(" j=") + kJustification[r.dim.justification];
    if (m.matchDimTextColour) name += " txco=" + colourText(r.dim.textColour, nullptr);
    if (m.matchDimTextWeight) name += " txwt=" + weightText(r.dim.textWeight);
    if (m.matchClass) {
        std::string cls;
        pqSymb_getClassAsString(cls, r.elementClass);
        name += " class=" + cls;
    }
    if (m.matchFillColour) name += " Fill=" + colourText(r.fillColour, nullptr);
    if (m.matchFillType) name += r.fillType ? " Filled" : " NoFill";
    if (m.matchHatchSpacing1) {
        name += " pd=" + hostNumber_fixed(r.hatch.spacing1, 2);
        // The second hatch spacing is shown only when the first is also compared, and it is
        // appended after a comma.
        if (m.matchHatchSpacing2) name += "," + hostNumber_fixed(r.hatch.spacing2, 2);
    }
    if (m.matchHatchAngle) {
        name += " pa=" + hostNumber_fixed(r.hatch.angle1, 0);
        // The second hatch angle is appended only when hatch.kind is 1.
        if (r.hatch.kind == 1) name += "," + hostNumber_fixed(r.hatch.angle2, 0);
    }
    if (m.matchHatchCell) name += std::string(" ap='") + r.hatch.cellName + "'";
    if (m.matchLineSpacing) name += " ls=" + hostNumber_fixed(r.lineSpacing, 3);
    if (m.matchSpacingType) name += " lst=" + std::to_string(r.lineSpacingType);
    if (m.matchSlant) name += " slant=" + hostNumber_fixed(r.slant, 0);
    // FEATURE_NAME_SIZE counts the terminator, so the name is cut to 254 bytes.
    out = cutAtBlank(name, FEATURE_NAME_SIZE - 1);
    return PQLIB_SUCCESS;
}
