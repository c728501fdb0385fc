/*
 * Compares the hatch and pattern values of a feature's sample with those of an element, one
 * property at a time, in a fixed order: angles, spacings, pattern cell, scale, colour, weight,
 * then style. Each property is compared only when the feature's toggle for it is on and the
 * element's patternFlags carry its bit. A match is booked through comSymbMatchContext_matched and
 * a difference through comSymbMatchContext_differs. When differs returns true the function returns
 * at once, so the properties after that one are never examined. The tolerance settings and scale
 * list come from the shared context.
 */
#include "app/conform/comSymbMatchHatch.h"

#include <cmath>
#include <string>

#include "app/conform/comSymbMatch.h"
#include "app/conform/comSymbTolerance.h"
#include "app/symbology/pqSymbology.h"
#include "host/hostNumber.h"
#include "pqlib/pqStringMatch.h"

namespace {

// Adds one full turn to a negative angle, so -30 becomes 330 and -90 meets 270. It adds the turn
// only once and does not reduce values of 360 or more.
double positiveAngle(double a) { return a < 0 ? a + 360 : a; }

}  // namespace

void comSymbMatch_hatch(COMSYMB_MATCHCONTEXT& c) {
    const auto& m = c.feature->match;
    const PQLIB_HATCHSYMBOLOGY& f = c.feature->sample.hatch;
    const PQLIB_HATCHSYMBOLOGY& e = c.element->hatch;
    // The element's flags, not the feature's, decide which properties take part.
    uint32_t carries = e.patternFlags;
    // Kind 2 changes only the wording of the spacing messages, to rows and columns. Kind 1 is what
    // brings in the second angle.
    bool rowsAndColumns = f.kind == 2;

    if (m.matchHatchAngle) {
        // The first angle is always compared when it is carried. The second is compared only for
        // kind 1. Both share the matchHatchAngle toggle.
        struct {
            uint32_t bit;
            double ev, fv;
            bool compare;
        } angles[] = {{COMSYMB_PATTERN_ANGLE1, e.angle1, f.angle1, true},
                      {COMSYMB_PATTERN_ANGLE2, e.angle2, f.angle2, f.kind == 1}};
        for (const auto& a : angles) {
            if (!(carries & a.bit) || !a.compare) continue;
            // Both angles are normalised before the difference is taken, so -90 and 270 differ by
            // 0 and match.
            double ev = positiveAngle(a.ev), fv = positiveAngle(a.fv);
            if (std::fabs(ev - fv) <= 0.01) {
                comSymbMatchContext_matched(c, 0);
                continue;
            }
            // The partial score comes from the normalised pair, but the message shows the
            // element's raw angle to three decimals. A true return stops all remaining hatch
            // checks.
            if (comSymbMatchContext_differs(c, &m.matchHatchAngle, 0, comSymbMatch_getDoubleScore(ev, fv), "hatch angle (%s)",
                                     hostNumber_fixed(a.ev, 3).c_str()))
                return;
        }
    }
    // Each spacing carries a pointer to its own toggle, so a difference is booked against
    // matchHatchSpacing1 or matchHatchSpacing2.
    struct Spacing {
        const int32_t* toggle;
        uint32_t bit;
        double ev, fv;
        const char* label;
    } spacings[] = {
        {&m.matchHatchSpacing1, COMSYMB_PATTERN_SPACING1, e.spacing1, f.spacing1,
         rowsAndColumns ? "row spacing" : "hatch spacing"},
        {&m.matchHatchSpacing2, COMSYMB_PATTERN_SPACING2, e.spacing2, f.spacing2,
         rowsAndColumns ? "column spacing" : "cross-hatch spacing"},
    };
    for (const Spacing& s : spacings) {
        if (!*s.toggle || !(carries & s.bit)) continue;
        std::string text;
        int partial = 0;
        // The tolerance comparison takes the drawing scale, the scale list and the error settings
        // from the context. It fills text, which is shown in the message, and partial, which
        // becomes the difference score.
        if (comSymb_matchTwoDoublesInRangeWithMultiScale(s.ev, s.fv, "", c.drawingScale, c.scaleList, c.errorUors,
                                                         c.errorScale, c.uorPerMaster, false, &text, &partial, nullptr)) {
            comSymbMatchContext_matched(c, 0);
            continue;
        }
        if (comSymbMatchContext_differs(c, s.toggle, 0, partial, "%s (%s)", s.label, text.c_str())) return;
    }
    if (m.matchHatchCell && (carries & COMSYMB_PATTERN_CELL)) {
        // The cell names are compared ignoring case, both for the match and for the partial string
        // score.
        const char* fc = comSymbMatchContext_field(f.cellName);
        const char* ec = comSymbMatchContext_field(e.cellName);
        if (pqStringMatch_cmpNoCase(fc, ec) == 0) comSymbMatchContext_matched(c, 0);
        else if (comSymbMatchContext_differs(c, &m.matchHatchCell, 0, comSymbMatch_getStringScore(ec, fc, false),
                                      "pattern cell (%s)", fc))
            return;
    }
    if (m.matchHatchScale && (carries & COMSYMB_PATTERN_SCALE)) {
        std::string text;
        int partial = 0;
        if (comSymb_matchTwoDoublesInRangeWithMultiScale(e.scale, f.scale, "", c.drawingScale, c.scaleList, c.errorUors,
                                                         c.errorScale, c.uorPerMaster, false, &text, &partial, nullptr))
            comSymbMatchContext_matched(c, 0);
        else if (comSymbMatchContext_differs(c, &m.matchHatchScale, 0, partial, "pattern scale (%s)", text.c_str()))
            return;
    }
    // Only identical colour numbers match. Otherwise the score resolves ByLevel through each
    // side's level colour and compares red, green and blue through the context's colour table.
    if (m.matchHatchColour && (carries & COMSYMB_PATTERN_COLOUR)) {
        if (e.colour == f.colour) comSymbMatchContext_matched(c, 0);
        else if (comSymbMatchContext_differs(c, &m.matchHatchColour, 0,
                                      comSymbMatch_getColourScore(e.colour, f.colour, c.elementLevelColour,
                                                                  c.featureLevelColour, true, comSymbMatchContext_colourTable(c)),
                                      "%s (%s)", "pattern colour", comSymbMatchContext_colourText(f.colour).c_str()))
            return;
    }
    if (m.matchHatchWeight && (carries & COMSYMB_PATTERN_WEIGHT)) {
        std::string text;
        // The feature's weight text is built before the comparison, even when it ends up unused
        // because the weights match.
        pqSymbology_getWeightAsString(text, f.weight, nullptr);
        if (e.weight == f.weight) comSymbMatchContext_matched(c, 0);
        else if (comSymbMatchContext_differs(c, &m.matchHatchWeight, 0, comSymbMatch_getWeightScore(e.weight, f.weight, 0, 0),
                                      "%s (%s)", "pattern weight", text.c_str()))
            return;
    }
    if (m.matchHatchStyle && (carries & COMSYMB_PATTERN_STYLE)) {
        const char* fs = comSymbMatchContext_field(f.styleName);
        const char* es = comSymbMatchContext_field(e.styleName);
        // Style is the last check, so the result of differs needs no test here.
        if (comSymbMatch_matchStyles(es, fs)) comSymbMatchContext_matched(c, 0);
        else comSymbMatchContext_differs(c, &m.matchHatchStyle, 0, comSymbMatch_getLineStyleScore(es, fs, "", ""), "%s (%s)",
                                  "pattern style", fs);
    }
}
