/*
 * Compares one element's symbology with a feature's sample values under the feature's match
 * toggles, booking each property as matched or differing in a shared COMSYMB_MATCHCONTEXT.
 * comSymb_match fills that context and hands it to comSymbMatchContext_run, which applies an
 * element-type gate, then the general checks in a fixed order, then the checks for the feature's
 * type and lastly the dimension checks; any check that sets the context's stopped flag ends the
 * run with false. comSymbMatch_quickForm and comSymbMatch_quick give linear, shape and text
 * features a shortcut that answers yes, no or undecided, and undecided means the full
 * comSymb_match must run. The range-string helpers turn a level, colour, weight or style into text
 * and match it against a feature's comma-separated range list.
 */
#include "app/conform/comSymbMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/conform/comSymbMatchCell.h"
#include "app/conform/comSymbMatchContext.h"
#include "app/conform/comSymbMatchDim.h"
#include "app/conform/comSymbMatchHatch.h"
#include "app/conform/comSymbMatchTags.h"
#include "app/conform/comSymbMatchText.h"
#include "app/conform/comSymbTolerance.h"
#include "app/featuretables/featureType.h"
#include "app/ground/mainSettings.h"
#include "app/symbology/comSymb.h"
#include "app/symbology/pqSymbology.h"
#include "host/hostElm.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "pqlib/pqDgnFile.h"
#include "pqlib/pqStringList.h"
#include "pqlib/pqStringMatch.h"

namespace {

// These two sets are passed as the white-space and separator characters to every pqStringAsList
// call in this file, so every range list here is split on commas.
constexpr const char* kWhite = " \t";
constexpr const char* kSeparators = ",";

// Numbers 0..255 are colour-table indexes; extended colours run from 256 up to, but not including,
// PQSYMB_COLOUR_BYCELL.
bool isExtendedColour(uint32_t c) { return c >= 256 && c < PQSYMB_COLOUR_BYCELL; }
bool isColourSentinel(uint32_t c) { return c == PQSYMB_COLOUR_BYLEVEL || c == PQSYMB_COLOUR_BYCELL; }

// Resolves a colour to its bytes: an index through the context's colour table, any other
// non-sentinel value by unpacking its low 24 bits, so 0x102030 gives 0x10, 0x20, 0x30. Sentinels
// have no bytes and return false, which makes every byte comparison that involves them fail.
bool rgbOf(COMSYMB_MATCHCONTEXT& c, uint32_t colour, HostRgb& out) {
    if (colour <= 255) {
        out = comSymbMatchContext_colourTable(c)[colour];
        return true;
    }
    if (isColourSentinel(colour)) return false;
    out = HostRgb{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)};
    return true;
}

// A null or empty range never matches; the low, high and isRange outputs the library call fills
// are discarded.
bool rangeMatch(const char* range, const std::string& subject, bool caseSensitive) {
    if (!range || !*range) return false;
    long long low = 0, high = 0;
    bool isRange = false;
    return pqStringAsList_matchStringInAlphaNumericRange(subject, range, PQSTRING_WILDCARD_Alternatives, kWhite,
                                                         kSeparators, caseSensitive, low, high, isRange);
}

std::string weightText(uint32_t weight) {
    std::string out;
    pqSymbology_getWeightAsString(out, weight, nullptr);
    return out;
}

// A graphic cell under a cell or any-type feature is left out of the colour, weight and style
// checks.
bool isGfxCellUnderCellFeature(const COMSYMB_MATCHCONTEXT& c) {
    int t = c.feature->featureType;
    return (t == FEATURE_TYPE_CELL || t == FEATURE_TYPE_ANY) && feature_isGfxCell(c.element);
}

