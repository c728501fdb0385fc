// What the settings and configuration modules report: numbered startup-log lines ("N) ..."),
// plain log lines, and messages for the user.  Lines go to the general log (comLog), messages
// through the application's message function (errorMsg: a box in graphics mode, the
// error-message log in non-graphical mode).
//
// The numbered lines carry the load's step counter: the functions called during the load take
// it by address, so the numbering runs on across them.
#pragma once

#include <cstdint>
#include <string>

// Icons of user messages (the message function's numbers).
constexpr int MAINNOTICE_INFO = 1;
constexpr int MAINNOTICE_WARNING = 3;
constexpr int MAINNOTICE_CRITICAL = 4;

// Writes a numbered line, always (level 0): "N) " followed by the formatted text, N being
// *stepCounter, which is then incremented.  Without a counter nothing is written.
void mainNotice_step(uint32_t* stepCounter, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Writes an unnumbered, time-stamped log line of a level (0 always, 1 progress, 2 detail).
void mainNotice_log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Shows a message with an OK button (warning, information or critical by its icon) and writes it
// to the general log at level 1; returns the button (3 OK).
int mainNotice_message(const std::string& text, int icon);
