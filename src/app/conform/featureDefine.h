// Features made from an element: the feature that the conform pass builds from the current
// element's symbology for Ignore all (so that later elements like it match it), for Change all
// and the "all" actions (to find the elements like it), and for Add (the user completes it).
// The feature is new and unlinked; the caller links it into a table or frees it.
#pragma once

#include "app/featuretables/featureRecord.h"

// A feature whose criteria are the record's symbology: its feature type from the element type,
// the basic toggles (type, level, colour, weight, style) and those of the element's kind (cell
// name; text font, width and height), its name generated from the criteria (flag autoName) and
// its description from the symbology.  With drawingScale > 0 the sizes are divided by it, so
// that the feature stands for the element at that drawing scale.  Null when memory runs out.
PQLIB_SYMBOLOGYFEATURE* featureDefine_featureFromSymbology(const PQLIB_SYMBOLOGY* record, double drawingScale);
// The description the feature gets: the element's type, level, colour, weight and style (and
// cell name or font and size), at most 511 characters (cut to the description field).
std::string featureDefine_describeSymbology(const PQLIB_SYMBOLOGY* record);
