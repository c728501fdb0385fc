// Configuration variables read into the settings: the kinds, the defaults of undefined
// variables, the variables with rules of their own, lists, file lists and the scanner's mask.
#include <gtest/gtest.h>

#include <cstdlib>

#include "mainSettingsTestSupport.h"
#include "pqlib/pqStringList.h"

namespace {

// Turns a possibly null char* field into a string that can be compared. A null field then shows as
// "<null>" in a failed assertion, because building a std::string from a null pointer is undefined.
std::string text(const char* field) { return field ? field : "<null>"; }

// Copies the first iNumClearByAttrib entries of clearByAttrib into a vector, so that a whole list
// can be checked with one EXPECT_EQ. A count of zero gives an empty vector.
std::vector<int32_t> clearIds() {
    return std::vector<int32_t>(gSettings.cfg.clearByAttrib,
                                gSettings.cfg.clearByAttrib + gSettings.cfg.iNumClearByAttrib);
}

// Frees what the previous read allocated, then reads every variable again from the current host
// configuration. The tests below rely on fields that the reading leaves alone keeping whatever
// value the test stored before the call.
void reread() {
    comConfig_freeVariables(&gSettings);
    comConfig_getVariables(&gSettings);
}

// A defined toggle reads as off only when its value starts as the number zero, so "0ff" counts as
// off. Words such as "false" and "off", and the empty value, all switch it on. The two variables
// differ only when undefined: _KESTRALINE_CHECK_TAGS is forced off, while
// _KESTRALINE_REPORT_TRACKING keeps the value it held before the read.
TEST_F(SettingsTest, ToggleKinds) {
    struct Case {
        const char* value;  // nullptr: not defined
        uint8_t before;
        uint8_t tags;       // _KESTRALINE_CHECK_TAGS (off when not defined)
        uint8_t tracking;   // _KESTRALINE_REPORT_TRACKING (unchanged when not defined)
    };
    for (Case c : {Case{"0", 1, 0, 0}, Case{"00", 1, 0, 0}, Case{"0ff", 1, 0, 0}, Case{"false", 0, 1, 1},
                   Case{"", 0, 1, 1}, Case{"1", 0, 1, 1}, Case{"off", 0, 1, 1},
                   Case{nullptr, 1, 0, 1}, Case{nullptr, 0, 0, 0}}) {
        // Resetting before each case stops a definition from the previous case leaking into an
        // undefined case.
        hostCfg_reset();
        if (c.value) {
            define("_KESTRALINE_CHECK_TAGS", c.value);
            define("_KESTRALINE_REPORT_TRACKING", c.value);
        }
        // Both fields start from a known value, so the undefined cases can show whether the read
        // overwrites the field or leaves it alone.
        gSettings.cfg.bCheckTags = c.before;
        gSettings.cfg.bReportTracking = c.before;
        reread();
        std::string label = c.value ? std::string("'") + c.value + "'" : "undefined";
        EXPECT_EQ(gSettings.cfg.bCheckTags, c.tags) << label;
        EXPECT_EQ(gSettings.cfg.bReportTracking, c.tracking) << label;
    }
    // A toggle is read from the expanded value.
    hostCfg_reset();
    define("SWITCH", "0");
    define("_KESTRALINE_CELL_CACHING", "$(SWITCH)");
    reread();
    EXPECT_EQ(gSettings.cfg.bCellCaching, 0);
}

TEST_F(SettingsTest, NumbersAndTexts) {
    // The quotes around a number are dropped before it is parsed, giving 2.
    define("_KESTRALINE_LOG_FILE_DEBUGLEVEL", "\"2\"");
    // Text that is not a number reads as 0.
    define("_KESTRALINE_REPORT_MAXLOGGABLE", "abc");
    // A value too large for int32_t is clamped to INT32_MAX rather than wrapping.
    define("_KESTRALINE_PROMPT_COLOURTABLE_REMAP", "99999999999");
    define("_KESTRALINE_MAX_ERROR_UORS", "2.5");
    define("_KESTRALINE_MENU_NAME", "\"~Standards Menu\"");
    // Seventy characters go in, but only the first 63 are kept.
    define("_KESTRALINE_BILINGUAL_TEXT_LANGUAGE_1", std::string(70, 'x'));
    // The leading blanks are dropped, and only the first word, "scale", is kept.
    define("_KESTRALINE_DRAWINGSCALE_COMMAND", "  scale set 1:50");
    // The number read is multiplied by 1024, so 20 becomes 20480.
    define("KESTRALINE_LOG_FILE_MAXSIZE", "20");
    // These three are not checked themselves; the default folders expected below are built from
    // them.
    define("APPDATA", "/home/u/.local/share");
    define("KESTRALINE_SERVER_DIR", "/srv/kl/");
    define("KESTRALINE_STANDARD_NAME", "Roads");
    reread();
    const DICTIONARY_CONFIG& c = gSettings.cfg;
    EXPECT_EQ(c.iLogFileDebugLevel, 2);
    EXPECT_EQ(c.iReportMaxLoggable, 0);
    EXPECT_EQ(c.iPromptColourTableRemap, INT32_MAX);
    EXPECT_EQ(c.dMaxErrorUors, 2.5);
    EXPECT_EQ(text(c.cMenuNameA), "~Standards Menu");
    EXPECT_EQ(text(c.cBilingualTextLanguage1A), std::string(63, 'x'));
    // The second language is left undefined, so it takes its default.
    EXPECT_EQ(text(c.cBilingualTextLanguage2A), "English:");
    EXPECT_EQ(text(c.cDrawingScaleCommandA), "scale");
    EXPECT_EQ(c.iLogFileMaxSize, 20 * 1024);
    // Folders not defined take their defaults, expanded, with this host's separators and no
    // doubled one where the server folder's own slash meets the default's.
    EXPECT_EQ(text(c.cDisciplinesDirA), "/srv/kl/Standards/Roads/Disciplines/");
    EXPECT_EQ(text(c.cStandardsDirA), "/srv/kl/Standards/");
    EXPECT_EQ(text(c.cReportDisciplinesDirA), "/home/u/.local/share/Norvane/Kestraline Client/Reports/");
    EXPECT_EQ(text(c.cLogFileDirA), "/home/u/.local/share/Norvane/Kestraline Client/Log Files");
    EXPECT_EQ(text(c.cLogFileA), "/home/u/.local/share/Norvane/Kestraline Client/Log Files/General.log");
    // The variables for these fields are not defined, so each takes its built-in default.
    EXPECT_EQ(text(c.cReportNamingA), "Untitled");
    EXPECT_EQ(c.dMaxReprojectedErrorUors, 15.0);
    EXPECT_EQ(c.dBorderSheetsErrorScale, 1.001);
    EXPECT_EQ(c.iReportUseRefClipping, -1);
}

// Undefined gives the default single id. Otherwise ids are read left to right, blanks around
// commas allowed, and reading stops at the first value below one. For example, "22224, 0, 5" keeps
// only 22224, and "-1,5" keeps nothing. A value that is not a number, or an empty value, also
// gives an empty list.
TEST_F(SettingsTest, ClearByAttribStopsAtTheFirstValueBelowOne) {
    struct Case {
        const char* value;
        std::vector<int32_t> ids;
    };
    for (const Case& c : {Case{nullptr, {22224}}, Case{"22224, 0, 5", {22224}}, Case{"5,6 , 7", {5, 6, 7}},
                          Case{"-1,5", {}}, Case{"abc", {}}, Case{"", {}}}) {
        hostCfg_reset();
        if (c.value) define("_KESTRALINE_WATERMARKS_CLEAR_BYATTRIB", c.value);
        reread();
        EXPECT_EQ(clearIds(), c.ids) << (c.value ? c.value : "undefined");
    }
}

TEST_F(SettingsTest, MaxErrorScaleHidesMinimumErrorScale) {
    // This value is one that neither variable holds, so the first read can show that the minimum
    // was not read at all.
    gSettings.cfg.dMinMuErrorScale = 0.5;
    define("_KESTRALINE_MAX_ERRORSCALE", "0.01");
    define("_KESTRALINE_MIN_MU_ERRORSCALE", "0.2");
    reread();
    EXPECT_EQ(gSettings.cfg.dMaxErrorScale, 0.01);
    EXPECT_EQ(gSettings.cfg.dMinMuErrorScale, 0.5);  // not read at all

    hostCfg_undefine("_KESTRALINE_MAX_ERRORSCALE", HOSTCFG_LEVEL_APPLICATION);
    reread();
    // With the maximum undefined, the maximum becomes 0.0 and the minimum is read again.
    EXPECT_EQ(gSettings.cfg.dMaxErrorScale, 0.0);
    EXPECT_EQ(gSettings.cfg.dMinMuErrorScale, 0.2);

    hostCfg_undefine("_KESTRALINE_MIN_MU_ERRORSCALE", HOSTCFG_LEVEL_APPLICATION);
    reread();
    // With both undefined, the minimum takes its default of 0.001.
    EXPECT_EQ(gSettings.cfg.dMinMuErrorScale, 0.001);
}

// A positive value replaces the field only when the field is 0: "3" over 0 gives 3, but over 1 it
// stays 1. A negative value always replaces the field with its absolute value, so "-2" over 5
// gives 2. When undefined, a negative field becomes 0 and any other field is kept.
TEST_F(SettingsTest, AutoGetModels) {
    struct Case {
        const char* value;  // nullptr: not defined
        int32_t before;
        int32_t after;
    };
    for (Case c : {Case{"3", 0, 3}, Case{"3", 1, 1}, Case{"-2", 0, 2}, Case{"-2", 5, 2},
                   Case{nullptr, -1, 0}, Case{nullptr, 4, 4}}) {
        hostCfg_reset();
        if (c.value) define("_KESTRALINE_REPORT_AUTOGETMODELS", c.value);
        gSettings.report.iAddAllModels = c.before;
        reread();
        EXPECT_EQ(gSettings.report.iAddAllModels, c.after)
            << (c.value ? c.value : "undefined") << " over " << c.before;
    }
}

TEST_F(SettingsTest, SwitchingCheckingOffTakesElementsOutOfTheScan) {
    // With the defaults, the scanner's mask holds element types 2 and 17 but not 37, 34 or 0.
    EXPECT_TRUE(comConfig_typeInMask(gSettings, 2));
    EXPECT_TRUE(comConfig_typeInMask(gSettings, 17));
    EXPECT_FALSE(comConfig_typeInMask(gSettings, 37));  // tags are off by default
    EXPECT_FALSE(comConfig_typeInMask(gSettings, 34));
    EXPECT_FALSE(comConfig_typeInMask(gSettings, 0));

    // Cells and text are switched off, and tags, shared-cell definitions and 3D objects are
    // switched on, so the mask built from scanType changes both ways.
    define("_KESTRALINE_CHECK_CELLS", "0");
    define("_KESTRALINE_CHECK_TEXT", "0");
    define("_KESTRALINE_CHECK_TAGS", "1");
    define("_KESTRALINE_CHECK_SHAREDCELLDEF", "1");
    define("_KESTRALINE_CHECK_3D_OBJECTS", "1");
    reread();
    EXPECT_EQ(gSettings.conform.scanType.iCells, 0);
    EXPECT_EQ(gSettings.conform.scanType.iText, 0);
    EXPECT_EQ(gSettings.conform.scanType.iTags, 1);
    EXPECT_EQ(gSettings.conform.scanType.iSolid, 1);
    for (int type : {2, 35, 7, 17}) EXPECT_FALSE(comConfig_typeInMask(gSettings, type)) << type;
    for (int type : {1, 3, 18, 19, 34, 37, 127}) EXPECT_TRUE(comConfig_typeInMask(gSettings, type)) << type;
}

TEST_F(SettingsTest, ListsAreTrimmedAndKeptAsRead) {
    // Blanks around the value and its outer quotes are removed.
    define("_KESTRALINE_ALLOWED_TABLE_NAMES", "  \"Roads*, Rail*\"  ");
    // This list is kept exactly as read, blanks and quotes included.
    define("_KESTRALINE_BRANDING_RENAME_TABLES", "  \"A=B\" ");
    // Each ';' in the help string becomes a line break.
    define("_KESTRALINE_CONVENTION_FILENAME_HELP_STRING", "Line one;Line two");
    define("_KESTRALINE_DISPLAY_LEVELS_OFF", "Hidden*");
    define("_KESTRALINE_FILEDSN_DIR", "/srv/dsn/");
    reread();
    const DICTIONARY_CONFIG& c = gSettings.cfg;
    EXPECT_EQ(text(c.pAllowedTableNames), "Roads*, Rail*");
    EXPECT_EQ(text(c.pBrandingRenameTables), "  \"A=B\" ");
    EXPECT_EQ(text(c.pConventionFilenameHelpString), "Line one\nLine two");
    // The pre-watermark key-in is undefined, so it takes its default text. The watermark cross has
    // no default and stays null.
    EXPECT_EQ(text(c.pCertifyPreWatermarkKeyin), "of=%s;selview all");
    EXPECT_EQ(text(c.pReportFileDsnDir), "/srv/dsn/");
    EXPECT_EQ(c.pWatermarkCross, nullptr);

    // Read again: the earlier strings are freed, and an undefined list is gone.
    hostCfg_undefine("_KESTRALINE_ALLOWED_TABLE_NAMES", HOSTCFG_LEVEL_APPLICATION);
    // Defining the key-in replaces its default on the next read.
    define("_KESTRALINE_CERTIFY_PREWATERMARK_KEYIN", "view off");
    reread();
    EXPECT_EQ(gSettings.cfg.pAllowedTableNames, nullptr);
    EXPECT_EQ(text(gSettings.cfg.pCertifyPreWatermarkKeyin), "view off");
}

// The brackets around the values are dropped. Host scales are used when the use-default setting is
// "2", or when it is "1" and the values are bracketed. The scale is free whenever the use-default
// setting is anything but "1".
TEST_F(SettingsTest, DrawingScaleValues) {
    struct Case {
        const char* useDefault;
        const char* values;
        std::string list;
        uint8_t useHostScales;
    };
    for (const Case& c : {Case{"1", "[1,2,5]", "1,2,5", 1}, Case{"1", "1,2,5", "1,2,5", 0},
                          Case{"2", "1,2,5", "1,2,5", 1}, Case{"0", "1,2,5", "1,2,5", 0}}) {
        hostCfg_reset();
        define("_KESTRALINE_DRAWINGSCALE_USE_DEFAULT", c.useDefault);
        define("_KESTRALINE_DRAWINGSCALE_VALUES", c.values);
        reread();
        EXPECT_EQ(text(gSettings.cfg.pDrawingScaleValues), c.list) << c.values;
        EXPECT_EQ(gSettings.cfg.bDrawingScaleUseHostScales, c.useHostScales)
            << c.useDefault << " " << c.values;
        EXPECT_EQ(gSettings.cfg.bDrawingScaleFree, std::string(c.useDefault) != "1");
    }
}

TEST_F(SettingsTest, FileListsExpandWildcards) {
    // Only the two .tbl files should match; c.txt must not.
    kltest::writeFile(dir.file("tables/b.tbl"), "");
    kltest::writeFile(dir.file("tables/A.TBL"), "");
    kltest::writeFile(dir.file("tables/c.txt"), "");
    // Each ';'-separated entry is trimmed, and an empty entry is dropped. A wildcard entry becomes
    // the matching files, with A.TBL matching despite its case and listed before b.tbl. An entry
    // with no wildcard is kept even though no such file exists, and a wildcard in a missing folder
    // adds nothing.
    define("_KESTRALINE_COLOURTABLES", dir.file("tables") + "/*.tbl ; /fixed/one.tbl;;" +
                                           dir.file("none") + "/*.tbl");
    reread();
    EXPECT_EQ(text(gSettings.cfg.pColourTables),
              dir.file("tables") + "/A.TBL;" + dir.file("tables") + "/b.tbl;/fixed/one.tbl");
}

TEST_F(SettingsTest, TemplatesAndWildcardLevel) {
    // The old template variable fills the field only while the ACE variable is undefined. Once
    // that is defined, the field is empty.
    define("_KESTRALINE_REPORT_TEMPLATE_DSN_XLS", "old");
    // Wildcard type 1 also sets the matcher's global level, not only the settings field.
    define("_KESTRALINE_WILDCARD_TYPE", "1");
    reread();
    EXPECT_EQ(text(gSettings.cfg.cReportTemplateJetDsnXlsA), "old");
    EXPECT_EQ(pqStringList_getGlobalWildcardLevel(), PQSTRING_WILDCARD_Simple);

    define("_KESTRALINE_REPORT_TEMPLATE_ACE_DSN_XLS", "ace");
    define("_KESTRALINE_WILDCARD_TYPE", "9");
    reread();
    EXPECT_EQ(text(gSettings.cfg.cReportTemplateJetDsnXlsA), "");
    EXPECT_EQ(gSettings.cfg.iWildcardType, 9);
    // Not a level: the matcher keeps the level it had.
    EXPECT_EQ(pqStringList_getGlobalWildcardLevel(), PQSTRING_WILDCARD_Simple);
    // The global wildcard level outlives the test, and the fixture's SetUp and TearDown do not
    // touch it, so it is set to 3 here before other tests run.
    pqStringList_setGlobalWildcardLevel(3);
}

// Each weighting is stored as a signed byte: 500 is clamped to 127, -7 is kept, and an undefined
// weighting is 0.
TEST_F(SettingsTest, WeightingsAreKeptInOneByte) {
    define("_KESTRALINE_WEIGHTING_COLOUR", "3");
    define("_KESTRALINE_WEIGHTING_CELL_NAME", "500");
    define("_KESTRALINE_WEIGHTING_STYLE", "-7");
    reread();
    EXPECT_EQ(gSettings.cfg.weightColour, 3);
    EXPECT_EQ(gSettings.cfg.weightCellName, 127);
    EXPECT_EQ(gSettings.cfg.weightStyle, -7);
    EXPECT_EQ(gSettings.cfg.weightLevelName, 0);
}

TEST_F(SettingsTest, FindFileByConfig) {
    std::string path;
    // Each failure returns HOST_ERROR and shows one warning. An undefined variable and a missing
    // file give different texts, and the success shows nothing, so exactly two messages are
    // expected, in order.
    EXPECT_EQ(comConfig_findFileByConfig(&path, "KESTRALINE_MENU_FILE", "the menu file"), HOST_ERROR);
    define("KESTRALINE_MENU_FILE", dir.file("menus/main.menu"));
    EXPECT_EQ(comConfig_findFileByConfig(&path, "KESTRALINE_MENU_FILE", "the menu file"), HOST_ERROR);
    kltest::writeFile(dir.file("menus/main.menu"), "menu");
    EXPECT_EQ(comConfig_findFileByConfig(&path, "KESTRALINE_MENU_FILE", "the menu file"), HOST_SUCCESS);
    EXPECT_EQ(path, dir.file("menus/main.menu"));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "WARNING: The required Workspace Configuration variable:\n'KESTRALINE_MENU_FILE'\n"
                  "has not been set.\n\n",
                  "WARNING: Couldn't find the menu file:\n'" + dir.file("menus/main.menu") +
                      "'.\n\nCheck that the file exists and that the workspace configuration "
                      "variable: 'KESTRALINE_MENU_FILE' has been set correctly."}));
}

