// SPDX-License-Identifier: GPL-3.0-or-later
// Three-component vectors of doubles and the few routines the physics and the
// camera need: arithmetic, the two camera angles, an integer power and the
// decimal split the units dialog shows. Stateless; nothing allocates.
#pragma once

#include <cmath>
#include <cstdint>

struct TVector {
    double x, y, z;

    // Every component equal: a zero equals a negative zero.
    bool operator==(const TVector &) const = default;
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

// π/4 as the angle routines derive it; every angle constant is a multiple of it.
inline const double kQuarterPi = std::atan(1.0);

// The arithmetic of AngleXZ and AngleYZ for the point (a, z), inline and
// without their care for the status flags: the quotient a / z may raise the
// overflow flag for a tiny z, where the angle is still right. For callers
// that test the flags once for many points and redo those points carefully.
inline double AngleFromZUnflagged(double a, double z)
{
    double theta = 0.0;
    if (z == 0.0) {
        if (a > 0.0)
            theta = 2.0 * kQuarterPi;
        else if (a < 0.0)
            theta = 6.0 * kQuarterPi;
    } else if (z > 0.0) {
        theta = std::atan(a / z);
    } else {
        theta = std::atan(a / z) - 4.0 * kQuarterPi;
    }
    if (theta < 0.0)
        theta += 8.0 * kQuarterPi;
    return theta;
}

// base^exponent by repeated squaring; throws EMathError when the squaring
// overflows, which it does for |exponent| >= 256 with base 10.
double IntPow(double base, int32_t exponent);
double MaxReal(double a, double b);
// value = mantissa × 10^exponent, with the mantissa's trailing zeros moved into
// the exponent. A negative value splits its magnitude and keeps the sign on the
// mantissa.
void SplitDecimal(double value, double &mantissa, int32_t &exponent);
