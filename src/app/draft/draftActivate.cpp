/*
 * Activates a feature chosen in the Draft menu in one of three modes and carries out the selection
 * mode's accept and reset. With elements selected and no conform dialog open, the feature is
 * applied to the selection once the user accepts; with the conform dialog open and its change
 * option on, the feature is handed to that dialog; otherwise it is placed by sending its keyin and
 * then the settings the keyin does not set. The draft context holds the mode, the feature last
 * chosen and the conform hooks, and the active feature is also written to the settings.
 */
#include "app/draft/draftActivate.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/conform/pqSymbWrite.h"
#include "app/draft/draftContext.h"
#include "app/draft/draftKeyin.h"
#include "app/draft/draftMenu.h"
#include "app/draft/draftRanges.h"
#include "app/draft/draftWait.h"
#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureModel.h"
#include "app/featuretables/featureTree.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/tools/toolsDrawingScale.h"
#include "host/hostActive.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostNumber.h"
#include "host/hostPick.h"
#include "host/hostSelect.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"

namespace {

const char* kUnknownFeature = "Unknown feature activated in Draft menu.\n\nTry reloading the Feature Tables.";

std::string featureName(const PQLIB_SYMBOLOGYFEATURE* feature, const char* name) {
    if (feature) return feature->symbology.name;
    return name ? name : "";
}

// Whether the feature may be drafted in the active model; the reason is shown when not.
bool allowedHere(const PQLIB_SYMBOLOGYFEATURE* feature) {
    // Without a feature or an active model there is nothing to check, so drafting goes ahead.
    if (!feature) return true;
    HostModelRef* model = hostModel_getActive();
    if (!model) return true;
    std::string reason;
    if (feature_isAllowedInModel(feature, hostModel_displayName(model).c_str(), &reason)) return true;
    errorMsg_logMessageExt("draft.notAllowed", reason, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
    return false;
}

std::string titled(const char* format, const std::string& name) {
    std::string t = format;
    size_t at = t.find("%s");
    // The format must contain "%s"; its first occurrence is replaced by the name.
    return t.replace(at, 2, name);
}

void setTitle(const std::string& title) {
    draftContext_context().title = title;
    // The mode is mirrored into the settings as the active command type.
    gSettings.draft.iActiveCmdType = draftContext_context().mode;
    hostMsg_status(title);
}

void remember(const PQLIB_SYMBOLOGYFEATURE* feature, const char* name, const char* keyinText, uint32_t featureId) {
    DraftContext& c = draftContext_context();
    // The id comes from the feature when there is one; the fallback name and keyin prefer the
    // arguments passed, and draft_dataFunc rebuilds the feature from them when the id no longer
    // finds it.
    c.lastFeatureId = feature ? feature->id : featureId;
    draftContext_setFallback(name ? name : (feature ? feature->symbology.name.c_str() : ""),
                      keyinText ? keyinText : (feature ? feature->symbology.keyin.c_str() : ""));
    gSettings.draft.iActiveFeatureID = static_cast<int32_t>(c.lastFeatureId);
    mainSettings_setText(gSettings.draft.cActiveFeatureNameA, featureName(feature, name));
}

// Names the selection primitive when it is started and when draft_resetFunc checks whether the
// active primitive is this one.
constexpr const char* kSelectionPrimitive = "Kestraline Draft: conform selection";

}  // namespace

int draft_callByFeature(int dialog, PQLIB_SYMBOLOGYFEATURE* table, PQLIB_SYMBOLOGYFEATURE* feature, const char* name,
                        const char* keyinText, uint32_t featureId) {
    (void)dialog;
    (void)table;
    DraftContext& c = draftContext_context();
    // Separators cannot be activated.
    if (feature && feature->symbology.featureType == FEATURE_TYPE_SEPARATOR) return PQLIB_ERROR;
    int result = PQLIB_SUCCESS;
    std::string title;
    const DraftConformHooks& conform = c.conform;
    bool conformOpen = draftContext_conformIsOpen();

    // Selection mode needs a non-empty selection set and either no feature or one whose type is
    // known.
    if (!conformOpen && hostSelect_count() > 0 &&
        (!feature || feature->symbology.featureType != FEATURE_TYPE_UNKNOWN)) {
        // A refusal in this mode returns PQLIB_SUCCESS, unlike the other two modes.
        if (!allowedHere(feature)) return PQLIB_SUCCESS;
        remember(feature, name, keyinText, featureId);
        c.mode = DRAFT_MODE_SELECTION;
        // No feature is active for placement while the selection waits; accept runs draft_dataFunc
        // and reset runs draft_resetFunc.
        c.activeFeatureId = FEATURE_ID_NONE;
        title = titled("Conform to '%s'", featureName(feature, name));
        hostPick_startPrimitive(
            kSelectionPrimitive, [](const HostPoint& point, int view) { draft_dataFunc(view, point); }, draft_resetFunc);
        hostMsg_prompt("Accept to apply '" + featureName(feature, name) + "' to the selection set, reset to cancel");
    } else if (conformOpen && conform.changeOptionOn && conform.changeOptionOn()) {
        // When only an id is given, the feature is looked up so the dialog gets the record itself.
        if (!feature && featureId != FEATURE_ID_NONE) feature = draftContext_featureById(featureId);
        if (!allowedHere(feature)) return PQLIB_ERROR;
        remember(feature, name, keyinText, featureId);
        c.mode = DRAFT_MODE_CONFORMCHANGE;
        title = titled("Conform Change to '%s'", featureName(feature, name));
        result = draft_matchConformFeature(feature);
    } else {
        if (!allowedHere(feature)) return PQLIB_ERROR;
        c.mode = DRAFT_MODE_PLACE;
        title = titled("Place '%s'", featureName(feature, name));
        if (feature) {
            // The placement of the feature drafted before does not carry over to this one.
            hostActive_startDefaultCommand();
            remember(feature, name, keyinText, featureId);
            c.activeFeatureId = feature->id;
            draftWait_begin(feature->id);
            // With no active model the settings are marked as still to be applied.
            c.settingsPending = hostModel_getActive() == nullptr;
            // An explicit keyin text is used in place of the feature's own.
            draftKeyin_callFeatureKeyinExt(keyinText ? keyinText : feature->symbology.keyin.c_str(), feature);
            draft_setNonKeyinSettings(feature);
        } else if (featureId != FEATURE_ID_NONE && featureId >= 1) {
            // The queued command finds the feature and activates it, title and all.
            hostKeyin_queueCommand(CMD_KESTRALINE_DRAFT, std::to_string(featureId), false);
            // An empty title makes the setTitle call below be skipped.
            title.clear();
        } else {
            // Neither a feature nor a usable id was given, so nothing can be activated.
            errorMsg_logMessageExt("draft.unknownFeature", kUnknownFeature, ErrorMsgBox::Warning,
                                   ERRORMSG_ICON_WARNING, true);
            return PQLIB_ERROR;
        }
    }
    if (!title.empty()) setTitle(title);
    // Drafting by ranges needs both the configuration switch and the feature's own flag; with no
    // feature, as after queuing, it stays off.
    c.byRangesOpen = gSettings.cfg.bDraftByRanges && feature && feature->symbology.draftByRanges;
    // Values chosen for an earlier feature's ranges are dropped so they cannot stand for this one.
    c.rangesChoice.reset();
    // Conform change never opens the ranges dialog, even when byRangesOpen is true.
    if (c.byRangesOpen && c.mode != DRAFT_MODE_CONFORMCHANGE) draftRanges_open(feature);
    return result;
}

int draft_setNonKeyinSettings(const PQLIB_SYMBOLOGYFEATURE* feature) {
    if (!feature) return PQLIB_ERROR;
    const PQLIB_SYMBOLOGYDIALOG& s = feature->symbology;
    HostActiveParams p = hostActive_get();
    // A pattern cell the host does not yet use is set by its own keyin, which checks the name.
    if (s.match.matchHatchCell && s.sample.hatch.cellName[0] && s.sample.hatch.scale > 0 &&
        p.patternCell != s.sample.hatch.cellName)
        hostKeyin_send(std::string("ap=") + s.sample.hatch.cellName, true);
    // Fill mode 3 leaves the active area, fill and pattern settings as they are; other modes
    // outside 0 to 2 still set the area mode but not the fill.
    if (s.featureType == FEATURE_TYPE_HATCH && s.hatchFillMode != 3) {
        // Read again so that the set below starts from the active values as they are after the
        // pattern cell keyin above.
        p = hostActive_get();
        p.areaMode = s.hatchHole ? 1 : 0;
        if (s.hatchFillMode >= 0 && s.hatchFillMode <= 2) p.fillMode = s.hatchFillMode;
        bool byFeature = s.match.matchHatchAngle || s.match.matchHatchSpacing1 || s.match.matchHatchCell;
        // Matching any of angle, spacing or cell turns off pattern-by-keyin, and only the matched
        // values are copied.
        if (byFeature) {
            p.patternByKeyin = false;
            if (s.match.matchHatchAngle) p.patternAngle = s.sample.hatch.angle1;
            if (s.match.matchHatchSpacing1) p.patternSpacing = s.sample.hatch.spacing1;
            if (s.match.matchHatchCell) p.patternCell = s.sample.hatch.cellName.str();
        }
        hostActive_set(p);
    }
    return PQLIB_SUCCESS;
}

void draft_dataFunc(int view, const HostPoint& point) {
    (void)view;
    (void)point;
    DraftContext& c = draftContext_context();
    // The record is a private copy, so the ranges choice and the drawing scale below change it and
    // not the feature tables.
    auto record = std::make_unique<PQLIB_SYMBOLOGYFEATURE>();
    if (const PQLIB_SYMBOLOGYFEATURE* last = draftContext_featureById(c.lastFeatureId)) {
        *record = *last;
        // The values chosen from the feature's ranges stand for its own.
        if (c.byRangesOpen && c.rangesChoice) record->symbology = *c.rangesChoice;
    } else {
        // With the feature gone from the tables it is rebuilt from the remembered name and keyin;
        // a keyin that cannot be read shows its error and ends the selection mode.
        pqString_setField(record->symbology.name, c.fallbackName.c_str());
        pqString_setField(record->symbology.keyin, c.fallbackKeyin.c_str());
        featureKeyin_prepareForReading(&record->symbology);
        std::string err;
        if (featureKeyin_getDialogFromKeyin(&record->symbology, record->symbology.keyin, &err) != PQLIB_SUCCESS) {
            errorMsg_logMessageExt("draft.badKeyin", err, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            draft_resetFunc();
            return;
        }
    }
    // The copy's tree links are cleared so it stands alone, outside the tables' list.
    record->next = record->previous = record->firstChild = record->parent = nullptr;
    pqSymb_applyDrawingScale(&record->symbology, toolsDrawingScale_getEffective());
    std::vector<HostSelectEntry> entries = hostSelect_list();
    int changed = 0, refused = 0;
    for (const HostSelectEntry& e : entries) {
        PQSYMB_WRITEOPTIONS options;
        // Each selected element gets fresh options and counts as changed only when the write
        // succeeds and reports done.
        if (pqSymbWrite_writeToElementAt(e.model, e.filePos, &options, &record->symbology) == HOST_SUCCESS && options.done)
            ++changed;
        else
            ++refused;
    }
    // Example: three written and one refused shows "3 element(s) changed to 'name', 1 not
    // changed".
    hostMsg_status(std::to_string(changed) + " element(s) changed to '" + std::string(record->symbology.name) + "'" +
                   (refused ? ", " + std::to_string(refused) + " not changed" : ""));
    // Selection mode ends after a single accept, and the selection set is then emptied.
    draft_resetFunc();
    hostSelect_clear();
}

void draft_resetFunc() {
    DraftContext& c = draftContext_context();
    c.title = DRAFT_TITLE_MENU;
    // Leaving conform change tells the conform dialog through its stop hook, when that hook is
    // set.
    if (c.mode == DRAFT_MODE_CONFORMCHANGE && c.conform.stop) c.conform.stop();
    c.mode = DRAFT_MODE_PLACE;
    c.activeFeatureId = FEATURE_ID_NONE;
    c.settingsPending = false;
    draftWait_clear();
    // A primitive started by some other tool is not ended here.
    if (hostPick_isPrimitiveActive() && hostPick_primitiveName() == kSelectionPrimitive) hostPick_endPrimitive();
    hostActive_startDefaultCommand();
    hostMsg_status(DRAFT_TITLE_MENU);
}

int draft_matchConformFeature(PQLIB_SYMBOLOGYFEATURE* feature) {
    const DraftConformHooks& h = draftContext_context().conform;
    // Fails without a feature, an open conform dialog or its setFeature hook; any result from the
    // hook other than success becomes PQLIB_ERROR.
    if (!feature || !draftContext_conformIsOpen() || !h.setFeature) return PQLIB_ERROR;
    return h.setFeature(feature) == PQLIB_SUCCESS ? PQLIB_SUCCESS : PQLIB_ERROR;
}

PQLIB_SYMBOLOGYFEATURE* draft_modifyFeatureList(PQLIB_SYMBOLOGYFEATURE* first,
                                                int (*callback)(PQLIB_SYMBOLOGYFEATURE* feature, void* context),
                                                void* context) {
    for (PQLIB_SYMBOLOGYFEATURE* f = first; f; f = f->next) {
        // Hidden or flagged features are skipped together with all their children.
        if (f->flags & (FEATURE_FLAG_HIDDENINDRAFT | FEATURE_FLAG_HIDDENBYUSER | FEATURE_FLAG_FLAGGED)) continue;
        // Depth first, parent before children; the first feature for which the callback returns
        // non-zero is returned, and with no callback the walk returns null.
        if (callback && callback(f, context)) return f;
        if (PQLIB_SYMBOLOGYFEATURE* found = draft_modifyFeatureList(f->firstChild, callback, context)) return found;
    }
    return nullptr;
}

int draft_initialise() {
    // Nothing is refreshed while the menu is closed.
    if (!draftContext_context().menuOpen) return PQLIB_SUCCESS;
    // Shown again with the tables as they are now; hooks call this, so nobody is asked to pick.
    draftMenu_close();
    return draftMenu_show(false, false);
}

namespace {


}  // namespace
