#include "host/hostKeyin.h"

#include <exception>
#include <map>
#include <utility>

#include "host/hostActive.h"
#include "host/hostApp.h"
#include "host/hostKeyinQueue.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

struct Dispatch {
    std::map<std::pair<std::string, std::uint64_t>, HostCmdHandler> handlers;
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
    // Copy the handler: it may register handlers again (and so replace itself) while it runs.
    HostCmdHandler handler = it->second;
    // While the handler runs its application is the current one (what a scheduled unload or an
    // unload callback applies to); "" is the session's main application.
    struct CurrentTask {
        std::string previous;
        explicit CurrentTask(const std::string& t) : previous(hostApp_enterTask(t.empty() ? hostApp_mainTask() : t)) {}
        ~CurrentTask() { hostApp_enterTask(previous); }
    } current(task);
    try {
        handler(args);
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

int executeText(const std::string& original, const std::string* onlyTask) {
    std::string text = original;
    if (dispatch().preprocess) {
        // Copy the hook so that it may replace itself.
        HostKeyinPreprocess hook = dispatch().preprocess;
        if (!hook(text)) return HOST_SUCCESS;
    }
    text = hostText_trim(text);
    if (text.empty()) return HOST_SUCCESS;

    HostKeyinParse p = hostKeyin_parse(text, onlyTask, false);
    if (!p.known) {
        bool recognised = false;
        if (dispatch().hostCommands) {
            HostKeyinHostCommands hook = dispatch().hostCommands;
            int status = hook(text, &recognised);
            if (recognised) return status;
        }
        int status = hostActive_keyin(text, &recognised);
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
    if (!entries && count > 0) {
        hostMsg_error("Command numbers could not be registered: no entries given");
        return HOST_ERROR;
    }
    std::map<std::uint64_t, HostCmdHandler> batch;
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
        if (!batch.emplace(e.number, e.handler).second) {
            hostMsg_error("Command numbers could not be registered: " +
                          hostKeyin_formatNumber(e.number) + " is given twice");
            return HOST_ERROR;
        }
    }
    for (auto& [number, handler] : batch) dispatch().handlers[{task, number}] = std::move(handler);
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
    dispatch().handlers.clear();
    dispatch().preprocess = nullptr;
    hostKeyin_resetTables();
    hostKeyin_clearQueue();
    hostKeyin_setUnloadCallback(nullptr);
    hostKeyin_setAfterEntryCallback(nullptr);
    dispatch().hostCommands = nullptr;
}

void hostKeyin_setHostCommandCallback(HostKeyinHostCommands callback) { dispatch().hostCommands = std::move(callback); }
