// Changing an element to a feature whose standard is given as ranges: the by-ranges window, in
// which the user picks one allowed value for each ranged property (level, colour, weight,
// style) and types the text height, text width and cell scales, each checked against the
// feature's range at the active drawing scale.  The window is a form of the host's user
// interface; only fields whose property is a range are offered.  What is chosen goes into the
// criteria's sample record at drawing scale 1 (the write applies the active scale).
#pragma once

#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"

// Size properties the window checks.
enum class ConformRangeSize { TextHeight, TextWidth, CellX, CellY, CellZ };

// The drawing-scale context of a check (the active scale, the allowed scales, the tolerances,
// the model's units).
struct CONFORM_RANGESCALE {
    double drawingScale = 1;
    std::string scaleList;   // allowed drawing scales as text ("" when one scale applies)
    double errorUors = 0, errorScale = 0;
    double uorPerMaster = 1;
    bool useRanges = true;   // the pass compares with the features' ranges (AllowRanges)
};
// The context of the active model.
CONFORM_RANGESCALE conformByRangesHooks_activeScale();

// The scale the window offers and takes a size at: the drawing scale, or 1 for a feature whose
// sizes of that kind are compared at scale 1 alone (scale mode 1) or whose scale is locked.  What
// the user types is divided by it to give the value at scale 1 that the write scales back.
double conformByRangesHooks_sizeScale(const PQLIB_SYMBOLOGYDIALOG& criteria, ConformRangeSize which,
                                      const CONFORM_RANGESCALE& scale);
// The range text of a size property at the scale the window works at (conformByRangesHooks_sizeScale),
// trailing zeros trimmed ("2.5-3.5").
std::string conformByRangesHooks_rangeAtScale(const PQLIB_SYMBOLOGYDIALOG& criteria, ConformRangeSize which,
                                         const CONFORM_RANGESCALE& scale);
// "(%s)" beside each size field: the allowed range at the active drawing scale.
std::string conformByRanges_updateHintsByScale(const PQLIB_SYMBOLOGYDIALOG& criteria, ConformRangeSize which,
                                               const CONFORM_RANGESCALE& scale);
// The values a ranged property allows, as the window lists them (empty: not a range).
std::vector<std::string> conformByRangesHooks_allowedLevels(const PQLIB_SYMBOLOGYDIALOG& criteria);
std::vector<std::string> conformByRangesHooks_allowedColours(const PQLIB_SYMBOLOGYDIALOG& criteria);
std::vector<std::string> conformByRangesHooks_allowedWeights(const PQLIB_SYMBOLOGYDIALOG& criteria);
std::vector<std::string> conformByRangesHooks_allowedStyles(const PQLIB_SYMBOLOGYDIALOG& criteria);
// The ByLevel entries of the colour, weight and style lists for a level: "ByLevel (N)" (for the
// style "ByLevel (NAME)") with the level's own value, offered when the feature's range allows that
// value (or names ByLevel itself); "" when not offered.  Rebuilt whenever the chosen level changes.
struct CONFORM_BYLEVEL {
    std::string colour, weight, style;
};
// Checks a cell scale for one axis when a cell of the feature is placed or changed by ranges.
// With applyDrawingScale the entered value is a scale at drawing scale 1 and is multiplied by the
// active scale first.  True when allowed, else *message says why.
bool conformByRangesHooks_checkCellScale(const PQLIB_SYMBOLOGYDIALOG& criteria, ConformRangeSize axis, double entered,
                                    bool applyDrawingScale, const CONFORM_RANGESCALE& scale, std::string* message);

// Whether the active feature is to be changed by ranges (_KESTRALINE_DRAFT_BY_RANGES set and the
// feature marked draftByRanges).
bool conformByRangesHooks_isFeatureConformByRanges();

// Copies the active feature's criteria (the candidate chosen in the conform dialog); 0x8000 when
// there is no current element or no candidate.
int conformByRangesHooks_getActiveFeature(PQLIB_SYMBOLOGYDIALOG* out);

// Checks a typed value (working units for sizes, a plain factor for cell scales) against the
// feature; true when allowed, else *message says why (the texts of the window).
bool conformByRangesHooks_general(const PQLIB_SYMBOLOGYDIALOG& criteria, ConformRangeSize which, const std::string& typed,
                                  const CONFORM_RANGESCALE& scale, std::string* message);

CONFORM_BYLEVEL conformByRangesHooks_rebuildV8SymbologyByLevel(const PQLIB_SYMBOLOGYDIALOG& criteria,
                                                               const std::string& levelName);

// Closes the window (nothing stays open between calls at the terminal).
int conformByRangesHooks_close();

// "ByLevel" and the entries rebuilt from a level ("ByLevel (3)").
bool conformByRangesHooks_isByLevel(const std::string& value);

// The range of one size the feature gives as a range ("" when that size is not ranged).
const char* conformByRangesHooks_rangeText(const PQLIB_SYMBOLOGYDIALOG& c, ConformRangeSize w);
