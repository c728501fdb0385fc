/*
 * Renders a ReportHistogram with cairo into a .png or .svg file. drawHistogram paints a white
 * page, a title, the scan-period band, the bars, both axes and the event lines onto any cairo
 * context. newHistoDraw_write picks the surface type from the extension and draws into a temporary
 * file in the target's folder. It renames the temporary file over the target only after success,
 * and removes it if the drawing or the write fails.
 */
#include "app/report/newHistoDraw.h"

#include <algorithm>
#include <cairo-svg.h>
#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fontconfig/fontconfig.h>

#include "app/report/newHisto.h"
#include "host/hostFile.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"

namespace {

// Margins around the plot area in surface units; the large bottom margin holds the rotated time
// labels.
constexpr double kLeft = 70, kRight = 80, kTop = 60, kBottom = 150;

// The save and restore keep the rotation and the moved point from affecting later drawing.
void drawText(cairo_t* cr, double x, double y, const std::string& text, double angle = 0) {
    cairo_save(cr);
    cairo_move_to(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

void drawHistogram(cairo_t* cr, const ReportHistogram& h) {
    const double w = REPORTHISTOGRAM_WIDTH, ht = REPORTHISTOGRAM_HEIGHT;
    const double plotW = w - kLeft - kRight, plotH = ht - kTop - kBottom;
    const size_t bins = std::max<size_t>(h.counts.size(), 1);
    // The time axis spans whole bins, and xOf maps a time linearly onto the plot width.
    const double t0 = h.start, t1 = h.start + h.binWidth * static_cast<double>(bins);
    auto xOf = [&](double t) { return kLeft + (t - t0) / (t1 - t0) * plotW; };
    // most starts at 1, so top is never zero when it is used as a divisor.
    size_t most = 1;
    for (size_t c : h.counts) most = std::max(most, c);
    // Whole-number ticks on the count axis, at most four steps to the top.
    const size_t tick = (most + 3) / 4;
    // With most 10, tick is 3 and top is 12, so ticks fall at 0, 3, 6, 9 and 12; with most 1, tick
    // and top are both 1.
    const size_t top = tick * ((most + tick - 1) / tick);

    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    // Title.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_size(cr, 15);
    std::string title = "Element modifications: " + std::filesystem::path(h.fileName).filename().string() +
                        (h.modelName.empty() ? "" : " (" + h.modelName + ")");
    drawText(cr, kLeft, 28, title);
    cairo_set_font_size(cr, 11);
    drawText(cr, kLeft, 46,
             newHisto_formatTime(h.created, "%d %b %Y") + " to " +
                 newHisto_formatTime(h.modified, "%d %b %Y") + ", " + std::to_string(h.elements) + " elements");

    // Scan period.
    if (h.periodActive) {
        // Clamping keeps the band inside the plot when the period reaches beyond the bins.
        double a = std::clamp(xOf(h.periodStart), kLeft, kLeft + plotW);
        double b = std::clamp(xOf(h.periodEnd), kLeft, kLeft + plotW);
        if (b > a) {
            cairo_set_source_rgba(cr, 0.2, 0.7, 0.3, 0.15);
            cairo_rectangle(cr, a, kTop, b - a, plotH);
            cairo_fill(cr);
        }
    }

    // Bars.
    const double barW = plotW / static_cast<double>(bins);
    cairo_set_source_rgb(cr, 0.22, 0.42, 0.69);
    for (size_t i = 0; i < h.counts.size(); ++i) {
        if (!h.counts[i]) continue;
        double bh = plotH * static_cast<double>(h.counts[i]) / static_cast<double>(top);
        // Each bar is inset 1 unit on each side but stays at least 1 unit wide; empty bins draw
        // nothing.
        cairo_rectangle(cr, kLeft + i * barW + 1, kTop + plotH - bh, std::max(barW - 2, 1.0), bh);
    }
    // One fill paints all the rectangles added in the loop.
    cairo_fill(cr);

    // Axes.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, kLeft, kTop);
    cairo_line_to(cr, kLeft, kTop + plotH);
    cairo_line_to(cr, kLeft + plotW, kTop + plotH);
    cairo_stroke(cr);
    cairo_set_font_size(cr, 10);
    for (size_t v = 0; v <= top; v += tick) {
        double y = kTop + plotH - plotH * static_cast<double>(v) / static_cast<double>(top);
        std::string label = std::to_string(v);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, label.c_str(), &ext);
        // Right-aligns each count label 6 units left of the axis, using its advance width.
        drawText(cr, kLeft - 6 - ext.x_advance, y + 4, label);
    }
    // Limits the time ticks to about eleven: 60 bins give a step of 6 and ticks at 0, 6, and so on
    // up to 60.
    size_t step = std::max<size_t>(1, (bins + 9) / 10);
    for (size_t i = 0; i <= bins; i += step) {
        double x = kLeft + i * barW;
        cairo_move_to(cr, x, kTop + plotH);
        cairo_line_to(cr, x, kTop + plotH + 4);
        cairo_stroke(cr);
        // Labels are rotated 45 degrees below the axis, in the format chosen for the span.
        drawText(cr, x - 4, kTop + plotH + 12,
                 newHisto_formatTime(h.start + i * h.binWidth, h.axisFormat.c_str()), M_PI / 4);
    }

    // Events.
    double labelY = kTop + 12;
    for (const ReportHistogramEventMark& e : h.events) {
        double x = xOf(e.event.time);
        // Events outside the time axis are skipped entirely, label included.
        if (x < kLeft || x > kLeft + plotW) continue;
        bool scan = e.event.kind == ReportHistogramEventKind::ScanStart || e.event.kind == ReportHistogramEventKind::ScanEnd;
        if (scan) cairo_set_source_rgb(cr, 0.1, 0.55, 0.2);
        else cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
        double dashes[] = {5, 3};
        // A dash count of 0 turns dashing off, so scan-period marks are dashed and watermarks are
        // solid.
        cairo_set_dash(cr, dashes, scan ? 2 : 0, 0);
        cairo_move_to(cr, x, kTop);
        cairo_line_to(cr, x, kTop + plotH);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        drawText(cr, x + 3, labelY, e.label);
        // Labels step down 14 units and wrap back to the top before reaching the bottom of the
        // plot.
        labelY = labelY + 14 > kTop + plotH - 10 ? kTop + 12 : labelY + 14;
    }
}

}  // namespace

int newHistoDraw_write(const ReportHistogram& histogram, const std::string& path, std::string* error) {
    // The extension is compared after hostText_lowered, so only .png and .svg are accepted.
    std::string ext = hostText_lowered(std::filesystem::path(path).extension().string());
    if (ext != ".png" && ext != ".svg") {
        *error = "'" + path + "' is neither a .png nor a .svg file";
        return PQLIB_ERROR;
    }
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // An empty folder means a bare file name; only a named folder must already exist.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        *error = "cannot write '" + path + "': the folder does not exist";
        return PQLIB_ERROR;
    }
    if (!folder.empty()) hostFile_sweepStale(folder.string());
    std::string temporary = hostFile_temporaryName(path);
    cairo_surface_t* surface =
        ext == ".svg" ? cairo_svg_surface_create(temporary.c_str(), REPORTHISTOGRAM_WIDTH, REPORTHISTOGRAM_HEIGHT)
                      : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, REPORTHISTOGRAM_WIDTH, REPORTHISTOGRAM_HEIGHT);
    cairo_t* cr = cairo_create(surface);
    drawHistogram(cr, histogram);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // The PNG is written only if the drawing succeeded.
    if (status == CAIRO_STATUS_SUCCESS && ext == ".png") status = cairo_surface_write_to_png(surface, temporary.c_str());
    cairo_surface_finish(surface);
    // Finishing flushes the SVG output, and the surface status catches any write error there.
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    // Drawings are rare; the font caches cairo and fontconfig keep for the whole process are let
    // go with the drawing rather than held until exit (no cairo object is alive at this point).
    cairo_debug_reset_static_data();
    FcFini();
    if (status != CAIRO_STATUS_SUCCESS) {
        std::remove(temporary.c_str());
        *error = "cannot write '" + path + "': " + cairo_status_to_string(status);
        return PQLIB_ERROR;
    }
    // The rename replaces the target only once the whole drawing is written.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot write '" + path + "': " + std::strerror(errno);
        std::remove(temporary.c_str());
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}
