// SPDX-License-Identifier: GPL-3.0-or-later
// The AVX2 path with its square roots and quotients from the FMA units
// (core/stepkernel_fma.h): the tile algorithm of core/stepkernel_tile.h
// compiled for AVX2 and FMA, in a translation unit of its own, so that the
// divider's kernel (core/stepkernel_avx2.cpp) stays AVX2 alone.
//
// Every instruction is compiled for this path alone and only runs where the
// processor has AVX2 and FMA.
#include "core/stepkernel_paths.h"

#include "core/stepkernel_avx2.h"

#pragma GCC push_options
#pragma GCC target("avx2,fma")

#include "core/stepkernel_fma.h"
#include "core/stepkernel_tile.h"

template <TStepArith A> using Avx2With = TileKernel<WithArith<stepkernel::Avx2Fma, A>>;
template struct TileKernel<WithArith<stepkernel::Avx2Fma, TStepArith::FmaRoot>>;
template struct TileKernel<WithArith<stepkernel::Avx2Fma, TStepArith::FmaQuotients>>;
template struct TileKernel<WithArith<stepkernel::Avx2Fma, TStepArith::Fma>>;

#pragma GCC pop_options

const TPathKernel &Avx2FmaKernel(TStepArith arith)
{
    // In the order of TStepArith, after the divider.
    static const TPathKernel tables[] = {Avx2With<TStepArith::FmaRoot>::Table(),
                                         Avx2With<TStepArith::FmaQuotients>::Table(),
                                         Avx2With<TStepArith::Fma>::Table()};
    return tables[int(arith) - 1];
}
