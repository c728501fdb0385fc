/*
 * Supports the by-ranges window. From a feature's criteria it builds the lists of allowed levels,
 * colours, weights and styles, the range hints shown beside the size fields, and the checks on
 * typed text sizes and cell scales. The scale context comes from conformByRangesHooks_activeScale,
 * which reads the same match inputs the next pass uses, and is handed to every size function. A
 * typed size passes or fails through the shared matcher comparison in
 * conformByRangesHooks_general. On failure the message shows the range scaled by
 * conformByRangesHooks_sizeScale. The active feature is read from the conform state's chosen
 * candidate on each call.
 */
#include "app/conform/conformByRangesHooks.h"

#include <cmath>
#include <cstdlib>

#include "app/conform/comSymbMatch.h"
#include "app/conform/comSymbMatchCell.h"
#include "app/conform/comSymbMatchContext.h"
#include "app/conform/comSymbTolerance.h"
#include "app/conform/conformState.h"
#include "app/conform/featureMatchInputs.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/symbology/pqSymbology.h"
#include "app/tools/tools.h"
#include "app/tools/toolsDrawingScale.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringFixed.h"

namespace {

// The status conformByRangesHooks_getActiveFeature returns when there is no chosen feature or no
// output record.
constexpr int kFailure = 0x8000;


// Gives the feature's own size from its sample record. Text height and width are distances, while
// the cell entries are plain scale factors. The trailing return 0 covers a value outside the enum.
double featureValue(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize w) {
    switch (w) {
        case ConformRangeSize::TextHeight: return c.sample.textHeight;
        case ConformRangeSize::TextWidth: return c.sample.textWidth;
        case ConformRangeSize::CellX: return c.sample.scaleX;
        case ConformRangeSize::CellY: return c.sample.scaleY;
        case ConformRangeSize::CellZ: return c.sample.scaleZ;
    }
    return 0;
}

// Decides which scale mode applies (text or cell) and which message wording
// conformByRangesHooks_general uses.
bool isDistance(ConformRangeSize w) { return w == ConformRangeSize::TextHeight || w == ConformRangeSize::TextWidth; }

// Any value other than CellX or CellY falls through to "Z", including the text sizes.
const char* axis(ConformRangeSize w) {
    return w == ConformRangeSize::CellX ? "X" : w == ConformRangeSize::CellY ? "Y" : "Z";
}

// Each entry of a range text multiplied by the scale.
std::string scaleRange(const std::string& text, double scale) {
    // out collects the rescaled entries joined by commas; entry collects the characters up to the
    // next comma.
    std::string out, entry;
    // Parses one entry as a single number or a low-high pair and appends it scaled, with at most 5
    // decimals. Blank entries, and entries pqStringFixed_listReadDoubleRange rejects, are dropped.
    // For example, "1-1.5, 2" at scale 2 gives "2-3,4".
    auto flush = [&] {
        double low = 0, high = 0;
        bool isRange = false;
        std::string t = hostText_trim(entry);
        entry.clear();
        if (t.empty()) return;
        if (!pqStringFixed_listReadDoubleRange(t, low, high, isRange)) return;
        if (!out.empty()) out += ",";
        out += isRange ? hostNumber_trimmed(low * scale, 5) + "-" + hostNumber_trimmed(high * scale, 5)
                       : hostNumber_trimmed(low * scale, 5);
    };
    for (char ch : text) {
        if (ch == ',') flush();
        else entry += ch;
    }
    // The last entry has no comma after it, so it is flushed here.
    flush();
    return out;
}


// The feature's scale mode for a size: text sizes by the text scale mode, cell scales by the cell
// scale mode.
int scaleModeOf(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize w) {
    return isDistance(w) ? c.textScaleMode : c.cellScaleMode;
}

// The drawing scale and allowed scales the matcher compares the size at (comSymbMatchCell_scalesForMode).
void matcherScales(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize w, const CONFORM_RANGESCALE& scale, double& at,
                   std::string& list, bool& useList) {
    // Only drawingScale and scaleList are filled in. The helper derives from them, together with
    // the scale mode, the scale to compare at and whether the list applies.
    COMSYMB_MATCHCONTEXT m;
    m.drawingScale = scale.drawingScale;
    // An empty list text is passed as a null pointer rather than as an empty string.
    m.scaleList = scale.scaleList.empty() ? nullptr : scale.scaleList.c_str();
    comSymbMatchCell_scalesForMode(m, scaleModeOf(c, w), at, list, useList);
}

// Returns null when there is no current element or no candidate has been chosen.
const PQLIB_SYMBOLOGYFEATURE* activeFeature() {
    if (!conformState_hasCurrent()) return nullptr;
    CONFORM_CANDIDATE* c = conformState_chosenCandidate();
    return c ? c->feature : nullptr;
}

}  // namespace

