/*
 * Tests the server version upgrade: the check that offers a newer installed version, the upgrade
 * that rewrites the server's Version.cfg, the workstation's client file and an external file in
 * turn, the handling of a version locked at a configuration level, and the administrator-only
 * keyin. The fixture starts with server and client at 60500, writes the client file, and logs in
 * as administrator; the newest program folder in the fixture's server is 60610.
 * serverConfigUpgrade_reset runs in both SetUp and TearDown so that an offer remembered by one
 * test is never seen by another. Tests that need the offer box call noAutoPatch first.
 */
#include <filesystem>
#include <sys/stat.h>

#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettings.h"
#include "app/server/serverConfig.h"
#include "app/server/serverConfigUpgrade.h"
#include "app/users/usersFile.h"
#include "host/hostKeyin.h"
#include "test_serverSetupFixture.h"

namespace fs = std::filesystem;
using kltest::readFile;
using kltest::writeFile;

namespace {

class UpgradeFixture : public ServerFixture {
protected:
    std::string versionFile;

    void SetUp() override {
        ServerFixture::SetUp();
        versionFile = serverDir + "Config/Version.cfg";
        configure("60500", "60500");
        writeClientConfig("60500");
        serverConfigUpgrade_reset();
        // Moving the server version is an administrator's command.
        gSettings.session.bLoggedIn = 1;
        // The rights and the logged-in flag are globals, so TearDown clears them before the base
        // teardown.
        gSettings.session.ulRights = USERS_RIGHT_ADMINISTRATOR;
    }

    void TearDown() override {
        gSettings.session.bLoggedIn = 0;
        gSettings.session.ulRights = 0;
        serverConfigUpgrade_reset();
        ServerFixture::TearDown();
    }

    // Without this INI file the check offers the upgrade instead of applying it at once, as
    // InstallerFlagUpgradesAtOnce shows.
    void noAutoPatch() { fs::remove(serverDir + "Config/MicroStation.INI"); }

    // The value is read with the last argument true and the return code ignored, so an undefined
    // version reads as empty.
    static std::string version() {
        std::string value;
        hostCfg_getVariable("_KESTRALINE_SERVER_VERSION", &value, true);
        return value;
    }
};

}  // namespace

// ---- The administrator's check ----

TEST_F(UpgradeFixture, NewerVersionIsOfferedAndAcceptedByQueueingTheUpgrade) {
    noAutoPatch();
    std::vector<std::string> queued;
    // Registering this entry for the upgrade command's number makes the queued keyin call the
    // lambda, which records its argument string instead of upgrading.
    HostCmdEntry entry{[&](const std::string& args) { queued.push_back(args); },
                       CMD_KESTRALINE_SETTINGS_UPGRADESERVERVERSION};
    ASSERT_EQ(hostKeyin_registerCommandNumbers(&entry, 1), HOST_SUCCESS);
    answer("serverUpgrade.available => Yes, upgrade to the new version\n");

    // A true result means the upgrade was accepted and queued, not that it has run.
    EXPECT_TRUE(serverConfig_checkForNewerServerVersions());
    ASSERT_EQ(hostUi_history().size(), 1u);
    const HostUiRecord& box = hostUi_history()[0];
    EXPECT_EQ(box.type, HostUiRequestType::RadioChoice);
    EXPECT_EQ(box.title, "Server Upgrade Available");
    EXPECT_EQ(box.text, "A new version of Kestraline has been installed on the server.\n\nDo you wish to "
                        "upgrade all users to it now?");
    // Nothing is changed until the queued command runs.
    EXPECT_EQ(readFile(versionFile), "# Every workstation runs this version.\r\n_KESTRALINE_SERVER_VERSION = 60500\r\n");
    hostKeyin_runQueue();
    // The accepted offer is queued as the upgrade command with argument "1".
    EXPECT_EQ(queued, std::vector<std::string>{"1"});
    std::string current, newest;
    // The stub did not upgrade, so the remembered offer still reads 60500 to 60610.
    ASSERT_TRUE(serverConfigUpgrade_lastSeen(&current, &newest));
    EXPECT_EQ(current, "60500");
    EXPECT_EQ(newest, "60610");
}

