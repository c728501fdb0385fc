// Finding the feature of an element, ranking features by how close an element comes to them,
// and finding duplicate features in a table.  The first feature, in depth-first table order,
// whose criteria the element satisfies is its feature: no scoring, the order of the table is the
// tie-break.  Ranking scores every feature whose type suits the element in one of three forms.
// Features and elements are compared through comSymb_match; the search for an element's
// feature goes through the index of featureMatchIndex, which is the only thing kept between calls.
#pragma once

#include <string>
#include <vector>

#include "app/conform/matchScore.h"
#include "app/featuretables/featureRecord.h"

struct HostModelRef;
struct PQSYMB_CAPTURECONTEXT;

// Whether the element matches the feature.  False at once for a group and for the Unknown and
// separator types.  The drawing scale applies only with applyScale (else 1.0); scaleList: the
// allowed drawing scales as text, or null.  Stops at the first difference.
bool feature_matchBySymbology(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element, bool useRanges,
                              bool applyScale, double drawingScale, double errorUors, double errorScale,
                              const char* scaleList, HostModelRef* model);
// The same guards, with the caller's differences text, difference flags and stopAtFirst.
bool feature_matchBySymbologyExt(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element, bool useRanges,
                                 bool applyScale, double drawingScale, double errorUors, double errorScale,
                                 const char* scaleList, std::string* differences, PQLIB_MATCHFLAGS* flags,
                                 bool stopAtFirst, HostModelRef* model);

// The first feature of the list (a table root, or the forest head for every loaded table) and
// everything below it, node before children before next sibling, that the element matches;
// null when none.  Only the features that the element's type and level leave possible are
// compared (featureMatchIndex); the result is the one featureMatch_findByWalk gives.
PQLIB_SYMBOLOGYFEATURE* pqSymb_findMatchingFeatureExt(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGY* element,
                                                      bool useRanges, bool applyScale, double drawingScale,
                                                      double errorUors, double errorScale, const char* scaleList,
                                                      HostModelRef* model);
// The same for a record read in part by pqSymb_readForMatch with context: the feature
// pqSymb_findMatchingFeatureExt gives for the whole record.  Candidates whose quick form answers
// (comSymbMatch_quickForm) need only the part read; before the first that needs more, the record
// is completed (pqSymb_completeRead), so afterwards it may be whole or still in part.  A record
// read whole may be given too (with any context, or none).
PQLIB_SYMBOLOGYFEATURE* pqSymb_findMatchingFeatureForRead(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGY* element,
                                                          PQSYMB_CAPTURECONTEXT* context, bool useRanges,
                                                          bool applyScale, double drawingScale, double errorUors,
                                                          double errorScale, const char* scaleList,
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

// The light score of forms 0 and 1: each compared property adds its weighting + 1 to matched or
// to mismatched; no points.
int flatListFunc_getMatchScore(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element,
                               PQLIB_MATCHSCORE* score, HostModelRef* model);
// The full score of form 2: the whole comparison without stopping, ranges as the conform
// dialog's Allow Ranges option says, under the effective drawing scale and multi-scales.
int flatListFunc_getAdvancedMatchScore(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* element,
                                       PQLIB_MATCHSCORE* score, HostModelRef* model);
// The score as the feature lists show it in the given form.
std::string featureMatch_formatScore(const PQLIB_MATCHSCORE& score, int form);

struct FeatureMatchRank {
    PQLIB_SYMBOLOGYFEATURE* feature = nullptr;
    PQLIB_MATCHSCORE score{};
    std::string text;   // the score in the ranking's form
    double value = 0;   // the same as a number, for ordering
};
// Every feature of the list whose type suits the element (feature_typesAreCompatible with the
// shapes-as-linear setting), scored in the given form, best first (ties in table order).
std::vector<FeatureMatchRank> featureMatch_rank(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGY* element, int form,
                                                HostModelRef* model);

// ---- Duplicates ----------------------------------------------------------------------------

// Compares one feature with every other non-group feature of the table (a table root: its
// features only; any other feature: it and what follows it): a feature whose
// symbology matches A's is offered for removal (flagged silently when the full names are the
// same ignoring case); two different features of the same full name are offered too.  Yes
// flags the other feature (FEATURE_FLAG_FLAGGED, removed by the caller), No goes on.  Returns
// PQLIB_ERROR when the user cancelled (the walk should stop), else PQLIB_SUCCESS.
int featureFunc_compareSymbology(PQLIB_SYMBOLOGYFEATURE* feature, PQLIB_SYMBOLOGYFEATURE* table);
// One pair of the above: `other` against `feature`.
int featureFunc_mergeComparison(PQLIB_SYMBOLOGYFEATURE* other, PQLIB_SYMBOLOGYFEATURE* feature);
// Runs the comparison for every feature of the table, stopping when the user cancels; returns
// the number of features flagged.
int featureFunc_findDuplicates(PQLIB_SYMBOLOGYFEATURE* table);
