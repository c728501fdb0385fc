// Numeric comparisons of the foundation library: two doubles within a relative tolerance in
// master units, two doubles within an absolute tolerance in units of resolution, and an integer
// against a reference by a stored comparison operator.  The checking engine compares sizes,
// scales and counts of elements with those of features through these.  Pure functions; nothing
// is kept.
#pragma once

// Comparison operators of pqMath_matchIntByOperator, as features store them.
enum PQMATH_OPERATOR : int {
    PQMATH_OP_EQUAL = 0,
    PQMATH_OP_NOTEQUAL = 1,
    PQMATH_OP_LESS = 2,
    PQMATH_OP_LESSEQUAL = 3,
    PQMATH_OP_GREATER = 4,
    PQMATH_OP_GREATEREQUAL = 5,
};

// True when value relates to reference as the operator says (value < reference for
// PQMATH_OP_LESS).  An operator outside 0-5 is taken as PQMATH_OP_EQUAL.
bool pqMath_matchIntByOperator(long long value, long long reference, int op);

// Relative comparison: both values are taken to units of resolution (x uorPerMaster) and match
// when |a - b| <= |b x uorPerMaster x errorScalePercent / 100|; b is the reference (the
// feature's value).  A non-positive or non-finite uorPerMaster counts as 1.  Besides the
// tolerance asked for, values that differ only by the rounding of a double (a relative 1e-9)
// match, so that 0.3 / 0.1 still equals 3.
bool pqMath_compareDoublesAsMaster(double a, double b, double uorPerMaster, double errorScalePercent);

// Absolute comparison of two values already in units of resolution: they match when
// |a - b| <= errorUors (a negative tolerance counts as 0), with the same allowance for rounding.
bool pqMath_compareDoublesWithinUOR(double a, double b, double errorUors);
