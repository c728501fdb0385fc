// Drawing a histogram with cairo: bars of the element counts on the time axis between the
// file's creation and last modification, the scan period shaded, each event a vertical line with
// its label, the axis labelled in the histogram's format.  PNG and SVG, chosen by the path's
// extension; the file is written under a temporary name beside the target and renamed into
// place, so an existing drawing is kept or wholly replaced.
//
// This module owns no state.
#pragma once

#include <string>

struct ReportHistogram;

constexpr int REPORTHISTOGRAM_WIDTH = 960;
constexpr int REPORTHISTOGRAM_HEIGHT = 540;

// PQLIB_ERROR with *error for another extension or a file that cannot be written.
int newHistoDraw_write(const ReportHistogram& histogram, const std::string& path, std::string* error);
