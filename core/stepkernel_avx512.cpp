// SPDX-License-Identifier: GPL-3.0-or-later
// The step with eight pairs at a time on AVX-512: the tile algorithm of
// core/stepkernel_tile.h over AVX-512's registers and lane masks, n(n−1)/2
// pairs in about n²/16 vectors of one square root and two divisions, on the
// divider or from the FMA units (core/stepkernel_fma.h).
//
// Every instruction is compiled for this path alone and only runs where the
// processor has AVX-512.
#include "core/stepkernel_paths.h"

#include "core/stepkernel_avx512.h"

// See core/stepkernel_avx512.h.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")

#include "core/stepkernel_fma.h"
#include "core/stepkernel_tile.h"

template <TStepArith A> using Avx512With = TileKernel<WithArith<stepkernel::Avx512, A>>;
template struct TileKernel<WithArith<stepkernel::Avx512, TStepArith::Divider>>;
template struct TileKernel<WithArith<stepkernel::Avx512, TStepArith::FmaRoot>>;
template struct TileKernel<WithArith<stepkernel::Avx512, TStepArith::FmaQuotients>>;
template struct TileKernel<WithArith<stepkernel::Avx512, TStepArith::Fma>>;

#pragma GCC pop_options
#pragma GCC diagnostic pop

const TPathKernel &Avx512Kernel(TStepArith arith)
{
    static const TPathKernel tables[kStepAriths] = {
        Avx512With<TStepArith::Divider>::Table(), Avx512With<TStepArith::FmaRoot>::Table(),
        Avx512With<TStepArith::FmaQuotients>::Table(), Avx512With<TStepArith::Fma>::Table()};
    return tables[int(arith)];
}
