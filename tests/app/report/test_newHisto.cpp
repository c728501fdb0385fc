// The histogram: bin widths and axis formats by span, times that cannot be shown, elements
// counted into bins between the file's creation and last modification (those outside counted
// apart), the scan period and watermark events with their labels, selecting the elements within
// the scan period, and the drawing as PNG and SVG.
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "app/log/mainMode.h"
#include "app/report/newHisto.h"
#include "app/watermark/certify.h"
#include "app/watermark/watermarkPlace.h"
#include "app/watermark/watermarkRead.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElm.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostSelect.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace {

// Times are milliseconds since the epoch, so an hour is 3600e3.
constexpr double HOUR = 3600e3, DAY = 24 * HOUR;
// 1 January 2026 00:00 UTC.
constexpr double T0 = 1767225600e3;

// Each span, in ms, picks a width that keeps the bins at 60 or fewer. For 61e3 a 1e3 width would
// give 61 bins, so it takes 5e3 (12.2 bins). A day at 30 minutes gives 48 bins, and 10 days at 6
// hours give 40.
TEST(ReportHistogramScale, BinWidthsAndAxisFormatsFollowTheSpan) {
    struct Case {
        double span, width;
        const char* format;
    };
    const Case cases[] = {
        {1e3, 1e3, "%H:%M:%S"},         {59e3, 1e3, "%H:%M:%S"},          {61e3, 5e3, "%H:%M:%S"},
        {HOUR, 60e3, "%H:%M:%S"},        {DAY, 30 * 60e3, "%H:%M:%S"},     {3 * DAY, 3 * HOUR, "%a %H:%M"},
        {10 * DAY, 6 * HOUR, "%d %b"},   {60 * DAY, DAY, "%d %b"},         {300 * DAY, 7 * DAY, "%d %b %y"},
        {3 * 365 * DAY, 30 * DAY, "%b %Y"}, {40 * 365 * DAY, 365 * DAY, "%d %b %Y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(newHisto_binWidth(c.span), c.width) << c.span;
        EXPECT_LE(c.span / newHisto_binWidth(c.span), 60.0);
        // The axis format grows coarser as the span grows.
        EXPECT_STREQ(newHisto_axisFormat(c.span), c.format) << c.span;
    }
}

TEST(ReportHistogramScale, TimesThatCannotBeShownSaySo) {
    // TZ=UTC with tzset fixes the formatted clock times whatever zone the host uses.
    setenv("TZ", "UTC", 1);
    tzset();
    // 13.5 hours after T0 formats as 13:30:00.
    EXPECT_EQ(newHisto_formatTime(T0 + 13.5 * HOUR, "%d %b %Y %H:%M:%S"), "01 Jan 2026 13:30:00");
    EXPECT_EQ(newHisto_formatTime(T0, "%a %H:%M"), "Thu 00:00");
    // A negative time, NaN, infinity and a value past any calendar all give the same text instead
    // of a formatted time.
    for (double bad : {-1.0, double(NAN), double(INFINITY), 1e300}) EXPECT_EQ(newHisto_formatTime(bad, "%d %b %Y"), "Invalid Date");
}

class ReportHistogramFile : public ::testing::Test {
protected:
    kltest::TempDir dir;
    std::string design;
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        mainSettings_applyDefaults(&gSettings, "");
        // Both scan-period dates start inactive; setPeriod turns them on per test.
        gSettings.conform.period.bActiveDate1 = gSettings.conform.period.bActiveDate2 = 0;
        hostUi_reset();
        hostMsg_reset();
        hostMsg_setTerminal(false);
        hostSelect_clear();
        mainMode_setGraphics(true);
        std::string err;
        std::string elements;
        // Five horizontal lines at y = 0 to 4, with a comma before every element but the first.
        for (int i = 0; i < 5; ++i)
            elements += std::string(i ? "," : "") + R"({"type":"line","level":"ROAD","points":[[0,)" +
                        std::to_string(i) + "],[10," + std::to_string(i) + "]]}";
        kltest::writeFile(dir.file("d.json"), R"({"levels":[{"id":10,"name":"ROAD"}],"models":[{"name":"Plan","elements":[)" +
                                                  elements + "]}]}");
        design = dir.file("d.kdgn");
        ASSERT_EQ(hostDgnJson_import(dir.file("d.json"), design, false, &err), HOST_SUCCESS) << err;
        // The file was made on 1 January and last changed ten days later; its lines were last
        // modified at these times (the last one before the file was made).
        setTimes(T0, T0 + 10 * DAY, {T0 + 0.5 * DAY, T0 + 0.6 * DAY, T0 + 3 * DAY, T0 + 9.9 * DAY, T0 - DAY});
        ASSERT_EQ(hostDgn_openSession(design, true, &err, "Plan"), HOST_SUCCESS) << err;
    }
    void TearDown() override {
        // A null source makes the histogram read watermark cells again, so a stub from one test
        // does not leak into the next.
        newHistoEvents_setSource(nullptr);
        newHisto_releaseAll();
        hostSelect_clear();
        hostDgn_closeSession();
        hostMsg_setTerminal(true);
        hostUi_reset();
        mainSettings_applyDefaults(&gSettings, "");
    }
    // Sets the file's times and its graphic elements' modification times, in file order.
    void setTimes(double created, double modified, const std::vector<double>& times) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(design.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "UPDATE file_header SET created = ?, modified = ? WHERE id = 1", -1, &st, nullptr);
        sqlite3_bind_double(st, 1, created);
        sqlite3_bind_double(st, 2, modified);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        std::vector<std::pair<sqlite3_int64, std::vector<uint8_t>>> rows;
        // Ordering by key applies the times in file order.
        sqlite3_prepare_v2(db, "SELECT key, data FROM elements WHERE type = 3 ORDER BY key", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const uint8_t* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 1));
            // The blob is copied because sqlite3_column_blob's pointer is only valid until the
            // next step.
            rows.emplace_back(sqlite3_column_int64(st, 0), std::vector<uint8_t>(p, p + sqlite3_column_bytes(st, 1)));
        }
        sqlite3_finalize(st);
        ASSERT_EQ(rows.size(), times.size());
        sqlite3_prepare_v2(db, "UPDATE elements SET mod_time = ?, data = ? WHERE key = ?", -1, &st, nullptr);
        for (size_t i = 0; i < rows.size(); ++i) {
            hostElm_putDouble(rows[i].second.data(), HOST_ELM_OFS_MTIME, times[i]);
            sqlite3_bind_double(st, 1, times[i]);
            // SQLITE_STATIC is enough because the vector outlives the step. reset lets the
            // statement run again with new bindings.
            sqlite3_bind_blob(st, 2, rows[i].second.data(), static_cast<int>(rows[i].second.size()), SQLITE_STATIC);
            sqlite3_bind_int64(st, 3, rows[i].first);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    // A day of 0 or less turns that side of the period off; only the day number changes between
    // calls.
    void setPeriod(int day1, int day2) {
        auto& p = gSettings.conform.period;
        p.bActiveDate1 = day1 > 0;
        p.bActiveDate2 = day2 > 0;
        p.date1 = {0, 0, 0, day1, 1, 2026};
        p.date2 = {0, 0, 0, day2, 1, 2026};
    }
};

