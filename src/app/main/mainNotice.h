// What the settings and configuration modules report: numbered startup-log lines ("%d) ..."),
// plain log lines, and messages for the user.  Every such line of mainSettings*, comConfig* and
// serverConfig* goes through these three functions, so that they can be pointed at the
// application's log and message functions in one place.
//
// For now the log lines go to the host's session log and the messages to the host's message box
// (the user interface's responder decides whether anyone sees it).  The lines are also kept in
// order (mainNotice_history) so that a caller can show or check what was reported.
//
// REWIRE: mainNotice_step and mainNotice_log are to write through comLog_printf, and
// mainNotice_message through errorMsg_logMessage, once those modules are in the tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Icons of user messages.
constexpr int MAINNOTICE_INFO = 1;
constexpr int MAINNOTICE_WARNING = 3;
constexpr int MAINNOTICE_CRITICAL = 4;

// Writes a numbered line: "N) " followed by the formatted text, N being *stepCounter, which is
// then incremented.  Without a counter nothing is written.
void mainNotice_step(uint32_t* stepCounter, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Writes an unnumbered log line of a level (0 always, 1 progress, 2 detail).
void mainNotice_log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Shows a message to the user and writes it to the log.  Returns the button pressed (the
// host's button numbers: 3 OK, 4 Cancel).
int mainNotice_message(const std::string& text, int icon);

// Every line written and message shown since the last reset, in order: log lines as written,
// messages as "MESSAGE: text".
const std::vector<std::string>& mainNotice_history();
void mainNotice_reset();
