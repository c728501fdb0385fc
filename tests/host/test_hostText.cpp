// The shared text and path helpers: which characters each trim takes away, ASCII-only case and
// the separator rules that paths in settings and configuration rely on.
#include <gtest/gtest.h>

#include <string>

#include "host/hostError.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "support/testSupport.h"

namespace {

TEST(HostText, TheTwoTrimsDifferOnlyInLineEnds) {
    struct Case {
        std::string in, trimmed, blanksTrimmed;
    };
    const Case cases[] = {
        {"", "", ""},
        {" \t ", "", ""},
        {"  name = value\t", "name = value", "name = value"},
        {"value\r", "value", "value\r"},
        {"\r\n value \n", "value", "\r\n value \n"},
        {"a \r b", "a \r b", "a \r b"},
        {"\xC2\xA0" "caf\xC3\xA9\xC2\xA0", "\xC2\xA0" "caf\xC3\xA9\xC2\xA0", "\xC2\xA0" "caf\xC3\xA9\xC2\xA0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hostText_trim(c.in), c.trimmed) << "[" << c.in << "]";
        EXPECT_EQ(hostText_trimBlanks(c.in), c.blanksTrimmed) << "[" << c.in << "]";
        EXPECT_EQ(hostText_trimView(c.in), c.trimmed) << "[" << c.in << "]";
    }
}

TEST(HostText, TrimCharsTakesAnyMixOfTheSet) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"\" \"", ""},
        {" \"plan.dgn\" ", "plan.dgn"},
        {"\" \"\"Default\"\t", "Default"},
        {"a \"b\" c", "a \"b\" c"},
    };
    for (const auto& c : cases) EXPECT_EQ(hostText_trimChars(c.in, " \t\""), c.out) << "[" << c.in << "]";
}

TEST(HostText, CaseIsFoldedForAsciiLettersOnly) {
    EXPECT_EQ(hostText_lowered("Level_7 ABC-xyz"), "level_7 abc-xyz");
    EXPECT_EQ(hostText_uppered("Level_7 abc-XYZ"), "LEVEL_7 ABC-XYZ");
    // Bytes of UTF-8 sequences pass through untouched, whatever the locale.
    EXPECT_EQ(hostText_uppered("\xC3\xA9t\xC3\xA9"), "\xC3\xA9T\xC3\xA9");
    EXPECT_EQ(hostText_lowered("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");
    EXPECT_TRUE(hostText_equalNoCase("MicroFile.INI", "microfile.ini"));
    EXPECT_FALSE(hostText_equalNoCase("\xC3\x89", "\xC3\xA9"));
    EXPECT_FALSE(hostText_equalNoCase("bin", "bin/"));
    EXPECT_TRUE(hostText_startsWithNoCase("-IJjob.txt", "-ij"));
    EXPECT_FALSE(hostText_startsWithNoCase("-i", "-ij"));
}

// The order names are listed in: A-Z read as a-z, so '_' and the other characters between 'Z'
// and 'a' sort before the letters, as strcasecmp orders them in the "C" locale; bytes of UTF-8
// sequences compare as they are, after every ASCII character.
TEST(HostText, CaseBlindOrderIsStrcasecmpsOrderInTheCLocale) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"Roads", "roads", 0},
        {"", "", 0},
        {"", "a", -1},
        {"Road", "roads", -1},
        // Surprising: '_' (0x5F) and '[' (0x5B) sort before the letters they follow in upper case.
        {"A_B", "AB", -1},
        {"a[", "aZ", -1},
        {"Survey", "\xC3\x89tudes", -1},
        {"\xC3\x89", "\xC3\xA9", -1},
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) EXPECT_EQ(sign(hostText_compareNoCase(c.a, c.b)), c.sign) << c.a << " / " << c.b;
    const kltest::CommaLocale comma;
    if (comma.name.empty()) GTEST_SKIP() << "no second locale on this machine";
    for (const Case& c : cases) EXPECT_EQ(sign(hostText_compareNoCase(c.a, c.b)), c.sign) << comma.name << ": " << c.a;
    EXPECT_TRUE(hostText_equalNoCase("FILE.DICT", "file.dict")) << comma.name;
}

// The edits "did you mean" counts: a swap of neighbours is one edit, case is none.
TEST(HostText, EditDistanceCountsEditsAndSwapsNotCase) {
    struct Case {
        const char* a;
        const char* b;
        size_t edits;
    } cases[] = {
        {"ReportAllError", "ReportAllErrors", 1},  // one left out
        {"reportallerrors", "ReportAllErrors", 0},
        {"RepotrAllErrors", "ReportAllErrors", 1},  // two neighbours swapped
        {"chekc", "check", 1},
        {"", "cfg", 3},
        {"batch", "table", 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hostText_editDistanceNoCase(c.a, c.b), c.edits) << c.a << " / " << c.b;
        EXPECT_EQ(hostText_editDistanceNoCase(c.b, c.a), c.edits) << c.b << " / " << c.a;
    }
}

TEST(HostPath, SeparatorsFollowOneRule) {
    struct Case {
        std::string in, with, stripped, strippedAnyKind, forward;
    };
    const Case cases[] = {
        {"", "", "", "", ""},
        {"/", "/", "/", "/", "/"},
        {"//", "//", "/", "/", "//"},
        {"/srv/kl", "/srv/kl/", "/srv/kl", "/srv/kl", "/srv/kl"},
        {"/srv/kl///", "/srv/kl///", "/srv/kl", "/srv/kl", "/srv/kl///"},
        {"C:\\Kl\\Settings\\", "C:\\Kl\\Settings\\/", "C:\\Kl\\Settings\\", "C:\\Kl\\Settings", "C:/Kl/Settings/"},
        {"\\", "\\/", "\\", "\\", "/"},
        {"/srv/\\", "/srv/\\/", "/srv/\\", "/srv", "/srv//"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hostPath_withTrailingSeparator(c.in), c.with) << c.in;
        EXPECT_EQ(hostPath_stripTrailingSeparators(c.in), c.stripped) << c.in;
        EXPECT_EQ(hostPath_stripTrailingSeparatorsAnyKind(c.in), c.strippedAnyKind) << c.in;
        EXPECT_EQ(hostPath_forwardSlashes(c.in), c.forward) << c.in;
    }
}

TEST(HostError, SetsTheTextOnlyWhenAsked) {
    std::string error = "old";
    EXPECT_EQ(hostError_fail(&error, "no such level"), HOST_ERROR);
    EXPECT_EQ(error, "no such level");
    EXPECT_FALSE(hostError_false(&error, "second"));
    EXPECT_EQ(error, "second");
    hostError_set(nullptr, "ignored");
    EXPECT_EQ(hostError_fail(nullptr, "ignored"), HOST_ERROR);
}

}  // namespace
