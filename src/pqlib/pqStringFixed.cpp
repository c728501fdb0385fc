/*
 * Appends entries to separator-delimited lists held either in a terminated char buffer or in a
 * std::string with a byte limit, and reads list entries that are a single number or a low-high
 * range. Both appenders check that the whole addition fits before writing anything. readNumber
 * does the scanning for the range reader and leaves its index just past the number and any blanks
 * after it, so a range is two calls joined by a hyphen.
 */
#include "pqlib/pqStringFixed.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/hostNumber.h"
#include "pqlib/pqStatus.h"

int pqStringFixed_listAppend(char* buffer, size_t bufferSize, std::string_view entry,
                             std::string_view separator) {
    if (!buffer || bufferSize == 0) return PQLIB_ERROR;
    // The terminator must lie inside the buffer; without one there is no known length, so the call
    // is refused.
    const void* end = std::memchr(buffer, '\0', bufferSize);
    if (!end) return PQLIB_ERROR;
    const size_t used = static_cast<size_t>(static_cast<const char*>(end) - buffer);
    const size_t extra = (used ? separator.size() : 0) + entry.size();
    // The +1 is for the terminator: "ab" in a 10-byte buffer, with "," and "cdef", needs 2 + 5 + 1
    // = 8 bytes.
    if (used + extra + 1 > bufferSize) return PQLIB_ERROR;
    char* at = buffer + used;
    if (used) {
        std::memcpy(at, separator.data(), separator.size());
        at += separator.size();
    }
    std::memcpy(at, entry.data(), entry.size());
    at[entry.size()] = '\0';
    return PQLIB_SUCCESS;
}

int pqStringFixed_listAppend(std::string& list, size_t maxBytes, std::string_view entry,
                             std::string_view separator) {
    const size_t extra = (list.empty() ? 0 : separator.size()) + entry.size();
    // Here maxBytes counts text only; a std::string needs no terminator byte.
    if (list.size() + extra > maxBytes) return PQLIB_ERROR;
    if (!list.empty()) list.append(separator);
    list.append(entry);
    return PQLIB_SUCCESS;
}

namespace {

// Reads a number at text[i] after blanks; advances i.
bool readNumber(std::string_view text, size_t& i, double& value) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    // A sign is taken only in front of the number, so "1-2" stops before the hyphen and leaves it
    // to the range reader.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) {
        digits = digits || text[i] != '.';
        ++i;
    }
    if (!digits) return false;
    // The exponent is consumed only when a digit follows it; otherwise the 'e' stays unread and
    // the entry is refused later.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            i = j;
        }
    }
    const std::string_view number = text.substr(start, i - start);
    double v = 0;
    errno = 0;
    // The scanned span must be read completely, without overflow and to a finite value; a lone "."
    // or "1.2.3" fails here.
    if (hostNumber_readPrefix(number, &v) != number.size() || errno == ERANGE || !std::isfinite(v)) return false;
    value = v;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return true;
}

}  // namespace

bool pqStringFixed_listReadDoubleRange(std::string_view entry, double& low, double& high,
                                       bool& isRange) {
    size_t i = 0;
    double a = 0, b = 0;
    if (!readNumber(entry, i, a)) return false;
    // A single number must fill the whole entry.
    if (i == entry.size()) {
        low = high = a;
        isRange = false;
        return true;
    }
    if (entry[i] != '-') return false;
    ++i;
    // The range's own numbers go into locals, so low, high and isRange stay untouched whenever the
    // entry is refused.
    if (!readNumber(entry, i, b) || i != entry.size() || a > b) return false;
    low = a;
    high = b;
    isRange = true;
    return true;
}
