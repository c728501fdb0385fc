/*
 * Reads the workspace configuration variables into a DICTIONARY_SETTINGS record and provides typed
 * getters for single variables. A Reader ties together the record and a defaultsOnly flag, and
 * readAll makes one pass in a fixed order, so later steps depend on fields set earlier and the
 * element type mask is rebuilt last. comConfig_getVariables runs the pass on live values,
 * comConfig_applyDefaults runs it with every variable undefined, and comConfig_applyFiles runs the
 * defaults and then, once site files are processed, the live pass. List fields are malloc'd
 * strings owned by the record and released by comConfig_freeVariables.
 */
#include "app/ground/comConfig.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/ground/comConfigScanPeriod.h"
#include "app/ground/mainNotice.h"
#include "host/hostCfg.h"
#include "host/hostCfgFile.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringList.h"

namespace {

// Element types the scanner skips unless their configuration toggle is on.
constexpr int TYPE_CELL_HEADER = 2;
constexpr int TYPE_TEXT_NODE = 7;
constexpr int TYPE_TEXT = 17;
constexpr int TYPE_SURFACE = 18;
constexpr int TYPE_SOLID = 19;
constexpr int TYPE_SHARED_CELL_DEF = 34;
constexpr int TYPE_SHARED_CELL = 35;
constexpr int TYPE_TAG = 37;

// Removes a leading double quote and, only when one was removed, a trailing one: "abc" gives abc,
// abc" stays as it is, and a lone " becomes empty.
std::string stripQuotes(std::string text) {
    if (!text.empty() && text.front() == '"') {
        text.erase(0, 1);
        if (!text.empty() && text.back() == '"') text.pop_back();
    }
    return text;
}

// Unlike stripQuotes, this trims blanks first, drops each end quote on its own and trims again: '
// "a;b  ' gives a;b. Blanks inside the items are kept.
std::string trimList(const std::string& text) {
    std::string t = hostText_trim(text);
    if (!t.empty() && t.front() == '"') t.erase(0, 1);
    if (!t.empty() && t.back() == '"') t.pop_back();
    return hostText_trim(t);
}

// Base-10 read of the leading number of the unquoted text. Trailing text is ignored ("12abc" gives
// 12), text with no number gives 0, and values outside int32 are clamped, so "9999999999" gives
// INT32_MAX.
int32_t parseInteger(const std::string& text) {
    std::string t = stripQuotes(text);
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    if (end == t.c_str()) return 0;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Starts from 0 and ignores the result code of hostNumber_readPrefix, so the outcome is whatever
// that call leaves in v.
double parseReal(const std::string& text) {
    std::string t = stripQuotes(text);
    double v = 0;
    hostNumber_readPrefix(t, &v);
    return v;
}

// Every variable read in this file goes through here. A result other than HOST_SUCCESS is treated
// by all callers as "not defined".
bool expandedValue(const std::string& name, std::string* value) {
    return hostCfg_getVariable(name, value, true) == HOST_SUCCESS;
}

// Copies the terminator too, into a buffer from malloc, so the list fields can be released with
// std::free. A failed allocation returns null, which leaves the field unset.
char* allocString(const std::string& text) {
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (!p) return nullptr;
    std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

// Only '*' and '?' count; an entry with neither is used as written, without checking that the file
// exists.
bool hasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// The files of a folder whose names match the pattern, in name order.
std::vector<std::string> matchingFiles(const std::string& entry) {
    // Backslashes become slashes first, so 'C:\lib\*.cel' splits into folder 'C:/lib' and pattern
    // '*.cel'. A bare pattern searches '.', and a leading '/' alone gives the root folder.
    std::string path = entry;
    std::replace(path.begin(), path.end(), '\\', '/');
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    // A character, not a one-character literal: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
    if (folder.empty()) folder = '/';
    std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened ends the loop at once and gives no files rather than an
    // error. An error during iteration stops the loop at the point it has reached.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        // Folders, other non-regular entries and entries whose type cannot be read are all
        // skipped.
        if (!it->is_regular_file(fec)) continue;
        std::string name = it->path().filename().string();
        if (hostCfg_matchWildcard(pattern, name)) names.push_back(name);
    }
    // Sorting makes the order independent of the order in which the folder lists its entries.
    std::sort(names.begin(), names.end());
    std::vector<std::string> files;
    // The folder part is kept as the entry wrote it (with '/'), so results stay relative or
    // absolute like the entry, and a bare pattern yields bare names.
    std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    for (const std::string& n : names) files.push_back(prefix + n);
    return files;
}

// One pass over the variables.  With defaultsOnly every variable reads as not defined and the
// built-in values are applied as well; only the configuration part of the record is touched.
struct Reader {
    DICTIONARY_SETTINGS& s;
    DICTIONARY_CONFIG& c;
    bool defaultsOnly;

    // The single point where defaultsOnly takes effect: every typed reader below goes through
    // here.
    bool value(const std::string& name, std::string* out) const {
        if (defaultsOnly) return false;
        return expandedValue(name, out);
    }

    // Any value whose first character is '0' turns the toggle off; anything else, including an
    // empty value, turns it on. "0" and "00" give 0, while "no" and "off" give 1.
    bool toggle(const std::string& name, uint8_t& field) const {
        std::string v;
        if (!value(name, &v)) return false;
        field = (!v.empty() && v[0] == '0') ? 0 : 1;
        return true;
    }
    // Used for fields that must end up with a known value. An undefined variable overwrites the
    // field in both passes, instead of leaving its previous content.
    void toggle(const std::string& name, uint8_t& field, uint8_t whenUndefined) const {
        if (!toggle(name, field)) field = whenUndefined;
    }
    // Unlike the whenUndefined form, an undefined variable in a live pass leaves the field as it
    // was. Only the defaults pass writes builtIn.
    void toggleBuiltIn(const std::string& name, uint8_t& field, uint8_t builtIn) const {
        if (!toggle(name, field) && defaultsOnly) field = builtIn;
    }

    bool integer(const std::string& name, int32_t& field) const {
        std::string v;
        if (!value(name, &v)) return false;
        field = parseInteger(v);
        return true;
    }
    // Same rule as the whenUndefined toggle: undefined resets the field in both passes.
    void integer(const std::string& name, int32_t& field, int32_t whenUndefined) const {
        if (!integer(name, field)) field = whenUndefined;
    }

    bool real(const std::string& name, double& field) const {
        std::string v;
        if (!value(name, &v)) return false;
        field = parseReal(v);
        return true;
    }
    void real(const std::string& name, double& field, double whenUndefined) const {
        if (!real(name, field)) field = whenUndefined;
    }

    template <size_t N>
    bool text(const std::string& name, char (&field)[N]) const {
        std::string v;
        if (!value(name, &v)) return false;
        // The stored text is the value with its surrounding quotes removed.
        mainSettings_setText(field, stripQuotes(v));
        return true;
    }
    template <size_t N>
    void text(const std::string& name, char (&field)[N], const char* whenUndefined) const {
        if (!text(name, field)) mainSettings_setText(field, whenUndefined);
    }
    // A folder or file: the default is expanded as well.
    template <size_t N>
    void path(const std::string& name, char (&field)[N], const std::string& whenUndefined) const {
        if (text(name, field)) return;
        std::string out, error;
        // A default that cannot be expanded becomes an empty path rather than the unexpanded text.
        if (hostCfg_expandExt(whenUndefined, &out, &error, false) != HOST_SUCCESS) out.clear();
        // The built-in defaults are written with '\'; they are used as this host writes paths.
        mainSettings_setText(field, hostCfgFile_tidyPath(out));
    }

    // Lists are never written in the defaults pass. An undefined variable leaves the previous
    // buffer in place, and only a defined one frees and replaces it. asRead keeps the raw value
    // instead of trimming blanks and quotes.
    void list(const std::string& name, char*& field, bool asRead = false) const {
        std::string v;
        if (defaultsOnly || !comConfig_getList(name, &v, asRead)) return;
        std::free(field);
        field = allocString(v);
    }
    // Same ownership rule as list. The value is comConfig_getFileList's ';'-joined result, with
    // wildcard entries expanded.
    void fileList(const std::string& name, char*& field) const {
        std::string v;
        if (defaultsOnly || !comConfig_getFileList(name, &v)) return;
        std::free(field);
        field = allocString(v);
    }
};

// Order matters: iDrawingScaleUseDefault is read before DRAWINGSCALE_VALUES can change the
// host-scale flag, and the check toggles are final before the scan types are cleared and the type
// mask is rebuilt at the end.
void readAll(Reader& r) {
    DICTIONARY_SETTINGS& s = r.s;
    DICTIONARY_CONFIG& c = r.c;
    // Steps guarded by live write parts of the record outside cfg (report and scan settings), so
    // the defaults pass leaves those parts alone.
    const bool live = !r.defaultsOnly;
    const std::string K = "_KESTRALINE_";

    // A toggle read without a third argument keeps its previous value in both passes when the
    // variable is undefined.
    r.toggle(K + "REPORT_TRACKING", c.bReportTracking);
    r.toggleBuiltIn(K + "REPORT_PROMPTMAXLOG", c.bReportPromptMaxLog, 1);
    r.toggleBuiltIn(K + "CHECK_CELLS", c.bCheckCells, 1);
    r.toggleBuiltIn(K + "CHECK_TEXT", c.bCheckText, 1);
    r.toggle(K + "CHECK_TAGS", c.bCheckTags, 0);
    r.toggle(K + "CHECK_SHAPESASLINEAR", c.bCheckShapesAsLinear);
    // Same rule as toggleBuiltIn, for an integer: 50 is written only in the defaults pass.
    if (!r.integer(K + "REPORT_MAXLOGGABLE", c.iReportMaxLoggable) && r.defaultsOnly)
        c.iReportMaxLoggable = 50;
    r.toggle(K + "ALLOW_UNKNOWN_CONFORMING_CELLS", c.bAllowUnknownConformingCells);
    r.toggle(K + "CHECK_SHAREDCELLDEF", c.bCheckSharedCellDef);
    r.toggle(K + "CHECK_CELLCOMPONENTS", c.bCheckCellComponents);
    r.toggle(K + "CHECK_COMPLEXCOMPONENTS", c.bCheckComplexComponents);
    r.toggle(K + "WATERMARKS_INSTANTINVALIDATE", c.bWatermarksInstantInvalidate);
    r.toggleBuiltIn(K + "DRAFT_BY_RANGES", c.bDraftByRanges, 1);
    r.toggleBuiltIn(K + "COPY_DATA_FIELDS", c.bCopyDataFields, 1);
    r.toggle(K + "CHECK_DIMENSIONEDITING", c.bCheckDimensionEditing);
    r.toggle(K + "SUPPORT_TRICAD", c.bSupportTricad);
    r.toggle(K + "DRAFT_MENUS_ORDERBYDESCRIPTION", c.bDraftMenusOrderByDescription);
    // Turning the description order on also sets the table order; turning it off does not reset
    // orderBy.
    if (r.toggle(K + "TABLE_ORDERBY_DESCRIPTION", c.bTableOrderByDescription) &&
        c.bTableOrderByDescription)
        s.ftm.orderBy = 1;
    r.real(K + "MAX_ERROR_UORS", c.dMaxErrorUors, 0.0);
    r.real(K + "MAX_REPROJECTED_ERROR_UORS", c.dMaxReprojectedErrorUors, 15.0);
    // The minimum error scale in master units counts only when no fixed error scale is set.
    if (!r.real(K + "MAX_ERRORSCALE", c.dMaxErrorScale)) {
        c.dMaxErrorScale = 0.0;
        r.real(K + "MIN_MU_ERRORSCALE", c.dMinMuErrorScale, 0.001);
    }
    r.toggle(K + "TEXT_FORCECOLOUROVERRIDEMATCH", c.bTextForceColourOverrideMatch);
    r.path(K + "DISCIPLINES_DIR", c.cDisciplinesDirA,
           "$(KESTRALINE_SERVER_DIR)\\Standards\\$(KESTRALINE_STANDARD_NAME)\\Disciplines\\");
    r.path(K + "REPORT_DISCIPLINES_DIR", c.cReportDisciplinesDirA,
           "$(APPDATA)\\Norvane\\Kestraline Client\\Reports\\");
    r.path("KESTRALINE_STANDARDS_DIR", c.cStandardsDirA, "$(KESTRALINE_SERVER_DIR)\\Standards\\");
    // Lock names reset to empty when undefined, so a lock removed from the configuration does not
    // linger from an earlier read.
    r.text("KESTRALINE_LOCK_STANDARD_NAME", c.cLockStandardNameA, "");
    r.text("KESTRALINE_LOCK_DISCIPLINE_NAME", c.cLockDisciplineNameA, "");
    r.text(K + "DRAWINGSCALE_DEFAULT_VALUE", c.cDrawingScaleDefaultValueA);
    r.text(K + "BILINGUAL_TEXT_LANGUAGE_1", c.cBilingualTextLanguage1A, "French:");
    r.text(K + "BILINGUAL_TEXT_LANGUAGE_2", c.cBilingualTextLanguage2A, "English:");
    r.text(K + "BILINGUAL_TEXT_KEYIN_1", c.cBilingualTextKeyin1A);
    r.text(K + "BILINGUAL_TEXT_KEYIN_2", c.cBilingualTextKeyin2A);
    r.text(K + "BILINGUAL_TEXT_INITIAL_KEYIN", c.cBilingualTextInitialKeyinA);
    r.text(K + "BILINGUAL_TEXT_TEMPLATE_FILE", c.cBilingualTextTemplateFileA);
    r.toggle(K + "CONVENTION_FILENAME_PROMPT", c.bConventionFilenamePrompt);
    r.toggle(K + "CONVENTION_MODELNAME_PROMPT", c.bConventionModelnamePrompt);
    r.text(K + "CONVENTION_MODELNAME_HELP_FILE", c.cConventionModelnameHelpFileA);
    r.text(K + "CONVENTION_FILENAME_HELP_FILE", c.cConventionFilenameHelpFileA);
    r.toggle(K + "PROMPT_REF_ATTACHED", c.bPromptRefAttached);
    r.toggle(K + "PROMPT_REF_DETACHED", c.bPromptRefDetached);
    r.toggle(K + "PROMPT_REF_MODIFIED", c.bPromptRefModified);
    r.integer(K + "REPORT_REFS_NESTLEVEL", c.iReportRefsNestLevel);
    r.toggle(K + "CHECK_USERATTRIBUTES", c.bCheckUserAttributes);
    r.integer(K + "CERTIFY_CHECK_REFERENCE_WATERMARKS", c.iCertifyCheckReferenceWatermarks);
    r.toggle(K + "REPORT_AUTOGETREFS", c.bReportAutoGetRefs);
    if (live) {
        int32_t models = 0;
        int32_t& add = s.report.iAddAllModels;
        // With -3, add is forced to 3. With 4, add becomes 4 only when it was 0. When the variable
        // is undefined, an add of -1 becomes 0 and any other value stays.
        if (r.integer(K + "REPORT_AUTOGETMODELS", models)) {
            // INT32_MIN has no positive counterpart, so it is moved to -INT32_MAX before being
            // negated.
            if (models == INT32_MIN) models = -INT32_MAX;
            // A negative value forces the setting; a positive one only fills an unset setting.
            if (add == 0) add = models < 0 ? -models : models;
            if (models < 0) add = -models;
        } else if (add == -1) {
            add = 0;
        }
    }
    r.toggle(K + "CERTIFY_NO_DIFFERING_STGS", c.bCertifyNoDifferingStgs, 1);
    // Set before reading so that an undefined variable leaves it on in both passes.
    c.bReportRefsScaleIndependent = 1;
    r.toggle(K + "REPORT_REFS_SCALEINDEPENDENT", c.bReportRefsScaleIndependent);
    r.toggle(K + "CHECK_GEOPAK", c.bCheckGeopak);
    r.toggle(K + "CHECK_INROADS", c.bCheckInroads);
    r.toggle(K + "CHECK_TRIFORMA", c.bCheckTriforma);
    r.toggle(K + "CHECK_V7_ELEMENTS", c.bCheckV7Elements, 1);
    r.toggle(K + "CHECK_V8_ELEMENTS", c.bCheckV8Elements, 1);
    r.toggle(K + "CHECK_DWG_ELEMENTS", c.bCheckDwgElements, 1);
    r.toggle(K + "ALLOW_ANY_COLOURTABLE", c.bAllowAnyColourTable, 1);
    r.toggle(K + "PROMPT_COLOURTABLE_ON_FILE_OPEN", c.bPromptColourTableOnFileOpen, 1);
    r.integer(K + "PROMPT_COLOURTABLE_REMAP", c.iPromptColourTableRemap, 2);
    // Scan periods are kept outside cfg, so they are read only in a live pass.
    if (live) comConfigScanPeriod_read(&s);
    r.toggle(K + "REPORT_DOUBLECROSS_ON_FAIL", c.bReportDoubleCrossOnFail, 1);
    r.toggle(K + "WARN_MAJOR_UPGRADE", c.bWarnMajorUpgrade, 1);
    r.toggle(K + "WARN_MINOR_UPGRADE", c.bWarnMinorUpgrade, 0);
    r.toggle(K + "FEATURES_SHOWHIDDEN", c.bFeaturesShowHidden, 0);
    r.toggle(K + "FEATURES_SHOWSUGGESTED", c.bFeaturesShowSuggested, 1);
    r.toggle(K + "DRAWINGSCALE_ALLOW_NONE", c.bDrawingScaleAllowNone, 0);
    r.toggle(K + "CERTIFY_CHECK_REFERENCE_MARKERCELLS", c.bCertifyCheckReferenceMarkerCells, 1);
    r.text(K + "REPORT_NAMING", c.cReportNamingA, "Untitled");
    r.text(K + "SQL_LONG_STRING", c.cSqlLongStringA, "");
    r.integer(K + "REPORT_USEREFCLIPPING", c.iReportUseRefClipping, -1);
    r.text(K + "REPORT_OUTPUT_DEFAULT_NAME", c.cReportOutputDefaultNameA, "");
    r.text(K + "MENU_NAME", c.cMenuNameA, "~Kestraline");
    r.integer(K + "DRAWINGSCALE_USE_DEFAULT", c.iDrawingScaleUseDefault, 0);
    // 0 gives bDrawingScaleUseHostScales 0 and bDrawingScaleFree 1. 1 gives 1 and 0. Any other
    // value, such as 2, gives 1 for both. The DRAWINGSCALE_VALUES handling below can still clear
    // the host-scale flag.
    c.bDrawingScaleUseHostScales = c.iDrawingScaleUseDefault != 0;
    c.bDrawingScaleFree = c.iDrawingScaleUseDefault != 1;
    {
        char maxSize[32];
        r.text("KESTRALINE_LOG_FILE_MAXSIZE", maxSize, "10240");
        // Kilobytes; a value that is no positive number keeps the standard size rather than
        // making every log start again empty.
        long long kb = parseInteger(maxSize);
        // "512" gives 524288 bytes, while "0", "-5" or "abc" give 10240 KB (10485760 bytes). kb is
        // at most INT32_MAX, so kb * 1024 fits in long long before it is clamped to INT32_MAX.
        if (kb <= 0) kb = 10240;
        c.iLogFileMaxSize = static_cast<int32_t>(std::min<long long>(kb * 1024, INT32_MAX));
    }
    r.path("KESTRALINE_LOG_FILE_DIR", c.cLogFileDirA,
           "$(APPDATA)\\Norvane\\Kestraline Client\\Log Files");
    r.path("KESTRALINE_LOG_FILE", c.cLogFileA,
           "$(APPDATA)\\Norvane\\Kestraline Client\\Log Files\\General.log");
    r.integer(K + "LOG_FILE_DEBUGLEVEL", c.iLogFileDebugLevel, 0);
    r.integer(K + "WATERMARKS_CHECK_RASTER", c.iWatermarksCheckRaster);
    r.integer(K + "WATERMARKS_CHECK_METADATA", c.iWatermarksCheckMetadata);
    r.integer(K + "WATERMARKS_OVERWRITE", c.iWatermarksOverwrite);
    r.toggle(K + "USERS_ALLOW_GROUPS", c.bUsersAllowGroups, 0);
    r.text(K + "USERS_CURRENT_GROUP", c.cUsersCurrentGroupA, "");
    r.integer(K + "WINDOWS_AUTHENTICATION", c.iWindowsAuthentication, 0);
    r.integer(K + "REPORT_REF_UNSCALE_DIMS", c.iReportRefUnscaleDims, 0);
    if (r.integer(K + "WILDCARD_TYPE", c.iWildcardType)) {
        // A defined but rejected level stays in iWildcardType while matching keeps the current
        // global level. When the variable is undefined, the field reads 3 but the global level is
        // not changed here.
        if (pqStringList_setGlobalWildcardLevel(c.iWildcardType) != HOST_SUCCESS)
            mainNotice_log(1, "Wildcard level %d of %sWILDCARD_TYPE is not a level (0 to 5); "
                              "names are still matched at level %d",
                           c.iWildcardType, K.c_str(),
                           static_cast<int>(pqStringList_getGlobalWildcardLevel()));
    } else {
        c.iWildcardType = 3;
    }
    {
        // Weightings are kept in one signed byte each.
        auto weight = [&](const char* name, int8_t& field) {
            int32_t v = 0;
            // An undefined weighting keeps its value in both passes. 300 becomes 127 and -500
            // becomes -128.
            if (r.integer(K + name, v)) field = static_cast<int8_t>(std::clamp(v, -128, 127));
        };
        weight("WEIGHTING_CELL_NAME", c.weightCellName);
        weight("WEIGHTING_LEVEL_NAME", c.weightLevelName);
        weight("WEIGHTING_COLOUR", c.weightColour);
        weight("WEIGHTING_WEIGHT", c.weightWeight);
        weight("WEIGHTING_STYLE", c.weightStyle);
        weight("WEIGHTING_TEXTSTYLE", c.weightTextStyle);
        weight("WEIGHTING_TEXTHEIGHT", c.weightTextHeight);
        weight("WEIGHTING_DIMENSIONSTYLE", c.weightDimensionStyle);
    }
    // ' cmd arg ' keeps only 'cmd', and a value with no blank is kept whole. An undefined variable
    // clears the field.
    if (r.text(K + "DRAWINGSCALE_COMMAND", c.cDrawingScaleCommandA)) {
        // Only the command word is kept.
        std::string command = hostText_trim(c.cDrawingScaleCommandA);
        size_t blank = command.find_first_of(" \t");
        mainSettings_setText(c.cDrawingScaleCommandA, command.substr(0, blank));
    } else {
        mainSettings_setText(c.cDrawingScaleCommandA, "");
    }
    r.toggle(K + "CHECK_SIGNATURECELL", c.bCheckSignatureCell);
    r.toggle(K + "SIGNATURECELL_ALLOW_ONE", c.bSignatureCellAllowOne);
    r.toggle(K + "SIGNATURECELL_DEFAULT_MODEL", c.bSignatureCellDefaultModel);
    r.toggle(K + "CHECK_TITLEBLOCK", c.bCheckTitleBlock);
    r.toggle(K + "TITLEBLOCK_ALLOW_ONE", c.bTitleBlockAllowOne);
    r.toggle(K + "TITLEBLOCK_DEFAULT_MODEL", c.bTitleBlockDefaultModel);
    r.toggle(K + "CHECK_BORDERSHEETS", c.bCheckBorderSheets);
    r.toggle(K + "BORDERSHEETS_DEFAULT_MODEL", c.bBorderSheetsDefaultModel);
    r.toggle(K + "WATERMARKS_CONFORM", c.bWatermarksConform);
    r.text(K + "REPLACETEXT_DATE_STRING", c.cReplaceTextDateStringA);
    r.text(K + "REPLACETEXT_DATE_FORMAT", c.cReplaceTextDateFormatA);
    r.text(K + "REPLACETEXT_DICTVERSION_STRING", c.cReplaceTextDictVersionStringA);
    r.text(K + "REPLACETEXT_USERDEFINED_STRING", c.cReplaceTextUserDefinedStringA);
    r.text(K + "REPLACETEXT_APP_VERSION_STRING", c.cReplaceTextAppVersionStringA);
    r.toggle(K + "BRANDING_AUTO", c.bBrandingAuto);
    r.toggle(K + "BRANDING_OVERRIDE", c.bBrandingOverride);
    r.toggle(K + "BRANDING_CERTIFY", c.bBrandingCertify);
    r.toggle(K + "BRANDING_DISABLE_AUTOLOAD", c.bBrandingDisableAutoload);
    r.toggle(K + "BORDERSHEETS_PLOTSHAPE_EXISTS", c.bBorderSheetsPlotShapeExists);
    r.toggle(K + "BORDERSHEETS_IGNORE_OUTSIDE", c.bBorderSheetsIgnoreOutside);
    r.toggle(K + "BORDERSHEETS_DISALLOW_OUTSIDE", c.bBorderSheetsDisallowOutside);
    r.text(K + "REPORT_TEMPLATE_ACE_DSN_XLS", c.cReportTemplateAceDsnXlsA, "");
    r.text(K + "REPORT_TEMPLATE_JET_DSN_XLS", c.cReportTemplateJetDsnXlsA, "");
    // The older single DSN variable fills only the Jet field, and only when both newer variables
    // left their fields empty.
    if (!c.cReportTemplateAceDsnXlsA[0] && !c.cReportTemplateJetDsnXlsA[0])
        r.text(K + "REPORT_TEMPLATE_DSN_XLS", c.cReportTemplateJetDsnXlsA);
    r.toggle(K + "WATERMARKS_CHECK_FONTNUMS", c.bWatermarksCheckFontNums);
    r.toggle(K + "WATERMARKS_CHECK_FONTNAMES", c.bWatermarksCheckFontNames);
    r.toggle(K + "CELL_CACHING", c.bCellCaching, 1);
    r.toggle(K + "CHECK_PATTERNS", c.bCheckPatterns, 0);
    r.toggle(K + "CHECK_HIDDEN_CELLS", c.bCheckHiddenCells, 0);
    r.toggle(K + "REPORT_CUSTOM_COMMANDS_LOCKED", c.bReportCustomCommandsLocked, 0);
    r.real(K + "BORDERSHEETS_ERROR_SCALE", c.dBorderSheetsErrorScale, 1.001);
    r.toggle(K + "CHECK_MULTILINE_DIMS", c.bCheckMultiLineDims, 1);
    r.toggle(K + "REPORT_REFS_LEGACY_NESTING", c.bReportRefsLegacyNesting, 0);
    r.toggle(K + "CHECK_ATTACHED_TAGS", c.bCheckAttachedTags, 1);
    r.toggle(K + "CHECK_ITEMTYPES", c.bCheckItemTypes, 1);
    r.toggle(K + "DISCIPLINES_ENABLED", c.bDisciplinesEnabled, 1);
    r.toggle(K + "DATABASES_ENABLED", c.bDatabasesEnabled, 1);
    r.text(K + "TECHSUPPORT_URL", c.cTechSupportUrlA, "https://support.norvane.example/kestraline/");
    r.toggle(K + "CHECK_3D_OBJECTS", c.bCheck3DObjects, 0);
    r.toggle(K + "TOOLS_REORDERALLWINDOWS", c.bToolsReorderAllWindows);
    r.integer(K + "TABLE_BACKUP_MAX", c.iTableBackupMax);
    r.toggle(K + "WATERMARKS_CHECK_CLIPPEDREFELMS", c.bWatermarksCheckClippedRefElms, 1);
    r.toggle(K + "ALLOW_NEGATIVE_TEXTSIZE", c.bAllowNegativeTextSize, 0);
    r.toggle(K + "DRAWINGSCALE_ANNO_LOCK", c.bDrawingScaleAnnoLock, 0);
    r.toggle(K + "WATERMARKS_CHECK_EXTRACTEDMODELS", c.bWatermarksCheckExtractedModels, 1);
    r.toggle(K + "WATERMARKS_CHECK_HIDDENMODELS", c.bWatermarksCheckHiddenModels, 1);
    r.toggle(K + "WATERMARKS_RECURSIVEREFS", c.bWatermarksRecursiveRefs, 0);
    r.toggle(K + "WATERMARKS_ALLOW_INVALID_MARKERS", c.bWatermarksAllowInvalidMarkers, 0);
    r.toggle(K + "DRAFT_IGNORE_SUBMENULIMIT", c.bDraftIgnoreSubmenuLimit, 0);
    {
        char ids[512];
        // When the variable is undefined, in either pass, the list is "22224".
        r.text(K + "WATERMARKS_CLEAR_BYATTRIB", ids, "22224");
        // Positive ids separated by commas; the list ends at the first value below 1.
        c.iNumClearByAttrib = 0;
        std::string list = ids;
        size_t pos = 0;
        // "22224, 5 ,0,7" gives 22224 and 5 and stops at 0. An empty value or "x" gives no ids,
        // and a trailing comma ends the list there. At most MAINSETTINGS_MAX_CLEAR_ATTRIBS ids are
        // kept.
        while (pos <= list.size() && c.iNumClearByAttrib < MAINSETTINGS_MAX_CLEAR_ATTRIBS) {
            size_t comma = list.find(',', pos);
            std::string item = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            int32_t id = parseInteger(hostText_trim(item));
            if (id < 1) break;
            c.clearByAttrib[c.iNumClearByAttrib++] = id;
            if (comma == std::string::npos) break;
            pos = comma + 1;
        }
    }
    r.toggle(K + "CHECK_CONTINUOUSISZERO", c.bCheckContinuousIsZero, 1);
    r.toggle(K + "AUTOLOGIN_USERDEFINED", c.bAutoLoginUserDefined, 1);
    r.toggle(K + "AUTOLOGIN_DEFAULTVALUE", c.bAutoLoginDefaultValue, 1);
    r.toggle(K + "CHECK_RGB_COLOUR_MATCH", c.bCheckRgbColourMatch, 0);

    // Lists.
    r.list(K + "CONVENTION_MODELNAME", c.pConventionModelname);
    r.list(K + "CONVENTION_FILENAME", c.pConventionFilename);
    r.list(K + "CONVENTION_MODELNAME_DESCR", c.pConventionModelnameDescr);
    r.list(K + "CONVENTION_FILENAME_DESCR", c.pConventionFilenameDescr);
    r.list(K + "CONVENTION_MODELNAME_HELP_STRING", c.pConventionModelnameHelpString);
    r.list(K + "CONVENTION_FILENAME_HELP_STRING", c.pConventionFilenameHelpString);
    // Help strings use ';' as a line break and are rewritten in place to newlines. A buffer kept
    // from an earlier pass has no ';' left, so repeating this changes nothing.
    for (char* help : {c.pConventionModelnameHelpString, c.pConventionFilenameHelpString})
        for (char* p = help; p && *p; ++p)
            if (*p == ';') *p = '\n';
    r.list(K + "WATERMARK_CELL_EXCLUSIONS", c.pWatermarkCellExclusions);
    r.list(K + "ALLOWED_TABLE_NAMES", c.pAllowedTableNames);
    r.list(K + "DISALLOWED_TABLE_NAMES", c.pDisallowedTableNames);
    r.list(K + "WATERMARK_CROSS", c.pWatermarkCross);
    r.list(K + "CERTIFY_PREWATERMARK_KEYIN", c.pCertifyPreWatermarkKeyin);
    // The built-in pre-watermark key-in is supplied only when none was configured and
    // DISPLAY_LEVELS_OFF is defined. The check uses only whether that variable exists, before its
    // value is read.
    if (live && !c.pCertifyPreWatermarkKeyin && hostCfg_isDefined(K + "DISPLAY_LEVELS_OFF"))
        c.pCertifyPreWatermarkKeyin = allocString("of=%s;selview all");
    r.list(K + "DISPLAY_LEVELS_OFF", c.pDisplayLevelsOff);
    r.list(K + "CERTIFY_POSTWATERMARK_KEYIN", c.pCertifyPostWatermarkKeyin);
    r.list(K + "DRAWINGSCALE_VALUES", c.pDrawingScaleValues);
    if (char* values = c.pDrawingScaleValues) {
        // "[1,2,5]" is stored as "1,2,5" and leaves bDrawingScaleUseHostScales as set above, and a
        // missing ']' keeps everything after '['. A non-empty list without brackets turns host
        // scales off unless DRAWINGSCALE_USE_DEFAULT is 2.
        if (values[0] == '[') {
            // "[1,2,5]" lists scales without restricting the drawing scale to them.
            std::string inner = values + 1;
            size_t close = inner.find(']');
            if (close != std::string::npos) inner.resize(close);
            std::free(c.pDrawingScaleValues);
            c.pDrawingScaleValues = allocString(inner);
        } else if (values[0] && c.iDrawingScaleUseDefault != 2) {
            c.bDrawingScaleUseHostScales = 0;
        }
    }
    // File lists.
    r.fileList(K + "COLOURTABLES", c.pColourTables);
    r.fileList(K + "REPORT_IGNORED_REFFILES", c.pReportIgnoredRefFiles);
    r.fileList(K + "SIGNATURECELL_CELLLIBS", c.pSignatureCellCellLibs);
    r.fileList(K + "TITLEBLOCK_CELLLIBS", c.pTitleBlockCellLibs);
    r.fileList(K + "BORDERSHEETS", c.pBorderSheets);
    r.fileList(K + "FILEDSN_DIR", c.pFileDsnDir);
    r.fileList(K + "REPORT_FILEDSN_DIR", c.pReportFileDsnDir);
    // REPORT_FILEDSN_DIR falls back to a separate copy of FILEDSN_DIR, so each field owns its own
    // buffer for freeing.
    if (live && !c.pReportFileDsnDir && c.pFileDsnDir) c.pReportFileDsnDir = allocString(c.pFileDsnDir);
    // More lists.
    r.list(K + "WATERMARK_LEVEL_EXCLUSIONS", c.pWatermarkLevelExclusions);
    r.list(K + "SIGNATURECELL_CELLS", c.pSignatureCellCells);
    r.list(K + "TITLEBLOCK_CELLS", c.pTitleBlockCells);
    r.list(K + "PLACE_BORDER_KEYIN", c.pPlaceBorderKeyin);
    r.list(K + "BRANDING_RENAME_TABLES", c.pBrandingRenameTables, true);
    r.list(K + "BORDERSHEETS_PLOT_SHAPE", c.pBorderSheetsPlotShape);
    r.list(K + "REPORT_CUSTOM_COMMANDS", c.pReportCustomCommands);
    r.list(K + "REPORT_CUSTOM_MVBA", c.pReportCustomMvba);
    r.list(K + "CHECK_IGNORED_LEVELS", c.pCheckIgnoredLevels);

    if (live) {
        // Switching a kind of element off for checking also takes it out of the scan.
        if (!c.bCheckCells) s.conform.scanType.iCells = 0;
        if (!c.bCheckText) s.conform.scanType.iText = 0;
        if (!c.bCheckTags) s.conform.scanType.iTags = 0;
        if (!c.bCheck3DObjects) s.conform.scanType.iSolid = 0;
    }
    // Runs in both passes, after every check toggle the mask depends on has its final value.
    comConfig_rebuildTypeMask(&s);
}

}  // namespace

// Same '0'-first rule as Reader::toggle. value may be null to ask only whether the variable is
// defined, and the same holds for the getters below.
bool comConfig_getToggle(const std::string& name, uint8_t* value) {
    std::string v;
    if (!expandedValue(name, &v)) return false;
    if (value) *value = (!v.empty() && v[0] == '0') ? 0 : 1;
    return true;
}

bool comConfig_getInteger(const std::string& name, int32_t* value) {
    std::string v;
    if (!expandedValue(name, &v)) return false;
    if (value) *value = parseInteger(v);
    return true;
}

bool comConfig_getReal(const std::string& name, double* value) {
    std::string v;
    if (!expandedValue(name, &v)) return false;
    if (value) *value = parseReal(v);
    return true;
}

// Returns the value without its surrounding quotes; blanks are kept.
bool comConfig_getText(const std::string& name, std::string* value) {
    std::string v;
    if (!expandedValue(name, &v)) return false;
    if (value) *value = stripQuotes(v);
    return true;
}

// asRead returns the value untouched. Otherwise blanks and the end quotes are removed (trimList),
// but not the blanks inside items.
bool comConfig_getList(const std::string& name, std::string* value, bool asRead) {
    std::string v;
    if (!expandedValue(name, &v)) return false;
    if (value) *value = asRead ? v : trimList(v);
    return true;
}

bool comConfig_getFileList(const std::string& name, std::string* value) {
    std::string v;
    if (!expandedValue(name, &v)) return false;
    std::string out;
    size_t pos = 0;
    while (pos <= v.size()) {
        size_t semi = v.find(';', pos);
        std::string entry = trimList(v.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos));
        if (!entry.empty()) {
            size_t slash = entry.find_last_of("/\\");
            std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
            std::vector<std::string> files;
            if (hasWildcard(name))
                files = matchingFiles(entry);
            else
                files.push_back(entry);
            for (const std::string& f : files) {
                if (!out.empty()) out += ';';
                out += f;
            }
        }
        if (semi == std::string::npos) break;
        pos = semi + 1;
    }
    if (value) *value = out;
    return true;
}

