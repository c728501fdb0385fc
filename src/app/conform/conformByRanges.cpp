/*
 * Serves the "draft by ranges" path of conform, where the active feature gives level, colour,
 * weight, style, text size or cell scale as ranges rather than single values.
 * conformByRanges_activeScale gathers the drawing scale, scale list, error tolerance and units of
 * resolution per master unit from the conform model (or the active model). The checks, hints and
 * dialog all take that struct. The dialog lists the allowed values, rebuilds the ByLevel entries
 * for the chosen level, and re-shows the form until every typed size passes the range check. It
 * then writes the choices into criteria->sample, brought back to drawing scale 1.
 */
#include "app/conform/conformByRanges.h"

#include <cmath>
#include <cstdlib>

#include "app/conform/comSymbMatch.h"
#include "app/conform/conformState.h"
#include "app/conform/matchTolerance.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/symbology/pqSymbology.h"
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

// The failure code returned by the int-returning hooks in this file.
constexpr int kFailure = 0x8000;

// A range only counts when its toggle is on. Text sizes use rangeToggles and cell scales use one
// cellScaleRangeToggles entry per axis. An empty result tells callers the feature's single value
// applies.
const char* rangeText(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize w) {
    switch (w) {
        case ConformRangeSize::TextHeight: return c.match.rangeToggles[FEATURE_RANGE_TEXTHEIGHT] ? c.textHeightRange : "";
        case ConformRangeSize::TextWidth: return c.match.rangeToggles[FEATURE_RANGE_TEXTWIDTH] ? c.textWidthRange : "";
        case ConformRangeSize::CellX: return c.match.cellScaleRangeToggles[0] ? c.cellScaleXRange : "";
        case ConformRangeSize::CellY: return c.match.cellScaleRangeToggles[1] ? c.cellScaleYRange : "";
        case ConformRangeSize::CellZ: return c.match.cellScaleRangeToggles[2] ? c.cellScaleZRange : "";
    }
    return "";
}

// Text sizes here are in units of resolution; cell scales are bare factors.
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

// Only text sizes are distances converted through uorPerMaster; cell scales are ratios and are
// only multiplied by the drawing scale.
bool isDistance(ConformRangeSize w) { return w == ConformRangeSize::TextHeight || w == ConformRangeSize::TextWidth; }

const char* axis(ConformRangeSize w) {
    return w == ConformRangeSize::CellX ? "X" : w == ConformRangeSize::CellY ? "Y" : "Z";
}

// Each entry of a range text multiplied by the scale.
std::string scaleRange(const std::string& text, double scale) {
    // The text is split at commas and each entry parsed as a single value or a low-high pair.
    // Entries that do not parse are dropped. Example: "2.5-3.5,5" at scale 2 gives "5-7,10", with
    // up to five decimals kept.
    std::string out, entry;
    auto flush = [&] {
        double low = 0, high = 0;
        bool isRange = false;
        std::string t = hostText_trim(entry);
        entry.clear();
        // A blank entry, as between two adjacent commas, adds nothing.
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
    flush();
    return out;
}

// "ByLevel" and the entries rebuilt from a level ("ByLevel (3)").
bool isByLevel(const std::string& value) { return value.rfind("ByLevel", 0) == 0; }

const PQLIB_SYMBOLOGYFEATURE* activeFeature() {
    // Without a current element, no feature is active even if a candidate is chosen.
    if (!conform_hasCurrent()) return nullptr;
    CONFORM_CANDIDATE* c = conform_chosenCandidate();
    return c ? c->feature : nullptr;
}

}  // namespace

CONFORM_RANGESCALE conformByRanges_activeScale() {
    CONFORM_RANGESCALE s;
    // The conform pass's model is used when set, else the active model;
    // conformByRanges_allowedLevels and the ByLevel rebuild use the same fallback.
    HostModelRef* model = conform_state().model ? conform_state().model : hostModel_getActive();
    double scale = 1;
    std::string multi;
    toolsDrawingScale_get(&scale, &multi, nullptr, false, model);
    // A non-positive drawing scale becomes 1, since the dialog later divides by it.
    s.drawingScale = scale > 0 ? scale : 1;
    s.scaleList = multi;
    s.errorUors = comSymb_getGlobalErrorUors();
    s.errorScale = tools_getErrorScale(model);
    s.uorPerMaster = comSymbMatch_uorPerMaster(model);
    return s;
}

