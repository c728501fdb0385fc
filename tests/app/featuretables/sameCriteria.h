// Whole-record equality of two criteria records for tests: the records hold strings, so they
// are compared member by member through the criteria table, with the texts outside it.
#pragma once

#include <string>

#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureRecord.h"

namespace criteriatest {

inline bool same(const PQLIB_SYMBOLOGYDIALOG& a, const PQLIB_SYMBOLOGYDIALOG& b) {
    if (a.name.str() != b.name.str() || a.description.str() != b.description.str() || a.keyin.str() != b.keyin.str())
        return false;
    for (const std::string& name : featureKeyin_criteriaNames()) {
        std::string x, y;
        featureKeyin_getCriterionText(&a, name.c_str(), x);
        featureKeyin_getCriterionText(&b, name.c_str(), y);
        if (x != y) return false;
    }
    return true;
}

}  // namespace criteriatest
