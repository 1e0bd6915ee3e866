// SPDX-License-Identifier: GPL-3.0-or-later
// AVX2's registers and arithmetic as the step kernel's tile algorithm and the
// FMA sequences use them (see core/stepkernel_tile.h and
// core/stepkernel_fma.h). AVX2 has no lane masks of its own: a mask is a
// vector whose lanes are all ones or all zeros.
//
// Avx2 is compiled for AVX2 and Avx2Fma, which adds what the FMA sequences
// need, for AVX2 and FMA, wherever this is included; call Avx2 only where
// the processor has AVX2, and Avx2Fma only where it has FMA as well.
#pragma once

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace stepkernel {

struct Avx2 {
    using Reg = __m256d;
    using Mask = __m256d;
    static constexpr int kLanes = 4;
    static constexpr bool kLaneMasks = false;

    // Through a vector of doubles that aliases only doubles, unlike the
    // intrinsics' types, which alias everything: a store then leaves the
    // arrays' pointers in their registers.
    typedef double Doubles __attribute__((vector_size(32), aligned(32)));
    static Reg Load(const double *p) { return Reg(*reinterpret_cast<const Doubles *>(p)); }
    static void Store(double *p, Reg v) { *reinterpret_cast<Doubles *>(p) = Doubles(v); }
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

protected:
    static __m256i Cast(Reg v) { return _mm256_castpd_si256(v); }
    static Reg Cast(__m256i v) { return _mm256_castsi256_pd(v); }
    static __m256i Bits(long long b) { return _mm256_set1_epi64x(b); }
};

} // namespace stepkernel

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,fma")

namespace stepkernel {

struct Avx2Fma : Avx2 {
    // Estimates from single precision: the operand's significand, scaled to
    // [1, 2) or [1, 4), rounded to a float (relative error 2^-24 at most),
    // vrcpps or vrsqrtps of that (1.5 × 2^-12 at most, the bound the
    // instruction set documents), and the exponent put back exactly. The
    // error stays below 2^-11.41, so the sequences take one refinement step
    // more than from AVX-512's 14-bit estimates. No flags: the operands are
    // in the sequences' ranges, whose exponents fit.
    static constexpr int kEstimateBits = 11;
    static Reg RecipEstimate(Reg b)
    {
        const __m256i exponent = _mm256_and_si256(Cast(b), Bits(kExponent));
        const Reg m =
            Cast(_mm256_or_si256(_mm256_andnot_si256(Bits(kExponent), Cast(b)), Bits(kOne)));
        const Reg r = _mm256_cvtps_pd(_mm_rcp_ps(_mm256_cvtpd_ps(m)));
        // b = m · 2^E: 1/b = (1/m) · 2^-E, whose biased exponent is 2046 less
        // b's.
        return Mul(r, Cast(_mm256_sub_epi64(Bits(2046LL << 52), exponent)));
    }
    static Reg RecipSqrtEstimate(Reg x)
    {
        const __m256i exponent = _mm256_and_si256(Cast(x), Bits(kExponent));
        // x = m · 2^2k with m in [1, 4): an odd exponent (an even biased one)
        // goes into m.
        const __m256i odd = _mm256_andnot_si256(Cast(x), Bits(1LL << 52));
        const Reg m = Cast(_mm256_add_epi64(
            _mm256_or_si256(_mm256_andnot_si256(Bits(kExponent), Cast(x)), Bits(kOne)), odd));
        const Reg r = _mm256_cvtps_pd(_mm_rsqrt_ps(_mm256_cvtpd_ps(m)));
        // 2^-k, whose biased exponent is floor((3070 - x's) / 2).
        const __m256i scale = _mm256_and_si256(
            _mm256_srli_epi64(_mm256_sub_epi64(Bits(int64_t(3070ULL << 52)), exponent), 1),
            Bits(kExponent));
        return Mul(r, Cast(scale));
    }
    static Reg Fma(Reg a, Reg b, Reg c) { return _mm256_fmadd_pd(a, b, c); }
    static Reg Fnma(Reg a, Reg b, Reg c) { return _mm256_fnmadd_pd(a, b, c); }
    static Reg Abs(Reg a) { return _mm256_andnot_pd(Set1(-0.0), a); }
    // The next double above and below a positive normal v.
    static Reg NextUp(Reg v) { return Cast(_mm256_add_epi64(Cast(v), Bits(1))); }
    static Reg NextDown(Reg v) { return Cast(_mm256_sub_epi64(Cast(v), Bits(1))); }
    // Quiet compares: NaN is neither, and raises nothing.
    static Mask Positive(Reg a) { return _mm256_cmp_pd(a, Zero(), _CMP_GT_OQ); }
    static Mask Negative(Reg a) { return _mm256_cmp_pd(a, Zero(), _CMP_LT_OQ); }
    static Mask NotPositive(Reg a) { return _mm256_cmp_pd(a, Zero(), _CMP_LE_OQ); }
    static Mask EqualZero(Reg a) { return _mm256_cmp_pd(a, Zero(), _CMP_EQ_OQ); }
    // Lanes with least <= x <= most, for positive bounds: the bits of
    // positive doubles, as signed integers, count in their order, those of a
    // positive NaN lie beyond every finite one and those of a negative x or
    // NaN below zero.
    static Mask Within(Reg x, double least, double most)
    {
        const __m256i below = _mm256_cmpgt_epi64(Cast(Set1(least)), Cast(x));
        const __m256i above = _mm256_cmpgt_epi64(Cast(x), Cast(Set1(most)));
        return Cast(_mm256_xor_si256(_mm256_or_si256(below, above), Bits(-1)));
    }
    static Mask MaskAnd(Mask a, Mask b) { return _mm256_and_pd(a, b); }
    static Mask MaskOr(Mask a, Mask b) { return _mm256_or_pd(a, b); }
    static Mask MaskAndNot(Mask a, Mask b) { return _mm256_andnot_pd(b, a); }
    static Mask MaskNot(Mask a) { return _mm256_xor_pd(a, Cast(Bits(-1))); }
    static bool Any(Mask m) { return _mm256_movemask_pd(m) != 0; }
    // The hardware's root and quotient in the lanes of m, src elsewhere;
    // only those lanes can raise a flag, as the others take 1.0.
    static Reg SqrtInto(Reg src, Mask m, Reg x)
    {
        return Blend(src, Sqrt(Blend(Set1(1.0), x, m)), m);
    }
    static Reg DivInto(Reg src, Mask m, Reg a, Reg b)
    {
        const Reg one = Set1(1.0);
        return Blend(src, Div(Blend(one, a, m), Blend(one, b, m)), m);
    }
    static Reg ZeroOutside(Mask m, Reg v) { return _mm256_and_pd(v, m); }
    // v with the sign of a in the lanes of m, for a v of +0 or more.
    static Reg SignOfIn(Mask m, Reg v, Reg a)
    {
        return _mm256_or_pd(v, _mm256_and_pd(_mm256_and_pd(a, Set1(-0.0)), m));
    }

private:
    static constexpr long long kExponent = 0x7FF0000000000000LL, kOne = 0x3FF0000000000000LL;
};

} // namespace stepkernel

#pragma GCC pop_options
