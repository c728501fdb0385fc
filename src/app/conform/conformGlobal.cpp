/*
 * Runs the whole-model checks of the conform pass and applies the fixes they offer. The checks
 * cover the model and file naming conventions, the colour table, signature and title block cells,
 * border sheets and elements outside the scan border. A failing check writes its error kind and
 * text into the shared conform state, appends CONFORM_GLOBALFIX entries and returns its check
 * number (1 to 7). conform_checkGlobalSettings returns at the first failure, so the state holds
 * one error and its fixes at a time. conformGlobal_applyGlobalFix then carries out a chosen fix on
 * s.model and leaves a message in s.message. conformGlobal_checkGlobalSettingsEach runs checks 1
 * to 6 on any model and restores the state afterwards.
 */
#include "app/conform/conformGlobal.h"

#include <algorithm>
#include <filesystem>

#include "app/conform/conformBorder.h"
#include "app/conform/conformProgress.h"
#include "app/conform/conformState.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "host/hostCell.h"
#include "host/hostColorFile.h"
#include "host/hostDgn.h"
#include "host/hostDgnSaveAs.h"
#include "host/hostElmdscr.h"
#include "host/hostKeyin.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostPick.h"
#include "host/hostRef.h"
#include "host/hostScan.h"
#include "host/hostSelect.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostText.h"
#include "host/hostTextList.h"
#include "host/hostUi.h"
#include "host/hostUndo.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringList.h"

