// The HTML report: one self-contained page (its style, script and charts inside, nothing fetched)
// that a CAD manager opens from disk in any browser.  It shows the run, a summary (files checked,
// passed, failed, not checked, damaged; elements; errors; conformance), one row per design file
// and model with its verdict and its first errors a click away, the errors by kind of fault, by
// feature and by level as bar charts, a histogram of the files by conformance, and what was not
// checked and why.  Tables sort by a click on a heading and filter by the text typed above them.
// The charts are SVG drawn here: nothing to bundle or keep up to date.  Every name and text that
// comes from a drawing is escaped.  Nothing is kept between calls.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/report/reportOutcome.h"

struct REPORT_HTML {
    std::string title;                                       // the page's heading
    std::vector<std::pair<std::string, std::string>> run;    // the run's facts, label and value
    const REPORT_OUTCOME* outcome = nullptr;
};

// Text made safe for HTML text and attribute values (&, <, >, " and ' escaped; control
// characters other than tab and line ends shown as U+FFFD).
std::string reportHtml_escape(const std::string& text);
// The page.
std::string reportHtml_format(const REPORT_HTML& page);
// Writes the page whole or not at all.  PQLIB_ERROR with *error naming the file and why.
int reportHtml_write(const std::string& path, const REPORT_HTML& page, std::string* error);
