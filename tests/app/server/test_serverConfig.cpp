// The administrator's configuration files (with the template copy and the version file), the
// discipline configuration files, and the files written for the host: the client configuration
// file, byte for byte, and the host include file.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ground/mainSettingsTestSupport.h"
#include "app/server/serverConfig.h"
#include "app/server/serverConfigFiles.h"

namespace {

// The server and client versions differ by one (80176, 80175), so each version line in a written
// file shows which field it came from.
SERVERCONFIG_CLIENTFILE sampleClient() {
    SERVERCONFIG_CLIENTFILE f;
    f.clientDir = "/home/ann/.local/share/Norvane/Kestraline Client/";
    f.serverDir = "/srv/Kestraline Server/";
    f.checkServerUpdates = true;
    f.checkClientUpdates = false;
    f.serverVersion = "80176";
    f.clientVersion = "80175";
    f.versionBanner = "Kestraline : Version 8.01.76 MicroStation   (English)";
    f.dateTime = "Sat Dec 13 09:30:00 2026";
    return f;
}

// Unlike the helper in the client settings tests, this one fails the test, naming the variable,
// when the read does not succeed.
std::string expanded(const std::string& name) {
    std::string v;
    EXPECT_EQ(hostCfg_getVariable(name, &v, true), HOST_SUCCESS) << name;
    return v;
}

// The sample's every field is fixed, including the time, so the written file can be compared byte
// for byte with the stored data file.
TEST_F(SettingsTest, ClientConfigurationFileIsExact) {
    std::string path = dir.file("client/Config/Linux.cfg");
    std::string error;
    ASSERT_EQ(serverConfigFiles_writeClientConfig(path, sampleClient(), &error), HOST_SUCCESS) << error;
    EXPECT_EQ(kltest::readFile(path), kltest::readFile(kltest::dataPath("settings/client.cfg")));

    // With the default client folder, only that line differs.
    SERVERCONFIG_CLIENTFILE f = sampleClient();
    // With defaultClientDir set, the writer stores the client folder as a path under $(APPDATA)
    // instead of the literal folder.
    f.defaultClientDir = true;
    ASSERT_EQ(serverConfigFiles_writeClientConfig(path, f, &error), HOST_SUCCESS) << error;
    std::string expected = kltest::readFile(kltest::dataPath("settings/client.cfg"));
    std::string line = "KESTRALINE_CLIENT_DIR = " + sampleClient().clientDir + "\r\n";
    // If the stored file lacked the literal line, find would return npos and replace would throw
    // std::out_of_range, failing the test.
    expected.replace(expected.find(line), line.size(),
                     "KESTRALINE_CLIENT_DIR = $(APPDATA)/Norvane/Kestraline Client/\r\n");
    EXPECT_EQ(kltest::readFile(path), expected);
}

TEST_F(SettingsTest, ClientConfigurationRefusesLineBreaks) {
    // The file already holds other content, which must survive a refused write.
    std::string path = dir.file("Linux.cfg");
    kltest::writeFile(path, "KEEP = 1\r\n");
    SERVERCONFIG_CLIENTFILE f = sampleClient();
    // A server folder with embedded line breaks would add further statements, here an %include, to
    // the written file.
    f.serverDir = "/srv/x/\r\n%include /etc/evil.cfg\r\n";
    std::string error;
    EXPECT_EQ(serverConfigFiles_writeClientConfig(path, f, &error), HOST_ERROR);
    EXPECT_NE(error.find("server folder"), std::string::npos) << error;
    // The file is unchanged, so the value is refused before anything is written.
    EXPECT_EQ(kltest::readFile(path), "KEEP = 1\r\n");
}

TEST_F(SettingsTest, InstalledClientConfigurationIsReadByTheHost) {
    // Platform and client folder are defined at system level; the path is built from them as
    // Config/<platform>.cfg inside the client folder.
    define("KESTRALINE_CURRENT_PLATFORM", "Linux", HOSTCFG_LEVEL_SYSTEM);
    define("KESTRALINE_CLIENT_DIR", dir.file("client") + "/", HOSTCFG_LEVEL_SYSTEM);
    std::string path;
    ASSERT_EQ(serverConfigFiles_clientConfigPath(&path), HOST_SUCCESS);
    EXPECT_EQ(path, dir.file("client") + "/Config/Linux.cfg");

    SERVERCONFIG_CLIENTFILE f = sampleClient();
    f.clientDir = dir.file("client") + "/";
    f.dateTime.clear();  // the current time is written
    std::string error;
    // Installing writes the file and has the host read it, so the variables below come from the
    // file just written.
    ASSERT_EQ(serverConfigFiles_installClientConfig(path, f, &error), HOST_SUCCESS) << error;
    HostCfgVariable version;
    ASSERT_EQ(hostCfg_find("_KESTRALINE_CLIENT_VERSION", &version), HOST_SUCCESS);
    // The client version is held at user level, the level the client file is read at.
    EXPECT_EQ(version.level, HOSTCFG_LEVEL_USER);
    EXPECT_EQ(version.value, "80175");
    // The program path is built from the client folder, the platform and the client version:
    // bin/Linux/80175/.
    EXPECT_EQ(expanded("KESTRALINE_CLIENT_BIN_PATH"), dir.file("client") + "/bin/Linux/80175/");
    EXPECT_EQ(expanded("_KESTRALINE_CONFIG_FILE"), "/srv/Kestraline Server/Config/Linux.cfg");
    // checkClientUpdates is false in the sample, so the flag is stored and read back as 0.
    EXPECT_EQ(expanded("KESTRALINE_CHECK_CLIENT_UPDATES"), "0");
    EXPECT_NE(kltest::readFile(path).find("#   on "), std::string::npos);
}

// Each test writes only the files it needs; SetUp creates the Config folder and nothing inside it.
struct AdminConfigTest : SettingsTest {
    std::string config, version, templ;
    // Logged lines are numbered from step, which each log line advances: three lines starting at
    // 20 leave it at 23.
    uint32_t step = 20;
    void SetUp() override {
        SettingsTest::SetUp();
        config = dir.file("server/Config/Global Configuration.cfg");
        version = dir.file("server/Config/Version.cfg");
        templ = dir.file("server/Config/Platforms_Template.cfg");
        std::filesystem::create_directories(dir.file("server/Config"));
    }
    // The counter is passed by pointer, so it carries over across repeated reads within one test.
    int read() { return serverConfig_readAdminConfig(config, version, templ, &step); }
};

TEST_F(AdminConfigTest, ConfigurationAndVersionFiles) {
    kltest::writeFile(config, "_KESTRALINE_MENU_NAME = Site Menu\n_KESTRALINE_CHECK_TAGS = 1\n");
    kltest::writeFile(version, "_KESTRALINE_SERVER_VERSION = 80176\n");
    EXPECT_EQ(read(), HOST_SUCCESS);
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "20) Found config file '" + config + "'",
                              "21) Found version config file '" + version + "'",
                              "22) Version currently set to: 80176"}));
    EXPECT_EQ(step, 23u);
    EXPECT_EQ(std::string(gSettings.cfg.cMenuNameA), "Site Menu");
    EXPECT_EQ(gSettings.cfg.bCheckTags, 1);
    HostCfgVariable v;
    ASSERT_EQ(hostCfg_find("_KESTRALINE_MENU_NAME", &v), HOST_SUCCESS);
    // Settings from the administrator's file are defined at application level, while the server
    // version is defined at user level.
    EXPECT_EQ(v.level, HOSTCFG_LEVEL_APPLICATION);
    ASSERT_EQ(hostCfg_find("_KESTRALINE_SERVER_VERSION", &v), HOST_SUCCESS);
    EXPECT_EQ(v.level, HOSTCFG_LEVEL_USER);
    // A successful read shows no message box.
    EXPECT_TRUE(messages().empty());
}

