// SPDX-License-Identifier: GPL-3.0-or-later
// The step's tile algorithm, written once for every vector width. Each path
// includes it after defining a small traits type V for its instruction set
// (V::kLanes doubles in a V::Reg, lane masks in a V::Mask, the arithmetic and
// compares of one lane as the literal step does them, a rotation of the
// lanes) and instantiates
// TileKernel<V> in its own translation unit, compiled for that instruction
// set only. Everything here is a template on V, so no two paths ever share
// a compiled function.
//
// The pair triangle is walked in tiles of L rows by L columns (L = V::kLanes).
// Each lane does exactly the arithmetic of one pair of TPlanet::Attract. A
// lane whose pair exerts no force computes with harmless stand-ins (a
// distance of 1, no gravity) that cannot raise a flag; lanes outside the
// triangle stand for the row's own body, at distance zero, with no radius.
// The state is finite, as everything stored passed a flag check, so the
// stand-ins stay finite too. Where the instruction set has lane masks, the
// square roots and divisions of such lanes are not computed at all (SqrtIn,
// DivIn), which leaves the divider to the lanes that count.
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
// else; each row is a chain of them about sixty cycles long. So the square
// root of the next row is started before the divisions of the row in hand,
// and a tile's row sums are added while the next tile divides. A diagonal
// tile, whose rows are half empty, is packed into half as many vectors.
#pragma once

#include "core/stepkernel_paths.h"

#include <utility>

