// The report job file: its exact layout and key order when written, and the reading rules
// (case-blind keys, trimmed values, comments and empty values skipped, built-in user names,
// custom commands and their errors); what is written reads back equal.
#include <gtest/gtest.h>

#include <string>

#include "app/report/reportJob.h"
#include "app/users/usersFile.h"
#include "support/testSupport.h"

namespace {

// A user-name check that accepts no name, so a UserName line is accepted here only if it is one of
// the built-in names.
bool noUsers(const std::string&) { return false; }
// Accepts "zane" and nothing else, so the user-name cases can show a name passing through the
// check rather than as a built-in name.
bool zaneOnly(const std::string& n) { return n == "zane"; }

// Returns the whole line that starts with key followed by a blank, without its newline, or "" when
// no such line exists; a key on the very first line of the text is never found.
std::string lineOf(const std::string& text, const std::string& key) {
    // The newline before the key and the blank after it stop a longer key such as "ReportNameX"
    // from matching "ReportName".
    size_t at = text.find("\n" + key + " ");
    if (at == std::string::npos) return "";
    size_t end = text.find('\n', at + 1);
    // at + 1 skips the leading newline; when the line is the last one and has no newline, end is
    // npos and substr takes the rest of the text.
    return text.substr(at + 1, end - at - 1);
}

}  // namespace

TEST(ReportJobFile, BannerSettingsAndDesignLinesInTheirLayout) {
    REPORT_JOB job = reportJob_defaults();
    job.texts["ReportName"] = "Roads_Weekly";
    job.reals["Output_Summary_Error_GroupBy_ErrorPerc"] = 12.5;
    // A PASSFAIL command is written with type 0, the blank middle field stays empty between
    // commas, and its key takes 27 blanks before it, since 27 plus the 25 characters of
    // Output_Design_CustomCmdsA make 52.
    job.customCommands.push_back({1, "Has Border (A1)", "check border", REPORT_CUSTOM_PASSFAIL, "a", "", "c"});
    REPORT_DESIGN_ROW d;
    d.path = "/srv/plans/road.kdgn";
    d.model = "Default";
    // A reference row is written on its own line, starting with a blank, with its nest level
    // before its display name.
    REPORT_DESIGN_ROW r;
    r.reference = true;
    r.nestLevel = 1;
    r.displayName = "Border";
    job.rows = {d, r};
    // The rights are 0, and the date string is copied as it stands into the banner's "# on" line.
    std::string text = reportJob_format(job, 0, "Sun Dec 13 09:00:00 2026");
    // A rule of 79 '#' characters opens and closes the banner.
    std::string hashes(79, '#');
    // rfind with position 0 succeeds only when the text starts with the banner.
    EXPECT_EQ(text.rfind(hashes + "\n# Report Job File\n# Kestraline : Version", 0), 0u) << text;
    EXPECT_NE(text.find("\n# on Sun Dec 13 09:00:00 2026\n# Design files can be specified by manually editing this "
                        "file in the format:\n#\tDGN = FILEPATH[,MODELNAME] [? LEVELS]\n# For example:\n"
                        "#\tDGN = C:\\test\\myfile.dgn, Default ? <ALL>\n# Note that the model name and levels are "
                        "optional.\n# Wildcards '?' and '*' are supported in file names, as are directory names, "
                        "e.g.:\n#\tDGN = C:\\test\\\n#\tDGN = C:\\test\\*.dgn ? <ALL>\n" + hashes +
                        "\n\n#\n# Settings for this Report:\n#\nJobName "),
              std::string::npos)
        << text;
    // Texts, numbers and percentages, each key left-aligned in 52 columns.
    EXPECT_EQ(lineOf(text, "ReportName"), std::string("ReportName") + std::string(42, ' ') + " = Roads_Weekly");
    // ReportAllErrors was not set above, so its "1" comes from reportJob_defaults; 15 characters
    // plus 37 blanks again reach 52.
    EXPECT_EQ(lineOf(text, "ReportAllErrors"), std::string("ReportAllErrors") + std::string(37, ' ') + " = 1");
    // Real values are written with five decimals, so 12.5 becomes "12.50000"; the 38-character key
    // needs 14 blanks.
    EXPECT_EQ(lineOf(text, "Output_Summary_Error_GroupBy_ErrorPerc"),
              std::string("Output_Summary_Error_GroupBy_ErrorPerc") + std::string(14, ' ') + " = 12.50000");
    // The custom command key is right-aligned.
    EXPECT_NE(text.find("\n" + std::string(27, ' ') + "Output_Design_CustomCmdsA = 1,Has Border (A1),check border,0,a,,c\n"),
              std::string::npos)
        << text;
    // Neither row sets levels, so both are written with "? <ALL>".
    EXPECT_NE(text.find("\n# Design files to report on:\n#\nDGN = /srv/plans/road.kdgn, Default ? <ALL>\n REF = 1, "
                        "Border ? <ALL>\n"),
              std::string::npos)
        << text;
    // Keys in the order written; the libraries only for the rights that use them.
    EXPECT_LT(text.find("\nJobName"), text.find("\nReportName"));
    EXPECT_LT(text.find("\nAddUndisplayedRefs"), text.find("\nOutput_Design_MSLevel"));
    EXPECT_LT(text.find("\nOutput_Summary_Feature_GroupBy_ErrorPerc"), text.find("\nOutput_Detail_Error_FeatureType"));
    // With rights 0, neither cell library key is written.
    EXPECT_EQ(text.find("WaterMarkCellLibrary"), std::string::npos);
    EXPECT_EQ(text.find("SignatureCellLibrary"), std::string::npos);
    // With certify and sign rights, each cell key comes before its library key; the blank after
    // WaterMarkCell and SignatureCell keeps the search from matching the library keys.
    std::string certifier = reportJob_format(job, USERS_RIGHT_CERTIFY | USERS_RIGHT_SIGN, "x");
    EXPECT_LT(certifier.find("\nWaterMarkCell "), certifier.find("\nWaterMarkCellLibrary"));
    EXPECT_LT(certifier.find("\nSignatureCell "), certifier.find("\nSignatureCellLibrary"));
}

