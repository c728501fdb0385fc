// The number and text encodings of DGN version 7 files: 16-bit words little-endian, 32-bit
// integers with their high word first (each word little-endian), range values stored with the
// sign bit flipped, VAX D-float reals, angles in 1/360000 degree, arc sweeps in sign-magnitude,
// Radix-50 names and Latin-1 (or marked 16-bit) text.  Pure functions; the caller guarantees the
// bytes are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline uint16_t hostDgn7Codec_word(const uint8_t* p, size_t o) { return static_cast<uint16_t>(p[o] | (p[o + 1] << 8)); }
inline int32_t hostDgn7Codec_int32(const uint8_t* p, size_t o) {
    return static_cast<int32_t>((static_cast<uint32_t>(p[o + 1]) << 24) | (static_cast<uint32_t>(p[o]) << 16) |
                                (static_cast<uint32_t>(p[o + 3]) << 8) | p[o + 2]);
}
void hostDgn7Codec_putWord(uint8_t* p, size_t o, uint16_t v);
void hostDgn7Codec_putInt32(uint8_t* p, size_t o, int32_t v);
// Range values: the 32-bit form with bit 31 flipped.
int32_t hostDgn7Codec_range(const uint8_t* p, size_t o);
void hostDgn7Codec_putRange(uint8_t* p, size_t o, int32_t v);
// VAX D-float to double (the 3 lowest fraction bits are lost) and back.  A value too small for
// the format is written as 0; one too large (above about 1.7e38) or not finite is refused.
double hostDgn7Codec_dfloat(const uint8_t* p, size_t o);
bool hostDgn7Codec_putDfloat(uint8_t* p, size_t o, double v);
// Arc sweep: bit 31 the sign, bits 0-30 the magnitude in 1/360000 degree; 0 means a full turn.
double hostDgn7Codec_sweep(const uint8_t* p, size_t o);
void hostDgn7Codec_putSweep(uint8_t* p, size_t o, double degrees);
// Radix-50: three characters a word from " ABCDEFGHIJKLMNOPQRSTUVWXYZ$.%0123456789".  Decoding
// drops trailing blanks; *ok is false when a word holds no Radix-50 value.  Encoding refuses a
// character outside the set (lower case is taken as upper case) and fills the words with blanks.
std::string hostDgn7Codec_radix50(const uint8_t* p, size_t o, size_t words, bool* ok);
bool hostDgn7Codec_putRadix50(uint8_t* p, size_t o, size_t words, const std::string& text);
// Text of a text element: Latin-1 bytes, or 16-bit characters after the mark 0xFF 0xFD; returned
// as UTF-8.
std::string hostDgn7Codec_text(const uint8_t* p, size_t n);
// UTF-8 to the bytes of a text element: Latin-1 when every character fits, else the 16-bit form.
// false when the UTF-8 is broken or a character needs more than 16 bits.
bool hostDgn7Codec_textBytes(const std::string& utf8, std::vector<uint8_t>& out);
// Latin-1 bytes as UTF-8 (unit names, which are two bytes each).
std::string hostDgn7Codec_latin1(const uint8_t* p, size_t n);
