// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/vector.h"

#include "platform/errors.h"

#include <cmath>

void VecZero(TVector &v) { v = {0.0, 0.0, 0.0}; }

void VecNeg(const TVector &src, TVector &dst) { dst = {-src.x, -src.y, -src.z}; }

void VecAdd(const TVector &a, const TVector &b, TVector &dst)
{
    dst = {a.x + b.x, a.y + b.y, a.z + b.z};
}

void VecScale(TVector &v, double k)
{
    v.x *= k;
    v.y *= k;
    v.z *= k;
}

void VecScaled(const TVector &src, TVector &dst, double k)
{
    TVector r = src;
    VecScale(r, k);
    dst = r;
}

double VecLength(const TVector &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void VecResize(const TVector &direction, TVector &dst, double length)
{
    const double l = VecLength(direction);
    if (l != 0.0)
        VecScaled(direction, dst, length / l);
    else
        dst = {length, length, length};
}

namespace {

// The angle of (a, z) from +z towards +a. The quotient a / z may overflow for a
// tiny z; its arctangent is then ±π/2, which is the right angle, so the
// routine restores the status flags and never reports an error.
double AngleFromZ(double a, double z)
{
    const fp::TSavedFlags saved = fp::Save(a, z);
    double theta = AngleFromZUnflagged(a, z);
    fp::Restore(saved, theta);
    return theta;
}

} // namespace

double AngleXZ(const TVector &v) { return AngleFromZ(v.x, v.z); }

double AngleYZ(const TVector &v) { return AngleFromZ(v.y, v.z); }

namespace {

double PositivePow(double b, int64_t n)
{
    double result = 1.0;
    if (n == 0)
        return result;
    do {
        if (n % 2 != 0)
            result *= b;
        n /= 2;
        // Squared once more after the last bit: 10^256 fails although it is a
        // double, because 10^512 is not.
        b *= b;
    } while (n >= 1);
    return result;
}

} // namespace

double IntPow(double base, int32_t exponent)
{
    fp::Clear(base);
    // Widened so that -INT32_MIN does not overflow.
    const int64_t n = exponent;
    double r = n < 0 ? 1.0 / PositivePow(base, -n) : PositivePow(base, n);
    fp::Check(r);
    return r;
}

double MaxReal(double a, double b) { return a > b ? a : b; }

void SplitDecimal(double value, double &mantissa, int32_t &exponent)
{
    const bool negative = value < 0.0;
    double x = negative ? -value : value;
    int32_t e = 0;
    if (x >= 1.0 || x == 0.0) {
        const double limit = IntPow(10.0, 10);
        while (x > limit) {
            x /= 10.0;
            e = CheckedAdd(e, 1);
        }
        // Strip trailing decimal zeros of the integer part into the exponent.
        for (;;) {
            const double q = x / 10.0;
            if (q != std::trunc(q) || x == 0.0)
                break;
            x = q;
            e = CheckedAdd(e, 1);
        }
    } else {
        const double limit = IntPow(10.0, -10);
        fp::Clear(x);
        while (limit > x) {
            x *= 10.0;
            e = CheckedAdd(e, 1);
        }
        while (std::trunc(x) == 0.0) {
            x *= 10.0;
            e = CheckedAdd(e, 1);
        }
        fp::Check(x);
        e = -e;
    }
    mantissa = negative ? -x : x;
    exponent = e;
}
