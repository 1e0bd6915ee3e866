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
namespace avx2 {
long Run(TStepArith arith, long rounds);
}
namespace avx512 {
long Run(TStepArith arith, long rounds);
}
#endif // __x86_64__

long RunCeiling(TStepPath path, TStepArith arith, long rounds)
{
    if (!StepArithOffered(path, arith))
        return 0;
#if defined(__x86_64__)
    if (path == TStepPath::Avx512)
        return avx512::Run(arith, rounds);
    if (path == TStepPath::Avx2)
        return avx2::Run(arith, rounds);
#endif
    return scalar::Chains<scalar::Scalar>(rounds);
}
