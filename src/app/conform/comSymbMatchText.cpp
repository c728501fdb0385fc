/*
 * Runs the text checks of a comparison in a fixed order. Each check reads the feature (c.feature)
 * and the element (c.element) held by the shared context, and reports through
 * comSymbMatchContext_matched or comSymbMatchContext_differs. Note features take their font, width
 * and height from the note's own fields, and several checks skip Note features entirely. The
 * comSymb_allow* functions decide whether a property is compared on its own or left to the
 * feature's text style. comSymbMatch_text stops after the first check that leaves the context's
 * stopped flag set.
 */
#include "app/conform/comSymbMatchText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/conform/comSymbMatch.h"
#include "app/conform/comSymbMatchCell.h"
#include "app/conform/comSymbTolerance.h"
#include "app/ground/mainSettings.h"
#include "app/symbology/comSymb.h"
#include "app/symbology/comSymbName.h"
#include "app/symbology/pqSymbology.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringList.h"
#include "pqlib/pqStringMatch.h"

namespace {

// Only Text and Note features qualify. A property is governed, and so not compared on its own,
// when the feature compares its text style, the mask holds the bit, and the feature's style is not
// none. For example, matchTextStyle set, mask 3, size bit 2 and style "Title" give false; the same
// with style none gives true.
bool allow(const PQLIB_SYMBOLOGYDIALOG* f, uint32_t bit) {
    if (!f || (f->featureType != FEATURE_TYPE_TEXT && f->featureType != FEATURE_TYPE_NOTE)) return false;
    bool governed = f->match.matchTextStyle && (f->textStyleMask & bit) &&
                    !comSymb_isNoTextStyle(comSymbMatchContext_field(f->sample.textStyleName));
    return !governed;
}

// Decided by the feature's type, not the element's.
bool isNote(const COMSYMB_MATCHCONTEXT& c) { return c.feature->featureType == FEATURE_TYPE_NOTE; }

// True only when the range text is non-empty, the list match call succeeds and it reports a hit.
// Entries are split at commas with blanks and tabs trimmed, and alternatives wildcards apply. A
// failing call counts as no match.
bool rangeWithWildcards(const char* range, const char* subject) {
    if (!range || !*range) return false;
    bool m = false;
    int where = -1;
    return pqStringAsList_matchWithWildcards(m, where, range, subject, PQSTRING_WILDCARD_Alternatives, " \t", ",",
                                             false) == PQLIB_SUCCESS &&
           m;
}

// Two none styles are a full match. Equal names (ignoring case) match only when the element
// overrides none of the style's properties; otherwise each set override bit is named in the
// difference. Different names can still match through the feature's text-style range when ranges
// are in use. Otherwise a string-similarity score gives the partial value.
void checkStyle(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchTextStyle) return;
    const char* fs = comSymbMatchContext_field(f.sample.textStyleName);
    const char* es = comSymbMatchContext_field(c.element->textStyleName);
    int w = gSettings.cfg.weightTextStyle;
    bool fNone = comSymb_isNoTextStyle(fs), eNone = comSymb_isNoTextStyle(es);
    if (fNone && eNone) return comSymbMatchContext_matched(c, w);
    if (!fNone && !eNone && pqStringMatch_cmpNoCase(fs, es) == 0) {
        // The style is right; what the text overrides of it is not.
        static const struct {
            uint32_t bit;
            const char* name;
        } kOverrides[] = {{COMSYMB_TSO_UNDERLINE, "underline"},     {COMSYMB_TSO_OVERLINE, "overline"},
                          {COMSYMB_TSO_JUST, "just"},               {COMSYMB_TSO_CHARSPACING, "char spacing"},
                          {COMSYMB_TSO_SLANT, "slant"},             {COMSYMB_TSO_BOLD, "bold"},
                          {COMSYMB_TSO_FONTSTYLE, "font style"},    {COMSYMB_TSO_LINESPACING, "Line Spacing"},
                          {COMSYMB_TSO_SPACINGTYPE, "line-spacing type"}, {COMSYMB_TSO_WIDTH, "width"},
                          {COMSYMB_TSO_HEIGHT, "height"},           {COMSYMB_TSO_COLOUR, "colour"},
                          {COMSYMB_TSO_FONT, "font"},               {COMSYMB_TSO_MISC, "misc."}};
        // Builds, for example, "underline, bold" from the set bits, in table order.
        std::string names;
        for (const auto& o : kOverrides)
            if (c.element->textStyleOverrides & o.bit) names += (names.empty() ? "" : ", ") + std::string(o.name);
        if (names.empty()) return comSymbMatchContext_matched(c, w);
        comSymbMatchContext_differs(c, &f.match.matchTextStyle, w, -1, "style override (%s)", names.c_str());
        return;
    }
    // The third argument of matched is true here, as it is for a size match that comes through a
    // range in checkSize.
    if (c.useRanges && f.match.rangeToggles[FEATURE_RANGE_TEXTSTYLE] &&
        rangeWithWildcards(comSymbMatchContext_field(f.textStyleRange), es))
        return comSymbMatchContext_matched(c, w, true);
    int partial = comSymbMatch_getStringScore(es, fs, false);
    if (fNone) comSymbMatchContext_differs(c, &f.match.matchTextStyle, w, partial, "text style (none)");
    else comSymbMatchContext_differs(c, &f.match.matchTextStyle, w, partial, "text style (%s)", fs);
}

