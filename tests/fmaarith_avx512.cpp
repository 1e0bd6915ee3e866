// SPDX-License-Identifier: GPL-3.0-or-later
// The AVX-512 half of tst_fmaarith: every instruction of this file may be an
// AVX-512 one, so nothing here runs before HasAvx512 has said yes (HasAvx512
// itself is compiled for the baseline, above the target pragma).
#include "fmaarith_avx512.h"

#if defined(__x86_64__)
#include <cfenv>

namespace fmaarith {

constexpr int kChecked = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

bool HasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
}

} // namespace fmaarith

#include "core/stepkernel_avx512.h"

// See core/stepkernel_avx512.h.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
#include "core/stepkernel_fma.h"

namespace fmaarith {

using Fma = FmaArith<stepkernel::Avx512>;

int Roots(const double *x, size_t n, bool fma, uint64_t *bits)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    for (size_t i = 0; i + kLanes <= n; i += kLanes) {
        const __m512d v = _mm512_loadu_pd(x + i);
        const __m512d s = fma ? Fma::Root(v) : _mm512_sqrt_pd(v);
        _mm512_storeu_pd(reinterpret_cast<double *>(bits + i), s);
    }
    return std::fetestexcept(kChecked);
}

int Quotients(const double *a, const double *b, size_t n, uint8_t mask, bool fma, uint64_t *bits)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    for (size_t i = 0; i + kLanes <= n; i += kLanes) {
        const __m512d va = _mm512_loadu_pd(a + i), vb = _mm512_loadu_pd(b + i);
        const __m512d q = fma ? Fma::Divide(mask, va, vb) : _mm512_maskz_div_pd(mask, va, vb);
        _mm512_storeu_pd(reinterpret_cast<double *>(bits + i), q);
    }
    return std::fetestexcept(kChecked);
}

} // namespace fmaarith

#pragma GCC pop_options
#pragma GCC diagnostic pop

#else

namespace fmaarith {

bool HasAvx512() { return false; }
int Roots(const double *, size_t, bool, uint64_t *) { return 0; }
int Quotients(const double *, const double *, size_t, uint8_t, bool, uint64_t *) { return 0; }

} // namespace fmaarith

#endif // __x86_64__
