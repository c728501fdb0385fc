/*
 * Tests the host's command queue, where keyins and command numbers can be added at the back or the
 * front and run only when the queue is run. Handlers are registered against command numbers from
 * the fixture tables, and each one appends to gRan, so every test checks the order of that list.
 * The tests cover entries queued by a running handler, synchronous sends that run nested against
 * asynchronous sends that wait, keyins parsed only when they run, and failures that are reported
 * while later entries still run. They also cover keyins and handlers of a second task, and queued
 * unloads of that task.
 */
#include <gtest/gtest.h>

#include "host/hostActive.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/test_hostKeyinFixture.h"
#include "support/testHost.h"

namespace {

// Worked from the fixture's layout: the top byte 0x03 is table 3 (KESTRALINE), the next byte 0x18
// is first-level word 24 (CONFORM) and the third byte 0x0C is its sub-word 12 (NEXT). The
// constants below differ only in the third byte, which is the word's place in CONFORM's list
// counting from 1: START 3, IGNORE 4, CHANGE 5, ADD 7.
constexpr std::uint64_t kNext = 0x03180C0000000000ull;     // KESTRALINE CONFORM NEXT
constexpr std::uint64_t kChange = 0x0318050000000000ull;   // KESTRALINE CONFORM CHANGE
constexpr std::uint64_t kIgnore = 0x0318040000000000ull;   // KESTRALINE CONFORM IGNORE
constexpr std::uint64_t kStart = 0x0318030000000000ull;    // KESTRALINE CONFORM START
constexpr std::uint64_t kAdd = 0x0318070000000000ull;      // KESTRALINE CONFORM ADD

// Shared record of handler runs, emptied in SetUp. The fixture handlers write "name:argument", so
// a queued kNext with "1" leaves "next:1".
std::vector<std::string> gRan;

class HostKeyinQueue : public ::testing::Test {
protected:
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        hostKeyin_reset();
        hostActive_reset();
        gRan.clear();
        // Stops the test and prints the last error if any fixture table fails to declare or load.
        ASSERT_TRUE(kltest::declareFixtureTables()) << hostMsg_last(HostMsgArea::Error);
        // Each handler records its name and argument.
        for (auto [number, name] : std::vector<std::pair<std::uint64_t, std::string>>{
                 {kNext, "next"}, {kChange, "change"}, {kIgnore, "ignore"}}) {
            // The name is captured by value because the loop's copy ends with each pass.
            HostCmdEntry e{[name](const std::string& a) { gRan.push_back(name + ":" + a); }, number};
            ASSERT_EQ(hostKeyin_registerCommandNumbers(&e, 1), HOST_SUCCESS);
        }
    }
    void TearDown() override {
        kltest::resetHost();
    }
    // An empty task registers the handler for the own task. A named task registers it for that
    // task's tables only.
    static void setHandler(std::uint64_t number, HostCmdHandler h, const std::string& task = "") {
        HostCmdEntry e{std::move(h), number};
        ASSERT_EQ(hostKeyin_registerCommandNumbers(&e, 1, task), HOST_SUCCESS);
    }
};

// Each front insertion goes ahead of the earlier front ones, so "4" runs before "3". Back entries
// keep their order, "1" then "2". The lower-case keyin still reaches CONFORM CHANGE, and its last
// word becomes the argument.
TEST_F(HostKeyinQueue, BackAndFrontOrder) {
    hostKeyin_queueCommand(kNext, "1", false);
    hostKeyin_queueKeyin("kestraline conform change 2", false);
    hostKeyin_queueCommand(kIgnore, "3", true);
    hostKeyin_queueCommand(kIgnore, "4", true);  // in front of the one queued at the front before
    EXPECT_EQ(hostKeyin_queueSize(), 4u);
    EXPECT_TRUE(gRan.empty());  // nothing runs until the queue is run
    EXPECT_EQ(hostKeyin_runQueue(), HOST_SUCCESS);
    EXPECT_EQ(gRan, (std::vector<std::string>{"ignore:4", "ignore:3", "next:1", "change:2"}));
    EXPECT_TRUE(hostKeyin_queueEmpty());
}

