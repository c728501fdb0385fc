// Loading and unloading applications.  The host knows the applications built into it by task
// name (each defines itself once with hostApp_define), loads one by calling its entry function
// with the application argument vector, keeps the unload callback that the application sets
// while it runs, and unloads it when the session ends or when the application (or anyone)
// schedules its unload; a scheduled unload happens only after the current keyin, hook or load
// has returned (the session calls hostApp_processScheduledUnloads at those points).
//
// An application may also end the host process with a status of its own (hostApp_exitProcess);
// that unwinds to the session, which ends with that status.
#pragma once

#include <string>
#include <vector>

// Entry function: argument count and vector, as a C program's main; its return value is noted.
using HostAppEntry = int (*)(int argc, char** argv);
// Unload callback: called with the reason before the application leaves; returns nothing useful.
using HostAppUnloadFunc = int (*)(int reason);

// Why an application is unloaded; the numbers are what the unload callback receives (the
// host's termination codes: negative ones come from the host itself).
enum HostUnloadReason {
    HOST_UNLOAD_SESSIONEND = -2,  // the host session is shutting down
    HOST_UNLOAD_KEYIN = 1,        // unloaded by a command (a keyin or another application)
    HOST_UNLOAD_EXIT = 2,         // the process is ending with a status set by an application
    HOST_UNLOAD_SCHEDULED = 3,    // the application terminated itself
};
const char* hostApp_unloadReasonName(int reason);

struct HostAppDefinition {
    std::string taskName;  // the name the host knows it by ("KESTRALINE"); matched ignoring case
    std::string path;      // the application's own file path (first entry of its argument vector)
    HostAppEntry entry = nullptr;
};

// Makes an application available to load.  Defining a task name again replaces the definition.
int hostApp_define(const HostAppDefinition& def);
bool hostApp_isDefined(const std::string& taskName);

// The loading context: second entry of the argument vector.  "KESTRALINE" style contexts are the
// task name in graphics sessions; non-graphical sessions pass HOST_CONTEXT_INITAPPS.
constexpr const char* HOST_CONTEXT_INITAPPS = "MS_INITAPPS";

// Loads an application: its argument vector is {path, context, extraArgs...}.  Fails with
// HOST_ERROR (and *error says why) when the task is unknown or already loaded.  *entryResult
// receives the entry function's return value.
int hostApp_load(const std::string& taskName, const std::string& context,
                 const std::vector<std::string>& extraArgs, int* entryResult, std::string* error);

// The version an application hands to the host at load; all zero until it does.
struct HostAppVersion {
    int major = 0, minor = 0, sub = 0, build = 0;
};
int hostApp_setVersion(const std::string& taskName, int major, int minor, int sub, int build);
HostAppVersion hostApp_version(const std::string& taskName);

// Called by the running application (its entry or a handler) to set its unload callback.
int hostApp_setUnloadFunction(HostAppUnloadFunc fn);
// Unloads after the current call returns; an empty task name means the calling application.
int hostApp_scheduleUnload(const std::string& taskName = "");
// Runs the unloads scheduled so far; returns how many applications were unloaded.
int hostApp_processScheduledUnloads();
// Unloads now: calls the unload callback with the reason and forgets the task.
int hostApp_unload(const std::string& taskName, int reason);
// Unloads every loaded application (end of session).
void hostApp_unloadAll(int reason);

bool hostApp_isLoaded(const std::string& taskName);
std::vector<std::string> hostApp_loadedTasks();
// The application on whose behalf the host is currently calling ("" outside any call).
std::string hostApp_currentTask();
// Sets the current task for the duration of a call into an application (keyin dispatch uses it);
// returns the previous one so the caller can restore it.
std::string hostApp_enterTask(const std::string& taskName);

// The session's main application: the one whose keyin tables and handlers are registered under
// the empty task name.
void hostApp_setMainTask(const std::string& taskName);
std::string hostApp_mainTask();

// Ends the host process with this status: unwinds to the session (never returns).
[[noreturn]] void hostApp_exitProcess(int status);
struct HostProcessExit {
    int status;
};

// Forgets loaded applications without calling them (tests; a new session).  Definitions stay.
void hostApp_reset();
