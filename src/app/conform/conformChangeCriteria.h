// The change-criteria window: before a change, the user may edit the symbology that will be
// written (level, colour, weight, line style, class; font and text size for texts; cell name and
// scales for cells).  It works on a copy of the criteria; on OK the copy is checked, its keyin
// text rebuilt and copied back.  A form of the host's user interface.
#pragma once

#include "app/featuretables/featureRecord.h"

// Opens the window with a copy of the criteria; on OK copies the edited criteria back and
// returns 0; 0x8000 on Cancel or without criteria.  A value that does not read (a colour that
// is no colour, a weight outside 0-31 ...) is refused with a message naming it, and the window
// opens again with the values as they were.
int conformChangeCriteria_getSymbology(PQLIB_SYMBOLOGYDIALOG* criteria);
