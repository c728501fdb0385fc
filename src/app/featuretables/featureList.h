// Deleting the features of a list that carry a flag, and clearing the flag on the rest.
#pragma once

#include <cstdint>

#include "app/featuretables/featureFunc.h"
#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTable.h"
#include "pqlib/pqList.h"

// Deletes every feature (children before parents) that carries flag, except list itself, and
// clears flag on all that remain.
int featureList_deleteAndClearByFlag(PQLIB_SYMBOLOGYFEATURE* list, uint32_t flag);
