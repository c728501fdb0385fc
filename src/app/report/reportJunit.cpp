/*
 * Builds the JUnit XML text of a check's outcome and writes it to a file. reportJunit_format first
 * counts the rows by verdict. It then fills one document: a testsuites root and a single testsuite
 * child carry the same name, counts and time, and each outcome row becomes a testcase whose
 * skipped, error or failure child is chosen by the row's verdict. Names, reasons and error lists
 * pass through xmlText before they go in. reportJunit_write only formats and hands the whole text
 * to hostFile_replace.
 */
#include "app/report/reportJunit.h"

#include "host/hostFile.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostXml.h"
#include "pqlib/pqStatus.h"

namespace {

// XML 1.0 cannot hold control characters other than tab and line ends: a name or text from a
// drawing that has one gets '?' in its place, so the file always parses.
std::string xmlText(const std::string& s) {
    // Only bytes below 0x20 change; every byte of a UTF-8 multibyte sequence is 0x80 or above, so
    // such characters pass unchanged.
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';
    return out;
}

// A negative time is clamped to 0 before it is formatted, so no case or suite ever gets a negative
// time attribute.
std::string seconds3(double s) { return hostNumber_fixed(s < 0 ? 0 : s, 3); }

// For example, filePos 120, element type Line, level Walls and nearest Door give "pos 120 Line on
// level Walls: nearest 'Door': " and then the description; without a nearest, the description
// follows the colon directly.
std::string errorLine(const REPORT_OUTCOME_ERROR& e) {
    std::string line = "pos " + std::to_string(e.filePos) + " " + e.elementType + " on level " + e.level + ": ";
    line += e.nearest.empty() ? e.description : "nearest '" + e.nearest + "': " + e.description;
    return line;
}

}  // namespace

std::string reportJunit_format(const std::string& suite, const REPORT_OUTCOME& outcome, double seconds,
                               const std::string& timestamp) {
    // Each row adds to at most one count, and a passing row to none. So tests is the row count,
    // while failures, errors and skipped count only their verdicts.
    long failures = 0, errors = 0, skipped = 0;
    for (const REPORT_OUTCOME_ROW& r : outcome.rows) {
        if (r.verdict == REPORT_OUTCOME_FAIL) ++failures;
        if (r.verdict == REPORT_OUTCOME_DAMAGED) ++errors;
        if (r.verdict == REPORT_OUTCOME_NOT_CHECKED) ++skipped;
    }
    HostXmlDocumentPtr doc = hostXml_createDocument("testsuites");
    HostXmlElement root = hostXml_root(*doc);
    // The root and the suite get the same attributes, so a reader that sums either level sees the
    // same totals.
    auto counts = [&](HostXmlElement el) {
        hostXmlElement_addAttribute(el, "name", xmlText(suite));
        hostXmlElement_addAttribute(el, "tests", std::to_string(outcome.rows.size()));
        hostXmlElement_addAttribute(el, "failures", std::to_string(failures));
        hostXmlElement_addAttribute(el, "errors", std::to_string(errors));
        hostXmlElement_addAttribute(el, "skipped", std::to_string(skipped));
        hostXmlElement_addAttribute(el, "time", seconds3(seconds));
    };
    counts(root);
    HostXmlElement ts = hostXmlElement_addChild(root, "testsuite");
    counts(ts);
    hostXmlElement_addAttribute(ts, "timestamp", timestamp);
    for (const REPORT_OUTCOME_ROW& r : outcome.rows) {
        HostXmlElement tc = hostXmlElement_addChild(ts, "testcase");
        hostXmlElement_addAttribute(tc, "classname", xmlText(r.path));
        // The case name is the model, or "(default model)" when the row has none, then " >
        // reference" for a reference row. The classname is the design file's path, so cases group
        // by file.
        std::string name = r.model.empty() ? "(default model)" : r.model;
        if (!r.reference.empty()) name += " > " + r.reference;
        hostXmlElement_addAttribute(tc, "name", xmlText(name));
        hostXmlElement_addAttribute(tc, "time", seconds3(r.seconds));
        // At most one child per case decides how it is shown; a passing row gets no child.
        if (r.verdict == REPORT_OUTCOME_NOT_CHECKED) {
            hostXmlElement_addAttribute(hostXmlElement_addChild(tc, "skipped"), "message", xmlText(r.reason));
        } else if (r.verdict == REPORT_OUTCOME_DAMAGED) {
            HostXmlElement e = hostXmlElement_addChild(tc, "error");
            // An empty reason would give an empty message, so "damaged" is written instead.
            hostXmlElement_addAttribute(e, "message", xmlText(r.reason.empty() ? "damaged" : r.reason));
            hostXmlElement_addAttribute(e, "type", "damaged");
        } else if (r.verdict == REPORT_OUTCOME_FAIL) {
            HostXmlElement f = hostXmlElement_addChild(tc, "failure");
            // For example, errors 1 and checked 40 give "1 error in 40 elements", and errors 3
            // gives "3 errors in 40 elements".
            std::string message = std::to_string(r.errors) + (r.errors == 1 ? " error" : " errors") + " in " +
                                  std::to_string(r.checked) + " elements";
            // This message is built only from numbers and fixed words, so unlike the other texts
            // it is not passed through xmlText.
            hostXmlElement_addAttribute(f, "message", message);
            hostXmlElement_addAttribute(f, "type", "standards");
            std::string text;
            for (const REPORT_OUTCOME_ERROR& e : r.firstErrors) text += errorLine(e) + "\n";
            // firstErrors holds only the first errors, so the rest are summed up: 12 errors with 5
            // kept give five lines and "... and 7 more".
            if (r.errors > static_cast<long>(r.firstErrors.size()))
                text += "... and " + std::to_string(r.errors - static_cast<long>(r.firstErrors.size())) + " more\n";
            hostXmlElement_setText(f, xmlText(text));
        }
    }
    return hostXml_toString(*doc);
}

int reportJunit_write(const std::string& path, const std::string& suite, const REPORT_OUTCOME& outcome,
                      double seconds, const std::string& timestamp, std::string* error) {
    std::string why;
    // The document is built in full before hostFile_replace is called; why carries the host's
    // reason into *error.
    if (hostFile_replace(path, reportJunit_format(suite, outcome, seconds, timestamp), &why) != HOST_SUCCESS) {
        *error = "ERROR: Couldn't write the JUnit file '" + path + "': " + why;
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}
