// Three-component vectors of doubles and the few routines the physics and the
// camera need: arithmetic, the two camera angles, an integer power and the
// decimal split the units dialog shows. Stateless; nothing allocates.
#pragma once

#include <cstdint>

struct TVector {
    double x, y, z;
};

void VecZero(TVector &v);
// These build the result before writing it, so dst may alias a source.
void VecNeg(const TVector &src, TVector &dst);
void VecAdd(const TVector &a, const TVector &b, TVector &dst);
void VecScale(TVector &v, double k);
void VecScaled(const TVector &src, TVector &dst, double k);
double VecLength(const TVector &v);
// A vector of the given length along direction; a zero direction gives (L, L, L).
void VecResize(const TVector &direction, TVector &dst, double length);

// Angle in [0, 2π] of (x, z), measured from +z towards +x; total for finite input.
double AngleXZ(const TVector &v);
// The same for (y, z), from +z towards +y.
double AngleYZ(const TVector &v);

// base^exponent by repeated squaring; throws EMathError when the squaring
// overflows, which it does for |exponent| >= 256 with base 10.
double IntPow(double base, int32_t exponent);
double MaxReal(double a, double b);
// value = mantissa × 10^exponent, with the mantissa's trailing zeros moved into
// the exponent. A negative value splits its magnitude and keeps the sign on the
// mantissa.
void SplitDecimal(double value, double &mantissa, int32_t &exponent);
