/*
 * Carries out Conform, Drop and Delete on the design-file elements that the selected report rows
 * describe. Each selected row is turned by viewRep_findFeatureFromRow into a design file, model,
 * description and list of column/value pairs, and the user confirms once for all rows. Each row's
 * design file is then made active, its model scanned, and every graphic element that passes
 * viewRepAct_elementMatches is rewritten with a loaded feature's symbology, dropped into its
 * components or deleted. Counts and the first failure reason are reported at the end, and rows
 * where anything changed are marked through viewRep_updateAllIcons. The abort key is checked
 * between rows and between elements.
 */
#include "app/report/reportLog.h"
#include "app/report/viewRepAct.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/conform/pqSymbCapture.h"
#include "app/conform/pqSymbWrite.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureText.h"
#include "app/featuretables/ftmCheck.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/report/reportViewNames.h"
#include "app/report/viewRep.h"
#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostScan.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"

namespace {

// The columns whose values the element must show; the others describe the row only.
const char* const kMatchedColumns[] = {
    REPORTVIEW_COL_ELEMENTTYPE, REPORTVIEW_COL_LEVEL, REPORTVIEW_COL_LINESTYLE, REPORTVIEW_COL_LINECOLOUR,
    REPORTVIEW_COL_LINEWEIGHT,  REPORTVIEW_COL_CELLNAME, "Text_Font", "Text_Style",
    REPORTVIEW_COL_FILEPOS,     REPORTVIEW_COL_ELEMENTID,
};

// The element's side of a reported value: the part before the first separator (semicolon,
// comma, " x ", line break); "" for a value marked not set.  A colour shown as red,green,blue
// keeps its commas.
std::string elementPart(const std::string& value, bool colour) {
    // Works on a copy, so the caller's value is untouched.
    std::string v = value;
    size_t cut = std::string::npos;
    // Each separator's first position is found and the earliest kept. For example, "3;ByLevel" is
    // cut at 1, giving "3". For a colour such as "10,20,30; 5" the comma is skipped, so the cut is
    // at ";" and "10,20,30" is kept.
    for (const char* sep : {";", ",", " x ", "\n", "\r"})
        if (!(colour && sep[0] == ',')) cut = std::min(cut, v.find(sep));
    // When no separator occurs, cut stays npos, because min with npos changes nothing, and the
    // whole value is kept.
    if (cut != std::string::npos) v = v.substr(0, cut);
    v = hostText_trim(v);
    // A trimmed value wrapped in angle brackets gives "", and the caller then drops the column, so
    // it imposes no condition on the element.
    if (v.size() >= 2 && v.front() == '<' && v.back() == '>') return std::string();
    return v;
}

bool parseUnsigned(const std::string& text, unsigned long long* value) {
    // Only plain decimal digits are taken, with no sign or blanks. At most 19 digits always fit in
    // unsigned long long, so strtoull cannot overflow.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

// "ByLevel" and "ByCell", in any letter case, are compared with the sentinel codes passed in; any
// other text must be a decimal number equal to value.
bool sentinelMatches(const std::string& text, uint32_t value, uint32_t byLevel, uint32_t byCell) {
    if (hostText_equalNoCase(text, "ByLevel")) return value == byLevel;
    if (hostText_equalNoCase(text, "ByCell")) return value == byCell;
    unsigned long long n = 0;
    return parseUnsigned(text, &n) && n == value;
}

bool colourMatches(const std::string& text, const PQLIB_SYMBOLOGY& e) {
    int r = 0, g = 0, b = 0;
    char tail = 0;
    // sscanf returns exactly 3 only for three comma-separated integers with nothing after them.
    // "1,2,3x" converts a fourth item and falls through to the sentinel and number test.
    if (std::sscanf(text.c_str(), "%d,%d,%d%c", &r, &g, &b, &tail) == 3)
        return e.colourRGB[0] == r && e.colourRGB[1] == g && e.colourRGB[2] == b;
    return sentinelMatches(text, e.colour, PQSYMB_COLOUR_BYLEVEL, PQSYMB_COLOUR_BYCELL);
}

// Cells whose components are stored with them; a shared cell's components are its definition's.
bool isCellType(int type) { return type == HOST_ELM_CELL; }
// Reads the 16-bit type field; a descriptor shorter than two bytes gives 0.
int typeOf(const HostElmDescr& d) { return d.bytes.size() >= 2 ? hostElm_get16(d.bytes.data(), HOST_ELM_OFS_TYPE) : 0; }

const char* actionVerb(ReportViewAction a) {
    switch (a) {
        case ReportViewAction::Conform: return "Conform";
        case ReportViewAction::Drop: return "Drop";
        default: return "Delete";
    }
}

// The question asked when the user presses the abort key during an action; true to stop.
bool abortRequested(ReportViewAction action) {
    // Nothing is asked unless the abort key was pressed. The pending abort is cleared first, so
    // the same key press is not seen again at the next check.
    if (!hostUi_abortPending()) return false;
    hostUi_clearAbort();
    const char* text = action == ReportViewAction::Conform ? "Abort Change-All operation?"
                       : action == ReportViewAction::Drop  ? "Abort Drop-All operation?"
                                                           : "Abort Delete-All operation?";
    // Any answer other than No, including closing the box, counts as a request to stop.
    return reportLog_show(std::string("report.view.abort") + actionVerb(action), text, ErrorMsgBox::YesNo,
                                  ERRORMSG_ICON_QUESTION, true) != ERRORMSG_RESULT_NO;
}

// Makes the row's design file (and model) the active one.  False when it cannot be, after
// telling the user why.
bool activateDesignFile(const ReportViewRowSymbology& row) {
    // A row can name the active file by its full path or, when that path does not exist as
    // written, by its file name alone.
    HostDgnFile* active = hostDgn_sessionFile();
    namespace fs = std::filesystem;
    std::error_code ec;
    bool isActive = false;
    if (active && !row.designFile.empty()) {
        const std::string& activePath = hostDgn_path(active);
        // fs::equivalent reports an error, and false, when either path does not exist. The
        // file-name comparison then covers report paths that were shortened.
        isActive = fs::equivalent(row.designFile, activePath, ec) ||
                   // A shortened path (the file name alone) names the active file when it is its name.
                   (fs::path(row.designFile).filename() == fs::path(activePath).filename() &&
                    !fs::exists(row.designFile, ec));
    }
    if (!isActive) {
        // Only an existing regular file is opened. An empty path also gets the shortened-path
        // warning.
        if (row.designFile.empty() || !fs::is_regular_file(row.designFile, ec)) {
            reportLog_show("report.view.shortPath",
                                   "WARNING: Can't locate design file from shortened path:\n '" + row.designFile +
                                       "'.\n\nYou will need to manually open the design file.",
                                   ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            return false;
        }
        std::string err;
        // The file is opened on the row's model, so after success no separate model lookup is
        // needed.
        if (hostDgn_openSession(row.designFile, false, &err, row.modelName) != HOST_SUCCESS) {
            reportLog_show("report.view.notDesign",
                                   "WARNING: '" + row.designFile + " is not a valid design file. This file will be skipped.",
                                   ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            return false;
        }
        return true;
    }
    // For a file that is already active, an empty model name leaves the active model as it is.
    if (!row.modelName.empty()) {
        HostModelRef* model = hostModel_find(active, row.modelName);
        if (!model) {
            reportLog_show("report.view.noModel",
                                   "WARNING: The model '" + row.modelName + "' of design file '" + row.designFile +
                                       "' was not found. This row will be skipped.",
                                   ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            return false;
        }
        if (model != hostModel_getActive()) hostModel_setActive(model);
    }
    return true;
}

void notFound(const ReportViewRowSymbology& row) {
    // Without a feature-type column, the warning names the row by its whole description.
    std::string type = row.featureType.empty() ? row.description : row.featureType;
    reportLog_showTitled(
        "report.view.notFound", "Matching feature not found",
        "A non-conforming feature of type:\n '" + type +
            "'\n was not found in the current design file.\n\nCheck the Info and Design File Reports to make sure "
            "that:\na) The correct Feature Tables are loaded\nb) The active Drawing Scale matches the reported "
            "scale\nc) The report is up to date.\nd) The 'Allow Ranges' option is appropriately set.",
        ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
}

void info(const std::string& id, const std::string& text) {
    reportLog_show(id, text, ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
}

// Drops one cell: its components become elements of their own, the cell goes.  Whole or not at
// all: the writes of one cell are one batch of the design file.
int dropCell(HostModelRef* model, uint32_t filePos, std::string* err) {
    HostElmDescr descr;
    if (hostElmdscr_read(model, filePos, descr, err) != HOST_SUCCESS) return HOST_ERROR;
    HostElmNode node;
    if (hostElmdscr_decode(descr.bytes.data(), descr.bytes.size(), node, err) != HOST_SUCCESS) return HOST_ERROR;
    // Rejects both non-cells and cells with no components, before anything is written.
    if (!isCellType(node.info.type) || node.components.empty()) {
        *err = "the element is not a cell with components";
        return HOST_ERROR;
    }
    HostDgnFile* file = hostModel_file(model);
    if (hostDgn_batchBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    // Each component is taken by copy, so changing its flags does not alter the decoded cell.
    for (HostElmNode component : node.components) {
        // Clearing the component flag and zeroing the id let the copy be appended as an element of
        // its own rather than as part of a cell.
        component.info.bookkeeping &= static_cast<uint16_t>(~HOST_ELMFLAG_COMPONENT);
        component.info.id = 0;
        HostElmDescr out;
        out.model = model;
        if (hostElmdscr_build(component, out.bytes, err) != HOST_SUCCESS ||
            hostElmdscr_append(model, out, err) != HOST_SUCCESS) {
            // Rolling back discards the components already appended, so the file never keeps both
            // the cell and some of its copies.
            hostDgn_batchRollback(file);
            return HOST_ERROR;
        }
    }
    // The cell is deleted only after every component has been appended.
    if (hostElmdscr_delete(model, filePos, err) != HOST_SUCCESS) {
        hostDgn_batchRollback(file);
        return HOST_ERROR;
    }
    return hostDgn_batchCommit(file, err);
}

}  // namespace

// Walks the loaded feature tables depth first with an explicit stack, descending through groups by
// firstChild and along siblings by next. A leaf whose full path name, with or without its table,
// equals the wanted text is returned at once. A leaf-name match is accepted only when exactly one
// leaf carries the name. For example, two leaves named "Kerb" in different groups give nullptr, so
// an ambiguous name is refused.
const PQLIB_SYMBOLOGYFEATURE* viewRepAct_findLoadedFeature(const std::string& wanted) {
    PQLIB_SYMBOLOGYFEATURE** forest = ftmCheck_forest();
    if (!forest || !*forest || wanted.empty()) return nullptr;
    const PQLIB_SYMBOLOGYFEATURE* byLeaf = nullptr;
    size_t leafMatches = 0;
    std::vector<const PQLIB_SYMBOLOGYFEATURE*> stack{*forest};
    while (!stack.empty()) {
        const PQLIB_SYMBOLOGYFEATURE* f = stack.back();
        stack.pop_back();
        if (!f) continue;
        stack.push_back(f->next);
        // Group nodes are never returned themselves. Their children are pushed after the sibling,
        // so they are visited before the group's later siblings.
        if (f->flags & FEATURE_FLAG_GROUP) {
            stack.push_back(f->firstChild);
            continue;
        }
        std::string full, withTable;
        feature_buildFullPathNameAExt(full, f, false, false);
        feature_buildFullPathNameAExt(withTable, f, true, false);
        if (hostText_equalNoCase(full, wanted) || hostText_equalNoCase(withTable, wanted)) return f;
        if (hostText_equalNoCase(f->symbology.name, wanted)) {
            byLeaf = f;
            ++leafMatches;
        }
    }
    return leafMatches == 1 ? byLeaf : nullptr;
}

namespace {

}  // namespace

int viewRep_findFeatureFromRow(const ReportViewResult& result, size_t row, ReportViewRowSymbology* out) {
    *out = ReportViewRowSymbology{};
    if (row >= result.rows.size()) return PQLIB_ERROR;
    const std::vector<std::string>& cells = result.rows[row];
    // Stops at the shorter of the column list and the row's cells.
    for (size_t c = 0; c < result.columns.size() && c < cells.size(); ++c) {
        const std::string& column = result.columns[c];
        const std::string& value = cells[c];
        if (hostText_equalNoCase(column, REPORTVIEW_COL_DESIGNFILE)) out->designFile = hostText_trim(value);
        else if (hostText_equalNoCase(column, REPORTVIEW_COL_MODELNAME)) out->modelName = hostText_trim(value);
        else if (hostText_equalNoCase(column, REPORTVIEW_COL_FEATURETYPE)) out->featureType = hostText_trim(value);
        // Every non-empty cell adds a "Column: value" line; the last line break is removed at the
        // end.
        if (!value.empty()) out->description += column + ": " + value + "\n";
        for (const char* matched : kMatchedColumns) {
            if (!hostText_equalNoCase(column, matched)) continue;
            // Only the element's side of a matched value is kept. For example, a line-colour cell
            // "255,0,0; ByLevel" yields the pair (line colour, "255,0,0"), while an empty part
            // adds no condition.
            std::string part = elementPart(value, hostText_equalNoCase(column, REPORTVIEW_COL_LINECOLOUR));
            if (!part.empty()) out->values.emplace_back(matched, part);
        }
    }
    if (!out->description.empty()) out->description.pop_back();
    return PQLIB_SUCCESS;
}

// Every collected pair must hold, so a row with no pairs matches every element. Names are compared
// without regard to letter case. An element type matches by name, by number or by type key, and a
// level by name or by number.
bool viewRepAct_elementMatches(const ReportViewRowSymbology& row, const PQLIB_SYMBOLOGY& e, uint32_t filePos,
                                  uint64_t elementId, uint32_t levelNumber) {
    for (const auto& [column, value] : row.values) {
        bool ok = true;
        unsigned long long n = 0;
        if (column == REPORTVIEW_COL_ELEMENTTYPE)
            ok = hostText_equalNoCase(value, e.elementTypeName) || (parseUnsigned(value, &n) && n == static_cast<unsigned long long>(e.elementType)) ||
                 hostText_equalNoCase(value, hostElm_typeKey(e.elementType));
        else if (column == REPORTVIEW_COL_LEVEL)
            ok = hostText_equalNoCase(value, e.levelName) || (parseUnsigned(value, &n) && n == levelNumber);
        else if (column == REPORTVIEW_COL_LINESTYLE)
            ok = hostText_equalNoCase(value, e.lineStyleName);
        else if (column == REPORTVIEW_COL_LINECOLOUR)
            ok = colourMatches(value, e);
        else if (column == REPORTVIEW_COL_LINEWEIGHT)
            ok = sentinelMatches(value, e.weight, PQSYMB_WEIGHT_BYLEVEL, PQSYMB_WEIGHT_BYCELL);
        else if (column == REPORTVIEW_COL_CELLNAME)
            ok = hostText_equalNoCase(value, e.cellName);
        else if (column == std::string("Text_Font"))
            ok = hostText_equalNoCase(value, e.fontName) || (hostText_equalNoCase(value, "none") && !e.fontName[0]);
        else if (column == std::string("Text_Style"))
            ok = hostText_equalNoCase(value, e.textStyleName);
        else if (column == REPORTVIEW_COL_FILEPOS)
            ok = parseUnsigned(value, &n) && n == filePos;
        else if (column == REPORTVIEW_COL_ELEMENTID)
            ok = parseUnsigned(value, &n) && n == elementId;
        if (!ok) return false;
    }
    return true;
}

// Positions are returned in scan order. A scan with no match still returns PQLIB_SUCCESS with an
// empty list, which the caller treats as not found.
int viewRepAct_findElements(HostModelRef* model, const ReportViewRowSymbology& row,
                               std::vector<uint32_t>* positions, std::string* error) {
    positions->clear();
    if (!model) {
        *error = "no design file is open";
        return PQLIB_ERROR;
    }
    HostScanCriteria criteria;
    HostScan* scan = hostScan_begin(model, criteria, error);
    if (!scan) return PQLIB_ERROR;
    PQSYMB_CAPTURECONTEXT context;
    HostScanHit hit;
    HostElmDescr descr;
    std::string err;
    // One symbology record is allocated once and refilled for each element.
    auto record = std::make_unique<PQLIB_SYMBOLOGY>();
    for (int rc; (rc = hostScan_nextDescr(scan, hit, descr, &err)) != HOST_SCAN_END;) {
        if (rc != HOST_SUCCESS) continue;  // a damaged element is reported by the scan and passed
        // Elements with no bytes or that are not graphic are passed over.
        if (!hit.bytes || !hostElm_isGraphic(hit.bytes)) continue;
        // An element whose symbology cannot be captured is skipped rather than failing the scan.
        if (pqSymbCapture_readFromElementExt(&descr, nullptr, hit.filePos, model, record.get(), &context) != PQLIB_SUCCESS)
            continue;
        uint64_t id = hostElm_get64(hit.bytes, HOST_ELM_OFS_ID);
        if (viewRepAct_elementMatches(row, *record, hit.filePos, id, hit.level)) positions->push_back(hit.filePos);
    }
    hostScan_end(scan);
    return PQLIB_SUCCESS;
}

namespace {

// Asks before an action; a question the user switched off ("Do not show me again.", kept in the
// settings) is not asked and the action goes ahead.
bool confirm(const char* id, const char* title, const std::string& text, int32_t* disabled) {
    // A nonzero setting means the user switched the question off, so the action proceeds without
    // asking.
    if (*disabled) return true;
    bool dontShow = false;
    HostUiButton answer = hostUi_messageBoxExt(id, HostUiKind::Question, title, text, HostUiButtons::OKCancel,
                                               HostUiButton::Cancel, "Do not show me again.", &dontShow);
    // Cancel or closing the box refuses the action, and the "do not show" tick is then ignored. It
    // is recorded only together with OK.
    if (answer != HostUiButton::OK) return false;
    if (dontShow) *disabled = 1;
    return true;
}

}  // namespace

bool viewRep_confirmConform(const std::vector<ReportViewRowSymbology>& rows, const std::string& featureName,
                            const std::string& settings) {
    // One row is quoted in full; several rows are only counted.
    std::string text = rows.size() == 1
                           ? "Conform all elements matching:\n" + rows[0].description + "\n\nto feature '" +
                                 featureName + "' with settings:\n" + settings + "?"
                           : "Conform all elements matching the " + std::to_string(rows.size()) +
                                 " selected rows to feature '" + featureName + "' with settings:\n" + settings + "?";
    return confirm("report.view.confirmConform", "Conform to Feature", text,
                   &gSettings.prompts.disabled.iViewReportConformTo);
}

bool viewRep_confirmDrop(const std::vector<ReportViewRowSymbology>& rows) {
    std::string text = rows.size() == 1 ? "Do you wish to drop all elements matching symbology:\n" + rows[0].description
                                        : "Drop all elements matching the " + std::to_string(rows.size()) +
                                              " selected rows?";
    return confirm("report.view.confirmDrop", "Drop All Elements", text, &gSettings.prompts.disabled.iViewReportDrop);
}

bool viewRep_confirmDelete(const std::vector<ReportViewRowSymbology>& rows) {
    std::string text = rows.size() == 1
                           ? "Do you wish to delete all elements matching symbology:\n" + rows[0].description
                           : "Delete all elements matching the " + std::to_string(rows.size()) + " selected rows?";
    return confirm("report.view.confirmDelete", "Delete All Elements", text,
                   &gSettings.prompts.disabled.iViewReportDelete);
}

int viewRep_processSelectedRows(ReportViewAction action, const std::string& givenFeature) {
    ReportViewState& state = viewRep_state();
    std::vector<size_t> selected = viewRep_getSelectedFromReport();
    if (selected.empty()) {
        info("report.view.noEntry", "No report entry selected.");
        return PQLIB_ERROR;
    }
    std::vector<ReportViewRowSymbology> rows(selected.size());
    // rows[i] always describes selected[i]; the two vectors stay parallel for marking done rows
    // later.
    for (size_t i = 0; i < selected.size(); ++i) viewRep_findFeatureFromRow(state.result, selected[i], &rows[i]);

    const PQLIB_SYMBOLOGYFEATURE* feature = nullptr;
    std::string featureName = givenFeature;
    if (action == ReportViewAction::Conform) {
        // A feature name passed in skips the prompt. A failed or cancelled prompt ends the action
        // before anything is written.
        if (featureName.empty() &&
            hostUi_textPrompt("report.view.feature", "Select feature to conform to", "", &featureName) != HOST_SUCCESS)
            return PQLIB_ERROR;
        featureName = hostText_trim(featureName);
        feature = viewRepAct_findLoadedFeature(featureName);
        if (!feature) {
            reportLog_show("report.view.noFeature",
                                   "ERROR: The feature '" + featureName +
                                       "' was not found in the loaded feature tables.",
                                   ErrorMsgBox::Error, ERRORMSG_ICON_WARNING, true);
            return PQLIB_ERROR;
        }
        // The name is replaced by the feature's full path name, which is the name shown in the
        // confirmation and the result messages.
        feature_buildFullPathNameAExt(featureName, feature, false, false);
        std::string settings;
        featureText_getSymbologyDescription(&feature->symbology, settings);
        if (!viewRep_confirmConform(rows, featureName, settings)) return PQLIB_ERROR;
    } else if (action == ReportViewAction::Drop) {
        if (!viewRep_confirmDrop(rows)) return PQLIB_ERROR;
    } else if (!viewRep_confirmDelete(rows)) {
        return PQLIB_ERROR;
    }

    // An abort key pressed before the action began is discarded, so it cannot stop the first row.
    hostUi_clearAbort();
    bool anyDone = false;
    size_t changed = 0, failures = 0;
    std::string firstFailure;  // the reason the first failed write gave
    // Counts every failed write but keeps only the first reason, which is shown in the summary.
    auto failed = [&](const std::string& why) {
        if (!failures++) firstFailure = why;
    };
    std::vector<size_t> done;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (abortRequested(action)) break;
        // A row whose design file or model cannot be made active is skipped after its warning, and
        // the remaining rows still run.
        if (!activateDesignFile(rows[i])) continue;
        HostModelRef* model = hostModel_getActive();
        std::vector<uint32_t> positions;
        std::string err;
        // A failed scan is reported the same way as a scan with no match.
        if (viewRepAct_findElements(model, rows[i], &positions, &err) != PQLIB_SUCCESS || positions.empty()) {
            notFound(rows[i]);
            continue;
        }
        bool aborted = false;
        size_t rowChanged = 0;
        if (action == ReportViewAction::Drop) {
            HostElmDescr first;
            // Only the first match decides whether the row can be dropped. Later matches that are
            // not cells are passed over silently.
            if (hostElmdscr_read(model, positions.front(), first, &err) != HOST_SUCCESS || first.bytes.empty() ||
                !isCellType(typeOf(first))) {
                info("report.view.notCell", "The first matching element is not a cell.");
                continue;
            }
            for (uint32_t pos : positions) {
                if ((aborted = abortRequested(action))) break;
                HostElmDescr d;
                if (hostElmdscr_read(model, pos, d, &err) != HOST_SUCCESS || !isCellType(typeOf(d))) continue;
                if (dropCell(model, pos, &err) == HOST_SUCCESS) ++rowChanged;
                else failed(err);
            }
        } else if (action == ReportViewAction::Delete) {
            // A failed delete of the first match ends the row with its reason shown, and it is not
            // counted among failures. Failures after the first match are counted.
            for (size_t k = 0; k < positions.size(); ++k) {
                if ((aborted = abortRequested(action))) break;
                if (hostElmdscr_delete(model, positions[k], &err) == HOST_SUCCESS) {
                    ++rowChanged;
                } else if (k == 0) {
                    info("report.view.notDeleted", "The first matching element could not be deleted.\n\n" + err);
                    break;
                } else {
                    failed(err);
                }
            }
        } else {
            hostMsg_status("Conforming...");
            PQSYMB_WRITEOPTIONS options;
            options.changeAll = true;
            for (uint32_t pos : positions) {
                if ((aborted = abortRequested(action))) break;
                // done is set before each write and must still be true after it. If it is not, or
                // the write fails, the write counts as a failure with whatever reason it left.
                options.done = true;
                options.failure.clear();
                if (pqSymbWrite_writeToElementAt(model, pos, &options, &feature->symbology) == HOST_SUCCESS && options.done)
                    ++rowChanged;
                else
                    failed(options.failure);
                // An abort raised inside the write ends this row and, through the break below,
                // every remaining row.
                if (options.aborted) {
                    aborted = true;
                    break;
                }
            }
        }
        // A row counts as done when at least one of its elements changed, even if others failed.
        if (rowChanged > 0) {
            done.push_back(selected[i]);
            anyDone = true;
        }
        changed += rowChanged;
        // Rows after an aborted one are not processed, but the rows finished so far are still
        // reported and marked.
        if (aborted) break;
    }

    if (action == ReportViewAction::Delete) {
        if (changed == 1) info("report.view.deleted", "One element deleted.");
        else if (changed > 1) info("report.view.deleted", std::to_string(changed) + " elements deleted.");
    } else if (action == ReportViewAction::Conform) {
        if (changed == 1) info("report.view.conformed", "One element was changed to '" + featureName + "'.");
        else if (changed > 1)
            info("report.view.conformed", std::to_string(changed) + " elements changed to '" + featureName + "'.");
        // Conform reports its write failures in its own count message. Drop and Delete share the
        // warning that follows.
        std::string why = firstFailure.empty() ? "" : "\n\n" + firstFailure;
        if (failures == 1) info("report.view.writeErrors", "One error was encountered when rewriting an element." + why);
        else if (failures > 1)
            info("report.view.writeErrors",
                 std::to_string(failures) + " errors were encountered trying to rewrite elements." + why);
    } else if (changed > 0) {
        info("report.view.dropped", changed == 1 ? std::string("One cell dropped.")
                                                 : std::to_string(changed) + " cells dropped.");
    }
    if (action != ReportViewAction::Conform && failures > 0)
        reportLog_show("report.view.writeFailed",
                               "Failed to write element changes." +
                                   (firstFailure.empty() ? std::string() : "\n\n" + firstFailure),
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
    // Only rows with a change get a state; the rest keep what they had.
    if (!done.empty())
        viewRep_updateAllIcons(done, action == ReportViewAction::Conform ? ReportViewRowState::Conformed
                                     : action == ReportViewAction::Drop  ? ReportViewRowState::Dropped
                                                                         : ReportViewRowState::Deleted);
    // PQLIB_SUCCESS when any element of any row changed, so an abort after some changes still
    // succeeds.
    return anyDone ? PQLIB_SUCCESS : PQLIB_ERROR;
}

int viewRep_conformSelected(const std::string& featureName) {
    return viewRep_processSelectedRows(ReportViewAction::Conform, featureName);
}
// Drop and Delete pass no feature name, because only Conform uses it.
int viewRep_dropSelected() { return viewRep_processSelectedRows(ReportViewAction::Drop, ""); }
int viewRep_deleteSelected() { return viewRep_processSelectedRows(ReportViewAction::Delete, ""); }
