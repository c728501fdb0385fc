// The application's keyin word trees and the list of its command numbers.
#include "app/ground/mainCommandTable.h"

#include <algorithm>
#include <cstring>

#include "host/hostStatus.h"

namespace {

// Each word carries the one line that help at the prompt shows for it.
HostKeyinWord leaf(const char* text, const char* description) {
    // Builds a word with no sub-words, linked table 0 and the command flag off. Aggregate
    // initialisation fills HostKeyinWord's members in declaration order, so the argument order
    // here has to follow that struct.
    return HostKeyinWord{text, {}, 0, false, description};
}

// A word with sub-words; `command` when the word also takes a handler of its own.
HostKeyinWord word(const char* text, bool command, const char* description,
                   std::vector<HostKeyinWord> subWords) {
    // The sub-word list is moved into the result rather than copied. In the main table only FILE,
    // REPORT and ADMINISTRATION pass command true. Among the words with sub-words, those three are
    // the only ones whose own handler name appears in mainCommandTable_commands; TOOLS, CONFORM or
    // DIALOG, for example, have entries only for their sub-words.
    return HostKeyinWord{text, std::move(subWords), 0, command, description};
}

// A word whose following words are those of another table.
HostKeyinWord subTable(const char* text, int table, const char* description) {
    // The word has no sub-words in this table and is followed by the words of the numbered table.
    // DraftCmd links ten tables this way (2, 4 to 11, and 57), and each of those numbers has an
    // entry in kTables.
    return HostKeyinWord{text, {}, table, false, description};
}

// Words without an exported handler name are named for what they do; the first-level indexes
// (the comments) are fixed, and so is NEXT as word 12 of CONFORM and WATERMARKING as word 5 of
// DIALOG.
std::vector<HostKeyinWord> mainWords() {
    // Each call builds the whole tree anew, and mainCommandTable_declare calls it once per
    // declaration. Handler names in mainCommandTable_commands follow the path of words in lower
    // case. TOOLS DRAWINGSCALE SAVESCALE ends in _tools_drawingscale_savescale. Mixed-case words
    // such as DraftCmd appear in lower case, and a linked table's words extend the path, as in
    // _draftcmd_font_active. Renaming or moving a word here leaves the name in that list as it
    // was.
    return {
        leaf("UNLOAD", "Unload Kestraline"),  // 1
        leaf("AUTOLOGIN", "Switch automatic login to the database on or off"),  // 2
        leaf("LEVEL", "Look up a level of the active model and whether it is displayed"),  // 3
        leaf("DRAFTMENU", "Open the Drafting Menu and its options"),  // 4
        leaf("RUNSCRIPT", "Run a script from the scripts folder"),  // 5
        leaf("OPENFILE", "Open a file with its program"),  // 6
        leaf("RUNEXTERNAL", "Start an external program"),  // 7
        leaf("RESTART", "Restart the current command"),  // 8
        leaf("AUTOSTART", "Switch starting Kestraline with the host on or off (QUIET: without questions)"),  // 9
        leaf("Draft", "Activate the drafting feature whose id follows"),  // 10
        leaf("SETFENCETOGGLE", "Switch the use of the fence on or off"),  // 11
        leaf("FTEMENU", "The feature table editor's menu"),  // 12
        leaf("RUNFROMCACHE", "Open a file with its program (a quoted path follows)"),  // 13
        leaf("LAUNCH", "Run a program after checking its path"),  // 14
        word("FILE", true, "Import and export feature tables and check files", {  // 15
            leaf("EXPORTCSV", "Export the feature table to a CSV file"),
            leaf("IMPORTCSV", "Import a feature table from a CSV file"),
            leaf("LOADCSVSETTINGS", "Load CSV import settings from a file"),
            leaf("SAVECSVSETTINGS", "Save the CSV import settings to a file"),
        }),
        leaf("FTE", "Edit features and feature tables"),  // 16
        word("TOOLS", false, "Watermark verification, scan periods and drawing scale", {  // 17
            leaf("VERIFYWATERMARK", "Verify the watermarks of the design file"),
            leaf("FINDVALIDWATERMARKS", "Find the valid watermarks of the design file"),
            leaf("SELECTINSIDEPERIOD", "Select the elements changed inside the scan period"),
            leaf("SELECTOUTSIDEPERIOD", "Select the elements changed outside the scan period"),
            word("DRAWINGSCALE", false, "The drawing scale of the design file", {
                leaf("SAVESCALE", "Save the drawing scale in the design file"),
                leaf("DELETESCALE", "Delete the drawing scale from the design file"),
                leaf("SAVEMULTISCALE", "Save a multiple drawing scale"),
                leaf("DELETEMULTISCALE", "Delete a multiple drawing scale"),
                leaf("FROMDGN", "Take the drawing scale from the design file"),
                leaf("FROMANNS", "Take the drawing scale from the annotation scale"),
                leaf("FROMREF", "Take the drawing scale from a reference"),
                leaf("FROMCELL", "Take the drawing scale from a cell"),
                leaf("MULTIFROMDGN", "Take multiple drawing scales from the design file"),
                leaf("MULTIFROMREF", "Take multiple drawing scales from references"),
                leaf("MULTIFROMCELL", "Take multiple drawing scales from cells"),
                leaf("EXPANDDOWN", "Expand the drawing scale list downwards"),
                leaf("SHRINKUP", "Shrink the drawing scale list upwards"),
            }),
            leaf("REORDERWINDOWS", "Put the tool windows back in order"),
        }),
        leaf("TABLES", "Manage feature tables"),  // 18
        word("PROFILE", false, "User profiles in the User Manager", {  // 19
            leaf("NEWUSER", "Add a user"),
            leaf("DELETE", "Delete the selected user"),
            leaf("SAVE", "Save the user profile"),
            leaf("CANCEL", "Drop the changes to the user profile"),
            leaf("BROWSETABLES", "Choose the user's feature tables"),
            leaf("BROWSEMARKER", "Choose the user's marker cell"),
            leaf("BROWSEWATERMARK", "Choose the user's watermark cell"),
            leaf("EDITMENUFILE", "Edit the menu file and reload the menu"),
            leaf("CERTIFYBROWSECELLLIB", "Choose the certification cell library"),
            leaf("SIGBROWSECELLLIB", "Choose the signature cell library"),
            leaf("IMPORTCSV", "Import users from a CSV file"),
            leaf("EXPORTCSV", "Export users to a CSV file"),
            leaf("IMPORTPWL", "Import the user file"),
            leaf("EXPORTPWL", "Export the user file"),
            leaf("NEWGROUP", "Add a group"),
            leaf("VIEWCONFIGFILE", "Show the user's configuration file"),
        }),
        word("DATABASE", false, "Login, logout, users and auto-login", {  // 20
            leaf("CONNECT", "Log in to the database"),
            leaf("DISCONNECT", "Log out of the database"),
            leaf("USERS", "Open the User Manager"),
            leaf("EDIT", "Edit the database connection"),
            leaf("AUTOLOGIN", "Switch automatic login on or off"),
            leaf("MESSAGES", "Read the messages of your Inbox; SEND USER SUBJECT [TEXT] sends one"),
        }),
        word("DISCIPLINES", false, "Disciplines of the standard", {  // 21
            word("EDIT", false, "Edit a discipline", {
                leaf("CONFIG", "Edit the discipline's configuration file"),
            }),
            leaf("NEW", "Create a discipline in the active standard: NEW [NAME]"),
            leaf("COPY", "Copy a discipline: COPY SOURCE TARGET"),
            leaf("RENAME", "Rename a discipline: RENAME OLD NEW"),
            leaf("DELETE", "Delete a discipline: DELETE NAME"),
            leaf("IMPORT", "Import dictionary files into a discipline: IMPORT NAME FILE..."),
            leaf("LIST", "List the disciplines offered, the active one marked with *"),
            leaf("LOAD", "Enter a discipline: LOAD NAME"),
            leaf("CONVERT", "Write a database discipline as dictionary files: CONVERT DSN [TARGET]"),
        }),
        word("REPORT", true, "Report jobs and their prompts", {  // 22
            leaf("GENERATE", "Run the report job"),
            leaf("CERTIFY", "Run the report job and certify the files that pass"),
            leaf("DELETE", "Delete the report job"),
            word("FILE", false, "The design files of the report job", {
                leaf("OPEN", "Open a report job"),
                leaf("OPENSELECTEDDGN", "Open the selected design file"),
                leaf("SAVEAS", "Save the report job under a new name"),
                leaf("FINDREFS", "Add the references of the listed files"),
                leaf("EXPLORE", "Show the folder of the selected file"),
                leaf("EXPORTTOXLS", "Export the report to a spreadsheet"),
                leaf("ADDACTIVEMODEL", "Add the active model to the job"),
                leaf("SELECTDGNS", "Choose design files for the job"),
                leaf("SQLQUERIES", "Edit the report's database queries"),
            }),
            word("EDIT", false, "Select and change the files of the job", {
                leaf("SELECTALL", "Select every file"),
                leaf("SELECTNONE", "Select no file"),
                leaf("SELECTINVERT", "Invert the selection"),
                leaf("SETLEVELS", "Choose the levels to check"),
                leaf("OPTIONS", "Report options"),
                leaf("REMOVE", "Remove the selected files"),
                leaf("REMOVEREFS", "Remove the references from the job"),
            }),
            word("PROMPT", false, "Answers to the report's questions", {
                leaf("CONTINUE", "Ask before continuing"),
                leaf("OVERWRITEWMS", "Ask before overwriting watermarks"),
                leaf("OVERWRITEREPORT", "Ask before overwriting a report"),
                leaf("MULTIMARKERS", "Ask about files with several markers"),
                leaf("MULTIWMS", "Ask about files with several watermarks"),
                leaf("DIFFERINGWMSETTINGS", "Ask about differing watermark settings"),
                leaf("DIFFERINGFEATURETABLES", "Ask about differing feature tables"),
                leaf("GEOREFERENCES", "Ask about georeferenced files"),
                leaf("DIFFERINGREFNESTLEVEL", "Ask about a differing reference nesting depth"),
                leaf("MAXLOGGABLE", "Ask when the report reaches its most entries"),
                leaf("REFLIMITEXCEEDED", "Ask when there are too many references"),
                leaf("SCANPERIODDEFINED", "Ask when a scan period is set"),
            }),
        }),
        leaf("VIEWREPORT", "Act on the elements listed in the report viewer"),  // 23
        word("CONFORM", false, "The conform pass: match elements to features and fix them", {  // 24
            leaf("SINGLE", "Conform one element"),
            leaf("BATCH", "Conform the whole design file"),
            leaf("START", "Start the conform pass"),
            leaf("IGNORE", "Leave this element as it is"),
            leaf("IGNOREALL", "Leave every element like this one as it is"),
            leaf("CHANGE", "Change the element to its feature"),
            leaf("CHANGEALL", "Change every element like this one to its feature"),
            leaf("ADD", "Add the element's symbology to the feature"),
            leaf("MATCH", "Match the element to a feature"),
            leaf("DELETE", "Delete the element"),
            leaf("DELETEALL", "Delete every element like this one"),
            leaf("NEXT", "Go to the next element that does not conform"),
            leaf("LEVELS", "Choose the levels to conform"),
            leaf("SCANAREA", "Set the area to conform"),
            leaf("DROP", "Drop the cell to its parts"),
            leaf("DROPALL", "Drop every cell like this one"),
            leaf("ZOOM", "Zoom to the element"),
            leaf("FINDBORDER", "Find the drawing border"),
            leaf("SHOWDIFFS", "Show how the element differs from its feature"),
            leaf("CHECKCOLOURTABLE", "Check the design file's colour table"),
            leaf("MLDIMREPAIR", "Repair multi-line dimensions"),
            leaf("AUTOFIXTAGVALUES", "Fix tag values automatically"),
            leaf("SELECT", "Select the element"),
            leaf("SELECTALL", "Select every element like this one"),
            word("PROMPT", false, "Answers to the conform pass's questions", {
                leaf("CELLSETTINGS", "Ask about cell settings"),
                leaf("COLOURTABLE", "Ask about the colour table"),
                leaf("DUPLICATECELLS", "Ask about duplicate cells"),
                leaf("DROPCELL", "Ask before dropping a cell"),
            }),
        }),
        word("SETTINGS", false, "Client and server configuration, drawing scale settings", {  // 25
            leaf("CLIENT", "Client settings"),
            leaf("CLIENTCFG", "The client's configuration file"),
            leaf("DRAWINGSCALE", "Drawing scale settings"),
            leaf("BROWSECLIENT", "Choose the client folder"),
            leaf("BROWSESERVER", "Choose the server folder"),
            leaf("UPGRADECLIENTVERSION", "Upgrade the client to a new version"),
            leaf("UPGRADESERVERVERSION", "Upgrade the server to a new version"),
            leaf("SERVER", "Server settings"),
            word("EDIT", false, "Edit settings files", {
                leaf("CLIENT", "Edit the client's configuration file"),
            }),
        }),
        word("DIALOG", false, "Open a dialog", {  // 26
            leaf("TOOLBOX", "Open the toolbox"),
            leaf("LOGIN", "Open the login dialog"),
            leaf("CONFORM", "Open the conform dialog"),
            leaf("REPORT", "Open the report dialog"),
            leaf("WATERMARKING", "Open the watermarking dialog"),
            leaf("CHANGEPASSWORD", "Change your password"),
            leaf("DISPLAYPREVIEW", "Open the display preview"),
        }),
        word("DraftCmd", false, "Drafting commands and settings used by feature keyins", {  // 27
            leaf("OnReset", "On reset: run the feature's reset keyin"),
            leaf("OnResetCmd", "On reset: run a command"),
            leaf("OnResetRestart", "On reset: restart the feature"),
            leaf("PostPlace", "After placing: run the feature's keyin"),
            leaf("PostPlaceCmd", "After placing: run a command"),
            leaf("PostPlaceRestart", "After placing: restart the feature"),
            leaf("PostPlaceOrResetCmd", "After placing or on reset: run a command"),
            leaf("PostPlaceOrResetRestart", "After placing or on reset: restart the feature"),
            word("PlaceCell", false, "How the feature's cell is placed", {
                leaf("Interactive", "Place the cell interactively (0 or 1)"),
                leaf("Origin", "Place the cell at its origin (0 or 1)"),
            }),
            word("SelectCell", false, "How the feature's cell is chosen", {
                leaf("Regex", "Choose cells by a regular expression (0 or 1)"),
                leaf("Dialog", "Choose the cell in a dialog (0 or 1)"),
            }),
            word("String", false, "How the feature's text is suggested", {
                leaf("Case", "Text case"),
                leaf("Match", "Text that must match"),
                leaf("Offset", "Text offset (x and y)"),
                leaf("Origin", "Text origin"),
                leaf("Regex", "Match text by a regular expression (0 or 1)"),
                leaf("Suggest", "Text to suggest"),
            }),
            leaf("PlaceText", "Place the feature's text"),
            subTable("AnnotationScale", 2, "Annotation scale settings"),
            subTable("Dimension", 4, "Dimension settings"),
            subTable("Angle", 5, "Active angle settings"),
            subTable("TextNode", 6, "Text node settings"),
            subTable("LineStyle", 7, "Line style settings"),
            subTable("LineSpacing", 8, "Text line spacing settings"),
            subTable("DimStyle", 9, "Dimension style settings"),
            subTable("TextStyle", 10, "Text style settings"),
            subTable("PredefinedText", 11, "Place predefined text"),
            subTable("Font", 57, "Font settings"),
        }),
        leaf("FTEDIALOG", "Feature table editor dialog actions"),  // 28
        leaf("CHOOSECELL", "The cell chooser of drafting"),  // 29
        word("WATERMARK", false, "Watermarks: certify, sign and check", {  // 30
            leaf("PLACECERTIFYMARKER", "Place the certification marker"),
            leaf("PLACESIGNATUREMARKER", "Place the signature marker"),
            leaf("SIGN", "Sign the design file"),
            leaf("FINDFIRST", "Find the first watermark"),
            leaf("FINDNEXT", "Find the next watermark"),
            leaf("READWATERMARK", "Read the watermark under the cursor"),
            leaf("UPDATEALL", "Update every watermark"),
            leaf("REMOVEINVALIDATION", "Remove the invalidation of watermarks"),
            leaf("REMOVEALL", "Remove every watermark"),
            leaf("SHOWCHANGES", "Show the changes since the file was sealed"),
            leaf("BLOCKINVALIDATION", "Stop changes invalidating watermarks"),
            leaf("UNBLOCKINVALIDATION", "Let changes invalidate watermarks again"),
            leaf("VIEWFLAGS", "Show the watermark flags"),
            leaf("CERTIFY", "Certify the active design file when it conforms"),
        }),
        word("BATCH", false, "Batch processing and substitutions", {  // 31
            leaf("PROCESS", "Run the batch process"),
            leaf("DEFINESUBSTITUTIONS", "Define substitutions"),
            leaf("BROWSEFILE", "Choose a file for the batch"),
            word("SUBSTITUTIONS", false, "Edit the substitution list", {
                leaf("EDITINSERT", "Insert a substitution"),
                leaf("EDITDELETE", "Delete a substitution"),
                leaf("FILEOPEN", "Open a substitution file"),
                leaf("FILESAVEAS", "Save the substitutions under a new name"),
                leaf("FILEEDIT", "Edit the substitution file"),
                leaf("FILEINSERT", "Insert a substitution file"),
            }),
        }),
        leaf("ELEMENT", "Act on the element whose number follows"),  // 32
        word("ADMINISTRATION", true, "Administrator functions and help", {  // 33
            leaf("EDITDEFAULTSETTINGS", "Edit the default settings"),
            leaf("EDITDEFAULTCONFIG", "Edit the default configuration"),
            leaf("VIEWCURRENTSETTINGS", "Show the current settings"),
            leaf("VIEWCURRENTCONFIG", "Show the current configuration variables"),
            word("PROMPT", false, "Administrator questions", {
                leaf("DISABLECREATENEWDISCIPLINECFG", "Ask before creating a discipline's configuration"),
            }),
            word("HELP", false, "Help and documents", {
                leaf("ABOUT", "About Kestraline"),
                leaf("MANUAL", "Open the reference guide"),
                leaf("QUICK", "Open the quick help"),
                leaf("RELEASENOTES", "Open the release notes"),
                leaf("TECHSUPPORT", "Gather support information"),
                leaf("WEBSITE", "Open the website"),
            }),
        }),
        word("CLEAR", false, "Clear settings or the cache", {  // 34
            leaf("SETTINGS", "Delete the settings file"),
            leaf("CACHE", "Clear the feature table cache"),
        }),
        leaf("HISTOGRAM", "Show the report histogram"),  // 35
        word("CONFIGURATION", false, "Export, show or debug the configuration", {  // 36
            leaf("EXPORT", "Export configuration variables matching a filter to a file"),
            leaf("SHOW", "Show the configuration variables"),
            leaf("DEBUG", "Run the host with configuration debug output"),
        }),
        word("STANDARD", false, "Standards", {  // 37
            leaf("NEW", "Create a standard"),
            leaf("DELETE", "Delete a standard"),
            leaf("EDIT", "Edit a standard"),
            leaf("DIALOG", "Open the standards dialog"),
            leaf("RENAME", "Rename a standard"),
            leaf("EMPTY", "Empty a standard"),
            leaf("UPDATE", "Update the disciplines from the web address: UPDATE [DISCIPLINE]"),
        }),
        leaf("FTELIST", "Feature table editor list actions"),  // 38
    };
}

// Table 2, reached through DraftCmd AnnotationScale. Its handlers end in
// _draftcmd_annotationscale_set and _draftcmd_annotationscale_default, so the linking word's path
// is part of their names.
std::vector<HostKeyinWord> table2Words() {
    return {
        leaf("SET", "Set the annotation scale"),
        leaf("DEFAULT", "Annotation scale back to 1.0"),
    };
}

// Table 4, reached through DraftCmd Dimension. COLOR occurs under EXTENSION, TEXT and TERMINATOR,
// and only the path tells the three apart: _dimension_extension_color, _dimension_text_color and
// _dimension_terminator_color.
std::vector<HostKeyinWord> table4Words() {
    return {
        word("EXTENSION", false, "Dimension extension lines", {
            leaf("COLOR", "Extension line colour"),
        }),
        leaf("LEVEL", "Dimension level (a level name)"),
        leaf("LINESTYLE", "Dimension line style"),
        word("TEXT", false, "Dimension text", {
            leaf("FONT", "Dimension text font (a number or name)"),
            leaf("WIDTH", "Dimension text width"),
            leaf("HEIGHT", "Dimension text height"),
            leaf("COLOR", "Dimension text colour"),
            leaf("WEIGHT", "Dimension text weight"),
            leaf("JUSTIFICATION", "Dimension text justification"),
        }),
        word("TERMINATOR", false, "Dimension terminators", {
            leaf("ARROW", "Arrow terminator"),
            leaf("STROKE", "Stroke terminator"),
            leaf("ORIGIN", "Origin terminator"),
            leaf("DOT", "Dot terminator"),
            leaf("SCALE", "Terminator scale"),
            leaf("COLOR", "Terminator colour"),
        }),
    };
}

// Table 5, reached through DraftCmd Angle. Its single word FLIP maps to the _draftcmd_angle_flip
// handler.
std::vector<HostKeyinWord> table5Words() {
    return {
        leaf("FLIP", "Turn the active angle by 180 degrees when it lies between 90 and 270"),
    };
}

// Table 6, reached through DraftCmd TextNode. NUMBER maps to the _draftcmd_textnode_number
// handler.
std::vector<HostKeyinWord> table6Words() {
    return {
        leaf("NUMBER", "Active text node number"),
    };
}

// Table 7, reached through DraftCmd LineStyle. SCALE maps to _draftcmd_linestyle_scale.
std::vector<HostKeyinWord> table7Words() {
    return {
        leaf("SCALE", "Line style scale"),
    };
}

// Table 8, reached through DraftCmd LineSpacing. TYPE maps to _draftcmd_linespacing_type.
std::vector<HostKeyinWord> table8Words() {
    return {
        leaf("TYPE", "Text line spacing type"),
    };
}

// Table 9, reached through DraftCmd DimStyle. NONE maps to _draftcmd_dimstyle_none.
std::vector<HostKeyinWord> table9Words() {
    return {
        leaf("NONE", "No active dimension style"),
    };
}

// Table 10, reached through DraftCmd TextStyle. COLOR maps to _draftcmd_textstyle_color.
std::vector<HostKeyinWord> table10Words() {
    return {
        leaf("COLOR", "Text style colour override"),
    };
}

// Table 11, reached through DraftCmd PredefinedText. TEXT and NOTE map to
// _draftcmd_predefinedtext_text and _draftcmd_predefinedtext_note.
std::vector<HostKeyinWord> table11Words() {
    return {
        leaf("TEXT", "Place predefined text"),
        leaf("NOTE", "Place a predefined note"),
    };
}

// Table 57, the one linked number outside 2 to 11, reached through DraftCmd Font. ACTIVE maps to
// _draftcmd_font_active.
std::vector<HostKeyinWord> table57Words() {
    return {
        leaf("ACTIVE", "Active font (a number or name)"),
    };
}

// The words of the second root table, which mainCommandTable_load loads beside the main one. Its
// handler names start with cmd_dqmce rather than the main table's prefix and come last in
// mainCommandTable_commands. Like the main tree, it is rebuilt at each call.
std::vector<HostKeyinWord> dqmWords() {
    return {
        leaf("ABOUT", "About the street-light tools"),
        word("DECSTREETLIGHT", false, "Street lights", {
            leaf("PLACE", "Place a street light"),
        }),
        word("PROJECT", false, "DQM project files", {
            leaf("NEW", "Start a new DQM project"),
            leaf("SAVE", "Save the DQM project"),
            leaf("CREATE", "Create a DQM project file"),
        }),
        leaf("REMOVEID", "Remove the DQM id from elements"),
        word("PLACE", false, "Placement", {
            leaf("CELLWITHTYPE", "Place a cell with its type"),
        }),
    };
}

// One command table: its number, the name it is declared under, the function that builds its
// words, and its help line. The setting-table entries give only three initialisers, so their
// description stays "".
struct TableDef {
    int number;
    const char* name;
    // A function rather than a stored vector, so words are built only when a table is declared or
    // asked for, and each call gives a fresh tree.
    std::vector<HostKeyinWord> (*words)();
    const char* description = "";  // what help at the prompt says of a root table
};

// The main table first: the setting tables are declared after it but must exist before it is
// loaded, which the host checks only at loading.
const TableDef kTables[] = {
    {MAINCMD_TABLE_NUMBER, MAINCMD_TABLE_NAME, mainWords, "Kestraline: check and conform drawings to the standard"},
    {2, "KESTRALINE_ANNOTATIONSCALE", table2Words},
    {4, "KESTRALINE_DIMENSION", table4Words},
    {5, "KESTRALINE_ANGLE", table5Words},
    {6, "KESTRALINE_TEXTNODE", table6Words},
    {7, "KESTRALINE_LINESTYLE", table7Words},
    {8, "KESTRALINE_LINESPACING", table8Words},
    {9, "KESTRALINE_DIMSTYLE", table9Words},
    {10, "KESTRALINE_TEXTSTYLE", table10Words},
    {11, "KESTRALINE_PREDEFINEDTEXT", table11Words},
    {57, "KESTRALINE_FONT", table57Words},
    {MAINCMD_DQM_TABLE_NUMBER, MAINCMD_DQM_TABLE_NAME, dqmWords, "Street-light placement and DQM project files"},
};

// Linear search over the twelve entries of kTables. The first entry with the number wins, and
// nullptr means no entry has it.
const TableDef* findTable(int number) {
    for (const TableDef& t : kTables)
        if (t.number == number) return &t;
    return nullptr;
}

}  // namespace

