// The feature editor's dialog state: the criteria being edited, published to the host's dialog
// manager as "symbologyDialog" so that dialog items bind to its members.  One process-wide
// record, owned here, living from load to unload.
#pragma once

#include "app/featuretables/featureRecord.h"

extern PQLIB_SYMBOLOGYDIALOG symbologyDialog;

// Publishes the record under "symbologyDialog" with the type name "PQLIB_SYMBOLOGYDIALOG".
int featureDialogState_publish();
