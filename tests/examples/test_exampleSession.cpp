// A non-graphical session of the example workstation: the application loads with the example
// installation, its startup log is numbered without a gap across the functions the load calls,
// the administrator's locks lead to the automatic login, and the shutdown log gives the reason.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "support/testSupport.h"

namespace {

// Keyins the load queues whose commands are not built yet, each with the issue that builds it.
// This list may only shrink: a keyin that gets its handler must leave it (the test below fails
// until it does), and a new keyin without a handler fails the test.
const std::map<std::string, int> kWaitingForTheirIssue = {
    {"KESTRALINE WATERMARK UNBLOCKINVALIDATION", 21},
    {"KESTRALINE WATERMARK UPDATEALL", 21},
};

// The keyins named by "No handler for keyin" in a session's messages.
std::set<std::string> unhandledKeyins(const std::string& messages) {
    std::set<std::string> out;
    std::regex noHandler("No handler for keyin \"([^\"]*)\"");
    for (std::sregex_iterator it(messages.begin(), messages.end(), noHandler), end; it != end; ++it)
        out.insert((*it)[1]);
    return out;
}

}  // namespace

TEST(ExampleSession, BatchSessionWritesNumberedStartupAndShutdownLogs) {
    kltest::TempDir client;
    std::string root = std::string(KL_SOURCE_DIR) + "/examples/";
    std::string clientDir = client.path.string() + "/";
    kltest::RunResult r = kltest::runKestraline(
        {"batch", "--cfg", root + "client/Config/Kestraline.cfg", "--level", "Application",
         "--log", clientDir + "session.log", "-il" + clientDir + "Log Files/Batch.log"},
        "", {"KL_EXAMPLE_ROOT=" + root, "KL_DEMO_CLIENT_DIR=" + clientDir});
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> unhandled = unhandledKeyins(kltest::readFile(clientDir + "session.log"));
    for (const std::string& keyin : unhandled)
        EXPECT_TRUE(kWaitingForTheirIssue.count(keyin)) << "the load queues \"" << keyin << "\", which has no handler";
    for (const auto& [keyin, issue] : kWaitingForTheirIssue)
        EXPECT_TRUE(unhandled.count(keyin)) << "\"" << keyin << "\" has its handler now (issue " << issue
                                            << "): take it off the waiting list";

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
    EXPECT_TRUE(has("Password file read successfully. 5 users defined."));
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

TEST(ExampleSession, WithoutTheAdministratorFileTheBuiltInFoldersFindTheStandards) {
    kltest::TempDir client;
    std::string root = std::string(KL_SOURCE_DIR) + "/examples/";
    std::string clientDir = client.path.string() + "/";
    std::string config = kltest::readFile(root + "client/Config/Kestraline.cfg");
    const std::string adminLine = "_KESTRALINE_CONFIG_FILE = $(KESTRALINE_SERVER_DIR)Config/Global Configuration.cfg";
    ASSERT_NE(config.find(adminLine), std::string::npos);
    config.replace(config.find(adminLine), adminLine.size(), "_KESTRALINE_CONFIG_FILE = " + clientDir + "missing.cfg");
    kltest::writeFile(clientDir + "Kestraline.cfg", config);
    kltest::RunResult r = kltest::runKestraline({"batch", "--cfg", clientDir + "Kestraline.cfg", "--level", "Application"},
                                                "", {"KL_EXAMPLE_ROOT=" + root, "KL_DEMO_CLIENT_DIR=" + clientDir});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string log = kltest::readFile(clientDir + "Log Files/General.log");
    EXPECT_NE(log.find("WARNING: Could not find either config file '" + clientDir + "missing.cfg'"), std::string::npos) << log;
    EXPECT_NE(log.find("Found 1 Standards defined in '" + root + "server/Standards/'"), std::string::npos) << log;
}
