/*
 * Holds the process-wide function that supplies a model's watermark events, and gives events their
 * axis titles. Asking for events before a source is set, or after it is cleared, yields none.
 */
#include "app/reports/reportHistogramEvents.h"

namespace {

ReportHistogramEventSource g_source;

}  // namespace

void reportHistogramEvents_setSource(ReportHistogramEventSource source) { g_source = std::move(source); }

std::vector<ReportHistogramEvent> reportHistogramEvents_watermarks(HostModelRef* model) {
    if (!g_source) return {};
    return g_source(model);
}

// Watermark titles quote the name only when it is not empty; the default branch gives "Scan End"
// for ScanEnd and for any other value.
std::string reportHistogramEvents_title(const ReportHistogramEvent& event) {
    switch (event.kind) {
        case ReportHistogramEventKind::WatermarkPlaced:
            return event.name.empty() ? "Watermark placed" : "Watermark '" + event.name + "' placed";
        case ReportHistogramEventKind::WatermarkInvalidated:
            return event.name.empty() ? "Watermark invalidated" : "Watermark '" + event.name + "' invalidated";
        case ReportHistogramEventKind::ScanStart: return "Scan Start";
        default: return "Scan End";
    }
}
