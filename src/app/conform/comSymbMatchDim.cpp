/*
 * Checks a dimension element against the feature's sample dimension. checkDimStyle runs first.
 * Then the Dim helper compares each property whose toggle is set, booking a match or a difference
 * through the context, and returns false only when the context says to stop. The helper calls are
 * chained with &&, so a stop skips every later property. Font, dimension text style, text
 * symbology, proportional text and scale follow in that order. The name functions turn numbers
 * into the words shown in messages.
 */
#include "app/conform/comSymbMatchDim.h"

#include <cmath>
#include <string>

#include "app/conform/comSymbMatch.h"
#include "app/conform/comSymbTolerance.h"
#include "app/featuretables/featureType.h"
#include "app/ground/mainSettings.h"
#include "app/symbology/comSymb.h"
#include "app/symbology/pqSymbology.h"
#include "host/hostNumber.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringList.h"
#include "pqlib/pqStringMatch.h"

// Each name function maps only the indices of its table; any other number gives "".
const char* comSymbMatchDim_dimArrowheadName(int a) {
    static const char* const kNames[] = {"Open", "Closed", "filled"};
    return a >= 0 && a <= 2 ? kNames[a] : "";
}
const char* comSymbMatchDim_dimLocationName(int l) {
    static const char* const kNames[] = {"inline", "above", "outside", "top-left"};
    return l >= 0 && l <= 3 ? kNames[l] : "";
}
const char* comSymbMatchDim_dimJustificationName(int j) {
    static const char* const kNames[] = {"Left", "Centre > Right", "Right", "Centre > Left"};
    return j >= 0 && j <= 3 ? kNames[j] : "";
}

namespace {

// Frame 0 reads "none". Otherwise the frame's name is used, or the number itself when it has no
// name; for example, an unnamed frame 7 reads "7".
std::string frameName(int frame) {
    if (frame == 0) return "none";
    const char* n = comSymb_getMLTextFrameNameFromNum(frame);
    return *n ? n : std::to_string(frame);
}

// Binds the context to the feature's dimension (f) and the element's (e). Each method returns true
// to go on, and a zero toggle means the property is not checked and nothing is booked.
struct Dim {
    COMSYMB_MATCHCONTEXT& c;
    const PQLIB_DIMSYMBOLOGY& f;
    const PQLIB_DIMSYMBOLOGY& e;

