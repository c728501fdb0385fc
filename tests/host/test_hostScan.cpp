// Scans with criteria (types, levels, range, modification times, resume, components), the fence
// tests on ranges, the selection set and the recorded view operations.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostFence.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostSelect.h"
#include "host/hostStatus.h"
#include "host/hostView.h"
#include "support/testSupport.h"

namespace {

// Positions: 1 line L10 (0,0)-(10,10); 2 text L11 at (100,100); 3 line L11 (50,50)-(60,60);
// 4 cell L10 with a line and a text; 5 shape L12 (200,0)-(210,10); 6 deleted line L10.
struct ScanFixture {
    kltest::TempDir dir;
    HostDgnFile* file = nullptr;
    HostModelRef* model = nullptr;
    // Levels 10, 11 and 12 are named A, B and C, so the JSON refers to them by name while the
    // criteria use the ids.
    ScanFixture() {
        std::string err;
        kltest::writeFile(dir.file("s.json"), R"({"levels":[{"id":10,"name":"A"},{"id":11,"name":"B"},{"id":12,"name":"C"}],
          "models":[{"name":"M","elements":[
            {"type":"line","level":"A","points":[[0,0],[10,10]]},
            {"type":"text","level":"B","text":"T","width":1,"height":1,"origin":[100,100]},
            {"type":"line","level":"B","points":[[50,50],[60,60]]},
            {"type":"cell","level":"A","name":"C","components":[
              {"type":"line","level":"B","points":[[300,300],[310,310]]},
              {"type":"text","level":"C","text":"X","width":1,"origin":[305,305]}]},
            {"type":"shape","level":"C","points":[[200,0],[210,0],[210,10],[200,0]]},
            {"type":"line","level":"A","points":[[0,0],[1,1]]}]}]})");
        EXPECT_EQ(hostDgnJson_import(dir.file("s.json"), dir.file("s.kdgn"), false, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(hostDgn_open(dir.file("s.kdgn"), false, &file, &err), HOST_SUCCESS) << err;
        model = hostModel_find(file, "M");
        // Element 6 is deleted here so that every scan can show deleted elements are skipped.
        EXPECT_EQ(hostElmdscr_delete(model, 6, &err), HOST_SUCCESS) << err;
    }
    ~ScanFixture() { hostDgn_close(file); }

    // Runs one scan to its end and records each hit as (file position, element type). A final code
    // other than HOST_SCAN_END fails the test and prints the error.
    std::vector<std::pair<uint32_t, int>> scan(const HostScanCriteria& c) {
        std::vector<std::pair<uint32_t, int>> hits;
        std::string err;
        HostScan* s = hostScan_begin(model, c, &err);
        EXPECT_NE(s, nullptr) << err;
        HostScanHit hit;
        int rc;
        while ((rc = hostScan_next(s, hit, &err)) == HOST_SUCCESS) hits.emplace_back(hit.filePos, hit.type);
        EXPECT_EQ(rc, HOST_SCAN_END) << err;
        hostScan_end(s);
        return hits;
    }
};

using Hits = std::vector<std::pair<uint32_t, int>>;

}  // namespace

TEST(HostScan, CriteriaSelectElementsInFileOrder) {
    ScanFixture fx;
    // In the results, type 3 is a line, 17 a text, 2 the cell and 6 the shape. With components
    // set, a matching component is reported under its cell's position 4, while the cell itself, on
    // level A, is not. A line whose corner only touches the range edge still counts, and startPos
    // is inclusive.
    struct Case {
        const char* what;
        std::function<void(HostScanCriteria&)> set;
        Hits expect;
    } cases[] = {
        {"everything but the deleted", [](auto&) {}, {{1, 3}, {2, 17}, {3, 3}, {4, 2}, {5, 6}}},
        {"lines", [](auto& c) { hostScan_addType(c, 3); }, {{1, 3}, {3, 3}}},
        {"lines and shapes", [](auto& c) { hostScan_addType(c, 3), hostScan_addType(c, 6); }, {{1, 3}, {3, 3}, {5, 6}}},
        {"level B", [](auto& c) { c.levels = {11}; }, {{2, 17}, {3, 3}}},
        {"levels A and C", [](auto& c) { c.levels = {10, 12}; }, {{1, 3}, {4, 2}, {5, 6}}},
        {"range", [](auto& c) { c.useRange = true, c.range = {{40, 40, -1}, {120, 120, 1}}; }, {{2, 17}, {3, 3}}},
        {"range touching an edge", [](auto& c) { c.useRange = true, c.range = {{10, 10, 0}, {20, 20, 0}}; }, {{1, 3}}},
        {"resume from 3", [](auto& c) { c.startPos = 3; }, {{3, 3}, {4, 2}, {5, 6}}},
        {"components, level B", [](auto& c) { c.components = true, c.levels = {11}; }, {{2, 17}, {3, 3}, {4, 3}}},
        {"components, texts", [](auto& c) { c.components = true, hostScan_addType(c, 17); }, {{2, 17}, {4, 17}}},
    };
    // Each case starts from default criteria, so the empty lambda means no filter at all.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        HostScanCriteria crit;
        c.set(crit);
        EXPECT_EQ(fx.scan(crit), c.expect);
    }
}

