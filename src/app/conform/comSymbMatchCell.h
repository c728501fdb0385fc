// The cell checks of a comparison: cell name (a pattern at the feature's wildcard level), point
// or graphic kind, annotation cell and annotation scale, the X, Y and Z scales under the
// feature's scale mode, proportional scale, the cell's library (found in the feature's library
// or in the attached cell libraries), tags on the cell and enter-data fields.
#pragma once

#include "app/conform/comSymbMatchContext.h"

void comSymbMatch_cell(COMSYMB_MATCHCONTEXT& c);

// The drawing scales a feature's scale mode allows: 0 the caller's scale list (with the drawing
// scale), 2 the drawing scale and 1, anything else 1 alone.  Sets the scale and the list to use.
void comSymbMatchCell_scalesForMode(const COMSYMB_MATCHCONTEXT& c, int mode, double& scale, std::string& list,
                                bool& useList);