// The difference of two angles in degrees, folded into -180..180 so that 359.9 and -0.1 are
// the same direction.
double angleDifference(double a, double b) {
    // fmod keeps the sign of a - b, so d lies strictly between -360 and 360 and one fold brings it
    // into range: 10 - 350 = -340 becomes 20, and 359.9 - (-0.1) = 360 becomes 0.
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// ---- the general checks, in their order ---------------------------------------------------

void checkLevel(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    // Level names are tried case-blind first, then, with ranges on and the level range toggle set,
    // against the range string; a range match is booked with the fallback flag set.
    if (!f.match.matchLevel) return;
    const char* fl = comSymbMatchContext_field(f.sample.levelName);
    const char* el = comSymbMatchContext_field(c.element->levelName);
    int w = gSettings.cfg.weightLevelName;
    if (pqStringMatch_cmpNoCase(el, fl) == 0) return comSymbMatchContext_matched(c, w);
    if (c.useRanges && f.match.rangeToggles[FEATURE_RANGE_LEVEL] &&
        comSymb_matchLevelInRangeString(comSymbMatchContext_field(f.levelRange), el, c.model))
        return comSymbMatchContext_matched(c, w, true);
    // The string score is costly and only booked when the comparison goes on after a difference.
    int partial = c.stopAtFirst ? 0 : comSymbMatch_getStringScore(el, fl, false);
    comSymbMatchContext_differs(c, &f.match.matchLevel, w, partial, "level (%s)", fl);
}

void checkColour(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchColour || isGfxCellUnderCellFeature(c)) return;
    uint32_t fc = f.sample.colour, ec = c.element->colour;
    int w = gSettings.cfg.weightColour;
    bool rgbRule = gSettings.cfg.bCheckRgbColourMatch;
    bool viaFallback = false, matched = false;
    // When either side is extended, colours are compared by their bytes; two extended colours with
    // equal bytes match under any setting.
    if (isExtendedColour(fc) || isExtendedColour(ec)) {
        HostRgb a, b;
        bool sameBytes = rgbOf(c, fc, a) && rgbOf(c, ec, b) && a == b;
        if (sameBytes && isExtendedColour(fc) && isExtendedColour(ec)) matched = true;
        // An index and an extended colour of the same red, green and blue are one colour only
        // under the RGB rule; without it colours are told apart by number, as indexes are.
        else if (sameBytes && rgbRule) matched = true;
    } else if (fc == ec) {
        matched = true;
    } else if (!isColourSentinel(fc) && !isColourSentinel(ec) && rgbRule) {
        HostRgb a, b;
        if (rgbOf(c, fc, a) && rgbOf(c, ec, b) && a == b) matched = viaFallback = true;
    }
    // The range string is the last chance for a colour not yet matched; matches found through the
    // RGB fallback or the range are both booked as fallback matches.
    if (!matched && c.useRanges && f.match.rangeToggles[FEATURE_RANGE_COLOUR] &&
        comSymb_matchColourInRangeString(comSymbMatchContext_field(f.colourRange), ec))
        matched = viaFallback = true;
    if (matched) return comSymbMatchContext_matched(c, w, viaFallback);
    // With stopAtFirst the costly colour score is skipped and -1 is passed in its place.
    int partial = c.stopAtFirst ? -1 : comSymbMatch_getColourScore(ec, fc, c.elementLevelColour, c.featureLevelColour, true, comSymbMatchContext_colourTable(c));
    comSymbMatchContext_differs(c, &f.match.matchColour, w, partial, "%s (%s)", "colour", comSymbMatchContext_colourText(fc).c_str());
}

// Elements of type 17 or 7 under a note feature count as the note's text, which has its own colour
// and weight toggles and values.
bool isNoteText(const COMSYMB_MATCHCONTEXT& c) {
    int t = c.element->elementType;
    return c.feature->featureType == FEATURE_TYPE_NOTE && (t == 17 || t == 7);
}

void checkNoteTextColour(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    // Unlike checkColour, this compares the numbers only, with no RGB rule, though it shares the
    // colour weight and the colour range string.
    if (!f.match.matchNoteTextColour || !isNoteText(c)) return;
    uint32_t fc = f.noteTextColour, ec = c.element->colour;
    int w = gSettings.cfg.weightColour;
    if (fc == ec) return comSymbMatchContext_matched(c, w);
    if (c.useRanges && f.match.rangeToggles[FEATURE_RANGE_COLOUR] &&
        comSymb_matchColourInRangeString(comSymbMatchContext_field(f.colourRange), ec))
        return comSymbMatchContext_matched(c, w, true);
    int partial = c.stopAtFirst ? -1 : comSymbMatch_getColourScore(ec, fc, c.elementLevelColour, c.featureLevelColour, true, comSymbMatchContext_colourTable(c));
    comSymbMatchContext_differs(c, &f.match.matchNoteTextColour, w, partial, "text colour (%s)",
                         comSymbMatchContext_colourText(fc).c_str());
}

