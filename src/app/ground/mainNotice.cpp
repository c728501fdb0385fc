/*
 * Formats and writes the load's log lines and user messages through comLog, and sends messages to
 * errorMsg as well. mainNotice_step shares one caller-held counter across calls.
 */
#include "app/ground/mainNotice.h"

#include <cstdarg>
#include <cstdio>

#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "pqlib/pqStringDynamic.h"

void mainNotice_step(uint32_t* stepCounter, const char* format, ...) {
    if (!stepCounter || !format) return;
    va_list args;
    va_start(args, format);
    std::string text = pqStringDynamic_vformat(format, args);
    va_end(args);
    comLog_printf(true, COMLOG_LEVEL_ALWAYS, "%u) %s", static_cast<unsigned>(*stepCounter), text.c_str());
    // The counter is raised only after the write, so a counter at 1 writes "1) ..." and then holds
    // 2.
    ++*stepCounter;
}

void mainNotice_log(int level, const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    comLog_vprintf(true, level, format, args);
    va_end(args);
}

int mainNotice_message(const std::string& text, int icon) {
    ErrorMsgBox box = ErrorMsgBox::Warning;
    if (icon == MAINNOTICE_INFO) box = ErrorMsgBox::Information;
    // Any other icon value, including an unknown one, shows a warning box.
    if (icon == MAINNOTICE_CRITICAL) box = ErrorMsgBox::Error;
    // Support reads the log: what the user was told goes there as well.
    comLog_printf(true, COMLOG_LEVEL_STEPS, "%s", text.c_str());
    return errorMsg_logMessage(text, box, icon, true);
}
