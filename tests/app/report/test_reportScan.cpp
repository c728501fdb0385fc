// The scan of one model for a report, with what limits it: a cell whose components fail by the
// thousand asks before going on with it (and is left when refused), the run's cancel request
// stops the scan, and the fence keeps only the elements that overlap it.  Without feature tables
// every element checked is an error, which is what these cases count.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "app/report/reportScan.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostFence.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace {

// A model with a cell of `parts` lines and `loose` lines beside it, 1000 units apart in x.
std::string design(int parts, int loose) {
    std::string lines;
    for (int i = 0; i < parts; ++i)
        lines += std::string(i ? "," : "") + "{\"type\": \"line\", \"level\": \"L\", \"points\": [[" +
                 std::to_string(i * 10) + ", 0], [" + std::to_string(i * 10 + 5) + ", 5]]}";
    std::string elements = "{\"type\": \"cell\", \"name\": \"BIG\", \"origin\": [0, 0], \"components\": [" + lines + "]}";
    for (int i = 0; i < loose; ++i)
        elements += ",{\"type\": \"line\", \"level\": \"L\", \"points\": [[" + std::to_string(100000 + i * 1000) +
                    ", 0], [" + std::to_string(100000 + i * 1000 + 10) + ", 10]]}";
    return "{\"version\": 1, \"levels\": [{\"id\": 1, \"name\": \"L\"}], \"models\": [{\"name\": \"M\", "
           "\"uorPerMaster\": 1, \"elements\": [" + elements + "]}]}";
}

struct ScanTest : ::testing::Test {
    kltest::TempDir dir;
    HostDgnFile* file = nullptr;
    HostModelRef* model = nullptr;
    void open(int parts, int loose) {
        mainSettings_applyDefaults(&gSettings, "");
        comConfig_applyDefaults(&gSettings);
        gSettings.cfg.bCheckCellComponents = 1;
        kltest::writeFile(dir.file("d.json"), design(parts, loose));
        std::string err;
        ASSERT_EQ(hostDgnJson_import(dir.file("d.json"), dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostDgn_open(dir.file("d.kdgn"), true, &file, &err), HOST_SUCCESS) << err;
        model = hostModel_get(file, hostModel_list(file).front().id);
        ASSERT_NE(model, nullptr);
    }
    void TearDown() override {
        hostDgn_close(file);
        hostFence_clear();
    }
    REPORT_SCAN_SUMMARY scan(const REPORT_SCAN_OPTIONS& options) {
        REPORT_SCAN_SUMMARY s;
        EXPECT_EQ(reportScan_model(model, nullptr, "<ALL>", nullptr, nullptr, &s, options), PQLIB_SUCCESS);
        return s;
    }
};

}  // namespace

TEST_F(ScanTest, ALargeOrphanCellAsksEveryLimitErrorsAndIsLeftWhenRefused) {
    open(25, 3);
    long baseline = scan({}).failed;
    ASSERT_GE(baseline, 28);  // the cell's 25 lines and the 3 beside it, at least
    struct Case {
        int refuseAt;  // the question refused (0: always go on)
        long asked, failed;
    } cases[] = {{0, 2, baseline}, {1, 1, baseline - 15}, {2, 2, baseline - 5}};
    for (const Case& c : cases) {
        REPORT_SCAN_OPTIONS o;
        o.orphanLimit = 10;
        long asked = 0;
        o.orphanContinue = [&](long components, uint32_t, long errors) {
            EXPECT_EQ(components, 25);
            EXPECT_EQ(errors, 10);
            return ++asked != c.refuseAt;
        };
        REPORT_SCAN_SUMMARY s = scan(o);
        EXPECT_EQ(asked, c.asked) << c.refuseAt;
        EXPECT_EQ(s.failed, c.failed) << c.refuseAt;
    }
}

TEST_F(ScanTest, CancellingStopsAndTheFenceKeepsWhatOverlapsIt) {
    open(2, 5);
    REPORT_SCAN_OPTIONS o;
    int polls = 0;
    o.cancelled = [&]() { return ++polls > 3; };
    REPORT_SCAN_SUMMARY s = scan(o);
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.checked, 3);

    // A fence around the second and third loose lines only.
    std::string err;
    ASSERT_EQ(hostFence_define({{100900, -50, 0}, {102500, -50, 0}, {102500, 50, 0}, {100900, 50, 0}}, &err),
              HOST_SUCCESS)
        << err;
    REPORT_SCAN_OPTIONS fence;
    fence.fenceOnly = true;
    s = scan(fence);
    EXPECT_EQ(s.checked, 2);
    EXPECT_FALSE(s.stopped);
    EXPECT_GT(s.outside, 0);
}
