/*
 * Runs the CSV key-ins through the command table as a user would. Each test loads the command
 * table, logs in, builds the road table into forest and clears the shared import and export
 * settings. Dialogs are answered from a script keyed by their titles. A key-in works on the table
 * and group passed to fileCSVCmd_setTarget. The settings it uses stay in fileCSV_importSettings
 * and fileCSV_exportSettings from one key-in to the next, and the tests rely on that.
 */
#include <gtest/gtest.h>
#include <string>

#include "app/featuretables/file/fileCSVCmd.h"
#include "app/featuretables/file/fileCSVImport.h"
#include "app/ground/mainCommandTable.h"
#include "app/log/mainMode.h"
#include "app/main/mainCommands.h"
#include "app/main/mainUtilityCommands.h"
#include "fileCSVTestTable.h"
#include "host/hostDgn.h"
#include "host/hostKeyin.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostUi.h"
#include "host/hostUiAnswers.h"
#include "support/testHost.h"
#include "support/testSupport.h"
#include "support/testLogin.h"

namespace {

class FileCSVCmd : public ::testing::Test {
protected:
    // Message, key-in and UI state are reset before the command table is loaded and its utility
    // commands are published.
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        hostKeyin_reset();
        hostUi_reset();
        mainMode_setGraphics(true);
        ASSERT_EQ(mainCommandTable_load(), HOST_SUCCESS);
        ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
        kltest::loggedInWith();
        roads = csvtest::buildRoads(forest);
        // Both calls return references to settings shared across key-ins, so resetting them keeps
        // one test's choices out of the next.
        fileCSV_importSettings() = FILECSV_SETTINGS{};
        fileCSV_exportSettings() = FILECSV_EXPORTSETTINGS{};
    }
    void TearDown() override {
        // The target points into forest, which the fixture owns, so it is cleared before the host
        // is reset.
        fileCSVCmd_setTarget(nullptr, nullptr);
        kltest::resetHost();
    }
    // Loads script lines of the form "dialog => values" and switches the UI to answer dialogs from
    // them.
    void answers(const std::string& text) {
        std::string error;
        ASSERT_EQ(hostUiAnswers_loadText(text, "answers", &error), HOST_SUCCESS) << error;
        hostUi_setResponder(HostUiResponder::Scripted);
    }
    // Returns the text of the latest box shown, or the empty string when no box has been shown.
    std::string lastBox() const { return hostUi_history().empty() ? "" : hostUi_history().back().text; }
    feattest::Forest forest;
    PQLIB_SYMBOLOGYFEATURE* roads = nullptr;
    kltest::TempDir dir;
};

// Pins the numbers the file key-ins get under the file word and checks that each of the four
// key-ins has a handler.
TEST_F(FileCSVCmd, KeyinsAreNumberedUnderTheFileWord) {
    EXPECT_EQ(mainCommandTable_numberOf("cmd_kestraline_file"), CMD_KESTRALINE_FILE);
    EXPECT_EQ(mainCommandTable_numberOf("cmd_kestraline_file_exportcsv"), 0x030F010000000000ull);
    EXPECT_EQ(mainCommandTable_numberOf("cmd_kestraline_file_savecsvsettings"), 0x030F040000000000ull);
    for (std::uint64_t n : {CMD_KESTRALINE_FILE_EXPORTCSV, CMD_KESTRALINE_FILE_IMPORTCSV,
                            CMD_KESTRALINE_FILE_LOADCSVSETTINGS, CMD_KESTRALINE_FILE_SAVECSVSETTINGS})
        EXPECT_TRUE(mainCommands_hasHandler(n)) << std::hex << n;
}

