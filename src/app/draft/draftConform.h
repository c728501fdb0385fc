// The conform pass as drafting sees it: whether a pass is showing an element, whether its
// conform-change option is on, taking a feature picked from the Drafting Menu as the chosen
// candidate, and ending the pass when drafting is reset (the hooks of DraftConformHooks that the
// drafting context starts with); and, while drafting places a cell feature that is conformed by
// ranges, the check of the cell scale the user types for it (an input monitor of the host).
// This module owns the id of that monitor and nothing else.
#pragma once

#include <string>

#include "app/draft/draftContext.h"

// The hooks that reach the conform pass itself.
DraftConformHooks draftConform_hooks();
// Installs the input monitor of the cell scale (again: the latest install stands).
void draftConform_installMonitor();
// Checks a typed active-scale keyin (as=V, active scale V, xs=V, ys=V, zs=V) against the cell
// scale ranges of the cell feature drafting is placing by ranges; true to let the keyin through,
// false when the scale is refused (the user told why).  Any other keyin passes.
bool draftConform_checkPlacementScale(const std::string& keyin);
