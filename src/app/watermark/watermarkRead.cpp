/*
 * Tracks a model's watermarks and decides which elements they cover. Watermark and marker cells
 * are found by scanning the model's cell headers, and a watermark at a file position is read from
 * its cell's linkages. The active table of valid, untampered watermarks is rebuilt on request, and
 * a valid record whose element hash failed is rejected on the way. The module also owns the
 * update-all blocked flag, the certifying flag, the dialog's current watermark and at most one
 * transient display. The table and flags are file-level statics that persist between calls, and
 * every accessor hands out the same objects.
 */
#include "app/watermark/watermarkRead.h"

#include "app/conform/comSymbMatch.h"
#include "app/log/comLog.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "app/watermark/marker.h"
#include "app/watermark/watermarkCmd.h"
#include "app/watermark/watermarkPlace.h"
#include "app/watermark/watermarkSeal.h"
#include "app/watermark/watermarkUserData.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostScan.h"
#include "host/hostTransient.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringMatch.h"

namespace {

// Falls back to the decimal id when there is no model or the id is not in the file's level table,
// so a name is always returned.
std::string levelName(HostModelRef* model, uint32_t id) {
    HostLevelInfo info;
    if (model && hostLevel_byId(hostModel_file(model), id, info) == HOST_SUCCESS) return info.name;
    return std::to_string(id);
}


// Returns the name unchanged when it is empty or when expansion reports a nonzero result, so a
// failed expansion still compares as the literal name.
std::string expanded(const std::string& name) {
    std::string out;
    if (name.empty() || hostCfg_expand(name, &out, nullptr) != 0) return name;
    return out;
}


// True when the level's name matches either the exclusion or the ignored range string. When both
// are empty it returns false without looking the name up.
bool levelExcluded(HostModelRef* model, uint32_t level, const WatermarkCertifyFilter& f) {
    if (f.exclusionLevels.empty() && f.ignoredLevels.empty()) return false;
    std::string name = levelName(model, level);
    return (!f.exclusionLevels.empty() && comSymb_matchLevelInRangeString(f.exclusionLevels.c_str(), name.c_str(), model)) ||
           (!f.ignoredLevels.empty() && comSymb_matchLevelInRangeString(f.ignoredLevels.c_str(), name.c_str(), model));
}


// Replaced wholesale by findValidWatermarks and clearActiveTable. Its model is recorded even when
// no watermark is found or the model is null.
WatermarkActiveTable gTable;
// A plain bool rather than a counter: nested block calls are all undone by the first unblock.
bool gUpdateAllBlocked = false;
bool gCertifying = false;
WatermarkCurrent gCurrent;


}  // namespace

std::vector<uint32_t> watermarkRead_findAnyMarker(HostModelRef* model) { return watermarkRead_findCells(model, true); }

// Fails on null arguments, an unreadable descriptor, fewer than two bytes, or a first 16-bit word
// that is not the cell type. Otherwise info is reset before the linkages are read, so no field of
// an earlier read survives.
int watermark_readAtFilePos(WatermarkInfo* info, uint32_t filePos, HostModelRef* model, std::string* watermarkSeal_cellName) {
    if (!info || !model) return PQLIB_ERROR;
    HostElmDescr d;
    if (hostElmdscr_read(model, filePos, d, nullptr) != HOST_SUCCESS || d.bytes.size() < 2 ||
        hostElm_get16(d.bytes.data(), 0) != HOST_ELM_CELL)
        return PQLIB_ERROR;
    *info = WatermarkInfo{};
    // The result of the linkage read is returned as it is, and the cell name is copied out
    // whatever that result was.
    int rc = watermarkUserData_readLinkages(filePos, info, nullptr, nullptr, model, nullptr);
    if (watermarkSeal_cellName) *watermarkSeal_cellName = info->cellName;
    return rc;
}

// The transient display of a transient watermark: the placing user's signature or certification
// cell, shown at the watermark while the session lasts.  At most one at a time.
namespace {
// Zero means nothing is shown; otherwise it holds the id that hostTransient_add returned.
int gTransientId = 0;
}  // namespace

// Removes only when an id is held, and zeroes it so that a repeated call does nothing.
void watermark_destroyTransientElmDescr() {
    if (gTransientId) hostTransient_remove(gTransientId);
    gTransientId = 0;
}

// Returns silently, leaving any current transient untouched, when the placing user has no profile,
// when the profile's cell is empty or differs from the watermark's cell name, or when building
// fails. A digital signature uses the signature cell and library; any other watermark uses the
// watermark cell with the certify library.
void watermark_createTransientElmDescr(HostModelRef* model, const WatermarkInfo& info) {
    const USERS_PROFILE* p = usersCurrent_findProfile(info.userName);
    if (!p) return;
    bool signature = watermark_isDigitalSignature(info);
    std::string cell = signature ? p->signatureCell : p->watermarkCell;
    std::string lib = signature ? p->signatureCellLibrary : p->certifyCellLibrary;
    if (cell.empty() || pqStringMatch_cmpNoCase(cell, info.cellName) != 0) return;
    HostElmNode node;
    std::vector<std::string> libs;
    if (!lib.empty()) libs.push_back(lib);
    // The profile's library is added only when set. buildCell searches MS_CELLLIST's libraries
    // before it, and the cell is placed at the watermark's origin at scale 1.
    if (watermarkPlace_buildCell(model, cell, libs, info.origin, 1.0, &node, nullptr, nullptr) != PQLIB_SUCCESS) return;
    HostElmDescr d;
    if (hostElmdscr_build(node, d.bytes, nullptr) != HOST_SUCCESS) return;
    // The old display is removed only once the new one is built, so a failed build keeps the
    // previous transient.
    watermark_destroyTransientElmDescr();
    hostTransient_add(model, d, &gTransientId, nullptr);
}

