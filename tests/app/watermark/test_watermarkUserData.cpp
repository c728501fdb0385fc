// The watermark linkages byte for byte, their reading rules, and the two tamper digests.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/watermark/marker.h"
#include "app/watermark/watermarkInfo.h"
#include "app/watermark/watermarkUserData.h"
#include "pqlib/pqMath.h"
#include "pqlib/pqMathFile.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace {

// Truncates each int to its low byte, so expected linkages can mix small numbers, hex bytes and
// character literals in one list.
std::vector<uint8_t> bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> out;
    for (int b : v) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// Gives the records distinct values that can be told apart after a round trip: nestDepth is all
// ones, ignoredLevels stays empty and one clear-modify attribute is counted. digestKind,
// digestLength and WMPLACE_EXTENDED are left unset here.
WatermarkInfo sample() {
    WatermarkInfo i;
    i.version = 421;
    i.masterElements = 12;
    i.masterChecksum = 0xDEADBEEF;
    i.placedTime = 1800000000;
    // Holds a non-ASCII character; the layout test pushes this std::string's bytes as they are, so
    // the expectation follows the source's own encoding.
    i.userName = "gérard";
    i.description = "Roads;Survey";
    i.status = 1;
    i.placementFlags = WMPLACE_401 | WMPLACE_60403 | WMPLACE_60410 | WMPLACE_NODEPENDENCIES | WMPLACE_NOARCHIVE;
    i.modelCount = 2;
    i.refElements = 7;
    i.computerName = "ws-01";
    i.refChecksum = 0x01020304;
    i.excludedCells = "NORTH";
    i.dictionaries = "Roads.dict 3";
    i.checkingFlags = WMCHECK_NOFONTNUMS;
    i.placedVersion = "8.01.76";
    i.nestDepth = 0xFFFFFFFF;
    i.hostFormat = 0x0A00;
    i.hostFormatName = "fmt";
    i.hostVersion[0] = 8;
    i.hostVersion[1] = 1;
    i.exclusionLevels = "CONSTRUCTION";
    i.ignoredLevels = "";
    i.ignoredRefFiles = "border*.kdgn";
    i.clearModifyAttribs[0] = 22224;
    i.clearModifyCount = 1;
    return i;
}

// Runs the whole-list parser with a null third argument and hands the return code back through rc.
// The caller keeps the state so it can inspect errors, requiredVersion and mainRead.
WatermarkInfo parseAll(const std::vector<std::vector<uint8_t>>& links, WatermarkParseState* state, int* rc) {
    WatermarkInfo out;
    *rc = watermarkUserData_parseLinkages(links, &out, nullptr, state);
    return out;
}

}  // namespace

