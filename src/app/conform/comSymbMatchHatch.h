// The hatch and pattern checks of a comparison (Hatch features): angles, spacings, pattern cell
// and scale, and the pattern's colour, weight and style, each by its toggle and only where the
// element's pattern carries the property (its pattern flags).
#pragma once

#include "app/conform/comSymbMatchContext.h"

// Bits of PQLIB_HATCHSYMBOLOGY.patternFlags: which values the pattern carries.
constexpr uint32_t COMSYMB_PATTERN_ANGLE1 = 0x1, COMSYMB_PATTERN_ANGLE2 = 0x2, COMSYMB_PATTERN_SPACING1 = 0x4,
                   COMSYMB_PATTERN_SPACING2 = 0x8, COMSYMB_PATTERN_CELL = 0x10, COMSYMB_PATTERN_SCALE = 0x20,
                   COMSYMB_PATTERN_COLOUR = 0x40, COMSYMB_PATTERN_WEIGHT = 0x80, COMSYMB_PATTERN_STYLE = 0x100;

void comSymbMatch_hatch(COMSYMB_MATCHCONTEXT& c);
