// The session machinery driven with a small test application: load with its argument vector,
// the queue order around the load and the given keyins, scheduled and keyin unloads, scripted
// answers, the prompt, and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "host/hostActive.h"
#include "host/hostApp.h"
#include "host/hostCfg.h"
#include "host/hostDgnJson.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostKeyinTable.h"
#include "host/hostMsg.h"
#include "host/hostSession.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

// Every callback below appends to gEvents, so each test compares the exact order of loading,
// commands and unloading. gArgv holds the argument vector the entry point received, and SetUp
// clears both.
std::vector<std::string> gEvents;
std::vector<std::string> gArgv;

// Each constant ties a handler in the command table below to the keyin named in its comment.
constexpr std::uint64_t kCmdSay = 0x0901000000000000ULL;    // TESTAPP SAY
constexpr std::uint64_t kCmdLater = 0x0902000000000000ULL;  // TESTAPP LATER
constexpr std::uint64_t kCmdAsk = 0x0903000000000000ULL;    // TESTAPP ASK
constexpr std::uint64_t kCmdQuit = 0x0904000000000000ULL;   // TESTAPP QUIT
constexpr std::uint64_t kCmdExit = 0x0905000000000000ULL;   // TESTAPP EXIT

// Unload hook: records the reason's name and returns 0.
int onUnload(int reason) {
    gEvents.push_back(std::string("unload: ") + hostApp_unloadReasonName(reason));
    return 0;
}

// Entry point of the test application. It declares the TESTAPP keyin table, binds the commands to
// handlers, sets the unload hook and queues one command of its own.
int testEntry(int argc, char** argv) {
    gArgv.assign(argv, argv + argc);
    // The keyin words are declared in upper case, yet the tests type them in lower case or
    // abbreviated ("sa") and still reach these commands.
    hostKeyin_declareTable("TESTAPP", 9,
                           {{"SAY", {}, 0, false}, {"LATER", {}, 0, false}, {"ASK", {}, 0, false},
                            {"QUIT", {}, 0, false}, {"EXIT", {}, 0, false}});
    hostKeyin_loadCommandTable("TESTAPP");
    static const HostCmdEntry table[] = {
        {[](const std::string& a) { gEvents.push_back("say " + a); }, kCmdSay},
        {[](const std::string& a) {
             // Work queued from a command runs after it, in order, front before back.
             hostKeyin_queueCommand(kCmdSay, "back " + a, false);
             hostKeyin_queueCommand(kCmdSay, "front " + a, true);
             gEvents.push_back("later " + a);
         },
         kCmdLater},
        {[](const std::string&) {
             // Asks under the key test.ask with a default of true; scripted answers are looked up
             // by that key.
             bool yes = hostUi_question("test.ask", "Overwrite the report?", true);
             gEvents.push_back(std::string("asked ") + (yes ? "yes" : "no"));
         },
         kCmdAsk},
        {[](const std::string&) {
             // The unload is only scheduled, so the rest of this handler still runs. The command
             // queued next is dropped when the unload takes effect.
             hostApp_scheduleUnload();
             hostKeyin_queueCommand(kCmdSay, "after unload", false);
             gEvents.push_back("quit requested");
         },
         kCmdQuit},
        {[](const std::string&) { hostApp_exitProcess(5); }, kCmdExit},
        {nullptr, 0}};
    // The count of 6 includes the terminating {nullptr, 0} entry.
    hostKeyin_registerCommandNumbers(table, 6);
    hostApp_setUnloadFunction(onUnload);
    // Queued by the load: runs after the entry returns and before the session's own keyins.
    hostKeyin_queueCommand(kCmdSay, "from load", false);
    gEvents.push_back("entry");
    return 0;
}

struct HostSessionTest : ::testing::Test {
    kltest::TempDir dir;
    void SetUp() override {
        gEvents.clear();
        gArgv.clear();
        hostMsg_reset();
        hostMsg_setTerminal(false);
        // Registers TESTAPP with its path, which becomes argv[0], and with its entry point.
        hostApp_define({"TESTAPP", "/opt/apps/testapp.ma", testEntry});
    }
    // Builds options for a non-interactive run of TESTAPP with the given keyins. The install
    // directory and the session log sit in the test's temporary folder, so logged messages can be
    // read back.
    HostSessionOptions batch(std::vector<std::string> keyins) {
        HostSessionOptions o;
        o.interactive = false;
        o.taskName = "TESTAPP";
        o.keyins = std::move(keyins);
        o.hostInstallDir = dir.path.string() + "/";
        o.sessionLog = dir.file("session.log");
        return o;
    }
};

}  // namespace

