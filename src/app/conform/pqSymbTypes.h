// Which elements the conform pass looks at: the element types the checking engine can capture
// (and the administrator has not switched off), and the types of the scan feature types the
// user has chosen (cells, linear, shapes, text, dimensions, notes, hatches, 3D objects, tags,
// any element).  Pure questions over gSettings.
#pragma once

#include "app/symbology/pqSymbology.h"

// Whether the engine checks elements of this type at all: a graphic type it captures, not
// switched off by the checking toggles (cells, text, tags, shared-cell definitions, 3D objects),
// and of a file kind that is checked (design files of this host hold V8 elements only).
bool pqSymb_elmIsSupported(int elementType);
// Whether the scan feature types ask for this element (record: its captured symbology, for the
// notes and hatches that share element types with others; may be null).
bool pqSymb_elmIsScannedFor(int elementType, const PQLIB_SYMBOLOGY* record);
// Whether any scan feature type is on.
bool pqSymbTypes_anyScanType();
