// The interactive terminal: one line editor (libedit) on standard input and output, used by the
// keyin prompt and by every question the terminal responder asks.  It gives line editing, the
// arrow keys, a history of keyins kept in a file across sessions (Ctrl-R searches it), Tab
// completion from a completer the caller passes with each line, and a help key ('?') whose
// text comes from the caller too.  Without a terminal (scripts, pipes, tests) nothing here is
// used: callers read plain lines as before.
//
// This module owns the editor, its keyin history and the history file (one per process, opened
// and closed by the session).  Text is UTF-8; the editor decodes it with a UTF-8 character type
// of its own, whatever the process locale is.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// What Tab may put in place of the word being typed.
struct HostConsoleCandidates {
    size_t start = 0;                  // where the word being completed starts in the text
    std::vector<std::string> words;    // every word that fits, whole
    std::vector<std::string> notes;    // one line for each word when listed (may be empty)
    std::vector<bool> joined;          // per word: no blank follows it when it is the only one
};

// The candidates for the text before the cursor.
using HostConsoleCompleter = std::function<HostConsoleCandidates(const std::string& before)>;
// The help shown for '?' typed after the text before the cursor: true with *text to show it,
// false to take '?' as an ordinary character (inside an argument, say).
using HostConsoleHelper = std::function<bool(const std::string& before, std::string* text)>;

// Whether standard input and standard output are both a terminal.
bool hostConsole_isTerminal();
// Whether coloured messages suit standard output: a terminal whose TERM is set and not "dumb",
// and NO_COLOR not set.
bool hostConsole_wantsColour();

// Starts the editor on standard input and output and loads the keyin history from historyFile
// ("" keeps none; a missing file is an empty history; its folder is created on the first save).
// HOST_ERROR with *error when there is no terminal or the editor cannot start; the caller then
// reads plain lines.
int hostConsole_open(const std::string& historyFile, std::string* error);
bool hostConsole_isOpen();
// Saves the history and gives the terminal back as it was.
void hostConsole_close();

// Reads one line after showing the prompt.  A keyin line (`remember`) joins the history, which
// is saved at once so that a session that is killed keeps it; answers to questions are kept
// apart, in a history of their own for this session only.  Returns false at the end of input
// (Ctrl-D on an empty line), leaving the cursor after the prompt.  The line has no line end.
bool hostConsole_readLine(const std::string& prompt, std::string* line,
                          const HostConsoleCompleter& complete, const HostConsoleHelper& help,
                          bool remember);

// Forgets the answer read last (not a keyin): Up no longer brings it back.  For a line that held
// a secret.
void hostConsole_forgetLastAnswer();

// The completion of `before` for a set of candidates as Tab does it: the new text (one fitting
// word: that word, and a blank unless it is joined; several: their longest common beginning),
// and in *listed the indexes of the words to show when several fit.  Words are compared without regard to ASCII case; a completed word takes the case
// of the candidates.
std::string hostConsole_applyCompletion(const std::string& before, const HostConsoleCandidates& c,
                                        std::vector<size_t>* listed);

// The listing of candidates (or of any word list) in columns: each word padded to the longest,
// then its note; one line each.
std::string hostConsole_formatList(const std::vector<std::string>& words,
                                   const std::vector<std::string>& notes);

// The history file of the keyin prompt for this user: "$(APPDATA)/kestraline/keyin-history"
// ("" when APPDATA is not defined).
std::string hostConsole_defaultHistoryFile();
