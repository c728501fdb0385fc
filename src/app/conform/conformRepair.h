// What a change of the conform pass also repairs when the user has asked for it:
//   - tag values (Conform iAutoFixTagValues): the tags the element carries take the values the
//     feature requires, where the feature gives a plain value (a pattern or a numeric range
//     names no one value and is left for the user);
//   - multi-line dimensions (Conform iAttemptMultiLineDimRepair): a dimension whose text the user
//     edited (it may run over several lines) keeps the text layout it had (margins,
//     justification, frame) when the change puts it under a new dimension style, which would
//     otherwise lay the edited lines out again from the style.
// Each repair is one more whole-element write after the change.  Nothing is kept between calls.
#pragma once

#include <cstdint>
#include <vector>

#include "app/featuretables/featureRecord.h"
#include "host/hostElm.h"

struct HostModelRef;

// Sets the element's tags to the feature's required plain values; the number of tags changed,
// or -1 when a tag could not be written (*err says why).
int conformRepair_fixTagValues(HostModelRef* model, uint32_t filePos, const PQLIB_SYMBOLOGYDIALOG& feature,
                               std::string* err);

// The text layout of a dimension whose text was edited, taken before a change.
struct CONFORM_DIMLAYOUT {
    bool take = false;                    // an edited dimension: put the layout back after the change
    std::vector<HostDimSetting> settings; // its own text-layout settings
};
CONFORM_DIMLAYOUT conformRepair_takeDimLayout(HostModelRef* model, uint32_t filePos);
// Puts the layout back onto the dimension (settings it no longer carries are added again, in one
// write).  HOST_SUCCESS also when there was nothing to do.
int conformRepair_restoreDimLayout(HostModelRef* model, uint32_t filePos, const CONFORM_DIMLAYOUT& layout, std::string* err);
