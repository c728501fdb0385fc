/*
 * Drives the launch key-ins through hostKeyin_execute and checks what each one starts or reports.
 * Each fixture test replaces the system opener with a recorder script. A started program leaves
 * its arguments in a file that recorded() waits for, and a refusal shows up as the text of the
 * last UI box. recorded() walks the shell history from where its previous call stopped, so each
 * call must follow the key-in it checks, and each start is consumed once. Argument splitting is
 * tested on its own, without the fixture.
 */
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "app/ground/mainCommandTable.h"
#include "app/main/mainCommands.h"
#include "app/main/mainUtilityCommands.h"
#include "app/tools/cmdLaunch.h"
#include "host/hostCfg.h"
#include "host/hostKeyin.h"
#include "host/hostMsg.h"
#include "host/hostShell.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testHost.h"
#include "support/testSupport.h"
#include "support/testLogin.h"

namespace fs = std::filesystem;

namespace {

// A program that records its arguments, one a line, in a file beside it named after itself.
std::string recorder(const kltest::TempDir& dir, const std::string& name) {
    std::string path = dir.file(name);
    // Writing to a .tmp file and renaming it means a reader sees either no .args file or a
    // complete one; with no arguments printf still prints one empty line, so a bare run records
    // "\n".
    kltest::writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

std::string lastBoxText() {
    const auto& history = hostUi_history();
    // Gives an empty string when no box has been shown, so tests can compare against a full
    // message without checking the size first.
    return history.empty() ? "" : history.back().text;
}

class CmdLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        // The host is reset before the command tables are loaded and the user is logged in, so
        // commands are registered on a fresh host for every test.
        kltest::resetHost();
        ASSERT_EQ(mainCommandTable_load(), HOST_SUCCESS);
        ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
        kltest::loggedInWith();
        hostShell_reset();
        opener = recorder(dir, "opener");
        // Every file or web address that the commands hand to the system opener now starts this
        // recorder, so its arguments can be checked.
        hostShell_setOpener({opener});
    }
    void TearDown() override {
        kltest::resetHost();
    }
    int run(const std::string& keyin) { return hostKeyin_execute(keyin); }
    // What a recorder wrote when the host started it since the last look; "<not run>" when not.
    std::string recorded(const std::string& program) {
        const auto& history = hostShell_history();
        bool started = false;
        // Matches entries by prefix because a history entry starts with the program path; seen
        // moves past every entry looked at, so a later call ignores this start.
        for (; seen < history.size(); ++seen)
            if (history[seen].rfind(program, 0) == 0) started = true;
        if (!started) return "<not run>";
        // The program runs on its own: its file is complete once it has been renamed into place.
        std::string args = program + ".args";
        // Waits up to 500 × 10 ms, about five seconds, because the started program runs apart from
        // the test.
        for (int i = 0; i < 500 && !fs::exists(args); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string text = fs::exists(args) ? kltest::readFile(args) : std::string("<no output>");
        // Removed so that the next call for the same program cannot read this run's arguments.
        fs::remove(args);
        return text;
    }
    // Index of the first shell-history entry that recorded() has not yet looked at.
    size_t seen = 0;
    kltest::TempDir dir;
    std::string opener;
};

TEST(CmdLaunchSplit, ArgumentsSplitAtBlanksAndGroupInQuotes) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // Quotes group blanks into one word and join onto adjacent text; an empty pair gives one empty
    // word; shell characters such as ; and $ count as ordinary letters.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b", {"a", "b"}},
        {"\"C:/Program Files/x.pdf\"  -v", {"C:/Program Files/x.pdf", "-v"}},
        {"x\"y z\"", {"xy z"}},
        {"\"\"", {""}},
        {"a;rm -rf $HOME", {"a;rm", "-rf", "$HOME"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> words;
        std::string error;
        // ASSERT stops at the first failing case, and SCOPED_TRACE names its input text.
        ASSERT_EQ(cmdLaunch_splitArguments(c.text, &words, &error), HOST_SUCCESS);
        EXPECT_EQ(words, c.words);
    }
    std::vector<std::string> words{"old"};
    std::string error;
    // On an unclosed quote the call fails, sets the message, and empties the output instead of
    // keeping the earlier "old" word.
    EXPECT_EQ(cmdLaunch_splitArguments("\"open", &words, &error), HOST_ERROR);
    EXPECT_EQ(error, "A quote is not closed");
    EXPECT_TRUE(words.empty());
}

// A path with shell characters reaches the opener as one argument and is never run.
TEST_F(CmdLaunch, OpenFileHandsThePathToTheOpenerAsOneArgument) {
    // If the path went through a shell, the touch after ; would create a file named pwned in the
    // folder.
    std::string file = dir.file("report; touch pwned $(id).txt");
    kltest::writeFile(file, "x");
    EXPECT_EQ(run("KESTRALINE OPENFILE \"" + file + "\""), HOST_SUCCESS);
    EXPECT_EQ(recorded(opener), file + "\n");
    EXPECT_FALSE(fs::exists(dir.file("pwned")));
    // A successful open shows no box at all.
    EXPECT_TRUE(hostUi_history().empty());

    // A name that looks like an option stays a file name.
    fs::path before = fs::current_path();
    // Working from the temporary folder makes the bare name relative; it reaches the opener as
    // ./--help, so it cannot be read as an option.
    fs::current_path(dir.path);
    kltest::writeFile(dir.file("--help"), "x");
    run("KESTRALINE OPENFILE --help");
    // The working folder is restored before any check, so a failing expectation cannot leave later
    // tests running from the temporary folder.
    fs::current_path(before);
    EXPECT_EQ(recorded(opener), "./--help\n");
}

TEST_F(CmdLaunch, MissingFilesAndArgumentsAreWarnedAbout) {
    std::string missing = dir.file("gone.pdf");
    run("KESTRALINE OPENFILE " + missing);
    EXPECT_EQ(lastBoxText(), "WARNING: Couldn't find the file:\n'" + missing + "'.\n\nCheck that the file exists.");
    // RUNFROMCACHE checks that the file exists before doing anything else, and gives the same
    // message.
    run("KESTRALINE RUNFROMCACHE \"" + missing + "\"");
    EXPECT_EQ(lastBoxText(), "WARNING: Couldn't find the file:\n'" + missing + "'.\n\nCheck that the file exists.");
    run("KESTRALINE OPENFILE");
    EXPECT_EQ(lastBoxText(), "WARNING: No file to open was given.");
    run("KESTRALINE OPENFILE \"half");
    EXPECT_EQ(lastBoxText(), "WARNING: A quote is not closed:\n\"half");
    // None of the four refusals starts the opener.
    EXPECT_EQ(recorded(opener), "<not run>");
}

TEST_F(CmdLaunch, AnOpenerThatCannotStartIsReported) {
    std::string missingOpener = dir.file("no-such-opener");
    hostShell_setOpener({missingOpener});
    std::string file = dir.file("a.txt");
    kltest::writeFile(file, "x");
    run("KESTRALINE OPENFILE " + file);
    // The reason comes from the failed attempt to start the configured opener path.
    EXPECT_EQ(lastBoxText(), "WARNING: Couldn't open '" + file + "':\ncannot start \"" + missingOpener + "\": No such file or directory.");
}

TEST_F(CmdLaunch, RunFromCacheOpensAFreshCopyInTheCacheFolder) {
    std::string docs = dir.file("server docs");
    fs::create_directories(docs);
    std::string original = docs + "/Guide.pdf";
    kltest::writeFile(original, "first");

    // Without a cache folder the original is opened.
    run("KESTRALINE RUNFROMCACHE \"" + original + "\"");
    EXPECT_EQ(recorded(opener), original + "\n");

    std::string cache = dir.file("cache");
    // The folder is defined with a trailing slash at user level; the copy keeps the original's
    // file name inside it.
    ASSERT_EQ(hostCfg_define("KESTRALINE_CACHE_DIR", cache + "/", HOSTCFG_LEVEL_USER), HOST_SUCCESS);
    run("KESTRALINE RUNFROMCACHE \"" + original + "\"");
    EXPECT_EQ(recorded(opener), cache + "/Guide.pdf\n");
    EXPECT_EQ(kltest::readFile(cache + "/Guide.pdf"), "first");

    // A changed original replaces the copy.
    kltest::writeFile(original, "second version");
    run("KESTRALINE RUNFROMCACHE \"" + original + "\"");
    EXPECT_EQ(recorded(opener), cache + "/Guide.pdf\n");
    EXPECT_EQ(kltest::readFile(cache + "/Guide.pdf"), "second version");
    // No .part file may remain once the refreshed copy is in place.
    EXPECT_FALSE(fs::exists(cache + "/Guide.pdf.part"));

    // Web addresses go straight to the opener.
    run("KESTRALINE RUNFROMCACHE https://example.com/guide");
    EXPECT_EQ(recorded(opener), "https://example.com/guide\n");
}

TEST_F(CmdLaunch, ScriptsRunOnlyFromTheScriptsFolder) {
    std::string scripts = dir.file("scripts");
    fs::create_directories(scripts + "/sub");
    // Recorders also serve as scripts, so a started script records its own arguments.
    std::string script = recorder(dir, "scripts/tidy.sh");
    std::string nested = recorder(dir, "scripts/sub/deep.sh");
    std::string outside = recorder(dir, "outside.sh");

    // Before _KESTRALINE_SCRIPTS_DIR is defined, nothing starts and only a warning is shown.
    run("KESTRALINE RUNSCRIPT tidy.sh");
    EXPECT_EQ(lastBoxText(),
              "WARNING: Couldn't find workspace configuration variable: '_KESTRALINE_SCRIPTS_DIR'.\n\n"
              "Please set this variable to the folder that holds the Kestraline scripts.");
    EXPECT_EQ(recorded(script), "<not run>");

    // Defined with a trailing backslash, which reappears exactly as written in the containment
    // warning below.
    ASSERT_EQ(hostCfg_define("_KESTRALINE_SCRIPTS_DIR", scripts + "\\", HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
    run("KESTRALINE RUNSCRIPT tidy.sh one \"two three\"");
    EXPECT_EQ(recorded(script), "one\ntwo three\n");
    // A backslash in the name works as a folder separator; with no arguments the recorder writes
    // one empty line.
    run("KESTRALINE RUNSCRIPT sub\\deep.sh");
    EXPECT_EQ(recorded(nested), "\n");

    // A parent step, a climb back out through sub, and an absolute path to the same outside file
    // are each refused with the same warning.
    for (const std::string& name : {std::string("../outside.sh"), std::string("sub/../../outside.sh"), outside}) {
        SCOPED_TRACE(name);
        run("KESTRALINE RUNSCRIPT \"" + name + "\"");
        EXPECT_EQ(lastBoxText(), "WARNING: The script '" + name + "' is not inside the scripts folder:\n'" +
                                     scripts + "\\'.");
    }
    EXPECT_EQ(recorded(outside), "<not run>");

    run("KESTRALINE RUNSCRIPT missing.sh");
    // The missing-file message joins the folder and the name with a slash, unlike the configured
    // value.
    EXPECT_EQ(lastBoxText(), "WARNING: Couldn't find the file:\n'" + scripts + "/missing.sh'.\n\nCheck that the file exists.");
}

TEST_F(CmdLaunch, LaunchChecksThePathAndRunExternalStartsPrograms) {
    std::string program = recorder(dir, "tool");
    // LAUNCH passes the words after the program as separate arguments, with "a b" kept as one.
    run("KESTRALINE LAUNCH \"" + program + "\" --flag \"a b\"");
    EXPECT_EQ(recorded(program), "--flag\na b\n");

    std::string missing = dir.file("nothing");
    run("KESTRALINE LAUNCH " + missing);
    EXPECT_EQ(lastBoxText(), "WARNING: Couldn't find the file:\n'" + missing + "'.\n\nCheck that the file exists.");

    std::string plain = dir.file("plain.txt");
    kltest::writeFile(plain, "not a program");
    ::chmod(plain.c_str(), 0644);
    run("KESTRALINE LAUNCH " + plain);
    // The file exists but has no execute bits, so it is refused with its own message.
    EXPECT_EQ(lastBoxText(), "WARNING: Couldn't launch '" + plain + "':\nthe file is not a program that can be run.");

    std::string other = recorder(dir, "other");
    run("KESTRALINE RUNEXTERNAL " + other + " x");
    EXPECT_EQ(recorded(other), "x\n");
    // A bare name that cannot be started reports the start error together with its system reason.
    run("KESTRALINE RUNEXTERNAL kestraline-no-such-program-anywhere");
    EXPECT_EQ(lastBoxText(), "WARNING: The program could not be started:\ncannot start \"kestraline-no-such-program-anywhere\": No such file or directory.");
    run("KESTRALINE RUNEXTERNAL https://example.com/support");
    // RUNEXTERNAL hands web addresses to the opener instead of starting them.
    EXPECT_EQ(recorded(opener), "https://example.com/support\n");
}

}  // namespace
