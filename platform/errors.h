// The program's error types and the checks that raise them.
//
// Every failure is a C++ exception derived from std::exception. Floating-point
// overflow, division by zero and invalid operations are detected through the
// FPU's sticky status flags: clear them before a group of operations, test them
// before any result of the group is stored, so no infinity or NaN ever reaches
// a stored value. Underflow and inexact results are quiet.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define SIM_FP_MXCSR 1
#else
#include <cfenv>
#endif

// Text that does not convert to a number, or converts to one out of range.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An integer (a screen coordinate, a rounded value) that does not fit its type.
class ERangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Integer arithmetic that overflowed.
class EIntOverflow : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Floating-point overflow, division by zero or invalid operation.
class EMathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace fp {

// The compiler does not know that arithmetic reads and writes the status
// flags, and would happily move an operation across the instructions that
// clear or test them. Values that live in registers are pinned in place with
// Fence; values in memory are ordered by the memory clobbers below.
template <class T> inline void FenceOne(T &value) { asm volatile("" : "+m"(value)); }
template <class... T> inline void Fence(T &...values) { (FenceOne(values), ...); }

// On x86-64 every double operation runs on SSE, whose flags live in MXCSR:
// reading and rewriting that one register is far cheaper than feclearexcept,
// which also rewrites the x87 environment.
#ifdef SIM_FP_MXCSR
constexpr unsigned kInvalid = 0x01, kDivByZero = 0x04, kOverflow = 0x08;
constexpr unsigned kAllFlags = 0x3F;
inline void ClearFlags() { _mm_setcsr(_mm_getcsr() & ~kAllFlags); }
inline unsigned RaisedFlags() { return _mm_getcsr() & (kInvalid | kDivByZero | kOverflow); }
#else
constexpr unsigned kInvalid = FE_INVALID, kDivByZero = FE_DIVBYZERO, kOverflow = FE_OVERFLOW;
inline void ClearFlags() { std::feclearexcept(FE_ALL_EXCEPT); }
inline unsigned RaisedFlags()
{
    return unsigned(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW));
}
#endif

// Starts a group of checked operations on the given inputs.
template <class... T> inline void Clear(T &...inputs)
{
    asm volatile("" ::: "memory");
    ClearFlags();
    asm volatile("" ::: "memory");
    Fence(inputs...);
}

// The error flags raised since the last Clear, once the given results exist.
template <class... T> inline unsigned Raised(T &...results)
{
    Fence(results...);
    asm volatile("" ::: "memory");
    return RaisedFlags();
}

[[noreturn]] void ThrowRaised(unsigned flags);

// Throws EMathError if an error flag went up since the last Clear(), once the
// given results exist; call it before storing them.
template <class... T> inline void Check(T &...results)
{
    if (unsigned flags = Raised(results...)) [[unlikely]]
        ThrowRaised(flags);
}

} // namespace fp

// Rounds to the nearest integer, halves to even, and checks that the result
// fits 32 bits. A value beyond the 64-bit range is an invalid operation.
int32_t RoundToInt32(double value);

// The same for 64-bit results (truncating toward zero), used for the time split.
int64_t TruncToInt64(double value);

// Overflow-checked 32-bit integer arithmetic.
int32_t CheckedAdd(int32_t a, int32_t b);
int32_t CheckedSub(int32_t a, int32_t b);
