/*
 * Turns the raw text values of a DXF file into UTF-8. hostDxfText_open maps a $DWGCODEPAGE name
 * onto an iconv converter name and keeps the open converter in the decoder. hostDxfText_toUtf8
 * uses that converter for any value with a byte at or above 0x80, and hostDxfText_close frees it.
 * The other three entry points keep no state: hostDxfText_unescape, hostDxfText_plain and
 * hostDxfText_mtextLines share escapeAt for \U+ and \M+ escapes, and the last two also share
 * percentAt for %% codes. Every character they add goes through appendUtf8; a \M+ escape opens and
 * closes a converter of its own for its one character.
 */
#include "host/hostDxfText.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>

#include "host/hostDgnJson.h"
#include "host/hostElm.h"
#include "host/hostError.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

// Encodes one code point as one to four UTF-8 bytes. Zero, anything above U+10FFFF and the
// surrogate range become U+FFFD, so a \U+0000 or a \U+D800 never yields a NUL or an invalid
// sequence. Example: U+00B0 is below 0x800, so it takes two bytes, 0xC0|(0xB0>>6)=0xC2 and
// 0x80|(0xB0&0x3F)=0xB0.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Value of one hexadecimal digit in either case. Any other character gives -1, which makes hexAt
// give up.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = hostText_lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads `count` hexadecimal digits at s[i]; -1 when they are not all there.
long hexAt(std::string_view s, size_t i, size_t count) {
    // Digits that would run past the end count as missing, so a \U+ cut short at the end of a
    // value is left as it stands.
    if (i + count > s.size()) return -1;
    long v = 0;
    for (size_t k = 0; k < count; ++k) {
        int d = hexDigit(s[i + k]);
        if (d < 0) return -1;
        // Example: "00B0" gives 0, 0, 11 and then 176.
        v = v * 16 + d;
    }
    return v;
}

// Converts bytes with iconv, replacing what does not convert with U+FFFD.  False when the
// converter could not be opened.
bool convert(iconv_t cd, std::string_view raw, std::string& out, bool* replaced) {
    // iconv advances a non-const source pointer, so the bytes are copied into a string it can walk
    // through.
    std::string in(raw);
    char* src = in.data();
    size_t left = in.size();
    // Output goes through a 1024-byte buffer. After each call the part written (dst - buf) is
    // appended, so a long value is converted in several rounds.
    char buf[1024];
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1)) {
            // E2BIG only means the buffer filled. The next round empties it and goes on from where
            // src now stands.
            if (errno == E2BIG) continue;
            // An invalid or incomplete sequence: one byte becomes U+FFFD and the rest goes on.
            appendUtf8(out, 0xFFFD);
            if (replaced) *replaced = true;
            // Skipping exactly one byte lets the converter pick up again at the next one. An
            // incomplete sequence at the very end makes left reach 0, which ends the loop.
            ++src, --left;
            // Resets the converter's shift state, so the byte after the replaced one is read
            // afresh.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* dst = buf;
    size_t room = sizeof buf;
    // A call with null input flushes whatever shift sequence a stateful encoding still holds; its
    // bytes are appended like the rest.
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    return true;
}

// The code page of a \M+n escape: 1 Japanese, 2 traditional Chinese, 3 Korean (Wansung),
// 4 Korean (Johab), 5 simplified Chinese.
const char* multiByteCodePage(int n) {
    switch (n) {
        case 1: return "CP932";
        case 2: return "CP950";
        case 3: return "CP949";
        case 4: return "JOHAB";
        case 5: return "CP936";
        default: return nullptr;
    }
}

// One escape at s[i] (s[i] is the backslash): \U+XXXX or \M+nXXXX.  Appends the character and
// returns the bytes used, 0 when it is not such an escape.
size_t escapeAt(std::string_view s, size_t i, std::string& out) {
    // The letter and the '+' must follow the backslash. Otherwise the result is 0, and the callers
    // copy the backslash as an ordinary byte.
    if (i + 2 >= s.size() || s[i + 2] != '+') return 0;
    char k = hostText_upper(s[i + 1]);
    if (k == 'U') {
        long cp = hexAt(s, i + 3, 4);
        if (cp < 0) return 0;
        appendUtf8(out, static_cast<uint32_t>(cp));
        // Backslash, 'U', '+' and four hex digits: 7 bytes.
        return 7;
    }
    if (k == 'M' && i + 3 < s.size()) {
        // s[i+3] - '0' turns the digit into 1-5; any other character gives a number the switch
        // does not list, hence nullptr and no escape.
        const char* cpName = multiByteCodePage(s[i + 3] - '0');
        long code = hexAt(s, i + 4, 4);
        if (!cpName || code < 0) return 0;
        // The escape names its own code page, so a converter is opened for it apart from the
        // file's decoder.
        iconv_t cd = iconv_open("UTF-8", cpName);
        // When the system cannot convert that code page, the escape still uses its 8 bytes and
        // shows as U+FFFD.
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            appendUtf8(out, 0xFFFD);
        } else {
            // The four hex digits are the lead and trail bytes, lead first. Example: digits 8140
            // give the bytes 0x81 and 0x40.
            char two[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            convert(cd, std::string_view(two, 2), out, nullptr);
            iconv_close(cd);
        }
        // Backslash, 'M', '+', the code-page digit and four hex digits: 8 bytes.
        return 8;
    }
    return 0;
}

