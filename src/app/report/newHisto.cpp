/*
 * Builds a histogram of the active model's graphic elements, counted by last modification time,
 * and selects elements by the scan period. newHisto_build reads the file's creation and
 * modification times and picks a bin width and an axis format from their span. It then scans the
 * model to fill the bins, and adds the watermark events and the scan-period marks in time order.
 * newHisto_showDialog keeps a successful build in g_histogram, which the HISTOGRAM keyin prints or
 * passes to newHisto_draw. selectByScanPeriod scans the model again and selects or deselects each
 * element whose modification time falls inside or outside the period, asking every ten seconds
 * whether to go on.
 */
#include "app/report/newHisto.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>

#include "app/ground/comConfigScanPeriod.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/report/newHistoDraw.h"
#include "host/hostDgn.h"
#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostScan.h"
#include "host/hostSelect.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"

namespace {

// The one histogram kept between calls; it is replaced only after a successful build, so a failed
// build leaves the previous one in place.
std::unique_ptr<ReportHistogram> g_histogram;

// All times here are milliseconds, so these are the units for the bin widths and the axis
// thresholds.
constexpr double kSecond = 1000.0;
constexpr double kMinute = 60 * kSecond;
constexpr double kHour = 60 * kMinute;
constexpr double kDay = 24 * kHour;
// The bin count newHisto_binWidth tries to stay under.
constexpr size_t kMaxBins = 60;

// Clears the pending abort before asking, so each abort request asks only once; any answer but No
// counts as stopping.
bool userAborts() {
    if (!hostUi_abortPending()) return false;
    hostUi_clearAbort();
    return errorMsg_logMessageExt("histogram.abort", "Abort Scanning Design file ?", ErrorMsgBox::YesNo,
                                  ERRORMSG_ICON_QUESTION, true) != ERRORMSG_RESULT_NO;
}

void warn(const std::string& id, const std::string& text) {
    errorMsg_logMessageExt(id, text, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
}

}  // namespace

// A null file or an unreadable header gives PQLIB_ERROR and leaves *created and *modified
// unchanged.
int newHisto_getFileCreateAndModifiedTime(HostDgnFile* file, double* created, double* modified) {
    HostDgnHeader header;
    if (!file || hostDgn_header(file, header) != HOST_SUCCESS) return PQLIB_ERROR;
    *created = header.created;
    *modified = header.modified;
    return PQLIB_SUCCESS;
}

// Both ends start open. An active date replaces its end only when comConfigScanPeriod_time returns
// a non-negative time, so a rejected date leaves that end infinite while the function still
// returns true.
bool newHisto_scanPeriod(double* start, double* end) {
    const auto& p = gSettings.conform.period;
    *start = -std::numeric_limits<double>::infinity();
    *end = std::numeric_limits<double>::infinity();
    if (!p.bActiveDate1 && !p.bActiveDate2) return false;
    if (p.bActiveDate1) {
        double t = comConfigScanPeriod_time(p.date1.iYear, p.date1.iMonth, p.date1.iDay, p.date1.iHour, p.date1.iMin, p.date1.iSec);
        if (t >= 0) *start = t;
    }
    if (p.bActiveDate2) {
        // An end date at midnight means the whole day: 3 May 00:00:00 becomes 4 May 00:00:00 minus
        // 1 ms, which is the last millisecond of 3 May.
        bool wholeDay = p.date2.iHour == 0 && p.date2.iMin == 0 && p.date2.iSec == 0;
        double t = wholeDay ? comConfigScanPeriod_time(p.date2.iYear, p.date2.iMonth, p.date2.iDay + 1, 0, 0, 0) - 1
                            : comConfigScanPeriod_time(p.date2.iYear, p.date2.iMonth, p.date2.iDay, p.date2.iHour, p.date2.iMin,
                                        p.date2.iSec);
        if (t >= 0) *end = t;
    }
    return true;
}

double newHisto_binWidth(double spanMs) {
    static const double widths[] = {
        kSecond,      5 * kSecond,  15 * kSecond, 30 * kSecond, kMinute,     5 * kMinute,  15 * kMinute,
        30 * kMinute, kHour,        3 * kHour,    6 * kHour,    12 * kHour,  kDay,         2 * kDay,
        7 * kDay,     14 * kDay,    30 * kDay,    91 * kDay,    182 * kDay,  365 * kDay,   5 * 365 * kDay,
        10 * 365 * kDay, 50 * 365 * kDay, 100 * 365 * kDay};
    // Takes the first width that needs at most 60 bins. For a 2-hour span (7,200,000 ms), 1 min
    // gives 120 bins and 5 min gives 24, so the width is 5 min.
    for (double w : widths)
        if (spanMs / w <= static_cast<double>(kMaxBins)) return w;
    // Spans beyond what 100-year bins can cover get whole-day widths, rounded up so the 60-bin
    // limit still holds.
    return std::ceil(spanMs / kMaxBins / kDay) * kDay;
}

const char* newHisto_axisFormat(double spanMs) {
    if (spanMs <= kDay) return "%H:%M:%S";
    if (spanMs <= 7 * kDay) return "%a %H:%M";
    if (spanMs <= 62 * kDay) return "%d %b";
    if (spanMs <= 366 * kDay) return "%d %b %y";
    if (spanMs <= 3653 * kDay) return "%b %Y";
    return "%d %b %Y";
}

std::string newHisto_formatTime(double ms, const char* format) {
    // Times before 1970 and after 9999 are not times a design file records.
    if (!std::isfinite(ms) || ms < 0 || ms > 253402300799000.0) return "Invalid Date";
    // Truncates to whole seconds; localtime_r applies the local time zone.
    std::time_t t = static_cast<std::time_t>(ms / kSecond);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return "Invalid Date";
    char buffer[128];
    size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    // strftime returns 0 when the result is empty or does not fit in 128 bytes, and both cases
    // become "Invalid Date".
    return n ? std::string(buffer, n) : std::string("Invalid Date");
}

int newHisto_build(HostModelRef* model, ReportHistogram* out, std::string* error) {
    *out = ReportHistogram{};
    if (!model) {
        *error = "ERROR: No design file is open.";
        return PQLIB_ERROR;
    }
    HostDgnFile* file = hostModel_file(model);
    if (newHisto_getFileCreateAndModifiedTime(file, &out->created, &out->modified) != PQLIB_SUCCESS) {
        *error = "ERROR: Couldn't read the creation and modification times of '" + hostDgn_path(file) + "'.";
        return PQLIB_ERROR;
    }
    out->fileName = hostDgn_path(file);
    out->modelName = hostModel_info(model).name;
    // Clamping modified to created keeps the span from being negative.
    if (out->modified < out->created) out->modified = out->created;
    // A span of at least one second keeps the bin width nonzero.
    double span = std::max(out->modified - out->created, kSecond);
    out->binWidth = newHisto_binWidth(span);
    // Aligns the first bin down to a multiple of the width, so bins fall on round boundaries:
    // created 3,700,000 with width 60,000 gives start 3,660,000.
    out->start = std::floor(out->created / out->binWidth) * out->binWidth;
    // Includes the bin that holds modified: modified 3,790,000 gives floor(130,000 / 60,000) + 1 =
    // 3 bins, covering 3,660,000 to 3,840,000.
    size_t bins = static_cast<size_t>(std::floor((out->modified - out->start) / out->binWidth)) + 1;
    out->counts.assign(std::max<size_t>(bins, 1), 0);
    out->axisFormat = newHisto_axisFormat(span);

    HostScanCriteria criteria;
    HostScan* scan = hostScan_begin(model, criteria, error);
    // On a scan failure, *error holds what hostScan_begin reported, and *out keeps the times and
    // bins set so far.
    if (!scan) return PQLIB_ERROR;
    HostScanHit hit;
    std::string err;
    for (int rc; (rc = hostScan_next(scan, hit, &err)) != HOST_SCAN_END;) {
        // Failed reads, hits without bytes and non-graphic elements are skipped and counted
        // nowhere.
        if (rc != HOST_SUCCESS || !hit.bytes || !hostElm_isGraphic(hit.bytes)) continue;
        double t = hostElm_getDouble(hit.bytes, HOST_ELM_OFS_MTIME);
        // The negated test also sends a NaN time to outside.
        if (!(t >= out->created && t <= out->modified)) {
            ++out->outside;
            continue;
        }
        size_t bin = static_cast<size_t>((t - out->start) / out->binWidth);
        // t is at most modified, so the index should lie within the bins; the clamp keeps floating
        // rounding from stepping past the last bin.
        ++out->counts[std::min(bin, out->counts.size() - 1)];
        ++out->elements;
    }
    hostScan_end(scan);

    std::vector<ReportHistogramEvent> events = newHistoEvents_watermarks(model);
    double start = 0, end = 0;
    out->periodActive = newHisto_scanPeriod(&start, &end);
    if (out->periodActive) {
        // An open end is drawn at the first bin's start or the last bin's end, but only finite
        // ends become events.
        out->periodStart = std::isfinite(start) ? start : out->start;
        out->periodEnd = std::isfinite(end) ? end : out->start + out->binWidth * out->counts.size();
        if (std::isfinite(start)) events.push_back({ReportHistogramEventKind::ScanStart, start, ""});
        if (std::isfinite(end)) events.push_back({ReportHistogramEventKind::ScanEnd, end, ""});
    }
    // The stable sort keeps events with equal times in insertion order, so watermarks stay ahead
    // of scan marks at the same time.
    std::stable_sort(events.begin(), events.end(),
                     [](const ReportHistogramEvent& a, const ReportHistogramEvent& b) { return a.time < b.time; });
    for (const ReportHistogramEvent& e : events)
        out->events.push_back(
            {e, newHistoEvents_title(e) + ": " + newHisto_formatTime(e.time, "%d %b %Y")});
    return PQLIB_SUCCESS;
}

int newHisto_showDialog() {
    // Builds into a fresh object and stores it only on success; on failure the user is warned and
    // g_histogram is left as it was.
    auto histogram = std::make_unique<ReportHistogram>();
    std::string error;
    if (newHisto_build(hostModel_getActive(), histogram.get(), &error) != PQLIB_SUCCESS) {
        warn("histogram.build", error);
        return PQLIB_ERROR;
    }
    g_histogram = std::move(histogram);
    return PQLIB_SUCCESS;
}

const ReportHistogram* newHisto_current() { return g_histogram.get(); }
void newHisto_closeDialog() { g_histogram.reset(); }
void newHisto_releaseAll() { g_histogram.reset(); }

int newHisto_draw(const ReportHistogram& histogram, const std::string& path, std::string* error) {
    return newHistoDraw_write(histogram, path, error);
}

namespace {

// Selects (or deselects) the graphic elements modified inside the scan period, or outside it.
int selectByScanPeriod(bool select, bool inside, size_t* count) {
    *count = 0;
    HostModelRef* model = hostModel_getActive();
    if (!model) {
        warn("histogram.noFile", "ERROR: No design file is open.");
        return PQLIB_ERROR;
    }
    double start = 0, end = 0;
    if (!newHisto_scanPeriod(&start, &end)) {
        warn("histogram.noPeriod", "WARNING: No scan period is defined. Set a scan period before selecting the elements within it.");
        return PQLIB_ERROR;
    }
    hostMsg_status("Selecting elements...");
    // The last file position is the denominator for the progress percentage; if it is zero,
    // progress shows as 0%.
    uint32_t last = hostElmdscr_lastPosition(model);
    auto began = std::chrono::steady_clock::now();
    // The first "continue?" question comes ten seconds after the scan starts.
    auto nextAsk = began + std::chrono::seconds(10);
    // Clears any abort left pending from earlier, so it does not end this scan on the first hit.
    hostUi_clearAbort();
    HostScanCriteria criteria;
    std::string err;
    HostScan* scan = hostScan_begin(model, criteria, &err);
    if (!scan) {
        warn("histogram.scan", "ERROR: " + err);
        return PQLIB_ERROR;
    }
    HostScanHit hit;
    int status = PQLIB_SUCCESS;
    for (int rc; (rc = hostScan_next(scan, hit, &err)) != HOST_SCAN_END;) {
        // The abort and the progress checks run for every hit, including hits skipped below.
        if (userAborts()) {
            status = PQLIB_ERROR;
            break;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= nextAsk) {
            long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now - began).count());
            int percent = last ? static_cast<int>(100.0 * hit.filePos / last) : 0;
            if (errorMsg_logMessageExt("histogram.slow",
                                       std::to_string(seconds) + " seconds have elapsed and the selection process is " +
                                           std::to_string(percent) + "% complete.\n\nDo you wish to continue?",
                                       ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, true) == ERRORMSG_RESULT_NO) {
                status = PQLIB_ERROR;
                break;
            }
            // The next deadline is counted from after the answer, so time spent in the dialog does
            // not count.
            nextAsk = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        }
        if (rc != HOST_SUCCESS || !hit.bytes || !hostElm_isGraphic(hit.bytes)) continue;
        double t = hostElm_getDouble(hit.bytes, HOST_ELM_OFS_MTIME);
        // Keeps only elements on the requested side. With inside false, a time before start gives
        // false != false, so the element is kept; a NaN time counts as outside.
        if ((t >= start && t <= end) != inside) continue;
        // Only a successful add or remove is counted.
        if (select ? hostSelect_add(model, hit.filePos) == HOST_SUCCESS
                   : hostSelect_remove(model, hit.filePos) == HOST_SUCCESS)
            ++*count;
    }
    hostScan_end(scan);
    // Reported even after a stop, with the count reached so far.
    hostMsg_status(std::to_string(*count) + (select ? " elements selected" : " elements deselected"));
    return status;
}

}  // namespace

