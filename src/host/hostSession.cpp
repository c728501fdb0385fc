#include "host/hostSession.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "host/hostActive.h"
#include "host/hostApp.h"
#include "host/hostCfg.h"
#include "host/hostCmdKeyin.h"
#include "host/hostConsole.h"
#include "host/hostDgn.h"
#include "host/hostDialog.h"
#include "host/hostFile.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinHelp.h"
#include "host/hostKeyinQueue.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostRsc.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"

namespace {

// Keyins of a keyins file: one a line; blank lines and lines starting with '#' are skipped, and
// so is a UTF-8 byte-order mark at the start.
int readKeyinsFile(const std::string& path, std::vector<std::string>* keyins, std::string* reason) {
    // Regular files only: a device or a pipe could be read for ever.
    std::string text;
    HostFileFailure failure;
    if (hostFile_read(path, &text, nullptr, &failure) != HOST_SUCCESS) {
        *reason = path + (failure.errorNumber == EISDIR   ? ": the keyins file is a folder, not a file"
                          : failure.errorNumber == EINVAL ? ": the keyins file is not a regular file"
                                                          : ": the keyins file cannot be read");
        return HOST_ERROR;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    size_t from = 0;
    while (from < text.size()) {
        size_t nl = text.find('\n', from);
        std::string k = hostText_trim(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        from = nl == std::string::npos ? text.size() : nl + 1;
        if (!k.empty() && k[0] != '#') keyins->push_back(k);
    }
    return HOST_SUCCESS;
}

void startFresh(const HostSessionOptions& o) {
    hostApp_reset();
    hostKeyin_reset();
    hostActive_reset();
    // Keyins naming what the design file lacks are refused and change nothing.
    hostActive_setNameCheck(hostActive_nameInSessionFile);
    hostUi_reset();
    hostDialog_reset();
    hostRsc_closeAll();
    hostCfg_initSession(o.hostInstallDir.empty() ? std::filesystem::current_path().string() : o.hostInstallDir);
}

// The host's own application keyins: "mdl load TASK [ARGS...]" and "mdl unload TASK".  An
// unload goes through the queue's unload, so the application's tables and queued work leave
// with it.
int applicationKeyin(const std::string& text, bool* recognised, bool interactive) {
    std::vector<std::string> w;
    for (auto& t : hostText_tokenize(text)) w.push_back(t.text);
    if (w.size() < 2 || !hostText_equalNoCase(w[0], "mdl")) return HOST_SUCCESS;
    bool unload = hostText_equalNoCase(w[1], "unload");
    if (!unload && !hostText_equalNoCase(w[1], "load")) return HOST_SUCCESS;
    *recognised = true;
    if (w.size() < 3) {
        hostMsg_error("Keyin \"" + text + "\" names no application");
        return HOST_ERROR;
    }
    if (unload) {
        if (!hostApp_isLoaded(w[2])) {
            hostMsg_error("Application \"" + w[2] + "\" is not loaded");
            return HOST_ERROR;
        }
        hostKeyin_queueUnload(w[2], false);
        return HOST_SUCCESS;
    }
    std::string why;
    std::vector<std::string> args(w.begin() + 3, w.end());
    if (hostApp_load(w[2], interactive ? w[2] : HOST_CONTEXT_INITAPPS, args, nullptr, &why) != HOST_SUCCESS) {
        hostMsg_error(why);
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// The session's own keyins, described for completion and help at the prompt.
void describeSessionKeyins() {
    HostKeyinWord mdl{"mdl", {}, 0, false, "Load or unload an application"};
    mdl.subWords = {HostKeyinWord{"load", {}, 0, false, "Load an application: mdl load TASK [ARGS...]"},
                    HostKeyinWord{"unload", {}, 0, false, "Unload an application: mdl unload TASK"}};
    hostKeyin_describeHostKeyins("session", {
        mdl,
        HostKeyinWord{"help", {}, 0, false, "How to use Tab and ?; help WORDS lists what may follow WORDS"},
        HostKeyinWord{"exit", {}, 0, false, "End the session"},
        HostKeyinWord{"quit", {}, 0, false, "End the session"},
    });
    hostCmdKeyin_describe();
}

// "help [WORDS]": how to use the prompt, or the words that may follow WORDS.
int helpKeyin(const std::string& text, bool* recognised, std::ostream& out) {
    std::vector<HostTextToken> w = hostText_tokenize(text);
    if (w.empty() || !hostText_equalNoCase(w[0].text, "help")) return HOST_SUCCESS;
    *recognised = true;
    out << hostKeyinHelp_usage(w.size() > 1 ? text.substr(w[1].start) : "") << std::flush;
    return HOST_SUCCESS;
}

// The prompt at a terminal: the active design file and model when there is one.
std::string terminalPrompt() {
    HostModelRef* model = hostModel_getActive();
    if (!model) return HOST_SESSION_PROMPT;
    return "kestraline [" + hostModel_displayName(model) + "]> ";
}

void endSession(const std::string& task) {
    hostApp_unloadAll(HOST_UNLOAD_SESSIONEND);
    hostDgn_closeSession();
    hostKeyin_forgetTask(task);
    hostKeyin_clearQueue();
    if (hostUi_responder() == HostUiResponder::Scripted) hostUi_noteUnusedAnswers();
    hostDialog_closeAll();
    hostRsc_closeAll();
}

// Every "*.cfg" of the applications' configuration folder (_USTN_APPL), in name order, at
// Application level.  A missing folder is no error.
int processApplicationConfigs(std::string* reason) {
    std::string folder;
    if (hostCfg_getVariable("_USTN_APPL", &folder, true) != HOST_SUCCESS) return HOST_SUCCESS;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return HOST_SUCCESS;
    std::vector<std::string> files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".cfg" && it->is_regular_file(ec)) files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
        std::vector<std::string> warnings;
        if (hostCfg_processFileExt(f, HOSTCFG_LEVEL_APPLICATION, reason, &warnings) != HOST_SUCCESS) return HOST_ERROR;
        for (auto& w : warnings) hostMsg_log(w);
    }
    return HOST_SUCCESS;
}

}  // namespace

int hostSession_run(const HostSessionOptions& o, std::string* reason) {
    std::string why;
    startFresh(o);
    hostDgn_resetFailedWrites();
    // Questions read the same input as the prompt.
    if (o.input || o.output) hostUi_setTerminalStreams(o.input, o.output);
    if (!o.sessionLog.empty() && hostMsg_openSessionLog(o.sessionLog) != HOST_SUCCESS) {
        *reason = o.sessionLog + ": the session log cannot be written";
        return 2;
    }

    // The applications' own host configuration files, as a host reads them at start.
    if (processApplicationConfigs(reason) != HOST_SUCCESS) return 2;

    for (const auto& [file, level] : o.cfgFiles) {
        std::vector<std::string> warnings;
        if (hostCfg_processFileExt(file, level, &why, &warnings) != HOST_SUCCESS) {
            *reason = why;
            return 2;
        }
        for (auto& w : warnings) hostMsg_log(w);
    }

    if (!o.answersFile.empty()) {
        if (hostUi_loadAnswers(o.answersFile, &why) != HOST_SUCCESS) {
            *reason = why;
            return 2;
        }
        hostUi_setResponder(HostUiResponder::Scripted);
    } else {
        hostUi_setResponder(o.interactive ? HostUiResponder::Terminal : HostUiResponder::None);
    }

    // An interactive session at a terminal gets the line editor (for keyins and for the
    // questions asked from the load on) and colours; anything else (scripts, pipes, answers
    // files, tests) reads plain lines exactly as it always has.
    struct ConsoleScope {
        bool on = false;
        ~ConsoleScope() {
            if (!on) return;
            hostMsg_setColours(false);
            hostConsole_close();
        }
    } consoleScope;
    if (o.interactive && !o.input && !o.output && hostUi_responder() == HostUiResponder::Terminal) {
        std::string consoleWhy;  // without an editor the prompt reads plain lines
        consoleScope.on = hostConsole_open(hostConsole_defaultHistoryFile(), &consoleWhy) == HOST_SUCCESS;
        if (consoleScope.on) hostMsg_setColours(hostConsole_wantsColour());
    }

    std::vector<std::string> keyins = o.keyins;
    if (!o.keyinsFile.empty() && readKeyinsFile(o.keyinsFile, &keyins, reason) != HOST_SUCCESS) return 2;

    if (!o.designFile.empty() && hostDgn_openSession(o.designFile, false, &why) != HOST_SUCCESS) {
        *reason = why;
        return 2;
    }

    const std::string task = o.taskName;
    hostApp_setMainTask(task);
    // A queued unload names the application's keyin task: "" is the application of this session.
    hostKeyin_setUnloadCallback([task](const std::string& t) {
        return hostApp_unload(t.empty() ? task : t, HOST_UNLOAD_KEYIN);
    });
    describeSessionKeyins();
    hostKeyin_setHostCommandCallback([&o](const std::string& text, bool* recognised) {
        int status = helpKeyin(text, recognised, o.output ? *o.output : std::cout);
        if (*recognised) return status;
        return applicationKeyin(text, recognised, o.interactive);
    });
    // After each command: unloads scheduled during it take effect, and once the session's
    // application has gone its tables and queued commands (the keyin task "") go with it.
    auto settle = [task] {
        hostApp_processScheduledUnloads();
        if (!hostApp_isLoaded(task)) hostKeyin_forgetTask("");
    };
    hostKeyin_setAfterEntryCallback(settle);

    int status = 0;
    try {
        int entryResult = 0;
        if (hostApp_load(task, o.interactive ? task : HOST_CONTEXT_INITAPPS, o.appArgs, &entryResult, &why) != HOST_SUCCESS) {
            *reason = why;
            endSession("");
            return 2;
        }
        settle();
        hostKeyin_runQueue();

        // Each given keyin runs with the work it queues before the next one starts.
        for (auto& k : keyins) {
            hostKeyin_queueKeyin(k, false);
            hostKeyin_runQueue();
        }

        if (o.interactive) {
            std::istream& in = o.input ? *o.input : std::cin;
            std::ostream& out = o.output ? *o.output : std::cout;
            hostUi_catchInterrupt(true);
            std::string line;
            while (hostApp_isLoaded(task)) {
                if (consoleScope.on) {
                    if (!hostConsole_readLine(terminalPrompt(), &line, hostKeyinHelp_complete,
                                              hostKeyinHelp_describe, true)) {
                        out << '\n' << std::flush;
                        break;
                    }
                } else {
                    out << HOST_SESSION_PROMPT << std::flush;
                    if (!std::getline(in, line)) break;
                }
                std::string k = hostText_trim(line);
                if (k.empty()) continue;
                if (k == "exit" || k == "quit") break;
                hostUi_clearAbort();  // a Ctrl-C before this keyin is not meant for it
                hostKeyin_execute(k);
                settle();
                hostKeyin_runQueue();
                hostUi_clearAbort();
            }
            hostUi_catchInterrupt(false);
        }
    } catch (const HostUiSessionExit&) {
        // "exit" typed at a question: the session ends as at the prompt, unloading normally.
        hostUi_catchInterrupt(false);
        hostMsg_log("Session ended by \"exit\" at a question");
    } catch (const HostProcessExit& e) {
        // The application ended the process itself; it ran whatever it wanted to run first.
        status = e.status;
        hostApp_reset();
    }
    // A changed DGN version 7 drawing is written back here, so that a failure reaches the exit
    // status; closing writes what the unload still changes.
    std::string saveWhy;
    bool saveFailed = hostDgn_saveDrawing(hostDgn_sessionFile(), &saveWhy) != HOST_SUCCESS;
    if (saveFailed) hostMsg_error(saveWhy);
    endSession("");
    // A batch session has nobody watching its messages: writes that did not happen make it fail.
    std::string firstFailure;
    const int failedWrites = o.interactive ? 0 : hostDgn_failedWrites(&firstFailure);
    if (status != 0) *reason = "the application ended the session with status " + std::to_string(status);
    else if (saveFailed) {
        *reason = saveWhy;
        status = 1;
    } else if (failedWrites > 0) {
        *reason = std::to_string(failedWrites) + (failedWrites == 1 ? " write" : " writes") +
                  " to the design file did not happen; the first: " + firstFailure;
        status = 1;
    }
    return status;
}