// A null record is ignored, here and in the other record functions below.
void comConfig_getVariables(DICTIONARY_SETTINGS* settings) {
    if (!settings) return;
    Reader r{*settings, settings->cfg, false};
    readAll(r);
}

void comConfig_applyDefaults(DICTIONARY_SETTINGS* settings) {
    if (!settings) return;
    Reader r{*settings, settings->cfg, true};
    readAll(r);
}

// Frees each of the 30 list fields that readAll can fill and sets it to null, so a later pass or a
// second call sees null and frees nothing twice.
void comConfig_freeVariables(DICTIONARY_SETTINGS* settings) {
    if (!settings) return;
    DICTIONARY_CONFIG& c = settings->cfg;
    for (char** p : {&c.pConventionModelname, &c.pConventionFilename, &c.pConventionModelnameDescr,
                     &c.pConventionFilenameDescr, &c.pConventionModelnameHelpString,
                     &c.pConventionFilenameHelpString, &c.pWatermarkCellExclusions,
                     &c.pAllowedTableNames, &c.pDisallowedTableNames, &c.pWatermarkCross,
                     &c.pCertifyPreWatermarkKeyin, &c.pDisplayLevelsOff,
                     &c.pCertifyPostWatermarkKeyin, &c.pDrawingScaleValues, &c.pColourTables,
                     &c.pReportIgnoredRefFiles, &c.pSignatureCellCellLibs, &c.pTitleBlockCellLibs,
                     &c.pBorderSheets, &c.pFileDsnDir, &c.pReportFileDsnDir,
                     &c.pWatermarkLevelExclusions, &c.pSignatureCellCells, &c.pTitleBlockCells,
                     &c.pPlaceBorderKeyin, &c.pBrandingRenameTables, &c.pBorderSheetsPlotShape,
                     &c.pReportCustomCommands, &c.pReportCustomMvba, &c.pCheckIgnoredLevels}) {
        std::free(*p);
        *p = nullptr;
    }
}