TEST(ReportJobFile, WrittenSettingsReadBackEqual) {
    REPORT_JOB job = reportJob_defaults();
    // A non-ASCII name must come back byte for byte.
    job.texts["ReportName"] = "Zürich_Roads";
    // This value holds '=', quotes and ';', all of which must survive being written and read.
    job.texts["SQLAllErrors"] = "SELECT * FROM <TABLE> WHERE Line_Colour = '4';";
    job.numbers["Output_Design_MSLevel"] = 1;
    job.numbers["ReportFeatureSummary"] = 0;
    job.reals["DefaultGlobalScale"] = 2.5;
    job.customCommands.push_back({0, "Sheets", "count sheets", REPORT_CUSTOM_INTEGER, "", "", ""});
    std::string text = reportJob_format(job, 0, "today");
    // The file is read over fresh defaults, so any key the file fails to set keeps its default
    // value instead of its written value.
    REPORT_JOB back = reportJob_defaults();
    REPORT_JOB_READ read;
    reportJob_parse(text, &back, &read, noUsers);
    EXPECT_TRUE(read.errors.empty());
    EXPECT_EQ(back.texts, job.texts);
    EXPECT_EQ(back.numbers, job.numbers);
    EXPECT_EQ(back.reals, job.reals);
    // Only the name, command and type of the command are compared.
    ASSERT_EQ(back.customCommands.size(), 1u);
    EXPECT_EQ(back.customCommands[0].name, "Sheets");
    EXPECT_EQ(back.customCommands[0].command, "count sheets");
    EXPECT_EQ(back.customCommands[0].type, REPORT_CUSTOM_INTEGER);
}

// A job saved and opened again under a comma-decimal locale (the load sets the user's locale):
// the file writes '.', as every installation reads it, and reads its own numbers back.
TEST(ReportJobFile, NumbersAreLocaleFree) {
    const kltest::CommaLocale comma;
    // An empty name means no comma-decimal locale could be set, so there is nothing to test.
    if (comma.name.empty()) GTEST_SKIP() << "no comma-decimal locale on this machine";
    REPORT_JOB job = reportJob_defaults();
    job.reals["DefaultGlobalScale"] = 2.5;
    job.reals["Output_Summary_Error_GroupBy_ErrorPerc"] = 0.125;
    std::string text = reportJob_format(job, 0, "today");
    // The decimal point stays '.' under the comma locale: 2.5 becomes "2.50000", not "2,50000".
    EXPECT_EQ(lineOf(text, "DefaultGlobalScale"),
              std::string("DefaultGlobalScale") + std::string(34, ' ') + " = 2.50000");
    EXPECT_EQ(lineOf(text, "Output_Summary_Error_GroupBy_ErrorPerc"),
              std::string("Output_Summary_Error_GroupBy_ErrorPerc") + std::string(14, ' ') + " = 0.12500");
    REPORT_JOB back = reportJob_defaults();
    REPORT_JOB_READ read;
    reportJob_parse(text, &back, &read, noUsers);
    EXPECT_TRUE(read.errors.empty());
    // The locale's name is printed on failure.
    EXPECT_EQ(back.reals, job.reals) << comma.name;
}

