/*
 * Holds the single process-wide MAIN_STATE and small accessors for its hook flag. Resetting
 * assigns a value-initialized record, so members return to their declared defaults, such as
 * markerScale 1.0 and empty paths.
 */
#include "app/main/mainState.h"

MAIN_STATE gMainState;

void mainHooks_setBlockUpdateWatermarksFromHooks(bool block) { gMainState.blockWatermarkUpdatesFromHooks = block ? 1 : 0; }
bool mainHooks_checkBlockUpdateWatermarksFromHooks() { return gMainState.blockWatermarkUpdatesFromHooks != 0; }

void mainState_reset() { gMainState = MAIN_STATE{}; }