TEST_F(HostSessionTest, BatchRunsLoadQueueThenKeyinsInOrderAndUnloadsAtTheEnd) {
    // The second keyin is in lower case and abbreviates SAY, and the rest of the line reaches the
    // handler as one argument.
    HostSessionOptions o = batch({"TESTAPP LATER x", "testapp sa hello world"});
    o.appArgs = {"-ijjob.repjob", "-icertify"};
    std::string reason;
    ASSERT_EQ(hostSession_run(o, &reason), 0) << reason;
    // After argv[0] comes MS_INITAPPS in batch mode, then the application arguments unchanged. The
    // interactive test sees TESTAPP in that second place instead.
    EXPECT_EQ(gArgv, (std::vector<std::string>{"/opt/apps/testapp.ma", "MS_INITAPPS", "-ijjob.repjob", "-icertify"}));
    EXPECT_EQ(gEvents, (std::vector<std::string>{"entry", "say from load", "later x", "say front x", "say back x",
                                                 "say hello world", "unload: Host session ending"}));
}

TEST_F(HostSessionTest, ScheduledUnloadTakesEffectAfterTheCommandAndDropsItsQueuedWork) {
    std::string reason;
    // QUIT's own output appears, but 'after unload' never runs. The following SAY is logged as
    // unknown because the application is gone.
    ASSERT_EQ(hostSession_run(batch({"TESTAPP QUIT", "TESTAPP SAY never"}), &reason), 0) << reason;
    EXPECT_EQ(gEvents, (std::vector<std::string>{"entry", "say from load", "quit requested",
                                                 "unload: Application requested unload"}));
    // The application's words left with it.
    EXPECT_NE(kltest::readFile(dir.file("session.log")).find("Unknown command \"TESTAPP SAY never\""), std::string::npos);
}

TEST_F(HostSessionTest, HostKeyinUnloadsTheApplication) {
    std::string reason;
    // The keyin matches the application name regardless of case. The second unload only logs a
    // message, and the hook runs once.
    ASSERT_EQ(hostSession_run(batch({"mdl unload testapp", "mdl unload testapp"}), &reason), 0) << reason;
    EXPECT_EQ(gEvents, (std::vector<std::string>{"entry", "say from load", "unload: Unloaded by keyin"}));
    EXPECT_NE(kltest::readFile(dir.file("session.log")).find("Application \"testapp\" is not loaded"), std::string::npos);
}

TEST_F(HostSessionTest, QuestionWithoutScriptedAnswerTakesDefaultAndIsNoted) {
    // The answers file starts with a comment line. Its one answer serves the first question, and
    // the second finds none, takes the default and is logged.
    kltest::writeFile(dir.file("answers.txt"), "# first question answered, second not\ntest.ask => No\n");
    HostSessionOptions o = batch({"TESTAPP ASK", "TESTAPP ASK"});
    o.answersFile = dir.file("answers.txt");
    std::string reason;
    ASSERT_EQ(hostSession_run(o, &reason), 0) << reason;
    // Indices 0 and 1 are the entry and the command queued by the load.
    EXPECT_EQ(gEvents[2], "asked no");
    EXPECT_EQ(gEvents[3], "asked yes");
    std::string log = kltest::readFile(dir.file("session.log"));
    EXPECT_NE(log.find("No scripted answer for \"test.ask\": took the default \"Yes\""), std::string::npos) << log;
}

