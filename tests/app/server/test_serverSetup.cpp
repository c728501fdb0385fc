/*
 * Tests the server-setup code that keeps a client's local program folders in step with the
 * server's. The areas covered are reading version folder names, picking the highest one, comparing
 * files, and deciding whether a client or server update is needed. They also cover copying one
 * version folder into the client tree while rewriting the client config, checking that both
 * folders exist, and the update check run at load. Most tests use ServerFixture, which prepares
 * server and client folders. Each test sets config values with define or configure, calls one
 * serverSetup function, then checks the return status, the files on disk and the lines logged.
 */
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "test_serverSetupFixture.h"

namespace fs = std::filesystem;
using kltest::readFile;
using kltest::writeFile;

// ---- Versions ----

TEST(ServerSetupVersions, OnlyPositiveDecimalNamesAreVersions) {
    // Each text is paired with whether it is a version and, if so, its value. Only plain decimal
    // digits whose value is above zero and fits in a signed 32-bit int pass: "2147483647" is
    // accepted and "2147483648" is rejected. Leading zeros are allowed, so "007" gives 7. Signs,
    // spaces and trailing letters all fail.
    struct Case {
        const char* text;
        bool valid;
        int number;
    } cases[] = {
        {"60500", true, 60500}, {"1", true, 1},     {"007", true, 7},      {"2147483647", true, 2147483647},
        {"0", false, 0},        {"", false, 0},     {".", false, 0},       {"..", false, 0},
        {"-5", false, 0},       {"+5", false, 0},   {"12a", false, 0},     {" 12", false, 0},
        {"2147483648", false, 0}, {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        // The number is reset for each case and compared only when the text is valid, so nothing
        // here depends on what the parser leaves in it on failure.
        int number = 0;
        EXPECT_EQ(serverSetup_parseVersion(c.text, &number), c.valid) << "'" << c.text << "'";
        if (c.valid) {
            EXPECT_EQ(number, c.number) << c.text;
        }
    }
}

// Names are compared by numeric value. Here 60610 beats 60500, and "0", "-70000", "9x", "latest"
// and the dot entries are skipped as non-versions.
TEST(ServerSetupVersions, HighestVersionIgnoresDotsAndNonNumbers) {
    std::string out = "unchanged";
    EXPECT_EQ(serverSetup_highestVersionOf({".", "..", "latest", "60500", "0", "60610", "9x", "-70000"}, &out),
              HOST_SUCCESS);
    EXPECT_EQ(out, "60610");

    // Preloading "unchanged" shows that a failed search leaves the output untouched.
    out = "unchanged";
    EXPECT_EQ(serverSetup_highestVersionOf({".", "..", "latest", "0", "-1", ""}, &out), HOST_ERROR);
    EXPECT_EQ(out, "unchanged");
    // An empty list has no version in it, so it fails the same way.
    EXPECT_EQ(serverSetup_highestVersionOf({}, &out), HOST_ERROR);

    // Written as a number: a zero-padded folder name reads as its value.
    EXPECT_EQ(serverSetup_highestVersionOf({"0042", "41"}, &out), HOST_SUCCESS);
    // The result is the parsed value written back as text, so "0042" is reported as "42" and still
    // outranks 41.
    EXPECT_EQ(out, "42");
}

// Only directories count as version folders. The file named 99999 would outrank 60610 numerically
// but is ignored, and the "1.2" folder is not a version name.
TEST_F(ServerFixture, HighestVersionCountsOnlySubFolders) {
    const std::string bin = serverDir + "bin/x64";
    writeFile(bin + "/99999", "a file named like a version is not a version folder");
    fs::create_directories(bin + "/1.2");
    std::string out;
    ASSERT_EQ(serverSetup_getHighestVersionName(&out, bin), HOST_SUCCESS);
    EXPECT_EQ(out, "60610");
    // Both a folder with no version subfolders and a path that does not exist give HOST_ERROR.
    EXPECT_EQ(serverSetup_getHighestVersionName(&out, serverDir + "bin/x64/latest"), HOST_ERROR);
    EXPECT_EQ(serverSetup_getHighestVersionName(&out, root + "missing"), HOST_ERROR);
}

// The version is the last path component after any trailing separator, with either '/' or '\\'
// accepted. Components that are not versions, and an empty path, give "".
TEST(ServerSetupVersions, VersionOfAProgramFolderIsItsLastFolder) {
    EXPECT_EQ(serverSetup_versionOfPath("/srv/k/bin/x64/60610/"), "60610");
    EXPECT_EQ(serverSetup_versionOfPath("C:\\k\\bin\\x64\\60610\\"), "60610");
    EXPECT_EQ(serverSetup_versionOfPath("/srv/k/bin/x64/60610"), "60610");
    EXPECT_EQ(serverSetup_versionOfPath("/srv/k/bin/x64/latest/"), "");
    EXPECT_EQ(serverSetup_versionOfPath("/srv/k/bin/x64/../"), "");
    EXPECT_EQ(serverSetup_versionOfPath(""), "");
}

TEST_F(ServerFixture, ServerUpdateVersionsCompareNumbers) {
    const std::string serverBin = serverDir + "bin/x64/60500/";
    std::string current, newest;
    // With no _KESTRALINE_SERVER_VERSION defined the call fails, yet newest is still filled with
    // 60610, the highest version folder beside serverBin.
    EXPECT_EQ(serverSetup_getServerUpdateVersions(serverBin, &current, &newest), HOST_ERROR);
    EXPECT_EQ(newest, "60610");
    // An undefined current version never asks for a server update.
    EXPECT_FALSE(serverSetup_isServerUpdateRequired(serverBin));

    define("_KESTRALINE_SERVER_VERSION", "60500");
    ASSERT_EQ(serverSetup_getServerUpdateVersions(serverBin, &current, &newest), HOST_SUCCESS);
    EXPECT_EQ(current, "60500");
    // An update is required when the defined version is numerically below the newest folder: 60500
    // < 60610.
    EXPECT_TRUE(serverSetup_isServerUpdateRequired(serverBin));

    // 9 is less than 60610 as a number though not as a text.
    define("_KESTRALINE_SERVER_VERSION", "9");
    // As text "9" sorts after "60610", but as a number 9 < 60610, so the update is still required.
    EXPECT_TRUE(serverSetup_isServerUpdateRequired(serverBin));
    define("_KESTRALINE_SERVER_VERSION", "60610");
    // Equal (60610) or higher (70000) versions need no update.
    EXPECT_FALSE(serverSetup_isServerUpdateRequired(serverBin));
    define("_KESTRALINE_SERVER_VERSION", "70000");
    EXPECT_FALSE(serverSetup_isServerUpdateRequired(serverBin));
}

// ---- File comparison ----

TEST_F(ServerFixture, CompareFileInfoReplacesOlderOrResizedFiles) {
    // compareFileInfo returns true when the destination should be replaced. That happens when it
    // is missing, when its size differs from the source's, or when it is older than the source. A
    // destination with the same size that is newer is kept.
    const std::string source = root + "source.bin";
    const std::string dest = root + "dest.bin";
    // The base time is an hour back, so even the +60 s offsets stay in the past.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Case {
        const char* name;
        bool destExists;
        const char* destBytes;
        int destOffsetSeconds;  // destination time relative to the source's
        bool replace;
    } cases[] = {
        {"missing destination", false, "", 0, true},
        {"same time and size", true, "12345", 0, false},
        {"newer, same size", true, "54321", 60, false},
        {"older, same size", true, "12345", -60, true},
        {"newer, other size", true, "123", 60, true},
        {"same time, other size", true, "123456", 0, true},
    };
    for (const auto& c : cases) {
        // The source is rewritten with its time reset, and the destination removed, for every case
        // so no case inherits the previous one's files.
        writeFile(source, "12345");
        fs::last_write_time(source, base);
        fs::remove(dest);
        if (c.destExists) {
            writeFile(dest, c.destBytes);
            fs::last_write_time(dest, base + std::chrono::seconds(c.destOffsetSeconds));
        }
        EXPECT_EQ(serverSetup_compareFileInfo(source, dest), c.replace) << c.name;
    }
    // The destination left by the last case exists, but a missing source always gives false.
    EXPECT_FALSE(serverSetup_compareFileInfo(root + "no-source", dest));
}

