/*
 * Matches element symbology records against the features of a feature table in three ways: a
 * yes-or-no test of one feature, a search for the first matching feature, and a ranking of every
 * compatible feature by score. Each path leads into featureMatch_matchBySymbologyExt and
 * comSymb_match. The searches and the ranking hold a ComSymbMatchColourCacheScope for their whole
 * walk, and walk callbacks receive their parameters through small structs passed by pointer. The
 * *With variants take tolerances and the scale list from a FEATUREMATCH_INPUTS, always with
 * scaling applied. The file also counts duplicates in a table and picks where a walk over a
 * table's features begins.
 */
#include "app/conform/featureMatch.h"

#include <algorithm>
#include <cstdarg>

#include "app/conform/comSymbMatch.h"
#include "app/conform/comSymbMatchContext.h"
#include "app/conform/comSymbMatchTags.h"
#include "app/conform/comSymbTolerance.h"
#include "app/conform/featureFuncCompare.h"
#include "app/conform/featureMatchIndex.h"
#include "app/conform/featureMatchInputs.h"
#include "app/conform/flatListFunc.h"
#include "app/conform/pqSymbCapture.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/tools/toolsDrawingScale.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringMatch.h"

namespace {

// Groups, separators and features of unknown type are never candidates; both the match test and
// the ranking skip them.
bool neverMatches(const PQLIB_SYMBOLOGYFEATURE* feature) {
    return (feature->flags & FEATURE_FLAG_GROUP) || feature->symbology.featureType == FEATURE_TYPE_UNKNOWN ||
           feature->symbology.featureType == FEATURE_TYPE_SEPARATOR;
}

// Bundles the match parameters so they can reach walk callbacks as a single pointer.
struct FindArgs {
    const PQLIB_SYMBOLOGY* element;
    bool useRanges, applyScale;
    double drawingScale, errorUors, errorScale;
    const char* scaleList;
    HostModelRef* model;
};

bool matches(const PQLIB_SYMBOLOGYFEATURE* feature, const FindArgs& a) {
    return feature_matchBySymbology(feature, a.element, a.useRanges, a.applyScale, a.drawingScale, a.errorUors,
                                    a.errorScale, a.scaleList, a.model);
}

int findOne(PQLIB_SYMBOLOGYFEATURE* feature, va_list args) {
    // The FindArgs pointer is the first variadic argument. Returning 1 for a match ends the walk
    // at this feature.
    return matches(feature, *va_arg(args, const FindArgs*)) ? 1 : 0;
}




}  // namespace

bool feature_matchBySymbology(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element, bool useRanges,
                              bool applyScale, double drawingScale, double errorUors, double errorScale,
                              const char* scaleList, HostModelRef* model) {
    // The plain test collects no differences or flags and stops at the first mismatch.
    return featureMatch_matchBySymbologyExt(feature, element, useRanges, applyScale, drawingScale, errorUors, errorScale,
                                       scaleList, nullptr, nullptr, true, model);
}

bool featureMatch_matchBySymbologyExt(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element, bool useRanges,
                                 bool applyScale, double drawingScale, double errorUors, double errorScale,
                                 const char* scaleList, std::string* differences, PQLIB_MATCHFLAGS* flags,
                                 bool stopAtFirst, HostModelRef* model) {
    // A null feature or element, or a feature that never matches, gives false without any
    // comparison.
    if (!feature || !element || neverMatches(feature)) return false;
    ComSymbMatchFeatureNodeScope node(feature);
    // Without applyScale, the drawing scale is taken as 1.0 and no scale list is passed, so sizes
    // compare as stored.
    return comSymb_match(&feature->symbology, element, applyScale ? drawingScale : 1.0, errorUors, errorScale,
                         applyScale ? scaleList : nullptr, differences, useRanges, flags, stopAtFirst, nullptr, model);
}

PQLIB_SYMBOLOGYFEATURE* featureMatch_findMatchingFeatureForRead(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGY* element,
                                                          PQSYMB_CAPTURECONTEXT* context, bool useRanges,
                                                          bool applyScale, double drawingScale, double errorUors,
                                                          double errorScale, const char* scaleList,
                                                          HostModelRef* model) {
    if (!list || !element) return nullptr;
    // Held for the whole search, so every comparison made during it runs inside the same scope.
    ComSymbMatchColourCacheScope colours;
    struct ReadArgs {
        FindArgs find;
        PQLIB_SYMBOLOGY* record;
        PQSYMB_CAPTURECONTEXT* context;
    } args{{element, useRanges, applyScale, drawingScale, errorUors, errorScale, scaleList, model}, element, context};
    return featureMatchIndex_findFirst(
        list, element, useRanges,
        [](const PQLIB_SYMBOLOGYFEATURE* f, void* arg) {
            auto* a = static_cast<ReadArgs*>(arg);
            // The whole comparison reads the whole record.
            pqSymbCapture_completeRead(a->record, a->context);
            return matches(f, a->find);
        },
        &args, true);
}

