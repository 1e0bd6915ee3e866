// SPDX-License-Identifier: GPL-3.0-or-later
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

// Where the flags live: SSE's MXCSR on x86 (where doubles are computed with
// SSE), the FPSR on 64-bit Arm, and the C library's view of them elsewhere.
#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2_MATH__))
#include <xmmintrin.h>
#define SIM_FP_MXCSR 1
#elif defined(__aarch64__)
#define SIM_FP_FPSR 1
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

// Each way of reaching the flags is volatile (an intrinsic the compiler keeps
// in order, or volatile asm), so it stays where it is written relative to the
// fences and memory clobbers below.
#if defined(SIM_FP_MXCSR)
// On x86-64 every double operation runs on SSE, whose flags live in MXCSR:
// reading and rewriting that one register is far cheaper than feclearexcept,
// which also rewrites the x87 environment.
constexpr unsigned kInvalid = 0x01, kDivByZero = 0x04, kOverflow = 0x08;
constexpr unsigned kAllFlags = 0x3F;
using TSavedFlags = unsigned;
inline unsigned StatusRegister() { return _mm_getcsr(); }
inline void SetStatusRegister(unsigned value) { _mm_setcsr(value); }
#elif defined(SIM_FP_FPSR)
// 64-bit Arm keeps the cumulative flags in FPSR (IOC, DZC, OFC, UFC, IXC and
// IDC); the rest of the register is left as it is.
constexpr unsigned kInvalid = 0x01, kDivByZero = 0x02, kOverflow = 0x04;
constexpr unsigned kAllFlags = 0x9F;
using TSavedFlags = uint64_t;
inline uint64_t StatusRegister()
{
    uint64_t value;
    asm volatile("mrs %0, fpsr" : "=r"(value));
    return value;
}
inline void SetStatusRegister(uint64_t value) { asm volatile("msr fpsr, %0" : : "r"(value)); }
#endif

#if defined(SIM_FP_MXCSR) || defined(SIM_FP_FPSR)
inline void ClearFlags() { SetStatusRegister(StatusRegister() & ~TSavedFlags(kAllFlags)); }
inline unsigned RaisedFlags()
{
    return unsigned(StatusRegister() & (kInvalid | kDivByZero | kOverflow));
}
inline TSavedFlags SaveFlags() { return StatusRegister(); }
inline void RestoreFlags(TSavedFlags saved) { SetStatusRegister(saved); }
#else
constexpr unsigned kInvalid = FE_INVALID, kDivByZero = FE_DIVBYZERO, kOverflow = FE_OVERFLOW;
using TSavedFlags = std::fexcept_t;
inline void ClearFlags() { std::feclearexcept(FE_ALL_EXCEPT); }
inline unsigned RaisedFlags()
{
    return unsigned(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW));
}
inline TSavedFlags SaveFlags()
{
    TSavedFlags saved;
    std::fegetexceptflag(&saved, FE_ALL_EXCEPT);
    return saved;
}
inline void RestoreFlags(TSavedFlags saved) { std::fesetexceptflag(&saved, FE_ALL_EXCEPT); }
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

// Work whose flags do not count: the flags as they stand before it, once its
// inputs are in place, and put back once its results exist.
template <class... T> inline TSavedFlags Save(T &...inputs)
{
    asm volatile("" ::: "memory");
    const TSavedFlags saved = SaveFlags();
    asm volatile("" ::: "memory");
    Fence(inputs...);
    return saved;
}
template <class... T> inline void Restore(TSavedFlags saved, T &...results)
{
    Fence(results...);
    asm volatile("" ::: "memory");
    RestoreFlags(saved);
    asm volatile("" ::: "memory");
}

// Work whose flags do not count, as a scope: the flags as they stood when it
// began are put back when it ends, whatever it raised.
class TQuiet {
public:
    TQuiet() : m_saved(Save()) {}
    ~TQuiet() { Restore(m_saved); }
    TQuiet(const TQuiet &) = delete;
    TQuiet &operator=(const TQuiet &) = delete;

private:
    TSavedFlags m_saved;
};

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
