// Picks: locating the element under a point (geometry, tolerance, topmost, hidden and
// undisplayed elements), data points and resets given as keyins, the primitive command that
// receives them, the input monitors, and a scripted session that picks with xy=.
#include <gtest/gtest.h>

#include "host/hostApp.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostEvent.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostKeyinTable.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostPick.h"
#include "host/hostSelect.h"
#include "host/hostSession.h"
#include "host/hostStatus.h"
#include "host/hostView.h"
#include "support/testHost.h"
#include "support/testSupport.h"

namespace {

// One model, 1000 units of resolution per master unit.  Positions:
//   1 line A (0,0)-(10000,10000), a diagonal: its range covers (9000,1000), the line does not
//   2 line B (0,5000)-(10000,5000), crossing 1 at (5000,5000)
//   3 arc A centre (20000,0) radius 2000, 0 to 90 degrees
//   4 cell A "C" with a line (30000,0)-(31000,0)
//   5 line A (0,5000)-(10000,5000), invisible, on top of 2
//   6 text A at (40000,0)
//   7 line C (50000,0)-(60000,0), level C not displayed in the level table
const char* kDesign = R"({"levels":[{"id":10,"name":"A","code":7},{"id":11,"name":"B"},{"id":12,"name":"C","displayed":false}],
  "models":[{"name":"M","uorPerMaster":1000,"elements":[
    {"type":"line","level":"A","points":[[0,0],[10000,10000]]},
    {"type":"line","level":"B","points":[[0,5000],[10000,5000]]},
    {"type":"arc","level":"A","origin":[20000,0],"primary":2000,"secondary":2000,"start":0,"sweep":90},
    {"type":"cell","level":"A","name":"C","origin":[30000,0],"components":[
      {"type":"line","level":"A","points":[[30000,0],[31000,0]]}]},
    {"type":"line","level":"A","points":[[0,5000],[10000,5000]],"invisible":true},
    {"type":"text","level":"A","text":"T","width":1000,"height":1000,"origin":[40000,0]},
    {"type":"line","level":"C","points":[[50000,0],[60000,0]]}]}]})";

// Each test imports kDesign into a temporary .kdgn file, opens it as the session and keeps its
// active model. Level ids 10, 11 and 12 are levels A, B and C.
struct PickTest : ::testing::Test {
    kltest::TempDir dir;
    HostModelRef* model = nullptr;
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        // Monitors are removed before and after each test. A monitor from one test captures that
        // test's locals and would otherwise see the next test's keyins.
        kltest::resetHost();
        hostEvent_removeAll();
        std::string err;
        kltest::writeFile(dir.file("p.json"), kDesign);
        ASSERT_EQ(hostDgnJson_import(dir.file("p.json"), dir.file("p.kdgn"), false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostDgn_openSession(dir.file("p.kdgn"), false, &err), HOST_SUCCESS) << err;
        model = hostModel_getActive();
    }
    void TearDown() override {
        hostDgn_closeSession();
        hostEvent_removeAll();
        kltest::resetHost();
    }
    // Returns the found file position, counting kDesign's elements from 1, or 0 when nothing is
    // found. It starts at 99 so that a call which writes nothing shows up. View numbers here start
    // at 0.
    uint32_t locate(double x, double y, double tol, int view = 0) {
        uint32_t pos = 99;
        std::string err;
        EXPECT_EQ(hostPick_locate(model, {x, y, 0}, tol, view, &pos, &err), HOST_SUCCESS) << err;
        return pos;
    }
};

}  // namespace

