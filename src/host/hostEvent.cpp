/*
 * Keeps every event registration in one lazily built registry and calls the registered callbacks
 * when the host's modules report an event. All registrations, input monitors included, take their
 * ids from one shared counter, so hostEvent_remove can look for an id in every list. Each firing
 * walks a copy of its list, so a callback may register or remove callbacks while it runs. The
 * workspace check keeps the names seen at the last call and fires only when a later call finds
 * them changed.
 */
#include "host/hostEvent.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "host/hostCfg.h"
#include "host/hostStatus.h"

namespace {

// Pairs of registration id and callback, in registration order.
template <typename Fn>
struct List {
    std::vector<std::pair<int, Fn>> regs;
};

// nextId is shared by every list and by the monitors, so an id names one registration anywhere in
// the registry.
struct Registry {
    int nextId = 1;
    List<HostElmWrittenFn> written;
    List<HostFileFn> file;
    List<HostRefFn> reference;
    List<HostModelFn> model;
    List<HostLevelFn> level;
    List<HostFileOnlyFn> colour;
    List<HostFileOnlyFn> undo;
    List<HostTrackFn> track;
    List<HostCompressFn> compress;
    List<HostWorkspaceFn> workspace;
    List<HostLockFn> lock;
    // (priority, id, monitor), kept sorted: highest priority first, then by id.
    std::vector<std::tuple<int, int, HostInputMonitorFn>> monitors;
    bool workspaceSeen = false;
    std::string lastWorkspace, lastWorkset;
};

// A function-local static, built on first use.
Registry& registry() {
    static Registry r;
    return r;
}

template <typename Fn>
int add(List<Fn>& list, Fn fn) {
    // Ids start at 1 and rise by one for each registration; hostEvent_removeAll keeps the counter,
    // so an old id can never match a later registration.
    int id = registry().nextId++;
    list.regs.emplace_back(id, std::move(fn));
    return id;
}

template <typename Fn>
void drop(List<Fn>& list, int id) {
    auto& v = list.regs;
    v.erase(std::remove_if(v.begin(), v.end(), [id](const auto& r) { return r.first == id; }), v.end());
}

// Callbacks may register or remove callbacks, so each call works on a copy of the list.
template <typename Fn, typename... Args>
void fire(const List<Fn>& list, Args&&... args) {
    // A callback removed during a firing still runs in that firing, and one added during it waits
    // for the next; an empty function is skipped.
    auto regs = list.regs;
    for (auto& reg : regs)
        if (reg.second) reg.second(args...);
}

}  // namespace

int hostEvent_onElementWritten(HostElmWrittenFn fn) { return add(registry().written, std::move(fn)); }
int hostEvent_onFile(HostFileFn fn) { return add(registry().file, std::move(fn)); }
int hostEvent_onReference(HostRefFn fn) { return add(registry().reference, std::move(fn)); }
int hostEvent_onModelChanged(HostModelFn fn) { return add(registry().model, std::move(fn)); }
int hostEvent_onLevelChanged(HostLevelFn fn) { return add(registry().level, std::move(fn)); }
int hostEvent_onColourTableChanged(HostFileOnlyFn fn) { return add(registry().colour, std::move(fn)); }
int hostEvent_onUndo(HostFileOnlyFn fn) { return add(registry().undo, std::move(fn)); }
int hostEvent_onChangeRecorded(HostTrackFn fn) { return add(registry().track, std::move(fn)); }
int hostEvent_onCompress(HostCompressFn fn) { return add(registry().compress, std::move(fn)); }
int hostEvent_onWorkspaceChanged(HostWorkspaceFn fn) { return add(registry().workspace, std::move(fn)); }
int hostEvent_onLockChanged(HostLockFn fn) { return add(registry().lock, std::move(fn)); }

