// Copying options between features and merging one feature into another.
#pragma once

#include "app/featuretables/featureRecord.h"

// Copies the range strings (and whether they are regular expressions) from source to target.
int featureCopy_rangesText(PQLIB_SYMBOLOGYDIALOG* target, const PQLIB_SYMBOLOGYDIALOG* source);
// Copies which range strings apply.
int featureCopy_rangesToggles(PQLIB_SYMBOLOGYDIALOG* target, const PQLIB_SYMBOLOGYDIALOG* source);

// Copies the options of a compatible feature (types compatible under the shapes-as-linear
// setting): the source's keyin text, Draft placement options, range strings and toggles; then
// the target's criteria are read again from that keyin text and the keyin text is built from
// them.  The target keeps its name, description, feature type, element type and element-type
// toggles.  PQLIB_ERROR, target unchanged, for incompatible types or when the keyin text cannot
// be read or built.
int featureFunc_copyFeatureOptions(PQLIB_SYMBOLOGYFEATURE* target, const PQLIB_SYMBOLOGYFEATURE* source);

// Merges source into target so that the target accepts what either accepted: the element-type
// toggles are joined; a basic property (level, colour, weight, line style) that the source does
// not compare is no longer compared; one that both compare with different values adds the
// source's value (and the source's range string) to the target's range string and switches that
// range on.  The keyin text is built again.  PQLIB_ERROR, target unchanged, when a range string
// would overflow or the keyin text cannot be built.
int featureMerge_mergeTwoFeatures(PQLIB_SYMBOLOGYFEATURE* target, const PQLIB_SYMBOLOGYFEATURE* source);
