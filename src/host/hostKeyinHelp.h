// Completion and help for keyins at the prompt, over every loaded keyin table and the host's own
// keyins (hostKeyin_following): what Tab offers for the word being typed, what '?' lists after
// a partial keyin, and the text of the host keyin "help".  Only keyins that run something are
// offered: a table's word leads to a command with a handler.  Nothing is kept between calls but
// that switch.
#pragma once

#include <string>

#include "host/hostConsole.h"

// The words that may stand where the text before the cursor ends: whole table words (a word
// ending with '=' is joined to its value, so no blank follows it), each with its one-line
// description as its note.  No candidates inside an argument or after a word that matches
// nothing.
HostConsoleCandidates hostKeyinHelp_complete(const std::string& before);

// The help for '?' typed after `before`: the words that may follow it, each with its
// description ("After KESTRALINE CONFORM:" and one line a word), the words that the partial last
// word may become, or why the words typed so far name nothing.  False when the text already
// runs into a command's argument, where '?' is an ordinary character.
bool hostKeyinHelp_describe(const std::string& before, std::string* text);

// Whether a table word is offered only when it leads to a command with a handler (on, as sessions
// have it), or whenever the tables declare it (the tables on their own, before any handler).
void hostKeyinHelp_offerOnlyHandled(bool on);

// What the host keyin "help" shows: with no words, how to use Tab, '?' and the history; with
// words ("help KESTRALINE CONFORM"), the words that may follow them, as '?' lists them.
std::string hostKeyinHelp_usage(const std::string& words);
