// An index in front of the first-match walk over feature tables.  A feature that compares the
// level (and, when ranges are used, has no level range string switched on) can only match
// elements whose level name equals its own ignoring case, so features are filed by their level
// name; the others (no level comparison, a level range in use, a level name outside ASCII, whose
// case folding the index does not repeat) are kept in one list that every element tries.  An
// element whose level name is outside ASCII (which may fold onto an ASCII name) tries them all.  A
// look-up merges the element's level list with that list in table order and tries the features
// in that order, so it returns exactly the feature the plain walk returns.
//
// The index holds pointers into the tables it was built from: rebuild it whenever they change,
// and do not use it after they are freed.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/featuretables/featureRecord.h"

struct HostModelRef;

struct COMSYMB_MATCHINDEX {
    struct Entry {
        uint32_t order;  // position in the walk over all tables
        PQLIB_SYMBOLOGYFEATURE* feature;
    };
    bool useRanges = false;
    std::unordered_map<std::string, std::vector<Entry>> byLevel;  // key: the level name, ASCII lower case
    std::vector<Entry> always;
    std::vector<Entry> all;  // every feature that can match: for element levels outside ASCII
};

// Builds the index over the tables, in the order given (each walked depth first).
void comSymbMatchIndex_build(const std::vector<PQLIB_SYMBOLOGYFEATURE*>& tables, bool useRanges,
                             COMSYMB_MATCHINDEX* index);
// The first feature the element matches, as pqSymb_findMatchingFeatureExt over the tables in turn
// would return it (with the index's useRanges); null when none.
PQLIB_SYMBOLOGYFEATURE* comSymbMatchIndex_find(const COMSYMB_MATCHINDEX& index, const PQLIB_SYMBOLOGY* element,
                                               bool applyScale, double drawingScale, double errorUors,
                                               double errorScale, const char* scaleList, HostModelRef* model);
