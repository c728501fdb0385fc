/*
 * Maps the field codes, separators, comment symbols and text qualifiers of delimited-text import
 * between display names and the values they stand for, guesses a column's field code from its
 * header text, and splits or joins "value [range]" cells. It also saves and loads the import
 * settings as an XML file with one root element of attributes and one Column child per column. The
 * settings objects themselves are process-wide instances handed out by reference.
 */
#include "app/featuretables/file/fileCSV.h"

#include <cstring>

#include "host/hostText.h"
#include "host/hostXml.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringMatch.h"

namespace {

// Indexed by field code: entry 0 is an unused column and entry 1 is null because 1 is not a field
// type, so lookups must skip index 1.
const char* const kFieldNames[FILECSV_FIELD_LAST + 1] = {
    "",                        // 0 column not used
    nullptr,                   // 1 not a field type
    "Feature Name", "Description", "Level", "Colour", "Weight", "Line Style", "Text Style",
    "Text Scale", "Text Width", "Text Height", "Text Font", "Text Justification", "Line Spacing",
    "Cell Name", "Cell Scale", "Cell Library", "Feature Type", "Graphic Group",
    "Dimension Style", "Fill Colour", "Element Type", "Feature Flags", "Feature ID", "Parent ID",
    "List Hierarchy", "Key-in", "Tag Sets", "Tag Definitions", "Tag Values", "Tag Count",
    "Tag Feature", "Colour (RGB)", "GDM Cascade #", "Level Range", "Colour Range",
    "Weight Range", "Line Style Range", "Text Style Range", "Dimension Style Range",
    "Font Style Range", "Line Style Scale",
};

struct NamePair {
    const char* name;
    const char* text;
};

// The fixed-width entry maps to an empty separator, which fileCSV_isFixedWidth tests for.
const NamePair kSeparators[] = {
    {FILECSV_SEP_COMMA, ","},      {FILECSV_SEP_SPACE, " "}, {FILECSV_SEP_SEMICOLON, ";"},
    {FILECSV_SEP_COLON, ":"},      {FILECSV_SEP_TAB, "\t"},  {FILECSV_SEP_FIXEDWIDTH, ""},
};

const NamePair kComments[] = {
    {"'", "'"}, {"{Colon}", ":"}, {"{Semi-colon}", ";"}, {"#", "#"},
    {"/*", "/*"}, {"//", "//"}, {"%", "%"}, {FILECSV_NONE, ""},
};

const NamePair kQualifiers[] = {{"\"", "\""}, {"'", "'"}, {FILECSV_NONE, ""}};

// A name not found in the table is returned as it stands, so a custom separator such as "|" passes
// through as its own text.
template <size_t N>
std::string lookUpText(const NamePair (&table)[N], const std::string& name) {
    for (const NamePair& p : table)
        if (name == p.name) return p.text;
    return name;
}

// The reverse lookup; a text not found in the table is returned unchanged as its own name.
template <size_t N>
std::string lookUpName(const NamePair (&table)[N], const std::string& text) {
    for (const NamePair& p : table)
        if (text == p.text) return p.name;
    return text;
}

// Keywords of header texts in the order they are tried: a keyword that is part of another
// (Colour in Fill Colour, Style in Text Style, Feature in Feature Type) comes after it.
struct HeaderKeyword {
    const char* word;
    int32_t field;
};

// For example, "Cell Library Path" has no exact match; "Cell Library" is reached before "Cell" and
// "Library", so it gives the cell library field rather than the cell name.
const HeaderKeyword kHeaderKeywords[] = {
    {"List Hierarchy", FILECSV_FIELD_HIERARCHY}, {"Hierarchy", FILECSV_FIELD_HIERARCHY},
    {"Parent ID", FILECSV_FIELD_PARENTID}, {"ParentID", FILECSV_FIELD_PARENTID},
    {"Feature ID", FILECSV_FIELD_FEATUREID}, {"FeatureID", FILECSV_FIELD_FEATUREID},
    {"Feature Flags", FILECSV_FIELD_FLAGS},
    {"Feature Type", FILECSV_FIELD_FEATURETYPE},
    {"Element Type", FILECSV_FIELD_ELEMENTTYPE},
    {"Feature Name", FILECSV_FIELD_NAME},
    {"RGB Colour", FILECSV_FIELD_COLOURRGB}, {"Colour (RGB)", FILECSV_FIELD_COLOURRGB},
    {"Tag Sets", FILECSV_FIELD_TAGSETS}, {"Tag Definitions", FILECSV_FIELD_TAGDEFINITIONS},
    {"Tag Count", FILECSV_FIELD_TAGCOUNT}, {"Tag Feature", FILECSV_FIELD_TAGFEATURE},
    {"Tag Values", FILECSV_FIELD_TAGVALUES},
    {"Fill Color", FILECSV_FIELD_FILLCOLOUR}, {"Fill Colour", FILECSV_FIELD_FILLCOLOUR},
    {"Fill", FILECSV_FIELD_FILLCOLOUR},
    {"Cell Library", FILECSV_FIELD_CELLLIBRARY}, {"Library", FILECSV_FIELD_CELLLIBRARY},
    {"Cell Scale", FILECSV_FIELD_CELLSCALE},
    {"Text Style", FILECSV_FIELD_TEXTSTYLE}, {"TEXTST", FILECSV_FIELD_TEXTSTYLE},
    {"DimStyle", FILECSV_FIELD_DIMSTYLE}, {"Dim Style", FILECSV_FIELD_DIMSTYLE},
    {"Dimension", FILECSV_FIELD_DIMSTYLE},
    {"Text Scale", FILECSV_FIELD_TEXTSCALE},
    {"spacing", FILECSV_FIELD_LINESPACING},
    {"just", FILECSV_FIELD_JUSTIFICATION},
    {"font", FILECSV_FIELD_TEXTFONT},
    {"width", FILECSV_FIELD_TEXTWIDTH}, {"height", FILECSV_FIELD_TEXTHEIGHT},
    {"Size", FILECSV_FIELD_TEXTSCALE},
    {"Keyin", FILECSV_FIELD_KEYIN}, {"Command", FILECSV_FIELD_KEYIN},
    {"Weight", FILECSV_FIELD_WEIGHT},
    {"By Level", FILECSV_FIELD_COLOUR}, {"ByLevel", FILECSV_FIELD_COLOUR},
    {"Color", FILECSV_FIELD_COLOUR}, {"colour", FILECSV_FIELD_COLOUR},
    {"Style", FILECSV_FIELD_LINESTYLE},
    {"Level", FILECSV_FIELD_LEVEL}, {"Layer", FILECSV_FIELD_LEVEL},
    {"Cell", FILECSV_FIELD_CELLNAME}, {"Block", FILECSV_FIELD_CELLNAME},
    {"Line", FILECSV_FIELD_LINESTYLE},
    {"Text", FILECSV_FIELD_TEXTSTYLE},
    {"Descr", FILECSV_FIELD_DESCRIPTION},
    {"Type", FILECSV_FIELD_FEATURETYPE},
    {"Element", FILECSV_FIELD_ELEMENTTYPE},
    {"Feature", FILECSV_FIELD_NAME}, {"Name", FILECSV_FIELD_NAME},
};

}  // namespace

