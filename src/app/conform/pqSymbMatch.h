// Finding the feature a captured symbology record matches, with the matcher's options.
#pragma once

#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"

struct HostModelRef;
struct PQSYMB_CAPTURECONTEXT;

// The first feature of the list (a table root, or the forest head for every loaded table) and
// everything below it, node before children before next sibling, that the element matches;
// null when none.  Only the features that the element's type and level leave possible are
// compared (featureMatchIndex); the result is the one featureMatch_findByWalk gives.
PQLIB_SYMBOLOGYFEATURE* pqSymb_findMatchingFeatureExt(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGY* element,
                                                      bool useRanges, bool applyScale, double drawingScale,
                                                      double errorUors, double errorScale, const char* scaleList,
                                                      HostModelRef* model);
