/*
 * Exercises the token reader and the list helpers built on it: CSV splitting and quoting, entry
 * counts, lookup by index, membership, numeric ranges and wildcard matching. Nearly every call
 * passes kBlanks as the blank set and a separator string. Several calls run once case-insensitive
 * and once case-sensitive, and the results differ. The last test changes a process-wide wildcard
 * level and sets it to 3 at its end, so tests that read the global level depend on that reset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pqlib/pqStatus.h"
#include "pqlib/pqStringList.h"
#include "pqlib/pqStringToken.h"

namespace {
// Blanks are skipped around a token, but inside it they do not end it unless they are also listed
// as separators, which is why "Door Frames" stays one entry.
constexpr const char* kBlanks = " \t";
}

TEST(PqStringToken, TokensSkipBlanksAndEndAtSeparators) {
    std::string token;
    std::string_view text = "  alpha , beta";
    // The count covers the two leading blanks, "alpha" (5), the blank and the comma, which makes
    // 9. The separator itself is consumed, so remove_prefix lands just after it. The next call
    // then eats " beta", which is 5 bytes.
    size_t used = pqStringToken_getTToken(text, token, kBlanks, ",");
    EXPECT_EQ(used, 9u);
    EXPECT_EQ(token, "alpha");
    text.remove_prefix(used);
    used = pqStringToken_getTToken(text, token, kBlanks, ",");
    EXPECT_EQ(used, 5u);
    EXPECT_EQ(token, "beta");
    text.remove_prefix(used);
    // Both the end of the text and a text of nothing but blanks return 0, and callers treat that
    // as "no more tokens".
    EXPECT_EQ(pqStringToken_getTToken(text, token, kBlanks, ","), 0u);
    EXPECT_EQ(pqStringToken_getTToken("   \t", token, kBlanks, ","), 0u);

    // Blanks that are separators too: runs of them act as one.
    std::vector<std::string> words;
    // The loop condition declares n and stops when n is 0. The increment step advances past
    // exactly what was consumed, so the double blank, the tab and the trailing blank each yield no
    // empty word.
    for (std::string_view rest = "A  B\tC "; size_t n = pqStringToken_getTToken(rest, token, kBlanks, kBlanks);
         rest.remove_prefix(n))
        words.push_back(token);
    EXPECT_EQ(words, (std::vector<std::string>{"A", "B", "C"}));

    // Quotes keep separators and inner blanks; a doubled quote is one quote.
    used = pqStringToken_getTTokenExtN("\" a, b \" , c", token, 100, kBlanks, ",", true);
    EXPECT_EQ(token, " a, b ");
    EXPECT_EQ(used, 10u);
    // Single quotes are recognised too, and the doubled quote inside becomes one.
    pqStringToken_getTTokenExtN("'it''s',x", token, 100, kBlanks, ",", true);
    EXPECT_EQ(token, "it's");
    // With quoting off, the quote is an ordinary character and the comma ends the token.
    pqStringToken_getTTokenExtN("\"a, b\"", token, 100, kBlanks, ",", false);
    EXPECT_EQ(token, "\"a");

    // The length limit cuts on a character boundary but consumes the whole token.
    used = pqStringToken_getTTokenN("\xC3\xA9t\xC3\xA9,x", token, 4, kBlanks, ",");
    EXPECT_EQ(token, "\xC3\xA9t");
    EXPECT_EQ(used, 6u);
}

TEST(PqStringToken, CsvFieldsRoundTrip) {
    // A trailing comma yields a final empty field. A doubled quote inside quotes reads as one
    // quote, and a newline inside quotes stays in the field.
    EXPECT_EQ(pqStringToken_splitCSV("a,\"b,c\",\"say \"\"hi\"\"\",,\"multi\nline\","),
              (std::vector<std::string>{"a", "b,c", "say \"hi\"", "", "multi\nline", ""}));
    // An empty line gives one empty field, not an empty vector.
    EXPECT_EQ(pqStringToken_splitCSV(""), (std::vector<std::string>{""}));
    EXPECT_EQ(pqStringToken_splitCSV("x;\"y;z\"", ';', '"'), (std::vector<std::string>{"x", "y;z"}));
    // A quote character of '\0' turns quoting off, so the apostrophes stay as text.
    EXPECT_EQ(pqStringToken_splitCSV("'a',b", ',', '\0'), (std::vector<std::string>{"'a'", "b"}));
    // A quoted part followed by unquoted text joins into one field, "a,bc".
    EXPECT_EQ(pqStringToken_splitCSV("'a,b'c,d", ',', '\''), (std::vector<std::string>{"a,bc", "d"}));

    struct Case {
        const char* field;
        const char* csv;
    };
    // Quotes are added only when the field needs them: it holds the separator, a quote or a
    // newline, or it starts or ends with a blank. Inner quotes are doubled.
    for (const Case& c : std::vector<Case>{{"plain", "plain"},
                                           {"", ""},
                                           {"a,b", "\"a,b\""},
                                           {"say \"hi\"", "\"say \"\"hi\"\"\""},
                                           {" lead", "\" lead\""},
                                           {"trail\t", "\"trail\t\""},
                                           {"x\ny", "\"x\ny\""}}) {
        EXPECT_EQ(pqStringToken_formatCSV(c.field), c.csv) << c.field;
    }

    // Whatever the fields hold, writing then reading gives them back.
    const std::vector<std::string> fields = {"ROADS", "", "a,b", "q\"uote", " x ", "l1\r\nl2", "\"\""};
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        line += pqStringToken_formatCSV(fields[i]);
    }
    // The fields include empty, quote-only, CR/LF and blank-padded values, and each one must
    // survive formatting and splitting unchanged.
    EXPECT_EQ(pqStringToken_splitCSV(line), fields);

    std::string out = "kept";
    // The true argument quotes even a field that needs no quoting. With no quote character, a
    // field containing the separator ';' cannot be written; that call fails and leaves out
    // untouched. A comma is harmless under a ';' separator.
    EXPECT_EQ(pqStringToken_formatCSVExt(out, "abc", ';', '\'', true), PQLIB_SUCCESS);
    EXPECT_EQ(out, "'abc'");
    out = "kept";
    EXPECT_EQ(pqStringToken_formatCSVExt(out, "a;b", ';', '\0', false), PQLIB_ERROR);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(pqStringToken_formatCSVExt(out, "a,b", ';', '\0', false), PQLIB_SUCCESS);
    EXPECT_EQ(out, "a,b");
}

TEST(PqStringAsList, EntriesCountsAndMembers) {
    struct Count {
        const char* list;
        int count;
    };
    // An empty middle entry counts ("A,,B" is 3), but a trailing empty one does not ("A," is 1). A
    // text of only blanks has no entries.
    for (const Count& c : std::vector<Count>{{"", 0}, {"   ", 0}, {"A", 1}, {"A,B", 2},
                                             {" A , B ,C", 3}, {"A,,B", 3}, {"A,", 1}}) {
        EXPECT_EQ(pqStringAsList_getCount(c.list, kBlanks, ","), c.count) << "'" << c.list << "'";
    }

    std::string entry = "kept";
    // Indexes start at 0. An index past the end, or a negative one, fails without touching entry.
    EXPECT_EQ(pqStringAsList_getEntry(entry, " A , B ,C", 1, kBlanks, ","), PQLIB_SUCCESS);
    EXPECT_EQ(entry, "B");
    entry = "kept";
    EXPECT_EQ(pqStringAsList_getEntry(entry, " A , B ,C", 3, kBlanks, ","), PQLIB_ERROR);
    EXPECT_EQ(pqStringAsList_getEntry(entry, " A , B ,C", -1, kBlanks, ","), PQLIB_ERROR);
    EXPECT_EQ(entry, "kept");

    // Records are split on ';' and their fields on ','. The first number picks the record and the
    // second picks the field. " Type2 " comes back trimmed, and record 2 does not exist.
    const char* records = "Lib,Type,Prop,1,3,A*;Lib2, Type2 ,Prop2,0,1,B";
    EXPECT_EQ(pqStringAsList_getEntryToken(entry, records, 1, 1, kBlanks, ";", ","), PQLIB_SUCCESS);
    EXPECT_EQ(entry, "Type2");
    EXPECT_EQ(pqStringAsList_getEntryToken(entry, records, 0, 5, kBlanks, ";", ","), PQLIB_SUCCESS);
    EXPECT_EQ(entry, "A*");
    EXPECT_EQ(pqStringAsList_getEntryToken(entry, records, 2, 0, kBlanks, ";", ","), PQLIB_ERROR);

    const char* levels = "Walls, Doors, walls, Door Frames";
    // The last argument makes the comparison case-sensitive. Insensitively, "walls" finds "Walls"
    // first (order 0) and both walls entries count (2). Sensitively, only "walls" at order 2
    // matches, and an absent name gives -1.
    EXPECT_TRUE(pqStringAsList_isMember(levels, "DOORS", kBlanks, ",", false));
    EXPECT_FALSE(pqStringAsList_isMember(levels, "DOORS", kBlanks, ",", true));
    EXPECT_FALSE(pqStringAsList_isMember(levels, "Door", kBlanks, ",", false));  // whole entries
    EXPECT_TRUE(pqStringAsList_isMember(levels, "Door Frames", kBlanks, ",", true));
    EXPECT_EQ(pqStringAsList_countMembers(levels, "WALLS", kBlanks, ",", false), 2);
    EXPECT_EQ(pqStringAsList_countMembers(levels, "WALLS", kBlanks, ",", true), 0);
    EXPECT_EQ(pqStringAsList_findMemberOrder(levels, "walls", kBlanks, ",", true), 2);
    EXPECT_EQ(pqStringAsList_findMemberOrder(levels, "walls", kBlanks, ",", false), 0);
    EXPECT_EQ(pqStringAsList_findMemberOrder(levels, "Roof", kBlanks, ",", false), -1);

    // The same list is valid with the last argument true and invalid with it false. A name entry
    // or an empty list is refused either way.
    EXPECT_TRUE(pqStringAsList_isValidNumericRange("1-5, 7, 9 - 12", kBlanks, ",", true));
    EXPECT_FALSE(pqStringAsList_isValidNumericRange("1-5, 7, 9 - 12", kBlanks, ",", false));
    EXPECT_FALSE(pqStringAsList_isValidNumericRange("1-5, ROADS", kBlanks, ",", true));
    EXPECT_FALSE(pqStringAsList_isValidNumericRange("", kBlanks, ",", true));
}

TEST(PqStringAsList, PatternsInListOrder) {
    bool matched = false;
    int where = -2;
    const char* list = "WALL*, DOOR-?, DOOR*, ROOF";
    // Entries are tried in list order, so "door-5" stops at "DOOR-?" (index 1) before "DOOR*"
    // could match. Case-sensitively nothing matches, and where becomes -1.
    EXPECT_EQ(pqStringAsList_matchWithWildcards(matched, where, list, "door-5", PQSTRING_WILDCARD_Simple,
                                                kBlanks, ",", false),
              PQLIB_SUCCESS);
    EXPECT_TRUE(matched);
    EXPECT_EQ(where, 1);
    EXPECT_EQ(pqStringAsList_matchWithWildcards(matched, where, list, "door-5", PQSTRING_WILDCARD_Simple,
                                                kBlanks, ",", true),
              PQLIB_SUCCESS);
    EXPECT_FALSE(matched);
    EXPECT_EQ(where, -1);

    // At level 4 an entry that does not compile stops the walk with its status.
    matched = true;
    EXPECT_NE(pqStringAsList_matchWithWildcards(matched, where, "^X$;(;ROOF", "ROOF", PQSTRING_WILDCARD_Perl,
                                                kBlanks, ";", true),
              PQLIB_SUCCESS);
    EXPECT_EQ(where, 1);
    EXPECT_TRUE(matched);

    // Entries are read up to 511 characters.
    const std::string name(600, 'N');
    // The 600-character entry is cut to 511, so an exact comparison with the full name fails. In
    // the second call the star sits at character 512 and is cut off too, which leaves 511 plain Ns
    // that still do not match.
    EXPECT_EQ(pqStringAsList_matchWithWildcards(matched, where, name, name, PQSTRING_WILDCARD_None, kBlanks,
                                                ",", true),
              PQLIB_SUCCESS);
    EXPECT_FALSE(matched);
    EXPECT_EQ(pqStringAsList_matchWithWildcards(matched, where, name.substr(0, 511) + "*", name,
                                                PQSTRING_WILDCARD_Simple, kBlanks, ",", true),
              PQLIB_SUCCESS);
    EXPECT_FALSE(matched);  // the star was beyond the cut
}

TEST(PqStringAsList, NumbersInRangesOrNamesByPattern) {
    struct Case {
        const char* subject;
        const char* list;
        bool accepted;
        long long low, high;
        bool isRange;
    };
    // A valid range gives its bounds and isRange true. A single number gives low equal to high. A
    // pattern match leaves both at -1. "12-5" fails as a range, since its low bound exceeds its
    // high one, but still matches itself as a pattern, and "04" reads as 4 within 3-4.
    for (const Case& c : std::vector<Case>{
             {"7", "5-12", true, 5, 12, true},
             {"13", "5-12", false, 0, 0, false},
             {"5", "5-12", true, 5, 12, true},
             {"12", "5-12", true, 5, 12, true},
             {"7", "12-5", false, 0, 0, false},          // not a valid range
             {"12-5", "12-5", true, -1, -1, false},      // ... but still a pattern
             {"7", "7", true, 7, 7, false},
             {"04", "1, 3-4, CIVIL-*", true, 3, 4, true},
             {"2", "1, 3-4, CIVIL-*", false, 0, 0, false},
             {"CIVIL-ROAD", "1, 3-4, CIVIL-*", true, -1, -1, false},
             {"civil-road", "1, 3-4, CIVIL-[A-Z]*", true, -1, -1, false},
             {"7", "[0-9]", true, -1, -1, false},        // a digit class as a pattern
             {"-7", "5-12", false, 0, 0, false},
         }) {
        // Both bounds start at -1, which is what the pattern-matched cases expect to read back.
        long long low = -1, high = -1;
        bool isRange = false;
        EXPECT_EQ(pqStringAsList_matchStringInAlphaNumericRange(c.subject, c.list,
                                                                PQSTRING_WILDCARD_Alternatives,
                                                                kBlanks, ",", false, low, high, isRange),
                  c.accepted)
            << c.subject << " in " << c.list;
        if (c.accepted) {
            EXPECT_EQ(low, c.low) << c.subject << " in " << c.list;
            EXPECT_EQ(high, c.high) << c.subject << " in " << c.list;
            EXPECT_EQ(isRange, c.isRange) << c.subject << " in " << c.list;
        }
    }
}

TEST(PqStringList, GlobalWildcardLevel) {
    // The default level is Alternatives. Level 4 is accepted as Perl. Levels 6 and -1 are refused
    // and leave the level unchanged. The final call puts 3 back because the level is shared by
    // every test in the process.
    EXPECT_EQ(pqStringList_getGlobalWildcardLevel(), PQSTRING_WILDCARD_Alternatives);
    EXPECT_EQ(pqStringList_setGlobalWildcardLevel(4), PQLIB_SUCCESS);
    EXPECT_EQ(pqStringList_getGlobalWildcardLevel(), PQSTRING_WILDCARD_Perl);
    EXPECT_EQ(pqStringList_setGlobalWildcardLevel(6), PQLIB_ERROR);
    EXPECT_EQ(pqStringList_setGlobalWildcardLevel(-1), PQLIB_ERROR);
    EXPECT_EQ(pqStringList_getGlobalWildcardLevel(), PQSTRING_WILDCARD_Perl);
    EXPECT_EQ(pqStringList_setGlobalWildcardLevel(3), PQLIB_SUCCESS);
}
