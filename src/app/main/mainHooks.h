// The application's hooks on host events: a design file opened or about to close, an element
// written, a reference attached, detached or changed, the active model, level table, colour
// table or workspace changed, an undo finished, a change recorded, a file compressed, a lock
// toggled, and the input monitor.  Each hook keeps the application's state in step with the
// host; heavy or interactive work is queued as a keyin rather than done inside the hook.  Steps
// that belong to conform, reports, watermarks and drafting go through mainHooksPeers.
//
// This module owns the registrations (made by the load sequence, released by the unload), the
// last-changed-element records, the attachment names seen for the active model (so a detached
// attachment can still be named), and the drawing scale seen before an undo.  The block flag and
// the fence-hook flag live in gMainState (mainState).  Everything runs on the host's one thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct HostModelRef;
struct HostDgnFile;
struct HostElmDescr;
struct HostInput;
struct HostDialogMessage;

// ---- The block flag ----

// While set, design-file open and model-change processing do not run: set at the end of the
// load and whenever a design file is about to close.
void mainHooks_setBlockUpdateWatermarksFromHooks(bool block);
bool mainHooks_checkBlockUpdateWatermarksFromHooks();

// ---- Registration ----

// Registers every hook with the host, in the order of the load sequence, then enables the fence
// hook.  Registering again first releases the earlier registrations.
void mainHooks_register();
// Releases every registration (the unload sequence).
void mainHooks_release();
// Whether the hooks are registered.
bool mainHooks_areRegistered();

// ---- The hooks (with the host's arguments) ----

int mainHooks_reload();
void mainHooks_newDesignFile(const std::string& fileName, int state);
void mainHooks_systemFenceChanged(bool defined);
void mainHooks_elmDSPWritten(int changeType, HostModelRef* model, uint32_t filePos, const HostElmDescr* newDescr,
                             const HostElmDescr* oldDescr);
void mainHooks_colourTableChanged(HostDgnFile* file);
// Keyins pass unchanged.
bool mainHooks_preprocessKeyin(std::string& keyin);
bool mainHooks_monitorFunc(const HostInput& input);
void mainHooks_refAttached(HostModelRef* parent, uint32_t attachmentId);
void mainHooks_refDetached(HostModelRef* parent, uint32_t attachmentId);
void mainHooks_refModified(HostModelRef* parent, uint32_t attachmentId);
void mainHooks_modelChanged(int changeType, HostModelRef* model);
void mainHooks_levelChange(int changeType, HostDgnFile* file, uint32_t levelId);
void mainHooks_workspaceChanged(int what, const std::string& workspace, const std::string& workset);
int mainHooks_dgnCacheFill();
int mainHooks_dgnCacheFilled();
void mainHooks_undoCommand(HostDgnFile* file);
void mainHooks_changeTrackChanged(int changeType, HostModelRef* model, uint32_t filePos);
void mainHooks_compressDgnFile(HostDgnFile* file, int phase);
int mainHooks_activeParamChanged();
int mainHooks_saveSettings();
void mainHooks_lockChanged(int lock, bool on);

// Item hooks of the use-fence toggle and the fence-mode option button of the dialogs, published
// with the dialog-hook table under these ids.
constexpr int MAINHOOKS_HOOKID_TOGGLEUSEFENCE = 41291;
constexpr int MAINHOOKS_HOOKID_TOOLSFENCEMODE = 41292;
void mainHooks_toggleUseFence(HostDialogMessage* message);
void mainHooks_toolsFenceMode(HostDialogMessage* message);

// ---- Design files ----

// The work done when a design file has been opened (state 1; fileName may be empty when only the
// active model changed) or is about to close (state 0).  Returns 0.
int mainHooks_processDesignFile(const std::string& fileName, int state);
// Checks the levels that the loaded feature tables match on against the level table of the
// active model's file: the names the file does not define are logged and shown in the message
// centre (features on them can never match an element of this file).  Returns their number.
int mainHooks_checkLevelMapping();
// A design file the host opened before the application loaded raised no file-open event the
// application could see.  The load notes it; the first login afterwards processes it as opened
// (its branded tables then load for the logged-in user).  A file opened meanwhile drops the note.
void mainHooks_noteOpenedBeforeLoad();
// Processes the noted file as opened, once; false when none is noted.
bool mainHooks_processOpenedBeforeLoad();
// Notes the names of a model's attachments, so that one detached later can still be named.
void mainHooks_rememberAttachments(HostModelRef* parent);
// The configuration-library check of a file opened in graphics mode (outside batch reports):
// offers to add the application's user-interface library to MS_GUIDGNLIBLIST.  Returns 1 when
// it asked, else 0.
int mainHooks_checkConfigurationLibrary();

// ---- Last-changed elements (for drafting) ----

// Feature kinds of the per-kind records: cells, linear elements, texts.
constexpr int MAINHOOKS_KIND_CELL = 0;
constexpr int MAINHOOKS_KIND_LINEAR = 1;
constexpr int MAINHOOKS_KIND_TEXT = 3;
struct MAINHOOKS_LASTCHANGED {
    uint32_t lastAdded = 0, lastModified = 0;  // file positions; 0 when none
    uint32_t addedByKind[4] = {0, 0, 0, 0};    // indexed by the kinds above (index 2 unused)
    uint32_t modifiedByKind[4] = {0, 0, 0, 0};
    HostModelRef* model = nullptr;             // the model the positions belong to
};
const MAINHOOKS_LASTCHANGED& mainHooks_lastChanged();
void mainHooks_clearLastChanged();

// ---- Keyins ----

// SETFENCETOGGLE: enables or disables the fence items of the dialogs (a fence is usable only in
// a 2D model), warns when a fence in use was cleared, and starts conform again.
void cmd_kestraline_setfencetoggle(const std::string& unparsed);

// Back to the state before a load (tests).
void mainHooks_reset();

// Publishes the dialog-hook table: the hooks of every area.
int mainHooks_publishHooks();
