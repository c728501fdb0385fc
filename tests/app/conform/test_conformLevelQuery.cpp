// The level query (KESTRALINE LEVEL): the level's number and code and its display in each open
// view, found without regard to case; a missing name, an unknown level and a session without a
// design file are errors that fail the keyin's caller.
#include <gtest/gtest.h>

#include "app/conform/conformLevelQuery.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostView.h"
#include "support/testHost.h"
#include "support/testSupport.h"

namespace {

const char* kDesign = R"({"levels":[{"id":10,"name":"Road Edge","code":7},{"id":12,"name":"Hidden","displayed":false}],
  "models":[{"name":"M","uorPerMaster":1000,"elements":[
    {"type":"line","level":"Road Edge","points":[[0,0],[10000,10000]]}]}]})";

struct LevelQuery : ::testing::Test {
    kltest::TempDir dir;
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        kltest::resetHost();
        std::string err;
        kltest::writeFile(dir.file("q.json"), kDesign);
        ASSERT_EQ(hostDgnJson_import(dir.file("q.json"), dir.file("q.kdgn"), false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostDgn_openSession(dir.file("q.kdgn"), false, &err), HOST_SUCCESS) << err;
    }
    void TearDown() override {
        hostDgn_closeSession();
        kltest::resetHost();
    }
};

TEST_F(LevelQuery, TellsNumberCodeAndDisplayInEachOpenView) {
    std::string err;
    ASSERT_EQ(hostView_setOpen(2, true, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostView_setLevelDisplay(2, hostModel_file(hostModel_getActive()), {10}, false, &err), HOST_SUCCESS) << err;
    std::string text, error;
    ASSERT_EQ(conformLevelQuery_describe("road edge", &text, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(text, "Level 'Road Edge': number 10, code 7\n  view 1: displayed\n  view 3: not displayed\n");
    // The level table's own flag turns it off everywhere.
    ASSERT_EQ(conformLevelQuery_describe("Hidden", &text, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(text, "Level 'Hidden': number 12, code 0\n  view 1: not displayed\n  view 3: not displayed\n");
}

TEST_F(LevelQuery, UnknownLevelOrNoDesignFileIsAnError) {
    std::string text, error;
    EXPECT_EQ(conformLevelQuery_describe("Kerb", &text, &error), HOST_ERROR);
    EXPECT_EQ(error, "Level 'Kerb' is not defined in the active model");
    hostDgn_closeSession();
    EXPECT_EQ(conformLevelQuery_describe("Road Edge", &text, &error), HOST_ERROR);
    EXPECT_EQ(error, "There is no active model to look up level 'Road Edge' in");
}

TEST_F(LevelQuery, KeyinShowsTheErrorOfAMissingName) {
    cmd_kestraline_level("  ");
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "KESTRALINE LEVEL needs the name of a level");
    cmd_kestraline_level("\"Nope\"");
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "Level 'Nope' is not defined in the active model");
}

}  // namespace
