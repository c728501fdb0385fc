// The settings record of the application: gSettings, one process-wide record that lives from
// load to unload and is never freed.  It holds every persistent option (the state of every
// dialog as the user left it, saved in the per-user settings file by mainSettingsFile), every
// value read from the administrator's configuration variables (comConfig), and a little run-time
// state that is not saved.  The dialog manager binds dialog items straight to its fields, so a
// dialog item and the setting it shows are the same memory.
//
// Layout.  The record is plain data (it may be zero-filled).  The login block comes first.  The
// saved part mirrors the settings file: the element "Tools/ToolsDrawingScale" is the member
// gSettings.tools.toolsDrawingScale, and each attribute of an element is the member of the same
// name and type (s and w text: char arrays holding UTF-8; i: int32_t; u: uint32_t; d: double;
// b: a byte, 0 or 1; t: int64_t).  The Draft/Dropdown element keeps its 8 menus in
// draft.dropdown.iOptionsA[n] and their 32 remembered choices in
// draft.dropdown.lastChoices.iOptionsA[n][m].  Text fields are cut to their size on a character
// boundary whenever they are filled from outside.
//
// This module owns gSettings and applies its built-in defaults.  The saved settings are described
// once, in the file layout of mainSettingsFile (each attribute with its default), which the file,
// the defaults and the dialog type all follow; the configuration part (cfg) is filled by
// comConfig.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Login types.
constexpr int32_t MAINSETTINGS_LOGIN_DATABASE = 0;
constexpr int32_t MAINSETTINGS_LOGIN_DISCIPLINE = 1;

// The right that lets a user keep a stored password, and the one every session starts with so
// that the client can be configured before anyone logs in.
constexpr uint32_t MAINSETTINGS_RIGHT_STOREPASSWORD = 0x200;
constexpr uint32_t MAINSETTINGS_RIGHT_CONFIGURE = 0x400;

// The login block: who logged in last, and how.
struct DICTIONARY_SETTINGS_LOGIN {
    char User[32];              // login name (or the group name)
    char Password[32];          // password typed at login; in memory only, never saved
    char DummyPassword[32];     // placeholder shown instead of a stored password
    char cDatabaseNameA[256];   // feature-table database of the last login
    char Discipline[256];       // discipline of the last login
    char cStandardA[256];       // standard of the last login
    int32_t Type;               // MAINSETTINGS_LOGIN_DATABASE or MAINSETTINGS_LOGIN_DISCIPLINE
    int32_t StorePassword;      // keep the password for the next start
    int32_t AutoLogin;          // log in automatically at load
    int32_t AutoStart;          // the application starts with the host
    int32_t WatermarkToolbox;   // open the watermark toolbox at login
};

// Entries of the colour palette: one for each colour index.
constexpr int MAINSETTINGS_PALETTE_SIZE = 256;

// Most values listed in _KESTRALINE_WATERMARKS_CLEAR_BYATTRIB.
constexpr int MAINSETTINGS_MAX_CLEAR_ATTRIBS = 64;

