// The element-type mask of a feature type: whether it admits no element type.
#pragma once

#include <cstdint>

// True when all toggles are zero (and for null).
bool featureTypeMask_isEmpty(const int32_t* mask);
