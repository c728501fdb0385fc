// What a check found, as its readers get it: the kind of fault of each difference (the more
// particular kind winning), the exit status a scheduler reads, and the two files for readers
// holding any name a drawing may carry (markup, quotes, control characters) safely.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/report/reportHtml.h"
#include "app/report/reportJunit.h"
#include "app/report/reportOutcome.h"
#include "host/hostXml.h"

namespace {

// Each case gives the differences, whether a nearest feature was found, and the fault kinds
// expected in order of first appearance; several differences of one kind, such as cell name and
// both scales, give that kind once.
TEST(ReportOutcome, EachDifferenceHasItsKindOfFault) {
    struct Case {
        std::vector<std::string> differences;
        bool nearest;
        std::vector<std::string> kinds;
    } cases[] = {
        {{"level (DRAINAGE)"}, true, {"level"}},
        {{"colour (ByLevel)"}, true, {"colour"}},
        {{"level (ROAD-EDGE)", "weight (ByLevel)"}, true, {"level", "weight"}},
        {{"style (HIDDEN-PIPE)"}, true, {"style"}},
        {{"cell name (MANHOLE)", "X scale (1.00)", "Y scale (1.00)"}, true, {"cell"}},
        {{"font (Drafting)", "text height (3.500)"}, true, {"text"}},
        {{"dimension style (ROAD-WIDTH)"}, true, {"dimension"}},
        {{"required tag missing (ASSET.ID)", "cell name (MANHOLE)"}, true, {"tag", "cell"}},
        // The more particular kind wins over the words inside it.
        {{"style override (height)"}, true, {"text"}},
        {{"override colour (3)"}, true, {"text"}},
        {{"terminator colour (2)"}, true, {"dimension"}},
        {{"Cell levels are not correct"}, true, {"cell"}},
        // Nothing near, or nothing that says what differs.
        {{}, false, {"unmatched"}},
        {{"Gfx Group (3)"}, true, {"other"}},
        {{}, true, {"other"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportOutcome_faultKindsOf(c.differences, c.nearest), c.kinds)
            << (c.differences.empty() ? "(none)" : c.differences.front());
}

// Errors change the exit status only when the third argument is true; a failure outranks
// everything else.
TEST(ReportOutcome, ExitStatusesAndVerdicts) {
    EXPECT_EQ(reportOutcome_exitStatus(false, 0, false), REPORT_EXIT_OK);
    EXPECT_EQ(reportOutcome_exitStatus(false, 0, true), REPORT_EXIT_OK);
    EXPECT_EQ(reportOutcome_exitStatus(false, 7, false), REPORT_EXIT_OK);
    EXPECT_EQ(reportOutcome_exitStatus(false, 7, true), REPORT_EXIT_ERRORS_FOUND);
    EXPECT_EQ(reportOutcome_exitStatus(true, 7, true), REPORT_EXIT_FAILED);  // a failure outranks errors
    // Damage alone settles to DAMAGED; once errors are also present, the verdict becomes FAIL.
    REPORT_OUTCOME_ROW row;
    row.damaged = 1;
    reportOutcome_settle(&row);
    EXPECT_EQ(row.verdict, REPORT_OUTCOME_DAMAGED);
    row.errors = 1;
    reportOutcome_settle(&row);
    EXPECT_EQ(row.verdict, REPORT_OUTCOME_FAIL);
    // Nothing checked counts as 100; with 8 and 7 the 12.5 percent comes out as 12.
    EXPECT_EQ(reportOutcome_conformance(0, 0), 100);
    EXPECT_EQ(reportOutcome_conformance(8, 7), 12);
}

// Names from drawings: markup, quotes and control characters.
TEST(ReportOutcome, ReaderFilesHoldAnyNameSafely) {
    EXPECT_EQ(reportHtml_escape("<script>a&b \"c\" 'd'</script>"),
              "&lt;script&gt;a&amp;b &quot;c&quot; &#39;d&#39;&lt;/script&gt;");
    // The bell control character becomes U+FFFD, while the tab and the UTF-8 "ß" are kept.
    EXPECT_EQ(reportHtml_escape(std::string("bell\x07|tab\t|Straße")), "bell\xEF\xBF\xBD|tab\t|Straße");

    REPORT_OUTCOME o;
    REPORT_OUTCOME_ROW row;
    row.path = "/d/a<b>&\"c\".kdgn";
    row.model = std::string("Plan\x01") + "<x>";
    REPORT_OUTCOME_ERROR e;
    e.level = "</script><script>";
    e.nearest = "Kerbs.Kerb Line";
    e.description = "colour (ByLevel)";
    reportOutcome_addError(&o, &row, e, {"colour (ByLevel)"});
    reportOutcome_settle(&row);
    o.rows.push_back(row);
    o.skipped.push_back({"/d/<gone>.kdgn", "not found"});

    std::string why;
    // Loading the JUnit text with the XML reader shows that the escaped names still give
    // well-formed XML.
    HostXmlDocumentPtr junit = hostXml_loadString(reportJunit_format("suite <1>", o, 1.5, "2026-01-02T03:04:05"), &why);
    ASSERT_TRUE(junit) << why;
    HostXmlElement tc = hostXml_selectSingle(*junit, "/testsuites/testsuite/testcase");
    std::string name, classname;
    hostXmlElement_getAttribute(tc, "name", &name);
    hostXmlElement_getAttribute(tc, "classname", &classname);
    // The attribute gives back the model's markup as it was, with the control character shown as
    // '?'.
    EXPECT_EQ(name, "Plan?<x>");
    EXPECT_EQ(classname, "/d/a<b>&\"c\".kdgn");
    // The failure text has the form "pos N  on level L: nearest 'F': description", with the level
    // kept as its raw text.
    EXPECT_EQ(hostXmlElement_text(hostXmlElement_child(tc, "failure")),
              "pos 0  on level </script><script>: nearest 'Kerbs.Kerb Line': colour (ByLevel)\n");

    REPORT_HTML page;
    page.title = "Check <1>";
    page.outcome = &o;
    std::string html = reportHtml_format(page);
    EXPECT_EQ(html.find("<x>"), std::string::npos);
    EXPECT_EQ(html.find("</script><script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;/script&gt;&lt;script&gt;"), std::string::npos);
    EXPECT_NE(html.find("/d/&lt;gone&gt;.kdgn"), std::string::npos);
    EXPECT_NE(html.find("<title>Check &lt;1&gt;</title>"), std::string::npos);
    // One script: the page's own.
    size_t scripts = 0;
    // Counts each "<script" in the page; the level's markup must not add a second one.
    for (size_t at = 0; (at = html.find("<script", at)) != std::string::npos; ++at) ++scripts;
    EXPECT_EQ(scripts, 1u);
}

}  // namespace
