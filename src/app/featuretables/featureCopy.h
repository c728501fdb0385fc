// The text and toggles of a feature's ranges, as copied between features (copying options is
// featureFunc's, merging featureMerge's).
#pragma once

#include "app/featuretables/featureRecord.h"

// Copies the range strings (and whether they are regular expressions) from source to target.
int featureCopy_rangesText(PQLIB_SYMBOLOGYDIALOG* target, const PQLIB_SYMBOLOGYDIALOG* source);
// Copies which range strings apply.
int featureCopy_rangesToggles(PQLIB_SYMBOLOGYDIALOG* target, const PQLIB_SYMBOLOGYDIALOG* source);