// Each linkage here starts with an 8-byte header: a little-endian word count whose upper byte
// carries 0x10, then the bytes 0xFF 0x4E, the sub-type and a zero, then a two-byte little-endian
// tag.
TEST(WatermarkUserData, SmallRecordsAreByteExact) {
    WatermarkInfo i;
    i.ignoredLevels = "AB";
    std::vector<uint8_t> l;
    ASSERT_EQ(watermarkUserData_buildIgnoredLevels(&i, &l), PQLIB_SUCCESS);
    // 8 header bytes + "AB\0" = 11; (11 + 5) / 2 = 8 words = 16 bytes, zero padded.
    EXPECT_EQ(l, bytes({0x08, 0x10, 0xFF, 0x4E, 22, 0, 0x6C, 0x1B, 'A', 'B', 0, 0, 0, 0, 0, 0}));

    // Two ids of four little-endian bytes each follow, 22224 as D0 56 00 00, then four zero bytes
    // close the list. The expected vector is exactly one record, so the builder replaces l's
    // contents rather than appending to them.
    i.clearModifyAttribs[0] = 22224;
    i.clearModifyAttribs[1] = 5;
    i.clearModifyCount = 2;
    ASSERT_EQ(watermarkUserData_buildClearModifyAttribs(&i, &l), PQLIB_SUCCESS);
    // 8 + 12 = 20 bytes; 12 words.
    EXPECT_EQ(l, bytes({0x0C, 0x10, 0xFF, 0x4E, 24, 0, 0xD3, 0x1F, 0xD0, 0x56, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // After the header come the bytes 0 and 4 and then the four hash bytes. The 14 bytes round up
    // to 18, leaving four zero bytes of padding.
    i.elementHash[0] = 0x11;
    i.elementHash[1] = 0x22;
    i.elementHash[2] = 0x33;
    i.elementHash[3] = 0x44;
    ASSERT_EQ(watermarkUserData_buildWMElmDHash(&i, &l), PQLIB_SUCCESS);
    // 14 bytes; 9 words.
    EXPECT_EQ(l, bytes({0x09, 0x10, 0xFF, 0x4E, 19, 0, 0x2C, 0x02, 0, 4, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0}));

    // The marker builder uses the same header form. The stored flags carry bit 0 beside the given
    // 0x0008, which is why 0x09 follows the text terminators.
    MarkerInfo m;
    m.text1 = "a";
    m.flags = 0x0008;
    ASSERT_EQ(marker_buildUserLinkage(&m, &l), PQLIB_SUCCESS);
    // "a\0" "\0" "\0" "\0" flags 0x0009: 8 + 5 + 2 = 15 bytes; 10 words.
    EXPECT_EQ(l, bytes({0x0A, 0x10, 0xFF, 0x4E, 16, 0, 0xA5, 0x01, 'a', 0, 0, 0, 0, 0x09, 0, 0, 0, 0, 0, 0}));
}

// The main record's tag bytes A5 01 are 421 read low byte first, the sample's version; the version
// has no place in the payload itself.
TEST(WatermarkUserData, MainRecordLayout) {
    WatermarkInfo i = sample();
    std::vector<uint8_t> l;
    ASSERT_EQ(watermarkUserData_build(&i, &l), PQLIB_SUCCESS);
    // masterElements and masterChecksum take four little-endian bytes each. placedTime 1800000000
    // is 0x6B49D200, stored as 00 D2 49 6B.
    std::vector<uint8_t> payload = bytes({12, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE, 0x00, 0xD2, 0x49, 0x6B});
    for (char c : std::string("gérard")) payload.push_back(static_cast<uint8_t>(c));
    payload.push_back(0);
    for (char c : std::string("Roads;Survey")) payload.push_back(static_cast<uint8_t>(c));
    payload.push_back(0);
    // status, placementFlags and modelCount take two bytes each, and refElements takes four.
    for (int b : {1, 0, 0x01, 0x1E, 2, 0, 7, 0, 0, 0}) payload.push_back(static_cast<uint8_t>(b));
    for (char c : std::string("ws-01")) payload.push_back(static_cast<uint8_t>(c));
    payload.push_back(0);
    // Four zero bytes come before refChecksum, whose value 0x01020304 shows its byte order as 04
    // 03 02 01.
    for (int b : {0, 0, 0, 0, 4, 3, 2, 1}) payload.push_back(static_cast<uint8_t>(b));
    for (char c : std::string("NORTH")) payload.push_back(static_cast<uint8_t>(c));
    payload.push_back(0);
    // Header plus payload plus 5, halved, always leaves 4 or 5 zero bytes at the end. A 71-byte
    // record gets (71 + 5) / 2 = 38 words, 76 bytes with 5 of padding; a 70-byte one gets 37
    // words, 74 bytes with 4 of padding.
    size_t words = (8 + payload.size() + 5) / 2;
    ASSERT_EQ(l.size(), words * 2);
    // The first two bytes, read low byte first, must equal 0x1000 OR the word count.
    EXPECT_EQ(l[0] | (l[1] << 8), static_cast<int>(0x1000 | words));
    EXPECT_EQ(std::vector<uint8_t>(l.begin() + 2, l.begin() + 8), bytes({0xFF, 0x4E, 13, 0, 0xA5, 0x01}));
    EXPECT_EQ(std::vector<uint8_t>(l.begin() + 8, l.begin() + 8 + payload.size()), payload);
    // Streaming k names the offset of any padding byte that is not zero.
    for (size_t k = 8 + payload.size(); k < l.size(); ++k) EXPECT_EQ(l[k], 0) << k;
}

// This sample yields eight linkages, and reading them must restore each checked field and report
// no tampering. The read-back info carries digestKind 1 and digestLength 20 even though sample()
// leaves both at their defaults.
TEST(WatermarkUserData, EveryRecordReadsBackEqual) {
    WatermarkInfo i = sample();
    std::vector<std::vector<uint8_t>> links;
    ASSERT_EQ(watermarkUserData_buildRecords(&i, &links), PQLIB_SUCCESS);
    ASSERT_EQ(links.size(), 8u);
    WatermarkParseState state;
    int rc;
    WatermarkInfo r = parseAll(links, &state, &rc);
    ASSERT_EQ(rc, PQLIB_SUCCESS);
    EXPECT_FALSE(r.tampered);
    EXPECT_EQ(r.version, 421u);
    EXPECT_EQ(r.masterElements, 12);
    EXPECT_EQ(r.masterChecksum, 0xDEADBEEFu);
    EXPECT_EQ(r.userName, "gérard");
    EXPECT_EQ(r.description, "Roads;Survey");
    EXPECT_EQ(r.placementFlags, i.placementFlags);
    EXPECT_EQ(r.modelCount, 2);
    EXPECT_EQ(r.refChecksum, 0x01020304u);
    EXPECT_EQ(r.excludedCells, "NORTH");
    EXPECT_EQ(r.dictionaries, "Roads.dict 3");
    EXPECT_EQ(r.digestKind, 1);
    EXPECT_EQ(r.digestLength, 20);
    EXPECT_EQ(r.checkingFlags, WMCHECK_NOFONTNUMS);
    EXPECT_EQ(r.placedVersion, "8.01.76");
    EXPECT_EQ(r.nestDepth, 0xFFFFFFFFu);
    EXPECT_EQ(r.hostFormat, 0x0A00u);
    EXPECT_EQ(r.hostFormatName, "fmt");
    EXPECT_EQ(r.hostVersion[0], 8);
    EXPECT_EQ(r.exclusionLevels, "CONSTRUCTION");
    EXPECT_EQ(r.ignoredRefFiles, "border*.kdgn");
    ASSERT_EQ(r.clearModifyCount, 1);
    EXPECT_EQ(r.clearModifyAttribs[0], 22224u);
    // Parsing also records the version the records require; 80147 is the value expected for this
    // set.
    EXPECT_EQ(state.requiredVersion, 80147u);
}

TEST(WatermarkUserData, ExtraRecordWithoutTrailingFieldsMeansAllNestLevels) {
    // changedTime, scanStart, scanEnd, mode 2, checkingFlags, the version and nothing after;
    // versions of both parities give both paddings of the word count.
    for (std::string version : {"8.00", "8.0.1"}) {
        // Record 20 is built by hand with tag bytes FD EB. "8.00" gives a 22-byte payload and (8 +
        // 22 + 5) / 2 = 17 words, 4 bytes of padding; "8.0.1" gives 23 bytes, 18 words, 5 bytes of
        // padding. In both cases the reader must take the zeros as padding, not as a depth.
        std::vector<uint8_t> p = bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 2, 9, 0, 0, 0});
        for (char c : version) p.push_back(static_cast<uint8_t>(c));
        p.push_back(0);
        size_t words = (8 + p.size() + 5) / 2;
        std::vector<uint8_t> l(words * 2, 0);
        // Only the low byte of the count is set, which is enough while a record stays under 256
        // words; byte 1 keeps 0x10.
        l[0] = static_cast<uint8_t>(words);
        l[1] = 0x10;
        l[2] = 0xFF;
        l[3] = 0x4E;
        l[4] = 20;
        l[6] = 0xFD;
        l[7] = 0xEB;
        std::memcpy(l.data() + 8, p.data(), p.size());
        WatermarkInfo r;
        WatermarkParseState s;
        // The single-linkage parser's return code is ignored; only the filled fields and the state
        // are checked.
        watermarkUserData_parseLinkage(l.data(), l.size(), &r, nullptr, &s);
        EXPECT_EQ(r.changedTime, 1u);
        EXPECT_EQ(r.checkingFlags, 9u);
        EXPECT_EQ(r.placedVersion, version);
        EXPECT_EQ(r.nestDepth, 0xFFFFFFFFu);
        // Mode 2: a period is used, byte 2 set.
        EXPECT_EQ(std::vector<uint8_t>(r.scanPeriod, r.scanPeriod + 8), bytes({1, 0, 1, 0, 0, 0, 0, 0}));
        // A record of this form sets the state's required version to 60414.
        EXPECT_EQ(s.requiredVersion, 60414u);
    }
}

// All 64 slots are built but only 63 come back, so the builder enforces the cap. The reader's own
// limit of 64 is checked below with a hand-made list.
TEST(WatermarkUserData, ClearModifyAttributes) {
    WatermarkInfo i;
    for (int k = 0; k < 64; ++k) i.clearModifyAttribs[k] = 100 + k;
    i.clearModifyCount = 64;
    std::vector<uint8_t> l;
    ASSERT_EQ(watermarkUserData_buildClearModifyAttribs(&i, &l), PQLIB_SUCCESS);
    WatermarkInfo r;
    WatermarkParseState s;
    watermarkUserData_parseLinkage(l.data(), l.size(), &r, nullptr, &s);
    EXPECT_EQ(r.clearModifyCount, 63) << "building keeps at most 63";

    // A stored list of 70 ids reads its first 64.
    std::vector<uint8_t> big = bytes({0, 0x10, 0xFF, 0x4E, 24, 0, 0xD3, 0x1F});
    for (uint32_t k = 1; k <= 70; ++k)
        for (int b = 0; b < 4; ++b) big.push_back(static_cast<uint8_t>(k >> (8 * b)));
    // Four zero bytes close the list, as the builder writes it. 8 + 280 + 4 = 292 bytes make 146
    // words with no padding at all.
    for (int b = 0; b < 4; ++b) big.push_back(0);
    // The count is written last because it depends on the final size. Bits above the low byte go
    // into byte 1 beside 0x10, and here they are zero.
    big[0] = static_cast<uint8_t>(big.size() / 2);
    big[1] = static_cast<uint8_t>(0x10 | ((big.size() / 2) >> 8));
    WatermarkInfo r2;
    watermarkUserData_parseLinkage(big.data(), big.size(), &r2, nullptr, &s);
    ASSERT_EQ(r2.clearModifyCount, 64);
    // Ids start at 1, so slot 63 holding 64 shows that the reader keeps the first 64 in order and
    // drops ids 65 to 70.
    EXPECT_EQ(r2.clearModifyAttribs[63], 64u);
}

// links[5] is the sub-type 22 record, the ignored-levels list with tag bytes 6C 1B. Raising the
// low byte to 0x6D turns its tag 7020 into 7021, one past the maximum named in the error text.
TEST(WatermarkUserData, UnsupportedTagsAreReportedAndOthersStillRead) {
    WatermarkInfo i = sample();
    std::vector<std::vector<uint8_t>> links;
    ASSERT_EQ(watermarkUserData_buildRecords(&i, &links), PQLIB_SUCCESS);
    // Record 22 with a tag from the future.
    links[5][6] = 0x6D;
    WatermarkParseState state;
    int rc;
    WatermarkInfo r = parseAll(links, &state, &rc);
    // The unsupported record is reported as text in state.errors, yet the call still succeeds and
    // the other records, such as the ignored reference files, are still read.
    EXPECT_EQ(rc, PQLIB_SUCCESS);
    ASSERT_EQ(state.errors.size(), 1u);
    EXPECT_EQ(state.errors[0], "ERROR: Unsupported watermark type version: 7021.\n\nThe current maximum version is: 7020");
    EXPECT_EQ(r.ignoredRefFiles, "border*.kdgn");
    // A digest record with a foreign tag fails the whole record of version 421.
    links[5][6] = 0x6C;
    // Record 22's tag is restored first, so the digest record's changed tag is the only fault.
    // That change makes the whole parse return PQLIB_ERROR instead of adding a reported error.
    links[2][6] = 0xA6;
    WatermarkParseState s2;
    parseAll(links, &s2, &rc);
    EXPECT_EQ(rc, PQLIB_ERROR);
}

// This legacy linkage has a six-byte header with no tag: the count, 0x10, 0x03 0x4F and sub-type
// 200.
TEST(WatermarkUserData, LegacyRecords) {
    // Sub-type below 301: UTF-16 texts.
    std::vector<uint8_t> l = bytes({0, 0x10, 0x03, 0x4F, 200, 0});
    // Appends s as UTF-16LE by pairing each byte with a zero and ending with a two-byte zero; this
    // holds only for ASCII input.
    auto wide = [&](const std::string& s) {
        for (char c : s) {
            l.push_back(static_cast<uint8_t>(c));
            l.push_back(0);
        }
        l.push_back(0);
        l.push_back(0);
    };
    // The first two texts are hexadecimal: "0000002a" reads as 42 and "0001ffff" as 0x1FFFF.
    wide("0000002a");
    wide("0001ffff");
    wide("2020-01-02 03:04:05");
    wide("old user");
    wide("old tables");
    wide("1");
    // Two more zero bytes end the record. The texts take 18 + 18 + 40 + 18 + 22 + 4 bytes, so with
    // the header the record is 128 bytes, 64 words.
    l.push_back(0);
    l.push_back(0);
    l[0] = static_cast<uint8_t>(l.size() / 2);
    WatermarkInfo r;
    WatermarkParseState s;
    watermarkUserData_parseLinkage(l.data(), l.size(), &r, nullptr, &s);
    // mainRead shows that this legacy record was taken as the main record.
    ASSERT_TRUE(s.mainRead);
    EXPECT_EQ(r.masterElements, 42);
    EXPECT_EQ(r.masterChecksum, 0x1FFFFu);
    // The expected value treats the time text as UTC seconds since the epoch, with no local offset
    // applied.
    EXPECT_EQ(r.placedTime, 1577934245u);
    EXPECT_EQ(r.userName, "old user");
    EXPECT_EQ(r.status, 1);
}

// The block digest of the record text keeps only its last 64-byte block; the SHA-256 of the
// stored bytes closes both gaps.
TEST(WatermarkUserData, FullDigestCatchesWhatTheBlockDigestMisses) {
    // The full digest is taken over the eight records before record 25 exists. Record 25, which
    // carries that digest, is then appended last.
    WatermarkInfo i = sample();
    std::vector<std::vector<uint8_t>> links;
    ASSERT_EQ(watermarkUserData_buildRecords(&i, &links), PQLIB_SUCCESS);
    ASSERT_EQ(watermarkUserData_fullDigest(links, i.fullDigest), PQLIB_SUCCESS);
    std::vector<uint8_t> full;
    ASSERT_EQ(watermarkUserData_buildFullDigest(&i, &full), PQLIB_SUCCESS);
    links.push_back(full);

    // The master checksum lies in the first block of the digest text: changing it is invisible
    // to the block digest.
    ASSERT_GT(watermarkUserData_digestText(i).size(), 64u);
    // links[0] is the main record; the forged copy differs only in masterChecksum, which lies in
    // the first 64-byte block of a text longer than one block.
    WatermarkInfo forged = i;
    forged.masterChecksum = 0xDEADBEEE;
    std::vector<uint8_t> forgedMain;
    ASSERT_EQ(watermarkUserData_build(&forged, &forgedMain), PQLIB_SUCCESS);
    std::vector<std::vector<uint8_t>> tampered = links;
    tampered[0] = forgedMain;
    {
        // Without record 25, and with no WMPLACE_EXTENDED in sample(), nothing requires the full
        // digest, so the forged main record goes unnoticed.
        std::vector<std::vector<uint8_t>> noFull(tampered.begin(), tampered.end() - 1);
        WatermarkParseState s;
        int rc;
        WatermarkInfo r = parseAll(noFull, &s, &rc);
        EXPECT_FALSE(r.tampered) << "the block digest alone misses the first block";
    }
    WatermarkParseState s;
    int rc;
    // With record 25 present, its SHA-256 over the stored bytes no longer matches, which sets both
    // tampered and fullDigestFailed.
    WatermarkInfo r = parseAll(tampered, &s, &rc);
    EXPECT_TRUE(r.tampered);
    EXPECT_TRUE(r.fullDigestFailed);

    // Every single byte of every stored record.
    for (size_t k = 0; k + 1 < links.size(); ++k)
        for (size_t b = 8; b < links[k].size(); b += 3) {
            // The loop leaves out the last entry, record 25, and the 8 header bytes of each
            // record. Each copy flips bit 0 of one payload or padding byte, stepping three bytes
            // at a time, and must still be flagged as tampered.
            std::vector<std::vector<uint8_t>> t = links;
            t[k][b] ^= 0x01;
            WatermarkParseState st;
            WatermarkInfo x;
            watermarkUserData_parseLinkages(t, &x, nullptr, &st);
            EXPECT_TRUE(x.tampered) << "record " << k << " byte " << b;
        }
}

TEST(WatermarkUserData, TextsOf56To63BytesPastABlockDigestByLengthAlone) {
    // Two records whose digest texts have the same length, 56-63 bytes past a block boundary,
    // and differ only in the user name: the block digest is the same.
    WatermarkInfo a = sample(), b = sample();
    // Empty description and dictionaries drop out of the digest text. The two user names have the
    // same length, so both texts stay equal in length as the computer names grow.
    a.description = "";
    b.description = "";
    a.dictionaries = "";
    b.dictionaries = "";
    a.userName = "alice";
    b.userName = "bobby";
    a.digestKind = b.digestKind = 1;
    a.digestLength = b.digestLength = 20;
    // The loop below adds one character to both computer names at a time, at most 56 times, until
    // the text ends 56 to 63 bytes into its last block.
    std::string ta = watermarkUserData_digestText(a);
    // Pad the computer name until the text ends 56-63 bytes past a block.
    while (ta.size() % 64 < 56) {
        a.computerName += "x";
        b.computerName += "x";
        ta = watermarkUserData_digestText(a);
    }
    uint8_t da[20], db[20];
    // The third argument is the version the digest is made for, 421, as the main record in these
    // tests carries.
    ASSERT_EQ(watermarkUserData_encodeWatermarkInfo(da, &a, 421), PQLIB_SUCCESS);
    ASSERT_EQ(watermarkUserData_encodeWatermarkInfo(db, &b, 421), PQLIB_SUCCESS);
    EXPECT_EQ(std::memcmp(da, db, 20), 0) << "the block digest depends on the length alone here";

    std::vector<std::vector<uint8_t>> la, lb;
    ASSERT_EQ(watermarkUserData_buildRecords(&a, &la), PQLIB_SUCCESS);
    ASSERT_EQ(watermarkUserData_buildRecords(&b, &lb), PQLIB_SUCCESS);
    uint8_t fa[32], fb[32];
    // The SHA-256 covers the stored record bytes, user name included, so the two full digests
    // differ.
    ASSERT_EQ(watermarkUserData_fullDigest(la, fa), PQLIB_SUCCESS);
    ASSERT_EQ(watermarkUserData_fullDigest(lb, fb), PQLIB_SUCCESS);
    EXPECT_NE(std::memcmp(fa, fb, 32), 0);
    // b's records sealed with a's full digest are caught.
    std::memcpy(a.fullDigest, fa, 32);
    std::vector<uint8_t> full;
    ASSERT_EQ(watermarkUserData_buildFullDigest(&a, &full), PQLIB_SUCCESS);
    lb.push_back(full);
    WatermarkParseState s;
    WatermarkInfo r;
    watermarkUserData_parseLinkages(lb, &r, nullptr, &s);
    EXPECT_TRUE(r.tampered);
}

TEST(WatermarkUserData, DigestTextAndShortDigestIsSha1) {
    // Numbers with "%d" (unsigned fields as signed), empty texts left out, no separators.
    WatermarkInfo i;
    // A default info gives thirteen fields printed as "0" and no text, since empty strings are
    // left out.
    EXPECT_EQ(watermarkUserData_digestText(i), "0000000000000");
    i.version = 421;
    i.masterChecksum = 0xFFFFFFFF;
    i.userName = "u";
    i.digestKind = 1;
    i.digestLength = 20;
    std::string text = watermarkUserData_digestText(i);
    // The text reads as 421, masterElements 0, masterChecksum printed as -1, placedTime 0, "u",
    // seven zeros, and finally digestKind 1 and digestLength 20. That is thirteen numbers, as in
    // the default text.
    EXPECT_EQ(text, "4210-10u0000000120");
    uint8_t d[20];
    ASSERT_EQ(watermarkUserData_encodeWatermarkInfo(d, &i, 421), PQLIB_SUCCESS);
    uint32_t sha1[5];
    // The reference is computed over the same text with the flag true. Each of its five words must
    // equal four digest bytes read low byte first.
    ASSERT_EQ(pqMath_calcSHA1(sha1, text.data(), text.size(), true), PQLIB_SUCCESS);
    // The words as the host holds them: little-endian.
    for (int w = 0; w < 5; ++w)
        EXPECT_EQ((uint32_t(d[4 * w + 3]) << 24) | (uint32_t(d[4 * w + 2]) << 16) | (uint32_t(d[4 * w + 1]) << 8) | d[4 * w],
                  sha1[w]);
}

namespace {

// Records 13-24 and the digest of all of them (25), as a sealed cell carries them.
std::vector<std::vector<uint8_t>> sealedRecords(WatermarkInfo i) {
    // The info is taken by value, so setting WMPLACE_EXTENDED, which makes record 25 required,
    // leaves the caller's copy alone. EXPECT is used because ASSERT can only appear in functions
    // returning void.
    i.placementFlags |= WMPLACE_EXTENDED;
    std::vector<std::vector<uint8_t>> links;
    EXPECT_EQ(watermarkUserData_buildRecords(&i, &links), PQLIB_SUCCESS);
    EXPECT_EQ(watermarkUserData_fullDigest(links, i.fullDigest), PQLIB_SUCCESS);
    std::vector<uint8_t> full;
    EXPECT_EQ(watermarkUserData_buildFullDigest(&i, &full), PQLIB_SUCCESS);
    links.push_back(full);
    return links;
}

// Builds a fresh record 25 from the list as it now stands and swaps it in wherever sub-type 25
// appears, so a test's change elsewhere is not also caught by the full digest. An ASSERT here only
// leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void resealRecord25(std::vector<std::vector<uint8_t>>* links) {
    WatermarkInfo i;
    ASSERT_EQ(watermarkUserData_fullDigest(*links, i.fullDigest), PQLIB_SUCCESS);
    std::vector<uint8_t> full;
    ASSERT_EQ(watermarkUserData_buildFullDigest(&i, &full), PQLIB_SUCCESS);
    for (auto& l : *links)
        if (watermarkUserData_subType(l) == WMUD_FULLDIGEST) l = full;
}

}  // namespace

