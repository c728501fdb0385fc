#include "app/featuretables/featureDialogState.h"

#include "host/hostDialog.h"

PQLIB_SYMBOLOGYDIALOG symbologyDialog;

int featureDialogState_publish() {
    return hostDialog_publishComplexVariable("symbologyDialog", "PQLIB_SYMBOLOGYDIALOG", &symbologyDialog);
}