int newHisto_selectWithinScanPeriod(bool select, size_t* count) { return selectByScanPeriod(select, true, count); }

// Elements outside the period can only be selected; there is no deselect form.
int newHisto_selectOutsideScanPeriod(size_t* count) { return selectByScanPeriod(true, false, count); }

void cmd_kestraline_tools_selectinsideperiod(const std::string& unparsed) {
    (void)unparsed;
    // The count and the status are dropped; the user already got the warnings and the status line.
    size_t count = 0;
    newHisto_selectWithinScanPeriod(true, &count);
}

void cmd_kestraline_tools_selectoutsideperiod(const std::string& unparsed) {
    (void)unparsed;
    size_t count = 0;
    newHisto_selectOutsideScanPeriod(&count);
}

std::vector<std::string> newHisto_textLines(const ReportHistogram& h) {
    std::vector<std::string> lines;
    const char* full = "%d %b %Y %H:%M:%S";
    lines.push_back("File: " + h.fileName + (h.modelName.empty() ? "" : " (" + h.modelName + ")"));
    lines.push_back("Created: " + newHisto_formatTime(h.created, full));
    lines.push_back("Last modified: " + newHisto_formatTime(h.modified, full));
    // Truncates to whole seconds.
    lines.push_back("Bin width: " + std::to_string(static_cast<long long>(h.binWidth / kSecond)) + " seconds");
    lines.push_back("Elements: " + std::to_string(h.elements) +
                    (h.outside ? ", " + std::to_string(h.outside) + " modified outside the file's span" : ""));
    for (size_t i = 0; i < h.counts.size(); ++i)
        lines.push_back(newHisto_formatTime(h.start + i * h.binWidth, full) + "\t" + std::to_string(h.counts[i]));
    for (const ReportHistogramEventMark& e : h.events) lines.push_back(e.label);
    return lines;
}

