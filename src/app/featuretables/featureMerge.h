// Merging two features into one: the second's criteria and options folded into the first.
#pragma once

#include "app/featuretables/featureRecord.h"

// Merges source into target so that the target accepts what either accepted: the element-type
// toggles are joined; a basic property (level, colour, weight, line style) that the source does
// not compare is no longer compared; one that both compare with different values adds the
// source's value (and the source's range string) to the target's range string and switches that
// range on.  The keyin text is built again.  PQLIB_ERROR, target unchanged, when a range string
// would overflow or the keyin text cannot be built.
int featureMerge_mergeTwoFeatures(PQLIB_SYMBOLOGYFEATURE* target, const PQLIB_SYMBOLOGYFEATURE* source);
