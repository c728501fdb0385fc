/*
 * Lists the watermark events a histogram marks on its time axis, and the label each event gets
 * there. The events come from the process-wide source function when one is set, and otherwise from
 * the model's own watermark cells. Each readable watermark record gives at most two events, with
 * its seconds multiplied by 1000 into the milliseconds an event holds. newHistoEvents_title turns
 * any event, whether a watermark or a scan bound, into its axis text.
 */
#include "app/report/newHistoEvents.h"

#include "app/watermark/marker.h"
#include "app/watermark/watermarkInfo.h"
#include "app/watermark/watermarkRead.h"
#include "pqlib/pqStatus.h"

namespace {

// Empty until newHistoEvents_setSource is called. An empty std::function tests false, which makes
// newHistoEvents_watermarks read the watermark cells instead.
ReportHistogramEventSource g_source;

}  // namespace

void newHistoEvents_setSource(ReportHistogramEventSource source) { g_source = std::move(source); }

std::vector<ReportHistogramEvent> newHistoEvents_watermarks(HostModelRef* model) {
    if (!g_source) return newHistoEvents_fromWatermarkCells(model);
    return g_source(model);
}

// For example, placedTime 5 and changedTime 0 give a single WatermarkPlaced event at 5000.0.
std::vector<ReportHistogramEvent> newHistoEvents_fromRecord(const WatermarkInfo& info) {
    std::vector<ReportHistogramEvent> out;
    // A date of 0 was never set: the record says nothing of when.
    if (info.placedTime)
        out.push_back({ReportHistogramEventKind::WatermarkPlaced, info.placedTime * 1000.0, info.description});
    if (info.changedTime)
        out.push_back({ReportHistogramEventKind::WatermarkInvalidated, info.changedTime * 1000.0, info.description});
    return out;
}

std::vector<ReportHistogramEvent> newHistoEvents_fromWatermarkCells(HostModelRef* model) {
    std::vector<ReportHistogramEvent> out;
    if (!model) return out;
    for (uint32_t pos : marker_findAnyWatermark(model)) {
        WatermarkInfo info;
        // A cell whose record cannot be read has no dates to show; the others still count.
        if (watermark_readAtFilePos(&info, pos, model, nullptr) != PQLIB_SUCCESS) continue;
        for (ReportHistogramEvent& e : newHistoEvents_fromRecord(info)) out.push_back(std::move(e));
    }
    return out;
}

std::string newHistoEvents_title(const ReportHistogramEvent& event) {
    switch (event.kind) {
        case ReportHistogramEventKind::WatermarkPlaced:
            return event.name.empty() ? "Watermark placed" : "Watermark '" + event.name + "' placed";
        case ReportHistogramEventKind::WatermarkInvalidated:
            return event.name.empty() ? "Watermark invalidated" : "Watermark '" + event.name + "' invalidated";
        case ReportHistogramEventKind::ScanStart: return "Scan Start";
        // ScanEnd and any value outside the enum both fall here.
        default: return "Scan End";
    }
}
