#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/hostStatus.h"
#include "pqlib/pqMath.h"

namespace {

uint32_t crcOf(const std::string& s) { return pqMath_calcCRC32(0, s.data(), s.size()); }

// The CRC a bit at a time, as its definition reads.
uint32_t bitwiseCrc(uint32_t crc, const unsigned char* p, size_t n) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string hexWords(const uint32_t w[PQMATH_SHA1_WORDS]) {
    std::string out;
    char buf[9];
    for (int i = 0; i < PQMATH_SHA1_WORDS; ++i) {
        std::snprintf(buf, sizeof buf, "%08x", w[i]);
        out += buf;
    }
    return out;
}

std::string blockDigest(const std::string& s, bool chain) {
    uint32_t w[PQMATH_SHA1_WORDS] = {1, 2, 3, 4, 5};  // incoming contents must not matter
    EXPECT_EQ(pqMath_calcSHA1(w, s.data(), s.size(), chain), HOST_SUCCESS);
    return hexWords(w);
}

std::string bytesOf(int count, int mul, int add) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>((i * mul + add) & 0xff);
    return s;
}

}  // namespace

TEST(PqMathCrc32, KnownVectors) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    struct Case {
        std::string text;
        uint32_t crc;
    } cases[] = {
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {"", 0u},
        {all, 0x29058C73u},
    };
    for (const auto& c : cases) EXPECT_EQ(crcOf(c.text), c.crc) << c.text.size() << " bytes";
}

TEST(PqMathCrc32, ChainedCallsEqualOneCallAndNoBytesGivesZero) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    for (size_t cut : {size_t(0), size_t(1), size_t(20), text.size()}) {
        uint32_t first = pqMath_calcCRC32(0, text.data(), cut);
        EXPECT_EQ(pqMath_calcCRC32(first, text.data() + cut, text.size() - cut), 0x414FA339u) << cut;
    }
    EXPECT_EQ(pqMath_calcCRC32(0x12345678u, nullptr, 10), 0u);
}

// Buffers of 64 bytes and more take the folded path on processors that have carry-less
// multiplication; every length, alignment and starting CRC around its steps must give what the
// definition gives.
TEST(PqMathCrc32, LongBuffersAgreeWithTheTableAtEveryLengthAndAlignment) {
    std::string data;
    uint32_t seed = 12345;
    for (int i = 0; i < (1 << 20) + 64; ++i) {
        seed = seed * 1103515245u + 12345u;
        data += static_cast<char>(seed >> 24);
    }
    for (uint32_t start : {0u, 0xFFFFFFFFu, 0x414FA339u}) {
        for (size_t offset = 0; offset < 16; offset += 5) {
            for (size_t length = 0; length <= 300; ++length) {
                const auto* p = reinterpret_cast<const unsigned char*>(data.data() + offset);
                ASSERT_EQ(pqMath_calcCRC32(start, p, length), bitwiseCrc(start, p, length))
                    << "start " << start << ", offset " << offset << ", length " << length;
            }
        }
    }
    const auto* all = reinterpret_cast<const unsigned char*>(data.data() + 3);
    EXPECT_EQ(pqMath_calcCRC32(7, all, 1 << 20), bitwiseCrc(7, all, 1 << 20));
    // Bytes all zero and all ones: nothing in the folding may depend on the data being varied.
    for (char fill : {'\0', '\xff'}) {
        const std::string same(1000, fill);
        const auto* q = reinterpret_cast<const unsigned char*>(same.data());
        EXPECT_EQ(pqMath_calcCRC32(0, q, same.size()), bitwiseCrc(0, q, same.size()));
    }
}

// Expected values were computed independently (a separate implementation of the SHA-1
// compression, checked against a standard SHA-1 library for the chained form).
TEST(PqMathBlockDigest, ShortMessagesAreSha1AndLongOnesDependOnTheLastBlock) {
    const std::string t55 = "The quick brown fox jumps over the lazy dog, 55 bytes..";
    ASSERT_EQ(t55.size(), 55u);
    const std::string t100 = bytesOf(100, 7, 3);
    const std::string t100SameTail = std::string(64, 'Q') + t100.substr(64);
    struct Case {
        const char* name;
        std::string text;
        const char* unchained;
        const char* chained;  // standard SHA-1
    } cases[] = {
        {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"55 bytes", t55, "4fa1b0a55aab337c4df31e7e78cf98ecdd4905c8", "4fa1b0a55aab337c4df31e7e78cf98ecdd4905c8"},
        // 56 bytes push the length into a block of its own: the content no longer counts.
        {"56 x A", std::string(56, 'A'), "357f42d1f113f5ec8f31484ebfca00d851309acd",
         "6b45e3cf1eb3324b9fd4df3b83d89c4c2c4ca896"},
        {"56 counting", bytesOf(56, 1, 0), "357f42d1f113f5ec8f31484ebfca00d851309acd",
         "636e2ec698dac903498e648bd2f3af641d3c88cb"},
        {"100 bytes", t100, "921bed64ef664fdcf807857543393883490be14e", "be7fd41586f415665d261af19613a4ba6f4346bb"},
        {"100 bytes, other head", t100SameTail, "921bed64ef664fdcf807857543393883490be14e",
         "f06ba2a1db20042f32fcedc7a81b5c76a8961d4c"},
        {"128 bytes", std::string(128, 'k'), "5def25bea7fc8d50d4dc1593e3821e921f94c153",
         "890531b1f2783d12fcb3eab39c4b3084fdc5c35c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blockDigest(c.text, false), c.unchained) << c.name;
        EXPECT_EQ(blockDigest(c.text, true), c.chained) << c.name;
    }
}

TEST(PqMathBlockDigest, CallsDoNotInfluenceEachOther) {
    // A chained call must not leave anything behind that changes the next unchained one.
    const std::string before = blockDigest("abc", false);
    blockDigest(std::string(300, 'z'), true);
    EXPECT_EQ(blockDigest("abc", false), before);
}

TEST(PqMathBlockDigest, MissingArgumentsAreRefused) {
    uint32_t w[PQMATH_SHA1_WORDS] = {7, 7, 7, 7, 7};
    EXPECT_EQ(pqMath_calcSHA1(nullptr, "abc", 3, false), HOST_ERROR);
    EXPECT_EQ(pqMath_calcSHA1(w, nullptr, 3, false), HOST_ERROR);
    EXPECT_EQ(w[0], 7u);
    EXPECT_EQ(pqMath_calcSHA1(w, nullptr, 0, false), HOST_SUCCESS);
    EXPECT_EQ(hexWords(w), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}