// Values read from configuration variables (comConfig_getVariables), in reading order.  Toggles
// are bytes (0 or 1); texts are cut to their size; list variables are strings allocated by
// comConfig_getVariables (malloc) and freed by comConfig_freeVariables, null when not defined.
struct DICTIONARY_CONFIG {
    uint8_t bReportTracking;                  // _KESTRALINE_REPORT_TRACKING
    uint8_t bReportPromptMaxLog;              // _KESTRALINE_REPORT_PROMPTMAXLOG
    uint8_t bCheckCells;                      // _KESTRALINE_CHECK_CELLS
    uint8_t bCheckText;                       // _KESTRALINE_CHECK_TEXT
    uint8_t bCheckTags;                       // _KESTRALINE_CHECK_TAGS
    uint8_t bCheckShapesAsLinear;             // _KESTRALINE_CHECK_SHAPESASLINEAR
    int32_t iReportMaxLoggable;               // _KESTRALINE_REPORT_MAXLOGGABLE
    uint8_t bAllowUnknownConformingCells;     // _KESTRALINE_ALLOW_UNKNOWN_CONFORMING_CELLS
    uint8_t bCheckSharedCellDef;              // _KESTRALINE_CHECK_SHAREDCELLDEF
    uint8_t bCheckCellComponents;             // _KESTRALINE_CHECK_CELLCOMPONENTS
    uint8_t bCheckComplexComponents;          // _KESTRALINE_CHECK_COMPLEXCOMPONENTS
    uint8_t bWatermarksInstantInvalidate;     // _KESTRALINE_WATERMARKS_INSTANTINVALIDATE
    uint8_t bDraftByRanges;                   // _KESTRALINE_DRAFT_BY_RANGES
    uint8_t bCopyDataFields;                  // _KESTRALINE_COPY_DATA_FIELDS
    uint8_t bCheckDimensionEditing;           // _KESTRALINE_CHECK_DIMENSIONEDITING
    uint8_t bSupportTricad;                   // _KESTRALINE_SUPPORT_TRICAD
    uint8_t bDraftMenusOrderByDescription;    // _KESTRALINE_DRAFT_MENUS_ORDERBYDESCRIPTION
    uint8_t bTableOrderByDescription;         // _KESTRALINE_TABLE_ORDERBY_DESCRIPTION
    double dMaxErrorUors;                     // _KESTRALINE_MAX_ERROR_UORS
    double dMaxReprojectedErrorUors;          // _KESTRALINE_MAX_REPROJECTED_ERROR_UORS
    double dMaxErrorScale;                    // _KESTRALINE_MAX_ERRORSCALE (0 when not defined)
    double dMinMuErrorScale;                  // _KESTRALINE_MIN_MU_ERRORSCALE (only without the above)
    uint8_t bTextForceColourOverrideMatch;    // _KESTRALINE_TEXT_FORCECOLOUROVERRIDEMATCH
    char cDisciplinesDirA[256];               // _KESTRALINE_DISCIPLINES_DIR
    char cReportDisciplinesDirA[256];         // _KESTRALINE_REPORT_DISCIPLINES_DIR
    char cStandardsDirA[256];                 // KESTRALINE_STANDARDS_DIR
    char cLockStandardNameA[256];             // KESTRALINE_LOCK_STANDARD_NAME
    char cLockDisciplineNameA[256];           // KESTRALINE_LOCK_DISCIPLINE_NAME
    char cDrawingScaleDefaultValueA[32];      // _KESTRALINE_DRAWINGSCALE_DEFAULT_VALUE
    char cBilingualTextLanguage1A[64];        // _KESTRALINE_BILINGUAL_TEXT_LANGUAGE_1
    char cBilingualTextLanguage2A[64];        // _KESTRALINE_BILINGUAL_TEXT_LANGUAGE_2
    char cBilingualTextKeyin1A[256];          // _KESTRALINE_BILINGUAL_TEXT_KEYIN_1
    char cBilingualTextKeyin2A[256];          // _KESTRALINE_BILINGUAL_TEXT_KEYIN_2
    char cBilingualTextInitialKeyinA[512];    // _KESTRALINE_BILINGUAL_TEXT_INITIAL_KEYIN
    char cBilingualTextTemplateFileA[512];    // _KESTRALINE_BILINGUAL_TEXT_TEMPLATE_FILE
    uint8_t bConventionFilenamePrompt;        // _KESTRALINE_CONVENTION_FILENAME_PROMPT
    uint8_t bConventionModelnamePrompt;       // _KESTRALINE_CONVENTION_MODELNAME_PROMPT
    char cConventionModelnameHelpFileA[256];  // _KESTRALINE_CONVENTION_MODELNAME_HELP_FILE
    char cConventionFilenameHelpFileA[256];   // _KESTRALINE_CONVENTION_FILENAME_HELP_FILE
    uint8_t bPromptRefAttached;               // _KESTRALINE_PROMPT_REF_ATTACHED
    uint8_t bPromptRefDetached;               // _KESTRALINE_PROMPT_REF_DETACHED
    uint8_t bPromptRefModified;               // _KESTRALINE_PROMPT_REF_MODIFIED
    int32_t iReportRefsNestLevel;             // _KESTRALINE_REPORT_REFS_NESTLEVEL
    uint8_t bCheckUserAttributes;             // _KESTRALINE_CHECK_USERATTRIBUTES
    int32_t iCertifyCheckReferenceWatermarks; // _KESTRALINE_CERTIFY_CHECK_REFERENCE_WATERMARKS
    uint8_t bReportAutoGetRefs;               // _KESTRALINE_REPORT_AUTOGETREFS
    // _KESTRALINE_REPORT_AUTOGETMODELS goes to report.iAddAllModels.
    uint8_t bCertifyNoDifferingStgs;          // _KESTRALINE_CERTIFY_NO_DIFFERING_STGS
    uint8_t bReportRefsScaleIndependent;      // _KESTRALINE_REPORT_REFS_SCALEINDEPENDENT
    uint8_t bCheckGeopak;                     // _KESTRALINE_CHECK_GEOPAK
    uint8_t bCheckInroads;                    // _KESTRALINE_CHECK_INROADS
    uint8_t bCheckTriforma;                   // _KESTRALINE_CHECK_TRIFORMA
    uint8_t bCheckV7Elements;                 // _KESTRALINE_CHECK_V7_ELEMENTS
    uint8_t bCheckV8Elements;                 // _KESTRALINE_CHECK_V8_ELEMENTS
    uint8_t bCheckDwgElements;                // _KESTRALINE_CHECK_DWG_ELEMENTS
    uint8_t bAllowAnyColourTable;             // _KESTRALINE_ALLOW_ANY_COLOURTABLE
    uint8_t bPromptColourTableOnFileOpen;     // _KESTRALINE_PROMPT_COLOURTABLE_ON_FILE_OPEN
    int32_t iPromptColourTableRemap;          // _KESTRALINE_PROMPT_COLOURTABLE_REMAP
    // The scan-period variables go to conform.period (comConfigScanPeriod).
    uint8_t bReportDoubleCrossOnFail;         // _KESTRALINE_REPORT_DOUBLECROSS_ON_FAIL
    uint8_t bWarnMajorUpgrade;                // _KESTRALINE_WARN_MAJOR_UPGRADE
    uint8_t bWarnMinorUpgrade;                // _KESTRALINE_WARN_MINOR_UPGRADE
    uint8_t bFeaturesShowHidden;              // _KESTRALINE_FEATURES_SHOWHIDDEN
    uint8_t bFeaturesShowSuggested;           // _KESTRALINE_FEATURES_SHOWSUGGESTED
    uint8_t bDrawingScaleAllowNone;           // _KESTRALINE_DRAWINGSCALE_ALLOW_NONE
    uint8_t bCertifyCheckReferenceMarkerCells;  // _KESTRALINE_CERTIFY_CHECK_REFERENCE_MARKERCELLS
    char cReportNamingA[256];                 // _KESTRALINE_REPORT_NAMING
    char cSqlLongStringA[128];                // _KESTRALINE_SQL_LONG_STRING
    int32_t iReportUseRefClipping;            // _KESTRALINE_REPORT_USEREFCLIPPING
    char cReportOutputDefaultNameA[256];      // _KESTRALINE_REPORT_OUTPUT_DEFAULT_NAME
    char cMenuNameA[64];                      // _KESTRALINE_MENU_NAME
    int32_t iDrawingScaleUseDefault;          // _KESTRALINE_DRAWINGSCALE_USE_DEFAULT
    // Set when iDrawingScaleUseDefault is not 0: the allowed scales come from the host's scale
    // definitions.  Cleared again by a plain _KESTRALINE_DRAWINGSCALE_VALUES list unless
    // iDrawingScaleUseDefault is 2.
    uint8_t bDrawingScaleUseHostScales;
    // Whether the drawing scale may be chosen freely (every value of iDrawingScaleUseDefault but 1).
    uint8_t bDrawingScaleFree;
    int32_t iLogFileMaxSize;                  // KESTRALINE_LOG_FILE_MAXSIZE, in bytes
    char cLogFileDirA[256];                   // KESTRALINE_LOG_FILE_DIR
    char cLogFileA[256];                      // KESTRALINE_LOG_FILE
    int32_t iLogFileDebugLevel;               // _KESTRALINE_LOG_FILE_DEBUGLEVEL
    int32_t iWatermarksCheckRaster;           // _KESTRALINE_WATERMARKS_CHECK_RASTER
    int32_t iWatermarksCheckMetadata;         // _KESTRALINE_WATERMARKS_CHECK_METADATA
    int32_t iWatermarksOverwrite;             // _KESTRALINE_WATERMARKS_OVERWRITE
    uint8_t bUsersAllowGroups;                // _KESTRALINE_USERS_ALLOW_GROUPS
    char cUsersCurrentGroupA[256];            // _KESTRALINE_USERS_CURRENT_GROUP
    int32_t iWindowsAuthentication;           // _KESTRALINE_WINDOWS_AUTHENTICATION
    int32_t iReportRefUnscaleDims;            // _KESTRALINE_REPORT_REF_UNSCALE_DIMS
    int32_t iWildcardType;                    // _KESTRALINE_WILDCARD_TYPE
    // Weightings of feature matching, one signed byte each, in this order.
    int8_t weightLevelName;                   // _KESTRALINE_WEIGHTING_LEVEL_NAME
    int8_t weightColour;                      // _KESTRALINE_WEIGHTING_COLOUR
    int8_t weightWeight;                      // _KESTRALINE_WEIGHTING_WEIGHT
    int8_t weightStyle;                       // _KESTRALINE_WEIGHTING_STYLE
    int8_t weightCellName;                    // _KESTRALINE_WEIGHTING_CELL_NAME
    int8_t weightTextStyle;                   // _KESTRALINE_WEIGHTING_TEXTSTYLE
    int8_t weightTextHeight;                  // _KESTRALINE_WEIGHTING_TEXTHEIGHT
    int8_t weightDimensionStyle;              // _KESTRALINE_WEIGHTING_DIMENSIONSTYLE
    char cDrawingScaleCommandA[256];          // _KESTRALINE_DRAWINGSCALE_COMMAND (first word only)
    uint8_t bCheckSignatureCell;              // _KESTRALINE_CHECK_SIGNATURECELL
    uint8_t bSignatureCellAllowOne;           // _KESTRALINE_SIGNATURECELL_ALLOW_ONE
    uint8_t bSignatureCellDefaultModel;       // _KESTRALINE_SIGNATURECELL_DEFAULT_MODEL
    uint8_t bCheckTitleBlock;                 // _KESTRALINE_CHECK_TITLEBLOCK
    uint8_t bTitleBlockAllowOne;              // _KESTRALINE_TITLEBLOCK_ALLOW_ONE
    uint8_t bTitleBlockDefaultModel;          // _KESTRALINE_TITLEBLOCK_DEFAULT_MODEL
    uint8_t bCheckBorderSheets;               // _KESTRALINE_CHECK_BORDERSHEETS
    uint8_t bBorderSheetsDefaultModel;        // _KESTRALINE_BORDERSHEETS_DEFAULT_MODEL
    uint8_t bWatermarksConform;               // _KESTRALINE_WATERMARKS_CONFORM
    char cReplaceTextDateStringA[128];        // _KESTRALINE_REPLACETEXT_DATE_STRING
    char cReplaceTextDateFormatA[64];         // _KESTRALINE_REPLACETEXT_DATE_FORMAT
    char cReplaceTextDictVersionStringA[256];   // _KESTRALINE_REPLACETEXT_DICTVERSION_STRING
    char cReplaceTextUserDefinedStringA[256];   // _KESTRALINE_REPLACETEXT_USERDEFINED_STRING
    char cReplaceTextAppVersionStringA[256];    // _KESTRALINE_REPLACETEXT_APP_VERSION_STRING
    uint8_t bBrandingAuto;                    // _KESTRALINE_BRANDING_AUTO
    uint8_t bBrandingOverride;                // _KESTRALINE_BRANDING_OVERRIDE
    uint8_t bBrandingCertify;                 // _KESTRALINE_BRANDING_CERTIFY
    uint8_t bBrandingDisableAutoload;         // _KESTRALINE_BRANDING_DISABLE_AUTOLOAD
    uint8_t bBorderSheetsPlotShapeExists;     // _KESTRALINE_BORDERSHEETS_PLOTSHAPE_EXISTS
    uint8_t bBorderSheetsIgnoreOutside;       // _KESTRALINE_BORDERSHEETS_IGNORE_OUTSIDE
    uint8_t bBorderSheetsDisallowOutside;     // _KESTRALINE_BORDERSHEETS_DISALLOW_OUTSIDE
    char cReportTemplateAceDsnXlsA[512];      // _KESTRALINE_REPORT_TEMPLATE_ACE_DSN_XLS
    // _KESTRALINE_REPORT_TEMPLATE_JET_DSN_XLS, or _KESTRALINE_REPORT_TEMPLATE_DSN_XLS when both
    // template variables are empty.
    char cReportTemplateJetDsnXlsA[512];
    uint8_t bWatermarksCheckFontNums;         // _KESTRALINE_WATERMARKS_CHECK_FONTNUMS
    uint8_t bWatermarksCheckFontNames;        // _KESTRALINE_WATERMARKS_CHECK_FONTNAMES
    uint8_t bCellCaching;                     // _KESTRALINE_CELL_CACHING
    uint8_t bCheckPatterns;                   // _KESTRALINE_CHECK_PATTERNS
    uint8_t bCheckHiddenCells;                // _KESTRALINE_CHECK_HIDDEN_CELLS
    uint8_t bReportCustomCommandsLocked;      // _KESTRALINE_REPORT_CUSTOM_COMMANDS_LOCKED
    double dBorderSheetsErrorScale;           // _KESTRALINE_BORDERSHEETS_ERROR_SCALE
    uint8_t bCheckMultiLineDims;              // _KESTRALINE_CHECK_MULTILINE_DIMS
    uint8_t bReportRefsLegacyNesting;         // _KESTRALINE_REPORT_REFS_LEGACY_NESTING
    uint8_t bCheckAttachedTags;               // _KESTRALINE_CHECK_ATTACHED_TAGS
    uint8_t bCheckItemTypes;                  // _KESTRALINE_CHECK_ITEMTYPES
    uint8_t bDisciplinesEnabled;              // _KESTRALINE_DISCIPLINES_ENABLED
    uint8_t bDatabasesEnabled;                // _KESTRALINE_DATABASES_ENABLED
    char cTechSupportUrlA[256];               // _KESTRALINE_TECHSUPPORT_URL
    uint8_t bCheck3DObjects;                  // _KESTRALINE_CHECK_3D_OBJECTS
    uint8_t bToolsReorderAllWindows;          // _KESTRALINE_TOOLS_REORDERALLWINDOWS
    int32_t iTableBackupMax;                  // _KESTRALINE_TABLE_BACKUP_MAX
    uint8_t bWatermarksCheckClippedRefElms;   // _KESTRALINE_WATERMARKS_CHECK_CLIPPEDREFELMS
    uint8_t bAllowNegativeTextSize;           // _KESTRALINE_ALLOW_NEGATIVE_TEXTSIZE
    uint8_t bDrawingScaleAnnoLock;            // _KESTRALINE_DRAWINGSCALE_ANNO_LOCK
    uint8_t bWatermarksCheckExtractedModels;  // _KESTRALINE_WATERMARKS_CHECK_EXTRACTEDMODELS
    uint8_t bWatermarksCheckHiddenModels;     // _KESTRALINE_WATERMARKS_CHECK_HIDDENMODELS
    uint8_t bWatermarksRecursiveRefs;         // _KESTRALINE_WATERMARKS_RECURSIVEREFS
    uint8_t bWatermarksAllowInvalidMarkers;   // _KESTRALINE_WATERMARKS_ALLOW_INVALID_MARKERS
    uint8_t bDraftIgnoreSubmenuLimit;         // _KESTRALINE_DRAFT_IGNORE_SUBMENULIMIT
    // _KESTRALINE_WATERMARKS_CLEAR_BYATTRIB: attribute ids, the first iNumClearByAttrib used.
    int32_t iNumClearByAttrib;
    int32_t clearByAttrib[MAINSETTINGS_MAX_CLEAR_ATTRIBS];
    uint8_t bCheckContinuousIsZero;           // _KESTRALINE_CHECK_CONTINUOUSISZERO
    uint8_t bAutoLoginUserDefined;            // _KESTRALINE_AUTOLOGIN_USERDEFINED
    uint8_t bAutoLoginDefaultValue;           // _KESTRALINE_AUTOLOGIN_DEFAULTVALUE
    uint8_t bCheckRgbColourMatch;             // _KESTRALINE_CHECK_RGB_COLOUR_MATCH
    // Lists (trimmed of surrounding blanks and quotes).
    char* pConventionModelname;               // _KESTRALINE_CONVENTION_MODELNAME
    char* pConventionFilename;                // _KESTRALINE_CONVENTION_FILENAME
    char* pConventionModelnameDescr;          // _KESTRALINE_CONVENTION_MODELNAME_DESCR
    char* pConventionFilenameDescr;           // _KESTRALINE_CONVENTION_FILENAME_DESCR
    char* pConventionModelnameHelpString;     // _KESTRALINE_CONVENTION_MODELNAME_HELP_STRING (';' -> line break)
    char* pConventionFilenameHelpString;      // _KESTRALINE_CONVENTION_FILENAME_HELP_STRING (';' -> line break)
    char* pWatermarkCellExclusions;           // _KESTRALINE_WATERMARK_CELL_EXCLUSIONS
    char* pAllowedTableNames;                 // _KESTRALINE_ALLOWED_TABLE_NAMES
    char* pDisallowedTableNames;              // _KESTRALINE_DISALLOWED_TABLE_NAMES
    char* pWatermarkCross;                    // _KESTRALINE_WATERMARK_CROSS (a symbology keyin)
    char* pCertifyPreWatermarkKeyin;          // _KESTRALINE_CERTIFY_PREWATERMARK_KEYIN
    char* pDisplayLevelsOff;                  // _KESTRALINE_DISPLAY_LEVELS_OFF
    char* pCertifyPostWatermarkKeyin;         // _KESTRALINE_CERTIFY_POSTWATERMARK_KEYIN
    char* pDrawingScaleValues;                // _KESTRALINE_DRAWINGSCALE_VALUES
    // File lists: entries separated by ';', wildcard entries replaced by the files they match.
    char* pColourTables;                      // _KESTRALINE_COLOURTABLES
    char* pReportIgnoredRefFiles;             // _KESTRALINE_REPORT_IGNORED_REFFILES
    char* pSignatureCellCellLibs;             // _KESTRALINE_SIGNATURECELL_CELLLIBS
    char* pTitleBlockCellLibs;                // _KESTRALINE_TITLEBLOCK_CELLLIBS
    char* pBorderSheets;                      // _KESTRALINE_BORDERSHEETS
    char* pFileDsnDir;                        // _KESTRALINE_FILEDSN_DIR
    char* pReportFileDsnDir;                  // _KESTRALINE_REPORT_FILEDSN_DIR (else a copy of the above)
    // More lists.
    char* pWatermarkLevelExclusions;          // _KESTRALINE_WATERMARK_LEVEL_EXCLUSIONS
    char* pSignatureCellCells;                // _KESTRALINE_SIGNATURECELL_CELLS
    char* pTitleBlockCells;                   // _KESTRALINE_TITLEBLOCK_CELLS
    char* pPlaceBorderKeyin;                  // _KESTRALINE_PLACE_BORDER_KEYIN
    char* pBrandingRenameTables;              // _KESTRALINE_BRANDING_RENAME_TABLES (kept as read)
    char* pBorderSheetsPlotShape;             // _KESTRALINE_BORDERSHEETS_PLOT_SHAPE
    char* pReportCustomCommands;              // _KESTRALINE_REPORT_CUSTOM_COMMANDS
    char* pReportCustomMvba;                  // _KESTRALINE_REPORT_CUSTOM_MVBA
    char* pCheckIgnoredLevels;                // _KESTRALINE_CHECK_IGNORED_LEVELS
    // The element types the conform scanner visits, rebuilt after every reading: bit t of
    // typeMask[t / 64] stands for element type t (the host's scan criteria use the same form).
    uint64_t typeMask[2];
};