void checkWeight(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    bool noteText = isNoteText(c);
    // For note text the note-text toggle and the note-text weight replace the sample's weight
    // toggle and value.
    const int32_t* toggle = noteText ? &f.match.matchNoteTextWeight : &f.match.matchWeight;
    if (!*toggle || isGfxCellUnderCellFeature(c)) return;
    uint32_t fw = noteText ? f.noteTextWeight : f.sample.weight, ew = c.element->weight;
    int w = gSettings.cfg.weightWeight;
    if (fw == ew) return comSymbMatchContext_matched(c, w);
    if (c.useRanges && f.match.rangeToggles[FEATURE_RANGE_WEIGHT] &&
        comSymbMatch_matchWeightInRangeString(comSymbMatchContext_field(f.weightRange), ew))
        return comSymbMatchContext_matched(c, w, true);
    // The weight score is computed even under stopAtFirst, unlike the level and colour scores.
    int partial = comSymbMatch_getWeightScore(ew, fw, c.elementLevelWeight, c.featureLevelWeight);
    if (noteText) comSymbMatchContext_differs(c, toggle, w, partial, "text weight (%s)", weightText(fw).c_str());
    else comSymbMatchContext_differs(c, toggle, w, partial, "%s (%s)", "weight", weightText(fw).c_str());
}

void checkStyle(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchStyle || isGfxCellUnderCellFeature(c)) return;
    const char* fs = comSymbMatchContext_field(f.sample.lineStyleName);
    const char* es = comSymbMatchContext_field(c.element->lineStyleName);
    int w = gSettings.cfg.weightStyle;
    // comSymbMatch_matchStyles also treats two ByLevel or two ByCell names as the same style,
    // whatever their exact text.
    if (comSymbMatch_matchStyles(es, fs)) return comSymbMatchContext_matched(c, w);
    if (c.useRanges && f.match.rangeToggles[FEATURE_RANGE_STYLE] &&
        comSymbMatch_matchStyleInRangeString(comSymbMatchContext_field(f.styleRange), es))
        return comSymbMatchContext_matched(c, w, true);
    int partial = comSymbMatch_getLineStyleScore(es, fs, c.elementLevelStyle.c_str(), c.featureLevelStyle.c_str());
    comSymbMatchContext_differs(c, &f.match.matchStyle, w, partial, "%s (%s)", "style", fs);
}

void checkLineStyleScale(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    // With the toggle off a match is still booked; with it on, only a custom line style has a
    // scale to compare, so any other style books nothing at all.
    if (!f.match.matchLineStyleScale) return comSymbMatchContext_matched(c, 0);
    if (pqSymbology_getStyleNumber(comSymbMatchContext_field(c.element->lineStyleName)) != PQSYMB_STYLE_CUSTOM) return;
    // A scale of 0 is no scale set, which draws at 1.
    double es = c.element->lineStyleScale == 0 ? 1.0 : c.element->lineStyleScale;
    double fs = f.sample.lineStyleScale == 0 ? 1.0 : f.sample.lineStyleScale;
    // The drawing scale and the scale list are passed only when the feature's cellScaleMode is
    // positive; otherwise the scales are compared at 1 with no list.
    bool scaled = f.cellScaleMode > 0;
    int partial = 0;
    bool ok = comSymb_matchTwoDoublesInRangeWithMultiScale(es, fs, "", scaled ? c.drawingScale : 1.0,
                                                           scaled ? c.scaleList : nullptr, c.errorUors, c.errorScale,
                                                           c.uorPerMaster, false, nullptr, &partial, nullptr);
    if (ok) return comSymbMatchContext_matched(c, 0, true);
    // Decimals in the message follow the unit resolution, e.g. a uorPerMaster of 1000 gives three;
    // the message shows the element's stored scale, not the defaulted 1.
    int decimals = c.uorPerMaster >= 1 ? static_cast<int>(std::log10(c.uorPerMaster)) : 0;
    comSymbMatchContext_differs(c, &f.match.matchLineStyleScale, 0, comSymbMatch_getDoubleScore(es, fs),
                         "linestyle scale (%.*f)", decimals, c.element->lineStyleScale);
}

void checkModel(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchModel) return;
    const char* name = comSymbMatchContext_field(c.element->fileModelName);
    const char* tmpl = comSymbMatchContext_field(f.modelTemplate);
    // The element's file and model name is looked up in the feature's template list, with wildcard
    // alternatives allowed.
    if (pqDgnFile_isFileNameModelNameInList(name, tmpl, PQSTRING_WILDCARD_Alternatives))
        return comSymbMatchContext_matched(c, 0);
    comSymbMatchContext_differs(c, &f.match.matchModel, 0, comSymbMatch_getStringScore(name, tmpl, true),
                         "Not in design/model '%s'", tmpl);
}

void checkClass(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchClass) return;
    // Class is compared by number; the name is built only for the difference message.
    if (c.element->elementClass == f.sample.elementClass) return comSymbMatchContext_matched(c, 0);
    std::string name;
    pqSymb_getClassAsString(name, f.sample.elementClass);
    comSymbMatchContext_differs(c, &f.match.matchClass, 0, -1, "class (%s)", name.c_str());
}

