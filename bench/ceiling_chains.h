// SPDX-License-Identifier: GPL-3.0-or-later
// The ceiling's chains over a traits type V of the step kernel's kind; each
// path's part of bench/ceiling.cpp includes this in its own namespace and
// instruction set, so it has no include guard.

// rounds × 8 vectors of one square root and two divisions per lane, as V
// takes them, in eight independent chains; returns the lanes computed.
template <class V> long Chains(long rounds)
{
    using Reg = typename V::Reg;
    Reg x[8];
    for (int k = 0; k < 8; ++k)
        x[k] = V::Set1(2.0 + k);
    const Reg c = V::Set1(3.0);
    const auto all = V::Lanes((1u << V::kLanes) - 1);
    for (long r = 0; r < rounds; ++r) {
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            const Reg s = V::Sqrt(x[k]);
            x[k] = V::Add(x[k], V::DivIn(all, V::DivIn(all, c, s), s));
        }
    }
    alignas(64) double sink[V::kLanes];
    for (int k = 0; k < 8; ++k) {
        V::Store(sink, x[k]);
        asm volatile("" : : "m"(sink) : "memory");
    }
    return rounds * 8 * V::kLanes;
}
