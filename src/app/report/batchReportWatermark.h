// The watermark side of a report run: the rows of the watermark report for one model (every
// watermark of the model verified against its present contents, or the model certified), and
// the counts of watermarks skipped and marker cells missing that the run's summary gives.  The
// verification and the certification themselves are the watermark modules'; this module only
// decides which watermarks a report looks at and what each row says.  Nothing is kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"

struct HostModelRef;

// Labels this module gives besides those of verification and certification.
constexpr const char* BATCH_WATERMARK_NONE = "NO WATERMARK";
constexpr const char* BATCH_WATERMARK_MISSING_MARKER = "MISSING MARKER CELL";

struct BATCH_WATERMARK_SETTINGS {
    std::string watermarkCell;   // the job's WaterMarkCell
    std::string markerCell;      // the job's TargetCell: where a watermark goes
    std::string signatureCell;   // the job's SignatureCell (signatures are reported, not skipped)
    std::string userName;        // who certifies
    std::string tableNames;      // the tables checked against, as the report names them
    PQLIB_SYMBOLOGYFEATURE* tables = nullptr;
    bool replaceExisting = true; // the job's UpdateWatermarks
    bool interactive = false;    // questions may be asked
};

// One row of the watermark report.
struct BATCH_WATERMARK_ROW {
    std::string actionDate;  // when the watermark was placed (or the certification ran)
    std::string userName;
    std::string featureTables;
    std::string status;      // the result label
};

struct BATCH_WATERMARK_OUTCOME {
    std::vector<BATCH_WATERMARK_ROW> rows;
    long skipped = 0;
    long missingMarkers = 0;
    std::vector<std::string> messages;  // what the certification reported, for the batch log
    std::vector<std::string> failures;  // certifications that could not be done (the run fails)
};

// The marker cells of the model named like markerCell (not counting watermark cells).
size_t batchReportWatermark_countMarkers(HostModelRef* model, const std::string& markerCell);
// Verifies every watermark of the model.  A watermark of a cell that is neither the job's
// watermark cell nor its signature cell is skipped ("WATERMARK %s SKIPPED"); a model without
// any gives one "NO WATERMARK" row.
void batchReportWatermark_verifyModel(HostModelRef* model, const BATCH_WATERMARK_SETTINGS& settings,
                                      BATCH_WATERMARK_OUTCOME* out);
// Certifies the model: a marker cell is required when the job names one (nobody can show a point
// in a batch), else the watermark goes where certification puts it.  One row with the label.
void batchReportWatermark_certifyModel(HostModelRef* model, const BATCH_WATERMARK_SETTINGS& settings,
                                       BATCH_WATERMARK_OUTCOME* out);
