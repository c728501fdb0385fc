/*
 * Converts between the byte layouts of DGN version 7 files and host values: words and 32-bit
 * integers, range values, D-float reals, arc sweeps, Radix-50 names and element text. Each put
 * function pairs with a reader, so a value written reads back through its counterpart within the
 * precision the format keeps. The functions keep no state. All but the text functions read or
 * write a caller's buffer at a given offset. The text functions work on whole byte runs and hand
 * out UTF-8 built by appendUtf8.
 */
#include "host/hostDgn7Codec.h"

#include <cmath>
#include <cstring>

namespace {
// A character's index in this string is its Radix-50 digit: ' ' is 0, 'A' is 1, '9' is 39.
const char kRadix50[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$.%0123456789";

// Only code points up to 0xFFFF reach it here (a byte or a 16-bit word), so at most three bytes
// are written; 0xE9 becomes C3 A9.
void appendUtf8(std::string& s, uint32_t c) {
    if (c < 0x80) {
        s.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (c >> 6)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xE0 | (c >> 12)));
        s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}
}  // namespace

void hostDgn7Codec_putWord(uint8_t* p, size_t o, uint16_t v) {
    p[o] = static_cast<uint8_t>(v & 0xFF);
    p[o + 1] = static_cast<uint8_t>(v >> 8);
}

// The high 16 bits go to the first word: 0x00012345 is written as the words 0x0001 then 0x2345,
// that is the bytes 01 00 45 23.
void hostDgn7Codec_putInt32(uint8_t* p, size_t o, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    hostDgn7Codec_putWord(p, o, static_cast<uint16_t>(u >> 16));
    hostDgn7Codec_putWord(p, o + 2, static_cast<uint16_t>(u & 0xFFFF));
}

// Flipping bit 31 maps a stored 0x80000000 to 0 and a stored 0 to the most negative int32.
int32_t hostDgn7Codec_range(const uint8_t* p, size_t o) {
    return static_cast<int32_t>(static_cast<uint32_t>(hostDgn7Codec_int32(p, o)) ^ 0x80000000u);
}

void hostDgn7Codec_putRange(uint8_t* p, size_t o, int32_t v) {
    hostDgn7Codec_putInt32(p, o, static_cast<int32_t>(static_cast<uint32_t>(v) ^ 0x80000000u));
}

// The four words are joined with the first as the most significant. The D-float exponent byte in
// bits 55-62 is rebiased by 894 to IEEE's, so exponent 129 with a zero fraction becomes 1023, the
// value 1.0.
double hostDgn7Codec_dfloat(const uint8_t* p, size_t o) {
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 16) | hostDgn7Codec_word(p, o + 2 * static_cast<size_t>(i));
    uint64_t sign = bits >> 63, e = (bits >> 55) & 0xFF, f = bits & ((uint64_t{1} << 55) - 1);
    // An exponent of zero reads as 0, whatever the sign and fraction bits hold.
    if (e == 0) return 0;
    uint64_t ieee = (sign << 63) | ((e + 894) << 52) | (f >> 3);
    double d;
    std::memcpy(&d, &ieee, 8);
    return d;
}

// The reverse rebias maps IEEE exponents 895 to 1149 to D-float exponents 1 to 255. Below 895,
// zero and subnormals included, all four words are written as 0. Above 1149 nothing is written and
// false comes back.
bool hostDgn7Codec_putDfloat(uint8_t* p, size_t o, double v) {
    if (!std::isfinite(v)) return false;
    uint64_t ieee;
    std::memcpy(&ieee, &v, 8);
    uint64_t sign = ieee >> 63, e = (ieee >> 52) & 0x7FF, f = ieee & ((uint64_t{1} << 52) - 1);
    uint64_t bits = 0;
    if (e > 1149) return false;
    if (e >= 895) bits = (sign << 63) | ((e - 894) << 55) | (f << 3);
    for (int i = 0; i < 4; ++i) hostDgn7Codec_putWord(p, o + 2 * static_cast<size_t>(i), static_cast<uint16_t>(bits >> (48 - 16 * i)));
    return true;
}

// The low 31 bits are the magnitude in 1/360000 degree: 0x80000000 | 32400000 reads as -90, and a
// magnitude of 0 reads as 360 whatever the sign bit.
double hostDgn7Codec_sweep(const uint8_t* p, size_t o) {
    uint32_t u = static_cast<uint32_t>(hostDgn7Codec_int32(p, o));
    double mag = static_cast<double>(u & 0x7FFFFFFFu) / 360000.0;
    if (mag == 0) return 360.0;
    return (u & 0x80000000u) ? -mag : mag;
}

