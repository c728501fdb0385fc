// The one number writer: the digits printf gives in the "C" locale, '.' under any locale, for the
// forms the application writes (fixed decimals, trimmed decimals, significant digits, shortest).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "host/hostNumber.h"
#include "support/testSupport.h"

namespace {

struct Case {
    double value;
    int decimals;
    const char* fixed;
    const char* trimmed;
};

// Rounding of binary values (2.675 is 2.67499999...), halves that round to even, negative zero,
// a value beyond the 64-bit range and the largest double.
const Case kCases[] = {
    {2.5, 5, "2.50000", "2.5"},
    {3.0, 3, "3.000", "3"},
    {0.0, 6, "0.000000", "0"},
    {-0.0, 3, "-0.000", "-0"},
    {-0.0001, 3, "-0.000", "-0"},
    {2.675, 2, "2.67", "2.67"},
    {0.125, 2, "0.12", "0.12"},
    {0.375, 2, "0.38", "0.38"},
    {1234567.891, 0, "1234568", "1234568"},
    {-12.5, 1, "-12.5", "-12.5"},
    {100.0, 2, "100.00", "100"},
    {1e20, 1, "100000000000000000000.0", "100000000000000000000"},
    {7.0, -3, "7", "7"},
};

TEST(HostNumber, FixedAndTrimmedForms) {
    for (const Case& c : kCases) {
        EXPECT_EQ(hostNumber_fixed(c.value, c.decimals), c.fixed) << c.value << " " << c.decimals;
        EXPECT_EQ(hostNumber_trimmed(c.value, c.decimals), c.trimmed) << c.value << " " << c.decimals;
    }
    const std::string largest = hostNumber_fixed(std::numeric_limits<double>::max(), 2);
    EXPECT_EQ(largest.size(), 309u + 3u);
    EXPECT_EQ(largest.substr(0, 6), "179769");
    EXPECT_EQ(largest.substr(largest.size() - 3), ".00");
}

TEST(HostNumber, GeneralShortestAndNotFinite) {
    EXPECT_EQ(hostNumber_general(0.5), "0.5");
    EXPECT_EQ(hostNumber_general(1e6), "1e+06");
    EXPECT_EQ(hostNumber_general(123456.0), "123456");
    EXPECT_EQ(hostNumber_general(1.5e-7), "1.5e-07");
    EXPECT_EQ(hostNumber_general(0.1 + 0.2, 15), "0.3");
    EXPECT_EQ(hostNumber_general(2.5, 10), "2.5");
    EXPECT_EQ(hostNumber_general(2.5, 0), "2");  // one digit, the exact half to even as printf
    EXPECT_EQ(hostNumber_shortest(0.1), "0.1");
    EXPECT_EQ(hostNumber_shortest(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(hostNumber_shortest(2.5e-5), "2.5e-05");
    EXPECT_EQ(hostNumber_shortest(1e300), "1e+300");
    EXPECT_EQ(hostNumber_shortest(-3.0), "-3");
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(hostNumber_fixed(inf, 3), "inf");
    EXPECT_EQ(hostNumber_fixed(-inf, 3), "-inf");
    EXPECT_EQ(hostNumber_trimmed(std::nan(""), 3), "nan");
    EXPECT_EQ(hostNumber_shortest(-inf), "-inf");
}

// Texts the application wrote with printf keep their bytes: every form agrees with printf in the
// "C" locale over a spread of magnitudes, signs and precisions.
TEST(HostNumber, AgreesWithPrintfInTheCLocale) {
    char buf[512];
    int checked = 0;
    for (double base : {0.0, 1.0, 0.1, 2.675, 12345.6789, 1.0 / 3.0, 9.995, 5e-7, 4.35e12}) {
        for (double sign : {1.0, -1.0}) {
            const double v = sign * base;
            for (int p = 0; p <= 17; ++p) {
                std::snprintf(buf, sizeof buf, "%.*f", p, v);
                ASSERT_EQ(hostNumber_fixed(v, p), buf) << v << " %." << p << "f";
                std::snprintf(buf, sizeof buf, "%.*g", p == 0 ? 1 : p, v);
                ASSERT_EQ(hostNumber_general(v, p == 0 ? 1 : p), buf) << v << " %." << p << "g";
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 9 * 2 * 18);
}

struct ReadCase {
    const char* text;
    double value;
    size_t used;
};

// What strtod reads in the "C" locale: a leading number, blanks before it; a comma ends it.
const ReadCase kReads[] = {
    {"2.5", 2.5, 3},    {" -1e3 rest", -1000.0, 5}, {"0.50000", 0.5, 7}, {"2,5", 2.0, 1},
    {"", 0.0, 0},       {"abc", 0.0, 0},            {".", 0.0, 0},       {"+.25e1", 2.5, 6},
};

TEST(HostNumber, ReadsALeadingNumber) {
    for (const ReadCase& c : kReads) {
        double v = -7;
        EXPECT_EQ(hostNumber_readPrefix(c.text, &v), c.used) << "[" << c.text << "]";
        EXPECT_EQ(v, c.value) << "[" << c.text << "]";
    }
    // Only the view's bytes are read, not what follows them in memory.
    double v = 0;
    EXPECT_EQ(hostNumber_readPrefix(std::string_view("12345", 2), &v), 2u);
    EXPECT_EQ(v, 12.0);
}

TEST(HostNumber, CommaLocaleChangesNothing) {
    const kltest::CommaLocale comma;
    if (comma.name.empty()) GTEST_SKIP() << "no comma-decimal locale on this machine";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", 2.5);
    ASSERT_STREQ(buf, "2,50") << "the locale does not write a comma; the test proves nothing";
    for (const Case& c : kCases) {
        EXPECT_EQ(hostNumber_fixed(c.value, c.decimals), c.fixed) << comma.name;
        EXPECT_EQ(hostNumber_trimmed(c.value, c.decimals), c.trimmed) << comma.name;
    }
    EXPECT_EQ(hostNumber_general(1.5e-7), "1.5e-07");
    EXPECT_EQ(hostNumber_shortest(0.1), "0.1");
    for (const ReadCase& c : kReads) {
        double v = -7;
        EXPECT_EQ(hostNumber_readPrefix(c.text, &v), c.used) << comma.name << " [" << c.text << "]";
        EXPECT_EQ(v, c.value) << comma.name << " [" << c.text << "]";
    }
}

}  // namespace