// Resets the table before the null check, so a null model leaves an empty table that names no
// model. Cells whose linkages cannot be read are skipped. The result is success only when at least
// one watermark was tracked.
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
        // Each transient watermark replaces the previous display, so the last one read in file
        // order stays shown.
        if (withTransient && watermark_isTransient(info)) watermark_createTransientElmDescr(model, info);
        if (info.status == WATERMARK_STATUS_VALID && !info.tampered) {
            // With eight already tracked, the ninth valid cell logs the warning and ends the loop.
            // Cells after it are neither tracked, given a transient, nor rejected.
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
                    // The short text goes to the status line and the detail to the host log; both
                    // go to the program log.
                    hostMsg_status(text);
                    hostMsg_log(detail);
                    comLog_printf(true, 1, "%s %s\n", text.c_str(), detail.c_str());
                    warned = true;
                }
                break;
            }
            // Records and positions are parallel arrays filled at the same index.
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

// Only block and unblock change this flag; check reads it.
void watermark_blockWatermarkUpdateAll() { gUpdateAllBlocked = true; }
void watermark_unblockWatermarkUpdateAll() { gUpdateAllBlocked = false; }
bool watermark_checkWatermarkUpdateAllBlocked() { return gUpdateAllBlocked; }
void watermarkRead_setCertifying(bool on) { gCertifying = on; }
bool watermarkRead_isCertifying() { return gCertifying; }
WatermarkCurrent& watermarkRead_current() { return gCurrent; }

// Elements shorter than a header are never covered. Level exclusion applies to every type except
// tags, which are judged by the level of their target instead.
bool watermarkRead_elmIsCertifiable(const uint8_t* element, size_t n, HostModelRef* model, const WatermarkCertifyFilter& f) {
    if (!element || n < HOST_ELM_HEADER_BYTES) return false;
    int type = hostElm_get16(element, HOST_ELM_OFS_TYPE);
    uint32_t level = hostElm_get32(element, HOST_ELM_OFS_LEVEL);
    if (type != HOST_ELM_TAG && levelExcluded(model, level, f)) return false;
    switch (type) {
    case HOST_ELM_CELL: {
        // Watermark and marker cells never cover themselves or each other. The user's own cell
        // names are expanded before being compared, ignoring case.
        if (watermarkSeal_isWatermarkCell(element, n) || watermarkSeal_isMarkerCell(element, n)) return false;
        std::string name = watermarkSeal_cellName(element, n);
        for (const std::string* own : {&f.watermarkCell, &f.signatureCell})
            if (!own->empty() && pqStringMatch_cmpNoCase(name, expanded(*own)) == 0) return false;
        // watermarkSeal_filterOf leaves this list and both own-cell names empty, so during seal
        // scans only the watermark and marker tests above can exclude a cell here.
        return !watermarkSeal_cellMatches(name, f.exclusionCells);
    }
    // Type 5 follows the reference switch on level 9 and the metadata switch on any other level.
    case 5: return level == 9 ? f.switchB : f.switchA;
    case 100: return f.switchB;
    case 10: return f.switchA;
    case 96: return f.switchA && level != 2 && level != 5 && level != 6;
    // These types are left out whatever the filter says.
    case 8: case 9: case 38: case 39: case 44: case 66: case 95: case 97: case 98: case 99: case 101: case 102:
    case 103: case 105: case 106: case 107: case 108: case 110: case 111:
        return false;
    case 87: case 88: case 90: case 91: return f.rasterSwitch;
    case 92: case 93: case 94: return f.rasterFrameSwitch;
    // A tag is covered whenever its target cannot be decoded, found, read or split into records.
    // The target is not tested for being a watermark or own cell.
    case HOST_ELM_TAG: {
        // A tag goes with the element it is attached to.
        if (n < HOST_ELM_DISPLAY_BYTES) return true;
        HostElmInfo tag;
        if (hostElm_decode(element, hostElm_recordBytes(element, n), tag, nullptr) != HOST_SUCCESS) return true;
        HostModelRef* where = nullptr;
        uint32_t pos = 0;
        if (!model || hostElmdscr_findById(hostModel_file(model), tag.tagTarget, &where, &pos) != HOST_SUCCESS) return true;
        HostElmDescr target;
        if (hostElmdscr_read(where, pos, target, nullptr) != HOST_SUCCESS) return true;
        std::vector<HostElmComponent> records;
        if (hostElmdscr_records(target.bytes.data(), target.bytes.size(), records, nullptr) != HOST_SUCCESS) return true;
        // If the target has no records, the starting value is looked up as a level as it stands.
        uint32_t lowest = 0xFFFFFFFFu;
        for (const auto& r : records) lowest = std::min(lowest, hostElm_get32(target.bytes.data() + r.offset, HOST_ELM_OFS_LEVEL));
        if (levelExcluded(model, lowest, f)) return false;
        if (hostElm_get16(target.bytes.data(), 0) == HOST_ELM_CELL &&
            watermarkSeal_cellMatches(watermarkSeal_cellName(target.bytes.data(), target.bytes.size()), f.exclusionCells))
            return false;
        return true;
    }
    default: return true;
    }
}

// Only cell elements are scanned, and only hits with offset 0 are tested, using their header
// record bytes. Scan errors other than the end are skipped rather than ending the loop.
std::vector<uint32_t> watermarkRead_findCells(HostModelRef* model, bool markers) {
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
        if (markers ? watermarkSeal_isMarkerCell(hit.bytes, n) : watermarkSeal_isWatermarkCell(hit.bytes, n))
            out.push_back(hit.filePos);
    }
    hostScan_end(scan);
    return out;
}
