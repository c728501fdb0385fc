// Comparison of one element's symbology (PQLIB_SYMBOLOGY) with one feature's criteria
// (PQLIB_SYMBOLOGYDIALOG): whether the element conforms, every property that differs (as
// messages and as difference flags at the positions of the feature's comparison toggles), and a
// score of how close it came.  The general checks (type, level, colour, weight, style, style
// scale, design/model, class, size, graphic group, attribute, tags, item types, rotation, fill)
// live here; cells, texts, dimensions and hatches have their own modules.  The same routine
// answers "does it match" (stopAtFirst), "what differs" (differences, flags) and "how close"
// (score).  Nothing is kept between calls.
#pragma once

#include <string>

#include "app/conform/comSymbMatchScore.h"
#include "app/featuretables/featureRecord.h"

struct HostModelRef;

// Bits of a text's style overrides (PQLIB_SYMBOLOGY.textStyleOverrides): which of its text
// style's properties the text overrides, in the order the differences name them.
constexpr uint32_t COMSYMB_TSO_UNDERLINE = 0x1, COMSYMB_TSO_OVERLINE = 0x2, COMSYMB_TSO_JUST = 0x4,
                   COMSYMB_TSO_CHARSPACING = 0x8, COMSYMB_TSO_SLANT = 0x10, COMSYMB_TSO_BOLD = 0x20,
                   COMSYMB_TSO_FONTSTYLE = 0x40, COMSYMB_TSO_LINESPACING = 0x80, COMSYMB_TSO_SPACINGTYPE = 0x100,
                   COMSYMB_TSO_WIDTH = 0x200, COMSYMB_TSO_HEIGHT = 0x400, COMSYMB_TSO_COLOUR = 0x800,
                   COMSYMB_TSO_FONT = 0x1000, COMSYMB_TSO_MISC = 0x2000;

// True when the element conforms to the feature.  drawingScale: 1.0 when no scale applies;
// errorUors / errorScale: the tolerances; scaleList: the allowed drawing scales as text (or
// null); differences: each difference appended as one entry (or null); useRanges: also try the
// feature's range strings; flags: zero-filled by the caller, set to 1 where a property differs
// (or null); stopAtFirst: return at the first difference; score: zeroed and filled (or null);
// model: the element's model (units, colour table, levels; null: 1 unit, the default colours).
// A null feature or element gives false.
bool comSymb_match(const PQLIB_SYMBOLOGYDIALOG* feature, const PQLIB_SYMBOLOGY* element, double drawingScale,
                   double errorUors, double errorScale, const char* scaleList, std::string* differences,
                   bool useRanges, PQLIB_MATCHFLAGS* flags, bool stopAtFirst, PQLIB_MATCHSCORE* score,
                   HostModelRef* model);

// The answer of comSymb_match with stopAtFirst (whether the element matches, nothing else) for
// the features most standards are made of: linear, shape and text features that compare no
// more than level, colour, weight and line style.  Kept in a few words outside the feature
// record, so a search over many features reads little memory for each.  The element-type gate
// is the caller's (the search index files features by the types they take).
struct COMSYMB_QUICKFORM {
    bool usable = false;      // the feature has this form; else only comSymb_match answers
    bool level = false, colour = false, weight = false, style = false;  // what it compares
    bool closedOnly = false;  // a shape feature: an open element differs
    bool ranges = false;      // a range toggle is on: with ranges, comSymb_match answers
    uint32_t colourValue = 0, weightValue = 0;
    std::string levelName, styleName;
};
// The quick form of a feature (usable false when its comparison needs more than the form holds).
COMSYMB_QUICKFORM comSymbMatch_quickForm(const PQLIB_SYMBOLOGYDIALOG& feature);
// 1 when the element matches the feature, 0 when it does not, -1 when the quick form cannot
// tell (ranges in use, or colours that need the colour table) and comSymb_match must answer.
// The element's type must be one the feature's type gate lets through.
int comSymbMatch_quick(const COMSYMB_QUICKFORM& form, const PQLIB_SYMBOLOGY& element, bool useRanges);

// Whether two line-style names are the same style: equal ignoring case, or both ByLevel, or both
// ByCell.
bool comSymbMatch_matchStyles(const char* a, const char* b);
// Whether the level range string accepts the element's level: a numeric range list is tried on
// the level's code (looked up in the model), anything else on its name, at wildcard level 3.
bool comSymb_matchLevelInRangeString(const char* rangeText, const char* levelName, HostModelRef* model);
// Whether the colour range string accepts the colour ("%d", colour 255 as "BG"; indexes only).
bool comSymb_matchColourInRangeString(const char* rangeText, uint32_t colour);
// Whether the weight range string accepts the weight (0-31).
bool comSymbMatch_matchWeightInRangeString(const char* rangeText, uint32_t weight);
// Whether the style range string accepts the style name: standard styles 0-7 by number ranges,
// names as patterns (entries may be enclosed in double quotes).
bool comSymbMatch_matchStyleInRangeString(const char* rangeText, const char* styleName);
// Compares the feature's attribute bytes with the element's by the feature's mode (0 equals,
// 1 contains, 2 starts with, 3 ends with); on failure the message goes to *message.
bool comSymb_matchUserDataContents(const PQLIB_SYMBOLOGYDIALOG* feature, const PQLIB_SYMBOLOGY* element,
                                   std::string* message);