FILECSV_SETTINGS& fileCSV_importSettings() {
    // Function-local statics are built on first call, and every caller after that shares the same
    // instance.
    static FILECSV_SETTINGS settings;
    return settings;
}

FILECSV_EXPORTSETTINGS& fileCSV_exportSettings() {
    static FILECSV_EXPORTSETTINGS settings;
    return settings;
}

int fileCSV_getFieldName(std::string& out, int32_t code) {
    // Code 1 is refused through its null entry, and codes outside 0..FILECSV_FIELD_LAST are
    // refused before indexing.
    if (code < 0 || code > FILECSV_FIELD_LAST || kFieldNames[code] == nullptr) return PQLIB_ERROR;
    out = kFieldNames[code];
    return PQLIB_SUCCESS;
}

int32_t fileCSV_getFieldByName(const std::string& text) {
    std::string t = hostText_trimBlanks(text);
    if (t.empty()) return -1;
    // Starting at 2 skips the empty name of code 0 and the null entry of code 1.
    for (int32_t code = 2; code <= FILECSV_FIELD_LAST; ++code)
        if (hostText_equalNoCase(t, kFieldNames[code])) return code;
    return -1;
}

int32_t fileCSV_guessFieldType(const std::string& header) {
    int32_t exact = fileCSV_getFieldByName(header);
    if (exact >= 0) return exact;
    // Keyword matching runs only when the trimmed header is not a full field name; the first
    // keyword found anywhere in the header decides the field.
    for (const HeaderKeyword& k : kHeaderKeywords)
        if (hostText_containsNoCase(header, k.word)) return k.field;
    return FILECSV_FIELD_NONE;
}

