// Writing a feature onto a cell: the cell is replaced by the feature's cell from the cell
// libraries, at the element's origin and rotation and at the feature's scale where the scale
// differs, its component levels moved to the levels of the design file, and the old cell's
// enter-data fields carried across, dropped, or placed as separate texts as the user chooses.
#pragma once

#include "app/conform/pqSymbWrite.h"
#include "host/hostElmdscr.h"

// Replaces the cell of node (a cell header with its components) when its name, scale, library
// definition or levels differ.  HOST_ERROR when the replacement cannot be made (the reason was
// shown); node is then unchanged.
int pqSymbWriteCell_cell(HostElmNode& node, const PQLIB_SYMBOLOGYDIALOG& feature, const PQLIB_MATCHFLAGS& differs,
                     HostModelRef* model, PQSYMB_WRITEOPTIONS* options);
