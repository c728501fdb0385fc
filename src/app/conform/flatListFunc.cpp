#include "app/conform/flatListFunc.h"

#include <algorithm>
#include <cstdarg>

#include "app/conform/comSymbMatch.h"
#include "app/conform/comSymbMatchContext.h"
#include "app/conform/comSymbMatchTags.h"
#include "app/conform/comSymbTolerance.h"
#include "app/conform/featureMatch.h"
#include "app/conform/featureMatchIndex.h"
#include "app/conform/pqSymbCapture.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "app/ground/mainSettings.h"
#include "app/tools/tools.h"
#include "app/tools/toolsDrawingScale.h"
#include "pqlib/pqStatus.h"

namespace {

// The scales the lists score under: the effective drawing scale and, when multi-scales are in
// use, the current multi-scale text.
const char* activeScaleList() {
    const auto& ds = gSettings.tools.toolsDrawingScale;
    return ds.UseScale && ds.MultiScale && ds.MultiScales[0] ? ds.MultiScales : nullptr;
}

}  // namespace

int flatListFunc_getMatchScore(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element,
                               PQLIB_MATCHSCORE* score, HostModelRef* model) {
    if (!feature || !element || !score) return PQLIB_ERROR;
    COMSYMB_MATCHCONTEXT c;
    c.feature = &feature->symbology;
    c.element = element;
    c.drawingScale = toolsDrawingScale_getEffective();
    c.errorUors = comSymb_getGlobalErrorUors();
    c.errorScale = tools_getErrorScale(model);
    c.scaleList = activeScaleList();
    c.useRanges = true;
    c.score = score;
    c.model = model;
    c.unitsOnly = true;
    ComSymbMatchFeatureNodeScope node(feature);
    comSymbMatchContext_run(c);
    return PQLIB_SUCCESS;
}

int flatListFunc_getAdvancedMatchScore(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element,
                                       PQLIB_MATCHSCORE* score, HostModelRef* model) {
    if (!feature || !element || !score) return PQLIB_ERROR;
    ComSymbMatchFeatureNodeScope node(feature);
    comSymb_match(&feature->symbology, element, toolsDrawingScale_getEffective(), comSymb_getGlobalErrorUors(),
                  tools_getErrorScale(model), activeScaleList(), nullptr, gSettings.conform.scanType.iAllowRanges != 0,
                  nullptr, false, score, model);
    return PQLIB_SUCCESS;
}