// ---- Is an update required? ----

TEST_F(ServerFixture, ClientUpdateDecision) {
    // The rows encode the decision rules. Check and force together always update, even with equal
    // versions. Otherwise a missing server or client version aborts. Differing versions update
    // only if check or force is set. Equal versions never update, and their line is written at
    // level 2.
    struct Case {
        const char* name;
        bool check, force;
        const char* serverVersion;  // nullptr: not defined
        const char* clientVersion;
        bool required;
        const char* line;
        int level;  // the line is written at this level
    } cases[] = {
        {"check and force", true, true, "60610", "60610", true, "7) Forcing local update for client.", 0},
        {"no server version", true, false, nullptr, "60500", false,
         "7) Abort local update for client, server or client version is not defined.", 0},
        {"no client version", false, true, "60610", nullptr, false,
         "7) Abort local update for client, server or client version is not defined.", 0},
        {"differ, neither", false, false, "60610", "60500", false,
         "7) Server version is v60610, Client version is v60500. Skipping update due to local client "
         "path existing.", 0},
        {"differ, forced", false, true, "60610", "60500", true,
         "7) Forced upgrade of client (60500) to server version (60610) due to mismatch.", 0},
        {"differ, checking", true, false, "60610", "60500", true,
         "7) New version upgrade of client (60500) to server version (60610) due to mismatch.", 0},
        {"equal", true, false, "60610", "60610", false, "7) Server and client version match v60610.", 2},
        {"equal, forced without checking", false, true, "60610", "60610", false,
         "7) Server and client version match v60610.", 2},
    };
    // Level 2 is needed so the level-2 "versions match" lines are captured as well.
    logLevel(2);
    for (const auto& c : cases) {
        // Both versions are cleared at user level before each row so values from the previous row
        // cannot leak in.
        hostCfg_undefine("_KESTRALINE_SERVER_VERSION", HOSTCFG_LEVEL_USER);
        hostCfg_undefine("_KESTRALINE_CLIENT_VERSION", HOSTCFG_LEVEL_USER);
        if (c.serverVersion) define("_KESTRALINE_SERVER_VERSION", c.serverVersion);
        if (c.clientVersion) define("_KESTRALINE_CLIENT_VERSION", c.clientVersion);
        serverNotice_reset();
        // Starting at 7, each decision writes exactly one line prefixed "7) " and moves the
        // counter to 8.
        uint32_t step = 7;
        EXPECT_EQ(serverSetup_isClientUpdateRequired(c.check, c.force, &step), c.required) << c.name;
        EXPECT_EQ(lines(), std::vector<std::string>{c.line}) << c.name;
        EXPECT_EQ(step, 8u) << c.name;
    }

    // Below its level a line is neither written nor numbered.
    logLevel(0);
    serverNotice_reset();
    uint32_t step = 7;
    EXPECT_FALSE(serverSetup_isClientUpdateRequired(true, false, &step));
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(step, 7u);
}

