/*
 * Searches a model for elements that match one symbology feature, either by walking the pass's
 * element scan from a start point or by checking each entry of the selection set. Both searches
 * use the same steps for each candidate: conformScan_prepareScan sets up a ConformGetNextErrorS,
 * the element is captured into its record with pqSymbCapture_readFromElementExt, and
 * featureMatch_matchWith tests that record against the feature with the prepared inputs. Only the
 * scan search applies the level filter, the component settings, the selection-only option and the
 * abort prompt, and it can ask about elements that also conform to another feature.
 */
#include "app/conform/conformFind.h"

#include <ctime>

#include "app/conform/conformCallback.h"
#include "app/conform/conformGlobal.h"
#include "app/conform/conformScan.h"
#include "app/conform/conformState.h"
#include "app/conform/featureMatch.h"
#include "app/conform/featureMatchInputs.h"
#include "app/conform/pqSymbTypes.h"
#include "app/featuretables/featureName.h"
#include "app/ground/mainSettings.h"
#include "app/tools/toolsDrawingScale.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostSelect.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"

bool conformFind_byFeature(const PQLIB_SYMBOLOGYFEATURE* feature, HostModelRef* model, uint32_t startPosition,
                           size_t startOffset, uint32_t* position, size_t* offset, bool askAlsoConforming,
                           bool* aborted) {
    if (aborted) *aborted = false;
    if (!feature || !model) return false;
    ConformGetNextErrorS s;
    conformScan_prepareScan(s, model);
    HostScanCriteria c;
    if (!conformScan_buildCriteria(model, conformState_state().levelFilter, c)) return false;
    // A startPosition of zero means the search starts at the beginning, at file position 1.
    c.startPos = startPosition ? startPosition : 1;
    std::string err;
    HostScan* scan = hostScan_begin(model, c, &err);
    if (!scan) return false;
    HostScanHit hit;
    HostElmDescr descr;
    bool found = false;
    int rc;
    // This is static, so once the user ticks "do not show" while choosing to skip, elements that
    // also conform are skipped without asking in every later call.
    static bool skipAlsoConforming = false;
    ConformLargeComplex large;
    while ((rc = hostScan_nextDescr(scan, hit, descr, &err)) != HOST_SCAN_END) {
        // Every successful hit goes to the large-complex tracker before the abort prompt and the
        // filters below, so it also sees components that are skipped later.
        if (rc == HOST_SUCCESS && c.components) large.visit(hit, descr);
        // The abort prompt is checked on every scan step, including failed reads, and breaking
        // here leaves found false.
        if (conformScan_askAbort("Abort Change-All operation?")) {
            if (aborted) *aborted = true;
            break;
        }
        if (rc != HOST_SUCCESS) continue;
        // Within the start element, components before startOffset are skipped, so the search
        // carries on from that point rather than from the element's header.
        if (startPosition && hit.filePos == startPosition && hit.offset < startOffset) continue;
        ++s.visited;
        // A nonzero offset is a component inside a complex element. The outer header type, taken
        // from the low seven bits of its type word, decides the setting: cells and shared cell
        // definitions follow bCheckCellComponents, and every other complex follows
        // bCheckComplexComponents.
        if (hit.offset != 0) {
            int headerType = hostElm_get16(descr.bytes.data(), HOST_ELM_OFS_TYPE) & 0x7F;
            bool cellPart = headerType == HOST_ELM_CELL || headerType == HOST_ELM_SHAREDCELLDEF;
            if (cellPart ? !gSettings.cfg.bCheckCellComponents : !gSettings.cfg.bCheckComplexComponents) continue;
        }
        const uint8_t* element = descr.bytes.data() + hit.offset;
        if (!featureMatchInputs_isChecked(element, hit.type)) continue;
        if (s.selectionOnly && !hostSelect_contains(model, hit.filePos)) continue;
        if (pqSymbCapture_readFromElementExt(&descr, element, hit.filePos, model, s.record.get(), &s.context) != PQLIB_SUCCESS)
            continue;
        if (!featureMatch_matchWith(feature, s.record.get(), s.inputs, model)) continue;
        if (askAlsoConforming && !skipAlsoConforming) {
            // The prompt comes up only when the element conforms to a feature other than the one
            // sought; conforming to the sought feature itself needs no question.
            if (PQLIB_SYMBOLOGYFEATURE* other = conformScan_findFeature(s.record.get(), s); other && other != feature) {
                std::string name;
                feature_buildFullPathNameAExt(name, other, false, false);
                const std::string text = pqStringDynamic_format(
                    "A matching element was found at file position %d that also matches defined feature:\n "
                    "'%s'.\n\nDisplay this element?",
                    static_cast<int>(hit.filePos), name.c_str());
                bool dontAsk = false;
                int choice = hostUi_radioChoice("conform.showConforming", "Show Conforming Features?", text,
                                                {"Show matching elements that also conform",
                                                 "Skip matching elements that also conform"},
                                                0, "Do not show this message in the future.", &dontAsk);
                // Only "skip" together with "do not show" is remembered; choosing "show" with the
                // box ticked still asks next time.
                if (dontAsk && choice == 1) skipAlsoConforming = true;
                // Any choice other than the first, such as skip, moves on to the next element and
                // leaves this one unreported.
                if (choice != 0) continue;
            }
        }
        *position = hit.filePos;
        *offset = hit.offset;
        found = true;
        break;
    }
    // The tracker is told whether the scan ended without a hit before the scan is closed.
    large.done(!found);
    hostScan_end(scan);
    return found;
}

std::vector<std::pair<uint32_t, size_t>> conformFind_bySelection(const PQLIB_SYMBOLOGYFEATURE* feature,
                                                                  HostModelRef* model) {
    std::vector<std::pair<uint32_t, size_t>> out;
    if (!feature || !model) return out;
    ConformGetNextErrorS s;
    conformScan_prepareScan(s, model);
    // Entries from other models are ignored. Each entry is read by its file position and captured
    // whole, with no element pointer, so the offset reported is always 0. Level filters and
    // component settings are not applied here.
    for (const HostSelectEntry& e : hostSelect_list()) {
        if (e.model != model) continue;
        HostElmDescr d;
        std::string err;
        if (hostElmdscr_read(model, e.filePos, d, &err) != HOST_SUCCESS) continue;
        if (pqSymbCapture_readFromElementExt(&d, nullptr, e.filePos, model, s.record.get(), &s.context) != PQLIB_SUCCESS)
            continue;
        if (featureMatch_matchWith(feature, s.record.get(), s.inputs, model)) out.emplace_back(e.filePos, 0);
    }
    return out;
}
