// What the vector paths of the step kernel share: their entry points and the
// scalar pieces that every path runs the same way. The pieces are forced
// inline so that each path compiles them with its own instruction set (VEX
// encoded inside the AVX paths, which keeps SSE/AVX transitions out of the
// loop).
#pragma once

#include "core/stepkernel.h"

// The vector paths are written for x86-64's AVX2 and AVX-512 and built only
// there; on other processors every step takes the scalar path, which gives
// the same bits.
#if defined(__x86_64__)
#define SIM_STEP_AVX 1
#endif

int RunStepsAvx2(TStepArrays &a, double g, double dt, int count);
int RunStepsAvx512(TStepArrays &a, double g, double dt, int count);

namespace stepkernel {

// One body's explicit Euler move, exactly as TPlanet::Move does it.
[[gnu::always_inline]] inline void MoveBody(TStepArrays &a, int i, double dt)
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

// Makes the step built in the n* arrays the current state.
[[gnu::always_inline]] inline void CommitStep(TStepArrays &a)
{
    double **built[] = {&a.npx, &a.npy, &a.npz, &a.nvx, &a.nvy, &a.nvz, &a.nfx, &a.nfy, &a.nfz};
    double **state[] = {&a.px, &a.py, &a.pz, &a.vx, &a.vy, &a.vz, &a.fx, &a.fy, &a.fz};
#pragma GCC unroll 9
    for (int k = 0; k < 9; ++k) {
        double *t = *built[k];
        *built[k] = *state[k];
        *state[k] = t;
    }
}

} // namespace stepkernel
