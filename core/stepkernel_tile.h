// SPDX-License-Identifier: GPL-3.0-or-later
// The step's tile algorithm, written once for every vector width. Each path
// includes it after defining a small traits type V for its instruction set
// (V::kLanes doubles in a V::Reg, lane masks in a V::Mask, the arithmetic and
// compares of one lane as the literal step does them, a rotation of the
// lanes, the transposition of L rows) and instantiates TileKernel<V> in its
// own translation unit, compiled for that instruction set only. Everything
// here is a template on V, so no two paths ever share a compiled function.
//
// Cost: n(n−1)/2 pairs, each one square root and two divisions, in about
// n²/(2L) vectors; 2 × 8 blocks of 3(2L − 1)L doubles of scratch a share.
//
// The pair triangle is walked in tiles of L rows by L columns (L = V::kLanes).
// Each lane does exactly the arithmetic of one pair of TPlanet::Attract. A
// lane that holds no pair at all stands for a body paired with itself, at
// distance zero. Where the instruction set has lane masks (V::kLaneMasks),
// the force of a lane whose pair exerts none is not computed at all (MulIn,
// DivIn); elsewhere it computes with harmless stand-ins (a distance of 1, no
// gravity) that cannot raise a flag. The state is finite, as everything
// stored passed a flag check, so the stand-ins stay finite too.
//
// Such a lane's force comes out as a zero of either sign and is added like
// any other, which leaves every sum exactly as it was: a sum that starts at
// +0.0 is never -0.0 (in round to nearest, x + y is -0.0 only when both are,
// as an exact zero rounds to +0.0 and a nonzero exact sum never rounds to
// zero), and x + 0.0 and x - 0.0 are x for every other x, without a flag.
//
// The order of the additions into each body's force is the literal one. A
// column's sum takes the tile's rows one after another, as vectors across the
// columns. A row's own sum must take its columns one after another; the tile
// is transposed so that L rows do that side by side, as vectors across the
// rows, instead of L scalar chains.
//
// A pair is one square root and two divisions, and the divider does nothing
// else; every other instruction only has to keep out of its way. Each row is
// a chain of them about sixty cycles long, so a tile takes the square roots
// of its first rows before any division (on four lanes, inside a row block,
// while the tile before still divides), and a tile's row sums are added
// while the next tile divides. How far ahead the processor finds work for
// the divider is limited, among others, by the stores still in flight, so an
// inside tile keeps as few as it can: of each pair only its quotient (see
// AddTile).
//
// Every pair a step computes is in one of three shapes. Inside the triangle,
// a tile of L rows by L columns, one vector per row. On the diagonal, where a
// block pairs with itself, half a tile's pairs packed into L/2 vectors (see
// Diagonal). At the end of the columns, where fewer than L are left, the
// tile is turned round: one vector per column, across the L rows (see End).
// So only the diagonal vector of pairs L/2 apart and the pairs of a last
// block shorter than L leave lanes unused.
#pragma once

#include "core/stepkernel_paths.h"

#include <algorithm>
#include <utility>

