// Answers files of the scripted responder: reading them, and handing out their answers in
// order to the questions that match them.
//
// An answers file is plain text, one answer a line: `PATTERN => ANSWER`, `#` comments and blank
// lines ignored.  The pattern is matched against the question's id or its text; `*` stands for
// any run of characters.  Answers are consumed: each line answers one question, so the same
// pattern may appear several times for successive questions.  The format is described for users
// in the README ("Answers files").
//
// This module owns the loaded answer list (one per process, replaced by each successful load).
#pragma once

#include <string>
#include <vector>

struct HostUiAnswer {
    std::string file;                   // the answers file it came from
    int line = 0;                       // its line number there (from 1)
    std::string patternText;            // the pattern as written (for messages)
    std::vector<std::string> segments;  // literal pieces; a wildcard stands between each two
    std::string answer;                 // the answer text, trimmed, as written
    bool used = false;
};

// Reads an answers file.  On success the loaded answers are replaced and HOST_SUCCESS is
// returned; on a bad file HOST_ERROR, *error (when given) says "FILE:LINE: what is wrong", and
// the answers loaded before are kept unchanged.
int hostUiAnswers_load(const std::string& path, std::string* error);

// Parses answers-file text as if read from a file of that name (same rules as _load; the file
// name is only used in messages).
int hostUiAnswers_loadText(const std::string& text, const std::string& fileName,
                           std::string* error);

// The first unused answer whose pattern matches the id (when not empty) or the text; it is
// marked used.  Returns nullptr when no unused answer matches.
const HostUiAnswer* hostUiAnswers_take(const std::string& id, const std::string& text);

// Whether a pattern (as stored in an answer) matches a text.
bool hostUiAnswers_patternMatches(const HostUiAnswer& answer, const std::string& text);

// Every loaded answer (used or not), in file order.
const std::vector<HostUiAnswer>& hostUiAnswers_all();
// The answers not consumed so far.
std::vector<HostUiAnswer> hostUiAnswers_unused();

// Forgets the loaded answers.
void hostUiAnswers_clear();

// Splits an answer into its main part and an optional trailing toggle token: " +toggle" sets
// *toggle to 1, " -toggle" to 0; without one *toggle is -1.  Returns the main part, trimmed.
std::string hostUiAnswers_splitToggle(const std::string& answer, int* toggle);

// The value of a text answer: the text itself, or, when it is enclosed in double quotes, the
// quoted text with its escapes (\" \\ \n \t) resolved.  Returns HOST_ERROR with *error set when
// the quotes are not closed.
int hostUiAnswers_unquote(const std::string& answer, std::string* value, std::string* error);

// Splits a form answer "name=value; name=value; [Cancel]" into its pairs (values unquoted as
// above); a final "[OK]" or "[Cancel]" sets *button ("OK" when none).  HOST_ERROR with *error
// naming the fault for a piece without '=', an empty name or unclosed quotes.
int hostUiAnswers_splitForm(const std::string& answer,
                            std::vector<std::pair<std::string, std::string>>* pairs,
                            std::string* button, std::string* error);
