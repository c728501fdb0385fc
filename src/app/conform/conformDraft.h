// The conform pass as drafting sees it: whether a pass is showing an element, whether the
// conform-change option is on (a feature picked from the Drafting Menu then becomes the feature
// the element is to be changed to), taking such a feature as the chosen candidate, and ending
// the pass when drafting is reset; and, while drafting places a cell feature that is conformed by
// ranges, the check of the cell scale the user types for it.  This module installs those hooks
// into drafting and the host's input and owns nothing else; the option lives in the conform state.
#pragma once

#include <string>

#include "app/featuretables/featureRecord.h"

// Installs the hooks (again: the latest install stands).
void conformDraft_installHooks();
// The feature picked in drafting becomes the chosen candidate of the element shown.
// PQLIB_SUCCESS, or PQLIB_ERROR when no element is shown or the feature is not a candidate.
int conformDraft_setFeature(PQLIB_SYMBOLOGYFEATURE* feature);
// Checks a typed active-scale keyin (as=V, active scale V, xs=V, ys=V, zs=V) against the cell
// scale ranges of the cell feature drafting is placing by ranges; true to let the keyin through,
// false when the scale is refused (the user told why).  Any other keyin passes.
bool conformDraft_checkPlacementScale(const std::string& keyin);
// Sets the conform-change option from "on", "off" or "" (which turns it over).  HOST_ERROR
// for any other text.
int conformDraft_setChangeOption(const std::string& value);