// Run-time state kept beside the settings; never saved.
struct DICTIONARY_SESSION {
    char cAppPathA[1024];     // the application's own file path
    char cAppDirA[1024];      // its folder, ending with '/'
    char cAppNameA[64];       // display name
    char cLanguage1A[64];     // names of the two languages of bilingual text
    char cLanguage2A[64];
    char cWorkspaceA[256];    // active workspace and workset when the settings were loaded
    char cWorksetA[256];
    // Login state kept by the users module; the settings writer reads it to decide whether a
    // stored password may be kept, and whether settings may be saved at all.
    uint8_t bLoggedIn;
    uint32_t ulRights;
    uint8_t bSaveSettingsBlocked;
};

// The columns of a summary report and how its rows are grouped: the error summary
// (Report/Summary/Error) is exactly this record; the feature summary adds the feature's name,
// description and full path.
struct DICTIONARY_REPORT_COLUMNS {
    int32_t iFeatureType;
    int32_t iElementType;
    int32_t iElementLevel;
    int32_t iTextSize;
    int32_t iCellName;
    int32_t iTextHeight;
    int32_t iTextFont;
    int32_t iTextStyle;
    int32_t iDimStyle;
    int32_t iDimScale;
    int32_t iLineStyle;
    int32_t iLineColour;
    int32_t iLineWeight;
    int32_t iSymbologyDescription;
    int32_t iFullDescription;
    int32_t iPartialDescription;
    int32_t iComponentCount;
    struct {  // GroupBy
        int32_t iType;
        double dErrorPerc;
    } groupBy;
};
struct DICTIONARY_REPORT_FEATURE_COLUMNS : DICTIONARY_REPORT_COLUMNS {
    int32_t iFeatureName;
    int32_t iFeatureDescr;
    int32_t iFullPath;
};

