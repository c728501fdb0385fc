/*
 * Tests whether an element-type toggle array of FEATURE_ELEMENT_TYPES entries has no toggle set.
 */
#include "app/featuretables/featureTypeMask.h"

#include <string>

#include "app/featuretables/featureRecord.h"

bool featureTypeMask_isEmpty(const int32_t* mask) {
    if (!mask) return true;
    for (int i = 0; i < FEATURE_ELEMENT_TYPES; ++i)
        if (mask[i]) return false;
    return true;
}