TEST_F(UpgradeFixture, AcceptedOfferIsCarriedOutAsOffered) {
    noAutoPatch();
    // "1" picks the first choice, the upgrade, by its number.
    answer("serverUpgrade.available => 1\n");
    ASSERT_TRUE(serverConfig_checkForNewerServerVersions());
    // Another version is installed before the queued command runs.
    fs::create_directories(serverDir + "bin/x64/60700");
    writeFile(serverDir + "bin/x64/60700/Kestraline.ma", "program 60700\n");
    cmd_kestraline_settings_upgradeserverversion("1");
    // The upgrade goes to the offered 60610, not to the 60700 now installed.
    EXPECT_EQ(version(), "60610");
    // Carrying out the offer clears it, so nothing remains remembered.
    EXPECT_FALSE(serverConfigUpgrade_lastSeen(nullptr, nullptr));
}

TEST_F(UpgradeFixture, DecliningTheOffer) {
    noAutoPatch();
    const std::string before = readFile(clientConfigFile());
    struct Case {
        const char* answer;
        bool stopAsking;
    } cases[] = {{"2", false}, {"Cancel", false}, {"No, don't upgrade and don't ask me again", true}};
    for (const auto& c : cases) {
        // Each pass rewrites the client file and turns the check back on, so an earlier pass's
        // "don't ask again" does not carry over.
        writeClientConfig("60500");
        define("KESTRALINE_CHECK_SERVER_UPDATES", "1");
        answer(std::string("serverUpgrade.available => ") + c.answer + "\n");
        EXPECT_FALSE(serverConfig_checkForNewerServerVersions()) << c.answer;
        EXPECT_TRUE(hostKeyin_queueEmpty()) << c.answer;
        EXPECT_EQ(version(), "60500");
        if (c.stopAsking) {
            std::string expected = before;
            // 35 is the length of "KESTRALINE_CHECK_SERVER_UPDATES = 1", so only that line
            // changes, from 1 to 0.
            expected.replace(expected.find("KESTRALINE_CHECK_SERVER_UPDATES = 1"), 35,
                             "KESTRALINE_CHECK_SERVER_UPDATES = 0");
            EXPECT_EQ(readFile(clientConfigFile()), expected);
            // And it is not asked again in this session.
            hostUi_reset();
            answer("");
            // With no replies scripted, the check returns false without showing any box.
            EXPECT_FALSE(serverConfig_checkForNewerServerVersions());
            EXPECT_TRUE(hostUi_history().empty());
        } else {
            EXPECT_EQ(readFile(clientConfigFile()), before) << c.answer;
        }
    }
}

TEST_F(UpgradeFixture, NothingIsOfferedWithoutANewerVersion) {
    noAutoPatch();
    struct Case {
        const char* name;
        const char* variable;
        const char* value;  // nullptr: undefine
    } cases[] = {
        {"server checks off", "KESTRALINE_CHECK_SERVER_UPDATES", "0"},
        {"no server program folder", "KESTRALINE_SERVER_BIN_PATH", nullptr},
        {"already the newest", "_KESTRALINE_SERVER_VERSION", "60610"},
        {"newer than any folder", "_KESTRALINE_SERVER_VERSION", "70000"},
        {"no version in force", "_KESTRALINE_SERVER_VERSION", nullptr},
    };
    // Each pass resets the configuration and drops the user-level check flag, so only the case's
    // one variable differs from a setup that would offer 60610.
    for (const auto& c : cases) {
        configure("60500", "60500");
        hostCfg_undefine("KESTRALINE_CHECK_SERVER_UPDATES", HOSTCFG_LEVEL_USER);
        // A null value undefines the variable at user level instead of defining it.
        if (c.value)
            define(c.variable, c.value);
        else
            hostCfg_undefine(c.variable, HOSTCFG_LEVEL_USER);
        EXPECT_FALSE(serverConfig_checkForNewerServerVersions()) << c.name;
        EXPECT_TRUE(hostUi_history().empty()) << c.name;
    }
}

