/*
 * Builds the rows of the watermark report for one model, either by verifying each watermark found
 * in it or by certifying it. The model's marker cells are counted first by a scan over its cell
 * elements. Each call only adds to the caller's BATCH_WATERMARK_OUTCOME: its rows, its skipped and
 * missing-marker counts, its messages and its failures. That outcome can therefore gather the
 * results of many models in one run.
 */
#include "app/report/batchReportWatermark.h"

#include <ctime>

#include "app/watermark/certify.h"
#include "app/watermark/marker.h"
#include "app/watermark/watermarkRead.h"
#include "app/watermark/watermarkSeal.h"
#include "app/watermark/watermarkUserData.h"
#include "app/watermark/watermarkVerify.h"
#include "host/hostDgn.h"
#include "host/hostElm.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"

namespace {

// Any label that contains "SKIPPED" counts toward the run's skipped total, whatever else the label
// says.
bool isSkipLabel(const std::string& label) { return label.find("SKIPPED") != std::string::npos; }

}  // namespace

size_t batchReportWatermark_countMarkers(HostModelRef* model, const std::string& markerCell) {
    // A null model or an unnamed marker cell counts as zero markers, so the callers treat the
    // marker as missing only when the job names one.
    if (!model || markerCell.empty()) return 0;
    HostScanCriteria c;
    hostScan_addType(c, HOST_ELM_CELL);
    HostScan* scan = hostScan_begin(model, c, nullptr);
    if (!scan) return 0;
    size_t n = 0;
    HostScanHit hit;
    for (;;) {
        int rc = hostScan_next(scan, hit, nullptr);
        if (rc == HOST_SCAN_END) break;
        if (rc != HOST_SUCCESS || hit.offset != 0) continue;
        size_t bytes = hostElm_recordBytes(hit.bytes, hit.size);
        // A watermark cell is never counted, even when its name matches the marker cell's.
        if (watermarkSeal_isWatermarkCell(hit.bytes, bytes)) continue;
        HostElmInfo info;
        // Names are compared without regard to case, so a marker cell named "target" matches a
        // TargetCell of "TARGET".
        if (hostElm_decode(hit.bytes, bytes, info, nullptr) == HOST_SUCCESS && hostText_equalNoCase(info.name, markerCell))
            ++n;
    }
    hostScan_end(scan);
    return n;
}

void batchReportWatermark_verifyModel(HostModelRef* model, const BATCH_WATERMARK_SETTINGS& s,
                                      BATCH_WATERMARK_OUTCOME* out) {
    // A missing marker is only counted here and gets no row of its own; the model's watermarks are
    // still verified.
    if (!s.markerCell.empty() && batchReportWatermark_countMarkers(model, s.markerCell) == 0) ++out->missingMarkers;
    std::vector<uint32_t> positions = marker_findAnyWatermark(model);
    // A model with no watermark at all still gets one row: empty date, user and tables, with the
    // NO WATERMARK label.
    if (positions.empty()) {
        out->rows.push_back({"", "", "", BATCH_WATERMARK_NONE});
        return;
    }
    for (uint32_t pos : positions) {
        WatermarkInfo info;
        BATCH_WATERMARK_ROW row;
        if (watermarkUserData_readLinkages(pos, &info, nullptr, nullptr, model, nullptr) != PQLIB_SUCCESS) {
            // When the linkages cannot be read, the tampered flag decides between the two labels,
            // and the row keeps empty date, user and tables.
            row.status = info.tampered ? "FAILED: TAMPERED WATERMARK" : "ERROR READING CELL";
            out->rows.push_back(row);
            continue;
        }
        row.actionDate = watermarkVerify_timeText(info.placedTime);
        row.userName = info.userName;
        // The dictionaries are preferred; the description is shown only when no dictionaries were
        // recorded.
        row.featureTables = info.dictionaries.empty() ? info.description : info.dictionaries;
        // When the job names neither a watermark cell nor a signature cell, every watermark counts
        // as the job's. For example, with WaterMarkCell "WM" and no SignatureCell, a watermark of
        // cell "SEAL" is skipped.
        bool ours = (!s.watermarkCell.empty() && hostText_equalNoCase(info.cellName, s.watermarkCell)) ||
                    (!s.signatureCell.empty() && hostText_equalNoCase(info.cellName, s.signatureCell)) ||
                    (s.watermarkCell.empty() && s.signatureCell.empty());
        if (!ours) {
            row.status = info.cellName.empty() ? "WATERMARK SKIPPED" : "WATERMARK " + info.cellName + " SKIPPED";
            ++out->skipped;
            out->rows.push_back(row);
            continue;
        }
        WatermarkVerifyResult v;
        watermarkVerify_check(model, info, false, false, &v);
        // An empty verification label is reported as a read error rather than as an empty status.
        row.status = v.label.empty() ? "ERROR READING CELL" : v.label;
        // A watermark crossed out since it was placed has failed, whatever its elements say now.
        if (row.status == "CERTIFIED" && (info.status != WATERMARK_STATUS_VALID || info.tampered))
            row.status = info.tampered ? "FAILED: TAMPERED WATERMARK" : "FAILED: WATERMARK INVALID";
        out->rows.push_back(row);
    }
}

void batchReportWatermark_certifyModel(HostModelRef* model, const BATCH_WATERMARK_SETTINGS& s,
                                       BATCH_WATERMARK_OUTCOME* out) {
    BATCH_WATERMARK_ROW row;
    // In certification the row's date is the current time, not a placement time read from the
    // drawing.
    row.actionDate = watermarkVerify_timeText(static_cast<double>(std::time(nullptr)));
    row.userName = s.userName;
    row.featureTables = s.tableNames;
    // When the job names a marker cell and the model has none, nothing is certified; the row only
    // says so.
    if (!s.markerCell.empty() && batchReportWatermark_countMarkers(model, s.markerCell) == 0) {
        row.status = BATCH_WATERMARK_MISSING_MARKER;
        ++out->missingMarkers;
        out->rows.push_back(row);
        return;
    }
    CertifyRequest r;
    r.userName = s.userName;
    r.watermarkCell = s.watermarkCell;
    r.markerCell = s.markerCell;
    // The table names serve as both the description and the dictionaries of the new watermark.
    r.description = s.tableNames;
    r.dictionaries = s.tableNames;
    if (s.tables) r.tables.push_back(s.tables);
    r.replaceExisting = s.replaceExisting;
    // A non-interactive run certifies silently, so no question stops the batch.
    r.silent = !s.interactive;
    CertifyResult result;
    const int rc = certify_model(model, r, &result);
    row.status = result.label.empty() ? "ERROR READING CELL" : result.label;
    // A certification that could not be done (the cell, the drawing or the seal could not be
    // read or written) fails the run; one refused for the drawing's errors is a result.
    if (rc != PQLIB_SUCCESS && row.status != "USER ABORTED")
        out->failures.push_back("ERROR: '" + hostDgn_path(hostModel_file(model)) + "', model '" +
                                hostModel_info(model).name + "' could not be certified: " + row.status + ".");
    if (isSkipLabel(row.status)) ++out->skipped;
    // Certification messages are passed to the log whatever the return code was.
    out->messages.insert(out->messages.end(), result.messages.begin(), result.messages.end());
    out->rows.push_back(row);
}
