// Report table names and columns: the names of the nine kinds, the columns each switch adds in
// table order, custom-command column names, and report names (length, spaces, macros).
#include <gtest/gtest.h>

#include "app/report/reportName.h"
#include "app/report/reportTables.h"

namespace {

// Reduces columns to their names, so the expectations below compare order and naming and leave
// types to separate checks.
std::vector<std::string> names(const std::vector<REPORT_COLUMN>& cols) {
    std::vector<std::string> out;
    for (const auto& c : cols) out.push_back(c.name);
    return out;
}

}  // namespace

TEST(ReportTables, TableNamesOfTheNineKinds) {
    std::vector<std::string> got;
    // Each kind's bit, joined with the report name "R1", gives "Report_" plus a three-letter tag
    // plus "_R1", in the order reportTables_kinds returns them.
    for (const auto& k : reportTables_kinds()) got.push_back(reportTables_tableName(k.bit, "R1"));
    EXPECT_EQ(got, (std::vector<std::string>{"Report_Inf_R1", "Report_Dgn_R1", "Report_All_R1", "Report_Sum_R1",
                                             "Report_Fea_R1", "Report_Wat_R1", "Report_Sch_R1", "Report_MtL_R1",
                                             "Report_MtS_R1"}));
    // A bit that matches none of the nine kinds yields an empty name rather than a guess.
    EXPECT_EQ(reportTables_tableName(512, "R1"), "");
}

TEST(ReportTables, DesignColumnsFollowTheirSwitches) {
    // With no switch set, the design kind has Design_File as its only column; modelNames alone
    // adds the model and reference columns right after it.
    REPORT_COLUMN_SWITCHES s;
    s.modelNames = false;
    EXPECT_EQ(names(reportTables_columns(REPORT_KIND_DESIGN, s)), (std::vector<std::string>{"Design_File"}));
    s.modelNames = true;
    EXPECT_EQ(names(reportTables_columns(REPORT_KIND_DESIGN, s)),
              (std::vector<std::string>{"Design_File", "Model_Name", "Reference_Logical_Name"}));
    // Turns on every design switch by the keys reportTables_designColumns lists, so the next list
    // holds every design column in table order.
    for (const auto& sw : reportTables_designColumns()) s.design[sw.key] = 1;
    // The enabled custom command adds one column, named by reportTables_customColumnName, after
    // all the switched columns; the entry whose first field is 0 adds none.
    s.customCommands.push_back({1, "Has Border (A1) + Title!", "x", REPORT_CUSTOM_PASSFAIL, "", "", ""});
    s.customCommands.push_back({0, "Off", "x", REPORT_CUSTOM_INTEGER, "", "", ""});
    std::vector<REPORT_COLUMN> all = reportTables_columns(REPORT_KIND_DESIGN, s);
    EXPECT_EQ(names(all), (std::vector<std::string>{
                              "Design_File", "Model_Name", "Reference_Logical_Name", "MSLevel", "Master_Units",
                              "Sub_Units", "MU_Name", "SU_Name", "Origin_X", "Origin_Y", "Origin_Z", "Ref_Scale",
                              "Drawing_Scale", "Feature_Discipline", "Feature_Tables", "Branded_Discipline",
                              "Branded_Tables", "Num_Passed", "Num_Errors", "Num_Missing_Refs", "Valid_File_Name",
                              "Valid_Model_Name", "Valid_Border", "Valid_Colour_Table", "No_Outside_Border",
                              "Num_Design_Models", "Num_Sheet_Models", "HasBorderA1Title"}));
    // A pass/fail custom command becomes a bit column.
    EXPECT_EQ(all.back().type, REPORT_TYPE_BIT);
    // Index 8 is Origin_X (Design_File is 0), a real-valued column.
    EXPECT_EQ(all[8].type, REPORT_TYPE_FLOAT);
}

// Custom-command columns are names in both storages: SQL and XML element names.  Names that
// collapse into one another, or into a design-file column, are told apart.
TEST(ReportTables, CustomCommandColumnsAreLegalAndDistinct) {
    // Each case pairs a command name with the column name it must become.
    struct Case {
        const char* name;
        const char* column;
    } cases[] = {{"Has Border (A1) + Title!", "HasBorderA1Title"}, {"1st check", "_1stcheck"},
                 {"Prüfung (ö)", "Prüfungö"}, {"a<b>#c", "a_b__c"}, {"()", "_"}};
    // Spaces, parentheses, '+' and '!' are dropped, while '<', '>' and '#' each become '_'
    // ("a<b>#c" gives "a_b__c"); a leading digit gets a '_' prefix, non-ASCII letters stay, and
    // "()" becomes "_" instead of an empty name.
    for (const Case& c : cases) EXPECT_EQ(reportTables_customColumnName(c.name), c.column) << c.name;
    // "Check A", "CheckA" and "Check.A" all collapse to "CheckA"; the third entry is disabled and
    // takes no column.
    std::vector<REPORT_CUSTOM_COMMAND> commands = {{1, "Check A", "x", 0, "", "", ""},
                                                   {1, "CheckA", "x", 0, "", "", ""},
                                                   {0, "Check-A", "x", 0, "", "", ""},
                                                   {1, "Check.A", "x", 0, "", "", ""},
                                                   {1, "Num Errors", "x", 1, "", "", ""},
                                                   {1, "Num_Errors", "x", 1, "", "", ""}};
    // Repeats get _2, _3 in order, and the disabled entry uses up no suffix; "Num_Errors" clashes
    // with the design column Num_Errors and so becomes "Num_Errors_2", while "NumErrors" clashes
    // with nothing.
    EXPECT_EQ(reportTables_customColumnNames(commands),
              (std::vector<std::string>{"CheckA", "CheckA_2", "CheckA_3", "NumErrors", "Num_Errors_2"}));
}

