// SPDX-License-Identifier: GPL-3.0-or-later
// The AVX2 half of tst_fmaarith: every instruction of this file past the
// target pragma may be an AVX2 or FMA one, so nothing there runs before
// HasAvx2Fma has said yes (HasAvx2Fma itself is compiled for the baseline).
#include "fmaarith_avx2.h"

#if defined(__x86_64__)
#include <cfenv>

namespace fmaarith {

namespace {
constexpr int kChecked = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
}

bool HasAvx2Fma()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

} // namespace fmaarith

#include "core/stepkernel_avx2.h"

#pragma GCC push_options
#pragma GCC target("avx2,fma")
#include "core/stepkernel_fma.h"

namespace fmaarith {

using Fma = FmaArith<stepkernel::Avx2Fma>;

int RootsAvx2(const double *x, size_t n, bool fma, uint64_t *bits)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    for (size_t i = 0; i + 4 <= n; i += 4) {
        const __m256d v = _mm256_loadu_pd(x + i);
        const __m256d s = fma ? Fma::Root(v) : _mm256_sqrt_pd(v);
        _mm256_storeu_pd(reinterpret_cast<double *>(bits + i), s);
    }
    return std::fetestexcept(kChecked);
}

int QuotientsAvx2(const double *a, const double *b, size_t n, uint8_t mask, bool fma,
                  uint64_t *bits)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    for (size_t i = 0; i + 4 <= n; i += 4) {
        const __m256d va = _mm256_loadu_pd(a + i), vb = _mm256_loadu_pd(b + i);
        const __m256d m = stepkernel::Avx2::Lanes(unsigned(mask) >> (i % 8) & 0xFu);
        // The hardware's in the lanes of the mask, which alone divide their
        // own operands; zeros elsewhere.
        const __m256d one = _mm256_set1_pd(1.0);
        const __m256d q = fma ? Fma::Divide(m, va, vb)
                              : _mm256_and_pd(m, _mm256_div_pd(_mm256_blendv_pd(one, va, m),
                                                               _mm256_blendv_pd(one, vb, m)));
        _mm256_storeu_pd(reinterpret_cast<double *>(bits + i), q);
    }
    return std::fetestexcept(kChecked);
}

} // namespace fmaarith

#pragma GCC pop_options

#else

namespace fmaarith {

bool HasAvx2Fma() { return false; }
int RootsAvx2(const double *, size_t, bool, uint64_t *) { return 0; }
int QuotientsAvx2(const double *, const double *, size_t, uint8_t, bool, uint64_t *) { return 0; }

} // namespace fmaarith

#endif // __x86_64__
