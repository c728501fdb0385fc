// The application's version, read from the project's version at compile time, and the texts
// that show it (stored in logs and client files, so compared byte for byte).
#include <gtest/gtest.h>

#include <string>

#include "app/ground/mainState.h"

namespace {

TEST(MainVersion, NumbersComeFromTheProjectVersion) {
    struct Case {
        const char* text;
        int major, minor, build;
    };
    const Case cases[] = {
        {"8.1.76", 8, 1, 76},
        {"10.23.5", 10, 23, 5},
        {"9", 9, 0, 0},  // missing parts read as 0
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mainState_versionPart(c.text, 0), c.major);
        EXPECT_EQ(mainState_versionPart(c.text, 1), c.minor);
        EXPECT_EQ(mainState_versionPart(c.text, 2), c.build);
    }
    // The project's 8.1.76 is the application's 8.0.1 build 76.
    EXPECT_STREQ(KL_PROJECT_VERSION, "8.1.76");
    EXPECT_EQ(MAIN_VERSION_MAJOR, 8);
    EXPECT_EQ(MAIN_VERSION_MINOR, 0);
    EXPECT_EQ(MAIN_VERSION_SUB, 1);
    EXPECT_EQ(MAIN_VERSION_BUILD, 76);
    EXPECT_STREQ(MAIN_VERSION_TEXT, "8.01.76");
    EXPECT_STREQ(MAIN_VERSION_BANNER, "Kestraline : Version 8.01.76 MicroStation   (English)");
}

}  // namespace