// The versions are compared ignoring case, so "v2a" and "V2A" match. The line prefixes the
// server's text with "v", giving "vv2a".
TEST_F(ServerFixture, VersionsDifferingOnlyInCaseAreEqual) {
    define("_KESTRALINE_SERVER_VERSION", "v2a");
    define("_KESTRALINE_CLIENT_VERSION", "V2A");
    logLevel(2);
    // A null step pointer is accepted, and the line is then written without a number.
    EXPECT_FALSE(serverSetup_isClientUpdateRequired(true, false, nullptr));
    EXPECT_EQ(lines(), std::vector<std::string>{"Server and client version match vv2a."});
}

// ---- Copying one version ----

TEST_F(ServerFixture, UpdateAppFilesCopiesTheVersionAndMovesTheConfiguration) {
    // The destination is the client program folder's parent plus the server's version: clientBin
    // ends in 60500, serverBin in 60610, so files land in bin/x64/60610.
    writeClientConfig("60500");
    const std::string before = readFile(clientConfigFile());
    const std::string serverBin = serverDir + "bin/x64/60610/";
    const std::string clientBin = clientDir + "bin/x64/60500/";
    const std::string dest = clientDir + "bin/x64/60610/";

    ASSERT_EQ(serverSetup_updateAppFiles(serverBin, clientBin, clientConfigFile(), true), HOST_SUCCESS);

    EXPECT_EQ(readFile(dest + "Kestraline.ma"), "program 60610\n");
    EXPECT_EQ(readFile(dest + "Resources/KestralineIcons.rsc"), "icons 60610\n");
    // The 60500 folder was never created and no staging folder remains, so 60610 is the only
    // entry.
    EXPECT_EQ(entries(clientDir + "bin/x64"), std::vector<std::string>{"60610"});  // no staging left
    // POSIX umask has no read-only form, so it is set to 0 to read the old mask and then restored
    // at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The new folder carries the default mode, 0777 reduced by the process umask.
    EXPECT_EQ(static_cast<mode_t>(fs::status(dest).permissions()), 0777 & ~mask);
    // Only the version's value changes; its comment and the other lines stay byte for byte.
    std::string expected = before;
    // "= 60500" is seven characters; swapping it for "= 60610" must give the whole file, since
    // nothing else may change.
    expected.replace(expected.find("= 60500"), 7, "= 60610");
    EXPECT_EQ(readFile(clientConfigFile()), expected);

    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "BEGIN Update client files",
                           "Server bin dir = '" + serverBin + "', server version = '60610'",
                           "Client version = '60500'",
                           "Client version 60500 differs from server version 60610, auto-update scheduled",
                           "Finding files in '" + dest + "'",
                           "Files successfully copied from '" + serverBin + "' to '" + dest + "'",
                           "Config file successfully updated to version '60610'",
                           "Update to version '60610' successful",
                           "END Update client files",
                       }));
}

