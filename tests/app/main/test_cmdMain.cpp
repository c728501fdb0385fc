/*
 * Checks the application's own keyins, each run through hostKeyin_execute against the loaded
 * command table, with the result read from the host's state, its message-box history or the file
 * system. The fixture resets the host, loads and publishes the commands and calls
 * kltest::loggedInWith before every test, then resets the host again afterwards. The keyins
 * covered are unloading through the keyin queue, restarting the last placement command, clearing
 * the settings file so that a later save does not rewrite it, the drafting keyins that set the
 * host's active parameters, and flipping upside-down angles.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainSettingsFile.h"
#include "app/main/cmdMain.h"
#include "app/main/mainCommands.h"
#include "app/main/mainUtilityCommands.h"
#include "host/hostActive.h"
#include "host/hostCfg.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testHost.h"
#include "support/testSupport.h"
#include "support/testLogin.h"

namespace fs = std::filesystem;

namespace {

class CmdMain : public ::testing::Test {
protected:
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        kltest::resetHost();
        ASSERT_EQ(mainCommandTable_load(), HOST_SUCCESS);
        ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
        kltest::loggedInWith();
    }
    // A successful Clear Settings sets the global bSaveSettingsBlocked. It is cleared here so that
    // saving still works in later tests.
    void TearDown() override {
        gSettings.session.bSaveSettingsBlocked = 0;
        kltest::resetHost();
    }
    // Returns "" when no box has been shown, so back() is never called on an empty history.
    std::string lastBoxText() {
        const auto& history = hostUi_history();
        return history.empty() ? "" : history.back().text;
    }
    kltest::TempDir dir;
};

TEST_F(CmdMain, UnloadIsQueuedForTheApplicationItself) {
    std::vector<std::string> unloaded;
    // The callback records each task it is asked to unload and reports success.
    hostKeyin_setUnloadCallback([&](const std::string& task) {
        unloaded.push_back(task);
        return HOST_SUCCESS;
    });
    ASSERT_EQ(hostKeyin_execute("KESTRALINE UNLOAD"), HOST_SUCCESS);
    // Nothing happens inside the command: the unload waits for the queue.
    EXPECT_TRUE(unloaded.empty());
    EXPECT_EQ(hostKeyin_queueSize(), 1u);
    EXPECT_EQ(hostKeyin_runQueue(), HOST_SUCCESS);
    // A single unload runs once the queue is processed, with an empty task name for the
    // application itself.
    EXPECT_EQ(unloaded, std::vector<std::string>{""});
}

TEST_F(CmdMain, RestartStartsThePlacementCommandAgain) {
    std::vector<std::string> sent;
    // Every keyin passes through this callback, including any that RESTART sends itself. The
    // recorded list therefore shows the replayed "place text".
    hostKeyin_setPreprocessCallback([&](std::string& keyin) {
        sent.push_back(keyin);
        return true;
    });
    ASSERT_EQ(hostKeyin_execute("place text"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("KESTRALINE RESTART"), HOST_SUCCESS);
    EXPECT_EQ(sent, (std::vector<std::string>{"place text", "KESTRALINE RESTART", "place text"}));
    EXPECT_EQ(hostActive_get().placementCommand, "place text");

    // With only the default command running there is nothing to restart.
    hostActive_startDefaultCommand();
    sent.clear();
    ASSERT_EQ(hostKeyin_execute("KESTRALINE RESTART"), HOST_SUCCESS);
    EXPECT_EQ(sent, std::vector<std::string>{"KESTRALINE RESTART"});
    EXPECT_EQ(hostActive_get().placementCommand, "");
}

TEST_F(CmdMain, ClearSettingsDeletesTheSettingsFileOnce) {
    std::string folder = dir.file("settings");
    fs::create_directories(folder);
    std::string file = folder + "/Kestraline.xml";
    kltest::writeFile(file, "<ECSchema/>");
    // Defining the folder at user level makes it the place where Clear Settings looks for
    // Kestraline.xml.
    ASSERT_EQ(hostCfg_define("KESTRALINE_SETTINGS_DIR", folder, HOSTCFG_LEVEL_USER), HOST_SUCCESS);

    ASSERT_EQ(hostKeyin_execute("KESTRALINE CLEAR SETTINGS"), HOST_SUCCESS);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(lastBoxText(), "The following settings file was deleted:\n '" + file +
                                 "'.\n\nRestart Kestraline now to initialise all dialog settings.");
    // Saving at unload must not bring the cleared settings back.
    EXPECT_EQ(main_saveSettingsFile(), HOST_SUCCESS);
    EXPECT_FALSE(fs::exists(file));

    // A second clear finds no file and says it was already deleted.
    ASSERT_EQ(hostKeyin_execute("KESTRALINE CLEAR SETTINGS"), HOST_SUCCESS);
    EXPECT_EQ(lastBoxText(), "Couldn't delete settings file:\n '" + file +
                                 "'.\n\nThis settings file has already been deleted.");
}

TEST_F(CmdMain, ClearSettingsThatCannotDeleteSaysSoAndKeepsTheFile) {
    std::string folder = dir.file("settings");
    // A folder in the file's place cannot be removed as a file, whoever runs the test.
    std::string file = folder + "/Kestraline.xml";
    fs::create_directories(file + "/inside");
    // The folder is given with a trailing slash, yet the expected text joins it as folder +
    // "/Kestraline.xml" with one separator.
    ASSERT_EQ(hostCfg_define("KESTRALINE_SETTINGS_DIR", folder + "/", HOSTCFG_LEVEL_USER), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("KESTRALINE CLEAR SETTINGS"), HOST_SUCCESS);
    EXPECT_TRUE(fs::exists(file + "/inside"));
    EXPECT_EQ(lastBoxText(), "Couldn't delete settings file:\n '" + file +
                                 "'.\n\nTry closing MicroStation before trying again.");
    // A failed delete leaves saving unblocked, so the settings can still be written later.
    EXPECT_EQ(gSettings.session.bSaveSettingsBlocked, 0);
}

// The drafting setting keyins set the host's active parameters; refused values change nothing.
TEST_F(CmdMain, DraftingSettingKeyinsSetTheActiveParameters) {
    ASSERT_EQ(hostKeyin_execute("Kestraline DraftCmd Dimension TEXT WIDTH 0.25"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("Kestraline DraftCmd Dimension TEXT HEIGHT 0.5"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("Kestraline DraftCmd Dimension TEXT COLOR 3"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("Kestraline DraftCmd Dimension TEXT WEIGHT 2"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("Kestraline DraftCmd Dimension TERMINATOR SCALE 1.5"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("Kestraline DraftCmd LineStyle SCALE 4"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("Kestraline DraftCmd LineSpacing TYPE 3"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("Kestraline DraftCmd TextStyle COLOR 5"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("Kestraline DraftCmd Font ACTIVE 7"), HOST_SUCCESS);
    // A dimension style is made active first, so DimStyle NONE has one to clear, leaving "".
    ASSERT_EQ(hostKeyin_execute("dimstyle active Civil"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_execute("Kestraline DraftCmd DimStyle NONE"), HOST_SUCCESS);
    const HostActiveParams& a = hostActive_get();
    EXPECT_DOUBLE_EQ(a.dimTextWidth, 0.25);
    EXPECT_DOUBLE_EQ(a.dimTextHeight, 0.5);
    // Colour and weight each have a separate "set" flag besides the value.
    EXPECT_TRUE(a.dimTextColourSet);
    EXPECT_EQ(a.dimTextColour.index, 3u);
    EXPECT_TRUE(a.dimTextWeightSet);
    EXPECT_EQ(a.dimTextWeight, 2u);
    EXPECT_DOUBLE_EQ(a.terminatorScale, 1.5);
    EXPECT_DOUBLE_EQ(a.lineStyleScale, 4.0);
    EXPECT_EQ(a.lineSpacingType, 3);
    EXPECT_TRUE(a.textColourOverride);
    EXPECT_EQ(a.textColour.index, 5u);
    EXPECT_EQ(a.font, 7);
    EXPECT_EQ(a.dimStyle, "");

    // A colour the host refuses leaves the text colour override off.
    hostActive_reset();
    hostKeyin_execute("Kestraline DraftCmd TextStyle COLOR 300");
    EXPECT_FALSE(hostActive_get().textColourOverride);
    EXPECT_NE(hostMsg_last(HostMsgArea::Error).find("Invalid text colour \"300\""), std::string::npos)
        << hostMsg_last(HostMsgArea::Error);
    // A negative width is refused, so the width stays at its reset value of 0.0.
    hostKeyin_execute("Kestraline DraftCmd Dimension TEXT WIDTH -1");
    EXPECT_DOUBLE_EQ(hostActive_get().dimTextWidth, 0.0);
}

TEST_F(CmdMain, AngleFlipTurnsUpsideDownAnglesOnly) {
    // Angles strictly between 90 and 270 turn by 180 modulo 360, e.g. 269 becomes 89 and 180
    // becomes 0. The angles 90 and 270 themselves, and those outside that range, stay as they are.
    const std::pair<double, double> cases[] = {
        {0.0, 0.0}, {45.0, 45.0}, {90.0, 90.0}, {90.5, 270.5}, {180.0, 0.0}, {269.0, 89.0}, {270.0, 270.0},
        {300.0, 300.0}};
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before);
        // The current parameters are copied, so only the angle changes between cases.
        HostActiveParams p = hostActive_get();
        p.angle = before;
        hostActive_set(p);
        ASSERT_EQ(hostKeyin_execute("Kestraline DraftCmd Angle FLIP"), HOST_SUCCESS);
        EXPECT_DOUBLE_EQ(hostActive_get().angle, after);
    }
}

}  // namespace
