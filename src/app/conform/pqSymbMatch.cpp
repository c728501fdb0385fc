/*
 * Finds the first feature a captured symbology record matches, comparing it only with the features
 * its type and level leave possible. The matcher's options are packed into one local block. An
 * index walk calls back into feature_matchBySymbology for each candidate and returns the first
 * that matches in list order.
 */
#include "app/conform/pqSymbMatch.h"

#include <algorithm>
#include <cstdarg>

#include "app/conform/comSymbMatch.h"
#include "app/conform/comSymbMatchContext.h"
#include "app/conform/comSymbMatchTags.h"
#include "app/conform/comSymbTolerance.h"
#include "app/conform/featureFuncCompare.h"
#include "app/conform/featureMatch.h"
#include "app/conform/featureMatchIndex.h"
#include "app/conform/flatListFunc.h"
#include "app/conform/pqSymbCapture.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "app/ground/mainSettings.h"
#include "app/tools/toolsDrawingScale.h"

PQLIB_SYMBOLOGYFEATURE* pqSymb_findMatchingFeatureExt(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGY* element,
                                                      bool useRanges, bool applyScale, double drawingScale,
                                                      double errorUors, double errorScale, const char* scaleList,
                                                      HostModelRef* model) {
    // A null list or null record gives no match, before any cache scope is opened.
    if (!list || !element) return nullptr;
    // The colour cache scope is held for the whole walk, so every comparison made by the callback
    // runs inside it.
    ComSymbMatchColourCacheScope colours;
    // The callback is a captureless lambda that takes a void pointer, so the options travel in
    // this block. The block lives on this stack frame, and the walk ends before the function
    // returns.
    struct Args {
        const PQLIB_SYMBOLOGY* element;
        bool useRanges, applyScale;
        double drawingScale, errorUors, errorScale;
        const char* scaleList;
        HostModelRef* model;
    } args{element, useRanges, applyScale, drawingScale, errorUors, errorScale, scaleList, model};
    return featureMatchIndex_findFirst(
        list, element, useRanges,
        [](const PQLIB_SYMBOLOGYFEATURE* f, void* arg) {
            // The void pointer is the address of args passed below, so the cast back to Args is
            // the only valid reading.
            const auto& a = *static_cast<const Args*>(arg);
            return feature_matchBySymbology(f, a.element, a.useRanges, a.applyScale, a.drawingScale, a.errorUors,
                                            a.errorScale, a.scaleList, a.model);
        },
        &args, true);
}