CONFORM_RANGESCALE conformByRangesHooks_activeScale() {
    CONFORM_RANGESCALE s;
    // The conform state's model takes priority over the active model, so the window checks against
    // the model the pass works on. allowedLevels and the ByLevel rebuild use the same fallback.
    HostModelRef* model = conformState_state().model ? conformState_state().model : hostModel_getActive();
    // The scale and tolerances the pass matches the model at, so that what the window accepts the
    // next pass accepts too.
    const FEATUREMATCH_INPUTS in = featureMatchInputs_forModel(model);
    s.drawingScale = in.drawingScale;
    s.scaleList = in.scaleList;
    s.errorUors = in.errorUors;
    s.errorScale = in.errorScale;
    s.useRanges = in.useRanges;
    s.uorPerMaster = comSymbTolerance_uorPerMaster(model);
    return s;
}

double conformByRangesHooks_sizeScale(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize which,
                                      const CONFORM_RANGESCALE& scale) {
    // Returns 1 when the scale is locked, the scale mode is 1, or drawingScale is not positive;
    // the negated test also catches NaN. For example, scale 50, mode 0, unlocked gives 50.
    if (c.scaleLock || scaleModeOf(c, which) == 1 || !(scale.drawingScale > 0)) return 1.0;
    return scale.drawingScale;
}

std::string conformByRangesHooks_rangeAtScale(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize which,
                                         const CONFORM_RANGESCALE& scale) {
    // Range texts and the feature's own sizes are both in master units (pqSymbCapture.h).
    const double at = conformByRangesHooks_sizeScale(c, which, scale);
    // The text is "" when the size is not toggled as a range, so *range is false.
    const char* range = conformByRangesHooks_rangeText(c, which);
    if (*range) return scaleRange(range, at);
    // With no range, the feature's single value is scaled instead, e.g. a height of 2.5 at scale
    // 50 gives "125".
    return hostNumber_trimmed(featureValue(c, which) * at, 5);
}

std::string conformByRanges_updateHintsByScale(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize which,
                                               const CONFORM_RANGESCALE& scale) {
    // Named first: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + a temporary string.
    const std::string range = conformByRangesHooks_rangeAtScale(c, which, scale);
    return "(" + range + ")";
}

std::vector<std::string> conformByRangesHooks_allowedLevels(const PQLIB_SYMBOLOGYDIALOG& c) {
    std::vector<std::string> out;
    // Returns empty unless the level toggle is on and the range text is non-empty; the colour,
    // weight and style lists below follow the same rule.
    if (!c.match.rangeToggles[FEATURE_RANGE_LEVEL] || !c.levelRange[0]) return out;
    HostModelRef* model = conformState_state().model ? conformState_state().model : hostModel_getActive();
    if (!model) return out;
    // Every level in the model's file is tested by name, and the result keeps the file's order.
    for (const HostLevelInfo& l : hostLevel_list(hostModel_file(model)))
        if (comSymb_matchLevelInRangeString(c.levelRange, l.name.c_str(), model)) out.push_back(l.name);
    return out;
}

std::vector<std::string> conformByRangesHooks_allowedColours(const PQLIB_SYMBOLOGYDIALOG& c) {
    std::vector<std::string> out;
    if (!c.match.rangeToggles[FEATURE_RANGE_COLOUR] || !c.colourRange[0]) return out;
    // Colour indices 0 to 255 are tested one at a time and listed as decimal text.
    for (uint32_t i = 0; i < 256; ++i)
        if (comSymb_matchColourInRangeString(c.colourRange, i)) out.push_back(std::to_string(i));
    return out;
}

std::vector<std::string> conformByRangesHooks_allowedWeights(const PQLIB_SYMBOLOGYDIALOG& c) {
    std::vector<std::string> out;
    if (!c.match.rangeToggles[FEATURE_RANGE_WEIGHT] || !c.weightRange[0]) return out;
    // Weights 0 to 31 are tested one at a time.
    for (uint32_t i = 0; i < 32; ++i)
        if (comSymbMatch_matchWeightInRangeString(c.weightRange, i)) out.push_back(std::to_string(i));
    return out;
}