// Record 15 holds the digest's five words as the host holds them; records of this program's
// earlier builds, with the words big-endian, still read as valid and say they are legacy.
TEST(WatermarkUserData, DigestWordOrderHostAndLegacy) {
    WatermarkInfo i = sample();
    std::vector<std::vector<uint8_t>> links = sealedRecords(i);
    // In a sealed set the third linkage is the digest record, and its 20 digest bytes start at
    // offset 10.
    ASSERT_EQ(watermarkUserData_subType(links[2]), WMUD_DIGEST);
    std::vector<uint8_t> stored(links[2].begin() + 10, links[2].begin() + 30);
    // The text is built from the info as the builder saw it, with WMPLACE_EXTENDED added and
    // digestKind and digestLength filled, so that its digest matches the stored one.
    WatermarkInfo forText = i;
    forText.placementFlags |= WMPLACE_EXTENDED;
    forText.digestKind = 1;
    forText.digestLength = 20;
    std::string text = watermarkUserData_digestText(forText);
    uint32_t words[5];
    ASSERT_EQ(pqMath_calcSHA1(words, text.data(), text.size(), false), PQLIB_SUCCESS);
    std::vector<uint8_t> little, big;
    // little holds each word low byte first and big high byte first; the stored bytes must equal
    // little.
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k) {
            little.push_back(static_cast<uint8_t>(w >> (8 * k)));
            big.push_back(static_cast<uint8_t>(w >> (24 - 8 * k)));
        }
    EXPECT_EQ(stored, little);

    struct Case {
        const char* what;
        std::vector<uint8_t> digest;
        bool tampered, legacy;
    } cases[] = {
        {"host order, as written", little, false, false},
        {"big-endian, as earlier builds wrote", big, false, true},
        {"neither", std::vector<uint8_t>(20, 0x5A), true, false},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> t = links;
        // Only the digest bytes change, and record 25 is resealed afterwards, so the block digest
        // alone decides tampered and legacyDigest. A wrong digest shows up in those fields, while
        // rc stays PQLIB_SUCCESS.
        std::copy(c.digest.begin(), c.digest.end(), t[2].begin() + 10);
        ASSERT_NO_FATAL_FAILURE(resealRecord25(&t));
        WatermarkParseState s;
        int rc;
        WatermarkInfo r = parseAll(t, &s, &rc);
        EXPECT_EQ(rc, PQLIB_SUCCESS) << c.what;
        EXPECT_EQ(r.tampered, c.tampered) << c.what;
        EXPECT_EQ(r.legacyDigest, c.legacy) << c.what;
    }
}

