/*
 * Copies the range settings of a symbology dialog from one feature to another: the twelve range
 * texts with the regular-expression flag, and separately the toggle arrays that say which ranges
 * apply. Both functions return PQLIB_ERROR when either argument is null.
 */
#include "app/featuretables/featureCopy.h"

#include <cstring>
#include <memory>
#include <string>

#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringFixed.h"

// Target and source fields are paired by position in two parallel arrays; the address test skips
// self-assignment when both point to the same object.
int featureCopy_rangesText(PQLIB_SYMBOLOGYDIALOG* target, const PQLIB_SYMBOLOGYDIALOG* source) {
    if (!target || !source) return PQLIB_ERROR;
    using Range = PQLIB_TEXT<FEATURE_RANGE_SIZE>;
    Range* const targets[] = {&target->levelRange,      &target->colourRange,     &target->weightRange,
                             &target->styleRange,      &target->cellScaleXRange, &target->cellScaleYRange,
                             &target->cellScaleZRange, &target->fontRange,       &target->textWidthRange,
                             &target->textHeightRange, &target->textStyleRange,  &target->dimStyleRange};
    const Range* const sources[] = {&source->levelRange,      &source->colourRange,     &source->weightRange,
                                    &source->styleRange,      &source->cellScaleXRange, &source->cellScaleYRange,
                                    &source->cellScaleZRange, &source->fontRange,       &source->textWidthRange,
                                    &source->textHeightRange, &source->textStyleRange,  &source->dimStyleRange};
    for (size_t i = 0; i < sizeof targets / sizeof targets[0]; ++i)
        if (targets[i] != sources[i]) *targets[i] = *sources[i];
    target->rangesRegex = source->rangesRegex;
    return PQLIB_SUCCESS;
}

int featureCopy_rangesToggles(PQLIB_SYMBOLOGYDIALOG* target, const PQLIB_SYMBOLOGYDIALOG* source) {
    if (!target || !source) return PQLIB_ERROR;
    // memmove keeps the copy defined even when target and source are the same object; the sizes
    // come from the target's arrays.
    std::memmove(target->match.rangeToggles, source->match.rangeToggles, sizeof target->match.rangeToggles);
    std::memmove(target->match.cellScaleRangeToggles, source->match.cellScaleRangeToggles,
                 sizeof target->match.cellScaleRangeToggles);
    return PQLIB_SUCCESS;
}

namespace {


}  // namespace
