// The application's keyin word trees and the list of its command numbers.
#include "app/main/mainCommandTable.h"

#include <algorithm>
#include <cstring>

#include "host/hostStatus.h"

namespace {

// A terminal word: an empty sub-word list, 0 in the table slot and a false handler flag. Only its
// path through the tree names a handler, so FILE then EXPORTCSV is listed in
// mainCommandTable_commands as cmd_kestraline_file_exportcsv.
HostKeyinWord leaf(const char* text) { return HostKeyinWord{text, {}, 0, false}; }

// A word with sub-words; `command` when the word also takes a handler of its own.
HostKeyinWord word(const char* text, bool command, std::vector<HostKeyinWord> subWords) {
    // The sub-word list is moved into the word rather than copied. The table slot stays 0, because
    // a word built here carries its own children and does not borrow another table's words; only
    // subTable fills that slot.
    return HostKeyinWord{text, std::move(subWords), 0, command};
}

// A word whose following words are those of another table.
HostKeyinWord subTable(const char* text, int table) { return HostKeyinWord{text, {}, table, false}; }

// Words without an exported handler name are named for what they do; the first-level indexes
// (the comments) are fixed, and so is NEXT as word 12 of CONFORM and WATERMARKING as word 5 of
// DIALOG.
std::vector<HostKeyinWord> mainWords() {
    // The index comments count first-level positions from 1, so a word inserted before FTELIST
    // (38) moves every later word off its recorded index. Every new path also needs an entry in
    // mainCommandTable_commands, named by its words in lower case joined with underscores: TOOLS,
    // DRAWINGSCALE, SAVESCALE gives cmd_kestraline_tools_drawingscale_savescale. Unflagged words
    // with sub-words, such as TOOLS or DraftCmd, have no entry of their own. FILE, REPORT and
    // ADMINISTRATION are flagged, and each of them has one.
    return {
        leaf("UNLOAD"),  // 1
        leaf("AUTOLOGIN"),  // 2
        leaf("LEVEL"),  // 3
        leaf("DRAFTMENU"),  // 4
        leaf("RUNSCRIPT"),  // 5
        leaf("OPENFILE"),  // 6
        leaf("RUNEXTERNAL"),  // 7
        leaf("RESTART"),  // 8
        leaf("AUTOSTART"),  // 9
        leaf("Draft"),  // 10
        leaf("SETFENCETOGGLE"),  // 11
        leaf("FTEMENU"),  // 12
        leaf("RUNFROMCACHE"),  // 13
        leaf("LAUNCH"),  // 14
        word("FILE", true, {  // 15
            leaf("EXPORTCSV"),
            leaf("IMPORTCSV"),
            leaf("LOADCSVSETTINGS"),
            leaf("SAVECSVSETTINGS"),
        }),
        leaf("FTE"),  // 16
        word("TOOLS", false, {  // 17
            leaf("VERIFYWATERMARK"),
            leaf("FINDVALIDWATERMARKS"),
            leaf("SELECTINSIDEPERIOD"),
            leaf("SELECTOUTSIDEPERIOD"),
            word("DRAWINGSCALE", false, {
                leaf("SAVESCALE"),
                leaf("DELETESCALE"),
                leaf("SAVEMULTISCALE"),
                leaf("DELETEMULTISCALE"),
                leaf("FROMDGN"),
                leaf("FROMANNS"),
                leaf("FROMREF"),
                leaf("FROMCELL"),
                leaf("MULTIFROMDGN"),
                leaf("MULTIFROMREF"),
                leaf("MULTIFROMCELL"),
                leaf("EXPANDDOWN"),
                leaf("SHRINKUP"),
            }),
            leaf("REORDERWINDOWS"),
        }),
        leaf("TABLES"),  // 18
        word("PROFILE", false, {  // 19
            leaf("NEWUSER"),
            leaf("DELETE"),
            leaf("SAVE"),
            leaf("CANCEL"),
            leaf("BROWSETABLES"),
            leaf("BROWSEMARKER"),
            leaf("BROWSEWATERMARK"),
            leaf("EDITMENUFILE"),
            leaf("CERTIFYBROWSECELLLIB"),
            leaf("SIGBROWSECELLLIB"),
            leaf("IMPORTCSV"),
            leaf("EXPORTCSV"),
            leaf("IMPORTPWL"),
            leaf("EXPORTPWL"),
            leaf("NEWGROUP"),
            leaf("VIEWCONFIGFILE"),
        }),
        word("DATABASE", false, {  // 20
            leaf("CONNECT"),
            leaf("DISCONNECT"),
            leaf("USERS"),
            leaf("EDIT"),
            leaf("AUTOLOGIN"),
        }),
        word("DISCIPLINES", false, {  // 21
            word("EDIT", false, {
                leaf("CONFIG"),
            }),
            leaf("NEW"),
            leaf("COPY"),
            leaf("RENAME"),
            leaf("DELETE"),
            leaf("IMPORT"),
            leaf("LIST"),
            leaf("LOAD"),
            leaf("CONVERT"),
        }),
        word("REPORT", true, {  // 22
            leaf("GENERATE"),
            leaf("CERTIFY"),
            leaf("DELETE"),
            word("FILE", false, {
                leaf("OPEN"),
                leaf("OPENSELECTEDDGN"),
                leaf("SAVEAS"),
                leaf("FINDREFS"),
                leaf("EXPLORE"),
                leaf("EXPORTTOXLS"),
                leaf("ADDACTIVEMODEL"),
                leaf("SELECTDGNS"),
                leaf("SQLQUERIES"),
            }),
            word("EDIT", false, {
                leaf("SELECTALL"),
                leaf("SELECTNONE"),
                leaf("SELECTINVERT"),
                leaf("SETLEVELS"),
                leaf("OPTIONS"),
                leaf("REMOVE"),
                leaf("REMOVEREFS"),
            }),
            word("PROMPT", false, {
                leaf("CONTINUE"),
                leaf("OVERWRITEWMS"),
                leaf("OVERWRITEREPORT"),
                leaf("MULTIMARKERS"),
                leaf("MULTIWMS"),
                leaf("DIFFERINGWMSETTINGS"),
                leaf("DIFFERINGFEATURETABLES"),
                leaf("GEOREFERENCES"),
                leaf("DIFFERINGREFNESTLEVEL"),
                leaf("MAXLOGGABLE"),
                leaf("REFLIMITEXCEEDED"),
                leaf("SCANPERIODDEFINED"),
            }),
        }),
        leaf("VIEWREPORT"),  // 23
        word("CONFORM", false, {  // 24
            leaf("SINGLE"),
            leaf("BATCH"),
            leaf("START"),
            leaf("IGNORE"),
            leaf("IGNOREALL"),
            leaf("CHANGE"),
            leaf("CHANGEALL"),
            leaf("ADD"),
            leaf("MATCH"),
            leaf("DELETE"),
            leaf("DELETEALL"),
            leaf("NEXT"),
            leaf("LEVELS"),
            leaf("SCANAREA"),
            leaf("DROP"),
            leaf("DROPALL"),
            leaf("ZOOM"),
            leaf("FINDBORDER"),
            leaf("SHOWDIFFS"),
            leaf("CHECKCOLOURTABLE"),
            leaf("MLDIMREPAIR"),
            leaf("AUTOFIXTAGVALUES"),
            leaf("SELECT"),
            leaf("SELECTALL"),
            word("PROMPT", false, {
                leaf("CELLSETTINGS"),
                leaf("COLOURTABLE"),
                leaf("DUPLICATECELLS"),
                leaf("DROPCELL"),
            }),
        }),
        word("SETTINGS", false, {  // 25
            leaf("CLIENT"),
            leaf("CLIENTCFG"),
            leaf("DRAWINGSCALE"),
            leaf("BROWSECLIENT"),
            leaf("BROWSESERVER"),
            leaf("UPGRADECLIENTVERSION"),
            leaf("UPGRADESERVERVERSION"),
            leaf("SERVER"),
            word("EDIT", false, {
                leaf("CLIENT"),
            }),
        }),
        word("DIALOG", false, {  // 26
            leaf("TOOLBOX"),
            leaf("LOGIN"),
            leaf("CONFORM"),
            leaf("REPORT"),
            leaf("WATERMARKING"),
            leaf("CHANGEPASSWORD"),
            leaf("DISPLAYPREVIEW"),
        }),
        word("DraftCmd", false, {  // 27
            leaf("OnReset"),
            leaf("OnResetCmd"),
            leaf("OnResetRestart"),
            leaf("PostPlace"),
            leaf("PostPlaceCmd"),
            leaf("PostPlaceRestart"),
            leaf("PostPlaceOrResetCmd"),
            leaf("PostPlaceOrResetRestart"),
            word("PlaceCell", false, {
                leaf("Interactive"),
                leaf("Origin"),
            }),
            word("SelectCell", false, {
                leaf("Regex"),
                leaf("Dialog"),
            }),
            word("String", false, {
                leaf("Case"),
                leaf("Match"),
                leaf("Offset"),
                leaf("Origin"),
                leaf("Regex"),
                leaf("Suggest"),
            }),
            leaf("PlaceText"),
            subTable("AnnotationScale", 2),
            subTable("Dimension", 4),
            subTable("Angle", 5),
            subTable("TextNode", 6),
            subTable("LineStyle", 7),
            subTable("LineSpacing", 8),
            subTable("DimStyle", 9),
            subTable("TextStyle", 10),
            subTable("PredefinedText", 11),
            subTable("Font", 57),
        }),
        leaf("FTEDIALOG"),  // 28
        leaf("CHOOSECELL"),  // 29
        word("WATERMARK", false, {  // 30
            leaf("PLACECERTIFYMARKER"),
            leaf("PLACESIGNATUREMARKER"),
            leaf("SIGN"),
            leaf("FINDFIRST"),
            leaf("FINDNEXT"),
            leaf("READWATERMARK"),
            leaf("UPDATEALL"),
            leaf("REMOVEINVALIDATION"),
            leaf("REMOVEALL"),
            leaf("SHOWCHANGES"),
            leaf("BLOCKINVALIDATION"),
            leaf("UNBLOCKINVALIDATION"),
            leaf("VIEWFLAGS"),
        }),
        word("BATCH", false, {  // 31
            leaf("PROCESS"),
            leaf("DEFINESUBSTITUTIONS"),
            leaf("BROWSEFILE"),
            word("SUBSTITUTIONS", false, {
                leaf("EDITINSERT"),
                leaf("EDITDELETE"),
                leaf("FILEOPEN"),
                leaf("FILESAVEAS"),
                leaf("FILEEDIT"),
                leaf("FILEINSERT"),
            }),
        }),
        leaf("ELEMENT"),  // 32
        word("ADMINISTRATION", true, {  // 33
            leaf("EDITDEFAULTSETTINGS"),
            leaf("EDITDEFAULTCONFIG"),
            leaf("VIEWCURRENTSETTINGS"),
            leaf("VIEWCURRENTCONFIG"),
            word("PROMPT", false, {
                leaf("DISABLECREATENEWDISCIPLINECFG"),
            }),
            word("HELP", false, {
                leaf("ABOUT"),
                leaf("MANUAL"),
                leaf("QUICK"),
                leaf("RELEASENOTES"),
                leaf("TECHSUPPORT"),
                leaf("WEBSITE"),
            }),
        }),
        word("CLEAR", false, {  // 34
            leaf("SETTINGS"),
            leaf("CACHE"),
        }),
        leaf("HISTOGRAM"),  // 35
        word("CONFIGURATION", false, {  // 36
            leaf("EXPORT"),
            leaf("SHOW"),
            leaf("DEBUG"),
        }),
        word("STANDARD", false, {  // 37
            leaf("NEW"),
            leaf("DELETE"),
            leaf("EDIT"),
            leaf("DIALOG"),
            leaf("RENAME"),
            leaf("EMPTY"),
        }),
        leaf("FTELIST"),  // 38
    };
}

// Table 2 is reached from DraftCmd's AnnotationScale word. Its handlers are listed as
// cmd_kestraline_draftcmd_annotationscale_set and cmd_kestraline_draftcmd_annotationscale_default.
// A sub-table's words therefore extend the DraftCmd path in the handler names just as if they were
// nested in place.
std::vector<HostKeyinWord> table2Words() {
    // Both words are leaves, so each one is a handler in its own right and nothing below it takes
    // further words.
    return {
        leaf("SET"),
        leaf("DEFAULT"),
    };
}

// Table 4, reached from DraftCmd's Dimension word, is the only setting table with nesting.
// EXTENSION, TEXT and TERMINATOR carry sub-words without a handler flag, so handlers exist only at
// their leaves: Dimension, TEXT, FONT gives cmd_kestraline_draftcmd_dimension_text_font. LEVEL and
// LINESTYLE are handlers directly.
std::vector<HostKeyinWord> table4Words() {
    // COLOR appears under EXTENSION, TEXT and TERMINATOR. Only the parent word keeps their handler
    // names apart: dimension_extension_color, dimension_text_color and dimension_terminator_color.
    return {
        word("EXTENSION", false, {
            leaf("COLOR"),
        }),
        leaf("LEVEL"),
        leaf("LINESTYLE"),
        word("TEXT", false, {
            leaf("FONT"),
            leaf("WIDTH"),
            leaf("HEIGHT"),
            leaf("COLOR"),
            leaf("WEIGHT"),
            leaf("JUSTIFICATION"),
        }),
        word("TERMINATOR", false, {
            leaf("ARROW"),
            leaf("STROKE"),
            leaf("ORIGIN"),
            leaf("DOT"),
            leaf("SCALE"),
            leaf("COLOR"),
        }),
    };
}

// Table 5 is reached from DraftCmd's Angle word and gives cmd_kestraline_draftcmd_angle_flip. Like
// every setting table, its number must agree in three places: the subTable call in mainWords, its
// row in kTables, and the handler list. findTable matches on the number alone.
std::vector<HostKeyinWord> table5Words() {
    return {
        leaf("FLIP"),
    };
}

// Table 6 is reached from DraftCmd's TextNode word. Its single leaf is listed as
// cmd_kestraline_draftcmd_textnode_number.
std::vector<HostKeyinWord> table6Words() {
    return {
        leaf("NUMBER"),
    };
}

// Table 7 is reached from DraftCmd's LineStyle word and gives
// cmd_kestraline_draftcmd_linestyle_scale. That handler is distinct from the LINESTYLE leaf of
// table 4, which is cmd_kestraline_draftcmd_dimension_linestyle.
std::vector<HostKeyinWord> table7Words() {
    return {
        leaf("SCALE"),
    };
}

// Table 8 is reached from DraftCmd's LineSpacing word. Its one leaf is listed as
// cmd_kestraline_draftcmd_linespacing_type.
std::vector<HostKeyinWord> table8Words() {
    return {
        leaf("TYPE"),
    };
}

// Table 9 is reached from DraftCmd's DimStyle word. Its one leaf is listed as
// cmd_kestraline_draftcmd_dimstyle_none.
std::vector<HostKeyinWord> table9Words() {
    return {
        leaf("NONE"),
    };
}

// Table 10 is reached from DraftCmd's TextStyle word and gives
// cmd_kestraline_draftcmd_textstyle_color. This COLOR differs from the three in table 4 only by
// the sub-table word in front of it.
std::vector<HostKeyinWord> table10Words() {
    return {
        leaf("COLOR"),
    };
}

// Table 11 is reached from DraftCmd's PredefinedText word. Its two leaves are listed as
// cmd_kestraline_draftcmd_predefinedtext_text and cmd_kestraline_draftcmd_predefinedtext_note.
std::vector<HostKeyinWord> table11Words() {
    return {
        leaf("TEXT"),
        leaf("NOTE"),
    };
}

// Table 57 breaks the run of 2 to 11, and nothing here needs the numbers to be consecutive. Only
// subTable("Font", 57) and the kTables row must agree. Its leaf is listed as
// cmd_kestraline_draftcmd_font_active.
std::vector<HostKeyinWord> table57Words() {
    return {
        leaf("ACTIVE"),
    };
}

// This is the second table that mainCommandTable_load loads by name, rather than one reached
// through a subTable word. Its handler names take the cmd_dqmce_ prefix instead of
// cmd_kestraline_, so DECSTREETLIGHT then PLACE gives cmd_dqmce_decstreetlight_place. The
// unflagged DECSTREETLIGHT, PROJECT and PLACE have no entries of their own.
std::vector<HostKeyinWord> dqmWords() {
    // ABOUT and REMOVEID are leaves at the top of this table and so are handlers directly:
    // cmd_dqmce_about and cmd_dqmce_removeid.
    return {
        leaf("ABOUT"),
        word("DECSTREETLIGHT", false, {
            leaf("PLACE"),
        }),
        word("PROJECT", false, {
            leaf("NEW"),
            leaf("SAVE"),
            leaf("CREATE"),
        }),
        leaf("REMOVEID"),
        word("PLACE", false, {
            leaf("CELLWITHTYPE"),
        }),
    };
}

// Each row of kTables holds three things: the number that subTable words and findTable match on,
// the name under which tables are declared and loaded, and a factory for the word tree. The
// factory builds the tree afresh on every call, so each caller gets its own vector to keep or
// change.
struct TableDef {
    // Must be unique across kTables. findTable returns the first row with a given number, so a
    // repeated number hides the later row from mainCommandTable_words and mainCommandTable_name,
    // while mainCommandTable_declare would still declare both rows.
    int number;
    // A string literal with static storage, so the pointer stays valid for the whole program.
    // mainCommandTable_load tests loading only for the main and DQM names, never for the setting
    // tables' names.
    const char* name;
    // Takes no arguments and returns by value. mainCommandTable_declare calls it once per row on
    // each declaration, and mainCommandTable_words once per lookup.
    std::vector<HostKeyinWord> (*words)();
};

// The main table first: the setting tables are declared after it but must exist before it is
// loaded, which the host checks only at loading.
const TableDef kTables[] = {
    {MAINCMD_TABLE_NUMBER, MAINCMD_TABLE_NAME, mainWords},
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
    {MAINCMD_DQM_TABLE_NUMBER, MAINCMD_DQM_TABLE_NAME, dqmWords},
};

// Scans the rows of kTables in declaration order and stops at the first whose number matches. It
// returns a pointer into the static array, valid for the whole program, or null when no row has
// that number.
const TableDef* findTable(int number) {
    for (const TableDef& t : kTables)
        if (t.number == number) return &t;
    // Null is the only failure signal. Both public lookups below turn it into an empty result
    // rather than passing the pointer on.
    return nullptr;
}

}  // namespace