std::vector<std::string> conformByRangesHooks_allowedStyles(const PQLIB_SYMBOLOGYDIALOG& c) {
    std::vector<std::string> out;
    if (!c.match.rangeToggles[FEATURE_RANGE_STYLE] || !c.styleRange[0]) return out;
    // Only this fixed set of style names can be offered, listed in this order if the range matches
    // them.
    for (const char* name : {"0", "1", "2", "3", "4", "5", "6", "7", "ByLevel", "ByCell"})
        if (comSymbMatch_matchStyleInRangeString(c.styleRange, name)) out.push_back(name);
    return out;
}

bool conformByRangesHooks_checkCellScale(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize axis, double entered,
                                    bool applyDrawingScale, const CONFORM_RANGESCALE& scale, std::string* message) {
    // For example, entered 2 at drawing scale 50 with applyDrawingScale is checked as 100.
    double value = applyDrawingScale ? entered * scale.drawingScale : entered;
    // The value goes through conformByRangesHooks_general as text, trimmed to 5 decimals, so
    // digits finer than that are lost before the check. A null message keeps the cell-scale
    // wording below.
    if (conformByRangesHooks_general(c, axis, hostNumber_trimmed(value, 5), scale, nullptr)) return true;
    if (message) {
        std::string allowed = conformByRangesHooks_rangeAtScale(c, axis, scale);
        if (applyDrawingScale)
            *message = pqStringDynamic_format(
                "The cell scale '%.3lf' (entered as '%.3lf' at active scale %.3lf) is not within the allowed range of "
                "'%s'.",
                value, entered, scale.drawingScale, allowed.c_str());
        else
            *message = pqStringDynamic_format("The cell scale '%lf' is not within the allowed range of '%s'.", value,
                                              allowed.c_str());
    }
    return false;
}

bool conformByRangesHooks_isFeatureConformByRanges() {
    const PQLIB_SYMBOLOGYFEATURE* f = activeFeature();
    // Both the global setting and the feature's own draftByRanges flag must be set.
    return gSettings.cfg.bDraftByRanges && f && f->symbology.draftByRanges;
}

int conformByRangesHooks_getActiveFeature(PQLIB_SYMBOLOGYDIALOG* out) {
    const PQLIB_SYMBOLOGYFEATURE* f = activeFeature();
    if (!f || !out) return kFailure;
    *out = f->symbology;
    return HOST_SUCCESS;
}

bool conformByRangesHooks_general(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize which, const std::string& typed,
                                  const CONFORM_RANGESCALE& scale, std::string* message) {
    std::string t = hostText_trim(typed);
    double value = NAN;
    // The number read must use up the whole trimmed text, so "12abc" and blank input fail;
    // non-finite values are rejected too.
    if (t.empty() || hostNumber_readPrefix(t, &value) != t.size() || !std::isfinite(value)) {
        if (message) *message = "'" + typed + "' is not a number.";
        return false;
    }
    // The value is checked exactly as the next pass will compare the element written with it:
    // the same comparison, scales, range and tolerances.
    const char* range = scale.useRanges ? conformByRangesHooks_rangeText(c, which) : "";
    // Sizes are typed in master units, the unit of records and features.
    double element = value;
    double at = 1;
    std::string matchList;
    bool useList = false;
    // Fills at, matchList and useList from the feature's scale mode for this size.
    matcherScales(c, which, scale, at, matchList, useList);
    // Compares the typed value with the feature's value or range, at the scale or scales chosen
    // above, using the context's tolerances and uorPerMaster.
    bool ok = comSymb_matchTwoDoublesInRangeWithMultiScale(element, featureValue(c, which), range, at,
                                                           useList ? matchList.c_str() : nullptr, scale.errorUors,
                                                           scale.errorScale, scale.uorPerMaster, false,
                                                           nullptr, nullptr, nullptr);
    // Messages name the allowed scales only for scale mode 0 with a non-empty list.
    const char* list = scale.scaleList.empty() || scaleModeOf(c, which) != 0 ? nullptr : scale.scaleList.c_str();
    if (ok) return true;
    if (!message) return false;
    std::string allowed = conformByRangesHooks_rangeAtScale(c, which, scale);
    // Cell-scale failures get a single wording with no scale detail.
    if (!isDistance(which)) {
        *message = pqStringDynamic_format("The cell %s scale '%lf' is not within the allowed range of '%s'.",
                                          axis(which), value, allowed.c_str());
        return false;
    }
    const char* what = which == ConformRangeSize::TextHeight ? "height" : "width";
    // Unscaled required value, used in the list message because no single scale applies there.
    std::string required = hostNumber_trimmed(featureValue(c, which), 5);
    // Three wordings in turn: the range at one scale or at the listed scales, the exact value at
    // the listed scales, or the exact value at sizeScale.
    if (*range) {
        *message = pqStringDynamic_format("The text %s '%s' is not within the allowed range of:\n %s\n ", what,
                                          t.c_str(), allowed.c_str());
        if (list)
            pqStringDynamic_addV(*message, "at allowed scales of: %s", list);
        else
            pqStringDynamic_addV(*message, "at the current scale of %.3lf", conformByRangesHooks_sizeScale(c, which, scale));
    } else if (list) {
        *message = pqStringDynamic_format(
            "The entered text %s '%s' does not match the required %s of '%s' at any of the allowed scales:\n %s", what,
            t.c_str(), what, required.c_str(), list);
    } else {
        *message = pqStringDynamic_format(
            "The entered text %s '%s' does not match the required %s of '%s'.", what, t.c_str(), what,
            hostNumber_trimmed(featureValue(c, which) * conformByRangesHooks_sizeScale(c, which, scale), 5).c_str());
    }
    return false;
}