bool conformByRangesHooks_isFeatureConformByRanges() {
    const PQLIB_SYMBOLOGYFEATURE* f = activeFeature();
    // Both the global setting and the feature's own flag must be on.
    return gSettings.cfg.bDraftByRanges && f && f->symbology.draftByRanges;
}

int conformByRangesHooks_getActiveFeature(PQLIB_SYMBOLOGYDIALOG* out) {
    const PQLIB_SYMBOLOGYFEATURE* f = activeFeature();
    if (!f || !out) return kFailure;
    *out = f->symbology;
    return HOST_SUCCESS;
}

std::string conformByRanges_rangeAtScale(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize which,
                                         const CONFORM_RANGESCALE& scale) {
    // Range texts are written in master units; a single value is the feature's own (sizes in
    // units of resolution).
    const char* range = rangeText(c, which);
    // A range is scaled entry by entry: "2-3" at drawing scale 100 gives "200-300". A single text
    // size goes from units of resolution to master units at scale: 1000 UOR, 1000 UOR per master
    // unit, scale 50 gives "50". A cell scale of 0.5 at scale 50 gives "25".
    if (*range) return scaleRange(range, scale.drawingScale);
    double factor = isDistance(which) ? scale.drawingScale / scale.uorPerMaster : scale.drawingScale;
    return hostNumber_trimmed(featureValue(c, which) * factor, 5);
}

std::string conformByRanges_updateHintsByScale(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize which,
                                               const CONFORM_RANGESCALE& scale) {
    // Named first: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + a temporary string.
    const std::string range = conformByRanges_rangeAtScale(c, which, scale);
    return "(" + range + ")";
}

bool conformByRangesHooks_general(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize which, const std::string& typed,
                                  const CONFORM_RANGESCALE& scale, std::string* message) {
    std::string t = hostText_trim(typed);
    double value = NAN;
    // The whole trimmed text must read as one finite number; empty text, trailing characters or a
    // non-finite value fail with the message.
    if (t.empty() || hostNumber_readPrefix(t, &value) != t.size() || !std::isfinite(value)) {
        if (message) *message = "'" + typed + "' is not a number.";
        return false;
    }
    const char* range = rangeText(c, which);
    std::string scaledRange = *range ? scaleRange(range, scale.drawingScale) : std::string();
    // Typed text sizes are in master units and are turned into units of resolution to compare with
    // the feature's value: 2.5 at 1000 UOR per master unit gives 2500. Cell scales are compared as
    // typed.
    double element = isDistance(which) ? value * scale.uorPerMaster : value;
    const char* list = scale.scaleList.empty() ? nullptr : scale.scaleList.c_str();
    bool ok = comSymb_matchTwoDoublesInRangeWithMultiScale(element, featureValue(c, which), scaledRange, scale.drawingScale,
                                                           list, scale.errorUors, scale.errorScale, scale.uorPerMaster,
                                                           isDistance(which), nullptr, nullptr, nullptr);
    if (ok) return true;
    if (!message) return false;
    std::string allowed = conformByRanges_rangeAtScale(c, which, scale);
    // The message is chosen by case: a cell axis; a text size with a range (at the scale list or
    // the current scale); a single text size with a scale list; or a single text size at the
    // current scale.
    if (!isDistance(which)) {
        *message = pqStringDynamic_format("The cell %s scale '%lf' is not within the allowed range of '%s'.",
                                          axis(which), value, allowed.c_str());
        return false;
    }
    const char* what = which == ConformRangeSize::TextHeight ? "height" : "width";
    // The required size is given in master units at scale 1 for the scale-list message; the last
    // message shows it at the current drawing scale instead.
    std::string required = hostNumber_trimmed(featureValue(c, which) / scale.uorPerMaster, 5);
    if (*range) {
        *message = pqStringDynamic_format("The text %s '%s' is not within the allowed range of:\n %s\n ", what,
                                          t.c_str(), allowed.c_str());
        if (list)
            pqStringDynamic_addV(*message, "at allowed scales of: %s", list);
        else
            pqStringDynamic_addV(*message, "at the current scale of %.3lf", scale.drawingScale);
    } else if (list) {
        *message = pqStringDynamic_format(
            "The entered text %s '%s' does not match the required %s of '%s' at any of the allowed scales:\n %s", what,
            t.c_str(), what, required.c_str(), list);
    } else {
        *message = pqStringDynamic_format(
            "The entered text %s '%s' does not match the required %s of '%s'.", what, t.c_str(), what,
            hostNumber_trimmed(featureValue(c, which) * scale.drawingScale / scale.uorPerMaster, 5).c_str());
    }
    return false;
}

