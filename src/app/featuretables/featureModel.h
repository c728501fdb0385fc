// Whether a feature may be placed in a design file or model: a feature with a model template
// may only be placed where the file-and-model display name matches it.
#pragma once

#include <string>

#include "app/featuretables/featureRecord.h"

// True when the feature's modelTemplate is empty or matches (wildcards, case ignored) the
// display name of the design file and model.  Otherwise false, and *messageOut (when given)
// becomes the warning that names the template and the current design/model.  False for a null
// feature or name.
bool feature_isAllowedInModel(const PQLIB_SYMBOLOGYFEATURE* feature, const char* fileModelName,
                              std::string* messageOut);
