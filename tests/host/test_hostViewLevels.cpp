// Views: open and closed, the current view, and each view's own level display as the on=, of=
// and selview keyins change it; fit and zoom by keyin.
#include <gtest/gtest.h>

#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostKeyin.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostView.h"
#include "support/testSupport.h"

namespace {

// Levels: 10 "Road Edge" (code 101), 11 "TEXT" (code 0), 12 "7" (a level named by digits,
// code 0), 13 "HIDDEN" (not displayed in the level table).
const char* kDesign = R"({"levels":[{"id":10,"name":"Road Edge","code":101},{"id":11,"name":"TEXT"},
  {"id":12,"name":"7"},{"id":13,"name":"HIDDEN","displayed":false}],
  "models":[{"name":"M","uorPerMaster":100,"elements":[
    {"type":"line","level":"TEXT","points":[[100,200],[300,400]]}]}]})";

// Fixture for the view and level tests. SetUp resets the message, keyin and view state before it
// imports kDesign into a fresh .kdgn in a temporary folder and opens that file as the session, so
// no view or level state from an earlier test shows through. The file member is the key that level
// display is stored under and queried by.
struct ViewLevelTest : ::testing::Test {
    kltest::TempDir dir;
    HostDgnFile* file = nullptr;
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        hostKeyin_reset();
        hostView_reset();
        std::string err;
        kltest::writeFile(dir.file("v.json"), kDesign);
        // An ASSERT in SetUp ends the test when the import or the open fails, and err carries the
        // reason into the failure output.
        ASSERT_EQ(hostDgnJson_import(dir.file("v.json"), dir.file("v.kdgn"), false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostDgn_openSession(dir.file("v.kdgn"), false, &err), HOST_SUCCESS) << err;
        // The pointer belongs to the session that was just opened; any test that reopens or
        // switches files must fetch it again before calling shown().
        file = hostDgn_sessionFile();
    }
    void TearDown() override {
        // The session is closed before the views are reset, so the next test's SetUp starts with
        // no open file and default views.
        hostDgn_closeSession();
        hostView_reset();
    }
    // "1111..." per level 10-13 for one view: 1 shown, 0 not.
    std::string shown(int view) {
        std::string s;
        // Each level id 10 to 13 gives one character in order. For example, "1010" means Road Edge
        // (10) and "7" (12) are shown while TEXT (11) and HIDDEN (13) are not.
        for (uint32_t id = 10; id <= 13; ++id) s += hostView_isLevelDisplayed(view, file, id) ? '1' : '0';
        return s;
    }
};

}  // namespace

// Each case starts from reset views and messages, so no pending on=/of= carries over from the case
// before it. Numeric lookups follow a set order. "of=101" matches the code of Road Edge, giving
// "0110". "of=7" matches the level named "7" (id 12), giving "1100" in view 8. "of=11" is neither
// a name nor a code, so it is taken as id 11 (TEXT), giving "1010" in view 2.
TEST_F(ViewLevelTest, LevelDisplayKeyinsTable) {
    struct Case {
        const char* what;
        std::vector<const char*> keyins;
        const char* view1;  // levels 10-13 in view 1
        const char* view2;
        const char* view8;
        bool ok;  // every keyin succeeded
    } cases[] = {
        {"at the start every level shows except one off in the level table", {}, "1110", "1110", "1110", true},
        {"of= alone changes nothing until a view is selected", {"of=TEXT"}, "1110", "1110", "1110", true},
        {"of= then selview 2 turns it off in view 2 only", {"of=TEXT", "selview 2"}, "1110", "1010", "1110", true},
        {"of=...;selview all on one line turns it off everywhere", {"of=TEXT;selview all"}, "1010", "1010", "1010", true},
        {"names without regard to case, quoted with blanks, in a list",
         {"of=text,\"Road Edge\"", "selview 1"}, "0010", "1110", "1110", true},
        {"a number is a level code first", {"of=101", "selview all"}, "0110", "0110", "0110", true},
        {"a level named by digits is found by its name", {"of=7", "selview 8"}, "1110", "1110", "1100", true},
        {"a number that is no name and no code is a level id", {"of=11", "selview 2"}, "1110", "1010", "1110", true},
        {"on= turns a level back on in the selected view only",
         {"of=*;selview all", "on=TEXT", "selview 2"}, "0000", "0100", "0000", true},
        {"a view cannot show a level the level table hides", {"on=HIDDEN;selview all"}, "1110", "1110", "1110", true},
        {"a later on=/of= replaces the pending one", {"of=TEXT", "of=7", "selview 1"}, "1100", "1110", "1110", true},
        {"selview without a pending change only selects", {"selview 2", "selview 1"}, "1110", "1110", "1110", true},
        {"an unknown level refuses the whole list", {"of=TEXT,NOPE", "selview all"}, "1110", "1110", "1110", false},
        {"a missing value is refused", {"of="}, "1110", "1110", "1110", false},
        {"a view outside 1-8 is refused and keeps the change pending", {"of=TEXT", "selview 9", "selview 2"}, "1110", "1010", "1110",
         false},
    };
    for (const Case& c : cases) {
        hostView_reset();
        hostMsg_reset();
        bool ok = true;
        // The call comes before && ok, so every keyin runs even after an earlier one has failed.
        // With the operands swapped, "selview 2" in the last case would never run once "selview 9"
        // had failed.
        for (const char* k : c.keyins) ok = hostKeyin_execute(k) == HOST_SUCCESS && ok;
        EXPECT_EQ(ok, c.ok) << c.what << ": " << hostMsg_last(HostMsgArea::Error);
        // Views are numbered from 0 here: keyin view 1 is index 0, "selview 2" is index 1 and view
        // 8 is index 7.
        EXPECT_EQ(shown(0), c.view1) << c.what;
        EXPECT_EQ(shown(1), c.view2) << c.what;
        EXPECT_EQ(shown(7), c.view8) << c.what;
    }
}

