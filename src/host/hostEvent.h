// Design-file events: the callbacks that the application registers and the host calls when a
// design file is opened or about to close, an element is written, a reference is attached,
// detached or changed, the active model, the level table or the colour table changes, an undo
// has finished, an element change was recorded, or the file is compressed.  This module owns the registrations.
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