// A record that says (in the block digest's fields) that it carries record 25 is tampered
// without it; a record that never said so is read as before.
TEST(WatermarkUserData, Record25CannotBeSwitchedOff) {
    // Each case alters only record 25, the last linkage: it removes it, sets sub-type byte 4 to
    // 99, or changes tag byte 6 or header byte 2. Because the set carries WMPLACE_EXTENDED, every
    // change must set tampered and fullDigestFailed together.
    std::vector<std::vector<uint8_t>> links = sealedRecords(sample());
    struct Case {
        const char* what;
        void (*change)(std::vector<std::vector<uint8_t>>*);
        bool tampered;
    } cases[] = {
        {"as sealed", [](std::vector<std::vector<uint8_t>>*) {}, false},
        {"record 25 removed", [](std::vector<std::vector<uint8_t>>* l) { l->pop_back(); }, true},
        {"record 25 relabelled as another sub-type", [](std::vector<std::vector<uint8_t>>* l) { l->back()[4] = 99; }, true},
        {"record 25 given a tag of its own", [](std::vector<std::vector<uint8_t>>* l) { l->back()[6] ^= 1; }, true},
        {"record 25 from another application", [](std::vector<std::vector<uint8_t>>* l) { l->back()[2] ^= 1; }, true},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> t = links;
        c.change(&t);
        WatermarkParseState s;
        int rc;
        WatermarkInfo r = parseAll(t, &s, &rc);
        EXPECT_EQ(r.tampered, c.tampered) << c.what;
        EXPECT_EQ(r.fullDigestFailed, c.tampered) << c.what;
    }
    // Without the flag (records of other installations) no record 25 is expected.
    std::vector<std::vector<uint8_t>> plain;
    WatermarkInfo i = sample();
    // sample() lacks WMPLACE_EXTENDED, so these records never call for a record 25 and its absence
    // is no fault.
    ASSERT_EQ(watermarkUserData_buildRecords(&i, &plain), PQLIB_SUCCESS);
    WatermarkParseState s;
    int rc;
    EXPECT_FALSE(parseAll(plain, &s, &rc).tampered);
}