PQLIB_SYMBOLOGYFEATURE* featureMatch_findByWalk(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGY* element,
                                                bool useRanges, bool applyScale, double drawingScale, double errorUors,
                                                double errorScale, const char* scaleList, HostModelRef* model) {
    if (!list || !element) return nullptr;
    ComSymbMatchColourCacheScope colours;
    FindArgs args{element, useRanges, applyScale, drawingScale, errorUors, errorScale, scaleList, model};
    // Walks the list in order without the index and returns the first feature that findOne
    // accepts.
    return featureTable_modifyFeatureListV(list, findOne, &args);
}

PQLIB_SYMBOLOGYFEATURE* featureMatch_findWith(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGY* element,
                                              const FEATUREMATCH_INPUTS& in, HostModelRef* model) {
    // Scaling is always applied here, with the inputs' tolerances and scale list.
    return pqSymb_findMatchingFeatureExt(list, element, in.useRanges, true, in.drawingScale, in.errorUors, in.errorScale,
                                         in.list(), model);
}

PQLIB_SYMBOLOGYFEATURE* featureMatch_findForReadWith(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGY* element,
                                                     PQSYMB_CAPTURECONTEXT* context, const FEATUREMATCH_INPUTS& in,
                                                     HostModelRef* model) {
    return featureMatch_findMatchingFeatureForRead(list, element, context, in.useRanges, true, in.drawingScale,
                                                   in.errorUors, in.errorScale, in.list(), model);
}

bool featureMatch_matchWith(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element,
                            const FEATUREMATCH_INPUTS& in, HostModelRef* model) {
    return feature_matchBySymbology(feature, element, in.useRanges, true, in.drawingScale, in.errorUors, in.errorScale,
                                    in.list(), model);
}

bool featureMatch_differencesWith(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element,
                                  const FEATUREMATCH_INPUTS& in, std::string* differences, PQLIB_MATCHFLAGS* flags,
                                  HostModelRef* model) {
    // A local flags block stands in when the caller passes none, so the comparison always has one
    // to fill. Passing false for stopAtFirst collects every difference, not just the first.
    PQLIB_MATCHFLAGS own{};
    return featureMatch_matchBySymbologyExt(feature, element, in.useRanges, true, in.drawingScale, in.errorUors,
                                            in.errorScale, in.list(), differences, flags ? flags : &own, false, model);
}

double featureMatch_rankValue(const PQLIB_MATCHSCORE& s, int form) {
    // The total is at least 1, so a score with no properties counted divides safely: 0 matched and
    // 0 mismatched gives a total of 1.
    uint32_t total = std::max<uint32_t>(1, s.matched + s.mismatched);
    if (form == FEATUREMATCH_RANK_MATCHED) return s.matched;
    // The percent form is a fraction from 0 to 1 here; featureMatch_formatScore multiplies by 100
    // only for display.
    if (form == FEATUREMATCH_RANK_PERCENT) return static_cast<double>(s.matched) / total;
    // Integer mean of the score over all properties: a score of 1000 over 9 matched and 1
    // mismatched gives 100, which is cut to 99 below because one property failed.
    uint32_t mean = s.score / total;
    // A mean of 99.6 points over many properties is not a feature the element conforms to.
    if (s.mismatched > 0 && mean > 99) mean = 99;
    return mean;
}

std::string featureMatch_formatScore(const PQLIB_MATCHSCORE& s, int form) {
    uint32_t total = std::max<uint32_t>(1, s.matched + s.mismatched);
    // With 3 of 4 matched, the percent form shows "75%". The score form pads the rank value to
    // three places, as " 99%". The matched form shows the count in two digits, as "07".
    if (form == FEATUREMATCH_RANK_PERCENT)
        return pqStringDynamic_format("%02.0lf%%", static_cast<double>(s.matched) / total * 100.0);
    if (form == FEATUREMATCH_RANK_SCORE)
        return pqStringDynamic_format("%3d%%", static_cast<int>(featureMatch_rankValue(s, form)));
    return pqStringDynamic_format("%02d", static_cast<int>(s.matched));
}

