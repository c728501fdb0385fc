/*
 * Checks a byte buffer that appends fixed-width numbers low byte first, doubles as 8 stored bytes,
 * and strings with a zero terminator, together with decoders that read those values back by
 * advancing a shared cursor through a byte span. Each insert appends only its own bytes after what
 * is already there. A refused insert leaves the buffer untouched, while an allocation failure
 * empties the buffer and sets a failed flag that refuses every later insert. A decode that cannot
 * complete within the span leaves both its output and the cursor unchanged, so a caller may stop
 * at the first error without any half-read value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/hostStatus.h"
#include "pqlib/pqDataBuffer.h"

namespace {

// Formats each byte as two lowercase hex digits followed by a space; buf holds those three
// characters and the terminator. The last space is dropped, so "01 a5" compares exactly.
std::string hex(const std::vector<unsigned char>& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02x ", b);
        out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

std::vector<unsigned char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Runs a decode that must fail and checks that it left its output alone.
template <typename T>
int decodeKeepingValue(int (*decode)(T*, std::span<const unsigned char>, size_t*),
                       const std::vector<unsigned char>& data, size_t* cursor) {
    // '?' is a sentinel that no failing decode may overwrite; it works for both integer types and
    // std::u16string.
    T value = T{'?'};
    int status = decode(&value, data, cursor);
    EXPECT_EQ(value, T{'?'});
    return status;
}

}  // namespace

TEST(PqDataBuffer, EachInsertAppendsExactlyItsBytes) {
    const unsigned char raw[] = {0xde, 0xad, 0x00, 0xbe};
    struct Case {
        const char* name;
        std::function<int(PQLIB_BYTEBUFFER*)> insert;
        const char* bytes;
    } cases[] = {
        {"byte", [](PQLIB_BYTEBUFFER* b) { return pqData_insertByte(b, 0xA5); }, "a5"},
        {"unsigned short", [](PQLIB_BYTEBUFFER* b) { return pqData_insertUnsignedShort(b, 20223); }, "ff 4e"},
        {"int", [](PQLIB_BYTEBUFFER* b) { return pqData_insertInt(b, -2); }, "fe ff ff ff"},
        {"long int", [](PQLIB_BYTEBUFFER* b) { return pqData_insertLongInt(b, 0xFFFFFFFEu); }, "fe ff ff ff"},
        {"long int 2", [](PQLIB_BYTEBUFFER* b) { return pqData_insertLongInt(b, 0x12345678u); }, "78 56 34 12"},
        {"double", [](PQLIB_BYTEBUFFER* b) { return pqData_insertDouble(b, 1.5); }, "00 00 00 00 00 00 f8 3f"},
        {"double scale", [](PQLIB_BYTEBUFFER* b) { return pqData_insertDouble(b, -100.0); },
         "00 00 00 00 00 00 59 c0"},
        {"string", [](PQLIB_BYTEBUFFER* b) { return pqData_insertString(b, "Ab"); }, "41 62 00"},
        {"empty string", [](PQLIB_BYTEBUFFER* b) { return pqData_insertString(b, ""); }, "00"},
        {"utf-8 string", [](PQLIB_BYTEBUFFER* b) { return pqData_insertString(b, "\xc3\xa9"); }, "c3 a9 00"},
        {"wide string", [](PQLIB_BYTEBUFFER* b) { return pqData_insertWideCharString(b, u"A\u00e9\u20ac"); },
         "41 00 e9 00 ac 20 00 00"},
        {"empty wide", [](PQLIB_BYTEBUFFER* b) { return pqData_insertWideCharString(b, u""); }, "00 00"},
        {"byte array", [&](PQLIB_BYTEBUFFER* b) { return pqData_insertByteArray(b, raw, sizeof raw); },
         "de ad 00 be"},
    };
    for (const auto& c : cases) {
        PQLIB_BYTEBUFFER buffer;
        // Starting from 0x01 shows that an insert appends and neither clears nor overwrites.
        buffer.bytes = {0x01};  // inserts append after what is there
        EXPECT_EQ(c.insert(&buffer), HOST_SUCCESS) << c.name;
        EXPECT_EQ(hex(buffer.bytes), std::string("01 ") + c.bytes) << c.name;
        EXPECT_FALSE(buffer.failed);
    }
}

TEST(PqDataBuffer, RefusedValuesLeaveTheBufferAsItWas) {
    PQLIB_BYTEBUFFER buffer;
    ASSERT_EQ(pqData_insertByte(&buffer, 7), HOST_SUCCESS);
    const unsigned char raw[] = {1};
    // A zero-length array, a null array with a length, and strings holding a zero before their end
    // are each refused without touching the buffer or setting failed.
    EXPECT_EQ(pqData_insertByteArray(&buffer, raw, 0), HOST_ERROR);
    EXPECT_EQ(pqData_insertByteArray(&buffer, nullptr, 3), HOST_ERROR);
    EXPECT_EQ(pqData_insertString(&buffer, std::string("a\0b", 3)), HOST_ERROR);
    EXPECT_EQ(pqData_insertWideCharString(&buffer, std::u16string(u"a\0b", 3)), HOST_ERROR);
    EXPECT_EQ(hex(buffer.bytes), "07");
    EXPECT_FALSE(buffer.failed);
    // A null buffer is refused for any insert.
    EXPECT_EQ(pqData_insertInt(nullptr, 1), HOST_ERROR);
    EXPECT_EQ(pqData_insertString(nullptr, "x"), HOST_ERROR);
}

TEST(PqDataBuffer, AFailedAllocationLeavesTheRecordUnbuilt) {
    PQLIB_BYTEBUFFER buffer;
    ASSERT_EQ(pqData_insertLongInt(&buffer, 1), HOST_SUCCESS);
    const unsigned char raw[] = {1};
    // More than any buffer can hold: the record is given up rather than written with a hole.
    EXPECT_EQ(pqData_insertByteArray(&buffer, raw, SIZE_MAX), HOST_ERROR);
    EXPECT_TRUE(buffer.failed);
    EXPECT_TRUE(buffer.bytes.empty());
    // Once failed is set, even small inserts are refused and the buffer stays empty.
    EXPECT_EQ(pqData_insertByte(&buffer, 1), HOST_ERROR);
    EXPECT_EQ(pqData_insertString(&buffer, "later"), HOST_ERROR);
    EXPECT_TRUE(buffer.bytes.empty());
}

TEST(PqDataBuffer, RecordReadsBackValueForValue) {
    PQLIB_BYTEBUFFER b;
    const unsigned char raw[] = {9, 8, 7};
    ASSERT_EQ(pqData_insertByte(&b, 3), HOST_SUCCESS);
    ASSERT_EQ(pqData_insertUnsignedShort(&b, 65535), HOST_SUCCESS);
    ASSERT_EQ(pqData_insertInt(&b, INT32_MIN), HOST_SUCCESS);
    ASSERT_EQ(pqData_insertLongInt(&b, 4000000000u), HOST_SUCCESS);
    ASSERT_EQ(pqData_insertDouble(&b, 0.1), HOST_SUCCESS);
    ASSERT_EQ(pqData_insertString(&b, "Fl\xc3\xbcsse"), HOST_SUCCESS);
    ASSERT_EQ(pqData_insertWideCharString(&b, u"\u00c5rhus \U0001F600"), HOST_SUCCESS);
    ASSERT_EQ(pqData_insertByteArray(&b, raw, 3), HOST_SUCCESS);
    // "Flüsse" takes 7 bytes plus its zero. The wide text takes 6 units, 2 for the surrogate pair
    // and 1 terminator: 9 units, or 18 bytes.
    ASSERT_EQ(b.bytes.size(), 1u + 2 + 4 + 4 + 8 + 8 + 18 + 3);

    size_t cursor = 0;
    uint8_t byte = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    double d = 0;
    std::string text;
    std::u16string wide;
    unsigned char back[3] = {};
    EXPECT_EQ(pqData_decodeByte(&byte, b.bytes, &cursor), HOST_SUCCESS);
    EXPECT_EQ(pqData_decodeUnsignedShort(&u16, b.bytes, &cursor), HOST_SUCCESS);
    EXPECT_EQ(pqData_decodeInt(&i32, b.bytes, &cursor), HOST_SUCCESS);
    EXPECT_EQ(pqData_decodeLongInt(&u32, b.bytes, &cursor), HOST_SUCCESS);
    EXPECT_EQ(pqData_decodeDouble(&d, b.bytes, &cursor), HOST_SUCCESS);
    // decodeString returns the number of bytes copied including the zero, 8 here, not a status.
    EXPECT_EQ(pqData_decodeString(&text, b.bytes, &cursor, 256), 8u);
    EXPECT_EQ(pqData_decodeWideCharString(&wide, b.bytes, &cursor), HOST_SUCCESS);
    EXPECT_EQ(pqData_decodeByteArray(back, 3, b.bytes, &cursor), HOST_SUCCESS);
    // The decoders together consume exactly what the inserts wrote.
    EXPECT_EQ(cursor, b.bytes.size());
    EXPECT_EQ(byte, 3);
    EXPECT_EQ(u16, 65535);
    EXPECT_EQ(i32, INT32_MIN);
    EXPECT_EQ(u32, 4000000000u);
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(text, "Fl\xc3\xbcsse");
    EXPECT_EQ(wide, u"\u00c5rhus \U0001F600");
    EXPECT_EQ(back[0], 9);
    EXPECT_EQ(back[2], 7);
}

TEST(PqDataBuffer, DecodeStringTruncatesToTheLimitButSkipsTheWholeString) {
    // "Kestraline" with its zero, then a 32-bit value that must still be found.
    PQLIB_BYTEBUFFER b;
    ASSERT_EQ(pqData_insertString(&b, "Kestraline"), HOST_SUCCESS);
    ASSERT_EQ(pqData_insertLongInt(&b, 0xCAFEF00Du), HOST_SUCCESS);
    struct Case {
        size_t limit;
        const char* text;
        size_t copied;
    } cases[] = {
        {1, "", 1}, {2, "K", 2}, {5, "Kest", 5}, {10, "Kestralin", 10}, {11, "Kestraline", 11}, {12, "Kestraline", 11},
        {1000, "Kestraline", 11},
    };
    for (const auto& c : cases) {
        size_t cursor = 0;
        std::string text = "old";
        EXPECT_EQ(pqData_decodeString(&text, b.bytes, &cursor, c.limit), c.copied) << c.limit;
        EXPECT_EQ(text, c.text) << c.limit;
        // The cursor always moves past all 10 characters and the zero, however few were copied.
        EXPECT_EQ(cursor, 11u) << c.limit;
        uint32_t after = 0;
        EXPECT_EQ(pqData_decodeLongInt(&after, b.bytes, &cursor), HOST_SUCCESS);
        EXPECT_EQ(after, 0xCAFEF00Du) << c.limit;
    }
}

TEST(PqDataBuffer, DecodeStringNeverSplitsACharacter) {
    // "a", e-acute (2 bytes), euro sign (3 bytes), "z"
    const std::vector<unsigned char> data = bytesOf(std::string("a\xc3\xa9\xe2\x82\xacz", 7) + '\0');
    struct Case {
        size_t limit;
        const char* text;
    } cases[] = {
        {2, "a"}, {3, "a"}, {4, "a\xc3\xa9"}, {5, "a\xc3\xa9"}, {6, "a\xc3\xa9"}, {7, "a\xc3\xa9\xe2\x82\xac"},
        {9, "a\xc3\xa9\xe2\x82\xacz"},
    };
    for (const auto& c : cases) {
        size_t cursor = 0;
        std::string text;
        EXPECT_EQ(pqData_decodeString(&text, data, &cursor, c.limit), std::string(c.text).size() + 1) << c.limit;
        EXPECT_EQ(text, c.text) << c.limit;
        // The cursor ends at 8, past the zero, even when the text was cut.
        EXPECT_EQ(cursor, 8u);
    }
    // Bytes that are not UTF-8 are cut where the limit says.
    const std::vector<unsigned char> latin = {'a', 0xe9, 0xe9, 'b', 0};
    size_t cursor = 0;
    std::string text;
    // 0xe9 followed by 0xe9 is not a valid UTF-8 sequence, so the cut falls at 2 text bytes,
    // exactly where limit 3 puts it.
    EXPECT_EQ(pqData_decodeString(&text, latin, &cursor, 3), 3u);
    EXPECT_EQ(text, "a\xe9");
}

TEST(PqDataBuffer, DecodeStringRefusals) {
    const std::vector<unsigned char> unterminated = bytesOf("abc");
    const std::vector<unsigned char> good = bytesOf(std::string("abc", 4));
    struct Case {
        const char* name;
        const std::vector<unsigned char>* data;
        size_t cursor;
        size_t limit;
        bool destination;
    } cases[] = {
        {"no zero before the end", &unterminated, 0, 10, true},
        {"limit 0", &good, 0, 0, true},
        {"no destination", &good, 0, 10, false},
        {"cursor at the end", &good, 4, 10, true},
        {"cursor past the end", &good, 9, 10, true},
    };
    for (const auto& c : cases) {
        size_t cursor = c.cursor;
        std::string text = "kept";
        // Every refusal returns 0 and leaves both the text and the cursor as they were.
        EXPECT_EQ(pqData_decodeString(c.destination ? &text : nullptr, *c.data, &cursor, c.limit), 0u) << c.name;
        EXPECT_EQ(text, "kept") << c.name;
        EXPECT_EQ(cursor, c.cursor) << c.name;
    }
    std::string text;
    // A null cursor is refused as well.
    EXPECT_EQ(pqData_decodeString(&text, good, nullptr, 10), 0u);
}

TEST(PqDataBuffer, DecodesNeverReadPastTheEnd) {
    const std::vector<unsigned char> data = {1, 2, 3, 4, 5, 6, 7};
    struct Case {
        const char* name;
        size_t cursor;
        std::function<int(size_t*)> decode;
    } cases[] = {
        {"byte", 7, [&](size_t* c) { return decodeKeepingValue(pqData_decodeByte, data, c); }},
        {"unsigned short", 6, [&](size_t* c) { return decodeKeepingValue(pqData_decodeUnsignedShort, data, c); }},
        {"int", 4, [&](size_t* c) { return decodeKeepingValue(pqData_decodeInt, data, c); }},
        {"long int", 5, [&](size_t* c) { return decodeKeepingValue(pqData_decodeLongInt, data, c); }},
        {"double", 0, [&](size_t* c) { return decodeKeepingValue(pqData_decodeDouble, data, c); }},
        {"byte array", 3, [&](size_t* c) { unsigned char v[8] = {}; return pqData_decodeByteArray(v, 5, data, c); }},
        {"byte array of 0", 0, [&](size_t* c) { unsigned char v[8] = {}; return pqData_decodeByteArray(v, 0, data, c); }},
        {"wide without zero", 0, [&](size_t* c) { return decodeKeepingValue(pqData_decodeWideCharString, data, c); }},
        {"cursor beyond", 100, [&](size_t* c) { uint8_t v = 0; return pqData_decodeByte(&v, data, c); }},
    };
    // A refused decode must leave the cursor where it was, not partly advanced.
    for (const auto& c : cases) {
        size_t cursor = c.cursor;
        EXPECT_EQ(c.decode(&cursor), HOST_ERROR) << c.name;
        EXPECT_EQ(cursor, c.cursor) << c.name;
    }
    // A zero unit must start on a unit boundary: "A" then a lone 0 byte is not a terminator.
    const std::vector<unsigned char> odd = {0x41, 0x00, 0x42, 0x00, 0x00};
    size_t cursor = 0;
    std::u16string wide;
    // Units 0x0041 and 0x0042 are followed by half a unit, so no complete zero unit is found.
    EXPECT_EQ(pqData_decodeWideCharString(&wide, odd, &cursor), HOST_ERROR);
    EXPECT_EQ(cursor, 0u);
}

TEST(PqDataBuffer, DoubleArraysConvertInPlace) {
    double values[] = {1.5, -0.25, 1e300};
    // The conversion rewrites the array in place.
    ASSERT_EQ(pqData_convertDoublesToRawFormat(values, 3), HOST_SUCCESS);
    // The stored form of each value is the bytes insertDouble writes.
    PQLIB_BYTEBUFFER b;
    pqData_insertDouble(&b, -0.25);
    // Compares only values[1]; the bytes must equal those insertDouble writes for -0.25.
    EXPECT_EQ(std::memcmp(&values[1], b.bytes.data(), 8), 0);
    ASSERT_EQ(pqData_convertRawFormatToDoubles(values, 3), HOST_SUCCESS);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[2], 1e300);
    // A null array is accepted only with a count of 0.
    EXPECT_EQ(pqData_convertDoublesToRawFormat(nullptr, 0), HOST_SUCCESS);
    EXPECT_EQ(pqData_convertDoublesToRawFormat(nullptr, 2), HOST_ERROR);
    EXPECT_EQ(pqData_convertRawFormatToDoubles(nullptr, 1), HOST_ERROR);
}
