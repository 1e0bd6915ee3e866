// The time step's inner loop over flat arrays: every pair's gravity from the
// start-of-step positions, then one explicit Euler move per body. Its results
// are bit for bit those of TPlanet::Attract over each pair in list order
// followed by TPlanet::Move, which is what the tests hold it to.
#pragma once

struct TStepArrays {
    int n = 0;
    // The bodies in list order. State that a step commits: positions,
    // velocities and the forces of the last step.
    double *px, *py, *pz, *vx, *vy, *vz, *fx, *fy, *fz;
    double *mass, *radius;
    // Where the next step is built before it is committed.
    double *npx, *npy, *npz, *nvx, *nvy, *nvz, *nfx, *nfy, *nfz;
};

// Number of doubles of storage TStepArrays needs for n bodies.
constexpr long StepArraysSize(int n) { return 20L * n; }
// Points the arrays into storage of StepArraysSize(n) doubles.
void LayOutStepArrays(TStepArrays &a, double *storage, int n);

// Runs up to count steps of dt with gravitational constant g and returns how
// many completed. A step whose arithmetic overflows, divides by zero or turns
// invalid is not committed: the arrays then hold the last whole step. The
// caller clears the floating-point flags before the call.
int RunSteps(TStepArrays &a, double g, double dt, int count);