struct DICTIONARY_SETTINGS {
    DICTIONARY_SETTINGS_LOGIN login;
    // Hash of the stored password (0 when none is stored).
    uint32_t PasswordHash;
    struct {  // Tools
        int32_t iDraftOnIdentify;
        int32_t iKestralineToolbox;
        struct {  // Tools/ToolsDrawingScale
            uint8_t UseScale;
            double ActiveScale;
            uint8_t ExpandedMenu;
            int32_t MultiScale;
            char MultiScales[256];
            int32_t DrawingScaleSource;
            int32_t MultiScaleSource;
            double ScaleFromDgn;
            double ScaleFromAnnS;
            double ScaleFromRef;
            double ScaleFromCell;
            char MultiScalesFromDgn[256];
            char MultiScalesFromRef[256];
            char MultiScalesFromCell[256];
            char cActiveScale[256];
            char cCurrentScale[256];
        } toolsDrawingScale;
        struct {  // Tools/DraftTextSettings
            int32_t LastWindowWidthInPixels;
            int32_t LastWindowHeightInPixels;
            int32_t GraphicGroup;
            int32_t DimToggle;
            int32_t LeaderToggle;
            int32_t FrameOpt;
            int32_t PlaceOpt;
            double Angle;
            char String1[256];
            char String2[256];
            char pointsSA1[64];
            char pointsSA2[64];
            char pointsSA3[64];
            int32_t NumPoints;
            int32_t ulFilePos;
        } draftTextSettings;
        struct {  // Tools/Display
            int32_t FlashTimes;
            int32_t MaxFlashTimes;
            int32_t HideUnusedFeatures;
            int32_t FilterRefFiles;
        } display;
        struct {  // Tools/Scan
            int32_t SearchRefFiles;
            uint8_t biInMultiFind;
        } scan;
        struct {  // Tools/SelectFeature
            uint8_t OnlyOneSelection;
            uint8_t AllowGroups;
            uint8_t AllowFeatures;
            int32_t HideOption;
            char WindowTitle[256];
            uint8_t ShowTearOffs;
            uint8_t ShowEmptyGroup;
        } selectFeature;
        struct {  // Tools/Messages
            int32_t NoPromptOnLogin;
            uint8_t InboxModified;
            uint8_t SentModified;
            uint8_t DraftModified;
            int32_t Mailbox;
            uint8_t Compose;
        } messages;
        struct {  // Tools/DraftText
            int32_t LastDialogHeight;
            int32_t LastDialogWidth;
        } draftText;
        struct {  // Tools/Levels
            uint8_t SummariseLevels;
            uint8_t KeepUnmappedLevelCodes;
            uint8_t ShowRefLevels;
            uint8_t ShowDGNLIBLevels;
            uint8_t BoldActive;
            char cLevelDescrA[256];
        } levels;
        struct {  // Tools/Colours
            char ColourRange[256];
        } colours;
        struct {  // Tools/Weights
            char WeightsRange[256];
        } weights;
        struct {  // Tools/Styles
            char StylesRange[256];
        } styles;
        struct {  // Tools/Text
            char StyleRange[256];
            char FontRange[256];
        } text;
        struct {  // Tools/Regex
            int32_t WildcardMode;
            char Result[512];
        } regex;
        struct {  // Tools/Prompts
            struct {  // Tools/Prompts/Disabled
                int32_t ConfirmFeatureTables;
                int32_t SuggestedFeatures;
                int32_t LockedTables;
                int32_t HTMLMergeCSS;
                int32_t BetaWarning;
                int32_t MultiTableDelete;
            } disabled;
        } prompts;
    } tools;
    struct {  // Conform
        uint8_t bHighlight;
        uint8_t bSelect;
        int32_t iDisplayMode;
        int32_t iWindow;
        double dZoomFactor;
        double dMinimumRange;
        char cGroupNameA[256];
        char cDescrNameA[256];
        char cFullFeatureNameA[256];
        char cDifferenceA[1024];
        int32_t iTimerHandle;
        char cLevelDescrA[256];
        int32_t iClipFence;
        uint8_t biClipFenceCleared;
        int32_t iSelectionSet;
        int32_t iSelectionSetInvert;
        int32_t iRestrictSort;
        int32_t iSortMatches;
        int32_t iLastWinWidth;
        int32_t iLastWinHeight;
        int32_t iSashMinHeight;
        int32_t iSashMaxHeight;
        int32_t iSashLastHeight;
        int32_t iDefaultLevelMode;
        int32_t iHideMode;
        int32_t iZoomMode;
        int32_t iAttemptMultiLineDimRepair;
        int32_t iAutoFixTagValues;
        int32_t ulByRangesFeatureId;
        struct {  // Conform/Period
            uint8_t bActiveDate1;
            uint8_t bActiveDate2;
            int32_t iMode1;
            int32_t iMode2;
            int32_t iSegment1;
            int32_t iSegment2;
            int32_t iOperator;
            // Not saved: set only from the administrator's scan-period variables.
            uint8_t bAllowUser;   // the user may change the period
            int32_t iOrSelector;  // how a second period joins the first (0 or 1)
            struct {  // Conform/Period/Date1
                int32_t iSec;
                int32_t iMin;
                int32_t iHour;
                int32_t iDay;
                int32_t iMonth;
                int32_t iYear;
            } date1;
            struct {  // Conform/Period/Date2
                int32_t iSec;
                int32_t iMin;
                int32_t iHour;
                int32_t iDay;
                int32_t iMonth;
                int32_t iYear;
            } date2;
        } period;
        struct {  // Conform/Display
            int32_t iScoreMethod;
            int32_t iPromptCellSettings;
            uint8_t iDisplayPreview;
            uint8_t biPromptDuplicateCellLibs;
            int32_t iLastTabPage;
            int32_t iTabOptions;
        } display;
        struct {  // Conform/Filter
            int32_t iShowFeatures;
            char cStringFilterA[256];
            int32_t iFeatureTypes;
            int32_t iFilterMode;
            int32_t iRestoreLastString;
        } filter;
        struct {  // Conform/ScanType
            int32_t iLinear;
            int32_t iShape;
            int32_t iText;
            int32_t iCells;
            int32_t iDim;
            int32_t iTags;
            int32_t iHatch;
            int32_t iLeader;
            int32_t iSolid;
            int32_t iAllowRanges;
            int32_t iFixRangesMode;
            int32_t iToggleAll;
        } scanType;
        struct {  // Conform/ChooseCell
            char cCellNameA[256];
            char cCellLibraryA[256];
            char cCellDescrA[256];
            char cFilterStringA[256];
            int32_t iRelative;
            int32_t iTrueScale;
            int32_t iApplyDrawingScale;
            struct {  // Conform/ChooseCell/Presets
                int32_t iAnnotationScaleMode;
                int32_t iDrawingScaleMode;
                int32_t iAllowAnyLib;
                int32_t iAllowAnyCell;
                int32_t iAllowXScale;
                int32_t iAllowYScale;
                int32_t iAllowZScale;
                char cXScaleRangeA[256];
                char cYScaleRangeA[256];
                char cZScaleRangeA[256];
            } presets;
        } chooseCell;
        struct {  // Conform/Diffs
            int32_t iLastWinWidth;
            int32_t iLastWinHeight;
        } diffs;
        struct {  // Conform/Balloon
            int64_t lastShowTime;
        } balloon;
        struct {  // Conform/ByRanges
            char cLevelNameA[256];
            char cDisplayLevelNameA[256];
            int32_t iColour;
            int32_t iWeight;
            char cLineStyleNameA[256];
            double dTextWidth;
            double dTextHeight;
            double dTextWidthUORs;
            double dTextHeightUORs;
            char cTextWidthHintA[256];
            char cTextHeightHintA[256];
            char cCellScaleXHintA[256];
            char cCellScaleYHintA[256];
            char cCellScaleZHintA[256];
            char cDimStyleNameA[256];
            char cTextStyleNameA[256];
            char cTextFontNameA[256];
            int32_t iShowActualSize;
            double dCurrentScale;
            int32_t iScaleLock;
        } byRanges;
    } conform;
    struct {  // Report
        char WindowTitle[256];
        char cReportNameA[256];
        char cUserReportNameA[256];
        char cDatabaseNameA[256];
        int32_t iClipReference;
        int32_t iType;
        int32_t iScaleReference;
        int32_t iAllowDuplicates;
        int32_t iFeatureSummary;
        int32_t iAllErrors;
        int32_t iErrorSummary;
        int32_t iWaterMarks;
        int32_t iReportType;
        char cSqlQueryA[1024];
        uint8_t bResetCounter;
        uint8_t bGenerating;
        int32_t iNumEntries;
        int32_t iCertify;
        int32_t iLastDialogWidth;
        int32_t iLastDialogHeight;
        int32_t iLastTabPage;
        int32_t iAddAllModels;
        int32_t iAddUndisplayedRefs;
        uint8_t biBrandingOverride;
        uint8_t biAbortReport;
        uint8_t biLockActiveFile;
        int32_t iDesignFileNameOpt;
        int32_t iAutoAddAllRefsToggle;
        struct {  // Report/Options
            uint8_t biDisplayIcons;
        } options;
        struct {  // Report/File
            int32_t iOutputText;
            int32_t iOutputCSV;
            int32_t iOutputXML;
            char cTXTDirA[256];
            char cCSVDirA[256];
            char cXMLDirA[256];
            int32_t iOutputColumnNames;
        } file;
        struct {  // Report/DbColumns
            char cAllErrorsA[512];
            char cErrorSummaryA[512];
            char cFeatureSummaryA[512];
            char cWatermarksA[512];
        } dbColumns;
        struct {  // Report/SqlQuery
            char cInfoA[1024];
            char cDesignA[1024];
            char cAllErrorsA[1024];
            char cErrorSummaryA[1024];
            char cFeatureSummaryA[1024];
            char cWatermarksA[1024];
            char cSearchReplaceA[1024];
            char cMatchListA[1024];
            char cMatchSummaryA[1024];
        } sqlQuery;
        struct {  // Report/WatermarkOpts
            int32_t iCertifyRefFiles;
            int32_t iCertifyMetaData;
            int32_t iCertifyRasterRefs;
            int32_t iReplaceWaterMark;
        } watermarkOpts;
        struct {  // Report/Design
            int32_t iMSLevel;
            int32_t iMasterUnits;
            int32_t iSubUnits;
            int32_t iMasterUnitsLabel;
            int32_t iSubUnitsLabel;
            int32_t iGlobalOrg;
            int32_t iRefScale;
            int32_t iDgnScale;
            int32_t iDatabase;
            int32_t iFeatureTables;
            int32_t iBrandedDiscipline;
            int32_t iBrandedFeatureTables;
            int32_t iNumElmsPassed;
            int32_t iNumElmsFailed;
            int32_t iMissingRefFiles;
            int32_t iValidFileName;
            int32_t iValidModelName;
            int32_t iNumDesignModels;
            int32_t iNumSheetModels;
            int32_t iCorrectBorder;
            int32_t iNothingOutsideBorder;
            int32_t iValidColourTable;
            int32_t iNumCustomCmds;
        } design;
        struct {  // Report/Summary
            DICTIONARY_REPORT_COLUMNS error;  // Report/Summary/Error
            DICTIONARY_REPORT_FEATURE_COLUMNS feature;  // Report/Summary/Feature
        } summary;
        struct {  // Report/Detail
            struct {  // Report/Detail/Error
                int32_t iFeatureType;
                int32_t iElementType;
                int32_t iElementLevel;
                int32_t iLineColour;
                int32_t iLineWeight;
                int32_t iLineStyle;
                int32_t iTextSize;
                int32_t iCellName;
                int32_t iTextStyle;
                int32_t iDimStyle;
                int32_t iDimScale;
                int32_t iTextHeight;
                int32_t iTextFont;
                int32_t iSymbologyDescription;
                int32_t iFullDescription;
                int32_t iPartialDescription;
                int32_t iXCoord;
                int32_t iYCoord;
                int32_t iFilePos;
                int32_t iElementID;
                int32_t iComponentCount;
            } error;
        } detail;
        struct {  // Report/Substitutions
            int32_t iLastDialogWidth;
            int32_t iLastDialogHeight;
        } substitutions;
        struct {  // Report/Cache
            uint8_t biModelModified;
            struct {  // Report/Cache/Time
                int64_t lastModelChange;
                int64_t lastErrorListReport;
                int64_t lastErrorSummaryReport;
                int64_t lastFeatureListReport;
            } time;
        } cache;
    } report;
    struct {  // ViewReport
        int32_t iLastDialogWidth;
        int32_t iLastDialogHeight;
        int32_t iLastReportType;
        int32_t iViewSQLQuery;
        uint8_t biDontShowConformingElms;
        char cStringFilterA[256];
        int32_t iModifiedRows;
    } viewReport;
    struct {  // Feature
        int32_t iLocateMode;
        int32_t iSettingsMode;
        int32_t iFenceMode;
        double dDefaultScale;
        int32_t iMoveDirection;
        char cLastShortNameListA[512];
        int32_t iTextSizeLock;
        int32_t iCellScaleLock;
        int32_t iLevel;
        struct {  // Feature/Find
            char cFeatureNameA[256];
            char cFeatureDescriptionA[256];
            char cFeatureGroupsA[256];
            char cDisplayStringA[512];
            int32_t iCurrentFeatureCount;
            int32_t iTotalFeatureCount;
            uint8_t biExpanded;
        } find;
        struct {  // Feature/Keyin
            uint8_t bGetCoords;
            int32_t iKeyinTools;
            int32_t iPlacement;
            double dAtLine;
        } keyin;
        struct {  // Feature/ScanType
            int32_t iAllowRanges;
        } scanType;
    } feature;
    struct {  // Draft
        int32_t iActivateIcon;
        char cActiveFeatureNameA[256];
        char cActiveKeyinA[256];
        int32_t iActiveCmdType;
        int32_t iActiveFeatureID;
        int32_t iActiveArrayIndex;
        int32_t iActiveMenuType;
        int32_t iActiveMenuPlacement;
        int32_t iActiveDockHeight;
        int32_t iActiveFeatureHide;
        int32_t iActiveFeatureSeparateMenu;
        int32_t biSingleClickActivate;
        uint8_t biShowSingleClickHelp;
        struct {  // Draft/Toggles
            int32_t iAllGroupsOpen;
        } toggles;
        struct {  // Draft/ChooseCell
            char cCellNameA[256];
            char cCellLibraryA[256];
            char cCellDescrA[256];
            char cFilterStringA[256];
            int32_t iActiveFilter;
            char scaleS[64];
            char angleS[64];
            int32_t iRelative;
            int32_t iTrueScale;
            int32_t iApplyDrawingScale;
            int32_t iLastWinWidth;
            int32_t iLastWinHeight;
            int32_t iLastFilterDialogId;
            int32_t iSashMinX;
            int32_t iSashMaxX;
            int32_t iSashLastX;
            int32_t iCellSelectorMode;
            int32_t iScrollBarXPos;
            int32_t iScrollBarYPos;
            int32_t iUserCellSize;
            int32_t iUserGapSize;
            char cellPixSizeS[64];
            int32_t iNumCells;
            int32_t iSaveSettingsUnique;
            int32_t iShowFilter;
            int32_t iShowCellLib;
            int32_t iViewNum;
            int32_t iCellNameLocationMode;
            struct {  // Draft/ChooseCell/Presets
                int32_t iDrawingScaleMode;
                int32_t iAllowAnyLib;
                int32_t iAllowAnyCell;
                int32_t iWildcardLevel;
            } presets;
        } chooseCell;
        struct {  // Draft/Docking
            int32_t iToggle;
            uint8_t biShowMenu;
            uint8_t biShowToolBox;
            uint8_t biShowPreview;
            uint8_t biShowListBox;
            uint8_t biPromptShowAgain;
        } docking;
        struct {  // Draft/Dropdown
            int32_t iOptionsA[8];
            struct { int32_t iOptionsA[8][32]; } lastChoices;
        } dropdown;
        struct {  // Draft/ByRanges
            int32_t iColour;
            int32_t iWeight;
            char cLineStyleNameA[256];
            double dTextWidth;
            double dTextHeight;
            double dTextWidthUORs;
            double dTextHeightUORs;
            char cellScalePtS[256];
            char cTextWidthHintA[256];
            char cTextHeightHintA[256];
            char cCellScaleXHintA[256];
            char cCellScaleYHintA[256];
            char cCellScaleZHintA[256];
            char cDimStyleNameA[256];
            char cTextStyleNameA[256];
            char cTextFontNameA[256];
            int32_t iShowActualSize;
            double dCurrentScale;
            int32_t iScaleLock;
        } byRanges;
        struct {  // Draft/DQM
            int32_t iPoleId;
            int32_t iPoleColourId;
            int32_t iBracketId;
            int32_t iBracketColourId;
            int32_t iLuminaireId;
            int32_t iLuminaireColourId;
            int32_t iRemoveIDMode;
            int32_t iType;
        } dQM;
    } draft;
    struct {  // ImportDialog
        char cSeparatorA[32];
        int32_t iFieldTypesA;
        int32_t iColWidthsA;
        int32_t iColumnIndexA;
        char cCommentSymbolsA[32];
        char cWhereClauseA[512];
        double dSkipLines;
        double dNumColumns;
        double dPreviewLines;
        char cSkipCharsA[256];
        char cTextQualifierA[8];
        char cDatabaseNameA[256];
        char cTableNameA[256];
        int32_t iHaveSisterFile;
        int32_t wildcardLevel;
        char cActiveFieldTypeA[256];
        char cCharEncodingA[32];
        int32_t WindowWidth;
        int32_t WindowHeight;
        uint8_t biGuessFeatureType;
        struct {  // ImportDialog/Dgnlib
            int32_t iDefaultFeatureType;
            int32_t iDefaultFeatureName;
            uint8_t biImportLevels;
            uint8_t biImportTextStyles;
            uint8_t biImportDimensionStyles;
            uint8_t biByLevelColour;
            uint8_t biByLevelStyle;
            uint8_t biByLevelWeight;
        } dgnlib;
        struct {  // ImportDialog/GuessFeatureType
            int32_t iLevelMatchOpt;
            uint8_t biLinear;
            uint8_t biDim;
            uint8_t biHatch;
            uint8_t bi3DObject;
            uint8_t biAnyType;
            char cCellA[256];
            char cLinearA[256];
            char cDimA[256];
            char cHatchA[256];
            char c3DObjectA[256];
            char cAnyTypeA[256];
        } guessFeatureType;
        struct {  // ImportDialog/Naming
            int32_t iStripPrefixChars;
            int32_t iStripSuffixChars;
            char cAddPrefixA[256];
            char cAddSuffixA[256];
        } naming;
    } importDialog;
    struct {  // ExportDialog
        uint8_t iFullNames;
        uint8_t iTableName;
        uint8_t iGroups;
        uint8_t iRanges;
        uint8_t iByLevelValues;
        uint8_t iHiddenInDraft;
        uint8_t iHiddenInAll;
        uint8_t iExcelFormat;
        uint8_t iOpenFile;
        int32_t iHTMLMergeCSS;
    } exportDialog;
    struct {  // Fte
        int32_t iLastWinWidth;
        int32_t iLastWinHeight;
        int32_t iLastCellTabPage;
        int32_t iLastLinearTabPage;
        int32_t iLastShapeTabPage;
        int32_t iLastHatchTabPage;
        int32_t iLastTextTabPage;
        int32_t iLastDimTabPage;
        int32_t iLastLeaderTabPage;
        int32_t iLastSolidTabPage;
        int32_t iLastAllTypesTabPage;
        struct {  // Fte/Combos
            int32_t iFontModel;
        } combos;
        struct {  // Fte/Draft
            int32_t iHide;
            int32_t iHiddenMode;
            int32_t iSeparateMenu;
        } draft;
        struct {  // Fte/Sort
            int32_t iSortMethod;
            int32_t iSelectedOnly;
        } sort;
        struct {  // Fte/Cells
            char cModifyDateA[256];
            char cDataFieldA[256];
        } cells;
        struct {  // Fte/Props
            int32_t iUserDataEntryType;
            char cUserDataAsciiA[256];
            char cUserDataHexA[256];
        } props;
        struct {  // Fte/Text
            double dHeightUORs;
            double dWidthUORs;
        } text;
        struct {  // Fte/Dim
            struct {  // Fte/Dim/Text
                double dHeightUORs;
                double dWidthUORs;
            } text;
        } dim;
        struct {  // Fte/Filter
            char cStringFilterA[256];
            int32_t iFilterMode;
            int32_t iFeatureTypes;
            int32_t iRestoreLastString;
        } filter;
        struct {  // Fte/Tags
            char cMatchValueSummaryA[256];
            char cSetMatchValueA[256];
            char cTemplateValueA[256];
            int32_t iDisplayed;
            int32_t iFormatType;
        } tags;
        struct {  // Fte/Balloon
            int32_t sListRowMode;
        } balloon;
    } fte;
    struct {  // BatchProcess
        int32_t iLastTabPage;
        uint8_t biPreview;
        struct {  // BatchProcess/Commands
            int32_t iSearchForAction;
            int32_t iSearchForMatch;
            char cSearchFeatureNameA[256];
            int32_t iReplaceWithAction;
            int32_t iReplaceWithMatch;
            char cReplaceFeatureNameA[256];
            char cInputFileA[256];
            char cOutputFileA[256];
            char cCommandFileA[256];
            char cOutputDirA[256];
            char cKeyinA[256];
            int32_t iCommandType;
            int32_t iSubstitutions;
            int32_t iFileType;
            int32_t iWholeWordsOnly;
            int32_t iProcessReferenceFiles;
            struct {  // BatchProcess/Commands/Substitutions
                char cSearchTextA[256];
                char cReplaceTextA[256];
                int32_t iWildcards;
                uint8_t biFileChanged;
                char cSummaryA[1024];
                int32_t iTextCaseSensitive;
                int32_t iEnabled;
            } substitutions;
        } commands;
        struct {  // BatchProcess/Conform
            int32_t iDummy;
        } conform;
    } batchProcess;
    struct {  // ChooseText
        char cTextA[256];
        char cPreviousUserEntriesP[1024];
    } chooseText;
    struct {  // Histo
        int32_t iXMajorInterval;
        int32_t iXMinorInterval;
        int32_t iYInterval;
        int32_t iChartType;
        char cCreationDateA[256];
        char cModifyDateA[256];
        char cFirstElmCreateDateA[256];
        char cLastElmModifyDateA[256];
        int32_t iTotalElmCount;
        int32_t iTotalElmsInScanRange;
        int32_t iXWinSize;
        int32_t iYWinSize;
        int32_t iShowWatermarks;
        int32_t iShowScanPeriod;
        char cElmsNotWrittenA[512];
    } histo;
    struct {  // Prompts
        struct {  // Prompts/Disabled
            int32_t iOverwriteWatermarks;
            int32_t iMultipleMarkers;
            int32_t iMultipleWatermarks;
            int32_t iOverwriteExistReport;
            int32_t iBatchCommandPrompt;
            int32_t iDifferingWMSettings;
            int32_t iDifferingNestingLevel;
            int32_t iDifferingFeatureTables;
            int32_t iViewReportConformTo;
            int32_t iViewReportDrop;
            int32_t iViewReportDelete;
            int32_t iDisplayConformingElms;
            int32_t iGeoreferencedModels;
            int32_t iCheckCellLevels;
            int32_t iDebugCrash;
            int32_t iMaxLoggableErrors;
            int32_t iExceeded255Refs;
            int32_t iExportMergeDictionaries;
            int32_t iScanPeriodDefined;
            int32_t iConnectDGNLIBPrompt;
            int32_t iCreateNewDisciplineConfig;
        } disabled;
        struct {  // Prompts/Enabled
            int32_t iColourTableChanged;
            int32_t iLocalStyleDef;
            int32_t iDropCell;
        } enabled;
    } prompts;
    struct {  // Ftm
        int32_t iNumTables;
        int32_t iNumSelected;
        char cSelectedDictsA[1024];
        char cDatabaseStringA[1024];
        char cBrandedTablesStringA[1024];
        uint8_t biAutoBrand;
        int32_t iAutoIncrementRevision;
        int32_t orderBy;
        struct {  // Ftm/Selected
            char cShortNameA[256];
            char cDescrA[256];
            char cCreatedA[256];
            char cModifiedA[256];
            char cCacheCreatedA[256];
            int32_t iNumFeatures;
            int32_t iMajorVersion;
            int32_t iMinorVersion;
            int32_t iIsTRICAD;
            char cVersionA[256];
            char cIsTRICADA[256];
            uint8_t biLocked;
            uint8_t biModified;
            uint8_t biSelected;
        } selected;
        struct {  // Ftm/Sync
            char cSourceDatabaseA[256];
            char cDestDatabaseA[256];
        } sync;
    } ftm;
    struct {  // Admin
        int32_t iLastTabPage;
    } admin;
    // The colour palette of the dialogs, one entry a colour index: red | green << 8 | blue << 16.
    // Built from the active colour table at load; saved as the one attribute Palette@Colours,
    // the entries as "RRGGBB" in hexadecimal separated by commas.
    struct {  // Palette
        uint32_t Colours[MAINSETTINGS_PALETTE_SIZE];
    } palette;
    DICTIONARY_CONFIG cfg;
    DICTIONARY_SESSION session;
};