// Removes KESTRALINE_DRAWING_SCALE at the level where it is defined. A variable that is not
// defined counts as success.
int comConfig_undefineVariables() {
    HostCfgVariable v;
    if (hostCfg_find("KESTRALINE_DRAWING_SCALE", &v) != HOST_SUCCESS) return HOST_SUCCESS;
    return hostCfg_undefine("KESTRALINE_DRAWING_SCALE", v.level);
}

// typeMask holds 128 bits in two words, so type 35 is bit 35 of word 0. With every check on, only
// type 0 is left out.
void comConfig_rebuildTypeMask(DICTIONARY_SETTINGS* settings) {
    if (!settings) return;
    DICTIONARY_CONFIG& c = settings->cfg;
    // Every element type, less the kinds whose checking is switched off.
    c.typeMask[0] = ~uint64_t(1);  // type 0 is no element
    c.typeMask[1] = ~uint64_t(0);
    auto clear = [&](int type) { c.typeMask[type / 64] &= ~(uint64_t(1) << (type % 64)); };
    if (!c.bCheckCells) {
        clear(TYPE_CELL_HEADER);
        clear(TYPE_SHARED_CELL);
    }
    if (!c.bCheckText) {
        clear(TYPE_TEXT);
        clear(TYPE_TEXT_NODE);
    }
    if (!c.bCheckTags) clear(TYPE_TAG);
    if (!c.bCheckSharedCellDef) clear(TYPE_SHARED_CELL_DEF);
    if (!c.bCheck3DObjects) {
        clear(TYPE_SURFACE);
        clear(TYPE_SOLID);
    }
}

