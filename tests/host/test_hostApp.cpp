/*
 * Tests loading and unloading host applications, plus the resource-file handle table. The fixture
 * resets the application registry and defines two applications whose entry functions report into
 * globals; hostApp_load calls the entry at once with an argument vector built from the path, the
 * context name and the extra arguments. Unloads are queued by hostApp_scheduleUnload and run only
 * in hostApp_processScheduledUnloads. hostApp_exitProcess leaves the load by throwing
 * HostProcessExit, and the application stays loaded afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "host/hostApp.h"
#include "host/hostRsc.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

namespace {

// Filled by the entry and unload functions and cleared in SetUp, so each test sees only its own
// calls.
std::vector<std::string> gArgs;
std::vector<std::string> gEvents;

int onUnload(int reason) {
    gEvents.push_back(std::string("unload ") + hostApp_unloadReasonName(reason) + " in " + hostApp_currentTask());
    // An unload sequence asks to be unloaded again; that must not unload twice.
    hostApp_scheduleUnload();
    return 0;
}

// Copies argv so the test can check its exact order; the returned 7 comes back through
// hostApp_load's result pointer.
int entry(int argc, char** argv) {
    gArgs.assign(argv, argv + argc);
    gEvents.push_back("entry in " + hostApp_currentTask());
    hostApp_setUnloadFunction(onUnload);
    return 7;
}

// Registers the unload function before exiting, so the later hostApp_unloadAll still has an unload
// sequence to run for EXITAPP.
int entryThatExits(int, char**) {
    hostApp_setUnloadFunction(onUnload);
    hostApp_exitProcess(3);
}

struct HostAppTest : ::testing::Test {
    void SetUp() override {
        hostApp_reset();
        gArgs.clear();
        gEvents.clear();
        hostApp_define({"TESTAPP", "/opt/apps/testapp.ma", entry});
        hostApp_define({"EXITAPP", "/opt/apps/exitapp.ma", entryThatExits});
    }
    void TearDown() override { hostApp_reset(); }
};

}  // namespace

TEST_F(HostAppTest, EntryGetsArgumentVectorAndUnloadRunsOnce) {
    int result = 0;
    std::string error;
    // The argument vector starts with the application's path and the context name derived from
    // HOST_CONTEXT_INITAPPS, followed by the extra arguments in order.
    ASSERT_EQ(hostApp_load("testapp", HOST_CONTEXT_INITAPPS, {"-ijjob.repjob", "-illog.txt"}, &result, &error), HOST_SUCCESS);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(gArgs, (std::vector<std::string>{"/opt/apps/testapp.ma", "MS_INITAPPS", "-ijjob.repjob", "-illog.txt"}));
    // Application names are looked up without regard to case.
    EXPECT_TRUE(hostApp_isLoaded("TestApp"));
    EXPECT_EQ(hostApp_currentTask(), "");

    EXPECT_EQ(hostApp_load("TESTAPP", "TESTAPP", {}, &result, &error), HOST_ERROR);
    EXPECT_EQ(error, "Application \"TESTAPP\" is already loaded");

    EXPECT_EQ(hostApp_scheduleUnload("TESTAPP"), HOST_SUCCESS);
    EXPECT_TRUE(hostApp_isLoaded("TESTAPP"));  // only after the current call returns
    // Returns how many unloads it ran; the repeated schedule from inside onUnload must not count a
    // second time, which the 0 on the next call confirms.
    EXPECT_EQ(hostApp_processScheduledUnloads(), 1);
    EXPECT_FALSE(hostApp_isLoaded("TESTAPP"));
    EXPECT_EQ(gEvents, (std::vector<std::string>{"entry in TESTAPP", "unload Application requested unload in TESTAPP"}));
    EXPECT_EQ(hostApp_processScheduledUnloads(), 0);
}

TEST_F(HostAppTest, UnknownApplicationAndExitStatus) {
    std::string error;
    EXPECT_EQ(hostApp_load("NOPE", "NOPE", {}, nullptr, &error), HOST_ERROR);
    EXPECT_EQ(error, "Application \"NOPE\" is not available in this host");
    try {
        hostApp_load("EXITAPP", "EXITAPP", {}, nullptr, &error);
        FAIL() << "the exit did not unwind";
    } catch (const HostProcessExit& e) {
        EXPECT_EQ(e.status, 3);
    }
    // The current task is cleared even though the entry left by an exception.
    EXPECT_EQ(hostApp_currentTask(), "");
    hostApp_unloadAll(HOST_UNLOAD_EXIT);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"unload Host process exiting in EXITAPP"}));
}

TEST(HostRsc, ReadWriteThenReadOnly) {
    kltest::TempDir dir;
    std::string path = dir.file("Kestraline.rsc");
    kltest::writeFile(path, "rsc");
    int handle = 0, err = 0;
    ASSERT_EQ(hostRsc_openFile(path, true, &handle, &err), HOST_SUCCESS);
    EXPECT_GT(handle, 0);
    EXPECT_TRUE(hostRsc_isReadWrite(handle));
    EXPECT_EQ(hostRsc_path(handle), path);
    EXPECT_EQ(hostRsc_closeFile(handle), HOST_SUCCESS);
    // A handle is invalid once closed, so closing it again fails.
    EXPECT_EQ(hostRsc_closeFile(handle), HOST_ERROR);
    EXPECT_EQ(hostRsc_openFile(dir.file("missing.rsc"), false, &handle, &err), HOST_ERROR);
    EXPECT_EQ(err, ENOENT);
    // The read-only check is skipped under root, where chmod 0444 would not stop a read-write
    // open.
    if (geteuid() != 0) {  // root opens anything
        chmod(path.c_str(), 0444);
        EXPECT_EQ(hostRsc_openFile(path, true, &handle, &err), HOST_ERROR);
        EXPECT_EQ(hostRsc_openFile(path, false, &handle, &err), HOST_SUCCESS);
        EXPECT_FALSE(hostRsc_isReadWrite(handle));
    }
    hostRsc_closeAll();
}