void checkSize(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchSize) return;
    // The cell option chooses whether size is the component count or the size in kB.
    bool components = f.cellOptions & FEATURE_CELLOPT_SIZEINCOMPONENTS;
    double size = components ? c.element->componentCount : c.element->sizeKB;
    // Written as not-greater so a size equal to the maximum matches, e.g. 40 kB against a 40 kB
    // maximum.
    if (!(size > f.maxSize)) return comSymbMatchContext_matched(c, 0);
    int partial = comSymbMatch_getDoubleScore(f.maxSize, size);
    if (components)
        comSymbMatchContext_differs(c, &f.match.matchSize, 0, partial,
                             "Element over maximum size (%.0lf / %.0lf components)", size, f.maxSize);
    else
        comSymbMatchContext_differs(c, &f.match.matchSize, 0, partial, "Element over maximum size (%.0lf / %.0lf kB)", size,
                             f.maxSize);
}

void checkGraphicGroup(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchGraphicGroup) return;
    int32_t eg = c.element->graphicGroup, fg = f.sample.graphicGroup;
    if (eg == fg) return comSymbMatchContext_matched(c, 0);
    // Group numbers are scored as unsigned values over a span of 65536.
    comSymbMatchContext_differs(c, &f.match.matchGraphicGroup, 0,
                         comSymbMatch_getUIntScore(static_cast<uint32_t>(eg), static_cast<uint32_t>(fg), 65536),
                         "Gfx Group (%d)", fg);
}

void checkAttribute(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchAttribute) return;
    if (c.element->attributeId == f.sample.attributeId) {
        comSymbMatchContext_matched(c, 0);
    } else {
        // An element attribute id of 0 is reported as no attribute at all; the contents check is
        // skipped only when differs says the run stops.
        bool stop = c.element->attributeId == 0
                        ? comSymbMatchContext_differs(c, &f.match.matchAttribute, 0, -1, "No Attribute Set")
                        : comSymbMatchContext_differs(c, &f.match.matchAttribute, 0, -1, "Attribute (%d)",
                                               static_cast<int>(f.sample.attributeId));
        if (stop) return;
    }
    // Contents have their own toggle and are compared whether or not the id matched.
    if (!f.match.matchAttributeContents) return;
    std::string message;
    if (comSymb_matchUserDataContents(c.feature, c.element, &message)) return comSymbMatchContext_matched(c, 0);
    comSymbMatchContext_differs(c, &f.match.matchAttributeContents, 0, -1, "%s", message.c_str());
}

void checkRotation(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    // Rotation is only compared for cell and text features.
    if (f.featureType != FEATURE_TYPE_CELL && f.featureType != FEATURE_TYPE_TEXT) return;
    struct Axis {
        const int32_t* toggle;
        double fa, ea;
        const char* format;
    } axes[] = {
        {&f.match.matchAngleX, f.sample.angleX, c.element->angleX, "X angle (%.1f\xC2\xB0)"},
        {&f.match.matchAngleY, f.sample.angleY, c.element->angleY, "Y angle (%.1f\xC2\xB0)"},
        {&f.match.matchAngleZ, f.sample.angleZ, c.element->angleZ, "Z angle (%.1f\xC2\xB0)"},
    };
    for (const Axis& a : axes) {
        if (!*a.toggle) continue;
        // Each enabled axis matches within a quarter degree either way: a feature at 90 matches an
        // element at 90.2 but not one at 90.3.
        if (std::fabs(angleDifference(a.fa, a.ea)) <= 0.25) {
            comSymbMatchContext_matched(c, 0);
            continue;
        }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The format comes from the axis table, which is why the non-literal format warning is
        // silenced around this one call.
        if (comSymbMatchContext_differs(c, a.toggle, 0, comSymbMatch_getDoubleScore(a.ea, a.fa), a.format, a.fa)) return;
#pragma GCC diagnostic pop
    }
}

void checkFill(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    // A fill-type difference that stops the run returns before the fill colour is compared.
    if (f.match.matchFillType) {
        if (c.element->fillType == f.sample.fillType) comSymbMatchContext_matched(c, 0);
        else if (comSymbMatchContext_differs(c, &f.match.matchFillType, 0, -1, "fill type (%s)",
                                      f.sample.fillType == 0 ? "none" : "filled"))
            return;
    }
    if (f.match.matchFillColour) {
        uint32_t fc = f.sample.fillColour, ec = c.element->fillColour;
        // Fill colours are compared by number only, with no RGB rule and no range string.
        if (fc == ec) return comSymbMatchContext_matched(c, 0);
        int partial = c.stopAtFirst ? -1 : comSymbMatch_getColourScore(ec, fc, c.elementLevelColour, c.featureLevelColour, true, comSymbMatchContext_colourTable(c));
        comSymbMatchContext_differs(c, &f.match.matchFillColour, 0, partial, "fill colour (%s)",
                             comSymbMatchContext_colourText(fc).c_str());
    }
}

}  // namespace

