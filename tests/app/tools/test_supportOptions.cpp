// The technical-support tools, driven through scripted answers: the configuration export, the
// advanced logging options and clearing the log folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/tools/supportOptions.h"
#include "host/hostCfg.h"
#include "host/hostFile.h"
#include "host/hostKeyinQueue.h"
#include "host/hostShell.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testSupport.h"

namespace {

// Each test gets a fresh temporary folder whose Logs subfolder is defined as the log folder at
// user level, so clearing the log folder only removes files the test wrote there.
class SupportOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostCfg_reset();
        hostUi_reset();
        comLog_reset();
        errorMsg_closeLog();
        hostKeyin_clearQueue();
        // The export command number is put back to 0 before and after every test, because a
        // nonzero number, as in the filter test, makes the tool queue the filter as a keyin
        // instead of exporting.
        supportOptions_setExportCommandNumber(0);
        mainMode_setGraphics(true);
        hostCfg_define("KESTRALINE_LOG_FILE_DIR", dir.file("Logs"), HOSTCFG_LEVEL_USER);
        hostShell_reset();
        // Each open then shows up in the shell history as the opener, a space and the target,
        // which is the form the tests compare.
        hostShell_setOpener({"true"});  // record what would be opened; open nothing
    }
    void TearDown() override {
        hostShell_reset();
        hostKeyin_clearQueue();
        supportOptions_setExportCommandNumber(0);
        comLog_reset();
        hostUi_reset();
        hostCfg_reset();
    }
    // Loads the script of answers and makes the dialogs read from it; answers for the same key are
    // used in the order written, as the export test shows with a cancel followed by a path.
    void answer(const std::string& lines) {
        kltest::writeFile(dir.file("answers.txt"), lines);
        std::string error;
        ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &error), HOST_SUCCESS) << error;
        hostUi_setResponder(HostUiResponder::Scripted);
    }
    // The texts of the boxes shown, in order.
    std::vector<std::string> shown() {
        std::vector<std::string> texts;
        for (const HostUiRecord& record : hostUi_history()) texts.push_back(record.text);
        return texts;
    }
    kltest::TempDir dir;
};

// Only names starting with the underscore prefix match the pattern, whatever its case, so
// OTHER_APP_SETTING, KESTRALINE_SERVER_DIR and the log folder variable are left out.
TEST_F(SupportOptionsTest, ExportWritesTheMatchingVariablesExpandedAndSorted) {
    hostCfg_define("KESTRALINE_SERVER_DIR", "/srv/kl/", HOSTCFG_LEVEL_SITE);
    hostCfg_define("_KESTRALINE_CONFIG_FILE", "$(KESTRALINE_SERVER_DIR)Config/Global Configuration.cfg",
                   HOSTCFG_LEVEL_SITE);
    hostCfg_define("_KESTRALINE_CHECK_CELLS", "1", HOSTCFG_LEVEL_SITE);
    hostCfg_define("OTHER_APP_SETTING", "x", HOSTCFG_LEVEL_SITE);
    std::string out = dir.file("exported.cfg");
    kltest::writeFile(out, "old content\n");
    answer("config.export => [Cancel]\nconfig.export => " + out + "\n");

    // The first config.export answer cancels: the call fails and the existing file keeps its old
    // content.
    EXPECT_EQ(supportOptions_exportConfiguration("_kestraline_*"), HOST_ERROR);
    EXPECT_EQ(kltest::readFile(out), "old content\n");

    std::string written;
    ASSERT_EQ(supportOptions_exportConfiguration("_kestraline_*", &written), HOST_SUCCESS);
    EXPECT_EQ(written, out);
    // The server folder is expanded into the config file value, names come out sorted, CHECK_CELLS
    // before CONFIG_FILE, and each line ends in CR LF.
    EXPECT_EQ(kltest::readFile(out),
              "_KESTRALINE_CHECK_CELLS = 1\r\n"
              "_KESTRALINE_CONFIG_FILE = /srv/kl/Config/Global Configuration.cfg\r\n");
    // No file under the temporary name derived from the output path is left behind after the
    // write.
    EXPECT_FALSE(std::filesystem::exists(hostFile_temporaryName(out)));
    // The written file is opened with its program, the cancelled one was not.
    EXPECT_EQ(hostShell_history(), (std::vector<std::string>{"true " + out}));
}

