/*
 * Builds and runs the Draft By Ranges form for one feature: a choice field for each ranged
 * property that has allowed values, and a text field for each size the feature type takes that has
 * a range. Size entries are checked against their ranges at the active drawing scale. A refused
 * entry is put back to its last accepted value and the form is shown again, until every size
 * passes or the user cancels. The accepted values are stored in the draft context's rangesChoice
 * as a copy of the feature's criteria, with sizes divided back to scale 1. While placing, they are
 * also sent as host keyins.
 */
#include "app/draft/draftRanges.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "app/conform/conformByRangesHooks.h"
#include "app/draft/draftContext.h"
#include "app/log/errorMsg.h"
#include "host/hostKeyin.h"
#include "host/hostMsg.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"

namespace {

struct SizeField {
    const char* name;
    const char* label;
    ConformRangeSize which;
    const char* keyin;  // the host's keyin that sets the size
};

// Maps a size to the matching range string of the criteria; a value outside the enum falls through
// to the empty string, which the size loop treats as no range.
const char* rangeOf(const PQLIB_SYMBOLOGYDIALOG& s, ConformRangeSize which) {
    switch (which) {
    case ConformRangeSize::TextHeight: return s.textHeightRange;
    case ConformRangeSize::TextWidth: return s.textWidthRange;
    case ConformRangeSize::CellX: return s.cellScaleXRange;
    case ConformRangeSize::CellY: return s.cellScaleYRange;
    case ConformRangeSize::CellZ: return s.cellScaleZRange;
    }
    return "";
}

// A name as the host's keyins read it: quoted unless it is a plain number.
std::string quoted(const std::string& name) {
    // Only all-digit names go unquoted: 12 stays 12, Road Edge becomes "Road Edge", and an empty
    // name becomes a pair of quotes.
    bool plain = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    return plain ? name : "\"" + name + "\"";
}

}  // namespace

