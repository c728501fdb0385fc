// Comparing a feature's symbology with an element's, and merging two comparisons.
#pragma once

#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"

struct HostModelRef;
struct PQSYMB_CAPTURECONTEXT;

// Compares one feature with every other non-group feature of the table (a table root: its
// features only; any other feature: it and what follows it): a feature whose
// symbology matches A's is offered for removal (flagged silently when the full names are the
// same ignoring case); two different features of the same full name are offered too.  Yes
// flags the other feature (FEATURE_FLAG_FLAGGED, removed by the caller), No goes on.  Returns
// PQLIB_ERROR when the user cancelled (the walk should stop), else PQLIB_SUCCESS.
int featureFunc_compareSymbology(PQLIB_SYMBOLOGYFEATURE* feature, PQLIB_SYMBOLOGYFEATURE* table);

// One pair of the above: `other` against `feature`.
int featureFunc_mergeComparison(PQLIB_SYMBOLOGYFEATURE* other, PQLIB_SYMBOLOGYFEATURE* feature);