// Returns a fresh copy of the numbered table's word tree, or an empty vector for a number not in
// kTables. An empty result cannot tell an unknown number from a table with no words, though every
// table shown has at least one word.
std::vector<HostKeyinWord> mainCommandTable_words(int tableNumber) {
    const TableDef* t = findTable(tableNumber);
    // The factory is called only after the row is found, so an unknown number costs the scan and
    // nothing more.
    return t ? t->words() : std::vector<HostKeyinWord>{};
}

// Returns the declared name of the numbered table, or an empty string for a number not in kTables,
// for example one of the gaps such as 3 or 12.
std::string mainCommandTable_name(int tableNumber) {
    const TableDef* t = findTable(tableNumber);
    // Both branches of the conditional are const char*, so the result is a pointer, and the
    // returned std::string is built from it. The name is copied, so the caller's string does not
    // depend on the row.
    return t ? t->name : "";
}

// Lists every table number in kTables order, with the main table first and the DQM table last.
// With 2, 4 to 11 and 57 between them, the result has twelve entries.
std::vector<int> mainCommandTable_numbers() {
    std::vector<int> out;
    // Row order is kept, so a caller walking this list meets the main table before the setting
    // tables it points to.
    for (const TableDef& t : kTables) out.push_back(t.number);
    return out;
}

