/*
 * Checks the CSV helpers that import and export share. These cover the table between field codes
 * and column names, guessing a field from a header, the brace-named separator, comment and
 * qualifier tokens, the "value [range]" cell syntax, and the XML settings file. Each test builds
 * its own input, and the settings tests work in a temporary folder. The settings tests fix the
 * exact bytes written and the wording of load errors, so any change to the file format or to those
 * messages must be made here too.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/featuretables/file/fileCSV.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

namespace {

// Code 0 and codes from 2 on have names, and code 0's name is the empty string. Code 1, negative
// codes and codes past the last one are refused. The final loop checks that guessing from each
// field's own name gives back its code, so a new name must not contain a keyword that another
// field claims first.
TEST(FileCSV, FieldNamesCoverEveryCodeAndRefuseTheGaps) {
    struct Case {
        int code;
        const char* name;
    } cases[] = {
        {0, ""}, {2, "Feature Name"}, {9, "Text Scale"}, {23, "Feature Flags"}, {26, "List Hierarchy"},
        {27, "Key-in"}, {33, "Colour (RGB)"}, {34, "GDM Cascade #"}, {41, "Font Style Range"},
        {42, "Line Style Scale"},
    };
    for (const Case& c : cases) {
        // Starting from "x" shows that code 0 really writes the empty name instead of leaving the
        // output alone.
        std::string out = "x";
        EXPECT_EQ(fileCSV_getFieldName(out, c.code), HOST_SUCCESS) << c.code;
        EXPECT_EQ(out, c.name);
    }
    for (int bad : {1, -1, 43, 1000}) {
        // A refused code must leave the output as it was, which the value "kept" shows.
        std::string out = "kept";
        EXPECT_EQ(fileCSV_getFieldName(out, bad), HOST_ERROR) << bad;
        EXPECT_EQ(out, "kept");
    }
    // Every field's own header reads back as that field.
    for (int code = 2; code <= FILECSV_FIELD_LAST; ++code) {
        std::string name;
        fileCSV_getFieldName(name, code);
        EXPECT_EQ(fileCSV_guessFieldType(name), code) << name;
    }
}

// Guessing ignores case and knows synonyms, such as Layer for level, Block for cell name and
// Command for key-in. When a header holds both a general and a specific word, the specific field
// wins: "Fill Color" is fill colour, "Dim Style" is dimension style and "Text style name" is text
// style. A bare "Style" is line style, and a header that matches nothing gives FILECSV_FIELD_NONE.
TEST(FileCSV, HeaderKeywordsPreferTheSpecificWord) {
    struct Case {
        const char* header;
        int field;
    } cases[] = {
        {"LAYER", FILECSV_FIELD_LEVEL},
        {"Fill Color", FILECSV_FIELD_FILLCOLOUR},
        {"Pen colour", FILECSV_FIELD_COLOUR},
        {"RGB Colour", FILECSV_FIELD_COLOURRGB},
        {"Text style name", FILECSV_FIELD_TEXTSTYLE},
        {"Style", FILECSV_FIELD_LINESTYLE},
        {"Dim Style", FILECSV_FIELD_DIMSTYLE},
        {"ParentID", FILECSV_FIELD_PARENTID},
        {"FeatureID", FILECSV_FIELD_FEATUREID},
        {"Hierarchy", FILECSV_FIELD_HIERARCHY},
        {"Feature", FILECSV_FIELD_NAME},
        {"Element", FILECSV_FIELD_ELEMENTTYPE},
        {"Type", FILECSV_FIELD_FEATURETYPE},
        {"Block", FILECSV_FIELD_CELLNAME},
        {"Cell Library", FILECSV_FIELD_CELLLIBRARY},
        {"Text Height", FILECSV_FIELD_TEXTHEIGHT},
        {"char width", FILECSV_FIELD_TEXTWIDTH},
        {"Command", FILECSV_FIELD_KEYIN},
        {"Justification", FILECSV_FIELD_JUSTIFICATION},
        {"Line spacing", FILECSV_FIELD_LINESPACING},
        {"Descr.", FILECSV_FIELD_DESCRIPTION},
        {"Remarks", FILECSV_FIELD_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(fileCSV_guessFieldType(c.header), c.field) << c.header;
}

// Brace names map to their characters, and anything else passes through as typed, so "|" stays
// "|". Fixed width is the empty separator. The set functions go the other way, and "{none}" stands
// for an empty text qualifier; for comment symbols, "{none}" gives the empty string.
TEST(FileCSV, SeparatorCommentAndQualifierNames) {
    EXPECT_EQ(fileCSV_getSeparator("{Comma}"), ",");
    EXPECT_EQ(fileCSV_getSeparator("{Space}"), " ");
    EXPECT_EQ(fileCSV_getSeparator("{Semi-colon}"), ";");
    EXPECT_EQ(fileCSV_getSeparator("{Colon}"), ":");
    EXPECT_EQ(fileCSV_getSeparator("{Tab}"), "\t");
    EXPECT_EQ(fileCSV_getSeparator("{Fixed Width}"), "");
    EXPECT_EQ(fileCSV_getSeparator("|"), "|");
    EXPECT_EQ(fileCSV_setSeparator("\t"), "{Tab}");
    EXPECT_EQ(fileCSV_setSeparator(""), "{Fixed Width}");
    EXPECT_EQ(fileCSV_setSeparator("|"), "|");
    EXPECT_TRUE(fileCSV_isFixedWidth("{Fixed Width}"));
    EXPECT_FALSE(fileCSV_isFixedWidth("{Comma}"));

    EXPECT_EQ(fileCSV_getCommentSymbols("'"), "'");
    EXPECT_EQ(fileCSV_getCommentSymbols("{Colon}"), ":");
    EXPECT_EQ(fileCSV_getCommentSymbols("{Semi-colon}"), ";");
    EXPECT_EQ(fileCSV_getCommentSymbols("//"), "//");
    EXPECT_EQ(fileCSV_getCommentSymbols("{none}"), "");
    EXPECT_EQ(fileCSV_getCommentSymbols("REM"), "REM");

    EXPECT_EQ(fileCSV_getTextQualifier("\""), "\"");
    EXPECT_EQ(fileCSV_getTextQualifier("'"), "'");
    EXPECT_EQ(fileCSV_getTextQualifier("{none}"), "");
    EXPECT_EQ(fileCSV_setTextQualifier(""), "{none}");
    EXPECT_EQ(fileCSV_setTextQualifier("'"), "'");
}

// A field counts as a value and range when it ends in a bracketed part. The range runs from the
// first "[" to the last "]", so "Road [[A-C]*]" keeps its inner brackets. Spaces inside the
// brackets are kept, while spaces around the value are trimmed. A "]" before the "[" or an
// unclosed "[" makes no range, and the whole field becomes the value with an empty range. Writing
// puts one space before the brackets and leaves the brackets out when the range is empty.
TEST(FileCSV, ValueAndRangeStrings) {
    struct Case {
        const char* field;
        bool isRange;
        const char* value;
        const char* range;
    } cases[] = {
        {"ABC [A*]", true, "ABC", "A*"},
        {"ABC", false, "ABC", ""},
        {"  ABC   [ 1-5 ]", true, "ABC", " 1-5 "},
        {"Road [[A-C]*]", true, "Road", "[A-C]*"},
        {"] before [", false, "] before [", ""},
        {"open [ only", false, "open [ only", ""},
        {"[R*]", true, "", "R*"},
    };
    for (const Case& c : cases) {
        // The "?" starting values show that both outputs are set whichever way the read goes.
        std::string value = "?", range = "?";
        EXPECT_EQ(fileCSV_isValueAndRangeString(c.field), c.isRange) << c.field;
        EXPECT_EQ(fileCSV_readValueAndRangeString(c.field, value, range), c.isRange) << c.field;
        EXPECT_EQ(value, c.value) << c.field;
        EXPECT_EQ(range, c.range) << c.field;
    }
    EXPECT_EQ(fileCSV_writeValueAndRangeString("ABC", "A*"), "ABC [A*]");
    EXPECT_EQ(fileCSV_writeValueAndRangeString("ABC", ""), "ABC");
}

// The file is an XML declaration and a root element that carries the scalar settings as attributes
// in a fixed order. It holds one Column element per column, with the field code, width and index.
// Here FILECSV_FIELD_NAME is written as 2 and FILECSV_FIELD_LEVEL as 4.
TEST(FileCSV, SettingsFileIsWrittenAsDocumentedAndReadsBack) {
    kltest::TempDir dir;
    FILECSV_SETTINGS s;
    s.separator = "{Semi-colon}";
    s.commentSymbol = "#";
    s.skipLines = 1;
    s.numColumns = 2;
    s.previewLines = 15;
    s.skipChars = 3;
    s.textQualifier = "'";
    s.rangesWildcardLevel = 4;
    s.codePage = 1252;
    s.windowWidth = 640;
    s.windowHeight = 480;
    s.fieldTypes[0] = FILECSV_FIELD_NAME;
    s.fieldTypes[1] = FILECSV_FIELD_LEVEL;
    s.columnWidths[0] = 12;
    s.columnWidths[1] = 20;
    s.columnIndex[0] = 1;
    s.columnIndex[1] = 0;
    std::string path = dir.file("csv.xml"), error;
    ASSERT_EQ(fileCSV_saveSettingsFile(s, path, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(kltest::readFile(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<CSV_Import_Settings Separator=\"{Semi-colon}\" CommentSymbol=\"#\" SkipLines=\"1\" NumColumns=\"2\" "
              "PreviewLines=\"15\" SkipChars=\"3\" TextQualifier=\"'\" RangesWildcardLevel=\"4\" CodePage=\"1252\" "
              "WindowWidth=\"640\" WindowHeight=\"480\">\n"
              "  <Column FieldTypes=\"2\" ColumnWidths=\"12\" ColumnIndex=\"1\" />\n"
              "  <Column FieldTypes=\"4\" ColumnWidths=\"20\" ColumnIndex=\"0\" />\n"
              "</CSV_Import_Settings>\n");

    FILECSV_SETTINGS back;
    ASSERT_EQ(fileCSV_loadSettingsFile(back, path, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(back.separator, "{Semi-colon}");
    EXPECT_EQ(back.commentSymbol, "#");
    EXPECT_EQ(back.textQualifier, "'");
    EXPECT_EQ(back.skipLines, 1);
    EXPECT_EQ(back.skipChars, 3);
    EXPECT_EQ(back.previewLines, 15);
    EXPECT_EQ(back.rangesWildcardLevel, 4);
    EXPECT_EQ(back.codePage, 1252);
    EXPECT_EQ(back.windowWidth, 640);
    EXPECT_EQ(back.windowHeight, 480);
    EXPECT_EQ(back.numColumns, 2);
    EXPECT_EQ(back.fieldTypes[1], FILECSV_FIELD_LEVEL);
    EXPECT_EQ(back.columnWidths[1], 20);
    EXPECT_EQ(back.columnIndex[0], 1);
}

// Each case writes one broken file and loads it over settings whose separator is "{Tab}". The load
// must fail, name the file in the error, say what is wrong, and leave the separator as it was.
TEST(FileCSV, BadSettingsFilesAreRefusedAndChangeNothing) {
    kltest::TempDir dir;
    // The shared head leaves out NumColumns and leaves the tag open, so each case appends its own
    // count and columns.
    const std::string head =
        "<CSV_Import_Settings Separator=\"{Comma}\" CommentSymbol=\"#\" SkipLines=\"1\" PreviewLines=\"5\" "
        "SkipChars=\"0\" TextQualifier=\"&quot;\" RangesWildcardLevel=\"1\" CodePage=\"65001\" WindowWidth=\"1\" "
        "WindowHeight=\"1\" ";
    struct Case {
        const char* name;
        std::string xml;
        const char* expected;  // part of the error
    } cases[] = {
        {"root", "<Other/>", "the root element is \"Other\""},
        {"missing", head + "/>", "attribute \"NumColumns\" is missing"},
        {"count", head + "NumColumns=\"2\"><Column FieldTypes=\"2\" ColumnWidths=\"0\" ColumnIndex=\"0\"/></CSV_Import_Settings>",
         "\"NumColumns\" is 2 but there are 1 \"Column\" elements"},
        {"field", head + "NumColumns=\"1\"><Column FieldTypes=\"43\" ColumnWidths=\"0\" ColumnIndex=\"0\"/></CSV_Import_Settings>",
         "(column 1): attribute \"FieldTypes\" is \"43\""},
        {"code1", head + "NumColumns=\"1\"><Column FieldTypes=\"1\" ColumnWidths=\"0\" ColumnIndex=\"0\"/></CSV_Import_Settings>",
         "\"FieldTypes\" 1 is not a field type"},
        {"toomany", head + "NumColumns=\"41\"/>", "attribute \"NumColumns\" is \"41\""},
        {"notxml", "<CSV_Import_Settings", ""},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(std::string(c.name) + ".xml");
        kltest::writeFile(path, c.xml);
        FILECSV_SETTINGS s;
        s.separator = "{Tab}";
        std::string error;
        EXPECT_EQ(fileCSV_loadSettingsFile(s, path, &error), HOST_ERROR) << c.name;
        // For the unreadable file the expected text is empty, and find matches that at position 0,
        // so only the path and the kept separator are really checked.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(s.separator, "{Tab}") << c.name;
    }
}

}  // namespace
