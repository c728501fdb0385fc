// The host's message centre: the status, prompt and error lines that the host and the
// application show to the user.  Each line goes to the terminal (when the session has one) and
// to the session log (when one is open).  The last text of each area is kept so that the
// application and the tests can read back what the user was shown.
#pragma once

#include <string>
#include <vector>

enum class HostMsgArea { Status, Prompt, Error, Command };

// Shows a text in one area of the message centre.
void hostMsg_show(HostMsgArea area, const std::string& text);
void hostMsg_status(const std::string& text);
void hostMsg_prompt(const std::string& text);
void hostMsg_error(const std::string& text);

// Writes a line to the session log only (host notes such as a defaulted scripted answer).
void hostMsg_log(const std::string& text);

// The text last shown in an area ("" when nothing was shown since the last reset).
std::string hostMsg_last(HostMsgArea area);
// Every line shown since the last reset, in order, as "area: text".
const std::vector<std::string>& hostMsg_history();

// Whether lines are echoed to the terminal (stdout); on by default.
void hostMsg_setTerminal(bool enabled);
// Whether the echoed lines go to stderr instead of stdout: for the tools whose stdout is their
// data (progress and messages must not mix into it).  Off by default.
void hostMsg_setTerminalStderr(bool enabled);
// Whether the echoed lines carry the terminal's colours (errors red, prompts yellow, status
// cyan); off by default, and the session log never has them.
void hostMsg_setColours(bool enabled);
// Opens (appending) the session log; an empty path closes it.  Returns HOST_SUCCESS or HOST_ERROR.
int hostMsg_openSessionLog(const std::string& path);
std::string hostMsg_sessionLogPath();

// Forgets the kept lines and closes the session log (a new session starts clean).
void hostMsg_reset();

const char* hostMsg_areaName(HostMsgArea area);