// Types outside 0 to 127 are never in the mask.
bool comConfig_typeInMask(const DICTIONARY_SETTINGS& settings, int type) {
    if (type < 0 || type > 127) return false;
    return (settings.cfg.typeMask[type / 64] >> (type % 64)) & 1;
}

// An undefined variable, and one whose value is empty once its quotes are removed, both give the
// "not set" warning. Otherwise the unquoted value must name an existing regular file (a folder
// fails), and that unquoted path is what is returned.
int comConfig_findFileByConfig(std::string* path, const std::string& variable,
                               const std::string& what) {
    std::string value;
    if (!expandedValue(variable, &value) || stripQuotes(value).empty()) {
        mainNotice_message("WARNING: The required Workspace Configuration variable:\n'" + variable +
                               "'\nhas not been set.\n\n",
                           MAINNOTICE_WARNING);
        return HOST_ERROR;
    }
    value = stripQuotes(value);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(value, ec)) {
        mainNotice_message("WARNING: Couldn't find " + what + ":\n'" + value +
                               "'.\n\nCheck that the file exists and that the workspace "
                               "configuration variable: '" +
                               variable + "' has been set correctly.",
                           MAINNOTICE_WARNING);
        return HOST_ERROR;
    }
    if (path) *path = value;
    return HOST_SUCCESS;
}