// Inserts before the first monitor with a strictly lower priority. With priorities [5, 0, 0], a
// new 0 goes last and a new 3 goes between 5 and the first 0, which gives highest first and
// registration order among equals.
int hostEvent_addInputMonitor(HostInputMonitorFn fn, int priority) {
    auto& r = registry();
    int id = r.nextId++;
    auto& m = r.monitors;
    auto at = std::find_if(m.begin(), m.end(), [priority](const auto& e) { return std::get<0>(e) < priority; });
    m.insert(at, std::make_tuple(priority, id, std::move(fn)));
    return id;
}

// Each id is unique, so every list is searched; an unknown id changes nothing.
void hostEvent_remove(int id) {
    auto& r = registry();
    drop(r.written, id);
    drop(r.file, id);
    drop(r.reference, id);
    drop(r.model, id);
    drop(r.level, id);
    drop(r.colour, id);
    drop(r.undo, id);
    drop(r.track, id);
    drop(r.compress, id);
    drop(r.workspace, id);
    drop(r.lock, id);
    auto& m = r.monitors;
    m.erase(std::remove_if(m.begin(), m.end(), [id](const auto& e) { return std::get<1>(e) == id; }), m.end());
}

// Also forgets the workspace names seen, so the next hostEvent_checkWorkspace only records them
// and fires nothing.
void hostEvent_removeAll() {
    int next = registry().nextId;
    registry() = Registry{};
    registry().nextId = next;
}

void hostEvent_elementWritten(int changeType, HostModelRef* model, uint32_t filePos, const HostElmDescr* newDescr,
                              const HostElmDescr* oldDescr) {
    fire(registry().written, changeType, model, filePos, newDescr, oldDescr);
}
void hostEvent_file(const std::string& path, int state) { fire(registry().file, path, state); }
void hostEvent_reference(int kind, HostModelRef* parent, uint32_t attachmentId) {
    fire(registry().reference, kind, parent, attachmentId);
}
void hostEvent_modelChanged(int changeType, HostModelRef* model) { fire(registry().model, changeType, model); }
void hostEvent_levelChanged(int changeType, HostDgnFile* file, uint32_t levelId) {
    fire(registry().level, changeType, file, levelId);
}
void hostEvent_colourTableChanged(HostDgnFile* file) { fire(registry().colour, file); }
void hostEvent_undo(HostDgnFile* file) { fire(registry().undo, file); }
void hostEvent_changeRecorded(int changeType, HostModelRef* model, uint32_t filePos) {
    fire(registry().track, changeType, model, filePos);
}
void hostEvent_compress(HostDgnFile* file, int phase) { fire(registry().compress, file, phase); }
void hostEvent_workspaceChanged(int what, const std::string& workspace, const std::string& workset) {
    fire(registry().workspace, what, workspace, workset);
}
void hostEvent_lockChanged(int lock, bool on) { fire(registry().lock, lock, on); }

// The first monitor that returns false stops the walk; an empty monitor is passed over as if it
// let the input through.
bool hostEvent_input(const HostInput& input) {
    // A copy, as a monitor may add or remove monitors.
    auto monitors = registry().monitors;
    for (auto& m : monitors)
        if (std::get<2>(m) && !std::get<2>(m)(input)) return false;
    return true;
}

void hostEvent_checkWorkspace() {
    // A variable that cannot be read counts as empty, so being undefined is compared like any
    // other name.
    auto value = [](const char* name) {
        std::string v;
        if (hostCfg_getVariable(name, &v, true) != HOST_SUCCESS) v.clear();
        return v;
    };
    std::string ws = value("_USTN_WORKSPACENAME"), wset = value("_USTN_WORKSETNAME");
    auto& r = registry();
    // The first call has nothing to compare with and only records. If the names are "A"/"X" and a
    // keyin sets the workset to "Y", the next call fires with "A", "Y".
    bool changed = r.workspaceSeen && (ws != r.lastWorkspace || wset != r.lastWorkset);
    r.workspaceSeen = true;
    r.lastWorkspace = ws;
    r.lastWorkset = wset;
    // The recorded names are updated before firing, so a callback that calls this again sees no
    // change.
    if (changed) hostEvent_workspaceChanged(HOST_WORKSPACE_CHANGED, ws, wset);
}
