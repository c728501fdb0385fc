/*
 * Fills a symbology dialog with default options, optionally from the host's active symbology, and
 * supplies a feature's default name. feature_setDefaultOptions always sets the mode fields and
 * replaces zero scales with 1. With allOptions it also resets the sample symbology, the match
 * flags and the element type mask, and with fromActive it then copies the active parameters over
 * that reset. The name functions return a fixed group name for group features and otherwise take
 * the name from the symbology, the UTF-16 variant converting the UTF-8 result.
 */
#include "app/featuretables/featureDefaults.h"

#include <cstring>

#include "app/featuretables/featureSym.h"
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

// An indexed colour returns its index and leaves rgb untouched. An RGB colour fills rgb and
// returns PQSYMB_COLOUR_RGB_BASE plus the packed 0xRRGGBB value; e.g. red 255, green 0, blue 16
// gives the base plus 0xFF0010.
uint32_t colourFromHost(const HostColour& c, uint8_t rgb[3]) {
    if (!c.rgb) return c.index;
    rgb[0] = c.red;
    rgb[1] = c.green;
    rgb[2] = c.blue;
    return PQSYMB_COLOUR_RGB_BASE + (uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
}

// The element type a feature of this type places by default.
int defaultElementType(int featureType) {
    // Unlisted feature types return 0, and the element type mask is then set by the loop in
    // feature_setDefaultOptions alone.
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

// Overwrites the sample with the host's active parameters. The line style becomes its name,
// "ByLevel", "ByCell" or the style number as text.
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
    // The fill colour's RGB parts go to a scratch array that is discarded; only the returned value
    // is stored.
    uint8_t fillRgb[3] = {0, 0, 0};
    r.fillColour = colourFromHost(a.fillColour, fillRgb);
    r.graphicGroup = int32_t(a.graphicGroup);
    r.textHeight = a.textHeight;
    r.textWidth = a.textWidth;
    r.lineSpacing = a.lineSpacing;
    r.lineSpacingType = a.lineSpacingType;
    // A negative font number means the font is named; otherwise the number is stored as text.
    setText(r.fontName, a.font < 0 ? a.fontName : std::to_string(a.font));
    setText(r.textStyleName, a.textStyle.empty() ? std::string(PQSYMB_NO_STYLE) : a.textStyle);
    setText(r.dim.styleName, a.dimStyle.empty() ? std::string(PQSYMB_NO_STYLE) : a.dimStyle);
    // The text colour is replaced only when the host overrides it; otherwise the reset value
    // stays.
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
    // Zero scales are treated as unset and become 1; every other value, negatives included, is
    // kept.
    if (s.sample.lineStyleScale == 0.0) s.sample.lineStyleScale = 1.0;
    if (s.sample.scaleX == 0.0) s.sample.scaleX = 1.0;
    if (s.sample.scaleY == 0.0) s.sample.scaleY = 1.0;
    if (s.sample.scaleZ == 0.0) s.sample.scaleZ = 1.0;
    // Without allOptions, only the mode fields and the scales change.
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
    // Marks each element type whose feature type matches, or, for FEATURE_TYPE_ANY, each type with
    // a known feature type. Type 0 and FEATURE_ELEMENT_TYPES - 1 are never marked by this loop.
    for (int t = 1; t < FEATURE_ELEMENT_TYPES - 1; ++t)
        if (feature_getFeatureType(t, s.bsplineAsLinear != 0) == s.featureType ||
            (s.featureType == FEATURE_TYPE_ANY && feature_getFeatureType(t, false) != FEATURE_TYPE_UNKNOWN))
            s.match.elementTypeMask[t] = 1;
    if (r.elementType > 0) s.match.elementTypeMask[r.elementType] = 1;
    // The active parameters are applied after the reset, so they override the defaults; the
    // element type name is set last, from the final element type.
    if (fromActive) applyActive(s);
    setText(r.elementTypeName, comSymb_readElmTypeName(r.elementType, r.isOpen != 0));
    return PQLIB_SUCCESS;
}

namespace {





}  // namespace

int featureDefaults_getNameA(const PQLIB_SYMBOLOGYFEATURE* feature, std::string& out) {
    if (!feature) return PQLIB_ERROR;
    // Group features get FEATURE_DEFAULT_GROUP_NAME whatever their symbology holds.
    if (feature->flags & FEATURE_FLAG_GROUP) {
        out = FEATURE_DEFAULT_GROUP_NAME;
        return PQLIB_SUCCESS;
    }
    return featureSym_getDefaultName(&feature->symbology, out);
}

int featureDefaults_getName(const PQLIB_SYMBOLOGYFEATURE* feature, std::u16string& out) {
    std::string a;
    int status = featureDefaults_getNameA(feature, a);
    // out is left unchanged when no name could be obtained.
    if (status == PQLIB_SUCCESS) out = pqString_utf8ToUtf16(a);
    return status;
}
