/*
 * Builds one table, element by element, that ties each attribute of the XML settings file to a
 * field inside a DICTIONARY_SETTINGS, with its kind, size, rule and built-in default; defaults,
 * saving, loading and the dialog description all walk that same table. Saving builds an ECSchema
 * document from the table, saves it, reloads it, adds a checksum of the reloaded root and saves
 * again. Loading checks the root name and that checksum before copying attributes into fields.
 * Each load resets three pieces of module state that callers query afterwards: whether a checksum
 * element was present, whether the file existed, and an automatic-login value held aside.
 */
#include "app/ground/mainSettingsFile.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <map>
#include <system_error>

#include "app/ground/comConfig.h"
#include "app/ground/mainNotice.h"
#include "host/hostCfg.h"
#include "host/hostPath.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostXml.h"
#include "pqlib/pqMath.h"
#include "pqlib/pqString.h"

namespace {

// Collects the layout element by element.  A value given after the field is the setting's
// built-in default; without one the setting starts from zero, off or empty.
struct LayoutBuilder {
    // Elements in the order they were opened, which is the order they are written to the file and
    // the order the dialog description walks; a path's parent must come before it, because
    // buildDocument finds the parent element by path among those already added.
    std::vector<MAINSETTINGS_ELEMENT> elements;

    // Every field pushed after this call belongs to the new element until the next call. An
    // element may stay empty, in which case the file still gets it but the dialog describes no
    // record for it.
    void element(const std::string& path) { elements.push_back(MAINSETTINGS_ELEMENT{path, {}}); }
    // Appends to the last opened element, so element must have been called first. Numeric defaults
    // travel as a double, so an int32 default such as -1 is exact, and
    // mainSettingsFile_applyDefaults converts them back to the field's type.
    void push(std::string name, MainSettingsKind kind, void* address, size_t size,
              MainSettingsRule rule = MainSettingsRule::None, double number = 0,
              const char* text = "") {
        elements.back().fields.push_back(
            MAINSETTINGS_FIELD{std::move(name), kind, address, size, rule, number, text});
    }
    // The byte size N comes from the array type, so reads, writes and defaults of this text are
    // all given the buffer's real size as their limit; the rule form marks the stored-password
    // text.
    template <size_t N>
    void add(const char* name, char (&field)[N], MainSettingsRule rule = MainSettingsRule::None) {
        push(name, MainSettingsKind::Text, field, N, rule);
    }
    // A text setting with a built-in default, copied in by mainSettingsFile_applyDefaults with the
    // buffer's N bytes as its limit.
    template <size_t N>
    void add(const char* name, char (&field)[N], const char* byDefault) {
        push(name, MainSettingsKind::Text, field, N, MainSettingsRule::None, 0, byDefault);
    }
    // Also a char buffer of N bytes; every switch in this document handles WideText the same as
    // Text, so only the kind recorded differs.
    template <size_t N>
    void wide(const char* name, char (&field)[N]) {
        push(name, MainSettingsKind::WideText, field, N);
    }
    // Two overloads share int32_t fields: a MainSettingsRule argument chooses this one, a number
    // chooses the next, which records it as the default; with neither the field starts at 0.
    void add(const char* name, int32_t& field, MainSettingsRule rule = MainSettingsRule::None) {
        push(name, MainSettingsKind::Int, &field, 0, rule);
    }
    void add(const char* name, int32_t& field, int32_t byDefault) {
        push(name, MainSettingsKind::Int, &field, 0, MainSettingsRule::None, byDefault);
    }
    // Unsigned fields take a rule but no default, so mainSettingsFile_applyDefaults sets them to
    // 0.
    void add(const char* name, uint32_t& field, MainSettingsRule rule = MainSettingsRule::None) {
        push(name, MainSettingsKind::Unsigned, &field, 0, rule);
    }
    // Double settings take an optional default such as 1.0 or 50.0 and never a rule.
    void add(const char* name, double& field, double byDefault = 0) {
        push(name, MainSettingsKind::Double, &field, 0, MainSettingsRule::None, byDefault);
    }
    // One-byte flags; applyDefaults stores any nonzero default as 1, and the file holds them as
    // booleans.
    void add(const char* name, uint8_t& field, uint8_t byDefault = 0) {
        push(name, MainSettingsKind::Bool, &field, 0, MainSettingsRule::None, byDefault);
    }
    // 64-bit time values take neither rule nor default, so they start at 0.
    void add(const char* name, int64_t& field) { push(name, MainSettingsKind::Time, &field, 0); }

    // The palette, one attribute for its colours.  Its default is the active colour table
    // (mainSettings_buildPalette), not a fixed value.
    void colours(const char* name, uint32_t (&field)[MAINSETTINGS_PALETTE_SIZE]) {
        // Here size counts palette entries, not bytes; writeField and readField pass it on as the
        // entry count.
        push(name, MainSettingsKind::Colours, field, MAINSETTINGS_PALETTE_SIZE);
    }

    // The 8 dropdown menus, each followed by its 32 remembered choices.
    template <typename Dropdown>
    void dropdown(Dropdown& d) {
        // Adds 8 * (1 + 32) = 264 Int attributes to the current element: menu 3 gives
        // "iOptionsA_3", then "lastChoices.iOptionsA_3_0" to "lastChoices.iOptionsA_3_31", each
        // bound to one array entry. The dialog describes the same bytes as two arrays, so the
        // array shapes on both sides must agree.
        for (int n = 0; n < 8; ++n) {
            push("iOptionsA_" + std::to_string(n), MainSettingsKind::Int, &d.iOptionsA[n], 0);
            for (int m = 0; m < 32; ++m)
                push("lastChoices.iOptionsA_" + std::to_string(n) + "_" + std::to_string(m),
                     MainSettingsKind::Int, &d.lastChoices.iOptionsA[n][m], 0);
        }
    }
};

// One function a top-level element: its elements in document order, each attribute with the
// value it starts from.

void loginGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    // The path "Login" is matched by the dialog description, which treats this element specially.
    // s.login.Password has no entry in the table, so the real password is neither written to nor
    // read from the file; PasswordHash belongs to the settings record itself but is saved under
    // this element.
    b.element("Login");
    b.add("User", s.login.User);
    // StoredPassword fields reach the file only when storedPasswordAllowed holds, and
    // buildDocument writes the text ones as asterisks; loading reads them back like any other
    // field.
    b.add("PasswordHash", s.PasswordHash, MainSettingsRule::StoredPassword);
    b.add("DummyPassword", s.login.DummyPassword, MainSettingsRule::StoredPassword);
    b.add("cDatabaseNameA", s.login.cDatabaseNameA);
    b.add("Discipline", s.login.Discipline);
    b.add("cStandardA", s.login.cStandardA);
    b.add("Type", s.login.Type);
    b.add("StorePassword", s.login.StorePassword);
    // Applied at load only when the automatic login is user-defined; otherwise
    // mainSettingsFile_read holds the file's value aside.
    b.add("AutoLogin", s.login.AutoLogin, MainSettingsRule::AutoLogin);
    b.add("AutoStart", s.login.AutoStart);
    b.add("WatermarkToolbox", s.login.WatermarkToolbox);
}

void toolsGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    // Each child element is opened right after its parent's own attributes, and each nested path
    // names its parent in full, as the file builder and the dialog pass both require.
    b.element("Tools");
    b.add("iDraftOnIdentify", s.tools.iDraftOnIdentify);
    b.add("iKestralineToolbox", s.tools.iKestralineToolbox, 1);
    b.element("Tools/ToolsDrawingScale");
    b.add("UseScale", s.tools.toolsDrawingScale.UseScale, 1);
    b.add("ActiveScale", s.tools.toolsDrawingScale.ActiveScale, 1.0);
    b.add("ExpandedMenu", s.tools.toolsDrawingScale.ExpandedMenu);
    b.add("MultiScale", s.tools.toolsDrawingScale.MultiScale);
    b.add("MultiScales", s.tools.toolsDrawingScale.MultiScales);
    b.add("DrawingScaleSource", s.tools.toolsDrawingScale.DrawingScaleSource);
    b.add("MultiScaleSource", s.tools.toolsDrawingScale.MultiScaleSource);
    b.add("ScaleFromDgn", s.tools.toolsDrawingScale.ScaleFromDgn, 1.0);
    b.add("ScaleFromAnnS", s.tools.toolsDrawingScale.ScaleFromAnnS);
    b.add("ScaleFromRef", s.tools.toolsDrawingScale.ScaleFromRef);
    b.add("ScaleFromCell", s.tools.toolsDrawingScale.ScaleFromCell);
    b.add("MultiScalesFromDgn", s.tools.toolsDrawingScale.MultiScalesFromDgn);
    b.add("MultiScalesFromRef", s.tools.toolsDrawingScale.MultiScalesFromRef);
    b.add("MultiScalesFromCell", s.tools.toolsDrawingScale.MultiScalesFromCell);
    b.add("cActiveScale", s.tools.toolsDrawingScale.cActiveScale);
    b.add("cCurrentScale", s.tools.toolsDrawingScale.cCurrentScale);
    b.element("Tools/DraftTextSettings");
    b.add("LastWindowWidthInPixels", s.tools.draftTextSettings.LastWindowWidthInPixels);
    b.add("LastWindowHeightInPixels", s.tools.draftTextSettings.LastWindowHeightInPixels);
    b.add("GraphicGroup", s.tools.draftTextSettings.GraphicGroup);
    b.add("DimToggle", s.tools.draftTextSettings.DimToggle);
    b.add("LeaderToggle", s.tools.draftTextSettings.LeaderToggle);
    b.add("FrameOpt", s.tools.draftTextSettings.FrameOpt);
    b.add("PlaceOpt", s.tools.draftTextSettings.PlaceOpt);
    b.add("Angle", s.tools.draftTextSettings.Angle);
    b.add("String1", s.tools.draftTextSettings.String1);
    b.add("String2", s.tools.draftTextSettings.String2);
    b.wide("pointsSA1", s.tools.draftTextSettings.pointsSA1);
    b.wide("pointsSA2", s.tools.draftTextSettings.pointsSA2);
    b.wide("pointsSA3", s.tools.draftTextSettings.pointsSA3);
    b.add("NumPoints", s.tools.draftTextSettings.NumPoints);
    b.add("ulFilePos", s.tools.draftTextSettings.ulFilePos);
    b.element("Tools/Display");
    b.add("FlashTimes", s.tools.display.FlashTimes);
    b.add("MaxFlashTimes", s.tools.display.MaxFlashTimes);
    b.add("HideUnusedFeatures", s.tools.display.HideUnusedFeatures);
    b.add("FilterRefFiles", s.tools.display.FilterRefFiles);
    b.element("Tools/Scan");
    b.add("SearchRefFiles", s.tools.scan.SearchRefFiles);
    b.add("biInMultiFind", s.tools.scan.biInMultiFind);
    b.element("Tools/SelectFeature");
    b.add("OnlyOneSelection", s.tools.selectFeature.OnlyOneSelection);
    b.add("AllowGroups", s.tools.selectFeature.AllowGroups);
    b.add("AllowFeatures", s.tools.selectFeature.AllowFeatures);
    b.add("HideOption", s.tools.selectFeature.HideOption);
    b.wide("WindowTitle", s.tools.selectFeature.WindowTitle);
    b.add("ShowTearOffs", s.tools.selectFeature.ShowTearOffs);
    b.add("ShowEmptyGroup", s.tools.selectFeature.ShowEmptyGroup);
    b.element("Tools/Messages");
    b.add("NoPromptOnLogin", s.tools.messages.NoPromptOnLogin);
    b.add("InboxModified", s.tools.messages.InboxModified);
    b.add("SentModified", s.tools.messages.SentModified);
    b.add("DraftModified", s.tools.messages.DraftModified);
    b.add("Mailbox", s.tools.messages.Mailbox);
    b.add("Compose", s.tools.messages.Compose);
    b.element("Tools/DraftText");
    b.add("LastDialogHeight", s.tools.draftText.LastDialogHeight);
    b.add("LastDialogWidth", s.tools.draftText.LastDialogWidth);
    b.element("Tools/Levels");
    b.add("SummariseLevels", s.tools.levels.SummariseLevels);
    b.add("KeepUnmappedLevelCodes", s.tools.levels.KeepUnmappedLevelCodes);
    b.add("ShowRefLevels", s.tools.levels.ShowRefLevels);
    b.add("ShowDGNLIBLevels", s.tools.levels.ShowDGNLIBLevels);
    b.add("BoldActive", s.tools.levels.BoldActive);
    b.wide("cLevelDescrA", s.tools.levels.cLevelDescrA);
    b.element("Tools/Colours");
    b.add("ColourRange", s.tools.colours.ColourRange);
    b.element("Tools/Weights");
    b.add("WeightsRange", s.tools.weights.WeightsRange);
    b.element("Tools/Styles");
    b.add("StylesRange", s.tools.styles.StylesRange);
    b.element("Tools/Text");
    b.add("StyleRange", s.tools.text.StyleRange);
    b.add("FontRange", s.tools.text.FontRange);
    b.element("Tools/Regex");
    b.add("WildcardMode", s.tools.regex.WildcardMode, 3);
    b.add("Result", s.tools.regex.Result);
    // Tools/Prompts carries no attributes of its own; it exists so that Tools/Prompts/Disabled
    // nests under it in the file and in the dialog's record tree.
    b.element("Tools/Prompts");
    b.element("Tools/Prompts/Disabled");
    b.add("ConfirmFeatureTables", s.tools.prompts.disabled.ConfirmFeatureTables);
    b.add("SuggestedFeatures", s.tools.prompts.disabled.SuggestedFeatures);
    b.add("LockedTables", s.tools.prompts.disabled.LockedTables);
    b.add("HTMLMergeCSS", s.tools.prompts.disabled.HTMLMergeCSS);
    b.add("BetaWarning", s.tools.prompts.disabled.BetaWarning);
    b.add("MultiTableDelete", s.tools.prompts.disabled.MultiTableDelete);
}

void conformGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    b.element("Conform");
    b.add("bHighlight", s.conform.bHighlight);
    b.add("bSelect", s.conform.bSelect);
    b.add("iDisplayMode", s.conform.iDisplayMode);
    b.add("iWindow", s.conform.iWindow);
    b.add("dZoomFactor", s.conform.dZoomFactor, 50.0);
    b.add("dMinimumRange", s.conform.dMinimumRange, 25.0);
    b.add("cGroupNameA", s.conform.cGroupNameA);
    b.add("cDescrNameA", s.conform.cDescrNameA);
    b.add("cFullFeatureNameA", s.conform.cFullFeatureNameA);
    b.add("cDifferenceA", s.conform.cDifferenceA);
    b.add("iTimerHandle", s.conform.iTimerHandle);
    b.add("cLevelDescrA", s.conform.cLevelDescrA, "<ALL>");
    b.add("iClipFence", s.conform.iClipFence, 1);
    b.add("biClipFenceCleared", s.conform.biClipFenceCleared);
    b.add("iSelectionSet", s.conform.iSelectionSet);
    b.add("iSelectionSetInvert", s.conform.iSelectionSetInvert);
    b.add("iRestrictSort", s.conform.iRestrictSort, 1);
    b.add("iSortMatches", s.conform.iSortMatches, 25);
    b.add("iLastWinWidth", s.conform.iLastWinWidth);
    b.add("iLastWinHeight", s.conform.iLastWinHeight);
    b.add("iSashMinHeight", s.conform.iSashMinHeight);
    b.add("iSashMaxHeight", s.conform.iSashMaxHeight);
    b.add("iSashLastHeight", s.conform.iSashLastHeight);
    b.add("iDefaultLevelMode", s.conform.iDefaultLevelMode, 1);
    b.add("iHideMode", s.conform.iHideMode);
    b.add("iZoomMode", s.conform.iZoomMode);
    b.add("iAttemptMultiLineDimRepair", s.conform.iAttemptMultiLineDimRepair);
    b.add("iAutoFixTagValues", s.conform.iAutoFixTagValues, 1);
    b.add("ulByRangesFeatureId", s.conform.ulByRangesFeatureId);
    // The path "Conform/Period" is matched by the dialog description, which adds two members here,
    // bAllowUser and iOrSelector, that are never saved in the file.
    b.element("Conform/Period");
    b.add("bActiveDate1", s.conform.period.bActiveDate1);
    b.add("bActiveDate2", s.conform.period.bActiveDate2);
    b.add("iMode1", s.conform.period.iMode1, 1);
    b.add("iMode2", s.conform.period.iMode2, 6);
    b.add("iSegment1", s.conform.period.iSegment1, 1);
    b.add("iSegment2", s.conform.period.iSegment2);
    b.add("iOperator", s.conform.period.iOperator, 2);
    // Date1 and Date2 use the same attribute names; only the element path keeps them apart, in the
    // file and in the dialog.
    b.element("Conform/Period/Date1");
    b.add("iSec", s.conform.period.date1.iSec);
    b.add("iMin", s.conform.period.date1.iMin);
    b.add("iHour", s.conform.period.date1.iHour);
    b.add("iDay", s.conform.period.date1.iDay, 11);
    b.add("iMonth", s.conform.period.date1.iMonth, 9);
    b.add("iYear", s.conform.period.date1.iYear, 2015);
    b.element("Conform/Period/Date2");
    b.add("iSec", s.conform.period.date2.iSec);
    b.add("iMin", s.conform.period.date2.iMin);
    b.add("iHour", s.conform.period.date2.iHour);
    b.add("iDay", s.conform.period.date2.iDay, 8);
    b.add("iMonth", s.conform.period.date2.iMonth, 4);
    b.add("iYear", s.conform.period.date2.iYear, 2016);
    b.element("Conform/Display");
    b.add("iScoreMethod", s.conform.display.iScoreMethod, 2);
    b.add("iPromptCellSettings", s.conform.display.iPromptCellSettings, 1);
    b.add("iDisplayPreview", s.conform.display.iDisplayPreview, 1);
    b.add("biPromptDuplicateCellLibs", s.conform.display.biPromptDuplicateCellLibs, 1);
    b.add("iLastTabPage", s.conform.display.iLastTabPage);
    b.add("iTabOptions", s.conform.display.iTabOptions, 7);
    b.element("Conform/Filter");
    b.add("iShowFeatures", s.conform.filter.iShowFeatures, 1);
    b.add("cStringFilterA", s.conform.filter.cStringFilterA);
    b.add("iFeatureTypes", s.conform.filter.iFeatureTypes);
    b.add("iFilterMode", s.conform.filter.iFilterMode, 7);
    b.add("iRestoreLastString", s.conform.filter.iRestoreLastString, 1);
    b.element("Conform/ScanType");
    b.add("iLinear", s.conform.scanType.iLinear, 1);
    b.add("iShape", s.conform.scanType.iShape, 1);
    b.add("iText", s.conform.scanType.iText, 1);
    b.add("iCells", s.conform.scanType.iCells, 1);
    b.add("iDim", s.conform.scanType.iDim, 1);
    b.add("iTags", s.conform.scanType.iTags, 1);
    b.add("iHatch", s.conform.scanType.iHatch, 1);
    b.add("iLeader", s.conform.scanType.iLeader, 1);
    b.add("iSolid", s.conform.scanType.iSolid, 1);
    b.add("iAllowRanges", s.conform.scanType.iAllowRanges, 1);
    b.add("iFixRangesMode", s.conform.scanType.iFixRangesMode, 1);
    b.add("iToggleAll", s.conform.scanType.iToggleAll);
    b.element("Conform/ChooseCell");
    b.add("cCellNameA", s.conform.chooseCell.cCellNameA);
    b.add("cCellLibraryA", s.conform.chooseCell.cCellLibraryA);
    b.add("cCellDescrA", s.conform.chooseCell.cCellDescrA);
    b.add("cFilterStringA", s.conform.chooseCell.cFilterStringA);
    b.add("iRelative", s.conform.chooseCell.iRelative);
    b.add("iTrueScale", s.conform.chooseCell.iTrueScale);
    b.add("iApplyDrawingScale", s.conform.chooseCell.iApplyDrawingScale);
    b.element("Conform/ChooseCell/Presets");
    b.add("iAnnotationScaleMode", s.conform.chooseCell.presets.iAnnotationScaleMode);
    b.add("iDrawingScaleMode", s.conform.chooseCell.presets.iDrawingScaleMode);
    b.add("iAllowAnyLib", s.conform.chooseCell.presets.iAllowAnyLib);
    b.add("iAllowAnyCell", s.conform.chooseCell.presets.iAllowAnyCell);
    b.add("iAllowXScale", s.conform.chooseCell.presets.iAllowXScale);
    b.add("iAllowYScale", s.conform.chooseCell.presets.iAllowYScale);
    b.add("iAllowZScale", s.conform.chooseCell.presets.iAllowZScale);
    b.add("cXScaleRangeA", s.conform.chooseCell.presets.cXScaleRangeA);
    b.add("cYScaleRangeA", s.conform.chooseCell.presets.cYScaleRangeA);
    b.add("cZScaleRangeA", s.conform.chooseCell.presets.cZScaleRangeA);
    b.element("Conform/Diffs");
    b.add("iLastWinWidth", s.conform.diffs.iLastWinWidth);
    b.add("iLastWinHeight", s.conform.diffs.iLastWinHeight);
    b.element("Conform/Balloon");
    b.add("lastShowTime", s.conform.balloon.lastShowTime);
    b.element("Conform/ByRanges");
    b.add("cLevelNameA", s.conform.byRanges.cLevelNameA);
    b.add("cDisplayLevelNameA", s.conform.byRanges.cDisplayLevelNameA);
    b.add("iColour", s.conform.byRanges.iColour);
    b.add("iWeight", s.conform.byRanges.iWeight);
    b.add("cLineStyleNameA", s.conform.byRanges.cLineStyleNameA);
    b.add("dTextWidth", s.conform.byRanges.dTextWidth);
    b.add("dTextHeight", s.conform.byRanges.dTextHeight);
    b.add("dTextWidthUORs", s.conform.byRanges.dTextWidthUORs);
    b.add("dTextHeightUORs", s.conform.byRanges.dTextHeightUORs);
    b.add("cTextWidthHintA", s.conform.byRanges.cTextWidthHintA);
    b.add("cTextHeightHintA", s.conform.byRanges.cTextHeightHintA);
    b.add("cCellScaleXHintA", s.conform.byRanges.cCellScaleXHintA);
    b.add("cCellScaleYHintA", s.conform.byRanges.cCellScaleYHintA);
    b.add("cCellScaleZHintA", s.conform.byRanges.cCellScaleZHintA);
    b.add("cDimStyleNameA", s.conform.byRanges.cDimStyleNameA);
    b.add("cTextStyleNameA", s.conform.byRanges.cTextStyleNameA);
    b.add("cTextFontNameA", s.conform.byRanges.cTextFontNameA);
    b.add("iShowActualSize", s.conform.byRanges.iShowActualSize);
    b.add("dCurrentScale", s.conform.byRanges.dCurrentScale);
    b.add("iScaleLock", s.conform.byRanges.iScaleLock);
}