namespace {

// A zero or negative configured wildcard type falls back to level 1; positive values are cast
// straight to the enum.
PQSTRING_WILDCARD_Level wildcardLevel() {
    int level = gSettings.cfg.iWildcardType > 0 ? gSettings.cfg.iWildcardType : 1;
    return static_cast<PQSTRING_WILDCARD_Level>(level);
}

// The entries of a configured list (lines, semicolons or commas between them).
std::vector<std::string> entries(const char* list) { return hostTextList_split(list, "\n;,"); }

// setError empties the fix list and resets the selection to -1, so it must come before any addFix
// for the same error, or the fixes would be wiped.
void setError(ConformGlobalError kind, const std::string& text) {
    CONFORM_STATE& s = conformState_state();
    s.globalError = kind;
    s.globalText = text;
    s.fixes.clear();
    s.selected = -1;
}

// The first fix added after setError becomes the selected one (index 0); later fixes leave the
// selection as it is.
void addFix(const std::string& text, int action, const std::string& value = "", uint32_t pos = 0) {
    CONFORM_STATE& s = conformState_state();
    s.fixes.push_back(CONFORM_GLOBALFIX{text, action, value, pos});
    if (s.selected < 0) s.selected = 0;
}

// A naming convention: 0 when the name matches, else the check number with the error set.
int checkConvention(int check, const char* convention, const std::string& name, bool model) {
    // The convention is split only at newlines. Each trimmed, non-empty line is handed whole to
    // the list matcher, which is given ';' and ',' itself, so "A*;B*" on one line is a single
    // entry here.
    std::vector<std::string> lines;
    {
        std::string line;
        for (const char* p = convention;; ++p) {
            if (!*p || *p == '\n') {
                if (!hostText_trim(line).empty()) lines.push_back(hostText_trim(line));
                line.clear();
                if (!*p) break;
            } else {
                line += *p;
            }
        }
    }
    bool matched = false;
    // Lines are tried in order until one matches. A pattern error on any line tried ends the check
    // at once with a bad-pattern error and no fixes, even if a later line would have matched.
    for (size_t i = 0; i < lines.size() && !matched; ++i) {
        int where = -1;
        int rc = pqStringAsList_matchWithWildcards(matched, where, lines[i], name, wildcardLevel(), " \t", ";,", false);
        if (rc != 0) {
            std::string text;
            if (model)
                text = pqStringDynamic_format(
                    "The model naming convention contains an invalid regular expression:\n'%s'\n\nThis needs to be "
                    "corrected in the current configuration file by the CAD administrator.",
                    lines[i].c_str());
            else if (lines.size() > 1)
                text = pqStringDynamic_format(
                    "The file naming convention contains an invalid regular expression on line %d:\n'%s'\n\nThis "
                    "needs to be corrected in the current configuration file by the CAD administrator.",
                    static_cast<int>(i + 1), lines[i].c_str());
            else
                text = pqStringDynamic_format(
                    "The file naming convention contains an invalid regular expression:\n'%s'\n\nThis needs to be "
                    "corrected in the current configuration file by the CAD administrator.",
                    lines[i].c_str());
            setError(model ? ConformGlobalError::ModelName : ConformGlobalError::FileName, text);
            return check;
        }
    }
    if (matched) return 0;
    // On no match, every convention line is listed in the text and offered as a rename fix. The
    // template line is the fix value, which the rename prompt then shows as its default.
    std::string all;
    for (const std::string& l : lines) all += (all.empty() ? "" : "\n") + l;
    const std::string text = pqStringDynamic_format(
        model ? "Invalid model name: '%s'.\n\nThe model should have a name matching the convention:\n%s."
              : "Invalid design file name: '%s'.\n\nThe design file should have a name matching the convention:\n%s.",
        name.c_str(), all.c_str());
    setError(model ? ConformGlobalError::ModelName : ConformGlobalError::FileName,
             text + (model ? "\n\nChoose a new name from the templates below:" : ""));
    for (const std::string& l : lines)
        addFix(std::string(model ? "Rename model to '" : "Save design file as '") + l + "'",
               model ? CONFORM_FIX_RENAME_MODEL : CONFORM_FIX_RENAME_FILE, l);
    return check;
}

// Cells of the model whose names are in the list, by file position.
std::vector<uint32_t> cellsNamed(HostModelRef* model, const std::vector<std::string>& names) {
    // Scans cells and shared cells and compares each cell's decoded name to the list without
    // regard to case. A cell that matches several names is still listed only once.
    std::vector<uint32_t> out;
    HostScanCriteria c;
    hostScan_addType(c, HOST_ELM_CELL);
    hostScan_addType(c, HOST_ELM_SHAREDCELL);
    std::string err;
    HostScan* scan = hostScan_begin(model, c, &err);
    if (!scan) return out;
    HostScanHit hit;
    HostElmDescr d;
    while (int rc = hostScan_nextDescr(scan, hit, d, &err)) {
        if (rc == HOST_SCAN_END) break;
        if (rc != HOST_SUCCESS) continue;
        HostElmInfo info;
        if (hostElm_decode(d.bytes.data(), hostElm_recordBytes(d.bytes.data(), d.bytes.size()), info, &err) != HOST_SUCCESS)
            continue;
        for (const std::string& n : names)
            if (hostText_equalNoCase(n, info.name)) {
                out.push_back(hit.filePos);
                break;
            }
    }
    hostScan_end(scan);
    return out;
}

// The two messages of a cell check: none of the cells named (given the names joined), or more
// than one where one is allowed (given the count).
struct CellCheckTexts {
    std::string (*missing)(const std::string& names);
    std::string (*tooMany)(int count);
};

// An empty list passes. If none of the named cells are present, the error lists the names and
// offers a place fix for each one. If more than one is found and allowOne is set, each found cell
// gets a select and a delete fix, labelled by ordinal. Without allowOne, any count of one or more
// passes.
int checkCells(int check, ConformGlobalError kind, const char* list, bool allowOne, const char* what,
               const CellCheckTexts& texts) {
    CONFORM_STATE& s = conformState_state();
    std::vector<std::string> names = entries(list);
    if (names.empty()) return 0;
    std::vector<uint32_t> found = cellsNamed(s.model, names);
    if (found.empty()) {
        std::string joined;
        for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
        setError(kind, texts.missing(joined));
        for (const std::string& n : names) addFix("Add cell '" + n + "'", CONFORM_FIX_PLACE_CELL, n);
        return check;
    }
    if (found.size() > 1 && allowOne) {
        setError(kind, texts.tooMany(static_cast<int>(found.size())));
        for (size_t i = 0; i < found.size(); ++i) {
            std::string n = conformGlobal_ordinal(static_cast<int>(i + 1));
            // The fix value holds the cell kind for messages, and filePos identifies which of the
            // found cells the fix acts on.
            addFix("Select " + n + " " + what + " cell", CONFORM_FIX_SELECT_CELL, what, found[i]);
            addFix("Delete " + n + " " + what + " cell", CONFORM_FIX_DELETE_CELL, what, found[i]);
        }
        return check;
    }
    return 0;
}

}  // namespace

