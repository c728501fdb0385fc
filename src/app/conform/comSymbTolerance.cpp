/*
 * Compares an element's size or scale with a feature's value within the configured tolerance.
 * Every comparison ends in comSymb_matchTwoDoublesByModel, which tries the relative tolerance in
 * master units and then the absolute one in units of resolution. Range entries, scale lists and
 * the drawing scale wrap that call. Before each try they divide the element's value by a scale or
 * widen a range. Partial scores come back through out-parameters, and each level keeps the best it
 * has seen. Nothing is stored between calls; only the global settings are read, for the configured
 * error.
 */
#include "app/conform/comSymbTolerance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/conform/comSymbMatchScore.h"
#include "app/ground/mainSettings.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "pqlib/pqMathCompare.h"
#include "pqlib/pqStringFixed.h"
#include "pqlib/pqStringList.h"

// A missing model, or a factor from the model that is zero, negative, NaN or infinite, gives 1.
// Callers can therefore divide by the result without checking it.
double comSymbTolerance_uorPerMaster(const HostModelRef* model) {
    if (!model) return 1;
    double u = hostModel_info(model).uorPerMaster;
    return u > 0 && std::isfinite(u) ? u : 1;
}

// Read from the global settings on every call, so a changed setting applies to the next
// comparison.
double comSymb_getGlobalErrorUors() { return gSettings.cfg.dMaxErrorUors; }

bool comSymb_matchTwoDoublesByModel(double elementValue, double featureValue, double errorUors, double errorScale,
                                    double uorPerMaster, int* partial, bool isDistance) {
    // The score is set before either test, so partial holds it whether the values match or not.
    if (partial) *partial = comSymbMatch_getDoubleScore(elementValue, featureValue);
    // Within the relative tolerance or within the absolute one: the error scale that the
    // configured minimum brings in once the absolute tolerance exceeds a small part of a master
    // unit must not take away the tolerance the administrator set.
    if (std::fabs(errorScale) > 0.0001) {
        // The relative test works in master units: a distance is divided down from units of
        // resolution, while any other value is already in master units.
        double a = isDistance ? elementValue / uorPerMaster : elementValue;
        double b = isDistance ? featureValue / uorPerMaster : featureValue;
        if (pqMath_compareDoublesAsMaster(a, b, uorPerMaster, errorScale)) return true;
    }
    // The absolute test works in units of resolution: a non-distance is multiplied up. For
    // example, 2.5 master units at 1000 per master unit becomes 2500 before it is compared against
    // errorUors.
    double a = isDistance ? elementValue : elementValue * uorPerMaster;
    double b = isDistance ? featureValue : featureValue * uorPerMaster;
    return pqMath_compareDoublesWithinUOR(a, b, errorUors);
}

bool comSymb_matchOneDoubleInRange(double value, const std::string& rangeText, double errorUors, double errorScale,
                                   double uorPerMaster, int* partial, bool isDistance) {
    int best = 0;
    bool matched = false;
    // Ranges are written in master units.
    double master = isDistance ? value / uorPerMaster : value;
    // The text is counted and read with the same blank and comma separators, so the indices below
    // address the entries that were counted.
    int count = pqStringAsList_getCount(rangeText, " \t", ",");
    for (int i = 0; i < count && !matched; ++i) {
        std::string entry;
        // Empty or unreadable entries are skipped rather than failing the whole text; the
        // remaining entries are still tried.
        if (pqStringAsList_getEntry(entry, rangeText, i, " \t", ",") != 0 || entry.empty()) continue;
        double low, high;
        bool isRange;
        if (!pqStringFixed_listReadDoubleRange(entry, low, high, isRange)) continue;
        // A single value is turned back into the element value's own units (units of resolution
        // for a distance) and compared by the two-value rule. Its score competes for the best
        // partial.
        if (!isRange) {
            int p = 0;
            double feature = isDistance ? low * uorPerMaster : low;
            if (comSymb_matchTwoDoublesByModel(value, feature, errorUors, errorScale, uorPerMaster, &p, isDistance)) {
                matched = true;
                break;
            }
            best = std::max(best, p);
            continue;
        }
        // The plain test is inclusive at both ends and uses master units.
        bool inside = low <= master && master <= high;
        // Relative widening by a fraction of the value. For example, value 10 against range 11-12
        // with errorScale 0.1 gives 11 - 1 = 10 <= 10, so the value is inside.
        if (!inside && errorScale > 0)
            inside = low - master * errorScale <= master && master <= high + master * errorScale;
        // Absolute widening in units of resolution. For example, at 1000 per master unit, value
        // 2.0 against 2.1-3 with errorUors 150 gives 2100 - 150 = 1950 <= 2000, so the value is
        // inside.
        if (!inside && errorUors > 0) {
            double u = master * uorPerMaster;
            inside = low * uorPerMaster - errorUors <= u && u <= high * uorPerMaster + errorUors;
        }
        if (inside) {
            matched = true;
            break;
        }
        // Score for a failing range. Value 2 below the range 2.5-3 scores 2 / 2.5 x 100 = 80.
        // Value 3 above a range ending at 2.5 scores 2.5 / 3 x 100 = 83. The zero checks avoid
        // dividing by zero.
        double p = 0;
        if (master < low && low != 0) p = master / low * 100;
        else if (master > high && master != 0) p = high / master * 100;
        // A negative or non-finite ratio never enters best; the others are clamped to 0-100.
        if (std::isfinite(p)) best = std::max(best, std::clamp(static_cast<int>(p), 0, 100));
    }
    // A match always reports 99, whatever score the matching entry itself gave.
    if (partial) *partial = matched ? 99 : best;
    return matched;
}