TEST(ReportTables, SummariesEndWithTheirCounts) {
    REPORT_COLUMN_SWITCHES s;
    // The switches are listed in an order unlike the table's, so the expectations show that the
    // columns follow table order (Dim_Scale before Components) and that each summary ends with its
    // count column.
    s.errorSummary = {{"FeatureType", 1}, {"ComponentCount", 1}, {"DimScale", 1}};
    s.featureSummary = {{"FeatureName", 1}, {"FullPath", 1}, {"ComponentCount", 1}};
    EXPECT_EQ(names(reportTables_columns(REPORT_KIND_ERRORSUMMARY, s)),
              (std::vector<std::string>{"Design_File", "Model_Name", "Reference_Logical_Name", "Feature_Type",
                                        "Dim_Scale", "Components", "Num_Errors"}));
    EXPECT_EQ(names(reportTables_columns(REPORT_KIND_FEATURESUMMARY, s)),
              (std::vector<std::string>{"Design_File", "Model_Name", "Reference_Logical_Name", "Components", "Feature",
                                        "Full_Name", "Num_Found"}));
    // The info kind ignores both summary maps and keeps its own fixed columns.
    EXPECT_EQ(names(reportTables_columns(REPORT_KIND_INFO, s)),
              (std::vector<std::string>{"Report_Number", "User_Name", "Action", "Action_Date", "Scan_Type",
                                        "Num_Passed", "Num_Errors"}));
}

TEST(ReportNames, LengthSpacesAndMacros) {
    // Twenty characters is the limit: 21 is TooLong, and a cut keeps the first 20.
    EXPECT_EQ(reportName_check("A2345678901234567890"), ReportNameCheck::Ok);
    EXPECT_EQ(reportName_check("A23456789012345678901"), ReportNameCheck::TooLong);
    EXPECT_EQ(reportName_cut("A23456789012345678901"), "A2345678901234567890");
    // Twenty characters of two bytes each are still twenty characters, and a cut never splits one.
    std::string umlauts;
    // 21 two-byte characters are 42 bytes, and substr(0, 40) is exactly the first twenty of them.
    for (int i = 0; i < 21; ++i) umlauts += "ü";
    EXPECT_EQ(reportName_check(umlauts.substr(0, 40)), ReportNameCheck::Ok);
    EXPECT_EQ(reportName_cut(umlauts), umlauts.substr(0, 40));
    EXPECT_EQ(reportName_check(""), ReportNameCheck::Empty);
    EXPECT_EQ(reportName_check("Roads Weekly"), ReportNameCheck::HasSpace);
    // Each space becomes an underscore.
    EXPECT_EQ(reportName_underscored("Roads Weekly A"), "Roads_Weekly_A");
    EXPECT_EQ(reportName_tooLongMessage("X"),
              "ERROR: The report name: 'X' is too long.\n\nReport names must be less than 20 characters, in order to "
              "support all database applications.");
    // The five fields feed, in order, USERFULLNAME, USERFIRSTNAME, USERINITIALS, CURRENTFILE and
    // CURRENTMODEL, as the two expansions below show.
    REPORT_NAME_MACROS m{"Zane Grey", "Zane", "ZG", "road-plan", "Default"};
    // Only the first occurrence of a macro is replaced; the second $$USERINITIALS$$ stays as
    // written.
    EXPECT_EQ(reportName_expandMacros("$$USERINITIALS$$-$$CURRENTFILE$$-$$USERINITIALS$$", m, false),
              "ZG-road-plan-$$USERINITIALS$$");
    EXPECT_EQ(reportName_expandMacros("$$USERFIRSTNAME$$_$$CURRENTMODEL$$_$$USERFULLNAME$$", m, false),
              "Zane_Default_Zane Grey");
    // Each word gives its first character, case and non-ASCII kept, and the double space adds no
    // empty word.
    EXPECT_EQ(reportName_initials("Ölaf  van Dyk"), "ÖvD");
}