std::vector<FeatureMatchRank> featureMatch_rank(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGY* element, int form,
                                                HostModelRef* model, const FEATUREMATCH_INPUTS* inputs) {
    std::vector<FeatureMatchRank> out;
    // A null list or element gives an empty ranking.
    if (!list || !element) return out;
    ComSymbMatchColourCacheScope colours;
    // Read once for the whole ranking, not once for each feature.
    const FEATUREMATCH_INPUTS own = inputs ? FEATUREMATCH_INPUTS{} : featureMatchInputs_forModel(model);
    if (!inputs) inputs = &own;
    bool shapesAsLinear = featureType_getShapesAsLinear();
    struct Walk {
        std::vector<FeatureMatchRank>* out;
        const PQLIB_SYMBOLOGY* element;
        int form;
        bool shapesAsLinear;
        HostModelRef* model;
        const FEATUREMATCH_INPUTS* inputs;
    } walk{&out, element, form, shapesAsLinear, model, inputs};
    featureTable_modifyFeatureList(
        list,
        [](PQLIB_SYMBOLOGYFEATURE* f, void* arg) -> int {
            auto* w = static_cast<Walk*>(arg);
            if (neverMatches(f)) return 0;
            // The element's type is mapped using this feature's B-spline setting and the session's
            // shapes setting before the compatibility test. The same element can therefore be
            // compatible with one feature and not with another.
            int elementType = featureType_getFeatureTypeExt(w->element->elementType, f->symbology.bsplineAsLinear,
                                                        w->shapesAsLinear);
            if (!feature_typesAreCompatible(elementType, f->symbology.featureType, w->shapesAsLinear)) return 0;
            FeatureMatchRank r;
            r.feature = f;
            // The score form uses the advanced score; the matched and percent forms use the plain
            // one.
            if (w->form == FEATUREMATCH_RANK_SCORE)
                flatListFunc_getAdvancedMatchScore(f, w->element, &r.score, w->model, *w->inputs);
            else flatListFunc_getMatchScore(f, w->element, &r.score, w->model, *w->inputs);
            r.text = featureMatch_formatScore(r.score, w->form);
            r.value = featureMatch_rankValue(r.score, w->form);
            w->out->push_back(std::move(r));
            return 0;
        },
        &walk);
    // Highest value first. The stable sort keeps features with equal values in walk order.
    std::stable_sort(out.begin(), out.end(),
                     [](const FeatureMatchRank& a, const FeatureMatchRank& b) { return a.value > b.value; });
    return out;
}

int featureMatch_findDuplicates(PQLIB_SYMBOLOGYFEATURE* table) {
    // A null table has no duplicates and gives 0.
    if (!table) return 0;
    struct Walk {
        PQLIB_SYMBOLOGYFEATURE* table;
        bool cancelled;
    } walk{table, false};
    featureTable_modifyFeatureList(
        featureMatch_tableFeatures(table),
        [](PQLIB_SYMBOLOGYFEATURE* f, void* arg) -> int {
            auto* w = static_cast<Walk*>(arg);
            // Each feature is compared with the whole table, and a Cancel stops the comparisons
            // that remain.
            if (featureFunc_compareSymbology(f, w->table) != PQLIB_SUCCESS) {
                w->cancelled = true;
                return 1;
            }
            return 0;
        },
        &walk);
    // The count includes features flagged before this call, and it is still returned after a
    // cancel.
    int flagged = 0;
    featureTable_modifyFeatureList(
        featureMatch_tableFeatures(table),
        [](PQLIB_SYMBOLOGYFEATURE* f, void* arg) -> int {
            if (f->flags & FEATURE_FLAG_FLAGGED) ++*static_cast<int*>(arg);
            return 0;
        },
        &flagged);
    return flagged;
}

// Where a walk over one table starts: a table root stands for its features alone (walking from
// the root itself would go on into the tables after it).
PQLIB_SYMBOLOGYFEATURE* featureMatch_tableFeatures(PQLIB_SYMBOLOGYFEATURE* table) {
    // A table root, meaning a group with no parent, is replaced by its first child. A non-root
    // group or a plain feature is returned unchanged, so the walk begins at it and runs on past
    // it.
    return table && !table->parent && (table->flags & FEATURE_FLAG_GROUP) ? table->firstChild : table;
}
