// SPDX-License-Identifier: GPL-3.0-or-later
// The FMA-built square roots and quotients of the step kernel beside the
// hardware's own instructions, eight lanes at a time, behind an interface of
// plain arrays. Only fmaarith_avx512.cpp is compiled for AVX-512: the rest of
// the test is built for the baseline and calls in here only after checking
// that the processor has it (HasAvx512).
#pragma once

#include <cstddef>
#include <cstdint>

namespace fmaarith {

constexpr int kLanes = 8;

// Whether the processor has the instructions the functions below use.
bool HasAvx512();

// The square roots of x[0..n) into bits (as the doubles' bits), by the FMA
// sequence or by the hardware; n is a multiple of kLanes. Returns the
// overflow, division-by-zero and invalid flags raised.
int Roots(const double *x, size_t n, bool fma, uint64_t *bits);

// a[i] / b[i] in the lanes of mask, by the FMA sequence or by the hardware;
// lanes left out hold +0. Returns the flags as above.
int Quotients(const double *a, const double *b, size_t n, uint8_t mask, bool fma, uint64_t *bits);

} // namespace fmaarith