// Each case starts with ReportName set to "Kept", so "Kept" afterwards means the line changed
// nothing.
TEST(ReportJobFile, ReadingRules) {
    struct Case {
        const char* what;
        const char* text;
        const char* key;
        const char* expected;  // the ReportName (or other text key) afterwards
    } cases[] = {
        {"lower-case key, blanks around the value", "reportname   =    Roads Weekly   \n", "ReportName", "Roads Weekly"},
        {"tabs around key and value", "\tReportName\t=\tTabbed\t\n", "ReportName", "Tabbed"},
        {"a comment line is skipped", "# ReportName = Commented\n", "ReportName", "Kept"},
        {"an empty value is skipped", "ReportName =    \n", "ReportName", "Kept"},
        {"an empty key is skipped", " = Nothing\n", "ReportName", "Kept"},
        {"an unknown key is ignored", "ReportNameX = Other\n", "ReportName", "Kept"},
        {"the value keeps later equals signs", "SQLInfoTable = SELECT a = b FROM <TABLE>\n", "SQLInfoTable",
         "SELECT a = b FROM <TABLE>"},
        {"CR LF line ends", "ReportName = Windows\r\n", "ReportName", "Windows"},
        {"a byte-order mark before the first key", "\xEF\xBB\xBFReportName = Bom\n", "ReportName", "Bom"},
    };
    for (const Case& c : cases) {
        REPORT_JOB job = reportJob_defaults();
        job.texts["ReportName"] = "Kept";
        REPORT_JOB_READ read;
        reportJob_parse(c.text, &job, &read, noUsers);
        EXPECT_EQ(reportJob_text(job, c.key), c.expected) << c.what;
        // Skipped and unknown lines are dropped without any error.
        EXPECT_TRUE(read.errors.empty()) << c.what;
    }
}

TEST(ReportJobFile, UserNamesAndCustomCommandErrors) {
    struct Case {
        const char* text;
        const char* error;  // "" when none
    } cases[] = {
        {"UserName = API Report\n", ""},
        {"UserName = api certify\n", ""},
        {"UserName = API Signing\n", ""},
        {"UserName = API Report Service\n", ""},
        {"UserName = zane\n", ""},
        {"UserName = mallory\n", "Error: 'mallory' is not a supported built-in UserName."},
        {"Output_Design_CustomCmdsA = 1,Name,keyin\n", "Incomplete custom command defined at position 4 of line 1."},
        {"Output_Design_CustomCmdsA = x,Name,keyin,0,,,\n", "Incomplete custom command defined at position 1 of line 1."},
    };
    for (const Case& c : cases) {
        REPORT_JOB job = reportJob_defaults();
        REPORT_JOB_READ read;
        reportJob_parse(c.text, &job, &read, zaneOnly);
        // A non-empty expected error means exactly one error must be reported.
        if (c.error[0]) {
            ASSERT_EQ(read.errors.size(), 1u) << c.text;
            EXPECT_EQ(read.errors[0], c.error);
        } else {
            EXPECT_TRUE(read.errors.empty()) << c.text << read.errors.front();
        }
    }
    std::string many;
    // REPORT_MAX_CUSTOM_COMMANDS + 1 lines; each has eight fields, because the command itself
    // contains a comma.
    for (int i = 0; i < REPORT_MAX_CUSTOM_COMMANDS + 1; ++i)
        many += "Output_Design_CustomCmdsA = 1,C" + std::to_string(i) + ",keyin, with comma,1,,,\n";
    REPORT_JOB job = reportJob_defaults();
    REPORT_JOB_READ read;
    reportJob_parse(many, &job, &read, noUsers);
    // The extra command is refused and the ones already read are kept.
    EXPECT_EQ(job.customCommands.size(), static_cast<size_t>(REPORT_MAX_CUSTOM_COMMANDS));
    // The extra field is joined back into the command with a comma and its leading blank is
    // trimmed.
    EXPECT_EQ(job.customCommands[0].command, "keyin,with comma");
    ASSERT_EQ(read.errors.size(), 1u);
    // The error gives the limit, 16, and the line of the first refused command, 17.
    EXPECT_EQ(read.errors[0], "Exceeded maximum of 16 custom commands at line 17.");
}

TEST(ReportJobFile, DesignAndReferenceValues) {
    std::string path, model, levels;
    // The '?' inside the file name is kept as a wildcard, and the blanks around the model and
    // levels are trimmed, while the comma inside the levels stays.
    reportJob_splitDesignValue("/srv/a b/plan?.kdgn, Sheet 1 ? ROAD-CL, KERB", &path, &model, &levels);
    EXPECT_EQ(path, "/srv/a b/plan?.kdgn");
    EXPECT_EQ(model, "Sheet 1");
    EXPECT_EQ(levels, "ROAD-CL, KERB");
    // With only a path, the model is empty and the levels default to "<ALL>".
    reportJob_splitDesignValue("/srv/plans/", &path, &model, &levels);
    EXPECT_EQ(path, "/srv/plans/");
    EXPECT_EQ(model, "");
    EXPECT_EQ(levels, "<ALL>");
    int nest = 0;
    std::string name;
    EXPECT_TRUE(reportJob_splitReferenceValue("2, Border ? <ALL>", &nest, &name, &levels));
    EXPECT_EQ(nest, 2);
    EXPECT_EQ(name, "Border");
    // A reference value without its leading nest number is refused.
    EXPECT_FALSE(reportJob_splitReferenceValue("Border", &nest, &name, &levels));
    // Long lines are refused whole rather than read in pieces.
    REPORT_JOB job = reportJob_defaults();
    REPORT_JOB_READ read;
    // 600 characters is over the 511-character limit, so the whole line is refused and ReportName
    // stays empty.
    reportJob_parse("ReportName = " + std::string(600, 'x') + "\n", &job, &read, noUsers);
    EXPECT_EQ(reportJob_text(job, "ReportName"), "");
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors[0], "Line 1 is longer than 511 characters.");
}