    // Returns false when the comparison must stop.
    bool distance(const int32_t& toggle, double ev, double fv, const char* label) {
        if (!toggle) return true;
        std::string text;
        int partial = 0;
        // Distances are compared under the drawing scale and scale list. The comparison's own text
        // goes into the message, and its partial score is booked.
        if (comSymb_matchTwoDoublesInRangeWithMultiScale(ev, fv, "", c.drawingScale, c.scaleList, c.errorUors,
                                                         c.errorScale, c.uorPerMaster, false, &text, &partial, nullptr)) {
            comSymbMatchContext_matched(c, 0);
            return true;
        }
        return !comSymbMatchContext_differs(c, &toggle, 0, partial, "%s (%s)", label, text.c_str());
    }
    bool plain(const int32_t& toggle, double ev, double fv, const char* label, bool valueInText = true) {
        if (!toggle) return true;
        int partial = 0;
        // Compared by model tolerance, without the drawing scale. The message shows the element's
        // value to 3 decimals, or only the label when valueInText is false (terminator cell
        // scale).
        if (comSymb_matchTwoDoublesByModel(ev, fv, c.errorUors, c.errorScale, c.uorPerMaster, &partial, false)) {
            comSymbMatchContext_matched(c, 0);
            return true;
        }
        if (!valueInText) return !comSymbMatchContext_differs(c, &toggle, 0, partial, "%s", label);
        return !comSymbMatchContext_differs(c, &toggle, 0, partial, "%s (%s)", label, hostNumber_fixed(ev, 3).c_str());
    }
    bool colour(const int32_t& toggle, uint32_t ev, uint32_t fv, const char* label) {
        if (!toggle) return true;
        if (ev == fv) {
            comSymbMatchContext_matched(c, 0);
            return true;
        }
        // When stopping at the first difference, differs never books the partial, so -1 is passed
        // and the colour table is not read. Otherwise the score also weighs both levels' colours
        // looked up by prepare.
        int partial = c.stopAtFirst ? -1 : comSymbMatch_getColourScore(ev, fv, c.elementLevelColour, c.featureLevelColour, true, comSymbMatchContext_colourTable(c));
        return !comSymbMatchContext_differs(c, &toggle, 0, partial, "%s (%s)", label, comSymbMatchContext_colourText(fv).c_str());
    }
    bool weight(const int32_t& toggle, uint32_t ev, uint32_t fv, const char* label, int weighting = 0) {
        if (!toggle) return true;
        if (ev == fv) {
            comSymbMatchContext_matched(c, weighting);
            return true;
        }
        std::string text;
        // The message names the feature's weight, and the weighting is booked for a match and a
        // difference alike.
        pqSymbology_getWeightAsString(text, fv, nullptr);
        return !comSymbMatchContext_differs(c, &toggle, weighting, comSymbMatch_getUIntScore(ev, fv, 32), "%s (%s)", label,
                                     text.c_str());
    }
    bool style(const int32_t& toggle, const char* ev, const char* fv, const char* label) {
        if (!toggle) return true;
        // The line styles are compared by comSymbMatch_matchStyles, not by plain string equality.
        if (comSymbMatch_matchStyles(ev, fv)) {
            comSymbMatchContext_matched(c, 0);
            return true;
        }
        return !comSymbMatchContext_differs(c, &toggle, 0, comSymbMatch_getLineStyleScore(ev, fv, "", ""), "%s (%s)", label, fv);
    }
    bool word(const int32_t& toggle, int ev, int fv, const char* label, const std::string& fText) {
        if (!toggle) return true;
        if (ev == fv) {
            comSymbMatchContext_matched(c, 0);
            return true;
        }
        // An exact comparison of numbers with no partial score (-1), so a difference books one
        // mismatched unit; fText is the feature's value as words.
        return !comSymbMatchContext_differs(c, &toggle, 0, -1, "%s (%s)", label, fText.c_str());
    }
    bool terminator(const int32_t& toggle, const PQLIB_DIMTERMINATOR& et, const PQLIB_DIMTERMINATOR& ft,
                    const char* which) {
        if (!toggle) return true;
        // Kinds must agree. For a symbol (kind 1), the font and character must also agree, and for
        // a cell (kind 2), the cell name, ignoring case. Other kinds compare only the kind.
        bool same = et.kind == ft.kind &&
                    (ft.kind != 1 || (et.font == ft.font && et.character == ft.character)) &&
                    (ft.kind != 2 || pqStringMatch_cmpNoCase(comSymbMatchContext_field(et.cellName),
                                                             comSymbMatchContext_field(ft.cellName)) == 0);
        if (same) {
            comSymbMatchContext_matched(c, 0);
            return true;
        }
        static const char* const kKinds[] = {"default", "symbol", "cell"};
        // When both are symbols, the message names the feature's font if the fonts differ, else
        // only says the character differs.
        if (et.kind == ft.kind && ft.kind == 1) {
            if (et.font != ft.font)
                return !comSymbMatchContext_differs(c, &toggle, 0, -1, "terminator %s (font %d)", which, ft.font);
            return !comSymbMatchContext_differs(c, &toggle, 0, -1, "terminator %s character", which);
        }
        // When the feature wants a cell, the message names that cell whether the element's kind or
        // only its name differs.
        if (ft.kind == 2)
            return !comSymbMatchContext_differs(c, &toggle, 0, -1, "terminator %s (cell '%s')", which,
                                         comSymbMatchContext_field(ft.cellName));
        return !comSymbMatchContext_differs(c, &toggle, 0, -1, "terminator %s (%s)", which,
                                     ft.kind >= 0 && ft.kind <= 2 ? kKinds[ft.kind] : "default");
    }
};

// Both "no style", or equal names ignoring case, match with the configured weighting. Otherwise
// the range list can give a fallback match. Anything else is a difference scored by string
// likeness.
bool checkDimStyle(COMSYMB_MATCHCONTEXT& c) {
    const auto& fd = *c.feature;
    if (!fd.match.matchDimStyle) return true;
    const char* fs = comSymbMatchContext_field(fd.sample.dim.styleName);
    const char* es = comSymbMatchContext_field(c.element->dim.styleName);
    int w = gSettings.cfg.weightDimensionStyle;
    bool fNone = comSymb_isNoDimStyle(fs), eNone = comSymb_isNoDimStyle(es);
    if ((fNone && eNone) || (!fNone && !eNone && pqStringMatch_cmpNoCase(fs, es) == 0)) {
        comSymbMatchContext_matched(c, w);
        return true;
    }
    // The range is tried only with ranges on, its range toggle set and a non-empty range text.
    if (c.useRanges && fd.match.rangeToggles[FEATURE_RANGE_DIMSTYLE] && *comSymbMatchContext_field(fd.dimStyleRange)) {
        bool m = false;
        int where = -1;
        // Only a successful call that reports a match counts; a failed call falls through to the
        // difference.
        if (pqStringAsList_matchWithWildcards(m, where, comSymbMatchContext_field(fd.dimStyleRange), es,
                                              PQSTRING_WILDCARD_Alternatives, " \t", ",", false) == PQLIB_SUCCESS &&
            m) {
            comSymbMatchContext_matched(c, w, true);
            return true;
        }
    }
    int partial = comSymbMatch_getStringScore(es, fs, false);
    // When the feature wants no style, the message says "none" rather than its name.
    if (fNone) return !comSymbMatchContext_differs(c, &fd.match.matchDimStyle, w, partial, "dimension style (none)");
    return !comSymbMatchContext_differs(c, &fd.match.matchDimStyle, w, partial, "dimension style (%s)", fs);
}

}  // namespace

