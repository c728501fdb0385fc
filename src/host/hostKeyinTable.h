// Keyin command tables: the word trees that applications declare in code, which of them are
// loaded, and the parser that turns a typed keyin into a 64-bit command number and the rest of
// the line.  This module owns the declared and the loaded tables; handlers, dispatch and the
// command queue live in hostKeyin and hostKeyinQueue.
//
// Numbering.  A table has a number (1-255) and a name; the name is the root word that is typed
// first ("KESTRALINE").  The command number carries the table number in its most significant
// byte, then one byte per word below the root, each the word's index (counted from 1, in
// declaration order) among its siblings.  Bytes below the last word are zero, so a handler on a
// word that has sub-words has zeros below it.  KESTRALINE CONFORM NEXT, where CONFORM is word 24
// of table 3 and NEXT is word 12 under CONFORM, is 0x03180C0000000000.
//
// Sub-tables.  A word may continue in another table (`subTable`): the words typed after it are
// matched against that table's words and numbered by that table, so the number starts again
// with the sub-table's number in the top byte and the sub-table's word indexes below it.
// Loading a table also makes the tables it refers to usable; a table loaded by name is a root
// of its own.
//
// Matching.  Words are matched without regard to case.  A typed word that equals a declared
// word matches it; otherwise a typed word that starts exactly one declared word at that place
// matches it (a unique abbreviation).  The parse errors, word for word:
//   Ambiguous keyin word "CON"   (the word starts two or more declared words)
//   Unknown keyin word "FOO"     (a word below the root that matches nothing, where a word must
//                                 follow because the word before it takes no handler itself)
//   Incomplete keyin "KESTRALINE CONFORM"   (the keyin stops at a word that takes no handler)
// A word that takes a handler and also has sub-words passes a following word that matches none
// of its sub-words to its handler as the rest of the line.  The first word is looked up among
// the root words of the loaded tables; when it matches none the keyin is not a table keyin
// (`known` false), and the caller tries the host's own keyins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostKeyinWord {
    std::string text;                     // the word as declared (one word, no blanks)
    std::vector<HostKeyinWord> subWords;  // words that may follow, indexed from 1 in this order
    int subTable = 0;                     // 1-255: the following words are those of that table
    bool command = false;                 // with sub-words or a sub-table: the word itself also
                                          // takes a handler (a word without either always does)
    std::string description{};            // one line saying what the word does (help at the
                                          // prompt); may be empty
};

struct HostKeyinTableOptions {
    std::string task;             // the application that owns the table ("" the main one)
    bool rootIsCommand = false;   // the root word itself takes a handler (always, without words)
    std::string description{};    // one line saying what the table's keyins are for
};

// Declares a table.  Errors (shown through hostMsg_error, HOST_ERROR returned, nothing kept):
// a number outside 1-255, an empty or blank-containing name or word, a name or number already
// declared for the task, two words of one level equal without regard to case, more than 255
// words at one level, words nested deeper than seven levels, a sub-table number outside 1-255,
// a word with both sub-words and a sub-table.
int hostKeyin_declareTable(const std::string& name, int tableNumber,
                           const std::vector<HostKeyinWord>& words,
                           const HostKeyinTableOptions& options = {});

// Makes a declared table active (its root word can be typed).  Errors: no table of that name
// was declared for the task ("Command table \"X\" is not declared"), or it refers to a
// sub-table number that is not declared ("Command table \"X\" refers to undeclared sub-table
// N").  Loading a loaded table again succeeds and changes nothing.
int hostKeyin_loadCommandTable(const std::string& name, const std::string& task = "");

// Whether a table of that name is loaded for the task.
bool hostKeyin_isTableLoaded(const std::string& name, const std::string& task = "");

struct HostKeyinParse {
    int status = 0;           // HOST_SUCCESS or HOST_ERROR
    bool known = false;       // the first word matched a root word of a loaded table
    std::uint64_t number = 0; // the command number (when status is HOST_SUCCESS)
    std::string task;         // the task owning the table the keyin was found in
    std::string words;        // the matched words as declared, joined by single blanks
    std::string rest;         // the unparsed rest of the line (leading blanks removed)
    std::string error;        // the error text (when status is HOST_ERROR and known is true)
};

// Parses a keyin against the loaded tables (all tasks, or only the tables of `*onlyTask`).
// Shows nothing.  When two tasks load tables with the same root word, the table loaded first
// answers untargeted keyins.  With `abbreviatedRoot` false the first word must be a root word
// in full (the dispatcher uses this to let the host's own keyins come before abbreviations).
HostKeyinParse hostKeyin_parse(const std::string& keyin, const std::string* onlyTask = nullptr,
                               bool abbreviatedRoot = true);

// The command number of a keyin's words (abbreviations allowed), or 0 when they do not name a
// command of a loaded table.  Any words after the command are ignored as its argument.
std::uint64_t hostKeyin_commandNumber(const std::string& words, const std::string& task = "");

// The declared words of a command number of a task's tables ("KESTRALINE CONFORM NEXT"), or ""
// when no loaded table declares it.  A sub-table's number is spelled with the words leading to
// the first place it is attached.
std::string hostKeyin_commandWords(std::uint64_t number, const std::string& task = "");

// A command number as sixteen upper-case hexadecimal digits with the 0x prefix.
std::string hostKeyin_formatNumber(std::uint64_t number);

// ---- What may be typed next (completion and help at the prompt) ----

// One word that may follow the words typed so far.
struct HostKeyinChoice {
    std::string word;         // as declared ("CONFORM"), or a host keyword such as "lv="
    std::string description;  // one line, may be empty
    bool command = false;     // the keyin ending with this word runs a command
    bool more = false;        // further words may follow it
};

struct HostKeyinFollow {
    bool matched = false;    // every typed word named one word (exactly or as a unique
                             // abbreviation); false with `error` saying which did not
    std::string words;       // the typed words as declared, joined by single blanks
    bool command = false;    // the typed words already form a command
    bool argument = false;   // the typed words reach the last word of a keyin (or run past
                             // it): what follows is argument text, and no word can follow
    std::vector<HostKeyinChoice> choices;  // the words that may follow, in declaration order
                                           // (first words: table roots in load order, then
                                           // the host's keywords)
    std::string error;       // Unknown keyin word "X" / Ambiguous keyin word "X"
};

// The words that may follow `typedWords` (whole words, abbreviations allowed), over every loaded
// table of every task and the host's own keyins described below.  No typed words: every first
// word.  The typed words are matched as the dispatcher matches them: a table root named in full
// first, then the host's keywords, then an abbreviated table root.
HostKeyinFollow hostKeyin_following(const std::vector<std::string>& typedWords);

// The host's own keyins (answered by host modules, not by tables) are described here too, so
// that completion and help offer them beside the tables' words.  Each owner (a host module)
// gives its keywords as word trees: a word ending with '=' takes its value joined to it
// ("lv=KERB").  Describing again under the same owner replaces the earlier words; an empty list
// removes them.  The descriptions are part of the program, not of a session: resets keep them.
void hostKeyin_describeHostKeyins(const std::string& owner, const std::vector<HostKeyinWord>& words);

// Forgets the tables of one task (declared and loaded); used when an application unloads.
void hostKeyin_forgetTables(const std::string& task);
// Forgets all tables.
void hostKeyin_resetTables();
