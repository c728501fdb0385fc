/*
 * Gathers what a search of a model's elements is given from the conform settings, the
 * drawing-scale tools and the global tolerance, and decides which element types and records a
 * check scans.
 */
#include "app/conform/featureMatchInputs.h"

#include "app/conform/comSymbTolerance.h"
#include "app/conform/pqSymbTypes.h"
#include "app/ground/mainSettings.h"
#include "app/tools/tools.h"
#include "app/tools/toolsDrawingScale.h"
#include "host/hostElm.h"
#include "host/hostScan.h"
#include "pqlib/pqStatus.h"

FEATUREMATCH_INPUTS featureMatchInputs_forModel(HostModelRef* model) {
    FEATUREMATCH_INPUTS in;
    in.useRanges = gSettings.conform.scanType.iAllowRanges != 0;
    in.scaleFromModel = toolsDrawingScale_forMatching(model, &in.drawingScale, &in.scaleList) == PQLIB_SUCCESS;
    // A scale that is not positive, NaN included, becomes 1; scaleFromModel still records whether
    // the model gave one.
    if (!(in.drawingScale > 0)) in.drawingScale = 1;
    in.errorUors = comSymb_getGlobalErrorUors();
    in.errorScale = tools_getErrorScale(model);
    return in;
}

void featureMatchInputs_scanTypes(HostScanCriteria& criteria) {
    criteria.typeMask[0] = gSettings.cfg.typeMask[0];
    criteria.typeMask[1] = gSettings.cfg.typeMask[1];
    // Clears only the tag type's bit in the two 64-bit mask words copied above.
    criteria.typeMask[HOST_ELM_TAG / 64] &= ~(uint64_t{1} << (HOST_ELM_TAG % 64));
}

bool featureMatchInputs_isChecked(const uint8_t* element, int type) {
    if (!element || type == HOST_ELM_TAG || !pqSymb_elmIsSupported(type)) return false;
    return hostElm_isGraphic(element) || type == HOST_ELM_SHAREDCELLDEF;
}
