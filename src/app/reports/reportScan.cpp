/*
 * Checks one model for a report. The conform scan yields each element's description; the element
 * is captured into a symbology record, filtered by the design row's levels, and matched against
 * the feature tables. An unmatched element gets the best-ranked feature as its nearest one, along
 * with that feature's difference text split into lines. Each element's outcome goes to onElement
 * at once, and the summary's counters are added to rather than reset, so one summary can cover
 * several models.
 */
#include "app/reports/reportScan.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "app/conform/featureMatch.h"
#include "app/conform/pqSymbCapture.h"
#include "app/conform/pqSymbCheck.h"
#include "app/featuretables/featureName.h"
#include "app/main/mainSettings.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"

namespace {

// The difference record's lines, without empty ones.
std::vector<std::string> splitLines(const std::string& text) {
    // Keeps only the non-empty lines of the difference text.
    std::vector<std::string> out;
    for (std::string& line : hostText_splitLines(text))
        if (!line.empty()) out.push_back(std::move(line));
    return out;
}

}  // namespace

// An empty list, or "<ALL>" in any case, allows every level. Otherwise each comma-separated piece
// is trimmed and compared ignoring case, so "1, Roads" allows "roads". A trailing comma adds one
// more, empty piece.
bool reportScan_levelAllowed(const std::string& levels, const char* levelName) {
    if (levels.empty() || hostText_equalNoCase(levels, "<ALL>")) return true;
    size_t start = 0;
    while (start <= levels.size()) {
        size_t comma = levels.find(',', start);
        if (comma == std::string::npos) comma = levels.size();
        if (hostText_equalNoCase(hostText_trimBlanks(levels.substr(start, comma - start)), levelName)) return true;
        start = comma + 1;
    }
    return false;
}

int reportScan_model(HostModelRef* model, PQLIB_SYMBOLOGYFEATURE* tables, const std::string& levels,
                     const std::function<void(const REPORT_SCAN_ELEMENT&)>& onElement,
                     const std::function<void(const std::string&)>& onProblem, REPORT_SCAN_SUMMARY* sum) {
    std::string err;
    HostScan* scan = pqSymbCheck_beginScan(model, &err);
    if (!scan) {
        if (onProblem) onProblem(err);
        return PQLIB_ERROR;
    }
    // The scale values are read once per model and used for every element's match.
    const PQSYMB_CHECKSCALE checkScale = pqSymbCheck_scaleOf(model);
    const double scale = checkScale.scale, errorScale = checkScale.errorScale;
    const char* scaleList = checkScale.list();
    // One record and one result serve every element, so whatever onElement receives is overwritten
    // by the next element and must be copied to be kept.
    auto record = std::make_unique<PQLIB_SYMBOLOGY>();
    PQSYMB_CAPTURECONTEXT ctx;
    REPORT_SCAN_ELEMENT result;
    std::string display = hostModel_displayName(model);
    HostScanHit hit;
    HostElmDescr descr;
    int rc;
    using Clock = std::chrono::steady_clock;
    while ((rc = hostScan_nextDescr(scan, hit, descr, &err)) != HOST_SCAN_END) {
        // A description that cannot be read counts as damaged, and the scan goes on with the next
        // element.
        if (rc != HOST_SUCCESS) {
            ++sum->damaged;
            if (onProblem) onProblem(err);
            continue;
        }
        if (pqSymb_readFromElementExt(&descr, nullptr, hit.filePos, model, record.get(), &ctx) != PQLIB_SUCCESS) {
            ++sum->damaged;
            if (onProblem)
                onProblem(display + ": element at file position " + std::to_string(hit.filePos) + " could not be read");
            continue;
        }
        // Elements on levels the row excludes are skipped before counting, so checked holds only
        // elements on the allowed levels.
        if (!reportScan_levelAllowed(levels, record->levelName)) continue;
        ++sum->checked;
        result.record = record.get();
        result.filePos = hit.filePos;
        // The element id is copied bytewise out of the captured element header.
        std::memcpy(&result.elementId, record->elementHeader + 16, sizeof result.elementId);
        result.nearest.clear();
        result.differences.clear();
        auto t0 = Clock::now();
        // Without tables nothing matches, so every checked element counts as failed and gets no
        // nearest feature.
        result.feature = tables ? pqSymb_findMatchingFeatureExt(tables, record.get(), false, true, scale, 0, errorScale,
                                                                scaleList, model)
                                : nullptr;
        if (result.feature) {
            ++sum->passed;
        } else {
            ++sum->failed;
            if (tables) {
                std::vector<FeatureMatchRank> ranks = featureMatch_rank(tables, record.get(), FEATUREMATCH_RANK_SCORE, model);
                const FeatureMatchRank* best = nullptr;
                // The highest score wins. On a tie the earlier rank is kept, because only a
                // strictly greater value replaces it.
                for (const FeatureMatchRank& r : ranks)
                    if (!best || r.value > best->value) best = &r;
                if (best) {
                    feature_buildFullPathNameAExt(result.nearest, best->feature, false, false);
                    std::string differences;
                    PQLIB_MATCHFLAGS flags{};
                    // Matching again against the nearest feature, with the same scale arguments,
                    // writes the text of what differs.
                    feature_matchBySymbologyExt(best->feature, record.get(), false, true, scale, 0, errorScale,
                                                scaleList, &differences, &flags, false, model);
                    result.differences = splitLines(differences);
                }
            }
        }
        // The timed span covers the match and, for a failed element, also the ranking and the
        // difference text.
        sum->matchSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        if (onElement) onElement(result);
    }
    // The scan is ended only after the last element; damaged elements do not change the returned
    // success.
    hostScan_end(scan);
    return PQLIB_SUCCESS;
}
