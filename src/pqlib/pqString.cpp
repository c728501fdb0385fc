/*
 * Converts text between UTF-8, UTF-16, UTF-16LE bytes and code points, folds case, tests letters,
 * cuts text on character boundaries, replaces and trims text, and formats distances. Almost every
 * routine goes through decodeOne, which reads one character at a time and turns each ill-formed
 * sequence into U+FFFD, so lengths, cuts, offsets and conversions all agree on where characters
 * begin. The writers go through pqString_appendUtf8, which replaces any code point that cannot be
 * encoded, so every string these routines build is valid UTF-8.
 */
#include "pqlib/pqString.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/hostNumber.h"
#include "pqlib/pqStatus.h"

namespace {

// Stands for every ill-formed sequence, unpaired surrogate and out-of-range code point;
// pqString_isValidUtf8 has to tell it apart from a literal EF BF BD in the text.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at text[i]; advances i past it.  An ill-formed sequence yields U+FFFD
// and advances over its maximal valid prefix (at least one byte), the usual substitution rule.
char32_t decodeOne(std::string_view text, size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int need;
    char32_t cp;
    // The lead byte narrows only the first continuation byte; for example E0 needs A0..BF, so E0
    // 80 80 is refused after its first byte.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;   // no overlong forms
        if (b0 == 0xED) hi = 0x9F;   // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;   // nothing above U+10FFFF
    } else {
        // C0, C1, F5..FF and stray continuation bytes 80..BF are each replaced on their own, one
        // byte at a time.
        ++i;
        return kReplacement;
    }
    size_t j = i + 1;
    for (int k = 0; k < need; ++k, ++j) {
        if (j >= text.size()) {
            // A sequence cut off by the end of the text consumes the rest of the text.
            i = j;
            return kReplacement;
        }
        const auto b = static_cast<unsigned char>(text[j]);
        const unsigned char l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
        if (b < l || b > h) {
            // The offending byte is not consumed, so it starts the next character: E2 82 41 gives
            // U+FFFD for E2 82 and then 'A'.
            i = j;
            return kReplacement;
        }
        // Six payload bits are added per continuation byte: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    i = j;
    return cp;
}

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        // U+1F600 becomes 0xF600, so the units are D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

bool isTrailingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

void pqString_appendUtf8(std::string& out, char32_t cp) {
    // Surrogates and values above U+10FFFF are written as U+FFFD, so the output is always
    // well-formed.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u16string pqString_utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Each UTF-16 unit comes from at least one byte, and a surrogate pair from four, so the byte
    // count is an upper bound.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) appendUtf16(out, decodeOne(utf8, i));
    return out;
}

std::string pqString_utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // Only a high surrogate directly followed by a low one is combined: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        pqString_appendUtf8(out, cp);
    }
    return out;
}

std::string pqString_utf8ToUtf16LEBytes(std::string_view utf8) {
    const std::u16string wide = pqString_utf8ToUtf16(utf8);
    std::string bytes;
    bytes.reserve(wide.size() * 2);
    for (char16_t u : wide) {
        // Low byte first, for little-endian order.
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

std::string pqString_utf16LEBytesToUtf8(std::string_view bytes) {
    std::u16string wide;
    wide.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    std::string out = pqString_utf16ToUtf8(wide);
    // The loop reads whole pairs only, so an odd last byte is represented here by one U+FFFD.
    if (bytes.size() % 2) pqString_appendUtf8(out, kReplacement);
    return out;
}

// decodeOne reads text[*index] without a bounds check, so the caller must keep the index below
// text.size().
char32_t pqString_utf8DecodeAt(std::string_view text, size_t* index) { return decodeOne(text, *index); }

std::u32string pqString_utf8ToCodePoints(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) out.push_back(decodeOne(utf8, i));
    return out;
}

std::string pqString_codePointsToUtf8(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t cp : codePoints) pqString_appendUtf8(out, cp);
    return out;
}