TEST_F(UpgradeFixture, InstallerFlagUpgradesAtOnce) {
    // The fixture's MicroStation.INI asks for automatic upgrades.
    EXPECT_TRUE(serverConfig_checkForNewerServerVersions());
    // Only the restart notice is shown; no offer is made.
    EXPECT_EQ(boxesShown(), std::vector<std::string>{"serverUpgrade.restart"});
    EXPECT_EQ(readFile(versionFile), "# Every workstation runs this version.\r\n_KESTRALINE_SERVER_VERSION = 60610\r\n");
    EXPECT_NE(readFile(clientConfigFile()).find("\r\n_KESTRALINE_SERVER_VERSION = 60610\r\n"), std::string::npos);
    EXPECT_EQ(version(), "60610");
    // The upgrade ran directly, so nothing was queued.
    EXPECT_TRUE(hostKeyin_queueEmpty());
}

// ---- Upgrading the server version ----

TEST_F(UpgradeFixture, UpgradeRewritesEveryFileInTurn) {
    const std::string external = root + "external.cfg";
    // The external file uses "\n" endings; the rewrite keeps them, along with its other lines.
    writeFile(external, "# shared\n_KESTRALINE_SERVER_VERSION = 60500\nOTHER = 1\n");
    define("_KESTRALINE_EXTERNAL_CONFIG_FILE", external);

    EXPECT_EQ(serverConfig_upgradeServerVersion("60500", "60610", true, true), HOST_SUCCESS);
    EXPECT_EQ(readFile(external), "# shared\n_KESTRALINE_SERVER_VERSION = 60610\nOTHER = 1\n");
    EXPECT_EQ(version(), "60610");
    // The files are rewritten in a fixed order, the server's version file first, then the client
    // file, then the external file, each logged.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "BEGIN Update Server Version",
                           "Current Server version = '60500', new server ver = '60610'",
                           "Found config file at '" + versionFile + "'",
                           "Config file '" + versionFile + "' update to 60610 successful",
                           "Found config file at '" + clientConfigFile() + "'",
                           "Config file '" + clientConfigFile() + "' update to 60610 successful",
                           "External Config file '" + external + "' update to 60610 successful.",
                           "MESSAGE: Kestraline has been upgraded to version 60610 for all users.\n\n"
                           "Please restart for the new version to take effect.",
                           "END Update Server Version",
                       }));
}

TEST_F(UpgradeFixture, NothingHappensForMissingOrEqualVersions) {
    const std::string before = readFile(versionFile);
    // An empty current or new version is refused.
    EXPECT_EQ(serverConfig_upgradeServerVersion("", "60610", true, true), HOST_ERROR);
    EXPECT_EQ(serverConfig_upgradeServerVersion("60500", "", true, true), HOST_ERROR);
    // Equal versions succeed without doing or logging anything.
    EXPECT_EQ(serverConfig_upgradeServerVersion("60610", "60610", true, true), HOST_SUCCESS);
    EXPECT_TRUE(lines().empty());
    // '6061O' has a letter in place of a digit, so it is not a valid version.
    EXPECT_EQ(serverConfig_upgradeServerVersion("60500", "6061O", true, true), HOST_ERROR);
    EXPECT_TRUE(logged("WARNING: '6061O' is not a valid server version"));
    EXPECT_EQ(readFile(versionFile), before);
}

TEST_F(UpgradeFixture, UnwritableVersionFileIsRetriedThenStopsTheUpgrade) {
    fs::remove(versionFile);
    // With a folder at the file's path, every attempt to rewrite it fails.
    fs::create_directories(versionFile);  // a folder where the file should be cannot be rewritten
    const std::string before = readFile(clientConfigFile());
    // The first retry box is answered OK, so the write is tried again; the second is answered
    // Cancel.
    answer("serverUpgrade.retryServer => OK\nserverUpgrade.retryServer => Cancel\n");

    EXPECT_EQ(serverConfig_upgradeServerVersion("60500", "60610", true, true), HOST_ERROR);
    EXPECT_EQ(boxesShown(), (std::vector<std::string>{"serverUpgrade.retryServer", "serverUpgrade.retryServer"}));
    EXPECT_EQ(hostUi_history()[0].text,
              "Warning: couldn't write to the server global configuration file:\n'" + versionFile +
                  "'\n\nMake sure this file is not open in any other application and the user has "
                  "write privileges to this directory.\n\nSelect 'OK' to try again or 'Cancel' to abort.");
    const std::string failed =
        "Config file update to 60610 failed: could not rewrite file: '" + versionFile + "'.";
    const auto written = lines();
    // One failure line is logged for each attempt, two in all.
    EXPECT_EQ(std::count(written.begin(), written.end(), failed), 2);
    // The version file is rewritten first, so its failure stops the upgrade before the client file
    // is touched.
    EXPECT_EQ(readFile(clientConfigFile()), before);
    EXPECT_EQ(version(), "60500");
    // The closing log line is written even when the upgrade stops early.
    EXPECT_EQ(lines().back(), "END Update Server Version");
}

