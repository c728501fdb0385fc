// Quoted fields of the batch commands' text files and keyin arguments: a field is either bare
// text up to the next separator (blanks around it dropped) or a text in double quotes, where two
// double quotes stand for one.  Pure functions; nothing is kept.
#pragma once

#include <string>
#include <vector>

// Splits a line at the separator (',' for files, ' ' for keyin arguments, where runs of blanks
// separate once).  false with *error saying what is wrong (a quote left open, text after a
// closing quote).
bool batchFields_split(const std::string& line, char separator, std::vector<std::string>* fields, std::string* error);
// A text in double quotes, its double quotes doubled.
std::string batchFields_quote(const std::string& text);
