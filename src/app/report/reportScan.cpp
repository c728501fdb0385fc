/*
 * Walks one model's elements, filters them and matches each against the feature tables, then hands
 * each checked element to a callback. reportScan_model starts a host scan with the conform scan's
 * element types. Each element is captured into a single reused record. The level list, the scan
 * types, the component switches, the period and the fence or clip region then filter it. What is
 * left is matched, and a failure gets its nearest feature. Whole elements and their components
 * arrive in one stream, and state carried between iterations decides whether a component is
 * checked. Counters go into the caller's summary, and the element passed to onElement is
 * overwritten on the next iteration.
 */
#include "app/report/reportScan.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "app/conform/featureMatch.h"
#include "app/conform/featureMatchInputs.h"
#include "app/conform/pqSymbCapture.h"
#include "app/conform/pqSymbMatch.h"
#include "app/conform/pqSymbTypes.h"
#include "app/featuretables/featureName.h"
#include "app/ground/mainSettings.h"
#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostFence.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"

namespace {

// The difference record's lines, without empty ones.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    // Blank lines from the difference text are dropped, so no empty entry shows as a difference.
    for (std::string& line : hostText_splitLines(text))
        if (!line.empty()) out.push_back(std::move(line));
    return out;
}

}  // namespace

// An empty list or "<ALL>" (any case) allows every level. Otherwise each comma-separated name is
// trimmed and compared without case, so the list "Walls, Doors" allows level "doors" on its second
// token.
bool reportScan_levelAllowed(const std::string& levels, const char* levelName) {
    if (levels.empty() || hostText_equalNoCase(levels, "<ALL>")) return true;
    size_t start = 0;
    // The loop runs while start is at most the list's length, so the last token, or an empty one
    // after a trailing comma, is still compared.
    while (start <= levels.size()) {
        size_t comma = levels.find(',', start);
        if (comma == std::string::npos) comma = levels.size();
        if (hostText_equalNoCase(hostText_trimBlanks(levels.substr(start, comma - start)), levelName)) return true;
        start = comma + 1;
    }
    return false;
}