// The nested runQueue returns success but runs nothing, so "start done" follows "start" directly.
// The outer run then takes the new front entry, the older back entry and the new back entry, in
// that order.
TEST_F(HostKeyinQueue, CommandsQueuedWhileRunningJoinTheSameQueue) {
    // START queues one command at the back and one at the front, and runs the queue itself,
    // which must not run anything inside it.
    setHandler(kStart, [](const std::string&) {
        gRan.push_back("start");
        hostKeyin_queueCommand(kNext, "from start, back", false);
        hostKeyin_queueCommand(kChange, "from start, front", true);
        EXPECT_EQ(hostKeyin_runQueue(), HOST_SUCCESS);
        gRan.push_back("start done");
    });
    hostKeyin_queueCommand(kStart, "", false);
    hostKeyin_queueCommand(kIgnore, "queued second", false);
    EXPECT_EQ(hostKeyin_runQueue(), HOST_SUCCESS);
    EXPECT_EQ(gRan, (std::vector<std::string>{"start", "start done", "change:from start, front",
                                              "ignore:queued second", "next:from start, back"}));
}

// A synchronous send runs at once inside the handler. The asynchronous one goes to the back,
// behind "waiting". "co=4" applies immediately, and an unknown sub-word returns HOST_ERROR with
// nothing queued, so two entries remain.
TEST_F(HostKeyinQueue, SynchronousSendRunsNestedAndAsynchronousSendWaits) {
    setHandler(kStart, [](const std::string&) {
        gRan.push_back("start");
        EXPECT_EQ(hostKeyin_send("kestraline conform next sync", true), HOST_SUCCESS);
        EXPECT_EQ(hostKeyin_send("kestraline conform change later", false), HOST_SUCCESS);
        EXPECT_EQ(hostKeyin_send("co=4", true), HOST_SUCCESS);
        EXPECT_EQ(hostActive_get().colour.index, 4u);
        EXPECT_EQ(hostKeyin_send("KESTRALINE NOPE", true), HOST_ERROR);
        gRan.push_back("start done");
    });
    hostKeyin_queueCommand(kIgnore, "waiting", false);
    EXPECT_EQ(hostKeyin_execute("kestraline conform start"), HOST_SUCCESS);
    EXPECT_EQ(gRan, (std::vector<std::string>{"start", "next:sync", "start done"}));
    EXPECT_EQ(hostKeyin_queueSize(), 2u);
    EXPECT_EQ(hostKeyin_runQueue(), HOST_SUCCESS);
    EXPECT_EQ(gRan.back(), "change:later");
    EXPECT_EQ(gRan[gRan.size() - 2], "ignore:waiting");
}

// The keyin is queued before table LATER exists and only resolves when run. 0x15 is table 21 and
// 0x01 is its word GO, and "now" is passed as the argument.
TEST_F(HostKeyinQueue, QueuedKeyinsAreParsedWhenTheyRun) {
    hostKeyin_queueKeyin("LATER GO now", false);
    ASSERT_EQ(hostKeyin_declareTable("LATER", 21, kltest::leafWords({"GO"})), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_loadCommandTable("LATER"), HOST_SUCCESS);
    setHandler(0x1501000000000000ull, [](const std::string& a) { gRan.push_back("go:" + a); });
    EXPECT_EQ(hostKeyin_runQueue(), HOST_SUCCESS);
    EXPECT_EQ(gRan, std::vector<std::string>{"go:now"});
}

// The unknown word and the numbered command without a handler are each reported, but kNext still
// runs. The run as a whole returns HOST_ERROR. The keyin in the second message is rebuilt from the
// number in upper case.
TEST_F(HostKeyinQueue, AFailingEntryIsReportedAndTheRestStillRun) {
    hostKeyin_queueKeyin("FOO", false);
    hostKeyin_queueCommand(kAdd, "", false);  // no handler
    hostKeyin_queueCommand(kNext, "after", false);
    EXPECT_EQ(hostKeyin_runQueue(), HOST_ERROR);
    EXPECT_EQ(gRan, std::vector<std::string>{"next:after"});
    const auto& h = hostMsg_history();
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0], "error: Unknown command \"FOO\"");
    EXPECT_EQ(h[1], "error: No handler for keyin \"KESTRALINE CONFORM ADD\"");
    // clearQueue drops this entry unrun, so the empty run succeeds and gRan keeps its single
    // entry.
    hostKeyin_queueCommand(kNext, "x", false);
    hostKeyin_clearQueue();
    EXPECT_EQ(hostKeyin_runQueue(), HOST_SUCCESS);
    EXPECT_EQ(gRan.size(), 1u);
}

