/*
 * Fills a PQLIB_MATCHSCORE for one feature against one element in two ways: a light run of the
 * match context, and the full comSymb_match. Both take the drawing scale, allowed scales and
 * tolerances from the caller's FEATUREMATCH_INPUTS, so scores agree with the inputs the search
 * uses.
 */
#include "app/conform/flatListFunc.h"

#include <algorithm>
#include <cstdarg>

#include "app/conform/comSymbMatch.h"
#include "app/conform/comSymbMatchContext.h"
#include "app/conform/comSymbMatchTags.h"
#include "app/conform/comSymbTolerance.h"
#include "app/conform/featureMatch.h"
#include "app/conform/featureMatchInputs.h"
#include "app/conform/featureMatchIndex.h"
#include "app/conform/pqSymbCapture.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "app/ground/mainSettings.h"
#include "app/tools/tools.h"
#include "app/tools/toolsDrawingScale.h"
#include "pqlib/pqStatus.h"

int flatListFunc_getMatchScore(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element,
                               PQLIB_MATCHSCORE* score, HostModelRef* model, const FEATUREMATCH_INPUTS& inputs) {
    if (!feature || !element || !score) return PQLIB_ERROR;
    COMSYMB_MATCHCONTEXT c;
    c.feature = &feature->symbology;
    c.element = element;
    c.drawingScale = inputs.drawingScale;
    c.errorUors = inputs.errorUors;
    c.errorScale = inputs.errorScale;
    c.scaleList = inputs.list();
    // Ranges always take part here, whatever inputs.useRanges says.
    c.useRanges = true;
    c.score = score;
    c.model = model;
    c.unitsOnly = true;
    // Names this feature's node to the comparison for as long as the run lasts; the scope ends on
    // return.
    ComSymbMatchFeatureNodeScope node(feature);
    comSymbMatchContext_run(c);
    return PQLIB_SUCCESS;
}

int flatListFunc_getAdvancedMatchScore(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element,
                                       PQLIB_MATCHSCORE* score, HostModelRef* model, const FEATUREMATCH_INPUTS& inputs) {
    if (!feature || !element || !score) return PQLIB_ERROR;
    ComSymbMatchFeatureNodeScope node(feature);
    // No differences text, no flags and no stop at the first difference, so every property adds to
    // the score.
    comSymb_match(&feature->symbology, element, inputs.drawingScale, inputs.errorUors, inputs.errorScale, inputs.list(),
                  nullptr, inputs.useRanges, nullptr, false, score, model);
    return PQLIB_SUCCESS;
}
