// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/errors.h"

namespace fp {

void ThrowRaised(unsigned flags)
{
    Clear();
    if (flags & kInvalid)
        throw EMathError("Invalid floating point operation");
    if (flags & kDivByZero)
        throw EMathError("Floating point division by zero");
    throw EMathError("Floating point overflow");
}

} // namespace fp

namespace {

// The nearest integer, halves to even. Anything that is not a finite value
// within the signed 64-bit range is an invalid operation, as a conversion to a
// 64-bit integer would report it.
double RoundWithin64(double value)
{
    const double r = std::nearbyint(value);
    if (!(std::isgreaterequal(r, -9223372036854775808.0) && std::isless(r, 9223372036854775808.0)))
        throw EMathError("Invalid floating point operation");
    return r;
}

} // namespace

int32_t RoundToInt32(double value)
{
    const double r = RoundWithin64(value);
    if (r < -2147483648.0 || r > 2147483647.0)
        throw ERangeError("Range check error");
    return static_cast<int32_t>(r);
}

int64_t TruncToInt64(double value)
{
    const double t = std::trunc(value);
    if (!(std::isgreaterequal(t, -9223372036854775808.0) && std::isless(t, 9223372036854775808.0)))
        throw EMathError("Invalid floating point operation");
    return static_cast<int64_t>(t);
}

int32_t CheckedAdd(int32_t a, int32_t b)
{
    int32_t r;
    if (__builtin_add_overflow(a, b, &r))
        throw EIntOverflow("Integer overflow");
    return r;
}

int32_t CheckedSub(int32_t a, int32_t b)
{
    int32_t r;
    if (__builtin_sub_overflow(a, b, &r))
        throw EIntOverflow("Integer overflow");
    return r;
}
