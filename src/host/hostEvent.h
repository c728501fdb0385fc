// Design-file events: the callbacks that the application registers and the host calls when a
// design file is opened or about to close, an element is written, a reference is attached,
// detached or changed, the active model, the level table or the colour table changes, an undo
// has finished, an element change was recorded, the file is compressed, the workspace or
// configuration changes, or a lock is toggled; and the input monitors, which see every keyin and
// data point before the command it is meant for.  This module owns the registrations.
// Callbacks run on the session's one thread, after the write they report has been committed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct HostDgnFile;
struct HostModelRef;
struct HostElmDescr;

// Change types of the element-written callbacks.
constexpr int HOST_CHANGE_APPENDED = 1;
constexpr int HOST_CHANGE_DELETED = 2;
constexpr int HOST_CHANGE_REPLACED = 3;
// Change types of the change-recorded callbacks.
constexpr int HOST_TRACK_DELETE = 2;
constexpr int HOST_TRACK_MODIFY = 3;
constexpr int HOST_TRACK_ADD = 4;
// File states of the file callbacks.
constexpr int HOST_FILE_CLOSING = 0;
constexpr int HOST_FILE_OPENED = 1;
// Reference change kinds.
constexpr int HOST_REF_ATTACHED = 1;
constexpr int HOST_REF_DETACHED = 2;
constexpr int HOST_REF_MODIFIED = 3;
// Phases of the compress callbacks.
constexpr int HOST_COMPRESS_BEFORE = 1;
constexpr int HOST_COMPRESS_AFTER = 2;
// Level-table changes; the element-written callbacks also see them as an element of this type.
constexpr int HOST_LEVEL_CHANGE_TABLE = 1;
constexpr int HOST_ELM_LEVELTABLE = 96;

// Locks given to the lock-changed callbacks.
constexpr int HOST_LOCK_ANNOTATIONSCALE = 20;
// What changed for the workspace-changed callbacks: the workspace or workset name.
constexpr int HOST_WORKSPACE_CHANGED = 1;
// Kinds of input the monitors see.
constexpr int HOST_INPUT_DATAPOINT = 1;
constexpr int HOST_INPUT_RESET = 2;
constexpr int HOST_INPUT_KEYIN = 515;

// One input as the monitors see it.  For a keyin, text is the keyin after the pre-processing
// hook; for a data point, point is in master units of the active model and view is 0-7.
struct HostInput {
    int kind = 0;
    std::string text;
    double point[3] = {0, 0, 0};
    int view = 0;
};

// newDescr is null for a deletion's new element; oldDescr is null for an append.
using HostElmWrittenFn = std::function<void(int changeType, HostModelRef* model, uint32_t filePos,
                                            const HostElmDescr* newDescr, const HostElmDescr* oldDescr)>;
using HostFileFn = std::function<void(const std::string& path, int state)>;
using HostRefFn = std::function<void(int kind, HostModelRef* parent, uint32_t attachmentId)>;
using HostModelFn = std::function<void(int changeType, HostModelRef* model)>;
using HostLevelFn = std::function<void(int changeType, HostDgnFile* file, uint32_t levelId)>;
using HostFileOnlyFn = std::function<void(HostDgnFile* file)>;
using HostTrackFn = std::function<void(int changeType, HostModelRef* model, uint32_t filePos)>;
using HostCompressFn = std::function<void(HostDgnFile* file, int phase)>;
// workspace and workset are the names after the change (empty when not defined).
using HostWorkspaceFn = std::function<void(int what, const std::string& workspace, const std::string& workset)>;
using HostLockFn = std::function<void(int lock, bool on)>;
// A monitor returns false to swallow the input: neither the later monitors nor the command see it.
using HostInputMonitorFn = std::function<bool(const HostInput& input)>;

// Each registration returns an id for hostEvent_remove.
int hostEvent_onElementWritten(HostElmWrittenFn fn);
int hostEvent_onFile(HostFileFn fn);
int hostEvent_onReference(HostRefFn fn);
int hostEvent_onModelChanged(HostModelFn fn);
int hostEvent_onLevelChanged(HostLevelFn fn);
int hostEvent_onColourTableChanged(HostFileOnlyFn fn);
int hostEvent_onUndo(HostFileOnlyFn fn);
int hostEvent_onChangeRecorded(HostTrackFn fn);
int hostEvent_onCompress(HostCompressFn fn);
int hostEvent_onWorkspaceChanged(HostWorkspaceFn fn);
int hostEvent_onLockChanged(HostLockFn fn);
// Monitors run by priority, the highest first, and in registration order among equals.
int hostEvent_addInputMonitor(HostInputMonitorFn fn, int priority = 0);
void hostEvent_remove(int id);
void hostEvent_removeAll();

// Called by the host's own modules.
void hostEvent_elementWritten(int changeType, HostModelRef* model, uint32_t filePos, const HostElmDescr* newDescr,
                              const HostElmDescr* oldDescr);
void hostEvent_file(const std::string& path, int state);
void hostEvent_reference(int kind, HostModelRef* parent, uint32_t attachmentId);
void hostEvent_modelChanged(int changeType, HostModelRef* model);
void hostEvent_levelChanged(int changeType, HostDgnFile* file, uint32_t levelId);
void hostEvent_colourTableChanged(HostDgnFile* file);
void hostEvent_undo(HostDgnFile* file);
void hostEvent_changeRecorded(int changeType, HostModelRef* model, uint32_t filePos);
void hostEvent_compress(HostDgnFile* file, int phase);
void hostEvent_workspaceChanged(int what, const std::string& workspace, const std::string& workset);
void hostEvent_lockChanged(int lock, bool on);
// Passes an input through the monitors; false when one of them swallowed it.
bool hostEvent_input(const HostInput& input);
// Compares the workspace and workset names (_USTN_WORKSPACENAME, _USTN_WORKSETNAME) with those
// seen at the last call and calls the workspace-changed callbacks when either differs.  The
// keyin dispatcher calls it after every keyin, so a keyin that redefines them is noticed.
void hostEvent_checkWorkspace();
