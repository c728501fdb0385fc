// Delimited and fixed-width text files of feature tables: the field types (which criterion a
// column carries and its header text), the names of separators, comment symbols and text
// qualifiers as the dialogs and the settings file spell them, the "value [range]" form of
// fields that carry a range string, and the import settings with their XML settings file.
//
// This module owns the one process-wide import settings record (fileCSV_importSettings) and the
// one export settings record (fileCSV_exportSettings); both live from first use to the end of the
// process.  The export itself is fileCSVExport, the import fileCSVImport, the keyins fileCSVCmd.
#pragma once

#include <cstdint>
#include <string>

// Field types: the column-to-field assignment.  Code 1 is not a field type.
enum FileCSVField : int32_t {
    FILECSV_FIELD_NONE = 0,            // column not used
    FILECSV_FIELD_NAME = 2,
    FILECSV_FIELD_DESCRIPTION = 3,
    FILECSV_FIELD_LEVEL = 4,
    FILECSV_FIELD_COLOUR = 5,
    FILECSV_FIELD_WEIGHT = 6,
    FILECSV_FIELD_LINESTYLE = 7,
    FILECSV_FIELD_TEXTSTYLE = 8,
    FILECSV_FIELD_TEXTSCALE = 9,       // text width and height together
    FILECSV_FIELD_TEXTWIDTH = 10,
    FILECSV_FIELD_TEXTHEIGHT = 11,
    FILECSV_FIELD_TEXTFONT = 12,
    FILECSV_FIELD_JUSTIFICATION = 13,
    FILECSV_FIELD_LINESPACING = 14,
    FILECSV_FIELD_CELLNAME = 15,
    FILECSV_FIELD_CELLSCALE = 16,
    FILECSV_FIELD_CELLLIBRARY = 17,
    FILECSV_FIELD_FEATURETYPE = 18,
    FILECSV_FIELD_GRAPHICGROUP = 19,
    FILECSV_FIELD_DIMSTYLE = 20,
    FILECSV_FIELD_FILLCOLOUR = 21,
    FILECSV_FIELD_ELEMENTTYPE = 22,
    FILECSV_FIELD_FLAGS = 23,
    FILECSV_FIELD_FEATUREID = 24,
    FILECSV_FIELD_PARENTID = 25,
    FILECSV_FIELD_HIERARCHY = 26,      // "id-parentId"
    FILECSV_FIELD_KEYIN = 27,
    FILECSV_FIELD_TAGSETS = 28,
    FILECSV_FIELD_TAGDEFINITIONS = 29,
    FILECSV_FIELD_TAGVALUES = 30,
    FILECSV_FIELD_TAGCOUNT = 31,
    FILECSV_FIELD_TAGFEATURE = 32,
    FILECSV_FIELD_COLOURRGB = 33,
    FILECSV_FIELD_GDMCASCADE = 34,     // utility-network data exchange; carried as empty text
    FILECSV_FIELD_LEVELRANGE = 35,
    FILECSV_FIELD_COLOURRANGE = 36,
    FILECSV_FIELD_WEIGHTRANGE = 37,
    FILECSV_FIELD_STYLERANGE = 38,
    FILECSV_FIELD_TEXTSTYLERANGE = 39,
    FILECSV_FIELD_DIMSTYLERANGE = 40,
    FILECSV_FIELD_FONTRANGE = 41,
    FILECSV_FIELD_LINESTYLESCALE = 42,
};
constexpr int32_t FILECSV_FIELD_LAST = 42;

// The per-column tables hold this many entries.
constexpr int FILECSV_MAX_COLUMNS = 40;
// Bounds of the counts a settings file gives: a fixed-width column holds at most the longest
// text of a feature (its keyin text), and no count may make a reader allocate without bound.
constexpr int32_t FILECSV_MAX_COLUMN_WIDTH = 8192;
constexpr int32_t FILECSV_MAX_COUNT = 1000000;  // lines or characters to skip, preview lines

// Names as the dialogs and the settings file spell them.
constexpr const char* FILECSV_SEP_COMMA = "{Comma}";
constexpr const char* FILECSV_SEP_SPACE = "{Space}";
constexpr const char* FILECSV_SEP_SEMICOLON = "{Semi-colon}";
constexpr const char* FILECSV_SEP_COLON = "{Colon}";
constexpr const char* FILECSV_SEP_TAB = "{Tab}";
constexpr const char* FILECSV_SEP_FIXEDWIDTH = "{Fixed Width}";
constexpr const char* FILECSV_NONE = "{none}";

