/*
 * Funnels every startup-log line, log block and user message of the client update modules through
 * one place. Each call first appends its text to a process-wide history vector, then passes it to
 * the general log or the message layer. Numbered steps share a counter owned by the caller, which
 * only advances when a line is actually written, and serverNotice_reset clears the history between
 * runs.
 */
#include "app/server/serverNotice.h"

#include <cstdarg>
#include <cstdio>

#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "host/hostUi.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// A function-local static is built on first use, so other files can log during static
// initialisation without depending on initialisation order.
std::vector<std::string>& history() {
    static std::vector<std::string> lines;
    return lines;
}

// The text goes into the history before it is printed, and is passed through "%s" so that percent
// signs already formatted into it are not read as directives a second time.
void writeLine(int level, const std::string& text) {
    history().push_back(text);
    comLog_printf(true, level, "%s", text.c_str());
}

}  // namespace

void serverNotice_step(uint32_t* stepCounter, int level, const char* format, ...) {
    // A line the log level leaves out takes no number, so the numbers in the log stay continuous.
    if (!comLog_levelAllows(level)) return;
    va_list args;
    va_start(args, format);
    std::string text = pqStringDynamic_vformat(format, args);
    va_end(args);
    // With *stepCounter at 4 the line becomes "4) text" and the counter is left at 5; a null
    // counter writes the text unchanged.
    if (stepCounter) {
        text = std::to_string(*stepCounter) + ") " + text;
        ++*stepCounter;
    }
    writeLine(level, text);
}

void serverNotice_log(int level, const char* format, ...) {
    if (!comLog_levelAllows(level)) return;
    va_list args;
    va_start(args, format);
    std::string text = pqStringDynamic_vformat(format, args);
    va_end(args);
    writeLine(level, text);
}

// Block markers skip the level check and are logged at COMLOG_LEVEL_ALWAYS, so each BEGIN in the
// history has its matching END.
void serverNotice_begin(const std::string& blockName) {
    history().push_back("BEGIN " + blockName);
    comLog_begin(blockName.c_str(), COMLOG_LEVEL_ALWAYS);
}

void serverNotice_end(const std::string& blockName) {
    history().push_back("END " + blockName);
    comLog_end(blockName.c_str(), COMLOG_LEVEL_ALWAYS);
}

int serverNotice_message(const std::string& id, const std::string& text, ServerNoticeBox box,
                         bool okDefault) {
    history().push_back("MESSAGE: " + text);
    // Information is the starting value, so any box value the switch does not list falls back to
    // an information box.
    ErrorMsgBox kind = ErrorMsgBox::Information;
    int icon = ERRORMSG_ICON_INFORMATION;
    switch (box) {
        case ServerNoticeBox::Information: break;
        case ServerNoticeBox::Warning: kind = ErrorMsgBox::Warning; icon = ERRORMSG_ICON_WARNING; break;
        case ServerNoticeBox::OKCancel: kind = ErrorMsgBox::OKCancel; icon = ERRORMSG_ICON_WARNING; break;
        case ServerNoticeBox::YesNo: kind = ErrorMsgBox::YesNo; icon = ERRORMSG_ICON_QUESTION; break;
    }
    return errorMsg_logMessageExt(id, text, kind, icon, okDefault);
}

bool serverNotice_question(const std::string& id, const std::string& text, bool yesDefault) {
    int button = serverNotice_message(id, text, ServerNoticeBox::YesNo, yesDefault);
    return button == SERVERNOTICE_YES || button == SERVERNOTICE_OK;
}

int serverNotice_radio(const std::string& id, const std::string& title, const std::string& text,
                       const std::vector<std::string>& choices, int defaultIndex) {
    // Only the prompt text is recorded in the history; the title and the choices are not.
    history().push_back("MESSAGE: " + text);
    return hostUi_radioChoice(id, title, text, choices, defaultIndex, nullptr, nullptr);
}

const std::vector<std::string>& serverNotice_history() { return history(); }

void serverNotice_reset() { history().clear(); }