// Levels -2 to 3, and 6, have names. Other levels write "Unknown" and return HOST_ERROR.
TEST_F(SettingsTest, LevelNames) {
    struct Case {
        int level;
        const char* name;
        int status;
    };
    for (Case c : {Case{-2, "Predefined", HOST_SUCCESS}, Case{-1, "System Environment", HOST_SUCCESS},
                   Case{0, "System", HOST_SUCCESS}, Case{1, "Application", HOST_SUCCESS},
                   Case{2, "Site", HOST_SUCCESS}, Case{3, "Project", HOST_SUCCESS},
                   Case{6, "User", HOST_SUCCESS}, Case{4, "Unknown", HOST_ERROR},
                   Case{7, "Unknown", HOST_ERROR}, Case{-3, "Unknown", HOST_ERROR}}) {
        std::string name;
        EXPECT_EQ(comConfig_setWSLevelName(&name, c.level), c.status) << c.level;
        EXPECT_EQ(name, c.name) << c.level;
    }
}

TEST_F(SettingsTest, UndefineVariables) {
    // The variable is defined at user level, and the first call is expected to remove it.
    define("KESTRALINE_DRAWING_SCALE", "50", HOSTCFG_LEVEL_USER);
    EXPECT_EQ(comConfig_undefineVariables(), HOST_SUCCESS);
    EXPECT_FALSE(hostCfg_isDefined("KESTRALINE_DRAWING_SCALE"));
    // A second call, with the variable already removed, still returns success.
    EXPECT_EQ(comConfig_undefineVariables(), HOST_SUCCESS);
}

}  // namespace