namespace {

// Which comparison toggles the quick form may leave on for linear and shape features (kinds 0)
// and text features (1): the four it compares, the type mask (the caller's gate), the range
// toggles (read only with ranges, which the quick form leaves to comSymb_match), and the toggles
// only the checks of other feature types read (cells, dimensions, hatches, notes; texts and
// rotation for linear and shape features, fill for texts).  Any other toggle on, one added
// later included, leaves the feature to comSymb_match.
struct QuickToggles {
    // The number of 32-bit words in the toggle struct; allowed holds one flag per word offset, for
    // each of the two kinds.
    static constexpr size_t kCount = sizeof(PQLIB_MATCHFLAGS) / sizeof(int32_t);
    bool allowed[2][kCount] = {};

    QuickToggles() {
        static_assert(sizeof(PQLIB_MATCHFLAGS) % sizeof(int32_t) == 0, "toggles are 32-bit words");
        // A default toggle struct serves only to find each member's word offset from its address;
        // its values are never read.
        const PQLIB_MATCHFLAGS m{};
        const auto* base = reinterpret_cast<const int32_t*>(&m);
        // Marks n consecutive words starting at first, so an array member is allowed whole by
        // passing its length.
        auto allow = [&](int kind, const int32_t* first, size_t n = 1) {
            for (size_t i = 0; i < n; ++i) allowed[kind][static_cast<size_t>(first - base) + i] = true;
        };
        for (int k = 0; k < 2; ++k) {
            allow(k, &m.matchLevel);
            allow(k, &m.matchColour);
            allow(k, &m.matchWeight);
            allow(k, &m.matchStyle);
            allow(k, m.elementTypeMask, FEATURE_ELEMENT_TYPES);
            allow(k, m.rangeToggles, FEATURE_RANGE_TOGGLES);
            allow(k, m.cellScaleRangeToggles, 3);
            allow(k, &m.matchNoteTextColour);
            allow(k, &m.matchNoteTextWeight);
            allow(k, &m.matchNoteFont);
            allow(k, &m.matchCellName);
            // These address ranges allow every toggle laid out between their two ends, so the
            // member order of PQLIB_MATCHFLAGS decides what is allowed here.
            for (const int32_t* t = &m.matchCellKind; t <= &m.matchDataFields; ++t) allow(k, t);
            for (const int32_t* t = &m.matchDimStyle; t <= &m.matchHatchStyle; ++t) allow(k, t);
        }
        // Text and rotation toggles are allowed only for linear and shape features, which never
        // run the text or rotation checks.
        for (const int32_t* t : {&m.matchFontName, &m.matchTextWidth, &m.matchTextHeight, &m.matchTextStyle,
                                 &m.matchAngleX, &m.matchAngleY, &m.matchAngleZ})
            allow(0, t);
        for (const int32_t* t = &m.matchLineSpacing; t <= &m.matchUpsideDown; ++t) allow(0, t);
        // Fill toggles are allowed for text features, whose run never reaches checkFill.
        allow(1, &m.matchFillType);
        allow(1, &m.matchFillColour);
    }
};

}  // namespace

// The default form is unusable; any feature type other than linear, shape or text returns it
// unchanged.
COMSYMB_QUICKFORM comSymbMatch_quickForm(const PQLIB_SYMBOLOGYDIALOG& f) {
    COMSYMB_QUICKFORM q;
    int kind;
    switch (f.featureType) {
        case FEATURE_TYPE_LINEAR:
        case FEATURE_TYPE_SHAPE: kind = 0; break;
        case FEATURE_TYPE_TEXT: kind = 1; break;
        default: return q;
    }
    // Built once, on the first call, and shared by all later calls.
    static const QuickToggles kToggles;
    const auto* words = reinterpret_cast<const int32_t*>(&f.match);
    // Every word of the toggles is read as an int32, so any nonzero word not allowed for the kind
    // leaves the form unusable.
    for (size_t i = 0; i < QuickToggles::kCount; ++i)
        if (words[i] && !kToggles.allowed[kind][i]) return q;
    q.usable = true;
    q.level = f.match.matchLevel != 0;
    q.colour = f.match.matchColour != 0;
    q.weight = f.match.matchWeight != 0;
    q.style = f.match.matchStyle != 0;
    // Shape features also require a closed element, as the shape step of comSymbMatchContext_run
    // does.
    q.closedOnly = f.featureType == FEATURE_TYPE_SHAPE;
    // Set when any range toggle is on; comSymbMatch_quick then defers to the full match whenever
    // ranges are in use.
    for (int32_t r : f.match.rangeToggles) q.ranges = q.ranges || r != 0;
    q.colourValue = f.sample.colour;
    q.weightValue = f.sample.weight;
    q.levelName = comSymbMatchContext_field(f.sample.levelName);
    q.styleName = comSymbMatchContext_field(f.sample.lineStyleName);
    return q;
}

