// The byte encoding of the records the application keeps inside design files (drawing scales,
// branding, watermark and marker linkages, Draft's text attributes): a growing byte buffer with
// insert operations that append one value each, and decode operations that read the values
// back at a cursor.  The functions carry the pqData prefix of the application-data operations (pqData)
// that store such records in design files; this file pair holds only the encoding, so that
// every record format is built on the same primitives.
//
// Encodings (little-endian, the byte order of the stored files):
//   byte 1 byte; unsigned 16-bit 2; signed and unsigned 32-bit 4; double 8 (IEEE 754 bits);
//   string: the UTF-8 bytes and a terminating zero; wide string: UTF-16 code units and a
//   terminating zero unit; byte array: the bytes as given.
// Doubles are stored in the host's file format for doubles, which on this platform is the
// in-memory IEEE 754 form: the host's conversion between the two is the identity here, and
// pqData_convertDoublesToRawFormat / pqData_convertRawFormatToDoubles only reorder bytes on a
// big-endian machine.
//
// Ownership: a PQLIB_BYTEBUFFER owns its bytes (a plain value; the caller owns the record).
// Decoding reads caller-owned bytes and never reads past the end it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct PQLIB_BYTEBUFFER {
    std::vector<unsigned char> bytes;  // the record so far; bytes.size() is its length
    // An allocation failed: the record is unbuilt, its bytes were released, and every further
    // insert is refused, so a record is never written with a value missing from its middle.
    bool failed = false;
};

// Each insert appends exactly the bytes of its value and returns HOST_SUCCESS, or HOST_ERROR
// when the buffer is missing, has failed before, the allocation fails, or the value is refused
// (refused values leave the buffer as it was).
int pqData_insertByte(PQLIB_BYTEBUFFER* buffer, uint8_t value);
int pqData_insertUnsignedShort(PQLIB_BYTEBUFFER* buffer, uint16_t value);
int pqData_insertInt(PQLIB_BYTEBUFFER* buffer, int32_t value);
int pqData_insertLongInt(PQLIB_BYTEBUFFER* buffer, uint32_t value);
int pqData_insertDouble(PQLIB_BYTEBUFFER* buffer, double value);
// The text's bytes and a zero: text.size() + 1 bytes.  Refused when the text contains a zero
// byte, which would end the stored string early.
int pqData_insertString(PQLIB_BYTEBUFFER* buffer, const std::string& text);
// The UTF-16 code units and a zero unit: (text.size() + 1) * 2 bytes.  Refused when the text
// contains a zero unit.
int pqData_insertWideCharString(PQLIB_BYTEBUFFER* buffer, const std::u16string& text);
// count raw bytes; refused when bytes is missing or count is 0.
int pqData_insertByteArray(PQLIB_BYTEBUFFER* buffer, const void* bytes, size_t count);

// Each decode reads one value at *cursor, stores it and advances *cursor past it.  It returns
// HOST_SUCCESS, or HOST_ERROR when an argument is missing or the value does not lie whole
// within data; the output and the cursor are then left unchanged.
int pqData_decodeByte(uint8_t* value, std::span<const unsigned char> data, size_t* cursor);
int pqData_decodeUnsignedShort(uint16_t* value, std::span<const unsigned char> data, size_t* cursor);
int pqData_decodeInt(int32_t* value, std::span<const unsigned char> data, size_t* cursor);
int pqData_decodeLongInt(uint32_t* value, std::span<const unsigned char> data, size_t* cursor);
int pqData_decodeDouble(double* value, std::span<const unsigned char> data, size_t* cursor);
// Measures the wide string at the cursor (up to its zero unit), stores it and steps over it.
int pqData_decodeWideCharString(std::u16string* destination, std::span<const unsigned char> data, size_t* cursor);
// Copies count bytes; refused when count is 0.
int pqData_decodeByteArray(void* destination, size_t count, std::span<const unsigned char> data, size_t* cursor);

// Decodes the string at the cursor as a C-style field of limit bytes: at most limit bytes of
// the stored string, its zero included, are kept, so the text keeps at most limit - 1 bytes
// (fewer when the cut would split a UTF-8 sequence).  The cursor always moves past the whole
// stored string, so an over-long string is truncated but skipped whole.  Returns the number of
// bytes kept including the terminating zero (at least 1), or 0, doing nothing, when an argument
// is missing, the limit is 0, or no terminating zero lies within data.
size_t pqData_decodeString(std::string* destination, std::span<const unsigned char> data, size_t* cursor, size_t limit);

// Convert an array of doubles in place to and from the stored format (see above).  HOST_ERROR
// when values is missing while count is not 0.
int pqData_convertDoublesToRawFormat(double* values, size_t count);
int pqData_convertRawFormatToDoubles(double* values, size_t count);
