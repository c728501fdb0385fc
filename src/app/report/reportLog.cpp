/*
 * Routes a report run's messages to the batch log, stderr, the general log or the application's
 * message function, depending on the session. A single progress line, kept in gProgress, may sit
 * at the bottom of a terminal. Writers to stderr that know of it erase it first and redraw it
 * after, so their text appears above it. While the line is shown, reportLog_line lets only lines
 * starting with WARNING or ERROR through to stderr.
 */
#include "app/report/reportLog.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "app/ground/mainState.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"

namespace {

void appendBatchLog(const std::string& text) {
    // The -il path wins over the general log; with neither, the text is dropped. The file is
    // opened and closed for each line, so every line is written out before the next one comes.
    std::string path = gMainState.batchLogPath.empty() ? comLog_getPath() : gMainState.batchLogPath;
    if (path.empty()) return;
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, "%s\n", text.c_str());
        std::fclose(f);
    }
}

// The progress line on the terminal ("" none shown).
std::string gProgress;

void clearProgress() {
    // A carriage return goes back to column 0 and ESC [K erases to the end of the line, so the
    // progress text disappears without a newline.
    if (!gProgress.empty()) std::cerr << "\r\x1b[K" << std::flush;
}

void drawProgress() {
    if (!gProgress.empty()) std::cerr << "\r\x1b[K" << gProgress << std::flush;
}

}  // namespace

void reportLog_progress(const std::string& text) {
    // An empty text returns early, so it leaves the line shown as it was instead of clearing it.
    if (!mainMode_isNonGraphical() || !isatty(STDERR_FILENO) || text.empty()) return;
    gProgress = text;
    drawProgress();
}

void reportLog_progressEnd() {
    clearProgress();
    gProgress.clear();
}

void reportLog_line(const std::string& text) {
    if (mainMode_isNonGraphical()) {
        appendBatchLog(text);
        if (!gProgress.empty()) {
            // A person is watching the progress line: only what needs their eye is shown above it.
            if (text.rfind("WARNING", 0) != 0 && text.rfind("ERROR", 0) != 0) return;
            clearProgress();
            std::cerr << text << "\n";
            drawProgress();
            return;
        }
        std::cerr << text << "\n";
    } else {
        comLog_printf(true, 1, "%s", text.c_str());
    }
}

void reportLog_batchLog(const std::string& text) { appendBatchLog(text); }

void reportLog_message(const std::string& id, const std::string& text) {
    if (mainMode_isNonGraphical()) appendBatchLog(text);
    // A text starting with ERROR or Error becomes an error with the critical icon; every other
    // text is a warning.
    bool error = text.rfind("ERROR", 0) == 0 || text.rfind("Error", 0) == 0;
    if (mainMode_isNonGraphical()) {
        clearProgress();
        std::cerr << text << "\n";
        drawProgress();
    }
    errorMsg_logMessageExt(id, text, error ? ErrorMsgBox::Error : ErrorMsgBox::Warning,
                           error ? ERRORMSG_ICON_CRITICAL : ERRORMSG_ICON_WARNING, true);
}

bool reportLog_ask(const std::string& id, const std::string& text, bool suppressed) {
    // A suppressed question writes nothing, not even to the batch log.
    if (suppressed) return true;
    if (mainMode_isNonGraphical()) appendBatchLog(text);
    int answer = errorMsg_logMessageExt(id, text, ErrorMsgBox::OKCancel, ERRORMSG_ICON_QUESTION, true);
    return answer == ERRORMSG_RESULT_OK || answer == ERRORMSG_RESULT_YES;
}

int reportLog_askYesNoCancel(const std::string& id, const std::string& text, bool suppressed) {
    if (suppressed) return 1;
    if (mainMode_isNonGraphical()) appendBatchLog(text);
    int answer = errorMsg_logMessageExt(id, text, ErrorMsgBox::YesNoCancel, ERRORMSG_ICON_QUESTION, true);
    // OK counts as Yes; any answer other than Yes, OK or No is taken as Cancel.
    if (answer == ERRORMSG_RESULT_YES || answer == ERRORMSG_RESULT_OK) return 1;
    if (answer == ERRORMSG_RESULT_NO) return 0;
    return -1;
}

int reportLog_show(const std::string& id, const std::string& text, ErrorMsgBox box, int icon, bool okDefault) {
    // Unlike reportLog_message, this writes no batch log and does not erase or redraw the progress
    // line.
    if (mainMode_isNonGraphical()) std::cerr << text << "\n";
    return errorMsg_logMessageExt(id, text, box, icon, okDefault);
}

int reportLog_showTitled(const std::string& id, const std::string& title, const std::string& text, ErrorMsgBox box,
                         int icon, bool okDefault) {
    if (mainMode_isNonGraphical()) std::cerr << title << ": " << text << "\n";
    return errorMsg_logMessageTitled(id, title, text, box, icon, okDefault);
}
