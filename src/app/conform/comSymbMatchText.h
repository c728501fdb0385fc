// The text checks of a comparison (Text features, and Note features for cells, text nodes and
// texts, where the note's own font, width and height stand in): text style and its overrides,
// font, line spacing and its type, width and height under the feature's scale mode, proportional
// size, override colour, the string, letter case, slant and upside-down text.  A feature that
// compares its text style lets the style govern the properties named by its style mask; those
// are not compared on their own unless the feature's style is none.
#pragma once

#include "app/conform/comSymbMatchContext.h"

// Bits of the feature's text style mask (PQLIB_SYMBOLOGYDIALOG.textStyleMask).
constexpr uint32_t COMSYMB_TSMASK_FONT = 1, COMSYMB_TSMASK_SIZE = 2, COMSYMB_TSMASK_SPACING = 4,
                   COMSYMB_TSMASK_COLOUR = 8, COMSYMB_TSMASK_SLANT = 16, COMSYMB_TSMASK_SPACINGTYPE = 0x200;

void comSymbMatch_text(COMSYMB_MATCHCONTEXT& c);

// Whether the property may be compared on its own (false for features other than Text and Note,
// and for a property the feature's text style governs).
bool comSymb_allowTextFont(const PQLIB_SYMBOLOGYDIALOG* feature);
bool comSymb_allowTextSize(const PQLIB_SYMBOLOGYDIALOG* feature);
bool comSymb_allowTextSpacing(const PQLIB_SYMBOLOGYDIALOG* feature);
bool comSymb_allowTextSpacingType(const PQLIB_SYMBOLOGYDIALOG* feature);
bool comSymb_allowColourOverride(const PQLIB_SYMBOLOGYDIALOG* feature);
bool comSymb_allowTextSlant(const PQLIB_SYMBOLOGYDIALOG* feature);
