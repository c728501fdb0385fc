/*
 * Formats report lines and routes them. Numbered start-up steps and plain lines go to the session
 * log through comLog, while user messages go both to that log and to the message box through
 * errorMsg. The step counter belongs to the caller and advances by one for each line written.
 */
#include "app/main/mainNotice.h"

#include <cstdarg>
#include <cstdio>

#include "app/main/comLog.h"
#include "app/main/errorMsg.h"

namespace {

// Uses two passes of vsnprintf. The first measures on a copy, since a va_list can be used only
// once. The second writes into a buffer one larger for the terminating NUL, which is then trimmed
// off. A format error or empty output gives "".
std::string formatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

}  // namespace

void mainNotice_step(uint32_t* stepCounter, const char* format, ...) {
    if (!stepCounter || !format) return;
    va_list args;
    va_start(args, format);
    std::string text = formatV(format, args);
    va_end(args);
    // For example, a counter at 3 writes "3) Setting default values" and leaves the counter at 4.
    comLog_printf(true, COMLOG_LEVEL_ALWAYS, "%u) %s", static_cast<unsigned>(*stepCounter), text.c_str());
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
    // Any icon other than info or critical, MAINNOTICE_WARNING included, shows a warning box.
    ErrorMsgBox box = ErrorMsgBox::Warning;
    if (icon == MAINNOTICE_INFO) box = ErrorMsgBox::Information;
    if (icon == MAINNOTICE_CRITICAL) box = ErrorMsgBox::Error;
    // Support reads the log: what the user was told goes there as well.
    comLog_printf(true, COMLOG_LEVEL_STEPS, "%s", text.c_str());
    return errorMsg_logMessage(text, box, icon, true);
}
