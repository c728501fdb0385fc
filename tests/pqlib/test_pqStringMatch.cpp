/*
 * Tests the pqlib string-matching routines: wildcard matching at levels 0 to 3, regular
 * expressions at levels 4 and 5, error statuses, replacement with wildcard text, substring search,
 * hint texts, case-blind comparisons, character-class predicates, numeric ranges and Levenshtein
 * distance. Most wildcard tests pass tables of cases through one helper that calls
 * pqStringMatch_withWildcards and checks both the status and the match flag. At the end, a plain
 * recursive matcher restates the wildcard rules without any memory. It is compared with the
 * library on tens of thousands of pseudo-random patterns drawn from a fixed seed, so every run
 * sees the same cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pqlib/pqStatus.h"
#include "pqlib/pqStringMatch.h"

namespace {

// One table row: the pattern and subject as UTF-8 C strings, the wildcard level as a plain int
// that the helper casts to PQSTRING_WILDCARD_Level, the case rule, and the answer the match must
// give.
struct Case {
    const char* pattern;
    const char* subject;
    int level;
    bool caseSensitive;
    bool expected;
};

// Runs every row through the string_view overload and never stops early, so one run reports all
// failing rows, each with its pattern, subject, level and case rule.
void runTable(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // The flag starts at the opposite of the expected answer, so a call that returns success
        // without writing the flag fails the second check instead of passing by luck.
        bool matched = !c.expected;
        const int status = pqStringMatch_withWildcards(matched, std::string_view(c.pattern),
                                                       std::string_view(c.subject),
                                                       static_cast<PQSTRING_WILDCARD_Level>(c.level),
                                                       c.caseSensitive);
        EXPECT_EQ(status, PQLIB_SUCCESS) << c.pattern << " / " << c.subject << " level " << c.level;
        EXPECT_EQ(matched, c.expected) << "pattern '" << c.pattern << "' subject '" << c.subject
                                       << "' level " << c.level << " cs " << c.caseSensitive;
    }
}

}  // namespace

// Level 0 treats every character as literal: '*', '?' and '[' must appear in the subject, the
// lengths must be equal, and only letter case is relaxed when caseSensitive is false. Two empty
// strings match.
TEST(PqStringMatch, LevelZeroIsWholeEqualityUnderTheCaseRule) {
    runTable({
        {"abc", "ABC", 0, false, true},
        {"abc", "ABC", 0, true, false},
        {"abc", "abcd", 0, false, false},
        {"abcd", "abc", 0, false, false},
        {"a*c", "abc", 0, false, false},
        {"a*c", "A*C", 0, false, true},
        {"a?c", "abc", 0, false, false},
        {"[a]", "[A]", 0, false, true},
        {"", "", 0, true, true},
        {"", "x", 0, true, false},
    });
}

// Level 1 gives '?' exactly one character and '*' any run of characters, including none. Brackets
// and bars are still literal text, so they must appear as they are in the subject.
TEST(PqStringMatch, LevelOneQuestionMarkAndStar) {
    runTable({
        {"CIVIL-EXIST-B*", "CIVIL-EXIST-BRIDGES", 1, false, true},
        {"CIVIL-EXIST-B*", "CIVIL-EXIST-B", 1, false, true},
        {"CIVIL-EXIST-B*", "CIVIL-EXIST-", 1, false, false},
        {"A?C", "AC", 1, false, false},
        {"A?C", "ABC", 1, false, true},
        {"A?C", "ABBC", 1, false, false},
        {"?", "", 1, false, false},
        {"*", "", 1, false, true},
        {"*", "anything at all", 1, false, true},
        {"***", "x", 1, false, true},           // a run of stars acts as one
        {"A**B", "AB", 1, false, true},
        {"A*B", "AxxB", 1, false, true},
        {"A*B", "AxxBx", 1, false, false},        // pattern used up, subject left over
        {"A*B*C", "AxBxBxC", 1, false, true},      // later positions are tried after the first
        {"*B*", "abc", 1, false, true},
        {"*B*", "abc", 1, true, false},
        {"*X", "", 1, false, false},
        {"A*?", "A", 1, false, false},
        {"A*?", "AB", 1, false, true},
        {"[A]B", "[A]B", 1, false, true},          // no classes at level 1
        {"[A]B", "AB", 1, false, false},
        {"A|", "A|", 1, false, true},              // no bars before level 3
        {"A|", "AB", 1, false, false},
    });
}

// Level 2 adds bracket classes. A leading '^' negates. Reversed ranges are swapped. A wildcard
// inside a class accepts any character, so its negation accepts none. "[]" accepts nothing and
// "[^]" accepts any one character. An unclosed '[' consumes one subject character and skips the
// pattern character after it.
TEST(PqStringMatch, LevelTwoClasses) {
    runTable({
        {"[^A-C]X", "BX", 2, false, false},
        {"[^A-C]X", "DX", 2, false, true},
        {"[^A-C][A-C]", "DB", 2, false, true},     // the second class is not negated
        {"[^A-C][A-C]", "DD", 2, false, false},
        {"[ABC]1", "B1", 2, false, true},
        {"[ABC]1", "D1", 2, false, false},
        {"[A-Z]", "m", 2, false, true},            // ranges follow the case rule
        {"[A-Z]", "m", 2, true, false},
        {"[a-z]", "M", 2, false, true},
        {"[Z-A]", "M", 2, true, true},             // range ends are put in order
        {"[-A]", "-", 2, false, true},             // a leading or trailing hyphen is a member
        {"[A-]", "-", 2, false, true},
        {"[A-]", "B", 2, false, false},
        {"[A-C-E]", "-", 2, true, true},           // A-C, then '-' and 'E' as members
        {"[A-C-E]", "D", 2, true, false},
        {"[A?]", "Z", 2, false, true},             // a wildcard inside a class takes anything
        {"[^A?]", "B", 2, false, false},           // ... and a negated one then takes nothing
        {"[^A*]", "A", 2, false, false},
        {"[A|]", "|", 2, false, true},
        {"[]", "x", 2, false, false},
        {"[^]", "x", 2, false, true},
        {"[A]", "", 2, false, false},              // a class needs a character
        {"[[A]]", "]", 2, false, true},            // nested brackets count towards the close
        {"[[A]]", "A", 2, false, true},
        {"[A-C]*", "Bxyz", 2, false, true},
        {"*[0-9]", "LEVEL7", 2, false, true},
        {"*[0-9]", "LEVEL", 2, false, false},
        {"[AB", "xB", 2, false, true},             // unclosed: takes one character untested,
        {"[AB", "xA", 2, false, false},            // skips the character after the '['
        {"[AB", "xxB", 2, false, false},
        {"[", "x", 2, false, true},
        {"[", "", 2, false, false},
        {"\\[A]", "\\[A]", 2, false, true},        // equal length, escaped bracket: compared whole
        {"[ABC,DEF]1", "DEF1", 2, false, false},   // string alternatives need level 3
        {"|", "", 2, false, false},
    });
}

// Level 3 adds '|' for zero or one character, and comma-separated alternatives inside brackets.
// Alternatives are tried left to right, and the first one that fits is kept even when a later one
// would let the rest match. An alternative with '*' or '|' tries its longest slice first.
TEST(PqStringMatch, LevelThreeBarsAndAlternatives) {
    runTable({
        {"AB|", "AB", 3, false, true},
        {"AB|", "ABC", 3, false, true},
        {"AB|", "ABCD", 3, false, false},
        {"A|B", "AB", 3, false, true},
        {"A|B", "AXB", 3, false, true},
        {"A|B", "AXXB", 3, false, false},
        {"|A", "A", 3, false, true},
        {"|A", "XA", 3, false, true},
        {"|A", "XXA", 3, false, false},
        {"A||B", "AB", 3, false, true},            // a run of bars: zero to that many characters
        {"A||B", "AXB", 3, false, true},
        {"A||B", "AXXB", 3, false, true},
        {"A||B", "AXXXB", 3, false, false},
        {"A||B", "AXXC", 3, false, false},
        {"A||", "A", 3, false, true},
        {"A||", "ABC", 3, false, true},
        {"A||", "ABCD", 3, false, false},
        {"*|", "", 3, false, true},
        {"[ABC,DEF]1", "DEF1", 3, false, true},
        {"[ABC,DEF]1", "ABC1", 3, false, true},
        {"[ABC,DEF]1", "AB1", 3, false, false},
        {"[ABC,DEF]1", "DEF", 3, false, false},
        {"[abc,def]1", "DEF1", 3, false, true},
        {"[abc,def]1", "DEF1", 3, true, false},
        {"[A,B*]", "BZZZ", 3, false, true},
        {"[A,B*]", "A", 3, false, true},
        {"[A,B*]", "C", 3, false, false},
        {"[A,B]C", "BC", 3, false, true},
        {"X[A?,B]", "XAZ", 3, false, true},        // '?' keeps an alternative fixed-width
        {"[[0-9]A,B]C", "7AC", 3, false, true},    // a nested class is one character wide
        {"[[0-9]A,B]C", "BC", 3, false, true},
        {"[A*,B]C", "AXC", 3, false, true},
        {"[A*,B]C", "AXD", 3, false, true},        // an alternative ending in '*' accepts the rest
        {"[X*Y,B]Z", "XaYbYZ", 3, false, true},    // longest slice first: "XaYbY", then Z
        {"[X*Y,B]YZ", "XaYYZ", 3, false, false},   // "XaYY" is kept although "XaY" would do
        {"[A|,B]C", "AC", 3, false, false},        // the first slice that matches is kept
        {"[A|,B]C", "AxC", 3, false, true},
        {"[,A]", ",", 3, false, true},             // a comma first or last is a member
        {"[A,]", ",", 3, false, true},
        {"[A,]", "B", 3, false, false},
        {"[^A,B]", "C", 3, false, true},           // negated: a one-character class
        {"[^A,B]", ",", 3, false, false},
        {"[A,,B]X", "X", 3, false, true},          // an empty alternative takes nothing
        {"LEV[ELS,EL]-*", "LEVELS-7", 3, false, true},
        {"LEV[ELS,EL]-*", "LEVEL-7", 3, false, true},
        {"LEV[EL,ELS]-*", "LEVELS-7", 3, false, false},   // the first alternative that fits is kept
    });
}

// Matching counts UTF-8 code points rather than bytes, and case-blind comparison reaches letters
// outside ASCII. A byte that does not start a valid sequence still counts as one character.
TEST(PqStringMatch, CharactersNotBytes) {
    runTable({
        {"?", "\xC3\xA9", 1, false, true},                          // é is one character
        {"??", "\xC3\xA9", 1, false, false},
        {"\xC3\x84*", "\xC3\xA4" "bc", 1, false, true},            // Ä* against äbc, case-blind
        {"\xC3\x84*", "\xC3\xA4" "bc", 1, true, false},
        {"[\xC3\x80-\xC3\x9D]", "\xC3\xA9", 2, false, true},       // [À-Ý] holds É
        {"[^\xC3\x80-\xC3\x9D]", "\xC3\xA9", 2, true, true},       // é itself is outside
        {"\xD0\x94\xD0\x9E\xD0\xA0*", "\xD0\xB4\xD0\xBE\xD1\x80-1", 1, false, true},  // ДОР* / дор-1
        {"?X", "\xF0\x9F\x98\x80X", 3, false, true},               // a character outside the BMP
        {"?", "\xFF", 1, false, true},                              // a broken byte is one character
    });
}

// Going by the hint texts, level 4 takes Perl-style and level 5 POSIX extended expressions. Both
// search anywhere in the subject, so a whole-string match needs '^' and '$'. The case rule applies
// at both levels.
TEST(PqStringMatch, RegularExpressionsSearchTheSubject) {
    runTable({
        {"^A.*B$", "AxxB", 4, false, true},
        {"^A.*B$", "AxxBx", 4, false, false},
        {"A", "XAX", 4, false, true},
        {"^A$", "XAX", 4, false, false},
        {"a", "A", 4, false, true},
        {"a", "A", 4, true, false},
        {"^.$", "\xC3\xA9", 4, true, true},                 // '.' takes a whole character
        {"\xC3\x89", "x\xC3\xA9", 4, false, true},          // É caselessly finds é
        {"^A.*B$", "AxxB", 5, false, true},
        {"A", "XAX", 5, false, true},
        {"^A$", "XAX", 5, false, false},
        {"gr(a|e)y", "grey", 5, true, true},
        {"[[:digit:]]+", "ab12", 5, true, true},
        {"[[:digit:]]+", "abc", 5, true, false},
        {"abc", "ABC", 5, false, true},
        {"abc", "ABC", 5, true, false},
        // Broken UTF-8 reaches the engines as U+FFFD instead of failing their own checks.
        {"^.$", "\xFF", 4, true, true},
        {"^.$", "\xFF", 5, true, true},
        {"\xFF", "a\xEF\xBF\xBD", 4, true, true},
    });
}

// Every failure comes back as a non-success status and leaves the caller's flag as it was. The
// flag starts true, and each call is checked to leave it true.
TEST(PqStringMatch, FailuresAreStatusesAndLeaveTheFlagAlone) {
    struct Bad {
        const char* pattern;
        int level;
    };
    // "(" and "a{2,1}" do not compile at level 4, nor do "(" and "[z-a]" at level 5. Levels 6 and
    // -1 lie outside the enumeration.
    for (const Bad& b : std::vector<Bad>{{"(", 4}, {"a{2,1}", 4}, {"(", 5}, {"[z-a]", 5},
                                         {"x", 6}, {"x", -1}}) {
        bool matched = true;
        const int status = pqStringMatch_withWildcards(
            matched, std::string_view(b.pattern), std::string_view("abc"),
            static_cast<PQSTRING_WILDCARD_Level>(b.level), true);
        EXPECT_NE(status, PQLIB_SUCCESS) << b.pattern << " level " << b.level;
        EXPECT_TRUE(matched) << b.pattern;
    }
    bool matched = true;
    // These nullptr arguments go to the C-string overload, and a null pattern or a null subject
    // each gives exactly PQLIB_ERROR.
    EXPECT_EQ(pqStringMatch_withWildcards(matched, nullptr, "abc", PQSTRING_WILDCARD_Simple, true),
              PQLIB_ERROR);
    EXPECT_EQ(pqStringMatch_withWildcards(matched, "abc", nullptr, PQSTRING_WILDCARD_Simple, true),
              PQLIB_ERROR);
    EXPECT_TRUE(matched);
    // The C-string form answers like the other one.
    EXPECT_EQ(pqStringMatch_withWildcards(matched, "A*", "abc", PQSTRING_WILDCARD_Simple, false),
              PQLIB_SUCCESS);
    EXPECT_TRUE(matched);
}

// Patterns full of stars, bars or classes against a 3000-character subject would take exponential
// time under plain backtracking. The matcher must still return success here, with the right
// answer.
TEST(PqStringMatch, PathologicalPatternsFinish) {
    // The subject holds no 'B', no 'C' and no digit, so any pattern that needs one of them must
    // fail.
    const std::string as(3000, 'A');
    struct Case {
        std::string pattern;
        int level;
        bool expected;
    };
    // The first row fails for lack of a 'B', and the second matches because every 'A' can be
    // found. The sixth row matches at once: the "A*" alternative ends in '*', so it accepts the
    // rest of the subject and the final 'C' is never tested.
    const std::vector<Case> cases = {
        {"*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*B", 1, false},
        {"*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A", 1, true},
        {"*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*B", 3, false},
        {"A|||||||||||||||||||||||||||||||||||||||||||||||||||||||||||||||B", 3, false},
        {"*[A-Z]*[A-Z]*[A-Z]*[A-Z]*[A-Z]*[A-Z]*[A-Z]*[A-Z]*[0-9]", 2, false},
        {"*[A*,B*]*[A*,B*]C", 3, true},   // the first '*' alternative accepts the rest
    };
    for (const Case& c : cases) {
        // Inverted start value, as in runTable. ASSERT stops this test at the first pattern whose
        // status is wrong.
        bool matched = !c.expected;
        ASSERT_EQ(pqStringMatch_withWildcards(matched, c.pattern, as,
                                              static_cast<PQSTRING_WILDCARD_Level>(c.level), true),
                  PQLIB_SUCCESS)
            << c.pattern;
        EXPECT_EQ(matched, c.expected) << c.pattern;
    }
    // Nesting deeper than the walker allows is refused with a status, not a stack overflow.
    std::string deep;
    // 20000 pairs make a 40000-character pattern against 20000 'x'. The call must come back with
    // PQLIB_ERROR rather than an answer, and the flag must stay true.
    for (int i = 0; i < 20000; ++i) deep += "?*";
    bool matched = true;
    EXPECT_EQ(pqStringMatch_withWildcards(matched, deep, std::string(20000, 'x'),
                                          PQSTRING_WILDCARD_Simple, true),
              PQLIB_ERROR);
    EXPECT_TRUE(matched);
}

// charIsWildcard answers per level: '*' is not special at None, '?' and '*' are special from
// Simple, '|' only from Alternatives, and '[' is not counted at Posix.
TEST(PqStringMatch, SpecialCharacterQuestions) {
    EXPECT_FALSE(pqStringMatch_charIsWildcard(U'*', PQSTRING_WILDCARD_None));
    EXPECT_TRUE(pqStringMatch_charIsWildcard(U'?', PQSTRING_WILDCARD_Simple));
    EXPECT_TRUE(pqStringMatch_charIsWildcard(U'*', PQSTRING_WILDCARD_Simple));
    EXPECT_FALSE(pqStringMatch_charIsWildcard(U'|', PQSTRING_WILDCARD_Classes));
    EXPECT_TRUE(pqStringMatch_charIsWildcard(U'|', PQSTRING_WILDCARD_Alternatives));
    EXPECT_FALSE(pqStringMatch_charIsWildcard(U'[', PQSTRING_WILDCARD_Posix));

    struct Case {
        const char* pattern;
        int level;
        bool expected;
    };
    // isRegEx is true when the pattern holds a character special at that level. That means '?' or
    // '*' from level 1, an unescaped '[' from 2 and '|' from 3. At levels 4 and 5, '.', '-', '+'
    // and '{' count, but a lone ')' does not. Plain letters never count.
    for (const Case& c : std::vector<Case>{
             {"A*", 0, false}, {"A*", 1, true}, {"[A]", 1, false}, {"[A]", 2, true},
             {"\\[A]", 2, false}, {"A|B", 2, false}, {"A|B", 3, true}, {"A.B", 3, false},
             {"A.B", 4, true}, {"A-B", 4, true}, {"A{2}", 5, true}, {"A+", 4, true},
             {"A)", 4, false}, {"PLAIN", 5, false}}) {
        EXPECT_EQ(pqStringMatch_isRegEx(std::string_view(c.pattern),
                                        static_cast<PQSTRING_WILDCARD_Level>(c.level)),
                  c.expected)
            << c.pattern << " level " << c.level;
    }
    // The cast picks the C-string overload, and a null pattern answers false.
    EXPECT_FALSE(pqStringMatch_isRegEx(static_cast<const char*>(nullptr), PQSTRING_WILDCARD_Posix));

    // findFirstWildCard returns the byte index of the first special character. At Simple, '|' is
    // ordinary, so '*' at index 4 comes first. At Alternatives, '|' at index 2 wins. At None
    // nothing is special and npos comes back.
    EXPECT_EQ(pqStringMatch_findFirstWildCard("AB|C*D?", PQSTRING_WILDCARD_Simple), 4u);
    EXPECT_EQ(pqStringMatch_findFirstWildCard("AB|C*D?", PQSTRING_WILDCARD_Alternatives), 2u);
    EXPECT_EQ(pqStringMatch_findFirstWildCard("AB|C*D?", PQSTRING_WILDCARD_None),
              std::string_view::npos);
}

// Array matching tries the patterns in order. It stops at the first match and reports its index,
// reports -1 when none matches, and on an error stops at the failing pattern and reports its
// index.
TEST(PqStringMatch, ArrayStopsAtFirstMatchOrError) {
    bool matched = false;
    // -2 is a value the function is not expected to report, so each check shows that the index was
    // written.
    int index = -2;
    // Case-blind, "DOOR-?" at index 1 matches "door-5" before "DOOR*" at index 2 is reached. At
    // Simple, "(" is ordinary text.
    const std::vector<std::string> patterns = {"WALL*", "DOOR-?", "DOOR*", "("};
    EXPECT_EQ(pqStringArray_matchWithWildcards(matched, index, "door-5", patterns,
                                               PQSTRING_WILDCARD_Simple, false),
              PQLIB_SUCCESS);
    EXPECT_TRUE(matched);
    EXPECT_EQ(index, 1);
    // "ROOF" fits none of the four patterns at Simple, since "(" is literal there, so the flag is
    // false and the index is -1.
    EXPECT_EQ(pqStringArray_matchWithWildcards(matched, index, "ROOF", patterns,
                                               PQSTRING_WILDCARD_Simple, false),
              PQLIB_SUCCESS);
    EXPECT_FALSE(matched);
    EXPECT_EQ(index, -1);
    // At level 4 "(" does not compile: the walk stops there with its status.
    EXPECT_NE(pqStringArray_matchWithWildcards(matched, index, "ROOF", patterns,
                                               PQSTRING_WILDCARD_Perl, false),
              PQLIB_SUCCESS);
    // Index 3 is "(", the first pattern the Perl level cannot compile.
    EXPECT_EQ(index, 3);
}

// The numeric range parser takes "low-high" with optional blanks around the parts, where both are
// unsigned decimal integers and low is not above high. A single number is accepted only with
// allowSingle, and then isRange is false. Outputs are written only on success.
TEST(PqStringMatch, NumericRanges) {
    struct Case {
        const char* token;
        bool allowSingle;
        bool valid;
        long long low, high;
        bool isRange;
    };
    for (const Case& c : std::vector<Case>{
             {"5-12", false, true, 5, 12, true},
             {" 5 - 12 ", false, true, 5, 12, true},
             {"0-0", false, true, 0, 0, true},
             {"12-5", true, false, 0, 0, false},
             {"7", false, false, 0, 0, false},
             {"7", true, true, 7, 7, false},
             {"007", true, true, 7, 7, false},
             {"5-", true, false, 0, 0, false},
             {"-5", true, false, 0, 0, false},
             {"5--7", true, false, 0, 0, false},
             {"5-12-14", true, false, 0, 0, false},
             {"a-b", true, false, 0, 0, false},
             {"5.5-6", true, false, 0, 0, false},
             {"", true, false, 0, 0, false},
             {"9223372036854775807", true, true, 9223372036854775807LL, 9223372036854775807LL, false},
             {"9223372036854775808", true, false, 0, 0, false},   // does not fit in 64 bits
         }) {
        // Sentinels show whether a rejected token left the outputs untouched.
        long long low = -99, high = -99;
        bool isRange = true;
        // "12-5" fails because low exceeds high, and "5-", "-5", "5--7" and "5-12-14" fail on
        // their shape. Leading zeros are allowed, so "007" reads as 7. The largest signed 64-bit
        // value is accepted, and one more is refused.
        EXPECT_EQ(pqStringMatch_isValidNumericRange(c.token, c.allowSingle, low, high, isRange), c.valid)
            << "'" << c.token << "'";
        if (c.valid) {
            EXPECT_EQ(low, c.low) << c.token;
            EXPECT_EQ(high, c.high) << c.token;
            EXPECT_EQ(isRange, c.isRange) << c.token;
        } else {
            EXPECT_EQ(low, -99) << c.token;  // left alone
        }
    }
    // Sixty-four digits cannot fit in 64 bits, so the token is refused.
    const std::string longDigits(64, '1');
    long long low = 0, high = 0;
    bool isRange = false;
    EXPECT_FALSE(pqStringMatch_isValidNumericRange(longDigits, true, low, high, isRange));
}

// On a match, the wildcards in the replacement are filled in order with the subject text covered
// by the pattern's wildcards, whatever their kind, and surplus replacement wildcards take nothing.
// On no match, and at levels 4 and 5, the subject comes back unchanged.
TEST(PqStringMatch, ReplacementCarriesWildcardText) {
    struct Case {
        const char* subject;
        const char* pattern;
        const char* replacement;
        int level;
        bool caseSensitive;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{
             {"ATEXT", "A*", "B*", 1, true, "BTEXT"},
             {"ATEXT", "A*", "B*", 2, true, "B"},
             {"ATEXT", "A*", "B*", 3, true, "B"},
             {"ATEXT", "A*", "B*", 0, true, "ATEXT"},     // level 0: A* is not ATEXT
             {"ABC", "ABC", "XYZ", 0, true, "XYZ"},
             {"abc", "ABC", "XYZ", 0, false, "XYZ"},
             {"CTEXT", "A*", "B*", 1, true, "CTEXT"},     // no match: subject unchanged
             {"ATEXT", "A*", "B*", 4, true, "ATEXT"},     // no replacement for expressions
             {"ATEXT", "A*", "B*", 5, true, "ATEXT"},
             {"atext", "A*", "B*", 1, false, "Btext"},
             {"L-ROAD-12", "L-*-??", "N-*-?", 1, true, "N-ROAD-1"},
             {"L-ROAD-12", "L-*-??", "?-*", 1, true, "ROAD-1"},   // wildcards taken in order
             {"AB", "A?", "X??", 1, true, "XB"},          // more wildcards than the pattern has
             {"AxBxB", "A*B", "Z*", 1, true, "ZxBx"},
             {"\xC3\x84\xC3\x96X", "??X", "?-?", 1, true, "\xC3\x84-\xC3\x96"},
             {"AB|C", "AB|C", "Q*", 1, true, "Q"},        // pattern without wildcards at level 1
         }) {
        // The output starts as "junk", so each row proves the whole output was overwritten, not
        // appended to.
        std::string out = "junk";
        EXPECT_EQ(pqStringMatch_replaceWithWildcards(c.subject, out, c.pattern, c.replacement,
                                                     static_cast<PQSTRING_WILDCARD_Level>(c.level),
                                                     c.caseSensitive),
                  PQLIB_SUCCESS)
            << c.subject;
        EXPECT_EQ(out, c.expected) << c.subject << " " << c.pattern << " " << c.replacement
                                   << " level " << c.level;
    }
    // Even when the expression fails to compile, the output receives the subject.
    std::string out;
    EXPECT_NE(pqStringMatch_replaceWithWildcards("ATEXT", out, "(", "B", PQSTRING_WILDCARD_Perl, true),
              PQLIB_SUCCESS);
    EXPECT_EQ(out, "ATEXT");
}

// expandFirstWildcard matches the literal text before the pattern's first wildcard. It returns the
// subject text that wildcard covers, plus the pattern and subject from the next literal on. For
// "A*C?" against "AxxCz", 'A' matches, '*' covers "xx", and "C?" and "Cz" remain.
TEST(PqStringMatch, ReplacementSteps) {
    std::string covered, patternRest, subjectRest;
    ASSERT_EQ(pqStringMatch_expandFirstWildcard("A*C?", "AxxCz", true, covered, patternRest,
                                                subjectRest),
              PQLIB_SUCCESS);
    EXPECT_EQ(covered, "xx");
    EXPECT_EQ(patternRest, "C?");
    EXPECT_EQ(subjectRest, "Cz");
    // The outputs of the first step go back in as inputs, and the second step's '?' covers "z".
    ASSERT_EQ(pqStringMatch_expandFirstWildcard(patternRest, subjectRest, true, covered,
                                                patternRest, subjectRest),
              PQLIB_SUCCESS);
    EXPECT_EQ(covered, "z");
    // A pattern with no wildcard, or a literal prefix that does not match the subject, gives
    // PQLIB_ERROR.
    EXPECT_EQ(pqStringMatch_expandFirstWildcard("ABC", "ABC", true, covered, patternRest, subjectRest),
              PQLIB_ERROR);
    EXPECT_EQ(pqStringMatch_expandFirstWildcard("A*", "BC", true, covered, patternRest, subjectRest),
              PQLIB_ERROR);

    // findSubStringWithWildcards reports the first match as a byte offset and byte length. "xx"
    // plus the two-byte é plus "A" puts 'B' at byte 5, and "B?" covers "BC".
    size_t start = 99, length = 99;
    ASSERT_TRUE(pqStringMatch_findSubStringWithWildcards("xx\xC3\xA9" "ABCyy", "B?", true, start, length));
    EXPECT_EQ(start, 5u);  // byte offsets, past the two-byte é
    EXPECT_EQ(length, 2u);
    // Case-blind, "A*C" finds "abc" at byte 2 with length 3. "z*" needs a 'z', so nothing is found
    // in "abc".
    ASSERT_TRUE(pqStringMatch_findSubStringWithWildcards("xxabcyy", "A*C", false, start, length));
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(length, 3u);
    EXPECT_FALSE(pqStringMatch_findSubStringWithWildcards("abc", "z*", true, start, length));
}

// buildWildcardHints appends to the text it is given, separates lines with '\n' and leaves no
// newline at the end. Level 0 is a single line, and levels 4 and 5 share one syntax block after
// different headers.
TEST(PqStringMatch, WildcardHintTexts) {
    std::string hints;
    ASSERT_EQ(pqStringMatch_buildWildcardHints(hints, 0), PQLIB_SUCCESS);
    EXPECT_EQ(hints, "No wildcards allowed");

    hints = "Options:\n";
    ASSERT_EQ(pqStringMatch_buildWildcardHints(hints, 1), PQLIB_SUCCESS);
    EXPECT_EQ(hints,
              "Options:\n"
              "? - Represents any single letter or number\n"
              "* - Represents zero or more characters");

    hints.clear();
    ASSERT_EQ(pqStringMatch_buildWildcardHints(hints, 3), PQLIB_SUCCESS);
    EXPECT_EQ(hints,
              "? - Represents any single letter or number\n"
              "* - Represents zero or more characters\n"
              "| - Represents either zero or one character\n"
              "[ABC] - Represents a subset of allowed characters (A, B or C)\n"
              "[A-Z] - Represents a range of allowed characters (from A to Z)\n"
              "[^A-Z] - Represents a range of disallowed characters (from A to Z)\n"
              "[ABC,DEF] - Represents either the string ABC or DEF");

    std::string two;
    ASSERT_EQ(pqStringMatch_buildWildcardHints(two, 2), PQLIB_SUCCESS);
    // The level 3 text is the level 2 text plus the one line about string alternatives.
    EXPECT_EQ(two + "\n[ABC,DEF] - Represents either the string ABC or DEF", hints);

    // The syntax block that levels 4 and 5 both end with.
    const std::string syntax =
        "? - Matches the preceding character 0 or 1 times only, e.g. 'colou?r' will match 'colour' or 'color'.\n"
        "* - Matches the preceding character 0 or more times, e.g. fre*d will match 'frd', 'fred', 'freed', etc.\n"
        "+ - Matches the previous character 1 or more times, e.g. fre+d will match 'fred', 'freed', 'freeed', etc.\n"
        "{n} - Matches the preceding character, or character range, n times exactly.\n"
        "{n,m} - Matches the preceding character at least n times but not more than m times.\n"
        "{n,} - Matches the preceding character at least n times.\n"
        "[A-Z] - Represents a range of allowed characters (from A to Z)\n"
        "[ABC] - Represents a subset of allowed characters (A, B or C)\n"
        "^ - Outside square brackets matches only at the beginning of the target string.\n"
        "$ - Match only at the end of the target string.\n"
        ". - Matches any character(s) in this position.\n"
        "() - Used to form a discrete group, e.g. '(ABC|DEF)' will match either 'ABC' or 'DEF'\n"
        "| - Match left OR right values, e.g. 'gr(a|e)y' will match 'gray' or 'grey'.\n"
        "[:digit:] - Only the digits 0 to 9\n"
        "[:alnum:] - Any alphanumeric character 0-9 OR A-Z or a-z.\n"
        "[:alpha:] - Any alpha character A-Z or a-z.\n"
        "[:space:] - Any whitespace characters (space, tab, NL, FF, VT, CR).";
    hints.clear();
    ASSERT_EQ(pqStringMatch_buildWildcardHints(hints, 4), PQLIB_SUCCESS);
    EXPECT_EQ(hints,
              "Enter any Perl regular expression.\n"
              "For examples and further details, see:\n"
              "https://www.pcre.org/original/doc/html/pcrepattern.html\n"
              "\n"
              "NB: To match the RE with the entire string, start the expression with ^ and end it with $.\n"
              "\n" + syntax);
    hints.clear();
    ASSERT_EQ(pqStringMatch_buildWildcardHints(hints, 5), PQLIB_SUCCESS);
    EXPECT_EQ(hints,
              "Enter any POSIX (extended) regular expression.\n"
              "For examples and further details, see:\n"
              "https://pubs.opengroup.org/onlinepubs/9699919799/basedefs/V1_chap09.html\n"
              "\n"
              "NB: To match the RE with the entire string, start the expression with ^ and end it with $.\n"
              "\n" + syntax);

    // Out-of-range levels give PQLIB_ERROR and leave the text as it was.
    hints = "kept";
    EXPECT_EQ(pqStringMatch_buildWildcardHints(hints, 6), PQLIB_ERROR);
    EXPECT_EQ(pqStringMatch_buildWildcardHints(hints, -1), PQLIB_ERROR);
    EXPECT_EQ(hints, "kept");
}

// The case-blind comparisons work on code points and fold letters beyond ASCII, with strcmp-style
// signs. cmpNoCaseN limits the comparison to n characters. cmpPrefixNoCase and cmpSuffixNoCase
// test whether the second text starts or ends the first. cmpNoWhiteSpace drops blanks but keeps
// case. findTStringI returns a byte offset.
TEST(PqStringMatch, ComparisonsIgnoringCaseOrBlanks) {
    EXPECT_EQ(pqStringMatch_cmpNoCase("Level", "LEVEL"), 0);
    EXPECT_LT(pqStringMatch_cmpNoCase("abc", "ABD"), 0);
    EXPECT_GT(pqStringMatch_cmpNoCase("abcd", "ABC"), 0);
    EXPECT_EQ(pqStringMatch_cmpNoCase("stra\xC3\x9F" "e", "STRA\xC3\x9F" "E"), 0);
    EXPECT_EQ(pqStringMatch_cmpNoCase("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"), 0);  // été / ÉTÉ
    EXPECT_EQ(pqStringMatch_cmpNoCaseN("ROADS-1", "roads-2", 6), 0);
    EXPECT_NE(pqStringMatch_cmpNoCaseN("ROADS-1", "roads-2", 7), 0);
    // With n past both lengths, the texts agree as far as the shorter one goes, so the shorter one
    // sorts first.
    EXPECT_LT(pqStringMatch_cmpNoCaseN("ab", "ABC", 5), 0);  // the shorter text comes first
    EXPECT_GT(pqStringMatch_cmpNoCaseN("abc", "AB", 5), 0);
    EXPECT_EQ(pqStringMatch_cmpNoCaseN("abc", "ABX", 2), 0);
    EXPECT_EQ(pqStringMatch_cmpNoCaseN("", "", 3), 0);
    EXPECT_EQ(pqStringMatch_cmpNoCaseN("\xC3\xA9tat", "\xC3\x89TAT", 2), 0);  // characters, not bytes
    // The lone 0xFF byte reads as U+FFFD, which is below the U+FFFE encoded by EF BF BE, so the
    // first text sorts first.
    EXPECT_LT(pqStringMatch_cmpNoCase("A\xFF", "A\xEF\xBF\xBE"), 0);  // ill-formed byte: U+FFFD
    EXPECT_EQ(pqStringMatch_cmpPrefixNoCase("CIVIL-EXIST", "civil"), 0);
    EXPECT_NE(pqStringMatch_cmpPrefixNoCase("CIV", "civil"), 0);
    EXPECT_EQ(pqStringMatch_cmpSuffixNoCase("drawing.DGN", ".dgn"), 0);
    EXPECT_NE(pqStringMatch_cmpSuffixNoCase("drawing.dwg", ".dgn"), 0);
    EXPECT_NE(pqStringMatch_cmpSuffixNoCase("gn", ".dgn"), 0);
    EXPECT_EQ(pqStringMatch_cmpNoWhiteSpace(" A B\tC\n", "ABC"), 0);
    EXPECT_NE(pqStringMatch_cmpNoWhiteSpace("A B C", "abc"), 0);

    EXPECT_EQ(pqStringMatch_findTStringI("Main Road Centre", "ROAD"), 5u);
    // Each é takes two bytes, so "été " fills bytes 0 to 5 and "road" starts at byte 6.
    EXPECT_EQ(pqStringMatch_findTStringI("\xC3\xA9t\xC3\xA9 road", "ROAD"), 6u);
    EXPECT_EQ(pqStringMatch_findTStringI("Main", "x"), std::string_view::npos);
    // An empty needle is found at offset 0.
    EXPECT_EQ(pqStringMatch_findTStringI("Main", ""), 0u);
}

// Numeric text may carry a sign and one decimal point, but needs a digit. A whole number is digits
// only. Alpha means letters only, including letters outside ASCII, and alphanumeric means letters
// or digits. An empty string or one with a blank fails every check.
TEST(PqStringMatch, CharacterClassQuestions) {
    struct Case {
        const char* text;
        bool numeric, whole, alpha, alnum;
    };
    for (const Case& c : std::vector<Case>{
             {"123", true, true, false, true},
             {"-1.5", true, false, false, false},
             {"+.5", true, false, false, false},
             {"1.2.3", false, false, false, false},
             {".", false, false, false, false},
             {"", false, false, false, false},
             {"Level", false, false, true, true},
             {"Level7", false, false, false, true},
             {"\xC3\x89t\xC3\xA9", false, false, true, true},   // Été
             {"A B", false, false, false, false},
         }) {
        EXPECT_EQ(pqStringMatch_isNumeric(c.text), c.numeric) << c.text;
        EXPECT_EQ(pqStringMatch_isWholeNumber(c.text), c.whole) << c.text;
        EXPECT_EQ(pqStringMatch_isAlpha(c.text), c.alpha) << c.text;
        EXPECT_EQ(pqStringMatch_isAlphaNumeric(c.text), c.alnum) << c.text;
    }
}

// The distance counts characters, so "café" against "cafe" is one substitution although é is two
// bytes. Each pair is checked in both orders.
TEST(PqStringMatch, LevenshteinDistance) {
    struct Case {
        const char* a;
        const char* b;
        int distance;
    };
    for (const Case& c : std::vector<Case>{
             {"", "", 0}, {"", "abc", 3}, {"abcd", "", 4}, {"kitten", "sitting", 3},
             {"flaw", "lawn", 2}, {"LEVEL", "LEVEL", 0}, {"caf\xC3\xA9", "cafe", 1},
             {"ROAD-EDGE", "ROAD_EDGES", 2}}) {
        EXPECT_EQ(pqStringMatch_calcLevenshteinDistance(c.a, c.b), c.distance) << c.a << "/" << c.b;
        EXPECT_EQ(pqStringMatch_calcLevenshteinDistance(c.b, c.a), c.distance) << c.b << "/" << c.a;
    }
}

// ---- the remembered walk against a plain recursive one ---------------------------------------
// The matcher remembers positions it has worked out and prunes runs of bars; neither may change
// an answer.  This plain walk follows the same rules with no memory at all and is compared with
// the matcher on many small random patterns.
namespace {

// Declared ahead because plainFrom calls plainWalk to test each bracket alternative against a
// slice of the subject.
bool plainWalk(std::string_view p, std::string_view s, int level, bool cs);

// Only ASCII letters are folded, which is enough because the random subjects use only a, b, A and
// B.
char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool same(char a, char b, bool cs) { return cs ? a == b : up(a) == up(b); }

// Returns the index of the ']' that closes a '[' just before from, counting nested '['. In "[[A]]"
// from 1, depth goes 2, 1, 0 and index 4 comes back. Without a close it returns npos.
size_t closeOf(std::string_view p, size_t from) {
    int depth = 1;
    for (size_t j = from; j < p.size(); ++j) {
        if (p[j] == '[') ++depth;
        else if (p[j] == ']' && --depth == 0) return j;
    }
    return std::string_view::npos;
}

// Mirrors the level rules: '?' and '*' from level 1, an unescaped '[' from level 2 and '|' from
// level 3.
bool plainSpecial(std::string_view p, int level) {
    for (size_t i = 0; i < p.size(); ++i) {
        if (level >= 1 && (p[i] == '?' || p[i] == '*')) return true;
        if (level >= 3 && p[i] == '|') return true;
        if (level >= 2 && p[i] == '[' && (i == 0 || p[i - 1] != '\\')) return true;
    }
    return false;
}

// Walks the pattern from pi and the subject from si, and returns true only when both are used up
// together.
bool plainFrom(std::string_view p, size_t pi, std::string_view s, size_t si, int level, bool cs) {
    while (pi < p.size()) {
        const char c = p[pi];
        if (c == '*') {
            while (pi < p.size() && p[pi] == '*') ++pi;
            if (pi == p.size()) return true;
            for (size_t k = si; k <= s.size(); ++k)
                if (plainFrom(p, pi, s, k, level, cs)) return true;
            return false;
        }
        if (c == '?') {
            if (si >= s.size()) return false;
            ++pi, ++si;
            continue;
        }
        // A bar first tries to consume nothing. If that fails, it takes one character when one is
        // left. At the end of the pattern it takes one character if there is one and stops, so the
        // final check needs the subject used up. A run of n bars thus covers zero to n characters.
        if (c == '|' && level >= 3) {
            if (pi + 1 == p.size()) {
                if (si < s.size()) ++si;
                ++pi;
                break;
            }
            if (plainFrom(p, pi + 1, s, si, level, cs)) return true;
            if (si < s.size()) ++si;
            ++pi;
            continue;
        }
        // An unclosed '[' consumes one subject character and skips itself and the next pattern
        // character, with the skip clamped to the pattern end.
        if (c == '[' && level >= 2) {
            const bool neg = pi + 1 < p.size() && p[pi + 1] == '^';
            const size_t close = closeOf(p, pi + 1);
            if (close == std::string_view::npos) {
                if (si >= s.size()) return false;
                ++si;
                pi = std::min(pi + 2, p.size());
                continue;
            }
            // The class body starts after the '[' and after a '^' if there is one.
            const size_t ts = pi + 1 + (neg ? 1 : 0);
            const std::string_view text = p.substr(ts, close - ts);
            pi = close + 1;
            bool comma = false;
            // A comma counts only between the first and last body characters, so "[,A]" and "[A,]"
            // stay one-character classes with ',' as a member.
            for (size_t k = 1; k + 1 < text.size(); ++k) comma = comma || text[k] == ',';
            // Alternatives exist only at level 3 and never in a negated class.
            if (level >= 3 && !neg && comma) {
                std::vector<std::string_view> alts;
                int depth = 0;
                size_t from = 0;
                // Splits on commas outside nested brackets, so a nested class such as "[0-9]"
                // stays inside one alternative.
                for (size_t k = 0; k < text.size(); ++k) {
                    if (text[k] == '[') ++depth;
                    else if (text[k] == ']' && depth > 0) --depth;
                    else if (text[k] == ',' && depth == 0) {
                        alts.push_back(text.substr(from, k - from));
                        from = k + 1;
                    }
                }
                alts.push_back(text.substr(from));
                bool taken = false;
                for (std::string_view alt : alts) {
                    // Without '*' or '|', an alternative has a fixed width. Each '?', literal or
                    // closed nested class counts one character, and an unclosed '[' also counts
                    // one but skips two. Only a slice of exactly that width is tried.
                    if (alt.find_first_of("*|") == std::string_view::npos) {
                        size_t w = 0;
                        for (size_t k = 0; k < alt.size(); ++w) {
                            if (alt[k] == '[') {
                                const size_t cl = closeOf(alt, k + 1);
                                k = cl == std::string_view::npos ? k + 2 : cl + 1;
                            } else {
                                ++k;
                            }
                        }
                        // The width check keeps substr inside the subject. If it fails, the next
                        // alternative is tried.
                        if (w <= s.size() - si && plainWalk(alt, s.substr(si, w), level, cs)) {
                            si += w;
                            taken = true;
                            break;
                        }
                        continue;
                    }
                    // A variable-width alternative tries slices from the whole rest down to empty,
                    // and keeps the first that matches without backtracking. An alternative ending
                    // in '*' accepts the rest of the subject and the walk answers true at once.
                    for (size_t len = s.size() - si + 1; len-- > 0;) {
                        if (plainWalk(alt, s.substr(si, len), level, cs)) {
                            if (alt.back() == '*') return true;
                            si += len;
                            taken = true;
                            break;
                        }
                    }
                    if (taken) break;
                }
                // No alternative fits, so the bracket fails.
                if (!taken) return false;
                continue;
            }
            // A one-character class needs a subject character to test.
            if (si >= s.size()) return false;
            bool hit = false, any = false;
            // The body is read as wildcards, three-character ranges and single literals. For
            // "A-C-E", this gives the range A to C, then '-' and 'E' as literals. For "A-" the
            // hyphen is a literal, because a range needs two characters after its first.
            for (size_t k = 0; k < text.size();) {
                if (text[k] == '?' || text[k] == '*' || text[k] == '|') {
                    any = true;
                    ++k;
                } else if (k + 2 < text.size() && text[k + 1] == '-') {
                    // Under the case-blind rule both ends and the subject character are uppercased
                    // before the test, and reversed ends are swapped.
                    char lo = cs ? text[k] : up(text[k]), hi = cs ? text[k + 2] : up(text[k + 2]);
                    if (lo > hi) std::swap(lo, hi);
                    const char sc = cs ? s[si] : up(s[si]);
                    hit = hit || (lo <= sc && sc <= hi);
                    k += 3;
                } else {
                    hit = hit || same(text[k], s[si], cs);
                    ++k;
                }
            }
            // A plain class needs a hit or a wildcard, and a negated one needs neither. So "[]"
            // fails and "[^]" takes any one character.
            if (neg ? (hit || any) : !(hit || any)) return false;
            ++si;
            continue;
        }
        // A literal must equal the next subject character under the case rule.
        if (si >= s.size() || !same(c, s[si], cs)) return false;
        ++pi, ++si;
    }
    return si == s.size();
}

// As in the library, equal-length text with no special characters is compared character by
// character. At level 0 nothing is special, so any other length fails.
bool plainWalk(std::string_view p, std::string_view s, int level, bool cs) {
    if (p.size() == s.size() && !plainSpecial(p, level)) {
        for (size_t i = 0; i < p.size(); ++i)
            if (!same(p[i], s[i], cs)) return false;
        return true;
    }
    if (level == 0) return false;
    return plainFrom(p, 0, s, 0, level, cs);
}

}  // namespace

// The pattern alphabet holds every special character and the subjects mix cases. Levels 0 to 3 are
// drawn, so every wildcard rule is compared between the two matchers.
TEST(PqStringMatch, RememberedWalkAgreesWithPlainWalk) {
    const std::string patternChars = "ab*?|[]^-,";
    const std::string subjectChars = "abAB";
    unsigned seed = 12345;
    // A linear congruential generator from a fixed seed yields the same 40000 cases on every run.
    // It uses the upper bits of the state, reduced modulo n.
    const auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int positives = 0;
    for (int round = 0; round < 40000; ++round) {
        std::string p, s;
        // Patterns are 0 to 8 characters long and subjects 0 to 7, short enough for the plain
        // walk's exhaustive search.
        for (unsigned n = next(9); n > 0; --n) p.push_back(patternChars[next(patternChars.size())]);
        for (unsigned n = next(8); n > 0; --n) s.push_back(subjectChars[next(subjectChars.size())]);
        const int level = static_cast<int>(next(4));
        const bool cs = next(2) == 1;
        bool matched = false;
        ASSERT_EQ(pqStringMatch_withWildcards(matched, p, s, static_cast<PQSTRING_WILDCARD_Level>(level), cs),
                  PQLIB_SUCCESS);
        ASSERT_EQ(matched, plainWalk(p, s, level, cs))
            << "pattern '" << p << "' subject '" << s << "' level " << level << " cs " << cs;
        // Counts matches, so the bounds below can check that both answers are common.
        positives += matched;
    }
    // The random cases must exercise both answers for the comparison to mean anything.
    EXPECT_GT(positives, 1000);
    EXPECT_LT(positives, 38000);
}
