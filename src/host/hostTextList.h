// Lists written in one line of text: entries parted by separator characters, and number ranges
// such as "1-3,7".  Nothing is kept between calls.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The entries of text parted at any of the separator characters, each trimmed of blanks and line
// ends; empty entries are left out.  A null text gives none.
std::vector<std::string> hostTextList_split(const char* text, const char* separators);

// The numbers of a range list ("2", "1,4-6", blanks allowed around each part) as 0-based
// indexes, in the order written (a number listed twice comes twice).  Every number must lie in
// 1..limit and a range must not run backwards; otherwise false, with *bad the part that is wrong
// and *indexes unspecified.  An empty text gives no indexes and true.
bool hostTextList_parseRanges(const std::string& text, size_t limit, std::vector<size_t>* indexes, std::string* bad);