// Returns 1 when every enabled check agrees, 0 on a sure difference and -1 when comSymb_match must
// decide; it books no scores or messages.
int comSymbMatch_quick(const COMSYMB_QUICKFORM& q, const PQLIB_SYMBOLOGY& e, bool useRanges) {
    if (!q.usable || (useRanges && q.ranges)) return -1;
    // Any one difference decides; the checks' order only matters for what they report.
    // The same bytes are the same name; only others need the case-blind comparison.
    if (q.level && e.levelName.str() != q.levelName &&
        pqStringMatch_cmpNoCase(comSymbMatchContext_field(e.levelName), q.levelName.c_str()) != 0)
        return 0;
    // Weights are compared by number; a range could only join them when ranges are in use, and
    // that case was deferred above.
    if (q.weight && e.weight != q.weightValue) return 0;
    if (q.closedOnly && e.isOpen) return 0;
    if (q.style && !comSymbMatch_matchStyles(comSymbMatchContext_field(e.lineStyleName), q.styleName.c_str())) return 0;
    if (q.colour && e.colour != q.colourValue) {
        // The same number is the same colour.  Two indexes (or sentinels) that differ are
        // different colours unless the RGB rule may find them alike through the colour table;
        // extended colours are compared by their bytes, which comSymb_match does.
        bool indexes = !isExtendedColour(q.colourValue) && !isExtendedColour(e.colour);
        bool rgbMayJoin = gSettings.cfg.bCheckRgbColourMatch && !isColourSentinel(q.colourValue) &&
                          !isColourSentinel(e.colour);
        // Feature colour 3 against element colour 5 gives 0 with the RGB rule off and -1 with it
        // on; 3 against an extended colour gives -1, since the bytes are left to comSymb_match.
        return indexes && !rgbMayJoin ? 0 : -1;
    }
    return 1;
}

bool comSymbMatch_matchStyles(const char* a, const char* b) {
    // A null name on either side never matches.
    if (!a || !b) return false;
    if (pqStringMatch_cmpNoCase(a, b) == 0) return true;
    if (comSymb_isByLevel(a) && comSymb_isByLevel(b)) return true;
    return comSymb_isByCell(a) && comSymb_isByCell(b);
}

bool comSymb_matchLevelInRangeString(const char* rangeText, const char* levelName, HostModelRef* model) {
    if (!rangeText || !*rangeText || !levelName) return false;
    std::string subject = levelName;
    // In a numeric range the level is named by its code, so the name is swapped for the code found
    // in the model's file; without a model or a level of that name the name itself is matched.
    if (pqStringAsList_isValidNumericRange(rangeText, kWhite, kSeparators, true)) {
        HostDgnFile* file = model ? hostModel_file(model) : nullptr;
        HostLevelInfo info;
        if (file && hostLevel_byName(file, levelName, info) == HOST_SUCCESS) subject = std::to_string(info.code);
    }
    return rangeMatch(rangeText, subject, false);
}

bool comSymb_matchColourInRangeString(const char* rangeText, uint32_t colour) {
    // Colours above 256 that are not sentinels never match a range; 255 is matched as BG,
    // sentinels as ByLevel or ByCell, and the other numbers as their decimal text.
    if (colour > 256 && !isColourSentinel(colour)) return false;
    std::string subject = colour == 255 ? "BG" : isColourSentinel(colour) ? (colour == PQSYMB_COLOUR_BYLEVEL ? "ByLevel" : "ByCell")
                                                                          : std::to_string(colour);
    return rangeMatch(rangeText, subject, false);
}

bool comSymbMatch_matchWeightInRangeString(const char* rangeText, uint32_t weight) {
    // Weights 0..31 are matched by number and the two sentinels by word; any other weight never
    // matches.
    std::string subject = weight <= 31 ? std::to_string(weight)
                          : weight == PQSYMB_WEIGHT_BYLEVEL ? "ByLevel"
                          : weight == PQSYMB_WEIGHT_BYCELL  ? "ByCell"
                                                            : "";
    if (subject.empty()) return false;
    return rangeMatch(rangeText, subject, false);
}