// For example, "border.dgn, Sheet1" gives file "border.dgn" and model "Sheet1". An entry without a
// comma uses the whole trimmed text as the file, because substr up to npos takes everything. An
// empty file name fails without calling hostRef_attach, and the generic message is used only when
// the host gave no error text.
int conformGlobal_attachBorderSheet(HostModelRef* model, const std::string& entry) {
    CONFORM_STATE& s = conformState_state();
    if (!model) return HOST_ERROR;
    // "FILE, MODEL": the model part names the sheet's model ("" its first).
    size_t comma = entry.find(',');
    HostRefInfo info;
    info.file = hostText_trim(entry.substr(0, comma));
    info.modelName = comma == std::string::npos ? "" : hostText_trim(entry.substr(comma + 1));
    std::string err;
    if (info.file.empty() || hostRef_attach(model, info, &err) != HOST_SUCCESS) {
        hostMsg_error(err.empty() ? "'" + entry + "' is not a border sheet file" : err);
        return HOST_ERROR;
    }
    // Attaching a sheet can change the scan border, so the scan shapes are marked as not known.
    s.scanShapesKnown = false;
    s.message = "Border sheet '" + entry + "' attached.";
    return HOST_SUCCESS;
}

// Examples: 1 → "1st", 22 → "22nd", 11 and 112 → "th" through the n % 100 test, 103 → "103rd".
std::string conformGlobal_ordinal(int n) {
    const char* suffix = (n % 100 >= 11 && n % 100 <= 13) ? "th"
                         : n % 10 == 1                   ? "st"
                         : n % 10 == 2                   ? "nd"
                         : n % 10 == 3                   ? "rd"
                                                         : "th";
    return std::to_string(n) + suffix;
}

// Passes, returning 0, when there is no model, any table is allowed, no tables are listed, or the
// active table cannot be read. Otherwise it passes as soon as one listed file reads and equals the
// active table; listed files that fail to read are skipped. On failure it returns 3. A sheet model
// gets the error text but no fixes.
int conformGlobal_checkColourTable() {
    CONFORM_STATE& s = conformState_state();
    if (!s.model || gSettings.cfg.bAllowAnyColourTable) return 0;
    std::vector<std::string> tables = entries(gSettings.cfg.pColourTables);
    if (tables.empty()) return 0;
    HostColourTable active;
    if (hostSymb_getColourTable(hostModel_file(s.model), active) != HOST_SUCCESS) return 0;
    for (const std::string& path : tables) {
        HostColourTable standard;
        std::string err;
        if (hostColorFile_read(path, standard, &err) == HOST_SUCCESS && standard == active) return 0;
    }
    std::string text = "The active colour table is incorrect.\n\n";
    bool sheet = hostModel_info(s.model).kind == HOST_MODEL_SHEET;
    text += sheet ? "The active model is a Sheet model. You will need to conform a Design model to fix the colour table."
                  : "Choose a standard colour table to replace it with:";
    setError(ConformGlobalError::ColourTable, text);
    if (!sheet)
        for (const std::string& path : tables)
            addFix("Colour table '" + std::filesystem::path(path).filename().string() + "'", CONFORM_FIX_COLOURTABLE, path);
    return 3;
}

