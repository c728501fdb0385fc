/*
 * Finds duplicate features in a feature table, by symbology and by full path name, and marks the
 * ones to drop with FEATURE_FLAG_FLAGGED instead of deleting them. featureFunc_compareSymbology
 * walks the table and calls featureFunc_mergeComparison for each other feature. That function
 * either decides silently or asks the user, and a Cancel answer travels back up as PQLIB_ERROR to
 * end the walk.
 */
#include "app/conform/featureFuncCompare.h"

#include <algorithm>
#include <cstdarg>

#include "app/conform/comSymbMatchContext.h"
#include "app/conform/comSymbMatchTags.h"
#include "app/conform/comSymbTolerance.h"
#include "app/conform/featureMatch.h"
#include "app/conform/featureMatchIndex.h"
#include "app/conform/flatListFunc.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTree.h"
#include "app/log/errorMsg.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringMatch.h"

namespace {

std::string fullName(const PQLIB_SYMBOLOGYFEATURE* f) {
    std::string out;
    feature_buildFullPathNameAExt(out, f, false, false);
    return out;
}

}  // namespace

int featureFunc_compareSymbology(PQLIB_SYMBOLOGYFEATURE* feature, PQLIB_SYMBOLOGYFEATURE* table) {
    if (!feature || !table) return PQLIB_ERROR;
    // Groups, features already flagged and separators are not compared, and this counts as
    // success.
    if ((feature->flags & (FEATURE_FLAG_GROUP | FEATURE_FLAG_FLAGGED)) ||
        feature->symbology.featureType == FEATURE_TYPE_SEPARATOR)
        return PQLIB_SUCCESS;
    struct Walk {
        PQLIB_SYMBOLOGYFEATURE* feature;
        bool cancelled;
    } walk{feature, false};
    featureTable_modifyFeatureList(
        featureMatch_tableFeatures(table),
        [](PQLIB_SYMBOLOGYFEATURE* other, void* arg) -> int {
            auto* w = static_cast<Walk*>(arg);
            // A non-zero return ends the walk. It ends once the feature itself carries the flag,
            // or when the user cancels.
            if (w->feature->flags & FEATURE_FLAG_FLAGGED) return 1;
            if (featureFunc_mergeComparison(other, w->feature) != PQLIB_SUCCESS) {
                w->cancelled = true;
                return 1;
            }
            return 0;
        },
        &walk);
    return walk.cancelled ? PQLIB_ERROR : PQLIB_SUCCESS;
}

int featureFunc_mergeComparison(PQLIB_SYMBOLOGYFEATURE* other, PQLIB_SYMBOLOGYFEATURE* feature) {
    // Identity is checked both by pointer and by id, so a second node with the same id is not
    // compared with the first.
    if (!other || !feature || other == feature || other->id == feature->id) return PQLIB_SUCCESS;
    if ((other->flags & (FEATURE_FLAG_GROUP | FEATURE_FLAG_FLAGGED)) || (feature->flags & FEATURE_FLAG_FLAGGED))
        return PQLIB_SUCCESS;
    bool eitherNote = feature->symbology.featureType == FEATURE_TYPE_NOTE ||
                      other->symbology.featureType == FEATURE_TYPE_NOTE;
    std::string nameA = fullName(feature), nameB = fullName(other);
    bool sameName = pqStringMatch_cmpNoCase(nameA, nameB) == 0;
    // The feature's criteria are tested against the other feature's sample, with ranges used, a
    // drawing scale of 1.0 and the global error tolerance. The test runs in this one direction
    // only.
    bool sameSymbology = feature_matchBySymbology(feature, &other->symbology.sample, true, false, 1.0,
                                                  comSymb_getGlobalErrorUors(), 0, nullptr, nullptr);
    int answer;
    // Same symbology and same name flags the other feature silently. Same symbology with a
    // different name asks, unless either is a note, in which case both stay. Same name with
    // different symbology flags a note silently, or else asks. When neither matches, both stay.
    if (sameSymbology) {
        if (sameName) {
            other->flags |= FEATURE_FLAG_FLAGGED;
            return PQLIB_SUCCESS;
        }
        if (eitherNote) return PQLIB_SUCCESS;
        answer = errorMsg_logMessageExtV("featureMatch.duplicateSymbology", ErrorMsgBox::YesNoCancel,
                                         ERRORMSG_ICON_QUESTION, false,
                                         "Feature:\n'%s'\nmatches the symbology of feature:\n'%s'.\n\nDo you wish to "
                                         "remove feature:\n '%s' ?",
                                         nameB.c_str(), nameA.c_str(), nameB.c_str());
    } else if (sameName) {
        if (eitherNote) {
            other->flags |= FEATURE_FLAG_FLAGGED;
            return PQLIB_SUCCESS;
        }
        answer = errorMsg_logMessageExtV("featureMatch.duplicateName", ErrorMsgBox::YesNoCancel,
                                         ERRORMSG_ICON_QUESTION, false,
                                         "There are two features named:\n'%s'\n\nDo you wish to delete one of them?",
                                         nameA.c_str());
    } else {
        return PQLIB_SUCCESS;
    }
    // Yes flags the other feature and No leaves both; only Cancel makes the result an error.
    if (answer == ERRORMSG_RESULT_YES) other->flags |= FEATURE_FLAG_FLAGGED;
    return answer == ERRORMSG_RESULT_CANCEL ? PQLIB_ERROR : PQLIB_SUCCESS;
}
