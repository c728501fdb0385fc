/*
 * Keeps every host registration of the hooks, and the state they share, in one HooksState reached
 * through hooks(). mainHooks_register first releases any earlier registrations and wires the area
 * steps. It then registers each host callback and keeps the returned event ids so that
 * mainHooks_release can remove them. The reference hooks keep a map of attachment display names,
 * so the drawing-scale tool can still be told the name of a detached attachment. Fence,
 * colour-table, undo and workspace changes mostly queue keyins rather than doing the work inside
 * the callback. The change-track hook records the last added and modified element positions of the
 * active model, overall and per feature kind.
 */
#include "app/main/mainHooks.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/conform/conformPeers.h"
#include "app/draft/draftPeers.h"
#include "app/featuretables/featureType.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainHooksPeers.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainSettingsFile.h"
#include "app/ground/mainState.h"
#include "app/ground/mainUtility.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/main/mainHooksUnload.h"
#include "app/report/reportPeers.h"
#include "app/tools/toolsDrawingScale.h"
#include "app/watermark/watermarkPeers.h"
#include "host/hostActive.h"
#include "host/hostApp.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostDialog.h"
#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostFence.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostRef.h"
#include "host/hostStatus.h"

namespace {

// All module state lives here; mainHooks_reset swaps in a default-constructed one after releasing
// the registrations.
struct HooksState {
    // Only ids from hostEvent registrations go here. The unload function, keyin preprocessor and
    // active-parameter callback are set through their own calls and are not tracked in this list.
    std::vector<int> eventIds;  // hostEvent registrations
    // Zero means no fence callback is registered, and release skips the removal then.
    int fenceId = 0;            // hostFence registration
    // Guards release, so releasing twice or before any register does nothing.
    bool registered = false;
    // Cleared whenever a change arrives for a different model than the one it holds.
    MAINHOOKS_LASTCHANGED lastChanged;
    // Display names ("file, model") of the attachments of models seen, by model and id.
    std::map<std::pair<const HostModelRef*, uint32_t>, std::string> attachmentNames;
    // Raised by the fence hook and lowered only by the setfencetoggle keyin. It remembers that a
    // fence existed between two keyin runs even if it was cleared before the keyin ran.
    bool fenceWasDefined = false;
};

// A function-local static, so the state exists on first use and survives register/release cycles.
HooksState& hooks() {
    static HooksState s;
    return s;
}

// Reference and model hooks check this to skip drawing-scale work while a batch report job runs.
bool batchReportRunning() { return mainHooksPeers_reportJob().running; }

// The name an attachment shows its model by: "file, model" as the drawing scale's border-sheet
// list names it.
std::string attachmentName(HostModelRef* parent, uint32_t attachmentId) {
    // Walks the parent's attachments until the id matches. A loaded model gives its own display
    // name. Otherwise the name is built from the file name of the path (or of info.file when the
    // path is empty), e.g. path "C:/x/site.dgn" with model "Default" gives "site.dgn, Default".
    for (const HostRefEntry& e : hostRef_enumerate(parent, 1)) {
        if (e.info.id != attachmentId) continue;
        if (e.model) return hostModel_displayName(e.model);
        return std::filesystem::path(e.path.empty() ? e.info.file : e.path).filename().string() + ", " +
               e.info.modelName;
    }
    // An id not found yields an empty name; refDetached passes an empty name on in the same way
    // when none was stored.
    return "";
}

}  // namespace

void mainHooks_rememberAttachments(HostModelRef* parent) {
    // A null parent (no active model) records nothing and keeps the old entries.
    if (!parent) return;
    auto& names = hooks().attachmentNames;
    // Erases only this parent's entries first, so attachments that have gone since the last call
    // do not linger; names stored for other parents stay.
    for (auto it = names.begin(); it != names.end();) it = it->first.first == parent ? names.erase(it) : std::next(it);
    // Then stores one fresh name per attachment id the host lists now.
    for (const HostRefInfo& info : hostRef_list(parent)) names[{parent, info.id}] = attachmentName(parent, info.id);
}

