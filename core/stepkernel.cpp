// The step's storage, the choice of path, and the scalar path that runs where
// no vector unit is usable.
#include "core/stepkernel.h"

#include "core/stepkernel_paths.h"
#include "platform/errors.h"

#include <cmath>
#include <cstdint>

#if SIM_STEP_AVX
#include <immintrin.h>
#endif // SIM_STEP_AVX

void LayOutStepArrays(TStepArrays &a, double *s, int n)
{
    // Aligned to a whole vector, which StepArraysSize leaves room for.
    const auto misalign = reinterpret_cast<std::uintptr_t>(s) % (kStepLanes * sizeof(double));
    if (misalign)
        s += (kStepLanes * sizeof(double) - misalign) / sizeof(double);
    const int stride = (n + kStepLanes - 1) / kStepLanes * kStepLanes;
    a.n = n;
    a.stride = stride;
    double **fields[] = {&a.px,  &a.py,  &a.pz,  &a.vx,  &a.vy,   &a.vz,    &a.fx,
                         &a.fy,  &a.fz,  &a.npx, &a.npy, &a.npz,  &a.nvx,   &a.nvy,
                         &a.nvz, &a.nfx, &a.nfy, &a.nfz, &a.mass, &a.radius};
    for (double **field : fields) {
        *field = s;
        // The padding takes part in vector loads; it holds zeros, never
        // leftovers of bodies since deleted.
        for (int j = n; j < stride; ++j)
            s[j] = 0.0;
        s += stride;
    }
}

namespace {

// One step, one pair at a time. Forces go into the n* arrays, which are then
// swapped in.
bool OneStep(TStepArrays &a, double g, double dt)
{
    const int n = a.n;
    for (int i = 0; i < n; ++i)
        a.nfx[i] = a.nfy[i] = a.nfz[i] = 0.0;

    for (int i = 0; i < n; ++i) {
        const double xi = a.px[i], yi = a.py[i], zi = a.pz[i];
        const double mi = a.mass[i], ri = a.radius[i];
        for (int j = i + 1; j < n; ++j) {
            const double dx = a.px[j] + -xi, dy = a.py[j] + -yi, dz = a.pz[j] + -zi;
            const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Touching or overlapping bodies, and coincident ones whatever
            // their radii, exert no force.
            if (r <= ri + a.radius[j] || r == 0.0)
                continue;
            const double f = g * mi * a.mass[j] / (r * r);
            const double k = f / r;
            const double fx = dx * k, fy = dy * k, fz = dz * k;
            a.nfx[i] += fx;
            a.nfy[i] += fy;
            a.nfz[i] += fz;
            a.nfx[j] += -fx;
            a.nfy[j] += -fy;
            a.nfz[j] += -fz;
        }
    }

    for (int i = 0; i < n; ++i)
        stepkernel::MoveBody(a, i, dt);
    // Nothing of a step that went wrong is committed.
    if (fp::Raised())
        return false;
    stepkernel::CommitStep(a);
    return true;
}

int RunStepsScalar(TStepArrays &a, double g, double dt, int count)
{
    for (int s = 0; s < count; ++s)
        if (!OneStep(a, g, dt))
            return s;
    return count;
}

#if SIM_STEP_AVX
// Drawing code leaves the upper halves of the vector registers dirty, and some
// processors then run every SSE instruction several times slower.
__attribute__((target("avx"))) void ZeroUpper() { _mm256_zeroupper(); }
#endif // SIM_STEP_AVX

TStepPath Widest()
{
#if SIM_STEP_AVX
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"))
        return TStepPath::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return TStepPath::Avx2;
#endif // SIM_STEP_AVX
    return TStepPath::Scalar;
}

// The path for many bodies, and whether a test asked for it.
struct Choice {
    TStepPath path = Widest();
    bool forced = false;
};

Choice &Chosen()
{
    // One for the whole program: every universe runs on the same processor.
    static Choice choice;
    return choice;
}

// Below this many bodies a step is one short chain of dependent operations,
// which the scalar path runs with the least latency: the vector paths only
// win once their lanes fill up.
constexpr int kVectorMinBodies = 6;

} // namespace

bool StepPathSupported(TStepPath path) { return path <= Widest(); }

TStepPath StepPath() { return Chosen().path; }

bool ForceStepPath(TStepPath path)
{
    if (!StepPathSupported(path))
        return false;
    Chosen() = {path, true};
    return true;
}

void ChooseStepPath() { Chosen() = {}; }

const char *StepPathName(TStepPath path)
{
    switch (path) {
    case TStepPath::Avx512:
        return "AVX-512";
    case TStepPath::Avx2:
        return "AVX2";
    case TStepPath::Scalar:
        break;
    }
    return "scalar";
}

int RunSteps(TStepArrays &a, double g, double dt, int count)
{
#if SIM_STEP_AVX
    const Choice &choice = Chosen();
    if (choice.forced || a.n >= kVectorMinBodies) {
        switch (choice.path) {
        case TStepPath::Avx512:
            return RunStepsAvx512(a, g, dt, count);
        case TStepPath::Avx2:
            return RunStepsAvx2(a, g, dt, count);
        case TStepPath::Scalar:
            break;
        }
    }
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        ZeroUpper();
#endif // SIM_STEP_AVX
    return RunStepsScalar(a, g, dt, count);
}
