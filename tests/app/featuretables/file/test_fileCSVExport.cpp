/*
 * Tests CSV export below the key-ins. fileCSVExport_exportText turns a whole table, or one feature
 * and its descendants, into text under FILECSV_EXPORTSETTINGS. fileCSVExport_getAttributeText
 * formats one field of one feature. fileCSV_exportFile writes the text to disk, asks whether to
 * retry when the file cannot be opened, and can open the result. Every test starts from the same
 * five-feature road table.
 */
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "app/featuretables/file/fileCSVExport.h"
#include "app/log/mainMode.h"
#include "fileCSVTestTable.h"
#include "host/hostFile.h"
#include "host/hostMsg.h"
#include "host/hostShell.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "host/hostUiAnswers.h"
#include "support/testHost.h"
#include "support/testSupport.h"

namespace {

// Appends each code as the next column and leaves every other setting at its default, which
// includes the header line.
FILECSV_EXPORTSETTINGS columns(std::initializer_list<int> fields, const char* separator = FILECSV_SEP_COMMA) {
    FILECSV_EXPORTSETTINGS s;
    s.separator = separator;
    for (int f : fields) s.fieldTypes[s.numColumns++] = f;
    return s;
}

class FileCSVExport : public ::testing::Test {
protected:
    void SetUp() override {
        hostUi_reset();
        hostMsg_reset();
        hostMsg_setTerminal(false);
        mainMode_setGraphics(true);
        table = csvtest::buildRoads(forest);
    }
    void TearDown() override {
        kltest::resetHost();
    }
    // Passes no colour table, so indexed colours give 000000 in the RGB column. A failed export
    // fails the test, but out is still returned.
    std::string exportText(const FILECSV_EXPORTSETTINGS& s, const PQLIB_SYMBOLOGYFEATURE* from, bool whole,
                           FILECSV_EXPORTRESULT* result = nullptr) {
        std::string out, error;
        EXPECT_EQ(fileCSVExport_exportText(out, from, whole, s, nullptr, result, &error), HOST_SUCCESS) << error;
        return out;
    }
    feattest::Forest forest;
    PQLIB_SYMBOLOGYFEATURE* table = nullptr;
};

// Fields that hold the separator or a double quote are wrapped in quotes, and inner quotes are
// doubled. So "16,160,255" is quoted, while a semicolon in a comma export is not. The hierarchy
// column gives the feature's number and its parent's, with 0 for a top-level feature. The unnamed
// feature's type prints as a number.
TEST_F(FileCSVExport, WholeTableWithHeaderEveryFieldFollowedByItsSeparator) {
    FILECSV_EXPORTSETTINGS s = columns({FILECSV_FIELD_HIERARCHY, FILECSV_FIELD_NAME, FILECSV_FIELD_DESCRIPTION,
                                        FILECSV_FIELD_LEVEL, FILECSV_FIELD_COLOUR, FILECSV_FIELD_WEIGHT,
                                        FILECSV_FIELD_LINESTYLE, FILECSV_FIELD_FEATURETYPE, FILECSV_FIELD_COLOURRGB});
    EXPECT_EQ(exportText(s, table, true),
              "List Hierarchy,Feature Name,Description,Level,Colour,Weight,Line Style,Feature Type,Colour (RGB),\r\n"
              "1-0,Edges,\"Road edges, kerbs; and lines\",,0,0,,Linear,000000,\r\n"
              "2-1,Kerb,\"Kerb line \"\"raised\"\"\",Road Edge [RE*],3,2,2,Linear,000000,\r\n"
              "3-1,Centre Line,,Centre,\"16,160,255\",ByLevel,ByLevel,Linear,10A0FF,\r\n"
              "4-0,,,,0,0,,5,000000,\r\n"
              "5-0,Label,,Text,7,0,0,Text,000000,\r\n");
}

TEST_F(FileCSVExport, WithoutHeaderStartsWithTheFirstFeature) {
    FILECSV_EXPORTSETTINGS s = columns({FILECSV_FIELD_NAME}, FILECSV_SEP_SEMICOLON);
    s.header = false;
    EXPECT_EQ(exportText(s, table, true), "Edges;\r\nKerb;\r\nCentre Line;\r\n;\r\nLabel;\r\n");
}

// Without whole, only the given feature and its descendants are exported. featuresWritten counts
// those features and leaves out the header line.
TEST_F(FileCSVExport, OneFeatureWithItsDescendants) {
    PQLIB_SYMBOLOGYFEATURE* edges = table->firstChild;
    FILECSV_EXPORTSETTINGS s = columns({FILECSV_FIELD_FEATUREID, FILECSV_FIELD_PARENTID, FILECSV_FIELD_NAME},
                                       FILECSV_SEP_TAB);
    FILECSV_EXPORTRESULT result;
    EXPECT_EQ(exportText(s, edges, false, &result),
              "Feature ID\tParent ID\tFeature Name\t\r\n1\t0\tEdges\t\r\n2\t1\tKerb\t\r\n3\t1\tCentre Line\t\r\n");
    EXPECT_EQ(result.featuresWritten, 3);
    // A leaf alone is one line.
    s.header = false;
    EXPECT_EQ(exportText(s, edges->firstChild, false), "2\t1\tKerb\t\r\n");
}

// Each value is padded with spaces to its column width and cut when it is longer. In the width-4
// column "Weight" becomes "Weig" and "ByLevel" becomes "ByLe". "Road Edge [RE*]", at 15
// characters, fits in its width of 16.
TEST_F(FileCSVExport, FixedWidthPadsEveryFieldAndWritesNoSeparator) {
    FILECSV_EXPORTSETTINGS s = columns({FILECSV_FIELD_NAME, FILECSV_FIELD_LEVEL, FILECSV_FIELD_WEIGHT},
                                       FILECSV_SEP_FIXEDWIDTH);
    s.columnWidths[0] = 14;
    s.columnWidths[1] = 16;
    s.columnWidths[2] = 4;
    FILECSV_EXPORTRESULT result;
    std::string text = exportText(s, table->firstChild, false, &result);
    EXPECT_EQ(text,
              "Feature Name  Level           Weig\r\n"
              "Edges                         0   \r\n"
              "Kerb          Road Edge [RE*] 2   \r\n"
              "Centre Line   Centre          ByLe\r\n");
    // The header "Weight" and "ByLevel" do not fit their column: cut, and counted.
    EXPECT_EQ(result.fieldsCut, 2);
}

// Scales are joined by " x ", and text height adds its range in brackets when the range toggle is
// on. With labelledAxes the cell scale becomes "X=1 Y=0.5 Z=2 ", trailing space included, and the
// text scale becomes "w = 2.5 h = 3.25". An empty GDM cascade gives an empty field.
TEST_F(FileCSVExport, TextFormsOfScalesSizesAndLabelledAxes) {
    PQLIB_SYMBOLOGYFEATURE* label = feature_getLastSibling(table->firstChild);
    label->symbology.sample.scaleX = 1;
    label->symbology.sample.scaleY = 0.5;
    label->symbology.sample.scaleZ = 2;
    label->symbology.match.rangeToggles[FEATURE_RANGE_TEXTHEIGHT] = 1;
    CSVTEST_SET(label->symbology.textHeightRange, "3-4");
    FILECSV_EXPORTSETTINGS s = columns({FILECSV_FIELD_CELLSCALE, FILECSV_FIELD_TEXTSCALE, FILECSV_FIELD_TEXTHEIGHT,
                                        FILECSV_FIELD_JUSTIFICATION, FILECSV_FIELD_ELEMENTTYPE,
                                        FILECSV_FIELD_GDMCASCADE},
                                       FILECSV_SEP_SEMICOLON);
    s.header = false;
    EXPECT_EQ(exportText(s, label, false), "1 x 0.5 x 2;2.5 x 3.25;3.25 [3-4];7;Text;;\r\n");
    s.labelledAxes = true;
    EXPECT_EQ(exportText(s, label, false), "X=1 Y=0.5 Z=2 ;w = 2.5 h = 3.25;3.25 [3-4];7;Text;;\r\n");
}

// An indexed colour looks up its three bytes in the given table and prints them as six upper-case
// hex digits. Index 7 holding FF, 80, 01 gives FF8001.
TEST_F(FileCSVExport, RgbOfIndexedColoursComesFromTheColourTable) {
    FILECSV_COLOURTABLE colours{};
    colours.rgb[7][0] = 0xFF;
    colours.rgb[7][1] = 0x80;
    colours.rgb[7][2] = 0x01;
    PQLIB_SYMBOLOGYFEATURE* label = feature_getLastSibling(table->firstChild);
    FILECSV_EXPORTSETTINGS s = columns({FILECSV_FIELD_COLOURRGB});
    std::string out;
    ASSERT_EQ(fileCSVExport_getAttributeText(out, label, FILECSV_FIELD_COLOURRGB, s, &colours), HOST_SUCCESS);
    EXPECT_EQ(out, "FF8001");
    // An extended colour carries its own bytes; by-level has none.
    PQLIB_SYMBOLOGYFEATURE* centre = table->firstChild->firstChild->next;
    ASSERT_EQ(fileCSVExport_getAttributeText(out, centre, FILECSV_FIELD_COLOURRGB, s, &colours), HOST_SUCCESS);
    EXPECT_EQ(out, "10A0FF");
    // By-level has no RGB, so the field is empty and the call still succeeds, while the code 1 is
    // refused.
    centre->symbology.sample.colour = PQSYMB_COLOUR_BYLEVEL;
    ASSERT_EQ(fileCSVExport_getAttributeText(out, centre, FILECSV_FIELD_COLOURRGB, s, &colours), HOST_SUCCESS);
    EXPECT_EQ(out, "");
    EXPECT_EQ(fileCSVExport_getAttributeText(out, centre, 1, s, &colours), HOST_ERROR);
}

// Export is refused for settings with no columns, a fixed-width column left at width 0, or the
// code 1. Each refusal comes with a message, and the last two name the column.
TEST_F(FileCSVExport, BadSettingsAreRefused) {
    std::string out, error;
    FILECSV_EXPORTSETTINGS none;
    EXPECT_EQ(fileCSVExport_exportText(out, table, true, none, nullptr, nullptr, &error), HOST_ERROR);
    EXPECT_NE(error.find("columns"), std::string::npos) << error;
    FILECSV_EXPORTSETTINGS fixed = columns({FILECSV_FIELD_NAME, FILECSV_FIELD_LEVEL}, FILECSV_SEP_FIXEDWIDTH);
    fixed.columnWidths[0] = 10;
    EXPECT_EQ(fileCSVExport_exportText(out, table, true, fixed, nullptr, nullptr, &error), HOST_ERROR);
    EXPECT_EQ(error, "Column 2 (Level) has no width for a fixed-width export.");
    FILECSV_EXPORTSETTINGS code1 = columns({1});
    EXPECT_EQ(fileCSVExport_exportText(out, table, true, code1, nullptr, nullptr, &error), HOST_ERROR);
    EXPECT_EQ(error, "Column 1 has the field type 1, which is not a field type.");
}

TEST_F(FileCSVExport, FileThatCannotBeOpenedIsRetriedUntilTheUserGivesUp) {
    // A folder in the file's place cannot be opened for writing, whoever runs the test.
    kltest::TempDir dir;
    std::string path = dir.file("roads.csv");
    ::mkdir(path.c_str(), 0755);
    // The first retry box is answered Yes and the second No, so the export tries twice, shows two
    // boxes and fails.
    ASSERT_EQ(hostUiAnswers_loadText("csv.exportRetry => Yes\ncsv.exportRetry => No\n", "answers", nullptr),
              HOST_SUCCESS);
    hostUi_setResponder(HostUiResponder::Scripted);
    FILECSV_EXPORTSETTINGS s = columns({FILECSV_FIELD_NAME});
    EXPECT_EQ(fileCSV_exportFile(path, table, true, s, nullptr), HOST_ERROR);
    ASSERT_EQ(hostUi_history().size(), 2u);
    EXPECT_EQ(hostUi_history()[0].text,
              "ERROR: Couldn't open file for output:\n\n '" + path +
                  "'\n\nThe file may currently be in use by another application or user.\n\nRetry?");

    // An earlier export the new one cannot replace stays whole.
    const std::string earlier = dir.file("earlier.csv");
    kltest::writeFile(earlier, "Earlier,\r\n");
    ::mkdir(hostFile_temporaryName(earlier).c_str(), 0755);
    ASSERT_EQ(hostUiAnswers_loadText("csv.exportRetry => No\n", "answers", nullptr), HOST_SUCCESS);
    EXPECT_EQ(fileCSV_exportFile(earlier, table, true, s, nullptr), HOST_ERROR);
    EXPECT_EQ(kltest::readFile(earlier), "Earlier,\r\n");
}

TEST_F(FileCSVExport, WrittenFileIsOpenedWhenAsked) {
    kltest::TempDir dir;
    std::string path = dir.file("roads.csv");
    // The opener is set to the command true, and the shell history must show it called once with
    // the written path.
    hostShell_setOpener({"true"});
    FILECSV_EXPORTSETTINGS s = columns({FILECSV_FIELD_NAME});
    s.header = false;
    s.openAfterExport = true;
    FILECSV_EXPORTRESULT result;
    ASSERT_EQ(fileCSV_exportFile(path, table, true, s, nullptr, &result), HOST_SUCCESS);
    EXPECT_EQ(kltest::readFile(path), "Edges,\r\nKerb,\r\nCentre Line,\r\n,\r\nLabel,\r\n");
    // featuresWritten counts all five features of the table.
    EXPECT_EQ(result.featuresWritten, 5);
    ASSERT_EQ(hostShell_history().size(), 1u);
    EXPECT_EQ(hostShell_history()[0], "true " + path);
}

}  // namespace
