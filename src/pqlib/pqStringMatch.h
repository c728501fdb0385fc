// Pattern matching and comparison of names.  Every name a standard stores (level, cell, style,
// tag value, file and model names) may be a pattern; this module owns the one pattern language
// of the system at its six levels, the matcher that applies it, the replacement that carries a
// pattern's wildcard text over to a new name, the help texts of each level, numeric ranges, and
// the case-blind comparisons, character-class questions and edit distance used around them.
//
// Text is UTF-8; patterns and subjects are compared character by character (not byte by byte).
// Case rule: when a call is not case-sensitive, characters are compared after upper-casing
// (pqString_toUpperChar), bracket ranges too, and the regular-expression engines match caselessly.
// Compiled regular expressions are cached per thread; nothing else is kept between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How much of the pattern language is active; stored as a 32-bit integer and configured as a
// number.
enum PQSTRING_WILDCARD_Level : int32_t {
    PQSTRING_WILDCARD_None = 0,          // the whole pattern equals the whole subject
    PQSTRING_WILDCARD_Simple = 1,        // ? one character, * zero or more
    PQSTRING_WILDCARD_Classes = 2,       // plus [ABC], [A-Z], [^A-Z]
    PQSTRING_WILDCARD_Alternatives = 3,  // plus | (zero or one character) and [ABC,DEF]
    PQSTRING_WILDCARD_Perl = 4,          // a Perl-compatible regular expression, searched for
    PQSTRING_WILDCARD_Posix = 5,         // a POSIX extended regular expression, searched for
};

// True for a number 0..5.
bool pqStringMatch_isValidLevel(int level);

// Matches a subject against a pattern.  Returns PQLIB_SUCCESS with the answer in `matched`, or a
// non-zero status with `matched` untouched: PQLIB_ERROR for a level outside 0..5, a Perl
// expression that does not compile, memory exhaustion or a pattern nested too deeply to walk;
// a POSIX expression that does not compile returns its compile error code.  Levels 0-3 match
// the whole subject; levels 4 and 5 search for the expression anywhere in it.
int pqStringMatch_withWildcards(bool& matched, std::string_view pattern, std::string_view subject,
                                PQSTRING_WILDCARD_Level level, bool caseSensitive);
// The same for C strings; a null pattern or subject is PQLIB_ERROR.
int pqStringMatch_withWildcards(bool& matched, const char* pattern, const char* subject,
                                PQSTRING_WILDCARD_Level level, bool caseSensitive);

// ? and * from level 1, | from level 3.
bool pqStringMatch_charIsWildcard(char32_t ch, PQSTRING_WILDCARD_Level level);
// True when the pattern holds a character special at that level: a wildcard; from level 2 a
// '[' not preceded by a backslash; from level 4 any of \ ^ . $ ( { + -.  Null is not special.
bool pqStringMatch_isRegEx(std::string_view pattern, PQSTRING_WILDCARD_Level level);
bool pqStringMatch_isRegEx(const char* pattern, PQSTRING_WILDCARD_Level level);
// Byte offset of the first wildcard character, or std::string_view::npos.
size_t pqStringMatch_findFirstWildCard(std::string_view text, PQSTRING_WILDCARD_Level level);

// Tries the patterns in order and stops at the first that matches (index set to it) or at the
// first error (its status returned, index set to the failing pattern).  No match: matched false,
// index -1.
int pqStringArray_matchWithWildcards(bool& matched, int& index, std::string_view subject,
                                     const std::vector<std::string>& patterns,
                                     PQSTRING_WILDCARD_Level level, bool caseSensitive);

// Parses n or n-m (blanks allowed around the token and the hyphen; each side a whole number of
// at most 63 digits that fits in 64 bits).  A single n is valid only with allowSingle; n-m only
// when n <= m.  On success low/high/isRange are set; otherwise they are left alone.
bool pqStringMatch_isValidNumericRange(std::string_view token, bool allowSingle, long long& low,
                                       long long& high, bool& isRange);

// Replacement, used to carry part of a name across to a new one.  A subject that does not match
// `pattern` comes back unchanged in `out`.  At level 0 a match gives `replacement` itself.  At
// levels 1-3 `replacement` is copied left to right and each of its wildcard characters takes, at
// level 1, the subject text covered by the next wildcard of `pattern` (pattern A*, replacement
// B*, subject ATEXT gives BTEXT); at levels 2 and 3 each such wildcard becomes the empty string
// (B).  Regular expressions (levels 4, 5) define no replacement: the subject comes back.  A
// pattern that fails to compile returns its status with the subject in `out`.
int pqStringMatch_replaceWithWildcards(std::string_view subject, std::string& out,
                                       std::string_view pattern, std::string_view replacement,
                                       PQSTRING_WILDCARD_Level level, bool caseSensitive);
// First step of the replacement at level 1: the pattern's literal prefix must match the
// subject's, then the first wildcard covers the subject text given to `covered`; the pattern
// and subject after it are returned for the next step.  PQLIB_ERROR when the pattern has no
// wildcard or the rest cannot match.
int pqStringMatch_expandFirstWildcard(std::string_view pattern, std::string_view subject,
                                      bool caseSensitive, std::string& covered,
                                      std::string& patternRest, std::string& subjectRest);
// Finds the first (leftmost, then shortest) part of `text` matched by a level-1 pattern;
// byte offset and length go to start/length.  False when there is none.
bool pqStringMatch_findSubStringWithWildcards(std::string_view text, std::string_view pattern,
                                              bool caseSensitive, size_t& start, size_t& length);

// Appends the help text of a level to `hints` (lines joined by newlines, no final newline).
// PQLIB_ERROR for a level outside 0..5, nothing appended.
int pqStringMatch_buildWildcardHints(std::string& hints, int level);

// ---- comparisons -------------------------------------------------------------------------------
// Three-way results (<0, 0, >0) over upper-cased characters.
int pqStringMatch_cmpNoCase(std::string_view a, std::string_view b);
// Compares at most the first n characters of each.
int pqStringMatch_cmpNoCaseN(std::string_view a, std::string_view b, size_t n);
// 0 when text begins (ends) with the given part, ignoring case; else the order of the compared
// stretch against the part.
int pqStringMatch_cmpPrefixNoCase(std::string_view text, std::string_view prefix);
int pqStringMatch_cmpSuffixNoCase(std::string_view text, std::string_view suffix);
// Case-sensitive comparison that skips blanks, tabs and line breaks on both sides.
int pqStringMatch_cmpNoWhiteSpace(std::string_view a, std::string_view b);
// Byte offset of the first case-blind occurrence of `find` in `text`, or npos.  An empty
// `find` is found at 0.
size_t pqStringMatch_findTStringI(std::string_view text, std::string_view find);
// An optional sign, digits and at most one decimal point, with at least one digit.
bool pqStringMatch_isNumeric(std::string_view text);
// Only letters (isAlpha) or letters and digits (isAlphaNumeric); false for the empty string.
bool pqStringMatch_isAlpha(std::string_view text);
bool pqStringMatch_isAlphaNumeric(std::string_view text);
// Only the digits 0-9, at least one.
bool pqStringMatch_isWholeNumber(std::string_view text);
// Unit-cost insert/delete/substitute distance over characters; -1 when memory runs out.
int pqStringMatch_calcLevenshteinDistance(std::string_view a, std::string_view b);
