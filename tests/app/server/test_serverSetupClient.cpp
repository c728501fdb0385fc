/*
 * Checks how serverConfig_checkForClientInstall decides whether a workstation's client needs
 * configuring, and what it writes when it does. Each test prepares the host configuration through
 * ServerFixture, scripts the answers to any boxes with answer(), calls the check, and then
 * inspects three things: the return code, the numbered notices returned by lines() or logged(),
 * and whether a client configuration file now exists under the scratch APPDATA folder. The answers
 * are consumed in order, so one test can script a wrong form entry, the warning that follows, and
 * then a corrected entry. The last test calls serverConfigClientCheck_findServerVersion directly
 * to pin down which source of the server version wins.
 */
#include <filesystem>

#include "app/server/serverConfig.h"
#include "app/server/serverConfigClientCheck.h"
#include "test_serverSetupFixture.h"

namespace fs = std::filesystem;
using kltest::readFile;
using kltest::writeFile;

namespace {
// Substring test. The written file is checked piece by piece, and each expected entry is wrapped
// in "\r\n" so that it must be a whole CRLF-terminated line rather than part of a longer one.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
}  // namespace

TEST_F(ServerFixture, ConfiguredClientNeedsNoReconfiguration) {
    // Server version 60610 and client version 60500 are defined together with both folders and
    // both bin-path templates, so the check finds nothing missing.
    configure("60610", "60500");
    // The notices are numbered from this starting step, which gives the "12)" to "17)" prefixes
    // expected below.
    uint32_t step = 12;
    EXPECT_EQ(serverConfig_checkForClientInstall(&step), HOST_SUCCESS);
    // The client bin path is reported expanded:
    // $(KESTRALINE_CLIENT_DIR)bin/x64/$(_KESTRALINE_CLIENT_VERSION)/ becomes clientDir +
    // "bin/x64/60500/".
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "12) *** _KESTRALINE_SERVER_VERSION = 60610",
                           "13) *** _KESTRALINE_CLIENT_VERSION = 60500",
                           "14) *** KESTRALINE_CLIENT_DIR = " + clientDir,
                           "15) *** KESTRALINE_SERVER_DIR = " + serverDir,
                           "16) *** KESTRALINE_CLIENT_BIN_PATH = " + clientDir + "bin/x64/60500/",
                           "17) *** No reconfiguration required",
                       }));
    // The box history is empty, so an already configured client neither asks a question nor shows
    // the form.
    EXPECT_TRUE(hostUi_history().empty());
}

TEST_F(ServerFixture, DecliningToConfigureTheClientFails) {
    // The scripted "No" answers the first question, so the configuration form is never reached.
    answer("serverConfig.noClient => No\n");
    // A null step pointer is accepted.
    EXPECT_EQ(serverConfig_checkForClientInstall(nullptr), HOST_ERROR);
    ASSERT_EQ(hostUi_history().size(), 1u);
    EXPECT_EQ(hostUi_history()[0].text,
              "Kestraline client has not been configured for this installation of MicroStation.\nDo it now?");
    // Declining leaves no trace: the APPDATA folder is not even created.
    EXPECT_FALSE(exists(root + "appdata"));
}