CONFORM_BYLEVEL conformByRangesHooks_rebuildV8SymbologyByLevel(const PQLIB_SYMBOLOGYDIALOG& c, const std::string& levelName) {
    CONFORM_BYLEVEL out;
    HostModelRef* model = conformState_state().model ? conformState_state().model : hostModel_getActive();
    HostLevelInfo level;
    // A missing model, an empty name or an unknown level leaves all three strings empty.
    if (!model || levelName.empty() || hostLevel_byName(hostModel_file(model), levelName, level) != HOST_SUCCESS) return out;
    // Each entry is offered when the range allows the level's own value or the ByLevel constant.
    // For example, level colour 3 gives "ByLevel (3)".
    if (c.match.rangeToggles[FEATURE_RANGE_COLOUR] && c.colourRange[0] &&
        (comSymb_matchColourInRangeString(c.colourRange, level.colour) ||
         comSymb_matchColourInRangeString(c.colourRange, PQSYMB_COLOUR_BYLEVEL)))
        out.colour = "ByLevel (" + std::to_string(level.colour) + ")";
    if (c.match.rangeToggles[FEATURE_RANGE_WEIGHT] && c.weightRange[0] &&
        (comSymbMatch_matchWeightInRangeString(c.weightRange, level.weight) ||
         comSymbMatch_matchWeightInRangeString(c.weightRange, PQSYMB_WEIGHT_BYLEVEL)))
        out.weight = "ByLevel (" + std::to_string(level.weight) + ")";
    // The style is matched by its text name, since the style range is tested against names such as
    // those in allowedStyles.
    std::string style = hostSymb_lineStyleText(hostModel_file(model), level.style);
    if (c.match.rangeToggles[FEATURE_RANGE_STYLE] && c.styleRange[0] &&
        (comSymbMatch_matchStyleInRangeString(c.styleRange, style.c_str()) || comSymbMatch_matchStyleInRangeString(c.styleRange, "ByLevel")))
        out.style = "ByLevel (" + style + ")";
    return out;
}

// Nothing is held between calls, so closing only reports success.
int conformByRangesHooks_close() { return HOST_SUCCESS; }

// "ByLevel" and the entries rebuilt from a level ("ByLevel (3)").
bool conformByRangesHooks_isByLevel(const std::string& value) { return value.rfind("ByLevel", 0) == 0; }

const char* conformByRangesHooks_rangeText(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize w) {
    switch (w) {
        // With the toggle off, "" is returned even when range text is stored, so the size is
        // compared as an exact value.
        case ConformRangeSize::TextHeight: return c.match.rangeToggles[FEATURE_RANGE_TEXTHEIGHT] ? c.textHeightRange : "";
        case ConformRangeSize::TextWidth: return c.match.rangeToggles[FEATURE_RANGE_TEXTWIDTH] ? c.textWidthRange : "";
        // The cell toggles are indexed 0, 1 and 2 for X, Y and Z.
        case ConformRangeSize::CellX: return c.match.cellScaleRangeToggles[0] ? c.cellScaleXRange : "";
        case ConformRangeSize::CellY: return c.match.cellScaleRangeToggles[1] ? c.cellScaleYRange : "";
        case ConformRangeSize::CellZ: return c.match.cellScaleRangeToggles[2] ? c.cellScaleZRange : "";
    }
    return "";
}
