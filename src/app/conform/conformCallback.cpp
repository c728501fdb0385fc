#include "app/conform/conformCallback.h"

#include <ctime>

#include "app/conform/conformScan.h"
#include "app/conform/conformState.h"
#include "app/conform/pqSymbTypes.h"
#include "app/featuretables/featureName.h"
#include "app/ground/mainSettings.h"
#include "host/hostElmdscr.h"
#include "host/hostFence.h"
#include "host/hostMsg.h"
#include "host/hostSelect.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// "Scanning file... N%" every 500 elements.
void progress(ConformGetNextErrorS& s, uint32_t filePos) {
    if (s.visited % 500 != 0 || s.lastPosition == 0) return;
    hostMsg_status(pqStringDynamic_format("Scanning file... %d%%", static_cast<int>(100.0 * filePos / s.lastPosition)));
}

}  // namespace

int conformCallback_elmDscr(const HostScanHit& hit, const HostElmDescr& descr, ConformGetNextErrorS& s) {
    // 1. Count it.
    ++s.visited;
    const uint8_t* element = descr.bytes.data() + hit.offset;
    // 2. A component: its complex element is the header of the descriptor.
    bool component = hit.offset != 0;
    int headerType = hostElm_get16(descr.bytes.data(), HOST_ELM_OFS_TYPE) & 0x7F;
    if (component) {
        bool cellPart = headerType == HOST_ELM_CELL || headerType == HOST_ELM_SHAREDCELLDEF;
        if (cellPart ? !gSettings.cfg.bCheckCellComponents : !gSettings.cfg.bCheckComplexComponents) return 0;
    }
    // 3. Scan period.
    if (s.periodOn && !component) {
        double modified = hostElm_getDouble(element, HOST_ELM_OFS_MTIME);
        if (!conformScan_inScanPeriod(s, modified)) {
            if (s.stats) ++s.stats->outsidePeriod;
            return 0;
        }
    }
    // 4. Fence, or the scan boundary: the element (a component by its complex element) is
    // passed when it lies outside every clip shape.
    bool graphic = hostElm_isGraphic(element);
    bool clipped = s.clips && !s.clips->empty();
    if (s.fenceOnly || clipped) {
        HostElmInfo info;
        std::string err;
        if (!graphic || hostElm_decode(descr.bytes.data(), hostElm_recordBytes(descr.bytes.data(), descr.bytes.size()),
                                       info, &err) != HOST_SUCCESS ||
            !(s.fenceOnly ? hostFence_rangeOverlaps(info.range) : conformBorder_overlaps(*s.clips, info.range)))
            return 0;
    }
    // 5. Selection.
    if (s.selectionOnly && !hostSelect_contains(s.model, hit.filePos)) return 0;
    // 6. Progress.
    progress(s, hit.filePos);
    // 7. Types.
    if (!featureMatchInputs_isChecked(element, hit.type)) return 0;
    // 8. Capture and match.
    if (pqSymbCapture_readFromElementExt(&descr, element, hit.filePos, s.model, s.record.get(), &s.context) != PQLIB_SUCCESS)
        return 0;
    if (!pqSymb_elmIsScannedFor(hit.type, s.record.get())) return 0;
    if (conformScan_findFeature(s.record.get(), s)) return 0;
    // 9. An unknown cell whose own parts all conform may pass.
    if (hit.type == HOST_ELM_CELL && !component && gSettings.cfg.bAllowUnknownConformingCells &&
        conform_matchCellComponents(descr, s))
        return 0;
    s.foundPosition = hit.filePos;
    s.foundOffset = hit.offset;
    s.foundHeader = component ? hit.filePos : 0;
    return 1;
}