TEST(HostScan, TimeWindowAndCollectInBatches) {
    ScanFixture fx;
    std::string err;
    // Give the elements known times.
    sqlite3* db = nullptr;
    sqlite3_open(fx.dir.file("s.kdgn").c_str(), &db);
    // Masking the key to its low 32 bits and multiplying by 1000 gives element n the time n*1000,
    // as the results show. The window 2000..4000 therefore takes positions 2, 3 and 4, with both
    // ends included.
    sqlite3_exec(db, "UPDATE elements SET mod_time = (key & 4294967295) * 1000", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    HostScanCriteria c;
    c.useTime = true;
    c.timeFrom = 2000;
    c.timeTo = 4000;
    EXPECT_EQ(fx.scan(c), (Hits{{2, 17}, {3, 3}, {4, 2}}));

    // hostScan_collect returns at most 2 positions per call and sets resume to the next start
    // position, or to 0 once the scan is done. The batches are 1,2 then 3,4 then 5, which makes
    // three calls.
    HostScanCriteria all;
    std::vector<uint32_t> got, batch;
    uint32_t resume = 1;
    int calls = 0;
    while (resume) {
        all.startPos = resume;
        ASSERT_EQ(hostScan_collect(fx.model, all, 2, batch, resume, &err), HOST_SUCCESS) << err;
        got.insert(got.end(), batch.begin(), batch.end());
        ++calls;
    }
    EXPECT_EQ(got, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(calls, 3);
}

TEST(HostFence, InsideAndOverlapOnRanges) {
    std::string err;
    // This refusal happens before the callback is registered, so it is never reported.
    EXPECT_EQ(hostFence_define({{0, 0, 0}, {1, 1, 0}}, &err), HOST_ERROR);
    EXPECT_EQ(err, "a fence needs at least 3 points, 2 given");
    std::vector<bool> told;
    // The callback receives true when a fence is defined and false when it is cleared. The
    // returned id is needed to remove it.
    int reg = hostFence_onChanged([&](bool defined) { told.push_back(defined); });
    // An L-shaped fence: the square (0,0)-(100,100) without its top right quarter.
    ASSERT_EQ(hostFence_define({{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {50, 50, 0}, {50, 100, 0}, {0, 100, 0}}, &err), HOST_SUCCESS);
    // rangeInside needs the whole rectangle within the fence, while rangeOverlaps needs any shared
    // area. In the last case the corner (90,60) lies in the cut-out, so that range overlaps
    // without being inside.
    struct Case {
        HostRange r;
        bool inside, overlaps;
    } cases[] = {
        {{{10, 10, 0}, {20, 20, 0}}, true, true},      // well inside
        {{{60, 60, 0}, {90, 90, 0}}, false, false},    // in the cut-out quarter
        {{{40, 40, 0}, {60, 60, 0}}, false, true},     // across the inner corner
        {{{-10, -10, 0}, {110, 110, 0}}, false, true},  // around the whole fence
        {{{200, 200, 0}, {210, 210, 0}}, false, false},
        {{{10, 40, 0}, {90, 45, 0}}, true, true},      // along the bottom arm
        {{{10, 40, 0}, {90, 60, 0}}, false, true},     // corners inside, the cut-out between
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.r.low.x) + "," + std::to_string(c.r.low.y));
        EXPECT_EQ(hostFence_rangeInside(c.r), c.inside);
        EXPECT_EQ(hostFence_rangeOverlaps(c.r), c.overlaps);
    }
    hostFence_clear();
    EXPECT_FALSE(hostFence_isDefined());
    // With no fence defined, no range overlaps.
    EXPECT_FALSE(hostFence_rangeOverlaps({{10, 10, 0}, {20, 20, 0}}));
    hostFence_removeCallback(reg);
    // Only the successful define and the clear reached the callback.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST(HostSelectAndView, SelectionAndRecordedViewOperations) {
    ScanFixture fx;
    // The selection is global, so it is cleared before and after use.
    hostSelect_clear();
    // Adding the same element twice keeps one entry and position 0 is refused, so the count is 2
    // after adding 5.
    EXPECT_EQ(hostSelect_add(fx.model, 2), HOST_SUCCESS);
    EXPECT_EQ(hostSelect_add(fx.model, 2), HOST_SUCCESS);
    EXPECT_EQ(hostSelect_add(fx.model, 0), HOST_ERROR);
    EXPECT_EQ(hostSelect_add(fx.model, 5), HOST_SUCCESS);
    EXPECT_EQ(hostSelect_count(), 2u);
    EXPECT_EQ(hostSelect_remove(fx.model, 2), HOST_SUCCESS);
    EXPECT_EQ(hostSelect_list(), (std::vector<HostSelectEntry>{{fx.model, 5}}));
    hostSelect_clear();

    // View state and its history are global. Resetting keeps operations from earlier tests out of
    // the history count.
    hostView_reset();
    std::string err;
    ASSERT_EQ(hostView_fit(0, fx.model, &err), HOST_SUCCESS) << err;
    HostRange all = hostView_range(0);
    EXPECT_EQ(all.low.x, 0);
    EXPECT_EQ(all.high.x, 310);  // the cell's components; the deleted line does not count
    // View indices start at 0, while the message numbers views from 1, so index 8 is reported as
    // view 9.
    EXPECT_EQ(hostView_zoomToRange(8, all, &err), HOST_ERROR);
    EXPECT_EQ(err, "view 9 does not exist (views are 1 to 8)");
    ASSERT_EQ(hostView_zoomToRange(1, {{0, 0, 0}, {5, 5, 0}}, &err), HOST_SUCCESS);
    ASSERT_EQ(hostView_highlight(fx.model, 3, true, &err), HOST_SUCCESS);
    EXPECT_TRUE(hostView_isHighlighted(fx.model, 3));
    ASSERT_EQ(hostView_highlight(fx.model, 3, false, &err), HOST_SUCCESS);
    EXPECT_FALSE(hostView_isHighlighted(fx.model, 3));
    // The four entries are the fit, the zoom on index 1, highlight on and highlight off. The
    // refused zoom and the isHighlighted queries are not recorded.
    auto& h = hostView_history();
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[0].op, HOST_VIEW_FIT);
    EXPECT_EQ(h[1].op, HOST_VIEW_ZOOM);
    EXPECT_EQ(h[1].view, 1);
    EXPECT_EQ(h[2].op, HOST_VIEW_HIGHLIGHT);
    EXPECT_EQ(h[2].filePos, 3u);
    hostView_reset();
}