std::vector<std::string> conformByRanges_allowedLevels(const PQLIB_SYMBOLOGYDIALOG& c) {
    std::vector<std::string> out;
    // Empty unless the level toggle is on and the range is set; an empty list means the form
    // offers no level field.
    if (!c.match.rangeToggles[FEATURE_RANGE_LEVEL] || !c.levelRange[0]) return out;
    HostModelRef* model = conform_state().model ? conform_state().model : hostModel_getActive();
    if (!model) return out;
    // Every level of the model's file is tested against the range string, kept in the order the
    // file lists them.
    for (const HostLevelInfo& l : hostLevel_list(hostModel_file(model)))
        if (comSymb_matchLevelInRangeString(c.levelRange, l.name.c_str(), model)) out.push_back(l.name);
    return out;
}

std::vector<std::string> conformByRanges_allowedColours(const PQLIB_SYMBOLOGYDIALOG& c) {
    std::vector<std::string> out;
    if (!c.match.rangeToggles[FEATURE_RANGE_COLOUR] || !c.colourRange[0]) return out;
    // Colour indexes 0 to 255 are tested one by one; the ByLevel entry is added separately from
    // the rebuilt level values.
    for (uint32_t i = 0; i < 256; ++i)
        if (comSymb_matchColourInRangeString(c.colourRange, i)) out.push_back(std::to_string(i));
    return out;
}

std::vector<std::string> conformByRanges_allowedWeights(const PQLIB_SYMBOLOGYDIALOG& c) {
    std::vector<std::string> out;
    if (!c.match.rangeToggles[FEATURE_RANGE_WEIGHT] || !c.weightRange[0]) return out;
    // Weights 0 to 31 are tested.
    for (uint32_t i = 0; i < 32; ++i)
        if (comSymb_matchWeightInRangeString(c.weightRange, i)) out.push_back(std::to_string(i));
    return out;
}

std::vector<std::string> conformByRanges_allowedStyles(const PQLIB_SYMBOLOGYDIALOG& c) {
    std::vector<std::string> out;
    if (!c.match.rangeToggles[FEATURE_RANGE_STYLE] || !c.styleRange[0]) return out;
    // Styles are tested by name: 0 to 7, then "ByLevel" and "ByCell".
    for (const char* name : {"0", "1", "2", "3", "4", "5", "6", "7", "ByLevel", "ByCell"})
        if (comSymb_matchStyleInRangeString(c.styleRange, name)) out.push_back(name);
    return out;
}