namespace {

// The feature kind of an element type for the last-changed records (-1 for none of them).
int kindOf(int elementType) {
    // The kinds are tried as cell, text, linear, and the first that allows the type wins, so a
    // type allowed by two kinds is recorded under the earlier one. Index 2 of the per-kind arrays
    // is never chosen.
    for (int kind : {MAINHOOKS_KIND_CELL, MAINHOOKS_KIND_TEXT, MAINHOOKS_KIND_LINEAR})
        if (feature_allowElmTypeByFeatureType(elementType, kind, true, false))
            return kind;
    // With -1 the change still updates lastAdded or lastModified, but no per-kind slot.
    return -1;
}

bool supportedType(int elementType) {
    // Types outside 1..127 are rejected before any feature-table check is made.
    if (elementType <= 0 || elementType >= 128) return false;
    // The type is supported when any kind from 0 to 10, except 4 and 5, allows it; the loop stops
    // at the first that does.
    for (int kind = 0; kind <= 10; ++kind)
        if (kind != 4 && kind != 5 && feature_allowElmTypeByFeatureType(elementType, kind, true, true)) return true;
    return false;
}

// The references hook: one host callback, three hooks.
void onReference(int kind, HostModelRef* parent, uint32_t attachmentId) {
    // Any other kind from the host is ignored.
    if (kind == HOST_REF_ATTACHED) mainHooks_refAttached(parent, attachmentId);
    else if (kind == HOST_REF_DETACHED) mainHooks_refDetached(parent, attachmentId);
    else if (kind == HOST_REF_MODIFIED) mainHooks_refModified(parent, attachmentId);
}

// The drawing scale and multi-scales as last seen, to tell whether an undo changed them.
struct ScaleSeen {
    // The scale is compared with a 0.01 tolerance in mainHooks_undoCommand; the multi-scale text
    // must match exactly.
    double scale = 0;
    std::string multi;
};
// A snapshot of the active drawing-scale settings, taken before and after the reread.
ScaleSeen scaleSeen() {
    const auto& ds = gSettings.tools.toolsDrawingScale;
    return {ds.ActiveScale, ds.MultiScales};
}

void rereadDrawingScale() { toolsDrawingScale_reread(); }

// Every keyin this module queues goes through here, with empty arguments.
void queue(uint64_t command) { hostKeyin_queueCommand(command, "", false); }

void blockAndQueueWatermarkUpdate() {
    // The block call comes before the queueing, and its result is not checked here, unlike in
    // mainHooks_colourTableChanged.
    mainHooksPeers_blockWatermarkUpdateAll();
    queue(CMD_KESTRALINE_WATERMARK_UPDATEALL);
}

// The steps of the hooks that belong to the areas, and the login's step that belongs here; wired
// afresh on every registration, so a reload does not run a step twice.
void wirePeers() {
    // Clearing first keeps a second registration from adding each area's steps a second time.
    mainHooksPeers_clear();
    conformPeers_register();
    draftPeers_register();
    reportPeers_register();
    watermarkPeers_register();
    mainHooksPeers_table().loggedIn = mainHooks_processOpenedBeforeLoad;
}

}  // namespace

// ---- Registration ----

