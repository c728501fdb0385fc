// Truncation of texts for display in fields of limited width: the text is cut to a number of
// characters and a filler (such as "...") shows where something was left out.  Lengths count
// characters, not bytes, so a cut never splits a UTF-8 sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Which part of the text is kept: its start (filler at the end), its end (filler at the start)
// or both ends (filler in the middle).
enum PQSTRING_TRUNCATE_Align {
    PQSTRING_TRUNCATE_Left = 0,
    PQSTRING_TRUNCATE_Middle = 1,
    PQSTRING_TRUNCATE_Right = 2,
};

// The text itself when it has at most maxChars characters; otherwise maxChars characters made
// of the kept part and the filler (the filler alone, cut, when it does not leave room).
std::string pqStringTruncate_simple(std::string_view text, size_t maxChars,
                                    std::string_view filler, PQSTRING_TRUNCATE_Align align);
// When the text holds the separator exactly once and its longer side fits together with the
// separator and filler, that side is kept and the filler replaces the other; else as simple.
std::string pqStringTruncate_atSeparator(std::string_view text, size_t maxChars,
                                         std::string_view separator, std::string_view filler,
                                         PQSTRING_TRUNCATE_Align align);
// Keeps the text from the last separator on (the last part of a full path name) and as much of
// the start as fits, with the filler between; when even the last part does not fit, the end of
// the text is kept.
std::string pqStringTruncate_atRightSeparator(std::string_view text, size_t maxChars,
                                              std::string_view separator, std::string_view filler);
