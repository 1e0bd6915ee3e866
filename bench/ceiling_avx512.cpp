// SPDX-License-Identifier: GPL-3.0-or-later
// The ceiling's chains on the AVX-512 path, on the divider and from the FMA
// units; called only where the processor has AVX-512.
#include "ceiling.h"

#include "core/stepkernel_avx512.h"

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