// 0x0309 is table 3, word 9, AUTOSTART. The same number has one handler per task, and each keyin
// reaches the handler of the task it targets. The synchronous send runs first. The own keyin runs
// next through execute. The two queued OTHER entries run afterwards in queue order.
TEST_F(HostKeyinQueue, KeyinsSentToAnotherTaskReachThatTasksHandlers) {
    // Another edition of the application, with its own table of the same root word.
    ASSERT_EQ(hostKeyin_declareTable("KESTRALINE", 3, kltest::mainWords(), {"OTHER", false}),
              HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_declareTable("KESTRALINE_DIMSET", 4, kltest::dimWords(), {"OTHER", false}),
              HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_loadCommandTable("KESTRALINE", "OTHER"), HOST_SUCCESS);
    setHandler(0x0309000000000000ull, [](const std::string& a) { gRan.push_back("other autostart:" + a); },
               "OTHER");
    setHandler(0x0309000000000000ull, [](const std::string& a) { gRan.push_back("own autostart:" + a); });
    EXPECT_EQ(hostKeyin_sendToTask("OTHER", "KESTRALINE AUTOSTART QUIET", true), HOST_SUCCESS);
    hostKeyin_sendToTask("OTHER", "KESTRALINE AUTOSTART queued", false);
    hostKeyin_queueCommand(0x0309000000000000ull, "by number", false, "OTHER");
    // Untargeted keyins reach the table loaded first: the own task's.
    EXPECT_EQ(hostKeyin_execute("KESTRALINE AUTOSTART mine"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_runQueue(), HOST_SUCCESS);
    EXPECT_EQ(gRan, (std::vector<std::string>{"other autostart:QUIET", "own autostart:mine",
                                              "other autostart:queued",
                                              "other autostart:by number"}));
}

// Without a callback, the unload fails with a message and OTHER's table stays loaded. With one,
// the front unload runs first and calls the callback once. The OTHER command and the second unload
// queued behind it are then dropped, the own kNext still runs, and only OTHER's table and handler
// are gone.
TEST_F(HostKeyinQueue, QueuedUnloadCallsTheLoaderAndForgetsTheTask) {
    ASSERT_EQ(hostKeyin_declareTable("KESTRALINE", 3, kltest::mainWords(), {"OTHER", false}),
              HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_declareTable("KESTRALINE_DIMSET", 4, kltest::dimWords(), {"OTHER", false}),
              HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_loadCommandTable("KESTRALINE", "OTHER"), HOST_SUCCESS);
    setHandler(kNext, [](const std::string&) { gRan.push_back("other next"); }, "OTHER");

    // Without a loader the unload fails and says why; nothing is forgotten.
    hostKeyin_queueUnload("OTHER", false);
    EXPECT_EQ(hostKeyin_runQueue(), HOST_ERROR);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "Cannot unload \"OTHER\": no application loader");
    EXPECT_TRUE(hostKeyin_isTableLoaded("KESTRALINE", "OTHER"));

    std::vector<std::string> unloaded;
    // The callback records each task it is asked to unload and reports success.
    hostKeyin_setUnloadCallback([&](const std::string& task) {
        unloaded.push_back(task);
        return HOST_SUCCESS;
    });
    hostKeyin_queueUnload("OTHER", true);
    hostKeyin_queueCommand(kNext, "", false, "OTHER");  // dropped with its task
    hostKeyin_queueUnload("OTHER", false);              // dropped too: unloaded once only
    hostKeyin_queueCommand(kNext, "own", false);
    EXPECT_EQ(hostKeyin_runQueue(), HOST_SUCCESS);
    EXPECT_EQ(unloaded, std::vector<std::string>{"OTHER"});
    EXPECT_EQ(gRan, std::vector<std::string>{"next:own"});
    EXPECT_FALSE(hostKeyin_isTableLoaded("KESTRALINE", "OTHER"));
    EXPECT_FALSE(hostKeyin_hasHandler(kNext, "OTHER"));
    EXPECT_TRUE(hostKeyin_hasHandler(kNext));
}

}  // namespace
