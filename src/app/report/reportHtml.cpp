/*
 * Renders a report outcome as one self-contained HTML page and writes it to a file.
 * reportHtml_format builds the page in one string: the run details, summary figures, a sortable
 * and filterable table of files, SVG charts of the error tallies with a conformance histogram, and
 * the list of what was not checked. The style and script are embedded, so the page needs no other
 * file. Every text taken from the outcome goes through reportHtml_escape before it is placed in
 * markup.
 */
#include "app/report/reportHtml.h"

#include <algorithm>

#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"

namespace {

constexpr size_t kChartBars = 15;      // bars of a chart (the rest are summed into one)
constexpr size_t kLabelBytes = 48;     // a chart label longer than this is cut (its title is whole)

std::string esc(const std::string& s) { return reportHtml_escape(s); }
std::string num(long n) { return std::to_string(n); }

// A label cut to at most kLabelBytes without splitting a UTF-8 sequence.
std::string shortLabel(const std::string& s) {
    // The cut keeps kLabelBytes - 3 bytes so the text plus "..." fits in kLabelBytes. For example,
    // a 60-byte label keeps 45 bytes and becomes 48.
    if (s.size() <= kLabelBytes) return s;
    size_t cut = kLabelBytes - 3;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return s.substr(0, cut) + "...";
}

const char* kStyle = R"(body{font-family:system-ui,sans-serif;margin:1.5em;color:#222;background:#fff}
h1{font-size:1.5em;margin:0 0 .5em}h2{font-size:1.15em;margin:1.6em 0 .5em;border-bottom:1px solid #ccc}
dl.run{display:grid;grid-template-columns:max-content auto;gap:.2em 1em;margin:0}dl.run dt{font-weight:600}
dl.run dd{margin:0}.figures{display:flex;flex-wrap:wrap;gap:.8em}
.figure{border:1px solid #ccc;border-radius:6px;padding:.5em .9em;min-width:7em}
.figure .value{font-size:1.6em;font-weight:700;display:block}.figure .label{color:#555;font-size:.85em}
table{border-collapse:collapse;margin:.3em 0;font-size:.9em}th,td{border:1px solid #ccc;padding:.25em .5em;text-align:left;vertical-align:top}
th{background:#eee;cursor:pointer;user-select:none}th[aria-sort=ascending]::after{content:" \25B2"}
th[aria-sort=descending]::after{content:" \25BC"}td.n{text-align:right}
.PASS{color:#176b2c;font-weight:600}.FAIL{color:#b00020;font-weight:600}
.NOT_CHECKED{color:#7a5a00;font-weight:600}.DAMAGED{color:#8a2be2;font-weight:600}
input.filter{margin:.3em 0;padding:.25em;width:22em}details ul{margin:.3em 0;padding-left:1.2em}
.charts{display:flex;flex-wrap:wrap;gap:1.5em}.chart h3{font-size:1em;margin:.4em 0}svg text{font-size:12px;fill:#222}
svg rect.bar{fill:#3b6ea5}svg rect.hist{fill:#5a8f3c}p.none{color:#555;font-style:italic}
)";

// Sorting by a click on a heading (numbers as numbers) and filtering by typed text.
const char* kScript = R"(document.querySelectorAll('table.sortable').forEach(function(t){
var hs=t.tHead.rows[0].cells;for(var i=0;i<hs.length;i++){(function(i){hs[i].addEventListener('click',function(){
var asc=hs[i].getAttribute('aria-sort')!=='ascending';for(var k=0;k<hs.length;k++)hs[k].removeAttribute('aria-sort');
hs[i].setAttribute('aria-sort',asc?'ascending':'descending');var b=t.tBodies[0],rs=Array.prototype.slice.call(b.rows);
rs.sort(function(x,y){var a=x.cells[i],c=y.cells[i];var va=a.hasAttribute('data-v')?parseFloat(a.getAttribute('data-v')):NaN;
var vc=c.hasAttribute('data-v')?parseFloat(c.getAttribute('data-v')):NaN;
var d=(!isNaN(va)&&!isNaN(vc))?va-vc:a.textContent.localeCompare(c.textContent);return asc?d:-d;});
rs.forEach(function(r){b.appendChild(r);});});})(i);}});
document.querySelectorAll('input.filter').forEach(function(f){f.addEventListener('input',function(){
var q=f.value.toLowerCase(),t=document.getElementById(f.getAttribute('data-table'));
Array.prototype.forEach.call(t.tBodies[0].rows,function(r){r.hidden=q!==''&&r.textContent.toLowerCase().indexOf(q)<0;});});});
)";

// A horizontal bar chart of a tally (largest first; past kChartBars the rest is one bar).
std::string barChart(const std::string& id, const std::string& title, const REPORT_OUTCOME_TALLY& tally,
                     const std::vector<std::string>* order = nullptr) {
    std::vector<std::pair<std::string, long>> bars;
    // With an order, only the listed keys with a count above zero become bars, in that order and
    // with no bar cap. Without one, the tally is sorted and capped.
    if (order) {
        for (const std::string& k : *order) {
            auto it = tally.find(k);
            if (it != tally.end() && it->second > 0) bars.push_back(*it);
        }
    } else {
        bars = reportOutcome_sorted(tally);
        if (bars.size() > kChartBars) {
            long rest = 0;
            // Past kChartBars, the first kChartBars - 1 bars are kept and the rest are summed into
            // one. For example, 20 bars keep 14, and the other 6 become "(6 others)" holding their
            // total.
            for (size_t i = kChartBars - 1; i < bars.size(); ++i) rest += bars[i].second;
            size_t others = bars.size() - (kChartBars - 1);
            bars.resize(kChartBars - 1);
            bars.push_back({"(" + std::to_string(others) + " others)", rest});
        }
    }
    std::string out = "<div class=\"chart\" id=\"" + id + "\"><h3>" + esc(title) + "</h3>";
    if (bars.empty()) return out + "<p class=\"none\">No errors.</p></div>";
    // most starts at 1, so the width division below never divides by zero.
    long most = 1;
    for (const auto& b : bars) most = std::max(most, b.second);
    const int labelWidth = 300, barWidth = 260, rowHeight = 22;
    int height = static_cast<int>(bars.size()) * rowHeight + 4;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" + num(labelWidth + barWidth + 60) +
           "\" height=\"" + num(height) + "\" viewBox=\"0 0 " + num(labelWidth + barWidth + 60) + " " + num(height) +
           "\"><title>" + esc(title) + "</title>";
    for (size_t i = 0; i < bars.size(); ++i) {
        int y = static_cast<int>(i) * rowHeight + 2;
        // Bar length is scaled to the largest count, with at least 1 pixel. For example, a count
        // of 5 with most 50 gives 5 * 260 / 50 = 26 pixels.
        long w = std::max(1L, bars[i].second * barWidth / most);
        out += "<g class=\"bar\" data-label=\"" + esc(bars[i].first) + "\" data-count=\"" + num(bars[i].second) +
               "\"><title>" + esc(bars[i].first) + ": " + num(bars[i].second) + "</title>";
        out += "<text x=\"" + num(labelWidth - 6) + "\" y=\"" + num(y + 15) + "\" text-anchor=\"end\">" +
               esc(shortLabel(bars[i].first)) + "</text>";
        out += "<rect class=\"bar\" x=\"" + num(labelWidth) + "\" y=\"" + num(y + 2) + "\" width=\"" + num(w) +
               "\" height=\"" + num(rowHeight - 6) + "\"/>";
        out += "<text x=\"" + num(labelWidth + w + 6) + "\" y=\"" + num(y + 15) + "\">" + num(bars[i].second) +
               "</text></g>";
    }
    return out + "</svg></div>";
}

// The files checked by their conformance, in bands of ten percent (100 % on its own).
std::string histogram(const REPORT_OUTCOME& o) {
    long bins[11] = {};
    long any = 0;
    for (const REPORT_OUTCOME_ROW& r : o.rows) {
        if (r.verdict == REPORT_OUTCOME_NOT_CHECKED) continue;
        int c = reportOutcome_conformance(r.checked, r.errors);
        // Conformance falls into ten-percent bands 0 to 9, and band 10 holds exactly 100. For
        // example, 95 goes to band 9 and 100 to band 10; a negative value is held at band 0.
        ++bins[c >= 100 ? 10 : std::max(0, c) / 10];
        ++any;
    }
    std::string out = "<div class=\"chart\" id=\"histogram\"><h3>Files by conformance</h3>";
    if (!any) return out + "<p class=\"none\">No file was checked.</p></div>";
    long most = 1;
    for (long b : bins) most = std::max(most, b);
    const int colWidth = 44, plot = 160, top = 18;
    int width = 11 * colWidth + 10, height = plot + top + 36;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" + num(width) + "\" height=\"" +
           num(height) + "\" viewBox=\"0 0 " + num(width) + " " + num(height) +
           "\"><title>Files by conformance</title>";
    for (int i = 0; i < 11; ++i) {
        std::string label = i == 10 ? "100%" : num(i * 10) + "-" + num(i * 10 + 9) + "%";
        // Column heights are scaled to the fullest band, which gets the full 160-pixel plot.
        // Columns are drawn up from the plot's bottom at top + plot.
        long h = bins[i] * plot / most;
        int x = 5 + i * colWidth;
        out += "<g class=\"hist\" data-label=\"" + label + "\" data-count=\"" + num(bins[i]) + "\"><title>" + label +
               ": " + num(bins[i]) + "</title>";
        out += "<rect class=\"hist\" x=\"" + num(x + 4) + "\" y=\"" + num(top + plot - h) + "\" width=\"" +
               num(colWidth - 8) + "\" height=\"" + num(h) + "\"/>";
        out += "<text x=\"" + num(x + colWidth / 2) + "\" y=\"" + num(top + plot - h - 4) +
               "\" text-anchor=\"middle\">" + num(bins[i]) + "</text>";
        out += "<text x=\"" + num(x + colWidth / 2) + "\" y=\"" + num(top + plot + 16) +
               "\" text-anchor=\"middle\" style=\"font-size:10px\">" + label + "</text></g>";
    }
    return out + "</svg></div>";
}

std::string figure(const std::string& id, const std::string& label, const std::string& value) {
    return "<div class=\"figure\"><span class=\"value\" id=\"figure-" + id + "\" data-figure=\"" + id + "\">" + value +
           "</span><span class=\"label\">" + esc(label) + "</span></div>";
}

std::string filter(const std::string& table) {
    return "<input class=\"filter\" type=\"search\" placeholder=\"Filter rows\" aria-label=\"Filter rows\" data-table=\"" +
           table + "\">";
}

std::string verdictClass(const std::string& verdict) {
    std::string c = verdict;
    // Spaces become underscores, so the class for "NOT CHECKED" is NOT_CHECKED and matches the
    // style rule of that name.
    std::replace(c.begin(), c.end(), ' ', '_');
    return c;
}

}  // namespace

std::string reportHtml_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                // Control bytes other than tab, newline and carriage return are replaced by the
                // three bytes written here; bytes from 0x20 up, UTF-8 included, pass through
                // unchanged.
                if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r')
                    out += "\xEF\xBF\xBD";
                else
                    out += ch;
        }
    }
    return out;
}

std::string reportHtml_format(const REPORT_HTML& page) {
    // A page with no outcome uses an empty one, so it still renders, with every figure zero and
    // every section empty.
    static const REPORT_OUTCOME none;
    const REPORT_OUTCOME& o = page.outcome ? *page.outcome : none;
    long checkedFiles = 0, passed = 0, failed = 0, notChecked = 0, damaged = 0, elements = 0, errors = 0;
    for (const REPORT_OUTCOME_ROW& r : o.rows) {
        // Rows not checked are counted apart and take no part in the element, error and verdict
        // totals.
        if (r.verdict == REPORT_OUTCOME_NOT_CHECKED) {
            ++notChecked;
            continue;
        }
        ++checkedFiles;
        elements += r.checked;
        errors += r.errors;
        if (r.verdict == REPORT_OUTCOME_PASS) ++passed;
        if (r.verdict == REPORT_OUTCOME_FAIL) ++failed;
        if (r.verdict == REPORT_OUTCOME_DAMAGED) ++damaged;
    }
    std::string h = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
                    esc(page.title) + "</title><style>" + kStyle + "</style></head><body>\n";
    h += "<h1>" + esc(page.title) + "</h1>\n<section id=\"run\"><h2>The run</h2><dl class=\"run\">";
    for (const auto& [label, value] : page.run) h += "<dt>" + esc(label) + "</dt><dd>" + esc(value) + "</dd>";
    h += "</dl></section>\n<section id=\"summary\"><h2>Summary</h2><div class=\"figures\">";
    h += figure("files", "files and models checked", num(checkedFiles));
    h += figure("passed", "passed", num(passed));
    h += figure("failed", "failed", num(failed));
    h += figure("damaged", "damaged", num(damaged));
    h += figure("not-checked", "not checked", num(notChecked));
    h += figure("elements", "elements checked", num(elements));
    h += figure("errors", "errors", num(errors));
    // The page-wide conformance comes from the summed elements and errors, not from an average of
    // each file's percentage.
    h += figure("conformance", "conformance", num(reportOutcome_conformance(elements, errors)) + "%");
    h += "</div></section>\n";

    h += "<section id=\"files-section\"><h2>Files</h2>" + filter("files") +
         "<table id=\"files\" class=\"sortable\"><thead><tr><th>File</th><th>Model</th><th>Reference</th>"
         "<th>Result</th><th>Elements</th><th>Errors</th><th>Conformance</th><th>Details</th></tr></thead><tbody>";
    for (const REPORT_OUTCOME_ROW& r : o.rows) {
        bool checked = r.verdict != REPORT_OUTCOME_NOT_CHECKED;
        int conformance = reportOutcome_conformance(r.checked, r.errors);
        h += "<tr><td>" + esc(r.path) + "</td><td>" + esc(r.model) + "</td><td>" + esc(r.reference) +
             "</td><td class=\"" + verdictClass(r.verdict) + "\">" + esc(r.verdict) + "</td>";
        // data-v always carries the raw count for sorting, even when the shown cell is empty
        // because the row was not checked.
        h += "<td class=\"n\" data-v=\"" + num(r.checked) + "\">" + (checked ? num(r.checked) : "") + "</td>";
        h += "<td class=\"n\" data-v=\"" + num(r.errors) + "\">" + (checked ? num(r.errors) : "") + "</td>";
        // Unchecked rows sort with -1, so an ascending sort puts them below checked files of 0 %.
        h += "<td class=\"n\" data-v=\"" + num(checked ? conformance : -1) + "\">" +
             (checked ? num(conformance) + "%" : "") + "</td><td>";
        if (!r.reason.empty()) h += esc(r.reason);
        if (!r.firstErrors.empty()) {
            h += "<details><summary>" + num(r.errors) + (r.errors == 1 ? " error" : " errors") + "</summary><ul>";
            for (const REPORT_OUTCOME_ERROR& e : r.firstErrors) {
                h += "<li>" + num(e.filePos) + ": " + esc(e.elementType) + " on " + esc(e.level) + " &#8212; ";
                h += e.nearest.empty() ? esc(e.description)
                                       : "nearest " + esc(e.nearest) + ": " + esc(e.description);
                h += "</li>";
            }
            // Only firstErrors is listed. For example, 12 errors with 5 listed adds "and 7 more".
            if (r.errors > static_cast<long>(r.firstErrors.size()))
                h += "<li>and " + num(r.errors - static_cast<long>(r.firstErrors.size())) +
                     " more (in the report's error tables)</li>";
            h += "</ul></details>";
        }
        h += "</td></tr>";
    }
    h += "</tbody></table></section>\n";

    h += "<section id=\"charts\"><h2>Errors</h2><div class=\"charts\">";
    // Fault kinds keep the fixed order from reportOutcome_faultKinds(); features and levels are
    // sorted and capped in barChart.
    h += barChart("by-fault", "By kind of fault", o.byFault, &reportOutcome_faultKinds());
    h += barChart("by-feature", "By nearest feature", o.byFeature);
    h += barChart("by-level", "By level", o.byLevel);
    h += histogram(o);
    h += "</div></section>\n";

    h += "<section id=\"not-checked\"><h2>Not checked</h2>";
    if (o.skipped.empty()) {
        h += "<p class=\"none\">Everything the run was given was checked.</p>";
    } else {
        h += filter("skipped") +
             "<table id=\"skipped\" class=\"sortable\"><thead><tr><th>What</th><th>Why</th></tr></thead><tbody>";
        for (const REPORT_OUTCOME_SKIP& s : o.skipped) h += "<tr><td>" + esc(s.what) + "</td><td>" + esc(s.why) + "</td></tr>";
        h += "</tbody></table>";
    }
    // The script is placed after every table, so its queries find the tables and filters already
    // in the page when it runs.
    h += "</section>\n<script>" + std::string(kScript) + "</script>\n</body></html>\n";
    return h;
}

int reportHtml_write(const std::string& path, const REPORT_HTML& page, std::string* error) {
    std::string why;
    // The page is built in full before hostFile_replace writes it. error is written without a null
    // check, so callers must pass one.
    if (hostFile_replace(path, reportHtml_format(page), &why) != HOST_SUCCESS) {
        *error = "ERROR: Couldn't write the HTML report '" + path + "': " + why;
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}
