/*
 * Supplies the conform hooks the draft context starts with, and a host input monitor that checks
 * typed active-scale keyins against the cell scale ranges of the feature being placed by ranges.
 * Keyins that are not scale keyins, or to which the check does not apply, pass; a refused scale
 * shows a warning and the monitor returns false so the keyin is not let through.
 */
#include "app/draft/draftConform.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/conform/conformByRangesHooks.h"
#include "app/conform/conformDraft.h"
#include "app/conform/conformShow.h"
#include "app/conform/conformState.h"
#include "app/draft/draftContext.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "host/hostEvent.h"
#include "host/hostNumber.h"
#include "host/hostText.h"

bool draftConform_checkPlacementScale(const std::string& keyin) {
    std::string k = hostText_trim(keyin);
    // Prefixes are compared on the trimmed, lowered text, so "AS=2" and " xs= 2 " are both caught,
    // the value trimmed to "2".
    k = hostText_lowered(k);
    std::vector<ConformRangeSize> axes;
    std::string value;
    auto starts = [&](const char* prefix) {
        size_t n = strlen(prefix);
        if (k.compare(0, n, prefix) != 0) return false;
        value = hostText_trim(k.substr(n));
        return true;
    };
    // The "as=" and "active scale" forms check all three axes; a single-axis form checks only its
    // own.
    if (starts("as=") || starts("active scale "))
        axes = {ConformRangeSize::CellX, ConformRangeSize::CellY, ConformRangeSize::CellZ};
    else if (starts("xs=")) axes = {ConformRangeSize::CellX};
    else if (starts("ys=")) axes = {ConformRangeSize::CellY};
    else if (starts("zs=")) axes = {ConformRangeSize::CellZ};
    else return true;
    const DraftContext& d = draftContext_context();
    PQLIB_SYMBOLOGYFEATURE* f = draftContext_featureById(d.activeFeatureId);
    // Checked only when by-ranges drafting is on both in the settings and for the feature, and the
    // feature is a cell.
    if (!f || !gSettings.cfg.bDraftByRanges || !f->symbology.draftByRanges || f->symbology.featureType != FEATURE_TYPE_CELL)
        return true;
    double entered = 0;
    // Only a value read entirely as a number is checked: "2x" passes unchecked.
    if (value.empty() || hostNumber_readPrefix(value, &entered) != value.size())
        return true;  // the host refuses what is not a number
    CONFORM_RANGESCALE scale = conformByRangesHooks_activeScale();
    bool applyScale = gSettings.conform.chooseCell.iApplyDrawingScale != 0;
    for (ConformRangeSize axis : axes) {
        // Axis to toggle index is X 0, Y 1, Z 2; an axis whose scale-range toggle is off is not
        // checked.
        int i = axis == ConformRangeSize::CellX ? 0 : axis == ConformRangeSize::CellY ? 1 : 2;
        if (!f->symbology.match.cellScaleRangeToggles[i]) continue;
        std::string message;
        if (!conformByRangesHooks_checkCellScale(f->symbology, axis, entered, applyScale, scale, &message)) {
            errorMsg_logMessageExt("conform.cellScaleRange", message, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            // The first refused axis stops the check and refuses the keyin.
            return false;
        }
    }
    return true;
}

DraftConformHooks draftConform_hooks() {
    DraftConformHooks hooks;
    hooks.isOpen = [] { return conformState_hasCurrent(); };
    hooks.changeOptionOn = [] { return conformState_state().draftChange; };
    hooks.setFeature = [](PQLIB_SYMBOLOGYFEATURE* feature) { return conformDraft_setFeature(feature); };
    hooks.stop = [] {
        conform_stop(true);
        conformState_state().message = "Conform pass stopped.";
    };
    return hooks;
}

void draftConform_installMonitor() {
    // Registered again on each install, so that a session that removed its monitors gets it back.
    static int monitor = -1;
    // A second install removes the first monitor, so only one stays registered.
    if (monitor >= 0) hostEvent_remove(monitor);
    monitor = hostEvent_addInputMonitor(
        [](const HostInput& input) { return input.kind != HOST_INPUT_KEYIN || draftConform_checkPlacementScale(input.text); });
}
