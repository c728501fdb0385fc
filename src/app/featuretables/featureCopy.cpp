#include "app/featuretables/featureCopy.h"

#include <cstring>
#include <memory>
#include <string>

#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringFixed.h"

int featureCopy_rangesText(PQLIB_SYMBOLOGYDIALOG* target, const PQLIB_SYMBOLOGYDIALOG* source) {
    if (!target || !source) return PQLIB_ERROR;
    char* const targets[] = {target->levelRange,      target->colourRange,     target->weightRange,
                             target->styleRange,      target->cellScaleXRange, target->cellScaleYRange,
                             target->cellScaleZRange, target->fontRange,       target->textWidthRange,
                             target->textHeightRange, target->textStyleRange,  target->dimStyleRange};
    const char* const sources[] = {source->levelRange,      source->colourRange,     source->weightRange,
                                   source->styleRange,      source->cellScaleXRange, source->cellScaleYRange,
                                   source->cellScaleZRange, source->fontRange,       source->textWidthRange,
                                   source->textHeightRange, source->textStyleRange,  source->dimStyleRange};
    for (size_t i = 0; i < sizeof targets / sizeof targets[0]; ++i)
        if (targets[i] != sources[i]) std::memcpy(targets[i], sources[i], FEATURE_RANGE_SIZE);
    target->rangesRegex = source->rangesRegex;
    return PQLIB_SUCCESS;
}

int featureCopy_rangesToggles(PQLIB_SYMBOLOGYDIALOG* target, const PQLIB_SYMBOLOGYDIALOG* source) {
    if (!target || !source) return PQLIB_ERROR;
    std::memmove(target->match.rangeToggles, source->match.rangeToggles, sizeof target->match.rangeToggles);
    std::memmove(target->match.cellScaleRangeToggles, source->match.cellScaleRangeToggles,
                 sizeof target->match.cellScaleRangeToggles);
    return PQLIB_SUCCESS;
}

int featureFunc_copyFeatureOptions(PQLIB_SYMBOLOGYFEATURE* target, const PQLIB_SYMBOLOGYFEATURE* source) {
    if (!target || !source) return PQLIB_ERROR;
    if (!feature_typesAreCompatible(target->symbology.featureType, source->symbology.featureType,
                                    featureType_getShapesAsLinear()))
        return PQLIB_ERROR;
    auto work = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    std::memcpy(work.get(), &target->symbology, sizeof *work);
    const PQLIB_SYMBOLOGYDIALOG& src = source->symbology;
    std::memcpy(work->keyin, src.keyin, sizeof work->keyin);
    std::memcpy(work->placeCommand, src.placeCommand, sizeof work->placeCommand);
    work->textPlacementMode = src.textPlacementMode;
    work->draftByRanges = src.draftByRanges;
    work->draftUseActiveAngle = src.draftUseActiveAngle;
    featureCopy_rangesText(work.get(), &src);
    featureCopy_rangesToggles(work.get(), &src);

    // Read the copied keyin text into the target's own identity.
    auto reread = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    std::memcpy(reread.get(), work.get(), sizeof *reread);
    featureKeyin_prepareForReading(reread.get());
    if (featureKeyin_getDialogFromKeyin(reread.get(), work->keyin) != PQLIB_SUCCESS) return PQLIB_ERROR;
    reread->featureType = work->featureType;
    reread->sample.elementType = work->sample.elementType;
    std::memcpy(reread->sample.elementTypeName, work->sample.elementTypeName, sizeof reread->sample.elementTypeName);
    std::memcpy(reread->match.elementTypeMask, work->match.elementTypeMask, sizeof reread->match.elementTypeMask);
    featureCopy_rangesText(reread.get(), &src);
    featureCopy_rangesToggles(reread.get(), &src);
    if (featureKeyin_getKeyinFromDialog(reread.get(), reread->keyin) != PQLIB_SUCCESS) return PQLIB_ERROR;
    std::memcpy(&target->symbology, reread.get(), sizeof target->symbology);
    featureTree_noteChanged();
    return PQLIB_SUCCESS;
}

namespace {

bool appendRange(char* range, const std::string& entry) {
    if (entry.empty()) return true;
    return pqStringFixed_listAppend(range, FEATURE_RANGE_SIZE, entry, ",") == PQLIB_SUCCESS;
}

}  // namespace

int featureMerge_mergeTwoFeatures(PQLIB_SYMBOLOGYFEATURE* target, const PQLIB_SYMBOLOGYFEATURE* source) {
    if (!target || !source) return PQLIB_ERROR;
    auto work = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    std::memcpy(work.get(), &target->symbology, sizeof *work);
    const PQLIB_SYMBOLOGYDIALOG& src = source->symbology;
    PQLIB_SYMBOLOGYDIALOG& t = *work;
    for (int i = 0; i < FEATURE_ELEMENT_TYPES; ++i)
        if (src.match.elementTypeMask[i]) t.match.elementTypeMask[i] = 1;

    struct Property {
        int32_t* targetToggle;
        int32_t sourceToggle;
        bool differ;
        char* targetRange;
        const char* sourceRange;
        int rangeToggle;
        std::string sourceValue;
    };
    std::string srcColour, srcWeight;
    pqSymb_getColourAsString(srcColour, src.sample.colour, src.sample.colourRGB, nullptr);
    pqSymb_getWeightAsString(srcWeight, src.sample.weight, nullptr);
    Property props[] = {
        {&t.match.matchLevel, src.match.matchLevel, std::strcmp(t.sample.levelName, src.sample.levelName) != 0,
         t.levelRange, src.levelRange, FEATURE_RANGE_LEVEL, src.sample.levelName},
        {&t.match.matchColour, src.match.matchColour, t.sample.colour != src.sample.colour, t.colourRange,
         src.colourRange, FEATURE_RANGE_COLOUR, srcColour},
        {&t.match.matchWeight, src.match.matchWeight, t.sample.weight != src.sample.weight, t.weightRange,
         src.weightRange, FEATURE_RANGE_WEIGHT, srcWeight},
        {&t.match.matchStyle, src.match.matchStyle,
         std::strcmp(t.sample.lineStyleName, src.sample.lineStyleName) != 0, t.styleRange, src.styleRange,
         FEATURE_RANGE_STYLE, src.sample.lineStyleName},
    };
    for (Property& p : props) {
        if (!*p.targetToggle) continue;
        if (!p.sourceToggle) {
            *p.targetToggle = 0;
            continue;
        }
        if (!p.differ) continue;
        if (!appendRange(p.targetRange, p.sourceValue)) return PQLIB_ERROR;
        if (src.match.rangeToggles[p.rangeToggle] && !appendRange(p.targetRange, p.sourceRange)) return PQLIB_ERROR;
        t.match.rangeToggles[p.rangeToggle] = 1;
    }
    if (featureKeyin_getKeyinFromDialog(work.get(), work->keyin) != PQLIB_SUCCESS) return PQLIB_ERROR;
    std::memcpy(&target->symbology, work.get(), sizeof target->symbology);
    featureTree_noteChanged();
    return PQLIB_SUCCESS;
}