// Returns a fresh tree, so a caller may change it freely. An unknown number gives an empty vector,
// which looks the same as a table without words; every table listed here has words.
std::vector<HostKeyinWord> mainCommandTable_words(int tableNumber) {
    const TableDef* t = findTable(tableNumber);
    return t ? t->words() : std::vector<HostKeyinWord>{};
}

// An empty string for an unknown number; otherwise the name the table is declared and loaded
// under.
std::string mainCommandTable_name(int tableNumber) {
    const TableDef* t = findTable(tableNumber);
    return t ? t->name : "";
}

// The numbers in kTables order, main table first and the second root last, twelve in all.
std::vector<int> mainCommandTable_numbers() {
    std::vector<int> out;
    for (const TableDef& t : kTables) out.push_back(t.number);
    return out;
}

// Declares every table for the task in kTables order, so the main table comes before its setting
// tables. The first failure returns HOST_ERROR at once, and the tables declared before it stay
// declared.
int mainCommandTable_declare(const std::string& task) {
    HostKeyinTableOptions options;
    options.task = task;
    for (const TableDef& t : kTables) {
        // The same options record serves every declaration, so the description is reassigned each
        // time. Without this, the setting tables would carry the main table's help line.
        options.description = t.description;
        // t.words() builds the tree at this point and passes it by value to the host.
        if (hostKeyin_declareTable(t.name, t.number, t.words(), options) != HOST_SUCCESS)
            return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// Does nothing when both root tables are already loaded for the task. Otherwise every table is
// declared again, even when just one root is loaded, and then the two roots are loaded in turn.
// Declaring first is what gives the setting tables their existence before the main table is
// loaded.
int mainCommandTable_load(const std::string& task) {
    if (hostKeyin_isTableLoaded(MAINCMD_TABLE_NAME, task) &&
        hostKeyin_isTableLoaded(MAINCMD_DQM_TABLE_NAME, task))
        return HOST_SUCCESS;
    if (mainCommandTable_declare(task) != HOST_SUCCESS) return HOST_ERROR;
    // A failure loading the main table returns before the second root is tried.
    if (hostKeyin_loadCommandTable(MAINCMD_TABLE_NAME, task) != HOST_SUCCESS) return HOST_ERROR;
    // The outcome of loading the second root table is the outcome of the whole call.
    return hostKeyin_loadCommandTable(MAINCMD_DQM_TABLE_NAME, task);
}

const std::vector<MainCommandName>& mainCommandTable_commands() {
    // A function-local static, built on the first call and kept for the program's life, so the
    // returned reference stays valid. C++11 runs this initialisation once, even with several
    // threads. Entries follow the keyin trees: main table first, the second root last.
    static const std::vector<MainCommandName> commands = {
    {"cmd_kestraline_unload", CMD_KESTRALINE_UNLOAD},
    {"cmd_kestraline_autologin", CMD_KESTRALINE_AUTOLOGIN},
    {"cmd_kestraline_level", CMD_KESTRALINE_LEVEL},
    {"cmd_kestraline_draftmenu", CMD_KESTRALINE_DRAFTMENU},
    {"cmd_kestraline_runscript", CMD_KESTRALINE_RUNSCRIPT},
    {"cmd_kestraline_openfile", CMD_KESTRALINE_OPENFILE},
    {"cmd_kestraline_runexternal", CMD_KESTRALINE_RUNEXTERNAL},
    {"cmd_kestraline_restart", CMD_KESTRALINE_RESTART},
    {"cmd_kestraline_autostart", CMD_KESTRALINE_AUTOSTART},
    {"cmd_kestraline_draft", CMD_KESTRALINE_DRAFT},
    {"cmd_kestraline_setfencetoggle", CMD_KESTRALINE_SETFENCETOGGLE},
    {"cmd_kestraline_ftemenu", CMD_KESTRALINE_FTEMENU},
    {"cmd_kestraline_runfromcache", CMD_KESTRALINE_RUNFROMCACHE},
    {"cmd_kestraline_launch", CMD_KESTRALINE_LAUNCH},
    {"cmd_kestraline_file", CMD_KESTRALINE_FILE},
    {"cmd_kestraline_file_exportcsv", CMD_KESTRALINE_FILE_EXPORTCSV},
    {"cmd_kestraline_file_importcsv", CMD_KESTRALINE_FILE_IMPORTCSV},
    {"cmd_kestraline_file_loadcsvsettings", CMD_KESTRALINE_FILE_LOADCSVSETTINGS},
    {"cmd_kestraline_file_savecsvsettings", CMD_KESTRALINE_FILE_SAVECSVSETTINGS},
    {"cmd_kestraline_fte", CMD_KESTRALINE_FTE},
    {"cmd_kestraline_tools_verifywatermark", CMD_KESTRALINE_TOOLS_VERIFYWATERMARK},
    {"cmd_kestraline_tools_findvalidwatermarks", CMD_KESTRALINE_TOOLS_FINDVALIDWATERMARKS},
    {"cmd_kestraline_tools_selectinsideperiod", CMD_KESTRALINE_TOOLS_SELECTINSIDEPERIOD},
    {"cmd_kestraline_tools_selectoutsideperiod", CMD_KESTRALINE_TOOLS_SELECTOUTSIDEPERIOD},
    {"cmd_kestraline_tools_drawingscale_savescale", CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SAVESCALE},
    {"cmd_kestraline_tools_drawingscale_deletescale", CMD_KESTRALINE_TOOLS_DRAWINGSCALE_DELETESCALE},
    {"cmd_kestraline_tools_drawingscale_savemultiscale", CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SAVEMULTISCALE},
    {"cmd_kestraline_tools_drawingscale_deletemultiscale", CMD_KESTRALINE_TOOLS_DRAWINGSCALE_DELETEMULTISCALE},
    {"cmd_kestraline_tools_drawingscale_fromdgn", CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMDGN},
    {"cmd_kestraline_tools_drawingscale_fromanns", CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMANNS},
    {"cmd_kestraline_tools_drawingscale_fromref", CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMREF},
    {"cmd_kestraline_tools_drawingscale_fromcell", CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMCELL},
    {"cmd_kestraline_tools_drawingscale_multifromdgn", CMD_KESTRALINE_TOOLS_DRAWINGSCALE_MULTIFROMDGN},
    {"cmd_kestraline_tools_drawingscale_multifromref", CMD_KESTRALINE_TOOLS_DRAWINGSCALE_MULTIFROMREF},
    {"cmd_kestraline_tools_drawingscale_multifromcell", CMD_KESTRALINE_TOOLS_DRAWINGSCALE_MULTIFROMCELL},
    {"cmd_kestraline_tools_drawingscale_expanddown", CMD_KESTRALINE_TOOLS_DRAWINGSCALE_EXPANDDOWN},
    {"cmd_kestraline_tools_drawingscale_shrinkup", CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SHRINKUP},
    {"cmd_kestraline_tools_reorderwindows", CMD_KESTRALINE_TOOLS_REORDERWINDOWS},
    {"cmd_kestraline_tables", CMD_KESTRALINE_TABLES},
    {"cmd_kestraline_profile_newuser", CMD_KESTRALINE_PROFILE_NEWUSER},
    {"cmd_kestraline_profile_delete", CMD_KESTRALINE_PROFILE_DELETE},
    {"cmd_kestraline_profile_save", CMD_KESTRALINE_PROFILE_SAVE},
    {"cmd_kestraline_profile_cancel", CMD_KESTRALINE_PROFILE_CANCEL},
    {"cmd_kestraline_profile_browsetables", CMD_KESTRALINE_PROFILE_BROWSETABLES},
    {"cmd_kestraline_profile_browsemarker", CMD_KESTRALINE_PROFILE_BROWSEMARKER},
    {"cmd_kestraline_profile_browsewatermark", CMD_KESTRALINE_PROFILE_BROWSEWATERMARK},
    {"cmd_kestraline_profile_editmenufile", CMD_KESTRALINE_PROFILE_EDITMENUFILE},
    {"cmd_kestraline_profile_certifybrowsecelllib", CMD_KESTRALINE_PROFILE_CERTIFYBROWSECELLLIB},
    {"cmd_kestraline_profile_sigbrowsecelllib", CMD_KESTRALINE_PROFILE_SIGBROWSECELLLIB},
    {"cmd_kestraline_profile_importcsv", CMD_KESTRALINE_PROFILE_IMPORTCSV},
    {"cmd_kestraline_profile_exportcsv", CMD_KESTRALINE_PROFILE_EXPORTCSV},
    {"cmd_kestraline_profile_importpwl", CMD_KESTRALINE_PROFILE_IMPORTPWL},
    {"cmd_kestraline_profile_exportpwl", CMD_KESTRALINE_PROFILE_EXPORTPWL},
    {"cmd_kestraline_profile_newgroup", CMD_KESTRALINE_PROFILE_NEWGROUP},
    {"cmd_kestraline_profile_viewconfigfile", CMD_KESTRALINE_PROFILE_VIEWCONFIGFILE},
    {"cmd_kestraline_database_connect", CMD_KESTRALINE_DATABASE_CONNECT},
    {"cmd_kestraline_database_disconnect", CMD_KESTRALINE_DATABASE_DISCONNECT},
    {"cmd_kestraline_database_users", CMD_KESTRALINE_DATABASE_USERS},
    {"cmd_kestraline_database_edit", CMD_KESTRALINE_DATABASE_EDIT},
    {"cmd_kestraline_database_autologin", CMD_KESTRALINE_DATABASE_AUTOLOGIN},
    {"cmd_kestraline_database_messages", CMD_KESTRALINE_DATABASE_MESSAGES},
    {"cmd_kestraline_disciplines_edit_config", CMD_KESTRALINE_DISCIPLINES_EDIT_CONFIG},
    {"cmd_kestraline_disciplines_new", CMD_KESTRALINE_DISCIPLINES_NEW},
    {"cmd_kestraline_disciplines_copy", CMD_KESTRALINE_DISCIPLINES_COPY},
    {"cmd_kestraline_disciplines_rename", CMD_KESTRALINE_DISCIPLINES_RENAME},
    {"cmd_kestraline_disciplines_delete", CMD_KESTRALINE_DISCIPLINES_DELETE},
    {"cmd_kestraline_disciplines_import", CMD_KESTRALINE_DISCIPLINES_IMPORT},
    {"cmd_kestraline_disciplines_list", CMD_KESTRALINE_DISCIPLINES_LIST},
    {"cmd_kestraline_disciplines_load", CMD_KESTRALINE_DISCIPLINES_LOAD},
    {"cmd_kestraline_disciplines_convert", CMD_KESTRALINE_DISCIPLINES_CONVERT},
    {"cmd_kestraline_report", CMD_KESTRALINE_REPORT},
    {"cmd_kestraline_report_generate", CMD_KESTRALINE_REPORT_GENERATE},
    {"cmd_kestraline_report_certify", CMD_KESTRALINE_REPORT_CERTIFY},
    {"cmd_kestraline_report_delete", CMD_KESTRALINE_REPORT_DELETE},
    {"cmd_kestraline_report_file_open", CMD_KESTRALINE_REPORT_FILE_OPEN},
    {"cmd_kestraline_report_file_openselecteddgn", CMD_KESTRALINE_REPORT_FILE_OPENSELECTEDDGN},
    {"cmd_kestraline_report_file_saveas", CMD_KESTRALINE_REPORT_FILE_SAVEAS},
    {"cmd_kestraline_report_file_findrefs", CMD_KESTRALINE_REPORT_FILE_FINDREFS},
    {"cmd_kestraline_report_file_explore", CMD_KESTRALINE_REPORT_FILE_EXPLORE},
    {"cmd_kestraline_report_file_exporttoxls", CMD_KESTRALINE_REPORT_FILE_EXPORTTOXLS},
    {"cmd_kestraline_report_file_addactivemodel", CMD_KESTRALINE_REPORT_FILE_ADDACTIVEMODEL},
    {"cmd_kestraline_report_file_selectdgns", CMD_KESTRALINE_REPORT_FILE_SELECTDGNS},
    {"cmd_kestraline_report_file_sqlqueries", CMD_KESTRALINE_REPORT_FILE_SQLQUERIES},
    {"cmd_kestraline_report_edit_selectall", CMD_KESTRALINE_REPORT_EDIT_SELECTALL},
    {"cmd_kestraline_report_edit_selectnone", CMD_KESTRALINE_REPORT_EDIT_SELECTNONE},
    {"cmd_kestraline_report_edit_selectinvert", CMD_KESTRALINE_REPORT_EDIT_SELECTINVERT},
    {"cmd_kestraline_report_edit_setlevels", CMD_KESTRALINE_REPORT_EDIT_SETLEVELS},
    {"cmd_kestraline_report_edit_options", CMD_KESTRALINE_REPORT_EDIT_OPTIONS},
    {"cmd_kestraline_report_edit_remove", CMD_KESTRALINE_REPORT_EDIT_REMOVE},
    {"cmd_kestraline_report_edit_removerefs", CMD_KESTRALINE_REPORT_EDIT_REMOVEREFS},
    {"cmd_kestraline_report_prompt_continue", CMD_KESTRALINE_REPORT_PROMPT_CONTINUE},
    {"cmd_kestraline_report_prompt_overwritewms", CMD_KESTRALINE_REPORT_PROMPT_OVERWRITEWMS},
    {"cmd_kestraline_report_prompt_overwritereport", CMD_KESTRALINE_REPORT_PROMPT_OVERWRITEREPORT},
    {"cmd_kestraline_report_prompt_multimarkers", CMD_KESTRALINE_REPORT_PROMPT_MULTIMARKERS},
    {"cmd_kestraline_report_prompt_multiwms", CMD_KESTRALINE_REPORT_PROMPT_MULTIWMS},
    {"cmd_kestraline_report_prompt_differingwmsettings", CMD_KESTRALINE_REPORT_PROMPT_DIFFERINGWMSETTINGS},
    {"cmd_kestraline_report_prompt_differingfeaturetables", CMD_KESTRALINE_REPORT_PROMPT_DIFFERINGFEATURETABLES},
    {"cmd_kestraline_report_prompt_georeferences", CMD_KESTRALINE_REPORT_PROMPT_GEOREFERENCES},
    {"cmd_kestraline_report_prompt_differingrefnestlevel", CMD_KESTRALINE_REPORT_PROMPT_DIFFERINGREFNESTLEVEL},
    {"cmd_kestraline_report_prompt_maxloggable", CMD_KESTRALINE_REPORT_PROMPT_MAXLOGGABLE},
    {"cmd_kestraline_report_prompt_reflimitexceeded", CMD_KESTRALINE_REPORT_PROMPT_REFLIMITEXCEEDED},
    {"cmd_kestraline_report_prompt_scanperioddefined", CMD_KESTRALINE_REPORT_PROMPT_SCANPERIODDEFINED},
    {"cmd_kestraline_viewreport", CMD_KESTRALINE_VIEWREPORT},
    {"cmd_kestraline_conform_single", CMD_KESTRALINE_CONFORM_SINGLE},
    {"cmd_kestraline_conform_batch", CMD_KESTRALINE_CONFORM_BATCH},
    {"cmd_kestraline_conform_start", CMD_KESTRALINE_CONFORM_START},
    {"cmd_kestraline_conform_ignore", CMD_KESTRALINE_CONFORM_IGNORE},
    {"cmd_kestraline_conform_ignoreall", CMD_KESTRALINE_CONFORM_IGNOREALL},
    {"cmd_kestraline_conform_change", CMD_KESTRALINE_CONFORM_CHANGE},
    {"cmd_kestraline_conform_changeall", CMD_KESTRALINE_CONFORM_CHANGEALL},
    {"cmd_kestraline_conform_add", CMD_KESTRALINE_CONFORM_ADD},
    {"cmd_kestraline_conform_match", CMD_KESTRALINE_CONFORM_MATCH},
    {"cmd_kestraline_conform_delete", CMD_KESTRALINE_CONFORM_DELETE},
    {"cmd_kestraline_conform_deleteall", CMD_KESTRALINE_CONFORM_DELETEALL},
    {"cmd_kestraline_conform_next", CMD_KESTRALINE_CONFORM_NEXT},
    {"cmd_kestraline_conform_levels", CMD_KESTRALINE_CONFORM_LEVELS},
    {"cmd_kestraline_conform_scanarea", CMD_KESTRALINE_CONFORM_SCANAREA},
    {"cmd_kestraline_conform_drop", CMD_KESTRALINE_CONFORM_DROP},
    {"cmd_kestraline_conform_dropall", CMD_KESTRALINE_CONFORM_DROPALL},
    {"cmd_kestraline_conform_zoom", CMD_KESTRALINE_CONFORM_ZOOM},
    {"cmd_kestraline_conform_findborder", CMD_KESTRALINE_CONFORM_FINDBORDER},
    {"cmd_kestraline_conform_showdiffs", CMD_KESTRALINE_CONFORM_SHOWDIFFS},
    {"cmd_kestraline_conform_checkcolourtable", CMD_KESTRALINE_CONFORM_CHECKCOLOURTABLE},
    {"cmd_kestraline_conform_mldimrepair", CMD_KESTRALINE_CONFORM_MLDIMREPAIR},
    {"cmd_kestraline_conform_autofixtagvalues", CMD_KESTRALINE_CONFORM_AUTOFIXTAGVALUES},
    {"cmd_kestraline_conform_select", CMD_KESTRALINE_CONFORM_SELECT},
    {"cmd_kestraline_conform_selectall", CMD_KESTRALINE_CONFORM_SELECTALL},
    {"cmd_kestraline_conform_prompt_cellsettings", CMD_KESTRALINE_CONFORM_PROMPT_CELLSETTINGS},
    {"cmd_kestraline_conform_prompt_colourtable", CMD_KESTRALINE_CONFORM_PROMPT_COLOURTABLE},
    {"cmd_kestraline_conform_prompt_duplicatecells", CMD_KESTRALINE_CONFORM_PROMPT_DUPLICATECELLS},
    {"cmd_kestraline_conform_prompt_dropcell", CMD_KESTRALINE_CONFORM_PROMPT_DROPCELL},
    {"cmd_kestraline_settings_client", CMD_KESTRALINE_SETTINGS_CLIENT},
    {"cmd_kestraline_settings_clientcfg", CMD_KESTRALINE_SETTINGS_CLIENTCFG},
    {"cmd_kestraline_settings_drawingscale", CMD_KESTRALINE_SETTINGS_DRAWINGSCALE},
    {"cmd_kestraline_settings_browseclient", CMD_KESTRALINE_SETTINGS_BROWSECLIENT},
    {"cmd_kestraline_settings_browseserver", CMD_KESTRALINE_SETTINGS_BROWSESERVER},
    {"cmd_kestraline_settings_upgradeclientversion", CMD_KESTRALINE_SETTINGS_UPGRADECLIENTVERSION},
    {"cmd_kestraline_settings_upgradeserverversion", CMD_KESTRALINE_SETTINGS_UPGRADESERVERVERSION},
    {"cmd_kestraline_settings_server", CMD_KESTRALINE_SETTINGS_SERVER},
    {"cmd_kestraline_settings_edit_client", CMD_KESTRALINE_SETTINGS_EDIT_CLIENT},
    {"cmd_kestraline_dialog_toolbox", CMD_KESTRALINE_DIALOG_TOOLBOX},
    {"cmd_kestraline_dialog_login", CMD_KESTRALINE_DIALOG_LOGIN},
    {"cmd_kestraline_dialog_conform", CMD_KESTRALINE_DIALOG_CONFORM},
    {"cmd_kestraline_dialog_report", CMD_KESTRALINE_DIALOG_REPORT},
    {"cmd_kestraline_dialog_watermarking", CMD_KESTRALINE_DIALOG_WATERMARKING},
    {"cmd_kestraline_dialog_changepassword", CMD_KESTRALINE_DIALOG_CHANGEPASSWORD},
    {"cmd_kestraline_dialog_displaypreview", CMD_KESTRALINE_DIALOG_DISPLAYPREVIEW},
    {"cmd_kestraline_draftcmd_onreset", CMD_KESTRALINE_DRAFTCMD_ONRESET},
    {"cmd_kestraline_draftcmd_onresetcmd", CMD_KESTRALINE_DRAFTCMD_ONRESETCMD},
    {"cmd_kestraline_draftcmd_onresetrestart", CMD_KESTRALINE_DRAFTCMD_ONRESETRESTART},
    {"cmd_kestraline_draftcmd_postplace", CMD_KESTRALINE_DRAFTCMD_POSTPLACE},
    {"cmd_kestraline_draftcmd_postplacecmd", CMD_KESTRALINE_DRAFTCMD_POSTPLACECMD},
    {"cmd_kestraline_draftcmd_postplacerestart", CMD_KESTRALINE_DRAFTCMD_POSTPLACERESTART},
    {"cmd_kestraline_draftcmd_postplaceorresetcmd", CMD_KESTRALINE_DRAFTCMD_POSTPLACEORRESETCMD},
    {"cmd_kestraline_draftcmd_postplaceorresetrestart", CMD_KESTRALINE_DRAFTCMD_POSTPLACEORRESETRESTART},
    {"cmd_kestraline_draftcmd_placecell_interactive", CMD_KESTRALINE_DRAFTCMD_PLACECELL_INTERACTIVE},
    {"cmd_kestraline_draftcmd_placecell_origin", CMD_KESTRALINE_DRAFTCMD_PLACECELL_ORIGIN},
    {"cmd_kestraline_draftcmd_selectcell_regex", CMD_KESTRALINE_DRAFTCMD_SELECTCELL_REGEX},
    {"cmd_kestraline_draftcmd_selectcell_dialog", CMD_KESTRALINE_DRAFTCMD_SELECTCELL_DIALOG},
    {"cmd_kestraline_draftcmd_string_case", CMD_KESTRALINE_DRAFTCMD_STRING_CASE},
    {"cmd_kestraline_draftcmd_string_match", CMD_KESTRALINE_DRAFTCMD_STRING_MATCH},
    {"cmd_kestraline_draftcmd_string_offset", CMD_KESTRALINE_DRAFTCMD_STRING_OFFSET},
    {"cmd_kestraline_draftcmd_string_origin", CMD_KESTRALINE_DRAFTCMD_STRING_ORIGIN},
    {"cmd_kestraline_draftcmd_string_regex", CMD_KESTRALINE_DRAFTCMD_STRING_REGEX},
    {"cmd_kestraline_draftcmd_string_suggest", CMD_KESTRALINE_DRAFTCMD_STRING_SUGGEST},
    {"cmd_kestraline_draftcmd_placetext", CMD_KESTRALINE_DRAFTCMD_PLACETEXT},
    {"cmd_kestraline_draftcmd_annotationscale_set", CMD_KESTRALINE_DRAFTCMD_ANNOTATIONSCALE_SET},
    {"cmd_kestraline_draftcmd_annotationscale_default", CMD_KESTRALINE_DRAFTCMD_ANNOTATIONSCALE_DEFAULT},
    {"cmd_kestraline_draftcmd_dimension_extension_color", CMD_KESTRALINE_DRAFTCMD_DIMENSION_EXTENSION_COLOR},
    {"cmd_kestraline_draftcmd_dimension_level", CMD_KESTRALINE_DRAFTCMD_DIMENSION_LEVEL},
    {"cmd_kestraline_draftcmd_dimension_linestyle", CMD_KESTRALINE_DRAFTCMD_DIMENSION_LINESTYLE},
    {"cmd_kestraline_draftcmd_dimension_text_font", CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_FONT},
    {"cmd_kestraline_draftcmd_dimension_text_width", CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_WIDTH},
    {"cmd_kestraline_draftcmd_dimension_text_height", CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_HEIGHT},
    {"cmd_kestraline_draftcmd_dimension_text_color", CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_COLOR},
    {"cmd_kestraline_draftcmd_dimension_text_weight", CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_WEIGHT},
    {"cmd_kestraline_draftcmd_dimension_text_justification", CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_JUSTIFICATION},
    {"cmd_kestraline_draftcmd_dimension_terminator_arrow", CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_ARROW},
    {"cmd_kestraline_draftcmd_dimension_terminator_stroke", CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_STROKE},
    {"cmd_kestraline_draftcmd_dimension_terminator_origin", CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_ORIGIN},
    {"cmd_kestraline_draftcmd_dimension_terminator_dot", CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_DOT},
    {"cmd_kestraline_draftcmd_dimension_terminator_scale", CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_SCALE},
    {"cmd_kestraline_draftcmd_dimension_terminator_color", CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_COLOR},
    {"cmd_kestraline_draftcmd_angle_flip", CMD_KESTRALINE_DRAFTCMD_ANGLE_FLIP},
    {"cmd_kestraline_draftcmd_textnode_number", CMD_KESTRALINE_DRAFTCMD_TEXTNODE_NUMBER},
    {"cmd_kestraline_draftcmd_linestyle_scale", CMD_KESTRALINE_DRAFTCMD_LINESTYLE_SCALE},
    {"cmd_kestraline_draftcmd_linespacing_type", CMD_KESTRALINE_DRAFTCMD_LINESPACING_TYPE},
    {"cmd_kestraline_draftcmd_dimstyle_none", CMD_KESTRALINE_DRAFTCMD_DIMSTYLE_NONE},
    {"cmd_kestraline_draftcmd_textstyle_color", CMD_KESTRALINE_DRAFTCMD_TEXTSTYLE_COLOR},
    {"cmd_kestraline_draftcmd_predefinedtext_text", CMD_KESTRALINE_DRAFTCMD_PREDEFINEDTEXT_TEXT},
    {"cmd_kestraline_draftcmd_predefinedtext_note", CMD_KESTRALINE_DRAFTCMD_PREDEFINEDTEXT_NOTE},
    {"cmd_kestraline_draftcmd_font_active", CMD_KESTRALINE_DRAFTCMD_FONT_ACTIVE},
    {"cmd_kestraline_ftedialog", CMD_KESTRALINE_FTEDIALOG},
    {"cmd_kestraline_choosecell", CMD_KESTRALINE_CHOOSECELL},
    {"cmd_kestraline_watermark_placecertifymarker", CMD_KESTRALINE_WATERMARK_PLACECERTIFYMARKER},
    {"cmd_kestraline_watermark_placesignaturemarker", CMD_KESTRALINE_WATERMARK_PLACESIGNATUREMARKER},
    {"cmd_kestraline_watermark_sign", CMD_KESTRALINE_WATERMARK_SIGN},
    {"cmd_kestraline_watermark_findfirst", CMD_KESTRALINE_WATERMARK_FINDFIRST},
    {"cmd_kestraline_watermark_findnext", CMD_KESTRALINE_WATERMARK_FINDNEXT},
    {"cmd_kestraline_watermark_readwatermark", CMD_KESTRALINE_WATERMARK_READWATERMARK},
    {"cmd_kestraline_watermark_updateall", CMD_KESTRALINE_WATERMARK_UPDATEALL},
    {"cmd_kestraline_watermark_removeinvalidation", CMD_KESTRALINE_WATERMARK_REMOVEINVALIDATION},
    {"cmd_kestraline_watermark_removeall", CMD_KESTRALINE_WATERMARK_REMOVEALL},
    {"cmd_kestraline_watermark_showchanges", CMD_KESTRALINE_WATERMARK_SHOWCHANGES},
    {"cmd_kestraline_watermark_blockinvalidation", CMD_KESTRALINE_WATERMARK_BLOCKINVALIDATION},
    {"cmd_kestraline_watermark_unblockinvalidation", CMD_KESTRALINE_WATERMARK_UNBLOCKINVALIDATION},
    {"cmd_kestraline_watermark_viewflags", CMD_KESTRALINE_WATERMARK_VIEWFLAGS},
    {"cmd_kestraline_watermark_certify", CMD_KESTRALINE_WATERMARK_CERTIFY},
    {"cmd_kestraline_batch_process", CMD_KESTRALINE_BATCH_PROCESS},
    {"cmd_kestraline_batch_definesubstitutions", CMD_KESTRALINE_BATCH_DEFINESUBSTITUTIONS},
    {"cmd_kestraline_batch_browsefile", CMD_KESTRALINE_BATCH_BROWSEFILE},
    {"cmd_kestraline_batch_substitutions_editinsert", CMD_KESTRALINE_BATCH_SUBSTITUTIONS_EDITINSERT},
    {"cmd_kestraline_batch_substitutions_editdelete", CMD_KESTRALINE_BATCH_SUBSTITUTIONS_EDITDELETE},
    {"cmd_kestraline_batch_substitutions_fileopen", CMD_KESTRALINE_BATCH_SUBSTITUTIONS_FILEOPEN},
    {"cmd_kestraline_batch_substitutions_filesaveas", CMD_KESTRALINE_BATCH_SUBSTITUTIONS_FILESAVEAS},
    {"cmd_kestraline_batch_substitutions_fileedit", CMD_KESTRALINE_BATCH_SUBSTITUTIONS_FILEEDIT},
    {"cmd_kestraline_batch_substitutions_fileinsert", CMD_KESTRALINE_BATCH_SUBSTITUTIONS_FILEINSERT},
    {"cmd_kestraline_element", CMD_KESTRALINE_ELEMENT},
    {"cmd_kestraline_administration", CMD_KESTRALINE_ADMINISTRATION},
    {"cmd_kestraline_administration_editdefaultsettings", CMD_KESTRALINE_ADMINISTRATION_EDITDEFAULTSETTINGS},
    {"cmd_kestraline_administration_editdefaultconfig", CMD_KESTRALINE_ADMINISTRATION_EDITDEFAULTCONFIG},
    {"cmd_kestraline_administration_viewcurrentsettings", CMD_KESTRALINE_ADMINISTRATION_VIEWCURRENTSETTINGS},
    {"cmd_kestraline_administration_viewcurrentconfig", CMD_KESTRALINE_ADMINISTRATION_VIEWCURRENTCONFIG},
    {"cmd_kestraline_administration_prompt_disablecreatenewdisciplinecfg", CMD_KESTRALINE_ADMINISTRATION_PROMPT_DISABLECREATENEWDISCIPLINECFG},
    {"cmd_kestraline_administration_help_about", CMD_KESTRALINE_ADMINISTRATION_HELP_ABOUT},
    {"cmd_kestraline_administration_help_manual", CMD_KESTRALINE_ADMINISTRATION_HELP_MANUAL},
    {"cmd_kestraline_administration_help_quick", CMD_KESTRALINE_ADMINISTRATION_HELP_QUICK},
    {"cmd_kestraline_administration_help_releasenotes", CMD_KESTRALINE_ADMINISTRATION_HELP_RELEASENOTES},
    {"cmd_kestraline_administration_help_techsupport", CMD_KESTRALINE_ADMINISTRATION_HELP_TECHSUPPORT},
    {"cmd_kestraline_administration_help_website", CMD_KESTRALINE_ADMINISTRATION_HELP_WEBSITE},
    {"cmd_kestraline_clear_settings", CMD_KESTRALINE_CLEAR_SETTINGS},
    {"cmd_kestraline_clear_cache", CMD_KESTRALINE_CLEAR_CACHE},
    {"cmd_kestraline_histogram", CMD_KESTRALINE_HISTOGRAM},
    {"cmd_kestraline_configuration_export", CMD_KESTRALINE_CONFIGURATION_EXPORT},
    {"cmd_kestraline_configuration_show", CMD_KESTRALINE_CONFIGURATION_SHOW},
    {"cmd_kestraline_configuration_debug", CMD_KESTRALINE_CONFIGURATION_DEBUG},
    {"cmd_kestraline_standard_new", CMD_KESTRALINE_STANDARD_NEW},
    {"cmd_kestraline_standard_delete", CMD_KESTRALINE_STANDARD_DELETE},
    {"cmd_kestraline_standard_edit", CMD_KESTRALINE_STANDARD_EDIT},
    {"cmd_kestraline_standard_dialog", CMD_KESTRALINE_STANDARD_DIALOG},
    {"cmd_kestraline_standard_rename", CMD_KESTRALINE_STANDARD_RENAME},
    {"cmd_kestraline_standard_empty", CMD_KESTRALINE_STANDARD_EMPTY},
    {"cmd_kestraline_standard_update", CMD_KESTRALINE_STANDARD_UPDATE},
    {"cmd_kestraline_ftelist", CMD_KESTRALINE_FTELIST},
    {"cmd_dqmce_about", CMD_DQMCE_ABOUT},
    {"cmd_dqmce_decstreetlight_place", CMD_DQMCE_DECSTREETLIGHT_PLACE},
    {"cmd_dqmce_project_new", CMD_DQMCE_PROJECT_NEW},
    {"cmd_dqmce_project_save", CMD_DQMCE_PROJECT_SAVE},
    {"cmd_dqmce_project_create", CMD_DQMCE_PROJECT_CREATE},
    {"cmd_dqmce_removeid", CMD_DQMCE_REMOVEID},
    {"cmd_dqmce_place_cellwithtype", CMD_DQMCE_PLACE_CELLWITHTYPE},
    };
    // No copy is made here. mainCommandTable_numberOf walks this same vector at each call.
    return commands;
}

// Compares with std::string ==, so the match is exact and case-sensitive, and an upper-case
// handler name finds nothing. The first matching entry wins, and any name not in the list gives 0.
std::uint64_t mainCommandTable_numberOf(const std::string& handlerName) {
    // Each lookup scans the whole list linearly, and the very first lookup also builds it.
    for (const MainCommandName& c : mainCommandTable_commands())
        if (handlerName == c.handler) return c.number;
    return 0;
}