bool comSymb_matchTwoDoublesWithMultiscale(double elementValue, double featureValue, const std::string& scaleList,
                                           double errorUors, double errorScale, double uorPerMaster, int* partial,
                                           bool isDistance) {
    int best = 0;
    bool matched = false;
    int count = pqStringAsList_getCount(scaleList, " \t", ",");
    for (int i = 0; i < count; ++i) {
        std::string entry;
        if (pqStringAsList_getEntry(entry, scaleList, i, " \t", ",") != 0) continue;
        // Entries are cut to 63 characters before their leading number is read.
        if (entry.size() > 63) entry.resize(63);
        double scale = 0;
        // An entry that does not start with a positive, finite number is passed over.
        if (hostNumber_readPrefix(entry, &scale) == 0 || !(scale > 0) || !std::isfinite(scale)) continue;
        int p = 0;
        // For example, element value 250 with the list "50,100": 250 / 50 = 5 is tried first, then
        // 250 / 100 = 2.5, which matches a feature value of 2.5.
        if (comSymb_matchTwoDoublesByModel(elementValue / scale, featureValue, errorUors, errorScale, uorPerMaster, &p,
                                           isDistance)) {
            // The matching entry's score is folded in before the loop ends, so partial reports it.
            best = std::max(best, p);
            matched = true;
            break;
        }
        best = std::max(best, p);
    }
    if (partial) *partial = best;
    return matched;
}

bool comSymb_matchTwoDoublesInRangeWithMultiScale(double elementValue, double featureValue, const std::string& rangeText,
                                                  double drawingScale, const char* scaleList, double errorUors,
                                                  double errorScale, double uorPerMaster, bool isDistance,
                                                  std::string* valueText, int* partial, bool* viaRange) {
    if (viaRange) *viaRange = false;
    // A zero or non-finite drawing scale counts as 1 in every branch below.
    if (drawingScale == 0 || !std::isfinite(drawingScale)) drawingScale = 1;
    int best = 0, p = 0;
    bool matched = false;
    if (scaleList && *scaleList) {
        // With a list, a drawing scale of 1 is not tried on its own: the unscaled value is
        // compared only if the list itself holds 1.
        if (std::fabs(drawingScale - 1) > 0.0001) {
            matched = comSymb_matchTwoDoublesByModel(elementValue / drawingScale, featureValue, errorUors, errorScale,
                                                     uorPerMaster, &p, isDistance);
            best = p;
        }
        if (!matched) {
            matched = comSymb_matchTwoDoublesWithMultiscale(elementValue, featureValue, scaleList, errorUors, errorScale,
                                                            uorPerMaster, &p, isDistance);
            best = std::max(best, p);
        }
    } else {
        // Without a list the value is always divided by the drawing scale, including a scale of 1.
        matched = comSymb_matchTwoDoublesByModel(elementValue / drawingScale, featureValue, errorUors, errorScale,
                                                 uorPerMaster, &p, isDistance);
        best = p;
    }
    if (!matched && !rangeText.empty()) {
        // Ranges are written at drawing scale 1, as the feature's own value is: the element's
        // value is brought to scale 1 by the same scales the value was compared at.
        std::vector<double> scales;
        // The same scales in the same order as above: the drawing scale first when it is not 1,
        // then each readable positive entry of the list.
        if (scaleList && *scaleList) {
            if (std::fabs(drawingScale - 1) > 0.0001) scales.push_back(drawingScale);
            int count = pqStringAsList_getCount(scaleList, " \t", ",");
            for (int i = 0; i < count; ++i) {
                std::string entry;
                double scale = 0;
                if (pqStringAsList_getEntry(entry, scaleList, i, " \t", ",") != 0) continue;
                if (entry.size() > 63) entry.resize(63);
                if (hostNumber_readPrefix(entry, &scale) > 0 && scale > 0 && std::isfinite(scale)) scales.push_back(scale);
            }
        } else {
            scales.push_back(drawingScale);
        }
        // The first scale whose value the range text accepts sets best to 99. Scores from failing
        // ranges are never folded into best, so partial keeps the scores of the plain comparisons.
        for (double scale : scales)
            if (comSymb_matchOneDoubleInRange(elementValue / scale, rangeText, errorUors, errorScale, uorPerMaster, &p,
                                              isDistance)) {
                matched = true;
                best = 99;
                if (viaRange) *viaRange = true;
                break;
            }
    }
    if (partial) *partial = best;
    if (!matched && valueText) {
        // Three decimals, or as many more as it takes to show the value differs from the feature's
        // at the drawing scale (2.504 against 2.5 is not "2.500").
        double shown = isDistance ? elementValue / uorPerMaster : elementValue;
        double expected = (isDistance ? featureValue / uorPerMaster : featureValue) * drawingScale;
        int decimals = 3;
        while (decimals < 12 && hostNumber_fixed(shown, decimals) == hostNumber_fixed(expected, decimals)) ++decimals;
        *valueText = hostNumber_fixed(shown, decimals);
    }
    return matched;
}
