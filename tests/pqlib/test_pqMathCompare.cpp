// Numeric comparisons (operators, relative and absolute tolerances) and design/model name lists.
#include <gtest/gtest.h>

#include "pqlib/pqDgnFile.h"
#include "pqlib/pqMathCompare.h"

TEST(PqMathCompare, IntegerOperators) {
    struct Case {
        long long value, reference;
        int op;
        bool expected;
    } cases[] = {
        {2, 2, PQMATH_OP_EQUAL, true},         {2, 3, PQMATH_OP_EQUAL, false},
        {2, 3, PQMATH_OP_NOTEQUAL, true},      {2, 3, PQMATH_OP_LESS, true},
        {3, 3, PQMATH_OP_LESS, false},         {3, 3, PQMATH_OP_LESSEQUAL, true},
        {4, 3, PQMATH_OP_GREATER, true},       {3, 3, PQMATH_OP_GREATEREQUAL, true},
        {2, 3, PQMATH_OP_GREATEREQUAL, false}, {2, 2, 99, true},  // unknown operators compare equal
        {2, 3, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " op " << c.op << " " << c.reference);
        EXPECT_EQ(pqMath_matchIntByOperator(c.value, c.reference, c.op), c.expected);
    }
}

TEST(PqMathCompare, Tolerances) {
    // Relative: 1 % of the reference.
    EXPECT_TRUE(pqMath_compareDoublesAsMaster(2.5, 2.5, 1000, 0));
    EXPECT_TRUE(pqMath_compareDoublesAsMaster(2.52, 2.5, 1000, 1));
    EXPECT_FALSE(pqMath_compareDoublesAsMaster(2.53, 2.5, 1000, 1));
    EXPECT_TRUE(pqMath_compareDoublesAsMaster(-2.52, -2.5, 0, 1));  // no units: 1
    // Absolute in units of resolution.
    EXPECT_TRUE(pqMath_compareDoublesWithinUOR(1000, 1002, 2));
    EXPECT_FALSE(pqMath_compareDoublesWithinUOR(1000, 1003, 2));
    EXPECT_FALSE(pqMath_compareDoublesWithinUOR(1000, 999, -5));
    // The rounding of a division is no difference, even without a tolerance.
    EXPECT_TRUE(pqMath_compareDoublesWithinUOR(0.3 / 0.1, 3, 0));
    EXPECT_TRUE(pqMath_compareDoublesAsMaster(0.3 / 0.1, 3, 1000, 0));
    EXPECT_FALSE(pqMath_compareDoublesWithinUOR(3.000001, 3, 0));
}

TEST(PqDgnFile, FileAndModelNamesInLists) {
    struct Case {
        const char* name;
        const char* list;
        int level;
        bool expected;
    } cases[] = {
        {"border.kdgn, Sheet", "border.kdgn", 1, true},             // no model part: every model
        {"border.kdgn, Sheet", "/srv/std/BORDER.kdgn", 1, true},    // folders and case ignored
        {"border.kdgn, Sheet", "C:\\std\\border.kdgn, sheet", 1, true},
        {"border.kdgn, Sheet", "border.kdgn, Title", 1, false},
        {"border.kdgn, Sheet", "a.kdgn; border*.kdgn, S*", 1, true},
        {"border.kdgn, Sheet", "border*.kdgn", 0, false},           // level 0: no wildcards
        {"border.kdgn, Sheet", "", 1, false},
        {"border.kdgn, Sheet", " ; ;", 1, false},
        {"site-01.kdgn, Plan", "site-0[1-3].kdgn, Plan", 3, true},
        {"site-04.kdgn, Plan", "site-0[1-3].kdgn, Plan", 3, false},
        {"b\xC3\xBChne.kdgn, Plan", "B\xC3\x9C" "HNE.kdgn", 1, true},  // non-ASCII names, case ignored
        {"border.kdgn, Sheet", "(", 4, false},                     // a bad expression matches nothing
        {"border.kdgn, Sheet", "border.kdgn", 9, false},           // no such level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.list);
        EXPECT_EQ(pqDgnFile_isFileNameModelNameInList(c.name, c.list, c.level), c.expected);
    }
}
