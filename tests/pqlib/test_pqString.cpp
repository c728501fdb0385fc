#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringFixed.h"
#include "pqlib/pqStringTruncate.h"
#include "support/testSupport.h"

namespace {

std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

}  // namespace

TEST(PqString, Utf16LittleEndianBytes) {
    struct Case {
        const char* utf8;
        const char* bytes;
    };
    for (const Case& c : std::vector<Case>{
             {"", ""},
             {"A", "41 00"},
             {"\xC3\xA9", "E9 00"},                        // é
             {"\xE2\x82\xAC", "AC 20"},                    // €
             {"\xF0\x9F\x98\x80", "3D D8 00 DE"},          // U+1F600 as a surrogate pair
             {"L1-\xD0\x94", "4C 00 31 00 2D 00 14 04"},   // Cyrillic Д
             // Ill-formed input: each broken sequence reads as one U+FFFD.
             {"\xFF", "FD FF"},
             {"a\xC3", "61 00 FD FF"},                     // cut two-byte sequence
             {"\xE2\x82" "b", "FD FF 62 00"},              // cut three-byte sequence
             {"\xC0\xAF", "FD FF FD FF"},                  // overlong '/'
             {"\xED\xA0\x80", "FD FF FD FF FD FF"},        // an encoded surrogate
             {"\xF4\x90\x80\x80", "FD FF FD FF FD FF FD FF"},  // beyond U+10FFFF
             {"\x80x", "FD FF 78 00"},                     // a stray continuation byte
         }) {
        EXPECT_EQ(hex(pqString_utf8ToUtf16LEBytes(c.utf8)), c.bytes) << hex(c.utf8);
    }
}

