// SPDX-License-Identifier: GPL-3.0-or-later
// AVX-512's registers, lane masks and arithmetic as the step kernel's tile
// algorithm and the FMA sequences use them (see core/stepkernel_tile.h and
// core/stepkernel_fma.h). Compiled for AVX-512 wherever it is included; call
// it only where the processor has AVX-512F and AVX-512DQ.
//
// The tile's arithmetic is unmasked, with blends: GCC builds the all-ones
// mask of a masked operation with kxnorb, which stalls.
#pragma once

// GCC 12 warns that the unspecified pass-through lanes of its unmasked
// intrinsics (_mm512_undefined_pd) may be used uninitialized; they are not.
// The warning points into the header, so it is silenced around the include
// and wherever these functions are instantiated.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")

namespace stepkernel {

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

    // ---- What the FMA sequences add ----
    // vrcp14pd and vrsqrt14pd: relative error below 2^-14, no flags.
    static constexpr int kEstimateBits = 14;
    static Reg RecipEstimate(Reg b) { return _mm512_rcp14_pd(b); }
    static Reg RecipSqrtEstimate(Reg x) { return _mm512_rsqrt14_pd(x); }
    static Reg Fma(Reg a, Reg b, Reg c) { return _mm512_fmadd_pd(a, b, c); }
    static Reg Fnma(Reg a, Reg b, Reg c) { return _mm512_fnmadd_pd(a, b, c); }
    static Reg Abs(Reg a) { return _mm512_abs_pd(a); }
    // The next double above and below a positive normal v.
    static Reg NextUp(Reg v) { return Cast(_mm512_add_epi64(Cast(v), _mm512_set1_epi64(1))); }
    static Reg NextDown(Reg v) { return Cast(_mm512_sub_epi64(Cast(v), _mm512_set1_epi64(1))); }
    // Quiet compares: NaN is neither, and raises nothing.
    static Mask Positive(Reg a) { return _mm512_cmp_pd_mask(a, Zero(), _CMP_GT_OQ); }
    static Mask Negative(Reg a) { return _mm512_cmp_pd_mask(a, Zero(), _CMP_LT_OQ); }
    static Mask NotPositive(Reg a) { return _mm512_cmp_pd_mask(a, Zero(), _CMP_LE_OQ); }
    static Mask EqualZero(Reg a) { return _mm512_cmp_pd_mask(a, Zero(), _CMP_EQ_OQ); }
    // Lanes with least <= x <= most, for positive bounds: the bits of
    // positive doubles count in their order, and those of a negative x or a
    // NaN lie beyond every positive one.
    static Mask Within(Reg x, double least, double most)
    {
        const __m512i low = Cast(Set1(least));
        return _mm512_cmp_epu64_mask(_mm512_sub_epi64(Cast(x), low),
                                     _mm512_sub_epi64(Cast(Set1(most)), low), _MM_CMPINT_LE);
    }
    static Mask MaskAnd(Mask a, Mask b) { return Mask(a & b); }
    static Mask MaskOr(Mask a, Mask b) { return Mask(a | b); }
    static Mask MaskAndNot(Mask a, Mask b) { return Mask(a & ~b); }
    static Mask MaskNot(Mask a) { return Mask(~a); }
    static bool Any(Mask m) { return m != 0; }
    // The hardware's root and quotient in the lanes of m, src elsewhere;
    // only those lanes can raise a flag.
    static Reg SqrtInto(Reg src, Mask m, Reg x) { return _mm512_mask_sqrt_pd(src, m, x); }
    static Reg DivInto(Reg src, Mask m, Reg a, Reg b) { return _mm512_mask_div_pd(src, m, a, b); }
    static Reg ZeroOutside(Mask m, Reg v) { return _mm512_maskz_mov_pd(m, v); }
    // v with the sign of a in the lanes of m, for a v of +0 or more.
    static Reg SignOfIn(Mask m, Reg v, Reg a)
    {
        return _mm512_mask_or_pd(v, m, v, _mm512_and_pd(a, Set1(-0.0)));
    }

private:
    static __m512i Cast(Reg v) { return _mm512_castpd_si512(v); }
    static Reg Cast(__m512i v) { return _mm512_castsi512_pd(v); }
};

} // namespace stepkernel

#pragma GCC pop_options