int draftRanges_open(const PQLIB_SYMBOLOGYFEATURE* feature) {
    if (!feature) return PQLIB_ERROR;
    DraftContext& c = draftContext_context();
    const PQLIB_SYMBOLOGYDIALOG& criteria = feature->symbology;
    CONFORM_RANGESCALE scale = conformByRangesHooks_activeScale();
    // A zero, negative or NaN drawing scale falls back to 1, so the range and size arithmetic
    // below always has a positive scale.
    if (!(scale.drawingScale > 0)) scale.drawingScale = 1;

    HostUiForm form;
    form.id = "draft.byRanges";
    form.title = "Draft By Ranges";
    form.text = std::string("Choose the values to draft '") + criteria.name + "' with, from the ranges it allows.";
    // A property with no allowed values gets no field, which is why the lookups after the form are
    // checked before their values are applied.
    auto choice = [&](const char* name, const char* label, const std::vector<std::string>& allowed) {
        if (!allowed.empty()) form.fields.push_back(HostUiField{name, label, HostUiFieldType::Choice, allowed.front(), allowed});
    };
    choice("level", "Level", conformByRangesHooks_allowedLevels(criteria));
    choice("colour", "Colour", conformByRangesHooks_allowedColours(criteria));
    choice("weight", "Weight", conformByRangesHooks_allowedWeights(criteria));
    choice("style", "Style", conformByRangesHooks_allowedStyles(criteria));
    std::vector<SizeField> sizes;
    // Text height and width apply to text and note features, and cell scales to cell features; any
    // other type gets no size fields.
    bool text = criteria.featureType == FEATURE_TYPE_TEXT || criteria.featureType == FEATURE_TYPE_NOTE;
    bool cell = criteria.featureType == FEATURE_TYPE_CELL;
    const SizeField all[] = {{"textHeight", "Text height", ConformRangeSize::TextHeight, "th="},
                             {"textWidth", "Text width", ConformRangeSize::TextWidth, "tw="},
                             {"scaleX", "Cell X scale", ConformRangeSize::CellX, "xs="},
                             {"scaleY", "Cell Y scale", ConformRangeSize::CellY, "ys="},
                             {"scaleZ", "Cell Z scale", ConformRangeSize::CellZ, "zs="}};
    for (const SizeField& s : all) {
        bool isText = s.which == ConformRangeSize::TextHeight || s.which == ConformRangeSize::TextWidth;
        // A size is offered only when it fits the feature type and the criteria's range for it is
        // non-empty.
        if ((isText ? text : cell) && *rangeOf(criteria, s.which)) sizes.push_back(s);
    }
    std::vector<std::string> valid;
    for (const SizeField& s : sizes) {
        // The low end of the first range entry at the active scale.
        std::string r = conformByRangesHooks_rangeAtScale(criteria, s.which, scale);
        std::string first = hostText_trim(r.substr(0, r.find(',')));
        // The dash search starts at index 1 so a leading minus sign is not taken for the range
        // separator: a first entry "-2 - 5" gives start "-2", and "2.5" with no dash is used
        // whole.
        size_t dash = first.find('-', 1);
        std::string start = dash == std::string::npos ? first : hostText_trim(first.substr(0, dash));
        // valid holds each size's last accepted text, in the same order as sizes, and starts at
        // the range's low end.
        valid.push_back(start);
        form.fields.push_back(HostUiField{s.name,
                                          std::string(s.label) + " " +
                                              conformByRanges_updateHintsByScale(criteria, s.which, scale),
                                          HostUiFieldType::Text, start, {}});
    }
    // With nothing to choose, any stored choice is dropped and the error is returned without
    // showing the form.
    if (form.fields.empty()) {
        c.rangesChoice.reset();
        return PQLIB_ERROR;
    }
    // Cancel returns the error and leaves rangesChoice as it was; otherwise every size is checked,
    // each bad one is warned about and reset, and the form reappears until all sizes pass.
    for (;;) {
        if (hostUi_form(form) != HostUiButton::OK) return PQLIB_ERROR;
        bool allValid = true;
        for (size_t i = 0; i < sizes.size(); ++i) {
            HostUiField* f = hostUi_formField(form, sizes[i].name);
            std::string message;
            if (conformByRangesHooks_general(criteria, sizes[i].which, f->value, scale, &message)) {
                valid[i] = hostText_trim(f->value);
                continue;
            }
            errorMsg_logMessageExt("draft.byRangesInvalid", message, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            f->value = valid[i];
            allValid = false;
        }
        if (allValid) break;
    }

    // The choice as criteria (sizes at drawing scale 1, as the write-back takes them) ...
    auto chosen = std::make_shared<PQLIB_SYMBOLOGYDIALOG>(criteria);
    const HostUiField* level = hostUi_formField(form, "level");
    const HostUiField* colour = hostUi_formField(form, "colour");
    const HostUiField* weight = hostUi_formField(form, "weight");
    const HostUiField* style = hostUi_formField(form, "style");
    if (level) pqString_setField(chosen->sample.levelName, level->value);
    // Colour and weight are read as decimal numbers; text that is not a number gives 0.
    if (colour) chosen->sample.colour = static_cast<uint32_t>(std::strtoul(colour->value.c_str(), nullptr, 10));
    if (weight) chosen->sample.weight = static_cast<uint32_t>(std::strtoul(weight->value.c_str(), nullptr, 10));
    if (style) pqString_setField(chosen->sample.lineStyleName, style->value);
    for (size_t i = 0; i < sizes.size(); ++i) {
        double v = 0;
        hostNumber_readPrefix(valid[i], &v);
        // Typed at the scale the window offered the size at; kept at scale 1 for the write.
        const double at = conformByRangesHooks_sizeScale(criteria, sizes[i].which, scale);
        switch (sizes[i].which) {
        case ConformRangeSize::TextHeight: chosen->sample.textHeight = v / at; break;
        case ConformRangeSize::TextWidth: chosen->sample.textWidth = v / at; break;
        case ConformRangeSize::CellX: chosen->sample.scaleX = v / at; break;
        case ConformRangeSize::CellY: chosen->sample.scaleY = v / at; break;
        case ConformRangeSize::CellZ: chosen->sample.scaleZ = v / at; break;
        }
    }
    c.rangesChoice = chosen;
    // Outside placement only the stored choice is set; the accept of the selection set reads it
    // from the context.
    if (c.mode != DRAFT_MODE_PLACE) return PQLIB_SUCCESS;

    // ... and, while placing, the active settings.  The sizes typed are those at the active
    // drawing scale, so they are set as they stand.
    if (level) hostKeyin_send("lv=" + quoted(level->value), true);
    if (colour) hostKeyin_send("co=" + colour->value, true);
    if (weight) hostKeyin_send("wt=" + weight->value, true);
    if (style) hostKeyin_send("lc=" + quoted(style->value), true);
    for (size_t i = 0; i < sizes.size(); ++i) {
        double v = 0;
        hostNumber_readPrefix(valid[i], &v);
        // Each size is re-read from its accepted text and sent after its host keyin prefix, such
        // as th= for text height.
        hostKeyin_send(sizes[i].keyin + hostNumber_trimmed(v, 6), true);
    }
    return PQLIB_SUCCESS;
}

void draftRanges_reopen() {
    DraftContext& c = draftContext_context();
    const PQLIB_SYMBOLOGYFEATURE* feature = draftContext_featureById(c.lastFeatureId);
    // Reopening needs both a feature for the last id and the by-ranges flag; otherwise only the
    // error is shown.
    if (!feature || !c.byRangesOpen) {
        hostMsg_error("No feature drafted by ranges is active");
        return;
    }
    draftRanges_open(feature);
}