// An existing file in the destination stops the whole copy, so Resources is never created. The
// call still succeeds and the config is still moved to 60610.
TEST_F(ServerFixture, UpdateAppFilesNeverCopiesOverExistingFiles) {
    writeClientConfig("60500");
    const std::string dest = clientDir + "bin/x64/60610/";
    fs::create_directories(dest);
    writeFile(dest + "Kestraline.ma", "already here");

    ASSERT_EQ(serverSetup_updateAppFiles(serverDir + "bin/x64/60610/", clientDir + "bin/x64/60500/",
                                         clientConfigFile(), true),
              HOST_SUCCESS);
    EXPECT_EQ(readFile(dest + "Kestraline.ma"), "already here");
    EXPECT_FALSE(exists(dest + "Resources"));
    // The rewrite keeps the text after the value, including the two spaces before the comment.
    EXPECT_NE(readFile(clientConfigFile()).find("_KESTRALINE_CLIENT_VERSION = 60610  # the program folder"),
              std::string::npos);
    EXPECT_TRUE(logged("Destination files exist in '" + dest + "', skipping local file copy."));
    EXPECT_TRUE(logged("File copy ignored due to existing files in '" + dest + "'"));
    EXPECT_TRUE(logged("Config file successfully updated to version '60610'"));
}

// Without update permission the call fails before creating anything or touching the config.
TEST_F(ServerFixture, UpdateAppFilesWithoutPermissionChangesNothing) {
    writeClientConfig("60500");
    const std::string before = readFile(clientConfigFile());
    EXPECT_EQ(serverSetup_updateAppFiles(serverDir + "bin/x64/60610/", clientDir + "bin/x64/60500/",
                                         clientConfigFile(), false),
              HOST_ERROR);
    EXPECT_FALSE(exists(clientDir + "bin"));
    EXPECT_EQ(readFile(clientConfigFile()), before);
    const auto h = lines();
    // Asserting at least four lines keeps h.end() - 4 inside the vector.
    ASSERT_GE(h.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(h.end() - 4, h.end()),
              (std::vector<std::string>{
                  "Client version 60500 differs from server version 60610, but auto-updates are "
                  "disabled (KESTRALINE_CHECK_CLIENT_UPDATES = 0).",
                  "Client update skipped", "WARNING: Update unsuccessful", "END Update client files"}));
}

