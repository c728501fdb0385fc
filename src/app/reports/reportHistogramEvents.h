// The watermark events a histogram marks on its time axis: when the model's watermarks were
// placed and invalidated.  The watermark module hands them in through a source function; until
// one is set there are no watermark events.
//
// This module owns the source function (process-wide, cleared by passing nullptr).
#pragma once

#include <functional>
#include <string>
#include <vector>

struct HostModelRef;

enum class ReportHistogramEventKind { WatermarkPlaced, WatermarkInvalidated, ScanStart, ScanEnd };

struct ReportHistogramEvent {
    ReportHistogramEventKind kind = ReportHistogramEventKind::WatermarkPlaced;
    double time = 0;   // milliseconds since 1970 UTC
    std::string name;  // the watermark's name ("" when it has none)
};

using ReportHistogramEventSource = std::function<std::vector<ReportHistogramEvent>(HostModelRef* model)>;

// Sets (or, with nullptr, clears) the function that lists a model's watermark events.
void reportHistogramEvents_setSource(ReportHistogramEventSource source);
// The model's watermark events, in the order the source gives them; none without a source.
std::vector<ReportHistogramEvent> reportHistogramEvents_watermarks(HostModelRef* model);

// The event's name on the axis: "Watermark placed", "Watermark 'NAME' placed", "Watermark
// invalidated", "Watermark 'NAME' invalidated", "Scan Start", "Scan End".
std::string reportHistogramEvents_title(const ReportHistogramEvent& event);
