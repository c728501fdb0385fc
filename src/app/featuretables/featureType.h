// Feature types: which feature type a host element type belongs to, the display names of the
// type codes, the type read from a description, which types are compatible, which element types
// a feature type admits, the type masks, and the graphic-cell test of a record.  Pure functions
// of their arguments; nothing is kept.
#pragma once

#include <cstdint>

#include "app/featuretables/featureRecord.h"

// The feature type of a host element type: cells 1, 2, 34, 35 -> Cell; 3, 4, 11, 12, 13, 16 ->
// Linear; 6, 14, 15 -> closed (Shape, or Linear when shapesAsLinear); 27 -> Linear with
// bsplineAsLinear, else closed; 7, 17, 37 -> Text; 33 -> Dimension; 18, 19, 23, 24, 105, 106 ->
// 3D Object; any other -> Unknown.
int featureType_getFeatureTypeExt(int elementType, bool bsplineAsLinear, bool shapesAsLinear);
// The same under the shapes-as-linear setting in force (_KESTRALINE_CHECK_SHAPESASLINEAR, read
// into gSettings.cfg.bCheckShapesAsLinear).
int feature_getFeatureType(int elementType, bool bsplineAsLinear);
bool featureType_getShapesAsLinear();
// Display name of a type code ("Cell", "Linear", ..., "Any Element"); "" for the separator and
// for unknown codes.
const char* feature_getFeatureTypeName(int code);
// Sets symbology->featureType from words in text (case ignored, first rule that applies) and
// returns the code; -1 (nothing set) for null arguments.
int feature_getFeatureTypeByName(PQLIB_SYMBOLOGYDIALOG* symbology, const char* text);
// True when a = b or either is Any Element; when one is Note and the other Linear, Shape, Text
// or Dimension; with shapesAsLinear for Linear and Shape; and when a is Hatch and b is Linear or
// Shape (one way).
bool feature_typesAreCompatible(int a, int b, bool shapesAsLinear);
// True when the element's own feature type is featureType, when featureType is Any Element,
// when the element is a cell header (2) and featureType is Note, Hatch or 3D Object, or when the
// two types are compatible.
bool feature_allowElmTypeByFeatureType(int elementType, int featureType, bool bsplineAsLinear,
                                       bool shapesAsLinear);
// 1 << code; Any Element: every code 0-10 but the separator; Shape with shapesAsLinear also has
// the Linear bit.  0 for codes outside 0-10.
uint32_t featureType_buildFeatureTypeMaskExt(int code, bool shapesAsLinear);
uint32_t feature_buildFeatureTypeMask(int code);  // under the setting in force
// Sets the element-type toggle of the feature's own element type (when 1-110).
int feature_setElmTypeMask(PQLIB_SYMBOLOGYDIALOG* symbology);
// True when the record's element type is 1, 2, 34 or 35 and its cell kind is graphic.
bool feature_isGfxCell(const PQLIB_SYMBOLOGY* record);