template <class V> struct TileKernel {
    using Reg = typename V::Reg;
    using Mask = typename V::Mask;
    static constexpr int L = V::kLanes;
    // One vector per component of a force or of a sum of forces.
    struct Reg3 {
        Reg x, y, z;
    };
    // Doubles of one kept tile's pair forces, [component][row][column].
    static constexpr int kTile = 3 * L * L;
    static_assert(kStepLanes % L == 0);

    // One pair vector up to its square root; pull marks the lanes whose pair
    // exerts a force.
    struct Geometry {
        Reg dx, dy, dz, dist;
        Mask pull;
    };

    // Rows of a tile whose square roots are taken before its first division
    // (those of the next tile's first rows, at the end of a tile). Four-lane
    // rows are short: three rows ahead kept AVX2's divider busier than two
    // (1.06 times the tick at 200 bodies, in turns) and as busy as four.
    static constexpr int kAhead = L == 4 ? 3 : L / 2;
    // Whether a tile measures the next tile's first rows (see Ahead): on four
    // lanes, where a tile's seam comes every four rows, it paid (1.16 times
    // AVX2's tick at 200 bodies, in turns); on eight, in the same turns, it
    // was within the spread of the machine either way (0.91–1.12 times), so
    // AVX-512 keeps its tiles as they were.
    static constexpr bool kAcross = L == 4;
    // Whether an inside tile keeps only its quotients for the row sums (see
    // Inside). One lane wide, where a pair has little besides its divisions,
    // forming the forces again costs more than storing them.
    static constexpr bool kQuotients = L > 1;

    // The factor k of a pair vector's force (the offset d times k), from
    // gravity g, the first bodies' mass and the second bodies' otherMass:
    // g mass otherMass / dist² divided by dist, as TPlanet::Attract divides.
    KERNEL_INLINE static Reg Quotient(const Geometry &o, Reg g, Reg mass, Reg otherMass)
    {
        if constexpr (V::kLaneMasks) {
            const Reg gm = V::MulIn(o.pull, g, mass);
            const Reg f = V::DivIn(o.pull, V::Mul(gm, otherMass), V::MulIn(o.pull, o.dist, o.dist));
            return V::DivIn(o.pull, f, o.dist);
        } else {
            const Reg safe = V::Blend(V::Set1(1.0), o.dist, o.pull);
            const Reg gm = V::Mul(V::Blend(V::Zero(), g, o.pull), mass);
            const Reg f = V::DivIn(o.pull, V::Mul(gm, otherMass), V::Mul(safe, safe));
            return V::DivIn(o.pull, f, safe);
        }
    }

    // The pair vector of first bodies at (x, y, z) with radius to second
    // bodies at (px, py, pz) with radius rj. The offset px - x is
    // px + (-x), bit for bit, as TPlanet::Attract forms it.
    KERNEL_INLINE static Geometry Measure(Reg x, Reg y, Reg z, Reg radius, Reg px, Reg py, Reg pz,
                                          Reg rj)
    {
        Geometry o;
        o.dx = V::Sub(px, x);
        o.dy = V::Sub(py, y);
        o.dz = V::Sub(pz, z);
        const Reg reach = V::Add(radius, rj);
        const Reg square =
            V::Add(V::Add(V::Mul(o.dx, o.dx), V::Mul(o.dy, o.dy)), V::Mul(o.dz, o.dz));
        o.dist = V::Sqrt(square);
        // Neither touching nor overlapping, nor coincident. The compares
        // signal and treat NaN as C++ does.
        o.pull = V::And(V::NotLessEqual(o.dist, reach), V::NotEqualZero(o.dist));
        return o;
    }

    // Sum plus the L columns of rows (L rows of L doubles), column after
    // column.
    KERNEL_INLINE static Reg AddColumns(Reg sum, const double *rows)
    {
        Reg column[L];
        V::Transpose(rows, column);
        for (int c = 0; c < L; ++c)
            sum = V::Add(sum, column[c]);
        return sum;
    }
    // The same for each component of a kept tile, [component][row][column].
    KERNEL_INLINE static Reg3 AddColumns(Reg3 sum, const double *tile)
    {
        return {AddColumns(sum.x, tile), AddColumns(sum.y, tile + L * L),
                AddColumns(sum.z, tile + 2 * L * L)};
    }
    // Sum plus the forces of an end tile's first ends columns,
    // [component][column][row], column after column.
    KERNEL_INLINE static Reg3 AddEndForces(Reg3 sum, const double *forces, int ends)
    {
        for (int c = 0; c < ends; ++c)
            sum = {V::Add(sum.x, V::Load(forces + c * L)),
                   V::Add(sum.y, V::Load(forces + (L + c) * L)),
                   V::Add(sum.z, V::Load(forces + (2 * L + c) * L))};
        return sum;
    }

    // The inside tile of the block of rows i0 .. i0 + L - 1 with columns
    // j .. j + L - 1, one vector per row: the pairs' opposite forces go into
    // the columns' sums, which are left in col. Keep, or without kQuotients:
    // the forces themselves go to out, [component][row][column], for the
    // finish or for AddTile. Otherwise only each pair's quotient k goes
    // there, [row][column]: L stores where the forces take 3L, and AddTile
    // forms the forces again from them. A tile's row sums only take its
    // forces once the tile is done: that work (pending) runs in the middle
    // of the next tile, while its divisions are under way. The tile's first
    // kAhead rows come from measured if given (see Ahead); if next >= 0,
    // those of the tile with columns from next go to ahead.
    template <bool Keep, class Pending>
    KERNEL_INLINE static void
    Inside(const TStepArrays &a, int i0, Reg g, int j, double *out, Reg3 &col, Pending &&pending,
           const Geometry *measured = nullptr, Geometry *ahead = nullptr, int next = -1)
    {
        const Reg px = V::Load(a.px + j), py = V::Load(a.py + j), pz = V::Load(a.pz + j);
        const Reg rj = V::Load(a.radius + j), mj = V::Load(a.mass + j);
        col = LoadForces(a, j);
        auto geometry = [&](int r) KERNEL_INLINE {
            const int i = i0 + r;
            return Measure(V::Set1(a.px[i]), V::Set1(a.py[i]), V::Set1(a.pz[i]),
                           V::Set1(a.radius[i]), px, py, pz, rj);
        };
        auto force = [&](const Geometry &o, int r) KERNEL_INLINE {
            const Reg k = Quotient(o, g, V::Set1(a.mass[i0 + r]), mj);
            const Reg fx = V::Mul(o.dx, k), fy = V::Mul(o.dy, k), fz = V::Mul(o.dz, k);
            if constexpr (Keep || !kQuotients) {
                V::Store(out + r * L, fx);
                V::Store(out + (L + r) * L, fy);
                V::Store(out + (2 * L + r) * L, fz);
            } else {
                V::Store(out + r * L, k);
            }
            // x - f is x + (-f), bit for bit.
            col = {V::Sub(col.x, fx), V::Sub(col.y, fy), V::Sub(col.z, fz)};
        };

        Geometry all[L];
#pragma GCC unroll 8
        for (int r = 0; r < kAhead; ++r)
            all[r] = measured ? measured[r] : geometry(r);
#pragma GCC unroll 8
        for (int r = 0; r < L; ++r) {
            if (r + kAhead < L)
                all[r + kAhead] = geometry(r + kAhead);
            else if (next >= 0)
                ahead[r + kAhead - L] = Ahead(a, i0 + r + kAhead - L, next);
            force(all[r], r);
            if (r == L / 2)
                pending();
        }
    }

    // The pair vector of body i with the columns from j, as Inside measures
    // it: the first rows of a row's next tile, measured while this one
    // divides, so that the divider has work across the tiles' seam.
    KERNEL_INLINE static Geometry Ahead(const TStepArrays &a, int i, int j)
    {
        return Measure(V::Set1(a.px[i]), V::Set1(a.py[i]), V::Set1(a.pz[i]), V::Set1(a.radius[i]),
                       V::Load(a.px + j), V::Load(a.py + j), V::Load(a.pz + j),
                       V::Load(a.radius + j));
    }

    // Adds the forces of the inside tile of rows i0 .. with columns j ..,
    // which Inside left in ks, to the rows' sums. With kQuotients,
    // transposed, a column c of quotients pairs all the rows with body j + c,
    // whose offsets from the rows are formed again exactly as the tile
    // formed them.
    KERNEL_INLINE static void AddTile(const TStepArrays &a, int i0, int j, const double *ks,
                                      Reg3 &sum)
    {
        if constexpr (!kQuotients) {
            sum = AddColumns(sum, ks);
            return;
        }
        Reg k[L];
        V::Transpose(ks, k);
        const Reg x = V::Load(a.px + i0), y = V::Load(a.py + i0), z = V::Load(a.pz + i0);
        for (int c = 0; c < L; ++c) {
            sum.x = V::Add(sum.x, V::Mul(V::Sub(V::Set1(a.px[j + c]), x), k[c]));
            sum.y = V::Add(sum.y, V::Mul(V::Sub(V::Set1(a.py[j + c]), y), k[c]));
            sum.z = V::Add(sum.z, V::Mul(V::Sub(V::Set1(a.pz[j + c]), z), k[c]));
        }
    }

    // The end tile of the block of rows i0 .. i0 + L - 1 with the last
    // columns j .. n - 1, fewer than L of them, turned round: vector c pairs
    // every row with body j + c, so the m columns take m vectors. Their
    // forces go to out, [component][c][row], for EndColumns.
    KERNEL_INLINE static void End(const TStepArrays &a, int i0, Reg g, int j, double *out)
    {
        const int m = a.n - j;
        const Reg x = V::Load(a.px + i0), y = V::Load(a.py + i0), z = V::Load(a.pz + i0);
        const Reg radius = V::Load(a.radius + i0), mass = V::Load(a.mass + i0);
        Geometry all[L] = {};
#pragma GCC unroll 8
        for (int c = 0; c < L; ++c)
            if (c < m)
                all[c] = Measure(x, y, z, radius, V::Set1(a.px[j + c]), V::Set1(a.py[j + c]),
                                 V::Set1(a.pz[j + c]), V::Set1(a.radius[j + c]));
#pragma GCC unroll 8
        for (int c = 0; c < L; ++c) {
            if (c < m) {
                const Reg k = Quotient(all[c], g, mass, V::Set1(a.mass[j + c]));
                V::Store(out + c * L, V::Mul(all[c].dx, k));
                V::Store(out + (L + c) * L, V::Mul(all[c].dy, k));
                V::Store(out + (2 * L + c) * L, V::Mul(all[c].dz, k));
            }
        }
    }

    // The opposite forces of an end tile that End left in forces, into the
    // sums of its columns from j, transposed, row after row. The rows of
    // forces beyond the end columns hold whatever was there before, which
    // only reaches lanes that take no part.
    KERNEL_INLINE static void EndColumns(TStepArrays &a, int j, const double *forces)
    {
        const Mask columns = V::Lanes((1u << (a.n - j)) - 1);
        double *sums[3] = {a.nfx + j, a.nfy + j, a.nfz + j};
        for (int d = 0; d < 3; ++d) {
            Reg column[L];
            V::Transpose(forces + d * L * L, column);
            Reg sum = V::Load(sums[d]);
            for (int r = 0; r < L; ++r)
                sum = V::SubIn(columns, sum, column[r]);
            V::Store(sums[d], sum);
        }
    }

    // The diagonal tile of the block of count bodies from i0 (2 <= count <=
    // L), packed: vector q (1 <= q <= L/2) pairs each of the block's bodies r
    // with body (r + q) mod L, the earlier of the two taking the row's part.
    // So L/2 vectors hold the L(L - 1)/2 pairs that L - 1 rows of a plain
    // tile would hold; the last one holds the pairs L/2 apart twice over,
    // computed alike. Partial (count < L): lanes that pair a body with one
    // beyond the block hold no pair. The forces go to out for AddDiagonal,
    // [component][e][lane]: vector q as e = q - 1, and again for q < L/2
    // turned by L - q lanes as e = L/2 + q - 1, which is where AddDiagonal
    // needs them.
    template <bool Partial>
    KERNEL_INLINE static void Diagonal(const TStepArrays &a, Reg g, int i0, int count, double *out)
    {
        constexpr int H = L / 2;
        constexpr unsigned kAll = (1u << L) - 1;
        const Reg x = V::Load(a.px + i0), y = V::Load(a.py + i0), z = V::Load(a.pz + i0);
        const Reg radius = V::Load(a.radius + i0), mass = V::Load(a.mass + i0);

        Geometry pairs[H + 1];
        Reg selfMass[H + 1], otherMass[H + 1];
        // Every vector's square root first, then the divisions.
        auto geometry = [&]<int Q>() KERNEL_INLINE {
            // Lanes whose partner wrapped round come first in the list.
            const Mask wrap = V::Lanes(kAll & ~((1u << (L - Q)) - 1));
            auto self = [&](Reg v)
                            KERNEL_INLINE { return V::Blend(v, V::template Rotate<Q>(v), wrap); };
            auto other = [&](Reg v)
                             KERNEL_INLINE { return V::Blend(V::template Rotate<Q>(v), v, wrap); };
            if constexpr (Partial) {
                // Lane r pairs bodies r and (r + Q) mod L.
                const unsigned in = (1u << count) - 1;
                const unsigned partner = (in >> Q | in << (L - Q)) & kAll;
                const Mask none = V::Lanes(kAll & ~(in & partner));
                auto own = [&](Reg v) KERNEL_INLINE { return V::Blend(other(v), self(v), none); };
                pairs[Q] = Measure(self(x), self(y), self(z), self(radius), own(x), own(y), own(z),
                                   other(radius));
            } else {
                pairs[Q] = Measure(self(x), self(y), self(z), self(radius), other(x), other(y),
                                   other(z), other(radius));
            }
            selfMass[Q] = self(mass);
            otherMass[Q] = other(mass);
        };
        auto force = [&]<int Q>() KERNEL_INLINE {
            const Reg k = Quotient(pairs[Q], g, selfMass[Q], otherMass[Q]);
            const Reg f[3] = {V::Mul(pairs[Q].dx, k), V::Mul(pairs[Q].dy, k),
                              V::Mul(pairs[Q].dz, k)};
            for (int c = 0; c < 3; ++c) {
                V::Store(out + (c * (L - 1) + Q - 1) * L, f[c]);
                if constexpr (Q < H)
                    V::Store(out + (c * (L - 1) + H + Q - 1) * L, V::template Rotate<L - Q>(f[c]));
            }
        };
        [&]<int... Q>(std::integer_sequence<int, Q...>) KERNEL_INLINE
        {
            (geometry.template operator()<Q + 1>(), ...);
            (force.template operator()<Q + 1>(), ...);
        }
        (std::make_integer_sequence<int, H>{});
    }

    // Adds a block's diagonal forces (see Diagonal) where a row would add
    // them: sum holds the block's column sums; the pairs of each body with
    // the ones before it in the block are subtracted in their order, then
    // those with the ones after it added in theirs.
    KERNEL_INLINE static void AddDiagonal(const double *forces, Reg3 &sum)
    {
        constexpr int H = L / 2;
        constexpr unsigned kAll = (1u << L) - 1;
        // Vector q of component c, as Diagonal computed it, and turned.
        auto plain = [&](int c, int q)
                         KERNEL_INLINE { return V::Load(forces + (c * (L - 1) + q - 1) * L); };
        auto turned = [&](int c, int q)
                          KERNEL_INLINE { return V::Load(forces + (c * (L - 1) + H + q - 1) * L); };
        // Body c's pair with body c - d, for d from L - 1 down to 1.
        auto before = [&]<int D>() KERNEL_INLINE {
            const Mask valid = V::Lanes(kAll & ~((1u << D) - 1));
            auto part = [&](int c)
                            KERNEL_INLINE { return D >= H ? plain(c, L - D) : turned(c, D); };
            sum = {V::SubIn(valid, sum.x, part(0)), V::SubIn(valid, sum.y, part(1)),
                   V::SubIn(valid, sum.z, part(2))};
        };
        // Body r's pair with body r + d, for d from 1 up to L - 1.
        auto after = [&]<int D>() KERNEL_INLINE {
            const Mask valid = V::Lanes((1u << (L - D)) - 1);
            auto part = [&](int c)
                            KERNEL_INLINE { return D <= H ? plain(c, D) : turned(c, L - D); };
            sum = {V::AddIn(valid, sum.x, part(0)), V::AddIn(valid, sum.y, part(1)),
                   V::AddIn(valid, sum.z, part(2))};
        };
        [&]<int... D>(std::integer_sequence<int, D...>) KERNEL_INLINE
        {
            (before.template operator()<L - 1 - D>(), ...);
            (after.template operator()<D + 1>(), ...);
        }
        (std::make_integer_sequence<int, L - 1>{});
    }

    // The moves of bodies from .. to - 1, from lane-aligned from, that motion
    // M makes with their new forces (see TMotion).
    template <TMotion M> KERNEL_INLINE static void Move(TStepArrays &a, int from, int to, double dt)
    {
        if constexpr (M == TMotion::Euler)
            EulerMove(a, from, to, dt);
        else if constexpr (M != TMotion::Forces)
            LeapfrogMove<M>(a, from, to, dt);
    }

    // Explicit Euler moves of bodies from .. to - 1, from lane-aligned from.
    KERNEL_INLINE static void EulerMove(TStepArrays &a, int from, int to, double dt)
    {
        const Reg zero = V::Zero(), one = V::Set1(1.0), step = V::Set1(dt);
        int j = from;
        for (; j + L <= to; j += L) {
            const Reg vx = V::Load(a.vx + j), vy = V::Load(a.vy + j), vz = V::Load(a.vz + j);
            V::Store(a.npx + j, V::Add(V::Load(a.px + j), V::Mul(vx, step)));
            V::Store(a.npy + j, V::Add(V::Load(a.py + j), V::Mul(vy, step)));
            V::Store(a.npz + j, V::Add(V::Load(a.pz + j), V::Mul(vz, step)));
            // A massless body keeps its velocity; it divides by 1 and scales by 0.
            const Reg m = V::Load(a.mass + j);
            const Mask heavy = V::NotEqualZero(m);
            const Reg k = V::Blend(zero, V::Mul(V::Div(one, V::Blend(one, m, heavy)), step), heavy);
            const Reg dvx = V::Mul(V::Load(a.nfx + j), k);
            const Reg dvy = V::Mul(V::Load(a.nfy + j), k);
            const Reg dvz = V::Mul(V::Load(a.nfz + j), k);
            V::Store(a.nvx + j, V::Blend(vx, V::Add(vx, dvx), heavy));
            V::Store(a.nvy + j, V::Blend(vy, V::Add(vy, dvy), heavy));
            V::Store(a.nvz + j, V::Blend(vz, V::Add(vz, dvz), heavy));
        }
        for (; j < to; ++j)
            stepkernel::MoveBody(a, j, dt);
    }

    // Leapfrog's kicks and drift of bodies from .. to - 1 (see TMotion), with
    // the arithmetic of stepkernel::LeapfrogBody.
    template <TMotion M>
    KERNEL_INLINE static void LeapfrogMove(TStepArrays &a, int from, int to, double dt)
    {
        const Reg zero = V::Zero(), one = V::Set1(1.0), step = V::Set1(dt);
        const Reg half = V::Set1(dt * 0.5);
        int j = from;
        for (; j + L <= to; j += L) {
            const Reg m = V::Load(a.mass + j);
            const Mask heavy = V::NotEqualZero(m);
            const Reg k = V::Blend(zero, V::Mul(V::Div(one, V::Blend(one, m, heavy)), half), heavy);
            auto one3 = [&](const double *p, const double *v, const double *f, double *np,
                            double *nv) KERNEL_INLINE {
                const Reg dv = V::Mul(V::Load(f + j), k);
                Reg u = V::Load(v + j);
                u = V::Blend(u, V::Add(u, dv), heavy);
                if constexpr (M == TMotion::KickKickDrift)
                    u = V::Blend(u, V::Add(u, dv), heavy);
                V::Store(nv + j, u);
                if constexpr (M != TMotion::Kick)
                    V::Store(np + j, V::Add(V::Load(p + j), V::Mul(u, step)));
            };
            one3(a.px, a.vx, a.nfx, a.npx, a.nvx);
            one3(a.py, a.vy, a.nfy, a.npy, a.nvy);
            one3(a.pz, a.vz, a.nfz, a.npz, a.nvz);
        }
        for (; j < to; ++j)
            stepkernel::LeapfrogBody<M>(a, j, dt);
    }

    // The bodies' new forces, one vector per component, at j.
    KERNEL_INLINE static Reg3 LoadForces(const TStepArrays &a, int j)
    {
        return {V::Load(a.nfx + j), V::Load(a.nfy + j), V::Load(a.nfz + j)};
    }
    KERNEL_INLINE static void StoreForces(TStepArrays &a, int j, const Reg3 &f)
    {
        V::Store(a.nfx + j, f.x);
        V::Store(a.nfy + j, f.y);
        V::Store(a.nfz + j, f.z);
    }

    // Where a share keeps, per row block, what its first pass leaves for the
    // block's rows: the diagonal tile's forces (see Diagonal), then the end
    // tile's. A share takes its rows in runs of kRun blocks, and the runs
    // take turns between the two halves, as a run's first row still needs
    // the block before, from the other half.
    struct Scratch {
        static constexpr int kRun = 8;
        static constexpr int kBlock = 3 * (2 * L - 1) * L;
        alignas(64) double blocks[2 * kRun][kBlock];

        KERNEL_INLINE double *Diagonal(int i0) { return blocks[i0 / L % (2 * kRun)]; }
        KERNEL_INLINE double *End(int i0) { return Diagonal(i0) + 3 * (L - 1) * L; }
    };

    // Two inside tiles' quotients (or, without kQuotients, forces).
    struct KeptTiles {
        alignas(64) double tile[2][kQuotients ? L * L : kTile];
    };

    // A share's own rows, one block of L rows after another, each block's
    // row sums built in the literal order: the column sums of the rows
    // above, the diagonal tile, the inside tiles column after column, the
    // end tile. The forces of a block's last inside tile are added in the
    // middle of the next block's first tile, while its divisions are under
    // way; so two blocks are in hand at once, the current one and the one
    // before.
    struct Rows {
        TStepArrays &a;
        Scratch &scratch;
        const Reg g;
        // The end tiles' columns start at jEnd; ends of them, if the share
        // has them. The inside tiles' columns end at insideEnd.
        const int jEnd, ends, insideEnd;

        Rows(TStepArrays &arrays, Scratch &firstPass, KeptTiles &inHand, Reg gravity,
             int endColumns, int endCount, int insideColumnsEnd)
            : a(arrays), scratch(firstPass), g(gravity), jEnd(endColumns), ends(endCount),
              insideEnd(insideColumnsEnd), ks(inHand)
        {
        }

        // The block in hand: its first row, its row sums, and where
        // AddTile finds its last inside tile (quotients, first column).
        int i0 = 0;
        Reg3 sum = {V::Zero(), V::Zero(), V::Zero()};
        const double *lastKs = nullptr;
        int lastJ = 0;
        // The block before, which waits for its last inside tile and its end
        // tile before its row sums are stored; beforeI0 < 0 if none.
        int beforeI0 = -1;
        Reg3 done = sum;
        const double *beforeKs = nullptr;
        int beforeJ = 0;
        // The two inside tiles' quotients (or forces) in hand, in turns.
        // They live outside, so that everything here can stay in registers.
        KeptTiles &ks;
        int buf = 0;
        // The first rows of the next inside tile, measured ahead.
        Geometry ahead[kAhead > 0 ? kAhead : 1];

        // The first pass over the blocks from .. to - 1: the divisions of
        // their diagonal and end tiles, whose blocks' divisions overlap.
        KERNEL_INLINE void FirstPass(int from, int to)
        {
            for (int b = from; b < to; b += L) {
                if (b + L <= a.n)
                    TileKernel::Diagonal<false>(a, g, b, L, scratch.Diagonal(b));
                else
                    TileKernel::Diagonal<true>(a, g, b, a.n - b, scratch.Diagonal(b));
                if (ends && b < jEnd)
                    End(a, b, g, jEnd, scratch.End(b));
            }
        }
        // The block before gets its last inside tile and its end tile, and
        // its row sums are done.
        KERNEL_INLINE void FinishBefore()
        {
            if (beforeI0 < 0)
                return;
            if (beforeKs)
                AddTile(a, beforeI0, beforeJ, beforeKs, done);
            if (ends && beforeI0 < jEnd)
                done = AddEndForces(done, scratch.End(beforeI0), ends);
            StoreForces(a, beforeI0, done);
        }
        // The block in hand becomes the block before.
        KERNEL_INLINE void HandOver()
        {
            done = sum;
            beforeKs = lastKs;
            beforeJ = lastJ;
            beforeI0 = i0;
        }
        // Each of the block's bodies comes out of its diagonal tile with the
        // shares of every row above it; its own row's pairs follow.
        KERNEL_INLINE void StartRows()
        {
            sum = LoadForces(a, i0);
            AddDiagonal(scratch.Diagonal(i0), sum);
        }
        // The inside tile with columns from j; pending runs in its middle.
        // Its first rows were measured ahead; it measures those of the tile
        // with columns from next, if that is not past the inside tiles.
        template <class Pending> KERNEL_INLINE void Tile(int j, Pending &&pending)
        {
            Reg3 col;
            buf ^= 1;
            const int next = kAcross && j + L < insideEnd ? j + L : -1;
            Inside<false>(a, i0, g, j, ks.tile[buf], col, pending,
                          kAcross && j > i0 + L ? ahead : nullptr, ahead, next);
            StoreForces(a, j, col);
            lastKs = ks.tile[buf];
            lastJ = j;
        }
        // The block of rows from first: the block before and the start of
        // this one wait for the middle of its first tile, the end tile's
        // columns for its end.
        KERNEL_INLINE void Block(int first)
        {
            i0 = first;
            lastKs = nullptr;
            auto begin = [&]() KERNEL_INLINE {
                FinishBefore();
                StartRows();
            };
            int j = i0 + L;
            if (j < insideEnd) {
                Tile(j, begin);
                EndColumnSums();
                for (j += L; j < insideEnd; j += L)
                    Tile(j, [&]() KERNEL_INLINE { AddTile(a, i0, lastJ, lastKs, sum); });
            } else {
                begin();
                EndColumnSums();
            }
            HandOver();
        }
        // The end tile's forces into the sums of its columns.
        KERNEL_INLINE void EndColumnSums()
        {
            if (ends && i0 < jEnd)
                EndColumns(a, jEnd, scratch.End(i0));
        }
    };

    // Share t of a step: every pair whose later body lies in the share's
    // columns, and the move of the bodies whose forces that completes.
    //
    // The divisions of the diagonal and end tiles, a few vectors per block
    // with much else to do around them, come first, in a pass of their own
    // over a run of blocks, where the blocks' independent divisions overlap;
    // those blocks' rows then run through their inside tiles and add the
    // diagonal and end tiles' forces from where the pass left them, at their
    // place in each row's sum and in the end columns' sums.
    template <TMotion M>
    static void Share(TStepArrays &a, const TStepPlan &plan, int t, double g, double dt)
    {
        const int n = a.n;
        const int j0 = plan.firstBlock[size_t(t)] * L;
        const bool last = t == plan.shares - 1;
        const int j1 = last ? n : plan.firstBlock[size_t(t) + 1] * L;
        // The end tiles' columns, jEnd .. n - 1, if the share has them.
        const int jEnd = n / L * L;
        const int ends = last ? n - jEnd : 0;
        const int insideEnd = std::min(j1, jEnd);
        const Reg gv = V::Set1(g);
        const Reg3 zero = {V::Zero(), V::Zero(), V::Zero()};
        for (int j = j0; j < (last ? a.stride : j1); j += L)
            StoreForces(a, j, zero);

        // Rows of earlier shares: their pairs here are kept for the finish,
        // the end tiles' first, which go into the end columns' sums before
        // the share's own rows add theirs.
        for (int i0 = 0; ends && i0 < j0; i0 += L) {
            double *kept = plan.Cross(i0 / L, jEnd / L);
            End(a, i0, gv, jEnd, kept);
            EndColumns(a, jEnd, kept);
        }
        for (int i0 = 0; i0 < j0; i0 += L) {
            for (int j = j0; j < insideEnd; j += L) {
                Reg3 col;
                Inside<true>(a, i0, gv, j, plan.Cross(i0 / L, j / L), col, [] {});
                StoreForces(a, j, col);
            }
        }

        // The share's own rows. The rows' last body has no row of its own:
        // the rows above hold its pairs.
        Scratch scratch;
        KeptTiles ks;
        Rows rows(a, scratch, ks, gv, jEnd, ends, insideEnd);
        const int rowsEnd = std::min(n - 1, j1);
        constexpr int kRun = Scratch::kRun;
        for (int i0 = j0; i0 < rowsEnd; i0 += L) {
            if ((i0 - j0) % (kRun * L) == 0)
                rows.FirstPass(i0, std::min(rowsEnd, i0 + kRun * L));
            rows.Block(i0);
        }
        rows.FinishBefore();
        if (last)
            Move<M>(a, j0, n, dt);
    }

    // Part p of the finish: the kept pairs of its rows, in column order, then
    // the move of those rows' bodies.
    template <TMotion M> static void Finish(TStepArrays &a, const TStepPlan &plan, int p, double dt)
    {
        const int ends = a.n % L;
        for (int i = plan.partFirst[size_t(p)]; i < plan.partFirst[size_t(p) + 1]; ++i) {
            const int i0 = i * L;
            Reg3 sum = LoadForces(a, i0);
            for (int j = plan.CrossStart(i); j < plan.blocks; ++j) {
                const double *kept = plan.Cross(i, j);
                sum = ends && j == plan.blocks - 1 ? AddEndForces(sum, kept, ends)
                                                   : AddColumns(sum, kept);
            }
            StoreForces(a, i0, sum);
            Move<M>(a, i0, i0 + L, dt);
        }
    }

    static void Enter() { V::Enter(); }

    // The path's table: every motion's share and finish.
    static TPathKernel Table()
    {
        return {L,
                Enter,
                {Share<TMotion::Euler>, Share<TMotion::KickDrift>, Share<TMotion::KickKickDrift>,
                 Share<TMotion::Kick>, Share<TMotion::Forces>},
                {Finish<TMotion::Euler>, Finish<TMotion::KickDrift>, Finish<TMotion::KickKickDrift>,
                 Finish<TMotion::Kick>, Finish<TMotion::Forces>}};
    }
};