// Checks run in the fixed order 1 to 7 (model name, file name, colour table, signature cell, title
// block, border sheet, outside border), and the first nonzero result is returned with its error
// left in the state.
int conform_checkGlobalSettings(DICTIONARY_SETTINGS* settings) {
    CONFORM_STATE& s = conformState_state();
    if (!settings || !s.model) return 0;
    const DICTIONARY_CONFIG& c = settings->cfg;
    if (c.bConventionModelnamePrompt && c.pConventionModelname && *c.pConventionModelname)
        if (int rc = checkConvention(1, c.pConventionModelname, hostModel_info(s.model).name, true)) return rc;
    if (c.bConventionFilenamePrompt && c.pConventionFilename && *c.pConventionFilename) {
        // Only the file name part of the design file's path is checked against the convention.
        std::string name = std::filesystem::path(hostDgn_path(hostModel_file(s.model))).filename().string();
        if (int rc = checkConvention(2, c.pConventionFilename, name, false)) return rc;
    }
    if (int rc = conformGlobal_checkColourTable()) return rc;
    if (c.bCheckSignatureCell)
        if (int rc = checkCells(
                4, ConformGlobalError::SignatureCell, c.pSignatureCellCells, c.bSignatureCellAllowOne, "Signature",
                {[](const std::string& names) {
                     return pqStringDynamic_format(
                         "No valid Signature cell has been found in this model.\n\nAt least one Signature cell is "
                         "required for each model from these cells:\n\n%s.\n\nPlease place a Signature cell in the "
                         "model before continuing.",
                         names.c_str());
                 },
                 [](int count) {
                     return pqStringDynamic_format(
                         "%d Signature cells have been found in this model, but only one is allowed.\n\nPlease delete "
                         "the extra Signature cells in the model before continuing.",
                         count);
                 }}))
            return rc;
    if (c.bCheckTitleBlock)
        if (int rc = checkCells(
                5, ConformGlobalError::TitleBlock, c.pTitleBlockCells, c.bTitleBlockAllowOne, "Title Block",
                {[](const std::string& names) {
                     return pqStringDynamic_format(
                         "No valid Title Block cell has been found in this model.\n\nAt least one Title Block cell is "
                         "required for each model from these cells:\n\n%s.\n\nPlease place a Title Block cell in "
                         "the model before continuing.",
                         names.c_str());
                 },
                 [](int count) {
                     return pqStringDynamic_format(
                         "%d Title Block cells have been found in this model, but only one is allowed.\n\nPlease "
                         "delete the extra Title Blocks in the model before continuing.",
                         count);
                 }}))
            return rc;
    // If no listed sheet is attached, check 6 offers an attach fix for each sheet, plus the
    // configured placement command when one is set. If a sheet is attached but a plot shape is
    // configured and no scan shapes were found, the same check fails with no fixes.
    if (c.bCheckBorderSheets && c.pBorderSheets && *c.pBorderSheets) {
        std::vector<CONFORM_BORDERSHEET> sheets = conformBorder_sheets(s.model, c.pBorderSheets);
        if (std::none_of(sheets.begin(), sheets.end(), [](const CONFORM_BORDERSHEET& b) { return b.attached; })) {
            setError(ConformGlobalError::BorderSheet,
                     "No allowed border sheets are attached to the current model.\n\nChoose a standard border sheet "
                     "from the list below:");
            for (const CONFORM_BORDERSHEET& b : sheets) addFix("Attach '" + b.entry + "'", CONFORM_FIX_ATTACH_BORDER, b.entry);
            if (c.pPlaceBorderKeyin && *c.pPlaceBorderKeyin)
                addFix("Place Border Command", CONFORM_FIX_PLACE_BORDER, c.pPlaceBorderKeyin);
            return 6;
        }
        if (c.pBorderSheetsPlotShape && *c.pBorderSheetsPlotShape && conformState_scanShapes().empty()) {
            setError(ConformGlobalError::BorderSheet,
                     "No scan border shapes were detected in the standard border sheet.\n\nMake sure the correct border "
                     "sheet is attached and that the administrator has defined the scan shape feature correctly.");
            return 6;
        }
    }
    // This check runs whenever scan shapes exist, even when the border sheet check is off. The
    // found positions are kept in s.outside for the select and delete fixes.
    if (!c.bBorderSheetsIgnoreOutside && !conformState_scanShapes().empty()) {
        hostMsg_status("Scanning for elements outside the clipping region...");
        std::vector<uint32_t> outside = conformBorder_elementsOutside(s.model, conformState_scanShapes(), c.pCheckIgnoredLevels);
        if (!outside.empty()) {
            // Moving an element to a level that is not checked is a fix only where such levels exist.
            bool excluded = c.pCheckIgnoredLevels && *c.pCheckIgnoredLevels;
            std::string text;
            if (outside.size() == 1)
                text = std::string("Found 1 element outside the scan boundary.\n\n") +
                       (excluded ? "This element should be deleted or moved to an excluded level."
                                 : "This element should be deleted or moved within the scan border.");
            else
                text = "Found " + std::to_string(outside.size()) + " elements outside the scan boundary.\n\n" +
                       (excluded ? "These elements should be deleted or moved to an excluded level."
                                 : "These elements should be deleted or moved within the scan border.");
            setError(ConformGlobalError::OutsideBorder, text);
            s.outside = std::move(outside);
            addFix("Select elements outside border", CONFORM_FIX_SELECT_OUTSIDE);
            addFix("Delete elements outside border", CONFORM_FIX_DELETE_OUTSIDE);
            return 7;
        }
    }
    return 0;
}