// Each refused keyin must return HOST_ERROR and leave exactly this text as the last Error message.
// The reset before each case makes sure the message comes from that keyin. selview and fit accept
// "all", so their text says "1-8 or all", while "view on" says only "1-8". The two zoom areas fail
// in different ways: one spans beyond the design plane, and the other has x1 == x2 and so has no
// width.
TEST_F(ViewLevelTest, RefusalsNameWhatIsWrong) {
    struct Case {
        const char* keyin;
        const char* message;
    } cases[] = {
        {"of=TEXT,NOPE", "Level \"NOPE\" not found"},
        {"on=", "Missing value in keyin \"on=\""},
        {"selview 0", "Invalid view \"0\": expected 1-8 or all"},
        {"selview", "Missing value in keyin \"selview\""},
        {"view on 9", "Invalid view \"9\": expected 1-8"},
        {"fit 2x", "Invalid view \"2x\": expected 1-8 or all"},
        {"zoom 1,2,3", "Invalid area \"1,2,3\": expected X1,Y1,X2,Y2"},
        {"zoom 1e308,0,-1e308,5", "Invalid area \"1e308,0,-1e308,5\": expected two corners within the design plane"},
        {"zoom 1,1,1,5", "Invalid area \"1,1,1,5\": expected two corners of an area with a width and a height"},
    };
    for (const Case& c : cases) {
        hostMsg_reset();
        EXPECT_EQ(hostKeyin_execute(c.keyin), HOST_ERROR) << c.keyin;
        EXPECT_EQ(hostMsg_last(HostMsgArea::Error), c.message) << c.keyin;
    }
}

// Level display is kept per file and survives closing and reopening the same file, while a second
// file imported from the same JSON starts with its own default "1110".
TEST_F(ViewLevelTest, LevelDisplayBelongsToItsFileAndOutlivesClosingIt) {
    ASSERT_EQ(hostKeyin_execute("of=TEXT;selview all"), HOST_SUCCESS);
    std::string path = dir.file("v.kdgn"), err;
    hostDgn_closeSession();
    ASSERT_EQ(hostDgn_openSession(path, false, &err), HOST_SUCCESS) << err;
    file = hostDgn_sessionFile();
    // View 1 still has TEXT turned off after the reopen, which shows that the state was not lost
    // with the session.
    EXPECT_EQ(shown(0), "1010");
    // Another file starts with its own display.
    kltest::writeFile(dir.file("w.json"), kDesign);
    ASSERT_EQ(hostDgnJson_import(dir.file("w.json"), dir.file("w.kdgn"), false, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostDgn_openSession(dir.file("w.kdgn"), false, &err), HOST_SUCCESS) << err;
    file = hostDgn_sessionFile();
    EXPECT_EQ(shown(0), "1110");
}

// At the start view index 0 is open and index 1 is closed. The keyins then swap them, so later
// fits and zooms show which views they reach.
TEST_F(ViewLevelTest, ViewsOpenCloseFitAndZoomByKeyin) {
    EXPECT_TRUE(hostView_isOpen(0));
    EXPECT_FALSE(hostView_isOpen(1));
    EXPECT_EQ(hostKeyin_execute("view on 2"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("view off 1"), HOST_SUCCESS);
    EXPECT_FALSE(hostView_isOpen(0));
    EXPECT_TRUE(hostView_isOpen(1));
    // fit all fits the open views only.
    EXPECT_EQ(hostKeyin_execute("fit all"), HOST_SUCCESS);
    // The range of the design's only line, with points (100,200) and (300,400); a fit is expected
    // to produce exactly this range.
    HostRange line{{100, 200, 0}, {300, 400, 0}};
    EXPECT_EQ(hostView_range(1), line);
    // View index 0 was closed, so "fit all" did not touch it and its range is still the default
    // empty HostRange.
    EXPECT_EQ(hostView_range(0), HostRange{});
    // zoom takes master units (100 units of resolution each) and the current view.
    EXPECT_EQ(hostKeyin_execute("selview 3"), HOST_SUCCESS);
    // "selview 3" makes index 2 current; zoom and fit without a view number then act on it.
    EXPECT_EQ(hostView_current(), 2);
    EXPECT_EQ(hostKeyin_execute("zoom 4,3,1,2"), HOST_SUCCESS);
    // The corners (4,3) and (1,2) in master units are multiplied by uorPerMaster 100 and sorted
    // per axis. x runs from 1 to 4, giving 100 to 400, and y runs from 2 to 3, giving 200 to 300.
    EXPECT_EQ(hostView_range(2), (HostRange{{100, 200, 0}, {400, 300, 0}}));
    EXPECT_EQ(hostKeyin_execute("fit"), HOST_SUCCESS);
    EXPECT_EQ(hostView_range(2), line);
}