// Each row breaks one precondition: empty server path, empty client path, a server path with no
// version, and a relative client path with no parent. Each logs its own warning and then "Update
// unsuccessful".
TEST_F(ServerFixture, UpdateAppFilesRefusesBadProgramFolders) {
    struct Case {
        std::string serverBin, clientBin, line;
    } cases[] = {
        {"", clientDir + "bin/x64/60500/", "WARNING: server binary path was undefined"},
        {serverDir + "bin/x64/60610/", "", "WARNING: client binary path was undefined"},
        {serverDir + "bin/x64/latest/", clientDir + "bin/x64/60500/",
         "WARNING: Couldn't get version from server bin path '" + serverDir + "bin/x64/latest/'"},
        {serverDir + "bin/x64/60610/", "60500/", "WARNING: Couldn't get parent dir of '60500/'"},
    };
    for (const auto& c : cases) {
        // The log is reset per row so logged() only sees that row's lines.
        serverNotice_reset();
        EXPECT_EQ(serverSetup_updateAppFiles(c.serverBin, c.clientBin, clientConfigFile(), true), HOST_ERROR)
            << c.line;
        EXPECT_TRUE(logged(c.line)) << c.line;
        EXPECT_TRUE(logged("WARNING: Update unsuccessful")) << c.line;
    }
    // None of these failures creates the client bin folder.
    EXPECT_FALSE(exists(clientDir + "bin"));
}

// Copying zero files counts as failure. The destination and any staging folder are removed, and
// the config keeps its old version.
TEST_F(ServerFixture, FailedCopyLeavesNoHalfFilledFolder) {
    writeClientConfig("60500");
    const std::string before = readFile(clientConfigFile());
    // An empty server program folder copies nothing.
    fs::create_directories(serverDir + "bin/x64/60700");
    const std::string dest = clientDir + "bin/x64/60700/";
    EXPECT_EQ(serverSetup_updateAppFiles(serverDir + "bin/x64/60700/", clientDir + "bin/x64/60500/",
                                         clientConfigFile(), true),
              HOST_ERROR);
    EXPECT_TRUE(logged("File copy failed to copy any files from '" + serverDir + "bin/x64/60700/' to '" +
                       dest + "', skipping local file copy."));
    EXPECT_EQ(entries(clientDir + "bin/x64"), std::vector<std::string>{});
    EXPECT_EQ(readFile(clientConfigFile()), before);

    // A destination that cannot take the folder (a file of that name) keeps the file as it was
    // and leaves no staging folder behind.
    serverNotice_reset();
    // A file occupying the destination name makes the move fail. The file keeps its bytes and is
    // the only entry left, so no staging folder survives.
    writeFile(clientDir + "bin/x64/60610", "a file in the way");
    EXPECT_EQ(serverSetup_updateAppFiles(serverDir + "bin/x64/60610/", clientDir + "bin/x64/60500/",
                                         clientConfigFile(), true),
              HOST_ERROR);
    EXPECT_EQ(readFile(clientDir + "bin/x64/60610"), "a file in the way");
    EXPECT_EQ(entries(clientDir + "bin/x64"), std::vector<std::string>{"60610"});
    EXPECT_EQ(readFile(clientConfigFile()), before);
    EXPECT_TRUE(logged("WARNING: Update unsuccessful"));
}

// Each failed folder creation shows the createDir box. OK retries, and Cancel aborts with
// HOST_ERROR.
TEST_F(ServerFixture, FolderThatCannotBeCreatedIsAskedAgainUntilCancelled) {
    // The client's "bin" is a file, so no version folder can be made under it.
    writeFile(clientDir + "bin", "in the way");
    // The queued answers are used in order, one per box shown, so exactly two boxes appear.
    answer("serverSetup.createDir => OK\nserverSetup.createDir => Cancel\n");
    const std::string dest = clientDir + "bin/x64/60610/";
    EXPECT_EQ(serverSetup_updateAppFiles(serverDir + "bin/x64/60610/", clientDir + "bin/x64/60500/",
                                         clientConfigFile(), true),
              HOST_ERROR);
    EXPECT_EQ(boxesShown(), (std::vector<std::string>{"serverSetup.createDir", "serverSetup.createDir"}));
    EXPECT_EQ(hostUi_history()[0].text,
              "WARNING: Could not create local directory:\n '" + dest +
                  "'\n\nCheck that you have correct permissions and that no other application has "
                  "this directory locked.\n\nPress 'OK' to try again, or 'Cancel' to abort.");
    EXPECT_TRUE(logged("User cancelled create dir: '" + dest + "' after i/o error."));
    // The file blocking the path is left as it was.
    EXPECT_EQ(readFile(clientDir + "bin"), "in the way");
}

// ---- Verifying the folders ----

