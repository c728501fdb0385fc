/*
 * Checks the elements of a model, and optionally of its references, against feature tables, and
 * reports each element's matched feature or, when none matches, its best-ranked candidates with
 * their differences. pqSymbCheck_model runs checkOne once per model and adds every model into one
 * summary. checkOne scans the model's descriptors and reads each checked element in two stages. It
 * searches the tables in order, and only for an unmatched element does it complete the record and
 * rank the candidates. The record, capture context and result are reused from element to element
 * within one model.
 */
#include "app/conform/pqSymbCheck.h"

#include <algorithm>
#include <memory>

#include "app/conform/comSymbMatchContext.h"
#include "app/conform/featureMatch.h"
#include "app/conform/featureMatchInputs.h"
#include "app/conform/pqSymbCapture.h"
#include "app/featuretables/featureName.h"
#include "app/ground/mainSettings.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostRef.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"

namespace {

// Empty pieces are dropped: "a\n\nb\n" gives {"a", "b"}, and an empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        if (nl > start) out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

std::string fullName(const PQLIB_SYMBOLOGYFEATURE* f) {
    std::string name;
    feature_buildFullPathNameAExt(name, f, false, false);
    return name;
}

}  // namespace

// The criteria limit the scan to the element types featureMatchInputs_scanTypes sets; on failure
// checkOne expects null with err filled.
HostScan* pqSymbCheck_beginScan(HostModelRef* model, std::string* err) {
    HostScanCriteria criteria;
    featureMatchInputs_scanTypes(criteria);
    return hostScan_begin(model, criteria, err);
}

namespace {

// Returns PQLIB_ERROR only when the scan cannot begin. Unreadable elements are counted as damaged
// and reported, and the scan goes on. sum is added to, never reset, so one summary can cover
// several models.
int checkOne(HostModelRef* model, const std::vector<PQLIB_SYMBOLOGYFEATURE*>& tables,
             const PQSYMB_CHECKOPTIONS& o,
             const std::function<void(const PQSYMB_CHECKELEMENT&)>& onElement,
             const std::function<void(const std::string&)>& onProblem, PQSYMB_CHECKSUMMARY& sum) {
    std::string err;
    HostScan* scan = pqSymbCheck_beginScan(model, &err);
    if (!scan) {
        if (onProblem) onProblem(err);
        return PQLIB_ERROR;
    }
    // The check writes nothing, so the colour table and the symbology of each level are read once
    // for the whole model rather than once for every unmatched element's ranking.
    ComSymbMatchColourCacheScope lookups;
    const FEATUREMATCH_INPUTS inputs = featureMatchInputs_forModel(model);
    auto record = std::make_unique<PQLIB_SYMBOLOGY>();
    PQSYMB_CAPTURECONTEXT ctx;
    PQSYMB_CHECKELEMENT result;
    result.model = hostModel_displayName(model);
    HostScanHit hit;
    HostElmDescr descr;
    int rc;
    // Any code other than HOST_SUCCESS or HOST_SCAN_END counts as a damaged element rather than
    // ending the scan.
    while ((rc = hostScan_nextDescr(scan, hit, descr, &err)) != HOST_SCAN_END) {
        if (rc != HOST_SUCCESS) {
            ++sum.damaged;
            if (onProblem) onProblem(err);
            continue;
        }
        if (!featureMatchInputs_isChecked(descr.bytes.data() + hit.offset, hit.type)) continue;
        // Read in two stages: what the search needs first, the rest only when a candidate
        // compares more or the element is ranked below.
        if (pqSymbCapture_readForMatch(&descr, nullptr, hit.filePos, model, record.get(), &ctx) != PQLIB_SUCCESS) {
            ++sum.damaged;
            if (onProblem) onProblem(result.model + ": element at file position " + std::to_string(hit.filePos) +
                                     " could not be read");
            continue;
        }
        ++sum.checked;
        result.position = hit.filePos;
        result.type = record->elementType;
        result.typeName = record->elementTypeName.str();
        result.level = record->levelName.str();
        // result carries over from the previous element, so the per-element lists are cleared
        // here; the other fields are overwritten above.
        result.feature.clear();
        result.candidates.clear();
        PQLIB_SYMBOLOGYFEATURE* found = nullptr;
        // The first table that yields a match wins, and later tables are not searched.
        for (PQLIB_SYMBOLOGYFEATURE* table : tables)
            if ((found = featureMatch_findForReadWith(table, record.get(), &ctx, inputs, model)))
                break;
        if (found) {
            ++sum.matched;
            result.feature = fullName(found);
        } else {
            ++sum.unmatched;
            // Ranking reads the whole record, so it must be completed here, while the context
            // still holds this element.
            pqSymbCapture_completeRead(record.get(), &ctx);
            std::vector<FeatureMatchRank> ranks;
            for (PQLIB_SYMBOLOGYFEATURE* table : tables) {
                std::vector<FeatureMatchRank> r = featureMatch_rank(table, record.get(), FEATUREMATCH_RANK_SCORE, model, &inputs);
                ranks.insert(ranks.end(), r.begin(), r.end());
            }
            // A stable sort keeps the table order among equal scores, and the truncation after it
            // keeps only the highest maxCandidates (zero gives none).
            std::stable_sort(ranks.begin(), ranks.end(),
                             [](const FeatureMatchRank& a, const FeatureMatchRank& b) { return a.value > b.value; });
            if (ranks.size() > o.maxCandidates) ranks.resize(o.maxCandidates);
            for (const FeatureMatchRank& r : ranks) {
                PQSYMB_CHECKCANDIDATE c;
                c.feature = fullName(r.feature);
                // The rank value is truncated to an int for the report.
                c.score = static_cast<int>(r.value);
                std::string differences;
                featureMatch_differencesWith(r.feature, record.get(), inputs, &differences, nullptr, model);
                c.differences = splitLines(differences);
                result.candidates.push_back(std::move(c));
            }
        }
        if (onElement) onElement(result);
    }
    hostScan_end(scan);
    return PQLIB_SUCCESS;
}

}  // namespace

int pqSymbCheck_model(HostModelRef* model, const std::vector<PQLIB_SYMBOLOGYFEATURE*>& tables,
                      const PQSYMB_CHECKOPTIONS& options, const std::function<void(const PQSYMB_CHECKELEMENT&)>& onElement,
                      const std::function<void(const std::string&)>& onProblem, PQSYMB_CHECKSUMMARY* summary) {
    // A null model fails before any callback is made, and summary is left untouched.
    if (!model) return PQLIB_ERROR;
    PQSYMB_CHECKSUMMARY sum;
    int rc = checkOne(model, tables, options, onElement, onProblem, sum);
    // References are checked only when the main model's scan began. Their results go into the same
    // summary, but their errors do not change rc.
    if (rc == PQLIB_SUCCESS && options.references) {
        for (const HostRefEntry& ref : hostRef_enumerate(model)) {
            if (!ref.model) {
                if (onProblem) onProblem("reference '" + ref.path + "': " + ref.problem);
                continue;
            }
            checkOne(ref.model, tables, options, onElement, onProblem, sum);
        }
    }
    // The summary is written whenever it is given, even when rc is an error.
    if (summary) *summary = sum;
    return rc;
}
