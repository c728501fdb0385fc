/*
 * Covers the INI reader and the server-upgrade helpers built on it. iniFile_parse either fills an
 * INIFILE or, on the first bad line, returns HOST_ERROR with a "file:line: reason" message and
 * leaves the target as it was. iniFile_getValue then matches section and key names without regard
 * to case. serverConfigUpgrade_autoPatchServer reads the Installer section of an INI file found
 * beside the administrator configuration file. serverConfigUpgrade_adminConfigFile and
 * serverConfigUpgrade_versionFile derive their paths from KESTRALINE_SERVER_DIR and
 * _KESTRALINE_CONFIG_FILE.
 */
#include <filesystem>

#include "app/ground/iniFile.h"
#include "app/server/serverConfigUpgrade.h"
#include "test_serverSetupFixture.h"

namespace fs = std::filesystem;
using kltest::writeFile;

TEST(IniFile, ReadsSectionsAndKeys) {
    INIFILE ini;
    std::string error, value;
    // The input mixes escaped leading bytes, ';' and '#' comments, a blank line, an indented key,
    // and spaces around a value, and all of these must parse.
    ASSERT_EQ(iniFile_parse("\xEF\xBB\xBF; comment\r\n# another\r\n\r\n[Installer]\r\n  AutoPatchServer = 1 \r\n"
                            "Empty=\r\n[Paths]\r\nRoot=C:\\a=b\r\n",
                            "MicroStation.INI", &ini, &error),
              HOST_SUCCESS)
        << error;
    // Section and key names are looked up without regard to case.
    EXPECT_TRUE(iniFile_getValue(ini, "installer", "AUTOPATCHSERVER", &value));
    // The surrounding spaces in " 1 " are trimmed.
    EXPECT_EQ(value, "1");
    EXPECT_TRUE(iniFile_getValue(ini, "Installer", "Empty", &value));
    // An empty value still counts as present.
    EXPECT_EQ(value, "");
    EXPECT_TRUE(iniFile_getValue(ini, "Paths", "Root", &value));
    // The line is split at the first '=' only, so "C:\a=b" survives whole.
    EXPECT_EQ(value, "C:\\a=b");
    // A key is found only in its own section.
    EXPECT_FALSE(iniFile_getValue(ini, "Paths", "AutoPatchServer", &value));
    EXPECT_FALSE(iniFile_getValue(ini, "Missing", "Root", &value));
}

TEST(IniFile, RefusesDamagedFilesNamingTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"[Installer\n", "x.ini:1: section header without ']'"},
        {"[Installer]\nAutoPatchServer\n", "x.ini:2: neither a section, a key=value line nor a comment"},
        {"AutoPatchServer=1\n", "x.ini:1: key 'AutoPatchServer' before the first section"},
        {"[Installer]\n=1\n", "x.ini:2: a value without a key"},
        {"[ ]\n", "x.ini:1: empty section name"},
        {"[A]\n[a]\n", "x.ini:2: section 'a' given twice"},
        {"[A]\nk=1\nK=2\n", "x.ini:3: key 'K' given twice in section 'A'"},
        {"[A]\nk=1\n[B]]\n", "x.ini:3: section name 'B]' holds a bracket"},
    };
    for (const auto& c : cases) {
        INIFILE ini;
        // The path is seeded before parsing so the test can show that a failed parse does not
        // touch the output.
        ini.path = "untouched";
        std::string error;
        EXPECT_EQ(iniFile_parse(c.text, "x.ini", &ini, &error), HOST_ERROR) << c.text;
        // Lines are counted from 1, and the error names the file passed in, followed by the line
        // number.
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(ini.path, "untouched");
    }
}

TEST_F(ServerFixture, AutoPatchFlagFromTheInstallerFile) {
    const std::string config = serverDir + "Config/Global Configuration.cfg";
    const std::string ini = serverDir + "Config/MicroStation.INI";
    struct Case {
        const char* contents;  // nullptr: no file
        bool autoPatch;
    } cases[] = {
        {nullptr, false},
        {"[Installer]\nAutoPatchServer=0\n", false},
        {"[Installer]\nAutoPatchServer=1\n", true},
        {"[installer]\nautopatchserver = 10\n", true},
        {"[Installer]\nAutoPatchServer=\n", false},
        {"[Installer]\nAutoPatchServer=yes\n", false},
        {"[Setup]\nAutoPatchServer=1\n", false},
        {"[Installer]\nAutoPatchServer=1\nbroken line\n", false},
    };
    // The log level is raised before the loop; the warning for the broken file is checked at this
    // level after the loop.
    logLevel(1);
    for (const auto& c : cases) {
        // The file is removed on every pass so that a null case really has no file.
        fs::remove(ini);
        if (c.contents) writeFile(ini, c.contents);
        // Only a numeric, non-zero value counts, so "10" is true and "yes" and empty are false. A
        // file that fails to parse gives false even when it holds the key.
        EXPECT_EQ(serverConfigUpgrade_autoPatchServer(config), c.autoPatch) << (c.contents ? c.contents : "no file");
    }
    EXPECT_TRUE(logged("WARNING: " + ini + ":3: neither a section, a key=value line nor a comment"));

    // The name is matched without regard to case.
    fs::remove(ini);
    // The INI file name is matched without regard to case.
    writeFile(serverDir + "Config/microstation.ini", "[Installer]\nAutoPatchServer=1\n");
    EXPECT_TRUE(serverConfigUpgrade_autoPatchServer(config));
    // An empty configuration path yields false.
    EXPECT_FALSE(serverConfigUpgrade_autoPatchServer(""));
}

TEST_F(ServerFixture, AdministratorFilesFollowTheConfiguration) {
    // Both paths are empty until KESTRALINE_SERVER_DIR is defined.
    EXPECT_EQ(serverConfigUpgrade_adminConfigFile(), "");
    EXPECT_EQ(serverConfigUpgrade_versionFile(), "");
    define("KESTRALINE_SERVER_DIR", serverDir);
    EXPECT_EQ(serverConfigUpgrade_adminConfigFile(), serverDir + "Config/Global Configuration.cfg");
    // The version file sits in the same folder as the administrator file.
    EXPECT_EQ(serverConfigUpgrade_versionFile(), serverDir + "Config/Version.cfg");
    // The override is quoted, uses a backslash and refers to a variable; the result drops the
    // quotes, turns '\' into '/' and expands the variable, and the version file follows it into
    // Admin/.
    define("_KESTRALINE_CONFIG_FILE", "\"$(KESTRALINE_SERVER_DIR)Admin\\x64.cfg\"");
    EXPECT_EQ(serverConfigUpgrade_adminConfigFile(), serverDir + "Admin/x64.cfg");
    EXPECT_EQ(serverConfigUpgrade_versionFile(), serverDir + "Admin/Version.cfg");
}
