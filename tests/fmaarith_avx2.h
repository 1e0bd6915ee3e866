// SPDX-License-Identifier: GPL-3.0-or-later
// The FMA-built square roots and quotients of the step kernel's AVX2 path
// beside the hardware's own instructions, four lanes at a time, behind the
// same interface of plain arrays as fmaarith_avx512.h. Only
// fmaarith_avx2.cpp is compiled for AVX2 and FMA: call in here only after
// HasAvx2Fma has said yes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fmaarith {

// Whether the processor has AVX2 and FMA.
bool HasAvx2Fma();

// As Roots and Quotients of fmaarith_avx512.h, four lanes at a time: lane i
// of the quotients takes bit i % 8 of mask; n is a multiple of 8.
int RootsAvx2(const double *x, size_t n, bool fma, uint64_t *bits);
int QuotientsAvx2(const double *a, const double *b, size_t n, uint8_t mask, bool fma,
                  uint64_t *bits);

} // namespace fmaarith