// The two summary reports: the same columns, and the feature summary's own three in their places
// (name and description first, the full path before the component count).
void reportColumns(LayoutBuilder& b, const std::string& path, DICTIONARY_REPORT_COLUMNS& c,
                   DICTIONARY_REPORT_FEATURE_COLUMNS* feature = nullptr) {
    // Opens the report's own element and, after its columns, a GroupBy child; the caller must
    // already have opened the parent path, here Report/Summary.
    b.element(path);
    // Only the feature summary passes feature: its name and description columns then come first
    // and its full-path column sits just before the component count, so both reports share the
    // rest in one order.
    if (feature) {
        b.add("iFeatureName", feature->iFeatureName);
        b.add("iFeatureDescr", feature->iFeatureDescr);
    }
    b.add("iFeatureType", c.iFeatureType, 1);
    b.add("iElementType", c.iElementType);
    b.add("iElementLevel", c.iElementLevel, 1);
    b.add("iTextSize", c.iTextSize, 1);
    b.add("iCellName", c.iCellName, 1);
    b.add("iTextHeight", c.iTextHeight);
    b.add("iTextFont", c.iTextFont, 1);
    b.add("iTextStyle", c.iTextStyle, 1);
    b.add("iDimStyle", c.iDimStyle, 1);
    b.add("iDimScale", c.iDimScale, 1);
    b.add("iLineStyle", c.iLineStyle, 1);
    b.add("iLineColour", c.iLineColour, 1);
    b.add("iLineWeight", c.iLineWeight, 1);
    b.add("iSymbologyDescription", c.iSymbologyDescription);
    b.add("iFullDescription", c.iFullDescription);
    b.add("iPartialDescription", c.iPartialDescription, 1);
    if (feature) b.add("iFullPath", feature->iFullPath, 1);
    b.add("iComponentCount", c.iComponentCount);
    // GroupBy is opened after every column, because push always adds to the last opened element
    // and would put any later column under GroupBy.
    b.element(path + "/GroupBy");
    b.add("iType", c.groupBy.iType, 1);
    b.add("dErrorPerc", c.groupBy.dErrorPerc, 5.0);
}

void reportGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    b.element("Report");
    b.wide("WindowTitle", s.report.WindowTitle);
    b.add("cReportNameA", s.report.cReportNameA);
    b.add("cUserReportNameA", s.report.cUserReportNameA, "Untitled");
    b.add("cDatabaseNameA", s.report.cDatabaseNameA);
    b.add("iClipReference", s.report.iClipReference, 1);
    b.add("iType", s.report.iType);
    b.add("iScaleReference", s.report.iScaleReference);
    b.add("iAllowDuplicates", s.report.iAllowDuplicates);
    b.add("iFeatureSummary", s.report.iFeatureSummary);
    b.add("iAllErrors", s.report.iAllErrors);
    b.add("iErrorSummary", s.report.iErrorSummary, 1);
    b.add("iWaterMarks", s.report.iWaterMarks);
    b.add("iReportType", s.report.iReportType, 1);
    b.add("cSqlQueryA", s.report.cSqlQueryA);
    b.add("bResetCounter", s.report.bResetCounter);
    b.add("bGenerating", s.report.bGenerating);
    b.add("iNumEntries", s.report.iNumEntries);
    b.add("iCertify", s.report.iCertify);
    b.add("iLastDialogWidth", s.report.iLastDialogWidth);
    b.add("iLastDialogHeight", s.report.iLastDialogHeight);
    b.add("iLastTabPage", s.report.iLastTabPage);
    b.add("iAddAllModels", s.report.iAddAllModels);
    b.add("iAddUndisplayedRefs", s.report.iAddUndisplayedRefs);
    b.add("biBrandingOverride", s.report.biBrandingOverride);
    b.add("biAbortReport", s.report.biAbortReport);
    b.add("biLockActiveFile", s.report.biLockActiveFile);
    b.add("iDesignFileNameOpt", s.report.iDesignFileNameOpt);
    b.add("iAutoAddAllRefsToggle", s.report.iAutoAddAllRefsToggle);
    b.element("Report/Options");
    b.add("biDisplayIcons", s.report.options.biDisplayIcons, 1);
    b.element("Report/File");
    b.add("iOutputText", s.report.file.iOutputText);
    b.add("iOutputCSV", s.report.file.iOutputCSV);
    b.add("iOutputXML", s.report.file.iOutputXML);
    b.add("cTXTDirA", s.report.file.cTXTDirA);
    b.add("cCSVDirA", s.report.file.cCSVDirA);
    b.add("cXMLDirA", s.report.file.cXMLDirA);
    b.add("iOutputColumnNames", s.report.file.iOutputColumnNames);
    b.element("Report/DbColumns");
    b.add("cAllErrorsA", s.report.dbColumns.cAllErrorsA, "Design_File, Symbology, XCoord, YCoord, FilePos");
    b.add("cErrorSummaryA", s.report.dbColumns.cErrorSummaryA, "Design_File, Symbology, Number_Errors");
    b.add("cFeatureSummaryA", s.report.dbColumns.cFeatureSummaryA, "Design_File, Feature, Symbology, Num_Features");
    b.add("cWatermarksA", s.report.dbColumns.cWatermarksA, "Design_File, Action_Date, User_Name, Feature_Tables, Watermark_Status");
    b.element("Report/SqlQuery");
    b.add("cInfoA", s.report.sqlQuery.cInfoA);
    b.add("cDesignA", s.report.sqlQuery.cDesignA);
    b.add("cAllErrorsA", s.report.sqlQuery.cAllErrorsA);
    b.add("cErrorSummaryA", s.report.sqlQuery.cErrorSummaryA);
    b.add("cFeatureSummaryA", s.report.sqlQuery.cFeatureSummaryA);
    b.add("cWatermarksA", s.report.sqlQuery.cWatermarksA);
    b.add("cSearchReplaceA", s.report.sqlQuery.cSearchReplaceA);
    b.add("cMatchListA", s.report.sqlQuery.cMatchListA);
    b.add("cMatchSummaryA", s.report.sqlQuery.cMatchSummaryA);
    b.element("Report/WatermarkOpts");
    b.add("iCertifyRefFiles", s.report.watermarkOpts.iCertifyRefFiles);
    b.add("iCertifyMetaData", s.report.watermarkOpts.iCertifyMetaData);
    b.add("iCertifyRasterRefs", s.report.watermarkOpts.iCertifyRasterRefs);
    b.add("iReplaceWaterMark", s.report.watermarkOpts.iReplaceWaterMark, 1);
    b.element("Report/Design");
    b.add("iMSLevel", s.report.design.iMSLevel, 1);
    b.add("iMasterUnits", s.report.design.iMasterUnits, 1);
    b.add("iSubUnits", s.report.design.iSubUnits, 1);
    b.add("iMasterUnitsLabel", s.report.design.iMasterUnitsLabel, 1);
    b.add("iSubUnitsLabel", s.report.design.iSubUnitsLabel, 1);
    b.add("iGlobalOrg", s.report.design.iGlobalOrg);
    b.add("iRefScale", s.report.design.iRefScale, 1);
    b.add("iDgnScale", s.report.design.iDgnScale, 1);
    b.add("iDatabase", s.report.design.iDatabase, 1);
    b.add("iFeatureTables", s.report.design.iFeatureTables, 1);
    b.add("iBrandedDiscipline", s.report.design.iBrandedDiscipline, 1);
    b.add("iBrandedFeatureTables", s.report.design.iBrandedFeatureTables, 1);
    b.add("iNumElmsPassed", s.report.design.iNumElmsPassed);
    b.add("iNumElmsFailed", s.report.design.iNumElmsFailed);
    b.add("iMissingRefFiles", s.report.design.iMissingRefFiles, 1);
    b.add("iValidFileName", s.report.design.iValidFileName);
    b.add("iValidModelName", s.report.design.iValidModelName);
    b.add("iNumDesignModels", s.report.design.iNumDesignModels, 1);
    b.add("iNumSheetModels", s.report.design.iNumSheetModels, 1);
    b.add("iCorrectBorder", s.report.design.iCorrectBorder);
    b.add("iNothingOutsideBorder", s.report.design.iNothingOutsideBorder);
    b.add("iValidColourTable", s.report.design.iValidColourTable);
    b.add("iNumCustomCmds", s.report.design.iNumCustomCmds);
    // Report/Summary holds no attributes; it is opened here so that the two report elements built
    // by reportColumns have their parent.
    b.element("Report/Summary");
    reportColumns(b, "Report/Summary/Error", s.report.summary.error);
    // The feature summary is passed twice: once as the shared columns and once for its own three
    // extra ones.
    reportColumns(b, "Report/Summary/Feature", s.report.summary.feature, &s.report.summary.feature);
    // Report/Detail is likewise only a parent, for Detail/Error, whose columns are listed one by
    // one rather than through reportColumns.
    b.element("Report/Detail");
    b.element("Report/Detail/Error");
    b.add("iFeatureType", s.report.detail.error.iFeatureType, 1);
    b.add("iElementType", s.report.detail.error.iElementType);
    b.add("iElementLevel", s.report.detail.error.iElementLevel, 1);
    b.add("iLineColour", s.report.detail.error.iLineColour, 1);
    b.add("iLineWeight", s.report.detail.error.iLineWeight, 1);
    b.add("iLineStyle", s.report.detail.error.iLineStyle, 1);
    b.add("iTextSize", s.report.detail.error.iTextSize, 1);
    b.add("iCellName", s.report.detail.error.iCellName, 1);
    b.add("iTextStyle", s.report.detail.error.iTextStyle, 1);
    b.add("iDimStyle", s.report.detail.error.iDimStyle, 1);
    b.add("iDimScale", s.report.detail.error.iDimScale, 1);
    b.add("iTextHeight", s.report.detail.error.iTextHeight);
    b.add("iTextFont", s.report.detail.error.iTextFont, 1);
    b.add("iSymbologyDescription", s.report.detail.error.iSymbologyDescription);
    b.add("iFullDescription", s.report.detail.error.iFullDescription);
    b.add("iPartialDescription", s.report.detail.error.iPartialDescription, 1);
    b.add("iXCoord", s.report.detail.error.iXCoord);
    b.add("iYCoord", s.report.detail.error.iYCoord);
    b.add("iFilePos", s.report.detail.error.iFilePos);
    b.add("iElementID", s.report.detail.error.iElementID, 1);
    b.add("iComponentCount", s.report.detail.error.iComponentCount);
    b.element("Report/Substitutions");
    b.add("iLastDialogWidth", s.report.substitutions.iLastDialogWidth);
    b.add("iLastDialogHeight", s.report.substitutions.iLastDialogHeight);
    b.element("Report/Cache");
    b.add("biModelModified", s.report.cache.biModelModified);
    // These four are Time fields, so they are 64-bit values that start at 0.
    b.element("Report/Cache/Time");
    b.add("lastModelChange", s.report.cache.time.lastModelChange);
    b.add("lastErrorListReport", s.report.cache.time.lastErrorListReport);
    b.add("lastErrorSummaryReport", s.report.cache.time.lastErrorSummaryReport);
    b.add("lastFeatureListReport", s.report.cache.time.lastFeatureListReport);
}

void viewReportGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    b.element("ViewReport");
    b.add("iLastDialogWidth", s.viewReport.iLastDialogWidth);
    b.add("iLastDialogHeight", s.viewReport.iLastDialogHeight);
    b.add("iLastReportType", s.viewReport.iLastReportType);
    b.add("iViewSQLQuery", s.viewReport.iViewSQLQuery);
    b.add("biDontShowConformingElms", s.viewReport.biDontShowConformingElms);
    b.add("cStringFilterA", s.viewReport.cStringFilterA);
    b.add("iModifiedRows", s.viewReport.iModifiedRows, 2);
}

void featureGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    b.element("Feature");
    b.add("iLocateMode", s.feature.iLocateMode, 1);
    b.add("iSettingsMode", s.feature.iSettingsMode);
    b.add("iFenceMode", s.feature.iFenceMode);
    b.add("dDefaultScale", s.feature.dDefaultScale, 1.0);
    b.add("iMoveDirection", s.feature.iMoveDirection, -1);
    b.add("cLastShortNameListA", s.feature.cLastShortNameListA);
    b.add("iTextSizeLock", s.feature.iTextSizeLock, 1);
    b.add("iCellScaleLock", s.feature.iCellScaleLock, 1);
    b.add("iLevel", s.feature.iLevel);
    b.element("Feature/Find");
    b.add("cFeatureNameA", s.feature.find.cFeatureNameA);
    b.add("cFeatureDescriptionA", s.feature.find.cFeatureDescriptionA);
    b.add("cFeatureGroupsA", s.feature.find.cFeatureGroupsA);
    b.add("cDisplayStringA", s.feature.find.cDisplayStringA);
    b.add("iCurrentFeatureCount", s.feature.find.iCurrentFeatureCount);
    b.add("iTotalFeatureCount", s.feature.find.iTotalFeatureCount);
    b.add("biExpanded", s.feature.find.biExpanded);
    b.element("Feature/Keyin");
    b.add("bGetCoords", s.feature.keyin.bGetCoords, 1);
    b.add("iKeyinTools", s.feature.keyin.iKeyinTools, 5);
    b.add("iPlacement", s.feature.keyin.iPlacement);
    b.add("dAtLine", s.feature.keyin.dAtLine);
    b.element("Feature/ScanType");
    b.add("iAllowRanges", s.feature.scanType.iAllowRanges);
}

void draftGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    b.element("Draft");
    b.add("iActivateIcon", s.draft.iActivateIcon, 1);
    b.add("cActiveFeatureNameA", s.draft.cActiveFeatureNameA);
    b.add("cActiveKeyinA", s.draft.cActiveKeyinA);
    b.add("iActiveCmdType", s.draft.iActiveCmdType);
    b.add("iActiveFeatureID", s.draft.iActiveFeatureID, -1);
    b.add("iActiveArrayIndex", s.draft.iActiveArrayIndex);
    b.add("iActiveMenuType", s.draft.iActiveMenuType, 1);
    b.add("iActiveMenuPlacement", s.draft.iActiveMenuPlacement);
    b.add("iActiveDockHeight", s.draft.iActiveDockHeight);
    b.add("iActiveFeatureHide", s.draft.iActiveFeatureHide);
    b.add("iActiveFeatureSeparateMenu", s.draft.iActiveFeatureSeparateMenu);
    b.add("biSingleClickActivate", s.draft.biSingleClickActivate, 1);
    b.add("biShowSingleClickHelp", s.draft.biShowSingleClickHelp);
    b.element("Draft/Toggles");
    b.add("iAllGroupsOpen", s.draft.toggles.iAllGroupsOpen);
    // Draft/draftDialog and, below, Draft/ChooseCell/ScrollBar have no attributes: they appear as
    // empty elements in the file and get no dialog record.
    b.element("Draft/draftDialog");
    b.element("Draft/ChooseCell");
    b.add("cCellNameA", s.draft.chooseCell.cCellNameA);
    b.add("cCellLibraryA", s.draft.chooseCell.cCellLibraryA);
    b.add("cCellDescrA", s.draft.chooseCell.cCellDescrA);
    b.add("cFilterStringA", s.draft.chooseCell.cFilterStringA);
    b.add("iActiveFilter", s.draft.chooseCell.iActiveFilter, 3);
    b.wide("scaleS", s.draft.chooseCell.scaleS);
    b.wide("angleS", s.draft.chooseCell.angleS);
    b.add("iRelative", s.draft.chooseCell.iRelative);
    b.add("iTrueScale", s.draft.chooseCell.iTrueScale);
    b.add("iApplyDrawingScale", s.draft.chooseCell.iApplyDrawingScale);
    b.add("iLastWinWidth", s.draft.chooseCell.iLastWinWidth);
    b.add("iLastWinHeight", s.draft.chooseCell.iLastWinHeight);
    b.add("iLastFilterDialogId", s.draft.chooseCell.iLastFilterDialogId);
    b.add("iSashMinX", s.draft.chooseCell.iSashMinX);
    b.add("iSashMaxX", s.draft.chooseCell.iSashMaxX);
    b.add("iSashLastX", s.draft.chooseCell.iSashLastX);
    b.add("iCellSelectorMode", s.draft.chooseCell.iCellSelectorMode, 1);
    b.add("iScrollBarXPos", s.draft.chooseCell.iScrollBarXPos);
    b.add("iScrollBarYPos", s.draft.chooseCell.iScrollBarYPos);
    b.add("iUserCellSize", s.draft.chooseCell.iUserCellSize, 80);
    b.add("iUserGapSize", s.draft.chooseCell.iUserGapSize, 1);
    b.wide("cellPixSizeS", s.draft.chooseCell.cellPixSizeS);
    b.add("iNumCells", s.draft.chooseCell.iNumCells);
    b.add("iSaveSettingsUnique", s.draft.chooseCell.iSaveSettingsUnique, 1);
    b.add("iShowFilter", s.draft.chooseCell.iShowFilter, 1);
    b.add("iShowCellLib", s.draft.chooseCell.iShowCellLib, 1);
    b.add("iViewNum", s.draft.chooseCell.iViewNum);
    b.add("iCellNameLocationMode", s.draft.chooseCell.iCellNameLocationMode, 2);
    b.element("Draft/ChooseCell/ScrollBar");
    b.element("Draft/ChooseCell/Presets");
    b.add("iDrawingScaleMode", s.draft.chooseCell.presets.iDrawingScaleMode);
    b.add("iAllowAnyLib", s.draft.chooseCell.presets.iAllowAnyLib);
    b.add("iAllowAnyCell", s.draft.chooseCell.presets.iAllowAnyCell);
    b.add("iWildcardLevel", s.draft.chooseCell.presets.iWildcardLevel);
    b.element("Draft/Docking");
    b.add("iToggle", s.draft.docking.iToggle);
    b.add("biShowMenu", s.draft.docking.biShowMenu);
    b.add("biShowToolBox", s.draft.docking.biShowToolBox);
    b.add("biShowPreview", s.draft.docking.biShowPreview);
    b.add("biShowListBox", s.draft.docking.biShowListBox);
    b.add("biPromptShowAgain", s.draft.docking.biPromptShowAgain, 1);
    // The path "Draft/Dropdown" is matched by the dialog description, which replaces its 264
    // single attributes with two arrays.
    b.element("Draft/Dropdown");
    b.dropdown(s.draft.dropdown);
    b.element("Draft/ByRanges");
    b.add("iColour", s.draft.byRanges.iColour);
    b.add("iWeight", s.draft.byRanges.iWeight);
    b.add("cLineStyleNameA", s.draft.byRanges.cLineStyleNameA);
    b.add("dTextWidth", s.draft.byRanges.dTextWidth);
    b.add("dTextHeight", s.draft.byRanges.dTextHeight);
    b.add("dTextWidthUORs", s.draft.byRanges.dTextWidthUORs);
    b.add("dTextHeightUORs", s.draft.byRanges.dTextHeightUORs);
    b.wide("cellScalePtS", s.draft.byRanges.cellScalePtS);
    b.add("cTextWidthHintA", s.draft.byRanges.cTextWidthHintA);
    b.add("cTextHeightHintA", s.draft.byRanges.cTextHeightHintA);
    b.add("cCellScaleXHintA", s.draft.byRanges.cCellScaleXHintA);
    b.add("cCellScaleYHintA", s.draft.byRanges.cCellScaleYHintA);
    b.add("cCellScaleZHintA", s.draft.byRanges.cCellScaleZHintA);
    b.add("cDimStyleNameA", s.draft.byRanges.cDimStyleNameA);
    b.add("cTextStyleNameA", s.draft.byRanges.cTextStyleNameA);
    b.add("cTextFontNameA", s.draft.byRanges.cTextFontNameA);
    b.add("iShowActualSize", s.draft.byRanges.iShowActualSize);
    b.add("dCurrentScale", s.draft.byRanges.dCurrentScale);
    b.add("iScaleLock", s.draft.byRanges.iScaleLock);
    b.element("Draft/DQM");
    b.add("iPoleId", s.draft.dQM.iPoleId);
    b.add("iPoleColourId", s.draft.dQM.iPoleColourId);
    b.add("iBracketId", s.draft.dQM.iBracketId);
    b.add("iBracketColourId", s.draft.dQM.iBracketColourId);
    b.add("iLuminaireId", s.draft.dQM.iLuminaireId);
    b.add("iLuminaireColourId", s.draft.dQM.iLuminaireColourId);
    b.add("iRemoveIDMode", s.draft.dQM.iRemoveIDMode);
    b.add("iType", s.draft.dQM.iType);
}

void importDialogGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    // Several text settings in this element start from non-empty defaults (a separator name,
    // comment symbols, a qualifier, an encoding and the guess-type word lists), all copied in by
    // mainSettingsFile_applyDefaults.
    b.element("ImportDialog");
    b.add("cSeparatorA", s.importDialog.cSeparatorA, "{Comma}");
    b.add("iFieldTypesA", s.importDialog.iFieldTypesA);
    b.add("iColWidthsA", s.importDialog.iColWidthsA);
    b.add("iColumnIndexA", s.importDialog.iColumnIndexA);
    b.add("cCommentSymbolsA", s.importDialog.cCommentSymbolsA, "#");
    b.add("cWhereClauseA", s.importDialog.cWhereClauseA);
    b.add("dSkipLines", s.importDialog.dSkipLines);
    b.add("dNumColumns", s.importDialog.dNumColumns, 8.0);
    b.add("dPreviewLines", s.importDialog.dPreviewLines, 30.0);
    b.add("cSkipCharsA", s.importDialog.cSkipCharsA);
    b.add("cTextQualifierA", s.importDialog.cTextQualifierA, "\"");
    b.add("cDatabaseNameA", s.importDialog.cDatabaseNameA);
    b.add("cTableNameA", s.importDialog.cTableNameA);
    b.add("iHaveSisterFile", s.importDialog.iHaveSisterFile);
    b.add("wildcardLevel", s.importDialog.wildcardLevel, 3);
    b.add("cActiveFieldTypeA", s.importDialog.cActiveFieldTypeA);
    b.add("cCharEncodingA", s.importDialog.cCharEncodingA, "UTF-8");
    b.add("WindowWidth", s.importDialog.WindowWidth);
    b.add("WindowHeight", s.importDialog.WindowHeight);
    b.add("biGuessFeatureType", s.importDialog.biGuessFeatureType, 1);
    b.element("ImportDialog/Dgnlib");
    b.add("iDefaultFeatureType", s.importDialog.dgnlib.iDefaultFeatureType, 10);
    b.add("iDefaultFeatureName", s.importDialog.dgnlib.iDefaultFeatureName, 2);
    b.add("biImportLevels", s.importDialog.dgnlib.biImportLevels, 1);
    b.add("biImportTextStyles", s.importDialog.dgnlib.biImportTextStyles, 1);
    b.add("biImportDimensionStyles", s.importDialog.dgnlib.biImportDimensionStyles, 1);
    b.add("biByLevelColour", s.importDialog.dgnlib.biByLevelColour, 1);
    b.add("biByLevelStyle", s.importDialog.dgnlib.biByLevelStyle, 1);
    b.add("biByLevelWeight", s.importDialog.dgnlib.biByLevelWeight, 1);
    b.element("ImportDialog/GuessFeatureType");
    b.add("iLevelMatchOpt", s.importDialog.guessFeatureType.iLevelMatchOpt, 2);
    b.add("biLinear", s.importDialog.guessFeatureType.biLinear, 1);
    b.add("biDim", s.importDialog.guessFeatureType.biDim, 1);
    b.add("biHatch", s.importDialog.guessFeatureType.biHatch);
    b.add("bi3DObject", s.importDialog.guessFeatureType.bi3DObject, 1);
    b.add("biAnyType", s.importDialog.guessFeatureType.biAnyType);
    b.add("cCellA", s.importDialog.guessFeatureType.cCellA, "Cell,Symbol");
    b.add("cLinearA", s.importDialog.guessFeatureType.cLinearA, "Line,Linear,Linework,Shape,Contour");
    b.add("cDimA", s.importDialog.guessFeatureType.cDimA, "Dimension");
    b.add("cHatchA", s.importDialog.guessFeatureType.cHatchA, "Hatch");
    b.add("c3DObjectA", s.importDialog.guessFeatureType.c3DObjectA, "3D,Solid");
    b.add("cAnyTypeA", s.importDialog.guessFeatureType.cAnyTypeA, "Any");
    b.element("ImportDialog/Naming");
    b.add("iStripPrefixChars", s.importDialog.naming.iStripPrefixChars);
    b.add("iStripSuffixChars", s.importDialog.naming.iStripSuffixChars);
    b.add("cAddPrefixA", s.importDialog.naming.cAddPrefixA);
    b.add("cAddSuffixA", s.importDialog.naming.cAddSuffixA);
}

void exportDialogGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    b.element("ExportDialog");
    b.add("iFullNames", s.exportDialog.iFullNames);
    b.add("iTableName", s.exportDialog.iTableName);
    b.add("iGroups", s.exportDialog.iGroups, 1);
    b.add("iRanges", s.exportDialog.iRanges, 1);
    b.add("iByLevelValues", s.exportDialog.iByLevelValues);
    b.add("iHiddenInDraft", s.exportDialog.iHiddenInDraft, 1);
    b.add("iHiddenInAll", s.exportDialog.iHiddenInAll);
    b.add("iExcelFormat", s.exportDialog.iExcelFormat, 1);
    b.add("iOpenFile", s.exportDialog.iOpenFile, 1);
    b.add("iHTMLMergeCSS", s.exportDialog.iHTMLMergeCSS);
}

void fteGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    b.element("Fte");
    // The window size here starts from given values; the element's other attributes start at 0.
    b.add("iLastWinWidth", s.fte.iLastWinWidth, 360);
    b.add("iLastWinHeight", s.fte.iLastWinHeight, 243);
    b.add("iLastCellTabPage", s.fte.iLastCellTabPage);
    b.add("iLastLinearTabPage", s.fte.iLastLinearTabPage);
    b.add("iLastShapeTabPage", s.fte.iLastShapeTabPage);
    b.add("iLastHatchTabPage", s.fte.iLastHatchTabPage);
    b.add("iLastTextTabPage", s.fte.iLastTextTabPage);
    b.add("iLastDimTabPage", s.fte.iLastDimTabPage);
    b.add("iLastLeaderTabPage", s.fte.iLastLeaderTabPage);
    b.add("iLastSolidTabPage", s.fte.iLastSolidTabPage);
    b.add("iLastAllTypesTabPage", s.fte.iLastAllTypesTabPage);
    b.element("Fte/Combos");
    b.add("iFontModel", s.fte.combos.iFontModel);
    b.element("Fte/Draft");
    b.add("iHide", s.fte.draft.iHide);
    b.add("iHiddenMode", s.fte.draft.iHiddenMode);
    b.add("iSeparateMenu", s.fte.draft.iSeparateMenu);
    b.element("Fte/Sort");
    b.add("iSortMethod", s.fte.sort.iSortMethod);
    b.add("iSelectedOnly", s.fte.sort.iSelectedOnly);
    b.element("Fte/Cells");
    b.add("cModifyDateA", s.fte.cells.cModifyDateA);
    b.add("cDataFieldA", s.fte.cells.cDataFieldA);
    b.element("Fte/Props");
    b.add("iUserDataEntryType", s.fte.props.iUserDataEntryType);
    b.add("cUserDataAsciiA", s.fte.props.cUserDataAsciiA);
    b.add("cUserDataHexA", s.fte.props.cUserDataHexA);
    b.element("Fte/Text");
    b.add("dHeightUORs", s.fte.text.dHeightUORs);
    b.add("dWidthUORs", s.fte.text.dWidthUORs);
    // Fte/Dim holds nothing itself; its Text child uses the same two attribute names as Fte/Text,
    // kept apart by the path.
    b.element("Fte/Dim");
    b.element("Fte/Dim/Text");
    b.add("dHeightUORs", s.fte.dim.text.dHeightUORs);
    b.add("dWidthUORs", s.fte.dim.text.dWidthUORs);
    // Fte/Hatch has no attributes, so like the other empty elements it is written empty and
    // skipped by the dialog.
    b.element("Fte/Hatch");
    b.element("Fte/Filter");
    b.add("cStringFilterA", s.fte.filter.cStringFilterA);
    b.add("iFilterMode", s.fte.filter.iFilterMode, 7);
    b.add("iFeatureTypes", s.fte.filter.iFeatureTypes);
    b.add("iRestoreLastString", s.fte.filter.iRestoreLastString, 1);
    b.element("Fte/Tags");
    b.add("cMatchValueSummaryA", s.fte.tags.cMatchValueSummaryA);
    b.add("cSetMatchValueA", s.fte.tags.cSetMatchValueA);
    b.add("cTemplateValueA", s.fte.tags.cTemplateValueA);
    b.add("iDisplayed", s.fte.tags.iDisplayed);
    b.add("iFormatType", s.fte.tags.iFormatType);
    b.element("Fte/Balloon");
    b.add("sListRowMode", s.fte.balloon.sListRowMode, 2);
}

void batchProcessGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    b.element("BatchProcess");
    b.add("iLastTabPage", s.batchProcess.iLastTabPage);
    b.add("biPreview", s.batchProcess.biPreview);
    b.element("BatchProcess/Commands");
    b.add("iSearchForAction", s.batchProcess.commands.iSearchForAction, 2);
    b.add("iSearchForMatch", s.batchProcess.commands.iSearchForMatch);
    b.add("cSearchFeatureNameA", s.batchProcess.commands.cSearchFeatureNameA);
    b.add("iReplaceWithAction", s.batchProcess.commands.iReplaceWithAction, 7);
    b.add("iReplaceWithMatch", s.batchProcess.commands.iReplaceWithMatch);
    b.add("cReplaceFeatureNameA", s.batchProcess.commands.cReplaceFeatureNameA);
    b.add("cInputFileA", s.batchProcess.commands.cInputFileA);
    b.add("cOutputFileA", s.batchProcess.commands.cOutputFileA);
    b.add("cCommandFileA", s.batchProcess.commands.cCommandFileA);
    b.add("cOutputDirA", s.batchProcess.commands.cOutputDirA);
    b.add("cKeyinA", s.batchProcess.commands.cKeyinA);
    b.add("iCommandType", s.batchProcess.commands.iCommandType);
    b.add("iSubstitutions", s.batchProcess.commands.iSubstitutions);
    b.add("iFileType", s.batchProcess.commands.iFileType);
    b.add("iWholeWordsOnly", s.batchProcess.commands.iWholeWordsOnly);
    b.add("iProcessReferenceFiles", s.batchProcess.commands.iProcessReferenceFiles);
    b.element("BatchProcess/Commands/Substitutions");
    b.add("cSearchTextA", s.batchProcess.commands.substitutions.cSearchTextA);
    b.add("cReplaceTextA", s.batchProcess.commands.substitutions.cReplaceTextA);
    b.add("iWildcards", s.batchProcess.commands.substitutions.iWildcards);
    b.add("biFileChanged", s.batchProcess.commands.substitutions.biFileChanged);
    b.add("cSummaryA", s.batchProcess.commands.substitutions.cSummaryA);
    b.add("iTextCaseSensitive", s.batchProcess.commands.substitutions.iTextCaseSensitive);
    b.add("iEnabled", s.batchProcess.commands.substitutions.iEnabled);
    b.element("BatchProcess/Conform");
    b.add("iDummy", s.batchProcess.conform.iDummy);
}

void chooseTextGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    b.element("ChooseText");
    b.add("cTextA", s.chooseText.cTextA);
    b.add("cPreviousUserEntriesP", s.chooseText.cPreviousUserEntriesP);
}

void histoGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    b.element("Histo");
    b.add("iXMajorInterval", s.histo.iXMajorInterval);
    b.add("iXMinorInterval", s.histo.iXMinorInterval);
    b.add("iYInterval", s.histo.iYInterval);
    b.add("iChartType", s.histo.iChartType);
    b.add("cCreationDateA", s.histo.cCreationDateA);
    b.add("cModifyDateA", s.histo.cModifyDateA);
    b.add("cFirstElmCreateDateA", s.histo.cFirstElmCreateDateA);
    b.add("cLastElmModifyDateA", s.histo.cLastElmModifyDateA);
    b.add("iTotalElmCount", s.histo.iTotalElmCount);
    b.add("iTotalElmsInScanRange", s.histo.iTotalElmsInScanRange);
    b.add("iXWinSize", s.histo.iXWinSize);
    b.add("iYWinSize", s.histo.iYWinSize);
    b.add("iShowWatermarks", s.histo.iShowWatermarks, 1);
    b.add("iShowScanPeriod", s.histo.iShowScanPeriod, 1);
    b.add("cElmsNotWrittenA", s.histo.cElmsNotWrittenA);
}

void promptsGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    // Prompts is only the parent of Disabled and Enabled; every Disabled flag starts at 0 and
    // every Enabled flag at 1.
    b.element("Prompts");
    b.element("Prompts/Disabled");
    b.add("iOverwriteWatermarks", s.prompts.disabled.iOverwriteWatermarks);
    b.add("iMultipleMarkers", s.prompts.disabled.iMultipleMarkers);
    b.add("iMultipleWatermarks", s.prompts.disabled.iMultipleWatermarks);
    b.add("iOverwriteExistReport", s.prompts.disabled.iOverwriteExistReport);
    b.add("iBatchCommandPrompt", s.prompts.disabled.iBatchCommandPrompt);
    b.add("iDifferingWMSettings", s.prompts.disabled.iDifferingWMSettings);
    b.add("iDifferingNestingLevel", s.prompts.disabled.iDifferingNestingLevel);
    b.add("iDifferingFeatureTables", s.prompts.disabled.iDifferingFeatureTables);
    b.add("iViewReportConformTo", s.prompts.disabled.iViewReportConformTo);
    b.add("iViewReportDrop", s.prompts.disabled.iViewReportDrop);
    b.add("iViewReportDelete", s.prompts.disabled.iViewReportDelete);
    b.add("iDisplayConformingElms", s.prompts.disabled.iDisplayConformingElms);
    b.add("iGeoreferencedModels", s.prompts.disabled.iGeoreferencedModels);
    b.add("iCheckCellLevels", s.prompts.disabled.iCheckCellLevels);
    b.add("iDebugCrash", s.prompts.disabled.iDebugCrash);
    b.add("iMaxLoggableErrors", s.prompts.disabled.iMaxLoggableErrors);
    b.add("iExceeded255Refs", s.prompts.disabled.iExceeded255Refs);
    b.add("iExportMergeDictionaries", s.prompts.disabled.iExportMergeDictionaries);
    b.add("iScanPeriodDefined", s.prompts.disabled.iScanPeriodDefined);
    b.add("iConnectDGNLIBPrompt", s.prompts.disabled.iConnectDGNLIBPrompt);
    b.add("iCreateNewDisciplineConfig", s.prompts.disabled.iCreateNewDisciplineConfig);
    b.element("Prompts/Enabled");
    b.add("iColourTableChanged", s.prompts.enabled.iColourTableChanged, 1);
    b.add("iLocalStyleDef", s.prompts.enabled.iLocalStyleDef, 1);
    b.add("iDropCell", s.prompts.enabled.iDropCell, 1);
}

void ftmGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    b.element("Ftm");
    b.add("iNumTables", s.ftm.iNumTables);
    b.add("iNumSelected", s.ftm.iNumSelected);
    b.add("cSelectedDictsA", s.ftm.cSelectedDictsA);
    b.add("cDatabaseStringA", s.ftm.cDatabaseStringA);
    b.add("cBrandedTablesStringA", s.ftm.cBrandedTablesStringA);
    b.add("biAutoBrand", s.ftm.biAutoBrand);
    b.add("iAutoIncrementRevision", s.ftm.iAutoIncrementRevision, 1);
    b.add("orderBy", s.ftm.orderBy);
    b.element("Ftm/Selected");
    b.add("cShortNameA", s.ftm.selected.cShortNameA);
    b.add("cDescrA", s.ftm.selected.cDescrA);
    b.add("cCreatedA", s.ftm.selected.cCreatedA);
    b.add("cModifiedA", s.ftm.selected.cModifiedA);
    b.add("cCacheCreatedA", s.ftm.selected.cCacheCreatedA);
    b.add("iNumFeatures", s.ftm.selected.iNumFeatures);
    b.add("iMajorVersion", s.ftm.selected.iMajorVersion);
    b.add("iMinorVersion", s.ftm.selected.iMinorVersion);
    b.add("iIsTRICAD", s.ftm.selected.iIsTRICAD);
    b.add("cVersionA", s.ftm.selected.cVersionA);
    b.add("cIsTRICADA", s.ftm.selected.cIsTRICADA);
    b.add("biLocked", s.ftm.selected.biLocked);
    b.add("biModified", s.ftm.selected.biModified);
    b.add("biSelected", s.ftm.selected.biSelected);
    b.element("Ftm/Sync");
    b.add("cSourceDatabaseA", s.ftm.sync.cSourceDatabaseA);
    b.add("cDestDatabaseA", s.ftm.sync.cDestDatabaseA);
}

void adminGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    b.element("Admin");
    b.add("iLastTabPage", s.admin.iLastTabPage);
}

void paletteGroup(LayoutBuilder& b, DICTIONARY_SETTINGS& s) {
    // The path "Palette" is matched by the dialog description, which gives it one UInt32 array;
    // its single attribute holds every entry, comma-separated, in the form
    // mainSettingsFile_coloursText writes.
    b.element("Palette");
    b.colours("Colours", s.palette.Colours);
}

}  // namespace

// Every address in the returned table points into *settings, so the table describes that record
// alone and is usable only while that record lives; each call builds a new table.
std::vector<MAINSETTINGS_ELEMENT> mainSettingsFile_layout(DICTIONARY_SETTINGS* settings) {
    // A null record gives an empty table, so mainSettingsFile_applyDefaults(nullptr) changes
    // nothing.
    if (!settings) return {};
    DICTIONARY_SETTINGS& s = *settings;
    LayoutBuilder b;
    // The group order is the element order of the saved file and of the dialog's top-level
    // members; each group opens its top-level element before its children.
    loginGroup(b, s);
    toolsGroup(b, s);
    conformGroup(b, s);
    reportGroup(b, s);
    viewReportGroup(b, s);
    featureGroup(b, s);
    draftGroup(b, s);
    importDialogGroup(b, s);
    exportDialogGroup(b, s);
    fteGroup(b, s);
    batchProcessGroup(b, s);
    chooseTextGroup(b, s);
    histoGroup(b, s);
    promptsGroup(b, s);
    ftmGroup(b, s);
    adminGroup(b, s);
    paletteGroup(b, s);
    return std::move(b.elements);
}

