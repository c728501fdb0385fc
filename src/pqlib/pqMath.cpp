#include "pqlib/pqMath.h"

#include <zlib.h>

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "host/hostStatus.h"

namespace {

constexpr uint32_t kSha1Initial[PQMATH_SHA1_WORDS] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

uint32_t rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// The SHA-1 compression function: folds one 64-byte block into h.
void compressBlock(uint32_t h[PQMATH_SHA1_WORDS], const unsigned char* block) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        w[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16) | (uint32_t(block[4 * i + 2]) << 8) |
               uint32_t(block[4 * i + 3]);
    }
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
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PQMATH_FOLDED_CRC 1

// The same CRC by carry-less multiplication: 64 bytes are folded into four 128-bit remainders at
// a time, which are folded into one and reduced to 32 bits (Barrett).  Several times faster than
// a table on large buffers (a table of thousands of features is checked at every load).  Takes
// and gives the CRC register without the inversions; length is a multiple of 16, at least 64.
__attribute__((target("pclmul,sse2"))) inline __m128i load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x multiplied on by 128 bits' worth (k) and added to the next 128 bits.
__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

__attribute__((target("pclmul,sse2"))) uint32_t foldedCrc(const unsigned char* buf, size_t length, uint32_t crc) {
    // x^(4*128+32), x^(4*128-32), x^(128+32), x^(128-32), x^64 mod P (reflected), then P and mu.
    alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};
    __m128i x1 = _mm_xor_si128(load(buf), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(buf + 16), x3 = load(buf + 32), x4 = load(buf + 48);
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    buf += 64;
    length -= 64;
    for (; length >= 64; buf += 64, length -= 64) {
        x1 = fold(x1, k, load(buf));
        x2 = fold(x2, k, load(buf + 16));
        x3 = fold(x3, k, load(buf + 32));
        x4 = fold(x4, k, load(buf + 48));
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = fold(x1, k, x2);
    x1 = fold(x1, k, x3);
    x1 = fold(x1, k, x4);
    for (; length >= 16; buf += 16, length -= 16) x1 = fold(x1, k, load(buf));
    // 128 bits to 64, then to 32.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), x2);
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10), low32);
    x1 = _mm_xor_si128(x1, _mm_clmulepi64_si128(x2, k, 0x00));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

bool canFoldCrc() {
    static const bool can = [] {
        __builtin_cpu_init();  // in case a checksum is taken before the library's own set-up ran
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    }();
    return can;
}
#endif

}  // namespace

uint32_t pqMath_calcCRC32(uint32_t crc, const void* bytes, size_t length) {
    if (bytes == nullptr) return 0;
    const auto* p = static_cast<const Bytef*>(bytes);
#ifdef PQMATH_FOLDED_CRC
    if (length >= 64 && canFoldCrc()) {
        const size_t whole = length & ~size_t{15};
        crc = ~foldedCrc(p, whole, ~crc);
        p += whole;
        length -= whole;
    }
#endif
    return static_cast<uint32_t>(crc32_z(crc, p, length));
}

int pqMath_calcSHA1(uint32_t state[PQMATH_SHA1_WORDS], const void* bytes, size_t length, bool chain) {
    if (state == nullptr || (bytes == nullptr && length != 0)) return HOST_ERROR;
    const auto* data = static_cast<const unsigned char*>(bytes);

    uint32_t chained[PQMATH_SHA1_WORDS];
    std::memcpy(chained, kSha1Initial, sizeof chained);
    uint32_t result[PQMATH_SHA1_WORDS];
    std::memcpy(result, kSha1Initial, sizeof result);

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
    size_t tailBlocks = rest < 56 ? 1 : 2;
    uint64_t bits = static_cast<uint64_t>(length) * 8u;
    unsigned char* lengthField = tail + tailBlocks * 64 - 8;
    for (int i = 0; i < 8; ++i) lengthField[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    for (size_t i = 0; i < tailBlocks; ++i) fold(tail + 64 * i);

    std::memcpy(state, result, sizeof result);
    return HOST_SUCCESS;
}