TEST_F(UpgradeFixture, AutomaticUpgradeDoesNotAskAfterAFailure) {
    fs::remove_all(clientDir + "Config");
    // A folder takes the client file's place, so only the second file in the sequence fails.
    fs::create_directories(clientConfigFile());
    // With both flags false, no box is shown after the failure.
    EXPECT_EQ(serverConfig_upgradeServerVersion("60500", "60610", false, false), HOST_ERROR);
    EXPECT_TRUE(hostUi_history().empty());
    EXPECT_TRUE(logged("Config file update to 60610 failed: could not rewrite file: '" + clientConfigFile() + "'."));
    // The server's version file was already moved; the workstation's file is retried next time.
    EXPECT_NE(readFile(versionFile).find("= 60610"), std::string::npos);
}

// ---- A level that has locked the version ----

TEST_F(UpgradeFixture, SiteLevelLockOffersTheSiteFile) {
    const std::string site = root + "site/";
    const std::string standards = site + "standards.cfg";
    // %lock fixes the variable at the level the file is read at, so the upgrade cannot simply
    // redefine it.
    const std::string original = "# site\n_KESTRALINE_SERVER_VERSION = 60500\n%lock _KESTRALINE_SERVER_VERSION\n";
    struct Case {
        const char* answer;
        const char* line;
        std::string opened;  // what was opened for the user
        bool rewritten;
    } cases[] = {
        {"1", nullptr, "", true},
        {"2", "User chose to update Server version 60610 manually", "true " + standards, false},
        {"Open Windows Explorer and let me find the correct file myself",
         "User chose to update Server version 60610 through Explorer", "true " + site, false},
        {"Cancel", "User chose to cancel update to Server version 60610", "", false},
    };
    for (const auto& c : cases) {
        // Each pass starts the host configuration afresh from root + "host/", so the previous
        // pass's lock does not remain.
        hostCfg_reset();
        ASSERT_EQ(hostCfg_initSession(root + "host/"), HOST_SUCCESS);
        hostCfg_define("KESTRALINE_CURRENT_PLATFORM", "x64", HOSTCFG_LEVEL_APPLICATION);
        configure("60500", "60500");
        fs::create_directories(site);
        writeFile(standards, original);
        hostCfg_define("_USTN_SITE", site, HOSTCFG_LEVEL_SYSTEM);
        std::string error;
        ASSERT_EQ(hostCfg_processFile(standards, HOSTCFG_LEVEL_SITE, &error), HOST_SUCCESS) << error;
        hostShell_reset();
        // The opener is the no-op program true, and the history records the command line it would
        // run: "true" followed by the path.
        hostShell_setOpener({"true"});
        hostUi_reset();
        serverNotice_reset();
        answer(std::string("serverUpgrade.levelOptions => ") + c.answer + "\n");

        // Each choice, including Cancel, still returns success.
        EXPECT_EQ(serverConfig_upgradeServerVersion("60500", "60610", true, false), HOST_SUCCESS) << c.answer;
        EXPECT_TRUE(logged("Server version variable detected at level 2.")) << c.answer;
        ASSERT_EQ(hostUi_history().size(), 1u) << c.answer;
        EXPECT_EQ(hostUi_history()[0].title, "Configuration File Options");
        EXPECT_EQ(hostUi_history()[0].text,
                  "WARNING: The configuration variable '_KESTRALINE_SERVER_VERSION' is currently set "
                  "at the Site/Standards level in configuration file:\n\n '" + standards +
                      "'\n\nThe variable will need to be set in order to work. What do you wish to do?");
        if (c.rewritten) {
            EXPECT_EQ(readFile(standards),
                      "# site\n_KESTRALINE_SERVER_VERSION = 60610\n%lock _KESTRALINE_SERVER_VERSION\n");
            // Only the first choice rewrites the site file, changing the version and keeping the
            // %lock line.
            EXPECT_TRUE(logged("Site Config file '" + standards + "' update to 60610 successful."));
        } else {
            EXPECT_EQ(readFile(standards), original) << c.answer;
            EXPECT_TRUE(logged(c.line)) << c.answer;
        }
        EXPECT_EQ(hostShell_history(),
                  c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened})
            << c.answer;
        // The server's own files are moved whatever is chosen for the site file.
        EXPECT_NE(readFile(versionFile).find("= 60610"), std::string::npos);
        // The version file is put back to 60500 so the next pass has something to upgrade.
        writeFile(versionFile, "_KESTRALINE_SERVER_VERSION = 60500\n");
    }
}

