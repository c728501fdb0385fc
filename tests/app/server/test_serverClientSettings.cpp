/*
 * Tests the workstation's client settings commands: the client and server forms, the two browse
 * commands, printing and opening the client configuration file, and bringing the client's program
 * files up to the server's version. The fixture builds on ServerFixture, copies its server into a
 * second installation whose Version.cfg declares 60610, writes a client configuration file for
 * 60500 and keeps its text, then grants the Configure right. Each test scripts the form replies
 * with answer(), runs one or more command handlers, and checks the captured standard output, the
 * file on disk, the host variables and the logged messages.
 */
#include "app/server/serverClientSettings.h"

#include "app/ground/mainSettings.h"
#include "app/server/serverConfigFiles.h"
#include "host/hostFile.h"
#include "test_serverSetupFixture.h"

namespace fs = std::filesystem;

namespace {

using kltest::readFile;

// Each file check below frames the expected line with "\r\n" on both sides, so a value cannot pass
// by matching only the start of a longer line.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ClientSettings : public ServerFixture {
protected:
    std::string otherServer;  // a second server installation, of version 60610

    void SetUp() override {
        ServerFixture::SetUp();
        otherServer = root + "server2/";
        // server2 starts as a recursive copy of server, so the two differ only in the version
        // their Version.cfg declares once the next line overwrites it.
        fs::copy(root + "server", root + "server2", fs::copy_options::recursive);
        kltest::writeFile(otherServer + "Config/Version.cfg", "_KESTRALINE_SERVER_VERSION = 60610\r\n");
        configure("60500", "60500");
        // The workstation was configured before: its client configuration file is in force.
        SERVERCONFIG_CLIENTFILE file;
        // Both folders and both versions are recorded as 60500, the same versions configure() has
        // just put in force, so the file matches what the host holds.
        file.clientDir = clientDir;
        file.serverDir = serverDir;
        file.serverVersion = file.clientVersion = "60500";
        file.versionBanner = "Kestraline test";
        std::string error;
        // A fatal assertion in SetUp skips the test body, and the writer's error text is printed
        // with the failure.
        ASSERT_EQ(serverConfigFiles_writeClientConfig(clientConfigFile(), file, &error), HOST_SUCCESS) << error;
        // Tests compare against this text to prove that a refused or cancelled command left the
        // file byte for byte as it was.
        before = readFile(clientConfigFile());
        // The last test shows that every handler refuses without this right, so it is granted here
        // for all the other tests.
        gSettings.session.ulRights = MAINSETTINGS_RIGHT_CONFIGURE;
    }

    void TearDown() override {
        // The rights live in the global gSettings, so they are cleared before the base teardown
        // and cannot carry over into the next test.
        gSettings.session.ulRights = 0;
        ServerFixture::TearDown();
    }

    std::string before;  // the client configuration file as written in SetUp

    // hostCfg_getVariable is called with its last argument true and its return code is ignored, so
    // a failed read yields whatever it left in value, which starts empty.
    static std::string expanded(const std::string& name) {
        std::string value;
        hostCfg_getVariable(name, &value, true);
        return value;
    }
};

TEST_F(ClientSettings, ClientShowsTheFoldersInForceAndCancelChangesNothing) {
    // The reply cancels the client form, so the command should only list what is in force.
    answer("serverSettings.client => [Cancel]\n");
    testing::internal::CaptureStdout();
    cmd_kestraline_settings_client("");
    const std::string out = testing::internal::GetCapturedStdout();
    // The listing shows both folders, both versions, the file's path and the two update checks,
    // which are on by default; the file written in SetUp sets neither check.
    EXPECT_EQ(out, "Client folder: " + clientDir + "\nServer folder: " + serverDir +
                       "\nServer version: 60500\nClient version: 60500\nClient configuration file: " +
                       clientConfigFile() + "\nCheck for server updates: on\nCheck for client updates: on\n");
    EXPECT_EQ(readFile(clientConfigFile()), before);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Status), "Kestraline client settings left unchanged");

    // SERVER shows the server's part only.
    answer("serverSettings.server => [Cancel]\n");
    testing::internal::CaptureStdout();
    cmd_kestraline_settings_server("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Server folder: " + serverDir + "\nServer version: 60500\n");
}