template <class V> struct TileKernel {
    using Reg = typename V::Reg;
    using Mask = typename V::Mask;
    static constexpr int L = V::kLanes;
    // Doubles of one tile's pair forces, [component][row][column].
    static constexpr int kTile = 3 * L * L;
    static_assert(kStepLanes % L == 0);

    // Rows i0 .. i0 + L - 1 of the triangle: the bodies' values, one per row,
    // and the forces of the last two tiles (see Tile).
    struct Block {
        alignas(64) double x[L], y[L], z[L], negX[L], negY[L], negZ[L], radius[L], mass[L];
        alignas(64) double forces[2][kTile];
        int rows;

        [[gnu::always_inline]] void Take(const TStepArrays &a, int i0, int count)
        {
            rows = count;
            for (int r = 0; r < count; ++r) {
                x[r] = a.px[i0 + r];
                y[r] = a.py[i0 + r];
                z[r] = a.pz[i0 + r];
                negX[r] = -a.px[i0 + r];
                negY[r] = -a.py[i0 + r];
                negZ[r] = -a.pz[i0 + r];
                radius[r] = a.radius[i0 + r];
                mass[r] = a.mass[i0 + r];
            }
        }
    };

    // Where a tile lies: on the diagonal (columns i0 .. i0 + L - 1, which
    // pair only with the rows above them), inside the triangle, or at its
    // end, where columns run out.
    enum class Place { Diagonal, Inside, End };

    // One row of a tile up to its square root; pull marks the lanes whose
    // pair exerts a force.
    struct Geometry {
        Reg dx, dy, dz, dist;
        Mask pull;
    };

    // The tile of the block's rows with columns j .. j + L - 1: every pair's
    // force goes to mine, its opposite into the columns' sums, which are left
    // in col. A tile's row sums only take its forces once the tile is done;
    // that work (pending) runs in the middle of the next tile, while its
    // divisions are under way. Full: the block has all L rows, which every
    // block but the last has; the row count is then known when compiling,
    // and the tile is one straight run of instructions without a test per
    // row, which the processor overlaps far better.
    template <Place P, bool Full, class Pending>
    [[gnu::always_inline]] static void Tile(const TStepArrays &a, const Block &b, Reg g, int j,
                                            double *mine, Reg &colX, Reg &colY, Reg &colZ,
                                            Pending &&pending)
    {
        constexpr int kMidRow = L / 2;
        constexpr unsigned kAll = (1u << L) - 1;
        const Reg zero = V::Zero(), one = V::Set1(1.0);
        const Reg px = V::Load(a.px + j), py = V::Load(a.py + j), pz = V::Load(a.pz + j);
        const Reg rj = V::Load(a.radius + j), mj = V::Load(a.mass + j);
        colX = V::Load(a.nfx + j);
        colY = V::Load(a.nfy + j);
        colZ = V::Load(a.nfz + j);
        const int left = a.n - j;
        const unsigned columns = left < L ? (1u << left) - 1 : kAll;
        // On the diagonal the last row pairs with none of the tile's columns.
        const int rows = Full ? (P == Place::Diagonal ? L - 1 : L) : b.rows;

        auto geometry = [&](int r) {
            Reg qx = px, qy = py, qz = pz, rk = rj;
            Mask inside = V::Lanes(kAll);
            if constexpr (P != Place::Inside) {
                inside = V::Lanes(P == Place::Diagonal ? columns & (kAll << (r + 1)) : columns);
                qx = V::Blend(V::Set1(b.x[r]), px, inside);
                qy = V::Blend(V::Set1(b.y[r]), py, inside);
                qz = V::Blend(V::Set1(b.z[r]), pz, inside);
                rk = V::Blend(zero, rj, inside);
            }
            Geometry o;
            o.dx = V::Add(qx, V::Set1(b.negX[r]));
            o.dy = V::Add(qy, V::Set1(b.negY[r]));
            o.dz = V::Add(qz, V::Set1(b.negZ[r]));
            const Reg reach = V::Add(V::Set1(b.radius[r]), rk);
            const Reg square =
                V::Add(V::Add(V::Mul(o.dx, o.dx), V::Mul(o.dy, o.dy)), V::Mul(o.dz, o.dz));
            if constexpr (P == Place::Inside)
                o.dist = V::Sqrt(square);
            else
                o.dist = V::SqrtIn(inside, square);
            // Neither touching nor overlapping, nor coincident. The compares
            // signal and treat NaN as C++ does.
            o.pull = V::And(V::NotLessEqual(o.dist, reach), V::NotEqualZero(o.dist));
            return o;
        };
        auto force = [&](const Geometry &o, int r) {
            const Reg safe = V::Blend(one, o.dist, o.pull);
            const Reg gm = V::Mul(V::Blend(zero, g, o.pull), V::Set1(b.mass[r]));
            const Reg f = V::DivIn(o.pull, V::Mul(gm, mj), V::Mul(safe, safe));
            const Reg k = V::DivIn(o.pull, f, safe);
            const Reg fx = V::Mul(o.dx, k), fy = V::Mul(o.dy, k), fz = V::Mul(o.dz, k);
            V::Store(mine + r * L, fx);
            V::Store(mine + (L + r) * L, fy);
            V::Store(mine + (2 * L + r) * L, fz);
            // x - f is x + (-f), bit for bit.
            colX = V::Sub(colX, fx);
            colY = V::Sub(colY, fy);
            colZ = V::Sub(colZ, fz);
        };

        // Every row's square root first, then the divisions.
        Geometry all[L] = {};
#pragma GCC unroll 8
        for (int r = 0; r < L; ++r)
            if (r < rows)
                all[r] = geometry(r);
#pragma GCC unroll 8
        for (int r = 0; r < L; ++r) {
            if (r < rows)
                force(all[r], r);
            if (r == kMidRow)
                pending();
        }
        // Rows without pairs here add nothing to their sums.
        for (int r = rows; r < L; ++r)
            for (int c = 0; c < 3; ++c)
                V::Store(mine + (c * L + r) * L, zero);
    }

    // Tile, for a block with any number of rows.
    template <Place P, class Pending>
    [[gnu::always_inline]] static void AnyTile(const TStepArrays &a, const Block &b, Reg g, int j,
                                               double *mine, Reg &colX, Reg &colY, Reg &colZ,
                                               Pending &&pending)
    {
        if (b.rows == L)
            Tile<P, true>(a, b, g, j, mine, colX, colY, colZ, pending);
        else
            Tile<P, false>(a, b, g, j, mine, colX, colY, colZ, pending);
    }

    // The diagonal tile of a block with all L rows, packed: vector q
    // (1 <= q <= L/2) pairs each of the block's bodies r with body
    // (r + q) mod L, the earlier of the two taking the row's part. So L/2
    // vectors hold the L(L - 1)/2 pairs that L - 1 rows of the plain tile
    // hold; the last one holds the pairs L/2 apart twice over, computed
    // alike. Each pair is computed exactly as in a row, and added where a
    // row would add it: sum holds the block's column sums; the pairs of each
    // body with the ones before it in the block are subtracted in their order,
    // then those with the ones after it added in theirs.
    template <class Pending>
    [[gnu::always_inline]] static void PackedDiagonal(const TStepArrays &a, Reg g, int i0,
                                                      Reg &sumX, Reg &sumY, Reg &sumZ,
                                                      Pending &&pending)
    {
        constexpr int H = L / 2;
        constexpr unsigned kAll = (1u << L) - 1;
        const Reg zero = V::Zero(), one = V::Set1(1.0);
        const Reg x = V::Load(a.px + i0), y = V::Load(a.py + i0), z = V::Load(a.pz + i0);
        const Reg radius = V::Load(a.radius + i0), mass = V::Load(a.mass + i0);
        sumX = V::Load(a.nfx + i0);
        sumY = V::Load(a.nfy + i0);
        sumZ = V::Load(a.nfz + i0);

        struct Pair {
            Reg dx, dy, dz, dist, selfMass, otherMass;
            Mask pull;
        };
        Pair pairs[H + 1];
        Reg fx[H + 1], fy[H + 1], fz[H + 1];
        // Every vector's square root first, then the divisions.
        auto geometry = [&]<int Q>() __attribute__((always_inline))
        {
            // Lanes whose partner wrapped round come first in the list.
            const Mask wrap = V::Lanes(kAll & ~((1u << (L - Q)) - 1));
            auto self = [&](Reg v) __attribute__((always_inline))
            {
                return V::Blend(v, V::template Rotate<Q>(v), wrap);
            };
            auto other = [&](Reg v) __attribute__((always_inline))
            {
                return V::Blend(V::template Rotate<Q>(v), v, wrap);
            };
            Pair &p = pairs[Q];
            // other - self is other + (-self), bit for bit, as a row forms it.
            p.dx = V::Sub(other(x), self(x));
            p.dy = V::Sub(other(y), self(y));
            p.dz = V::Sub(other(z), self(z));
            const Reg reach = V::Add(self(radius), other(radius));
            const Reg square =
                V::Add(V::Add(V::Mul(p.dx, p.dx), V::Mul(p.dy, p.dy)), V::Mul(p.dz, p.dz));
            p.dist = V::Sqrt(square);
            p.pull = V::And(V::NotLessEqual(p.dist, reach), V::NotEqualZero(p.dist));
            p.selfMass = self(mass);
            p.otherMass = other(mass);
        };
        auto force = [&]<int Q>() __attribute__((always_inline))
        {
            const Pair &p = pairs[Q];
            const Reg safe = V::Blend(one, p.dist, p.pull);
            const Reg gm = V::Mul(V::Blend(zero, g, p.pull), p.selfMass);
            const Reg f = V::DivIn(p.pull, V::Mul(gm, p.otherMass), V::Mul(safe, safe));
            const Reg k = V::DivIn(p.pull, f, safe);
            fx[Q] = V::Mul(p.dx, k);
            fy[Q] = V::Mul(p.dy, k);
            fz[Q] = V::Mul(p.dz, k);
        };
        [&]<int... Q>(std::integer_sequence<int, Q...>) __attribute__((always_inline))
        {
            (geometry.template operator()<Q + 1>(), ...);
            (force.template operator()<Q + 1>(), ...);
        }
        (std::make_integer_sequence<int, H>{});
        pending();

        // Body c's pair with body c - d, for d from L - 1 down to 1.
        auto before = [&]<int D>() __attribute__((always_inline))
        {
            const Mask valid = V::Lanes(kAll & ~((1u << D) - 1));
            auto part = [&](const Reg(&f)[H + 1]) __attribute__((always_inline))
            {
                if constexpr (D >= H)
                    return V::Blend(zero, f[L - D], valid);
                else
                    return V::Blend(zero, V::template Rotate<L - D>(f[D]), valid);
            };
            sumX = V::Sub(sumX, part(fx));
            sumY = V::Sub(sumY, part(fy));
            sumZ = V::Sub(sumZ, part(fz));
        };
        // Body r's pair with body r + d, for d from 1 up to L - 1.
        auto after = [&]<int D>() __attribute__((always_inline))
        {
            const Mask valid = V::Lanes((1u << (L - D)) - 1);
            auto part = [&](const Reg(&f)[H + 1]) __attribute__((always_inline))
            {
                if constexpr (D <= H)
                    return V::Blend(zero, f[D], valid);
                else
                    return V::Blend(zero, V::template Rotate<D>(f[L - D]), valid);
            };
            sumX = V::Add(sumX, part(fx));
            sumY = V::Add(sumY, part(fy));
            sumZ = V::Add(sumZ, part(fz));
        };
        [&]<int... D>(std::integer_sequence<int, D...>) __attribute__((always_inline))
        {
            (before.template operator()<L - 1 - D>(), ...);
            (after.template operator()<D + 1>(), ...);
        }
        (std::make_integer_sequence<int, L - 1>{});
    }

    // Explicit Euler moves of bodies from .. to - 1, from lane-aligned from.
    [[gnu::always_inline]] static void Move(TStepArrays &a, int from, int to, double dt)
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

    // Share t of a step: every pair whose later body lies in the share's
    // columns, and the move of the bodies whose forces that completes.
    static void Share(TStepArrays &a, const TStepPlan &plan, int t, double g, double dt)
    {
        const int n = a.n;
        const int j0 = plan.firstBlock[size_t(t)] * L;
        const bool last = t == plan.shares - 1;
        const int j1 = last ? n : plan.firstBlock[size_t(t) + 1] * L;
        const Reg gv = V::Set1(g);
        for (int j = j0; j < (last ? a.stride : j1); j += L) {
            V::Store(a.nfx + j, V::Zero());
            V::Store(a.nfy + j, V::Zero());
            V::Store(a.nfz + j, V::Zero());
        }
        Block b;

        // Rows of earlier shares: their pairs here are kept for the finish.
        for (int i0 = 0; i0 < j0; i0 += L) {
            b.Take(a, i0, L);
            for (int j = j0; j < j1; j += L) {
                Reg colX, colY, colZ;
                double *kept = plan.Cross(i0 / L, j / L);
                if (j + L <= n)
                    Tile<Place::Inside, true>(a, b, gv, j, kept, colX, colY, colZ, [] {});
                else
                    Tile<Place::End, true>(a, b, gv, j, kept, colX, colY, colZ, [] {});
                V::Store(a.nfx + j, colX);
                V::Store(a.nfy + j, colY);
                V::Store(a.nfz + j, colZ);
            }
        }

        // The share's own rows. The row sums of the block in hand, and of the
        // block before, which still wait for the forces of its last tile.
        Reg sumX = V::Zero(), sumY = sumX, sumZ = sumX, doneX = sumX, doneY = sumX, doneZ = sumX;
        // The tile whose forces the row sums still wait for. A packed
        // diagonal leaves none: a tile of zeros, which adds nothing, stands
        // in, as a test in every tile slowed them all down.
        alignas(64) static const double kNoForces[kTile] = {};
        const double *lastTile = kNoForces;
        int doneI0 = -1;
        int buf = 0;
        auto addLast = [&]() __attribute__((always_inline))
        {
            sumX = V::AddColumns(sumX, lastTile);
            sumY = V::AddColumns(sumY, lastTile + L * L);
            sumZ = V::AddColumns(sumZ, lastTile + 2 * L * L);
        };
        auto finishBefore = [&]() __attribute__((always_inline))
        {
            if (doneI0 < 0)
                return;
            doneX = V::AddColumns(doneX, lastTile);
            doneY = V::AddColumns(doneY, lastTile + L * L);
            doneZ = V::AddColumns(doneZ, lastTile + 2 * L * L);
            V::Store(a.nfx + doneI0, doneX);
            V::Store(a.nfy + doneI0, doneY);
            V::Store(a.nfz + doneI0, doneZ);
        };
        // The last body has no row of its own: the rows above hold its pairs.
        for (int i0 = j0; i0 < n - 1 && i0 < j1; i0 += L) {
            b.Take(a, i0, n - 1 - i0 < L ? n - 1 - i0 : L);
            doneX = sumX;
            doneY = sumY;
            doneZ = sumZ;
            // Each of the block's bodies comes out of its diagonal tile with
            // the shares of every row above it; its own row's pairs follow.
            if (b.rows == L) {
                PackedDiagonal(a, gv, i0, sumX, sumY, sumZ, finishBefore);
                lastTile = kNoForces;
            } else {
                Tile<Place::Diagonal, false>(a, b, gv, i0, b.forces[buf], sumX, sumY, sumZ,
                                             finishBefore);
                lastTile = b.forces[buf];
            }
            doneI0 = i0;
            for (int j = i0 + L; j < j1; j += L) {
                Reg colX, colY, colZ;
                buf ^= 1;
                if (j + L <= n)
                    AnyTile<Place::Inside>(a, b, gv, j, b.forces[buf], colX, colY, colZ, addLast);
                else
                    AnyTile<Place::End>(a, b, gv, j, b.forces[buf], colX, colY, colZ, addLast);
                lastTile = b.forces[buf];
                V::Store(a.nfx + j, colX);
                V::Store(a.nfy + j, colY);
                V::Store(a.nfz + j, colZ);
            }
            buf ^= 1;
        }
        doneX = sumX;
        doneY = sumY;
        doneZ = sumZ;
        finishBefore();
        if (last)
            Move(a, j0, n, dt);
    }

    // Part p of the finish: the kept pairs of its rows, in column order, then
    // the move of those rows' bodies.
    static void Finish(TStepArrays &a, const TStepPlan &plan, int p, double dt)
    {
        for (int i = plan.partFirst[size_t(p)]; i < plan.partFirst[size_t(p) + 1]; ++i) {
            const int i0 = i * L;
            Reg x = V::Load(a.nfx + i0), y = V::Load(a.nfy + i0), z = V::Load(a.nfz + i0);
            for (int j = plan.CrossStart(i); j < plan.blocks; ++j) {
                const double *kept = plan.Cross(i, j);
                x = V::AddColumns(x, kept);
                y = V::AddColumns(y, kept + L * L);
                z = V::AddColumns(z, kept + 2 * L * L);
            }
            V::Store(a.nfx + i0, x);
            V::Store(a.nfy + i0, y);
            V::Store(a.nfz + i0, z);
            Move(a, i0, i0 + L, dt);
        }
    }

    // The divider's own pace: eight independent chains of one square root
    // and two divisions per lane.
    static long Ceiling(long rounds)
    {
        Reg x[8];
        for (int k = 0; k < 8; ++k)
            x[k] = V::Set1(2.0 + k);
        const Reg c = V::Set1(3.0);
        for (long r = 0; r < rounds; ++r) {
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) {
                const Reg s = V::Sqrt(x[k]);
                x[k] = V::Add(x[k], V::Div(V::Div(c, s), s));
            }
        }
        alignas(64) double sink[L];
        for (int k = 0; k < 8; ++k) {
            V::Store(sink, x[k]);
            asm volatile("" : : "m"(sink) : "memory");
        }
        return rounds * 8 * L;
    }

    static void Enter() { V::Enter(); }
};