// Errors from the scan or from reading elements are counted in the summary and reported through
// onProblem; only a scan that cannot start returns PQLIB_ERROR. A cancelled scan still ends its
// host scan and returns PQLIB_SUCCESS, with stopped set.
int reportScan_model(HostModelRef* model, PQLIB_SYMBOLOGYFEATURE* tables, const std::string& levels,
                     const std::function<void(const REPORT_SCAN_ELEMENT&)>& onElement,
                     const std::function<void(const std::string&)>& onProblem, REPORT_SCAN_SUMMARY* sum,
                     const REPORT_SCAN_OPTIONS& o) {
    std::string err;
    // The element types the settings scan (tags go with their elements); the components of cells
    // and complex elements too when component checking is on.
    HostScanCriteria criteria;
    featureMatchInputs_scanTypes(criteria);
    // Components are visited at all only when at least one of the two component switches is on;
    // further down, each switch governs its own kind of parent.
    criteria.components = gSettings.cfg.bCheckCellComponents || gSettings.cfg.bCheckComplexComponents;
    HostScan* scan = hostScan_begin(model, criteria, &err);
    if (!scan) {
        if (onProblem) onProblem(err);
        return PQLIB_ERROR;
    }
    // The inputs every check uses; the job's AllowRanges, and its default scale for a model that
    // has none of its own.
    FEATUREMATCH_INPUTS inputs = featureMatchInputs_forModel(model);
    inputs.useRanges = o.useRanges;
    // A positive job scale replaces the drawing scale only when the model has no scale of its own.
    if (o.defaultScale > 0 && !inputs.scaleFromModel) inputs.drawingScale = o.defaultScale;
    // One record, capture context and result are reused for every element, so the element handed
    // to onElement holds only until the next one is read.
    auto record = std::make_unique<PQLIB_SYMBOLOGY>();
    PQSYMB_CAPTURECONTEXT ctx;
    REPORT_SCAN_ELEMENT result;
    std::string display = hostModel_displayName(model);
    HostScanHit hit;
    HostElmDescr descr;
    int rc;
    using Clock = std::chrono::steady_clock;
    // The complex element whose components are being checked, and how many of them failed.
    uint32_t complexPos = 0;
    long complexErrors = 0, complexComponents = 0;
    bool skipComplex = false;
    // A component is checked only when its parent whole element was checked and failed to match,
    // so these track the most recent whole element.
    uint32_t headerPos = 0;  // the last whole element, whether it was checked and whether it matched
    bool headerChecked = false, headerMatched = false;
    while ((rc = hostScan_nextDescr(scan, hit, descr, &err)) != HOST_SCAN_END) {
        if (o.cancelled && o.cancelled()) {
            sum->stopped = true;
            break;
        }
        // An element the scan could not give back is counted as damaged, and the scan goes on to
        // the next one.
        if (rc != HOST_SUCCESS) {
            ++sum->damaged;
            if (onProblem) onProblem(err);
            continue;
        }
        if (!featureMatchInputs_isChecked(descr.bytes.data() + hit.offset, hit.type)) continue;
        // The parent's state is reset before its own capture and filters. A parent that fails to
        // read, is on a level not asked for or falls outside the fence keeps headerChecked false,
        // and its components are skipped.
        if (hit.offset == 0) {
            headerPos = hit.filePos;
            headerChecked = headerMatched = false;
        }
        if (pqSymbCapture_readFromElementExt(&descr, nullptr, hit.filePos, model, record.get(), &ctx) != PQLIB_SUCCESS) {
            ++sum->damaged;
            if (onProblem)
                onProblem(display + ": element at file position " + std::to_string(hit.filePos) + " could not be read");
            continue;
        }
        if (!reportScan_levelAllowed(levels, record->levelName)) continue;
        const uint8_t* element = descr.bytes.data() + hit.offset;
        if (o.scanTypes && !pqSymb_elmIsScannedFor(record->elementType, record.get())) continue;
        if (hit.offset != 0) {
            // A component: checked on its own only in a cell that conforms to no feature (an orphan
            // cell) or a complex element that does not, as the component switches allow.
            int headerType = hostElm_get16(descr.bytes.data(), HOST_ELM_OFS_TYPE) & 0x7F;
            bool cellPart = headerType == HOST_ELM_CELL || headerType == HOST_ELM_SHAREDCELLDEF;
            if (cellPart ? !gSettings.cfg.bCheckCellComponents : !gSettings.cfg.bCheckComplexComponents) continue;
            // An element left out as a whole leaves out its components as well.
            if (descr.filePos == headerPos && (!headerChecked || headerMatched)) continue;
            // The first component of a new parent resets its failure count and the skip flag.
            if (descr.filePos != complexPos) {
                complexPos = descr.filePos;
                complexErrors = 0;
                complexComponents = 0;
                skipComplex = false;
                std::vector<HostElmComponent> parts;
                // The parent's component count is its number of records less one. If the records
                // cannot be listed it stays 0.
                if (hostElmdscr_records(descr.bytes.data(), descr.bytes.size(), parts, nullptr) == HOST_SUCCESS)
                    complexComponents = static_cast<long>(parts.size()) - 1;
            }
            if (skipComplex) continue;
        }
        // The period and region tests apply only to whole elements. Their components are left out
        // through the parent tests above.
        if ((o.inPeriod || o.fenceOnly || !o.clip.empty()) && hit.offset == 0) {
            bool inside = true;
            if (o.inPeriod) inside = o.inPeriod(hostElm_getDouble(element, HOST_ELM_OFS_MTIME));
            if (inside && (o.fenceOnly || !o.clip.empty())) {
                HostElmInfo info;
                // An element that is not graphic, or cannot be decoded, counts as outside whenever
                // a fence or clip is asked for.
                inside = hostElm_isGraphic(element) &&
                         hostElm_decode(element, hostElm_recordBytes(element, descr.bytes.size() - hit.offset), info,
                                        nullptr) == HOST_SUCCESS &&
                         (!o.fenceOnly || hostFence_rangeOverlaps(info.range)) &&
                         (o.clip.empty() || hostFence_polygonOverlapsRange(o.clip, info.range));
            }
            if (!inside) {
                ++sum->outside;
                continue;
            }
        }
        ++sum->checked;
        result.record = record.get();
        result.filePos = hit.filePos;
        // The element id is copied byte by byte from a fixed offset in the captured header.
        std::memcpy(&result.elementId, record->elementHeader + 16, sizeof result.elementId);
        result.nearest.clear();
        result.differences.clear();
        auto t0 = Clock::now();
        // Without tables every element counts as failed and gets no nearest feature.
        result.feature = tables ? featureMatch_findWith(tables, record.get(), inputs, model) : nullptr;
        if (hit.offset == 0) {
            headerChecked = true;
            headerMatched = result.feature != nullptr;
        }
        if (result.feature) {
            ++sum->passed;
        } else {
            ++sum->failed;
            if (tables) {
                std::vector<FeatureMatchRank> ranks = featureMatch_rank(tables, record.get(), FEATUREMATCH_RANK_SCORE, model, &inputs);
                const FeatureMatchRank* best = nullptr;
                // The highest score wins, and among equal scores the first ranked is kept.
                for (const FeatureMatchRank& r : ranks)
                    if (!best || r.value > best->value) best = &r;
                if (best) {
                    feature_buildFullPathNameAExt(result.nearest, best->feature, false, false);
                    std::string differences;
                    featureMatch_differencesWith(best->feature, record.get(), inputs, &differences, nullptr, model);
                    result.differences = splitLines(differences);
                }
            }
            // A cell whose components fail by the thousand: asked before going on with it.
            if (hit.offset != 0 && o.orphanLimit > 0 && o.orphanContinue && ++complexErrors % o.orphanLimit == 0 &&
                !o.orphanContinue(complexComponents, complexPos, o.orphanLimit))
                skipComplex = true;
        }
        // The time counts matching, ranking and differences, but not capture or filtering.
        sum->matchSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        if (onElement) onElement(result);
    }
    hostScan_end(scan);
    return PQLIB_SUCCESS;
}