// Notes use matchNoteFont and the note's font name; other features use matchFontName and the
// sample's font. The check is skipped when the text style governs the font. The match carries
// weight 0, unlike the style check.
void checkFont(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    const int32_t* toggle = isNote(c) ? &f.match.matchNoteFont : &f.match.matchFontName;
    if (!*toggle || !comSymb_allowTextFont(&f)) return;
    const char* ff = isNote(c) ? comSymbMatchContext_field(f.noteFontName) : comSymbMatchContext_field(f.sample.fontName);
    const char* ef = comSymbMatchContext_field(c.element->fontName);
    if (pqStringMatch_cmpNoCase(ff, ef) == 0) return comSymbMatchContext_matched(c, 0);
    if (c.useRanges && f.match.rangeToggles[FEATURE_RANGE_FONT] && rangeWithWildcards(comSymbMatchContext_field(f.fontRange), ef))
        return comSymbMatchContext_matched(c, 0, true);
    comSymbMatchContext_differs(c, toggle, 0, comSymbMatch_getStringScore(ef, ff, false), "font (%s)", ff);
}

// Compares element value ev with feature value fv under the scale chosen by the feature's text
// scale mode, or under a scale list when useList is set. A null range is passed as an empty text.
// The callers read text and partial only on a mismatch.
bool compareSize(COMSYMB_MATCHCONTEXT& c, double ev, double fv, const char* range, std::string* text, int* partial,
                 bool* viaRange) {
    double scale;
    std::string list;
    bool useList;
    comSymbMatchCell_scalesForMode(c, c.feature->textScaleMode, scale, list, useList);
    return comSymb_matchTwoDoublesInRangeWithMultiScale(ev, fv, range ? range : "", scale,
                                                        useList ? list.c_str() : nullptr, c.errorUors, c.errorScale,
                                                        c.uorPerMaster, false, text, partial, viaRange);
}

// Line spacing is compared without a range. When differs returns true, the function ends before
// the spacing type is checked.
void checkSpacing(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    const auto& e = *c.element;
    if (f.match.matchLineSpacing && comSymb_allowTextSpacing(&f)) {
        std::string text;
        int partial = 0;
        if (compareSize(c, e.lineSpacing, f.sample.lineSpacing, nullptr, &text, &partial, nullptr))
            comSymbMatchContext_matched(c, 0);
        else if (comSymbMatchContext_differs(c, &f.match.matchLineSpacing, 0, partial, "spacing (%s)", text.c_str()))
            return;
    }
    // The spacing type is compared only when the element's line spacing is non-zero.
    if (f.match.matchSpacingType && comSymb_allowTextSpacingType(&f) && e.lineSpacing != 0) {
        if (e.lineSpacingType == f.sample.lineSpacingType) return comSymbMatchContext_matched(c, 0);
        comSymbMatchContext_differs(c, &f.match.matchSpacingType, 0, -1, "spacing type (%s)",
                             comSymbName_getLineSpaceNameFromType(f.sample.lineSpacingType));
    }
}

