/*
 * Computes a CRC-32 through zlib's crc32_z and a SHA-1-padded block digest whose compression
 * function is written out here. The digest pads the message as SHA-1 does. It then either chains
 * the blocks or starts each block again from the initial words, so that only the result of the
 * last block survives. Both functions read caller buffers and write only to local copies and the
 * caller's output.
 */
#include "pqlib/pqMath.h"

#include <zlib.h>

#include <cstring>

#include "host/hostStatus.h"

namespace {

constexpr uint32_t kSha1Initial[PQMATH_SHA1_WORDS] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

// n must be between 1 and 31, since a shift by 32 would be undefined; the callers pass only 1, 5
// and 30.
uint32_t rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// The SHA-1 compression function: folds one 64-byte block into h.
void compressBlock(uint32_t h[PQMATH_SHA1_WORDS], const unsigned char* block) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        w[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16) | (uint32_t(block[4 * i + 2]) << 8) |
               uint32_t(block[4 * i + 3]);
    }
    // The message schedule: the 16 big-endian words of the block are expanded to 80, each later
    // word being the XOR of four earlier ones rotated left by 1.
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    // Adding the incoming words back is what lets a chained block carry the state of the blocks
    // before it.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

}  // namespace

uint32_t pqMath_calcCRC32(uint32_t crc, const void* bytes, size_t length) {
    if (bytes == nullptr) return 0;
    return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(bytes), length));
}

int pqMath_calcSHA1(uint32_t state[PQMATH_SHA1_WORDS], const void* bytes, size_t length, bool chain) {
    // On this error return, state has not been written.
    if (state == nullptr || (bytes == nullptr && length != 0)) return HOST_ERROR;
    const auto* data = static_cast<const unsigned char*>(bytes);

    uint32_t chained[PQMATH_SHA1_WORDS];
    std::memcpy(chained, kSha1Initial, sizeof chained);
    uint32_t result[PQMATH_SHA1_WORDS];
    std::memcpy(result, kSha1Initial, sizeof result);

    // With chain false, result is reset before every block, so each block overwrites the previous
    // one and the last padded block decides the digest.
    auto fold = [&](const unsigned char* block) {
        if (chain) {
            compressBlock(chained, block);
            std::memcpy(result, chained, sizeof result);
        } else {
            std::memcpy(result, kSha1Initial, sizeof result);
            compressBlock(result, block);
        }
    };

    size_t whole = length / 64;
    for (size_t i = 0; i < whole; ++i) fold(data + 64 * i);

    // The tail, the 0x80 marker and the bit length take one or two more blocks.
    unsigned char tail[128] = {};
    size_t rest = length - whole * 64;
    if (rest != 0) std::memcpy(tail, data + whole * 64, rest);
    tail[rest] = 0x80;
    // The marker and the 8-byte length need 9 bytes after the tail, so one block holds them only
    // when rest is below 56. For length 55 the marker goes at 55 and the length at 56-63 of one
    // block. For length 60 the marker goes at 60, a second block follows, and 480 is stored
    // big-endian at tail[120..127]. For length 64 the tail is empty and tail[0] gets the marker.
    size_t tailBlocks = rest < 56 ? 1 : 2;
    uint64_t bits = static_cast<uint64_t>(length) * 8u;
    unsigned char* lengthField = tail + tailBlocks * 64 - 8;
    for (int i = 0; i < 8; ++i) lengthField[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    for (size_t i = 0; i < tailBlocks; ++i) fold(tail + 64 * i);

    std::memcpy(state, result, sizeof result);
    return HOST_SUCCESS;
}