// A new server folder is stored with the version it holds, the same safe way the load writes the
// file, and the host reads it at once.
TEST_F(ClientSettings, AnotherServerFolderIsStoredWithItsOwnVersion) {
    // The same change to the server folder is driven through each of the three forms that offer
    // one.
    for (const char* formId : {"serverSettings.client", "serverSettings.server", "serverSettings.browseServer"}) {
        SCOPED_TRACE(formId);
        // Each pass puts back the 60500 configuration and the original file, so a pass never
        // starts from the previous pass's change.
        configure("60500", "60500");
        kltest::writeFile(clientConfigFile(), before);
        answer(std::string(formId) + " => serverDir=" + otherServer + "\n");
        testing::internal::CaptureStdout();
        if (std::string(formId) == "serverSettings.client") cmd_kestraline_settings_client("");
        else if (std::string(formId) == "serverSettings.server") cmd_kestraline_settings_server("");
        else cmd_kestraline_settings_browseserver("");
        testing::internal::GetCapturedStdout();
        const std::string text = readFile(clientConfigFile());
        EXPECT_TRUE(contains(text, "\r\nKESTRALINE_SERVER_DIR = " + otherServer + "\r\n"));
        EXPECT_TRUE(contains(text, "\r\nKESTRALINE_CLIENT_DIR = " + clientDir + "\r\n"));
        // The server version stored is the one read from the new folder's Version.cfg (60610), not
        // the 60500 in force before.
        EXPECT_TRUE(contains(text, "\r\n_KESTRALINE_SERVER_VERSION = 60610\r\n"));
        // The client keeps running its own version until the update check brings it in step.
        EXPECT_TRUE(contains(text, "\r\n_KESTRALINE_CLIENT_VERSION = 60500\r\n"));
        EXPECT_EQ(expanded("KESTRALINE_SERVER_DIR"), otherServer);
        EXPECT_TRUE(logged("MESSAGE: The Kestraline client settings were written to:\n '" + clientConfigFile() +
                           "'\n\nRestart Kestraline for the new folders to take effect."));
    }
}

TEST_F(ClientSettings, TheClientFormChangesTheClientFolderAndTheOptions) {
    const std::string newClient = root + "client2/";
    // The new client folder exists beforehand; a missing one is refused, as the refusal cases
    // below show.
    fs::create_directories(newClient);
    answer("serverSettings.client => clientDir=" + newClient + "; checkServerUpdates=off\n");
    testing::internal::CaptureStdout();
    cmd_kestraline_settings_client("");
    testing::internal::GetCapturedStdout();
    // The new configuration is written inside the new client folder, leaving the file in force
    // alone.
    const std::string text = readFile(newClient + "Config/x64.cfg");
    EXPECT_TRUE(contains(text, "\r\nKESTRALINE_CLIENT_DIR = " + newClient + "\r\n"));
    EXPECT_TRUE(contains(text, "\r\nKESTRALINE_SERVER_DIR = " + serverDir + "\r\n"));
    // Only the server check was switched off, so the client check keeps its default and is stored
    // as 1.
    EXPECT_TRUE(contains(text, "\r\nKESTRALINE_CHECK_SERVER_UPDATES = 0\r\n"));
    EXPECT_TRUE(contains(text, "\r\nKESTRALINE_CHECK_CLIENT_UPDATES = 1\r\n"));
    EXPECT_EQ(readFile(clientConfigFile()), before);  // the old client's file is not touched

    // BROWSECLIENT offers the client folder alone.
    answer("serverSettings.browseClient => clientDir=" + clientDir + "\n");
    cmd_kestraline_settings_browseclient("");
    const HostUiRecord* form = nullptr;
    // The loop keeps the last record with this id, which is the form shown by the browse call just
    // made.
    for (const HostUiRecord& r : hostUi_history())
        if (r.id == "serverSettings.browseClient") form = &r;
    ASSERT_NE(form, nullptr);
    // The record's answer is the reply without the "formId => " prefix.
    EXPECT_EQ(form->answer, "clientDir=" + clientDir);
    EXPECT_TRUE(contains(readFile(clientConfigFile()), "\r\nKESTRALINE_CLIENT_DIR = " + clientDir + "\r\n"));
}