TEST_F(ReportHistogramFile, CountsElementsIntoBinsBetweenCreationAndLastChange) {
    ReportHistogram h;
    std::string error;
    ASSERT_EQ(newHisto_build(hostModel_getActive(), &h, &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(h.created, T0);
    EXPECT_EQ(h.modified, T0 + 10 * DAY);
    EXPECT_EQ(h.binWidth, 6 * HOUR);
    EXPECT_EQ(h.start, T0);
    // Ten days at 6-hour bins fill 40 bins, plus one so the instant of the last change has a bin.
    // Bins are counted from created: 12 h and 14.4 h fall in bin 2, 72 h in bin 12, and 237.6 h in
    // bin 39.
    ASSERT_EQ(h.counts.size(), 41u);
    EXPECT_EQ(h.elements, 4u);
    // The element timed a day before creation is counted apart and not in any bin.
    EXPECT_EQ(h.outside, 1u);
    EXPECT_EQ(h.counts[2], 2u);   // 12:00 and 14:24 of the first day
    EXPECT_EQ(h.counts[12], 1u);  // the fourth day
    EXPECT_EQ(h.counts[39], 1u);  // 21:36 of the tenth day
    EXPECT_EQ(h.axisFormat, "%d %b");
    EXPECT_TRUE(h.events.empty());
    EXPECT_FALSE(h.periodActive);
    std::vector<std::string> lines = newHisto_textLines(h);
    EXPECT_EQ(lines[0], "File: " + design + " (Plan)");
    EXPECT_EQ(lines[1], "Created: 01 Jan 2026 00:00:00");
    EXPECT_EQ(lines[4], "Elements: 4, 1 modified outside the file's span");
    EXPECT_EQ(lines[7], "01 Jan 2026 12:00:00\t2");

    // No design file.
    EXPECT_EQ(newHisto_build(nullptr, &h, &error), PQLIB_ERROR);
    EXPECT_EQ(error, "ERROR: No design file is open.");
}

TEST_F(ReportHistogramFile, MarksTheScanPeriodAndWatermarkEvents) {
    setPeriod(3, 5);
    // The injected source replaces the watermark cells and gives its events out of time order.
    newHistoEvents_setSource([](HostModelRef*) {
        return std::vector<ReportHistogramEvent>{
            {ReportHistogramEventKind::WatermarkInvalidated, T0 + 8 * DAY, ""},
            {ReportHistogramEventKind::WatermarkPlaced, T0 + 1 * DAY, "Issue B"},
        };
    });
    ReportHistogram h;
    std::string error;
    ASSERT_EQ(newHisto_build(hostModel_getActive(), &h, &error), PQLIB_SUCCESS) << error;
    EXPECT_TRUE(h.periodActive);
    EXPECT_EQ(h.periodStart, T0 + 2 * DAY);
    // Day 3 at midnight is T0 + 2 days; day 5 ends one millisecond before T0 + 5 days.
    EXPECT_EQ(h.periodEnd, T0 + 5 * DAY - 1);  // the end day is whole
    std::vector<std::string> labels;
    for (const ReportHistogramEventMark& e : h.events) labels.push_back(e.label);
    // The marks are sorted by time, not by source order. An event with an empty description is
    // labelled without a quoted name.
    EXPECT_EQ(labels, (std::vector<std::string>{"Watermark 'Issue B' placed: 02 Jan 2026", "Scan Start: 03 Jan 2026",
                                                "Scan End: 05 Jan 2026", "Watermark invalidated: 09 Jan 2026"}));
}

TEST_F(ReportHistogramFile, SelectsTheElementsModifiedWithinTheScanPeriod) {
    size_t count = 0;
    // Without a period nothing is selected; the call returns an error and shows a warning.
    EXPECT_EQ(newHisto_selectWithinScanPeriod(true, &count), PQLIB_ERROR);
    EXPECT_EQ(hostUi_history().back().text,
              "WARNING: No scan period is defined. Set a scan period before selecting the elements within it.");

    // The period ends at the last millisecond of day 3, so the element at T0 + 3 days is left out
    // and only the two first-day elements are selected.
    setPeriod(1, 3);  // the first three days, the last whole: not 4 January 00:00
    ASSERT_EQ(newHisto_selectWithinScanPeriod(true, &count), PQLIB_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(hostSelect_count(), 2u);
    setPeriod(2, 0);  // from the second day on, without an end
    // count is the number of elements in this period (those at 3 and 9.9 days). The selection adds
    // to what is already selected, giving 4.
    ASSERT_EQ(newHisto_selectWithinScanPeriod(true, &count), PQLIB_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(hostSelect_count(), 4u);
    setPeriod(4, 4);
    // Day 4 holds only the element at T0 + 3 days. false deselects it, leaving 3, and the status
    // line reports it.
    ASSERT_EQ(newHisto_selectWithinScanPeriod(false, &count), PQLIB_SUCCESS);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(hostSelect_count(), 3u);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Status), "1 elements deselected");
}

// The TOOLS keyins: inside and outside the period part the elements between them, and each says
// how many it selected.
TEST_F(ReportHistogramFile, ToolsKeyinsSelectInsideOrOutsideThePeriod) {
    setPeriod(1, 3);
    cmd_kestraline_tools_selectinsideperiod("");
    EXPECT_EQ(hostMsg_last(HostMsgArea::Status), "2 elements selected");
    size_t inside = hostSelect_count();
    EXPECT_EQ(inside, 2u);
    hostSelect_clear();
    cmd_kestraline_tools_selectoutsideperiod("");
    size_t outside = hostSelect_count();
    EXPECT_EQ(hostMsg_last(HostMsgArea::Status), std::to_string(outside) + " elements selected");
    // The exact outside count is not fixed here; it only has to be positive and reported in the
    // status line.
    EXPECT_GT(outside, 0u);
    // Together they select every element once.
    cmd_kestraline_tools_selectinsideperiod("");
    // Selecting inside after outside adds exactly the inside elements. Repeating outside adds
    // none, so no element is in both sets.
    EXPECT_EQ(hostSelect_count(), inside + outside);
    cmd_kestraline_tools_selectoutsideperiod("");
    EXPECT_EQ(hostSelect_count(), inside + outside);

    setPeriod(0, 0);
    // Selecting outside a period also needs a period to be set.
    cmd_kestraline_tools_selectoutsideperiod("");
    EXPECT_EQ(hostUi_history().back().text,
              "WARNING: No scan period is defined. Set a scan period before selecting the elements within it.");
}

TEST_F(ReportHistogramFile, DrawsPngAndSvgAndKeepsAnOldDrawingOnFailure) {
    setPeriod(3, 5);
    ASSERT_EQ(newHisto_showDialog(), PQLIB_SUCCESS);
    // showDialog builds the histogram that newHisto_current then returns.
    const ReportHistogram& h = *newHisto_current();
    std::string error;
    ASSERT_EQ(newHisto_draw(h, dir.file("h.png"), &error), PQLIB_SUCCESS) << error;
    // The first 8 bytes must be the standard PNG signature.
    EXPECT_EQ(kltest::readFile(dir.file("h.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The extension is matched without regard to case, so .SVG draws SVG.
    ASSERT_EQ(newHisto_draw(h, dir.file("h.SVG"), &error), PQLIB_SUCCESS) << error;
    std::string svg = kltest::readFile(dir.file("h.SVG"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);

    kltest::writeFile(dir.file("old.gif"), "old");
    // An unknown extension fails before anything is written, so the old file's content stays.
    EXPECT_EQ(newHisto_draw(h, dir.file("old.gif"), &error), PQLIB_ERROR);
    EXPECT_EQ(error, "'" + dir.file("old.gif") + "' is neither a .png nor a .svg file");
    EXPECT_EQ(kltest::readFile(dir.file("old.gif")), "old");
    // A folder that does not exist makes the drawing fail.
    EXPECT_EQ(newHisto_draw(h, dir.file("no/such/folder/h.png"), &error), PQLIB_ERROR);

    // The keyin draws into the file it names.
    cmd_kestraline_histogram("DRAW " + dir.file("keyin drawn.png"));
    EXPECT_EQ(kltest::readFile(dir.file("keyin drawn.png")).substr(0, 4), "\x89PNG");
    cmd_kestraline_histogram("FROB");
    EXPECT_EQ(hostUi_history().back().text.rfind("ERROR: Unknown HISTOGRAM word 'FROB'.", 0), 0u);
}

// Without a source of its own the histogram reads the model's watermark cells: a watermark
// placed and later rejected shows both events, named by its description, at the record's dates.
TEST(ReportHistogramWatermarks, PlacedAndInvalidatedWatermarksShowOnTheAxis) {
    setenv("TZ", "UTC", 1);
    tzset();
    // Without the fixture, this test does its own setup, adds the config defaults, and enables
    // watermark updates.
    mainSettings_applyDefaults(&gSettings, "");
    comConfig_applyDefaults(&gSettings);
    gSettings.conform.period.bActiveDate1 = gSettings.conform.period.bActiveDate2 = 0;
    hostUi_reset();
    watermark_unblockWatermarkUpdateAll();
    newHistoEvents_setSource(nullptr);
    kltest::TempDir dir;
    std::string err;
    // The library holds the WMARK cell, one closed shape. The design lists that library so placing
    // WMARK can find it.
    kltest::writeFile(dir.file("lib.json"), R"({"levels":[{"id":60,"name":"STAMP"}],"models":[
      {"name":"WMARK","elements":[{"type":"shape","level":"STAMP","points":[[0,0],[100,0],[100,50],[0,50],[0,0]]}]}]})");
    ASSERT_EQ(hostDgnJson_import(dir.file("lib.json"), dir.file("lib.kdgn"), false, &err), HOST_SUCCESS) << err;
    kltest::writeFile(dir.file("d.json"), R"({"levels":[{"id":10,"name":"ROAD"},{"id":60,"name":"STAMP"}],
      "cellLibraries":[")" + dir.file("lib.kdgn") + R"("],
      "models":[{"name":"Plan","elements":[{"type":"line","level":"ROAD","points":[[0,0],[1000,0]]}]}]})");
    ASSERT_EQ(hostDgnJson_import(dir.file("d.json"), dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostDgn_openSession(dir.file("d.kdgn"), false, &err, "Plan"), HOST_SUCCESS) << err;
    HostModelRef* model = hostModel_getActive();
    ASSERT_NE(model, nullptr);

    ReportHistogram h;
    ASSERT_EQ(newHisto_build(model, &h, &err), PQLIB_SUCCESS) << err;
    // Before any watermark is placed, the model's cells give no events.
    EXPECT_TRUE(h.events.empty());

    CertifyRequest request;
    request.userName = "zoë";
    request.description = "Straßen Ω";
    request.signature = true;  // no conformance check is wanted here
    WatermarkInfo info;
    // Sealing fills the info that the placement then uses.
    ASSERT_EQ(certify_sealRecord(model, request, &info, &err), PQLIB_SUCCESS) << err;
    uint32_t pos = 0;
    ASSERT_EQ(watermark_placeWaterMark(model, "WMARK", {}, 1.0, &info, &pos, &err), PQLIB_SUCCESS) << err;
    // placedTime is in seconds; it is multiplied by 1000 into the milliseconds that formatTime
    // takes.
    std::string placedDay = newHisto_formatTime(info.placedTime * 1000.0, "%d %b %Y");
    ASSERT_EQ(newHisto_build(model, &h, &err), PQLIB_SUCCESS) << err;
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0].label, "Watermark 'Straßen Ω' placed: " + placedDay);

    // The rejection is made at the position the placement returned.
    ASSERT_EQ(watermark_rejectWaterMark(model, pos, nullptr, 1.0, "", WATERMARK_STATUS_CHANGED), PQLIB_SUCCESS);
    ASSERT_EQ(newHisto_build(model, &h, &err), PQLIB_SUCCESS) << err;
    ASSERT_EQ(h.events.size(), 2u);
    EXPECT_EQ(h.events[0].label, "Watermark 'Straßen Ω' placed: " + placedDay);
    // Only the prefix is checked, since the invalidation day is the day the test runs.
    EXPECT_EQ(h.events[1].label.rfind("Watermark 'Straßen Ω' invalidated: ", 0), 0u) << h.events[1].label;

    // A source of the caller's own replaces the cells.
    newHistoEvents_setSource([](HostModelRef*) { return std::vector<ReportHistogramEvent>{}; });
    ASSERT_EQ(newHisto_build(model, &h, &err), PQLIB_SUCCESS) << err;
    EXPECT_TRUE(h.events.empty());
    newHistoEvents_setSource(nullptr);
    // Clears the active watermark table and session so later tests start without this watermark.
    watermarkRead_clearActiveTable();
    hostDgn_closeSession();
    hostUi_reset();
}

}  // namespace
