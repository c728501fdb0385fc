#include "app/featuretables/featureDefaults.h"

#include <cstring>

#include "app/featuretables/featureType.h"
#include "app/symbology/comSymb.h"
#include "host/hostActive.h"
#include "host/hostNumber.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"

namespace {

template <size_t N>
void setText(PQLIB_TEXT<N>& field, const std::string& text) {
    pqString_setField(field, text);
}

uint32_t colourFromHost(const HostColour& c, uint8_t rgb[3]) {
    if (!c.rgb) return c.index;
    rgb[0] = c.red;
    rgb[1] = c.green;
    rgb[2] = c.blue;
    return PQSYMB_COLOUR_RGB_BASE + (uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
}

// The element type a feature of this type places by default.
int defaultElementType(int featureType) {
    switch (featureType) {
        case FEATURE_TYPE_CELL: return 2;
        case FEATURE_TYPE_SHAPE: return 6;
        case FEATURE_TYPE_TEXT: return 17;
        case FEATURE_TYPE_DIMENSION: case FEATURE_TYPE_NOTE: return 33;
        case FEATURE_TYPE_HATCH: return 6;
        case FEATURE_TYPE_3DOBJECT: return 19;
        case FEATURE_TYPE_LINEAR: return 3;
        default: return 0;
    }
}

void applyActive(PQLIB_SYMBOLOGYDIALOG& s) {
    const HostActiveParams& a = hostActive_get();
    PQLIB_SYMBOLOGY& r = s.sample;
    setText(r.levelName, a.level);
    r.colour = colourFromHost(a.colour, r.colourRGB);
    r.weight = a.weight;
    if (a.lineStyle == HOST_STYLE_NAMED)
        setText(r.lineStyleName, a.lineStyleName);
    else if (a.lineStyle == static_cast<int32_t>(HOST_STYLE_BYLEVEL))
        setText(r.lineStyleName, "ByLevel");
    else if (a.lineStyle == static_cast<int32_t>(HOST_STYLE_BYCELL))
        setText(r.lineStyleName, "ByCell");
    else
        setText(r.lineStyleName, std::to_string(a.lineStyle));
    r.lineStyleScale = a.lineStyleScale;
    r.elementClass = a.elementClass;
    r.fillType = a.fillMode;
    uint8_t fillRgb[3] = {0, 0, 0};
    r.fillColour = colourFromHost(a.fillColour, fillRgb);
    r.graphicGroup = int32_t(a.graphicGroup);
    r.textHeight = a.textHeight;
    r.textWidth = a.textWidth;
    r.lineSpacing = a.lineSpacing;
    r.lineSpacingType = a.lineSpacingType;
    setText(r.fontName, a.font < 0 ? a.fontName : std::to_string(a.font));
    setText(r.textStyleName, a.textStyle.empty() ? std::string(PQSYMB_NO_STYLE) : a.textStyle);
    setText(r.dim.styleName, a.dimStyle.empty() ? std::string(PQSYMB_NO_STYLE) : a.dimStyle);
    if (a.textColourOverride) {
        uint8_t rgb[3] = {0, 0, 0};
        r.textColour = colourFromHost(a.textColour, rgb);
    }
    setText(r.cellName, a.cell);
    r.scaleX = a.xScale;
    r.scaleY = a.yScale;
    r.scaleZ = a.zScale;
    r.angleZ = a.angle;
    setText(r.hatch.cellName, a.patternCell);
    r.hatch.angle1 = a.patternAngle;
    r.hatch.spacing1 = a.patternSpacing;
    r.hatch.scale = a.patternScale;
    s.hatchHole = a.areaMode;
}

}  // namespace

int feature_setDefaultOptions(PQLIB_SYMBOLOGYDIALOG* symbology, bool fromActive, bool allOptions) {
    if (!symbology) return PQLIB_ERROR;
    PQLIB_SYMBOLOGYDIALOG& s = *symbology;
    s.checkOption = -1;
    s.textScaleMode = 1;
    s.cellScaleMode = 1;
    s.cellNameWildcard = 1;
    s.dataFieldWildcard = 1;
    s.tagValueWildcard = 1;
    s.hatchFillMode = 3;
    if (s.sample.lineStyleScale == 0.0) s.sample.lineStyleScale = 1.0;
    if (s.sample.scaleX == 0.0) s.sample.scaleX = 1.0;
    if (s.sample.scaleY == 0.0) s.sample.scaleY = 1.0;
    if (s.sample.scaleZ == 0.0) s.sample.scaleZ = 1.0;
    if (!allOptions) return PQLIB_SUCCESS;

    PQLIB_SYMBOLOGY& r = s.sample;
    s.match.matchLevel = s.match.matchColour = s.match.matchWeight = s.match.matchStyle = 1;
    setText(r.levelName, "Default");
    r.colour = 0;
    r.weight = 0;
    setText(r.lineStyleName, "0");
    r.textColour = PQSYMB_COLOUR_NONE;
    setText(r.textStyleName, PQSYMB_NO_STYLE);
    setText(r.dim.styleName, PQSYMB_NO_STYLE);
    r.elementType = defaultElementType(s.featureType);
    std::memset(s.match.elementTypeMask, 0, sizeof s.match.elementTypeMask);
    for (int t = 1; t < FEATURE_ELEMENT_TYPES - 1; ++t)
        if (feature_getFeatureType(t, s.bsplineAsLinear != 0) == s.featureType ||
            (s.featureType == FEATURE_TYPE_ANY && feature_getFeatureType(t, false) != FEATURE_TYPE_UNKNOWN))
            s.match.elementTypeMask[t] = 1;
    if (r.elementType > 0) s.match.elementTypeMask[r.elementType] = 1;
    if (fromActive) applyActive(s);
    setText(r.elementTypeName, comSymb_readElmTypeName(r.elementType, r.isOpen != 0));
    return PQLIB_SUCCESS;
}

namespace {

// A weight as names show it: the two sentinels by their names, not as numbers.
std::string weightText(uint32_t weight) {
    if (weight == PQSYMB_WEIGHT_BYLEVEL) return "ByLevel";
    if (weight == PQSYMB_WEIGHT_BYCELL) return "ByCell";
    return std::to_string(weight);
}

std::string colourText(uint32_t colour, const uint8_t* rgb) {
    std::string out;
    pqSymb_getColourAsString(out, colour, rgb, nullptr);
    return out;
}

// Cuts at a blank outside quotes so that the text fits in max bytes.
std::string cutAtBlank(const std::string& text, size_t max) {
    if (text.size() <= max) return text;
    size_t best = 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size() && i <= max; ++i) {
        if (text[i] == '\'') quoted = !quoted;
        if (text[i] == ' ' && !quoted) best = i;
    }
    if (best == 0) return text.substr(0, pqString_utf8CutLength(text, max));
    return text.substr(0, best);
}

const char* const kOrientation[] = {"il", "ab", "hz"};
const char* const kLocation[] = {"il", "ab", "ou", "tl"};
const char* const kJustification[] = {"l", "cl", "r", "cr"};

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
        if (m.matchHatchSpacing2) name += "," + hostNumber_fixed(r.hatch.spacing2, 2);
    }
    if (m.matchHatchAngle) {
        name += " pa=" + hostNumber_fixed(r.hatch.angle1, 0);
        if (r.hatch.kind == 1) name += "," + hostNumber_fixed(r.hatch.angle2, 0);
    }
    if (m.matchHatchCell) name += std::string(" ap='") + r.hatch.cellName + "'";
    if (m.matchLineSpacing) name += " ls=" + hostNumber_fixed(r.lineSpacing, 3);
    if (m.matchSpacingType) name += " lst=" + std::to_string(r.lineSpacingType);
    if (m.matchSlant) name += " slant=" + hostNumber_fixed(r.slant, 0);
    out = cutAtBlank(name, FEATURE_NAME_SIZE - 1);
    return PQLIB_SUCCESS;
}

int featureDefaults_getNameA(const PQLIB_SYMBOLOGYFEATURE* feature, std::string& out) {
    if (!feature) return PQLIB_ERROR;
    if (feature->flags & FEATURE_FLAG_GROUP) {
        out = FEATURE_DEFAULT_GROUP_NAME;
        return PQLIB_SUCCESS;
    }
    return featureSym_getDefaultName(&feature->symbology, out);
}

int featureDefaults_getName(const PQLIB_SYMBOLOGYFEATURE* feature, std::u16string& out) {
    std::string a;
    int status = featureDefaults_getNameA(feature, a);
    if (status == PQLIB_SUCCESS) out = pqString_utf8ToUtf16(a);
    return status;
}
