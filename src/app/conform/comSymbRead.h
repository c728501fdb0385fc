// Reading the parts of an element's symbology the matcher compares: the common symbology,
// dimensions and their style, hatching and leaders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/symbology/pqSymbology.h"
#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostSymbStyle.h"

struct HostModelRef;
struct PQSYMB_CAPTURECONTEXT;

// Colour (with its red, green and blue), weight, line-style name and custom-style scale of one
// element record.  Standard styles are written "%d", the sentinels as "ByLevel" and "ByCell",
// custom styles by name (their number when the model does not know them).  The custom-style
// scale is 1.0 when the element sets none or sets 0.
int comSymb_readSymbologyFromElm(const HostElmInfo& element, HostModelRef* model, PQLIB_SYMBOLOGY* record,
                                 PQSYMB_CAPTURECONTEXT* context);

// The dimension style of a dimension ("Style (none)" when it has none), the style's values with
// the element's own settings over them, the edited-string flag and the override bits (bit n-1
// for dimension property n the element sets).
int comSymb_readDimensionFromElm(const HostElmInfo& element, HostModelRef* model, PQLIB_SYMBOLOGY* record);

// The values of a dimension style into the record's dimension data (names of line styles and
// fonts through the model's tables).
int comSymb_readFromDimStyle(const HostDimStyle& style, HostModelRef* model, PQLIB_DIMSYMBOLOGY* dim);

// The hatch or pattern of a closed element: kind (1 hatch or cross hatch, 2 area pattern), the
// values it carries and the flags naming them.
int comSymb_readHatchFromElm(const HostElmInfo& element, PQLIB_SYMBOLOGY* record);

// The text members of a note (a dimension of the note or leader kind): font, text size and
// colour of its dimension text.
int comSymb_readLeader(const HostElmInfo& element, PQLIB_SYMBOLOGY* record);
