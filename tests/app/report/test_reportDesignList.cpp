// The design list and the small formats around a run: reference lines before any design line,
// files named alone that cannot be had, folders and wildcards, the batch output text file, and
// the max-loggable question that a set switch never asks.
#include <gtest/gtest.h>

#include "app/ground/mainSettings.h"
#include "app/log/mainMode.h"
#include "app/report/batchOutput.h"
#include "app/report/batchReport.h"
#include "app/report/report.h"
#include "app/report/reportDesignList.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testSupport.h"

// The first job line is a reference line that comes before any design line, so it gives no row;
// the missing file, the folder and the wildcard each still give one.
TEST(ReportDesignList, ReferenceBeforeAnyDesignIsDroppedAndMissingFilesStay) {
    kltest::TempDir dir;
    // The imported design is the one real file that the folder line and the wildcard line both
    // find, so the import must succeed before the list is built.
    kltest::RunResult r = kltest::runKestraline(
        {"dgn", "import", std::string(KL_SOURCE_DIR) + "/examples/designs/border-a1.json", dir.file("a.kdgn")});
    ASSERT_EQ(r.status, 0) << r.err;
    // This file sits in the same folder, so the folder line picks it up and it must come back as
    // an unknown-format warning instead of a row.
    kltest::writeFile(dir.file("b.txt"), "not a design");
    // Each job line holds its line number, whether it is a reference line, and its text; the text
    // after " ? " on the wildcard line ends up as that row's levels.
    std::vector<REPORT_JOB_LINE> lines = {{1, true, "1, Border ? <ALL>"},
                                          {2, false, dir.file("missing.kdgn")},
                                          {3, false, dir.path.string() + "/"},
                                          {4, false, dir.file("*.kdgn") + " ? ROAD-CL"}};
    std::vector<REPORT_DESIGN_ROW> rows;
    REPORT_LIST_OPTIONS o;
    REPORT_LIST_RESULT result;
    reportDesignList_build(&rows, lines, o, &result);
    // The three rows are the missing file, a.kdgn found through the folder, and a.kdgn again
    // through the wildcard; the reference line and b.txt add none.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].reference);
    EXPECT_EQ(rows[0].path, dir.file("missing.kdgn"));  // reported in its row when the job runs
    EXPECT_EQ(rows[1].path, dir.file("a.kdgn"));        // from the folder
    EXPECT_EQ(rows[1].model, "A1 Border");
    EXPECT_EQ(rows[2].levels, "ROAD-CL");               // from the wildcard
    // The warnings come in the order of the job lines: the missing file from the second line, then
    // b.txt found through the folder on the third.
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{reportDesignList_missingMessage(dir.file("missing.kdgn")),
                                        reportDesignList_unknownFormatMessage(dir.file("b.txt"))}));
    EXPECT_EQ(reportDesignList_unknownFormatMessage("x"), "WARNING: Unknown file format. This file will be skipped:\n\n 'x'");
    // A reference the design file does not attach is listed as missing, not added.
    REPORT_LIST_RESULT refs;
    // The call still returns true, and the row count stays at three.
    EXPECT_TRUE(reportDesignList_addReference(&rows, 1, "Border", "<ALL>", &refs));
    EXPECT_EQ(rows.size(), 3u);
    ASSERT_EQ(refs.missingRefs.size(), 1u);
}

TEST(BatchOutputFile, HeaderAndLinesWithLineBreaksAsBackslashN) {
    EXPECT_EQ(batchOutput_header("Kestraline", "13 Dec 2026", "Text", "Node"),
              "#\r\n# Batch Output file exported from Kestraline on 13 Dec 2026\r\n#\r\n# NOTE: New-line characters for "
              "text nodes will be replaced with the two characters '\\n'\r\n#\r\n# Kestraline : Version 8.01.76 "
              "MicroStation   (English)\r\n# Columns:\r\n# Design File, Text, Node, Feature, Symbology, Graphic Group, "
              "X, Y, Z\r\n");
    // Both the bare line feed and the CR LF pair in the text must become the two characters
    // backslash and n; the coordinates come out with five decimals and the graphic group as a
    // plain integer.
    BATCH_OUTPUT_ROW row{"/p/a.kdgn", "MILL\nLANE\r\nEAST", "7", "Text.Road Name", "ROAD-TEXT x 0 x 0 x 0", 3, 1.5, -2, 0};
    EXPECT_EQ(batchOutput_line(row),
              "\"/p/a.kdgn\",\"MILL\\nLANE\\nEAST\",\"7\",\"Text.Road Name\",\"ROAD-TEXT x 0 x 0 x 0\",3, 1.50000, "
              "-2.00000, 0.00000");
    std::string error;
    // An empty output name fails with a nonzero status; comparing rfind at position 0 to 0 checks
    // that the error starts with the message.
    EXPECT_NE(batchOutput_write("", "Text", "Node", {row}, &error), 0);
    EXPECT_EQ(error.rfind("ERROR: No output file name has been defined.", 0), 0u);
    kltest::TempDir dir;
    ASSERT_EQ(batchOutput_write(dir.file("out.txt"), "Text", "Node", {row}, &error), 0);
    std::string text = kltest::readFile(dir.file("out.txt"));
    // Every line of the file ends in CR LF, the last one included.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Nine line feeds are the eight header lines plus the single row, whose own line breaks were
    // written as backslash n.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
}

