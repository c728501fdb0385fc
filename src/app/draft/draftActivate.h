// Activating a drafting feature: placement (the feature's keyins and the settings that have no
// keyin), applying the feature to the selection set (a primitive whose accept writes the feature
// onto every selected element), and handing it to the conform pass as the new feature of the
// element under review.  Also the walk over the features Draft offers and re-opening the Drafting
// Menu (the by-ranges text size commands are draftByRanges').  The state lives in the draft context.
//
// Messages:
//   the reason of feature_isAllowedInModel, for a feature not allowed in the active model
//   "Unknown feature activated in Draft menu.\n\nTry reloading the Feature Tables."
// Titles of the Drafting Menu: "Place '%s'", "Conform to '%s'", "Conform Change to '%s'",
// and "Drafting Menu" after a reset.
#pragma once

#include <cstdint>

#include "app/featuretables/featureRecord.h"
#include "host/hostElm.h"

// Activates a feature (a record, or only an id, or neither with a fallback name and key-in
// text): 0 or 32768.  dialog is the Drafting Menu dialog it was picked in (0 when none) and table
// the root of its table (may be null).
int draft_callByFeature(int dialog, PQLIB_SYMBOLOGYFEATURE* table, PQLIB_SYMBOLOGYFEATURE* feature, const char* name,
                        const char* keyinText, uint32_t featureId);
// Applies what has no keyin: the pattern command when the feature defines a pattern the host
// does not have yet, and a Hatch feature's area, fill and pattern settings.
int draft_setNonKeyinSettings(const PQLIB_SYMBOLOGYFEATURE* feature);
// The accept of the selection-set mode: the feature last activated onto every selected element.
void draft_dataFunc(int view, const HostPoint& point);
// The reset: title back to "Drafting Menu", a conform pass started from Draft stopped, the
// host's default command started.
void draft_resetFunc();
// The feature as the new feature of the element under review: 32768 when no conform dialog is
// open (or it refuses).
int draft_matchConformFeature(PQLIB_SYMBOLOGYFEATURE* feature);
// Depth-first walk over the features Draft offers (hidden in Draft, hidden by the user and
// flagged features, with their children, left out); returns the first feature for which the
// callback returns non-zero, else null.
PQLIB_SYMBOLOGYFEATURE* draft_modifyFeatureList(PQLIB_SYMBOLOGYFEATURE* first,
                                                int (*callback)(PQLIB_SYMBOLOGYFEATURE* feature, void* context),
                                                void* context);
// Shows the Drafting Menu again when it is open (the tables changed), without asking for a pick.
int draft_initialise();
