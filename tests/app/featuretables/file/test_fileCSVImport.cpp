/*
 * Tests the CSV and fixed-width import of feature tables: single attribute texts read into one
 * feature, whole files read through the preview and then the import, and the problems and errors
 * each reports. The usual path calls fileCSV_importPreview first, which guesses the column count
 * and field types from the header and writes them into the FILECSV_SETTINGS it is given.
 * fileCSV_importCSV then reads those same settings to fill a table, and lists each skipped or
 * misplaced line in a FILECSV_IMPORTRESULT. Several tests export a table with
 * fileCSVExport_exportText and import it again, so both sides must agree on every field's text.
 * Failures that stop an import go to the host UI history, which the fixture clears around each
 * test.
 */
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>

#include "app/featuretables/featureSym.h"
#include "app/featuretables/file/fileCSVExport.h"
#include "app/featuretables/file/fileCSVImport.h"
#include "app/log/mainMode.h"
#include "fileCSVTestTable.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testSupport.h"

namespace {

// Each test gets its own forest of tables and its own temporary folder, because gtest builds a new
// fixture for every test, so nothing carries over from one test to the next.
class FileCSVImport : public ::testing::Test {
protected:
    // With terminal output off and graphics mode on, import failures reach hostUi_history, which
    // MissingFileStopsTheImportWithItsMessage counts entry by entry; resetting both hosts first
    // makes that count start at zero.
    void SetUp() override {
        hostUi_reset();
        hostMsg_reset();
        hostMsg_setTerminal(false);
        mainMode_setGraphics(true);
    }
    // Clearing both hosts again afterwards keeps one test's messages out of the next.
    void TearDown() override {
        hostUi_reset();
        hostMsg_reset();
    }
    // Reads the file the way the import dialog does: preview (guessing the fields from the
    // header line), then the import into a fresh table.
    PQLIB_SYMBOLOGYFEATURE* importWithPreview(const std::string& path, FILECSV_SETTINGS& s, FILECSV_IMPORTRESULT& result,
                                              const char* tableName = "Imported") {
        FILECSV_PREVIEW preview;
        std::string error;
        // The preview writes its guessed numColumns and fieldTypes into s, so it must run before
        // the import that reads them. EXPECT is used rather than ASSERT because ASSERT only
        // compiles in functions returning void, and this helper returns the table.
        EXPECT_EQ(fileCSV_importPreview(path, s, preview, &error), HOST_SUCCESS) << error;
        PQLIB_SYMBOLOGYFEATURE* table = forest.table(tableName);
        EXPECT_EQ(fileCSV_importCSV(table, path, s, result, &error), HOST_SUCCESS) << error;
        return table;
    }
    feattest::Forest forest;
    kltest::TempDir dir;
};

// Each case feeds one field text to fileCSV_importReadAttribute on a zeroed feature and checks
// only the members that field sets; the texts cover the different spellings each field accepts.
TEST_F(FileCSVImport, ReadAttributeForEveryKindOfField) {
    struct Case {
        int field;
        const char* text;
        std::function<void(const PQLIB_SYMBOLOGYFEATURE&)> check;
    };
    const Case cases[] = {
        {FILECSV_FIELD_NAME, "Kerb", [](auto& f) { EXPECT_STREQ(f.symbology.name, "Kerb"); }},
        {FILECSV_FIELD_DESCRIPTION, " two  blanks ", [](auto& f) { EXPECT_STREQ(f.symbology.description, " two  blanks "); }},
        {FILECSV_FIELD_LEVEL, "ABC [A*]", [](auto& f) {
             // A bracketed suffix after the level name becomes levelRange and switches the level
             // range toggle on; without brackets (next case) the range stays empty and the toggle
             // stays off.
             EXPECT_STREQ(f.symbology.sample.levelName, "ABC");
             EXPECT_STREQ(f.symbology.levelRange, "A*");
             EXPECT_EQ(f.symbology.match.rangeToggles[FEATURE_RANGE_LEVEL], 1);
         }},
        {FILECSV_FIELD_LEVEL, "ABC", [](auto& f) {
             EXPECT_STREQ(f.symbology.sample.levelName, "ABC");
             EXPECT_STREQ(f.symbology.levelRange, "");
             EXPECT_EQ(f.symbology.match.rangeToggles[FEATURE_RANGE_LEVEL], 0);
         }},
        {FILECSV_FIELD_COLOUR, "ByCell", [](auto& f) { EXPECT_EQ(f.symbology.sample.colour, PQSYMB_COLOUR_BYCELL); }},
        {FILECSV_FIELD_COLOUR, "1,2,3 [1-5]", [](auto& f) {
             // The three comma-separated values pack one byte each above the RGB base, red
             // highest: 1,2,3 gives base + 0x010203, blue lands in colourRGB[2], and the bracketed
             // part becomes colourRange.
             EXPECT_EQ(f.symbology.sample.colour, PQSYMB_COLOUR_RGB_BASE + 0x010203);
             EXPECT_EQ(f.symbology.sample.colourRGB[2], 3);
             EXPECT_STREQ(f.symbology.colourRange, "1-5");
         }},
        {FILECSV_FIELD_WEIGHT, "(4) ByLevel", [](auto& f) { EXPECT_EQ(f.symbology.sample.weight, PQSYMB_WEIGHT_BYLEVEL); }},
        {FILECSV_FIELD_TEXTSCALE, "TW=2 TH=3", [](auto& f) {
             // TW and TH set width and height separately. TX (next case) sets both to 1.5, and the
             // lower-case w and h form, with spaces around '=', reads as well.
             EXPECT_EQ(f.symbology.sample.textWidth, 2);
             EXPECT_EQ(f.symbology.sample.textHeight, 3);
         }},
        {FILECSV_FIELD_TEXTSCALE, "TX=1.5", [](auto& f) {
             EXPECT_EQ(f.symbology.sample.textWidth, 1.5);
             EXPECT_EQ(f.symbology.sample.textHeight, 1.5);
         }},
        {FILECSV_FIELD_TEXTSCALE, "w = 0.25 h = 0.5", [](auto& f) {
             EXPECT_EQ(f.symbology.sample.textWidth, 0.25);
             EXPECT_EQ(f.symbology.sample.textHeight, 0.5);
         }},
        {FILECSV_FIELD_TEXTSCALE, "2 x 4", [](auto& f) { EXPECT_EQ(f.symbology.sample.textHeight, 4); }},
        {FILECSV_FIELD_TEXTHEIGHT, "3 [2-4]", [](auto& f) {
             // The text height field takes a value and a bracketed range, as the level does: 3
             // with range 2-4, and the text height toggle on.
             EXPECT_EQ(f.symbology.sample.textHeight, 3);
             EXPECT_STREQ(f.symbology.textHeightRange, "2-4");
             EXPECT_EQ(f.symbology.match.rangeToggles[FEATURE_RANGE_TEXTHEIGHT], 1);
         }},
        {FILECSV_FIELD_CELLSCALE, "X=2 Y=3 Z=4 ", [](auto& f) {
             // Cell scale accepts X=, Y= and Z= tags with a trailing blank, an 'a x b x c'
             // product, and a lone number, whose case checks only scaleZ (3 gives 3).
             EXPECT_EQ(f.symbology.sample.scaleX, 2);
             EXPECT_EQ(f.symbology.sample.scaleY, 3);
             EXPECT_EQ(f.symbology.sample.scaleZ, 4);
         }},
        {FILECSV_FIELD_CELLSCALE, "1 x 0.5 x 2", [](auto& f) { EXPECT_EQ(f.symbology.sample.scaleY, 0.5); }},
        {FILECSV_FIELD_CELLSCALE, "3", [](auto& f) { EXPECT_EQ(f.symbology.sample.scaleZ, 3); }},
        {FILECSV_FIELD_COLOURRGB, "10a0FF", [](auto& f) {
             // Six hex digits in either case split into three bytes in order: 10a0FF gives 0x10,
             // 0xA0 and 0xFF.
             EXPECT_EQ(f.symbology.sample.colourRGB[0], 0x10);
             EXPECT_EQ(f.symbology.sample.colourRGB[1], 0xA0);
             EXPECT_EQ(f.symbology.sample.colourRGB[2], 0xFF);
         }},
        {FILECSV_FIELD_FEATURETYPE, "Block", [](auto& f) { EXPECT_EQ(f.symbology.featureType, FEATURE_TYPE_CELL); }},
        {FILECSV_FIELD_FEATURETYPE, "DIM", [](auto& f) { EXPECT_EQ(f.symbology.featureType, FEATURE_TYPE_DIMENSION); }},
        {FILECSV_FIELD_FEATURETYPE, "3D SOLID", [](auto& f) { EXPECT_EQ(f.symbology.featureType, FEATURE_TYPE_3DOBJECT); }},
        {FILECSV_FIELD_FEATURETYPE, "LEADER", [](auto& f) { EXPECT_EQ(f.symbology.featureType, FEATURE_TYPE_NOTE); }},
        {FILECSV_FIELD_FEATURETYPE, "HATCH", [](auto& f) { EXPECT_EQ(f.symbology.featureType, FEATURE_TYPE_HATCH); }},
        {FILECSV_FIELD_FEATURETYPE, "Anno", [](auto& f) { EXPECT_EQ(f.symbology.featureType, FEATURE_TYPE_TEXT); }},
        {FILECSV_FIELD_FEATURETYPE, "Any Element", [](auto& f) { EXPECT_EQ(f.symbology.featureType, FEATURE_TYPE_ANY); }},
        {FILECSV_FIELD_FEATURETYPE, "5", [](auto& f) { EXPECT_EQ(f.symbology.featureType, FEATURE_TYPE_SEPARATOR); }},
        {FILECSV_FIELD_ELEMENTTYPE, "Line String", [](auto& f) { EXPECT_EQ(f.symbology.sample.elementType, 4); }},
        {FILECSV_FIELD_ELEMENTTYPE, "17", [](auto& f) { EXPECT_EQ(f.symbology.sample.elementType, 17); }},
        {FILECSV_FIELD_HIERARCHY, "12-3", [](auto& f) {
             // Hierarchy is 'id-parent': 12-3 gives id 12 under parent 3. A lone number is refused
             // in the next test.
             EXPECT_EQ(f.id, 12u);
             EXPECT_EQ(f.parentId, 3u);
         }},
        {FILECSV_FIELD_FLAGS, "2456", [](auto& f) {
             // selected (128), specialOps (256) and temporary (2048) are dropped; group and
             // folderOpen stay.
             EXPECT_EQ(f.flags, 24u);
         }},
        {FILECSV_FIELD_FILLCOLOUR, "300", [](auto& f) { EXPECT_EQ(f.symbology.sample.fillColour, 300u); }},
        {FILECSV_FIELD_TAGCOUNT, "2", [](auto& f) { EXPECT_EQ(f.symbology.sample.tagCount, 2); }},
        {FILECSV_FIELD_FONTRANGE, "Ar*", [](auto& f) {
             // A font range is stored as given and switches the font range toggle on, as a level
             // range does.
             EXPECT_STREQ(f.symbology.fontRange, "Ar*");
             EXPECT_EQ(f.symbology.match.rangeToggles[FEATURE_RANGE_FONT], 1);
         }},
        {FILECSV_FIELD_KEYIN, "lv=Walls;wt=4;", [](auto& f) {
             // A keyin text is read into the sample values it names and also kept verbatim; wt=
             // additionally turns matchWeight on.
             EXPECT_STREQ(f.symbology.sample.levelName, "Walls");
             EXPECT_EQ(f.symbology.sample.weight, 4u);
             EXPECT_EQ(f.symbology.match.matchWeight, 1);
             EXPECT_STREQ(f.symbology.keyin, "lv=Walls;wt=4;");
         }},
        {FILECSV_FIELD_GDMCASCADE, "7", [](auto& f) { EXPECT_STREQ(f.symbology.name, ""); }},
        {FILECSV_FIELD_WEIGHT, "   ", [](auto& f) { EXPECT_EQ(f.symbology.sample.weight, 0u); }},
    };
    FILECSV_SETTINGS s;
    // The last two cases are texts that are accepted but leave their checked member empty: a
    // cascade value leaves the name blank, and an all-blank weight leaves weight 0.
    for (const Case& c : cases) {
        PQLIB_SYMBOLOGYFEATURE f{};
        std::string error;
        EXPECT_EQ(fileCSV_importReadAttribute(&f, c.field, c.text, s, &error), HOST_SUCCESS)
            << c.field << " '" << c.text << "': " << error;
        // The trace is opened after the call, so it labels the lambda's expectations with the
        // field and text; the call's own failure already carries them in its streamed message.
        SCOPED_TRACE(std::to_string(c.field) + " '" + c.text + "'");
        c.check(f);
    }
}

// Every case must return HOST_ERROR with a message containing its fragment. The preset name,
// level, level range and weight must all come through untouched, so a text that fails partway
// never leaves half of its values behind.
TEST_F(FileCSVImport, ReadAttributeRefusesWhatItCannotReadAndChangesNothing) {
    struct Case {
        int field;
        std::string text;
        const char* error;
    };
    // The length cases sit one past each limit: a 255-byte name against 254, and a 256-byte range
    // against 255. Field number 1 is refused as not a field type.
    const Case cases[] = {
        {FILECSV_FIELD_WEIGHT, "heavy", "Weight 'heavy' is not valid"},
        {FILECSV_FIELD_COLOUR, "red [1-5]", "Colour 'red [1-5]' is not valid"},
        {FILECSV_FIELD_COLOURRGB, "12345G", "Colour (RGB) '12345G' is not valid"},
        {FILECSV_FIELD_TEXTWIDTH, "wide", "Text Width 'wide' is not valid"},
        {FILECSV_FIELD_CELLSCALE, "1 x 2 x 3 x 4", "Cell Scale '1 x 2 x 3 x 4' is not valid"},
        {FILECSV_FIELD_HIERARCHY, "12", "List Hierarchy '12' is not valid"},
        {FILECSV_FIELD_ELEMENTTYPE, "Teapot", "Element Type 'Teapot' is not valid"},
        {FILECSV_FIELD_FEATURETYPE, "11", "Feature Type '11' is not valid"},
        {FILECSV_FIELD_NAME, std::string(255, 'n'), "is longer than 254 bytes"},
        {FILECSV_FIELD_LEVEL, "L [" + std::string(256, 'r') + "]", "has a range longer than 255 bytes"},
        {FILECSV_FIELD_KEYIN, "Kestraline Criteria noSuchThing 1;", "cannot be read"},
        {1, "x", "Field type 1 is not a field type"},
    };
    FILECSV_SETTINGS s;
    for (const Case& c : cases) {
        PQLIB_SYMBOLOGYFEATURE f{};
        // levelRange is left empty here and must stay empty, so the bracketed range in the level
        // case must not be stored, even though the level name before it reads.
        pqString_setField(f.symbology.name, "kept");
        pqString_setField(f.symbology.sample.levelName, "kept");
        f.symbology.sample.weight = 9;
        std::string error;
        EXPECT_EQ(fileCSV_importReadAttribute(&f, c.field, c.text, s, &error), HOST_ERROR) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_STREQ(f.symbology.name, "kept");
        EXPECT_STREQ(f.symbology.sample.levelName, "kept");
        EXPECT_STREQ(f.symbology.levelRange, "");
        EXPECT_EQ(f.symbology.sample.weight, 9u);
    }
}

// Every field exported, imported again through the preview's guesses, gives the same features:
// the same tree and the same text for every field, so a second export is byte for byte the first.
TEST_F(FileCSVImport, ExportImportedAgainGivesTheSameFeatures) {
    PQLIB_SYMBOLOGYFEATURE* roads = csvtest::buildRoads(forest);
    FILECSV_EXPORTSETTINGS e;
    // Field numbers start at 2 because 1 is refused as a field type. The cascade field and the
    // feature id are left out of the round trip, and the loop also stops once FILECSV_MAX_COLUMNS
    // columns are assigned.
    for (int field = 2; field <= FILECSV_FIELD_LAST && e.numColumns < FILECSV_MAX_COLUMNS; ++field) {
        if (field == FILECSV_FIELD_GDMCASCADE || field == FILECSV_FIELD_FEATUREID) continue;
        e.fieldTypes[e.numColumns++] = field;
    }
    struct Variant {
        const char* separator;
        bool labelled;
    } variants[] = {{FILECSV_SEP_COMMA, false}, {FILECSV_SEP_SEMICOLON, true}, {FILECSV_SEP_TAB, false}};
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.separator);
        e.separator = v.separator;
        e.labelledAxes = v.labelled;
        std::string first, error;
        ASSERT_EQ(fileCSVExport_exportText(first, roads, true, e, nullptr, nullptr, &error), HOST_SUCCESS) << error;
        // The same path is rewritten for each variant, so the preview and the import below read
        // only this variant's text.
        std::string path = dir.file("roads.csv");
        kltest::writeFile(path, first);

