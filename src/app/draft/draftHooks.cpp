/*
 * Checks each graphic element appended to the active model while a feature is being placed, and
 * catches up on settings activated before a design file could take them. draftHooks_elmAppended
 * compares first the active symbology and then the new element with the feature; a mismatch
 * cancels drafting through draft_resetFunc, a match adds the feature's attributes when it asks for
 * them, rewrites the element with the feature's own symbology and hands it to the wait command.
 * draftHooks_monitorInput passes resets to the wait command and, on the first keyin with settings
 * pending, applies the feature's keyins and non-keyin settings.
 */
#include "app/draft/draftHooks.h"

#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include "app/conform/comSymbMatch.h"
#include "app/conform/comSymbWriteTags.h"
#include "app/conform/pqSymbCapture.h"
#include "app/conform/pqSymbWrite.h"
#include "app/draft/draftActivate.h"
#include "app/draft/draftContext.h"
#include "app/draft/draftKeyin.h"
#include "app/draft/draftWait.h"
#include "app/tools/tools.h"
#include "app/tools/toolsDrawingScale.h"
#include "host/hostActive.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"

namespace {


std::string styleText(const HostActiveParams& p) {
    // Gives the line style as text for lineStyleName: the name for a named style, "ByLevel" or
    // "ByCell" for those, else the style number.
    if (p.lineStyle == HOST_STYLE_NAMED) return p.lineStyleName;
    if (static_cast<uint32_t>(p.lineStyle) == HOST_STYLE_BYLEVEL) return "ByLevel";
    if (static_cast<uint32_t>(p.lineStyle) == HOST_STYLE_BYCELL) return "ByCell";
    return std::to_string(p.lineStyle);
}

// A feature drafted by ranges is met by any symbology its ranges allow (the one chosen from them).
bool matches(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* record, HostModelRef* model,
             std::string* differences) {
    bool byRanges = draftContext_context().byRangesOpen;
    // The effective drawing scale and the model's error scale set the tolerance of the comparison;
    // differences collects the text shown when drafting is cancelled.
    return comSymb_match(&feature->symbology, record, toolsDrawingScale_getEffective(), 0, tools_getErrorScale(model),
                         nullptr, differences, byRanges, nullptr, false, nullptr, model);
}

// Writes the feature's symbology onto the element just added, so that what the check tolerated
// (sizes within the error tolerance, the drawing scale's rounding) is stored exactly as the
// feature gives it.  Nothing is asked and no level is created: the check has already found the
// element conforming.  A feature drafted by ranges keeps the symbology chosen from its ranges.
void resymbolise(const PQLIB_SYMBOLOGYFEATURE* feature, HostModelRef* model, uint32_t filePos, std::string* log) {
    if (draftContext_context().byRangesOpen) return;
    draftHooks_logLine(log, "Attempting resymbolising of added element\n");
    HostElmDescr descr;
    std::string err;
    if (hostElmdscr_read(model, filePos, descr, &err) != HOST_SUCCESS) return;
    // The bytes before writing are kept so that an element the write leaves unchanged is not
    // rewritten.
    std::vector<uint8_t> before = descr.bytes;
    PQSYMB_WRITEOPTIONS options;
    options.showMessages = false;
    options.allowLevelCreation = false;
    // A failed write and one that reports nothing done both leave the element as it was added.
    if (pqSymb_writeToElement(&descr, &options, &feature->symbology, model) != HOST_SUCCESS || !options.done) return;
    if (descr.bytes == before) return;
    // Only a failed rewrite is shown to the user; the read and write failures above return
    // quietly.
    if (hostElmdscr_rewrite(model, filePos, descr, &err) != HOST_SUCCESS) {
        hostMsg_error(err);
        return;
    }
    draftHooks_logLine(log, "Symbology changed successfully\n");
}

void cancel(const PQLIB_SYMBOLOGYFEATURE* feature, const char* why, const std::string& differences, std::string* log,
            const char* logText) {
    std::string name = feature->symbology.name;
    // The summary goes to the status area and the full differences to the error message; drafting
    // then ends through draft_resetFunc.
    const std::string summary = "Drafting of feature '" + name + "' cancelled";
    std::string detail = "Drafting of feature '" + name + "' cancelled due to differences between " + why +
                         " The differences are:\n" + differences;
    hostMsg_show(HostMsgArea::Status, summary);
    hostMsg_error(detail);
    // logText goes through "%s" so a percent sign in it is not taken as a format.
    draftHooks_logLine(log, "%s", logText);
    draftHooks_logLine(log, "Disabling active feature\n");
    draft_resetFunc();
}

// Adds the feature's attribute data to the element in the model.
void addAttributes(const PQLIB_SYMBOLOGYFEATURE* feature, HostModelRef* model, uint32_t filePos, std::string* log) {
    draftHooks_logLine(log, "Active feature has required attribute data\n");
    draftHooks_logLine(log, "Attempting to add attributes to element\n");
    HostElmDescr descr;
    std::string err;
    if (hostElmdscr_read(model, filePos, descr, &err) != HOST_SUCCESS) return;
    HostElmNode node;
    // The element is decoded so the attributes can be applied to its header info and the node
    // built back into new bytes.
    if (hostElmdscr_decode(descr.bytes.data(), descr.bytes.size(), node, &err) != HOST_SUCCESS) return;
    draftHooks_logLine(log, "Element duplicated successfully\n");
    PQSYMB_WRITEOPTIONS options;
    if (comSymb_writeApplyAttribsToHeader(node.info, feature->symbology, &options) != HOST_SUCCESS) return;
    HostElmDescr changed;
    // Building and rewriting share one error string; either failing reports it and the element
    // stays as added.
    if (hostElmdscr_build(node, changed.bytes, &err) != HOST_SUCCESS ||
        hostElmdscr_rewrite(model, filePos, changed, &err) != HOST_SUCCESS) {
        hostMsg_error(err);
        return;
    }
    draftHooks_logLine(log, "Attributes added successfully\n");
}

}  // namespace

