// Other editions at load, starting with the host (AUTOSTART), and the user's abort request during
// long operations.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ground/mainSettings.h"
#include "app/ground/mainUtility.h"
#include "app/log/mainMode.h"
#include "app/main/mainLoad.h"
#include "app/main/mainOtherVersion.h"
#include "host/hostApp.h"
#include "host/hostCfg.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testHost.h"
#include "support/testSupport.h"

namespace {

// The entry point given to the simulated other edition; it does nothing and returns 0.
int otherEntry(int, char**) { return 0; }

struct LifecycleTest : ::testing::Test {
    kltest::TempDir dir;
    std::vector<std::string> unloaded;
    void SetUp() override {
        hostApp_reset();
        kltest::resetHost();
        hostCfg_initSession(dir.path.string());
        mainMode_setGraphics(true);
        // An unload request with an empty task name means this application unloading itself,
        // recorded as "(self)"; any other name is the edition being unloaded.
        hostKeyin_setUnloadCallback([this](const std::string& task) {
            unloaded.push_back(task.empty() ? "(self)" : task);
            return HOST_SUCCESS;
        });
    }
    void TearDown() override {
        hostApp_reset();
        kltest::resetHost();
        mainMode_setGraphics(true);
    }
    void answer(const std::string& lines) {
        kltest::writeFile(dir.file("answers.txt"), lines);
        std::string error;
        ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &error), HOST_SUCCESS) << error;
        hostUi_setResponder(HostUiResponder::Scripted);
    }
    void loadOther() {
        // Defining and loading a second edition under its own task name is what
        // main_checkOtherVersionLoaded detects.
        hostApp_define({"KESTRALINECE", "/apps/other.ma", otherEntry});
        ASSERT_EQ(hostApp_load("KESTRALINECE", "KESTRALINECE", {}, nullptr, nullptr), HOST_SUCCESS);
    }
};

}  // namespace

TEST_F(LifecycleTest, NoOtherEditionLoadsOn) {
    EXPECT_EQ(main_checkOtherVersionLoaded(), 0);
    EXPECT_TRUE(hostKeyin_queueEmpty());
    EXPECT_TRUE(hostUi_history().empty());
}

TEST_F(LifecycleTest, NonGraphicalKeepsThisEditionWithoutAsking) {
    loadOther();
    // Without graphics there is no question: this edition stays, 0 is returned, and unloading the
    // other edition is queued.
    mainMode_setGraphics(false);
    EXPECT_EQ(main_checkOtherVersionLoaded(), 0);
    hostKeyin_runQueue();
    EXPECT_EQ(unloaded, (std::vector<std::string>{"KESTRALINECE"}));
    EXPECT_TRUE(hostUi_history().empty());
}

TEST_F(LifecycleTest, ChoosingTheOtherEditionUnloadsThisOneAndRemovesItsStartupFile) {
    loadOther();
    std::string startup = dir.file("config/appl/Kestraline Startup.cfg");
    kltest::writeFile(startup, "# load Kestraline with the host\r\nMS_DGNAPPS > kestraline\r\n_KESTRALINE_STARTED = 1\r\n");
    // The host read the start-up file at start: its variables are in the configuration.
    ASSERT_EQ(hostCfg_define("MS_DGNAPPS", "OTHERAPP;PLOTTER", HOSTCFG_LEVEL_SYSTEM), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("_KESTRALINE_KEPT", "1", HOSTCFG_LEVEL_USER), HOST_SUCCESS);
    std::string error;
    // The start-up file is processed as the host would at start, adding its variables at
    // application level on top of the existing ones.
    ASSERT_EQ(hostCfg_processFile(startup, HOSTCFG_LEVEL_APPLICATION, &error), HOST_SUCCESS) << error;
    // Choice 2 picks the other edition. The check returns HOST_ERROR, deletes the start-up file
    // and removes only what that file put into the configuration. It queues this application's own
    // unload.
    answer("main.otherVersion => 2 +toggle\n");
    EXPECT_EQ(main_checkOtherVersionLoaded(), HOST_ERROR);
    ASSERT_EQ(hostUi_history().size(), 1u);
    EXPECT_EQ(hostUi_history()[0].title, "Kestraline: Launch Options");
    EXPECT_EQ(hostUi_history()[0].text,
              "Kestraline has detected another version of Kestraline already loaded.\n\nPlease choose which version you wish to use.");
    EXPECT_FALSE(std::filesystem::exists(startup));
    // What the start-up file put into the configuration is taken out again; the rest stays.
    std::string value;
    EXPECT_EQ(hostCfg_getVariable("MS_DGNAPPS", &value, false), HOST_SUCCESS);
    EXPECT_EQ(value, "OTHERAPP;PLOTTER");
    EXPECT_FALSE(hostCfg_isDefined("_KESTRALINE_STARTED"));
    EXPECT_TRUE(hostCfg_isDefined("_KESTRALINE_KEPT"));
    hostKeyin_runQueue();
    EXPECT_EQ(unloaded, (std::vector<std::string>{"(self)"}));
}

