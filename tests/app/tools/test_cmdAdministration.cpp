/*
 * Runs the ADMINISTRATION and CONFIGURATION keyins end to end through hostKeyin_execute. Each test
 * starts from a reset host with the command table loaded and a session holding only the Configure
 * right. Program launches are captured in the shell history, and the file opener is replaced by
 * /bin/true so that opened() can list exactly what would have been opened. Boxes are answered from
 * a script file, and run() drains the keyin queue after each keyin, because several commands defer
 * their work to queued keyins. The derived fixture grants the Administrator right and builds a
 * server folder with an executable preferences editor and an administrator configuration file.
 */
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettings.h"
#include "app/main/mainCommands.h"
#include "app/main/mainUtilityCommands.h"
#include "app/tools/cmdAdministration.h"
#include "app/tools/cmdConfiguration.h"
#include "app/users/usersFile.h"
#include "host/hostCfg.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostMsg.h"
#include "host/hostShell.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testHost.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

// gSettings is global, so SetUp and TearDown both set the session fields that the tests change.
class CmdAdministration : public ::testing::Test {
protected:
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        kltest::resetHost();
        // The command table is loaded and the utility commands are published before any keyin is
        // dispatched; a failure stops the test.
        ASSERT_EQ(mainCommandTable_load(), HOST_SUCCESS);
        ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
        // As a session is before a login: Configure is held.
        gSettings.session.bLoggedIn = 0;
        gSettings.session.ulRights = USERS_RIGHT_CONFIGURE;
        // The opener is only recorded here: a program that does nothing stands in for it.
        opener = "/bin/true";
        hostShell_reset();
        hostShell_setOpener({opener});
    }
    void TearDown() override {
        // These globals outlive the test, so they are cleared here for the next test.
        gSettings.session.bLoggedIn = 0;
        gSettings.session.ulRights = 0;
        gSettings.prompts.disabled.iCreateNewDisciplineConfig = 0;
        kltest::resetHost();
    }
    // Runs a keyin with the work it queued, and waits for the programs it started.
    int run(const std::string& keyin) {
        // The keyin's own return code is returned, not the queue's.
        int rc = hostKeyin_execute(keyin);
        // Queued follow-up keyins run here, so their effects are visible when run() returns.
        hostKeyin_runQueue();
        return rc;
    }
    // The targets handed to the opener, one a line.
    std::string opened() {
        std::string out;
        for (const std::string& line : hostShell_history())
            if (line.rfind(opener + " ", 0) == 0) out += line.substr(opener.size() + 1) + "\n";
        return out;
    }
    std::string lastBoxText() {
        const auto& history = hostUi_history();
        // An empty history gives "" instead of an out-of-range access.
        return history.empty() ? "" : history.back().text;
    }
    void answers(const std::string& text) {
        // The answer file lives in the test's temporary folder, so it disappears with it.
        std::string path = dir.file("answers.txt");
        kltest::writeFile(path, text);
        std::string error;
        ASSERT_EQ(hostUi_loadAnswers(path, &error), HOST_SUCCESS) << error;
        hostUi_setResponder(HostUiResponder::Scripted);
    }
    kltest::TempDir dir;
    std::string opener;
};

