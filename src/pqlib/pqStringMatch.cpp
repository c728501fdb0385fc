#include "pqlib/pqStringMatch.h"

#include <pcre.h>
#include <pcre2posix.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <new>
#include <unordered_map>

#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"

namespace {

// ---- case rule over both character kinds -----------------------------------------------------
// Subjects and patterns that are plain ASCII are walked as bytes; anything else is decoded into
// code points first, so ? and classes always take one whole character.

inline char upperOf(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char32_t upperOf(char32_t c) { return pqString_toUpperChar(c); }

template <class C>
inline bool sameChar(C a, C b, bool cs) {
    return a == b || (!cs && upperOf(a) == upperOf(b));
}

bool isAscii(std::string_view t) {
    for (char c : t)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

template <class C>
bool hasSpecial(std::basic_string_view<C> p, PQSTRING_WILDCARD_Level level) {
    for (size_t i = 0; i < p.size(); ++i) {
        const C c = p[i];
        if (pqStringMatch_charIsWildcard(static_cast<char32_t>(c), level)) return true;
        if (level >= 2 && c == C('[') && (i == 0 || p[i - 1] != C('\\'))) return true;
        if (level >= 4 && c < 0x80 && c > 0 && std::strchr("\\^.$({+-", static_cast<char>(c)))
            return true;
    }
    return false;
}

// Index of the ']' that closes the '[' before `from`, counting nested '[', or npos.
template <class C>
size_t closingBracket(std::basic_string_view<C> p, size_t from) {
    int depth = 1;
    for (size_t j = from; j < p.size(); ++j) {
        if (p[j] == C('['))
            ++depth;
        else if (p[j] == C(']') && --depth == 0)
            return j;
    }
    return std::basic_string_view<C>::npos;
}

// ---- the walk of levels 0 to 3 -------------------------------------------------------------
// The walk moves a pattern index and a subject index together; '*', '|' and string alternatives
// try the rest of the pattern recursively.  The rest of a walk depends only on those two
// indexes, so each (pattern, subject) position pair is worked out once and remembered: that keeps
// patterns such as "*A*A*A*A*B" against long subjects polynomial without changing any answer.

constexpr int kMaxDepth = 4000;      // nested recursions; deeper patterns are refused, not crashed
constexpr size_t kClassMax = 255;    // class text is read up to this many characters
constexpr size_t kDenseMemo = 1u << 22;

struct WalkShared {
    int depth = 0;
    bool tooDeep = false;
};

template <class C>
bool matchWhole(std::basic_string_view<C> p, std::basic_string_view<C> s,
                PQSTRING_WILDCARD_Level level, bool cs, WalkShared& shared);

template <class C>
struct Walker {
    using View = std::basic_string_view<C>;
    View p, s;
    PQSTRING_WILDCARD_Level level;
    bool cs;
    WalkShared& shared;
    std::vector<uint8_t> memo;  // 0 unknown, 1 no, 2 yes; indexed pi * (|s| + 1) + si
    std::unordered_map<size_t, bool> memoBig;

    Walker(View p_, View s_, PQSTRING_WILDCARD_Level l, bool c, WalkShared& sh)
        : p(p_), s(s_), level(l), cs(c), shared(sh) {}

    // The walk from (pi, si), remembered.
    bool rest(size_t pi, size_t si) {
        if (shared.tooDeep) return false;
        const size_t key = pi * (s.size() + 1) + si;
        const size_t cells = (p.size() + 1) * (s.size() + 1);
        if (cells <= kDenseMemo) {
            if (memo.empty()) memo.assign(cells, 0);
            if (memo[key]) return memo[key] == 2;
        } else if (auto it = memoBig.find(key); it != memoBig.end()) {
            return it->second;
        }
        if (++shared.depth > kMaxDepth) {
            shared.tooDeep = true;
            --shared.depth;
            return false;
        }
        const bool r = run(pi, si);
        --shared.depth;
        if (shared.tooDeep) return false;
        if (cells <= kDenseMemo)
            memo[key] = r ? 2 : 1;
        else
            memoBig.emplace(key, r);
        return r;
    }

    // What is known of "a star, then the pattern from pi": it holds from every subject position
    // up to trueUpTo (the walk from there found a match at trueUpTo), and fails from every
    // position at or after falseFrom.  Each star therefore scans each subject position once.
    std::vector<size_t> starTrueUpTo, starFalseFrom;
    static constexpr size_t kUnknown = static_cast<size_t>(-1);

    // '*' followed by the pattern from pi, against the subject from si: the rest is tried from
    // si, then from each following position (shortest first).
    bool starThen(size_t pi, size_t si) {
        if (starTrueUpTo.empty()) {
            starTrueUpTo.assign(p.size() + 1, kUnknown);
            starFalseFrom.assign(p.size() + 1, s.size() + 1);
        }
        if (starTrueUpTo[pi] != kUnknown && si <= starTrueUpTo[pi]) return true;
        const size_t stop = starFalseFrom[pi];
        for (size_t k = si; k < stop && k <= s.size(); ++k) {
            if (rest(pi, k)) {
                if (starTrueUpTo[pi] == kUnknown || k > starTrueUpTo[pi]) starTrueUpTo[pi] = k;
                return true;
            }
            if (shared.tooDeep) return false;
        }
        if (si < starFalseFrom[pi]) starFalseFrom[pi] = si;
        return false;
    }

    bool run(size_t pi, size_t si) {
        const size_t np = p.size(), ns = s.size();
        while (pi < np) {
            const C c = p[pi];
            if (level == PQSTRING_WILDCARD_None) {
                if (si >= ns || c != s[si]) return false;
                ++pi;
                ++si;
                continue;
            }
            if (c == C('*')) {
                while (pi < np && p[pi] == C('*')) ++pi;
                if (pi == np) return true;  // a final star takes the rest of the subject
                return starThen(pi, si);
            }
            if (c == C('?')) {
                if (si >= ns) return false;
                ++pi;
                ++si;
                continue;
            }
            if (c == C('|') && level >= 3) {
                if (pi + 1 == np) {
                    // A final bar takes the next subject character if there is one.
                    if (si < ns) ++si;
                    ++pi;
                    break;
                }
                if (p[pi + 1] == C('|')) {
                    // A run of bars followed by more pattern can cover no more than a star
                    // would: when even the star form fails, nothing after can succeed.
                    size_t e = pi;
                    while (e < np && p[e] == C('|')) ++e;
                    if (e < np && !starThen(e, si)) return false;
                }
                if (rest(pi + 1, si)) return true;
                if (si < ns) ++si;
                ++pi;
                continue;
            }
            if (c == C('[') && level >= 2) {
                if (!bracket(pi, si)) return false;
                if (pi == npos) return true;  // an alternative ending in '*' took the rest
                continue;
            }
            if (si >= ns || !sameChar(c, s[si], cs)) return false;
            ++pi;
            ++si;
        }
        return si == ns;
    }

    static constexpr size_t npos = View::npos;

    // Handles the bracket at p[pi]; advances pi and si past what it consumed.  False when it
    // does not match; pi becomes npos when the whole subject is accepted.
    bool bracket(size_t& pi, size_t& si) {
        const size_t np = p.size(), ns = s.size();
        const bool negated = pi + 1 < np && p[pi + 1] == C('^');
        const size_t close = closingBracket(p, pi + 1);
        if (close == npos) {
            // No closing bracket: the '[' takes one subject character untested and the pattern
            // character after it is skipped.
            if (si >= ns) return false;
            ++si;
            pi = std::min(pi + 2, np);
            return true;
        }
        const size_t textStart = pi + 1 + (negated ? 1 : 0);
        View text = p.substr(textStart, std::min(close - textStart, kClassMax));
        pi = close + 1;

        if (level >= 3 && !negated && hasInnerComma(text)) return alternatives(text, pi, si);

        if (si >= ns) return false;
        const C sc = cs ? s[si] : upperOf(s[si]);
        bool hit = false, any = false;
        for (size_t k = 0; k < text.size();) {
            C a = text[k];
            if (a == C('?') || a == C('*') || a == C('|')) {
                any = true;
                ++k;
                continue;
            }
            if (k + 2 < text.size() && text[k + 1] == C('-')) {
                C lo = a, hi = text[k + 2];
                if (!cs) {
                    lo = upperOf(lo);
                    hi = upperOf(hi);
                }
                if (lo > hi) std::swap(lo, hi);
                if (lo <= sc && sc <= hi) hit = true;
                k += 3;
                continue;
            }
            if (!cs) a = upperOf(a);
            if (a == sc) hit = true;
            ++k;
        }
        const bool ok = negated ? (!hit && !any) : (hit || any);
        if (!ok) return false;
        ++si;
        return true;
    }

    static bool hasInnerComma(View text) {
        for (size_t k = 1; k + 1 < text.size(); ++k)
            if (text[k] == C(',')) return true;
        return false;
    }

    // Number of subject characters an alternative without '*' or '|' always takes: a closed
    // class counts as one character, like '?' and a literal.
    size_t fixedWidth(View alt) const {
        size_t width = 0;
        for (size_t k = 0; k < alt.size();) {
            ++width;
            if (alt[k] == C('[') && level >= 2) {
                const size_t close = closingBracket(alt, k + 1);
                k = close == npos ? k + 2 : close + 1;
            } else {
                ++k;
            }
        }
        return width;
    }

    bool alternatives(View text, size_t& pi, size_t& si) {
        const size_t ns = s.size();
        // Split at the commas that are not inside a nested class.
        std::vector<View> alts;
        int depth = 0;
        size_t from = 0;
        for (size_t k = 0; k < text.size(); ++k) {
            if (text[k] == C('['))
                ++depth;
            else if (text[k] == C(']') && depth > 0)
                --depth;
            else if (text[k] == C(',') && depth == 0) {
                alts.push_back(text.substr(from, k - from));
                from = k + 1;
            }
        }
        alts.push_back(text.substr(from));

        for (View alt : alts) {
            const bool variable =
                alt.find(C('*')) != npos || (level >= 3 && alt.find(C('|')) != npos);
            if (!variable) {
                const size_t w = fixedWidth(alt);
                if (w > ns - si) continue;
                if (matchWhole(alt, s.substr(si, w), level, cs, shared)) {
                    si += w;
                    return true;
                }
                if (shared.tooDeep) return false;
                continue;
            }
            // Longest slice first, then ever shorter ones.
            for (size_t len = ns - si + 1; len-- > 0;) {
                if (matchWhole(alt, s.substr(si, len), level, cs, shared)) {
                    si += len;
                    if (alt.back() == C('*')) pi = npos;
                    return true;
                }
                if (shared.tooDeep) return false;
            }
        }
        return false;
    }
};

template <class C>
bool matchWhole(std::basic_string_view<C> p, std::basic_string_view<C> s,
                PQSTRING_WILDCARD_Level level, bool cs, WalkShared& shared) {
    if (p.size() == s.size() && !hasSpecial(p, level)) {
        for (size_t i = 0; i < p.size(); ++i)
            if (!sameChar(p[i], s[i], cs)) return false;
        return true;
    }
    if (level == PQSTRING_WILDCARD_None) return false;  // lengths differ
    if (++shared.depth > kMaxDepth) {
        shared.tooDeep = true;
        --shared.depth;
        return false;
    }
    Walker<C> w(p, s, level, cs, shared);
    const bool r = w.run(0, 0);
    --shared.depth;
    return r && !shared.tooDeep;
}

// Status of a walk at levels 0..3 over either character kind.
int walkMatch(bool& matched, std::string_view pattern, std::string_view subject,
              PQSTRING_WILDCARD_Level level, bool cs) {
    WalkShared shared;
    bool r;
    if (isAscii(pattern) && isAscii(subject)) {
        r = matchWhole(pattern, subject, level, cs, shared);
    } else {
        const std::u32string p = pqString_utf8ToCodePoints(pattern);
        const std::u32string s = pqString_utf8ToCodePoints(subject);
        r = matchWhole(std::u32string_view(p), std::u32string_view(s), level, cs, shared);
    }
    if (shared.tooDeep) return PQLIB_ERROR;
    matched = r;
    return PQLIB_SUCCESS;
}

// ---- regular expressions -------------------------------------------------------------------
// A feature's pattern is matched against every element of a file, so compiled expressions are
// kept in a small cache, oldest dropped first (bench_pqStringMatch matches one pattern against a
// model's names: without the cache each name would compile the pattern again).

constexpr size_t kRegexCacheSize = 32;

// The engines are told their input is UTF-8; text that is not gets its broken sequences
// replaced first (into `scratch`) so that no input can fail the engine's own check.
std::string_view validUtf8(std::string_view text, std::string& scratch) {
    if (pqString_isValidUtf8(text)) return text;
    scratch = pqString_utf8Sanitize(text);
    return scratch;
}

struct PerlEntry {
    std::string pattern;
    bool caseSensitive;
    pcre* re;
    pcre_extra* extra;
};

struct PosixEntry {
    std::string pattern;
    bool caseSensitive;
    regex_t re;
};

struct RegexCache {
    std::deque<PerlEntry> perl;
    std::deque<std::unique_ptr<PosixEntry>> posix;
    ~RegexCache() {
        for (auto& e : perl) freePerl(e);
        for (auto& e : posix) regfree(&e->re);
    }
    static void freePerl(PerlEntry& e) {
        if (e.extra) pcre_free_study(e.extra);
        pcre_free(e.re);
    }
};

RegexCache& regexCache() {
    static RegexCache cache;
    return cache;
}

int perlMatch(bool& matched, std::string_view pattern, std::string_view subject, bool cs) {
    std::string patternScratch;
    const std::string_view pat = validUtf8(pattern, patternScratch);
    if (pat.find('\0') != std::string_view::npos) return PQLIB_ERROR;
    auto& cache = regexCache().perl;
    const PerlEntry* entry = nullptr;
    for (auto& e : cache)
        if (e.caseSensitive == cs && e.pattern == pat) entry = &e;
    if (!entry) {
        const char* err = nullptr;
        int errOffset = 0;
        const std::string text(pat);
        pcre* re = pcre_compile(text.c_str(), PCRE_UTF8 | (cs ? 0 : PCRE_CASELESS), &err,
                                &errOffset, nullptr);
        if (!re) return PQLIB_ERROR;
        pcre_extra* extra = pcre_study(re, 0, &err);
        if (cache.size() >= kRegexCacheSize) {
            RegexCache::freePerl(cache.front());
            cache.pop_front();
        }
        cache.push_back(PerlEntry{text, cs, re, extra});
        entry = &cache.back();
    }
    std::string scratch;
    const std::string_view subj = validUtf8(subject, scratch);
    if (subj.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return PQLIB_ERROR;
    int ovector[30];
    const int rc = pcre_exec(entry->re, entry->extra, subj.data(), static_cast<int>(subj.size()),
                             0, PCRE_NO_UTF8_CHECK, ovector, 30);
    if (rc >= 0) {
        matched = true;
        return PQLIB_SUCCESS;
    }
    if (rc == PCRE_ERROR_NOMATCH) {
        matched = false;
        return PQLIB_SUCCESS;
    }
    return PQLIB_ERROR;  // match limit, recursion limit or memory
}

int posixMatch(bool& matched, std::string_view pattern, std::string_view subject, bool cs) {
    std::string patternScratch;
    const std::string_view pat = validUtf8(pattern, patternScratch);
    if (pat.find('\0') != std::string_view::npos) return PQLIB_ERROR;
    auto& cache = regexCache().posix;
    PosixEntry* entry = nullptr;
    for (auto& e : cache)
        if (e->caseSensitive == cs && e->pattern == pat) entry = e.get();
    if (!entry) {
        auto fresh = std::make_unique<PosixEntry>();
        fresh->pattern = std::string(pat);
        fresh->caseSensitive = cs;
        const int rc = regcomp(&fresh->re, fresh->pattern.c_str(), REG_EXTENDED | REG_UTF | (cs ? 0 : REG_ICASE));
        if (rc != 0) return rc;  // the compile error code is the status
        if (cache.size() >= kRegexCacheSize) {
            regfree(&cache.front()->re);
            cache.pop_front();
        }
        cache.push_back(std::move(fresh));
        entry = cache.back().get();
    }
    std::string scratch;
    const std::string_view subjView = validUtf8(subject, scratch);
    const std::string subj(subjView);  // regexec reads a terminated string
    regmatch_t found[45];
    found[0].rm_so = 0;
    found[0].rm_eo = static_cast<regoff_t>(subj.size());
    // Start and end given explicitly so that a NUL inside the subject does not end it early.
    const int rc = regexec(&entry->re, subj.c_str(), 45, found, REG_STARTEND);
    if (rc == 0) {
        matched = true;
        return PQLIB_SUCCESS;
    }
    if (rc == REG_NOMATCH) {
        matched = false;
        return PQLIB_SUCCESS;
    }
    return PQLIB_ERROR;
}

// ---- replacement at level 1 ------------------------------------------------------------------

bool isLevel1Wildcard(char32_t c) { return c == U'?' || c == U'*'; }

bool matchLevel1(std::u32string_view p, std::u32string_view s, bool cs) {
    WalkShared shared;
    return matchWhole(p, s, PQSTRING_WILDCARD_Simple, cs, shared);
}

// Covers the first wildcard of p in s (see pqStringMatch_expandFirstWildcard).
bool coverFirst(std::u32string_view p, std::u32string_view s, bool cs, std::u32string_view& covered,
                std::u32string_view& pRest, std::u32string_view& sRest) {
    size_t k = 0;
    while (k < p.size() && !isLevel1Wildcard(p[k])) {
        if (k >= s.size() || !sameChar(p[k], s[k], cs)) return false;
        ++k;
    }
    if (k == p.size()) return false;  // no wildcard left
    if (p[k] == U'?') {
        if (k >= s.size()) return false;
        covered = s.substr(k, 1);
        pRest = p.substr(k + 1);
        sRest = s.substr(k + 1);
        return true;
    }
    size_t after = k;
    while (after < p.size() && p[after] == U'*') ++after;
    pRest = p.substr(after);
    // Shortest cover first, as the matcher takes it.
    for (size_t len = 0; k + len <= s.size(); ++len) {
        if (matchLevel1(pRest, s.substr(k + len), cs)) {
            covered = s.substr(k, len);
            sRest = s.substr(k + len);
            return true;
        }
    }
    return false;
}

const char* const kHintsLevel1[] = {
    "? - Represents any single letter or number",
    "* - Represents zero or more characters",
};
const char* const kHintsLevel2[] = {
    "| - Represents either zero or one character",
    "[ABC] - Represents a subset of allowed characters (A, B or C)",
    "[A-Z] - Represents a range of allowed characters (from A to Z)",
    "[^A-Z] - Represents a range of disallowed characters (from A to Z)",
};
const char* const kHintsLevel3[] = {
    "[ABC,DEF] - Represents either the string ABC or DEF",
};
const char* const kHintsRegexSyntax[] = {
    "? - Matches the preceding character 0 or 1 times only, e.g. 'colou?r' will match 'colour' or 'color'.",
    "* - Matches the preceding character 0 or more times, e.g. fre*d will match 'frd', 'fred', 'freed', etc.",
    "+ - Matches the previous character 1 or more times, e.g. fre+d will match 'fred', 'freed', 'freeed', etc.",
    "{n} - Matches the preceding character, or character range, n times exactly.",
    "{n,m} - Matches the preceding character at least n times but not more than m times.",
    "{n,} - Matches the preceding character at least n times.",
    "[A-Z] - Represents a range of allowed characters (from A to Z)",
    "[ABC] - Represents a subset of allowed characters (A, B or C)",
    "^ - Outside square brackets matches only at the beginning of the target string.",
    "$ - Match only at the end of the target string.",
    ". - Matches any character(s) in this position.",
    "() - Used to form a discrete group, e.g. '(ABC|DEF)' will match either 'ABC' or 'DEF'",
    "| - Match left OR right values, e.g. 'gr(a|e)y' will match 'gray' or 'grey'.",
    "[:digit:] - Only the digits 0 to 9",
    "[:alnum:] - Any alphanumeric character 0-9 OR A-Z or a-z.",
    "[:alpha:] - Any alpha character A-Z or a-z.",
    "[:space:] - Any whitespace characters (space, tab, NL, FF, VT, CR).",
};
constexpr const char* kPerlReference = "https://www.pcre.org/original/doc/html/pcrepattern.html";
constexpr const char* kPosixReference =
    "https://pubs.opengroup.org/onlinepubs/9699919799/basedefs/V1_chap09.html";

template <size_t N>
void addLines(std::vector<std::string>& lines, const char* const (&texts)[N]) {
    lines.insert(lines.end(), std::begin(texts), std::end(texts));
}

bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == U'\v' || c == U'\f';
}

int threeWay(const std::u32string& a, const std::u32string& b) {
    const int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::u32string upperCodePoints(std::string_view text, size_t maxChars = std::u32string::npos) {
    std::u32string cps = pqString_utf8ToCodePoints(text);
    if (cps.size() > maxChars) cps.resize(maxChars);
    for (auto& c : cps) c = pqString_toUpperChar(c);
    return cps;
}

}  // namespace

bool pqStringMatch_isValidLevel(int level) { return level >= 0 && level <= 5; }

bool pqStringMatch_charIsWildcard(char32_t ch, PQSTRING_WILDCARD_Level level) {
    if (level >= 1 && (ch == U'?' || ch == U'*')) return true;
    return level >= 3 && ch == U'|';
}

bool pqStringMatch_isRegEx(std::string_view pattern, PQSTRING_WILDCARD_Level level) {
    return hasSpecial(pattern, level);
}

bool pqStringMatch_isRegEx(const char* pattern, PQSTRING_WILDCARD_Level level) {
    return pattern && hasSpecial(std::string_view(pattern), level);
}

size_t pqStringMatch_findFirstWildCard(std::string_view text, PQSTRING_WILDCARD_Level level) {
    for (size_t i = 0; i < text.size(); ++i)
        if (pqStringMatch_charIsWildcard(static_cast<unsigned char>(text[i]), level)) return i;
    return std::string_view::npos;
}

int pqStringMatch_withWildcards(bool& matched, std::string_view pattern, std::string_view subject,
                                PQSTRING_WILDCARD_Level level, bool caseSensitive) {
    if (!pqStringMatch_isValidLevel(level)) return PQLIB_ERROR;
    try {
        if (level == PQSTRING_WILDCARD_Perl) return perlMatch(matched, pattern, subject, caseSensitive);
        if (level == PQSTRING_WILDCARD_Posix)
            return posixMatch(matched, pattern, subject, caseSensitive);
        return walkMatch(matched, pattern, subject, level, caseSensitive);
    } catch (const std::bad_alloc&) {
        return PQLIB_ERROR;
    }
}

int pqStringMatch_withWildcards(bool& matched, const char* pattern, const char* subject,
                                PQSTRING_WILDCARD_Level level, bool caseSensitive) {
    if (!pattern || !subject) return PQLIB_ERROR;
    return pqStringMatch_withWildcards(matched, std::string_view(pattern), std::string_view(subject),
                                       level, caseSensitive);
}

int pqStringArray_matchWithWildcards(bool& matched, int& index, std::string_view subject,
                                     const std::vector<std::string>& patterns,
                                     PQSTRING_WILDCARD_Level level, bool caseSensitive) {
    for (size_t i = 0; i < patterns.size(); ++i) {
        bool hit = false;
        const int status = pqStringMatch_withWildcards(hit, patterns[i], subject, level, caseSensitive);
        if (status != PQLIB_SUCCESS) {
            index = static_cast<int>(i);
            return status;
        }
        if (hit) {
            matched = true;
            index = static_cast<int>(i);
            return PQLIB_SUCCESS;
        }
    }
    matched = false;
    index = -1;
    return PQLIB_SUCCESS;
}

bool pqStringMatch_isValidNumericRange(std::string_view token, bool allowSingle, long long& low,
                                       long long& high, bool& isRange) {
    size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < token.size() && (token[i] == ' ' || token[i] == '\t')) ++i;
    };
    const auto number = [&](long long& value) {
        const size_t start = i;
        unsigned long long v = 0;
        bool overflow = false;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
            const unsigned digit = static_cast<unsigned>(token[i] - '0');
            if (v > (9223372036854775807ULL - digit) / 10) overflow = true;
            else v = v * 10 + digit;
            ++i;
        }
        const size_t digits = i - start;
        if (digits == 0 || digits > 63 || overflow) return false;
        value = static_cast<long long>(v);
        return true;
    };
    long long a = 0, b = 0;
    skipBlanks();
    if (!number(a)) return false;
    skipBlanks();
    if (i == token.size()) {
        if (!allowSingle) return false;
        low = high = a;
        isRange = false;
        return true;
    }
    if (token[i] != '-') return false;
    ++i;
    skipBlanks();
    if (!number(b)) return false;
    skipBlanks();
    if (i != token.size() || a > b) return false;
    low = a;
    high = b;
    isRange = true;
    return true;
}

