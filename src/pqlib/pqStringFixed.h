// Fixed lists: separator-delimited lists kept in a field of fixed size (a caller's buffer, or a
// std::string with a byte limit), and reading the value-or-range entries of such lists.  An
// entry that does not fit is refused whole; the list is never left half-written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends `entry` (after `separator` when the list is not empty) to the terminated list in
// buffer[bufferSize].  PQLIB_ERROR, buffer unchanged, when the result with its terminator would
// not fit or the buffer holds no terminator.
int pqStringFixed_listAppend(char* buffer, size_t bufferSize, std::string_view entry,
                             std::string_view separator);
// The same for a list kept in a std::string of at most maxBytes bytes.
int pqStringFixed_listAppend(std::string& list, size_t maxBytes, std::string_view entry,
                             std::string_view separator);

// Reads one entry of a list of values and ranges: a number ("2.5"), or two numbers joined by a
// hyphen ("0.5-1.25", "-3 - -1"; blanks allowed around each number).  False, outputs untouched,
// when the entry is neither or the range runs backwards.
bool pqStringFixed_listReadDoubleRange(std::string_view entry, double& low, double& high,
                                       bool& isRange);
