/*
 * Appends fixed-width integers, doubles, strings and byte arrays to a growing byte buffer in
 * little-endian order, and reads them back from a byte span through a cursor the caller holds.
 * Every write goes through append, which refuses further input once the buffer is marked failed. A
 * failure also releases the buffer's bytes, so a caller can check failed once instead of checking
 * each return. Reads check how many bytes are left before touching them and move the cursor only
 * on success, so a failed read leaves the cursor where it was. Values must be decoded in the same
 * order they were inserted.
 */
#include "pqlib/pqDataBuffer.h"

#include <bit>
#include <cstring>
#include <exception>

#include "host/hostStatus.h"

namespace {

int markFailed(PQLIB_BYTEBUFFER* buffer) {
    // Swapping with an empty vector frees the storage, which clear() would keep.
    std::vector<unsigned char>().swap(buffer->bytes);
    buffer->failed = true;
    return HOST_ERROR;
}

// Appends count bytes, or marks the buffer failed and releases it when memory runs out.
int append(PQLIB_BYTEBUFFER* buffer, const unsigned char* bytes, size_t count) {
    if (buffer == nullptr || buffer->failed) return HOST_ERROR;
    // Checked before inserting so the size arithmetic cannot overflow; a request that is too large
    // fails the buffer the same way running out of memory does.
    if (count > buffer->bytes.max_size() - buffer->bytes.size()) return markFailed(buffer);
    try {
        buffer->bytes.insert(buffer->bytes.end(), bytes, bytes + count);
    } catch (const std::exception&) {
        return markFailed(buffer);
    }
    return HOST_SUCCESS;
}

template <typename U>
int appendLittleEndian(PQLIB_BYTEBUFFER* buffer, U value) {
    unsigned char bytes[sizeof(U)];
    // The shifts produce little-endian bytes whatever the host's byte order; for example, a
    // uint16_t 0x1234 appends 34 then 12.
    for (size_t i = 0; i < sizeof(U); ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    return append(buffer, bytes, sizeof bytes);
}

// Whether count bytes can be read at the cursor.
bool available(std::span<const unsigned char> data, const size_t* cursor, size_t count) {
    // Compares the remaining room instead of computing cursor + count, so a huge count cannot wrap
    // around; a cursor past the end also fails.
    return cursor != nullptr && *cursor <= data.size() && data.size() - *cursor >= count;
}

template <typename U>
int readLittleEndian(U* value, std::span<const unsigned char> data, size_t* cursor) {
    if (value == nullptr || !available(data, cursor, sizeof(U))) return HOST_ERROR;
    U result = 0;
    for (size_t i = 0; i < sizeof(U); ++i) result |= static_cast<U>(static_cast<U>(data[*cursor + i]) << (8 * i));
    *value = result;
    *cursor += sizeof(U);
    return HOST_SUCCESS;
}

// Called only from the big-endian branch below, which a little-endian build discards.
[[maybe_unused]] uint64_t byteSwap64(uint64_t v) {
    uint64_t r = 0;
    for (int i = 0; i < 8; ++i) r |= ((v >> (8 * i)) & 0xFF) << (8 * (7 - i));
    return r;
}

// Stored doubles are little-endian IEEE 754; only a big-endian machine has anything to do.
int swapDoublesOnBigEndian(double* values, size_t count) {
    // A null array is accepted only with a zero count.
    if (values == nullptr && count != 0) return HOST_ERROR;
    // On a little-endian machine the function only checks its arguments.
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t i = 0; i < count; ++i)
            values[i] = std::bit_cast<double>(byteSwap64(std::bit_cast<uint64_t>(values[i])));
    }
    return HOST_SUCCESS;
}

// The largest cut at or below want that does not fall inside a UTF-8 sequence of text.
size_t utf8Cut(const unsigned char* text, size_t length, size_t want) {
    if (want >= length) return length;
    size_t start = want;
    while (start > 0 && want - start < 3 && (text[start] & 0xC0) == 0x80) --start;
    if (start == want) return want;  // the cut is already on a character boundary
    unsigned char lead = text[start];
    // Example: "aé" is 61 C3 A9 with length 3. A cut at 2 lands on A9, start moves back to 1 (C3,
    // a 2-byte lead), and since 1 + 2 > 2 the cut becomes 1, dropping the partial character.
    size_t sequence = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Only a real lead byte whose sequence reaches past the cut moves the cut back.
    return (sequence > 1 && start + sequence > want) ? start : want;
}

}  // namespace

int pqData_insertByte(PQLIB_BYTEBUFFER* buffer, uint8_t value) { return append(buffer, &value, 1); }

int pqData_insertUnsignedShort(PQLIB_BYTEBUFFER* buffer, uint16_t value) { return appendLittleEndian(buffer, value); }

int pqData_insertInt(PQLIB_BYTEBUFFER* buffer, int32_t value) {
    return appendLittleEndian(buffer, static_cast<uint32_t>(value));
}

int pqData_insertLongInt(PQLIB_BYTEBUFFER* buffer, uint32_t value) { return appendLittleEndian(buffer, value); }

int pqData_insertDouble(PQLIB_BYTEBUFFER* buffer, double value) {
    return appendLittleEndian(buffer, std::bit_cast<uint64_t>(value));
}