// Declares every row of kTables for the given task, building each word tree as it goes. It stops
// at the first refusal and returns HOST_ERROR, whatever code the host gave. Nothing here withdraws
// the rows declared before the one that failed. HOST_SUCCESS means every row was accepted.
int mainCommandTable_declare(const std::string& task) {
    // Only the task is set, and the same options object serves every table. All other options keep
    // the values HostKeyinTableOptions starts with.
    HostKeyinTableOptions options;
    options.task = task;
    // The loop follows kTables order, so the main table is declared before the setting tables its
    // subTable words name. Per the note on kTables, that is accepted because the links are checked
    // only at loading, which mainCommandTable_load does after this loop has finished.
    for (const TableDef& t : kTables) {
        // The word tree is built inside the call, once per row, and each call gets its own copy
        // from the row's factory.
        if (hostKeyin_declareTable(t.name, t.number, t.words(), options) != HOST_SUCCESS)
            return HOST_ERROR;
    }
    // Reached only when all twelve declarations succeeded.
    return HOST_SUCCESS;
}

// Makes sure both the main and DQM tables are loaded for the task. When both already are, it
// returns at once without redeclaring anything. If only one is, every table is declared again and
// both are loaded. The setting tables are declared here but never loaded by name; the main table
// refers to them through its subTable words.
int mainCommandTable_load(const std::string& task) {
    // Both names must report loaded for the early return. A task with the main table loaded but
    // not the DQM table falls through to a full redeclaration.
    if (hostKeyin_isTableLoaded(MAINCMD_TABLE_NAME, task) &&
        hostKeyin_isTableLoaded(MAINCMD_DQM_TABLE_NAME, task))
        return HOST_SUCCESS;
    // Declaring first meets the rule noted on kTables: the setting tables that the main table
    // points to must exist before it is loaded. A failed declaration stops here, before either
    // table is loaded.
    if (mainCommandTable_declare(task) != HOST_SUCCESS) return HOST_ERROR;
    // Main before DQM. A failed main load returns HOST_ERROR before the DQM table is touched, so
    // the DQM table stays unloaded for this task.
    if (hostKeyin_loadCommandTable(MAINCMD_TABLE_NAME, task) != HOST_SUCCESS) return HOST_ERROR;
    // The DQM load's status is passed through unchanged. A caller can therefore see whatever code
    // the host returns here, not only HOST_SUCCESS or HOST_ERROR.
    return hostKeyin_loadCommandTable(MAINCMD_DQM_TABLE_NAME, task);
}

