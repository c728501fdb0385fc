#include "pqlib/pqMathCompare.h"

#include <algorithm>
#include <cmath>

namespace {

// Differences this small against the values' magnitude are the rounding of the arithmetic that
// produced them (a size divided by a drawing scale), never a real difference of a drawing.
constexpr double kRounding = 1e-9;

bool withinRounding(double a, double b) {
    return std::fabs(a - b) <= kRounding * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

bool pqMath_matchIntByOperator(long long value, long long reference, int op) {
    switch (op) {
        case PQMATH_OP_NOTEQUAL: return value != reference;
        case PQMATH_OP_LESS: return value < reference;
        case PQMATH_OP_LESSEQUAL: return value <= reference;
        case PQMATH_OP_GREATER: return value > reference;
        case PQMATH_OP_GREATEREQUAL: return value >= reference;
        default: return value == reference;
    }
}

bool pqMath_compareDoublesAsMaster(double a, double b, double uorPerMaster, double errorScalePercent) {
    if (!(uorPerMaster > 0) || !std::isfinite(uorPerMaster)) uorPerMaster = 1;
    double ua = a * uorPerMaster, ub = b * uorPerMaster;
    if (withinRounding(ua, ub)) return true;
    return std::fabs(ua - ub) <= std::fabs(ub * errorScalePercent / 100.0);
}

bool pqMath_compareDoublesWithinUOR(double a, double b, double errorUors) {
    if (withinRounding(a, b)) return true;
    return std::fabs(a - b) <= std::max(0.0, errorUors);
}
