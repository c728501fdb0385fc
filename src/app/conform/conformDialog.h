// The conform dialog: its draft-by-ranges settings and refreshing it after the pass moves.
#pragma once

#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"

struct CONFORM_CANDIDATE;

// Opens the window modally for the criteria; on OK the chosen values are written into the
// criteria's sample record and 0 is returned; 0x8000 on Cancel or without criteria.
int conformDialog_getDraftByRangesSettings(PQLIB_SYMBOLOGYDIALOG* criteria);

// Prints the dialog to standard output (print) after refreshing what it shows.
int conformDialog_updateDialog(bool print);