void draftHooks_logLine(std::string* log, const char* format, ...) {
    // A null log turns all logging off.
    if (!log) return;
    va_list args;
    va_start(args, format);
    pqStringDynamic_vaddV(*log, format, args);
    va_end(args);
}

void draftHooks_elmAppended(int changeType, HostModelRef* model, uint32_t filePos, const HostElmDescr* newDescr,
                       std::string* log) {
    DraftContext& c = draftContext_context();
    // Only appends to the active model are checked; other changes and other models pass unchecked.
    if (changeType != HOST_CHANGE_APPENDED || !newDescr || !model || model != hostModel_getActive()) return;
    // Nothing is checked in selection-set or conform-change mode, or when no feature is being
    // placed.
    if (c.mode != DRAFT_MODE_PLACE || c.activeFeatureId == FEATURE_ID_NONE) return;
    // Data the application or the host keeps in the file (drawing scale, levels) is not drafted.
    if (newDescr->bytes.size() < HOST_ELM_DISPLAY_BYTES || !hostElm_isGraphic(newDescr->bytes.data())) return;
    const PQLIB_SYMBOLOGYFEATURE* feature = draftContext_featureById(c.activeFeatureId);
    if (!feature) return;
    auto record = std::make_unique<PQLIB_SYMBOLOGY>();
    // The element's symbology is read into a heap record; an element that cannot be read is not
    // checked.
    if (pqSymb_readFromElement(newDescr, nullptr, filePos, model, record.get()) != 0) return;
    draftHooks_logLine(log, "Append element type %d, active drafting feature %u.\n", record->elementType, c.activeFeatureId);
    draftHooks_logLine(log, "Append element type %d, active drafting feature name '%s'\n", record->elementType,
            feature->symbology.name.c_str());

    // The element as the active settings would have made it.
    auto active = std::make_unique<PQLIB_SYMBOLOGY>(*record);
    const HostActiveParams& p = hostActive_get();
    pqString_setField(active->levelName, p.level.c_str());
    active->colour = hostActive_colourValue(p.colour);
    active->weight = p.weight;
    pqString_setField(active->lineStyleName, styleText(p).c_str());
    // Cancelling forgets the wait command, which then has nothing more to wait for.
    const bool waiting = draftWait_isActive();
    auto disableWait = [&] {
        if (!waiting) return;
        draftHooks_logLine(log, "Kestraline Drafting wait command is active\n");
        draftHooks_logLine(log, "Disabling wait command, active settings are no longer active\n");
    };
    std::string differences;
    // The active settings are compared first, so a mismatch there is reported as a settings
    // difference even when the element itself would differ too.
    if (!matches(feature, active.get(), model, &differences)) {
        draftHooks_logLine(log, "Active settings does not match active feature\n");
        cancel(feature, "the active symbology and the required symbology for this feature.", differences, log, "");
        disableWait();
        return;
    }
    draftHooks_logLine(log, "Active settings match active feature\n");
    // Cleared so the second message lists only the element's own differences.
    differences.clear();
    if (!matches(feature, record.get(), model, &differences)) {
        cancel(feature, "the added element symbology and the required symbology of this feature.", differences, log,
               "Active feature does not match added element\n");
        disableWait();
        return;
    }
    draftHooks_logLine(log, "Active feature matches added element\n");
    // Attributes are added before resymbolising, and each step reads the element at filePos
    // afresh.
    if (feature->symbology.match.matchAttribute) addAttributes(feature, model, filePos, log);
    resymbolise(feature, model, filePos, log);
    // The wait command is given the element as first appended (newDescr), not the rewritten bytes.
    draftWait_elementAppended(model, filePos, newDescr, log);
}

bool draftHooks_monitorInput(const HostInput& input) {
    DraftContext& c = draftContext_context();
    // A reset always reaches the wait command, whatever the drafting state, and every input is let
    // through.
    if (input.kind == HOST_INPUT_RESET) {
        draftWait_reset();
        return true;
    }
    if (input.kind != HOST_INPUT_KEYIN || !c.settingsPending || c.activeFeatureId == FEATURE_ID_NONE) return true;
    // With no active model the settings stay pending for a later keyin.
    if (!hostModel_getActive()) return true;
    const PQLIB_SYMBOLOGYFEATURE* feature = draftContext_featureById(c.activeFeatureId);
    // Pending is cleared before the lookup, so the settings are tried once even when the feature
    // is no longer in the tables.
    c.settingsPending = false;
    if (!feature) return true;
    // The feature's keyins go first, then the settings that have no keyin.
    draftKeyin_callFeatureKeyinExt(feature->symbology.keyin, feature);
    draft_setNonKeyinSettings(feature);
    return true;
}
