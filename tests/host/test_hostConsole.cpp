// The terminal console: what Tab and '?' offer over the keyin tables and the host's own keyins,
// the completion rule itself, and the whole console driven through a pseudo-terminal (line
// editing, completion, help, history kept across sessions, colours) against the real executable.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

#include "host/hostActive.h"
#include "host/hostConsole.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinHelp.h"
#include "host/hostKeyinTable.h"
#include "support/testSupport.h"
#include "test_hostKeyinFixture.h"

namespace {

class HostConsoleTables : public ::testing::Test {
protected:
    void SetUp() override {
        hostKeyin_reset();
        hostActive_reset();  // describes the active-parameter keyins
        ASSERT_TRUE(kltest::declareFixtureTables());
        hostKeyinHelp_offerOnlyHandled(false);  // the fixture's tables have no handlers
    }
    void TearDown() override {
        hostKeyinHelp_offerOnlyHandled(true);
        hostKeyin_reset();
    }
};

std::vector<std::string> wordsOf(const HostConsoleCandidates& c) { return c.words; }

TEST_F(HostConsoleTables, TabOffersTheWordsThatFitWhereTheCursorIs) {
    struct Case {
        const char* before;
        std::vector<std::string> words;
        size_t start;
    };
    const Case cases[] = {
        {"KESTRALINE CON", {"CONFORM", "CONFIG"}, 11},
        {"kestraline conf", {"CONFORM", "CONFIG"}, 11},  // any case
        {"KESTRALINE CONFORM NE", {"NEXT"}, 19},
        {"KESTRALINE DIMSET T", {"TEXT"}, 18},           // continues in its sub-table
        {"KESTRALINE DIMSET TEXT ", {"FONT", "WIDTH"}, 23},
        {"KES REPORT FILE S", {"SAVEAS"}, 16},            // abbreviated words before it
        {"DQ", {"DQMCE"}, 0},
        {"active colo", {"color", "colour"}, 7},         // the host's own keyins
        {"l", {"lv=", "lc=", "ls=", "lspace", "linestyle", "lock"}, 0},
        // Nothing fits inside an argument or after a word that names nothing.
        {"KESTRALINE CONFORM NEXT ", {}, 24},
        {"lv=KE", {}, 0},
        {"KESTRALINE NOSUCH ", {}, 18},
        {"KESTRALINE C ", {}, 13},                        // ambiguous
    };
    for (const Case& c : cases) {
        HostConsoleCandidates got = hostKeyinHelp_complete(c.before);
        std::vector<std::string> words = wordsOf(got);
        std::vector<std::string> want = c.words;
        std::sort(words.begin(), words.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(words, want) << c.before;
        EXPECT_EQ(got.start, c.start) << c.before;
    }
    // A "key=" word takes its value joined to it: no blank follows it.
    HostConsoleCandidates lv = hostKeyinHelp_complete("lv");
    ASSERT_EQ(lv.words.size(), 1u);
    EXPECT_EQ(hostConsole_applyCompletion("lv", lv, nullptr), "lv=");
}

TEST_F(HostConsoleTables, FirstWordsAreEveryLoadedRootThenTheHostKeywords) {
    HostKeyinFollow f = hostKeyin_following({});
    ASSERT_TRUE(f.matched);
    ASSERT_GE(f.choices.size(), 3u);
    EXPECT_EQ(f.choices[0].word, "KESTRALINE");
    EXPECT_EQ(f.choices[1].word, "DQMCE");
    auto has = [&](const std::string& w) {
        return std::any_of(f.choices.begin(), f.choices.end(), [&](const HostKeyinChoice& c) { return c.word == w; });
    };
    EXPECT_TRUE(has("lv=") && has("active") && has("place") && has("textstyle"));
    EXPECT_FALSE(has("KESTRALINE_DIMSET"));  // a sub-table is reached through its word only

    // A table declared later (another module's keyins) is offered as soon as it is loaded.
    ASSERT_EQ(hostKeyin_declareTable("VIEWS", 20, kltest::leafWords({"FIT", "ZOOM"}), {"", false, "Views"}), HOST_SUCCESS);
    EXPECT_EQ(hostKeyinHelp_complete("VI").words, std::vector<std::string>{});
    ASSERT_EQ(hostKeyin_loadCommandTable("VIEWS"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyinHelp_complete("VI").words, std::vector<std::string>{"VIEWS"});
    EXPECT_EQ(hostKeyinHelp_complete("views z").words, std::vector<std::string>{"ZOOM"});
}

// As a session has it, Tab and '?' offer only the table words that lead to a command with a
// handler; the host's own keywords are always offered.
TEST_F(HostConsoleTables, OnlyKeyinsWithAHandlerAreOffered) {
    hostKeyinHelp_offerOnlyHandled(true);
    std::vector<HostCmdEntry> entries;
    for (const char* words : {"KESTRALINE CONFORM NEXT", "KESTRALINE CONFORM DELETE", "KESTRALINE REPORT FILE OPEN",
                              "KESTRALINE DIMSET TEXT FONT"}) {
        HostCmdEntry e;
        e.handler = [](const std::string&) {};
        e.number = hostKeyin_commandNumber(words);
        ASSERT_NE(e.number, 0u) << words;
        entries.push_back(e);
    }
    ASSERT_EQ(hostKeyin_registerCommandNumbers(entries.data(), entries.size()), HOST_SUCCESS);
    const struct {
        const char* before;
        std::vector<std::string> words;
    } cases[] = {
        {"KESTRALINE CONFORM ", {"NEXT", "DELETE"}},
        {"KESTRALINE CON", {"CONFORM"}},           // CONFIG's words have no handler
        {"KESTRALINE REPORT ", {"FILE"}},           // GENERATE has none; FILE OPEN has one
        {"KESTRALINE DIMSET ", {"TEXT"}},           // through the sub-table
        {"KESTRALINE DIMSET TEXT ", {"FONT"}},
        {"DQ", {}},                                 // a table without any handler
        {"active colo", {"color", "colour"}},       // the host's own keyins stay
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = hostKeyinHelp_complete(c.before).words;
        std::vector<std::string> want = c.words;
        std::sort(words.begin(), words.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(words, want) << c.before;
    }
    std::string text;
    ASSERT_TRUE(hostKeyinHelp_describe("KESTRALINE CONFORM ", &text));
    EXPECT_EQ(text.find("START"), std::string::npos) << text;
    EXPECT_NE(text.find("NEXT"), std::string::npos) << text;
}

TEST_F(HostConsoleTables, FollowingMatchesAsTheDispatcherDoes) {
    HostKeyinFollow f = hostKeyin_following({"kes", "rep"});
    EXPECT_TRUE(f.matched);
    EXPECT_EQ(f.words, "KESTRALINE REPORT");
    EXPECT_TRUE(f.command);  // REPORT takes a handler of its own and has words below it
    EXPECT_FALSE(f.argument);
    ASSERT_EQ(f.choices.size(), 2u);
    EXPECT_EQ(f.choices[1].word, "FILE");
    EXPECT_TRUE(f.choices[1].more);
    EXPECT_FALSE(f.choices[1].command);

    // REPORT passes a word that is none of its own to its handler.
    f = hostKeyin_following({"KESTRALINE", "REPORT", "today"});
    EXPECT_TRUE(f.matched && f.argument);
    EXPECT_TRUE(f.choices.empty());

    f = hostKeyin_following({"KESTRALINE", "CONFORM", "NOPE"});
    EXPECT_FALSE(f.matched);
    EXPECT_EQ(f.error, "Unknown keyin word \"NOPE\"");
    f = hostKeyin_following({"KESTRALINE", "CONF"});
    EXPECT_EQ(f.error, "Ambiguous keyin word \"CONF\"");
    f = hostKeyin_following({"nosuch"});
    EXPECT_EQ(f.error, "Unknown keyin word \"nosuch\"");

    // The host's keywords, with their value joined or after a blank.
    f = hostKeyin_following({"CO=3"});
    EXPECT_TRUE(f.matched && f.argument);
    f = hostKeyin_following({"active"});
    EXPECT_TRUE(f.matched);
    EXPECT_FALSE(f.command);
    f = hostKeyin_following({"active", "line"});
    ASSERT_EQ(f.choices.size(), 1u);
    EXPECT_EQ(f.choices[0].word, "space");
}

TEST_F(HostConsoleTables, QuestionMarkListsWhatMayFollowWithDescriptions) {
    HostKeyinWord conform{"CHECK", kltest::leafWords({"ALL"}), 0, false, "Check things"};
    conform.subWords[0].description = "Check every thing";
    ASSERT_EQ(hostKeyin_declareTable("TOOLBOX", 30, {conform}, {"", false, "The toolbox"}), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_loadCommandTable("TOOLBOX"), HOST_SUCCESS);

    std::string text;
    ASSERT_TRUE(hostKeyinHelp_describe("TOOLBOX CHECK ", &text));
    EXPECT_EQ(text, "After TOOLBOX CHECK:\n  ALL  Check every thing\n");
    ASSERT_TRUE(hostKeyinHelp_describe("toolbox ", &text));
    EXPECT_EQ(text, "After TOOLBOX:\n  CHECK  Check things\n");
    ASSERT_TRUE(hostKeyinHelp_describe("KESTRALINE CONFORM ", &text));
    EXPECT_EQ(text.rfind("After KESTRALINE CONFORM:\n  SINGLE\n  BATCH\n", 0), 0u) << text;
    EXPECT_NE(text.find("  NEXT\n"), std::string::npos);

    // After a partial word: the words it may become.
    ASSERT_TRUE(hostKeyinHelp_describe("KESTRALINE CON", &text));
    EXPECT_EQ(text, "After KESTRALINE, starting with \"CON\":\n  CONFORM\n  CONFIG\n");
    ASSERT_TRUE(hostKeyinHelp_describe("KESTRALINE XY", &text));
    EXPECT_EQ(text, "After KESTRALINE: no keyin word starts with \"XY\"\n");
    // A command that takes words and runs itself says so.
    ASSERT_TRUE(hostKeyinHelp_describe("KESTRALINE REPORT ", &text));
    EXPECT_NE(text.find("  (Enter runs KESTRALINE REPORT itself)\n"), std::string::npos);
    // Words that name nothing: why.
    ASSERT_TRUE(hostKeyinHelp_describe("KESTRALINE FOO ", &text));
    EXPECT_EQ(text, "Unknown keyin word \"FOO\"\n");
    // Empty line: the first words, the application's tables first.
    ASSERT_TRUE(hostKeyinHelp_describe("", &text));
    EXPECT_EQ(text.rfind("First words:\n  KESTRALINE", 0), 0u) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("\n  TOOLBOX +The toolbox\n"))) << text;

    // Inside an argument '?' is an ordinary character.
    EXPECT_FALSE(hostKeyinHelp_describe("KESTRALINE CONFORM NEXT ", &text));
    EXPECT_FALSE(hostKeyinHelp_describe("lv=KE", &text));
    EXPECT_FALSE(hostKeyinHelp_describe("KESTRALINE REPORT today", &text));
    // ... but a whole word just typed is shown with its help.
    ASSERT_TRUE(hostKeyinHelp_describe("lv=", &text));
    EXPECT_EQ(text, "First words, starting with \"lv=\":\n  lv=  Active level: a level name or number\n");

    // The help keyin: usage alone, the same list with words.
    EXPECT_NE(hostKeyinHelp_usage("").find("Tab"), std::string::npos);
    EXPECT_EQ(hostKeyinHelp_usage(" toolbox check "), "After TOOLBOX CHECK:\n  ALL  Check every thing\n");
    EXPECT_EQ(hostKeyinHelp_usage("toolbox check all"),
              "\"toolbox check all\" is a whole keyin: the rest of the line is its argument\n");
}

TEST(HostConsoleCompletion, CommonBeginningsCaseAndWholeCharacters) {
    struct Case {
        const char* before;
        std::vector<std::string> words;
        const char* after;
        size_t listed;
    };
    const Case cases[] = {
        {"K CONFO", {"CONFORM", "CONFIG"}, "K CONFORM ", 0},
        {"K CON", {"CONFORM", "CONFIGURATION"}, "K CONF", 2},   // extends and lists
        {"K CONF", {"CONFORM", "CONFIGURATION"}, "K CONF", 2},  // only lists
        {"K conf", {"CONFORM", "CONFIGURATION"}, "K conf", 2},  // same length: kept as typed
        {"K co", {"CONFORM", "CONFIGURATION"}, "K CONF", 2},    // longer: the words' case
        {"K Draft", {"Draft", "DraftCmd"}, "K Draft", 2},       // a word that begins another
        {"K X", {"CONFORM"}, "K X", 0},                          // nothing fits
        {"K é", {"éa", "éb"}, "K é", 2},
        {"K ", {"\xC3\xA9" "a", "\xC3\xA8" "b"}, "K ", 2},      // never half a character
    };
    for (const Case& c : cases) {
        HostConsoleCandidates cand;
        cand.start = 2;
        cand.words = c.words;
        std::vector<size_t> listed;
        EXPECT_EQ(hostConsole_applyCompletion(c.before, cand, &listed), c.after) << c.before;
        EXPECT_EQ(listed.size(), c.listed) << c.before;
    }
    EXPECT_EQ(hostConsole_formatList({"A", "LONGER", "B"}, {"first", "second", ""}),
              "  A       first\n  LONGER  second\n  B\n");
}

// ---- The console at a terminal ----

// The executable on a pseudo-terminal, with the example installation and its own data folder.
class PtySession {
public:
    PtySession(const std::string& dataHome, const std::vector<std::string>& extraEnv = {},
               const std::vector<std::string>& extraArgs = {}) {
        // The example installation, with its automatic login off: a new example workstation
        // would log in at the start and say so in boxes before the first prompt.
        std::string root = dataHome + "/examples/";
        const std::string examples = std::string(KL_SOURCE_DIR) + "/examples/";
        std::filesystem::create_directories(root);
        for (const char* part : {"server", "client"})
            std::filesystem::copy(examples + part, root + part,
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        const std::string global = root + "server/Config/Global Configuration.cfg";
        kltest::writeFile(global, std::regex_replace(kltest::readFile(global),
                                                     std::regex("_KESTRALINE_AUTOLOGIN_DEFAULTVALUE = 1"),
                                                     "_KESTRALINE_AUTOLOGIN_DEFAULTVALUE = 0"));
        clientDir_ = dataHome + "/client/";
        std::filesystem::create_directories(clientDir_);
        std::vector<std::string> env = {"KL_EXAMPLE_ROOT=" + root, "KL_DEMO_CLIENT_DIR=" + clientDir_,
                                        "KESTRALINE_SERVER_DIR=" + root + "server/",
                                        "XDG_DATA_HOME=" + dataHome + "/data", "HOME=" + dataHome,
                                        "TERM=xterm", "PATH=/usr/bin:/bin"};
        for (const auto& e : extraEnv) env.push_back(e);
        std::vector<std::string> args = {KL_EXE, "--cfg", root + "client/Config/Kestraline.cfg",
                                         "--level", "Application"};
        for (const auto& a : extraArgs) args.push_back(a);
        winsize ws{};
        ws.ws_row = 50;
        ws.ws_col = 200;
        pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            std::vector<char*> argv, envp;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            for (auto& e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            if (chdir(dataHome.c_str()) != 0) _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }

    }
    ~PtySession() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    bool started() const { return pid_ > 0; }

    // Types the keys once the line editor reads keys one by one (the terminal out of its line
    // mode): a key typed while a keyin still runs, or before the editor has set the terminal up
    // for the next line, reaches the terminal's own line discipline instead (a Ctrl-D there is
    // not the editor's).  Gives up waiting after 5 s and types anyway.
    void type(const std::string& keys) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        termios t{};
        while (tcgetattr(fd_, &t) == 0 && (t.c_lflag & ICANON) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        size_t done = 0;
        while (done < keys.size()) {
            ssize_t n = write(fd_, keys.data() + done, keys.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    // Reads until `text` has been shown (after what earlier calls consumed) and returns what was
    // shown up to and including it; "" when it did not come within the time.
    std::string waitFor(const std::string& text, int seconds = 60) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            size_t at = pending_.find(text);
            if (at != std::string::npos) {
                std::string shown = pending_.substr(0, at + text.size());
                pending_.erase(0, at + text.size());
                return shown;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "";
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
            char buf[4096];
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return "";
            // The terminal ends lines with CR LF; the checks read them as LF.
            for (ssize_t i = 0; i < n; ++i)
                if (buf[i] != '\r') pending_ += buf[i];
        }
    }

    // Waits for the process to end; its exit status, or -1 when it did not end within 30 s (it
    // is then killed, so a session left waiting for input fails the test instead of hanging it).
    int wait() {
        waitFor("\x01never\x01", 5);  // drain what it still shows
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (done != pid_) return -1;  // the destructor kills it
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& rest() const { return pending_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string pending_;
    std::string clientDir_;
};

TEST(HostConsoleTerminal, CompletionHelpHistoryAndColoursAtAPseudoTerminal) {
    kltest::TempDir home;
    {
        PtySession s(home.path.string());
        ASSERT_TRUE(s.started());
        ASSERT_NE(s.waitFor("kestraline> "), "") << s.rest();

        // Tab completes a unique beginning; Enter runs what the line became.
        s.type("KESTRALINE CONFO\t");
        s.type("\r");
        std::string shown = s.waitFor("kestraline> ");
        EXPECT_NE(shown.find("Incomplete keyin \"KESTRALINE CONFORM\""), std::string::npos) << shown;

        // Several words fit: Tab lists them (with their descriptions) below the line.
        s.type("KESTRALINE CON\t");
        shown = s.waitFor("Export, show or debug the configuration\n");
        EXPECT_TRUE(std::regex_search(shown, std::regex("\n  CONFORM +The conform pass: match elements to features")))
            << shown;
        EXPECT_TRUE(std::regex_search(shown, std::regex("\n  CONFIGURATION +Export, show or debug the configuration\n")))
            << shown;
        s.type("\x15\r");  // Ctrl-U clears the line
        s.waitFor("kestraline> ");

        // '?' lists the words after the keyin so far, and leaves the line as it was.
        s.type("KESTRALINE CONFORM ?");
        shown = s.waitFor("After KESTRALINE CONFORM:");
        ASSERT_NE(shown, "");
        shown = s.waitFor("kestraline> ");
        EXPECT_TRUE(std::regex_search(shown, std::regex("\n  NEXT +Go to the next element that does not conform\n")))
            << shown;
        EXPECT_TRUE(std::regex_search(shown, std::regex("\n  PROMPT +Answers to the conform pass's questions\n")))
            << shown;
        // Ctrl-U empties the line without running it, so the editor keeps the terminal: a Ctrl-C
        // typed while an empty keyin runs would reach the running command as an interrupt instead.
        s.type("\x15");

        // Ctrl-C drops the line being typed; the next line starts afresh.
        s.type("KESTRALINE CONFO\x03");
        ASSERT_NE(s.waitFor("^C\n"), "") << s.rest();
        ASSERT_NE(s.waitFor("kestraline> "), "") << s.rest();  // a fresh, empty line
        s.type("lv=\r");
        shown = s.waitFor("kestraline> ");
        EXPECT_NE(shown.find("Missing value in keyin \"lv=\""), std::string::npos) << shown;

        // Errors in the terminal's colour; the help keyin.
        s.type("historycheck-42\r");
        shown = s.waitFor("kestraline> ");
        EXPECT_NE(shown.find("\033[1;31merror: Unknown command \"historycheck-42\"\033[0m"), std::string::npos) << shown;
        s.type("help\r");
        shown = s.waitFor("kestraline> ");
        EXPECT_NE(shown.find("Ctrl-R searches them"), std::string::npos) << shown;

        s.type("exit\r");
        EXPECT_EQ(s.wait(), 0);
    }
    std::string history = home.file("data/kestraline/keyin-history");
    ASSERT_TRUE(std::filesystem::exists(history));
    EXPECT_EQ(std::filesystem::status(history).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);

    // A second session recalls the keyins of the first: three Ups go back past "exit" and
    // "help" to the unknown keyin (the dropped line never joined the history).
    {
        PtySession s(home.path.string(), {"NO_COLOR=1"});
        ASSERT_NE(s.waitFor("kestraline> "), "") << s.rest();
        s.type("\x1b[A\x1b[A\x1b[A\r");
        // The recalled line redraws the prompt too: wait for the keyin's answer, then for the
        // next prompt, before typing on (keys typed while a keyin runs are not the editor's).
        std::string shown = s.waitFor("error: Unknown command \"historycheck-42\"");
        EXPECT_NE(shown, "") << s.rest();
        EXPECT_EQ(shown.find("\033[1;31m"), std::string::npos) << shown;  // NO_COLOR
        ASSERT_NE(s.waitFor("kestraline> "), "") << s.rest();
        // Ctrl-D on an empty line ends the session as the end of input does.
        s.type("\x04");
        EXPECT_EQ(s.wait(), 0);
    }
}

TEST(HostConsoleTerminal, PromptNamesTheDesignFileAndQuestionsCompleteTheirChoices) {
    kltest::TempDir home;
    std::string json = home.file("plan.json");
    kltest::writeFile(json, R"({"version": 1, "models": [{"name": "Plän Ünits", "elements": []}]})");
    std::string design = home.file("straße.kdgn");
    kltest::RunResult r = kltest::runKestraline({"dgn", "import", json, design});
    ASSERT_EQ(r.status, 0) << r.err;
    std::filesystem::create_directories(home.file("exports/folder-one"));

    PtySession s(home.path.string(), {"NO_COLOR=1"}, {design});
    ASSERT_NE(s.waitFor("kestraline [straße.kdgn, Plän Ünits]> "), "") << s.rest();

    // A message box: Tab completes its button.
    s.type("KESTRALINE CLEAR SETTINGS\r");
    ASSERT_NE(s.waitFor("Answer [OK]: "), "") << s.rest();
    s.type("o\t");
    ASSERT_NE(s.waitFor("K"), "") << s.rest();
    s.type("\r");
    ASSERT_NE(s.waitFor("kestraline [straße.kdgn, Plän Ünits]> "), "") << s.rest();

    // A file picker: Tab completes names in the folder typed so far.
    s.type("KESTRALINE CONFIGURATION EXPORT\r");
    ASSERT_NE(s.waitFor("Save as []: "), "") << s.rest();
    s.type(home.file("exports/fo") + "\t");
    ASSERT_NE(s.waitFor("lder-one/"), "") << s.rest();
    // Cancelled; answers do not join the keyin history.
    s.type("\x15.\r");
    ASSERT_NE(s.waitFor("kestraline [straße.kdgn, Plän Ünits]> "), "") << s.rest();
    s.type("exit\r");
    EXPECT_EQ(s.wait(), 0);
    std::string history = kltest::readFile(home.file("data/kestraline/keyin-history"));
    EXPECT_NE(history.find("KESTRALINE\\040CLEAR\\040SETTINGS\n"), std::string::npos) << history;
    EXPECT_EQ(history.find("\n.\n"), std::string::npos) << history;
    EXPECT_EQ(history.find("exports"), std::string::npos) << history;
}

}  // namespace
