// The dimension checks of a comparison (Dimension features, and Note features whose element is a
// dimension or a cell): the dimension style, then every per-property value of the dimension
// against the feature's sample dimension, each by its own toggle, in a fixed order.  Distances
// are compared under the drawing scale, colours and weights by number, styles by name.
#pragma once

#include "app/conform/comSymbMatchContext.h"

void comSymbMatch_dim(COMSYMB_MATCHCONTEXT& c);
// The words of a terminator kind ("default", "symbol", "cell"), arrowhead ("Open", "Closed",
// "filled"), location ("inline", "above", "outside", "top-left") and justification ("Left",
// "Centre > Right", "Right", "Centre > Left"); "" for other numbers.
const char* comSymbMatchDim_dimArrowheadName(int arrowhead);
const char* comSymbMatchDim_dimLocationName(int location);
const char* comSymbMatchDim_dimJustificationName(int justification);