TEST_F(HostSessionTest, InteractivePromptRunsKeyinsUntilExit) {
    // A prompt is written before each line read: one, the blank line, co=3, two and exit make
    // five. co=3 and the blank line add no event, and the line after exit does not run.
    std::istringstream in("testapp say one\n\nco=3\nTESTAPP SAY two\nexit\nTESTAPP SAY never\n");
    std::ostringstream out;
    HostSessionOptions o = batch({"TESTAPP SAY first"});
    o.interactive = true;
    o.input = &in;
    o.output = &out;
    std::string reason;
    ASSERT_EQ(hostSession_run(o, &reason), 0) << reason;
    // In interactive mode argv[1] is the task name instead of MS_INITAPPS.
    EXPECT_EQ(gArgv[1], "TESTAPP");
    EXPECT_EQ(gEvents, (std::vector<std::string>{"entry", "say from load", "say first", "say one", "say two",
                                                 "unload: Host session ending"}));
    EXPECT_EQ(out.str(), std::string(HOST_SESSION_PROMPT) + HOST_SESSION_PROMPT + HOST_SESSION_PROMPT +
                             HOST_SESSION_PROMPT + HOST_SESSION_PROMPT);
}

TEST_F(HostSessionTest, ExitStatusesAndStartFailures) {
    std::string reason;
    // The application's exit status becomes the session's result, and the remaining keyin is not
    // run.
    EXPECT_EQ(hostSession_run(batch({"TESTAPP EXIT", "TESTAPP SAY never"}), &reason), 5);
    EXPECT_EQ(reason, "the application ended the session with status 5");
    // There is no unload event, because ending the process skips the unload hook.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"entry", "say from load"}));

    // An %if with no closing directive fails the start with status 2 and a reason that begins with
    // the file's path.
    kltest::writeFile(dir.file("bad.cfg"), "A = 1\n%if defined (A)\nB = 2\n");
    HostSessionOptions o = batch({});
    o.cfgFiles = {{dir.file("bad.cfg"), 0}};
    EXPECT_EQ(hostSession_run(o, &reason), 2);
    // rfind at position 0 tests whether the reason starts with that prefix.
    EXPECT_EQ(reason.rfind(dir.file("bad.cfg") + ":", 0), 0u) << reason;

    o = batch({});
    o.designFile = dir.file("missing.kdgn");
    EXPECT_EQ(hostSession_run(o, &reason), 2);
    EXPECT_EQ(reason, "cannot open design file '" + dir.file("missing.kdgn") + "': no such file");
    kltest::writeFile(dir.file("notes.kdgn"), "not a design file");
    o.designFile = dir.file("notes.kdgn");
    EXPECT_EQ(hostSession_run(o, &reason), 2);
    EXPECT_NE(reason.find(dir.file("notes.kdgn")), std::string::npos) << reason;
    // gEvents has not been cleared since the first run, so this check shows that none of the
    // failed starts ran the entry point.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"entry", "say from load"}));  // nothing loaded again

    o = batch({});
    o.taskName = "NOSUCHAPP";
    EXPECT_EQ(hostSession_run(o, &reason), 2);
    EXPECT_EQ(reason, "Application \"NOSUCHAPP\" is not available in this host");
}

TEST_F(HostSessionTest, ApplicationConfigurationFilesAreReadAtStart) {
    // At start, .cfg files under config/appl in the install directory are read at the application
    // level. The .txt file beside them does not stop the start.
    kltest::writeFile(dir.file("config/appl/Kestraline.cfg"), "KESTRALINE_SERVER_DIR = /srv/kestraline/\n");
    kltest::writeFile(dir.file("config/appl/notes.txt"), "not a configuration file\n");
    std::string reason;
    ASSERT_EQ(hostSession_run(batch({}), &reason), 0) << reason;
    HostCfgVariable v;
    ASSERT_EQ(hostCfg_find("KESTRALINE_SERVER_DIR", &v), HOST_SUCCESS);
    EXPECT_EQ(v.value, "/srv/kestraline/");
    EXPECT_EQ(v.level, HOSTCFG_LEVEL_APPLICATION);

    // A broken .cfg file in the same folder fails the start with status 2 and a reason beginning
    // with its path.
    kltest::writeFile(dir.file("config/appl/Zz.cfg"), "%if defined (X)\n");
    EXPECT_EQ(hostSession_run(batch({}), &reason), 2);
    EXPECT_EQ(reason.rfind(dir.file("config/appl/Zz.cfg") + ":", 0), 0u) << reason;
}