int pqStringMatch_expandFirstWildcard(std::string_view pattern, std::string_view subject,
                                      bool caseSensitive, std::string& covered,
                                      std::string& patternRest, std::string& subjectRest) {
    const std::u32string p = pqString_utf8ToCodePoints(pattern);
    const std::u32string s = pqString_utf8ToCodePoints(subject);
    std::u32string_view c, pr, sr;
    if (!coverFirst(p, s, caseSensitive, c, pr, sr)) return PQLIB_ERROR;
    covered = pqString_codePointsToUtf8(c);
    patternRest = pqString_codePointsToUtf8(pr);
    subjectRest = pqString_codePointsToUtf8(sr);
    return PQLIB_SUCCESS;
}

bool pqStringMatch_findSubStringWithWildcards(std::string_view text, std::string_view pattern,
                                              bool caseSensitive, size_t& start, size_t& length) {
    const std::u32string t = pqString_utf8ToCodePoints(text);
    const std::u32string p = pqString_utf8ToCodePoints(pattern);
    const std::u32string_view tv(t);
    for (size_t from = 0; from <= t.size(); ++from) {
        for (size_t len = 0; from + len <= t.size(); ++len) {
            if (matchLevel1(p, tv.substr(from, len), caseSensitive)) {
                start = pqString_utf8Offset(text, from);
                length = pqString_utf8Offset(text, from + len) - start;
                return true;
            }
        }
    }
    return false;
}