namespace {

// The saved document's root; mainSettingsFile_read refuses a file whose root has another name, and
// its element queries start from this name.
constexpr const char* ROOT_NAME = "ECSchema";
// The checksum sits in its own child element of the root, added after the settings, with the
// decimal value in its CRC attribute.
constexpr const char* CRC_ELEMENT = "CRCchecksum";
constexpr const char* CRC_ATTRIBUTE = "CRC";

// The text ends at the first NUL or after f.size bytes, whichever comes first, so a buffer filled
// to the brim without a terminator is still read within its bounds.
std::string fieldText(const MAINSETTINGS_FIELD& f) {
    const char* text = static_cast<const char*>(f.address);
    size_t len = 0;
    while (len < f.size && text[len]) ++len;
    // A field filled without its helper may hold a cut sequence; the file must stay valid UTF-8.
    return pqString_utf8Sanitize(std::string_view(text, len));
}

// Writes one field as an attribute of el, choosing the host call by kind; Colours become one
// comma-separated hex list and a Bool byte is written as true for any nonzero value.
int writeField(HostXmlElement el, const MAINSETTINGS_FIELD& f) {
    switch (f.kind) {
        case MainSettingsKind::Colours:
            return hostXmlElement_addAttribute(
                el, f.attribute, mainSettingsFile_coloursText(static_cast<const uint32_t*>(f.address), f.size));
        case MainSettingsKind::Text:
        case MainSettingsKind::WideText:
            return hostXmlElement_addAttribute(el, f.attribute, fieldText(f));
        case MainSettingsKind::Int:
            return hostXmlElement_addAttributeInt(el, f.attribute, *static_cast<int32_t*>(f.address));
        case MainSettingsKind::Unsigned:
            return hostXmlElement_addAttributeUnsigned(el, f.attribute,
                                                       *static_cast<uint32_t*>(f.address));
        case MainSettingsKind::Double:
            return hostXmlElement_addAttributeDouble(el, f.attribute, *static_cast<double*>(f.address));
        case MainSettingsKind::Bool:
            return hostXmlElement_addAttributeBool(el, f.attribute,
                                                   *static_cast<uint8_t*>(f.address) != 0);
        case MainSettingsKind::Time:
            return hostXmlElement_addAttributeTime(el, f.attribute, *static_cast<int64_t*>(f.address));
    }
    // Reached only for a kind outside the switch; the error makes buildDocument give up on the
    // whole document.
    return HOST_ERROR;
}

// Copies an attribute into its field when it is present and readable as the field's type.
void readField(HostXmlElement el, const MAINSETTINGS_FIELD& f) {
    // Each kind reads through its own host call into the field's address; text is copied with the
    // buffer size as its limit.
    switch (f.kind) {
        // A list that mainSettingsFile_readColours refuses, for a wrong count or a bad entry,
        // leaves every palette entry as it was.
        case MainSettingsKind::Colours: {
            std::string value;
            if (hostXmlElement_getAttribute(el, f.attribute, &value) == HOST_SUCCESS)
                mainSettingsFile_readColours(value, static_cast<uint32_t*>(f.address), f.size);
            return;
        }
        case MainSettingsKind::Text:
        case MainSettingsKind::WideText: {
            std::string value;
            if (hostXmlElement_getAttribute(el, f.attribute, &value) == HOST_SUCCESS)
                pqString_copyNA(static_cast<char*>(f.address), value, f.size);
            return;
        }
        case MainSettingsKind::Int:
            hostXmlElement_getAttributeInt(el, f.attribute, static_cast<int32_t*>(f.address));
            return;
        case MainSettingsKind::Unsigned:
            hostXmlElement_getAttributeUnsigned(el, f.attribute, static_cast<uint32_t*>(f.address));
            return;
        case MainSettingsKind::Double:
            hostXmlElement_getAttributeDouble(el, f.attribute, static_cast<double*>(f.address));
            return;
        // Read into a local first, so a missing or non-boolean attribute never writes the byte,
        // and a found one writes exactly 0 or 1.
        case MainSettingsKind::Bool: {
            bool value = false;
            if (hostXmlElement_getAttributeBool(el, f.attribute, &value) == HOST_SUCCESS)
                *static_cast<uint8_t*>(f.address) = value ? 1 : 0;
            return;
        }
        case MainSettingsKind::Time:
            hostXmlElement_getAttributeTime(el, f.attribute, static_cast<int64_t*>(f.address));
            return;
    }
}

// All three must hold: a logged-in session, the store-password right in ulRights, and the user's
// own StorePassword setting.
bool storedPasswordAllowed(const DICTIONARY_SETTINGS& s) {
    return s.session.bLoggedIn && (s.session.ulRights & MAINSETTINGS_RIGHT_STOREPASSWORD) &&
           s.login.StorePassword;
}

// The placeholder that is saved for a stored password: one '*' a character, so the real
// password can never reach the file whatever the field was given.
std::string maskedPlaceholder(const char* dummy, size_t size) {
    // Counts bytes up to the first NUL or size, then takes the character count from
    // pqString_utf8Length, so a five-character dummy gives "*****".
    size_t len = 0;
    while (len < size && dummy[len]) ++len;
    return std::string(pqString_utf8Length(std::string_view(dummy, len)), '*');
}

// Creates the root with its three fixed attributes, then one element per table entry in table
// order, each under its parent path, with its attributes in field order. Failing to add an element
// or to write a field abandons the document and returns an empty pointer.
HostXmlDocumentPtr buildDocument(const DICTIONARY_SETTINGS& settings) {
    HostXmlDocumentPtr doc = hostXml_createDocument(ROOT_NAME);
    if (!doc) return doc;
    HostXmlElement root = hostXml_root(*doc);
    hostXmlElement_addAttribute(root, "schemaName", "Kestraline Settings");
    hostXmlElement_addAttribute(root, "nameSpacePrefix", "KL");
    hostXmlElement_addAttribute(root, "version", "1.0");

    // Decided once for the whole document, from the record being saved.
    const bool keepPassword = storedPasswordAllowed(settings);
    // Elements created so far, by full path; each parent is looked up here, which is why the table
    // must list a parent before its children.
    std::map<std::string, HostXmlElement> byPath;
    // The layout wants a non-const record; this function only reads the fields through it.
    auto layout = mainSettingsFile_layout(const_cast<DICTIONARY_SETTINGS*>(&settings));
    for (const MAINSETTINGS_ELEMENT& e : layout) {
        size_t slash = e.path.rfind('/');
        HostXmlElement parent = root;
        std::string name = e.path;
        // For "Conform/Period/Date1" the parent is the element made for "Conform/Period" and the
        // new child is named "Date1"; a path without '/' goes straight under the root.
        if (slash != std::string::npos) {
            parent = byPath[e.path.substr(0, slash)];
            name = e.path.substr(slash + 1);
        }
        HostXmlElement el = hostXmlElement_addChild(parent, name);
        // The empty pointer tells mainSettingsFile_write the document could not be built, and doc
        // releases the partial tree on return.
        if (!el.valid()) return HostXmlDocumentPtr(nullptr, doc.get_deleter());
        byPath[e.path] = el;
        for (const MAINSETTINGS_FIELD& f : e.fields) {
            // Password fields are dropped unless storedPasswordAllowed holds; when it does, text
            // ones are written as asterisks of the same character count, and a field of any other
            // kind falls through to writeField and is written as its value.
            if (f.rule == MainSettingsRule::StoredPassword) {
                if (!keepPassword) continue;
                if (f.kind == MainSettingsKind::Text) {
                    hostXmlElement_addAttribute(
                        el, f.attribute,
                        maskedPlaceholder(static_cast<const char*>(f.address), f.size));
                    continue;
                }
            }
            if (writeField(el, f) != HOST_SUCCESS) return HostXmlDocumentPtr(nullptr, doc.get_deleter());
        }
    }
    return doc;
}

// True only when the configuration toggle can be read and is set; a toggle that cannot be read
// counts as off.
bool autoLoginUserDefined() {
    uint8_t on = 0;
    return comConfig_getToggle("_KESTRALINE_AUTOLOGIN_USERDEFINED", &on) && on;
}

// The error_code form gives false instead of throwing when the path cannot be examined; a
// directory at the path also gives false.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Returns the configuration variable when it is set and non-empty, otherwise the fallback expanded
// by hostCfg_expandExt, or an empty string when that expansion fails, which
// mainSettingsFile_folder treats as an error.
std::string expandOr(const std::string& name, const std::string& fallback) {
    std::string value;
    if (hostCfg_getVariable(name, &value, true) == HOST_SUCCESS && !value.empty()) return value;
    std::string out, error;
    if (hostCfg_expandExt(fallback, &out, &error, false) != HOST_SUCCESS) return std::string();
    return out;
}


}  // namespace

// Writes each entry as six uppercase hex digits, low byte first, entries joined by commas; the top
// byte is not written. Example: 0x00336699 gives "996633", two entries give 13 characters, and
// count 0 gives an empty string.
std::string mainSettingsFile_coloursText(const uint32_t* colours, size_t count) {
    std::string text;
    text.reserve(count * 7);
    for (size_t i = 0; i < count; ++i) {
        char entry[8];
        uint32_t c = colours[i];
        // entry holds the six digits and the terminator, so the output is never cut short.
        std::snprintf(entry, sizeof entry, "%02X%02X%02X", static_cast<unsigned>(c & 0xFF),
                      static_cast<unsigned>((c >> 8) & 0xFF), static_cast<unsigned>((c >> 16) & 0xFF));
        if (i > 0) text += ',';
        text += entry;
    }
    return text;
}

// Parses exactly count comma-separated entries of six hex digits in either case and writes colours
// only when the whole text is valid; a malformed entry or a wrong count returns HOST_ERROR and
// leaves colours untouched.
int mainSettingsFile_readColours(const std::string& text, uint32_t* colours, size_t count) {
    std::vector<uint32_t> read;
    read.reserve(count);
    size_t pos = 0;
    // The loop runs once per comma-separated segment: after the last one pos becomes size + 1 and
    // the test ends it. An empty text is one empty segment and fails the length check, so count 0
    // never succeeds, and a trailing comma leaves an empty last segment that fails the same way.
    while (pos <= text.size()) {
        size_t end = text.find(',', pos);
        if (end == std::string::npos) end = text.size();
        // Each segment must be exactly six characters, so "99663" and "9966330" both fail.
        if (end - pos != 6) return HOST_ERROR;
        uint32_t rgb = 0;
        for (size_t i = pos; i < end; ++i) {
            char c = text[i];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) return HOST_ERROR;
            // Digits fill from the top, so "996633" gives rgb 0x996633 and its first pair becomes
            // the first argument to mainSettings_paletteEntry.
            rgb = rgb << 4 | static_cast<uint32_t>(digit);
        }
        // Written red first; kept red in the low byte.
        read.push_back(mainSettings_paletteEntry(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                                 static_cast<uint8_t>(rgb)));
        // Refuses as soon as there are more entries than count, without reading the rest.
        if (read.size() > count) return HOST_ERROR;
        pos = end + 1;
    }
    // Fewer entries than count are refused too, so colours is written only with a full set.
    if (read.size() != count) return HOST_ERROR;
    std::copy(read.begin(), read.end(), colours);
    return HOST_SUCCESS;
}

// Sets every field in the table to its built-in default: text from the default string, which is
// empty when none was given, numbers converted from the stored double, and Bool to 0 or 1. Parts
// of the record with no table entry, such as s.login.Password or the session, are left as they
// were.
void mainSettingsFile_applyDefaults(DICTIONARY_SETTINGS* settings) {
    for (const MAINSETTINGS_ELEMENT& e : mainSettingsFile_layout(settings)) {
        for (const MAINSETTINGS_FIELD& f : e.fields) {
            switch (f.kind) {
                case MainSettingsKind::Text:
                case MainSettingsKind::WideText:
                    mainSettings_copyText(static_cast<char*>(f.address), f.size, f.defaultText);
                    break;
                case MainSettingsKind::Int:
                    *static_cast<int32_t*>(f.address) = static_cast<int32_t>(f.defaultNumber);
                    break;
                case MainSettingsKind::Unsigned:
                    *static_cast<uint32_t*>(f.address) = static_cast<uint32_t>(f.defaultNumber);
                    break;
                case MainSettingsKind::Double: *static_cast<double*>(f.address) = f.defaultNumber; break;
                case MainSettingsKind::Bool:
                    *static_cast<uint8_t*>(f.address) = f.defaultNumber != 0 ? 1 : 0;
                    break;
                case MainSettingsKind::Time:
                    *static_cast<int64_t*>(f.address) = static_cast<int64_t>(f.defaultNumber);
                    break;
                case MainSettingsKind::Colours:
                    // Palette entries are cleared to 0, since the table gives them no fixed
                    // default.
                    std::fill_n(static_cast<uint32_t*>(f.address), f.size, 0u);
                    break;
            }
        }
    }
}

// Takes the root's raw XML, converts it to UTF-16LE bytes, keeps at most the first
// MAINSETTINGS_CRC_MAX_CHARS two-byte units and runs pqMath_calcCRC32 from seed 0; text past that
// point does not change the value. Writer and reader both call this, so they agree whenever they
// see the same root text.
uint32_t mainSettingsFile_checksum(const HostXmlDocument& doc) {
    std::string raw = hostXmlElement_rawXml(hostXml_root(doc));
    std::string bytes = pqString_utf8ToUtf16LEBytes(raw);
    if (bytes.size() > 2 * MAINSETTINGS_CRC_MAX_CHARS) bytes.resize(2 * MAINSETTINGS_CRC_MAX_CHARS);
    return pqMath_calcCRC32(0, bytes.data(), bytes.size());
}