TEST_F(HostSessionTest, KeyinsAndAnswersFilesMayStartWithAByteOrderMarkButNotBeFolders) {
    const std::string bom = "\xEF\xBB\xBF";
    // Both files begin with a byte order mark and use CRLF on some lines, and the events show both
    // files are read correctly.
    kltest::writeFile(dir.file("keyins.txt"), bom + "TESTAPP SAY marked\r\nTESTAPP ASK\n");
    kltest::writeFile(dir.file("answers.txt"), bom + "test.ask => No\r\n");
    HostSessionOptions o = batch({});
    o.keyinsFile = dir.file("keyins.txt");
    o.answersFile = dir.file("answers.txt");
    std::string reason;
    ASSERT_EQ(hostSession_run(o, &reason), 0) << reason;
    EXPECT_EQ(gEvents, (std::vector<std::string>{"entry", "say from load", "say marked", "asked no",
                                                 "unload: Host session ending"}));

    fs::create_directories(dir.file("folder"));
    for (bool answers : {false, true}) {
        gEvents.clear();
        o = batch({"TESTAPP SAY never"});
        (answers ? o.answersFile : o.keyinsFile) = dir.file("folder");
        EXPECT_EQ(hostSession_run(o, &reason), 2);
        EXPECT_EQ(reason, dir.file("folder") + (answers ? ": the answers file" : ": the keyins file") +
                              " is a folder, not a file");
        EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "say never"), 0);
    }
}

TEST_F(HostSessionTest, ExitTypedAtAQuestionEndsTheSessionWithAnOrderlyUnload) {
    // The blanks around exit are ignored. Typed as the answer to ASK, it ends the session, the
    // unload hook still runs and nothing after it runs.
    std::istringstream in(" exit \nTESTAPP SAY never\n");
    std::ostringstream out;
    HostSessionOptions o = batch({"TESTAPP ASK", "TESTAPP SAY never"});
    o.interactive = true;
    o.input = &in;
    o.output = &out;
    std::string reason;
    EXPECT_EQ(hostSession_run(o, &reason), 0) << reason;
    EXPECT_EQ(gEvents, (std::vector<std::string>{"entry", "say from load", "unload: Host session ending"}));
    EXPECT_NE(kltest::readFile(dir.file("session.log")).find("Session ended by \"exit\" at a question"),
              std::string::npos);
}

TEST_F(HostSessionTest, KeyinsNamingWhatTheDesignFileLacksChangeNothing) {
    std::string error;
    ASSERT_EQ(hostDgnJson_importText(R"({"version": 1,
        "levels": [{"id": 10, "name": "KERB"}], "lineStyles": [{"name": "CENTRE"}],
        "fonts": [{"number": 1, "name": "Engineering"}],
        "textStyles": [{"name": "NOTE", "font": 1, "width": 100, "height": 100}],
        "dimensionStyles": [{"name": "ROAD-WIDTH"}],
        "models": [{"name": "Plan", "elements": []}]})",
                                     "plan", dir.file("plan.kdgn"), false, &error),
              HOST_SUCCESS)
        << error;
    // Names are matched regardless of case but stored as typed, as 'kerb' and 'engineering' show.
    // Unknown names only log a message and leave the earlier value active.
    HostSessionOptions o = batch({"lv=kerb", "lc=CENTRE", "ft=engineering", "textstyle active NOTE",
                                  "dimstyle active ROAD-WIDTH", "lv=NOSUCH", "lc=NOSTYLE", "ft=NOFONT",
                                  "textstyle active NOPE", "dimstyle active NODIM", "lv=Ünïcödé"});
    o.designFile = dir.file("plan.kdgn");
    std::string reason;
    ASSERT_EQ(hostSession_run(o, &reason), 0) << reason;
    const HostActiveParams& p = hostActive_get();
    EXPECT_EQ(p.level, "kerb");
    EXPECT_EQ(p.lineStyleName, "CENTRE");
    EXPECT_EQ(p.fontName, "engineering");
    EXPECT_EQ(p.textStyle, "NOTE");
    EXPECT_EQ(p.dimStyle, "ROAD-WIDTH");
    std::string log = kltest::readFile(dir.file("session.log"));
    // The non-ASCII level name is reported the same way as the others.
    for (const char* line : {"Level \"NOSUCH\" not found", "Line style \"NOSTYLE\" not found", "Font \"NOFONT\" not found",
                             "Text style \"NOPE\" not found", "Dimension style \"NODIM\" not found",
                             "Level \"Ünïcödé\" not found"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}