TEST_F(ServerFixture, KnownServerFolderConfiguresTheClientQuietly) {
    // Only the server folder is known, and that is enough to configure the client without asking.
    define("KESTRALINE_SERVER_DIR", serverDir);
    uint32_t step = 5;
    // Writing a client file is reported with its own code, distinct from HOST_SUCCESS, which means
    // nothing needed doing.
    EXPECT_EQ(serverConfig_checkForClientInstall(&step), SERVERCONFIG_CLIENT_WRITTEN);
    EXPECT_TRUE(hostUi_history().empty());  // no question, no form

    // The path is built from APPDATA, which the fixture points into the scratch folder, and from
    // the x64 platform that the fixture defines.
    const std::string path = root + "appdata/Norvane/Kestraline Client/Config/x64.cfg";
    const std::string text = readFile(path);
    // The client folder is written unexpanded as $(APPDATA)/..., while the server folder is
    // written as the literal path.
    EXPECT_TRUE(contains(text, "\r\nKESTRALINE_CLIENT_DIR = $(APPDATA)/Norvane/Kestraline Client/\r\n"));
    EXPECT_TRUE(contains(text, "\r\nKESTRALINE_SERVER_DIR = " + serverDir + "\r\n"));
    // The version comes from the server's version file.
    EXPECT_TRUE(contains(text, "\r\n_KESTRALINE_SERVER_VERSION = 60500\r\n"));
    // With no client version given, the client takes the server's version, 60500.
    EXPECT_TRUE(contains(text, "\r\n_KESTRALINE_CLIENT_VERSION = 60500\r\n"));
    // This is 1 because the fixture grants the client update permission.
    EXPECT_TRUE(contains(text, "\r\nKESTRALINE_CHECK_CLIENT_UPDATES = 1\r\n"));
    // The header is matched without a leading CRLF, since it need not follow another line.
    EXPECT_TRUE(contains(text, "#Kestraline : Version 8.01.76 MicroStation   (English)\r\n"));
    // The host has read it.
    std::string bin;
    // Reading the variable back through the host shows that the new file was loaded into the
    // session, not only written to disk.
    ASSERT_EQ(hostCfg_getVariable("KESTRALINE_CLIENT_BIN_PATH", &bin, true), HOST_SUCCESS);
    EXPECT_EQ(bin, root + "appdata/Norvane/Kestraline Client/bin/x64/60500/");
    // The final notice carries step 5, the value passed in.
    EXPECT_EQ(lines().back(), "5) Client configuration file written to '" + path + "' for version 60500");
}

TEST_F(ServerFixture, ServerMessageOptionAsksEvenWithAKnownServer) {
    define("KESTRALINE_SERVER_DIR", serverDir);
    // This variable forces the no-client question even though KESTRALINE_SERVER_DIR is defined.
    define("_KESTRALINE_SERVER_SHOWMSG_NOCLIENT", "1");
    answer("serverConfig.noClient => No\n");
    EXPECT_EQ(serverConfig_checkForClientInstall(nullptr), HOST_ERROR);
    // Only the question box appears; after "No" the form is not shown.
    EXPECT_EQ(boxesShown(), std::vector<std::string>{"serverConfig.noClient"});
}

TEST_F(ServerFixture, FormConfiguresTheClientAndItsUpdatePermission) {
    fs::remove_all(serverDir + "Config/Version.cfg");  // the version comes from the newest folder
    // The form's answer is a list of "field=value" pairs separated by "; ", with on/off for the
    // check boxes.
    answer("serverConfig.noClient => Yes\n"
           "serverConfig.client => clientDir=" + clientDir + "; serverDir=" + serverDir +
           "; checkServerUpdates=off; checkClientUpdates=on; allowClientUpdates=off\n");
    EXPECT_EQ(serverConfig_checkForClientInstall(nullptr), SERVERCONFIG_CLIENT_WRITTEN);
    const std::string text = readFile(clientConfigFile());
    EXPECT_TRUE(contains(text, "\r\nKESTRALINE_CLIENT_DIR = " + clientDir + "\r\n"));
    // checkServerUpdates=off is written as 0.
    EXPECT_TRUE(contains(text, "\r\nKESTRALINE_CHECK_SERVER_UPDATES = 0\r\n"));
    // Without the permission the client never updates itself.
    EXPECT_TRUE(contains(text, "\r\nKESTRALINE_CHECK_CLIENT_UPDATES = 0\r\n"));
    // With the version file removed, the server version falls back to 60610 from the copied server
    // data, instead of the 60500 the file gave in the earlier test.
    EXPECT_TRUE(contains(text, "\r\n_KESTRALINE_SERVER_VERSION = 60610\r\n"));
    // allowClientUpdates=off also clears the process-wide permission that the fixture set to true.
    EXPECT_FALSE(serverSetup_clientUpdatePermission());
}

