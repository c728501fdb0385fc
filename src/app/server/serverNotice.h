// What the client installation and update modules (serverConfigClientCheck, serverSetup,
// serverUpgrade) write and show: numbered startup-log lines, plain log lines inside named log
// blocks, and messages for the user.  Every such line goes through these functions, which write
// to the application's general log and message function, and keep the lines in order
// (serverNotice_history) so that a caller can check what was reported.
//
// This module owns that history (process-wide, cleared by serverNotice_reset).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The boxes used for messages.
enum class ServerNoticeBox { Information, Warning, OKCancel, YesNo };

// Button values returned (the host's).
constexpr int SERVERNOTICE_OK = 3;
constexpr int SERVERNOTICE_CANCEL = 4;
constexpr int SERVERNOTICE_YES = 5;
constexpr int SERVERNOTICE_NO = 6;

// Writes a numbered line "N) text" with N = *stepCounter, which is then incremented; without a
// counter the text is written unnumbered.  level: 0 always, 1 progress, 2 detail; a line above
// the configured log level is neither written nor numbered.
void serverNotice_step(uint32_t* stepCounter, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Writes an unnumbered, time-stamped log line of a level (when the log level allows it).
void serverNotice_log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Opens and closes a named log block of the general log.
void serverNotice_begin(const std::string& blockName);
void serverNotice_end(const std::string& blockName);

// Shows a message (an id lets scripted answers find it).  Returns the button pressed; with
// nobody to answer, OK (okDefault) or the box's other answer.
int serverNotice_message(const std::string& id, const std::string& text, ServerNoticeBox box,
                         bool okDefault);
// A Yes/No question; true for Yes (also for OK, the answer of a session that cannot show boxes
// when okDefault is set).
bool serverNotice_question(const std::string& id, const std::string& text, bool yesDefault);
// A radio box with OK and Cancel: the index chosen, or -1 for Cancel.
int serverNotice_radio(const std::string& id, const std::string& title, const std::string& text,
                       const std::vector<std::string>& choices, int defaultIndex);

// Every line written and message shown since the last reset, in order: log lines as written (only
// those the log level allows)
// (numbered ones with their "N) "), block openings as "BEGIN name", closings as "END name", and
// messages as "MESSAGE: text".
const std::vector<std::string>& serverNotice_history();
void serverNotice_reset();
