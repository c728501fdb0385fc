/*
 * Gives the global settings record its defaults and then reads the user's settings file over them.
 * mainSettings_applyDefaults zeroes the whole record and then sets only the fields whose default
 * is not zero. Helpers fill the conform, report, draft and import/export groups, then
 * configuration-variable defaults apply, and session identity comes last. main_setDefaultSettings
 * is the load-time entry: it frees list strings from an earlier reading, applies the defaults,
 * logs numbered steps and loads the file.
 */
#include "app/main/mainSettings.h"

#include <cstring>

#include "app/main/comConfig.h"
#include "app/main/mainNotice.h"
#include "app/main/mainSettingsFile.h"
#include "host/hostCfg.h"
#include "host/hostStatus.h"
#include "pqlib/pqString.h"

// The single settings record shared across the program; other files read and write its fields
// directly, for example the auto-start flag in login.
DICTIONARY_SETTINGS gSettings;

// Copies into a fixed-size char field of the record, where size is the field's capacity, and
// returns whatever pqString_copyNA returns.
size_t mainSettings_copyText(char* field, size_t size, const std::string& text) {
    return pqString_copyNA(field, text, size);
}

namespace {

// Sets report defaults. Each on-by-default flag is listed once by address, and any flag not listed
// keeps the zero from the memset.
void setReportDefaults(DICTIONARY_SETTINGS& s) {
    auto& r = s.report;
    mainSettings_setText(r.cUserReportNameA, "Untitled");
    r.iClipReference = 1;
    r.iErrorSummary = 1;
    r.iReportType = 1;
    r.options.biDisplayIcons = 1;
    // Each column list is one string of comma-separated column names.
    mainSettings_setText(r.dbColumns.cAllErrorsA, "Design_File, Symbology, XCoord, YCoord, FilePos");
    mainSettings_setText(r.dbColumns.cErrorSummaryA, "Design_File, Symbology, Number_Errors");
    mainSettings_setText(r.dbColumns.cFeatureSummaryA, "Design_File, Feature, Symbology, Num_Features");
    mainSettings_setText(r.dbColumns.cWatermarksA,
                         "Design_File, Action_Date, User_Name, Feature_Tables, Watermark_Status");
    r.watermarkOpts.iReplaceWaterMark = 1;

    auto& d = r.design;
    // The list is typed int32_t*, so only int32_t fields can be added to it; a field of another
    // type would not compile in this initializer list.
    for (int32_t* on : {&d.iMSLevel, &d.iMasterUnits, &d.iSubUnits, &d.iMasterUnitsLabel,
                        &d.iSubUnitsLabel, &d.iRefScale, &d.iDgnScale, &d.iDatabase,
                        &d.iFeatureTables, &d.iBrandedDiscipline, &d.iBrandedFeatureTables,
                        &d.iMissingRefFiles, &d.iNumDesignModels, &d.iNumSheetModels})
        *on = 1;

    auto& e = r.summary.error;
    for (int32_t* on : {&e.iFeatureType, &e.iElementLevel, &e.iTextSize, &e.iCellName, &e.iTextFont,
                        &e.iTextStyle, &e.iDimStyle, &e.iDimScale, &e.iLineStyle, &e.iLineColour,
                        &e.iLineWeight, &e.iPartialDescription})
        *on = 1;
    auto& f = r.summary.feature;
    for (int32_t* on : {&f.iFeatureType, &f.iElementLevel, &f.iTextSize, &f.iCellName, &f.iTextFont,
                        &f.iTextStyle, &f.iDimStyle, &f.iDimScale, &f.iLineStyle, &f.iLineColour,
                        &f.iLineWeight, &f.iPartialDescription, &f.iFullPath})
        *on = 1;
    auto& de = r.detail.error;
    for (int32_t* on : {&de.iFeatureType, &de.iElementLevel, &de.iLineColour, &de.iLineWeight,
                        &de.iLineStyle, &de.iTextSize, &de.iCellName, &de.iTextStyle, &de.iDimStyle,
                        &de.iDimScale, &de.iTextFont, &de.iPartialDescription, &de.iElementID})
        *on = 1;
    // Error and feature summaries start with the same grouping: type 1 and a percentage of 5.0.
    e.groupBy.iType = 1;
    e.groupBy.dErrorPerc = 5.0;
    f.groupBy.iType = 1;
    f.groupBy.dErrorPerc = 5.0;
}

void setConformDefaults(DICTIONARY_SETTINGS& s) {
    auto& c = s.conform;
    c.dZoomFactor = 50.0;
    c.dMinimumRange = 25.0;
    mainSettings_setText(c.cLevelDescrA, "<ALL>");
    c.iClipFence = 1;
    c.iRestrictSort = 1;
    c.iSortMatches = 25;
    c.iDefaultLevelMode = 1;
    c.iAutoFixTagValues = 1;

    // The period carries two stored dates, but neither starts active.
    c.period.bActiveDate1 = 0;
    c.period.bActiveDate2 = 0;
    c.period.iMode1 = 1;
    c.period.iMode2 = 6;
    c.period.iSegment1 = 1;
    c.period.iSegment2 = 0;
    c.period.iOperator = 2;
    c.period.date1.iDay = 11;
    c.period.date1.iMonth = 9;
    c.period.date1.iYear = 2015;
    c.period.date2.iDay = 8;
    c.period.date2.iMonth = 4;
    c.period.date2.iYear = 2016;

    c.display.iScoreMethod = 2;
    c.display.iPromptCellSettings = 1;
    c.display.iDisplayPreview = 1;
    c.display.biPromptDuplicateCellLibs = 1;
    c.display.iTabOptions = 7;

    c.filter.iShowFeatures = 1;
    c.filter.iFilterMode = 7;
    c.filter.iRestoreLastString = 1;

    auto& t = c.scanType;
    for (int32_t* on : {&t.iLinear, &t.iShape, &t.iText, &t.iCells, &t.iDim, &t.iTags, &t.iHatch,
                        &t.iLeader, &t.iSolid, &t.iAllowRanges, &t.iFixRangesMode})
        *on = 1;
    t.iToggleAll = 0;
}

void setDraftDefaults(DICTIONARY_SETTINGS& s) {
    auto& d = s.draft;
    d.iActivateIcon = 1;
    // The only negative defaults in this file are here and in feature.iMoveDirection, both -1.
    d.iActiveFeatureID = -1;
    d.iActiveMenuType = 1;
    d.biSingleClickActivate = 1;
    auto& cc = d.chooseCell;
    cc.iActiveFilter = 3;
    cc.iCellSelectorMode = 1;
    cc.iUserCellSize = 80;
    cc.iUserGapSize = 1;
    cc.iSaveSettingsUnique = 1;
    cc.iShowFilter = 1;
    cc.iShowCellLib = 1;
    cc.iCellNameLocationMode = 2;
    d.docking.biPromptShowAgain = 1;
}

void setImportExportDefaults(DICTIONARY_SETTINGS& s) {
    auto& im = s.importDialog;
    mainSettings_setText(im.cSeparatorA, "{Comma}");
    mainSettings_setText(im.cCommentSymbolsA, "#");
    mainSettings_setText(im.cTextQualifierA, "\"");
    mainSettings_setText(im.cCharEncodingA, "UTF-8");
    im.dNumColumns = 8.0;
    im.dPreviewLines = 30.0;
    im.wildcardLevel = 3;
    im.biGuessFeatureType = 1;
    auto& dl = im.dgnlib;
    dl.iDefaultFeatureType = 10;
    dl.iDefaultFeatureName = 2;
    // These flags are uint8_t, so they need a uint8_t* list of their own; they could not be mixed
    // into an int32_t* list.
    for (uint8_t* on : {&dl.biImportLevels, &dl.biImportTextStyles, &dl.biImportDimensionStyles,
                        &dl.biByLevelColour, &dl.biByLevelStyle, &dl.biByLevelWeight})
        *on = 1;
    auto& g = im.guessFeatureType;
    g.iLevelMatchOpt = 2;
    g.biLinear = 1;
    g.biDim = 1;
    g.bi3DObject = 1;
    mainSettings_setText(g.cCellA, "Cell,Symbol");
    mainSettings_setText(g.cLinearA, "Line,Linear,Linework,Shape,Contour");
    mainSettings_setText(g.cDimA, "Dimension");
    mainSettings_setText(g.cHatchA, "Hatch");
    mainSettings_setText(g.c3DObjectA, "3D,Solid");
    mainSettings_setText(g.cAnyTypeA, "Any");

    auto& ex = s.exportDialog;
    ex.iGroups = 1;
    ex.iRanges = 1;
    ex.iHiddenInDraft = 1;
    ex.iExcelFormat = 1;
    ex.iOpenFile = 1;
}

// Keeps the trailing separator and accepts either slash. For example, "dir/app.ma" gives "dir/",
// and a name with no separator gives "".
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

}  // namespace