TEST_F(ServerFixture, BadServerFolderIsNamedAndNothingIsWritten) {
    // Each case pairs a form answer with the warning it must log.
    struct Case {
        std::string answer, message;
    } cases[] = {
        {"serverDir=" + root + "nowhere/",
         "WARNING: The Kestraline server folder:\n '" + root + "nowhere/'\ndoes not exist or cannot be reached."},
        {"serverDir=\"\"", "WARNING: No Kestraline server folder was given."},
    };
    for (const auto& c : cases) {
        // The box and notice histories are cleared on every pass so that logged() and the absence
        // of files reflect this case only.
        hostUi_reset();
        serverNotice_reset();
        answer("serverConfig.noClient => Yes\nserverConfig.client => " + c.answer + "\n");
        // Streaming the answer into the failure message names the case that failed.
        EXPECT_EQ(serverConfig_checkForClientInstall(nullptr), HOST_ERROR) << c.answer;
        // Warnings shown to the user also reach the notice history, prefixed with "MESSAGE: ".
        EXPECT_TRUE(logged("MESSAGE: " + c.message)) << c.answer;
        EXPECT_FALSE(exists(root + "appdata")) << c.answer;
    }
}

TEST_F(ServerFixture, CorrectedFormAnswerIsTaken) {
    // The answers are taken in order: a non-existent folder, OK on the invalid-folder warning,
    // then the form again with the real folder. The second form answer is the one that gets
    // written.
    answer("serverConfig.noClient => Yes\n"
           "serverConfig.client => serverDir=" + root + "typo/\n"
           "serverConfig.invalid => OK\n"
           "serverConfig.client => serverDir=" + serverDir + "\n");
    EXPECT_EQ(serverConfig_checkForClientInstall(nullptr), SERVERCONFIG_CLIENT_WRITTEN);
    EXPECT_TRUE(exists(root + "appdata/Norvane/Kestraline Client/Config/x64.cfg"));
}

TEST_F(ServerFixture, ServerWithoutAnyVersionCannotConfigureAClient) {
    // This folder exists but holds no version, which is different from a folder that cannot be
    // reached.
    const std::string empty = root + "emptyserver/";
    fs::create_directories(empty);
    define("KESTRALINE_SERVER_DIR", empty);
    // The check fails before anything is written, as the APPDATA check below shows.
    EXPECT_EQ(serverConfig_checkForClientInstall(nullptr), HOST_ERROR);
    EXPECT_TRUE(logged("MESSAGE: WARNING: No version of Kestraline could be found in the server folder:\n '" +
                       empty + "'\n\nThe Kestraline client cannot be configured."));
    EXPECT_FALSE(exists(root + "appdata"));
}

TEST_F(ServerFixture, ServerVersionSources) {
    std::string version;
    // The version file wins over the folders, and a defined variable over both.
    ASSERT_EQ(serverConfigClientCheck_findServerVersion(serverDir, "x64", &version), HOST_SUCCESS);
    EXPECT_EQ(version, "60500");
    // A defined _KESTRALINE_SERVER_VERSION overrides the version file, giving 60610.
    define("_KESTRALINE_SERVER_VERSION", "60610");
    ASSERT_EQ(serverConfigClientCheck_findServerVersion(serverDir, "x64", &version), HOST_SUCCESS);
    EXPECT_EQ(version, "60610");
    // The variable is removed at the user level, the same level at which the fixture's define()
    // set it.
    hostCfg_undefine("_KESTRALINE_SERVER_VERSION", HOSTCFG_LEVEL_USER);
    // A non-numeric entry in the version file is ignored, so the lookup falls back to the folders,
    // which give 60610.
    writeFile(serverDir + "Config/Version.cfg", "_KESTRALINE_SERVER_VERSION = not-a-number\n");
    ASSERT_EQ(serverConfigClientCheck_findServerVersion(serverDir, "x64", &version), HOST_SUCCESS);
    EXPECT_EQ(version, "60610");
    // With the version file unusable, the folder lookup depends on the platform, and no arm64
    // version is present, so the call fails.
    EXPECT_EQ(serverConfigClientCheck_findServerVersion(serverDir, "arm64", &version), HOST_ERROR);
}
