// Tolerance comparisons of sizes and scales between an element and a feature: one value against
// another within the configured tolerance (relative, as a percentage, or absolute in units of
// resolution), against a feature's range text ("2.5, 3-4"), and under a drawing scale or a list
// of allowed drawing scales.  The feature's value is always the reference.
//
// Units: the sizes of captured records and of features are in master units (see pqSymbCapture.h)
// and are passed with isDistance false: an absolute comparison takes them into units of
// resolution by the model's units before applying errorUors, a relative one is the same in any
// unit.  isDistance true marks a value already in units of resolution (a coordinate difference
// read from the element itself).  Range texts are written in master units.
// Pure functions of their arguments and the model's units; nothing is kept.
#pragma once

#include <string>

struct HostModelRef;

// Units of resolution per master unit of a model; 1 for no model.
double comSymbTolerance_uorPerMaster(const HostModelRef* model);
// The configured error in units of resolution (_KESTRALINE_MAX_ERROR_UORS).
double comSymb_getGlobalErrorUors();

// One value against the feature's value: within the relative tolerance (|errorScale| > 0.0001, a
// percentage of the feature's value) or within the absolute one (errorUors).
// partial (when given) receives the double score of the two.
bool comSymb_matchTwoDoublesByModel(double elementValue, double featureValue, double errorUors, double errorScale,
                                    double uorPerMaster, int* partial, bool isDistance);

// The value against a range text: entries (comma-separated) of single values or low-high ranges,
// tried in order; the first that accepts the value matches (partial 99).  A range accepts a value
// inside it, with errorScale > 0 one where low - value x errorScale <= value <= high + value x
// errorScale (errorScale as a fraction here), and with errorUors > 0 one within errorUors of it.  A
// failing range scores value / low x 100 below and high / value x 100 above; partial receives the
// best over the entries.  An empty or unreadable text matches nothing.
bool comSymb_matchOneDoubleInRange(double value, const std::string& rangeText, double errorUors, double errorScale,
                                   double uorPerMaster, int* partial, bool isDistance);

// The element value divided by each positive scale of the list (comma-separated) against the
// feature's value; matches on the first that does, partial the best score seen.
bool comSymb_matchTwoDoublesWithMultiscale(double elementValue, double featureValue, const std::string& scaleList,
                                           double errorUors, double errorScale, double uorPerMaster, int* partial,
                                           bool isDistance);

// The full comparison of a size or scale: a drawing scale of 0 counts as 1.  With a scale list,
// the value under the drawing scale first (when that is not 1), then under each listed scale;
// without a list, under the drawing scale.  When that fails and rangeText is not empty, the
// element's value under the same scales is tried against the range text, which is written at
// scale 1 as the feature's value is (a match there sets *viaRange and partial 99).
// On failure valueText (when given) receives the element's value (in master units for a
// distance) with three decimals, or more when three would not show it differs from the feature's
// value at the drawing scale.
bool comSymb_matchTwoDoublesInRangeWithMultiScale(double elementValue, double featureValue, const std::string& rangeText,
                                                  double drawingScale, const char* scaleList, double errorUors,
                                                  double errorScale, double uorPerMaster, bool isDistance,
                                                  std::string* valueText, int* partial, bool* viaRange);
