// SPDX-License-Identifier: GPL-3.0-or-later
// The step with four pairs at a time on AVX2: the tile algorithm of
// core/stepkernel_tile.h over AVX2's registers (core/stepkernel_avx2.h),
// n(n−1)/2 pairs in about n²/8 vectors of one square root and two divisions,
// on the divider; core/stepkernel_avx2_fma.cpp has the same path with the
// FMA arithmetics.
//
// Every instruction is compiled for this path alone and only runs where the
// processor has AVX2.
#include "core/stepkernel_paths.h"

#include "core/stepkernel_avx2.h"

#pragma GCC push_options
#pragma GCC target("avx2")

#include "core/stepkernel_tile.h"

template struct TileKernel<stepkernel::Avx2>;

// For the scalar path on a processor with AVX: some processors run every SSE
// instruction several times slower while the upper halves are dirty.
void ZeroUpperAvx() { _mm256_zeroupper(); }

#pragma GCC pop_options

const TPathKernel &Avx2Kernel(TStepArith arith)
{
    if (arith != TStepArith::Divider)
        return Avx2FmaKernel(arith);
    static const TPathKernel table = TileKernel<stepkernel::Avx2>::Table();
    return table;
}