// Replacement: a subject that does not match the pattern comes back unchanged.  At level 0 a
// match gives the replacement text.  At levels 1-3 the replacement is copied left to right and
// each of its wildcard characters takes, at level 1, the subject text covered by the next
// wildcard of the pattern (nothing once they are used up); at levels 2 and 3, where classes and
// alternatives make the covered text ambiguous, each wildcard becomes the empty string.
// Regular expressions (levels 4 and 5) define no replacement: the subject comes back unchanged.
int pqStringMatch_replaceWithWildcards(std::string_view subject, std::string& out,
                                       std::string_view pattern, std::string_view replacement,
                                       PQSTRING_WILDCARD_Level level, bool caseSensitive) {
    bool matched = false;
    const int status = pqStringMatch_withWildcards(matched, pattern, subject, level, caseSensitive);
    if (status != PQLIB_SUCCESS) {
        out.assign(subject);
        return status;
    }
    if (!matched || level >= PQSTRING_WILDCARD_Perl) {
        out.assign(subject);
        return PQLIB_SUCCESS;
    }
    if (level == PQSTRING_WILDCARD_None) {
        out.assign(replacement);
        return PQLIB_SUCCESS;
    }
    try {
        const std::u32string p = pqString_utf8ToCodePoints(pattern);
        const std::u32string s = pqString_utf8ToCodePoints(subject);
        std::u32string_view pv(p), sv(s);
        bool exhausted = level != PQSTRING_WILDCARD_Simple;
        std::string result;
        const std::u32string r = pqString_utf8ToCodePoints(replacement);
        for (char32_t ch : r) {
            if (!pqStringMatch_charIsWildcard(ch, level)) {
                pqString_appendUtf8(result, ch);
                continue;
            }
            std::u32string_view covered, pr, sr;
            if (!exhausted && coverFirst(pv, sv, caseSensitive, covered, pr, sr)) {
                for (char32_t cc : covered) pqString_appendUtf8(result, cc);
                pv = pr;
                sv = sr;
            } else {
                exhausted = true;
            }
        }
        out.swap(result);
        return PQLIB_SUCCESS;
    } catch (const std::bad_alloc&) {
        out.assign(subject);
        return PQLIB_ERROR;
    }
}