CONFORM_BYLEVEL conformByRangesHooks_rebuildV8SymbologyByLevel(const PQLIB_SYMBOLOGYDIALOG& c, const std::string& levelName) {
    CONFORM_BYLEVEL out;
    HostModelRef* model = conform_state().model ? conform_state().model : hostModel_getActive();
    HostLevelInfo level;
    // With no model, an empty name or an unknown level, all three entries stay empty, and the
    // ByLevel choices drop out of the lists.
    if (!model || levelName.empty() || hostLevel_byName(hostModel_file(model), levelName, level) != HOST_SUCCESS) return out;
    // ByLevel is offered when the range allows either the level's own colour or the ByLevel value
    // itself. Example: a level of colour 3 with range "1-5" gives "ByLevel (3)".
    if (c.match.rangeToggles[FEATURE_RANGE_COLOUR] && c.colourRange[0] &&
        (comSymb_matchColourInRangeString(c.colourRange, level.colour) ||
         comSymb_matchColourInRangeString(c.colourRange, PQSYMB_COLOUR_BYLEVEL)))
        out.colour = "ByLevel (" + std::to_string(level.colour) + ")";
    if (c.match.rangeToggles[FEATURE_RANGE_WEIGHT] && c.weightRange[0] &&
        (comSymb_matchWeightInRangeString(c.weightRange, level.weight) ||
         comSymb_matchWeightInRangeString(c.weightRange, PQSYMB_WEIGHT_BYLEVEL)))
        out.weight = "ByLevel (" + std::to_string(level.weight) + ")";
    // The level's style number is turned into its line-style text in the model's file, to be
    // tested like any other style name.
    std::string style = hostSymb_lineStyleText(hostModel_file(model), level.style);
    if (c.match.rangeToggles[FEATURE_RANGE_STYLE] && c.styleRange[0] &&
        (comSymb_matchStyleInRangeString(c.styleRange, style.c_str()) || comSymb_matchStyleInRangeString(c.styleRange, "ByLevel")))
        out.style = "ByLevel (" + style + ")";
    return out;
}