// The server form does not hold a client folder it did not offer against the change: the client
// configuration file is written into it.
TEST_F(ClientSettings, ServerFormWritesIntoAClientFolderNotMadeYet) {
    // fresh/ is defined as the client folder but never created, so the write must make the folders
    // it needs.
    const std::string newClient = root + "fresh/";
    define("KESTRALINE_CLIENT_DIR", newClient);
    answer("serverSettings.browseServer => serverDir=" + otherServer + "\n");
    cmd_kestraline_settings_browseserver("");
    EXPECT_TRUE(contains(readFile(newClient + "Config/x64.cfg"), "\r\nKESTRALINE_SERVER_DIR = " + otherServer + "\r\n"));
}

TEST_F(ClientSettings, SameAnswerStoresNothing) {
    // Setting the stamp an hour back means a rewrite within the same second would still show up as
    // a changed time.
    fs::last_write_time(clientConfigFile(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto stamp = fs::last_write_time(clientConfigFile());
    answer("serverSettings.browseServer => serverDir=" + serverDir + "\n");
    cmd_kestraline_settings_browseserver("");
    EXPECT_EQ(fs::last_write_time(clientConfigFile()), stamp);
    // An unchanged answer gets its own status text, unlike Cancel's "left unchanged".
    EXPECT_EQ(hostMsg_last(HostMsgArea::Status), "Kestraline client settings unchanged");
}

// A folder that is missing or is no Kestraline server is refused with its reason, and the client
// configuration file and the variables in force stay as they were.
TEST_F(ClientSettings, BadFoldersAreRefusedAndNothingChanges) {
    // notaserver/ has a folder under bin/x64/ whose name is not a version, and no
    // Config/Version.cfg.
    fs::create_directories(root + "notaserver/bin/x64/latest");
    // Each case pairs a form and its reply with the warning expected; the two quoted empty replies
    // get a "no folder given" warning instead of the one for a folder that cannot be reached.
    struct Case {
        std::string formId, answer, message;
    } cases[] = {
        {"serverSettings.browseServer", "serverDir=" + root + "nowhere/",
         "WARNING: The Kestraline server folder:\n '" + root + "nowhere/'\ndoes not exist or cannot be reached."},
        {"serverSettings.browseServer", "serverDir=\"\"", "WARNING: No Kestraline server folder was given."},
        // A folder whose only version folder is not a version is no server either.
        {"serverSettings.browseServer", "serverDir=" + root + "notaserver",
         "WARNING: The folder:\n '" + root +
             "notaserver/'\nis not a Kestraline server folder: it has no 'Config/Version.cfg' and no version "
             "folder in 'bin/x64/'."},
        {"serverSettings.browseClient", "clientDir=" + root + "noclient/",
         "WARNING: The Kestraline client folder:\n '" + root + "noclient/'\ndoes not exist or cannot be reached."},
        {"serverSettings.browseClient", "clientDir=\"\"", "WARNING: No Kestraline client folder was given."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The UI history and the notices are cleared each pass, so logged() can only match this
        // case's message.
        hostUi_reset();
        serverNotice_reset();
        answer(c.formId + " => " + c.answer + "\n");
        if (c.formId == "serverSettings.browseServer") cmd_kestraline_settings_browseserver("");
        else cmd_kestraline_settings_browseclient("");
        // When the message is missing, the last logged line is printed to show what was said
        // instead.
        EXPECT_TRUE(logged("MESSAGE: " + c.message + "\n\nThe Kestraline client settings were not changed."))
            << (lines().empty() ? "" : lines().back());
        EXPECT_EQ(readFile(clientConfigFile()), before);
        EXPECT_EQ(expanded("KESTRALINE_SERVER_DIR"), serverDir);
        EXPECT_EQ(expanded("KESTRALINE_CLIENT_DIR"), clientDir);
        // A refused client folder must not be created as a side effect of the attempt.
        EXPECT_FALSE(exists(root + "noclient"));
    }
}

TEST_F(ClientSettings, WithoutTheConfigureRightNothingIsShownOrAsked) {
    gSettings.session.ulRights = 0;
    // Every settings handler takes the argument string, so all seven can be run through one loop.
    void (*handlers[])(const std::string&) = {
        cmd_kestraline_settings_client,       cmd_kestraline_settings_server,
        cmd_kestraline_settings_browseclient, cmd_kestraline_settings_browseserver,
        cmd_kestraline_settings_clientcfg,    cmd_kestraline_settings_edit_client,
        cmd_kestraline_settings_upgradeclientversion};
    for (auto handler : handlers) {
        hostUi_reset();
        // No replies are scripted, so the refusal box is the only interaction any handler gets.
        answer("");
        testing::internal::CaptureStdout();
        handler("");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // Exactly one record means the refusal replaces the form and nothing else is shown.
        ASSERT_EQ(hostUi_history().size(), 1u);
        EXPECT_TRUE(contains(hostUi_history().back().text, "required 'Configure' privilege"));
    }
    EXPECT_EQ(readFile(clientConfigFile()), before);
    // edit_client is among the handlers, so an empty shell history shows that it opened nothing
    // either.
    EXPECT_TRUE(hostShell_history().empty());
}

TEST_F(ClientSettings, ClientCfgPrintsTheFileAndEditOpensIt) {
    testing::internal::CaptureStdout();
    cmd_kestraline_settings_clientcfg("");
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 tests that the output starts with a "# " line naming the file.
    EXPECT_EQ(out.rfind("# " + clientConfigFile() + "\n", 0), 0u);
    EXPECT_TRUE(contains(out, "\nKESTRALINE_SERVER_DIR = " + serverDir + "\n"));
    // The file is written with "\r\n" endings, but the printed copy carries no carriage returns.
    EXPECT_FALSE(contains(out, "\r"));

    cmd_kestraline_settings_edit_client("");
    ASSERT_EQ(hostShell_history().size(), 1u);
    EXPECT_TRUE(contains(hostShell_history().back(), clientConfigFile()));

    // Without the file both say so.
    fs::remove(clientConfigFile());
    hostShell_reset();
    // The opener is the no-op program true, so even if the edit command ran it nothing would open;
    // the history must still stay empty.
    hostShell_setOpener({"true"});
    for (auto handler : {cmd_kestraline_settings_clientcfg, cmd_kestraline_settings_edit_client}) {
        serverNotice_reset();
        testing::internal::CaptureStdout();
        handler("");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(logged("MESSAGE: WARNING: The client configuration file:\n '" + clientConfigFile() +
                           "'\ndoes not exist."));
    }
    EXPECT_TRUE(hostShell_history().empty());
}

TEST_F(ClientSettings, UpgradeClientVersionCopiesTheServersProgramFiles) {
    // The server is now at 60610 while the client is still at 60500.
    configure("60610", "60500");
    cmd_kestraline_settings_upgradeclientversion("");
    // The program file is copied into the client's own version folder for the server's version.
    EXPECT_TRUE(exists(clientDir + "bin/x64/60610/Kestraline.ma"));
    EXPECT_TRUE(logged("MESSAGE: The Kestraline client program files are up to date with the server.\n\nRestart "
                       "Kestraline to run them."));
    // The client version in the file moves to 60610 once the copy succeeds.
    EXPECT_TRUE(contains(readFile(clientConfigFile()), "\r\n_KESTRALINE_CLIENT_VERSION = 60610\r\n"));

    // Without the server's program folder there is nothing to copy from.
    serverNotice_reset();
    // Removing the user-level definition leaves the upgrade without a source folder.
    hostCfg_undefine("KESTRALINE_SERVER_BIN_PATH", HOSTCFG_LEVEL_USER);
    cmd_kestraline_settings_upgradeclientversion("");
    EXPECT_TRUE(logged("MESSAGE: WARNING: The Kestraline server program folder ('KESTRALINE_SERVER_BIN_PATH') is "
                       "not defined: the client cannot be updated."));
}

}  // namespace
