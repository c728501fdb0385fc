/*
 * Folds one feature's criteria into another so that the result accepts what either accepted. All
 * work is done on a heap copy of the target's record. The element-type toggles are joined, and the
 * four basic properties go through one table-driven loop that may widen their range strings. Only
 * after the keyin text has been built again does the copy replace the target's record and the tree
 * get told of the change.
 */
#include "app/featuretables/featureMerge.h"

#include <cstring>
#include <memory>
#include <string>

#include "app/featuretables/featureCopy.h"
#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringFixed.h"

namespace {

// Adds entry to the comma-separated list of a fixed-size range text by way of a std::string. An
// empty entry counts as success and changes nothing, and on overflow the range keeps its old text.
bool appendRange(PQLIB_TEXT<FEATURE_RANGE_SIZE>& range, std::string_view entry) {
    if (entry.empty()) return true;
    std::string list = range.str();
    if (pqStringFixed_listAppend(list, FEATURE_RANGE_SIZE - 1, entry, ",") != PQLIB_SUCCESS) return false;
    range = list;
    return true;
}

}  // namespace

int featureMerge_mergeTwoFeatures(PQLIB_SYMBOLOGYFEATURE* target, const PQLIB_SYMBOLOGYFEATURE* source) {
    if (!target || !source) return PQLIB_ERROR;
    // The copy lives on the heap, and every failure below returns before it is moved, so the
    // target stays untouched.
    auto work = std::make_unique<PQLIB_SYMBOLOGYDIALOG>(target->symbology);
    const PQLIB_SYMBOLOGYDIALOG& src = source->symbology;
    PQLIB_SYMBOLOGYDIALOG& t = *work;
    for (int i = 0; i < FEATURE_ELEMENT_TYPES; ++i)
        if (src.match.elementTypeMask[i]) t.match.elementTypeMask[i] = 1;

    // One basic property: the target's comparison toggle (changed in place), whether the source
    // compares it, whether the two sample values differ, and the range text, range toggle index
    // and value text used to widen the target.
    struct Property {
        int32_t* targetToggle;
        int32_t sourceToggle;
        bool differ;
        PQLIB_TEXT<FEATURE_RANGE_SIZE>* targetRange;
        std::string_view sourceRange;
        int rangeToggle;
        std::string sourceValue;
    };
    std::string srcColour, srcWeight;
    // Colour and weight are compared as numbers but added to a range as text, so the source values
    // are turned into strings first.
    pqSymb_getColourAsString(srcColour, src.sample.colour, src.sample.colourRGB, nullptr);
    pqSymbology_getWeightAsString(srcWeight, src.sample.weight, nullptr);
    Property props[] = {
        {&t.match.matchLevel, src.match.matchLevel, std::strcmp(t.sample.levelName, src.sample.levelName) != 0,
         &t.levelRange, src.levelRange, FEATURE_RANGE_LEVEL, src.sample.levelName},
        {&t.match.matchColour, src.match.matchColour, t.sample.colour != src.sample.colour, &t.colourRange,
         src.colourRange, FEATURE_RANGE_COLOUR, srcColour},
        {&t.match.matchWeight, src.match.matchWeight, t.sample.weight != src.sample.weight, &t.weightRange,
         src.weightRange, FEATURE_RANGE_WEIGHT, srcWeight},
        {&t.match.matchStyle, src.match.matchStyle,
         std::strcmp(t.sample.lineStyleName, src.sample.lineStyleName) != 0, &t.styleRange, src.styleRange,
         FEATURE_RANGE_STYLE, src.sample.lineStyleName},
    };
    // Example: both compare level, the target's sample is Edge and the source's is Kerb, and the
    // source's range toggle is off. The target's level range gets Kerb appended and its range
    // toggle is switched on. Had the source not compared level, the target would stop comparing
    // it.
    for (Property& p : props) {
        if (!*p.targetToggle) continue;
        if (!p.sourceToggle) {
            *p.targetToggle = 0;
            continue;
        }
        if (!p.differ) continue;
        if (!appendRange(*p.targetRange, p.sourceValue)) return PQLIB_ERROR;
        if (src.match.rangeToggles[p.rangeToggle] && !appendRange(*p.targetRange, p.sourceRange)) return PQLIB_ERROR;
        t.match.rangeToggles[p.rangeToggle] = 1;
    }
    // Building into the copy's own keyin member is allowed, since featureKeyin_getKeyinFromDialog
    // may write into symbology->keyin itself.
    if (featureKeyin_getKeyinFromDialog(work.get(), work->keyin) != PQLIB_SUCCESS) return PQLIB_ERROR;
    target->symbology = std::move(*work);
    featureTree_noteChanged();
    return PQLIB_SUCCESS;
}