// Clears the current error, its fixes and the outside list, but leaves globalChecked as it is.
int conform_clearGlobalSettings() {
    CONFORM_STATE& s = conformState_state();
    s.globalError = ConformGlobalError::None;
    s.globalText.clear();
    s.fixes.clear();
    s.outside.clear();
    s.selected = -1;
    return HOST_SUCCESS;
}

// globalChecked is set before the state is cleared; clearing does not reset it.
int conform_ignoreGlobalSettings() {
    conformState_state().globalChecked = true;
    return conform_clearGlobalSettings();
}

// The check number is cast straight to ConformGlobalError, so callers must pass a value the enum
// defines. Any previous fixes are dropped.
int conform_setGlobalSettings(int check, const std::string& text) {
    setError(static_cast<ConformGlobalError>(check), text);
    return HOST_SUCCESS;
}

int conformGlobal_applyGlobalFix(const CONFORM_GLOBALFIX& fix) {
    CONFORM_STATE& s = conformState_state();
    std::string err;
    switch (fix.action) {
        case CONFORM_FIX_RENAME_MODEL: {
            std::string name;
            // The prompt shows the current error text, with the fix's template as the default
            // answer. If the prompt does not succeed, the fix ends with HOST_ERROR and nothing is
            // changed.
            if (hostUi_textPromptExt("conform.modelName", "Model Naming Convention", s.globalText,
                                     "Enter the new Model Name", fix.value, &name) != HOST_SUCCESS)
                return HOST_ERROR;
            HostModelInfo info = hostModel_info(s.model);
            info.name = hostText_trim(name);
            // A blank name is reported as invalid without calling hostModel_update.
            if (info.name.empty() || hostModel_update(s.model, info, &err) != HOST_SUCCESS) {
                errorMsg_logMessageExt(
                    "conform.renameModel",
                    pqStringDynamic_format(
                        info.name.empty()
                            ? "ERROR: Could not rename the model to:\n '%s'.\n\nThis is not a valid model name."
                            : "ERROR: Could not rename the model to:\n '%s'.\n\nCommand aborted.",
                        info.name.c_str()),
                    ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
                return HOST_ERROR;
            }
            s.message = "Active model name successfully changed to '" + info.name + "'.";
            return HOST_SUCCESS;
        }
        case CONFORM_FIX_RENAME_FILE: {
            std::string name;
            if (hostUi_textPromptExt("conform.fileName", "File Naming Convention", s.globalText,
                                     "Enter the new Design File Name", fix.value, &name) != HOST_SUCCESS)
                return HOST_ERROR;
            name = hostText_trim(name);
            // Only a file name: the copy stays in the folder of the file it replaces.
            if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
                hostMsg_error("'" + name + "' is not a design file name");
                return HOST_ERROR;
            }
            std::filesystem::path target =
                std::filesystem::path(hostDgn_path(hostModel_file(s.model))).parent_path() / name;
            std::string modelName = hostModel_info(s.model).name;
            // The whole session is saved under the new name. s.model is then taken again from the
            // active model so that later fixes act on the model now open.
            if (hostDgnSaveAs_session(target.string(), &err) != HOST_SUCCESS) {
                errorMsg_logMessageExt("conform.renameFile", err, ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
                return HOST_ERROR;
            }
            s.model = hostModel_getActive();
            s.message = "Active design file name successfully changed to '" + name + "'.";
            return HOST_SUCCESS;
        }
        case CONFORM_FIX_COLOURTABLE:
            if (hostModel_info(s.model).kind == HOST_MODEL_SHEET) {
                errorMsg_logMessageExt("conform.colourSheet",
                                       "The colour table cannot be corrected for sheet models. Open the default design "
                                       "model to correct the colour table.",
                                       ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
                return HOST_ERROR;
            }
            if (hostColorFile_attach(s.model, fix.value, &err) != HOST_SUCCESS) {
                errorMsg_logMessageExt("conform.colourAttach", err, ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
                return HOST_ERROR;
            }
            s.message = "Colour table '" + fix.value + "' attached.";
            return HOST_SUCCESS;
        case CONFORM_FIX_PLACE_CELL: {
            // The cell is looked up for the model's file before placement begins. The lambdas
            // capture model and def by value because they run later, when the user gives a data
            // point.
            HostCellDef def;
            if (hostCell_find(hostModel_file(s.model), fix.value, def, &err) != HOST_SUCCESS) {
                hostMsg_error(err);
                return HOST_ERROR;
            }
            HostModelRef* model = s.model;
            // The cell goes where the user gives the next data point.
            hostPick_startPrimitive("Place cell", [model, def](const HostPoint& p, int) {
                double scale[3] = {1, 1, 1};
                HostElmNode node;
                std::string e;
                if (hostCell_buildInstance(def, p, scale, 0, hostModel_is3d(model), node, &e) != HOST_SUCCESS ||
                    hostCell_mapLevels(hostModel_file(model), def, node, &e) != HOST_SUCCESS) {
                    hostMsg_error(e);
                    return;
                }
                HostElmDescr d;
                if (hostElmdscr_build(node, d.bytes, &e) != HOST_SUCCESS || hostElmdscr_append(model, d, &e) != HOST_SUCCESS) {
                    hostMsg_error(e);
                    return;
                }
                // The primitive ends only after a cell is placed. If building or appending fails,
                // the message is shown and the primitive stays active for another point.
                hostPick_endPrimitive();
                hostMsg_status("Cell '" + def.name + "' placed.");
            }, [] { hostPick_endPrimitive(); });
            // Any error kind other than TitleBlock gets the signature wording.
            s.message = s.globalError == ConformGlobalError::TitleBlock ? "Place the title block cell in the model."
                                                                         : "Place the signature cell in the model.";
            return HOST_SUCCESS;
        }
        case CONFORM_FIX_SELECT_CELL:
            hostSelect_add(s.model, fix.filePos);
            s.message = "One element selected.";
            return HOST_SUCCESS;
        case CONFORM_FIX_DELETE_CELL:
            // An undo mark is set on the model's file before the element is deleted.
            hostUndo_mark(hostModel_file(s.model));
            if (hostElmdscr_delete(s.model, fix.filePos, &err) != HOST_SUCCESS) {
                errorMsg_logMessageExt("conform.deleteFailed", "ERROR: Couldn't delete element.\n\n" + err,
                                       ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
                return HOST_ERROR;
            }
            s.message = "One element deleted.";
            return HOST_SUCCESS;
        case CONFORM_FIX_ATTACH_BORDER:
            return conformGlobal_attachBorderSheet(s.model, fix.value);
        case CONFORM_FIX_PLACE_BORDER:
            // The administrator's own command places the border.
            if (hostKeyin_send(fix.value, false) != HOST_SUCCESS) {
                hostMsg_error("The border placement command '" + fix.value + "' could not be started");
                return HOST_ERROR;
            }
            s.scanShapesKnown = false;
            s.message = "Place the border sheet in the model.";
            return HOST_SUCCESS;
        case CONFORM_FIX_SELECT_OUTSIDE: {
            int n = 0;
            // Elements already in the selection count as selected, along with those added now;
            // elements that fail to be added are not counted.
            for (uint32_t pos : s.outside)
                if (hostSelect_contains(s.model, pos) || hostSelect_add(s.model, pos) == HOST_SUCCESS) ++n;
            s.message = n == 1 ? std::string("One element selected.") : std::to_string(n) + " elements selected.";
            return HOST_SUCCESS;
        }
        case CONFORM_FIX_DELETE_OUTSIDE: {
            int n = 0;
            bool failed = false;
            hostUndo_mark(hostModel_file(s.model));
            // Each delete is a committed, undoable write: a long list shows how far it has got.
            ConformProgress bar;
            // The progress bar is started only for lists longer than CONFORM_LARGE_COMPLEX.
            if (s.outside.size() > CONFORM_LARGE_COMPLEX) conformProgress_begin(bar, "Deleting elements outside the border...");
            for (uint32_t pos : s.outside) {
                conformProgress_update(bar, static_cast<size_t>(n), s.outside.size());
                if (hostElmdscr_delete(s.model, pos, &err) != HOST_SUCCESS) {
                    errorMsg_logMessageExt("conform.deleteFailed", "ERROR: Couldn't delete element.\n\n" + err,
                                           ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
                    failed = true;
                    break;
                }
                ++n;
            }
            conformProgress_end(bar);
            // The first failed delete stops the loop. If nothing was deleted the fix fails and the
            // statistics are unchanged; otherwise the count deleted so far is added to them.
            if (n == 0) return HOST_ERROR;
            s.stats.deleted += n;
            s.message = n == 1 ? std::string("One element deleted.") : std::to_string(n) + " elements deleted.";
            // What was deleted stays deleted (the fix is done as far as it went); the rest was told.
            if (failed) s.message += " The others could not be deleted.";
            return HOST_SUCCESS;
        }
        default:
            return HOST_ERROR;
    }
}

// Each check k writes results[k-1]: -1 if it did not run, 0 if it passed, k if it failed, with a
// short text in texts[k-1]. Checks that edit the conform state are run with s.model swapped for
// the given model, and the state's model, error, text, fixes and selection are restored before
// returning. The outside-border check 7 is not run here.
int conformGlobal_checkGlobalSettingsEach(HostModelRef* model, DICTIONARY_SETTINGS* settings, int results[6],
                                    std::string texts[6]) {
    for (int i = 0; i < 6; ++i) {
        results[i] = -1;
        texts[i].clear();
    }
    if (!settings || !model) return HOST_ERROR;
    CONFORM_STATE& s = conformState_state();
    HostModelRef* model0 = s.model;
    ConformGlobalError error0 = s.globalError;
    std::string text0 = s.globalText;
    std::vector<CONFORM_GLOBALFIX> fixes0 = s.fixes;
    int selected0 = s.selected;
    s.model = model;
    const DICTIONARY_CONFIG& c = settings->cfg;
    auto take = [&](int check, int rc) {
        // Checks are tried only when their list is non-empty, so an unconfigured check keeps -1
        // instead of the 0 that checkCells would return for an empty list.
        results[check - 1] = rc ? check : 0;
        if (rc) texts[check - 1] = s.globalText;
    };
    if (c.bConventionModelnamePrompt && c.pConventionModelname && *c.pConventionModelname)
        take(1, checkConvention(1, c.pConventionModelname, hostModel_info(model).name, true));
    if (c.bConventionFilenamePrompt && c.pConventionFilename && *c.pConventionFilename)
        take(2, checkConvention(2, c.pConventionFilename,
                                std::filesystem::path(hostDgn_path(hostModel_file(model))).filename().string(), false));
    if (!c.bAllowAnyColourTable && !entries(c.pColourTables).empty()) take(3, conformGlobal_checkColourTable());
    if (c.bCheckSignatureCell && !entries(c.pSignatureCellCells).empty())
        take(4, checkCells(4, ConformGlobalError::SignatureCell, c.pSignatureCellCells, c.bSignatureCellAllowOne,
                           "Signature",
                           {[](const std::string& names) { return "NO SIGNATURE CELLS " + names; },
                            [](int count) { return "MULTIPLE SIGNATURE CELLS " + std::to_string(count); }}));
    if (c.bCheckTitleBlock && !entries(c.pTitleBlockCells).empty())
        take(5, checkCells(5, ConformGlobalError::TitleBlock, c.pTitleBlockCells, c.bTitleBlockAllowOne, "Title Block",
                           {[](const std::string& names) { return "NO TITLE BLOCK CELLS " + names; },
                            [](int count) { return "MULTIPLE TITLEBLOCK CELLS " + std::to_string(count); }}));
    if (c.bCheckBorderSheets && c.pBorderSheets && *c.pBorderSheets) {
        std::vector<CONFORM_BORDERSHEET> sheets = conformBorder_sheets(model, c.pBorderSheets);
        bool attached =
            std::any_of(sheets.begin(), sheets.end(), [](const CONFORM_BORDERSHEET& b) { return b.attached; });
        // The border result covers attachment only, with no scan shape test, and goes in slot 5 as
        // check 6.
        results[5] = attached ? 0 : 6;
        if (!attached) texts[5] = "NO BORDER SHEET";
    }
    s.model = model0;
    s.globalError = error0;
    s.globalText = text0;
    s.fixes = fixes0;
    s.selected = selected0;
    return HOST_SUCCESS;
}
