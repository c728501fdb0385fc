/*
 * Deferred work is held in a single static deque of tagged entries: command numbers, keyin texts
 * for any task or one task, and unloads. Each entry is dispatched back into hostKeyin when
 * hostKeyin_runQueue drains the deque. The running flag makes nested runQueue calls return at
 * once, so entries queued by a running command are taken by the same loop. The loader and
 * after-entry callbacks are set once by the session and called from the loop.
 */
#include "host/hostKeyinQueue.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <utility>

#include "host/hostKeyin.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"

namespace {

enum class EntryKind { Number, Keyin, TaskKeyin, Unload };

struct Entry {
    EntryKind kind = EntryKind::Number;
    std::string task;
    std::uint64_t number = 0;
    std::string text;  // the argument of a number, or the keyin text
};

struct Queue {
    std::deque<Entry> entries;
    // Set only while hostKeyin_runQueue drains the deque. It is cleared by a scope guard, so a
    // throwing entry or hook cannot leave it set.
    bool running = false;
    HostUnloadCallback unload;
    // Runs after every entry, whether that entry succeeded or not.
    std::function<void()> afterEntry;
};

Queue& queue() {
    static Queue q;
    return q;
}

void push(Entry e, bool atFront) {
    if (atFront)
        queue().entries.push_front(std::move(e));
    else
        queue().entries.push_back(std::move(e));
}

int runUnload(const std::string& task) {
    if (!queue().unload) {
        hostMsg_error("Cannot unload \"" + task + "\": no application loader");
        return HOST_ERROR;
    }
    // The copy is the object that is called, so the loader may replace or clear queue().unload
    // during its own call without destroying the function that is running.
    HostUnloadCallback callback = queue().unload;
    int status = HOST_ERROR;
    try {
        status = callback(task);
    } catch (const std::exception& e) {
        hostMsg_error("Cannot unload \"" + task + "\": " + e.what());
    }
    // Whatever the loader reports, the application's commands must not outlive it.
    hostKeyin_forgetTask(task);
    return status;
}

int runEntry(const Entry& e) {
    switch (e.kind) {
        case EntryKind::Number: return hostKeyin_executeNumber(e.number, e.text, e.task);
        case EntryKind::Keyin: return hostKeyin_execute(e.text);
        case EntryKind::TaskKeyin: return hostKeyin_executeForTask(e.task, e.text);
        case EntryKind::Unload: return runUnload(e.task);
    }
    // Reached only for a kind value outside the four cases handled above.
    return HOST_ERROR;
}

}  // namespace

void hostKeyin_queueCommand(std::uint64_t number, const std::string& args, bool atFront,
                            const std::string& task) {
    push({EntryKind::Number, task, number, args}, atFront);
}

void hostKeyin_queueKeyin(const std::string& text, bool atFront) {
    push({EntryKind::Keyin, "", 0, text}, atFront);
}

void hostKeyin_queueKeyinForTask(const std::string& task, const std::string& text, bool atFront) {
    push({EntryKind::TaskKeyin, task, 0, text}, atFront);
}

void hostKeyin_queueUnload(const std::string& task, bool atFront) {
    push({EntryKind::Unload, task, 0, ""}, atFront);
}

void hostKeyin_setUnloadCallback(HostUnloadCallback callback) {
    queue().unload = std::move(callback);
}

int hostKeyin_runQueue() {
    auto& q = queue();
    // A nested call returns success at once, because the outer loop picks up whatever the nested
    // caller queued.
    if (q.running) return HOST_SUCCESS;
    // Cleared on every way out, so that a throwing hook cannot leave the queue stuck.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(q.running);
    int overall = HOST_SUCCESS;
    while (!q.entries.empty()) {
        Entry e = std::move(q.entries.front());
        // The entry is removed before it runs. An entry that the command queues at the front
        // therefore runs next, instead of landing behind the entry being run.
        q.entries.pop_front();
        // A failure is remembered, but draining continues, so one bad entry does not stop the
        // rest.
        if (runEntry(e) != HOST_SUCCESS) overall = HOST_ERROR;
        if (q.afterEntry) q.afterEntry();
    }
    return overall;
}

void hostKeyin_setAfterEntryCallback(std::function<void()> callback) { queue().afterEntry = std::move(callback); }

bool hostKeyin_queueEmpty() { return queue().entries.empty(); }

std::size_t hostKeyin_queueSize() { return queue().entries.size(); }

void hostKeyin_clearQueue() { queue().entries.clear(); }

void hostKeyin_clearQueueForTask(const std::string& task) {
    auto& entries = queue().entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) {
                                     // Plain keyin entries have no task and are always kept.
                                     // Number, task-keyin and unload entries that name the task
                                     // are all dropped.
                                     return e.kind != EntryKind::Keyin && e.task == task;
                                 }),
                  entries.end());
}
