// SPDX-License-Identifier: GPL-3.0-or-later
// The integrators' inner loop over flat arrays: every pair's gravity from the
// start-of-step positions, then a motion per body: the explicit Euler move of
// RunSteps, or the kicks and drifts of RunMotion (Leapfrog's steps, and the
// forces alone that IAS15 asks for). The Euler step's results are bit for bit
// those of TPlanet::Attract over each pair in list order followed by
// TPlanet::Move, which is what the tests hold it to.
//
// The pair loop runs on the widest vector unit the processor has, chosen when
// the program runs, and on as many cores as pay off; every path and every
// number of threads gives the same bits and the same error flags.
#pragma once

// Bodies are padded to a multiple of this many doubles, the widest vector, so
// that vector loads stay inside the arrays and aligned.
constexpr int kStepLanes = 8;

struct TStepArrays {
    int n = 0;
    // Length of every array below: n rounded up to kStepLanes.
    int stride = 0;
    // The bodies in list order. State that a step commits: positions,
    // velocities and the forces of the last step.
    double *px, *py, *pz, *vx, *vy, *vz, *fx, *fy, *fz;
    double *mass, *radius;
    // Where the next step is built before it is committed.
    double *npx, *npy, *npz, *nvx, *nvy, *nvz, *nfx, *nfy, *nfz;
};

// Number of doubles of storage TStepArrays needs for n bodies.
constexpr long StepArraysSize(int n)
{
    const long stride = (long(n) + kStepLanes - 1) / kStepLanes * kStepLanes;
    return 20L * stride + kStepLanes;
}
// Points the arrays into storage of StepArraysSize(n) doubles.
void LayOutStepArrays(TStepArrays &a, double *storage, int n);

// Runs up to count steps of dt with gravitational constant g and returns how
// many completed. A step whose arithmetic overflows, divides by zero or turns
// invalid, on any thread, is not committed: the arrays then hold the last
// whole step, and this thread's flags hold what went wrong. The caller clears
// the floating-point flags before the call. Not reentrant: one thread calls it.
int RunSteps(TStepArrays &a, double g, double dt, int count);

// What a step does with the forces it computes from the positions it
// starts from. The forces always become the arrays' fx, fy, fz. A kick adds
// force / mass × dt / 2 to a body's velocity, a drift the velocity × dt to
// its position; a massless body keeps its velocity. Leapfrog's step is kick,
// drift, kick: its tick is one KickDrift, then KickKickDrift steps (the last
// step's closing kick and the next one's opening kick with the same forces),
// then one Kick at the end positions, whose forces the bodies keep.
enum class TMotion {
    Euler,         // the explicit Euler move of RunSteps
    KickDrift,     // a kick, then a drift
    KickKickDrift, // two kicks one after the other, then a drift
    Kick,          // a kick; the positions stay
    Forces,        // only the forces; positions and velocities stay
};
constexpr int kMotions = 5;

// Looks at every step a run commits, on the thread that called the run,
// while no other thread works on the arrays: they then hold the step's end,
// and after a step that moves the bodies (Euler, KickDrift, KickKickDrift)
// npx, npy, npz hold the positions it started from. Answering false ends the
// run after that step, which counts as completed.
struct TStepWatch {
    bool (*stepped)(void *context, const TStepArrays &a);
    void *context;
};

// Runs up to count steps of motion with step dt (see RunSteps) and returns
// how many completed; a step that fails is not committed. A watch, where
// given, sees each step committed.
int RunMotion(TStepArrays &a, double g, TMotion motion, double dt, int count,
              const TStepWatch *watch = nullptr);

// The ways RunSteps can do its work.
enum class TStepPath { Scalar, Avx2, Avx512 };

// Whether this processor (and its operating system) can run path.
bool StepPathSupported(TStepPath path);
// The path RunSteps takes: the widest supported one unless another was
// forced. A few bodies, which fill no vector, take the scalar path unless a
// path was forced.
TStepPath StepPath();
// Makes RunSteps take path for every number of bodies, so that tests can hold
// every path to the same bits. Refuses (returns false, changes nothing) a
// path the processor lacks.
bool ForceStepPath(TStepPath path);
// Undoes ForceStepPath: back to the choice made for this processor.
void ChooseStepPath();
const char *StepPathName(TStepPath path);

// How many threads share a step. 0, the default, leaves it to the kernel:
// one thread for small systems and short runs; otherwise the kernel times one
// thread against every core as it runs, keeps the faster and times them again
// from time to time. A count of 1 or more makes every step run in that many
// shares on that many threads (fewer where there are fewer blocks of bodies),
// so that tests can hold every count to the same bits.
void SetStepThreads(int threads);
// The number of threads of the last step run: what the kernel chose.
int LastStepThreads();

// How a path takes a pair's square root and two divisions: on the divider,
// or from fused multiply-adds with the same bits (core/stepkernel_fma.h), the
// root, the quotients or all three. Left to itself the kernel times those
// its path offers side by side on the system in hand, as it times threads,
// and keeps the fastest; every one gives the same bits and the same flags.
enum class TStepArith { Divider, FmaRoot, FmaQuotients, Fma };
constexpr int kStepAriths = 4;

// Whether path offers arith on this processor.
bool StepArithOffered(TStepPath path, TStepArith arith);
// Makes every path that offers arith take it, so that tests can hold each to
// the same bits; the others take the divider.
void ForceStepArith(TStepArith arith);
// Undoes ForceStepArith: back to timing.
void ChooseStepArith();
// The arithmetic of the last step run: what the kernel chose.
TStepArith LastStepArith();
const char *StepArithName(TStepArith arith);
