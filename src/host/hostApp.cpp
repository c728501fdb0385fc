/*
 * Keeps the process-wide registry of the applications the host can load and of those that are
 * loaded, all in one lazily built AppState. Lookups fold task names to upper case, while LoadedApp
 * keeps the spelling from the definition. Loading runs an application's entry with the current
 * task switched to it. Unloading takes the task off the loaded list, then runs its unload callback
 * with that task current again. A scheduled unload is only a flag until
 * hostApp_processScheduledUnloads acts on it.
 */
#include "host/hostApp.h"

#include <algorithm>
#include <map>

#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

struct LoadedApp {
    std::string taskName;  // as defined
    HostAppUnloadFunc unload = nullptr;
    // Set by hostApp_scheduleUnload and acted on only by hostApp_processScheduledUnloads.
    bool unloadScheduled = false;
    HostAppVersion version;
};

struct AppState {
    std::map<std::string, HostAppDefinition> defined;  // by upper-case task name
    std::vector<LoadedApp> loaded;                      // in load order
    std::string current;                                // upper-case task name or ""
    std::string mainTask;
};

// Function-local static, so the state is built on first use and shared by every function here.
AppState& state() {
    static AppState s;
    return s;
}

// Linear search comparing upper-cased names, so "kestraline" finds a task defined as "Kestraline".
LoadedApp* findLoaded(const std::string& taskName) {
    std::string key = hostText_uppered(taskName);
    for (auto& a : state().loaded)
        if (hostText_uppered(a.taskName) == key) return &a;
    return nullptr;
}

}  // namespace

const char* hostApp_unloadReasonName(int reason) {
    switch (reason) {
        case HOST_UNLOAD_SESSIONEND: return "Host session ending";
        case HOST_UNLOAD_SCHEDULED: return "Application requested unload";
        case HOST_UNLOAD_KEYIN: return "Unloaded by keyin";
        case HOST_UNLOAD_EXIT: return "Host process exiting";
    }
    return "Unknown reason";
}

int hostApp_define(const HostAppDefinition& def) {
    if (def.taskName.empty() || !def.entry) return HOST_ERROR;
    state().defined[hostText_uppered(def.taskName)] = def;
    return HOST_SUCCESS;
}

bool hostApp_isDefined(const std::string& taskName) { return state().defined.count(hostText_uppered(taskName)) != 0; }

int hostApp_load(const std::string& taskName, const std::string& context,
                 const std::vector<std::string>& extraArgs, int* entryResult, std::string* error) {
    auto& s = state();
    auto it = s.defined.find(hostText_uppered(taskName));
    if (it == s.defined.end()) {
        if (error) *error = "Application \"" + taskName + "\" is not available in this host";
        return HOST_ERROR;
    }
    if (findLoaded(taskName)) {
        if (error) *error = "Application \"" + taskName + "\" is already loaded";
        return HOST_ERROR;
    }
    const HostAppDefinition def = it->second;
    // The task counts as loaded before its entry runs, so calls the entry makes for itself, such
    // as hostApp_setVersion or hostApp_setUnloadFunction, find it.
    s.loaded.push_back(LoadedApp{def.taskName, nullptr, false, {}});

    std::vector<std::string> args{def.path, context};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    // argv points into the strings of args, which must outlive the entry call, and ends with a
    // null pointer as a C main expects. Example: path "/a/b", context "MS_INITAPPS" and no extras
    // give argc 2.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The previous current task is restored on both normal return and exception, so a load made
    // from inside another application's call leaves that caller current again.
    std::string previous = hostApp_enterTask(def.taskName);
    int result = 0;
    try {
        result = def.entry(static_cast<int>(args.size()), argv.data());
    } catch (...) {
        hostApp_enterTask(previous);
        throw;
    }
    hostApp_enterTask(previous);
    if (entryResult) *entryResult = result;
    return HOST_SUCCESS;
}

