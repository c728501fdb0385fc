/*
 * Checks that status and error lines set the last message of their area and enter the history. Log
 * notes reach only the session log. A session log that cannot be opened leaves no log path.
 */
#include <gtest/gtest.h>

#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

TEST(HostMsg, LinesReachHistoryAreasAndSessionLog) {
    kltest::TempDir dir;
    hostMsg_reset();
    hostMsg_setTerminal(false);
    ASSERT_EQ(hostMsg_openSessionLog(dir.file("session.log")), HOST_SUCCESS);
    hostMsg_status("Scanning");
    hostMsg_error("Level \"X\" not found");
    hostMsg_log("question q1 took its default answer");
    EXPECT_EQ(hostMsg_last(HostMsgArea::Status), "Scanning");
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "Level \"X\" not found");
    EXPECT_EQ(hostMsg_last(HostMsgArea::Prompt), "");
    // The log note is not in the history, so only the status and error lines count.
    ASSERT_EQ(hostMsg_history().size(), 2u);
    EXPECT_EQ(hostMsg_history()[1], "error: Level \"X\" not found");
    // An empty path ends the session log before the file is read back.
    hostMsg_openSessionLog("");
    std::string log = kltest::readFile(dir.file("session.log"));
    EXPECT_NE(log.find(" status: Scanning\n"), std::string::npos);
    EXPECT_NE(log.find(" error: Level \"X\" not found\n"), std::string::npos);
    EXPECT_NE(log.find(" note: question q1 took its default answer\n"), std::string::npos);
    hostMsg_reset();
}

TEST(HostMsg, UnwritableSessionLogIsAnError) {
    hostMsg_reset();
    // The failed open leaves no log path set.
    EXPECT_EQ(hostMsg_openSessionLog("/nonexistent-folder/x/session.log"), HOST_ERROR);
    EXPECT_EQ(hostMsg_sessionLogPath(), "");
}
