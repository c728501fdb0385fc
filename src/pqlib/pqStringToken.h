// Tokens and CSV fields.  Reads the next token of a text given a set of whitespace characters
// (skipped around tokens) and a set of separator characters (ending a token), optionally
// honouring quotes; reads and writes CSV fields with a chosen separator and text qualifier.
// Sets are sets of single-byte characters; a multi-byte UTF-8 character inside a token is
// never split.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Next token of `text`: leading whitespace is skipped, the token runs to the next separator
// (which is consumed) or the end, and whitespace at its end is dropped.  With allowQuotes a
// token that begins with " or ' runs to the matching quote (a doubled quote stands for one) and
// may contain separators.  The token is cut to maxLen bytes on a character boundary; the whole
// of it is consumed anyway.  Returns the bytes consumed, 0 when only whitespace is left.
size_t pqStringToken_getTTokenExtN(std::string_view text, std::string& token, size_t maxLen,
                                   std::string_view whiteSpace, std::string_view separators,
                                   bool allowQuotes);
size_t pqStringToken_getTTokenN(std::string_view text, std::string& token, size_t maxLen,
                                std::string_view whiteSpace, std::string_view separators);
size_t pqStringToken_getTToken(std::string_view text, std::string& token,
                               std::string_view whiteSpace, std::string_view separators);

// Reads the CSV field that starts at `pos` and moves pos past its separator.  A field that
// begins with the qualifier runs to the closing qualifier (a doubled qualifier stands for one,
// separators and line breaks inside are kept); text after the closing qualifier up to the next
// separator is kept as well.  A qualifier of '\0' means no quoting.  Returns false once the line
// is used up; an empty line and a line ending in a separator give an empty last field.
bool pqStringToken_getCSV(std::string_view line, size_t& pos, std::string& field,
                          char separator = ',', char qualifier = '"');
// All the fields of one line.
std::vector<std::string> pqStringToken_splitCSV(std::string_view line, char separator = ',',
                                                char qualifier = '"');

// A field for CSV output: quoted (qualifier doubled inside) when it holds the separator, the
// qualifier, a line break or blanks at either end, or always when asked.  Without a qualifier
// ('\0') a field holding the separator or a line break cannot be written: PQLIB_ERROR, out
// untouched.
int pqStringToken_formatCSVExt(std::string& out, std::string_view field, char separator,
                               char qualifier, bool alwaysQuote);
// With a comma and double quotes.
std::string pqStringToken_formatCSV(std::string_view field);