// With no target, the export shows FILECSVCMD_NO_TABLE and writes nothing, and the import adds
// exactly one more box.
TEST_F(FileCSVCmd, WithoutAnOpenTableNothingHappens) {
    EXPECT_EQ(hostKeyin_execute("KESTRALINE FILE EXPORTCSV " + dir.file("x.csv")), HOST_SUCCESS);
    EXPECT_EQ(lastBox(), FILECSVCMD_NO_TABLE);
    EXPECT_EQ(hostKeyin_execute("KESTRALINE FILE IMPORTCSV"), HOST_SUCCESS);
    EXPECT_EQ(hostUi_history().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.csv")));
}

// Exporting roads->firstChild writes that group and its two children. Every field, the last one
// included, is followed by the separator, and each line ends in CRLF. No path was typed, so the
// second box shown is the file dialog.
TEST_F(FileCSVCmd, ExportOfTheChosenGroupThroughTheDialogs) {
    fileCSVCmd_setTarget(roads, roads->firstChild);
    std::string path = dir.file("edges.csv");
    answers("csv.exportSettings => separator={Semi-colon}; header=off; columns=Feature Name, Level\n"
            "Export ASCII-text / CSV file => " + path + "\n");
    EXPECT_EQ(hostKeyin_execute("KESTRALINE FILE EXPORTCSV"), HOST_SUCCESS);
    EXPECT_EQ(kltest::readFile(path), "Edges;;\r\nKerb;Road Edge [RE*];\r\nCentre Line;Centre;\r\n");
    ASSERT_GE(hostUi_history().size(), 2u);
    EXPECT_EQ(hostUi_history()[1].title, "Export ASCII-text / CSV file");
    EXPECT_EQ(lastBox(), "3 features were exported to:\n '" + path + "'.");
    // The settings are kept for the next export; the whole table this time, to the path given.
    std::string all = dir.file("all.csv");
    // Only whole changes this time. The separator, header and columns from the first export still
    // apply, and the unnamed feature gives the line ";;".
    answers("csv.exportSettings => whole=on\n");
    EXPECT_EQ(hostKeyin_execute("KESTRALINE FILE EXPORTCSV \"" + all + "\""), HOST_SUCCESS);
    EXPECT_EQ(kltest::readFile(all), "Edges;;\r\nKerb;Road Edge [RE*];\r\nCentre Line;Centre;\r\n;;\r\nLabel;Text;\r\n");
}

// Sets colour index 7 of a new design file to the bytes 12 34 56 and opens that file as the
// session. The label feature's colour is 7, so its RGB column reads 123456 from the session's
// colour table.
TEST_F(FileCSVCmd, RgbColumnReadsTheSessionDesignFilesColourTable) {
    std::string dgn = dir.file("colours.kdgn"), err;
    HostDgnFile* file = nullptr;
    ASSERT_EQ(hostDgn_create(dgn, &file, &err), HOST_SUCCESS) << err;
    HostColourTable table = hostSymb_defaultColourTable();
    table[7] = HostRgb{0x12, 0x34, 0x56};
    ASSERT_EQ(hostSymb_setColourTable(file, table, &err), HOST_SUCCESS) << err;
    HostModelInfo model;
    model.name = "Default";
    ASSERT_EQ(hostModel_create(file, model, &err), HOST_SUCCESS) << err;
    hostDgn_close(file);
    ASSERT_EQ(hostDgn_openSession(dgn, true, &err), HOST_SUCCESS) << err;

    fileCSVCmd_setTarget(roads, feature_getLastSibling(roads->firstChild));
    std::string path = dir.file("label.csv");
    answers("csv.exportSettings => header=off; columns=Feature Name, Colour, Colour (RGB)\n");
    EXPECT_EQ(hostKeyin_execute("KESTRALINE FILE EXPORTCSV " + path), HOST_SUCCESS);
    hostDgn_closeSession();
    EXPECT_EQ(kltest::readFile(path), "Label,7,123456,\r\n");
}

// An unknown column name stops the export with a message, and no file is created.
TEST_F(FileCSVCmd, ExportRefusesAnUnknownColumnName) {
    fileCSVCmd_setTarget(roads, nullptr);
    std::string path = dir.file("bad.csv");
    answers("csv.exportSettings => columns=Feature Name, Colour Name\n");
    EXPECT_EQ(hostKeyin_execute("KESTRALINE FILE EXPORTCSV " + path), HOST_SUCCESS);
    EXPECT_EQ(lastBox(), "ERROR: 'Colour Name' is not the name of a field.");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Imports into the Editor table. skipLines=1 drops the header line, and the column dialog
// reassigns column 2 to Description. The third box shown is the preview. The line "Broken" has one
// column where three are expected, so it is skipped and reported, and only two features arrive.
TEST_F(FileCSVCmd, ImportThroughThePreviewWithTheAssignmentChanged) {
    PQLIB_SYMBOLOGYFEATURE* editor = forest.table("Editor");
    fileCSVCmd_setTarget(editor, nullptr);
    std::string path = dir.file("in.csv");
    kltest::writeFile(path, "Name,Notes,Layer\nKerb,raised,Road Edge\nBroken\nLabel,text,Text\n");
    answers("Import Ascii File => " + path + "\n"
            "csv.importOptions => skipLines=1\n"
            "csv.importColumns => column2=Description\n");
    EXPECT_EQ(hostKeyin_execute("KESTRALINE FILE IMPORTCSV"), HOST_SUCCESS);
    EXPECT_EQ(feattest::shape(editor->firstChild), "Kerb Label");
    EXPECT_STREQ(editor->firstChild->symbology.description, "raised");
    EXPECT_STREQ(editor->firstChild->symbology.sample.levelName, "Road Edge");
    ASSERT_GE(hostUi_history().size(), 4u);
    EXPECT_EQ(hostUi_history()[2].title, "Preview of file: '" + path + "'");
    EXPECT_EQ(lastBox(), "2 features were imported from:\n '" + path +
                             "'.\n\nLine 3 was skipped: it has 1 column where 3 were expected.");
    // The assignment is kept for the next import and for saving.
    EXPECT_EQ(fileCSV_importSettings().fieldTypes[1], FILECSV_FIELD_DESCRIPTION);
}

// s refers to the shared import settings, so clearing it after the save and then loading puts back
// what the save wrote. A file with the wrong root is reported with its path and leaves the loaded
// settings in place.
TEST_F(FileCSVCmd, SettingsFileSavedAndLoadedAgain) {
    FILECSV_SETTINGS& s = fileCSV_importSettings();
    s.separator = "{Tab}";
    s.numColumns = 1;
    s.fieldTypes[0] = FILECSV_FIELD_LEVEL;
    std::string path = dir.file("csv.xml");
    answers("Save CSV Settings File => " + path + "\n");
    EXPECT_EQ(hostKeyin_execute("KESTRALINE FILE SAVECSVSETTINGS"), HOST_SUCCESS);
    s = FILECSV_SETTINGS{};
    EXPECT_EQ(hostKeyin_execute("KESTRALINE FILE LOADCSVSETTINGS " + path), HOST_SUCCESS);
    EXPECT_EQ(s.separator, "{Tab}");
    EXPECT_EQ(s.fieldTypes[0], FILECSV_FIELD_LEVEL);

    kltest::writeFile(path, "<Other/>");
    EXPECT_EQ(hostKeyin_execute("KESTRALINE FILE LOADCSVSETTINGS " + path), HOST_SUCCESS);
    EXPECT_EQ(lastBox(), "ERROR: Couldn't load CSV settings file:\n " + path +
                             ": the root element is \"Other\", not \"CSV_Import_Settings\"");
    EXPECT_EQ(s.separator, "{Tab}");
}

}  // namespace
