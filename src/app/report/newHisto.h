// The histogram of the active model: its graphic elements counted by last modification time in
// bins between the file's creation and its last modification, with the scan period and the
// watermark events on the time axis; selecting the elements modified within the scan period;
// the HISTOGRAM keyin.  Drawing is newHistoDraw's.
//
// This module owns the histogram last built (newHisto_showDialog), freed by newHisto_releaseAll.
//
//   HISTOGRAM                 the bins and events as text (stdout)
//   HISTOGRAM DRAW PATH       draws it into PATH, a .png or .svg file (replaced whole)
//   HISTOGRAM SELECT|DESELECT selects (deselects) the elements modified within the scan period
//   TOOLS SELECTINSIDEPERIOD  selects the elements modified within the scan period
//   TOOLS SELECTOUTSIDEPERIOD selects the elements modified before or after it
//   HISTOGRAM CLOSE           forgets the histogram
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/report/newHistoEvents.h"

struct HostModelRef;
struct HostDgnFile;

struct ReportHistogramEventMark {
    ReportHistogramEvent event;
    std::string label;  // "%s: %s", the event's title and date
};

struct ReportHistogram {
    std::string fileName, modelName;
    double created = 0, modified = 0;  // the file's, milliseconds since 1970 UTC
    double start = 0;                  // start of the first bin
    double binWidth = 0;               // milliseconds
    std::vector<size_t> counts;        // elements per bin
    size_t elements = 0;               // graphic elements counted in bins
    size_t outside = 0;                // graphic elements modified before creation or after the last change
    bool periodActive = false;
    double periodStart = 0, periodEnd = 0;  // the scan period (open ends at the file's span)
    std::vector<ReportHistogramEventMark> events;  // in time order
    std::string axisFormat;            // the strftime format of the axis labels
};

// The file's creation and last modification times (milliseconds since 1970 UTC).
int newHisto_getFileCreateAndModifiedTime(HostDgnFile* file, double* created, double* modified);

// The scan period of the settings as times: start and end (an end day without a time of day
// runs to its end); an inactive date leaves that end open (±infinity).  False when no date is
// active.
bool newHisto_scanPeriod(double* start, double* end);

// The bin width for a span: the smallest of the round widths (seconds, minutes, hours, days,
// weeks, months, years) that needs at most 60 bins.
double newHisto_binWidth(double spanMs);
// The axis label format for a span: "%H:%M:%S" up to a day, "%a %H:%M" up to a week, "%d %b" up
// to two months, "%d %b %y" up to a year, "%b %Y" up to ten years, else "%d %b %Y".
const char* newHisto_axisFormat(double spanMs);
// A time as text in a format, local time; "Invalid Date" for a time that cannot be shown.
std::string newHisto_formatTime(double ms, const char* format);

// Counts the model's graphic elements into bins and gathers the scan period and the events.
int newHisto_build(HostModelRef* model, ReportHistogram* out, std::string* error);

// Builds the active model's histogram and keeps it; PQLIB_ERROR (told to the user) without a
// design file.
int newHisto_showDialog();
// The histogram last built (nullptr before newHisto_showDialog or after newHisto_releaseAll).
const ReportHistogram* newHisto_current();
void newHisto_closeDialog();
void newHisto_releaseAll();

// Draws the histogram into a .png or .svg file by the path's extension.  PQLIB_ERROR with *error.
int newHisto_draw(const ReportHistogram& histogram, const std::string& path, std::string* error);

// Selects (or deselects) the active model's graphic elements last modified within the scan
// period; *count receives how many.  PQLIB_ERROR when there is no design file or no scan period,
// or when the user stopped it.
int newHisto_selectWithinScanPeriod(bool select, size_t* count);
// Selects the graphic elements last modified outside the scan period (before it starts or after
// it ends); the same errors.
int newHisto_selectOutsideScanPeriod(size_t* count);

// The histogram as text lines (what HISTOGRAM prints).
std::vector<std::string> newHisto_textLines(const ReportHistogram& histogram);

void cmd_kestraline_histogram(const std::string& unparsed);
// TOOLS SELECTINSIDEPERIOD / SELECTOUTSIDEPERIOD: select the elements changed inside or outside
// the scan period and say how many.
void cmd_kestraline_tools_selectinsideperiod(const std::string& unparsed);
void cmd_kestraline_tools_selectoutsideperiod(const std::string& unparsed);
