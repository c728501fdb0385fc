// Small text helpers shared by the host and the application (keyins, active parameters,
// sessions, dialogs, configuration and settings files): blanks, trimming, words and ASCII case.
// Keyin words and host keywords are ASCII, so case is folded for A-Z only; names are compared by
// the application's own rules elsewhere.  These are the case-blind comparisons of file names,
// extensions, keywords, column and login names: unlike strcasecmp they do not depend on the
// process locale (which the load sets), so a name compares the same for every user.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Space, tab, carriage return or line feed.
bool hostText_isBlank(char c);
// Trims blanks (hostText_isBlank) at both ends.
std::string hostText_trim(const std::string& s);
// The same, as a view into the caller's text (nothing copied).
std::string_view hostText_trimView(std::string_view s);
// Trims every character of `chars` at both ends (" \t\"" takes blanks and quotes, in any order),
// as a view into the caller's text.
std::string_view hostText_trimChars(std::string_view s, std::string_view chars);
// Trims spaces and tabs only.  Line-based formats (configuration files, INI files, answers
// files, "NAME = value" keyins) have already cut their lines, and a carriage return that is left
// inside a line is part of its text there, not a blank.
std::string hostText_trimBlanks(const std::string& s);
char hostText_lower(char c);
std::string hostText_lowered(std::string s);
char hostText_upper(char c);
std::string hostText_uppered(std::string s);
bool hostText_equalNoCase(std::string_view a, std::string_view b);
// Three-way order (<0, 0, >0) with A-Z read as a-z, byte by byte otherwise: the order strcasecmp
// gives in the "C" locale ("A_B" before "AB", since '_' sorts before 'b').
int hostText_compareNoCase(std::string_view a, std::string_view b);
// Whether `word` starts with `prefix`, ignoring case.
bool hostText_startsWithNoCase(std::string_view word, std::string_view prefix);
// Whether `word` occurs anywhere in `text`, ignoring case.
bool hostText_containsNoCase(std::string_view text, std::string_view word);
// The number of edits (a character inserted, removed or changed, or two neighbours swapped)
// between two words, A-Z read as a-z: what "did you mean" offers the nearest known word by.
// Meant for short words (keys, commands): it takes time and memory of the product of the lengths.
size_t hostText_editDistanceNoCase(std::string_view a, std::string_view b);

// A blank-separated word and the offset where it starts in the text.
struct HostTextToken {
    std::string text;
    size_t start;
};
std::vector<HostTextToken> hostText_tokenize(const std::string& s);

// The lines of a text file without their ends ("\n" or "\r\n"); a UTF-8 byte-order mark at the
// start is left out of the first line, and a last line without an end is kept.
std::vector<std::string> hostText_splitLines(const std::string& bytes);