void hostDgn7Codec_putSweep(uint8_t* p, size_t o, double degrees) {
    double mag = std::fabs(degrees);
    // Magnitudes of 360 degrees or more store 0, a full turn; a sweep that rounds to 129600000 =
    // 360 * 360000 is folded to 0 below.
    uint32_t m = mag >= 360.0 ? 0u : static_cast<uint32_t>(std::llround(mag * 360000.0)) & 0x7FFFFFFFu;
    if (m == 0 && mag > 0 && mag < 360.0) m = 1;  // a tiny sweep stays a tiny sweep, not a full turn
    if (m >= 129600000u) m = 0;                   // a sweep that rounds to a full turn is one
    // The sign bit is set only for a negative sweep short of a full turn, so -360 is stored as
    // plain 0.
    uint32_t u = m | ((degrees < 0 && m != 0) ? 0x80000000u : 0u);
    hostDgn7Codec_putInt32(p, o, static_cast<int32_t>(u));
}

// A word holds at most 40 * 40 * 40 = 64000 values, first character most significant: 'AB ' is 1 *
// 1600 + 2 * 40 + 0 = 1680. A word of 64000 or more stops decoding with an empty result.
std::string hostDgn7Codec_radix50(const uint8_t* p, size_t o, size_t words, bool* ok) {
    std::string s;
    if (ok) *ok = true;
    for (size_t i = 0; i < words; ++i) {
        unsigned v = hostDgn7Codec_word(p, o + 2 * i);
        if (v >= 64000) {
            if (ok) *ok = false;
            return "";
        }
        s.push_back(kRadix50[v / 1600]);
        s.push_back(kRadix50[(v / 40) % 40]);
        s.push_back(kRadix50[v % 40]);
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool hostDgn7Codec_putRadix50(uint8_t* p, size_t o, size_t words, const std::string& text) {
    // Text longer than three characters a word is refused before anything is written. Shorter text
    // is padded with blanks, which encode as 0. A character outside the set returns false after
    // the words before it have been written.
    if (text.size() > words * 3) return false;
    std::string t = text;
    t.resize(words * 3, ' ');
    for (size_t i = 0; i < words; ++i) {
        unsigned v = 0;
        for (size_t k = 0; k < 3; ++k) {
            char c = t[i * 3 + k];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            // The NUL test matters because strchr would find the string's terminator and give
            // index 40.
            const char* at = c ? std::strchr(kRadix50, c) : nullptr;
            if (!at) return false;
            v = v * 40 + static_cast<unsigned>(at - kRadix50);
        }
        hostDgn7Codec_putWord(p, o + 2 * i, static_cast<uint16_t>(v));
    }
    return true;
}

std::string hostDgn7Codec_text(const uint8_t* p, size_t n) {
    std::string s;
    // A leading 0xFF 0xFD marks 16-bit characters, each word little-endian. A zero word ends the
    // text, a trailing odd byte is ignored, and a surrogate becomes U+FFFD.
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFD) {
        for (size_t i = 2; i + 1 < n; i += 2) {
            uint32_t c = hostDgn7Codec_word(p, i);
            if (c == 0) break;
            if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
            appendUtf8(s, c);
        }
        return s;
    }
    return hostDgn7Codec_latin1(p, n);
}

std::string hostDgn7Codec_latin1(const uint8_t* p, size_t n) {
    std::string s;
    s.reserve(n);
    for (size_t i = 0; i < n; ++i) appendUtf8(s, p[i]);
    return s;
}

// The whole string is decoded and checked before out is touched, so on broken input out keeps what
// it held. Overlong forms and surrogates are refused.
bool hostDgn7Codec_textBytes(const std::string& utf8, std::vector<uint8_t>& out) {
    std::vector<uint32_t> cps;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        size_t len;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else return false;  // four-byte characters do not fit 16 bits; stray bytes are broken UTF-8
        if (i + len > utf8.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(utf8[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))) return false;
        cps.push_back(cp);
        i += len;
    }
    out.clear();
    bool wide = false;
    // One character above 0xFF switches the whole text to the 16-bit form: 'é' alone gives the
    // byte E9, while 'é€' gives FF FD E9 00 AC 20.
    for (uint32_t cp : cps) wide = wide || cp > 0xFF;
    if (!wide) {
        for (uint32_t cp : cps) out.push_back(static_cast<uint8_t>(cp));
        return true;
    }
    out.push_back(0xFF);
    out.push_back(0xFD);
    for (uint32_t cp : cps) {
        out.push_back(static_cast<uint8_t>(cp & 0xFF));
        out.push_back(static_cast<uint8_t>(cp >> 8));
    }
    return true;
}
