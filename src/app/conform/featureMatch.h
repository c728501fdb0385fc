// Finding the feature of an element, ranking features by how close an element comes to them,
// and finding duplicate features in a table.  The first feature, in depth-first table order,
// whose criteria the element satisfies is its feature: no scoring, the order of the table is the
// tie-break.  Ranking scores every feature whose type suits the element in one of three forms.
// Features and elements are compared through comSymb_match; the search for an element's
// feature goes through the index of featureMatchIndex, which is the only thing kept between calls.
#pragma once

#include <string>
#include <vector>

#include "app/conform/comSymbMatchScore.h"
#include "app/conform/pqSymbMatch.h"
#include "app/featuretables/featureRecord.h"

struct HostModelRef;
struct PQSYMB_CAPTURECONTEXT;
struct FEATUREMATCH_INPUTS;

// Whether the element matches the feature.  False at once for a group and for the Unknown and
// separator types.  The drawing scale applies only with applyScale (else 1.0); scaleList: the
// allowed drawing scales as text, or null.  Stops at the first difference.
bool feature_matchBySymbology(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element, bool useRanges,
                              bool applyScale, double drawingScale, double errorUors, double errorScale,
                              const char* scaleList, HostModelRef* model);
// The same guards, with the caller's differences text, difference flags and stopAtFirst.
bool featureMatch_matchBySymbologyExt(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element, bool useRanges,
                                 bool applyScale, double drawingScale, double errorUors, double errorScale,
                                 const char* scaleList, std::string* differences, PQLIB_MATCHFLAGS* flags,
                                 bool stopAtFirst, HostModelRef* model);

// The same for a record read in part by pqSymbCapture_readForMatch with context: the feature
// pqSymb_findMatchingFeatureExt gives for the whole record.  Candidates whose quick form answers
// (comSymbMatch_quickForm) need only the part read; before the first that needs more, the record
// is completed (pqSymbCapture_completeRead), so afterwards it may be whole or still in part.  A record
// read whole may be given too (with any context, or none).
PQLIB_SYMBOLOGYFEATURE* featureMatch_findMatchingFeatureForRead(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGY* element,
                                                          PQSYMB_CAPTURECONTEXT* context, bool useRanges,
                                                          bool applyScale, double drawingScale, double errorUors,
                                                          double errorScale, const char* scaleList,
                                                          HostModelRef* model);
// The same searches and comparison with a model's matching inputs (featureMatchInputs).
PQLIB_SYMBOLOGYFEATURE* featureMatch_findWith(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGY* element,
                                              const FEATUREMATCH_INPUTS& inputs, HostModelRef* model);
PQLIB_SYMBOLOGYFEATURE* featureMatch_findForReadWith(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGY* element,
                                                     PQSYMB_CAPTURECONTEXT* context, const FEATUREMATCH_INPUTS& inputs,
                                                     HostModelRef* model);
bool featureMatch_matchWith(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element,
                            const FEATUREMATCH_INPUTS& inputs, HostModelRef* model);
// Every difference of the element from the feature, one a line, and their flags (flags may be null).
bool featureMatch_differencesWith(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element,
                                  const FEATUREMATCH_INPUTS& inputs, std::string* differences, PQLIB_MATCHFLAGS* flags,
                                  HostModelRef* model);

// The same by comparing every feature in walk order, without the index.
PQLIB_SYMBOLOGYFEATURE* featureMatch_findByWalk(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGY* element,
                                                bool useRanges, bool applyScale, double drawingScale, double errorUors,
                                                double errorScale, const char* scaleList, HostModelRef* model);

// ---- Ranking -----------------------------------------------------------------------------

// The forms of a ranking.
constexpr int FEATUREMATCH_RANK_MATCHED = 0;  // properties matched, "%02d"
constexpr int FEATUREMATCH_RANK_PERCENT = 1;  // share of properties matched, "%02.0lf%%"
constexpr int FEATUREMATCH_RANK_SCORE = 2;    // mean points, "%3d%%"

// The score as the feature lists show it in the given form.  A feature that differs in anything
// never shows 100: the mean is capped at 99 when a property differs.
std::string featureMatch_formatScore(const PQLIB_MATCHSCORE& score, int form);

struct FeatureMatchRank {
    PQLIB_SYMBOLOGYFEATURE* feature = nullptr;
    PQLIB_MATCHSCORE score{};
    std::string text;   // the score in the ranking's form
    double value = 0;   // the same as a number, for ordering
};
// Every feature of the list whose type suits the element (feature_typesAreCompatible with the
// shapes-as-linear setting), scored in the given form, best first (ties in table order).
// inputs: the model's matching inputs (featureMatchInputs_forModel), read here when null.
std::vector<FeatureMatchRank> featureMatch_rank(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGY* element, int form,
                                                HostModelRef* model, const FEATUREMATCH_INPUTS* inputs = nullptr);
// The value a ranking orders by (the form's number; for form 2 the mean points, at most 99 when
// a property differs).
double featureMatch_rankValue(const PQLIB_MATCHSCORE& score, int form);

// ---- Duplicates ----------------------------------------------------------------------------

// Runs the comparison for every feature of the table, stopping when the user cancels; returns
// the number of features flagged.
int featureMatch_findDuplicates(PQLIB_SYMBOLOGYFEATURE* table);

// Where a walk over one table starts: a table root stands for its features alone (walking from
// the root itself would go on into the tables after it).
PQLIB_SYMBOLOGYFEATURE* featureMatch_tableFeatures(PQLIB_SYMBOLOGYFEATURE* table);
