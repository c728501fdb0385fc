/*
 * Treats a string as a list of entries split by a tokenizer, and answers counts, lookups,
 * membership, numeric-range validation and wildcard matching over it. Every query goes through
 * forEachEntry, which hands each entry with its zero-based index to a callback that returns false
 * to stop early, so lookups end at the first hit. The process-wide wildcard level is held in an
 * atomic that callers set and read, and is checked for validity when it is set.
 */
#include "pqlib/pqStringList.h"

#include <atomic>

#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringToken.h"

namespace {

std::atomic<int> gWildcardLevel{PQSTRING_WILDCARD_Alternatives};

// Calls visit(index, entry) for each entry until it returns false.
template <class Visit>
void forEachEntry(std::string_view list, std::string_view whiteSpace, std::string_view separators,
                  Visit visit) {
    // Entries longer than PQSTRING_LIST_MAXTOKEN are limited by the tokenizer, and one token
    // string is reused for every entry.
    std::string token;
    int index = 0;
    while (!list.empty()) {
        const size_t used = pqStringToken_getTTokenExtN(list, token, PQSTRING_LIST_MAXTOKEN,
                                                        whiteSpace, separators, false);
        // When the tokenizer consumes nothing the loop would never advance, so it ends.
        if (used == 0) break;
        list.remove_prefix(used);
        if (!visit(index++, token)) break;
    }
}

bool sameEntry(std::string_view a, std::string_view b, bool caseSensitive) {
    // Case-insensitive comparison uses the matcher's own case rule.
    return caseSensitive ? a == b : pqStringMatch_cmpNoCase(a, b) == 0;
}

}  // namespace

int pqStringList_setGlobalWildcardLevel(int level) {
    if (!pqStringMatch_isValidLevel(level)) return PQLIB_ERROR;
    gWildcardLevel = level;
    return PQLIB_SUCCESS;
}

PQSTRING_WILDCARD_Level pqStringList_getGlobalWildcardLevel() {
    return static_cast<PQSTRING_WILDCARD_Level>(gWildcardLevel.load());
}

int pqStringAsList_getCount(std::string_view list, std::string_view whiteSpace,
                            std::string_view separators) {
    int count = 0;
    forEachEntry(list, whiteSpace, separators, [&](int, const std::string&) {
        ++count;
        return true;
    });
    return count;
}

int pqStringAsList_getEntry(std::string& entry, std::string_view list, int index,
                            std::string_view whiteSpace, std::string_view separators) {
    int status = PQLIB_ERROR;
    forEachEntry(list, whiteSpace, separators, [&](int i, const std::string& token) {
        if (i != index) return true;
        entry = token;
        status = PQLIB_SUCCESS;
        return false;
    });
    return status;
}

int pqStringAsList_getEntryToken(std::string& token, std::string_view list, int entryIndex,
                                 int tokenIndex, std::string_view whiteSpace,
                                 std::string_view separators, std::string_view tokenSeparators) {
    std::string entry;
    if (pqStringAsList_getEntry(entry, list, entryIndex, whiteSpace, separators) != PQLIB_SUCCESS)
        return PQLIB_ERROR;
    // The entry is split again with tokenSeparators but the same whiteSpace; an entry index out of
    // range gives PQLIB_ERROR before that.
    return pqStringAsList_getEntry(token, entry, tokenIndex, whiteSpace, tokenSeparators);
}

bool pqStringAsList_isMember(std::string_view list, std::string_view entry,
                             std::string_view whiteSpace, std::string_view separators,
                             bool caseSensitive) {
    return pqStringAsList_findMemberOrder(list, entry, whiteSpace, separators, caseSensitive) >= 0;
}

int pqStringAsList_countMembers(std::string_view list, std::string_view entry,
                                std::string_view whiteSpace, std::string_view separators,
                                bool caseSensitive) {
    int count = 0;
    forEachEntry(list, whiteSpace, separators, [&](int, const std::string& token) {
        if (sameEntry(token, entry, caseSensitive)) ++count;
        return true;
    });
    return count;
}

int pqStringAsList_findMemberOrder(std::string_view list, std::string_view entry,
                                   std::string_view whiteSpace, std::string_view separators,
                                   bool caseSensitive) {
    int found = -1;
    forEachEntry(list, whiteSpace, separators, [&](int i, const std::string& token) {
        if (!sameEntry(token, entry, caseSensitive)) return true;
        found = i;
        return false;
    });
    return found;
}

bool pqStringAsList_isValidNumericRange(std::string_view list, std::string_view whiteSpace,
                                        std::string_view separators, bool allowSingle) {
    bool any = false, all = true;
    forEachEntry(list, whiteSpace, separators, [&](int, const std::string& token) {
        long long low, high;
        bool isRange;
        any = true;
        all = pqStringMatch_isValidNumericRange(token, allowSingle, low, high, isRange);
        // Stops at the first invalid entry; an empty list gives false because any stays false.
        return all;
    });
    return any && all;
}

int pqStringAsList_matchWithWildcards(bool& matched, int& where, std::string_view list,
                                      std::string_view subject, PQSTRING_WILDCARD_Level level,
                                      std::string_view whiteSpace, std::string_view separators,
                                      bool caseSensitive) {
    if (!pqStringMatch_isValidLevel(level)) return PQLIB_ERROR;
    int status = PQLIB_SUCCESS;
    int hitAt = -1;
    forEachEntry(list, whiteSpace, separators, [&](int i, const std::string& token) {
        bool hit = false;
        status = pqStringMatch_withWildcards(hit, token, subject, level, caseSensitive);
        // Both a match and a matcher error stop the walk, and hitAt records which entry caused it.
        if (status != PQLIB_SUCCESS || hit) {
            hitAt = i;
            return false;
        }
        return true;
    });
    if (status != PQLIB_SUCCESS) {
        where = hitAt;
        return status;
    }
    matched = hitAt >= 0;
    where = hitAt;
    return PQLIB_SUCCESS;
}

bool pqStringAsList_matchStringInAlphaNumericRange(std::string_view subject, std::string_view list,
                                                   PQSTRING_WILDCARD_Level level,
                                                   std::string_view whiteSpace,
                                                   std::string_view separators,
                                                   bool caseSensitive, long long& low,
                                                   long long& high, bool& isRange) {
    long long value = 0, ignored = 0;
    bool single = false;
    // A subject counts as numeric only when it is a whole number that also parses as a single
    // value, whose value is then compared with each entry.
    const bool numericSubject = pqStringMatch_isWholeNumber(subject) &&
                                pqStringMatch_isValidNumericRange(subject, true, value, ignored, single);
    bool accepted = false;
    forEachEntry(list, whiteSpace, separators, [&](int, const std::string& token) {
        long long lo = 0, hi = 0;
        bool range = false;
        // Each entry is first tried as a numeric range containing the value: for subject "12", an
        // entry read as 11 to 20 gives low 11, high 20.
        if (numericSubject && pqStringMatch_isValidNumericRange(token, true, lo, hi, range) &&
            lo <= value && value <= hi) {
            low = lo;
            high = hi;
            isRange = range;
            accepted = true;
            return false;
        }
        bool hit = false;
        // Otherwise the entry is tried as a wildcard pattern; a matcher error counts as no match,
        // and low, high and isRange are then not set.
        if (pqStringMatch_withWildcards(hit, token, subject, level, caseSensitive) == PQLIB_SUCCESS &&
            hit) {
            accepted = true;
            return false;
        }
        return true;
    });
    return accepted;
}
