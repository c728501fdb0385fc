#include "app/main/mainNotice.h"

#include <cstdarg>
#include <cstdio>

#include "host/hostMsg.h"
#include "host/hostUi.h"

namespace {

std::vector<std::string>& history() {
    static std::vector<std::string> lines;
    return lines;
}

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

void writeLine(const std::string& line) {
    history().push_back(line);
    hostMsg_log(line);
}

}  // namespace

void mainNotice_step(uint32_t* stepCounter, const char* format, ...) {
    if (!stepCounter || !format) return;
    va_list args;
    va_start(args, format);
    std::string text = formatV(format, args);
    va_end(args);
    writeLine(std::to_string(*stepCounter) + ") " + text);
    ++*stepCounter;
}

void mainNotice_log(int level, const char* format, ...) {
    (void)level;  // every level is written until the log level is known here
    if (!format) return;
    va_list args;
    va_start(args, format);
    std::string text = formatV(format, args);
    va_end(args);
    writeLine(text);
}

int mainNotice_message(const std::string& text, int icon) {
    HostUiKind kind = HostUiKind::Information;
    if (icon == MAINNOTICE_WARNING) kind = HostUiKind::Warning;
    if (icon == MAINNOTICE_CRITICAL) kind = HostUiKind::Error;
    history().push_back("MESSAGE: " + text);
    HostUiButton pressed =
        hostUi_messageBox(kind, "Kestraline", text, HostUiButtons::OK, HostUiButton::OK);
    return static_cast<int>(pressed);
}

const std::vector<std::string>& mainNotice_history() { return history(); }

void mainNotice_reset() { history().clear(); }
