// Lists in one line of text: entries at separators, and number ranges.
#include <gtest/gtest.h>

#include "host/hostTextList.h"

// Splitting cuts at any one of the given separator characters, trims blanks from each entry and
// drops entries left empty; in the first call only ';' and '\n' separate, so the comma stays
// inside its entry.
TEST(HostTextList, SplitTrimsAndDropsEmptyEntries) {
    using V = std::vector<std::string>;
    EXPECT_EQ(hostTextList_split(" a.kdgn, Sheet ;\n b ;; ", ";\n"), (V{"a.kdgn, Sheet", "b"}));
    EXPECT_EQ(hostTextList_split("x,y;z", ",;"), (V{"x", "y", "z"}));
    // The '\r' before the newline is trimmed with the blanks, so a Windows line end leaves nothing
    // behind.
    EXPECT_EQ(hostTextList_split("Grün\r\n", "\n"), (V{"Grün"}));
    EXPECT_TRUE(hostTextList_split(nullptr, ";").empty());
    EXPECT_TRUE(hostTextList_split(" ; ", ";").empty());
}

// Each case gives the text, the highest number allowed, the outcome, and either the zero-based
// indexes or the piece reported as wrong: "1-3,7" with limit 10 gives 0, 1, 2, 6; repeats are
// kept; a reversed range or an overflowing number is reported whole.
TEST(HostTextList, RangesGiveZeroBasedIndexesOrTheWrongPart) {
    struct Case {
        const char* text;
        size_t limit;
        bool ok;
        std::vector<size_t> indexes;
        const char* bad;
    } cases[] = {
        {"1-3,7", 10, true, {0, 1, 2, 6}, ""},
        {" 2 , 4 - 5 ", 5, true, {1, 3, 4}, ""},
        {"", 5, true, {}, ""},
        {"3,3", 5, true, {2, 2}, ""},
        {"0", 5, false, {}, "0"},
        {"6", 5, false, {}, "6"},
        {"1,5-2", 9, false, {}, "5-2"},
        {"1,x", 9, false, {}, "x"},
        {"1-", 9, false, {}, "1-"},
        {"-1", 9, false, {}, "-1"},
        {"1234567890", 2000000000, false, {}, "1234567890"},
    };
    for (const Case& c : cases) {
        std::vector<size_t> got;
        std::string bad;
        EXPECT_EQ(hostTextList_parseRanges(c.text, c.limit, &got, &bad), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(got, c.indexes) << c.text;
        else EXPECT_EQ(bad, c.bad) << c.text;
    }
}