int pqStringMatch_buildWildcardHints(std::string& hints, int level) {
    if (!pqStringMatch_isValidLevel(level)) return PQLIB_ERROR;
    std::vector<std::string> lines;
    if (level == 0) {
        lines.push_back("No wildcards allowed");
    } else if (level <= 3) {
        addLines(lines, kHintsLevel1);
        if (level >= 2) addLines(lines, kHintsLevel2);
        if (level >= 3) addLines(lines, kHintsLevel3);
    } else {
        lines.push_back(level == 4 ? "Enter any Perl regular expression."
                                   : "Enter any POSIX (extended) regular expression.");
        lines.push_back("For examples and further details, see:");
        lines.push_back(level == 4 ? kPerlReference : kPosixReference);
        lines.push_back("");
        lines.push_back("NB: To match the RE with the entire string, start the expression with ^ and end it with $.");
        lines.push_back("");
        addLines(lines, kHintsRegexSyntax);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) hints.push_back('\n');
        hints.append(lines[i]);
    }
    return PQLIB_SUCCESS;
}

namespace {

// Compares the upper-case forms of the first n characters of a and b, character by character,
// without building either form (comparisons run for every word of every keyin read).
int compareUpper(std::string_view a, std::string_view b, size_t n) {
    size_t i = 0, j = 0;
    for (size_t k = 0; k < n; ++k) {
        const bool endA = i >= a.size(), endB = j >= b.size();
        if (endA || endB) return endA == endB ? 0 : (endA ? -1 : 1);
        const unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        char32_t x, y;
        if (ca < 0x80 && cb < 0x80) {
            // Both ASCII, as nearly every name and keyin word is: no decoding needed.
            x = (ca >= 'a' && ca <= 'z') ? ca - 32 : ca;
            y = (cb >= 'a' && cb <= 'z') ? cb - 32 : cb;
            ++i;
            ++j;
        } else {
            x = pqString_toUpperChar(pqString_utf8DecodeAt(a, &i));
            y = pqString_toUpperChar(pqString_utf8DecodeAt(b, &j));
        }
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace

int pqStringMatch_cmpNoCase(std::string_view a, std::string_view b) {
    return compareUpper(a, b, std::u32string::npos);
}

int pqStringMatch_cmpNoCaseN(std::string_view a, std::string_view b, size_t n) { return compareUpper(a, b, n); }

int pqStringMatch_cmpPrefixNoCase(std::string_view text, std::string_view prefix) {
    return compareUpper(text, prefix, pqString_utf8Length(prefix));
}

int pqStringMatch_cmpSuffixNoCase(std::string_view text, std::string_view suffix) {
    const std::u32string sfx = upperCodePoints(suffix);
    std::u32string t = upperCodePoints(text);
    if (t.size() > sfx.size()) t.erase(0, t.size() - sfx.size());
    return threeWay(t, sfx);
}

int pqStringMatch_cmpNoWhiteSpace(std::string_view a, std::string_view b) {
    std::u32string x, y;
    for (char32_t c : pqString_utf8ToCodePoints(a))
        if (!isBlank(c)) x.push_back(c);
    for (char32_t c : pqString_utf8ToCodePoints(b))
        if (!isBlank(c)) y.push_back(c);
    return threeWay(x, y);
}

size_t pqStringMatch_findTStringI(std::string_view text, std::string_view find) {
    const std::u32string t = upperCodePoints(text);
    const std::u32string f = upperCodePoints(find);
    const size_t at = t.find(f);
    if (at == std::u32string::npos) return std::string_view::npos;
    return pqString_utf8Offset(text, at);
}

bool pqStringMatch_isNumeric(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digit = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

bool pqStringMatch_isWholeNumber(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool pqStringMatch_isAlpha(std::string_view text) {
    if (text.empty()) return false;
    for (char32_t c : pqString_utf8ToCodePoints(text))
        if (!pqString_isLetterChar(c)) return false;
    return true;
}

bool pqStringMatch_isAlphaNumeric(std::string_view text) {
    if (text.empty()) return false;
    for (char32_t c : pqString_utf8ToCodePoints(text))
        if (!pqString_isLetterChar(c) && !(c >= U'0' && c <= U'9')) return false;
    return true;
}

int pqStringMatch_calcLevenshteinDistance(std::string_view a, std::string_view b) {
    try {
        std::u32string x = pqString_utf8ToCodePoints(a);
        std::u32string y = pqString_utf8ToCodePoints(b);
        if (x.empty()) return static_cast<int>(y.size());
        if (y.empty()) return static_cast<int>(x.size());
        if (y.size() > x.size()) x.swap(y);  // the shorter one sizes the rows
        std::vector<int> prev(y.size() + 1), cur(y.size() + 1);
        for (size_t j = 0; j <= y.size(); ++j) prev[j] = static_cast<int>(j);
        for (size_t i = 1; i <= x.size(); ++i) {
            cur[0] = static_cast<int>(i);
            for (size_t j = 1; j <= y.size(); ++j) {
                const int cost = x[i - 1] == y[j - 1] ? 0 : 1;
                cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
            }
            prev.swap(cur);
        }
        return prev[y.size()];
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
