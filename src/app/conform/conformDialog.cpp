/*
 * Builds the Conform By Ranges form, which asks the user to pick a value for each symbology
 * property that the feature gives as a range. It also refreshes the conform dialog after the
 * feature tree changes. Level, colour, weight and style become choice fields from the allowed
 * lists, with any ByLevel entry replaced by the entry of the chosen level; text sizes and cell
 * scales become text fields checked against their range at the active scale. The form is shown
 * again until every value is allowed. The choices are then written into the criteria's sample
 * record, with sizes at scale 1.
 */
#include "app/conform/conformDialog.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "app/conform/comSymbMatch.h"
#include "app/conform/conformByRangesHooks.h"
#include "app/conform/conformShow.h"
#include "app/conform/conformState.h"
#include "app/conform/featureMatch.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/symbology/pqSymbology.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringFixed.h"

namespace {

// Returned on Cancel and when no criteria are given.
constexpr int kFailure = 0x8000;

}  // namespace

int conformDialog_getDraftByRangesSettings(PQLIB_SYMBOLOGYDIALOG* criteria) {
    return conformDialog_getDraftByRangesSettingsExt(criteria, false);
}

// The criteria are read throughout but changed only after the form is accepted, so Cancel leaves
// them as passed.
int conformDialog_getDraftByRangesSettingsExt(PQLIB_SYMBOLOGYDIALOG* criteria, bool fromCriteria) {
    if (!criteria) return kFailure;
    // Snapshot of the criteria as passed; with fromCriteria its sample values are the user's
    // edits, offered before the element's own.
    const PQLIB_SYMBOLOGYDIALOG given = *criteria;
    CONFORM_RANGESCALE scale = conformByRangesHooks_activeScale();
    // The element's symbology is used only while an element is current; without one, each field
    // starts from the edited value or the first allowed.
    const PQLIB_SYMBOLOGY* element = conformState_hasCurrent() ? conformState_state().symbology.get() : nullptr;
    HostUiForm form;
    form.id = "conform.byRanges";
    form.title = "Conform By Ranges";
    form.text = "Choose the values to write for the properties the feature gives as ranges.";
    auto choice = [&](const char* name, const char* label, const std::vector<std::string>& allowed, const std::string& own,
                      const std::string& edited) {
        // A property whose allowed list is empty gets no field, so its sample value is left as it
        // was when the choices are written.
        if (allowed.empty()) return;
        HostUiField f{name, label, HostUiFieldType::Choice, allowed.front(), allowed};
        // The element keeps its own value when the range allows it; the user's edit comes first.
        for (const std::string& a : allowed)
            if (hostText_equalNoCase(a, own)) f.value = a;
        if (fromCriteria)
            for (const std::string& a : allowed)
                if (hostText_equalNoCase(a, edited)) f.value = a;
        form.fields.push_back(f);
    };
    choice("level", "Level", conformByRangesHooks_allowedLevels(*criteria), element ? element->levelName : "",
           given.sample.levelName.str());
    // ByLevel stands for the chosen level's own colour, weight and style: its entries follow the level.
    auto chosenLevel = [&]() -> std::string {
        const HostUiField* f = hostUi_formField(form, "level");
        return f ? f->value : std::string(criteria->sample.levelName);
    };
    std::string byLevelFor = chosenLevel();
    CONFORM_BYLEVEL byLevel = conformByRangesHooks_rebuildV8SymbologyByLevel(*criteria, byLevelFor);
    // Drops every ByLevel entry from the list and adds the given level's entry when there is one;
    // for allowed {"3", a ByLevel entry} and level entry E, this gives {"3", E}, and {"3"} when E
    // is empty.
    auto withByLevel = [](std::vector<std::string> allowed, const std::string& entry) {
        std::erase_if(allowed, [](const std::string& a) { return conformByRangesHooks_isByLevel(a); });
        if (!entry.empty()) allowed.push_back(entry);
        return allowed;
    };
    // An element on ByLevel colour is offered as the level's ByLevel entry rather than as a
    // number, so it can match that entry in the choices.
    bool elementByLevel = element && element->colour == PQSYMB_COLOUR_BYLEVEL;
    choice("colour", "Colour", withByLevel(conformByRangesHooks_allowedColours(*criteria), byLevel.colour),
           element ? (elementByLevel ? byLevel.colour : std::to_string(element->colour)) : "",
           given.sample.colour == PQSYMB_COLOUR_BYLEVEL ? byLevel.colour : std::to_string(given.sample.colour));
    choice("weight", "Weight", withByLevel(conformByRangesHooks_allowedWeights(*criteria), byLevel.weight),
           element ? (element->weight == PQSYMB_WEIGHT_BYLEVEL ? byLevel.weight : std::to_string(element->weight)) : "",
           given.sample.weight == PQSYMB_WEIGHT_BYLEVEL ? byLevel.weight : std::to_string(given.sample.weight));
    choice("style", "Style", withByLevel(conformByRangesHooks_allowedStyles(*criteria), byLevel.style),
           element ? (conformByRangesHooks_isByLevel(element->lineStyleName) ? byLevel.style : std::string(element->lineStyleName)) : "",
           conformByRangesHooks_isByLevel(given.sample.lineStyleName.str()) ? byLevel.style
                                                                            : std::string(given.sample.lineStyleName.str()));
    // One text field for each size the feature gives as a range; which ties the field to its range
    // and to the sample value it is written to.
    struct SizeField {
        const char* name;
        const char* label;
        ConformRangeSize which;
    };
    std::vector<SizeField> sizes;
    bool text = criteria->featureType == FEATURE_TYPE_TEXT || criteria->featureType == FEATURE_TYPE_NOTE;
    bool cell = criteria->featureType == FEATURE_TYPE_CELL;
    // A size gets a field only when its range text is not empty.
    if (text && *conformByRangesHooks_rangeText(*criteria, ConformRangeSize::TextHeight))
        sizes.push_back({"textHeight", "Text height", ConformRangeSize::TextHeight});
    if (text && *conformByRangesHooks_rangeText(*criteria, ConformRangeSize::TextWidth))
        sizes.push_back({"textWidth", "Text width", ConformRangeSize::TextWidth});
    if (cell && *conformByRangesHooks_rangeText(*criteria, ConformRangeSize::CellX)) sizes.push_back({"scaleX", "Cell X scale", ConformRangeSize::CellX});
    if (cell && *conformByRangesHooks_rangeText(*criteria, ConformRangeSize::CellY)) sizes.push_back({"scaleY", "Cell Y scale", ConformRangeSize::CellY});
    if (cell && *conformByRangesHooks_rangeText(*criteria, ConformRangeSize::CellZ)) sizes.push_back({"scaleZ", "Cell Z scale", ConformRangeSize::CellZ});
    std::vector<std::string> valid;
    for (const SizeField& s : sizes) {
        // Starts from the element's own value when it is allowed, else from the low end of the range.
        std::string start;
        if (fromCriteria) {
            // The edited value is at scale 1: offered at the scale the window works at.
            const double at = conformByRangesHooks_sizeScale(given, s.which, scale);
            double edited = s.which == ConformRangeSize::TextHeight ? given.sample.textHeight
                            : s.which == ConformRangeSize::TextWidth ? given.sample.textWidth
                            : s.which == ConformRangeSize::CellX     ? given.sample.scaleX
                            : s.which == ConformRangeSize::CellY     ? given.sample.scaleY
                                                                     : given.sample.scaleZ;
            // Checked against the range with no message, only to decide whether the value may be
            // offered.
            if (conformByRangesHooks_general(*criteria, s.which, hostNumber_trimmed(edited * at, 5), scale, nullptr))
                start = hostNumber_trimmed(edited * at, 5);
        }
        if (start.empty() && element) {
            double own = s.which == ConformRangeSize::TextHeight ? element->textHeight
                         : s.which == ConformRangeSize::TextWidth ? element->textWidth
                         : s.which == ConformRangeSize::CellX     ? element->scaleX
                         : s.which == ConformRangeSize::CellY     ? element->scaleY
                                                                  : element->scaleZ;
            if (conformByRangesHooks_general(*criteria, s.which, hostNumber_trimmed(own, 5), scale, nullptr))
                start = hostNumber_trimmed(own, 5);
        }
        // When neither the edited nor the element's value is allowed, only the first
        // comma-separated entry of the range text at this scale is read; its low bound is offered
        // when it reads as a range, else the whole range text is.
        if (start.empty()) {
            std::string r = conformByRangesHooks_rangeAtScale(*criteria, s.which, scale);
            double low = 0, high = 0;
            bool isRange = false;
            std::string first = r.substr(0, r.find(','));
            start = pqStringFixed_listReadDoubleRange(first, low, high, isRange) ? hostNumber_trimmed(low, 5) : r;
        }
        // valid[i] holds the last allowed value of sizes[i]; a refused field falls back to it, and
        // it is the value finally written.
        valid.push_back(start);
        form.fields.push_back(HostUiField{s.name, std::string(s.label) + " " +
                                                      conformByRanges_updateHintsByScale(*criteria, s.which, scale),
                                          HostUiFieldType::Text, start, {}});
    }
    if (form.fields.empty()) return HOST_SUCCESS;  // nothing is a range: the feature's values stand
    // The same form is shown each round, so typed values persist through a refusal except for
    // fields reset below.
    for (;;) {
        if (hostUi_form(form) != HostUiButton::OK) return kFailure;
        bool allValid = true;
        // When the level choice has changed, the colour, weight and style ByLevel entries are
        // rebuilt for the new level; byLevelFor records which level the current entries belong to.
        if (chosenLevel() != byLevelFor) {
            byLevelFor = chosenLevel();
            CONFORM_BYLEVEL now = conformByRangesHooks_rebuildV8SymbologyByLevel(*criteria, byLevelFor);
            const std::pair<const char*, const std::string*> rebuilt[] = {
                {"colour", &now.colour}, {"weight", &now.weight}, {"style", &now.style}};
            for (const auto& [name, entry] : rebuilt) {
                HostUiField* f = hostUi_formField(form, name);
                if (!f) continue;
                // The old ByLevel entry is replaced in the choices even for fields not set to
                // ByLevel; only fields set to ByLevel take the new entry as their value.
                f->choices = withByLevel(f->choices, *entry);
                if (!conformByRangesHooks_isByLevel(f->value)) continue;
                if (!entry->empty()) {
                    f->value = *entry;
                    continue;
                }
                errorMsg_logMessageExt("conform.byRangesInvalid",
                                       "The " + std::string(name) + " ByLevel of level '" + byLevelFor +
                                           "' is not within the feature's allowed range.",
                                       ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
                // The new level has no ByLevel entry within the range, so the field falls back to
                // its first choice and the form is shown again.
                f->value = f->choices.empty() ? "" : f->choices.front();
                allValid = false;
            }
        }
        for (size_t i = 0; i < sizes.size(); ++i) {
            HostUiField* f = hostUi_formField(form, sizes[i].name);
            std::string message;
            // Each size is checked against its range at the active scale; an allowed value is kept
            // trimmed as the new fallback.
            if (conformByRangesHooks_general(*criteria, sizes[i].which, f->value, scale, &message)) {
                valid[i] = hostText_trim(f->value);
                continue;
            }
            errorMsg_logMessageExt("conform.byRangesInvalid", message, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            // The field goes back to the last value that was allowed.
            f->value = valid[i];
            allValid = false;
        }
        // The loop ends only in a round where no field was reset.
        if (allValid) break;
    }
    // The choices go into the sample record at drawing scale 1: the write applies the active scale.
    auto take = [&](const char* name) -> const HostUiField* { return hostUi_formField(form, name); };
    if (const HostUiField* f = take("level")) pqString_setField(criteria->sample.levelName, f->value);
    if (const HostUiField* f = take("colour"))
        criteria->sample.colour = conformByRangesHooks_isByLevel(f->value) ? PQSYMB_COLOUR_BYLEVEL : static_cast<uint32_t>(std::stoul(f->value));
    if (const HostUiField* f = take("weight"))
        criteria->sample.weight = conformByRangesHooks_isByLevel(f->value) ? PQSYMB_WEIGHT_BYLEVEL : static_cast<uint32_t>(std::stoul(f->value));
    if (const HostUiField* f = take("style")) pqString_setField(criteria->sample.lineStyleName, conformByRangesHooks_isByLevel(f->value) ? "ByLevel" : f->value);
    for (size_t i = 0; i < sizes.size(); ++i) {
        double v = 0;
        // valid[i] already passed its range check, so only the number is read here.
        hostNumber_readPrefix(valid[i], &v);
        // Typed at the scale the window offered the size at; kept at scale 1 for the write.
        const double at = conformByRangesHooks_sizeScale(*criteria, sizes[i].which, scale);
        switch (sizes[i].which) {
            case ConformRangeSize::TextHeight: criteria->sample.textHeight = v / at; break;
            case ConformRangeSize::TextWidth: criteria->sample.textWidth = v / at; break;
            case ConformRangeSize::CellX: criteria->sample.scaleX = v / at; break;
            case ConformRangeSize::CellY: criteria->sample.scaleY = v / at; break;
            case ConformRangeSize::CellZ: criteria->sample.scaleZ = v / at; break;
        }
    }
    conformByRangesHooks_close();
    return HOST_SUCCESS;
}

// When an element is current and the feature tree's change count differs from the one recorded in
// the state, the candidates are ranked again. The selection then moves to the candidate with the
// same feature id: a selected id at index 1 that is now at index 3 makes selected 3. An
// out-of-range selection gives FEATURE_ID_NONE to look for.
int conformDialog_updateDialog(bool print) {
    CONFORM_STATE& s = conformState_state();
    // Features added or removed since the list was made: rank again rather than point at freed ones.
    if (conformState_hasCurrent() && s.forestChange != featureTree_getChangeCount()) {
        uint32_t keepId = s.selected >= 0 && s.selected < static_cast<int>(s.candidates.size()) ? s.candidates[s.selected].id
                                                                                              : FEATURE_ID_NONE;
        conform_showMatches();
        for (size_t i = 0; i < s.candidates.size(); ++i)
            if (s.candidates[i].id == keepId) s.selected = static_cast<int>(i);
    }
    // Printing is optional; the candidates are refreshed either way.
    if (print) std::cout << conformShow_text() << std::flush;
    return HOST_SUCCESS;
}