void comSymbMatch_dim(COMSYMB_MATCHCONTEXT& c) {
    if (!checkDimStyle(c)) return;
    const auto& m = c.feature->match;
    Dim d{c, c.feature->sample.dim, c.element->dim};
    const auto& f = d.f;
    const auto& e = d.e;
    int wColour = gSettings.cfg.weightColour, wWeight = gSettings.cfg.weightWeight;
    (void)wColour;
    // The minimum leader is checked only when the element has a terminator width or height; with
    // both 0, it is skipped and not booked.
    bool hasTerminators = e.terminatorWidth > 0 || e.terminatorHeight > 0;
    // The notes text frame is checked only for a Note feature whose element type is 33.
    bool noteDim = c.feature->featureType == FEATURE_TYPE_NOTE && c.element->elementType == 33;
    // Extension lines compare only as on or off, so any two non-zero values match.
    bool ok = d.plain(m.matchDimAnnotationScale, e.annotationScale, f.annotationScale, "Annotation scale") &&
              d.distance(m.matchDimStackOffset, e.stackOffset, f.stackOffset, "stack offset") &&
              d.word(m.matchDimExtLines, e.extensionLines != 0, f.extensionLines != 0, "extension lines",
                     f.extensionLines ? "On" : "Off") &&
              d.colour(m.matchDimExtColour, e.extensionColour, f.extensionColour, "extension line colour") &&
              d.weight(m.matchDimExtWeight, e.extensionWeight, f.extensionWeight, "extension line weight") &&
              d.style(m.matchDimExtStyle, comSymbMatchContext_field(e.extensionStyle), comSymbMatchContext_field(f.extensionStyle),
                      "extension style") &&
              d.distance(m.matchDimExtOffset, e.extensionOffset, f.extensionOffset, "extension line offset") &&
              d.distance(m.matchDimExtOverlap, e.extensionOverlap, f.extensionOverlap, "extension overlap") &&
              d.word(m.matchDimArrowhead, e.terminatorArrowhead, f.terminatorArrowhead, "terminator arrowhead",
                     comSymbMatchDim_dimArrowheadName(f.terminatorArrowhead)) &&
              d.distance(m.matchDimTermWidth, e.terminatorWidth, f.terminatorWidth, "terminator width") &&
              d.distance(m.matchDimTermHeight, e.terminatorHeight, f.terminatorHeight, "terminator height") &&
              (!hasTerminators ||
               d.distance(m.matchDimTermMinLeader, e.terminatorMinLeader, f.terminatorMinLeader,
                          "terminator min. leader")) &&
              d.colour(m.matchDimTermColour, e.terminatorColour, f.terminatorColour, "terminator colour") &&
              d.weight(m.matchDimTermWeight, e.terminatorWeight, f.terminatorWeight, "terminator weight") &&
              d.style(m.matchDimTermStyle, comSymbMatchContext_field(e.terminatorStyle), comSymbMatchContext_field(f.terminatorStyle),
                      "terminator style") &&
              d.word(m.matchDimOrientation, e.orientation, f.orientation, "orientation", std::to_string(f.orientation)) &&
              d.plain(m.matchDimTermCellScale, e.terminatorCellScale, f.terminatorCellScale, "terminator cell scale",
                      false) &&
              d.terminator(m.matchDimTermArrow, e.arrow, f.arrow, "arrow") &&
              d.terminator(m.matchDimTermOrigin, e.origin, f.origin, "origin") &&
              d.terminator(m.matchDimTermStroke, e.stroke, f.stroke, "stroke") &&
              d.terminator(m.matchDimTermNote, e.note, f.note, "note") &&
              d.word(m.matchDimLocation, e.location, f.location, "location", comSymbMatchDim_dimLocationName(f.location)) &&
              d.word(m.matchDimJustification, e.justification, f.justification, "justification",
                     comSymbMatchDim_dimJustificationName(f.justification)) &&
              d.word(m.matchDimTextFrame, e.textFrame, f.textFrame, "text frame", frameName(f.textFrame)) &&
              (!noteDim || d.word(m.matchDimNotesTextFrame, e.notesTextFrame, f.notesTextFrame, "notes text frame",
                                  frameName(f.notesTextFrame))) &&
              d.distance(m.matchDimTextHorizMargin, e.textHorizMargin, f.textHorizMargin, "text horiz margin") &&
              d.distance(m.matchDimTextVertMargin, e.textVertMargin, f.textVertMargin, "text vert margin");
    if (!ok) return;
    // Fonts compare by name, ignoring case. A stopping difference returns at once.
    if (m.matchDimFont) {
        const char* ff = comSymbMatchContext_field(f.fontName);
        if (pqStringMatch_cmpNoCase(comSymbMatchContext_field(e.fontName), ff) == 0) comSymbMatchContext_matched(c, 0);
        else if (comSymbMatchContext_differs(c, &m.matchDimFont, 0,
                                      comSymbMatch_getStringScore(comSymbMatchContext_field(e.fontName), ff, false),
                                      "font (%s)", ff))
            return;
    }
    // Uses the same "none" handling as the dimension style, but with weighting 0 and no range
    // fallback.
    if (m.matchDimTextStyle) {
        const char* fs = comSymbMatchContext_field(f.textStyleName);
        const char* es = comSymbMatchContext_field(e.textStyleName);
        bool fNone = comSymb_isNoTextStyle(fs), eNone = comSymb_isNoTextStyle(es);
        if ((fNone && eNone) || (!fNone && !eNone && pqStringMatch_cmpNoCase(fs, es) == 0)) comSymbMatchContext_matched(c, 0);
        else if (fNone ? comSymbMatchContext_differs(c, &m.matchDimTextStyle, 0, comSymbMatch_getStringScore(es, fs, false),
                                              "dim text style (none)")
                       : comSymbMatchContext_differs(c, &m.matchDimTextStyle, 0, comSymbMatch_getStringScore(es, fs, false),
                                              "dim text style (%s)", fs))
            return;
    }
    ok = d.colour(m.matchDimTextColour, e.textColour, f.textColour, "text colour") &&
         d.weight(m.matchDimTextWeight, e.textWeight, f.textWeight, "text weight", c.feature->featureType == FEATURE_TYPE_NOTE ? wWeight : 0) &&
         d.distance(m.matchDimTextWidth, e.textWidth, f.textWidth, "text width") &&
         d.distance(m.matchDimTextHeight, e.textHeight, f.textHeight, "text height");
    if (!ok) return;
    if (m.matchDimProportionalText) {
        // Compares width-to-height ratios with the scale error only (errorUors 0, unit 1); for
        // example, 2/1 and 4/2 match though the sizes differ. If either height is 0, only equal
        // heights match, which avoids dividing by zero.
        bool same = (e.textHeight == 0 || f.textHeight == 0)
                        ? e.textHeight == f.textHeight
                        : comSymb_matchTwoDoublesByModel(e.textWidth / e.textHeight, f.textWidth / f.textHeight, 0,
                                                         c.errorScale, 1, nullptr, false);
        if (same) comSymbMatchContext_matched(c, 0);
        else if (comSymbMatchContext_differs(c, &m.matchDimProportionalText, 0, -1, "non-proportional text size"))
            return;
    }
    // The scale is the last check, so whether differs asks to stop does not matter. The message
    // shows the feature's scale to two decimals.
    if (m.matchDimScale) {
        int partial = 0;
        if (comSymb_matchTwoDoublesByModel(e.scale, f.scale, c.errorUors, c.errorScale, c.uorPerMaster, &partial, false))
            comSymbMatchContext_matched(c, 0);
        else
            comSymbMatchContext_differs(c, &m.matchDimScale, 0, partial, "dimension scale (%.2lf)", f.scale);
    }
}