void cmd_kestraline_histogram(const std::string& unparsed) {
    std::string text = hostText_trim(unparsed);
    // The first word ends at the first blank; the rest of the line is trimmed and kept as an
    // argument.
    size_t blank = 0;
    while (blank < text.size() && !hostText_isBlank(text[blank])) ++blank;
    std::string word = text.substr(0, blank), rest = hostText_trim(text.substr(blank));
    if (word.empty()) {
        if (newHisto_showDialog() != PQLIB_SUCCESS) return;
        // Reached only after a successful build, so g_histogram is set here.
        for (const std::string& line : newHisto_textLines(*g_histogram)) std::cout << line << '\n';
        std::cout.flush();
    } else if (hostText_equalNoCase(word, "DRAW")) {
        // The path is the whole rest of the line, so it may contain blanks.
        if (rest.empty()) {
            warn("histogram.noPath", "ERROR: Name the file to draw the histogram into: HISTOGRAM DRAW PATH.png|PATH.svg");
            return;
        }
        // The histogram is rebuilt on every draw, not taken from an earlier build.
        if (newHisto_showDialog() != PQLIB_SUCCESS) return;
        std::string error;
        if (newHisto_draw(*g_histogram, rest, &error) != PQLIB_SUCCESS)
            warn("histogram.drawFailed", "ERROR: Couldn't draw the histogram: " + error);
        else
            hostMsg_status("Histogram drawn into '" + rest + "'");
    } else if (hostText_equalNoCase(word, "SELECT") || hostText_equalNoCase(word, "DESELECT")) {
        size_t count = 0;
        // DESELECT passes false, which deselects the elements within the period.
        newHisto_selectWithinScanPeriod(hostText_equalNoCase(word, "SELECT"), &count);
    } else if (hostText_equalNoCase(word, "CLOSE")) {
        newHisto_closeDialog();
    } else {
        warn("histogram.usage", "ERROR: Unknown HISTOGRAM word '" + word +
                                    "'. Use HISTOGRAM, HISTOGRAM DRAW PATH, HISTOGRAM SELECT, HISTOGRAM DESELECT or "
                                    "HISTOGRAM CLOSE.");
    }
}