bool comSymbMatch_matchStyleInRangeString(const char* rangeText, const char* styleName) {
    if (!rangeText || !*rangeText || !styleName) return false;
    int count = pqStringAsList_getCount(rangeText, kWhite, kSeparators);
    int32_t number = pqSymbology_getStyleNumber(styleName);
    for (int i = 0; i < count; ++i) {
        std::string entry;
        if (pqStringAsList_getEntry(entry, rangeText, i, kWhite, kSeparators) != 0) continue;
        // Surrounding quotes are stripped, and an entry that is empty afterwards is skipped.
        if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
        if (entry.empty()) continue;
        long long low, high;
        bool isRange;
        if (pqStringMatch_isValidNumericRange(entry, true, low, high, isRange)) {
            // Numeric entries match only style numbers 0..7, and only in a range ending at or
            // below 7: "0-3" matches style 2, while "2-9" matches nothing.
            if (number >= 0 && number <= 7 && number >= low && number <= high && high <= 7) return true;
            continue;
        }
        bool m = false;
        if (pqStringMatch_withWildcards(m, entry, styleName, PQSTRING_WILDCARD_Alternatives, false) == 0 && m)
            return true;
    }
    return false;
}

bool comSymb_matchUserDataContents(const PQLIB_SYMBOLOGYDIALOG* feature, const PQLIB_SYMBOLOGY* element,
                                   std::string* message) {
    if (!feature || !element) return false;
    // Both lengths are clamped to PQSYMB_USERDATA_SIZE before any comparison.
    size_t fl = std::min<size_t>(feature->sample.userDataSize, PQSYMB_USERDATA_SIZE);
    size_t el = std::min<size_t>(element->userDataSize, PQSYMB_USERDATA_SIZE);
    const uint8_t* fb = feature->sample.userData;
    const uint8_t* eb = element->userData;
    int mode = feature->attributeContentsMode;
    bool ok = false;
    switch (mode) {
        case 1:
            // Mode 1 is contains, and empty feature data is contained in any element; modes 2 and
            // 3 compare the feature bytes with the start and with the end of the element's data.
            ok = fl == 0 || (el >= fl && std::search(eb, eb + el, fb, fb + fl) != eb + el);
            break;
        case 2: ok = el >= fl && std::memcmp(eb, fb, fl) == 0; break;
        case 3: ok = el >= fl && std::memcmp(eb + el - fl, fb, fl) == 0; break;
        default:
            // Equality allows one trailing zero byte on the element, so feature bytes "AB" equal
            // element bytes "AB" followed by 0; any other length difference fails at once with a
            // length message.
            if (el == fl) ok = std::memcmp(eb, fb, fl) == 0;
            else if (el == fl + 1 && eb[fl] == 0) ok = std::memcmp(eb, fb, fl) == 0;
            else {
                if (message) *message = "Attribute (length " + std::to_string(fl) + " vs " + std::to_string(el) + ")";
                return false;
            }
            break;
    }
    // The message is built only on a failure and only when the caller asked for one.
    if (ok || !message) return ok;
    std::string shown;
    // Up to 25 bytes are shown whole; longer data shows its first 21 bytes and "[etc]", and bytes
    // outside printable ASCII show as dots.
    size_t limit = fl > 25 ? 21 : std::min<size_t>(fl, 127);
    for (size_t i = 0; i < limit; ++i) shown += (fb[i] >= 32 && fb[i] < 127) ? static_cast<char>(fb[i]) : '.';
    if (fl > 25) shown += "[etc]";
    // A mode outside 0..3 is worded as equals, matching the default branch above.
    static const char* const kWords[] = {"equals", "contains", "starts with", "ends with"};
    *message = std::string("Attribute (") + kWords[mode >= 0 && mode <= 3 ? mode : 0] + " '" + shown + "')";
    return false;
}

bool comSymb_match(const PQLIB_SYMBOLOGYDIALOG* feature, const PQLIB_SYMBOLOGY* element, double drawingScale,
                   double errorUors, double errorScale, const char* scaleList, std::string* differences,
                   bool useRanges, PQLIB_MATCHFLAGS* flags, bool stopAtFirst, PQLIB_MATCHSCORE* score,
                   HostModelRef* model) {
    COMSYMB_MATCHCONTEXT c;
    c.feature = feature;
    c.element = element;
    c.drawingScale = drawingScale;
    c.errorUors = errorUors;
    c.errorScale = errorScale;
    c.scaleList = scaleList;
    c.differences = differences;
    c.useRanges = useRanges;
    c.flags = flags;
    c.stopAtFirst = stopAtFirst;
    c.score = score;
    c.model = model;
    return comSymbMatchContext_run(c);
}

