/*
 * Tests main_parseArguments, which reads the application's command line into gMainState, the
 * graphics mode, the host session and the host configuration. The parse helper turns a list of
 * strings into a null-terminated argv. The fixture resets main state, configuration and graphics
 * mode before and after every test, so no case inherits values from another. One test checks when
 * the context argument switches graphics off. The other checks the job, log, certify and
 * design-file arguments.
 */
#include <gtest/gtest.h>

#include "app/ground/mainState.h"
#include "app/log/mainMode.h"
#include "app/main/mainArgs.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

namespace {

// The vector is taken by value so its strings outlive the call: argv holds pointers into their
// buffers. The trailing nullptr follows the C argv convention, and argc counts only the real
// arguments.
void parse(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    main_parseArguments(static_cast<int>(args.size()), argv.data());
}

struct MainArgsTest : ::testing::Test {
    kltest::TempDir dir;
    void SetUp() override {
        mainState_reset();
        hostCfg_reset();
        mainMode_setGraphics(true);
    }
    void TearDown() override {
        mainState_reset();
        hostCfg_reset();
        mainMode_setGraphics(true);
    }
};

}  // namespace

// The table shows that non-graphical mode comes only from the exact, case-sensitive context
// "MS_INITAPPS" followed by a third argument, even an empty one. "ms_initapps", another context
// name, or no context at all keep graphics on.
TEST_F(MainArgsTest, TheContextCountsOnlyWithAThirdArgument) {
    struct Case {
        std::vector<std::string> args;
        bool graphics;
    } cases[] = {
        {{"/apps/kestraline.ma", "MS_INITAPPS"}, true},
        {{"/apps/kestraline.ma", "MS_INITAPPS", ""}, false},
        {{"/apps/kestraline.ma", "KESTRALINE", "-icertify"}, true},
        {{"/apps/kestraline.ma", "ms_initapps", "-icertify"}, true},
        {{"/apps/kestraline.ma"}, true},
    };
    for (auto& c : cases) {
        // The mode is first set to the opposite of the expected one, so a pass proves the parse
        // set the mode rather than leaving it unchanged; the argument count labels a failing case.
        mainMode_setGraphics(!c.graphics);
        parse(c.args);
        EXPECT_EQ(mainMode_isGraphics(), c.graphics) << c.args.size();
        EXPECT_EQ(mainMode_isNonGraphical(), !c.graphics);
    }
}

TEST_F(MainArgsTest, JobLogCertifyAndDesignFile) {
    std::string design = dir.file("Road Plan.kdgn");
    std::string error;
    ASSERT_EQ(hostDgnJson_importText(R"({"models": [{"name": "Plan", "elements": []}]})", "plan.json", design, false, &error),
              HOST_SUCCESS)
        << error;
    // An executable-named file and a path that does not exist come before the real design file,
    // and the expectations show that only the existing design file is taken.
    kltest::writeFile(dir.file("MicroStation.exe"), "x");
    // Certify is preset so that a parse without a certify option can be seen to clear it.
    gMainState.certify = 1;
    // Option prefixes match without regard to case ("-IJ" for the job, "-il" for the batch log),
    // and the path follows the prefix with no space.
    parse({"/apps/kestraline.ma", "MS_INITAPPS", "-IJ/jobs/weekly.repjob", "-il/logs/batch.log", dir.file("MicroStation.exe"),
           dir.file("missing.kdgn"), design});
    EXPECT_EQ(gMainState.startupJobPath, "/jobs/weekly.repjob");
    EXPECT_EQ(gMainState.batchLogPath, "/logs/batch.log");
    EXPECT_EQ(gMainState.certify, 0);  // cleared, not given again
    EXPECT_EQ(gMainState.designFileArgument, design);
    // The host was told to open it.
    ASSERT_NE(hostDgn_sessionFile(), nullptr);
    EXPECT_EQ(hostDgn_path(hostDgn_sessionFile()), design);
    hostDgn_closeSession();
    HostCfgVariable v;
    // The batch log path is also published as a user-level configuration variable.
    ASSERT_EQ(hostCfg_find("KESTRALINE_LOG_FILE", &v), HOST_SUCCESS);
    EXPECT_EQ(v.value, "/logs/batch.log");
    EXPECT_EQ(v.level, HOSTCFG_LEVEL_USER);

    // Each parse starts from fresh values: the job path set by the previous parse is gone.
    // "-icertifyx" does not count as certify, so the option must match exactly apart from case.
    parse({"/apps/kestraline.ma", "MS_INITAPPS", "-ICERTIFY"});
    EXPECT_EQ(gMainState.certify, 1);
    EXPECT_EQ(gMainState.startupJobPath, "");
    parse({"/apps/kestraline.ma", "MS_INITAPPS", "-icertifyx"});
    EXPECT_EQ(gMainState.certify, 0);
}
