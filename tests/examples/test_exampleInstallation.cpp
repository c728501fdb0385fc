// The bundled example installation reads as the demo shows it: the office's values at their
// levels, the site files in name order, the lock holding against the drafter's file.
#include <gtest/gtest.h>

#include "support/testSupport.h"

TEST(ExampleInstallation, ConfigurationReadsWithLevelsAndLocks) {
    std::string root = std::string(KL_SOURCE_DIR) + "/examples";
    kltest::RunResult r = kltest::runKestraline(
        {"cfg", "--level", "Application", "-f", root + "/server/Config/Global Configuration.cfg", "-f",
         root + "/client/Config/User.cfg", "list", "_KESTRALINE_*"},
        "", {"KESTRALINE_SERVER_DIR=" + root + "/server/", "TMPDIR=/var/tmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {
             "_KESTRALINE_CHECK_IGNORED_LEVELS [Application] = Scratch;Default;Construction*\n",
             "_KESTRALINE_REPORT_NAMING [User] = My-Checks\n",
             "_KESTRALINE_WILDCARD_TYPE [Application, locked at Application] = 3\n",
             "_KESTRALINE_REPORT_DISCIPLINES_DIR [Application] = /var/tmp/Kestraline/Reports/\n",
             "_KESTRALINE_SCANPERIOD_SETTINGS [Application] = 1, 0, 1, 1, 1, 2026, 0, 0, 0, 0, 1, 1, 2026, 0\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.err, root + "/client/Config/User.cfg:5: configuration variable '_KESTRALINE_WILDCARD_TYPE' is locked "
                            "at Application level; its definition at User level is ignored\n");
}
