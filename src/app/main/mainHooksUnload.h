// The unload sequence: what the application does when the host unloads it (its unload
// callback) or when it ends itself.  It logs the reason in the shutdown log, closes its windows,
// frees what it holds, saves the settings file and asks the host to unload it.
//
// The parts of the application that hold something from load to unload give it back through
// this sequence: each adds its release function once (mainHooksUnload_addRelease) for one of two
// moments.  Session resources (lists, images, transient elements, icons) are freed before the
// settings file is saved, while the windows are already closed; the table lists (the names of
// the active tables, a report job's tables, drafting decorations) after the feature-table
// database has been disconnected and the configuration forgotten.
//
// This module owns the list of release functions (process-wide; they stay registered from one
// load to the next, so a part adds its own once).
#pragma once

enum class MainUnloadRelease {
    SessionResources,  // freed before the settings are saved
    TableLists,        // freed after the database is disconnected
};

using MainUnloadReleaseFunc = void (*)();

// Adds a release function for one moment of the unload; adding the same function for the same
// moment again changes nothing.  They run in the order they were added.
void mainHooksUnload_addRelease(MainUnloadRelease when, MainUnloadReleaseFunc release);
// Forgets every release function (tests).
void mainHooksUnload_clearReleases();

// The host's unload callback; reason is the host's unload reason.
int mainHooks_unload(int reason);
