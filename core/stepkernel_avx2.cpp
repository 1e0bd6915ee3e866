// SPDX-License-Identifier: GPL-3.0-or-later
// The step with four pairs at a time on AVX2: the tile algorithm of
// core/stepkernel_tile.h over AVX2's registers, n(n−1)/2 pairs in about
// n²/8 vectors of one square root and two divisions. AVX2 has no lane masks
// of its own: a mask is a vector whose lanes are all ones or all zeros.
//
// Every instruction is compiled for this path alone and only runs where the
// processor has AVX2.
#include "core/stepkernel_paths.h"

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

struct Avx2 {
    using Reg = __m256d;
    using Mask = __m256d;
    static constexpr int kLanes = 4;
    static constexpr bool kLaneMasks = false;

    static Reg Load(const double *p) { return _mm256_load_pd(p); }
    static void Store(double *p, Reg v) { _mm256_store_pd(p, v); }
    static Reg Set1(double x) { return _mm256_set1_pd(x); }
    static Reg Zero() { return _mm256_setzero_pd(); }
    static Reg Add(Reg a, Reg b) { return _mm256_add_pd(a, b); }
    static Reg Sub(Reg a, Reg b) { return _mm256_sub_pd(a, b); }
    static Reg Mul(Reg a, Reg b) { return _mm256_mul_pd(a, b); }
    static Reg Div(Reg a, Reg b) { return _mm256_div_pd(a, b); }
    static Reg Sqrt(Reg a) { return _mm256_sqrt_pd(a); }
    // Every lane computes; the caller's stand-ins keep the others harmless.
    static Reg DivIn(Mask, Reg a, Reg b) { return Div(a, b); }
    // a plus or minus b in the lanes of m; elsewhere a plus or minus zero,
    // which is a, as a sum is never -0.0.
    static Reg AddIn(Mask m, Reg a, Reg b) { return Add(a, Blend(Zero(), b, m)); }
    static Reg SubIn(Mask m, Reg a, Reg b) { return Sub(a, Blend(Zero(), b, m)); }
    static Mask NotLessEqual(Reg a, Reg b) { return _mm256_cmp_pd(a, b, _CMP_NLE_US); }
    static Mask NotEqualZero(Reg a) { return _mm256_cmp_pd(a, Zero(), _CMP_NEQ_UQ); }
    static Mask And(Mask a, Mask b) { return _mm256_and_pd(a, b); }
    static Mask Lanes(unsigned bits)
    {
        const __m256i lane = _mm256_setr_epi64x(1, 2, 4, 8);
        const __m256i set = _mm256_and_si256(_mm256_set1_epi64x(bits), lane);
        return _mm256_castsi256_pd(_mm256_cmpeq_epi64(set, lane));
    }
    // Lanes of m from b, the others from a.
    static Reg Blend(Reg a, Reg b, Mask m) { return _mm256_blendv_pd(a, b, m); }
    // Lane r from lane (r + S) mod 4.
    template <int S> static Reg Rotate(Reg v)
    {
        return _mm256_permute4x64_pd(v, S % 4 | (S + 1) % 4 << 2 | (S + 2) % 4 << 4 |
                                            (S + 3) % 4 << 6);
    }

    // Four rows of four doubles, turned into four columns: lane r of
    // column[c] is rows[4r + c].
    static void Transpose(const double *rows, Reg *column)
    {
        const Reg r0 = Load(rows), r1 = Load(rows + 4), r2 = Load(rows + 8);
        const Reg r3 = Load(rows + 12);
        const Reg t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
        const Reg t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
        column[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
        column[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
        column[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
        column[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
    }

    // Drawing code leaves the upper halves of the vector registers dirty.
    static void Enter() { _mm256_zeroupper(); }
};

} // namespace

#include "core/stepkernel_tile.h"

template struct TileKernel<Avx2>;

// For the scalar path on a processor with AVX: some processors run every SSE
// instruction several times slower while the upper halves are dirty.
void ZeroUpperAvx() { _mm256_zeroupper(); }

#pragma GCC pop_options

const TPathKernel &Avx2Kernel()
{
    using K = TileKernel<Avx2>;
    static const TPathKernel table = K::Table();
    return table;
}