void mainHooks_register() {
    // Releasing first makes a repeated register replace the old registrations instead of stacking
    // a second set.
    mainHooks_release();
    auto& s = hooks();
    auto& ids = s.eventIds;
    // In the order of the load sequence: unload, reload, new design file, fence changed, element
    // written, colour map, keyin pre-processing, input monitor, references, model change, level
    // change, workspace, design cache, undo, change track, compress, active parameters, lock,
    // save settings.  The host raises no reload, design-cache or save-settings event; those hooks
    // answer nothing to do.
    hostApp_setUnloadFunction(mainHooks_unload);
    // The peers are wired before any event is registered, so the first event already finds the
    // area steps.
    wirePeers();
    ids.push_back(hostEvent_onFile(mainHooks_newDesignFile));
    // Kept apart from eventIds because it is removed through hostFence, not hostEvent.
    s.fenceId = hostFence_onChanged(mainHooks_systemFenceChanged);
    ids.push_back(hostEvent_onElementWritten(mainHooks_elmDSPWritten));
    ids.push_back(hostEvent_onColourTableChanged(mainHooks_colourTableChanged));
    hostKeyin_setPreprocessCallback(mainHooks_preprocessKeyin);
    ids.push_back(hostEvent_addInputMonitor(mainHooks_monitorFunc, 3));
    ids.push_back(hostEvent_onReference(onReference));
    ids.push_back(hostEvent_onModelChanged(mainHooks_modelChanged));
    ids.push_back(hostEvent_onLevelChanged(mainHooks_levelChange));
    ids.push_back(hostEvent_onWorkspaceChanged(mainHooks_workspaceChanged));
    ids.push_back(hostEvent_onUndo(mainHooks_undoCommand));
    ids.push_back(hostEvent_onChangeRecorded(mainHooks_changeTrackChanged));
    ids.push_back(hostEvent_onCompress(mainHooks_compressDgnFile));
    // The lambda drops both parameter sets; the hook itself returns 0 and does nothing.
    hostActive_setChangedCallback([](const HostActiveParams&, const HostActiveParams&) { mainHooks_activeParamChanged(); });
    ids.push_back(hostEvent_onLockChanged(mainHooks_lockChanged));
    s.registered = true;
    // The fence hook is enabled only after every callback is in place.
    mainUtility_setFenceHookEnabled(true);
    // Seeds the flag from the current fence, so a fence present at load counts as seen when it is
    // cleared later.
    s.fenceWasDefined = hostFence_isDefined();
    // Names the active model's attachments now, so one detached before any attach event can still
    // be named.
    mainHooks_rememberAttachments(hostModel_getActive());
}

void mainHooks_release() {
    auto& s = hooks();
    if (!s.registered) return;
    for (int id : s.eventIds) hostEvent_remove(id);
    s.eventIds.clear();
    if (s.fenceId) hostFence_removeCallback(s.fenceId);
    s.fenceId = 0;
    // The preprocessor and active-parameter callbacks are cleared with nullptr; the unload
    // function set in register is left as it is.
    hostKeyin_setPreprocessCallback(nullptr);
    hostActive_setChangedCallback(nullptr);
    s.registered = false;
}

bool mainHooks_areRegistered() { return hooks().registered; }

void mainHooks_reset() {
    mainHooks_release();
    // Besides dropping registrations, this empties the attachment names and last-changed records
    // and lowers fenceWasDefined.
    hooks() = HooksState{};
}

// ---- Hooks that do little ----

int mainHooks_reload() { return 0; }
int mainHooks_dgnCacheFill() { return 0; }
int mainHooks_dgnCacheFilled() { return 0; }
int mainHooks_activeParamChanged() { return 0; }
int mainHooks_saveSettings() { return 0; }
bool mainHooks_preprocessKeyin(std::string&) { return true; }

bool mainHooks_monitorFunc(const HostInput& input) {
    // Only keyin input is forwarded to drafting; every input is passed on by returning true.
    if (input.kind == HOST_INPUT_KEYIN) mainHooksPeers_draftInput(input);
    return true;
}

void mainHooks_colourTableChanged(HostDgnFile*) {
    // An update is queued only with instant invalidation configured, watermarks active, no certify
    // run, and mainHooksPeers_blockWatermarkUpdateAll returning false.
    if (gSettings.cfg.bWatermarksInstantInvalidate && mainHooksPeers_watermarksActive() &&
        !mainHooksPeers_certifyRunning() && !mainHooksPeers_blockWatermarkUpdateAll())
        queue(CMD_KESTRALINE_WATERMARK_UPDATEALL);
    // The palette is rebuilt on every colour-table change, whether or not an update was queued.
    mainSettings_buildPalette(&gSettings);
}

