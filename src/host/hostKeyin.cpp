/*
 * Runs keyins. Text passes an optional preprocess hook, is trimmed and may be split at semicolons.
 * Each keyin then goes to the monitors, then to the host command hook, hostActive_keyin and
 * hostCmdKeyin_run, and last to the command table, whose parse picks a handler registered by task
 * and command number. Handlers and both hooks live in one function-local Dispatch shared by every
 * call; hostKeyin_forgetTask prunes it by task and hostKeyin_reset empties it. A handler runs with
 * its task entered as current, and its exceptions become error messages, except HostProcessExit.
 */
#include "host/hostKeyin.h"

#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "host/hostActive.h"
#include "host/hostApp.h"
#include "host/hostCmdKeyin.h"
#include "host/hostEvent.h"
#include "host/hostKeyinQueue.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

struct Dispatch {
    // Keyed by task and number, so two applications may use the same command number.
    std::map<std::pair<std::string, std::uint64_t>, HostCmdEntry> handlers;
    HostKeyinPreprocess preprocess;
    HostKeyinHostCommands hostCommands;
};

Dispatch& dispatch() {
    static Dispatch d;
    return d;
}

int runHandler(std::uint64_t number, const std::string& args, const std::string& task,
               const std::string& words) {
    auto it = dispatch().handlers.find({task, number});
    if (it == dispatch().handlers.end()) {
        if (words.empty())
            hostMsg_error("No handler for command " + hostKeyin_formatNumber(number));
        else
            hostMsg_error("No handler for keyin \"" + words + "\"");
        return HOST_ERROR;
    }
    // Copy the entry: its handler may register handlers again (and so replace itself) while it runs.
    HostCmdEntry entry = it->second;
    // A guard returning false stops the command before any task switch, and this counts as a
    // failure.
    if (entry.guard && !entry.guard()) return HOST_ERROR;
    // While the handler runs its application is the current one (what a scheduled unload or an
    // unload callback applies to); "" is the session's main application.
    struct CurrentTask {
        std::string previous;
        // The destructor enters the previous task again, also when the handler throws.
        explicit CurrentTask(const std::string& t) : previous(hostApp_enterTask(t.empty() ? hostApp_mainTask() : t)) {}
        ~CurrentTask() { hostApp_enterTask(previous); }
    } current(task);
    try {
        entry.handler(args);
    } catch (const HostProcessExit&) {
        throw;  // the application ends the process: not a failure of this keyin
    } catch (const std::exception& e) {
        hostMsg_error("Keyin \"" + (words.empty() ? hostKeyin_formatNumber(number) : words) +
                      "\" failed: " + e.what());
        return HOST_ERROR;
    } catch (...) {
        hostMsg_error("Keyin \"" + (words.empty() ? hostKeyin_formatNumber(number) : words) +
                      "\" failed: unknown error");
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// Splits "of=A;selview all" into its keyins at semicolons outside quotes.
std::vector<std::string> splitKeyins(const std::string& text) {
    std::vector<std::string> parts;
    std::string cur;
    // quote holds the opening character until the same one comes again, so a ' inside "..." is
    // plain. The quotes stay in the part: "of='a;b';reset" gives "of='a;b'" and "reset".
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            parts.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last part is always added, so a trailing ';' leaves an empty part, which executeText
    // skips.
    parts.push_back(cur);
    return parts;
}

bool isPickKeyin(const std::string& text) {
    return hostText_startsWithNoCase(text, "xy=") || hostText_equalNoCase(text, "reset");
}

int executeOne(const std::string& text, const std::string* onlyTask);

int executeText(const std::string& original, const std::string* onlyTask) {
    std::string text = original;
    if (dispatch().preprocess) {
        // Copy the hook so that it may replace itself.
        HostKeyinPreprocess hook = dispatch().preprocess;
        // The hook may rewrite text; when it returns false the keyin ends with success.
        if (!hook(text)) return HOST_SUCCESS;
    }
    text = hostText_trim(text);
    if (text.empty()) return HOST_SUCCESS;
    // A workspace changed outside a keyin (configuration processed at start) is noticed here;
    // one changed by this keyin after it.
    hostEvent_checkWorkspace();
    int status = HOST_SUCCESS;
    // Several host keyins may be given on one line, separated by semicolons.  A line that starts
    // with an application's command is left whole: its arguments are the application's own.
    if (text.find(';') != std::string::npos && !hostKeyin_parse(text, onlyTask, false).known) {
        for (const std::string& part : splitKeyins(text)) {
            std::string k = hostText_trim(part);
            if (k.empty()) continue;
            int s = executeOne(k, onlyTask);
            // Every part runs even after one fails, and the first failing status is the one
            // returned.
            if (s != HOST_SUCCESS && status == HOST_SUCCESS) status = s;
        }
    } else {
        status = executeOne(text, onlyTask);
    }
    hostEvent_checkWorkspace();
    return status;
}

int executeOne(const std::string& text, const std::string* onlyTask) {
    // Data points and resets reach the monitors as such (hostPick), every other keyin as text.
    if (!isPickKeyin(text)) {
        HostInput input;
        input.kind = HOST_INPUT_KEYIN;
        input.text = text;
        // When hostEvent_input returns false the keyin goes no further and counts as success.
        if (!hostEvent_input(input)) return HOST_SUCCESS;
    }

    HostKeyinParse p = hostKeyin_parse(text, onlyTask, false);
    if (!p.known) {
        // The first recogniser that sets recognised decides the result. Only when none does is the
        // text parsed again with the last argument true.
        bool recognised = false;
        if (dispatch().hostCommands) {
            HostKeyinHostCommands hook = dispatch().hostCommands;
            int status = hook(text, &recognised);
            if (recognised) return status;
        }
        int status = hostActive_keyin(text, &recognised);
        if (recognised) return status;
        status = hostCmdKeyin_run(text, &recognised);
        if (recognised) return status;
        p = hostKeyin_parse(text, onlyTask, true);
    }
    if (!p.known) {
        hostMsg_error("Unknown command \"" + text + "\"");
        return HOST_ERROR;
    }
    if (p.status != HOST_SUCCESS) {
        hostMsg_error(p.error);
        return HOST_ERROR;
    }
    return runHandler(p.number, p.rest, p.task, p.words);
}

}  // namespace

int hostKeyin_registerCommandNumbers(const HostCmdEntry* entries, std::size_t count,
                                     const std::string& task) {
    // Null entries are accepted only with a count of 0.
    if (!entries && count > 0) {
        hostMsg_error("Command numbers could not be registered: no entries given");
        return HOST_ERROR;
    }
    // Entries are checked into batch first, so a table with one bad entry changes nothing. An
    // entry with neither handler nor number ends the table early.
    std::map<std::uint64_t, HostCmdEntry> batch;
    for (std::size_t i = 0; i < count; ++i) {
        const HostCmdEntry& e = entries[i];
        if (!e.handler && e.number == 0) break;  // the ending pair
        if (e.number == 0) {
            hostMsg_error("Command numbers could not be registered: entry " + std::to_string(i + 1) +
                          " has command number 0");
            return HOST_ERROR;
        }
        if (!e.handler) {
            hostMsg_error("Command numbers could not be registered: entry " + std::to_string(i + 1) +
                          " (" + hostKeyin_formatNumber(e.number) + ") has no handler");
            return HOST_ERROR;
        }
        if (!batch.emplace(e.number, e).second) {
            hostMsg_error("Command numbers could not be registered: " +
                          hostKeyin_formatNumber(e.number) + " is given twice");
            return HOST_ERROR;
        }
    }
    // An existing handler for the same task and number is replaced.
    for (auto& [number, entry] : batch) dispatch().handlers[{task, number}] = std::move(entry);
    return HOST_SUCCESS;
}

bool hostKeyin_hasHandler(std::uint64_t number, const std::string& task) {
    return dispatch().handlers.count({task, number}) != 0;
}

int hostKeyin_execute(const std::string& text) { return executeText(text, nullptr); }

int hostKeyin_executeForTask(const std::string& task, const std::string& text) {
    return executeText(text, &task);
}

int hostKeyin_executeNumber(std::uint64_t number, const std::string& args,
                            const std::string& task) {
    return runHandler(number, args, task, hostKeyin_commandWords(number, task));
}

int hostKeyin_send(const std::string& text, bool synchronous) {
    if (synchronous) return hostKeyin_execute(text);
    // A queued keyin reports success at once; its own result is not returned here.
    hostKeyin_queueKeyin(text, false);
    return HOST_SUCCESS;
}

int hostKeyin_sendToTask(const std::string& task, const std::string& text, bool synchronous) {
    if (synchronous) return hostKeyin_executeForTask(task, text);
    hostKeyin_queueKeyinForTask(task, text, false);
    return HOST_SUCCESS;
}

void hostKeyin_setPreprocessCallback(HostKeyinPreprocess hook) {
    dispatch().preprocess = std::move(hook);
}

void hostKeyin_forgetTask(const std::string& task) {
    auto& handlers = dispatch().handlers;
    for (auto it = handlers.begin(); it != handlers.end();)
        it = (it->first.first == task) ? handlers.erase(it) : std::next(it);
    hostKeyin_forgetTables(task);
    hostKeyin_clearQueueForTask(task);
}

void hostKeyin_reset() {
    // Besides the handlers and both hooks, the tables, the queue and the unload and after-entry
    // callbacks are cleared.
    dispatch().handlers.clear();
    dispatch().preprocess = nullptr;
    hostKeyin_resetTables();
    hostKeyin_clearQueue();
    hostKeyin_setUnloadCallback(nullptr);
    hostKeyin_setAfterEntryCallback(nullptr);
    dispatch().hostCommands = nullptr;
}

void hostKeyin_setHostCommandCallback(HostKeyinHostCommands callback) { dispatch().hostCommands = std::move(callback); }
