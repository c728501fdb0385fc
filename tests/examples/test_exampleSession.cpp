// A non-graphical session of the example workstation: the application loads with the example
// installation, its startup log is numbered without a gap across the functions the load calls,
// the administrator's locks lead to the automatic login, and the shutdown log gives the reason.
#include <gtest/gtest.h>

#include <regex>

#include "support/testSupport.h"

TEST(ExampleSession, BatchSessionWritesNumberedStartupAndShutdownLogs) {
    kltest::TempDir client;
    std::string root = std::string(KL_SOURCE_DIR) + "/examples/";
    std::string clientDir = client.path.string() + "/";
    kltest::RunResult r = kltest::runKestraline(
        {"batch", "--cfg", root + "client/Config/Kestraline.cfg", "--level", "Application",
         "-il" + clientDir + "Log Files/Batch.log"},
        "", {"KL_EXAMPLE_ROOT=" + root, "KL_DEMO_CLIENT_DIR=" + clientDir});
    ASSERT_EQ(r.status, 0) << r.err;

    std::string log = kltest::readFile(clientDir + "Log Files/General.log");
    // Every numbered line, in order, from 1 without a gap.
    std::regex numbered(R"(> (\d+)\) ([^\n]*)\n)");
    int expected = 1;
    std::vector<std::string> lines;
    for (std::sregex_iterator it(log.begin(), log.end(), numbered), end; it != end; ++it) {
        EXPECT_EQ(std::stoi((*it)[1]), expected) << (*it)[2];
        ++expected;
        lines.push_back((*it)[2]);
    }
    auto has = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
    EXPECT_TRUE(has("MDL resource handle 1 open"));
    EXPECT_TRUE(has("Setting default values"));                 // the settings module's own line
    EXPECT_TRUE(has("*** No reconfiguration required"));        // the client check's
    EXPECT_TRUE(has("Starting Kestraline in non-graphical mode"));
    EXPECT_TRUE(has("Found config file '" + root + "server/Config/Global Configuration.cfg'"));  // the configuration's
    EXPECT_TRUE(has("Version currently set to: 80176"));
    EXPECT_TRUE(has("Password file read successfully. 3 users defined."));
    EXPECT_TRUE(has("Found 1 Standards defined in '" + root + "server/Standards/'"));
    EXPECT_TRUE(has("Standard 'Highways' has been located"));
    EXPECT_TRUE(has("Discipline 'Roads' has been located, queueing auto-login"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Completed load sequence for Kestraline v8.0.1.76");

    EXPECT_NE(log.find("***** Begin log 'Kestraline Shutdown Log' *****"), std::string::npos);
    EXPECT_NE(log.find("> System terminated. Shutdown: -2\n"), std::string::npos);
    EXPECT_NE(log.find("> Closing session, freeing MDL resource handle 1.\n"), std::string::npos);

    std::string batch = kltest::readFile(clientDir + "Log Files/Batch.log");
    EXPECT_EQ(batch.rfind("Batch report log created automatically by Kestraline : Version 8.01.76 MicroStation   (English)\n", 0), 0u)
        << batch;
    // The settings file is written at unload.
    EXPECT_TRUE(std::filesystem::exists(clientDir + "Settings Files/Linux/Kestraline.xml"));
}