void checkSize(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    const auto& e = *c.element;
    if (!comSymb_allowTextSize(&f)) return;
    bool note = isNote(c);
    bool magnitude = gSettings.cfg.bAllowNegativeTextSize;
    double ew = magnitude ? std::fabs(e.textWidth) : e.textWidth;
    double eh = magnitude ? std::fabs(e.textHeight) : e.textHeight;
    int w = gSettings.cfg.weightTextHeight;
    // One row per size. format is the difference text, with one %s for compareSize's description.
    struct Size {
        const int32_t* toggle;
        double ev, fv;
        int rangeToggle;
        const char* range;
        const char* format;
    } sizes[] = {
        {&f.match.matchTextWidth, ew, note ? f.noteTextWidth : f.sample.textWidth,
         f.match.rangeToggles[FEATURE_RANGE_TEXTWIDTH], comSymbMatchContext_field(f.textWidthRange), "text width (%s)"},
        {&f.match.matchTextHeight, eh, note ? f.noteTextHeight : f.sample.textHeight,
         f.match.rangeToggles[FEATURE_RANGE_TEXTHEIGHT], comSymbMatchContext_field(f.textHeightRange), "text height (%s)"},
    };
    for (const Size& s : sizes) {
        if (!*s.toggle) continue;
        std::string text;
        int partial = 0;
        bool viaRange = false;
        const char* range = c.useRanges && s.rangeToggle ? s.range : nullptr;
        if (compareSize(c, s.ev, s.fv, range, &text, &partial, &viaRange)) {
            comSymbMatchContext_matched(c, w, viaRange);
            continue;
        }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // A true result ends the size checks, so the height is not compared after a width
        // difference that stops the search.
        if (comSymbMatchContext_differs(c, s.toggle, w, partial, s.format, text.c_str())) return;
#pragma GCC diagnostic pop
    }
}

// Compares width-to-height ratios. When either height is zero no ratio can be formed, so the sizes
// match only if both heights are zero. For example, an element of 3 by 2 and a feature of 1.5 by 1
// both give 1.5 and match; the tolerance comes from the context's error scale.
void checkProportional(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    const auto& e = *c.element;
    if (!f.match.matchProportionalText) return;
    bool note = isNote(c);
    double fw = note ? f.noteTextWidth : f.sample.textWidth, fh = note ? f.noteTextHeight : f.sample.textHeight;
    if (e.textHeight == 0 || fh == 0) {
        if (e.textHeight == fh) return comSymbMatchContext_matched(c, 0);
        comSymbMatchContext_differs(c, &f.match.matchProportionalText, 0, 0, "non-proportional text size");
        return;
    }
    double er = e.textWidth / e.textHeight, fr = fw / fh;
    int partial = 0;
    if (comSymb_matchTwoDoublesByModel(er, fr, 0, c.errorScale, 1, &partial, false)) return comSymbMatchContext_matched(c, 0);
    comSymbMatchContext_differs(c, &f.match.matchProportionalText, 0, partial, "non-proportional text size");
}

// Skipped for notes. Equal colours match. A feature colour of none against any other element
// colour differs with score 0. Otherwise a colour-distance score is computed, except when the
// element has no colour or the search stops at the first difference; in those cases the score is
// 0.
void checkOverrideColour(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchOverrideColour || isNote(c) || !comSymb_allowColourOverride(&f)) return;
    uint32_t fc = f.sample.textColour, ec = c.element->textColour;
    if (fc == ec) return comSymbMatchContext_matched(c, 0);
    if (fc == PQSYMB_COLOUR_NONE) {
        comSymbMatchContext_differs(c, &f.match.matchOverrideColour, 0, 0, "override colour (none)");
        return;
    }
    int partial = ec == PQSYMB_COLOUR_NONE || c.stopAtFirst ? 0 : comSymbMatch_getColourScore(ec, fc, 0, 0, true, comSymbMatchContext_colourTable(c));
    comSymbMatchContext_differs(c, &f.match.matchOverrideColour, 0, partial, "override colour (%s)",
                         comSymbMatchContext_colourText(fc).c_str());
}

