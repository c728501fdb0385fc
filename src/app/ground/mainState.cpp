/*
 * Holds the one MAIN_STATE record; a reset assigns it a fresh default-built one.
 */
#include "app/ground/mainState.h"

MAIN_STATE gMainState;


void mainState_reset() { gMainState = MAIN_STATE{}; }
