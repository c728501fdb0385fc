// The state of one comparison between an element's symbology and a feature's criteria, shared
// by the general checks (comSymbMatch) and the per-kind checks (cells, texts, dimensions,
// hatches): the arguments of the comparison, what was looked up once for it (units, colour
// table, the level symbology of both levels), the outcome so far, and the one way every check
// reports: a match (exact or through a fallback) or a difference, which sets the difference flag
// at the position of the check's toggle, appends its message to the differences text and books
// the score.  The context lives on the caller's stack for one comparison.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/conform/comSymbMatchScore.h"
#include "app/featuretables/featureRecord.h"
#include "host/hostSymb.h"

struct HostModelRef;

// Reads a text field of a record, whether it is kept as a character array or a bounded string.
inline const char* comSymbMatchContext_field(const char* field) { return field; }
template <typename T>
inline const char* comSymbMatchContext_field(const T& field) {
    return field.c_str();
}

struct COMSYMB_MATCHCONTEXT {
    // the comparison's arguments
    const PQLIB_SYMBOLOGYDIALOG* feature = nullptr;
    const PQLIB_SYMBOLOGY* element = nullptr;
    double drawingScale = 1;
    double errorUors = 0;
    double errorScale = 0;
    const char* scaleList = nullptr;
    std::string* differences = nullptr;
    bool useRanges = false;
    PQLIB_MATCHFLAGS* flags = nullptr;
    bool stopAtFirst = false;
    PQLIB_MATCHSCORE* score = nullptr;
    HostModelRef* model = nullptr;
    // looked up once
    double uorPerMaster = 1;
    std::optional<HostColourTable> colours;  // read on first use (comSymbMatchContext_colourTable)
    bool levelsLooked = false;
    uint32_t featureLevelColour = 0xFFFFFFFFu, elementLevelColour = 0xFFFFFFFFu;
    uint32_t featureLevelWeight = 0xFFFFFFFFu, elementLevelWeight = 0xFFFFFFFFu;
    std::string featureLevelStyle, elementLevelStyle;
    // outcome
    bool result = true;
    bool stopped = false;  // a difference was found with stopAtFirst
    // Book units only: a property adds its weighting + 1 to matched or to mismatched, no points
    // (the lighter score of the feature lists).
    bool unitsOnly = false;
    int lastPartial = 0;   // the last partial score computed
};

// While a scope is open (one search or ranking for one element), every comparison takes the
// colour table of a file from one reading instead of reading it for each feature, and the
// symbology of each level name from one lookup (ranking compares the element with every feature,
// so without the scope it would look up both levels once per feature); neither can change within
// a search.  Scopes nest; the outermost one drops what was read.
void comSymbMatchContext_beginColourCache();
void comSymbMatchContext_endColourCache();
struct ComSymbMatchColourCacheScope {
    ComSymbMatchColourCacheScope() { comSymbMatchContext_beginColourCache(); }
    ~ComSymbMatchColourCacheScope() { comSymbMatchContext_endColourCache(); }
    ComSymbMatchColourCacheScope(const ComSymbMatchColourCacheScope&) = delete;
    ComSymbMatchColourCacheScope& operator=(const ComSymbMatchColourCacheScope&) = delete;
};

// Runs the whole comparison on a filled context (comSymb_match builds one from its arguments).
bool comSymbMatchContext_run(COMSYMB_MATCHCONTEXT& c);

// Fills the looked-up part of the context from its model (units; with a score record also the
// level symbology of both records' levels).
void comSymbMatchContext_prepare(COMSYMB_MATCHCONTEXT& c);
// The model's colour table, read once per comparison and only when a colour has to be resolved
// to red, green and blue (most comparisons never need it).
const HostColourTable& comSymbMatchContext_colourTable(COMSYMB_MATCHCONTEXT& c);

// A match of the property whose toggle is `toggle` (a member of c.feature->match): exact, or
// through a fallback (99 points).
void comSymbMatchContext_matched(COMSYMB_MATCHCONTEXT& c, int weighting, bool viaFallback = false);
// A difference: result false, the flag at the toggle's position set, the message appended;
// unless stopping, booked with the partial score (partial < 0: no partial score, one mismatched
// unit).  Returns true when the comparison must stop now.
bool comSymbMatchContext_differs(COMSYMB_MATCHCONTEXT& c, const int32_t* toggle, int weighting, int partial, const char* format,
                          ...) __attribute__((format(printf, 5, 6)));
// Sets the difference flag at the toggle's position (no message, no booking).
void comSymbMatchContext_setFlag(COMSYMB_MATCHCONTEXT& c, const int32_t* toggle);
// The colour as text as the messages show it (extended colours as red,green,blue).
std::string comSymbMatchContext_colourText(uint32_t colour);