std::string fileCSV_getSeparator(const std::string& name) { return lookUpText(kSeparators, name); }
std::string fileCSV_setSeparator(const std::string& separator) { return lookUpName(kSeparators, separator); }
bool fileCSV_isFixedWidth(const std::string& separatorName) {
    // An empty separator name also passes through as empty, so it counts as fixed width too.
    return fileCSV_getSeparator(separatorName).empty();
}

std::string fileCSV_getCommentSymbols(const std::string& name) { return lookUpText(kComments, name); }
std::string fileCSV_getTextQualifier(const std::string& name) { return lookUpText(kQualifiers, name); }
std::string fileCSV_setTextQualifier(const std::string& qualifier) {
    return lookUpName(kQualifiers, qualifier);
}

bool fileCSV_isValueAndRangeString(const std::string& field) {
    size_t open = field.find('[');
    // Requires a ']' after the first '[', so "A]" and "[A" are not value-and-range cells.
    return open != std::string::npos && field.find(']', open + 1) != std::string::npos;
}

bool fileCSV_readValueAndRangeString(const std::string& field, std::string& value, std::string& range) {
    if (!fileCSV_isValueAndRangeString(field)) {
        value = field;
        range.clear();
        return false;
    }
    size_t open = field.find('[');
    // The range runs to the last closing bracket, so a range that is itself a class pattern
    // ("[A-C]*") keeps its own brackets.
    size_t close = field.rfind(']');
    value = hostText_trimBlanks(field.substr(0, open));
    // For example, "Level 5 [1-10]" gives value "Level 5" and range "1-10". Any text after the
    // last ']' is dropped.
    range = field.substr(open + 1, close - open - 1);
    return true;
}

std::string fileCSV_writeValueAndRangeString(const std::string& value, const std::string& range) {
    if (range.empty()) return value;
    // The result is in the form that fileCSV_readValueAndRangeString splits back into the same
    // value and range.
    return value + " [" + range + "]";
}

// ---- Settings file -------------------------------------------------------------------------

namespace {

constexpr const char* kRoot = "CSV_Import_Settings";

bool readInt(HostXmlElement el, const char* name, int32_t& out, int32_t low, int32_t high,
             const std::string& path, std::string* error) {
    int32_t v = 0;
    // A value that does not parse and one outside low..high are both refused; out keeps its old
    // value on failure.
    if (hostXmlElement_getAttributeInt(el, name, &v) != HOST_SUCCESS || v < low || v > high) {
        std::string text;
        // A second, textual read tells an absent attribute apart from one that is present but not
        // acceptable.
        if (hostXmlElement_getAttribute(el, name, &text) != HOST_SUCCESS) {
            if (error) *error = path + ": attribute \"" + name + "\" is missing";
        } else if (error) {
            *error = path + ": attribute \"" + name + "\" is \"" + text + "\", expected a whole number from " +
                     std::to_string(low) + " to " + std::to_string(high);
        }
        return false;
    }
    out = v;
    return true;
}

bool readText(HostXmlElement el, const char* name, std::string& out, const std::string& path,
              std::string* error) {
    if (hostXmlElement_getAttribute(el, name, &out) != HOST_SUCCESS) {
        if (error) *error = path + ": attribute \"" + name + "\" is missing";
        return false;
    }
    return true;
}

}  // namespace

int fileCSV_saveSettingsFile(const FILECSV_SETTINGS& s, const std::string& path, std::string* error) {
    // An empty path fails without setting *error.
    if (path.empty()) return PQLIB_ERROR;
    // Bounds the column loop below, which indexes the per-column arrays.
    if (s.numColumns < 0 || s.numColumns > FILECSV_MAX_COLUMNS) {
        if (error) *error = "The number of columns must be from 0 to " + std::to_string(FILECSV_MAX_COLUMNS) + ".";
        return PQLIB_ERROR;
    }
    HostXmlDocumentPtr doc = hostXml_createDocument(kRoot);
    if (!doc) return PQLIB_ERROR;
    HostXmlElement root = hostXml_root(*doc);
    hostXmlElement_addAttribute(root, "Separator", s.separator);
    hostXmlElement_addAttribute(root, "CommentSymbol", s.commentSymbol);
    hostXmlElement_addAttributeInt(root, "SkipLines", s.skipLines);
    hostXmlElement_addAttributeInt(root, "NumColumns", s.numColumns);
    hostXmlElement_addAttributeInt(root, "PreviewLines", s.previewLines);
    hostXmlElement_addAttributeInt(root, "SkipChars", s.skipChars);
    hostXmlElement_addAttribute(root, "TextQualifier", s.textQualifier);
    hostXmlElement_addAttributeInt(root, "RangesWildcardLevel", s.rangesWildcardLevel);
    hostXmlElement_addAttributeInt(root, "CodePage", s.codePage);
    hostXmlElement_addAttributeInt(root, "WindowWidth", s.windowWidth);
    hostXmlElement_addAttributeInt(root, "WindowHeight", s.windowHeight);
    for (int i = 0; i < s.numColumns; ++i) {
        HostXmlElement column = hostXmlElement_addChild(root, "Column");
        hostXmlElement_addAttributeInt(column, "FieldTypes", s.fieldTypes[i]);
        hostXmlElement_addAttributeInt(column, "ColumnWidths", s.columnWidths[i]);
        hostXmlElement_addAttributeInt(column, "ColumnIndex", s.columnIndex[i]);
    }
    return hostXml_saveFile(*doc, path, error) == HOST_SUCCESS ? PQLIB_SUCCESS : PQLIB_ERROR;
}