// Levels 4 and 5, and any unlisted number, give "Unknown" with HOST_ERROR.
int comConfig_setWSLevelName(std::string* name, int level) {
    const char* text = nullptr;
    switch (level) {
        case -2: text = "Predefined"; break;
        case -1: text = "System Environment"; break;
        case 0: text = "System"; break;
        case 1: text = "Application"; break;
        case 2: text = "Site"; break;
        case 3: text = "Project"; break;
        case 6: text = "User"; break;
        default: break;
    }
    if (name) *name = text ? text : "Unknown";
    return text ? HOST_SUCCESS : HOST_ERROR;
}

// Applies mainSettings_applyDefaults and then the configuration defaults, then processes each file
// at site level, collecting warnings from every file processed. The first failing file stops the
// loop with PQLIB_ERROR before any live values are read, leaving the defaults in place. Live
// values are read only when at least one file was given.
int comConfig_applyFiles(DICTIONARY_SETTINGS* settings, const std::vector<std::string>& files, std::string* error,
                         std::vector<std::string>* warnings) {
    mainSettings_applyDefaults(settings, "");
    comConfig_applyDefaults(settings);
    for (const std::string& file : files) {
        std::vector<std::string> fileWarnings;
        int rc = hostCfg_processFileExt(file, HOSTCFG_LEVEL_SITE, error, &fileWarnings);
        if (warnings) warnings->insert(warnings->end(), fileWarnings.begin(), fileWarnings.end());
        if (rc != HOST_SUCCESS) return PQLIB_ERROR;
    }
    if (!files.empty()) comConfig_getVariables(settings);
    return PQLIB_SUCCESS;
}