// Linkages sized as (bytes + 5) / 2 words end in 4-5 bytes of padding; linkages sized exactly
// end in 0-1.  Both read the same.
TEST(WatermarkUserData, RecordsReadWithEitherPadding) {
    std::vector<std::vector<uint8_t>> links = sealedRecords(sample());
    std::vector<std::vector<uint8_t>> exact = links;
    // Cutting 4 bytes turns 4-5 bytes of padding into 0-1 and keeps every size even. The word
    // count is then rewritten to match.
    for (auto& l : exact) {
        l.resize(l.size() - 4);
        l[0] = static_cast<uint8_t>(l.size() / 2);
        l[1] = static_cast<uint8_t>(0x10 | ((l.size() / 2) >> 8));
    }
    // The stored bytes have changed, so record 25 must be rebuilt for the exact set to verify.
    ASSERT_NO_FATAL_FAILURE(resealRecord25(&exact));
    WatermarkParseState sa, sb;
    int ra, rb;
    WatermarkInfo a = parseAll(links, &sa, &ra), b = parseAll(exact, &sb, &rb);
    ASSERT_EQ(rb, PQLIB_SUCCESS);
    EXPECT_FALSE(b.tampered);
    EXPECT_EQ(b.userName, a.userName);
    EXPECT_EQ(b.excludedCells, a.excludedCells);
    EXPECT_EQ(b.nestDepth, a.nestDepth);
    EXPECT_EQ(std::vector<uint8_t>(b.scanPeriod, b.scanPeriod + 8), std::vector<uint8_t>(a.scanPeriod, a.scanPeriod + 8));
    EXPECT_EQ(b.hostFormatName, "fmt");
    EXPECT_EQ(b.ignoredRefFiles, a.ignoredRefFiles);
    EXPECT_EQ(b.clearModifyCount, 1);

    // Record 20 that ends after nestDepth: the depth is read whatever the padding; a record 20
    // that ends after the version means every nest level.
    struct Case {
        bool withDepth;
        size_t trailing;
        uint32_t nestDepth;
    } cases[] = {{true, 0, 3}, {true, 1, 3}, {true, 4, 3}, {true, 5, 3},
                 {false, 0, 0xFFFFFFFF}, {false, 1, 0xFFFFFFFF}, {false, 4, 0xFFFFFFFF}, {false, 5, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        // Record 20 is built by hand: times 1, 2 and 3, mode 0, zero flags and "8.1" end at 29
        // bytes. Adding the depth 3 makes it 33.
        std::vector<uint8_t> l = bytes({0, 0x10, 0xFF, 0x4E, 20, 0, 0xFD, 0xEB, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0,
                                        0, 0, 0, 0, '8', '.', '1', 0});
        if (c.withDepth)
            for (int b : {3, 0, 0, 0}) l.push_back(static_cast<uint8_t>(b));
        l.resize(l.size() + c.trailing, 0);
        // An odd size gets a '1' inserted before the version's terminator, making "8.11". For
        // example, 33 bytes with no trailing zeros become 34 bytes, 17 words.
        if (l.size() % 2) {
            // Word sizes are even: the cases keep their trailing count by an odd version text.
            l.insert(l.begin() + 28, '1');
        }
        // These records stay under 256 words, so the low count byte is enough and byte 1 keeps
        // 0x10.
        l[0] = static_cast<uint8_t>(l.size() / 2);
        WatermarkInfo r;
        WatermarkParseState st;
        watermarkUserData_parseLinkage(l.data(), l.size(), &r, nullptr, &st);
        EXPECT_EQ(r.nestDepth, c.nestDepth) << "depth " << c.withDepth << " trailing " << c.trailing;
    }
}

// An empty placed version counts as at or below "1.0.0".
TEST(WatermarkInfo, VersionCompareAndFlags) {
    WatermarkInfo i;
    i.placedVersion = "8.00.81";
    EXPECT_TRUE(watermark_isVersionEqualOrLower(i, "8.00.81"));
    EXPECT_TRUE(watermark_isVersionEqualOrLower(i, "8.01.00"));
    EXPECT_FALSE(watermark_isVersionEqualOrLower(i, "8.00.80"));
    EXPECT_FALSE(watermark_isVersionEqualOrLower(i, "6.04.13"));
    i.placedVersion = "";
    EXPECT_TRUE(watermark_isVersionEqualOrLower(i, "1.0.0"));

    bool b[19] = {};
    b[11] = true;  // the font-name switch is bit 11
    b[18] = true;  // the last switch is bit 21
    PQLIB_CHECKSUMFLAGS f;
    // The nineteen switches map onto bits. Reading back exactly bits 11 and 21 shows that the
    // seventeen false switches set nothing.
    watermark_setChecksumFlags(&f, b);
    EXPECT_EQ(pqMath_checksumFlagsValue(f), (1u << 11) | (1u << 21));

    PQLIB_CHECKSUMFLAGS cur;
    watermark_setCurrentChecksumFlags(&cur);
    // Only the low byte of the current flags is checked, and it must be 0x71.
    EXPECT_EQ(pqMath_checksumFlagsValue(cur) & 0xFF, 0x71u);
}

TEST(WatermarkUserData, ALegacyRecordRewrittenReadsBackUntampered) {
    // A rejected legacy watermark is written in the current layout; its digest must not keep the
    // legacy version or CRC, which the new records do not carry.
    WatermarkInfo i = sample();
    // The built records carry neither version 301 nor legacyCrc, so reading them back must give
    // version 421 and a digest that verifies without either.
    i.version = 301;
    i.legacyCrc = 0x89ABCDEF;
    std::vector<std::vector<uint8_t>> links;
    ASSERT_EQ(watermarkUserData_buildRecords(&i, &links), PQLIB_SUCCESS);
    WatermarkParseState s;
    int rc;
    WatermarkInfo r = parseAll(links, &s, &rc);
    EXPECT_EQ(rc, PQLIB_SUCCESS);
    EXPECT_EQ(r.version, 421u);
    EXPECT_FALSE(r.tampered);
}

TEST(WatermarkFiles, CrcOfFilesAndTextLines) {
    kltest::TempDir dir;
    kltest::writeFile(dir.file("a.txt"), "head\nline one\nline two\ntail\n");
    uint32_t whole = 0;
    // The file CRC equals pqMath_calcCRC32 over the whole contents, with the same seed 0.
    ASSERT_EQ(pqMath_calcCRCFromFile(0, dir.file("a.txt"), &whole), PQLIB_SUCCESS);
    std::string all = "head\nline one\nline two\ntail\n";
    EXPECT_EQ(whole, pqMath_calcCRC32(0, all.data(), all.size()));
    uint32_t untouched = 7;
    // A missing file returns PQLIB_ERROR and leaves the output untouched.
    EXPECT_EQ(pqMath_calcCRCFromFile(0, dir.file("missing"), &untouched), PQLIB_ERROR);
    EXPECT_EQ(untouched, 7u);
    // Four newlines: with one line skipped at the head and none at the tail, lines 2 and 3 enter
    // (numbers above 1 and below 4).
    std::string mid = "line one\nline two\n";
    EXPECT_EQ(pqMath_calcCRCFromTextFileExt(0, dir.file("a.txt"), 1, 0), pqMath_calcCRC32(0, mid.data(), mid.size()));
    // Skipping two lines at each end of four leaves nothing, so the seed 5 comes back unchanged.
    EXPECT_EQ(pqMath_calcCRCFromTextFileExt(5, dir.file("a.txt"), 2, 2), 5u) << "nothing left between head and tail";
    // A missing file gives 0xFFFFFFFF, not the seed.
    EXPECT_EQ(pqMath_calcCRCFromTextFileExt(0, dir.file("missing"), 0, 0), 0xFFFFFFFFu);
}
