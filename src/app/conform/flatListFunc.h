// Scores of an element against a flat list of features: the plain and the advanced score.
#pragma once

#include <string>
#include <vector>

#include "app/conform/comSymbMatchScore.h"
#include "app/featuretables/featureRecord.h"

struct HostModelRef;
struct PQSYMB_CAPTURECONTEXT;
struct FEATUREMATCH_INPUTS;

// The light score of forms 0 and 1: each compared property adds its weighting + 1 to matched or
// to mismatched; no points.  Ranges always take part.  inputs: the model's (featureMatchInputs).
int flatListFunc_getMatchScore(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element,
                               PQLIB_MATCHSCORE* score, HostModelRef* model, const FEATUREMATCH_INPUTS& inputs);

// The full score of form 2: the whole comparison without stopping, ranges as the
// inputs say, under their drawing scale, allowed scales and tolerances.
int flatListFunc_getAdvancedMatchScore(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element,
                                       PQLIB_MATCHSCORE* score, HostModelRef* model, const FEATUREMATCH_INPUTS& inputs);