TEST_F(ServerFixture, VerifyPathsCountsEntries) {
    // verifyPaths logs one numbered line per folder with its entry count. Here clientDir holds
    // only a.txt, so it reports 1.
    writeFile(clientDir + "a.txt", "a");
    uint32_t step = 3;
    EXPECT_EQ(serverSetup_verifyPaths(clientDir, serverDir, &step), HOST_SUCCESS);
    EXPECT_EQ(lines(), (std::vector<std::string>{"3) Client bin path exists and contains 1 files.",
                                                 "4) Server bin path exists and contains 1 files."}));
    serverNotice_reset();
    EXPECT_EQ(serverSetup_verifyPaths(root + "nowhere/", serverDir, &step), HOST_ERROR);
    EXPECT_EQ(serverSetup_verifyPaths(clientDir, root + "nowhere/", &step), HOST_ERROR);
    EXPECT_EQ(lines(), (std::vector<std::string>{"5) Client bin path does not exist.",
                                                 "6) Client bin path exists and contains 1 files.",
                                                 "7) Server bin path does not exist."}));
    EXPECT_EQ(serverSetup_verifyPaths(clientDir, "", nullptr), HOST_SUCCESS);
}

// ---- The update check at load ----

TEST_F(ServerFixture, CheckForUpdatesCopiesAMissingClientProgramFolder) {
    // The client program folder for 60500 is missing, which forces a local update to the server's
    // 60610.
    configure("60610", "60500");
    writeClientConfig("60500");
    uint32_t step = 20;
    // Lines logged between comLog_begin and comLog_end reach General.log. The copy's own block
    // shows there as an interruption of the startup log.
    ASSERT_EQ(comLog_begin("Kestraline Startup Log", COMLOG_LEVEL_ALWAYS), HOST_SUCCESS);
    EXPECT_EQ(serverSetup_checkForUpdates(false, &step), HOST_SUCCESS);
    comLog_end("Kestraline Startup Log", COMLOG_LEVEL_ALWAYS);
    // The lines reach the startup log, the copy in a block of its own.
    const std::string log = readFile(root + "logs/General.log");
    EXPECT_NE(log.find("> 21) Forcing local update for client.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("> *** Log file interrupted by 'Update client files'\n"), std::string::npos) << log;
    EXPECT_NE(log.find("> Update to version '60610' successful\n"), std::string::npos) << log;
    EXPECT_EQ(readFile(clientDir + "bin/x64/60610/Kestraline.ma"), "program 60610\n");
    EXPECT_NE(readFile(clientConfigFile()).find("_KESTRALINE_CLIENT_VERSION = 60610"), std::string::npos);
    // The old version's folder is made (empty) before the copy, as the folder the client asked for.
    EXPECT_EQ(entries(clientDir + "bin/x64"), (std::vector<std::string>{"60500", "60610"}));

    const auto h = lines();
    // At log level 0 the detail line naming the client program folder is left out, and the
    // numbers run on without it.
    const std::vector<std::string> numbered(h.begin(), h.begin() + 7);
    EXPECT_EQ(numbered, (std::vector<std::string>{
                            "20) Client bin path not found at '" + clientDir + "bin/x64/60500/'. Forcing local update.",
                            "21) Forcing local update for client.",
                            "22) Update of Client binaries required.",
                            "23) Client bin path exists and contains 1 files.",
                            "24) Server bin path exists and contains 1 files.",
                            "BEGIN Update client files",
                            "Server bin dir = '" + serverDir + "bin/x64/60610/', server version = '60610'",
                        }));
    EXPECT_EQ(h.back(), "END Update client files");
    // Five numbered lines move the counter from 20 to 25.
    EXPECT_EQ(step, 25u);
}

// An application config file exists while the defined client version is 60410, so the file is
// replaced. The new text includes the server's networked settings file with CRLF line endings.
TEST_F(ServerFixture, OldApplicationConfigFileIsWrittenAgain) {
    configure("60610", "60500");
    writeClientConfig("60500");
    const std::string appConfig = root + "host/config/appl/Kestraline.cfg";
    fs::create_directories(root + "host/config/appl");
    writeFile(appConfig, "# an old include\n");
    fs::create_directories(clientDir + "bin/x64/60610");
    writeFile(clientDir + "bin/x64/60610/Kestraline.ma", "installed");
    define("_KESTRALINE_CLIENT_VERSION", "60410");
    define("_KESTRALINE_SERVER_VERSION", "60410");
    define("KESTRALINE_CLIENT_BIN_PATH", clientDir + "bin/x64/60610/");
    logLevel(2);

    uint32_t step = 1;
    serverSetup_checkForUpdates(false, &step);
    const std::string networked = serverDir + "Config/Networked_Workspace_Settings_for_x64.cfg";
    EXPECT_EQ(lines()[0], "1) Application config file at '" + appConfig +
                              "' has client version: 60410. Forcing update.");
    EXPECT_EQ(lines()[1], "2) Creating local Bentley config file found at '" + appConfig +
                              "'. Network configuration file defined at '" + networked + "'.");
    EXPECT_EQ(readFile(appConfig),
              "\r\n# Include the template client configuration file located on the server, if it is "
              "found.\r\n\r\n%if !defined (KESTRALINE_SERVER_DIR)\r\n\t%if exists (" + networked +
              ")\r\n\t\t%include " + networked + "\r\n\t%endif\r\n%endif\r\n");

    // A current one is left alone.
    writeFile(appConfig, "# current\n");
    define("_KESTRALINE_CLIENT_VERSION", "60610");
    serverNotice_reset();
    step = 1;
    serverSetup_checkForUpdates(false, &step);
    EXPECT_EQ(lines()[0], "1) Application config file found at '" + appConfig +
                              "'. Current client version is version: 60610.");
    EXPECT_EQ(readFile(appConfig), "# current\n");
}

// No client or server folders are configured, only the server program folder. The include is still
// written, its server folder derived by dropping bin/x64/60610/ from that path.
TEST_F(ServerFixture, MissingApplicationConfigWithoutFoldersWritesTheInclude) {
    define("KESTRALINE_SERVER_BIN_PATH", serverDir + "bin/x64/60610/");
    uint32_t step = 1;
    // There is no client program folder, so the call returns HOST_ERROR.
    EXPECT_EQ(serverSetup_checkForUpdates(false, &step), HOST_ERROR);  // no client program folder
    const std::string appConfig = root + "host/config/appl/Kestraline.cfg";
    EXPECT_EQ(lines()[0], "1) WARNING: Application config file not found at '" + appConfig +
                              "'. Client dir and Server dir locations are not defined by current "
                              "configuration.");
    // The server folder is found from the server program folder.
    EXPECT_NE(readFile(appConfig).find("%include " + serverDir + "Config/Networked_Workspace_Settings_for_x64.cfg"),
              std::string::npos);
}

// Even with client updates off, a missing client folder of an older version forces the copy. A
// missing folder of the server's own version is reported as not required and nothing is copied.
TEST_F(ServerFixture, ClientUpdatesOffStillCopyAMissingFolderOfAnotherVersion) {
    define("KESTRALINE_CHECK_CLIENT_UPDATES", "0");
    struct Case {
        const char* clientVersion;
        int status;
        bool copied;
    } cases[] = {{"60500", HOST_SUCCESS, true}, {"60610", HOST_ERROR, false}};
    for (const auto& c : cases) {
        // The client bin tree is removed so each row starts without any client program folder.
        fs::remove_all(clientDir + "bin");
        configure("60610", c.clientVersion);
        define("KESTRALINE_CHECK_CLIENT_UPDATES", "0");
        writeClientConfig(c.clientVersion);
        serverNotice_reset();
        EXPECT_EQ(serverSetup_checkForUpdates(false, nullptr), c.status) << c.clientVersion;
        EXPECT_EQ(exists(clientDir + "bin/x64/60610/Kestraline.ma"), c.copied) << c.clientVersion;
        if (c.copied) {
            EXPECT_TRUE(logged("Forced upgrade of client (60500) to server version (60610) due to mismatch."));
            EXPECT_NE(readFile(clientConfigFile()).find("_KESTRALINE_CLIENT_VERSION = 60610"), std::string::npos);
        } else {
            EXPECT_TRUE(logged("Update of Client binaries not required."));
        }
    }
}

// When the older client folder already exists, the copy depends on
// KESTRALINE_CHECK_CLIENT_UPDATES: off gives HOST_ERROR with no new folder, on copies 60610.
TEST_F(ServerFixture, ExistingClientFolderIsUpdatedOnlyWhenRequired) {
    configure("60610", "60500");
    writeClientConfig("60500");
    fs::create_directories(clientDir + "bin/x64/60500");
    writeFile(clientDir + "bin/x64/60500/Kestraline.ma", "program 60500\n");

    define("KESTRALINE_CHECK_CLIENT_UPDATES", "0");
    EXPECT_EQ(serverSetup_checkForUpdates(false, nullptr), HOST_ERROR);
    EXPECT_FALSE(exists(clientDir + "bin/x64/60610"));
    EXPECT_TRUE(logged("Client update not required. Client bin directory " + clientDir +
                       "bin/x64/60500/ already exists"));

    serverNotice_reset();
    define("KESTRALINE_CHECK_CLIENT_UPDATES", "1");
    EXPECT_EQ(serverSetup_checkForUpdates(false, nullptr), HOST_SUCCESS);
    EXPECT_TRUE(logged("Client binaries update required. Older Client bin directory already exists"));
    EXPECT_EQ(readFile(clientDir + "bin/x64/60610/Kestraline.ma"), "program 60610\n");
    // The older version's folder is kept, not overwritten.
    EXPECT_EQ(readFile(clientDir + "bin/x64/60500/Kestraline.ma"), "program 60500\n");
}

TEST_F(ServerFixture, CheckForUpdatesNeedsTheProgramFolders) {
    // With no configuration at all the call fails without logging anything.
    EXPECT_EQ(serverSetup_checkForUpdates(true, nullptr), HOST_ERROR);
    EXPECT_TRUE(lines().empty());

    // A client folder that is not there cannot be verified: nothing is created.
    configure("60610", "60500");
    // The client folder points at a path that does not exist. Verification fails, and the folder
    // is not created.
    define("KESTRALINE_CLIENT_DIR", root + "elsewhere/");
    EXPECT_EQ(serverSetup_checkForUpdates(false, nullptr), HOST_ERROR);
    EXPECT_TRUE(logged("Client bin path does not exist."));
    EXPECT_TRUE(logged("Server path '" + serverDir + "' and Client path '" + root +
                       "elsewhere/' could not be verified. Aborting client update."));
    EXPECT_FALSE(exists(root + "elsewhere"));
}

TEST_F(ServerFixture, MissingServerProgramFolderAbortsAfterCreatingTheClientFolder) {
    // No server folder for 60900 exists. The client folder for 60500 is still created before the
    // abort, and the call returns HOST_SUCCESS.
    configure("60900", "60500");
    writeClientConfig("60500");
    EXPECT_EQ(serverSetup_checkForUpdates(false, nullptr), HOST_SUCCESS);
    EXPECT_TRUE(logged("Server path '" + serverDir + "bin/x64/60900/' or Client path '" + clientDir +
                       "bin/x64/60500/' does not exist. Aborting client update."));
    EXPECT_EQ(entries(clientDir + "bin/x64"), std::vector<std::string>{"60500"});
}

TEST_F(ServerFixture, WithoutClientUpdatePermissionNothingIsCopied) {
    configure("60610", "60500");
    writeClientConfig("60500");
    // With permission withdrawn, checkClientUpdates reports false and the load check copies
    // nothing.
    serverSetup_setClientUpdatePermission(false);
    EXPECT_FALSE(serverSetup_checkClientUpdates());
    EXPECT_EQ(serverSetup_checkForUpdates(false, nullptr), HOST_ERROR);
    EXPECT_FALSE(exists(clientDir + "bin"));
}

// When client and server share a version but the client folder is missing, the copy goes straight
// into that folder. The config is left unchanged.
TEST_F(ServerFixture, MissingFolderOfTheSameVersionIsFilledInPlace) {
    configure("60610", "60610");
    writeClientConfig("60610");
    const std::string before = readFile(clientConfigFile());
    EXPECT_EQ(serverSetup_checkForUpdates(false, nullptr), HOST_SUCCESS);
    // The client program folder made for the copy is the destination itself.
    EXPECT_EQ(readFile(clientDir + "bin/x64/60610/Resources/KestralineIcons.rsc"), "icons 60610\n");
    EXPECT_EQ(entries(clientDir + "bin/x64"), std::vector<std::string>{"60610"});
    EXPECT_TRUE(logged("No client update required, running latest version 60610"));
    EXPECT_EQ(readFile(clientConfigFile()), before);
}