// ---- Fence ----

void mainHooks_systemFenceChanged(bool defined) {
    // While mainUtility has the fence hook disabled, fence changes neither raise the flag nor
    // queue the keyin.
    if (!mainUtility_checkFenceHookEnabled()) return;
    // The keyin learns from the flag below whether a fence went away.
    hooks().fenceWasDefined = hooks().fenceWasDefined || defined;
    // One keyin is queued per change, so several quick changes queue several runs.
    queue(CMD_KESTRALINE_SETFENCETOGGLE);
}

void cmd_kestraline_setfencetoggle(const std::string&) {
    bool defined = hostFence_isDefined();
    // The warning and the cleared mark apply only when conform clips by fence.
    if (!defined && hooks().fenceWasDefined && gSettings.conform.iClipFence) {
        gSettings.conform.biClipFenceCleared = 1;
        errorMsg_logMessageExt("hooks.fenceCleared", "WARNING: the clipping fence has been cleared.", ErrorMsgBox::Warning,
                               ERRORMSG_ICON_WARNING, true);
    }
    // Reset to the current state, so the next warning needs a fence to appear and be cleared
    // again.
    hooks().fenceWasDefined = defined;
    mainHooksPeers_reinitialiseConform();
}

void mainHooks_toggleUseFence(HostDialogMessage* m) {
    // A message without an item is ignored and left not understood.
    if (!m || !m->item) return;
    switch (m->type) {
    case HostDialogMessageType::ItemFocusIn:
        hostMsg_status("If ON, then Conform will restrict the scan area of the design file according to the currently "
                      "defined fence. This option is only available in 2D design files.");
        m->understood = true;
        break;
    case HostDialogMessageType::ItemStateChanged:
        mainHooksPeers_reinitialiseConform();
        m->understood = true;
        break;
    default:
        break;
    }
}

void mainHooks_toolsFenceMode(HostDialogMessage* m) {
    if (!m || !m->item) return;
    switch (m->type) {
    case HostDialogMessageType::ItemFocusIn:
        hostMsg_status("Allows the user to choose the fence mode when restricting the scan area of the design file by "
                      "fence.");
        m->understood = true;
        break;
    case HostDialogMessageType::ItemSynchronize:
        // Synchronize writes the fence mode into the item as decimal text.
        m->item->value = std::to_string(gSettings.feature.iFenceMode);
        m->understood = true;
        break;
    case HostDialogMessageType::ItemStateChanged: {
        // atoi gives 0 for text that is not a number, and negatives are clamped, e.g. "-2" becomes
        // 0 and "3" stays 3; no upper bound is applied.
        int mode = std::atoi(m->item->value.c_str());
        if (mode < 0) mode = 0;
        gSettings.feature.iFenceMode = mode;
        mainHooksPeers_reinitialiseConform();
        m->understood = true;
        break;
    }
    default:
        break;
    }
}

// ---- References ----

void mainHooks_refAttached(HostModelRef* parent, uint32_t attachmentId) {
    // The name is computed and stored before the active-model check, so attachments of any model
    // are remembered.
    std::string name = attachmentName(parent, attachmentId);
    hooks().attachmentNames[{parent, attachmentId}] = name;
    mainHooksPeers_referenceInvalidation(HOST_REF_ATTACHED, parent);
    // The drawing-scale tool only follows attachments of the active model.
    if (parent != hostModel_getActive()) return;
    toolsDrawingScale_refreshDialog();
    toolsDrawingScale_refAttached(name);
}

void mainHooks_refDetached(HostModelRef* parent, uint32_t attachmentId) {
    auto& names = hooks().attachmentNames;
    auto it = names.find({parent, attachmentId});
    // The name is read before the entry is erased; an attachment never seen gives an empty name.
    std::string name = it != names.end() ? it->second : "";
    if (it != names.end()) names.erase(it);
    mainHooksPeers_referenceInvalidation(HOST_REF_DETACHED, parent);
    if (parent != hostModel_getActive()) return;
    toolsDrawingScale_refreshDialog();
    toolsDrawingScale_refDetached(name);
}