// The feature's string is a comma-separated list of patterns under the global wildcard level, and
// a hit on any pattern matches. On a miss, the best similarity of any single pattern to the text
// becomes the partial score, and the whole list is quoted in the difference.
void checkString(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchString || isNote(c)) return;
    const char* patterns = comSymbMatchContext_field(f.sample.textString);
    const char* text = comSymbMatchContext_field(c.element->textString);
    bool m = false;
    int where = -1;
    if (pqStringAsList_matchWithWildcards(m, where, patterns, text, pqStringList_getGlobalWildcardLevel(), " \t", ",",
                                          true) == PQLIB_SUCCESS &&
        m)
        return comSymbMatchContext_matched(c, 0);
    int best = 0, count = pqStringAsList_getCount(patterns, " \t", ",");
    for (int i = 0; i < count; ++i) {
        std::string p;
        if (pqStringAsList_getEntry(p, patterns, i, " \t", ",") == PQLIB_SUCCESS)
            best = std::max(best, comSymbMatch_getStringScore(p.c_str(), text, true));
    }
    comSymbMatchContext_differs(c, &f.match.matchString, 0, best, "string (%s)", patterns);
}

// A textCase of 2 requires upper case; any other value requires lower case. The text matches when
// recasing leaves it unchanged, so digits and punctuation never count against it.
void checkCase(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchCase || isNote(c)) return;
    std::string text = comSymbMatchContext_field(c.element->textString);
    bool upper = f.sample.textCase == 2;
    std::string recased = upper ? pqString_toUpper(text) : hostText_lowered(text);
    if (recased == text) return comSymbMatchContext_matched(c, 0);
    comSymbMatchContext_differs(c, &f.match.matchCase, 0, comSymbMatch_getStringScore(text.c_str(), recased.c_str(), true),
                         "String Case: '%s'", upper ? "UPPER-CASE" : "lower-case");
}

// Slants within 0.1 of each other match.
void checkSlant(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchSlant || isNote(c) || !comSymb_allowTextSlant(&f)) return;
    if (std::fabs(f.sample.slant - c.element->slant) <= 0.1) return comSymbMatchContext_matched(c, 0);
    comSymbMatchContext_differs(c, &f.match.matchSlant, 0, comSymbMatch_getDoubleScore(c.element->slant, f.sample.slant),
                         "slant (%.1lf)", f.sample.slant);
}

// Applies to notes as well. The angle is normalised to [0,360), so -30 becomes 330. Text strictly
// between 90 and 270 is upside down; 90 and 270 themselves are not. The score compares the angle
// with the nearer of 90 and 270: 120 is scored against 90, and 200 against 270 (a tie at 180 picks
// 270).
void checkUpsideDown(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchUpsideDown) return;
    double angle = std::fmod(c.element->angleZ, 360.0);
    if (angle < 0) angle += 360;
    if (!(angle > 90 && angle < 270)) return comSymbMatchContext_matched(c, 0);
    double nearer = angle - 90 < 270 - angle ? 90 : 270;
    comSymbMatchContext_differs(c, &f.match.matchUpsideDown, 0, comSymbMatch_getDoubleScore(angle, nearer),
                         "Upside down (%.0lf\xC2\xB0)", angle);
}

}  // namespace

// Each property maps to its style mask bit; the rule itself is in allow.
bool comSymb_allowTextFont(const PQLIB_SYMBOLOGYDIALOG* f) { return allow(f, COMSYMB_TSMASK_FONT); }
bool comSymb_allowTextSize(const PQLIB_SYMBOLOGYDIALOG* f) { return allow(f, COMSYMB_TSMASK_SIZE); }
bool comSymb_allowTextSpacing(const PQLIB_SYMBOLOGYDIALOG* f) { return allow(f, COMSYMB_TSMASK_SPACING); }
bool comSymb_allowTextSpacingType(const PQLIB_SYMBOLOGYDIALOG* f) { return allow(f, COMSYMB_TSMASK_SPACINGTYPE); }
bool comSymb_allowColourOverride(const PQLIB_SYMBOLOGYDIALOG* f) { return allow(f, COMSYMB_TSMASK_COLOUR); }
bool comSymb_allowTextSlant(const PQLIB_SYMBOLOGYDIALOG* f) { return allow(f, COMSYMB_TSMASK_SLANT); }

// Order matters: a stop set by one check skips all later checks, so a stop in the text style check
// means the font is never compared.
void comSymbMatch_text(COMSYMB_MATCHCONTEXT& c) {
    using Check = void (*)(COMSYMB_MATCHCONTEXT&);
    for (Check check : {checkStyle, checkFont, checkSpacing, checkSize, checkProportional, checkOverrideColour,
                        checkString, checkCase, checkSlant, checkUpsideDown}) {
        check(c);
        if (c.stopped) return;
    }
}
