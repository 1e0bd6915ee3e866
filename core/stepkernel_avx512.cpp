// SPDX-License-Identifier: GPL-3.0-or-later
// The step with eight pairs at a time on AVX-512: the tile algorithm of
// core/stepkernel_tile.h over AVX-512's registers and lane masks.
//
// Every instruction is compiled for this path alone and only runs where the
// processor has AVX-512. The arithmetic is unmasked, with blends: GCC builds
// the all-ones mask of a masked operation with kxnorb, which stalls.
#include "core/stepkernel_paths.h"

// GCC 12 warns that the unspecified pass-through lanes of its unmasked
// intrinsics (_mm512_undefined_pd) may be used uninitialized; they are not.
// The warning points into the header, so it is silenced before the include.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")

namespace {

struct Avx512 {
    using Reg = __m512d;
    using Mask = __mmask8;
    static constexpr int kLanes = 8;
    // Masked lanes of MulIn and DivIn are not computed, and raise no flag.
    static constexpr bool kLaneMasks = true;

    static Reg Load(const double *p) { return _mm512_load_pd(p); }
    static void Store(double *p, Reg v) { _mm512_store_pd(p, v); }
    static Reg Set1(double x) { return _mm512_set1_pd(x); }
    static Reg Zero() { return _mm512_setzero_pd(); }
    static Reg Add(Reg a, Reg b) { return _mm512_add_pd(a, b); }
    static Reg Sub(Reg a, Reg b) { return _mm512_sub_pd(a, b); }
    static Reg Mul(Reg a, Reg b) { return _mm512_mul_pd(a, b); }
    static Reg Div(Reg a, Reg b) { return _mm512_div_pd(a, b); }
    static Reg Sqrt(Reg a) { return _mm512_sqrt_pd(a); }
    // Product and quotient in the lanes of m only; zeros elsewhere.
    static Reg MulIn(Mask m, Reg a, Reg b) { return _mm512_maskz_mul_pd(m, a, b); }
    static Reg DivIn(Mask m, Reg a, Reg b) { return _mm512_maskz_div_pd(m, a, b); }
    // a + b and a - b in the lanes of m; a elsewhere.
    static Reg AddIn(Mask m, Reg a, Reg b) { return _mm512_mask_add_pd(a, m, a, b); }
    static Reg SubIn(Mask m, Reg a, Reg b) { return _mm512_mask_sub_pd(a, m, a, b); }
    static Mask NotLessEqual(Reg a, Reg b) { return _mm512_cmp_pd_mask(a, b, _CMP_NLE_US); }
    static Mask NotEqualZero(Reg a) { return _mm512_cmp_pd_mask(a, Zero(), _CMP_NEQ_UQ); }
    static Mask And(Mask a, Mask b) { return Mask(a & b); }
    static Mask Lanes(unsigned bits) { return Mask(bits); }
    // Lanes of m from b, the others from a.
    static Reg Blend(Reg a, Reg b, Mask m) { return _mm512_mask_blend_pd(m, a, b); }
    // Lane r from lane (r + S) mod 8.
    template <int S> static Reg Rotate(Reg v)
    {
        const __m512i i = _mm512_castpd_si512(v);
        return _mm512_castsi512_pd(_mm512_alignr_epi64(i, i, S));
    }

    // Eight rows of eight doubles, turned into eight columns: lane r of
    // column[c] is rows[8r + c].
    static void Transpose(const double *rows, Reg *column)
    {
        const Reg r0 = Load(rows), r1 = Load(rows + 8), r2 = Load(rows + 16);
        const Reg r3 = Load(rows + 24), r4 = Load(rows + 32), r5 = Load(rows + 40);
        const Reg r6 = Load(rows + 48), r7 = Load(rows + 56);
        // Pairs of rows interleaved, then pairs of pairs, then the halves.
        const Reg t0 = _mm512_unpacklo_pd(r0, r1), t1 = _mm512_unpackhi_pd(r0, r1);
        const Reg t2 = _mm512_unpacklo_pd(r2, r3), t3 = _mm512_unpackhi_pd(r2, r3);
        const Reg t4 = _mm512_unpacklo_pd(r4, r5), t5 = _mm512_unpackhi_pd(r4, r5);
        const Reg t6 = _mm512_unpacklo_pd(r6, r7), t7 = _mm512_unpackhi_pd(r6, r7);
        const Reg u0 = _mm512_shuffle_f64x2(t0, t2, 0x88), u1 = _mm512_shuffle_f64x2(t0, t2, 0xDD);
        const Reg u2 = _mm512_shuffle_f64x2(t1, t3, 0x88), u3 = _mm512_shuffle_f64x2(t1, t3, 0xDD);
        const Reg u4 = _mm512_shuffle_f64x2(t4, t6, 0x88), u5 = _mm512_shuffle_f64x2(t4, t6, 0xDD);
        const Reg u6 = _mm512_shuffle_f64x2(t5, t7, 0x88), u7 = _mm512_shuffle_f64x2(t5, t7, 0xDD);
        column[0] = _mm512_shuffle_f64x2(u0, u4, 0x88);
        column[1] = _mm512_shuffle_f64x2(u2, u6, 0x88);
        column[2] = _mm512_shuffle_f64x2(u1, u5, 0x88);
        column[3] = _mm512_shuffle_f64x2(u3, u7, 0x88);
        column[4] = _mm512_shuffle_f64x2(u0, u4, 0xDD);
        column[5] = _mm512_shuffle_f64x2(u2, u6, 0xDD);
        column[6] = _mm512_shuffle_f64x2(u1, u5, 0xDD);
        column[7] = _mm512_shuffle_f64x2(u3, u7, 0xDD);
    }

    // Drawing code leaves the upper halves of the vector registers dirty.
    static void Enter() { _mm256_zeroupper(); }
};

} // namespace

#include "core/stepkernel_tile.h"

template struct TileKernel<Avx512>;

#pragma GCC pop_options
#pragma GCC diagnostic pop

const TPathKernel &Avx512Kernel()
{
    using K = TileKernel<Avx512>;
    static const TPathKernel table = K::Table();
    return table;
}