TEST_F(UpgradeFixture, OtherLevelsAreLeftToTheAdministrator) {
    const std::string workset = root + "workset.cfg";
    writeFile(workset, "_KESTRALINE_SERVER_VERSION = 60500\n%lock _KESTRALINE_SERVER_VERSION\n");
    // The user-level definition is removed, so the locked workset definition is the one found.
    hostCfg_undefine("_KESTRALINE_SERVER_VERSION", HOSTCFG_LEVEL_USER);
    std::string error;
    // The workset file is read at workset level, locking the variable there.
    ASSERT_EQ(hostCfg_processFile(workset, HOSTCFG_LEVEL_WORKSET, &error), HOST_SUCCESS) << error;

    // The upgrade still succeeds although the workset file is left as it was.
    EXPECT_EQ(serverConfig_upgradeServerVersion("60500", "60610", true, false), HOST_SUCCESS);
    EXPECT_TRUE(logged("Server version variable detected at level 4."));
    EXPECT_TRUE(logged("User has to upgrade Server version 60610 manually"));
    // At this level the only box is a notice; there is no option to rewrite the file.
    EXPECT_EQ(boxesShown(), std::vector<std::string>{"serverUpgrade.manual"});
    EXPECT_EQ(hostUi_history()[0].text,
              "WARNING: The configuration variable '_KESTRALINE_SERVER_VERSION' is currently set at "
              "the Workset level. You will need to open the configuration file manually and set the "
              "version using a text editor.");
    EXPECT_EQ(readFile(workset), "_KESTRALINE_SERVER_VERSION = 60500\n%lock _KESTRALINE_SERVER_VERSION\n");
}

