// Texts of a DXF drawing as UTF-8: the code page of files written before UTF-8 became their
// encoding ($DWGCODEPAGE, through the C library's converters), the \U+XXXX and \M+nXXXX escapes
// every version may carry, the %% codes of single-line texts and the formatting codes of
// multi-line texts.  A HostDxfDecoder is owned by the reader that opened it and freed by
// hostDxfText_close; the other calls keep nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct HostDxfDecoder {
    void* cd = nullptr;     // converter from the code page; null for UTF-8 files
    std::string codePage;   // as the converter names it ("CP1252"), empty for UTF-8
    long replaced = 0;      // values in which bytes that do not decode were replaced by U+FFFD
};

// Opens the decoder for a file's code page: an empty name means UTF-8 (R2007 and later);
// "ANSI_1252", "DOS850", "ISO8859-1" and the like name a code page.  HOST_ERROR, naming it, when
// the C library cannot convert from that code page.
int hostDxfText_open(HostDxfDecoder& d, const std::string& dwgCodePage, std::string* err);
void hostDxfText_close(HostDxfDecoder& d);
// Bytes of the file as UTF-8 (escapes untouched); bytes that do not decode become U+FFFD.
std::string hostDxfText_toUtf8(HostDxfDecoder& d, std::string_view raw);

// Decodes \U+XXXX (a Unicode code point) and \M+nXXXX (a double-byte character of code page n)
// in a name or a text; other backslashes stay.
std::string hostDxfText_unescape(std::string_view s);
// A single-line text as shown: escapes decoded and %%c (diameter), %%d (degree), %%p (plus or
// minus), %%% and %%nnn replaced; %%u and %%o toggle underline and overline, which set
// HOST_TEXTFLAG_UNDERLINE or _OVERLINE in *flags when they are used.
std::string hostDxfText_plain(std::string_view s, uint16_t* flags);
// The lines of a multi-line text as shown: formatting codes (\f \H \C \W \Q \T \A \p \L \O \K
// and the others, and {} groups) removed, \P and \N starting a new line, \~ a no-break space,
// \\ \{ \} literal, stacked fractions written with a slash, escapes and %% codes decoded.
std::vector<std::string> hostDxfText_mtextLines(std::string_view s);
