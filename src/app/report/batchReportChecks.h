// The design-file checks of a report run: the model-wide checks of the conform pass (naming
// conventions, colour table, signature and title-block cells, border sheet), run without their
// fixes, elements outside the border sheet's scan shapes, and the checks of a model's branding (its discipline and tables against the workspace's
// allowed and disallowed lists).  What each check found becomes a BIT column of the design-file
// report and a label in the batch log.  Nothing is kept between calls.
#pragma once

#include <string>
#include <vector>

#include "app/report/reportRows.h"

struct HostModelRef;

struct BATCH_CHECK_RESULT {
    std::vector<std::string> labels;  // "INVALID COLOUR TABLE", ... in the order checked
};

// The label of a failed model-wide check (1 model name, 2 file name, 3 colour table, 4 signature
// cells, 5 title block cells, 6 border sheet) from what the check says.
std::string batchReportChecks_label(int check, const std::string& text, const std::string& name);

// Runs the checks on a model and sets its design-file values: Valid_Model_Name, Valid_File_Name,
// Valid_Colour_Table, Valid_Border and No_Outside_Border ("1" passed, "0" failed, left empty when
// the check is not configured or, for the last, no scan border shape is found), and Branded_Discipline and Branded_Tables replaced by the branding's labels when
// it fails.
BATCH_CHECK_RESULT batchReportChecks_model(HostModelRef* model, REPORT_VALUES* values);
