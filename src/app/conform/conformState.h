// The state of the conform pass: where the scan resumes, the element it stopped at (with the
// complex element that holds it), that element's symbology, the pass's ignore group, the ranked
// candidate features, the model-wide error being shown, the level filter, the message area and
// the statistics.  One record for the process, reset when a pass starts; everything runs on the
// host's one thread.  The candidate list points into the session's feature forest and is
// rebuilt whenever the forest changes under it (a feature added, the ignore group created).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/conform/comSymbMatchScore.h"
#include "app/conform/conformBorder.h"
#include "app/featuretables/featureRecord.h"

struct HostModelRef;

// The statistics of one pass.
struct CONFORM_STATS {
    int unmatched = 0, changed = 0, ignored = 0, added = 0, dropped = 0, deleted = 0, outsidePeriod = 0;
};

// A model-wide condition found by the global checks, shown like an element error; its fixes
// take the place of the candidate features.
enum class ConformGlobalError {
    None = 0,
    ModelName,
    FileName,
    ColourTable,
    SignatureCell,
    TitleBlock,
    BorderSheet,
    OutsideBorder,
};

// One fix offered for a model-wide error.
struct CONFORM_GLOBALFIX {
    std::string text;    // as listed ("Delete 2nd Title Block cell", "Add cell 'SIG'" ...)
    int action = 0;      // CONFORM_FIX_*
    std::string value;   // the cell name, colour-table path, template ...
    uint32_t filePos = 0;
};
constexpr int CONFORM_FIX_RENAME_MODEL = 1, CONFORM_FIX_RENAME_FILE = 2, CONFORM_FIX_COLOURTABLE = 3,
              CONFORM_FIX_PLACE_CELL = 4, CONFORM_FIX_SELECT_CELL = 5, CONFORM_FIX_DELETE_CELL = 6,
              CONFORM_FIX_ATTACH_BORDER = 7, CONFORM_FIX_PLACE_BORDER = 8, CONFORM_FIX_SELECT_OUTSIDE = 9,
              CONFORM_FIX_DELETE_OUTSIDE = 10;

// One candidate feature with its score against the current element.
struct CONFORM_CANDIDATE {
    PQLIB_SYMBOLOGYFEATURE* feature = nullptr;
    uint32_t id = 0;
    PQLIB_MATCHSCORE score{};
    std::string text;  // the score in the chosen form
    std::string name;  // full path name
};

struct CONFORM_STATE {
    HostModelRef* model = nullptr;  // the model the pass runs over
    uint32_t resumePosition = 0;    // the scan resumes after this element (0: the start of the model)
    size_t resumeOffset = 0;        // ... and after this component of it
    uint32_t currentElement = 0;    // file position of the element shown (0: none)
    size_t currentOffset = 0;       // its byte offset inside its complex element (0: the header)
    uint32_t complexHeader = 0;     // file position of the complex element holding it (0: none)
    std::unique_ptr<PQLIB_SYMBOLOGY> symbology;  // of the current element
    int64_t ignoreGroup = -1;       // id of this pass's "Ignore List" group (-1: none yet)
    std::vector<CONFORM_CANDIDATE> candidates;
    int selected = -1;              // index into candidates (-1: none)
    bool started = false;
    bool globalChecked = false;     // the global checks ran for this pass
    CONFORM_STATS stats;
    ConformGlobalError globalError = ConformGlobalError::None;
    std::string globalText;         // what the model-wide error says
    std::vector<CONFORM_GLOBALFIX> fixes;
    std::string levelFilter;        // level names (patterns) or a numeric range list; "" all levels
    std::string message;            // the message area
    std::string tableTitle;         // the abbreviated names of the loaded tables
    uint64_t forestChange = 0;      // change count of the forest when the candidates were made
    bool changingEdited = false;    // a change with criteria the user edited is under way
    bool trackingOn = false;
    std::string trackingTable;
    bool usedScanBorder = false;    // the pass scanned within scan border shapes
    // The scan boundary of the pass, found once per pass (again after a border sheet is attached).
    bool scanShapesKnown = false;
    std::vector<CONFORM_BORDERSHAPE> scanShapes;
    std::vector<uint32_t> outside;  // the elements outside the boundary that the model-wide error lists
    // Drafting's conform-change option: a feature picked from the Drafting Menu while the pass
    // shows an element becomes the feature the element is changed to.
    bool draftChange = false;
};

CONFORM_STATE& conformState_state();
// The session's feature forest (the first table root; null when nothing is loaded).
PQLIB_SYMBOLOGYFEATURE* conformState_forest();

// The re-initialisation a newly opened design file needs: the pass is stopped and forgotten,
// the flagged and temporary features of the last pass are removed, and the dialog's title
// becomes the abbreviated table names (tableName: the loaded tables, "" for those of the session).
int conform_initialise(const char* tableName);
// Forgets a pass whose model is no longer the active one (another design file or model was
// opened under it) so that nothing refers to a model that has gone; true when it did.
bool conformState_forgetStaleModel();
// The scan border shapes the pass scans within (found on first use in the pass); empty when the
// configuration names no border sheets or scan-shape features, or none is attached.
const std::vector<CONFORM_BORDERSHAPE>& conformState_scanShapes();
// Zeroes the statistics and positions for a pass over the model.
int conform_start(HostModelRef* model);
// Stops the pass; with clear the current element and candidates are forgotten as well, and the
// flagged and temporary features are removed from the tables.
int conform_stop(bool clear);
// Removes the features flagged (32) or temporary (2048) from every table and renumbers the forest.
int conformState_deleteFlaggedFeatures();
// The end-of-scan summary for the mode the pass ran in.
std::string conformState_summaryText(const CONFORM_STATE& state, bool selectionMode, bool periodMode, bool fenceMode);
// The element the pass stopped at, as "file position" and "offset" (components), and whether
// there is one.
bool conformState_hasCurrent();
// The candidate chosen (selected, else the first), or null.
CONFORM_CANDIDATE* conformState_chosenCandidate();