TEST(ReportMaxLoggable, AskedOnlyWhenInteractiveSwitchedOnAndReached) {
    // Defaults come first, then the prompt switched on, a limit of 10 and the "don't ask again"
    // switch off, so only the count and the interactive flag decide.
    mainSettings_applyDefaults(&gSettings, "");
    mainMode_setGraphics(true);
    hostUi_setResponder(HostUiResponder::Scripted);
    gSettings.cfg.bReportPromptMaxLog = 1;
    gSettings.cfg.iReportMaxLoggable = 10;
    gSettings.prompts.disabled.iMaxLoggableErrors = 0;
    size_t before = hostUi_history().size();
    // Nine is below the limit, and ten without the interactive flag is not asked either, so
    // nothing is shown in both calls.
    EXPECT_EQ(report_checkMaxLoggable(9, "R", true), REPORT_MAXLOG_CONTINUE);
    EXPECT_EQ(report_checkMaxLoggable(10, "R", false), REPORT_MAXLOG_CONTINUE);
    EXPECT_EQ(hostUi_history().size(), before);
    // The scripted responder holds no answer for this question, so the default OK is taken and the
    // run continues after one message.
    EXPECT_EQ(report_checkMaxLoggable(10, "R", true), REPORT_MAXLOG_CONTINUE);  // asked; OK is the default
    ASSERT_EQ(hostUi_history().size(), before + 1);
    EXPECT_NE(hostUi_history().back().text.find("WARNING: There are 10 entries to write to the report: 'R'\nDo you "
                                                "wish to continue?"),
              std::string::npos);
    // With the switch set it never asks, whatever the count.
    gSettings.prompts.disabled.iMaxLoggableErrors = 1;
    for (long n : {10L, 1000L, 1000000L}) EXPECT_EQ(report_checkMaxLoggable(n, "R", true), REPORT_MAXLOG_CONTINUE);
    EXPECT_EQ(hostUi_history().size(), before + 1);
}

// AddAllModels = 2 in a session: the user names the models (unknown names are left out with a
// warning), cancelling takes none of the file, and nobody answering takes them all.
TEST(ReportDesignList, ModelsChosenByTheUser) {
    // The imported design holds the four models WMARK, MARK, SIG and SIGM, which is what the last
    // two cases expect.
    kltest::TempDir dir;
    ASSERT_EQ(kltest::runKestraline({"dgn", "import", std::string(KL_SOURCE_DIR) + "/examples/designs/stamps.json",
                                     dir.file("plans.kdgn")})
                  .status,
              0);
    REPORT_LIST_OPTIONS o;
    // Choosing mode outside batch makes the list call chooseModels, and the lambda collects the
    // chooser's warnings for each case to count.
    o.addAllModels = REPORT_MODELS_CHOOSE;
    o.batch = false;
    std::vector<std::string> warnings;
    o.chooseModels = [&](const std::string& file, const std::vector<std::string>& models) {
        return reportDesignList_askModels(file, models, &warnings);
    };
    // In the first answer the names are matched regardless of case and spaces, the repeated MARK
    // is taken once, and only Nowhere gives a warning; an empty quoted answer takes every model,
    // like no answer at all.
    struct Case {
        const char* answer;  // "" : nobody answers
        std::vector<std::string> models;
        size_t warnings;
    } cases[] = {
        {"mark, SIG , Nowhere, MARK", {"MARK", "SIG"}, 1},
        {"[Cancel]", {}, 0},
        {"\"\"", {"WMARK", "MARK", "SIG", "SIGM"}, 0},
        {"", {"WMARK", "MARK", "SIG", "SIGM"}, 0},
    };
    for (const Case& c : cases) {
        hostUi_reset();
        // A nonempty answer is written to a file under the report.chooseModels key and loaded;
        // with no answer the responder is set to None, so nobody replies.
        if (*c.answer) {
            kltest::writeFile(dir.file("answers.txt"), std::string("report.chooseModels => ") + c.answer + "\n");
            std::string error;
            ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &error), HOST_SUCCESS) << error;
            hostUi_setResponder(HostUiResponder::Scripted);
        } else {
            hostUi_setResponder(HostUiResponder::None);
        }
        warnings.clear();
        std::vector<REPORT_DESIGN_ROW> rows;
        REPORT_LIST_RESULT result;
        // Each case starts from an empty row list, so the models seen come from this answer alone.
        reportDesignList_addDesign(&rows, dir.file("plans.kdgn"), o, &result);
        std::vector<std::string> models;
        for (const REPORT_DESIGN_ROW& r : rows) models.push_back(r.model);
        EXPECT_EQ(models, c.models) << c.answer;
        EXPECT_EQ(warnings.size(), c.warnings) << c.answer;
    }
    hostUi_reset();
}