int fileCSV_loadSettingsFile(FILECSV_SETTINGS& settings, const std::string& path, std::string* error) {
    if (path.empty()) return PQLIB_ERROR;
    // A load failure leaves its message in *error as set by hostXml_loadFile.
    HostXmlDocumentPtr doc = hostXml_loadFile(path, error);
    if (!doc) return PQLIB_ERROR;
    HostXmlElement root = hostXml_root(*doc);
    if (hostXmlElement_name(root) != kRoot) {
        if (error) *error = path + ": the root element is \"" + hostXmlElement_name(root) + "\", not \"" + kRoot + "\"";
        return PQLIB_ERROR;
    }
    // The largest 32-bit signed value, so window sizes are checked only for being non-negative.
    constexpr int32_t kMaxInt = 0x7FFFFFFF;
    // Fields are read into a local copy, so the caller's settings stay as they were on any
    // failure; the first failing attribute stops the chain and is the one reported.
    FILECSV_SETTINGS s;
    if (!readText(root, "Separator", s.separator, path, error) ||
        !readText(root, "CommentSymbol", s.commentSymbol, path, error) ||
        !readInt(root, "SkipLines", s.skipLines, 0, FILECSV_MAX_COUNT, path, error) ||
        !readInt(root, "NumColumns", s.numColumns, 0, FILECSV_MAX_COLUMNS, path, error) ||
        !readInt(root, "PreviewLines", s.previewLines, 0, FILECSV_MAX_COUNT, path, error) ||
        !readInt(root, "SkipChars", s.skipChars, 0, FILECSV_MAX_COUNT, path, error) ||
        !readText(root, "TextQualifier", s.textQualifier, path, error) ||
        !readInt(root, "RangesWildcardLevel", s.rangesWildcardLevel, PQSTRING_WILDCARD_None,
                 PQSTRING_WILDCARD_Posix, path, error) ||
        !readInt(root, "CodePage", s.codePage, 0, 65535, path, error) ||
        !readInt(root, "WindowWidth", s.windowWidth, 0, kMaxInt, path, error) ||
        !readInt(root, "WindowHeight", s.windowHeight, 0, kMaxInt, path, error))
        return PQLIB_ERROR;
    std::vector<HostXmlElement> columns = hostXmlElement_children(root, "Column");
    // The Column count must equal NumColumns exactly; because NumColumns is range-checked first,
    // the loop below stays within FILECSV_MAX_COLUMNS.
    if (static_cast<int32_t>(columns.size()) != s.numColumns) {
        if (error)
            *error = path + ": \"NumColumns\" is " + std::to_string(s.numColumns) + " but there are " +
                     std::to_string(columns.size()) + " \"Column\" elements";
        return PQLIB_ERROR;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        std::string where = path + " (column " + std::to_string(i + 1) + ")";
        if (!readInt(columns[i], "FieldTypes", s.fieldTypes[i], 0, FILECSV_FIELD_LAST, where, error) ||
            !readInt(columns[i], "ColumnWidths", s.columnWidths[i], 0, FILECSV_MAX_COLUMN_WIDTH, where, error) ||
            !readInt(columns[i], "ColumnIndex", s.columnIndex[i], 0, FILECSV_MAX_COUNT, where, error))
            return PQLIB_ERROR;
        // 1 lies within the accepted range but has no field name, matching the null entry in
        // kFieldNames.
        if (s.fieldTypes[i] == 1) {
            if (error) *error = where + ": \"FieldTypes\" 1 is not a field type";
            return PQLIB_ERROR;
        }
    }
    // Assigned only after every attribute and column has been read and checked.
    settings = s;
    return PQLIB_SUCCESS;
}
