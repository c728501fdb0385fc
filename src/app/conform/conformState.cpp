/*
 * Holds the single conform state shared by the pass and the dialog, and the steps that set it up
 * and tear it down. conform_initialise stops the pass with a full clear, then resets the
 * statistics and the dialog title. conform_start binds a model and resets the scan and resume
 * positions. conform_stop with clear also empties the current stop, candidates, fixes and cached
 * scan shapes, and removes flagged and temporary features from the loaded tables. The
 * scan-boundary shapes are computed on first use and kept until the next start or full stop.
 */
#include "app/conform/conformState.h"

#include "app/featuretables/featureFlags.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/ftmCheck.h"
#include "app/ground/mainSettings.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "pqlib/pqStringDynamic.h"

CONFORM_STATE& conformState_state() {
    // A function-local static, built on first call; every caller gets the same object.
    static CONFORM_STATE state;
    return state;
}

PQLIB_SYMBOLOGYFEATURE* conformState_forest() {
    // A missing forest pointer gives null rather than a dereference.
    PQLIB_SYMBOLOGYFEATURE** forest = ftmCheck_forest();
    return forest ? *forest : nullptr;
}

namespace {

// Frees, children first, every feature carrying one of the flags.
int removeFlagged(PQLIB_SYMBOLOGYFEATURE** chain, uint32_t mask) {
    int removed = 0;
    PQLIB_SYMBOLOGYFEATURE* f = *chain;
    // next is saved before the feature can be freed.
    while (f) {
        PQLIB_SYMBOLOGYFEATURE* next = f->next;
        // Features without a parent, the tables, are never removed, only searched. An unflagged
        // feature is searched into its children. A flagged one is detached and freed without its
        // children being visited.
        if (f->parent == nullptr || !(f->flags & mask)) {
            if (f->firstChild) removed += removeFlagged(&f->firstChild, mask);
        } else {
            PQLIB_SYMBOLOGYFEATURE* parent = f->parent;
            feature_detachFeature(f);
            featureTree_free(f);
            ++removed;
            (void)parent;
        }
        f = next;
    }
    return removed;
}

}  // namespace

int conformState_deleteFlaggedFeatures() {
    PQLIB_SYMBOLOGYFEATURE** forest = ftmCheck_forest();
    if (!forest || !*forest) return 0;
    int removed = removeFlagged(forest, FEATURE_FLAG_FLAGGED | FEATURE_FLAG_TEMPORARY);
    // List IDs are reassigned and the tree change noted only when something was removed.
    if (removed) {
        featureTable_addListIds(*forest);
        featureTree_noteChanged();
    }
    // The ignore group is reset to -1 even when nothing was removed.
    conformState_state().ignoreGroup = -1;
    return removed;
}

int conform_initialise(const char* tableName) {
    // The full stop also deletes flagged and temporary features before the state is reset.
    conform_stop(true);
    CONFORM_STATE& s = conformState_state();
    s.model = nullptr;
    s.stats = CONFORM_STATS{};
    std::string names = tableName && *tableName ? tableName : ftmCheck_loadedNames();
    // The dialog is titled with the tables' names, abbreviated to what fits a title bar.
    if (names.size() > 60) names = names.substr(0, 57) + "...";
    s.tableTitle = names.empty() ? "Conform" : "Conform - " + names;
    return HOST_SUCCESS;
}

bool conformState_forgetStaleModel() {
    CONFORM_STATE& s = conformState_state();
    // Returns false when no model is bound or the bound one is still active.
    if (!s.model || s.model == hostModel_getActive()) return false;
    conform_initialise(nullptr);
    s.model = nullptr;
    s.message = "The active model has changed since the pass began. Start the pass again.";
    return true;
}

const std::vector<CONFORM_BORDERSHAPE>& conformState_scanShapes() {
    CONFORM_STATE& s = conformState_state();
    // Computed once; start and a clearing stop reset scanShapesKnown so the next call recomputes
    // them for the current model.
    if (!s.scanShapesKnown) {
        s.scanShapes = conformBorder_findShapes(s.model, gSettings.cfg.pBorderSheets, gSettings.cfg.pBorderSheetsPlotShape);
        s.scanShapesKnown = true;
    }
    return s.scanShapes;
}

int conform_start(HostModelRef* model) {
    CONFORM_STATE& s = conformState_state();
    s.model = model;
    s.stats = CONFORM_STATS{};
    // Zero positions make the scan begin at the model's start, and clearing globalChecked lets the
    // global checks run again.
    s.resumePosition = 0;
    s.resumeOffset = 0;
    s.currentElement = 0;
    s.currentOffset = 0;
    s.complexHeader = 0;
    s.usedScanBorder = false;
    s.globalChecked = false;
    s.scanShapesKnown = false;
    s.scanShapes.clear();
    s.outside.clear();
    return HOST_SUCCESS;
}

int conform_stop(bool clear) {
    CONFORM_STATE& s = conformState_state();
    // started is cleared in both cases; without clear the current stop and resume position are
    // kept.
    s.started = false;
    if (clear) {
        s.currentElement = 0;
        s.currentOffset = 0;
        s.complexHeader = 0;
        s.resumePosition = 0;
        s.resumeOffset = 0;
        s.candidates.clear();
        s.selected = -1;
        s.globalError = ConformGlobalError::None;
        s.fixes.clear();
        s.outside.clear();
        s.scanShapesKnown = false;
        s.scanShapes.clear();
        s.globalText.clear();
        s.symbology.reset();
        conformState_deleteFlaggedFeatures();
    }
    return HOST_SUCCESS;
}

std::string conformState_summaryText(const CONFORM_STATE& s, bool selectionMode, bool periodMode, bool fenceMode) {
    // The first true mode picks the heading: selection before period, period before fence, fence
    // before scan border.
    std::string text = selectionMode    ? "End of selection."
                       : periodMode     ? "End of scan period."
                       : fenceMode      ? "End of Fence scan."
                       : s.usedScanBorder ? "End of scan boundary"
                                        : "End of design file.";
    // Unmatched, changed and ignored are always printed, even when 0.
    pqStringDynamic_addV(text, "\n\n%d unmatched feature(s)\n%d changed\n%d ignored\n", s.stats.unmatched,
                         s.stats.changed, s.stats.ignored);
    // Counts that are 0 are left out.
    auto line = [&](int n, const char* what) {
        if (n) pqStringDynamic_addV(text, "%d %s\n", n, what);
    };
    line(s.stats.added, "added to the table");
    line(s.stats.dropped, "dropped");
    line(s.stats.deleted, "deleted");
    line(s.stats.outsidePeriod, "outside scan period");
    return text;
}

bool conformState_hasCurrent() {
    const CONFORM_STATE& s = conformState_state();
    // A current stop needs an element, a model and a symbology all at once.
    return s.currentElement != 0 && s.model && s.symbology;
}

CONFORM_CANDIDATE* conformState_chosenCandidate() {
    CONFORM_STATE& s = conformState_state();
    if (s.candidates.empty()) return nullptr;
    if (s.selected >= 0 && s.selected < static_cast<int>(s.candidates.size())) return &s.candidates[s.selected];
    // An out-of-range selection falls back to the first candidate; null is returned only for an
    // empty list.
    return &s.candidates.front();
}
