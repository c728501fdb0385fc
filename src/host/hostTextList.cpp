/*
 * Splits one line of text into trimmed entries at separator characters. Also parses
 * comma-separated number ranges into 0-based indexes checked against a limit. Both functions only
 * read their input and write their outputs.
 */
#include "host/hostTextList.h"

#include <cstdlib>
#include <cstring>

#include "host/hostText.h"

std::vector<std::string> hostTextList_split(const char* text, const char* separators) {
    std::vector<std::string> out;
    if (!text) return out;
    std::string item;
    for (const char* p = text;; ++p) {
        // The terminating NUL counts as one more separator, so the last entry is flushed before
        // the loop stops.
        if (!*p || std::strchr(separators, *p)) {
            std::string t = hostText_trim(item);
            if (!t.empty()) out.push_back(t);
            item.clear();
            if (!*p) break;
        } else {
            item += *p;
        }
    }
    return out;
}

bool hostTextList_parseRanges(const std::string& text, size_t limit, std::vector<size_t>* indexes, std::string* bad) {
    indexes->clear();
    auto number = [limit](const std::string& s, size_t* n) {
        // At most nine digits keeps strtoul's result far from overflow. Empty, signed or
        // blank-containing parts fail here.
        if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        *n = std::strtoul(s.c_str(), nullptr, 10);
        return *n >= 1 && *n <= limit;
    };
    size_t from = 0;
    // The '<=' lets a trailing comma run one more, empty part, which is skipped, so '1,' gives
    // just index 0. For example, '1, 4-6' with limit 6 gives 0, 3, 4, 5.
    while (from <= text.size()) {
        size_t comma = text.find(',', from);
        std::string part = hostText_trim(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (!part.empty()) {
            size_t dash = part.find('-');
            std::string a = hostText_trim(part.substr(0, dash));
            std::string b = dash == std::string::npos ? a : hostText_trim(part.substr(dash + 1));
            size_t first = 0, last = 0;
            if (!number(a, &first) || !number(b, &last) || last < first) {
                *bad = part;
                return false;
            }
            for (size_t r = first; r <= last; ++r) indexes->push_back(r - 1);
        }
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return true;
}
