// SPDX-License-Identifier: GPL-3.0-or-later
// The ceiling's chains on every path: the scalar one here, the vector ones
// each compiled for its own instruction set.
#include "ceiling.h"

#include <cmath>

namespace scalar {

struct Scalar {
    using Reg = double;
    static constexpr int kLanes = 1;
    static Reg Set1(double x) { return x; }
    static Reg Add(Reg a, Reg b) { return a + b; }
    static Reg Sqrt(Reg a) { return std::sqrt(a); }
    static bool Lanes(unsigned bits) { return bits & 1u; }
    static Reg DivIn(bool, Reg a, Reg b) { return a / b; }
    static void Store(double *p, Reg v) { *p = v; }
};

#include "ceiling_chains.h"

} // namespace scalar

#if defined(__x86_64__)
#include "core/stepkernel_avx512.h"

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace avx2 {

struct Avx2 {
    using Reg = __m256d;
    static constexpr int kLanes = 4;
    static Reg Set1(double x) { return _mm256_set1_pd(x); }
    static Reg Add(Reg a, Reg b) { return _mm256_add_pd(a, b); }
    static Reg Sqrt(Reg a) { return _mm256_sqrt_pd(a); }
    static bool Lanes(unsigned) { return true; }
    static Reg DivIn(bool, Reg a, Reg b) { return _mm256_div_pd(a, b); }
    static void Store(double *p, Reg v) { _mm256_store_pd(p, v); }
};

#include "ceiling_chains.h"

long Run(long rounds)
{
    // Drawing code leaves the upper halves of the vector registers dirty.
    _mm256_zeroupper();
    return Chains<Avx2>(rounds);
}

} // namespace avx2

#pragma GCC pop_options

// See core/stepkernel_avx512.h.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")

#include "core/stepkernel_fma.h"

namespace avx512 {

#include "ceiling_chains.h"

long Run(TStepArith arith, long rounds)
{
    using stepkernel::Avx512;
    stepkernel::Avx512::Enter();
    switch (arith) {
    case TStepArith::FmaRoot:
        return Chains<WithArith<Avx512, TStepArith::FmaRoot>>(rounds);
    case TStepArith::FmaQuotients:
        return Chains<WithArith<Avx512, TStepArith::FmaQuotients>>(rounds);
    case TStepArith::Fma:
        return Chains<WithArith<Avx512, TStepArith::Fma>>(rounds);
    case TStepArith::Divider:
        break;
    }
    return Chains<Avx512>(rounds);
}

} // namespace avx512

#pragma GCC pop_options
#pragma GCC diagnostic pop
#endif // __x86_64__

long RunCeiling(TStepPath path, TStepArith arith, long rounds)
{
    if (!StepArithOffered(path, arith))
        return 0;
#if defined(__x86_64__)
    if (path == TStepPath::Avx512)
        return avx512::Run(arith, rounds);
    if (path == TStepPath::Avx2)
        return avx2::Run(rounds);
#endif
    return scalar::Chains<scalar::Scalar>(rounds);
}