int pqData_insertString(PQLIB_BYTEBUFFER* buffer, const std::string& text) {
    // A string with an embedded zero is refused because the terminator marks its end when
    // decoding; size + 1 takes in the zero that c_str supplies.
    if (buffer == nullptr || buffer->failed || text.find('\0') != std::string::npos) return HOST_ERROR;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    return append(buffer, bytes, text.size() + 1);
}

int pqData_insertWideCharString(PQLIB_BYTEBUFFER* buffer, const std::u16string& text) {
    if (buffer == nullptr || buffer->failed || text.find(u'\0') != std::u16string::npos) return HOST_ERROR;
    std::vector<unsigned char> bytes;
    try {
        bytes.resize((text.size() + 1) * 2);  // zero-filled: the terminating unit is already there
    } catch (const std::exception&) {
        return markFailed(buffer);
    }
    for (size_t i = 0; i < text.size(); ++i) {
        // Each UTF-16 unit is stored low byte first.
        bytes[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
    return append(buffer, bytes.data(), bytes.size());
}

int pqData_insertByteArray(PQLIB_BYTEBUFFER* buffer, const void* bytes, size_t count) {
    // An empty array is an error, not a no-op; decodeByteArray keeps the same rule.
    if (bytes == nullptr || count == 0) return HOST_ERROR;
    return append(buffer, static_cast<const unsigned char*>(bytes), count);
}

int pqData_decodeByte(uint8_t* value, std::span<const unsigned char> data, size_t* cursor) {
    return readLittleEndian(value, data, cursor);
}

int pqData_decodeUnsignedShort(uint16_t* value, std::span<const unsigned char> data, size_t* cursor) {
    return readLittleEndian(value, data, cursor);
}

int pqData_decodeInt(int32_t* value, std::span<const unsigned char> data, size_t* cursor) {
    // Read as unsigned and then converted, so the bytes FF FF FF FF give -1.
    uint32_t raw = 0;
    if (value == nullptr || readLittleEndian(&raw, data, cursor) != HOST_SUCCESS) return HOST_ERROR;
    *value = static_cast<int32_t>(raw);
    return HOST_SUCCESS;
}

int pqData_decodeLongInt(uint32_t* value, std::span<const unsigned char> data, size_t* cursor) {
    return readLittleEndian(value, data, cursor);
}

int pqData_decodeDouble(double* value, std::span<const unsigned char> data, size_t* cursor) {
    uint64_t raw = 0;
    if (value == nullptr || readLittleEndian(&raw, data, cursor) != HOST_SUCCESS) return HOST_ERROR;
    *value = std::bit_cast<double>(raw);
    return HOST_SUCCESS;
}

int pqData_decodeWideCharString(std::u16string* destination, std::span<const unsigned char> data, size_t* cursor) {
    if (destination == nullptr || !available(data, cursor, 2)) return HOST_ERROR;
    size_t units = 0;
    // Looks for the zero unit first, stepping 2 bytes from the cursor, so a string without one
    // fails before anything is written.
    for (size_t at = *cursor;; at += 2, ++units) {
        if (data.size() - at < 2) return HOST_ERROR;  // no zero unit before the end
        if (data[at] == 0 && data[at + 1] == 0) break;
    }
    std::u16string text;
    text.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        size_t at = *cursor + 2 * i;
        text.push_back(static_cast<char16_t>(data[at] | (data[at + 1] << 8)));
    }
    *destination = std::move(text);
    *cursor += (units + 1) * 2;
    return HOST_SUCCESS;
}

int pqData_decodeByteArray(void* destination, size_t count, std::span<const unsigned char> data, size_t* cursor) {
    if (destination == nullptr || count == 0 || !available(data, cursor, count)) return HOST_ERROR;
    std::memcpy(destination, data.data() + *cursor, count);
    *cursor += count;
    return HOST_SUCCESS;
}

size_t pqData_decodeString(std::string* destination, std::span<const unsigned char> data, size_t* cursor,
                           size_t limit) {
    // 0 means failure; a success returns at least 1.
    if (destination == nullptr || limit == 0 || !available(data, cursor, 1)) return 0;
    const unsigned char* text = data.data() + *cursor;
    const size_t room = data.size() - *cursor;
    const void* zero = std::memchr(text, 0, room);
    if (zero == nullptr) return 0;  // the string runs off the end of the record
    const size_t length = static_cast<const unsigned char*>(zero) - text;
    // limit counts the terminator, so at most limit - 1 bytes are kept, while the cursor still
    // moves past the whole stored string. For example, a stored "hello" with limit 4 keeps "hel",
    // returns 4 and advances the cursor by 6.
    const size_t kept = utf8Cut(text, length, limit - 1);
    destination->assign(reinterpret_cast<const char*>(text), kept);
    *cursor += length + 1;
    return kept + 1;
}

// The same byte swap serves both directions.
int pqData_convertDoublesToRawFormat(double* values, size_t count) { return swapDoublesOnBigEndian(values, count); }

int pqData_convertRawFormatToDoubles(double* values, size_t count) { return swapDoublesOnBigEndian(values, count); }