TEST_F(AdminConfigTest, TemplateIsCopiedOnFirstUse) {
    kltest::writeFile(templ, "_KESTRALINE_MENU_NAME = From Template\n");
    EXPECT_EQ(read(), HOST_SUCCESS);
    // The template is copied over to the configuration file's name and then read as if it were
    // that file.
    EXPECT_EQ(kltest::readFile(config), "_KESTRALINE_MENU_NAME = From Template\n");
    EXPECT_EQ(std::string(gSettings.cfg.cMenuNameA), "From Template");
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "20) Found template config file '" + templ + "'",
                              "21) Could not find version config file '" + version + "'",
                              "22) WARNING: Version is not currently set."}));
}

TEST_F(AdminConfigTest, NeitherFileKeepsTheDefaults) {
    // A value already defined in the host is not picked up when no file is read; the built-in
    // default stays.
    define("_KESTRALINE_MENU_NAME", "Not read");
    EXPECT_EQ(read(), HOST_ERROR);
    EXPECT_EQ(std::string(gSettings.cfg.cMenuNameA), "~Kestraline");
    ASSERT_FALSE(logLines().empty());
    EXPECT_EQ(logLines()[0], "20) WARNING: Could not find either config file '" + config +
                                 "' nor template config file '" + templ + "'");
    EXPECT_EQ(messages(), std::vector<std::string>{"WARNING: Could not locate administration file:\n '" +
                                                   config + "'\nor template file:\n '" + templ +
                                                   "'\n\nUsing default settings."});
}