        FILECSV_SETTINGS s;
        s.separator = v.separator;
        // skipLines 1 passes over the header as data, while the preview still guesses the field
        // types from it, and those guesses are compared next.
        s.skipLines = 1;
        FILECSV_IMPORTRESULT result;
        // A table of its own at the head of a forest, so the ids come out as they went in.
        feattest::Forest again;
        PQLIB_SYMBOLOGYFEATURE* table = again.table("Imported");
        FILECSV_PREVIEW preview;
        ASSERT_EQ(fileCSV_importPreview(path, s, preview, &error), HOST_SUCCESS) << error;
        // The export wrote a header naming every column, so the preview's guess must give back
        // exactly the exported field list, column by column.
        for (int c = 0; c < e.numColumns; ++c) EXPECT_EQ(s.fieldTypes[c], e.fieldTypes[c]) << c;
        ASSERT_EQ(fileCSV_importCSV(table, path, s, result, &error), HOST_SUCCESS) << error;
        // The streamed front() is evaluated only when the expectation fails, which is exactly when
        // the list is not empty.
        EXPECT_TRUE(result.problems.empty()) << result.problems.front().message;
        // featuresImported counts five rows, one more than the four names the shape string prints.
        EXPECT_EQ(result.featuresImported, 5);
        EXPECT_EQ(feattest::shape(table->firstChild), "Edges(Kerb Centre Line)  Label");
        EXPECT_TRUE(feattest::linksConsistent(table->firstChild, table));

