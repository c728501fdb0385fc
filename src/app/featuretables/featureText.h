// Text descriptions of features: the labelled lines that show a feature's criteria in reports,
// dialogs and messages, and finding the feature that such a description names.
//
// Line forms: "%s: '%s'" for names, "%s: %s (%s)" for a value with its kind, "%s: %.*lf" for
// sizes (3 decimals), "%s: %s" for plain values; lines end with "\n".
#pragma once

#include <string>

#include "app/featuretables/featureRecord.h"

// The compared symbology, one line per compared property: "Level: '%s'", "colour: %s",
// "Style: '%s'", "Weight: %s", "Class: %s", "Cell: '%s'", "Font: '%s'", "Text Style: '%s'",
// "Text Size: %.3lf" (or "Text Width" and "Text Height" when they differ or only one is
// compared), "Dimension Style: '%s'", "Fill: %s (%s)" (fill type, fill colour), "Model: '%s'".
int featureText_getSymbologyDescription(const PQLIB_SYMBOLOGYDIALOG* symbology, std::string& out);
// "Feature: '%s'" (the full path name with the table name, escaped), "Type: %s (%s)" (feature
// type and element type names), "Description: '%s'" when there is one, then the symbology lines.
int featureText_getFullDescription(const PQLIB_SYMBOLOGYFEATURE* feature, std::string& out);
// The feature that a description names: by its "Feature: '...'" line when it has one, else the
// first feature whose full description equals the text.  Null when none.
PQLIB_SYMBOLOGYFEATURE* featureText_getFeatureByFullDescription(PQLIB_SYMBOLOGYFEATURE* forest, const char* text);
