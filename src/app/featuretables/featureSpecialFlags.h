// The toggle word of stored feature tables: the cell, text and Draft toggles and the option and
// three-state words of a feature's criteria packed into one 32-bit word, and read back bit for
// bit.  Which member each bit holds is listed in featureRecord.h.  Pure functions.
#pragma once

#include <cstdint>

#include "app/featuretables/featureRecord.h"

// The word a row without the column reads as (bits 0, 2 and 4).
constexpr uint32_t FEATURE_SPECIALFLAGS_ABSENT = 21;
// Bit 4: bits 8, 12, 14 and 15 hold the three-state options (absent in older tables).
constexpr uint32_t FEATURE_SPECIALFLAGS_THREESTATE = 0x10;

// The word of a feature's criteria.
uint32_t featureSpecialFlags_encode(const PQLIB_SYMBOLOGYDIALOG* symbology);
// Sets the members the word carries.  Bit 2 is not read; bit 3 (older tables) switches text
// style matching on with the text style "Style (none)".
int featureSpecialFlags_decode(PQLIB_SYMBOLOGYDIALOG* symbology, uint32_t word);