TEST_F(SupportOptionsTest, ToolsRunInOrderAndRaiseTheLevelAfterClearingTheLogFolder) {
    hostCfg_define("_KESTRALINE_LOG_FILE_DEBUGLEVEL", "1", HOSTCFG_LEVEL_SITE);
    comLog_setLevel(1);
    for (const char* name : {"General.log", "Error Messages.log", "conform.log"})
        kltest::writeFile(dir.file(std::string("Logs/") + name), "old\n");
    // A subfolder in the log folder must survive: only the three log files are counted and
    // deleted.
    std::filesystem::create_directories(dir.file("Logs/keep"));
    std::string out = dir.file("cfg.cfg");
    // The options menu accepts either the choice's text, as here, or its number, as in the tests
    // below.
    answer("support.options => Open the Advanced Support Options tool\n"
           "support.tools => configuration=on; logging=on\n"
           "config.filter => *LOG_FILE_DEBUG*\n"
           "config.export => " + out + "\n"
           "support.logging => clear=on\n");

    cmd_kestraline_administration_help_techsupport("");

    // The filter *LOG_FILE_DEBUG* matches the debug level variable but not
    // KESTRALINE_LOG_FILE_DIR, so exactly one line is exported.
    EXPECT_EQ(kltest::readFile(out), "_KESTRALINE_LOG_FILE_DEBUGLEVEL = 1\r\n");
    // Clearing the log folder raised the level from 1 to 2 for this session only; the boxes name 1
    // Medium and 2 High.
    EXPECT_EQ(comLog_getLevel(), 2);
    EXPECT_TRUE(comLog_hasTemporaryLevel());
    EXPECT_FALSE(std::filesystem::exists(dir.file("Logs/General.log")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Logs/conform.log")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("Logs/keep")));
    std::vector<std::string> texts = shown();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_NE(texts[texts.size() - 3].find("Current logging level: Medium\nProposed temporary logging level: High"),
              std::string::npos);
    EXPECT_EQ(texts[texts.size() - 2].find("The logging level will reset to the default level when Kestraline is "
                                           "restarted, or when the Advanced Logging Options tool is revisited."),
              0u);
    EXPECT_EQ(texts.back(), "3 log files successfully deleted");
    // Every scripted answer must have been used.
    EXPECT_TRUE(hostUi_noteUnusedAnswers() == 0);
}

TEST_F(SupportOptionsTest, HighLevelIsLoweredBackOrExplainedWhenConfigured) {
    // Raised for this session above a configured Low: offered to go back.
    hostCfg_define("_KESTRALINE_LOG_FILE_DEBUGLEVEL", "0", HOSTCFG_LEVEL_SITE);
    // The temporary level 2 sits above the configured 0, so the tool offers to go back; the OK
    // answer restores 0 and drops the temporary flag.
    comLog_setTemporaryLevel(2);
    answer("support.loggingLower => OK\n");
    supportOptions_loggingOptions();
    EXPECT_EQ(comLog_getLevel(), 0);
    EXPECT_FALSE(comLog_hasTemporaryLevel());
    EXPECT_EQ(shown().back(),
              "The logging level is currently set to the highest allowed value.\n\n"
              "Do you wish to lower the current logging level back to the current default value of Low?");

    // Configured High: only explained, nothing changes.
    hostCfg_define("_KESTRALINE_LOG_FILE_DEBUGLEVEL", "2", HOSTCFG_LEVEL_SITE);
    // Set without the temporary flag and equal to the configured 2, the level is left alone and
    // only a box titled Logging Options explains it.
    comLog_setLevel(2);
    supportOptions_loggingOptions();
    EXPECT_EQ(comLog_getLevel(), 2);
    EXPECT_EQ(hostUi_history().back().title, "Logging Options");
    EXPECT_NE(shown().back().find("highest allowed value"), std::string::npos);
}

TEST_F(SupportOptionsTest, FilterIsQueuedForTheExportCommandWhenItIsKnown) {
    // With a nonzero export command number the empty filter is queued as a single keyin.
    supportOptions_setExportCommandNumber(0x0524010000000000ull);
    answer("support.options => 1\nsupport.tools => configuration=on\nconfig.filter => \"\"\n");
    cmd_kestraline_administration_help_techsupport("");
    EXPECT_EQ(hostKeyin_queueSize(), 1u);
}

TEST_F(SupportOptionsTest, WebsiteChoiceOpensTheConfiguredAddress) {
    // One answer per run: the first run finds no address configured and its box names the
    // variable, with nothing opened; the second opens the address as it stands, semicolons
    // included.
    answer("support.options => 2\nsupport.options => 2\n");
    cmd_kestraline_administration_help_techsupport("");
    EXPECT_NE(shown().back().find("_KESTRALINE_TECHSUPPORT_URL"), std::string::npos);
    EXPECT_TRUE(hostShell_history().empty());
    hostCfg_define("_KESTRALINE_TECHSUPPORT_URL", "https://support.example.org/kestraline?a=1;b=2", HOSTCFG_LEVEL_SITE);
    cmd_kestraline_administration_help_techsupport("");
    EXPECT_EQ(hostShell_history(), (std::vector<std::string>{"true https://support.example.org/kestraline?a=1;b=2"}));
}

}  // namespace
