// The host's command queue: work that must run after the current keyin, hook or load has
// returned.  Entries are command numbers with their argument text, keyin texts parsed when they
// run, and requests to unload an application.  They run one at a time, in queue order, on the
// session's one thread.  This module owns the queue.
//
// Order.  Queueing at the back appends; queueing at the front puts the entry before everything
// waiting, so it runs next (two entries queued at the front one after the other run in the
// reverse order of queueing: the later one is in front).  Entries queued by a command while the
// queue runs join the same queue and follow these rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Queues a command number with its argument text for a task's handlers.
void hostKeyin_queueCommand(std::uint64_t number, const std::string& args, bool atFront,
                            const std::string& task = "");
// Queues a keyin text; it is parsed (pre-processing hook included) when it runs.
void hostKeyin_queueKeyin(const std::string& text, bool atFront);
// Queues a keyin text parsed only against one task's tables.
void hostKeyin_queueKeyinForTask(const std::string& task, const std::string& text, bool atFront);
// Queues the host's unload of an application (its own or another one).
void hostKeyin_queueUnload(const std::string& task, bool atFront);

// Who unloads an application: the session sets this; a queued unload calls it with the task
// name and then forgets the task's tables, handlers and queued commands.  Without one a queued
// unload reports  Cannot unload "<task>": no application loader  and fails.
using HostUnloadCallback = std::function<int(const std::string& task)>;
void hostKeyin_setUnloadCallback(HostUnloadCallback callback);

// Runs queued entries until the queue is empty.  Returns HOST_SUCCESS when every entry
// succeeded, else HOST_ERROR (each failure has shown its own message; the rest still run).
// Called while the queue is already running (from inside a queued command) it returns at once
// with HOST_SUCCESS: the running loop takes the new entries.
int hostKeyin_runQueue();

// Called after each entry has run (the session processes scheduled unloads there, since an
// unload takes effect once the current command has returned).
void hostKeyin_setAfterEntryCallback(std::function<void()> callback);

bool hostKeyin_queueEmpty();
std::size_t hostKeyin_queueSize();
void hostKeyin_clearQueue();

// Drops the queued entries of one task (its application unloaded).
void hostKeyin_clearQueueForTask(const std::string& task);