bool comSymbMatchContext_run(COMSYMB_MATCHCONTEXT& c) {
    // The score is cleared before the null check, so a caller's score is reset even when the match
    // is refused.
    if (c.score) *c.score = PQLIB_MATCHSCORE{};
    if (!c.feature || !c.element) return false;
    PQLIB_MATCHSCORE* score = c.score;
    const PQLIB_SYMBOLOGY* element = c.element;
    comSymbMatchContext_prepare(c);
    const auto& f = *c.feature;
    int t = element->elementType;

    // 0. Element type gate: a cell against a shared-cell feature (or the reverse) goes on and is
    // told apart at the end; any other type the feature does not take stops here.
    bool sharedDiffers = (t == 35 && f.sample.elementType == 2 && !f.match.elementTypeMask[35]) ||
                         (t == 2 && f.sample.elementType == 35 && !f.match.elementTypeMask[2]);
    // A type outside 1..110 or missing from the type mask forces stopAtFirst, so this one
    // difference ends the run and only the difference is booked in the score; a cell against a
    // shared-cell feature, or the reverse, passes here instead.
    if (!sharedDiffers && (t < 1 || t > 110 || !f.match.elementTypeMask[t])) {
        c.stopAtFirst = true;
        comSymbMatchContext_differs(c, nullptr, 0, -1, "Unsupported element (type %d)", t);
        comSymbMatchScore_bookDifferenceOnly(score);
        return false;
    }

    using Check = void (*)(COMSYMB_MATCHCONTEXT&);
    // Each check books its own result and may set the stopped flag, which ends the run with false
    // straight after it.
    static const Check kGeneral[] = {checkLevel, checkColour, checkNoteTextColour, checkWeight,      checkStyle,
                                     checkLineStyleScale, checkModel, checkClass, checkSize, checkGraphicGroup,
                                     checkAttribute, comSymbMatchTags_tags, comSymbMatch_itemTypes, checkRotation};
    for (Check check : kGeneral) {
        check(c);
        if (c.stopped) return false;
    }

    // 15. By feature type.
    switch (f.featureType) {
        case FEATURE_TYPE_SHAPE:
            if (element->isOpen) {
                if (comSymbMatchContext_differs(c, nullptr, 0, -1, "not closed element")) return false;
            } else {
                comSymbMatchContext_matched(c, 0);
            }
            // A shape feature first books whether the element is closed, then goes on to the fill
            // checks shared with linear features.
            [[fallthrough]];
        case FEATURE_TYPE_LINEAR: checkFill(c); break;
        case FEATURE_TYPE_TEXT: comSymbMatch_text(c); break;
        case FEATURE_TYPE_NOTE:
            if (t == 2 || t == 7 || t == 17) comSymbMatch_text(c);
            break;
        case FEATURE_TYPE_HATCH: comSymbMatch_hatch(c); break;
        case FEATURE_TYPE_3DOBJECT:
            if ((t == 2 || t == 35) && !(element->cellFlags & PQSYMB_CELLFLAG_3DOBJECT))
                comSymbMatchContext_differs(c, nullptr, 0, -1, "Cell missing 3D Object attributes");
            else
                comSymbMatchContext_matched(c, 0);
            break;
        case FEATURE_TYPE_CELL:
            comSymbMatch_cell(c);
            // The shared-cell difference found at the gate is booked only after the cell checks,
            // and only when they did not stop the run.
            if (!c.stopped && sharedDiffers) {
                if (t == 2) comSymbMatchContext_differs(c, &f.match.elementTypeMask[2], 0, -1, "Cell is not shared");
                else comSymbMatchContext_differs(c, &f.match.elementTypeMask[35], 0, -1, "Cell is shared");
            }
            break;
        case FEATURE_TYPE_UNKNOWN:
        // Unknown and separator features return at once, skipping the dimension step.
        case FEATURE_TYPE_SEPARATOR: return c.result;
        default: break;
    }
    if (c.stopped) return false;

    // 16. Dimensions, and notes drawn as dimensions or cells.
    if (f.featureType == FEATURE_TYPE_DIMENSION || (f.featureType == FEATURE_TYPE_NOTE && (t == 33 || t == 2)))
        comSymbMatch_dim(c);
    return c.stopped ? false : c.result;
}
