// SPDX-License-Identifier: GPL-3.0-or-later
// What the paths of the step kernel share: how a step's pair triangle is
// shared out between threads (n(n−1)/2 pairs in shares of about as many
// tiles each, plus the kept tiles of rows that cross into a later share), the
// entry points each path offers for that, and the scalar pieces that every
// path runs the same way. The pieces are forced
// inline so that each path compiles them with its own instruction set (VEX
// encoded inside the AVX paths, which keeps SSE/AVX transitions out of the
// loop).
#pragma once

#include "core/stepkernel.h"

#include <cstddef>
#include <vector>

// The kernel's pieces are forced inline, so that each path compiles them with
// its own instruction set, and so that a tile's registers stay registers.
#define KERNEL_INLINE __attribute__((always_inline))

// The bodies are taken in blocks of as many as a path's vector holds. A step
// is cut along the columns of the pair triangle: share t takes every pair
// whose later body lies in its column blocks, so each body's column sum is
// built by one thread in the literal order. A row's own sum starts from its
// column sum and takes its pairs column after column; the pairs of a row that
// lie in the columns of a later share are kept (the cross tiles) and added to
// that row's sum afterwards, in column order, by the finishing parts.
struct TStepPlan {
    int n = 0, lanes = 0, blocks = 0, shares = 0, parts = 0;
    // Column blocks of share t: firstBlock[t] .. firstBlock[t + 1] - 1.
    std::vector<int> firstBlock;
    // Row blocks that finishing part p completes and moves.
    std::vector<int> partFirst;
    // Per row block: its share, and where its cross tiles start.
    std::vector<int> shareOf;
    std::vector<long> crossRow;
    std::vector<double> crossStorage;
    double *cross = nullptr;

    // The first column block whose pairs with row block i are cross tiles.
    int CrossStart(int i) const { return firstBlock[std::size_t(shareOf[std::size_t(i)]) + 1]; }
    // The kept forces of row block i with column block j, [component][row][column].
    double *Cross(int i, int j) const
    {
        return cross + (crossRow[std::size_t(i)] + (j - CrossStart(i))) * 3L * lanes * lanes;
    }
};

// Lays out a plan for n bodies in blocks of lanes, cut into up to shares
// shares. Allocates only when the plan grows.
void PlanStep(TStepPlan &plan, int n, int lanes, int shares);

// One path's work, in the pieces that threads share.
struct TPathKernel {
    int lanes;
    // Readies the processor for the path (clears dirty upper halves of the
    // vector registers that drawing code leaves behind).
    void (*enter)();
    // Share t of a step's pairs, with the move of the bodies whose forces it
    // completes, for each motion.
    void (*share[kMotions])(TStepArrays &a, const TStepPlan &plan, int t, double g, double dt);
    // Part p of what the shares leave: the cross tiles' additions and the move
    // of those rows' bodies, for each motion.
    void (*finish[kMotions])(TStepArrays &a, const TStepPlan &plan, int p, double dt);
};

// The vector paths are written for x86-64's AVX2 and AVX-512 and built only
// there; on other processors every step takes the scalar path, which gives
// the same bits.
#if defined(__x86_64__)
#define SIM_STEP_AVX 1
#endif

const TPathKernel &ScalarKernel();
// The AVX2 and AVX-512 paths' kernels with each arithmetic (see TStepArith);
// AVX2's FMA arithmetics only where the processor has FMA.
const TPathKernel &Avx2Kernel(TStepArith arith);
// The AVX2 path's FMA arithmetics (arith other than the divider).
const TPathKernel &Avx2FmaKernel(TStepArith arith);
const TPathKernel &Avx512Kernel(TStepArith arith);
// vzeroupper, for the scalar path on a processor with AVX.
void ZeroUpperAvx();

namespace stepkernel {

// One body's explicit Euler move, exactly as TPlanet::Move does it.
KERNEL_INLINE inline void MoveBody(TStepArrays &a, int i, double dt)
{
    a.npx[i] = a.px[i] + a.vx[i] * dt;
    a.npy[i] = a.py[i] + a.vy[i] * dt;
    a.npz[i] = a.pz[i] + a.vz[i] * dt;
    if (a.mass[i] != 0.0) {
        const double k = 1.0 / a.mass[i] * dt;
        a.nvx[i] = a.vx[i] + a.nfx[i] * k;
        a.nvy[i] = a.vy[i] + a.nfy[i] * k;
        a.nvz[i] = a.vz[i] + a.nfz[i] * k;
    } else {
        a.nvx[i] = a.vx[i];
        a.nvy[i] = a.vy[i];
        a.nvz[i] = a.vz[i];
    }
}

// One body's leapfrog kicks and drift as motion M makes them (see TMotion):
// a kick adds force / mass × dt / 2 to the velocity, as the explicit Euler
// move adds force / mass × dt; the drift adds the kicked velocity × dt to the
// position.
template <TMotion M> KERNEL_INLINE inline void LeapfrogBody(TStepArrays &a, int i, double dt)
{
    const double *p[] = {a.px + i, a.py + i, a.pz + i}, *v[] = {a.vx + i, a.vy + i, a.vz + i};
    const double *f[] = {a.nfx + i, a.nfy + i, a.nfz + i};
    double *np[] = {a.npx + i, a.npy + i, a.npz + i}, *nv[] = {a.nvx + i, a.nvy + i, a.nvz + i};
    const bool heavy = a.mass[i] != 0.0;
    const double k = heavy ? 1.0 / a.mass[i] * (dt * 0.5) : 0.0;
    for (int c = 0; c < 3; ++c) {
        double u = *v[c];
        if (heavy) {
            u = u + *f[c] * k;
            if constexpr (M == TMotion::KickKickDrift)
                u = u + *f[c] * k;
        }
        *nv[c] = u;
        if constexpr (M != TMotion::Kick)
            *np[c] = *p[c] + u * dt;
    }
}

// Makes what a step of motion M built in the n* arrays the current state:
// positions and velocities where it moved the bodies, velocities where it
// only kicked them, and always the forces.
template <TMotion M = TMotion::Euler> KERNEL_INLINE inline void CommitStep(TStepArrays &a)
{
    double **built[] = {&a.nfx, &a.nfy, &a.nfz, &a.nvx, &a.nvy, &a.nvz, &a.npx, &a.npy, &a.npz};
    double **state[] = {&a.fx, &a.fy, &a.fz, &a.vx, &a.vy, &a.vz, &a.px, &a.py, &a.pz};
    constexpr int kCommitted = M == TMotion::Forces ? 3 : M == TMotion::Kick ? 6 : 9;
#pragma GCC unroll 9
    for (int k = 0; k < kCommitted; ++k) {
        double *t = *built[k];
        *built[k] = *state[k];
        *state[k] = t;
    }
}

} // namespace stepkernel
