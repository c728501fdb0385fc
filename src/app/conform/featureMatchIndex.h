// The index in front of the depth-first search for an element's feature.  For a walk list (a
// table root or the forest head) it numbers the features in walk order and files each one under
// the element types its type gate lets through and, when it compares its level by name alone,
// under that name as the level comparison sees it (upper-cased character by character).
// Features it cannot key by level (no level comparison, or a level range string in use) are
// kept per element type and always offered.  A search offers, in walk order, only the features
// that the type gate and the level comparison do not already rule out, so the first one the
// caller's test accepts is the feature the plain walk would have found.
//
// It also keeps each feature's quick form (comSymbMatch_quickForm), which answers most
// comparisons of a search without reading the feature record itself.
//
// Indexes are built on first use and kept for a few lists; all of them are dropped when the
// feature trees change (featureTree_getChangeCount), so criteria edited in place must be told
// (featureTree_noteChanged) before the next search.  Everything runs on the host's one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/featuretables/featureRecord.h"

// The caller's full comparison of one candidate; true accepts it and ends the search.
using FeatureMatchIndexTest = bool (*)(const PQLIB_SYMBOLOGYFEATURE* feature, void* argument);

// The first feature of the walk from list (the list, its descendants, its following siblings
// and theirs, node before children before next sibling) that passes test, among those the
// element's type and level leave possible.  useRanges must be what test compares with: with
// it, features whose level range string is switched on are offered whatever the level.  Null
// when none passes.
// quickForms: test is the plain first-match comparison (feature_matchBySymbology, stopping at
// the first difference, with this useRanges), so the index may answer it from the quick form it
// keeps of each feature (comSymbMatch_quickForm) and call test only where that cannot tell.
PQLIB_SYMBOLOGYFEATURE* featureMatchIndex_findFirst(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGY* element,
                                                    bool useRanges, FeatureMatchIndexTest test, void* argument,
                                                    bool quickForms = false);

// What the index of a list holds: features filed, of them the ones offered for every level,
// and the memory it takes in bytes.  Builds the index when it is not there.
struct FeatureMatchIndexStats {
    size_t features = 0;
    size_t anyLevel = 0;
    size_t levelKeys = 0;
    size_t bytes = 0;
};
FeatureMatchIndexStats featureMatchIndex_getStats(PQLIB_SYMBOLOGYFEATURE* list);
