// Fixed strings: the foundation library's plain text helpers.  Text inside the program is UTF-8
// in std::string; this module owns the one conversion between UTF-8 and UTF-16 used wherever a
// stored format or checksum is defined over wide text, the decoding into code points that the
// matchers work on, the case rule (upper-case folding), and cutting text to a fixed size without
// splitting a UTF-8 sequence.  Invalid UTF-8 is never an error here: each broken sequence reads
// as U+FFFD, so no input can make a conversion fail or overrun.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pqlib/pqText.h"

// ---- UTF-8 / UTF-16 / code points ----------------------------------------------------------

// UTF-8 to UTF-16 (characters outside the basic plane become surrogate pairs).
std::u16string pqString_utf8ToUtf16(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string pqString_utf16ToUtf8(std::u16string_view utf16);
// The UTF-16LE bytes of a UTF-8 text (no byte-order mark, no terminator).
std::string pqString_utf8ToUtf16LEBytes(std::string_view utf8);
// Reads UTF-16LE bytes back to UTF-8; an odd trailing byte is dropped as U+FFFD.
std::string pqString_utf16LEBytesToUtf8(std::string_view bytes);

std::u32string pqString_utf8ToCodePoints(std::string_view utf8);
// The character at text[*index] (index below text.size()); *index moves past it.  An ill-formed
// sequence gives U+FFFD and moves over its longest valid beginning (at least one byte).
char32_t pqString_utf8DecodeAt(std::string_view text, size_t* index);
std::string pqString_codePointsToUtf8(std::u32string_view codePoints);
void pqString_appendUtf8(std::string& out, char32_t codePoint);

bool pqString_isValidUtf8(std::string_view text);
// True when every byte of the text is ASCII (below 0x80).
bool pqString_isAscii(std::string_view text);
// The text with every ill-formed sequence replaced by U+FFFD (unchanged when already valid).
std::string pqString_utf8Sanitize(std::string_view text);
// Number of characters (code points, an ill-formed sequence counting as one).
size_t pqString_utf8Length(std::string_view text);
// The longest prefix length, at most maxBytes, that ends on a character boundary.
size_t pqString_utf8CutLength(std::string_view text, size_t maxBytes);
// Byte offset of the character with the given index (text.size() when past the end).
size_t pqString_utf8Offset(std::string_view text, size_t charIndex);

// ---- case rule --------------------------------------------------------------------------------

// Upper-case form of one character: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic
// letters are folded; every other character is its own upper case.
char32_t pqString_toUpperChar(char32_t ch);
std::string pqString_toUpper(std::string_view text);
// True when the character is a letter (ASCII or one of the cased letters folded above).
bool pqString_isLetterChar(char32_t ch);

// ---- fixed strings ----------------------------------------------------------------------------

// Copies src into a caller's buffer of dstSize bytes (terminator included): at most dstSize-1
// bytes, cut on a character boundary, always terminated.  Returns the bytes copied.  A zero
// size or null buffer copies nothing and returns 0.
size_t pqString_copyNA(char* dst, std::string_view src, size_t dstSize);
// A fixed field set to the text: zero-filled first (so that stored records carry no stale bytes
// after the terminator), then the text cut on a character boundary to fit.
template <size_t N>
void pqString_setField(char (&field)[N], std::string_view text) {
    for (char& c : field) c = 0;
    pqString_copyNA(field, text, N);
}
// pqText.h gives the same call for a bounded text field.
// The text cut to at most maxBytes bytes on a character boundary (for fixed-size fields).
std::string pqString_copyN(std::string_view src, size_t maxBytes);

// Replaces every occurrence of any character of `chars` by `replacement`; returns the count.
int pqString_replaceChars(std::string& text, std::string_view chars, std::string_view replacement);
// Replaces every occurrence of `find` by `replacement`, left to right without rescanning the
// inserted text.  An empty `find` is PQLIB_ERROR.  The count goes to *count when given.
int pqString_replaceString(std::string& text, std::string_view find, std::string_view replacement,
                           int* count = nullptr);
// Removes blanks, tabs, carriage returns, line feeds, vertical tabs and form feeds at the end.
void pqString_TrimTrailingWhiteSpace(std::string& text);
// Removes trailing zeros of a decimal number, and its point when nothing follows it.
void pqString_trimTrailingZeros(std::string& number);

// A distance in units of resolution as text in master units with the given number of
// decimals ("%.*f"), trailing zeros trimmed when asked.  PQLIB_ERROR for a non-positive or
// non-finite scale or a non-finite distance.
int pqString_fromUors(std::string& out, double uors, double uorsPerMaster, int decimals = 4,
                      bool trimZeros = false);
