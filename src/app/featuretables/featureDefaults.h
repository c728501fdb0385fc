// Defaults of features: the options a new feature starts with (optionally taken from the host's
// active parameters) and the generated name of an autoName feature (featureSym names the
// symbology fields).
#pragma once

#include <string>

#include "app/featuretables/featureRecord.h"

// The name a group gets by default, and a group created without a name.
constexpr const char* FEATURE_DEFAULT_GROUP_NAME = "New Group";
constexpr const char* FEATURE_UNTITLED_GROUP_NAME = "Untitled Group";

// Fills the options that are not symbology: check option -1, both scale modes 1, wildcard
// levels 1, no text override colour, unit line-style and cell scales, hatch fill mode 3.  With
// allOptions the symbology defaults too: the basic symbology toggles on, level "Default",
// colour, weight and style 0, the element type and element-type toggles of the feature type,
// no text or dimension style; with fromActive the host's active parameters replace the
// symbology defaults they cover (level, colour, weight, style, class, fill, font, text size and
// style, line spacing, dimension style, cell, scales, pattern).  The name, description, keyin
// text and feature type are left as they are.
int feature_setDefaultOptions(PQLIB_SYMBOLOGYDIALOG* symbology, bool fromActive, bool allOptions);

// The default name of a feature: "New Group" for a group, otherwise the generated name.
int featureDefaults_getNameA(const PQLIB_SYMBOLOGYFEATURE* feature, std::string& out);
int featureDefaults_getName(const PQLIB_SYMBOLOGYFEATURE* feature, std::u16string& out);
