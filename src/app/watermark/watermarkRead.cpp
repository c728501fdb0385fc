#include "app/watermark/watermarkRead.h"

#include "app/log/comLog.h"
#include "app/watermark/watermarkPlace.h"
#include "app/watermark/watermarkSeal.h"
#include "app/watermark/watermarkUserData.h"
#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostScan.h"
#include "host/hostTransient.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "pqlib/pqStringMatch.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"

namespace {

WatermarkActiveTable gTable;
bool gUpdateAllBlocked = false;
bool gCertifying = false;
WatermarkCurrent gCurrent;

std::vector<uint32_t> findCells(HostModelRef* model, bool markers) {
    std::vector<uint32_t> out;
    if (!model) return out;
    HostScanCriteria c;
    hostScan_addType(c, HOST_ELM_CELL);
    std::string err;
    HostScan* scan = hostScan_begin(model, c, &err);
    if (!scan) return out;
    HostScanHit hit;
    for (;;) {
        int rc = hostScan_next(scan, hit, &err);
        if (rc == HOST_SCAN_END) break;
        if (rc != HOST_SUCCESS || hit.offset != 0) continue;
        size_t n = hostElm_recordBytes(hit.bytes, hit.size);
        if (markers ? watermarkRead_isMarkerCell(hit.bytes, n) : watermarkRead_isWatermarkCell(hit.bytes, n))
            out.push_back(hit.filePos);
    }
    hostScan_end(scan);
    return out;
}

}  // namespace

std::vector<uint32_t> marker_findAnyWatermark(HostModelRef* model) { return findCells(model, false); }
std::vector<uint32_t> marker_findAnyMarker(HostModelRef* model) { return findCells(model, true); }

int watermark_readAtFilePos(WatermarkInfo* info, uint32_t filePos, HostModelRef* model, std::string* cellName) {
    if (!info || !model) return PQLIB_ERROR;
    HostElmDescr d;
    if (hostElmdscr_read(model, filePos, d, nullptr) != HOST_SUCCESS || d.bytes.size() < 2 ||
        hostElm_get16(d.bytes.data(), 0) != HOST_ELM_CELL)
        return PQLIB_ERROR;
    *info = WatermarkInfo{};
    int rc = watermarkUserData_readLinkages(filePos, info, nullptr, nullptr, model, nullptr);
    if (cellName) *cellName = info->cellName;
    return rc;
}

// The transient display of a transient watermark: the placing user's signature or certification
// cell, shown at the watermark while the session lasts.  At most one at a time.
namespace {
int gTransientId = 0;
}  // namespace

void watermark_destroyTransientElmDescr() {
    if (gTransientId) hostTransient_remove(gTransientId);
    gTransientId = 0;
}

void watermark_createTransientElmDescr(HostModelRef* model, const WatermarkInfo& info) {
    const USERS_PROFILE* p = users_findProfile(info.userName);
    if (!p) return;
    bool signature = watermark_isDigitalSignature(info);
    std::string cell = signature ? p->signatureCell : p->watermarkCell;
    std::string lib = signature ? p->signatureCellLibrary : p->certifyCellLibrary;
    if (cell.empty() || pqStringMatch_cmpNoCase(cell, info.cellName) != 0) return;
    HostElmNode node;
    std::vector<std::string> libs;
    if (!lib.empty()) libs.push_back(lib);
    if (watermarkPlace_buildCell(model, cell, libs, info.origin, 1.0, &node, nullptr, nullptr) != PQLIB_SUCCESS) return;
    HostElmDescr d;
    if (hostElmdscr_build(node, d.bytes, nullptr) != HOST_SUCCESS) return;
    watermark_destroyTransientElmDescr();
    hostTransient_add(model, d, &gTransientId, nullptr);
}

int watermarkRead_findValidWatermarks(HostModelRef* model, bool withTransient) {
    if (withTransient) watermark_destroyTransientElmDescr();
    gTable = WatermarkActiveTable{};
    gTable.model = model;
    if (!model) return PQLIB_ERROR;
    bool warned = false;
    for (uint32_t pos : marker_findAnyWatermark(model)) {
        WatermarkInfo info;
        int hashResult = -1;
        if (watermarkUserData_readLinkages(pos, &info, nullptr, nullptr, model, &hashResult) != PQLIB_SUCCESS) continue;
        if (withTransient && watermark_isTransient(info)) watermark_createTransientElmDescr(model, info);
        if (info.status == WATERMARK_STATUS_VALID && !info.tampered) {
            if (gTable.count >= WATERMARK_ACTIVE_MAX) {
                if (!warned) {
                    const std::string text = pqStringDynamic_format(
                        "Warning: More than %d watermarks in the current model.", WATERMARK_ACTIVE_MAX);
                    const std::string detail = pqStringDynamic_format(
                        "Kestraline instant watermark invalidation only supports %d watermarks per model, as "
                        "more than this can seriously impair performance. Watermarks in excess of this limit "
                        "are not guaranteed to be valid after changes are made to the model. To fully verify "
                        "all watermarks, run a Watermark Report in the Kestraline Batch Processor.",
                        WATERMARK_ACTIVE_MAX);
                    hostMsg_status(text);
                    hostMsg_log(detail);
                    comLog_printf(true, 1, "%s %s\n", text.c_str(), detail.c_str());
                    warned = true;
                }
                break;
            }
            gTable.records[gTable.count] = info;
            gTable.positions[gTable.count] = pos;
            ++gTable.count;
        } else if (info.status == WATERMARK_STATUS_VALID && hashResult == 1) {
            // A valid record on a cell changed outside the program: its seal is broken.
            watermark_rejectWaterMark(model, pos, nullptr, 0, "", WATERMARK_STATUS_CHANGED);
        }
    }
    return gTable.count > 0 ? PQLIB_SUCCESS : PQLIB_ERROR;
}

const WatermarkActiveTable& watermarkRead_activeTable() { return gTable; }
void watermarkRead_clearActiveTable() { gTable = WatermarkActiveTable{}; }

void watermark_blockWatermarkUpdateAll() { gUpdateAllBlocked = true; }
void watermark_unblockWatermarkUpdateAll() { gUpdateAllBlocked = false; }
bool watermark_checkWatermarkUpdateAllBlocked() { return gUpdateAllBlocked; }
void watermark_setCertifying(bool on) { gCertifying = on; }
bool watermark_isCertifying() { return gCertifying; }
WatermarkCurrent& watermarkRead_current() { return gCurrent; }
