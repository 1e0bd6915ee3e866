// SPDX-License-Identifier: GPL-3.0-or-later
// The ceiling's chains on the AVX2 path, on the divider and from the FMA
// units; called only where the processor has AVX2 (and FMA, for those).
#include "ceiling.h"

#include "core/stepkernel_avx2.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace avx2 {

#include "ceiling_chains.h"

long Run(long rounds)
{
    // Drawing code leaves the upper halves of the vector registers dirty.
    stepkernel::Avx2::Enter();
    return Chains<stepkernel::Avx2>(rounds);
}

} // namespace avx2

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,fma")

#include "core/stepkernel_fma.h"

namespace avx2 {

// The chains again, compiled for FMA too, so that the sequences inline.
namespace fma {
#include "ceiling_chains.h"
}

long Run(TStepArith arith, long rounds)
{
    using fma::Chains;
    using stepkernel::Avx2Fma;
    Avx2Fma::Enter();
    switch (arith) {
    case TStepArith::FmaRoot:
        return Chains<WithArith<Avx2Fma, TStepArith::FmaRoot>>(rounds);
    case TStepArith::FmaQuotients:
        return Chains<WithArith<Avx2Fma, TStepArith::FmaQuotients>>(rounds);
    case TStepArith::Fma:
        return Chains<WithArith<Avx2Fma, TStepArith::Fma>>(rounds);
    case TStepArith::Divider:
        break;
    }
    return Run(rounds);
}

} // namespace avx2

#pragma GCC pop_options