void mainHooks_refModified(HostModelRef* parent, uint32_t attachmentId) {
    std::string name = attachmentName(parent, attachmentId);
    hooks().attachmentNames[{parent, attachmentId}] = name;
    mainHooksPeers_referenceInvalidation(HOST_REF_MODIFIED, parent);
    if (parent != hostModel_getActive()) return;
    // During a batch report only the dialog refresh runs; otherwise the tool hears of the change
    // before the refresh, the reverse of attach and detach.
    if (!batchReportRunning()) toolsDrawingScale_refModified(name);
    toolsDrawingScale_refreshDialog();
}

// ---- Models, levels, workspace, undo, locks, compress ----

void mainHooks_modelChanged(int changeType, HostModelRef* /*model: the active one, read where needed*/) {
    if (changeType == HOST_MODEL_CHANGE_ACTIVE) {
        // While the block flag is set (a file closing), an active-model change skips both
        // processing and the level check.
        if (mainHooks_checkBlockUpdateWatermarksFromHooks()) return;
        // The empty name makes processDesignFile take the path from the active model.
        mainHooks_processDesignFile("", 1);
        mainHooks_checkLevelMapping();
    } else if (changeType == HOST_MODEL_CHANGE_PROPERTIES) {
        // A properties change queues the drawing-scale settings keyin, except during a batch
        // report.
        if (!batchReportRunning()) queue(CMD_KESTRALINE_SETTINGS_DRAWINGSCALE);
    }
}

// Nothing of this build shows by-level values between scans: the matcher reads the level table
// afresh for every element, so a changed table needs no step here.
void mainHooks_levelChange(int, HostDgnFile*, uint32_t) {}

void mainHooks_workspaceChanged(int what, const std::string&, const std::string&) {
    if (what != HOST_WORKSPACE_CHANGED) return;
    // Nothing happens unless a user is logged in or auto-login is configured.
    if (!gSettings.session.bLoggedIn && !gSettings.login.AutoLogin) return;
    // The settings file lives in a folder of the workspace: another workspace reads its own.
    std::string workspace, workset;
    mainSettingsFile_workspaceNames(&workspace, &workset);
    // Compared before the stored name is overwritten. Only a new workspace name rereads the
    // settings; a changed workset alone does not.
    bool otherFile = workspace != gSettings.session.cWorkspaceA;
    mainSettings_setText(gSettings.session.cWorkspaceA, workspace);
    mainSettings_setText(gSettings.session.cWorksetA, workset);
    if (otherFile) main_loadSettingsFile(nullptr);
    std::string lockDiscipline, lockStandard;
    hostCfg_getVariable("KESTRALINE_LOCK_DISCIPLINE_NAME", &lockDiscipline, true);
    hostCfg_getVariable("KESTRALINE_LOCK_STANDARD_NAME", &lockStandard, true);
    // Each lock name is cut to 255 characters before use.
    if (lockDiscipline.size() > 255) lockDiscipline.resize(255);
    if (lockStandard.size() > 255) lockStandard.resize(255);
    // Without either lock variable the database stays as it is.
    if (lockDiscipline.empty() && lockStandard.empty()) return;
    // The disconnect is queued before the login settings change, and the connect after, so the
    // reconnect runs with the locked standard and discipline.
    queue(CMD_KESTRALINE_DATABASE_DISCONNECT);
    if (!lockStandard.empty()) mainSettings_setText(gSettings.login.cStandardA, lockStandard);
    if (!lockDiscipline.empty()) {
        mainSettings_setText(gSettings.login.Discipline, lockDiscipline);
        gSettings.login.Type = MAINSETTINGS_LOGIN_DISCIPLINE;
    }
    // In graphics mode without auto-login the interactive connect keyin is queued; otherwise the
    // auto-login one.
    if (mainMode_isGraphics() && !gSettings.login.AutoLogin) queue(CMD_KESTRALINE_DATABASE_CONNECT);
    else queue(CMD_KESTRALINE_DATABASE_AUTOLOGIN);
}

