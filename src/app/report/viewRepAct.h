// Acting on the design file from report rows: rebuilding from a row the symbology it reports,
// finding the elements of the active model that show it, and conforming them to a feature,
// dropping them (cells only) or deleting them, with the questions, cancellation and result
// messages of each action.  Rows acted on are recorded in the viewer (viewRep).
//
// This module owns no state.  The elements found are those whose captured symbology equals
// every value the row reports; a row with a file position or element id names its element.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/featuretables/featureRecord.h"
#include "app/report/reportViewRows.h"
#include "app/symbology/pqSymbology.h"

struct HostModelRef;

// What a row reports, as the element shows it: pairs of (column, value) in column order, the
// element's side of paired values "element x feature", values marked not set ("<...>") left out.
struct ReportViewRowSymbology {
    std::string designFile, modelName, featureType;
    std::vector<std::pair<std::string, std::string>> values;
    std::string description;  // "Column: value" lines for the questions
};

enum class ReportViewAction { Conform, Drop, Delete };

// The loaded feature a user names: by its full name, with or without its table's name (case
// ignored), or by its own name when only one loaded feature has it; null when none.
const PQLIB_SYMBOLOGYFEATURE* viewRepAct_findLoadedFeature(const std::string& wanted);
// Rebuilds the symbology of a listed row.  Values are split at semicolons, commas, the letter
// x between blanks and line breaks; the first part is the element's.
int viewRep_findFeatureFromRow(const ReportViewResult& result, size_t row, ReportViewRowSymbology* out);

// Whether an element's symbology shows every value of the row.
bool viewRepAct_elementMatches(const ReportViewRowSymbology& row, const PQLIB_SYMBOLOGY& element,
                                  uint32_t filePos, uint64_t elementId, uint32_t levelNumber);
// The file positions of the model's elements that match the row, in file order.
int viewRepAct_findElements(HostModelRef* model, const ReportViewRowSymbology& row,
                               std::vector<uint32_t>* positions, std::string* error);

// Asks before an action on rows (one row: its symbology; several: their count), with the toggle
// "Do not show me again." that switches the question off in the settings.  True to go on (a
// switched-off question is not asked); unanswered, the question keeps the elements.
bool viewRep_confirmConform(const std::vector<ReportViewRowSymbology>& rows, const std::string& featureName,
                            const std::string& settings);
bool viewRep_confirmDrop(const std::vector<ReportViewRowSymbology>& rows);
bool viewRep_confirmDelete(const std::vector<ReportViewRowSymbology>& rows);

// Runs an action on the selected rows of the viewer: each row's design file is opened when it is
// not the active one, its elements found and acted on; a failure on one row does not stop the
// others unless the user cancels.  featureName is the feature to conform to (asked when empty).
// PQLIB_ERROR when nothing was done (no row selected, refused, cancelled).
int viewRep_processSelectedRows(ReportViewAction action, const std::string& featureName);
int viewRep_conformSelected(const std::string& featureName);
int viewRep_dropSelected();
int viewRep_deleteSelected();
