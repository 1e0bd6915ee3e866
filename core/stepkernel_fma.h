// SPDX-License-Identifier: GPL-3.0-or-later
// Square roots and quotients with the bits of the hardware's own, built from
// fused multiply-adds, for processors whose FMA units outrun their divider.
// A path includes this after its traits type V, which adds to the step's
// arithmetic: Fma (a·b + c) and Fnma (c − a·b), each rounded once; a
// reciprocal and a reciprocal square root estimate good to 14 bits (AVX-512)
// or 11 (AVX2, which takes one refinement step more); the
// neighbours of positive doubles; quiet compares; and the hardware's square
// root and division in chosen lanes.
//
// Each result is first brought within one place of the true value (a
// faithful rounding: one of the two doubles around it); then the sign of a
// remainder, computed exactly or rounded once, tells whether the true value
// lies beyond the midpoint to either neighbour, which it can never lie on.
// Cost: about twenty vector operations a root and thirty a quotient, range
// checks included, and no trip through the divider. docs/fma-arithmetic.md
// has the proof, step by step, and the range of operands where it holds;
// every other lane takes the hardware instruction, so the error flags rise
// exactly as they always did.
#pragma once

#include "core/stepkernel_paths.h"

template <class V> struct FmaArith {
    using Reg = typename V::Reg;
    using Mask = typename V::Mask;
    static_assert(V::kEstimateBits >= 11, "the proof counts on an estimate this good");
    // From 14 bits one refinement step reaches what the final steps need;
    // from 11, two.
    static constexpr bool kTwoSteps = V::kEstimateBits < 14;

    // Where the sequences are proved: roots of 2^-900 <= x <= 2^900;
    // quotients of divisors 2^-450 <= b <= 2^450 and of dividends as large,
    // of either sign, or zero.
    static constexpr double kRootLeast = 0x1p-900, kRootMost = 0x1p900;
    static constexpr double kQuotientLeast = 0x1p-450, kQuotientMost = 0x1p450;

    // The square root of x in lanes where kRootLeast <= x <= kRootMost.
    KERNEL_INLINE static Reg RootInRange(Reg x)
    {
        const Reg half = V::Set1(0.5);
        // One step of Goldschmidt's iteration takes s → √x and h → 1/(2√x)
        // together from the estimate's 14 bits to 27 (from 11 bits, two steps
        // to 43); one Newton step on the residual x − s² then makes s a
        // faithful rounding of √x.
        const Reg y = V::RecipSqrtEstimate(x);
        Reg s = V::Mul(x, y), h = V::Mul(y, half);
        auto goldschmidt = [&]() KERNEL_INLINE {
            const Reg e = V::Fnma(s, h, half);
            s = V::Fma(s, e, s);
            h = V::Fma(h, e, h);
        };
        goldschmidt();
        if constexpr (kTwoSteps)
            goldschmidt();
        s = V::Fma(h, V::Fnma(s, s, x), s);
        // √x rounds to s or one of its neighbours: above s and the next
        // double up exactly when x − s·up > 0, below s and the next one down
        // exactly when x − down·s <= 0.
        const Reg up = V::NextUp(s), down = V::NextDown(s);
        const Mask above = V::Positive(V::Fnma(s, up, x));
        const Mask below = V::NotPositive(V::Fnma(down, s, x));
        return V::Blend(V::Blend(s, up, above), down, below);
    }

    // a / b in lanes where kQuotientLeast <= a, b <= kQuotientMost.
    KERNEL_INLINE static Reg QuotientInRange(Reg a, Reg b)
    {
        // One Newton step takes the reciprocal to 27 bits (from 11 bits, two
        // steps to 45); the quotient and
        // one correction by its residual a − b·q make q a faithful rounding
        // of a / b.
        const Reg one = V::Set1(1.0);
        Reg y = V::RecipEstimate(b);
        y = V::Fma(y, V::Fnma(b, y, one), y);
        if constexpr (kTwoSteps)
            y = V::Fma(y, V::Fnma(b, y, one), y);
        Reg q = V::Mul(a, y);
        q = V::Fma(V::Fnma(b, q, a), y, q);
        // a / b rounds to q or one of its neighbours: up exactly when the
        // exact residual a − b·q exceeds b times half the step up, down
        // exactly when it falls below minus b times half the step down.
        const Reg up = V::NextUp(q), down = V::NextDown(q);
        const Reg rest = V::Fnma(b, q, a), halfB = V::Mul(b, V::Set1(0.5));
        const Mask above = V::Positive(V::Fnma(halfB, V::Sub(up, q), rest));
        const Mask below = V::Negative(V::Fma(halfB, V::Sub(q, down), rest));
        return V::Blend(V::Blend(q, up, above), down, below);
    }

    // The square root of every lane, as the hardware's.
    KERNEL_INLINE static Reg Root(Reg x)
    {
        const Mask fast = V::Within(x, kRootLeast, kRootMost);
        const Reg s = RootInRange(V::Blend(V::Set1(1.0), x, fast));
        const Mask slow = V::MaskNot(fast);
        return V::Any(slow) ? V::SqrtInto(s, slow, x) : s;
    }

    // a / b in the lanes of m, zeros elsewhere, as the hardware's.
    KERNEL_INLINE static Reg Divide(Mask m, Reg a, Reg b)
    {
        const Reg size = V::Abs(a);
        const Mask divisor = V::MaskAnd(m, V::Within(b, kQuotientLeast, kQuotientMost));
        const Mask fast = V::MaskAnd(divisor, V::Within(size, kQuotientLeast, kQuotientMost));
        // Zero over a divisor in range is a zero of the dividend's sign.
        const Mask done = V::MaskOr(fast, V::MaskAnd(divisor, V::EqualZero(a)));
        const Reg one = V::Set1(1.0);
        const Reg q = QuotientInRange(V::Blend(one, size, fast), V::Blend(one, b, fast));
        const Reg signed_ = V::SignOfIn(done, V::ZeroOutside(fast, q), a);
        const Mask slow = V::MaskAndNot(m, done);
        return V::Any(slow) ? V::DivInto(signed_, slow, a, b) : signed_;
    }
};

// The arithmetic of a step on path V as variant A takes it: roots and
// quotients on the divider as V has them, or from FmaArith. Moves divide on
// the divider either way: a body's reciprocal mass is one lane in a tile's
// many.
template <class V, TStepArith A> struct WithArith : V {
    using Reg = typename V::Reg;
    using Mask = typename V::Mask;
    static constexpr bool kFmaRoot = A == TStepArith::FmaRoot || A == TStepArith::Fma;
    static constexpr bool kFmaQuotients = A == TStepArith::FmaQuotients || A == TStepArith::Fma;

    KERNEL_INLINE static Reg Sqrt(Reg x)
    {
        if constexpr (kFmaRoot)
            return FmaArith<V>::Root(x);
        else
            return V::Sqrt(x);
    }
    KERNEL_INLINE static Reg DivIn(Mask m, Reg a, Reg b)
    {
        if constexpr (kFmaQuotients)
            return FmaArith<V>::Divide(m, a, b);
        else
            return V::DivIn(m, a, b);
    }
};