extern DICTIONARY_SETTINGS gSettings;

// Copies a text into a fixed field: cut to the field's size on a character boundary, always
// terminated.
template <size_t N>
inline void mainSettings_setText(char (&field)[N], const std::string& text);

// A palette entry of red, green and blue, and back.
constexpr uint32_t mainSettings_paletteEntry(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16;
}

// Fills the palette from the active colour table: the open design file's, or the table a new
// design file starts with when none is open.
void mainSettings_buildPalette(DICTIONARY_SETTINGS* settings);

// Zero-fills a settings record and applies the built-in defaults (no file, no configuration).
// appPath is the application's own file path ("" when unknown).  List strings held by the record
// are not freed: call comConfig_freeVariables first when it may hold some.
void mainSettings_applyDefaults(DICTIONARY_SETTINGS* settings, const std::string& appPath);

// Zero-fills gSettings, applies the built-in defaults and reads the user's settings file, writing
// numbered startup lines with *stepCounter when it is given.  Returns HOST_SUCCESS when the
// settings file was read, HOST_ERROR when the defaults stay.
int main_setDefaultSettings(const std::string& appPath, uint32_t* stepCounter);

// ---- implementation of the template above ----
size_t mainSettings_copyText(char* field, size_t size, const std::string& text);
template <size_t N>
inline void mainSettings_setText(char (&field)[N], const std::string& text) {
    mainSettings_copyText(field, N, text);
}