// The %% code at s[i] (s[i] and s[i+1] are '%'); appends what it shows and returns the bytes
// used, 0 when it is none.
size_t percentAt(std::string_view s, size_t i, std::string& out, uint16_t* flags) {
    // A third character is needed after %%; a %% at the end of the value is left for the caller to
    // copy.
    if (i + 2 >= s.size()) return 0;
    char c = hostText_lower(s[i + 2]);
    switch (c) {
        case 'c': appendUtf8(out, 0x2300); return 3;
        case 'd': appendUtf8(out, 0x00B0); return 3;
        case 'p': appendUtf8(out, 0x00B1); return 3;
        case '%': out += '%'; return 3;
        // %%u and %%o add no character; they only set a flag. With a null flags pointer, as
        // hostDxfText_mtextLines passes, they are simply dropped.
        case 'u': if (flags) *flags |= HOST_TEXTFLAG_UNDERLINE; return 3;
        case 'o': if (flags) *flags |= HOST_TEXTFLAG_OVERLINE; return 3;
        default: break;
    }
    // %%nnn gives a code point from three decimal digits; i + 4 < size makes sure the third digit
    // exists.
    if (i + 4 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 2])) && std::isdigit(static_cast<unsigned char>(s[i + 3])) &&
        std::isdigit(static_cast<unsigned char>(s[i + 4]))) {
        int n = (s[i + 2] - '0') * 100 + (s[i + 3] - '0') * 10 + (s[i + 4] - '0');
        // %%000 adds nothing but still uses its five bytes. Example: %%176 gives U+00B0, the same
        // sign as %%d.
        if (n > 0) appendUtf8(out, static_cast<uint32_t>(n));
        return 5;
    }
    // Anything else after %% is no code. The caller copies the first '%' and tries again at the
    // second.
    return 0;
}

}  // namespace

// Closes any earlier converter first, so a decoder can be opened again without keeping the old
// one. Example: "ANSI_1252" becomes "CP1252", "DOS850" becomes "CP850" and "ISO8859-1" becomes
// "ISO-8859-1". An empty name or UTF8 leaves cd null, which hostDxfText_toUtf8 takes as UTF-8.
int hostDxfText_open(HostDxfDecoder& d, const std::string& dwgCodePage, std::string* err) {
    hostDxfText_close(d);
    if (dwgCodePage.empty()) return HOST_SUCCESS;
    std::string up = hostText_uppered(hostText_trim(dwgCodePage)), name;
    // rfind with position 0 tests only for a prefix.
    if (up.rfind("ANSI_", 0) == 0) name = "CP" + up.substr(5);
    else if (up.rfind("DOS", 0) == 0) name = "CP" + up.substr(3);
    else if (up.rfind("ISO8859-", 0) == 0) name = "ISO-8859-" + up.substr(8);
    else if (up == "MAC-ROMAN") name = "MACINTOSH";
    else if (up == "KSC5601") name = "CP949";
    else if (up == "GB2312") name = "CP936";
    else if (up == "UTF8" || up == "UTF-8") return HOST_SUCCESS;
    else name = up;
    // Any other name goes to iconv uppercased. A failure is reported with the name as the file
    // gives it.
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return hostError_fail(err, "code page '" + dwgCodePage + "' is not one this system can convert");
    d.cd = cd;
    d.codePage = name;
    return HOST_SUCCESS;
}

// Does nothing to the converter when cd is null, so it can run on a fresh decoder or twice in a
// row.
void hostDxfText_close(HostDxfDecoder& d) {
    if (d.cd) iconv_close(static_cast<iconv_t>(d.cd));
    d.cd = nullptr;
    d.codePage.clear();
}