bool conformByRanges_checkCellScale(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize axis, double entered,
                                    bool applyDrawingScale, const CONFORM_RANGESCALE& scale, std::string* message) {
    // With applyDrawingScale, an entry of 0.5 at scale 100 is checked as 50. The value goes to the
    // check as text rounded to five decimals.
    double value = applyDrawingScale ? entered * scale.drawingScale : entered;
    if (conformByRangesHooks_general(c, axis, hostNumber_trimmed(value, 5), scale, nullptr)) return true;
    if (message) {
        std::string allowed = conformByRanges_rangeAtScale(c, axis, scale);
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

// Nothing is held between calls, so closing only reports success.
int conformByRangesHooks_close() { return HOST_SUCCESS; }

int conformDialog_getDraftByRangesSettings(PQLIB_SYMBOLOGYDIALOG* criteria) {
    if (!criteria) return kFailure;
    CONFORM_RANGESCALE scale = conformByRanges_activeScale();
    // Without a current element, every field starts from the range rather than from the element's
    // values.
    const PQLIB_SYMBOLOGY* element = conform_hasCurrent() ? conform_state().symbology.get() : nullptr;
    HostUiForm form;
    form.id = "conform.byRanges";
    form.title = "Conform By Ranges";
    form.text = "Choose the values to write for the properties the feature gives as ranges.";
    auto choice = [&](const char* name, const char* label, const std::vector<std::string>& allowed, const std::string& own) {
        if (allowed.empty()) return;
        // A field starts on the first allowed entry unless the element's own value is among them.
        HostUiField f{name, label, HostUiFieldType::Choice, allowed.front(), allowed};
        // The element keeps its own value when the range allows it.
        for (const std::string& a : allowed)
            if (hostText_equalNoCase(a, own)) f.value = a;
        form.fields.push_back(f);
    };
    // The level field comes first, because its value decides the ByLevel entries built next.
    choice("level", "Level", conformByRanges_allowedLevels(*criteria), element ? element->levelName : "");
    // ByLevel stands for the chosen level's own colour, weight and style: its entries follow the level.
    auto chosenLevel = [&]() -> std::string {
        const HostUiField* f = hostUi_formField(form, "level");
        // With no level field, the feature's sample level name is used.
        return f ? f->value : std::string(criteria->sample.levelName);
    };
    std::string byLevelFor = chosenLevel();
    CONFORM_BYLEVEL byLevel = conformByRangesHooks_rebuildV8SymbologyByLevel(*criteria, byLevelFor);
    auto withByLevel = [](std::vector<std::string> allowed, const std::string& entry) {
        // Every ByLevel entry is removed, whether the plain "ByLevel" style or one rebuilt for an
        // earlier level, and replaced by the chosen level's entry. An empty entry means ByLevel is
        // not allowed for that level.
        std::erase_if(allowed, [](const std::string& a) { return isByLevel(a); });
        if (!entry.empty()) allowed.push_back(entry);
        return allowed;
    };
    // A ByLevel colour on the element is matched by the rebuilt entry's text, so that entry can be
    // preselected.
    bool elementByLevel = element && element->colour == PQSYMB_COLOUR_BYLEVEL;
    choice("colour", "Colour", withByLevel(conformByRanges_allowedColours(*criteria), byLevel.colour),
           element ? (elementByLevel ? byLevel.colour : std::to_string(element->colour)) : "");
    choice("weight", "Weight", withByLevel(conformByRanges_allowedWeights(*criteria), byLevel.weight),
           element ? (element->weight == PQSYMB_WEIGHT_BYLEVEL ? byLevel.weight : std::to_string(element->weight)) : "");
    choice("style", "Style", withByLevel(conformByRanges_allowedStyles(*criteria), byLevel.style),
           element ? (isByLevel(element->lineStyleName) ? byLevel.style : std::string(element->lineStyleName)) : "");
    struct SizeField {
        const char* name;
        const char* label;
        ConformRangeSize which;
    };
    std::vector<SizeField> sizes;
    // Text sizes apply only to text and notes, and cell scales only to cells, each only when the
    // feature gives a range for it.
    bool text = criteria->featureType == FEATURE_TYPE_TEXT || criteria->featureType == FEATURE_TYPE_NOTE;
    bool cell = criteria->featureType == FEATURE_TYPE_CELL;
    if (text && *rangeText(*criteria, ConformRangeSize::TextHeight))
        sizes.push_back({"textHeight", "Text height", ConformRangeSize::TextHeight});
    if (text && *rangeText(*criteria, ConformRangeSize::TextWidth))
        sizes.push_back({"textWidth", "Text width", ConformRangeSize::TextWidth});
    if (cell && *rangeText(*criteria, ConformRangeSize::CellX)) sizes.push_back({"scaleX", "Cell X scale", ConformRangeSize::CellX});
    if (cell && *rangeText(*criteria, ConformRangeSize::CellY)) sizes.push_back({"scaleY", "Cell Y scale", ConformRangeSize::CellY});
    if (cell && *rangeText(*criteria, ConformRangeSize::CellZ)) sizes.push_back({"scaleZ", "Cell Z scale", ConformRangeSize::CellZ});
    std::vector<std::string> valid;
    for (const SizeField& s : sizes) {
        // Starts from the element's own value when it is allowed, else from the low end of the range.
        std::string start;
        if (element) {
            // The element's text sizes go from units of resolution to master units, to be checked
            // the way a typed value is.
            double own = s.which == ConformRangeSize::TextHeight ? element->textHeight / scale.uorPerMaster
                         : s.which == ConformRangeSize::TextWidth ? element->textWidth / scale.uorPerMaster
                         : s.which == ConformRangeSize::CellX     ? element->scaleX
                         : s.which == ConformRangeSize::CellY     ? element->scaleY
                                                                  : element->scaleZ;
            if (conformByRangesHooks_general(*criteria, s.which, hostNumber_trimmed(own, 5), scale, nullptr))
                start = hostNumber_trimmed(own, 5);
        }
        if (start.empty()) {
            std::string r = conformByRanges_rangeAtScale(*criteria, s.which, scale);
            double low = 0, high = 0;
            bool isRange = false;
            // The start is the low end of the first scaled entry, or its single value; text that
            // does not parse is used whole.
            std::string first = r.substr(0, r.find(','));
            start = pqStringFixed_listReadDoubleRange(first, low, high, isRange) ? hostNumber_trimmed(low, 5) : r;
        }
        // valid holds, per size field in the order of sizes, the last value that passed the check.
        valid.push_back(start);
        form.fields.push_back(HostUiField{s.name, std::string(s.label) + " " +
                                                      conformByRanges_updateHintsByScale(*criteria, s.which, scale),
                                          HostUiFieldType::Text, start, {}});
    }
    // With no field to show, criteria is left as it is and the call succeeds.
    if (form.fields.empty()) return HOST_SUCCESS;  // nothing is a range: the feature's values stand
    for (;;) {
        // Any button but OK returns failure with criteria untouched, since the values are written
        // only after the loop.
        if (hostUi_form(form) != HostUiButton::OK) return kFailure;
        bool allValid = true;
        // The level is compared only after OK. When it changed, colour, weight and style get the
        // new level's ByLevel entry. A field that held ByLevel takes the new entry; if the new
        // level's value is outside the range, it warns, falls back to the first choice and forces
        // another round.
        if (chosenLevel() != byLevelFor) {
            byLevelFor = chosenLevel();
            CONFORM_BYLEVEL now = conformByRangesHooks_rebuildV8SymbologyByLevel(*criteria, byLevelFor);
            const std::pair<const char*, const std::string*> rebuilt[] = {
                {"colour", &now.colour}, {"weight", &now.weight}, {"style", &now.style}};
            for (const auto& [name, entry] : rebuilt) {
                HostUiField* f = hostUi_formField(form, name);
                if (!f) continue;
                f->choices = withByLevel(f->choices, *entry);
                if (!isByLevel(f->value)) continue;
                if (!entry->empty()) {
                    f->value = *entry;
                    continue;
                }
                errorMsg_logMessageExt("conform.byRangesInvalid",
                                       "The " + std::string(name) + " ByLevel of level '" + byLevelFor +
                                           "' is not within the feature's allowed range.",
                                       ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
                f->value = f->choices.empty() ? "" : f->choices.front();
                allValid = false;
            }
        }
        for (size_t i = 0; i < sizes.size(); ++i) {
            HostUiField* f = hostUi_formField(form, sizes[i].name);
            std::string message;
            // An accepted value is kept trimmed, to restore if a later round rejects the field.
            if (conformByRangesHooks_general(*criteria, sizes[i].which, f->value, scale, &message)) {
                valid[i] = hostText_trim(f->value);
                continue;
            }
            errorMsg_logMessageExt("conform.byRangesInvalid", message, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            // The field goes back to the last value that was allowed.
            f->value = valid[i];
            allValid = false;
        }
        // The form is shown again until one round resets no field.
        if (allValid) break;
    }
    // The choices go into the sample record at drawing scale 1: the write applies the active scale.
    auto take = [&](const char* name) -> const HostUiField* { return hostUi_formField(form, name); };
    if (const HostUiField* f = take("level")) pqString_setField(criteria->sample.levelName, f->value);
    if (const HostUiField* f = take("colour"))
        criteria->sample.colour = isByLevel(f->value) ? PQSYMB_COLOUR_BYLEVEL : static_cast<uint32_t>(std::stoul(f->value));
    if (const HostUiField* f = take("weight"))
        criteria->sample.weight = isByLevel(f->value) ? PQSYMB_WEIGHT_BYLEVEL : static_cast<uint32_t>(std::stoul(f->value));
    // Any ByLevel style entry, such as "ByLevel (2)", is stored as the plain "ByLevel".
    if (const HostUiField* f = take("style")) pqString_setField(criteria->sample.lineStyleName, isByLevel(f->value) ? "ByLevel" : f->value);
    for (size_t i = 0; i < sizes.size(); ++i) {
        double v = 0;
        // Each value read back here already passed the range check.
        hostNumber_readPrefix(valid[i], &v);
        switch (sizes[i].which) {
            // Master units at drawing scale become units of resolution at scale 1: 2.5 typed at
            // 1000 UOR per master unit and scale 50 gives 2500 / 50 = 50. A cell scale of 25 at
            // scale 50 gives 0.5.
            case ConformRangeSize::TextHeight: criteria->sample.textHeight = v * scale.uorPerMaster / scale.drawingScale; break;
            case ConformRangeSize::TextWidth: criteria->sample.textWidth = v * scale.uorPerMaster / scale.drawingScale; break;
            case ConformRangeSize::CellX: criteria->sample.scaleX = v / scale.drawingScale; break;
            case ConformRangeSize::CellY: criteria->sample.scaleY = v / scale.drawingScale; break;
            case ConformRangeSize::CellZ: criteria->sample.scaleZ = v / scale.drawingScale; break;
        }
    }
    conformByRangesHooks_close();
    return HOST_SUCCESS;
}