// Makes the file private before anything is written, then saves twice: once with the settings, and
// again after a checksum element is added to the reloaded copy. When error is given it receives
// the reason for a failure; the result is HOST_SUCCESS or HOST_ERROR.
int mainSettingsFile_write(const DICTIONARY_SETTINGS& settings, const std::string& path,
                           std::string* error) {
    std::string why;
    // The file may hold the automatic login's value: readable by its owner only.
    if (hostFile_keepPrivate(path, &why) != HOST_SUCCESS) {
        if (error) *error = why;
        return HOST_ERROR;
    }
    HostXmlDocumentPtr doc = buildDocument(settings);
    if (!doc) {
        if (error) *error = "the settings document could not be built";
        return HOST_ERROR;
    }
    if (hostXml_saveFile(*doc, path, &why) != HOST_SUCCESS) {
        if (error) *error = why;
        return HOST_ERROR;
    }
    // The checksum is taken over the document as a reader will see it.
    HostXmlDocumentPtr saved = hostXml_loadFile(path, &why);
    // The reloaded document is both what the checksum is computed on and what the second save
    // writes.
    if (!saved) {
        if (error) *error = why;
        return HOST_ERROR;
    }
    char crcText[16];
    // crcText has room for the ten decimal digits of any 32-bit value and the terminator.
    std::snprintf(crcText, sizeof crcText, "%u", static_cast<unsigned>(mainSettingsFile_checksum(*saved)));
    // Added after the checksum is taken; mainSettingsFile_read removes every such element before
    // recomputing, so it compares over the same text this value was computed from.
    HostXmlElement crc = hostXmlElement_addChild(hostXml_root(*saved), CRC_ELEMENT);
    if (!crc.valid() || hostXmlElement_addAttribute(crc, CRC_ATTRIBUTE, crcText) != HOST_SUCCESS) {
        if (error) *error = "the checksum could not be added";
        return HOST_ERROR;
    }
    // If this save fails, the file keeps the first save's contents, which have no checksum
    // element; a later read then warns and still loads it.
    if (hostXml_saveFile(*saved, path, &why) != HOST_SUCCESS) {
        if (error) *error = why;
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

namespace {

// Module state set by each mainSettingsFile_read and read through the public accessors below;
// function-local statics, created on first use.
bool& lastReadChecked() {
    static bool checked = false;
    return checked;
}

bool& lastReadFound() {
    static bool found = false;
    return found;
}

// An automatic-login value read from the file but not applied; empty when none was held aside.
std::optional<int32_t>& savedAutoLogin() {
    static std::optional<int32_t> value;
    return value;
}

}  // namespace

// True when the last read found a checksum element, whether or not the value then matched.
bool mainSettingsFile_lastReadChecked() { return lastReadChecked(); }

// True when the last read found a regular file at its path, even if reading it then failed.
bool mainSettingsFile_lastReadFound() { return lastReadFound(); }

// Hands the held value over once: a second call in a row returns empty until another read holds
// one again.
std::optional<int32_t> mainSettingsFile_takeSavedAutoLogin() {
    std::optional<int32_t> value = savedAutoLogin();
    savedAutoLogin().reset();
    return value;
}

// Loads the file at path into *settings. Fields are touched only when the file exists, its root is
// ECSchema and its checksum, if present, matches; elements missing from the file leave their
// fields as they were. stepCounter is passed on to mainNotice_step for the progress messages.
int mainSettingsFile_read(DICTIONARY_SETTINGS* settings, const std::string& path,
                          uint32_t* stepCounter) {
    // State from an earlier read is cleared first, so a failing read never reports the previous
    // file's results.
    lastReadChecked() = false;
    lastReadFound() = false;
    savedAutoLogin().reset();
    if (!settings) return HOST_ERROR;
    // Recorded before the existence check returns, so a caller can tell a missing file from a bad
    // one.
    lastReadFound() = fileExists(path);
    if (!fileExists(path)) {
        mainNotice_step(stepCounter, "XML settings file not found at '%s'. Using default settings.",
                        path.c_str());
        return HOST_ERROR;
    }
    std::string why;
    HostXmlDocumentPtr doc = hostXml_loadFile(path, &why);
    HostXmlElement root = doc ? hostXml_root(*doc) : HostXmlElement{};
    // A file that does not parse and one with another root are both refused; the log line says
    // which of the two it was.
    if (!doc || hostXmlElement_name(root) != ROOT_NAME) {
        mainNotice_step(stepCounter, "Error found in XML settings file. Some settings will be ignored.");
        mainNotice_log(1, "Settings file '%s': %s", path.c_str(),
                       doc ? "the root element is not ECSchema" : why.c_str());
        return HOST_ERROR;
    }

    HostXmlElement crc = hostXmlElement_child(root, CRC_ELEMENT);
    // Set before the comparison, so a present but mismatching checksum still counts as checked.
    lastReadChecked() = crc.valid();
    // A file without a checksum element is warned about but still read in full.
    if (!crc.valid()) {
        mainNotice_message("WARNING: Settings XML File is missing required values. (CRC)",
                           MAINNOTICE_WARNING);
    } else {
        std::string stored;
        hostXmlElement_getAttribute(crc, CRC_ATTRIBUTE, &stored);
        // Every checksum element goes before the value is computed over the rest.
        for (HostXmlElement extra = crc; extra.valid(); extra = hostXmlElement_child(root, CRC_ELEMENT))
            hostXmlElement_remove(extra);
        char computed[16];
        std::snprintf(computed, sizeof computed, "%u", static_cast<unsigned>(mainSettingsFile_checksum(*doc)));
        // The comparison is between decimal texts, so a stored value with a leading zero such as
        // "0123" does not match 123.
        if (stored != computed) {
            mainNotice_message(
                "WARNING: Couldn't load settings file.\nSource: CRC checksum mismatch.\n\nSettings "
                "will use default values.",
                MAINNOTICE_WARNING);
            // On a mismatch no field is read, so the record keeps whatever it held before, such as
            // the defaults.
            return HOST_ERROR;
        }
    }

    // Read once per load from the configuration, before any field.
    const bool readAutoLogin = autoLoginUserDefined();
    for (const MAINSETTINGS_ELEMENT& e : mainSettingsFile_layout(settings)) {
        // For "Conform/Period/Date1" the query is "//ECSchema/Conform/Period/Date1", the same
        // nesting buildDocument creates.
        HostXmlElement el = hostXml_selectSingle(*doc, std::string("//") + ROOT_NAME + "/" + e.path);
        // A missing element leaves its fields unchanged; its child elements are still looked up
        // separately.
        if (!el.valid()) continue;
        for (const MAINSETTINGS_FIELD& f : e.fields) {
            if (f.rule == MainSettingsRule::AutoLogin && !readAutoLogin) {
                // Not yet known to be the user's to choose (the administrator's configuration may
                // be read later in the load): kept aside for mainSettingsFile_takeSavedAutoLogin.
                if (f.kind == MainSettingsKind::Int) {
                    // The file's value passes through the field only briefly: the earlier value is
                    // put back, so the record keeps it and the file's value waits in
                    // savedAutoLogin. An AutoLogin field of another kind is not read at all.
                    int32_t* field = static_cast<int32_t*>(f.address);
                    int32_t kept = *field;
                    readField(el, f);
                    savedAutoLogin() = *field;
                    *field = kept;
                }
                continue;
            }
            // StoredPassword fields are read like the rest, so a masked text field comes back as
            // its asterisks.
            readField(el, f);
        }
    }
    // Success also covers a file without a checksum element; mainSettingsFile_lastReadChecked
    // tells the two apart.
    return HOST_SUCCESS;
}

// Either pointer may be null; a name that cannot be read leaves its string empty.
void mainSettingsFile_workspaceNames(std::string* workspace, std::string* workset) {
    if (workspace && hostCfg_getVariable("_USTN_WORKSPACENAME", workspace, true) != HOST_SUCCESS)
        workspace->clear();
    if (workset && hostCfg_getVariable("_USTN_WORKSETNAME", workset, true) != HOST_SUCCESS)
        workset->clear();
}

// Builds the settings folder, ending in a separator, and creates it when needed.
// KESTRALINE_SETTINGS_DIR is used when set; otherwise KESTRALINE_CURRENT_PLATFORM must be set and
// the client folder comes from expandOr. A workspace name, when there is one, adds a last level,
// and *folder is written only on success.
int mainSettingsFile_folder(std::string* folder) {
    if (!folder) return HOST_ERROR;
    std::string workspace;
    mainSettingsFile_workspaceNames(&workspace, nullptr);
    // KESTRALINE_SETTINGS_DIR already names the platform's folder; without it the same folder is
    // built below the client folder.
    std::string base;
    if (hostCfg_getVariable("KESTRALINE_SETTINGS_DIR", &base, true) != HOST_SUCCESS || base.empty()) {
        std::string platform;
        if (hostCfg_getVariable("KESTRALINE_CURRENT_PLATFORM", &platform, true) != HOST_SUCCESS ||
            platform.empty())
            return HOST_ERROR;
        std::string clientDir = expandOr("KESTRALINE_CLIENT_DIR", COMCONFIG_DEFAULT_CLIENT_DIR);
        if (clientDir.empty()) return HOST_ERROR;
        // Example: client folder "/opt/kl/" and platform "P1" give "/opt/kl/Settings Files/P1",
        // which becomes "/opt/kl/Settings Files/P1/W/" with workspace "W".
        base = hostPath_stripTrailingSeparatorsAnyKind(clientDir) + "/Settings Files/" + platform;
    }
    std::string out = hostPath_stripTrailingSeparatorsAnyKind(base) + "/";
    if (!workspace.empty()) out += workspace + "/";

    std::error_code ec;
    // create_directories reports through ec, and the directory test after it accepts a folder that
    // already existed as well as one just made.
    std::filesystem::create_directories(out, ec);
    if (!std::filesystem::is_directory(out, ec)) {
        mainNotice_log(1, "Settings folder '%s' could not be created", out.c_str());
        return HOST_ERROR;
    }
    *folder = out;
    return HOST_SUCCESS;
}

// Reads into gSettings from the folder's fixed file name; a folder that cannot be built leaves
// gSettings untouched.
int main_loadSettingsFile(uint32_t* stepCounter) {
    std::string folder;
    if (mainSettingsFile_folder(&folder) != HOST_SUCCESS) {
        mainNotice_log(1, "The settings folder could not be built; settings file not read");
        return HOST_ERROR;
    }
    return mainSettingsFile_read(&gSettings, folder + MAINSETTINGS_FILE_NAME, stepCounter);
}

// Saves gSettings to the same file that the loader reads, built from mainSettingsFile_folder and
// MAINSETTINGS_FILE_NAME.
int main_saveSettingsFile() {
    std::string folder;
    if (mainSettingsFile_folder(&folder) != HOST_SUCCESS) {
        mainNotice_log(1, "The settings folder could not be built; settings file not written");
        return HOST_ERROR;
    }
    DICTIONARY_SETTINGS& s = gSettings;
    // Without the store-password right, the password fields are cleared in gSettings itself, not
    // only left out of the file, and this happens before the blocked check, so it takes effect
    // even when nothing is written.
    if (s.session.bLoggedIn && !(s.session.ulRights & MAINSETTINGS_RIGHT_STOREPASSWORD)) {
        mainSettings_setText(s.login.Password, "");
        mainSettings_setText(s.login.DummyPassword, "");
        s.PasswordHash = 0;
    }
    // A blocked save is not an error: it is logged and reports success.
    if (s.session.bSaveSettingsBlocked) {
        mainNotice_log(1, "Saving settings is blocked for the current user; settings file not written");
        return HOST_SUCCESS;
    }
    std::string path = folder + MAINSETTINGS_FILE_NAME;
    std::string error;
    if (mainSettingsFile_write(s, path, &error) != HOST_SUCCESS) {
        mainNotice_log(1, "Settings file '%s' could not be written: %s", path.c_str(), error.c_str());
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// path is set to the expected location even when the file is missing; the result says whether a
// regular file is there.
int main_locateSettingsRscFile(std::string* path) {
    if (!path) return HOST_ERROR;
    std::string folder;
    if (mainSettingsFile_folder(&folder) != HOST_SUCCESS) return HOST_ERROR;
    *path = folder + MAINSETTINGS_RSC_NAME;
    return fileExists(*path) ? HOST_SUCCESS : HOST_ERROR;
}