// A null record is ignored. Zeroing first means every field not named below starts at 0 and every
// text field starts empty.
void mainSettings_applyDefaults(DICTIONARY_SETTINGS* settings, const std::string& appPath) {
    if (!settings) return;
    DICTIONARY_SETTINGS& s = *settings;
    std::memset(&s, 0, sizeof s);

    s.tools.iKestralineToolbox = 1;
    s.tools.toolsDrawingScale.UseScale = 1;
    s.tools.toolsDrawingScale.ActiveScale = 1.0;
    s.tools.toolsDrawingScale.ScaleFromDgn = 1.0;
    s.tools.regex.WildcardMode = 3;

    setConformDefaults(s);
    setReportDefaults(s);
    s.viewReport.iModifiedRows = 2;

    s.feature.iLocateMode = 1;
    s.feature.dDefaultScale = 1.0;
    s.feature.iMoveDirection = -1;
    s.feature.iTextSizeLock = 1;
    s.feature.iCellScaleLock = 1;
    s.feature.keyin.bGetCoords = 1;
    s.feature.keyin.iKeyinTools = 5;

    setDraftDefaults(s);
    setImportExportDefaults(s);

    s.fte.iLastWinWidth = 360;
    s.fte.iLastWinHeight = 243;
    s.fte.filter.iFilterMode = 7;
    s.fte.filter.iRestoreLastString = 1;
    s.fte.balloon.sListRowMode = 2;
    s.batchProcess.commands.iSearchForAction = 2;
    s.batchProcess.commands.iReplaceWithAction = 7;
    s.histo.iShowWatermarks = 1;
    s.histo.iShowScanPeriod = 1;
    s.prompts.enabled.iColourTableChanged = 1;
    s.prompts.enabled.iLocalStyleDef = 1;
    s.prompts.enabled.iDropCell = 1;
    s.ftm.iAutoIncrementRevision = 1;

    // What the configuration variables give when they are not defined.
    comConfig_applyDefaults(&s);

    // Session identity is written last, after comConfig, and comes from the application path and
    // the host's workspace and workset names.
    auto& ses = s.session;
    mainSettings_setText(ses.cAppPathA, appPath);
    mainSettings_setText(ses.cAppDirA, folderOf(appPath));
    mainSettings_setText(ses.cAppNameA, "Kestraline");
    mainSettings_setText(ses.cLanguage1A, "French");
    mainSettings_setText(ses.cLanguage2A, "English");
    std::string workspace, workset;
    mainSettingsFile_workspaceNames(&workspace, &workset);
    mainSettings_setText(ses.cWorkspaceA, workspace);
    mainSettings_setText(ses.cWorksetA, workset);
    ses.ulRights = MAINSETTINGS_RIGHT_CONFIGURE;
}

// The free must come before applyDefaults: its memset would overwrite the pointers to earlier list
// strings and lose them. A null stepCounter silences the numbered steps but not the work.
int main_setDefaultSettings(const std::string& appPath, uint32_t* stepCounter) {
    // The list strings of an earlier reading are the only memory the record owns.
    comConfig_freeVariables(&gSettings);
    mainNotice_step(stepCounter, "Setting default values");
    mainSettings_applyDefaults(&gSettings, appPath);
    mainNotice_step(stepCounter, "Current workspace: '%s', workset: '%s'",
                    gSettings.session.cWorkspaceA, gSettings.session.cWorksetA);
    int status = main_loadSettingsFile(stepCounter);
    // On failure the defaults just applied stay in force, and the file's status is still returned
    // to the caller.
    if (status != HOST_SUCCESS)
        mainNotice_step(stepCounter, "Error loading existing settings file, using default values");
    return status;
}