TEST_F(UpgradeFixture, LevelFileIsFoundWhereTheVariableIsDefined) {
    const std::string site = root + "site/";
    fs::create_directories(site);
    writeFile(site + "10-first.cfg", "OTHER = 1\n");
    // Two files define the variable; the test expects 20-second.cfg, the first defining file after
    // 10-first.cfg, which lacks it, over 30-third.cfg.
    writeFile(site + "20-second.cfg", "_KESTRALINE_SERVER_VERSION = 60500\n");
    writeFile(site + "30-third.cfg", "_KESTRALINE_SERVER_VERSION = 60400\n");
    hostCfg_define("_USTN_SITE", site, HOSTCFG_LEVEL_SYSTEM);
    std::string file;
    ASSERT_EQ(serverConfigUpgrade_levelFile("_KESTRALINE_SERVER_VERSION", HOSTCFG_LEVEL_SITE, &file), HOST_SUCCESS);
    EXPECT_EQ(file, site + "20-second.cfg");
    // standards.cfg is the site's file whenever it exists.
    writeFile(site + "standards.cfg", "# site standards\n");
    ASSERT_EQ(serverConfigUpgrade_levelFile("_KESTRALINE_SERVER_VERSION", HOSTCFG_LEVEL_SITE, &file), HOST_SUCCESS);
    EXPECT_EQ(file, site + "standards.cfg");

    // The user's file named by _USTN_USERCFG; when it does not define the variable, the file of
    // that level that did.
    const std::string ucf = root + "user.ucf";
    const std::string personal = root + "personal.cfg";
    writeFile(ucf, "# nothing here\n");
    writeFile(personal, "_KESTRALINE_SERVER_VERSION = 60500\n");
    hostCfg_define("_USTN_USERCFG", ucf, HOSTCFG_LEVEL_SYSTEM);
    // Before personal.cfg is read, the file named by _USTN_USERCFG is returned.
    ASSERT_EQ(serverConfigUpgrade_levelFile("_KESTRALINE_SERVER_VERSION", HOSTCFG_LEVEL_USER, &file), HOST_SUCCESS);
    EXPECT_EQ(file, ucf);
    hostCfg_undefine("_KESTRALINE_SERVER_VERSION", HOSTCFG_LEVEL_USER);
    std::string error;
    ASSERT_EQ(hostCfg_processFile(personal, HOSTCFG_LEVEL_USER, &error), HOST_SUCCESS) << error;
    // Once personal.cfg has defined the variable at user level, that file is returned instead.
    ASSERT_EQ(serverConfigUpgrade_levelFile("_KESTRALINE_SERVER_VERSION", HOSTCFG_LEVEL_USER, &file), HOST_SUCCESS);
    EXPECT_EQ(file, personal);

    // Project and role levels have no file to offer, so the lookup fails.
    EXPECT_EQ(serverConfigUpgrade_levelFile("_KESTRALINE_SERVER_VERSION", HOSTCFG_LEVEL_PROJECT, &file), HOST_ERROR);
    EXPECT_EQ(serverConfigUpgrade_levelFile("_KESTRALINE_SERVER_VERSION", HOSTCFG_LEVEL_ROLE, &file), HOST_ERROR);
}

// ---- The keyin ----

TEST_F(UpgradeFixture, OnlyAnAdministratorMovesTheServerVersion) {
    noAutoPatch();
    // Neither no rights nor the Configure and user-manager rights together count as administrator.
    for (uint32_t rights : {0u, USERS_RIGHT_CONFIGURE | USERS_RIGHT_VIEW_USER_MANAGER}) {
        gSettings.session.ulRights = rights;
        hostUi_reset();
        answer("serverUpgrade.confirm => Yes\n");
        // Both the asking form and the accepted form are refused, so each pass shows two boxes and
        // the version stays 60500.
        cmd_kestraline_settings_upgradeserverversion("");
        cmd_kestraline_settings_upgradeserverversion("1");
        EXPECT_EQ(version(), "60500");
        ASSERT_EQ(boxesShown().size(), 2u);
    }
    EXPECT_EQ(hostUi_history().back().text,
              "WARNING: You do not currently have the required 'Administrator' privilege.\n\nContact your "
              "Kestraline Server Administrator to be granted this privilege.");
}

TEST_F(UpgradeFixture, UpgradeCommand) {
    noAutoPatch();
    // Without an argument the command asks first; "No" leaves the version as it is.
    answer("serverUpgrade.confirm => No\n");
    cmd_kestraline_settings_upgradeserverversion("");
    EXPECT_EQ(boxesShown(), std::vector<std::string>{"serverUpgrade.confirm"});
    EXPECT_EQ(version(), "60500");

    // Accepted at login: no second question.
    hostUi_reset();
    answer("");
    // The argument is accepted with surrounding spaces and skips the confirmation.
    cmd_kestraline_settings_upgradeserverversion(" 1 ");
    EXPECT_EQ(boxesShown(), std::vector<std::string>{"serverUpgrade.restart"});
    EXPECT_EQ(version(), "60610");

    hostUi_reset();
    answer("");
    // Once the server runs the newest version, the command only reports that there is nothing to
    // upgrade to.
    cmd_kestraline_settings_upgradeserverversion("1");
    EXPECT_EQ(boxesShown(), std::vector<std::string>{"serverUpgrade.none"});
}