TEST_F(AdminConfigTest, BrokenConfigurationIsNotRead) {
    // The first line is valid, but the broken second line makes the whole file refused, so the
    // early menu name is never applied.
    kltest::writeFile(config, "_KESTRALINE_MENU_NAME = Early\nthis is not a statement\n");
    // The version file has an empty value and an %endif with no %if.
    kltest::writeFile(version, "_KESTRALINE_SERVER_VERSION = \n%endif\n");
    EXPECT_EQ(read(), HOST_ERROR);
    EXPECT_EQ(std::string(gSettings.cfg.cMenuNameA), "~Kestraline");
    auto lines = logLines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "20) Found config file '" + config + "'");
    EXPECT_EQ(lines[1], "21) WARNING: Error 32769 processing config file: " + config);
    // The host's own error report names the file and line; it takes no step number, so the next
    // numbered line is 22.
    EXPECT_NE(lines[2].find(":2:"), std::string::npos) << lines[2];  // the host says where
    EXPECT_EQ(lines[3], "22) Found version config file '" + version + "'");
    EXPECT_EQ(lines[4], "23) WARNING: Error 32769 processing version config file: " + version);
    EXPECT_EQ(lines.back(), "24) WARNING: Version is not currently set.");
    // Only the administration file's failure is shown to the user; the version file's failure is
    // only logged.
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "WARNING: Error parsing administration file:\n '" + config +
                              "'\n\nPlease check the syntax of the file to ensure there are no "
                              "formatting errors.\n\nUsing default settings."});
}

TEST_F(SettingsTest, DisciplineConfiguration) {
    // The discipline file is the folder plus "/<name>.cfg".
    std::string path = serverConfig_disciplineConfigPath(dir.file("Roads"), "Roads");
    EXPECT_EQ(path, dir.file("Roads") + "/Roads.cfg");
    bool missing = false;
    // A missing file fails quietly: missing is set and no message is shown.
    EXPECT_EQ(serverConfig_processDisciplineConfig(path, &missing), HOST_ERROR);
    EXPECT_TRUE(missing);
    EXPECT_TRUE(messages().empty());

    kltest::writeFile(path, "_KESTRALINE_WATERMARKS_CLEAR_BYATTRIB = 7,8\n");
    // A one-byte list is put in place as if left by an earlier reading; a successful reading must
    // leave the pointer null.
    gSettings.cfg.pAllowedTableNames = static_cast<char*>(std::calloc(1, 1));  // from an earlier reading
    EXPECT_EQ(serverConfig_processDisciplineConfig(path, &missing), HOST_SUCCESS);
    EXPECT_FALSE(missing);
    // The comma-separated value 7,8 gives a count of 2.
    EXPECT_EQ(gSettings.cfg.iNumClearByAttrib, 2);
    EXPECT_EQ(gSettings.cfg.pAllowedTableNames, nullptr);

    // A file that exists but fails to parse reports an error with missing left false, and a
    // message is shown.
    kltest::writeFile(path, "%if\n");
    EXPECT_EQ(serverConfig_processDisciplineConfig(path, &missing), HOST_ERROR);
    EXPECT_FALSE(missing);
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "WARNING: Error parsing Discipline file:\n '" + path +
                              "'\n\nPlease check the syntax of the file to ensure that there are no "
                              "formatting errors.\n\nUsing default settings."});
}

TEST_F(SettingsTest, HostIncludeFile) {
    std::string server = dir.file("Kestraline Server") + "/";
    // The networked settings file sits in the server's Config folder, named after the platform.
    std::string networked = serverConfigFiles_networkedConfigPath(server, "Linux");
    EXPECT_EQ(networked, server + "Config/Networked_Workspace_Settings_for_Linux.cfg");
    std::string appCfg = dir.file("appl/Kestraline.cfg");
    kltest::writeFile(appCfg, "OLD = 1\n");

    uint32_t step = 7;
    // Without the networked file, the application file is left as it was and the warning takes
    // step number 7.
    EXPECT_EQ(serverConfigFiles_writeHostInclude(appCfg, networked, &step), HOST_ERROR);
    EXPECT_EQ(kltest::readFile(appCfg), "OLD = 1\n");
    EXPECT_EQ(logLines(), std::vector<std::string>{"7) WARNING: Network configuration file '" + networked +
                                                   "' could not be located. Configuration file '" +
                                                   appCfg + "' is left unchanged"});

    kltest::writeFile(networked, "KESTRALINE_SERVER_DIR = " + server + "\n");
    EXPECT_EQ(serverConfigFiles_writeHostInclude(appCfg, networked, &step), HOST_SUCCESS);
    // The old content is replaced, not appended to, by an include guarded so that it applies only
    // when the file exists and KESTRALINE_SERVER_DIR is not yet defined.
    EXPECT_EQ(kltest::readFile(appCfg),
              "\r\n# Include the template client configuration file located on the server, if it is "
              "found.\r\n\r\n%if !defined (KESTRALINE_SERVER_DIR)\r\n\t%if exists (" +
                  networked + ")\r\n\t\t%include " + networked + "\r\n\t%endif\r\n%endif\r\n");
    // The host reads the server's settings through it while the server folder is not known.
    std::string error;
    ASSERT_EQ(hostCfg_processFile(appCfg, HOSTCFG_LEVEL_APPLICATION, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(expanded("KESTRALINE_SERVER_DIR"), server);
}

}  // namespace