TEST(PqString, Utf16RoundTripsAndUnpairedSurrogates) {
    const std::string text = "Stra\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80 \xD0\x94";
    EXPECT_EQ(pqString_utf16ToUtf8(pqString_utf8ToUtf16(text)), text);
    EXPECT_EQ(pqString_utf16LEBytesToUtf8(pqString_utf8ToUtf16LEBytes(text)), text);
    EXPECT_EQ(pqString_utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\xD83D\xDE00"));

    const char16_t lone[] = {0xD800, u'A', 0xDC00, 0};
    EXPECT_EQ(pqString_utf16ToUtf8(lone), "\xEF\xBF\xBD" "A\xEF\xBF\xBD");
    EXPECT_EQ(pqString_utf16LEBytesToUtf8(std::string("A\0B", 3)), "A\xEF\xBF\xBD");

    EXPECT_TRUE(pqString_isValidUtf8(text));
    EXPECT_TRUE(pqString_isValidUtf8("\xEF\xBF\xBD"));  // a real U+FFFD is valid
    EXPECT_FALSE(pqString_isValidUtf8("ab\xC3"));
    EXPECT_EQ(pqString_utf8Sanitize("ab\xC3" "c"), "ab\xEF\xBF\xBD" "c");
    EXPECT_EQ(pqString_utf8Length("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4u);
    EXPECT_EQ(pqString_codePointsToUtf8(pqString_utf8ToCodePoints(text)), text);
}

// Text is passed over eight ASCII bytes at a time: a non-ASCII byte or a broken sequence is
// found at every place, on either side of every eight-byte step.
TEST(PqString, AsciiAndUtf8AreJudgedAtEveryPosition) {
    for (size_t length = 0; length <= 20; ++length) {
        const std::string plain(length, 'k');
        EXPECT_TRUE(pqString_isAscii(plain)) << length;
        EXPECT_TRUE(pqString_isValidUtf8(plain)) << length;
        for (size_t at = 0; at < length; ++at) {
            std::string high = plain;
            high[at] = '\xE9';  // Latin-1 e acute: neither ASCII nor UTF-8 by itself
            EXPECT_FALSE(pqString_isAscii(high)) << length << " " << at;
            EXPECT_FALSE(pqString_isValidUtf8(high)) << length << " " << at;
            std::string accented = plain.substr(0, at) + "\xC3\xA9" + plain.substr(at);
            EXPECT_FALSE(pqString_isAscii(accented)) << length << " " << at;
            EXPECT_TRUE(pqString_isValidUtf8(accented)) << length << " " << at;
        }
    }
}

TEST(PqString, CuttingNeverSplitsACharacter) {
    // a (1 byte), é (2), € (3), U+1F600 (4): boundaries at 0, 1, 3, 6, 10.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const size_t expected[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10};
    for (size_t max = 0; max < 12; ++max)
        EXPECT_EQ(pqString_utf8CutLength(text, max), expected[max]) << max;
    EXPECT_EQ(pqString_copyN(text, 5), "a\xC3\xA9");

    // The copy stays inside the buffer and is always terminated.
    char area[8];
    std::memset(area, '#', sizeof area);
    EXPECT_EQ(pqString_copyNA(area, text, 4), 3u);
    EXPECT_STREQ(area, "a\xC3\xA9");
    EXPECT_EQ(area[4], '#');
    EXPECT_EQ(pqString_copyNA(area, "abcdef", 5), 4u);
    EXPECT_STREQ(area, "abcd");
    EXPECT_EQ(area[5], '#');
    EXPECT_EQ(pqString_copyNA(area, "abc", 1), 0u);
    EXPECT_STREQ(area, "");
    EXPECT_EQ(pqString_copyNA(area, "abc", 0), 0u);
    EXPECT_EQ(pqString_copyNA(nullptr, "abc", 4), 0u);
}

// A bounded text keeps exactly what a terminated fixed field of the same size keeps, so stored
// tables read and write the same bytes whichever form a record's field has.
TEST(PqText, KeepsWhatAFixedFieldKeeps) {
    const std::string cases[] = {
        "",
        "Road Edge",
        "abcdefg",                  // exactly the limit (7 bytes in a field of 8)
        "abcdefgh",                 // one byte over: cut
        "abcde\xC3\xA9",            // e-acute ends on the limit
        "abcdef\xC3\xA9",           // e-acute across the limit: left out whole
        "abcd\xE6\xB0\xB4\xE6\xB0\xB4",  // CJK: the second character does not fit
        "ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80",  // emoji across the limit
        std::string("ab\0cd", 5),   // a field ends at its first NUL
        "ab\xFF\xFE" "cdefgh",        // ill-formed bytes are cut the same way
    };
    for (const std::string& text : cases) {
        char fixed[8];
        pqString_setField(fixed, text);
        PQLIB_TEXT<8> bounded;
        pqString_setField(bounded, text);
        EXPECT_EQ(bounded.str(), std::string(fixed)) << text;
        EXPECT_STREQ(bounded.c_str(), fixed) << text;
        PQLIB_TEXT<8> assigned;
        assigned = text;
        EXPECT_EQ(assigned, bounded.str()) << text;
    }
    // A copy into a smaller limit is cut again; an empty text reads as "" (never null).
    PQLIB_TEXT<64> wide;
    pqString_setField(wide, "Kreuzungsbereich");
    PQLIB_TEXT<5> narrow;
    narrow = wide;
    EXPECT_STREQ(narrow, "Kreu");
    PQLIB_TEXT<5> empty;
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(empty[0], '\0');
    EXPECT_TRUE(empty == "");
    // A field assigned its own text keeps it.
    wide = std::string_view(wide).substr(4);
    EXPECT_EQ(wide, "zungsbereich");
}

TEST(PqString, UpperCaseFolding) {
    EXPECT_EQ(pqString_toUpper("civil-exist 7"), "CIVIL-EXIST 7");
    EXPECT_EQ(pqString_toUpper("\xC3\xA9t\xC3\xA9 \xC3\xBF"), "\xC3\x89T\xC3\x89 \xC5\xB8");  // été ÿ
    EXPECT_EQ(pqString_toUpper("\xC5\x82\xC3\xB3" "d\xC5\xBA"), "\xC5\x81\xC3\x93" "D\xC5\xB9");  // łódź
    EXPECT_EQ(pqString_toUpper("\xCF\x83\xCF\x82"), "\xCE\xA3\xCE\xA3");                        // σς
    EXPECT_EQ(pqString_toUpper("\xD1\x91\xD0\xB6"), "\xD0\x81\xD0\x96");                        // ёж
    EXPECT_EQ(pqString_toUpper("\xC3\xB7\xC3\x9F"), "\xC3\xB7\xC3\x9F");  // ÷ and ß unchanged
}

TEST(PqString, ReplacingAndTrimming) {
    std::string path = "a/b\\c\xC3\xA9";
    EXPECT_EQ(pqString_replaceChars(path, "/\\\xC3\xA9", "_"), 3);
    EXPECT_EQ(path, "a_b_c_");

    std::string text = "aaa";
    int count = -1;
    EXPECT_EQ(pqString_replaceString(text, "aa", "b", &count), PQLIB_SUCCESS);
    EXPECT_EQ(text, "ba");
    EXPECT_EQ(count, 1);
    text = "ab";
    EXPECT_EQ(pqString_replaceString(text, "a", "aa"), PQLIB_SUCCESS);  // no rescan of the insert
    EXPECT_EQ(text, "aab");
    EXPECT_EQ(pqString_replaceString(text, "", "x"), PQLIB_ERROR);
    EXPECT_EQ(text, "aab");

    text = "Level 1 \t\r\n\v\f";
    pqString_TrimTrailingWhiteSpace(text);
    EXPECT_EQ(text, "Level 1");
    text = " \t";
    pqString_TrimTrailingWhiteSpace(text);
    EXPECT_EQ(text, "");
}

TEST(PqString, DistancesInMasterUnits) {
    struct Case {
        double uors, perMaster;
        int decimals;
        bool trim;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{12345.0, 1000.0, 3, false, "12.345"},
                                           {1500.0, 1000.0, 4, false, "1.5000"},
                                           {1500.0, 1000.0, 4, true, "1.5"},
                                           {2000.0, 1000.0, 4, true, "2"},
                                           {-250.0, 100.0, 2, true, "-2.5"},
                                           {-0.001, 1000.0, 4, true, "0"},
                                           {7.0, 1.0, 0, false, "7"}}) {
        std::string out;
        ASSERT_EQ(pqString_fromUors(out, c.uors, c.perMaster, c.decimals, c.trim), PQLIB_SUCCESS);
        EXPECT_EQ(out, c.expected) << c.uors << "/" << c.perMaster;
    }
    std::string out = "kept";
    EXPECT_EQ(pqString_fromUors(out, 1.0, 0.0), PQLIB_ERROR);
    EXPECT_EQ(pqString_fromUors(out, 1.0, -5.0), PQLIB_ERROR);
    EXPECT_EQ(pqString_fromUors(out, 1.0 / 0.0, 1.0), PQLIB_ERROR);
    EXPECT_EQ(out, "kept");
}

TEST(PqStringDynamic, AppendsFormatsAndFrees) {
    std::string text;
    EXPECT_EQ(pqStringDynamic_add(text, "Differences: "), PQLIB_SUCCESS);
    EXPECT_EQ(pqStringDynamic_addV(text, "%s=%d", "colour", 3), PQLIB_SUCCESS);
    EXPECT_EQ(text, "Differences: colour=3");

    std::string list;
    EXPECT_EQ(pqStringDynamic_listAppendV(list, ", ", "level (%s)", "ROADS"), PQLIB_SUCCESS);
    EXPECT_EQ(pqStringDynamic_listAppendV(list, ", ", "weight (%d)", 2), PQLIB_SUCCESS);
    EXPECT_EQ(list, "level (ROADS), weight (2)");

    // Longer than any scratch buffer: the whole text arrives.
    const std::string longName(1000, 'x');
    std::string big;
    EXPECT_EQ(pqStringDynamic_addV(big, "[%s]", longName.c_str()), PQLIB_SUCCESS);
    EXPECT_EQ(big, "[" + longName + "]");

    pqStringDynamic_free(big);
    EXPECT_TRUE(big.empty());
    EXPECT_LT(big.capacity(), 100u);
}

// Formatted texts become keyins, file lines and database values: the user's locale, which the
// load sets, never turns their decimal point into a comma, and is back in force after each call.
TEST(PqStringDynamic, NumbersUseAPointUnderACommaLocale) {
    const kltest::CommaLocale comma;
    if (comma.name.empty()) GTEST_SKIP() << "no comma-decimal locale on this machine";
    EXPECT_EQ(pqStringDynamic_format("th=%f tw=%.3lf %g %.1e", 2.5, 0.25, 1.5e-7, 12345.0),
              "th=2.500000 tw=0.250 1.5e-07 1.2e+04")
        << comma.name;
    std::string text = "x=";
    EXPECT_EQ(pqStringDynamic_addV(text, "%.2f", -1.005), PQLIB_SUCCESS);
    EXPECT_EQ(text, "x=-1.00");
    // A text past the small scratch buffer takes the other path through the C library.
    const std::string tail(400, 'y');
    EXPECT_EQ(pqStringDynamic_format("%.1f%s", 7.25, tail.c_str()), "7.2" + tail);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 7.5);
    EXPECT_STREQ(buf, "7,5") << "the process locale is put back after formatting";
}

TEST(PqStringFixed, AppendsWholeEntriesOrNothing) {
    char buffer[12] = "";
    EXPECT_EQ(pqStringFixed_listAppend(buffer, sizeof buffer, "WALLS", ","), PQLIB_SUCCESS);
    EXPECT_EQ(pqStringFixed_listAppend(buffer, sizeof buffer, "DOOR", ","), PQLIB_SUCCESS);
    EXPECT_STREQ(buffer, "WALLS,DOOR");
    EXPECT_EQ(pqStringFixed_listAppend(buffer, sizeof buffer, "X", ","), PQLIB_ERROR);  // needs 13
    EXPECT_STREQ(buffer, "WALLS,DOOR");
    char full[4] = {'a', 'b', 'c', 'd'};  // no terminator: refused, not overrun
    EXPECT_EQ(pqStringFixed_listAppend(full, sizeof full, "x", ","), PQLIB_ERROR);

    std::string list;
    EXPECT_EQ(pqStringFixed_listAppend(list, 9, "A1", "; "), PQLIB_SUCCESS);
    EXPECT_EQ(pqStringFixed_listAppend(list, 9, "B22", "; "), PQLIB_SUCCESS);
    EXPECT_EQ(list, "A1; B22");
    EXPECT_EQ(pqStringFixed_listAppend(list, 9, "C", "; "), PQLIB_ERROR);
    EXPECT_EQ(list, "A1; B22");
}

TEST(PqStringFixed, ValueAndRangeEntries) {
    struct Case {
        const char* entry;
        bool valid;
        double low, high;
        bool isRange;
    };
    for (const Case& c : std::vector<Case>{{"2.5", true, 2.5, 2.5, false},
                                           {" 0.5 - 1.25 ", true, 0.5, 1.25, true},
                                           {"-3 - -1", true, -3, -1, true},
                                           {"-3--1", true, -3, -1, true},
                                           {"1e2-2e2", true, 100, 200, true},
                                           {"5-1", false, 0, 0, false},
                                           {"abc", false, 0, 0, false},
                                           {"1-", false, 0, 0, false},
                                           {"1-2x", false, 0, 0, false},
                                           {"", false, 0, 0, false},
                                           {".", false, 0, 0, false}}) {
        double low = -99, high = -99;
        bool isRange = false;
        EXPECT_EQ(pqStringFixed_listReadDoubleRange(c.entry, low, high, isRange), c.valid) << c.entry;
        if (c.valid) {
            EXPECT_DOUBLE_EQ(low, c.low) << c.entry;
            EXPECT_DOUBLE_EQ(high, c.high) << c.entry;
            EXPECT_EQ(isRange, c.isRange) << c.entry;
        } else {
            EXPECT_EQ(low, -99) << c.entry;
        }
    }
}

TEST(PqStringTruncate, CutsToWidthWithFiller) {
    struct Case {
        const char* text;
        size_t max;
        int align;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{
             {"CIVIL-EXIST", 20, PQSTRING_TRUNCATE_Left, "CIVIL-EXIST"},
             {"CIVIL-EXIST", 11, PQSTRING_TRUNCATE_Left, "CIVIL-EXIST"},
             {"CIVIL-EXIST", 8, PQSTRING_TRUNCATE_Left, "CIVIL..."},
             {"CIVIL-EXIST", 8, PQSTRING_TRUNCATE_Right, "...EXIST"},
             {"CIVIL-EXIST", 8, PQSTRING_TRUNCATE_Middle, "CIV...ST"},
             {"CIVIL-EXIST", 2, PQSTRING_TRUNCATE_Left, ".."},
             {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4, PQSTRING_TRUNCATE_Left,
              "\xC3\xA9..."},  // characters, not bytes
         }) {
        EXPECT_EQ(pqStringTruncate_simple(c.text, c.max, "...",
                                          static_cast<PQSTRING_TRUNCATE_Align>(c.align)),
                  c.expected)
            << c.text << " " << c.max << " " << c.align;
    }
    EXPECT_EQ(pqStringTruncate_atSeparator("ROADS.CENTRELINE-MAJOR", 20, ".", "~",
                                           PQSTRING_TRUNCATE_Left),
              "~.CENTRELINE-MAJOR");
    EXPECT_EQ(pqStringTruncate_atSeparator("CENTRELINE-MAJOR.RD", 18, ".", "~",
                                           PQSTRING_TRUNCATE_Left),
              "CENTRELINE-MAJOR.~");
    // Two separators, or a side that is too long: plain truncation.
    EXPECT_EQ(pqStringTruncate_atSeparator("A.B.CENTRELINE", 8, ".", "~", PQSTRING_TRUNCATE_Left),
              "A.B.CEN~");
    EXPECT_EQ(pqStringTruncate_atSeparator("AB.CENTRELINE", 8, ".", "~", PQSTRING_TRUNCATE_Right),
              "~TRELINE");
    EXPECT_EQ(pqStringTruncate_atRightSeparator("Utilities.Water.Valves", 16, ".", "~"),
              "Utilitie~.Valves");
    EXPECT_EQ(pqStringTruncate_atRightSeparator("Group.VeryLongFeatureName", 10, ".", "~"),
              "~atureName");
}