        std::string second;
        ASSERT_EQ(fileCSVExport_exportText(second, table, true, e, nullptr, nullptr, &error), HOST_SUCCESS);
        EXPECT_EQ(second, first);
        PQLIB_SYMBOLOGYFEATURE* kerb = table->firstChild->firstChild;
        // The first child of the first group must keep the source table's keyin text exactly.
        EXPECT_EQ(std::string(kerb->symbology.keyin), std::string(roads->firstChild->firstChild->symbology.keyin));
    }
}

// Fixed-width text has no separator, so the import needs the same numColumns and columnWidths that
// the export used: here six columns of 18 characters each.
TEST_F(FileCSVImport, FixedWidthExportImportsAgain) {
    PQLIB_SYMBOLOGYFEATURE* roads = csvtest::buildRoads(forest);
    FILECSV_EXPORTSETTINGS e;
    e.separator = FILECSV_SEP_FIXEDWIDTH;
    int fields[] = {FILECSV_FIELD_HIERARCHY, FILECSV_FIELD_NAME, FILECSV_FIELD_LEVEL, FILECSV_FIELD_COLOUR,
                    FILECSV_FIELD_TEXTSCALE, FILECSV_FIELD_FEATURETYPE};
    for (int f : fields) {
        e.fieldTypes[e.numColumns] = f;
        e.columnWidths[e.numColumns++] = 18;
    }
    std::string text, error;
    ASSERT_EQ(fileCSVExport_exportText(text, roads, true, e, nullptr, nullptr, &error), HOST_SUCCESS);
    std::string path = dir.file("roads.prn");
    kltest::writeFile(path, text);

    FILECSV_SETTINGS s;
    s.separator = FILECSV_SEP_FIXEDWIDTH;
    s.skipLines = 1;
    s.numColumns = e.numColumns;
    for (int c = 0; c < e.numColumns; ++c) s.columnWidths[c] = 18;
    FILECSV_IMPORTRESULT result;
    PQLIB_SYMBOLOGYFEATURE* table = importWithPreview(path, s, result);
    // With the widths given, the preview still guesses each column's field type from the header's
    // 18-character cells.
    for (int c = 0; c < e.numColumns; ++c) EXPECT_EQ(s.fieldTypes[c], e.fieldTypes[c]) << c;
    EXPECT_EQ(feattest::shape(table->firstChild), "Edges(Kerb Centre Line)  Label");
    PQLIB_SYMBOLOGYFEATURE* label = feature_getLastSibling(table->firstChild);
    // Decimal text scales survive the fixed-width round trip: width 2.5 and height 3.25.
    EXPECT_EQ(label->symbology.sample.textWidth, 2.5);
    EXPECT_EQ(label->symbology.sample.textHeight, 3.25);
    EXPECT_STREQ(table->firstChild->firstChild->symbology.levelRange, "RE*");
    // A line that stops before its last column does not split into the columns.
    kltest::writeFile(path, text + "Short\r\n");
    // A fresh table keeps the earlier import's features out. The file now holds the header, five
    // data lines and the short line.
    PQLIB_SYMBOLOGYFEATURE* other = forest.table("Other");
    ASSERT_EQ(fileCSV_importCSV(other, path, s, result, &error), HOST_SUCCESS) << error;
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].message, "Line 7 was skipped: it ends before column 2 (5 characters).");
}