// Nobody holds the Administrator right until someone logs in as an administrator.
TEST_F(CmdAdministration, AdministrationCommandsNeedTheAdministratorRight) {
    // The server folder is defined, so the refusal below comes from the missing right.
    ASSERT_EQ(hostCfg_define("KESTRALINE_SERVER_DIR", dir.path.string() + "/", HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
    const char* keyins[] = {"KESTRALINE ADMINISTRATION", "KESTRALINE ADMINISTRATION EDITDEFAULTSETTINGS",
                            "KESTRALINE ADMINISTRATION EDITDEFAULTCONFIG",
                            "KESTRALINE ADMINISTRATION VIEWCURRENTSETTINGS",
                            "KESTRALINE ADMINISTRATION VIEWCURRENTCONFIG",
                            "KESTRALINE ADMINISTRATION PROMPT DISABLECREATENEWDISCIPLINECFG"};
    // Logged in, but without the right.
    gSettings.session.bLoggedIn = 1;
    // These two rights are held, but the Administrator right is not.
    gSettings.session.ulRights = USERS_RIGHT_CONFIGURE | USERS_RIGHT_EDIT_TABLES;
    for (const char* keyin : keyins) {
        SCOPED_TRACE(keyin);
        // The box history is cleared on each pass so that exactly one warning box is counted per
        // keyin.
        hostUi_reset();
        EXPECT_EQ(run(keyin), HOST_ERROR);
        ASSERT_EQ(hostUi_history().size(), 1u);
        EXPECT_EQ(lastBoxText(),
                  "WARNING: You do not currently have the required 'Administrator' privilege.\n\n"
                  "Contact your Kestraline Server Administrator to be granted this privilege.");
    }
    EXPECT_EQ(opened(), "");
    EXPECT_TRUE(hostShell_history().empty());
    // The refused PROMPT keyin leaves the setting at 0.
    EXPECT_EQ(gSettings.prompts.disabled.iCreateNewDisciplineConfig, 0);
}

class CmdAdministrationAsAdministrator : public CmdAdministration {
protected:
    void SetUp() override {
        CmdAdministration::SetUp();
        gSettings.session.bLoggedIn = 1;
        // Administrator is the only right held.
        gSettings.session.ulRights = USERS_RIGHT_ADMINISTRATOR;
        server = dir.path.string() + "/server/";
        fs::create_directories(server + "bin");
        fs::create_directories(server + "Config");
        fs::create_directories(dir.file("temp"));
        preferences = server + "bin/Preferences.exe";
        // The editor is a shell script made executable with mode 0755, so that it can be launched.
        kltest::writeFile(preferences, "#!/bin/sh\n");
        ::chmod(preferences.c_str(), 0755);
        config = server + "Config/Global Configuration.cfg";
        kltest::writeFile(config, "_KESTRALINE_CHECK_CELLS = 1\n");
        ASSERT_EQ(hostCfg_define("KESTRALINE_SERVER_DIR", server, HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
        // MS_TEMP decides where the current configuration file is written, which is the path
        // stored in current.
        ASSERT_EQ(hostCfg_define("MS_TEMP", dir.file("temp") + "/", HOSTCFG_LEVEL_PREDEFINED), HOST_SUCCESS);
        ASSERT_EQ(hostCfg_define("KESTRALINE_SETTINGS_DIR", dir.file("settings"), HOSTCFG_LEVEL_USER), HOST_SUCCESS);
        current = dir.file("temp") + "/Kestraline Current Configuration.cfg";
        settingsFile = dir.file("settings") + "/Kestraline.xml";
    }
    std::string server, preferences, config, current, settingsFile;
};

TEST_F(CmdAdministrationAsAdministrator, PreferencesEditorGetsTheSettingsFiles) {
    run("KESTRALINE ADMINISTRATION EDITDEFAULTSETTINGS");
    ASSERT_EQ(hostShell_history().size(), 1u);
    // The editor receives the default file first, then DEFAULT:, CURRENT: and USER: arguments,
    // each joined to its path with no space.
    EXPECT_EQ(hostShell_history()[0], preferences + " " + config + " DEFAULT:" + config + " CURRENT:" + current +
                                          " USER:" + settingsFile);
    // The current configuration lists the application's variables in force.
    EXPECT_EQ(kltest::readFile(current), "KESTRALINE_SERVER_DIR = " + server + "\r\nKESTRALINE_SETTINGS_DIR = " +
                                             dir.file("settings") + "\r\n");

    hostShell_reset();
    // The opener is set again after the history reset.
    hostShell_setOpener({opener});
    run("KESTRALINE ADMINISTRATION VIEWCURRENTSETTINGS");
    // Viewing makes two launches: the editor, and the opener on the current file.
    ASSERT_EQ(hostShell_history().size(), 2u);
    // In view mode the current file comes first and there is no CURRENT: argument.
    EXPECT_EQ(hostShell_history()[0], preferences + " " + current + " DEFAULT:" + config + " USER:" + settingsFile);
    EXPECT_EQ(opened(), current + "\n");

    fs::remove(preferences);
    run("KESTRALINE ADMINISTRATION EDITDEFAULTSETTINGS");
    // Once the editor is removed, the keyin shows this warning instead of launching anything.
    EXPECT_EQ(lastBoxText(), "WARNING: Couldn't find the preferences editor:\n'" + preferences +
                                 "'.\n\nCheck that the workspace configuration variable 'KESTRALINE_SERVER_DIR' names "
                                 "the Kestraline server installation.");
}

TEST_F(CmdAdministrationAsAdministrator, ConfigurationFilesOpenWithTheirProgram) {
    run("KESTRALINE ADMINISTRATION VIEWCURRENTCONFIG");
    run("KESTRALINE ADMINISTRATION EDITDEFAULTCONFIG");
    // VIEWCURRENTCONFIG opens the current file and EDITDEFAULTCONFIG opens the administrator file,
    // both through the opener.
    EXPECT_EQ(opened(), current + "\n" + config + "\n");
    // The administration box offers the same functions.
    answers("administration.choose => View the current configuration\nadministration.choose => [Cancel]\n");
    // The first box answer chooses to view the current configuration; the second cancels, so it
    // adds nothing to opened().
    run("KESTRALINE ADMINISTRATION");
    run("KESTRALINE ADMINISTRATION");
    EXPECT_EQ(opened(), current + "\n" + config + "\n" + current + "\n");
}

TEST_F(CmdAdministrationAsAdministrator, DisciplineConfigurationPromptSwitch) {
    int32_t& disabled = gSettings.prompts.disabled.iCreateNewDisciplineConfig;
    disabled = 0;
    // An empty argument toggles the setting (0 to 1, then back to 0). " ON" and "on" set 1, "0"
    // and "off" set 0, and "maybe" leaves the 1 from "1" in place and warns.
    const std::pair<const char*, int32_t> steps[] = {{"", 1}, {"", 0}, {" ON", 1}, {"on", 1}, {"0", 0}, {"off", 0},
                                                     {"1", 1}, {"maybe", 1}};
    for (const auto& [argument, expected] : steps) {
        SCOPED_TRACE(argument);
        run(std::string("KESTRALINE ADMINISTRATION PROMPT DISABLECREATENEWDISCIPLINECFG ") + argument);
        EXPECT_EQ(disabled, expected);
    }
    EXPECT_EQ(lastBoxText(), "WARNING: Expected on, off, 1 or 0, not 'maybe'.");
}

TEST_F(CmdAdministration, ManualAndQuickGuideOpenFromTheDocumentsFolder) {
    std::string docs = dir.file("Docs");
    fs::create_directories(docs);
    std::string manual = docs + "/Kestraline for MicroStation Reference Guide.pdf";
    std::string quick = docs + "/Kestraline for MicroStation Help.chm";
    // Only the files' existence matters, not their contents.
    kltest::writeFile(manual, "%PDF");
    kltest::writeFile(quick, "help");
    ASSERT_EQ(hostCfg_define("_KESTRALINE_DOCS_DIR", docs + "/", HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
    std::vector<std::string> sent;
    // The callback records every keyin executed and returns true so that each one still runs. This
    // shows that each HELP keyin queues a RUNFROMCACHE keyin with the quoted path.
    hostKeyin_setPreprocessCallback([&](std::string& k) {
        sent.push_back(k);
        return true;
    });
    run("KESTRALINE ADMINISTRATION HELP MANUAL");
    run("KESTRALINE ADMINISTRATION HELP QUICK");
    EXPECT_EQ(sent, (std::vector<std::string>{"KESTRALINE ADMINISTRATION HELP MANUAL",
                                              "KESTRALINE RUNFROMCACHE \"" + manual + "\"",
                                              "KESTRALINE ADMINISTRATION HELP QUICK",
                                              "KESTRALINE RUNFROMCACHE \"" + quick + "\""}));
    EXPECT_EQ(opened(), manual + "\n" + quick + "\n");
}

TEST_F(CmdAdministration, ReleaseNotesNeedTheirVariableAndTheirFile) {
    // With no _KESTRALINE_README_FILE defined, the first warning names the variable.
    run("KESTRALINE ADMINISTRATION HELP RELEASENOTES");
    EXPECT_EQ(lastBoxText(),
              "WARNING: Couldn't find workspace configuration variable: '_KESTRALINE_README_FILE'.\n\n"
              "Please set this variable to the Release Notes location, which is usually in the 'Docs' "
              "directory of the Kestraline install directory.");
    std::string readme = dir.file("Readme.txt");
    // Now the variable is set, but the file does not exist yet.
    ASSERT_EQ(hostCfg_define("_KESTRALINE_README_FILE", readme, HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
    run("KESTRALINE ADMINISTRATION HELP RELEASENOTES");
    EXPECT_EQ(lastBoxText(),
              "WARNING: Couldn't find Release Notes in:\n'" + readme +
                  "'.\n\nCheck that the file exists and that the workspace configuration variable: "
                  "'_KESTRALINE_README_FILE' has been set correctly.");
    EXPECT_EQ(opened(), "");
    kltest::writeFile(readme, "notes");
    run("KESTRALINE ADMINISTRATION HELP RELEASENOTES");
    EXPECT_EQ(opened(), readme + "\n");
}

TEST_F(CmdAdministration, WebsiteAndAbout) {
    run("KESTRALINE ADMINISTRATION HELP WEBSITE");
    EXPECT_EQ(lastBoxText(),
              "WARNING: Couldn't find website definition.\n\nCheck that the workspace configuration "
              "variable:\n'KESTRALINE_WEBSITE_URL'\nhas been set to a valid internet URL, eg:\n\n "
              "https://www.example.com/");
    ASSERT_EQ(hostCfg_define("KESTRALINE_WEBSITE_URL", "https://kestraline.example/support?a=1&b=2",
                             HOSTCFG_LEVEL_SITE),
              HOST_SUCCESS);
    run("KESTRALINE ADMINISTRATION HELP WEBSITE");
    // The URL reaches the opener unchanged, including the '&' characters.
    EXPECT_EQ(opened(), "https://kestraline.example/support?a=1&b=2\n");
    run("KESTRALINE ADMINISTRATION HELP ABOUT");
    EXPECT_EQ(lastBoxText(), "Kestraline : Version 8.01.76 MicroStation   (English)");
}

TEST_F(CmdAdministration, ConfigurationIsWrittenSortedWithCrLf) {
    // B is defined at the site level and A at the user level, with A referring to B; OTHER does
    // not match the pattern.
    ASSERT_EQ(hostCfg_define("_KESTRALINE_B", "two words", HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("KESTRALINE_A_DIR", "$(_KESTRALINE_B)/x", HOSTCFG_LEVEL_USER), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("OTHER", "left out", HOSTCFG_LEVEL_USER), HOST_SUCCESS);
    std::string path = dir.file("current.cfg");
    kltest::writeFile(path, "previous content");
    std::string error;
    // The old file content is replaced. Values are written expanded, and lines are sorted by byte
    // value, so "KESTRALINE_A_DIR" ('K' is 0x4B) comes before "_KESTRALINE_B" ('_' is 0x5F).
    ASSERT_EQ(cmdAdministration_writeConfiguration("*KESTRALINE*", path, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(kltest::readFile(path), "KESTRALINE_A_DIR = two words/x\r\n_KESTRALINE_B = two words\r\n");

    // A file that cannot be written leaves nothing behind.
    std::string bad = dir.file("missing folder/current.cfg");
    EXPECT_EQ(cmdAdministration_writeConfiguration("*", bad, &error), HOST_ERROR);
    // The missing folder is not created.
    EXPECT_FALSE(fs::exists(dir.file("missing folder")));
}

TEST_F(CmdAdministration, TheAdministratorConfigurationFileIsFoundByConfiguration) {
    std::string path;
    // With no KESTRALINE_SERVER_DIR, no path can be formed.
    EXPECT_EQ(cmdAdministration_configFile(&path), HOST_ERROR);
    ASSERT_EQ(hostCfg_define("KESTRALINE_SERVER_DIR", "/srv/kestraline/", HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
    ASSERT_EQ(cmdAdministration_configFile(&path), HOST_SUCCESS);
    EXPECT_EQ(path, "/srv/kestraline/Config/Global Configuration.cfg");
    // The override's backslash becomes '/' and its variable is expanded.
    ASSERT_EQ(hostCfg_define("_KESTRALINE_CONFIG_FILE", "$(KESTRALINE_SERVER_DIR)site\\admin.cfg", HOSTCFG_LEVEL_SITE),
              HOST_SUCCESS);
    ASSERT_EQ(cmdAdministration_configFile(&path), HOST_SUCCESS);
    EXPECT_EQ(path, "/srv/kestraline/site/admin.cfg");
}

// The support tool hands its filter to the export keyin through the queue; the export writes the
// matching variables to the chosen file and opens it.
TEST_F(CmdAdministration, SupportOptionsQueueTheConfigurationExport) {
    ASSERT_EQ(hostCfg_define("_KESTRALINE_LOG_FILE_DEBUGLEVEL", "1", HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("UNRELATED", "x", HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
    std::string out = dir.file("exported.cfg");
    // The answers go, in order, to the support options box, the tools form, the filter box and the
    // export path box.
    answers("support.options => 1\nsupport.tools => configuration=on\nconfig.filter => *LOG_FILE*\n"
            "config.export => " + out + "\n");
    ASSERT_EQ(hostKeyin_execute("KESTRALINE ADMINISTRATION HELP TECHSUPPORT"), HOST_SUCCESS);
    // The support keyin only queues the export; nothing is written until the queue runs.
    ASSERT_EQ(hostKeyin_queueSize(), 1u);
    EXPECT_EQ(hostKeyin_runQueue(), HOST_SUCCESS);
    // Of the two variables defined here, only the one matching *LOG_FILE* is exported.
    EXPECT_EQ(kltest::readFile(out), "_KESTRALINE_LOG_FILE_DEBUGLEVEL = 1\r\n");
    EXPECT_EQ(opened(), out + "\n");

    // Typed with a quoted filter.
    answers("config.export => " + out + "\n");
    // With the filter given on the keyin, no filter box is asked, so only the export path is
    // scripted.
    run("KESTRALINE CONFIGURATION EXPORT \"UNREL*\"");
    EXPECT_EQ(kltest::readFile(out), "UNRELATED = x\r\n");
}

TEST_F(CmdAdministration, ConfigurationShowNamesValueLevelAndExpansion) {
    ASSERT_EQ(hostCfg_define("KESTRALINE_ROOT", "/k/", HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("KESTRALINE_DOCS", "$(KESTRALINE_ROOT)Docs", HOSTCFG_LEVEL_USER), HOST_SUCCESS);
    run("KESTRALINE CONFIGURATION SHOW KESTRALINE_DOCS");
    // The level is shown in brackets, and an "Expanded:" line follows because the value refers to
    // a variable.
    EXPECT_EQ(lastBoxText(), "KESTRALINE_DOCS [User] = $(KESTRALINE_ROOT)Docs\n\nExpanded: /k/Docs");
    run("KESTRALINE CONFIGURATION SHOW KESTRALINE_ROOT");
    // A value without references shows no expansion line.
    EXPECT_EQ(lastBoxText(), "KESTRALINE_ROOT [Site] = /k/");
    run("KESTRALINE CONFIGURATION SHOW NOPE");
    EXPECT_EQ(lastBoxText(), "WARNING: The configuration variable 'NOPE' is not defined.");
}

TEST_F(CmdAdministration, ConfigurationDebugRunsTheCorrectedCommandLine) {
    std::string temp = dir.file("temp");
    fs::create_directories(temp);
    ASSERT_EQ(hostCfg_define("MS_TEMP", temp + "/", HOSTCFG_LEVEL_PREDEFINED), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("MSDIR", "/opt/host/", HOSTCFG_LEVEL_PREDEFINED), HOST_SUCCESS);
    // The default command line is built from MSDIR and is quoted.
    EXPECT_EQ(cmdConfiguration_debugCommandLine(), "\"/opt/host/kestraline\" cfg list");
    // The answered launch parameters replace the default: a shell that prints a line and exits
    // with status 2.
    answers("configuration.debugTarget => /bin/sh -c \"echo reading site.cfg; exit 2\"\n"
            "configuration.debugOpen => OK\n");
    run("KESTRALINE CONFIGURATION DEBUG");
    const std::string output = temp + "/msdebug.txt";
    // The program's output is captured in msdebug.txt under MS_TEMP.
    EXPECT_EQ(kltest::readFile(output), "reading site.cfg\n");
    EXPECT_EQ(lastBoxText(), "The configuration debug log has been written to:\n'" + output +
                                 "'\n\nThe program reported errors (exit status 2).\n\nDo you wish to open it now?");
    EXPECT_EQ(opened(), output + "\n");
}

TEST_F(CmdAdministration, ConfigurationDebugCancelledOrUnusable) {
    // The first answer cancels; the second leaves a quote unclosed.
    answers("configuration.debugTarget => [Cancel]\nconfiguration.debugTarget => \"\\\"/bin/sh -c\"\n");
    run("KESTRALINE CONFIGURATION DEBUG");
    // Cancelling shows only the prompt, with no warning after it.
    EXPECT_EQ(hostUi_history().size(), 1u);
    run("KESTRALINE CONFIGURATION DEBUG");
    EXPECT_EQ(lastBoxText(), "WARNING: The launch parameters cannot be used:\n\"/bin/sh -c\n\nA quote is not closed.");
    // Neither attempt opened anything.
    EXPECT_EQ(opened(), "");
}

}  // namespace
