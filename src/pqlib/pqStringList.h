// Lists held in a string: "A, B, C" style texts in which features keep several names, patterns
// or numeric ranges.  Entries are read as tokens (pqStringToken): whitespace around an entry is
// dropped, separators end it.  This module also keeps the process-wide wildcard level used by
// the string-list comparison hooks (default 3, the configured _KESTRALINE_WILDCARD_TYPE).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pqlib/pqStringMatch.h"

// Longest entry that is read from a list; longer entries are cut (on a character boundary).
constexpr size_t PQSTRING_LIST_MAXTOKEN = 511;

// The process-wide wildcard level.  Setting a level outside 0..5 is PQLIB_ERROR and keeps the
// current one.
int pqStringList_setGlobalWildcardLevel(int level);
PQSTRING_WILDCARD_Level pqStringList_getGlobalWildcardLevel();

// Number of entries (an empty entry between two separators counts; a final separator does not
// start one).
int pqStringAsList_getCount(std::string_view list, std::string_view whiteSpace,
                            std::string_view separators);
// Entry number `index` (from 0).  PQLIB_ERROR when there is none; entry untouched.
int pqStringAsList_getEntry(std::string& entry, std::string_view list, int index,
                            std::string_view whiteSpace, std::string_view separators);
// Token number `tokenIndex` of entry number `entryIndex`, the entry being split at
// tokenSeparators (for lists of records such as "lib,type,prop,1,3,A*;lib2,...").
int pqStringAsList_getEntryToken(std::string& token, std::string_view list, int entryIndex,
                                 int tokenIndex, std::string_view whiteSpace,
                                 std::string_view separators, std::string_view tokenSeparators);
// Whether some entry equals `entry` as a whole (case-blind unless caseSensitive).
bool pqStringAsList_isMember(std::string_view list, std::string_view entry,
                             std::string_view whiteSpace, std::string_view separators,
                             bool caseSensitive);
// How many entries equal `entry`.
int pqStringAsList_countMembers(std::string_view list, std::string_view entry,
                                std::string_view whiteSpace, std::string_view separators,
                                bool caseSensitive);
// Index of the first entry equal to `entry`, or -1.
int pqStringAsList_findMemberOrder(std::string_view list, std::string_view entry,
                                   std::string_view whiteSpace, std::string_view separators,
                                   bool caseSensitive);
// True when the list has entries and every one is a numeric range (n-m, or n with allowSingle).
bool pqStringAsList_isValidNumericRange(std::string_view list, std::string_view whiteSpace,
                                        std::string_view separators, bool allowSingle);

// Matches each entry, as a pattern, against the subject in list order and stops at the first
// match: matched true and `where` its index.  No match: matched false, where -1.  A pattern that
// fails (an expression that does not compile) stops the walk with its status; where is its index.
int pqStringAsList_matchWithWildcards(bool& matched, int& where, std::string_view list,
                                      std::string_view subject, PQSTRING_WILDCARD_Level level,
                                      std::string_view whiteSpace, std::string_view separators,
                                      bool caseSensitive);

// True when some entry accepts the subject: when the subject is a whole number and the entry a
// numeric range n or n-m holding it (low/high/isRange then describe that entry), or else when
// the entry matches the subject as a pattern.  An entry whose pattern fails counts as no match.
bool pqStringAsList_matchStringInAlphaNumericRange(std::string_view subject, std::string_view list,
                                                   PQSTRING_WILDCARD_Level level,
                                                   std::string_view whiteSpace,
                                                   std::string_view separators,
                                                   bool caseSensitive, long long& low,
                                                   long long& high, bool& isRange);