// The data file has a header, '#' comment lines, and rows with too few values, too many values or
// an unreadable value. Each bad row becomes one problem naming its line, and the other rows
// import.
TEST_F(FileCSVImport, LinesThatDoNotSplitAreReportedAndTheRestImports) {
    FILECSV_SETTINGS s;
    s.commentSymbol = "#";
    s.skipLines = 1;
    FILECSV_IMPORTRESULT result;
    PQLIB_SYMBOLOGYFEATURE* table = importWithPreview(kltest::dataPath("csv/skipped-lines.csv"), s, result);
    // The four columns come from the header that the preview read.
    EXPECT_EQ(s.numColumns, 4);
    EXPECT_EQ(feattest::shape(table->firstChild), "Kerb Quoted, name Last");
    ASSERT_EQ(result.problems.size(), 3u);
    EXPECT_EQ(result.problems[0].message, "Line 4 was skipped: it has 2 columns where 4 were expected.");
    EXPECT_EQ(result.problems[1].message, "Line 5 was skipped: Weight 'heavy' is not valid.");
    EXPECT_EQ(result.problems[2].message, "Line 8 was skipped: it has 5 columns where 4 were expected.");
    EXPECT_EQ(result.featuresImported, 3);
    // Fields read without a keyin switch their comparison on; the keyin is built from them.
    PQLIB_SYMBOLOGYFEATURE* kerb = table->firstChild;
    EXPECT_STREQ(kerb->symbology.sample.levelName, "Road Edge");
    EXPECT_STREQ(kerb->symbology.levelRange, "RE*");
    EXPECT_EQ(kerb->symbology.match.matchWeight, 1);
    // The generated keyin writes each entry as 'key=value;' followed by a line break.
    EXPECT_NE(std::string(kerb->symbology.keyin).find("lv=Road Edge;\n"), std::string::npos) << kerb->symbology.keyin;
    EXPECT_EQ(kerb->next->symbology.featureType, FEATURE_TYPE_TEXT);
    EXPECT_EQ(feature_getLastSibling(kerb)->symbology.sample.weight, PQSYMB_WEIGHT_BYLEVEL);
}

