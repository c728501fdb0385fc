// What the conform pass offers drafting: the conform-change option (a feature picked from the
// Drafting Menu then becomes the feature the element shown is to be changed to) and taking such a
// feature as the chosen candidate.  Drafting, a floor above, calls these through the hooks it
// installs (draftConform).  This module owns nothing; the option lives in the conform state.
#pragma once

#include <string>

#include "app/featuretables/featureRecord.h"

// The feature picked in drafting becomes the chosen candidate of the element shown.
// PQLIB_SUCCESS, or PQLIB_ERROR when no element is shown or the feature is not a candidate.
int conformDraft_setFeature(PQLIB_SYMBOLOGYFEATURE* feature);
// Sets the conform-change option from "on", "off" or "" (which turns it over).  HOST_ERROR
// for any other text.
int conformDraft_setChangeOption(const std::string& value);
