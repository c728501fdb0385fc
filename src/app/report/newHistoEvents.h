// The watermark events a histogram marks on its time axis: when the model's watermarks were
// placed and invalidated.  By default they are read from the model's watermark cells (the
// watermark record's placing date, and its date of invalidation when it has one); a caller may
// hand in another source function instead.
//
// This module owns the source function (process-wide; nullptr goes back to the watermark cells).
#pragma once

#include <functional>
#include <string>
#include <vector>

struct HostModelRef;
struct WatermarkInfo;

enum class ReportHistogramEventKind { WatermarkPlaced, WatermarkInvalidated, ScanStart, ScanEnd };

struct ReportHistogramEvent {
    ReportHistogramEventKind kind = ReportHistogramEventKind::WatermarkPlaced;
    double time = 0;   // milliseconds since 1970 UTC
    std::string name;  // the watermark's name ("" when it has none)
};

using ReportHistogramEventSource = std::function<std::vector<ReportHistogramEvent>(HostModelRef* model)>;

// Sets the function that lists a model's watermark events; nullptr goes back to the watermark
// cells of the model (newHistoEvents_fromWatermarkCells).
void newHistoEvents_setSource(ReportHistogramEventSource source);
// The model's watermark events, in the order the source gives them.
std::vector<ReportHistogramEvent> newHistoEvents_watermarks(HostModelRef* model);

// The events of one watermark record: placed at its placing date, and invalidated at its date
// of invalidation when it has one.  The name is the watermark's description.
std::vector<ReportHistogramEvent> newHistoEvents_fromRecord(const WatermarkInfo& info);
// The events of every readable watermark cell of the model, in file order.
std::vector<ReportHistogramEvent> newHistoEvents_fromWatermarkCells(HostModelRef* model);

// The event's name on the axis: "Watermark placed", "Watermark 'NAME' placed", "Watermark
// invalidated", "Watermark 'NAME' invalidated", "Scan Start", "Scan End".
std::string newHistoEvents_title(const ReportHistogramEvent& event);