TEST_F(LifecycleTest, KeepingThisEditionUnloadsTheOtherAndCancelStops) {
    loadOther();
    // The answers are used in order: the first keeps this edition and unloads the other. The
    // second cancels, which returns HOST_ERROR and unloads this application.
    answer("main.otherVersion => 1\nmain.otherVersion => [Cancel]\n");
    EXPECT_EQ(main_checkOtherVersionLoaded(), 0);
    hostKeyin_runQueue();
    EXPECT_EQ(unloaded, (std::vector<std::string>{"KESTRALINECE"}));
    unloaded.clear();
    EXPECT_EQ(main_checkOtherVersionLoaded(), HOST_ERROR);
    hostKeyin_runQueue();
    EXPECT_EQ(unloaded, (std::vector<std::string>{"(self)"}));
}

TEST_F(LifecycleTest, UserAbortIsPolledAndAskedAbout) {
    // With no pending request there is nothing to handle. After a request, passing false reports
    // the abort without asking.
    EXPECT_FALSE(mainUtility_handleUserAbort("Abort the report?", true));
    hostUi_requestAbort();
    EXPECT_TRUE(mainUtility_handleUserAbort("Abort the report?", false));
    // Answering No clears the pending request, so the next poll finds nothing. Only a new request
    // answered Yes aborts.
    answer("main.userAbort => No\nmain.userAbort => Yes\n");
    EXPECT_FALSE(mainUtility_handleUserAbort("Abort the report?", true));
    EXPECT_FALSE(hostUi_abortPending());  // re-armed: the next poll finds nothing
    EXPECT_FALSE(mainUtility_handleUserAbort("Abort the report?", true));
    hostUi_requestAbort();
    EXPECT_TRUE(mainUtility_handleUserAbort("Abort the report?", true));
}

TEST_F(LifecycleTest, AutoStartWritesAndRemovesTheStartupFile) {
    const std::string startup = dir.file("config/appl/Kestraline Startup.cfg");
    EXPECT_EQ(mainLoad_startupFilePath(), startup);
    struct Step {
        const char* keyin;
        const char* answers;  // "" none
        bool startsAfter;
        bool asked;
    };
    // Each step starts from the previous step's state. "ON QUIET" switches on without asking, an
    // empty keyin asks and toggles only on Yes, "QUIET" alone switches off silently, and "OFF"
    // keeps it off.
    const std::vector<Step> steps = {
        {"ON QUIET", "", true, false},
        {"", "main.autoStart => No\n", true, true},   // declined: still on
        {"", "main.autoStart => Yes\n", false, true}, // toggled off
        {"", "main.autoStart => Yes\n", true, true},  // toggled on
        {"QUIET", "", false, false},                  // what another edition sends: off, no question
        {"OFF", "", false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.keyin);
        hostUi_reset();
        if (*s.answers) answer(s.answers);
        cmd_kestraline_autostart(s.keyin);
        EXPECT_EQ(std::filesystem::exists(startup), s.startsAfter);
        EXPECT_EQ(gSettings.login.AutoStart, s.startsAfter ? 1 : 0);
        bool asked = false;
        // The prompt counts as asked if any record in this step's history carries the auto-start
        // id; the history is reset at the start of each step.
        for (const HostUiRecord& r : hostUi_history()) asked |= r.id == "main.autoStart";
        EXPECT_EQ(asked, s.asked);
        if (s.startsAfter) {
            EXPECT_EQ(kltest::readFile(startup), "#\r\n# Loads Kestraline when the host starts.\r\n#\r\nMS_DGNAPPS > KESTRALINE\r\n");
        }
    }
    // The host reads the file at start: it names this application among those to load.
    cmd_kestraline_autostart("ON QUIET");
    std::string error, value;
    // Processing the written file the way the host does at start leaves KESTRALINE as the value of
    // MS_DGNAPPS.
    ASSERT_EQ(hostCfg_processFile(startup, HOSTCFG_LEVEL_APPLICATION, &error), HOST_SUCCESS) << error;
    ASSERT_EQ(hostCfg_getVariable("MS_DGNAPPS", &value, false), HOST_SUCCESS);
    EXPECT_EQ(value, "KESTRALINE");
    hostUi_reset();
    // An unrecognised argument only shows the usage text and leaves the start-up file in place.
    cmd_kestraline_autostart("SOMETIMES");
    ASSERT_EQ(hostUi_history().size(), 1u);
    EXPECT_EQ(hostUi_history()[0].text, "Usage: KESTRALINE AUTOSTART [ON|OFF] [QUIET]");
    EXPECT_TRUE(std::filesystem::exists(startup));
}
