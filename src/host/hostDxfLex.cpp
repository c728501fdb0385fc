/*
 * Turns the text of an ASCII DXF file into a list of groups, each holding the line of its code,
 * the code, and the offset and length of its value inside the text the result owns.
 * hostDxfLex_read loads a whole file into one string and hands it to hostDxfLex_split, which
 * rejects binary DXF, skips a UTF-8 byte-order mark and takes the lines two at a time. The number
 * readers trim blanks and require the whole value to parse. hostDxfLex_shown makes a short
 * printable excerpt of a value for error messages.
 */
#include "host/hostDxfLex.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "host/hostDgnJson.h"
#include "host/hostError.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

std::string_view trimmed(std::string_view v) { return hostText_trimView(v); }

}  // namespace

// Looks at no more than the first 160 bytes, repaired to valid UTF-8 first, and steps by the lead
// byte (0xC0 and up starts 2 bytes, 0xE0 starts 3, 0xF0 starts 4); a 50-character ASCII value
// gives its first 40 characters and "...".
std::string hostDxfLex_shown(std::string_view v) {
    std::string s = hostDgnJson_validUtf8(std::string(v.substr(0, 160)), nullptr);
    std::string out;
    size_t chars = 0, i = 0;
    for (; i < s.size() && chars < 40; ++chars) {
        size_t n = 1;
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        // Only the lead byte is tested, so each control character becomes one '?'.
        if (c < 0x20 || c == 0x7F) out += '?';
        else out.append(s, i, n);
        i += n;
    }
    // The ellipsis also marks a value longer than the 160 bytes looked at, even when those bytes
    // came to 40 characters or fewer.
    if (i < s.size() || v.size() > 160) out += "...";
    return out;
}

bool hostDxfLex_double(std::string_view v, double* out) {
    v = trimmed(v);
    if (v.empty()) return false;
    double d = 0;
    // The prefix reader returns how many bytes it used; demanding all of them rejects trailing
    // text such as "1.5m", and isfinite rejects a result that is infinite or NaN.
    size_t n = hostNumber_readPrefix(v, &d);
    if (n != v.size() || !std::isfinite(d)) return false;
    *out = d;
    return true;
}

bool hostDxfLex_int(std::string_view v, int64_t* out) {
    v = trimmed(v);
    // from_chars takes no leading '+', so it is dropped here: "+7" reads as 7.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    int64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec == std::errc() && end == v.data() + v.size() && !v.empty()) {
        *out = n;
        return true;
    }
    // A value that is not a plain integer goes through the double reader and must have no fraction
    // and a size of at most 9e15, where a double still holds every integer exactly: "1.0" gives 1,
    // and "1.5" fails.
    double d = 0;
    if (!hostDxfLex_double(v, &d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return false;
    *out = static_cast<int64_t>(d);
    return true;
}

int hostDxfLex_split(std::string text, HostDxfGroups& out, std::string* err) {
    out.groups.clear();
    // The cap keeps every offset and length within uint32_t.
    if (text.size() > HOST_DXF_MAX_BYTES) return hostError_fail(err, "the file is larger than 4 GiB, which is more than a DXF drawing read here may be");
    // A binary DXF starts with a sentinel line that ends in "Binary DXF", CR LF, SUB and NUL.
    std::string_view head = std::string_view(text).substr(0, 32);
    if (head.find("Binary DXF") != std::string_view::npos)
        return hostError_fail(err, "line 1: this is a binary DXF file; only ASCII DXF is read (save the drawing as ASCII DXF)");
    out.text = std::move(text);
    const std::string& t = out.text;
    size_t pos = 0, n = t.size();
    // Some writers start a UTF-8 file with a byte-order mark.
    if (t.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    uint32_t line = 0;
    // Yields the next line as an offset and length, without its LF and one CR before it, moves pos
    // past the LF and counts lines from 1; a last line without LF still counts.
    auto nextLine = [&](uint32_t& ofs, uint32_t& len) -> bool {
        if (pos >= n) return false;
        size_t end = t.find('\n', pos);
        size_t stop = end == std::string::npos ? n : end;
        size_t e = stop;
        if (e > pos && t[e - 1] == '\r') --e;
        ofs = static_cast<uint32_t>(pos);
        len = static_cast<uint32_t>(e - pos);
        pos = end == std::string::npos ? n : end + 1;
        ++line;
        return true;
    };
    while (true) {
        uint32_t co = 0, cl = 0;
        if (!nextLine(co, cl)) break;
        std::string_view codeText = trimmed(std::string_view(t).substr(co, cl));
        uint32_t codeLine = line;
        // Only an empty line at the very end is allowed; an empty line anywhere else fails as a
        // missing code below.
        if (codeText.empty() && pos >= n) break;  // a last empty line after the final value
        int code = 0;
        auto [end, ec] = std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
        // The whole trimmed line must parse: " 10 " passes as 10, while "10a" fails because
        // from_chars stops before the 'a'.
        if (codeText.empty() || ec != std::errc() || end != codeText.data() + codeText.size() || code < -32768 || code > 32767) {
            return hostError_fail(err, "line " + std::to_string(codeLine) + ": expected a group code (a whole number), found '" +
                                           hostDxfLex_shown(codeText) + "'");
        }
        HostDxfGroup g;
        g.line = codeLine;
        g.code = code;
        // The value line is kept untrimmed; its leading and trailing blanks stay part of the
        // value.
        if (!nextLine(g.ofs, g.len))
            return hostError_fail(err, "line " + std::to_string(codeLine) + ": the file ends after group code " + std::to_string(code) +
                                           " without its value (the file is cut short)");
        out.groups.push_back(g);
    }
    return HOST_SUCCESS;
}

int hostDxfLex_read(const std::string& path, HostDxfGroups& out, std::string* err) {
    std::error_code ec;
    // Checked with an error_code so a bad path gives no exception, and a folder gets its own
    // message.
    if (std::filesystem::is_directory(path, ec)) return hostError_fail(err, "cannot read '" + path + "': it is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) return hostError_fail(err, "cannot read '" + path + "'");
    // One buffer of the file's size: the groups point into it, so it is read once and not copied.
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg gives -1 when the size cannot be found.
    if (size < 0) return hostError_fail(err, "cannot read '" + path + "'");
    if (static_cast<uint64_t>(size) > HOST_DXF_MAX_BYTES)
        return hostError_fail(err, "'" + path + "': the file is larger than 4 GiB, which is more than a DXF drawing read here may be");
    in.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), size);
    // A short read fails instead of leaving zero bytes at the end of the buffer.
    if (in.gcount() != size) return hostError_fail(err, "cannot read '" + path + "'");
    std::string why;
    if (hostDxfLex_split(std::move(text), out, &why) != HOST_SUCCESS) return hostError_fail(err, "'" + path + "': " + why);
    return HOST_SUCCESS;
}