// The import settings.  Texts hold the names ("{Comma}", "{none}", ...); the per-column tables
// are indexed by the column of the assignment: fieldTypes[i] is the field of column i, read
// from source column columnIndex[i] of a line (or, fixed width, columnWidths[i] characters).
struct FILECSV_SETTINGS {
    std::string separator = FILECSV_SEP_COMMA;
    std::string commentSymbol = FILECSV_NONE;
    int32_t skipLines = 0;       // lines skipped at the top (a header line counts)
    int32_t numColumns = 0;      // columns of the assignment
    int32_t previewLines = 20;   // lines shown by the preview
    int32_t skipChars = 0;       // characters skipped at the start of every line
    std::string textQualifier = "\"";
    int32_t rangesWildcardLevel = 1;  // PQSTRING_WILDCARD_Level of imported range strings
    int32_t codePage = 65001;    // 65001 (or 0) UTF-8; 1252 and 28591 single-byte Western
    int32_t windowWidth = 800, windowHeight = 600;
    int32_t fieldTypes[FILECSV_MAX_COLUMNS] = {};
    int32_t columnWidths[FILECSV_MAX_COLUMNS] = {};
    int32_t columnIndex[FILECSV_MAX_COLUMNS] = {};
};

// The export settings.
struct FILECSV_EXPORTSETTINGS {
    std::string separator = FILECSV_SEP_COMMA;
    int32_t numColumns = 0;
    int32_t fieldTypes[FILECSV_MAX_COLUMNS] = {};
    int32_t columnWidths[FILECSV_MAX_COLUMNS] = {};  // fixed width only
    bool header = true;          // a first line of header texts
    bool labelledAxes = false;   // "X=1 Y=1 Z=1 " and "w = 2 h = 3" instead of "1 x 1 x 1", "2 x 3"
    bool openAfterExport = false;  // open the written file in its registered program
};

// The process-wide records.
FILECSV_SETTINGS& fileCSV_importSettings();
FILECSV_EXPORTSETTINGS& fileCSV_exportSettings();

// Header text of a field type ("" for code 0).  PQLIB_ERROR for 1, negative codes and codes
// above 42; out untouched then.
int fileCSV_getFieldName(std::string& out, int32_t code);
// The field type whose header text equals text (case ignored); -1 when none.
int32_t fileCSV_getFieldByName(const std::string& text);
// The field type a header text suggests: an exact header text first, then the keywords, the
// more specific before the general ("Fill Colour" before "Colour", "Text Style" before
// "Style", "Feature Type" before "Feature"); FILECSV_FIELD_NONE when nothing is recognised.
int32_t fileCSV_guessFieldType(const std::string& header);

// The characters a separator name stands for: "{Comma}" ",", "{Space}" " ", "{Semi-colon}" ";",
// "{Colon}" ":", "{Tab}" "\t", "{Fixed Width}" "" (columns by width); any other text itself.
std::string fileCSV_getSeparator(const std::string& name);
// The name of separator characters (the reverse; "" gives "{Fixed Width}").
std::string fileCSV_setSeparator(const std::string& separator);
bool fileCSV_isFixedWidth(const std::string& separatorName);
// The comment symbol a name stands for: "'", "{Colon}" ":", "{Semi-colon}" ";", "#", "/*", "//",
// "%", "{none}" "" (no comment symbol); any other text itself.
std::string fileCSV_getCommentSymbols(const std::string& name);
// The text qualifier a name stands for: "\"", "'", "{none}" "" (no qualifier); any other text
// itself.  fileCSV_setTextQualifier gives the name ("" -> "{none}").
std::string fileCSV_getTextQualifier(const std::string& name);
std::string fileCSV_setTextQualifier(const std::string& qualifier);

// A field of the form "value [range]": an opening square bracket followed later by a closing one.
bool fileCSV_isValueAndRangeString(const std::string& field);
// Splits a field: the value is the text before the opening bracket with blanks trimmed, the range
// the text between the brackets.  A field without brackets is a value only (range empty, false
// returned); true when a range was found.
bool fileCSV_readValueAndRangeString(const std::string& field, std::string& value, std::string& range);
// "%s [%s]", or the value alone when the range is empty.
std::string fileCSV_writeValueAndRangeString(const std::string& value, const std::string& range);

// The settings file: root "CSV_Import_Settings" with the attributes "Separator",
// "CommentSymbol", "SkipLines", "NumColumns", "PreviewLines", "SkipChars", "TextQualifier",
// "RangesWildcardLevel", "CodePage", "WindowWidth", "WindowHeight", and one "Column" per column
// ("FieldTypes", "ColumnWidths", "ColumnIndex").  Saving replaces the file whole or not at all.
// Loading checks everything before it changes *settings; on failure *error names the file and
// what is wrong and *settings is as it was.
int fileCSV_saveSettingsFile(const FILECSV_SETTINGS& settings, const std::string& path, std::string* error);
int fileCSV_loadSettingsFile(FILECSV_SETTINGS& settings, const std::string& path, std::string* error);
