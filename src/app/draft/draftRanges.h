// The Draft-by-ranges choices: for a feature whose standard is given as ranges (and with
// _KESTRALINE_DRAFT_BY_RANGES set), a form of the host's user interface (id draft.byRanges,
// title "Draft By Ranges") offers one allowed value for each ranged property (level, colour,
// weight, line style) and asks for the text height and width or the cell scales within their
// ranges at the active drawing scale.  While placing, the values chosen become the active
// settings; for the selection set they are what the accept writes.  A size outside its range is
// refused with the conform window's message and asked for again.  This module owns nothing: the
// choice is kept in the draft context.
//
//   KESTRALINE DRAFTMENU RANGES     shows the choices again for the feature last activated
#pragma once

#include "app/featuretables/featureRecord.h"

// Shows the choices for the feature and applies them (placement: as active settings).  0, or
// 32768 when cancelled, when the feature gives nothing as a range, or without a feature.
int draftRanges_open(const PQLIB_SYMBOLOGYFEATURE* feature);
// The keyin: the choices for the feature last activated.
void draftRanges_reopen();
