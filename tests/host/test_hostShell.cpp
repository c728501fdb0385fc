/*
 * Runs the host shell helpers against real programs. An argument vector reaches the program as is,
 * with no shell in between, opening goes through a configurable opener, and a run can send its
 * output to a file. hostShell_reset clears the shell state, including the recorded history.
 */
#include <gtest/gtest.h>

#include "host/hostShell.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

TEST(HostShell, ArgumentsReachTheProgramUnchangedAndUninterpreted) {
    kltest::TempDir dir;
    hostShell_reset();
    std::string out = dir.file("out.txt");
    // A shell would expand, split or run these; an argument vector passes them as they are.
    std::string tricky = "a b; touch " + dir.file("pwned") + " $(id) `id` \"q\" 'q' *";
    int status = -1;
    std::string error;
    // sh receives the script, 'sh' as $0, the tricky text as $1 and the output path as $2. printf
    // writes $1 byte for byte, so equality proves nothing was split or expanded, and the absent
    // pwned file proves the embedded touch never ran.
    ASSERT_EQ(hostShell_run({"sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", tricky, out}, true, &status, &error), HOST_SUCCESS)
        << error;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(kltest::readFile(out), tricky);
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));

    // A non-zero exit status still counts as success; only a program that cannot start, or an
    // empty vector, is an error.
    EXPECT_EQ(hostShell_run({"false"}, true, &status, &error), HOST_SUCCESS);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(hostShell_run({"/no/such/program"}, true, &status, &error), HOST_ERROR);
    EXPECT_NE(error.find("cannot start \"/no/such/program\""), std::string::npos) << error;
    EXPECT_EQ(hostShell_run({}, true, &status, &error), HOST_ERROR);
}

TEST(HostShell, OpenUsesTheOpenerWithTheTargetAsOneArgument) {
    hostShell_reset();
    hostShell_setOpener({"true", "--"});
    std::string error;
    // The path containing a blank reaches the opener as a single argument. The history joins the
    // command with blanks, and the refused empty target is not recorded.
    EXPECT_EQ(hostShell_open("/srv/Docs/Release Notes.pdf", &error), HOST_SUCCESS) << error;
    EXPECT_EQ(hostShell_open("", &error), HOST_ERROR);
    ASSERT_EQ(hostShell_history().size(), 1u);
    EXPECT_EQ(hostShell_history()[0], "true -- /srv/Docs/Release Notes.pdf");
    hostShell_reset();
}

TEST(HostShell, RunToFileCapturesOutputAndExitStatus) {
    kltest::TempDir dir;
    hostShell_reset();
    std::string out = dir.file("out.txt");
    kltest::writeFile(out, "old content that must go");
    int status = -5;
    std::string error;
    // Both stdout and stderr go to the file, which is replaced, and exit status 3 is returned.
    ASSERT_EQ(hostShell_runToFile({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, out, &status, &error), HOST_SUCCESS)
        << error;
    EXPECT_EQ(status, 3);
    EXPECT_EQ(kltest::readFile(out), "out\nerr\n");
    // The error for a missing program includes the system's message.
    EXPECT_EQ(hostShell_runToFile({dir.file("none")}, out, &status, &error), HOST_ERROR);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_EQ(hostShell_runToFile({}, out, &status, &error), HOST_ERROR);
}
