/*
 * ASCII text helpers: blank tests and trimming, case folding for A-Z only, case-blind comparison
 * and search, edit distance, blank-separated tokens and line splitting. Each function stands alone
 * and keeps no state. Bytes outside A-Z and a-z pass through unchanged, so UTF-8 text is compared
 * byte by byte.
 */
#include "host/hostText.h"

#include <algorithm>

bool hostText_isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string hostText_trim(const std::string& s) { return std::string(hostText_trimView(s)); }

std::string_view hostText_trimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && hostText_isBlank(s[b])) ++b;
    while (e > b && hostText_isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// A text made only of trimmed characters gives an empty view. Otherwise the view runs from the
// first kept character to the last one, e.g. a quoted ' a ' with chars ' \"' gives 'a'.
std::string_view hostText_trimChars(std::string_view s, std::string_view chars) {
    const size_t b = s.find_first_not_of(chars);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(chars) - b + 1);
}

std::string hostText_trimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

char hostText_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string hostText_lowered(std::string s) {
    for (char& c : s) c = hostText_lower(c);
    return s;
}

char hostText_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string hostText_uppered(std::string s) {
    for (char& c : s) c = hostText_upper(c);
    return s;
}

bool hostText_equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (hostText_lower(a[i]) != hostText_lower(b[i])) return false;
    return true;
}

// Bytes are compared as unsigned, so bytes from 0x80 up sort after all ASCII. When one text is a
// prefix of the other, the shorter comes first: 'ab' before 'abc'.
int hostText_compareNoCase(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int x = static_cast<unsigned char>(hostText_lower(a[i]));
        const int y = static_cast<unsigned char>(hostText_lower(b[i]));
        if (x != y) return x - y;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool hostText_startsWithNoCase(std::string_view word, std::string_view prefix) {
    if (prefix.size() > word.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (hostText_lower(word[i]) != hostText_lower(prefix[i])) return false;
    return true;
}

// An empty word matches at offset 0, so it is found in any text, even an empty one.
bool hostText_containsNoCase(std::string_view text, std::string_view word) {
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < word.size() && hostText_lower(text[i + k]) == hostText_lower(word[k])) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

// The table d[i][j] holds the distance between the first i characters of a and the first j of b.
// Row 0 and column 0 count pure insertions and removals. A swap of two neighbours costs one edit,
// so 'from' and 'form' are 1 apart rather than 2.
size_t hostText_editDistanceNoCase(std::string_view a, std::string_view b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    auto same = [](char x, char y) { return hostText_lower(x) == hostText_lower(y); };
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            // The swap only looks two cells back, so a swapped pair is never edited again within
            // the same path.
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// Offsets are byte offsets into s, so a caller can take the rest of the line from a token's start.
std::vector<HostTextToken> hostText_tokenize(const std::string& s) {
    std::vector<HostTextToken> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && hostText_isBlank(s[i])) ++i;
        if (i >= s.size()) break;
        size_t start = i;
        while (i < s.size() && !hostText_isBlank(s[i])) ++i;
        out.push_back({s.substr(start, i - start), start});
    }
    return out;
}

// An empty text gives no lines, and a final line end adds no empty line: 'a\n' gives one line,
// while 'a\n\n' gives 'a' and ''.
std::vector<std::string> hostText_splitLines(const std::string& bytes) {
    static const std::string bom = "\xEF\xBB\xBF";
    std::vector<std::string> lines;
    size_t start = bytes.compare(0, bom.size(), bom) == 0 ? bom.size() : 0;
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        size_t end = nl == std::string::npos ? bytes.size() : nl;
        // A carriage return is dropped only right before a line feed or at the very end of the
        // text, so 'a\rb' keeps its \r.
        size_t contentEnd = end > start && bytes[end - 1] == '\r' ? end - 1 : end;
        lines.push_back(bytes.substr(start, contentEnd - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}