// Pairs each handler name with its command number, covering the main tree, the setting-table
// leaves under draftcmd_, and the DQM table. The vector is built once, on the first call, and the
// returned reference stays valid for the rest of the program. C++11 makes that first
// initialisation thread-safe.
const std::vector<MainCommandName>& mainCommandTable_commands() {
    // Names are all lower case, even where the keyin words are spelled Draft or DraftCmd.
    // mainCommandTable_numberOf compares them with ==, so a lookup must use exactly this spelling.
    // Entries follow the order of the word trees, which makes a missing path easy to spot beside
    // mainWords.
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
    {"cmd_kestraline_ftelist", CMD_KESTRALINE_FTELIST},
    {"cmd_dqmce_about", CMD_DQMCE_ABOUT},
    {"cmd_dqmce_decstreetlight_place", CMD_DQMCE_DECSTREETLIGHT_PLACE},
    {"cmd_dqmce_project_new", CMD_DQMCE_PROJECT_NEW},
    {"cmd_dqmce_project_save", CMD_DQMCE_PROJECT_SAVE},
    {"cmd_dqmce_project_create", CMD_DQMCE_PROJECT_CREATE},
    {"cmd_dqmce_removeid", CMD_DQMCE_REMOVEID},
    {"cmd_dqmce_place_cellwithtype", CMD_DQMCE_PLACE_CELLWITHTYPE},
    };
    // The same object is returned on every call, so callers may keep the reference or iterators
    // into it without copying.
    return commands;
}

// Looks up the command number for a handler name by a linear, case-sensitive scan of
// mainCommandTable_commands, returning the first match. A name not in the list yields 0. For
// example, cmd_kestraline_conform_next returns CMD_KESTRALINE_CONFORM_NEXT, while the same name
// written in capitals matches nothing and returns 0.
std::uint64_t mainCommandTable_numberOf(const std::string& handlerName) {
    // Each call walks the list from the start, so the cost grows with its length. The comparison
    // works on whole strings, so a prefix such as cmd_kestraline_conform matches no entry.
    for (const MainCommandName& c : mainCommandTable_commands())
        if (handlerName == c.handler) return c.number;
    // 0 is also the result for an empty name, since every entry has a non-empty handler.
    return 0;
}
