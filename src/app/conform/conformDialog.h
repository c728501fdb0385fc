// The conform dialog: its draft-by-ranges settings and refreshing it after the pass moves.
#pragma once

#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"

struct CONFORM_CANDIDATE;

// Opens the window modally for the criteria; on OK the chosen values are written into the
// criteria's sample record and 0 is returned; 0x8000 on Cancel or without criteria.
int conformDialog_getDraftByRangesSettings(PQLIB_SYMBOLOGYDIALOG* criteria);
// The same; with fromCriteria each field starts from the criteria's own value when the range
// allows it (criteria the user has just edited), else from the element's, else the first allowed.
int conformDialog_getDraftByRangesSettingsExt(PQLIB_SYMBOLOGYDIALOG* criteria, bool fromCriteria);

// Prints the dialog to standard output (print) after refreshing what it shows.
int conformDialog_updateDialog(bool print);
