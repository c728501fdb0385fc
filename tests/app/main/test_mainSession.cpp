// Whole sessions of the application in the kestraline executable, on the example installation:
// the startup and shutdown logs of one session stay together in the general log whatever its
// size limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/testSupport.h"

namespace {

kltest::RunResult batchSession(const std::string& clientDir, const std::vector<std::string>& env) {
    const std::string root = std::string(KL_SOURCE_DIR) + "/examples/";
    std::vector<std::string> environment = {"KL_EXAMPLE_ROOT=" + root, "KL_DEMO_CLIENT_DIR=" + clientDir};
    environment.insert(environment.end(), env.begin(), env.end());
    return kltest::runKestraline({"batch", "--cfg", root + "client/Config/Kestraline.cfg", "--level", "Application",
                                  "-il" + clientDir + "Log Files/Batch.log"},
                                 "", environment);
}

TEST(MainSession, TinyLogLimitKeepsTheSessionsStartupAndShutdownLogsTogether) {
    kltest::TempDir client;
    const std::string clientDir = client.path.string() + "/";
    const std::string general = clientDir + "Log Files/General.log";
    // What an earlier session left, larger than the 1 KB limit: the rule still starts it again.
    kltest::writeFile(general, std::string(3000, '~'));

    kltest::RunResult r = batchSession(clientDir, {"KESTRALINE_LOG_FILE_MAXSIZE=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string log = kltest::readFile(general);
    EXPECT_EQ(log.find('~'), std::string::npos);
    const size_t startup = log.find("***** Begin log 'Kestraline Startup Log' *****");
    const size_t loaded = log.find("Completed load sequence for Kestraline v8.0.1.76");
    const size_t shutdown = log.find("***** Begin log 'Kestraline Shutdown Log' *****");
    const size_t closed = log.find("> Closing session, freeing MDL resource handle 1.\n");
    ASSERT_NE(startup, std::string::npos) << log;
    ASSERT_NE(loaded, std::string::npos) << log;
    ASSERT_NE(shutdown, std::string::npos) << log;
    ASSERT_NE(closed, std::string::npos) << log;
    EXPECT_LT(startup, loaded);
    EXPECT_LT(loaded, shutdown);
    EXPECT_LT(shutdown, closed);
    EXPECT_GT(loaded, 1024u);  // the startup log alone passed the limit
    EXPECT_TRUE(log.ends_with("***** End log 'Kestraline Shutdown Log' *****\n\n"));

    // The next session finds the log too large and starts it again, then keeps its own whole.
    r = batchSession(clientDir, {"KESTRALINE_LOG_FILE_MAXSIZE=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string next = kltest::readFile(general);
    const std::string begin = "***** Begin log 'Kestraline Startup Log' *****";
    ASSERT_NE(next.find(begin), std::string::npos);
    EXPECT_EQ(next.find(begin), next.rfind(begin));
    EXPECT_LT(next.find(begin), next.find("***** Begin log 'Kestraline Shutdown Log' *****"));
}

// The example workstation: a new one logs in by itself (the administrator's default), and the
// user's own choice, off or on, holds at the next start (it is read before the administrator's
// configuration says that the user may make it).
TEST(MainSession, TheAutomaticLoginChoiceSurvivesARestart) {
    kltest::TempDir client;
    const std::string clientDir = client.path.string() + "/";
    const std::string root = std::string(KL_SOURCE_DIR) + "/examples/";
    kltest::writeFile(clientDir + "answers.txt", "users.autoLoginToggle => Yes\n");
    auto session = [&](const std::vector<std::string>& keyins) {
        std::vector<std::string> args = {"batch", "--cfg", root + "client/Config/Kestraline.cfg", "--level",
                                         "Application", "--answers", clientDir + "answers.txt",
                                         "--log", clientDir + "session.log"};
        for (const std::string& k : keyins) {
            args.push_back("--keyin");
            args.push_back(k);
        }
        std::filesystem::remove(clientDir + "session.log");
        kltest::RunResult r = kltest::runKestraline(
            args, "", {"KL_EXAMPLE_ROOT=" + root, "KL_DEMO_CLIENT_DIR=" + clientDir});
        EXPECT_EQ(r.status, 0) << r.err;
        return kltest::readFile(clientDir + "session.log");
    };
    const std::string loggedIn = "Survey Group logged into discipline: 'Roads'";
    EXPECT_NE(session({}).find(loggedIn), std::string::npos) << "a new workstation logs in by itself";
    EXPECT_NE(session({"kestraline autologin"}).find("Do you wish to turn Auto-Login 'OFF' ?"), std::string::npos);
    EXPECT_EQ(session({}).find(loggedIn), std::string::npos) << "switched off, it stays off";
    std::string on = session({"kestraline database autologin", "kestraline autologin"});
    EXPECT_NE(on.find("Do you wish to turn Auto-Login 'ON'"), std::string::npos) << on;
    EXPECT_NE(session({}).find(loggedIn), std::string::npos) << "switched on, it logs in at the next start";
}

}  // namespace
