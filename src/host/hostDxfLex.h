// The group pairs of an ASCII DXF file: a group code on one line and its value on the next.  This
// module owns splitting a file's text into groups (each with the line its code stands on), the
// checks that make every later step safe (a code that is not a number, a value missing at the end
// of the file, a binary file), and reading a value as a number without regard to the locale.
// Nothing is kept between calls; HostDxfGroups owns the text its groups point into.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct HostDxfGroup {
    uint32_t line = 0;  // line of the group code, counted from 1
    int32_t code = 0;
    uint32_t ofs = 0, len = 0;  // the value's bytes in the text, without its line end
};

struct HostDxfGroups {
    std::string text;
    std::vector<HostDxfGroup> groups;
    std::string_view value(const HostDxfGroup& g) const { return std::string_view(text).substr(g.ofs, g.len); }
};

// The largest file read: group offsets are 32-bit.
constexpr uint64_t HOST_DXF_MAX_BYTES = 0xFFFFFFF0ull;

// Splits the text into groups.  Line ends are LF or CRLF; a comment (code 999) is kept as a group.
// HOST_ERROR with "line N: ..." when a code is not a whole number from -32768 to 32767 or the file
// ends after a code without its value, or when the text is a binary DXF.
int hostDxfLex_split(std::string text, HostDxfGroups& out, std::string* err);
// Reads the file and splits it (errors name the path).
int hostDxfLex_read(const std::string& path, HostDxfGroups& out, std::string* err);

// A value as a message shows it: at most 40 characters ("..." after a cut), control characters as
// '?' and bytes that are not UTF-8 as U+FFFD.
std::string hostDxfLex_shown(std::string_view v);

// A value as a number: blanks around it allowed, '.' as the decimal point whatever the locale.
// False when the value is not wholly a finite number.
bool hostDxfLex_double(std::string_view v, double* out);
// A value as an integer; a number written with a zero fraction ("1.0") counts as that integer.
bool hostDxfLex_int(std::string_view v, int64_t* out);
