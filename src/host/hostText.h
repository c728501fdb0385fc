// Small text helpers shared by the host and the application (keyins, active parameters,
// sessions, dialogs, configuration and settings files): blanks, trimming, words and ASCII case.  Keyin words and host keywords are ASCII, so
// case is folded for A-Z only; names are compared by the application's own rules elsewhere.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Space, tab, carriage return or line feed.
bool hostText_isBlank(char c);
std::string hostText_trim(const std::string& s);
// Trims spaces and tabs only.  Line-based formats (configuration files, INI files, answers
// files, "NAME = value" keyins) have already cut their lines, and a carriage return that is left
// inside a line is part of its text there, not a blank.
std::string hostText_trimBlanks(const std::string& s);
char hostText_lower(char c);
std::string hostText_lowered(std::string s);
char hostText_upper(char c);
std::string hostText_uppered(std::string s);
bool hostText_equalNoCase(const std::string& a, const std::string& b);
// Whether `word` starts with `prefix`, ignoring case.
bool hostText_startsWithNoCase(const std::string& word, const std::string& prefix);
// Whether `word` occurs anywhere in `text`, ignoring case.
bool hostText_containsNoCase(const std::string& text, const std::string& word);

// A blank-separated word and the offset where it starts in the text.
struct HostTextToken {
    std::string text;
    size_t start;
};
std::vector<HostTextToken> hostText_tokenize(const std::string& s);

// The lines of a text file without their ends ("\n" or "\r\n"); a UTF-8 byte-order mark at the
// start is left out of the first line, and a last line without an end is kept.
std::vector<std::string> hostText_splitLines(const std::string& bytes);