namespace {

// How many bytes from the start of the text are ASCII, counted eight at a time where they are.
size_t asciiPrefix(std::string_view text) {
    size_t i = 0;
    for (uint64_t word; i + 8 <= text.size(); i += 8) {
        // memcpy reads the eight bytes without any alignment requirement; the mask tests the high
        // bit of each byte, and the byte loop below then finds the exact first non-ASCII byte.
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i;
}

}  // namespace

bool pqString_isAscii(std::string_view text) { return asciiPrefix(text) == text.size(); }

bool pqString_isValidUtf8(std::string_view text) {
    // Most text read is ASCII: that part is passed over eight bytes at a time.
    for (size_t i = asciiPrefix(text); i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t start = i;
        const char32_t cp = decodeOne(text, i);
        // A decoded U+FFFD is only valid when it was spelled out as EF BF BD.
        if (cp == kReplacement && !(i - start == 3 && text.compare(start, 3, "\xEF\xBF\xBD") == 0))
            return false;
    }
    return true;
}

std::string pqString_utf8Sanitize(std::string_view text) {
    // Valid text is copied unchanged; otherwise decoding and re-encoding turns each broken
    // sequence into EF BF BD.
    if (pqString_isValidUtf8(text)) return std::string(text);
    return pqString_codePointsToUtf8(pqString_utf8ToCodePoints(text));
}

size_t pqString_utf8Length(std::string_view text) {
    size_t n = 0;
    // Each ill-formed sequence counts as one character, matching how every other routine here
    // steps through text.
    for (size_t i = 0; i < text.size(); ++n) decodeOne(text, i);
    return n;
}

size_t pqString_utf8CutLength(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    size_t i = 0;
    while (i < text.size()) {
        size_t next = i;
        // The next character is decoded only to find where it ends; the cut stops before a
        // character that would cross the limit: 61 C3 A9 with maxBytes 2 gives 1.
        decodeOne(text, next);
        if (next > maxBytes) break;
        i = next;
    }
    return i;
}

size_t pqString_utf8Offset(std::string_view text, size_t charIndex) {
    size_t i = 0;
    // A character index past the end stops at text.size().
    for (size_t n = 0; n < charIndex && i < text.size(); ++n) decodeOne(text, i);
    return i;
}

char32_t pqString_toUpperChar(char32_t ch) {
    if (ch < 0x80) return (ch >= 'a' && ch <= 'z') ? ch - 32 : ch;
    if (ch < 0x100) {
        // Latin-1 small letters sit 0x20 above their capitals, except 0xF7, which is not a letter,
        // and 0xFF, whose capital lies outside Latin-1.
        if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) return ch - 0x20;
        if (ch == 0xFF) return 0x178;
        if (ch == 0xB5) return 0x39C;  // micro sign
        return ch;
    }
    if (ch <= 0x17F) {
        // Latin Extended-A: pairs of capital (even) and small (odd), shifted by one in the
        // stretches 0x139-0x148 and 0x179-0x17E; 0x131 (dotless i) and 0x138 (kra) stand alone.
        if (ch == 0x131) return 'I';
        if (ch == 0x138 || ch == 0x149) return ch;
        if ((ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E))
            return (ch % 2 == 0) ? ch - 1 : ch;
        if (ch == 0x17F) return 'S';
        // Everywhere else in the block capitals are even and small letters odd.
        return (ch % 2 == 1) ? ch - 1 : ch;
    }
    if (ch >= 0x3B1 && ch <= 0x3C9) return ch == 0x3C2 ? 0x3A3 : ch - 0x20;  // Greek
    if (ch >= 0x3AC && ch <= 0x3AF) {
        static const char32_t tonos[] = {0x386, 0x388, 0x389, 0x38A};
        return tonos[ch - 0x3AC];
    }
    if (ch >= 0x430 && ch <= 0x44F) return ch - 0x20;  // Cyrillic
    // These small letters map to 0x400..0x40F, 0x50 below them.
    if (ch >= 0x450 && ch <= 0x45F) return ch - 0x50;
    return ch;
}

std::string pqString_toUpper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            // ASCII is folded in place without decoding, with the same result as
            // pqString_toUpperChar.
            out.push_back(static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b));
            ++i;
            continue;
        }
        // An ill-formed sequence is written back as U+FFFD, so the output can differ from the
        // input in more than case.
        pqString_appendUtf8(out, pqString_toUpperChar(decodeOne(text, i)));
    }
    return out;
}

bool pqString_isLetterChar(char32_t ch) {
    if (ch < 0x80) return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    if (ch == 0xD7 || ch == 0xF7) return false;
    if ((ch >= 0xC0 && ch <= 0x24F) || (ch >= 0x386 && ch <= 0x3CE && ch != 0x387) ||
        (ch >= 0x400 && ch <= 0x4FF))
        return true;
    return false;
}

size_t pqString_copyNA(char* dst, std::string_view src, size_t dstSize) {
    if (!dst || dstSize == 0) return 0;
    // One byte is kept for the terminator; the cut never leaves half a character before it.
    const size_t n = pqString_utf8CutLength(src, dstSize - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
    return n;
}

std::string pqString_copyN(std::string_view src, size_t maxBytes) {
    return std::string(src.substr(0, pqString_utf8CutLength(src, maxBytes)));
}

int pqString_replaceChars(std::string& text, std::string_view chars, std::string_view replacement) {
    if (chars.empty()) return 0;
    // The set is decoded into code points so that multibyte characters match whole; a broken
    // sequence in either string decodes to U+FFFD and so can match.
    const std::u32string set = pqString_utf8ToCodePoints(chars);
    std::string out;
    out.reserve(text.size());
    int count = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t cp = decodeOne(text, i);
        if (set.find(cp) != std::u32string::npos) {
            out.append(replacement);
            ++count;
        } else {
            // Characters that are kept are copied as their original bytes, so broken sequences
            // survive unchanged.
            out.append(text, start, i - start);
        }
    }
    text.swap(out);
    return count;
}

int pqString_replaceString(std::string& text, std::string_view find, std::string_view replacement,
                           int* count) {
    if (find.empty()) return PQLIB_ERROR;
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(find, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out.append(replacement);
        // Scanning resumes after the match, so overlaps and inserted text are not matched again:
        // "aaa" with find "aa" gives one replacement.
        pos = hit + find.size();
        ++n;
    }
    // With no match the text is left as it was.
    if (n) {
        out.append(text, pos, std::string::npos);
        text.swap(out);
    }
    if (count) *count = n;
    return PQLIB_SUCCESS;
}

void pqString_TrimTrailingWhiteSpace(std::string& text) {
    size_t n = text.size();
    while (n > 0 && isTrailingSpace(text[n - 1])) --n;
    text.resize(n);
}

void pqString_trimTrailingZeros(std::string& number) { hostNumber_trimZeros(number); }

int pqString_fromUors(std::string& out, double uors, double uorsPerMaster, int decimals,
                      bool trimZeros) {
    if (!std::isfinite(uors) || !std::isfinite(uorsPerMaster) || uorsPerMaster <= 0.0) return PQLIB_ERROR;
    if (decimals > 15) decimals = 15;
    const double master = uors / uorsPerMaster;
    std::string text = trimZeros ? hostNumber_trimmed(master, decimals) : hostNumber_fixed(master, decimals);
    // A negative value that rounds to zero at the given decimals is written without its sign.
    if (text == "-0") text = "0";
    out = text;
    return PQLIB_SUCCESS;
}