int hostApp_setVersion(const std::string& taskName, int major, int minor, int sub, int build) {
    LoadedApp* a = findLoaded(taskName);
    if (!a) return HOST_ERROR;
    a->version = HostAppVersion{major, minor, sub, build};
    return HOST_SUCCESS;
}

HostAppVersion hostApp_version(const std::string& taskName) {
    LoadedApp* a = findLoaded(taskName);
    return a ? a->version : HostAppVersion{};
}

int hostApp_setUnloadFunction(HostAppUnloadFunc fn) {
    // Only the task the host is currently calling into can set an unload callback; outside any
    // call current is "" and this fails.
    LoadedApp* a = findLoaded(state().current);
    if (!a) return HOST_ERROR;
    a->unload = fn;
    return HOST_SUCCESS;
}

int hostApp_scheduleUnload(const std::string& taskName) {
    LoadedApp* a = findLoaded(taskName.empty() ? state().current : taskName);
    if (!a) return HOST_ERROR;
    a->unloadScheduled = true;
    return HOST_SUCCESS;
}

int hostApp_processScheduledUnloads() {
    int count = 0;
    for (;;) {
        // Re-fetched and searched from the start on each pass, since each unload erases from the
        // vector and a callback may schedule further unloads.
        auto& loaded = state().loaded;
        auto it = std::find_if(loaded.begin(), loaded.end(), [](const LoadedApp& a) { return a.unloadScheduled; });
        if (it == loaded.end()) break;
        hostApp_unload(it->taskName, HOST_UNLOAD_SCHEDULED);
        ++count;
    }
    return count;
}

int hostApp_unload(const std::string& taskName, int reason) {
    LoadedApp* a = findLoaded(taskName);
    if (!a) return HOST_ERROR;
    // The task leaves the loaded list before its callback runs, so a callback that schedules its
    // own unload again (as unload sequences do) cannot unload it twice.
    LoadedApp app = *a;
    auto& loaded = state().loaded;
    // Erases by address, the exact element findLoaded returned; a is not used after this.
    loaded.erase(std::find_if(loaded.begin(), loaded.end(), [&](const LoadedApp& x) { return &x == a; }));
    if (app.unload) {
        std::string previous = hostApp_enterTask(app.taskName);
        try {
            app.unload(reason);
        } catch (...) {
            hostApp_enterTask(previous);
            throw;
        }
        hostApp_enterTask(previous);
    }
    return HOST_SUCCESS;
}

// Unloads from the back, so applications leave in reverse load order; the list is re-read on every
// pass, so changes a callback makes to it are seen.
void hostApp_unloadAll(int reason) {
    while (!state().loaded.empty()) hostApp_unload(state().loaded.back().taskName, reason);
}

bool hostApp_isLoaded(const std::string& taskName) { return findLoaded(taskName) != nullptr; }

std::vector<std::string> hostApp_loadedTasks() {
    std::vector<std::string> out;
    for (auto& a : state().loaded) out.push_back(a.taskName);
    return out;
}

std::string hostApp_currentTask() {
    // Answered from the definitions: during its unload callback a task is no longer loaded but
    // is still the one being called.
    auto it = state().defined.find(state().current);
    return it == state().defined.end() ? "" : it->second.taskName;
}

std::string hostApp_enterTask(const std::string& taskName) {
    std::string previous = state().current;
    // Stored upper-cased to match the keys of defined; the returned previous value is already in
    // that form.
    state().current = hostText_uppered(taskName);
    return previous;
}

void hostApp_setMainTask(const std::string& taskName) { state().mainTask = taskName; }
std::string hostApp_mainTask() { return state().mainTask; }

// Exits by exception, so the stack unwinds to whatever catches HostProcessExit.
void hostApp_exitProcess(int status) { throw HostProcessExit{status}; }

void hostApp_reset() {
    // Clears only the loaded list and the current task; definitions and mainTask are kept.
    state().loaded.clear();
    state().current.clear();
}