// Values made only of ASCII bytes are returned without a converter call.
std::string hostDxfText_toUtf8(HostDxfDecoder& d, std::string_view raw) {
    bool ascii = true;
    for (char c : raw)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return std::string(raw);
    bool replaced = false;
    std::string out;
    // With a converter the bytes are recoded. Without one (UTF-8 files) they are only checked, and
    // invalid sequences are replaced.
    if (d.cd) convert(static_cast<iconv_t>(d.cd), raw, out, &replaced);
    else out = hostDgnJson_validUtf8(std::string(raw), &replaced);
    // Counts values, not bytes: a value with several bad bytes adds 1.
    if (replaced) ++d.replaced;
    return out;
}

// Only \U+ and \M+ escapes are decoded; every other byte, other backslashes and %% codes included,
// is copied. A value without a backslash is returned unscanned.
std::string hostDxfText_unescape(std::string_view s) {
    if (s.find('\\') == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '\\') {
            size_t used = escapeAt(s, i, out);
            if (used) {
                i += used;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// Like hostDxfText_unescape, but also replaces %% codes. Example: "45%%d" gives "45" followed by
// U+00B0, and "%%uA" gives "A" and sets HOST_TEXTFLAG_UNDERLINE.
std::string hostDxfText_plain(std::string_view s, uint16_t* flags) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t used = 0;
        if (s[i] == '\\') used = escapeAt(s, i, out);
        else if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%') used = percentAt(s, i, out, flags);
        if (used) {
            i += used;
            continue;
        }
        out += s[i++];
    }
    return out;
}

// Walks the value once, always appending to the last line and starting a new line at \P, \N, \X
// and ^J. The list starts with one empty line, so an empty value yields one empty line.
std::vector<std::string> hostDxfText_mtextLines(std::string_view s) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        std::string& out = lines.back();
        // Braces only group formatting, which is dropped anyway; literal braces arrive as \{ and
        // \}.
        if (c == '{' || c == '}') {
            ++i;
            continue;
        }
        if (c == '%' && i + 1 < s.size() && s[i + 1] == '%') {
            size_t used = percentAt(s, i, out, nullptr);
            if (used) {
                i += used;
                continue;
            }
        }
        if (c == '^' && i + 1 < s.size()) {  // caret codes: ^I tab, ^J line feed, ^<space> a caret
            char k = s[i + 1];
            if (k == 'I') out += '\t';
            else if (k == 'J') lines.emplace_back();
            else if (k == ' ') out += '^';
            else out += c, --i;
            i += 2;
            continue;
        }
        // A plain character, or a backslash that is the last byte, is copied.
        if (c != '\\' || i + 1 >= s.size()) {
            out += c;
            ++i;
            continue;
        }
        // \U+ and \M+ are tried before the switch, which would otherwise take 'U' or 'M' for an
        // unknown code.
        size_t used = escapeAt(s, i, out);
        if (used) {
            i += used;
            continue;
        }
        char k = s[i + 1];
        switch (k) {
            case 'P':
            case 'N':
            case 'X':
                lines.emplace_back();
                i += 2;
                break;
            case '~':
                appendUtf8(out, 0x00A0);
                i += 2;
                break;
            case '\\':
            case '{':
            case '}':
                out += k;
                i += 2;
                break;
            // These switches take no argument, so only their two bytes are dropped.
            case 'L': case 'l': case 'O': case 'o': case 'K': case 'k':
                i += 2;
                break;
            case 'S': {  // stacked text up to ';': "1^2" or "1#2" or "1/2" shown as "1/2"
                // Example: "\S1#2;" adds "1/2". A backslash inside copies the byte after it, and
                // without a ';' the rest of the value is taken.
                size_t end = s.find(';', i + 2);
                if (end == std::string_view::npos) end = s.size();
                for (size_t k2 = i + 2; k2 < end; ++k2) {
                    char sc = s[k2];
                    if (sc == '^' || sc == '#') sc = '/';
                    if (sc == '\\' && k2 + 1 < end) sc = s[++k2];
                    out += sc;
                }
                // Steps past the ';' when there is one.
                i = end < s.size() ? end + 1 : end;
                break;
            }
            case 'f': case 'F': case 'H': case 'h': case 'C': case 'c': case 'W': case 'w': case 'Q': case 'q':
            case 'T': case 't': case 'A': case 'a': case 'p': {  // a setting up to ';'
                size_t end = s.find(';', i + 2);
                // The code and its argument, up to and including the ';', are dropped; without a
                // ';' the rest of the value goes. Lowercase \p takes an argument here, while \P
                // above starts a new line.
                i = end == std::string_view::npos ? s.size() : end + 1;
                break;
            }
            default:  // an unknown code: the character stands for itself
                out += k;
                i += 2;
                break;
        }
    }
    return lines;
}