// Tolerances are in units of resolution. The point (2000,2100) is 100/√2 ≈ 70.7 from the line y=x,
// so a tolerance of 80 finds it and 60 does not. At (5000,5000), element 5 is later but invisible,
// so element 2 wins. Point (20000,2000) lies at 90°, the end of the arc's sweep. Point (18000,0)
// lies at 180°, outside the sweep. The text is found with a tolerance of 0 because its range box
// contains the point.
TEST_F(PickTest, LocateFindsTheTopmostElementWhoseGeometryPassesWithinTheTolerance) {
    struct Case {
        const char* what;
        double x, y, tol;
        uint32_t expected;
    } cases[] = {
        {"on the diagonal line", 2000, 2000, 1, 1},
        {"just within the tolerance of it", 2000, 2100, 80, 1},
        {"just outside it", 2000, 2100, 60, 0},
        {"inside the diagonal's range, far from the line itself", 9000, 1000, 100, 0},
        {"where two lines cross: the later one is on top", 5000, 5000, 10, 2},
        {"on the arc's curve", 20000, 2000, 10, 3},
        {"at the arc's centre, away from its curve", 20000, 0, 10, 0},
        {"on the part of the circle the arc does not sweep", 18000, 0, 10, 0},
        {"on a cell's component", 30500, 0, 10, 4},
        {"within a text's range", 40100, 100, 0, 6},
        {"on a line of a level switched off in the level table", 55000, 0, 10, 0},
        {"far from everything", 90000, 90000, 100, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(locate(c.x, c.y, c.tol), c.expected) << c.what;
}

// View index 1 (view 2) has level id 11, B, turned off. View index 8, a negative tolerance and a
// null model are each refused with HOST_ERROR.
TEST_F(PickTest, LocateSkipsLevelsTurnedOffInTheViewOnly) {
    std::string err;
    // Level B off in view 2: the crossing point finds the diagonal there, the later line in view 1.
    ASSERT_EQ(hostView_setLevelDisplay(1, hostModel_file(model), {11}, false, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(locate(5000, 5000, 10, 1), 1u);
    EXPECT_EQ(locate(5000, 5000, 10, 0), 2u);
    uint32_t pos = 0;
    EXPECT_EQ(hostPick_locate(model, {0, 0, 0}, 1, 8, &pos, &err), HOST_ERROR);
    EXPECT_EQ(hostPick_locate(model, {0, 0, 0}, -1, 0, &pos, &err), HOST_ERROR);
    EXPECT_EQ(hostPick_locate(nullptr, {0, 0, 0}, 1, 0, &pos, &err), HOST_ERROR);
}

// Data points are in master units: 2,2 times uorPerMaster 1000 gives (2000,2000). Blanks and an
// upper-case "XY=" are accepted, and 90,90 gives (90000,90000), away from every element.
TEST_F(PickTest, DataPointKeyinSelectsWhatIsUnderItAndResetClearsTheSelection) {
    // Master units: 2,2 is (2000,2000) on the diagonal line.
    EXPECT_EQ(hostKeyin_execute("xy=2,2"), HOST_SUCCESS);
    ASSERT_EQ(hostSelect_count(), 1u);
    EXPECT_EQ(hostSelect_list()[0].filePos, 1u);
    EXPECT_TRUE(hostView_isHighlighted(model, 1));
    EXPECT_EQ(hostMsg_last(HostMsgArea::Status), "Line at file position 1 selected");
    // A point on empty ground clears the selection and the highlight.
    EXPECT_EQ(hostKeyin_execute("XY= 90 , 90 , 0"), HOST_SUCCESS);
    EXPECT_EQ(hostSelect_count(), 0u);
    EXPECT_FALSE(hostView_isHighlighted(model, 1));
    EXPECT_EQ(hostMsg_last(HostMsgArea::Status), "No element found");
    EXPECT_EQ(hostKeyin_execute("xy=2,2"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("reset"), HOST_SUCCESS);
    EXPECT_EQ(hostSelect_count(), 0u);
}

// Each malformed value gets the same message quoting the text after "xy=". The bad values are a
// missing coordinate, too many coordinates, non-numbers, an empty field, an overflowing number and
// nan.
TEST_F(PickTest, BadDataPointsAreRefusedByName) {
    for (const char* bad : {"xy=", "xy=1", "xy=1,2,3,4", "xy=a,b", "xy=1,,2", "xy=1e999,0", "xy=nan,0"}) {
        hostMsg_reset();
        EXPECT_EQ(hostKeyin_execute(bad), HOST_ERROR) << bad;
        std::string value = std::string(bad).substr(3);
        EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "Invalid data point \"" + value + "\": expected xy=X,Y or xy=X,Y,Z") << bad;
    }
    // Blanks around fields and exponents parse, and a null output pointer is allowed.
    EXPECT_TRUE(hostPick_parsePoint(" -1.5 , 2e3 ", nullptr));
    // A point that parses but lies beyond what units of resolution can hold.
    EXPECT_EQ(hostKeyin_execute("xy=1e307,0"), HOST_ERROR);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "Data point is outside the design plane");
}

// The primitive gets points in units of resolution, so 1.5,-2 arrives as 1500,-2000. Its view
// number starts at 0 and the test adds 1. After "selview 3" the points come from view index 2.
// Reset calls the reset function and ends the primitive.
TEST_F(PickTest, PrimitiveCommandReceivesAcceptAndResetThenEnds) {
    std::vector<std::string> seen;
    hostPick_startPrimitive("test place", [&](const HostPoint& p, int view) {
        seen.push_back("accept " + std::to_string(static_cast<long>(p.x)) + "," + std::to_string(static_cast<long>(p.y)) +
                       " view " + std::to_string(view + 1));
    }, [&] { seen.push_back("reset"); });
    EXPECT_EQ(hostPick_primitiveName(), "test place");
    EXPECT_EQ(hostKeyin_execute("xy=1.5,-2"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("selview 3"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("xy=2,2"), HOST_SUCCESS);
    // The primitive, not the default command, took the points: nothing was selected.
    EXPECT_EQ(hostSelect_count(), 0u);
    EXPECT_TRUE(hostPick_isPrimitiveActive());
    EXPECT_EQ(hostKeyin_execute("reset"), HOST_SUCCESS);
    EXPECT_FALSE(hostPick_isPrimitiveActive());
    EXPECT_EQ(seen, (std::vector<std::string>{"accept 1500,-2000 view 1", "accept 2000,2000 view 3", "reset"}));
    // With the primitive gone the default command answers again.
    EXPECT_EQ(hostKeyin_execute("xy=2,2"), HOST_SUCCESS);
    EXPECT_EQ(hostSelect_count(), 1u);
    EXPECT_EQ(seen.size(), 3u);
}

// The reset function calls start again, which starts a fresh primitive, so the command is still
// active after reset. The accept function ends it. start is a std::function captured by reference
// so that the lambda can call itself.
TEST_F(PickTest, ResetFunctionThatRestartsItsCommandKeepsItAndAcceptMayEndIt) {
    int resets = 0, accepts = 0;
    std::function<void()> start = [&] {
        hostPick_startPrimitive("again", [&](const HostPoint&, int) {
            ++accepts;
            hostPick_endPrimitive();
        }, [&] {
            ++resets;
            start();
        });
    };
    start();
    EXPECT_EQ(hostKeyin_execute("reset"), HOST_SUCCESS);
    EXPECT_TRUE(hostPick_isPrimitiveActive());
    EXPECT_EQ(hostKeyin_execute("xy=0,0"), HOST_SUCCESS);
    EXPECT_FALSE(hostPick_isPrimitiveActive());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(accepts, 1);
}

// The monitor with priority 3 is called before the one with 1. Returning false stops the keyin:
// "co=3" never reaches the low monitor and changes nothing. The data point shows point[0] as 2, in
// master units, with empty text. "wt=2;lc=1" reaches both monitors as two separate keyins.
TEST_F(PickTest, MonitorsSeeEveryKeyinAndDataPointFirstAndMaySwallowThem) {
    std::vector<std::string> seen;
    hostEvent_addInputMonitor([&](const HostInput& in) {
        seen.push_back("low " + std::to_string(in.kind) + " " + in.text);
        return true;
    }, 1);
    hostEvent_addInputMonitor([&](const HostInput& in) {
        seen.push_back("high " + std::to_string(in.kind) + " " + in.text +
                       (in.kind == HOST_INPUT_DATAPOINT ? std::to_string(static_cast<int>(in.point[0])) : ""));
        return in.text != "co=3";  // swallows this one keyin
    }, 3);
    EXPECT_EQ(hostKeyin_execute("co=3"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("xy=2,2"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("reset"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("wt=2;lc=1"), HOST_SUCCESS);
    EXPECT_EQ(seen, (std::vector<std::string>{"high 515 co=3", "high 1 2", "low 1 ", "high 2 ", "low 2 ", "high 515 wt=2",
                                             "low 515 wt=2", "high 515 lc=1", "low 515 lc=1"}));
    // The swallowed keyin changed nothing; the others did their work.
    EXPECT_EQ(hostSelect_count(), 0u);  // the reset after the point cleared it
}

// "of=B" leaves a change pending. The next data point applies it to its view instead of picking,
// so nothing is selected. The second point then finds the diagonal because B is off there.
TEST_F(PickTest, DataPointAppliesAPendingLevelDisplayChangeToItsViewInsteadOfPicking) {
    EXPECT_EQ(hostKeyin_execute("of=B"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("xy=5,5"), HOST_SUCCESS);
    EXPECT_EQ(hostSelect_count(), 0u);
    EXPECT_FALSE(hostView_hasPendingLevels());
    // Now B is off in view 1: the crossing picks the diagonal.
    EXPECT_EQ(hostKeyin_execute("xy=5,5"), HOST_SUCCESS);
    ASSERT_EQ(hostSelect_count(), 1u);
    EXPECT_EQ(hostSelect_list()[0].filePos, 1u);
}

// With no design file a data point fails, but reset still succeeds.
TEST_F(PickTest, DataPointWithoutDesignFileIsRefused) {
    hostDgn_closeSession();
    EXPECT_EQ(hostKeyin_execute("xy=1,1"), HOST_ERROR);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "No design file is open");
    EXPECT_EQ(hostKeyin_execute("reset"), HOST_SUCCESS);
}

// ---- a scripted session -------------------------------------------------------------------------

namespace {

std::vector<std::string> gPicks;
// 0x0A is table 10, PICKAPP, and 0x01 is its word PLACE.
constexpr std::uint64_t kCmdPlace = 0x0A01000000000000ULL;  // PICKAPP PLACE

// Serves as the application's entry for the scripted session: it declares and loads PICKAPP and
// registers one handler. That handler starts a primitive which records each accepted x in units of
// resolution. The table is static, so its entries stay valid after the function returns.
int pickEntry(int, char**) {
    hostKeyin_declareTable("PICKAPP", 10, {{"PLACE", {}, 0, false}});
    hostKeyin_loadCommandTable("PICKAPP");
    static const HostCmdEntry table[] = {{[](const std::string&) {
                                              hostPick_startPrimitive("pickapp place", [](const HostPoint& p, int) {
                                                  gPicks.push_back("accept " + std::to_string(static_cast<long>(p.x)));
                                              }, [] { gPicks.push_back("reset"); });
                                          },
                                          kCmdPlace},
                                         {nullptr, 0}};
    hostKeyin_registerCommandNumbers(table, 1);
    return 0;
}

}  // namespace

TEST_F(PickTest, ScriptedSessionPicksWithXyAndDrivesAPrimitiveCommand) {
    hostDgn_closeSession();
    gPicks.clear();
    hostApp_define({"PICKAPP", "/opt/apps/pickapp.ma", pickEntry});
    kltest::writeFile(dir.file("keyins.txt"),
                      "# pick the line under the point, then place with the application's command\n"
                      "xy=2,2\n"
                      "PICKAPP PLACE\n"
                      "xy=7,0\n"
                      "reset\n"
                      "xy=20,2\n");
    HostSessionOptions o;
    o.interactive = false;
    o.taskName = "PICKAPP";
    o.designFile = dir.file("p.kdgn");
    o.keyinsFile = dir.file("keyins.txt");
    o.hostInstallDir = dir.path.string() + "/";
    o.sessionLog = dir.file("session.log");
    std::string reason;
    // A return of 0 means the session ran; otherwise reason says why.
    ASSERT_EQ(hostSession_run(o, &reason), 0) << reason;
    EXPECT_EQ(gPicks, (std::vector<std::string>{"accept 7000", "reset"}));
    std::string log = kltest::readFile(dir.file("session.log"));
    EXPECT_NE(log.find("Line at file position 1 selected"), std::string::npos) << log;
    EXPECT_NE(log.find("Arc at file position 3 selected"), std::string::npos) << log;
}
