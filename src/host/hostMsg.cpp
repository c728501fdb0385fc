/*
 * Keeps one process-wide message centre that hostMsg_show feeds. Each shown text is stored as the
 * last text of its area and appended to the history as "area: text". It is also echoed to stdout
 * or stderr when the terminal is on, and written to the session log with a time stamp. The setters
 * only switch flags that are read on the next show. hostMsg_reset empties the kept text and closes
 * the log, but leaves the terminal, colour and stderr flags as they are.
 */
#include "host/hostMsg.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>

#include "host/hostStatus.h"

namespace {

struct MessageCentre {
    bool terminal = true;
    bool colours = false;
    bool toStderr = false;
    std::string logPath;
    std::ofstream log;
    // Indexed by the HostMsgArea value, one slot for each of its four areas.
    std::string last[4];
    std::vector<std::string> history;
};

// A function-local static, made on first use and shared by every function here.
MessageCentre& centre() {
    static MessageCentre c;
    return c;
}

std::string timeStamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    // Local time as year-month-day hours:minutes:seconds, 19 characters, well inside the buffer.
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

void writeLog(const std::string& line) {
    auto& c = centre();
    if (!c.log.is_open()) return;
    c.log << timeStamp() << ' ' << line << '\n';
    // Flushed after every line so the log is complete even when the process stops without closing
    // it.
    c.log.flush();
}

}  // namespace

const char* hostMsg_areaName(HostMsgArea area) {
    switch (area) {
        case HostMsgArea::Status: return "status";
        case HostMsgArea::Prompt: return "prompt";
        case HostMsgArea::Error: return "error";
        case HostMsgArea::Command: return "command";
    }
    // Reached only for a value outside the four enumerators.
    return "status";
}

void hostMsg_show(HostMsgArea area, const std::string& text) {
    auto& c = centre();
    c.last[static_cast<int>(area)] = text;
    std::string line = std::string(hostMsg_areaName(area)) + ": " + text;
    c.history.push_back(line);
    if (c.terminal) {
        // Status text is the plain line; the other areas say which they are.
        const std::string& shown = area == HostMsgArea::Status ? text : line;
        const char* colour = nullptr;
        if (c.colours) {
            switch (area) {
                case HostMsgArea::Status: colour = "\033[36m"; break;
                case HostMsgArea::Prompt: colour = "\033[33m"; break;
                case HostMsgArea::Error: colour = "\033[1;31m"; break;
                // Command lines get no colour even when colours are on.
                case HostMsgArea::Command: break;
            }
        }
        std::ostream& out = c.toStderr ? std::cerr : std::cout;
        if (colour)
            out << colour << shown << "\033[0m\n";
        else
            out << shown << '\n';
        out.flush();
    }
    // The log gets the labelled line even for status text, and never the colour codes.
    writeLog(line);
}

void hostMsg_status(const std::string& text) { hostMsg_show(HostMsgArea::Status, text); }
void hostMsg_prompt(const std::string& text) { hostMsg_show(HostMsgArea::Prompt, text); }
void hostMsg_error(const std::string& text) { hostMsg_show(HostMsgArea::Error, text); }

// Goes neither to the terminal nor to the history, so hostMsg_history and hostMsg_last never see
// it.
void hostMsg_log(const std::string& text) { writeLog("note: " + text); }

std::string hostMsg_last(HostMsgArea area) { return centre().last[static_cast<int>(area)]; }

const std::vector<std::string>& hostMsg_history() { return centre().history; }

void hostMsg_setTerminal(bool enabled) { centre().terminal = enabled; }

void hostMsg_setColours(bool enabled) { centre().colours = enabled; }

void hostMsg_setTerminalStderr(bool enabled) { centre().toStderr = enabled; }

int hostMsg_openSessionLog(const std::string& path) {
    auto& c = centre();
    if (c.log.is_open()) c.log.close();
    // Cleared first so that a failed open leaves no path reported by hostMsg_sessionLogPath.
    c.logPath.clear();
    if (path.empty()) return HOST_SUCCESS;
    c.log.open(path, std::ios::app);
    if (!c.log.is_open()) return HOST_ERROR;
    c.logPath = path;
    return HOST_SUCCESS;
}

std::string hostMsg_sessionLogPath() { return centre().logPath; }

void hostMsg_reset() {
    auto& c = centre();
    for (auto& l : c.last) l.clear();
    c.history.clear();
    // An empty path only closes the log; the terminal, colour and stderr settings survive the
    // reset.
    hostMsg_openSessionLog("");
}
