/*
 * Runs the FILE keyins that export a feature table to a text file, import one into it, and load or
 * save the import settings. Export and import first need a table set by fileCSVCmd_setTarget. Each
 * keyin takes its path from the keyin argument or, failing that, from the host's file picker.
 * Settings are gathered in host forms that edit a copy, and the copy is written back only when OK
 * is pressed and every value passes its check. Import runs in this order: path, split options,
 * preview, column assignment, storing the settings, then the import. Export stores its settings
 * before it asks for a path.
 */
#include "app/featuretables/file/fileCSVCmd.h"

#include <algorithm>

#include "app/featuretables/file/fileCSV.h"
#include "app/featuretables/file/fileCSVImport.h"
#include "app/log/errorMsg.h"
#include "host/hostDgn.h"
#include "host/hostMsg.h"
#include "host/hostSymb.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"

namespace {

// The table root and the chosen feature named by fileCSVCmd_setTarget; gChosen is non-null only
// while gTable is, and this module owns neither.
PQLIB_SYMBOLOGYFEATURE* gTable = nullptr;
PQLIB_SYMBOLOGYFEATURE* gChosen = nullptr;

constexpr const char* kExportTitle = "Export ASCII-text / CSV file";
constexpr const char* kExportFilter = "*.csv, Comma Separated Values [*.csv]";
constexpr const char* kImportTitle = "Import Ascii File";
constexpr const char* kImportFilter =
    "*.csv,Comma Separated Values [*.csv],*.txt,Ascii Text Files [*.txt],*.prn,Formatted Text Files [*.prn]";
constexpr const char* kSettingsFilter = "*.xml,CSV Settings File [*.xml]";
// Label that stands for FILECSV_FIELD_NONE in the column lists and choices, because the header
// text of code 0 is empty.
constexpr const char* kNotUsed = "(column not used)";

// The columns a first export offers.
const int kDefaultExportFields[] = {
    FILECSV_FIELD_HIERARCHY, FILECSV_FIELD_NAME, FILECSV_FIELD_DESCRIPTION, FILECSV_FIELD_FEATURETYPE,
    FILECSV_FIELD_ELEMENTTYPE, FILECSV_FIELD_LEVEL, FILECSV_FIELD_COLOUR, FILECSV_FIELD_WEIGHT,
    FILECSV_FIELD_LINESTYLE, FILECSV_FIELD_FLAGS, FILECSV_FIELD_KEYIN,
};

// The path given with the keyin (blanks around it and enclosing double quotes removed).
std::string argumentPath(const std::string& unparsed) {
    // Only spaces and tabs are trimmed; an all-blank argument gives "", so choosePath falls back
    // to the picker.
    size_t b = unparsed.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = unparsed.find_last_not_of(" \t");
    std::string path = unparsed.substr(b, e - b + 1);
    // Quotes are removed only when they enclose the whole path and it has at least two characters,
    // so a lone '"' stays; an argument of just two quotes becomes empty and opens the picker.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
    return path;
}

bool choosePath(const std::string& unparsed, const char* id, const char* title, const char* filter, bool forSave,
                std::string& path) {
    // A path typed with the keyin wins; the picker is shown only when none was given, and a picker
    // that succeeds but returns an empty path still counts as cancelled.
    path = argumentPath(unparsed);
    if (!path.empty()) return true;
    return hostUi_filePicker(id, title, filter, "", forSave, &path) == HOST_SUCCESS && !path.empty();
}

void showError(const std::string& id, const std::string& text) {
    errorMsg_logMessageExt(id, text, ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
}

std::vector<std::string> separatorChoices() {
    return {FILECSV_SEP_COMMA, FILECSV_SEP_SPACE, FILECSV_SEP_SEMICOLON, FILECSV_SEP_COLON, FILECSV_SEP_TAB,
            FILECSV_SEP_FIXEDWIDTH};
}

std::string fieldLabel(int code) {
    std::string name;
    fileCSV_getFieldName(name, code);
    // fileCSV_getFieldName leaves name untouched for an invalid code and gives "" for code 0, so
    // both come out as the not-used label.
    return name.empty() ? kNotUsed : name;
}

std::vector<std::string> fieldChoices() {
    std::vector<std::string> out{kNotUsed};
    // Codes 2 through FILECSV_FIELD_LAST, skipping code 1, which is not a field type, so the list
    // has 42 entries with the not-used label first.
    for (int code = 2; code <= FILECSV_FIELD_LAST; ++code) out.push_back(fieldLabel(code));
    return out;
}

int fieldOfLabel(const std::string& label) {
    if (label == kNotUsed) return FILECSV_FIELD_NONE;
    return fileCSV_getFieldByName(label);
}

// A list of whole numbers separated by commas; false when an entry is not one.
bool readNumberList(const std::string& text, std::vector<int>& out) {
    out.clear();
    size_t i = 0;
    // The `<=` bound lets text after a trailing comma be read as an empty entry; blank entries are
    // dropped, so "4,,7, " gives {4, 7}, and "" gives an empty list and true.
    while (i <= text.size()) {
        size_t comma = text.find(',', i);
        std::string part = text.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
        size_t b = part.find_first_not_of(' ');
        if (b != std::string::npos) {
            part = part.substr(b, part.find_last_not_of(' ') - b + 1);
            // Only digits pass, so signs and tabs fail; allowing at most six digits keeps stoi at
            // 999999 or less, below int overflow.
            if (part.find_first_not_of("0123456789") != std::string::npos || part.size() > 6) return false;
            out.push_back(std::stoi(part));
        }
        if (comma == std::string::npos) break;
        i = comma + 1;
    }
    return true;
}

bool widthsInBounds(const std::vector<int>& widths) {
    for (int w : widths)
        if (w > FILECSV_MAX_COLUMN_WIDTH) return false;
    return true;
}

bool readInt(const std::string& text, int& out, int low, int high) {
    std::vector<int> v;
    // Exactly one number is required, so "" and "1,2" both fail; readInt("25", v, 0, 1000000) sets
    // v to 25, while "-1" fails at the digit check.
    if (!readNumberList(text, v) || v.size() != 1 || v[0] < low || v[0] > high) return false;
    out = v[0];
    return true;
}

// Asks for the export settings; false when cancelled or not valid (the user has been told).
bool askExportSettings(FILECSV_EXPORTSETTINGS& settings, bool& wholeTable) {
    // An empty column set, whether on first use or after the user cleared the list, is refilled
    // with the eleven default fields.
    if (settings.numColumns == 0) {
        for (int f : kDefaultExportFields) settings.fieldTypes[settings.numColumns++] = f;
    }
    std::string columns, widths;
    for (int c = 0; c < settings.numColumns; ++c) {
        // Labels and widths are joined by ", " in the same order, so each width lines up with its
        // column when read back by position.
        if (c) columns += ", ", widths += ", ";
        columns += fieldLabel(settings.fieldTypes[c]);
        widths += std::to_string(settings.columnWidths[c]);
    }
    HostUiForm form;
    form.id = "csv.exportSettings";
    form.title = kExportTitle;
    form.text = "Fields are written in the order of the columns list (header texts separated by commas).";
    form.fields = {
        {"separator", "Separator", HostUiFieldType::Choice, settings.separator, separatorChoices()},
        {"header", "Write a header line", HostUiFieldType::Toggle, settings.header ? "1" : "0", {}},
        {"labelled", "Label scale and size axes", HostUiFieldType::Toggle, settings.labelledAxes ? "1" : "0", {}},
        {"whole", "Whole table", HostUiFieldType::Toggle, wholeTable ? "1" : "0", {}},
        {"columns", "Columns", HostUiFieldType::Text, columns, {}},
        {"widths", "Column widths (fixed width)", HostUiFieldType::Text, widths, {}},
        {"open", "Open the file when written", HostUiFieldType::Toggle, settings.openAfterExport ? "1" : "0", {}},
    };
    // A separator outside the six names is added to the choices so the form can show the current
    // value.
    std::vector<std::string>& separators = form.fields[0].choices;
    if (std::find(separators.begin(), separators.end(), settings.separator) == separators.end())
        separators.push_back(settings.separator);
    if (hostUi_form(form) != HostUiButton::OK) return false;

    // Everything is read into a copy; settings and wholeTable change only after every check
    // passes, so a cancel or an error leaves them as they were.
    FILECSV_EXPORTSETTINGS s = settings;
    s.separator = hostUi_formField(form, "separator")->value;
    s.header = hostUi_formField(form, "header")->value == "1";
    s.labelledAxes = hostUi_formField(form, "labelled")->value == "1";
    s.openAfterExport = hostUi_formField(form, "open")->value == "1";
    bool whole = hostUi_formField(form, "whole")->value == "1";
    s.numColumns = 0;
    const std::string& list = hostUi_formField(form, "columns")->value;
    size_t i = 0;
    // The list is split like readNumberList: blank entries between commas are skipped, and each
    // name is trimmed of spaces and matched to a field by its header text, ignoring case.
    while (i <= list.size()) {
        size_t comma = list.find(',', i);
        std::string name = list.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
        size_t b = name.find_first_not_of(' ');
        if (b != std::string::npos) {
            name = name.substr(b, name.find_last_not_of(' ') - b + 1);
            int code = fileCSV_getFieldByName(name);
            if (code < 0) {
                showError("csv.exportColumns", "ERROR: '" + name + "' is not the name of a field.");
                return false;
            }
            // Checked before storing, so fieldTypes is never written past its FILECSV_MAX_COLUMNS
            // entries.
            if (s.numColumns >= FILECSV_MAX_COLUMNS) {
                showError("csv.exportColumns",
                          "ERROR: An export has at most " + std::to_string(FILECSV_MAX_COLUMNS) + " columns.");
                return false;
            }
            s.fieldTypes[s.numColumns++] = code;
        }
        if (comma == std::string::npos) break;
        i = comma + 1;
    }
    std::vector<int> w;
    if (!readNumberList(hostUi_formField(form, "widths")->value, w) || !widthsInBounds(w)) {
        showError("csv.exportColumns", "ERROR: The column widths must be whole numbers separated by commas, each at most " +
                                           std::to_string(FILECSV_MAX_COLUMN_WIDTH) + ".");
        return false;
    }
    // Widths pair with columns by position: missing entries become 0, and any beyond
    // FILECSV_MAX_COLUMNS are ignored; columns "Name, Level" with widths "20" give widths 20 and
    // 0.
    for (int c = 0; c < FILECSV_MAX_COLUMNS; ++c) s.columnWidths[c] = c < static_cast<int>(w.size()) ? w[c] : 0;
    settings = s;
    wholeTable = whole;
    return true;
}

// Asks how the file is split; false when cancelled or not valid.
bool askImportOptions(FILECSV_SETTINGS& settings) {
    HostUiForm form;
    form.id = "csv.importOptions";
    form.title = kImportTitle;
    // The comment-symbol and qualifier names as fileCSV_getCommentSymbols and
    // fileCSV_getTextQualifier spell them.
    std::vector<std::string> comments{"'", "{Colon}", "{Semi-colon}", "#", "/*", "//", "%", FILECSV_NONE};
    std::vector<std::string> qualifiers{"\"", "'", FILECSV_NONE};
    // Takes the list by value and appends the current setting when it is not one of the offered
    // names, so a value from a loaded settings file is kept and shown.
    auto withCurrent = [](std::vector<std::string> list, const std::string& current) {
        if (std::find(list.begin(), list.end(), current) == list.end()) list.push_back(current);
        return list;
    };
    std::string widths;
    for (int c = 0; c < settings.numColumns; ++c) widths += (c ? ", " : "") + std::to_string(settings.columnWidths[c]);
    form.fields = {
        {"separator", "Separator", HostUiFieldType::Choice, settings.separator,
         withCurrent(separatorChoices(), settings.separator)},
        {"comment", "Comment symbol", HostUiFieldType::Choice, settings.commentSymbol,
         withCurrent(comments, settings.commentSymbol)},
        {"qualifier", "Text qualifier", HostUiFieldType::Choice, settings.textQualifier,
         withCurrent(qualifiers, settings.textQualifier)},
        {"skipLines", "Lines to skip", HostUiFieldType::Text, std::to_string(settings.skipLines), {}},
        {"skipChars", "Characters to skip", HostUiFieldType::Text, std::to_string(settings.skipChars), {}},
        {"previewLines", "Preview lines", HostUiFieldType::Text, std::to_string(settings.previewLines), {}},
        {"codePage", "Code page", HostUiFieldType::Text, std::to_string(settings.codePage), {}},
        {"rangesWildcardLevel", "Wildcard level of ranges", HostUiFieldType::Choice,
         std::to_string(settings.rangesWildcardLevel), {"0", "1", "2", "3", "4", "5"}},
        {"widths", "Column widths (fixed width)", HostUiFieldType::Text, widths, {}},
    };
    if (hostUi_form(form) != HostUiButton::OK) return false;
    FILECSV_SETTINGS s = settings;
    s.separator = hostUi_formField(form, "separator")->value;
    s.commentSymbol = hostUi_formField(form, "comment")->value;
    s.textQualifier = hostUi_formField(form, "qualifier")->value;
    // Read from a choice field whose offered values are "0" to "5".
    s.rangesWildcardLevel = std::stoi(hostUi_formField(form, "rangesWildcardLevel")->value);
    // Each numeric field with its message text, the member of the copy it sets and its upper
    // bound; the counts use the same bound as FILECSV_MAX_COUNT, and the code page uses the 16-bit
    // range.
    struct Number {
        const char* field;
        const char* label;
        int32_t* target;
        int high;
    } numbers[] = {{"skipLines", "lines to skip", &s.skipLines, 1000000},
                   {"skipChars", "characters to skip", &s.skipChars, 1000000},
                   {"previewLines", "preview lines", &s.previewLines, 1000000},
                   {"codePage", "code page", &s.codePage, 65535}};
    for (const Number& n : numbers) {
        int v = 0;
        // Each of the four must parse to one number from 0 to its bound; the first bad one is
        // named in the message and stops the dialog before settings changes.
        if (!readInt(hostUi_formField(form, n.field)->value, v, 0, n.high)) {
            showError("csv.importOptions", std::string("ERROR: The number of ") + n.label + " '" +
                                               hostUi_formField(form, n.field)->value + "' is not valid.");
            return false;
        }
        *n.target = v;
    }
    std::vector<int> w;
    // Allows at most one width per entry of the per-column tables, each no wider than
    // FILECSV_MAX_COLUMN_WIDTH; the widths are checked even when the separator is not fixed width.
    if (!readNumberList(hostUi_formField(form, "widths")->value, w) || w.size() > FILECSV_MAX_COLUMNS ||
        !widthsInBounds(w)) {
        showError("csv.importOptions", "ERROR: The column widths must be whole numbers separated by commas, each at most " +
                                           std::to_string(FILECSV_MAX_COLUMN_WIDTH) + ".");
        return false;
    }
    // Only fixed width takes the widths, and their count then sets the number of columns: "{Fixed
    // Width}" with "5, 10, 20" gives three columns of 5, 10 and 20 characters and zeros after
    // them; with a delimited separator, numColumns and columnWidths stay as they were.
    if (fileCSV_isFixedWidth(s.separator)) {
        s.numColumns = static_cast<int>(w.size());
        for (int c = 0; c < FILECSV_MAX_COLUMNS; ++c) s.columnWidths[c] = c < static_cast<int>(w.size()) ? w[c] : 0;
    }
    settings = s;
    return true;
}

// Shows the preview with the guessed assignment and lets the user change it.
bool askColumns(const FILECSV_PREVIEW& preview, FILECSV_SETTINGS& settings) {
    HostUiForm form;
    form.id = "csv.importColumns";
    form.title = preview.title;
    // The form text is the preview as fileCSV_importPreviewUpdateDialog renders it for these
    // settings.
    form.text = fileCSV_importPreviewUpdateDialog(preview, settings);
    std::vector<std::string> choices = fieldChoices();
    for (int c = 0; c < settings.numColumns; ++c) {
        std::string label = "Column " + std::to_string(c + 1);
        // The preview's header text is added to a label only for columns it covers, so a short
        // header line leaves later columns labelled by number alone.
        if (static_cast<size_t>(c) < preview.header.size()) label += " (" + preview.header[c] + ")";
        form.fields.push_back({"column" + std::to_string(c + 1), label, HostUiFieldType::Choice,
                               fieldLabel(settings.fieldTypes[c]), choices});
    }
    if (hostUi_form(form) != HostUiButton::OK) return false;
    // The choices are written straight into settings, which the import keyin passes as its own
    // copy.
    for (int c = 0; c < settings.numColumns; ++c)
        settings.fieldTypes[c] = fieldOfLabel(hostUi_formField(form, "column" + std::to_string(c + 1))->value);
    return true;
}

}  // namespace

void fileCSVCmd_setTarget(PQLIB_SYMBOLOGYFEATURE* table, PQLIB_SYMBOLOGYFEATURE* chosen) {
    gTable = table;
    // A chosen feature is kept only with a table, so the keyins never see a chosen feature without
    // its table.
    gChosen = table ? chosen : nullptr;
}

bool fileCSVCmd_getColourTable(FILECSV_COLOURTABLE& colours) {
    HostDgnFile* file = hostDgn_sessionFile();
    HostColourTable table;
    // False when there is no session file or the host call fails, and colours may then be left
    // unfilled; the export keyin then passes no colour table.
    if (!file || hostSymb_getColourTable(file, table) != HOST_SUCCESS) return false;
    for (size_t i = 0; i < table.size(); ++i) {
        colours.rgb[i][0] = table[i].red;
        colours.rgb[i][1] = table[i].green;
        colours.rgb[i][2] = table[i].blue;
    }
    return true;
}

void cmd_kestraline_file(const std::string& unparsed) {
    (void)unparsed;
    hostMsg_status("KESTRALINE FILE imports and exports feature tables: follow it with EXPORTCSV, IMPORTCSV, "
                   "LOADCSVSETTINGS or SAVECSVSETTINGS");
}

void cmd_kestraline_file_exportcsv(const std::string& unparsed) {
    if (!gTable) {
        showError("csv.noTable", FILECSVCMD_NO_TABLE);
        return;
    }
    FILECSV_EXPORTSETTINGS& settings = fileCSV_exportSettings();
    // The "Whole table" toggle starts on when no feature is chosen.
    bool wholeTable = gChosen == nullptr;
    // The dialog writes into the process-wide export settings, so they stay changed even if the
    // path picker is then cancelled.
    if (!askExportSettings(settings, wholeTable)) return;
    std::string path;
    if (!choosePath(unparsed, "csv.exportFile", kExportTitle, kExportFilter, true, path)) return;
    // A chosen feature is exported only when the toggle was turned off and one exists; the same
    // condition is passed on as the whole-table flag.
    const PQLIB_SYMBOLOGYFEATURE* from = (wholeTable || !gChosen) ? gTable : gChosen;
    FILECSV_COLOURTABLE colours;
    bool haveColours = fileCSVCmd_getColourTable(colours);
    FILECSV_EXPORTRESULT result;
    // No message is shown here when the export fails.
    if (fileCSV_exportFile(path, from, wholeTable || !gChosen, settings, haveColours ? &colours : nullptr, &result) !=
        PQLIB_SUCCESS)
        return;
    std::string text = std::to_string(result.featuresWritten) + " features were exported to:\n '" + path + "'.";
    // Cut fields are mentioned only when there were some.
    if (result.fieldsCut > 0)
        text += "\n\n" + std::to_string(result.fieldsCut) + " fields were longer than their column and were cut.";
    errorMsg_logMessageExt("csv.exported", text, ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
}

void cmd_kestraline_file_importcsv(const std::string& unparsed) {
    if (!gTable) {
        showError("csv.noTable", FILECSVCMD_NO_TABLE);
        return;
    }
    std::string path;
    if (!choosePath(unparsed, "csv.importFile", kImportTitle, kImportFilter, false, path)) return;
    // A copy, so cancelling the options or the column assignment, or a failed preview, leaves the
    // process-wide settings untouched.
    FILECSV_SETTINGS settings = fileCSV_importSettings();
    if (!askImportOptions(settings)) return;
    FILECSV_PREVIEW preview;
    std::string error;
    if (fileCSV_importPreview(path, settings, preview, &error) != PQLIB_SUCCESS) {
        // An empty error text means the keyin returns without a message.
        if (!error.empty()) showError("csv.importFailed", "ERROR: " + error);
        return;
    }
    if (!askColumns(preview, settings)) return;
    // The accepted settings are stored before the import runs, so they are kept even when the
    // import fails.
    fileCSV_importSettings() = settings;
    FILECSV_IMPORTRESULT result;
    if (fileCSV_importCSV(gTable, path, settings, result, &error) != PQLIB_SUCCESS) {
        if (!error.empty()) showError("csv.importFailed", "ERROR: " + error);
        return;
    }
    std::string text = std::to_string(result.featuresImported) + " features were imported from:\n '" + path + "'.";
    if (!result.problems.empty()) {
        text += "\n";
        for (const FILECSV_IMPORTPROBLEM& p : result.problems) text += "\n" + p.message;
    }
    // Any problem switches the box to the large form with a warning icon, listing each problem on
    // its own line after a blank line.
    errorMsg_logMessageExt("csv.imported", text,
                           result.problems.empty() ? ErrorMsgBox::Information : ErrorMsgBox::LargeInformation,
                           result.problems.empty() ? ERRORMSG_ICON_INFORMATION : ERRORMSG_ICON_WARNING, true);
}

void cmd_kestraline_file_loadcsvsettings(const std::string& unparsed) {
    std::string path, error;
    if (!choosePath(unparsed, "csv.loadSettings", "Load CSV Settings File", kSettingsFilter, false, path)) return;
    // Loads straight into the process-wide import settings; on failure fileCSV_loadSettingsFile
    // leaves them unchanged, and its error text already names the file.
    if (fileCSV_loadSettingsFile(fileCSV_importSettings(), path, &error) != PQLIB_SUCCESS)
        showError("csv.loadSettings", "ERROR: Couldn't load CSV settings file:\n " + error);
}

void cmd_kestraline_file_savecsvsettings(const std::string& unparsed) {
    std::string path, error;
    if (!choosePath(unparsed, "csv.saveSettings", "Save CSV Settings File", kSettingsFilter, true, path)) return;
    // Writes the import settings; the export settings are not part of the settings file.
    if (fileCSV_saveSettingsFile(fileCSV_importSettings(), path, &error) != PQLIB_SUCCESS)
        showError("csv.saveSettings", "ERROR: Couldn't save CSV settings file:\n '" + path + "'\n\n" + error);
}