// With commentSymbol set to FILECSV_NONE, lines starting with '#' or '//' are data. Setting '//'
// then drops only the line that starts with it, because '#' is no longer a comment marker.
TEST_F(FileCSVImport, WithoutCommentSymbolEveryLineImports) {
    std::string path = dir.file("comments.csv");
    kltest::writeFile(path, "#first,L1\n//second,L2\n");
    FILECSV_SETTINGS s;
    s.commentSymbol = FILECSV_NONE;
    s.numColumns = 2;
    s.fieldTypes[0] = FILECSV_FIELD_NAME;
    s.fieldTypes[1] = FILECSV_FIELD_LEVEL;
    // columnIndex maps field slot 1 to column 1, counted from 0, so the name comes from column 0
    // and the level from column 1. skipLines stays at its default, so the first line is imported
    // too.
    s.columnIndex[1] = 1;
    FILECSV_IMPORTRESULT result;
    std::string error;
    PQLIB_SYMBOLOGYFEATURE* table = forest.table("T");
    ASSERT_EQ(fileCSV_importCSV(table, path, s, result, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(feattest::shape(table->firstChild), "#first //second");
    s.commentSymbol = "//";
    PQLIB_SYMBOLOGYFEATURE* other = forest.table("U");
    ASSERT_EQ(fileCSV_importCSV(other, path, s, result, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(feattest::shape(other->firstChild), "#first");
}

TEST_F(FileCSVImport, TreeFromFeatureAndParentIds) {
    // Parents may come after their children; an unknown parent and a repeated id leave features
    // at the top level, and a circle of parents is cut where it is found.
    std::string path = dir.file("ids.csv");
    kltest::writeFile(path,
                      "Feature ID,Parent ID,Feature Name\n"
                      "20,10,Child\n"
                      "10,0,Parent\n"
                      "30,99,Orphan\n"
                      "10,0,Twin\n"
                      "40,50,LoopA\n"
                      "50,40,LoopB\n"
                      "60,20,Grandchild\n");
    PQLIB_SYMBOLOGYFEATURE* existing = nullptr;
    PQLIB_SYMBOLOGYFEATURE* table = forest.table("T");
    existing = feattest::add(table, "Existing");
    FILECSV_SETTINGS s;
    s.skipLines = 1;
    FILECSV_IMPORTRESULT result;
    FILECSV_PREVIEW preview;
    std::string error;
    ASSERT_EQ(fileCSV_importPreview(path, s, preview, &error), HOST_SUCCESS) << error;
    ASSERT_EQ(fileCSV_importCSV(table, path, s, result, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(feattest::shape(table->firstChild), "Existing Parent(Child(Grandchild)) Orphan Twin LoopA(LoopB)");
    EXPECT_TRUE(feattest::linksConsistent(table->firstChild, table));
    EXPECT_EQ(table->firstChild, existing);
    EXPECT_TRUE(existing->next->flags & FEATURE_FLAG_GROUP);
    // Features that received children are flagged as groups: Parent and Child here.
    EXPECT_TRUE(existing->next->firstChild->flags & FEATURE_FLAG_GROUP);
    // Numbered with the forest.
    EXPECT_EQ(feattest::ids(table), "T=0/0 Existing=1/0 Parent=2/0 Child=3/2 Grandchild=4/3 Orphan=5/0 Twin=6/0 "
                                    "LoopA=7/0 LoopB=8/7");
    // Only the repeated id and the circle are reported. The unknown parent 99 puts Orphan at the
    // top level without any problem entry.
    ASSERT_EQ(result.problems.size(), 2u);
    EXPECT_EQ(result.problems[0].message,
              "Line 5: feature id 10 is already used by line 3; the feature was imported at the top level.");
    EXPECT_EQ(result.problems[1].lineNumber, 6);
    EXPECT_NE(result.problems[1].message.find("run in a circle"), std::string::npos);
}

// Flags 24 keep group and folderOpen (the same bits the flags case above keeps). Row one becomes a
// group that takes the default group name and no symbology, even with its other cells empty. Row
// two is an unnamed plain feature, which takes the name featureSym_getDefaultName builds from its
// symbology.
TEST_F(FileCSVImport, FlaggedGroupsKeepNoSymbologyAndUnnamedFeaturesAreNamed) {
    std::string path = dir.file("flags.csv");
    kltest::writeFile(path, "Feature Flags,Feature Name,Level,Feature Type\n24,,,\n0,,Walls,Shape\n");
    FILECSV_SETTINGS s;
    s.skipLines = 1;
    FILECSV_IMPORTRESULT result;
    PQLIB_SYMBOLOGYFEATURE* table = importWithPreview(path, s, result);
    ASSERT_NE(table->firstChild, nullptr);
    PQLIB_SYMBOLOGYFEATURE* group = table->firstChild;
    EXPECT_STREQ(group->symbology.name, "Untitled Group");
    EXPECT_EQ(group->flags, FEATURE_FLAG_GROUP | FEATURE_FLAG_FOLDEROPEN);
    EXPECT_STREQ(group->symbology.keyin, "");
    EXPECT_STREQ(group->symbology.sample.levelName, "");
    ASSERT_NE(group->next, nullptr);
    std::string generated;
    featureSym_getDefaultName(&group->next->symbology, generated);
    EXPECT_EQ(std::string(group->next->symbology.name), generated);
    // The generated name includes the level, quoted as lv='Walls'.
    EXPECT_NE(generated.find("lv='Walls'"), std::string::npos) << generated;
}

// Part one reads a code page 1252 file with semicolons. Part two reads a pipe-separated file with
// a quote qualifier and a four-character line prefix. Part three covers two settings the import
// refuses outright.
TEST_F(FileCSVImport, CodePageQualifierAndSkippedCharacters) {
    FILECSV_SETTINGS s;
    s.separator = FILECSV_SEP_SEMICOLON;
    s.commentSymbol = "{Semi-colon}";
    s.codePage = 1252;
    s.skipLines = 1;
    FILECSV_IMPORTRESULT result;
    PQLIB_SYMBOLOGYFEATURE* table = importWithPreview(kltest::dataPath("csv/cp1252.csv"), s, result);
    EXPECT_EQ(s.fieldTypes[0], FILECSV_FIELD_NAME);
    EXPECT_EQ(s.fieldTypes[1], FILECSV_FIELD_LEVEL);
    EXPECT_EQ(s.fieldTypes[2], FILECSV_FIELD_COLOUR);
    EXPECT_EQ(s.fieldTypes[3], FILECSV_FIELD_ELEMENTTYPE);
    ASSERT_NE(table->firstChild, nullptr);
    EXPECT_STREQ(table->firstChild->symbology.name, "Stra\xC3\x9F" "e");
    EXPECT_STREQ(table->firstChild->symbology.sample.levelName, "Stra\xC3\x9F" "en\xE2\x82\xAC");
    EXPECT_EQ(table->firstChild->symbology.sample.elementType, 4);

    std::string path = dir.file("quoted.txt");
    // skipChars 4 removes the 'ID: ' prefix of each line. The quoted 'a|b' keeps its pipe, and a
    // doubled quote inside quotes reads as a single one.
    kltest::writeFile(path, "\xEF\xBB\xBF" "ID: 'a|b'|x\nID: 'it''s'|y\n");
    FILECSV_SETTINGS q;
    q.separator = "|";
    q.textQualifier = "'";
    q.skipChars = 4;
    q.numColumns = 2;
    q.fieldTypes[0] = FILECSV_FIELD_NAME;
    q.fieldTypes[1] = FILECSV_FIELD_LEVEL;
    q.columnIndex[1] = 1;
    PQLIB_SYMBOLOGYFEATURE* other = forest.table("Q");
    std::string error;
    ASSERT_EQ(fileCSV_importCSV(other, path, q, result, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(feattest::shape(other->firstChild), "a|b it's");

    // Both refusals stop the whole import with an error and add nothing to the table, whose shape
    // stays as part two left it.
    q.codePage = 932;
    EXPECT_EQ(fileCSV_importCSV(other, path, q, result, &error), HOST_ERROR);
    // The message lists the only code pages the import reads: 65001, 1252 and 28591.
    EXPECT_EQ(error, "Code page 932 cannot be read; use 65001 (UTF-8), 1252 or 28591 (Western European).");
    q.codePage = 65001;
    q.separator = "||";
    EXPECT_EQ(fileCSV_importCSV(other, path, q, result, &error), HOST_ERROR);
    EXPECT_EQ(error, "The file cannot be split: the separator '||' is not one character.");
    EXPECT_EQ(feattest::shape(other->firstChild), "a|b it's");
}

// Each failure to open returns HOST_ERROR and adds exactly one message to hostUi_history, so the
// history grows by one entry per case.
TEST_F(FileCSVImport, MissingFileStopsTheImportWithItsMessage) {
    PQLIB_SYMBOLOGYFEATURE* table = forest.table("T");
    FILECSV_SETTINGS s;
    s.numColumns = 1;
    s.fieldTypes[0] = FILECSV_FIELD_NAME;
    FILECSV_IMPORTRESULT result;
    std::string path = dir.file("missing.csv"), error;
    EXPECT_EQ(fileCSV_importCSV(table, path, s, result, &error), HOST_ERROR);
    ASSERT_EQ(hostUi_history().size(), 1u);
    EXPECT_EQ(hostUi_history()[0].text, "Couldn't find CSV file:\n '" + path + "'");
    // A folder in its place cannot be read, and the message says what it is (no other program
    // holds it).
    std::string folder = dir.file("folder.csv");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(fileCSV_importCSV(table, folder, s, result, &error), HOST_ERROR);
    ASSERT_EQ(hostUi_history().size(), 2u);
    EXPECT_EQ(hostUi_history()[1].text, "cannot read '" + folder + "': is a folder, not a file");
    // So can a device that never ends: refused at once, not read.
    EXPECT_EQ(fileCSV_importCSV(table, "/dev/zero", s, result, &error), HOST_ERROR);
    ASSERT_EQ(hostUi_history().size(), 3u);
    EXPECT_EQ(hostUi_history()[2].text, "cannot read '/dev/zero': is not a regular file");
    // A file that exists but cannot be opened keeps the message that says why that may be.
    std::string locked = dir.file("locked.csv");
    kltest::writeFile(locked, "Name\nA\n");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    if (::access(locked.c_str(), R_OK) != 0) {  // root reads it anyway
        EXPECT_EQ(fileCSV_importCSV(table, locked, s, result, &error), HOST_ERROR);
        ASSERT_EQ(hostUi_history().size(), 4u);
        // This message differs from the missing-file one: the file exists, so the text points to
        // another program's exclusive lock as a possible cause.
        EXPECT_EQ(hostUi_history()[3].text,
                  "ERROR: Couldn't open Ascii Text/CSV file:\n '" + locked +
                      "'\n\nPlease make sure this file is not currently open in Microsoft Excel or any other program "
                      "that may put an exclusive lock on the file.");
    }
    // None of the failed imports added a feature to the table.
    EXPECT_EQ(table->firstChild, nullptr);
}

// previewLines 2 limits the dialog to two data lines after the skipped header. The second, 'Too |
// few', has only two columns and is still shown, even though the import skips that line.
TEST_F(FileCSVImport, PreviewShowsTheFirstLinesAndTheAssignment) {
    FILECSV_SETTINGS s;
    s.commentSymbol = "#";
    s.skipLines = 1;
    s.previewLines = 2;
    FILECSV_PREVIEW preview;
    std::string path = kltest::dataPath("csv/skipped-lines.csv"), error;
    ASSERT_EQ(fileCSV_importPreview(path, s, preview, &error), HOST_SUCCESS) << error;
    // The dialog text lists each column's assigned field, then each preview line with its cells
    // joined by ' | '; the level cell shows the name and range together.
    EXPECT_EQ(fileCSV_importPreviewUpdateDialog(preview, s),
              "Preview of file: '" + path + "'\n"
              "Column 1: Feature Name\nColumn 2: Level\nColumn 3: Weight\nColumn 4: Feature Type\n"
              "Kerb | Road Edge [RE*] | 2 | Linear\n"
              "Too | few\n");
    // An assignment made for as many columns stands; for another count it is guessed again.
    s.fieldTypes[0] = FILECSV_FIELD_DESCRIPTION;
    ASSERT_EQ(fileCSV_importPreview(path, s, preview, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(s.fieldTypes[0], FILECSV_FIELD_DESCRIPTION);
    // Declaring 2 columns against a file of 4 makes the stored assignment stale, so the preview
    // guesses again: 4 columns, with the name first.
    s.numColumns = 2;
    ASSERT_EQ(fileCSV_importPreview(path, s, preview, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(s.numColumns, 4);
    EXPECT_EQ(s.fieldTypes[0], FILECSV_FIELD_NAME);
}

}  // namespace
