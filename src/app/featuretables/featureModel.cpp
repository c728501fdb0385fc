/*
 * Decides whether a feature may be placed in a design/model by matching its model template against
 * the file-and-model name, and writes a warning when the name does not match.
 */
#include "app/featuretables/featureModel.h"

#include "pqlib/pqStringMatch.h"

bool feature_isAllowedInModel(const PQLIB_SYMBOLOGYFEATURE* feature, const char* fileModelName,
                              std::string* messageOut) {
    if (!feature || !fileModelName) return false;
    const char* pattern = feature->symbology.modelTemplate;
    if (!pattern[0]) return true;
    bool matched = false;
    // The template is a pattern of the alternatives level, like the other design/model names.
    if (pqStringMatch_withWildcards(matched, pattern, fileModelName, PQSTRING_WILDCARD_Alternatives, false) == 0 &&
        matched)
        return true;
    // Both a failing match call and a name that does not match end here.
    if (messageOut)
        *messageOut = std::string("WARNING: This feature should only be placed in a design/model matching the template: '") +
                      pattern + "'.\n\nThe current design/model is named: '" + fileModelName + "'.";
    return false;
}