void mainHooks_undoCommand(HostDgnFile*) {
    ScaleSeen before = scaleSeen();
    rereadDrawingScale();
    ScaleSeen after = scaleSeen();
    // Example: a scale going from 1.0 to 1.005 is not a change, while 1.0 to 1.02 restarts
    // conform, as does any edit of the multi-scale text.
    if (std::fabs(after.scale - before.scale) > 0.01 || after.multi != before.multi) mainHooksPeers_reinitialiseConform();
    // The watermark update and histogram close happen after every undo, whether or not the scale
    // changed.
    blockAndQueueWatermarkUpdate();
    mainHooksPeers_closeHistogram();
}

void mainHooks_lockChanged(int lock, bool) {
    // Other locks, and the on/off value, are ignored.
    if (lock == HOST_LOCK_ANNOTATIONSCALE) rereadDrawingScale();
}

// No part of this build acts on a compressed file.
void mainHooks_compressDgnFile(HostDgnFile*, int) {}

// ---- Last-changed elements ----

void mainHooks_changeTrackChanged(int changeType, HostModelRef* model, uint32_t filePos) {
    // Only add and modify records are kept.
    if (changeType != HOST_TRACK_ADD && changeType != HOST_TRACK_MODIFY) return;
    // A null model and any model other than the active one are ignored.
    if (!model || model != hostModel_getActive()) return;
    HostElmDescr d;
    std::string err;
    // An unreadable element, or one shorter than the header, is ignored.
    if (hostElmdscr_read(model, filePos, d, &err) != HOST_SUCCESS || d.bytes.size() < HOST_ELM_HEADER_BYTES) return;
    int type = hostElm_get16(d.bytes.data(), HOST_ELM_OFS_TYPE);
    if (!supportedType(type)) return;
    auto& r = hooks().lastChanged;
    // Changes in another model wipe every position recorded for the previous one.
    if (r.model != model) r = MAINHOOKS_LASTCHANGED{};
    r.model = model;
    int kind = kindOf(type);
    // Example: a text added at position 5000, with its type allowed by the text kind, sets
    // lastAdded and addedByKind[3] to 5000 and leaves the modified slots alone.
    if (changeType == HOST_TRACK_ADD) {
        r.lastAdded = filePos;
        if (kind >= 0) r.addedByKind[kind] = filePos;
    } else {
        r.lastModified = filePos;
        if (kind >= 0) r.modifiedByKind[kind] = filePos;
    }
}

const MAINHOOKS_LASTCHANGED& mainHooks_lastChanged() { return hooks().lastChanged; }
void mainHooks_clearLastChanged() { hooks().lastChanged = MAINHOOKS_LASTCHANGED{}; }

// Stored as 1 or 0 in gMainState, where other modules can read it too.
void mainHooks_setBlockUpdateWatermarksFromHooks(bool block) { gMainState.blockWatermarkUpdatesFromHooks = block ? 1 : 0; }
bool mainHooks_checkBlockUpdateWatermarksFromHooks() { return gMainState.blockWatermarkUpdatesFromHooks != 0; }

int mainHooks_publishHooks() {
    // The dialog hooks of every area; each area adds its entries here.
    static const std::vector<HostDialogHookEntry> hooks = {
        {MAINHOOKS_HOOKID_TOGGLEUSEFENCE, mainHooks_toggleUseFence},
        {MAINHOOKS_HOOKID_TOOLSFENCEMODE, mainHooks_toolsFenceMode},
    };
    // The static table is built once; an empty one would return success without calling the host.
    return hooks.empty() ? HOST_SUCCESS : hostDialog_hookPublish(hooks);
}
