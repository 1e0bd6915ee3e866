// SPDX-License-Identifier: GPL-3.0-or-later
// The step's storage, the scalar path, the sharing of a step between threads,
// and the choice of path, arithmetic and thread count.
// Cost of a step: n(n−1)/2 pairs of one square root and two divisions each,
// plus n moves; the choices are timed in chunks of the run's own steps.
#include "core/stepkernel.h"

#include "core/stepkernel_choice.h"
#include "core/stepkernel_paths.h"
#include "core/workers.h"
#include "platform/errors.h"

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The first place in s aligned to a whole vector; storage leaves kStepLanes
// doubles of room for it.
double *AlignedToVector(double *s)
{
    const auto misalign = reinterpret_cast<std::uintptr_t>(s) % (kStepLanes * sizeof(double));
    return misalign ? s + (kStepLanes * sizeof(double) - misalign) / sizeof(double) : s;
}

} // namespace

void LayOutStepArrays(TStepArrays &a, double *s, int n)
{
    s = AlignedToVector(s);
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

void PlanStep(TStepPlan &plan, int n, int lanes, int shares)
{
    const int blocks = (n + lanes - 1) / lanes;
    shares = std::clamp(shares, 1, std::max(blocks, 1));
    if (plan.n == n && plan.lanes == lanes && plan.shares == shares)
        return;
    plan.n = n;
    plan.lanes = lanes;
    plan.blocks = blocks;
    plan.shares = shares;
    // Column block j holds j + 1 tiles: the cuts give each share about as
    // many.
    plan.firstBlock.assign(size_t(shares) + 1, blocks);
    plan.firstBlock[0] = 0;
    const long tiles = long(blocks) * (blocks + 1) / 2;
    long before = 0;
    int j = 0;
    for (int t = 1; t < shares; ++t) {
        const long target = tiles * t / shares;
        while (j < blocks && before + j + 1 <= target)
            before += ++j;
        // Every share keeps at least one column block.
        const int cut = std::clamp(j, plan.firstBlock[size_t(t) - 1] + 1, blocks - (shares - t));
        while (j < cut)
            before += ++j;
        plan.firstBlock[size_t(t)] = cut;
    }
    plan.shareOf.assign(size_t(blocks), 0);
    for (int t = 0; t < shares; ++t)
        for (int b = plan.firstBlock[size_t(t)]; b < plan.firstBlock[size_t(t) + 1]; ++b)
            plan.shareOf[size_t(b)] = t;
    // The rows of every share but the last keep their pairs with the columns
    // of the later shares.
    const int crossRows = plan.firstBlock[size_t(shares) - 1];
    plan.crossRow.assign(size_t(blocks), 0);
    long kept = 0;
    for (int i = 0; i < crossRows; ++i) {
        plan.crossRow[size_t(i)] = kept;
        kept += blocks - plan.CrossStart(i);
    }
    const size_t need = size_t(kept) * 3 * size_t(lanes) * size_t(lanes) + kStepLanes;
    if (plan.crossStorage.size() < need)
        plan.crossStorage.resize(need);
    plan.cross = AlignedToVector(plan.crossStorage.data());
    // The finishing parts take about as many kept tiles each.
    plan.parts = std::min(shares, crossRows);
    plan.partFirst.assign(size_t(plan.parts) + 1, crossRows);
    if (plan.parts > 0)
        plan.partFirst[0] = 0;
    long done = 0;
    int i = 0;
    for (int p = 1; p < plan.parts; ++p) {
        const long target = kept * p / plan.parts;
        while (i < crossRows && done + (blocks - plan.CrossStart(i)) <= target)
            done += blocks - plan.CrossStart(i++);
        i = std::clamp(i, plan.partFirst[size_t(p) - 1] + 1, crossRows - (plan.parts - p));
        plan.partFirst[size_t(p)] = i;
        done = i > 0 ? plan.crossRow[size_t(i) - 1] + (blocks - plan.CrossStart(i - 1)) : 0;
    }
}

// ---- The scalar path: the tile algorithm one lane wide ---------------------

namespace {

struct Scalar {
    using Reg = double;
    using Mask = bool;
    static constexpr int kLanes = 1;
    static constexpr bool kLaneMasks = false;

    static Reg Load(const double *p) { return *p; }
    static void Store(double *p, Reg v) { *p = v; }
    static Reg Set1(double x) { return x; }
    static Reg Zero() { return 0.0; }
    static Reg Add(Reg a, Reg b) { return a + b; }
    static Reg Sub(Reg a, Reg b) { return a - b; }
    static Reg Mul(Reg a, Reg b) { return a * b; }
    static Reg Div(Reg a, Reg b) { return a / b; }
    static Reg Sqrt(Reg a) { return std::sqrt(a); }
    static Reg DivIn(Mask, Reg a, Reg b) { return a / b; }
    static Reg AddIn(Mask m, Reg a, Reg b) { return m ? a + b : a; }
    static Reg SubIn(Mask m, Reg a, Reg b) { return m ? a - b : a; }
    static Mask NotLessEqual(Reg a, Reg b) { return !(a <= b); }
    static Mask NotEqualZero(Reg a) { return a != 0.0; }
    static Mask And(Mask a, Mask b) { return a & b; }
    static Mask Lanes(unsigned bits) { return bits & 1u; }
    static Reg Blend(Reg a, Reg b, Mask m) { return m ? b : a; }
    template <int S> static Reg Rotate(Reg v) { return v; }
    static void Transpose(const double *rows, Reg *column) { column[0] = rows[0]; }
    static void Enter() {}
};

} // namespace

#include "core/stepkernel_tile.h"

const TPathKernel &ScalarKernel()
{
    using K = TileKernel<Scalar>;
    static const TPathKernel table = K::Table();
    return table;
}

namespace {

// ---- Threads ----------------------------------------------------------------

// What the workers need for the pieces of a run of steps of motion M.
template <TMotion M> struct TStepRun {
    enum Phase : unsigned { kShares = 0, kFinish = 1 };
    TStepArrays *a;
    const TStepPlan *plan;
    const TPathKernel *kernel;
    double g, dt;

    static void Do(void *work, unsigned phase, int piece)
    {
        const TStepRun &r = *static_cast<const TStepRun *>(work);
        if (phase == kShares)
            r.kernel->share[int(M)](*r.a, *r.plan, piece, r.g, r.dt);
        else
            r.kernel->finish[int(M)](*r.a, *r.plan, piece, r.dt);
    }
};

// ---- Choosing a path --------------------------------------------------------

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

// Whether path has a kernel of its own for arith: the FMA sequences are
// written for AVX-512 and for AVX2 with FMA, where a slow divider can leave
// the FMA units idle.
bool Offers(TStepPath path, TStepArith arith)
{
    if (arith == TStepArith::Divider || path == TStepPath::Avx512)
        return true;
#if SIM_STEP_AVX
    static const bool fma = (__builtin_cpu_init(), __builtin_cpu_supports("fma"));
    return path == TStepPath::Avx2 && fma;
#else
    return false;
#endif // SIM_STEP_AVX
}

const TPathKernel &Kernel(TStepPath path, TStepArith arith = TStepArith::Divider)
{
#if SIM_STEP_AVX
    switch (path) {
    case TStepPath::Avx512:
        return Avx512Kernel(arith);
    case TStepPath::Avx2:
        return Avx2Kernel(arith);
    case TStepPath::Scalar:
        break;
    }
#endif // SIM_STEP_AVX
    (void)path;
    (void)arith;
    return ScalarKernel();
}

// ---- Choosing the thread count ----------------------------------------------

// Below this many bodies a step takes a few microseconds, and handing its
// shares between cores costs about as much as it saves.
constexpr int kThreadMinBodies = 64;
// Choices are timed in chunks of about this many seconds of steps (see
// TTimedChoice, core/stepkernel_choice.h). A run shorter than a chunk is not
// worth waking the workers for, nor long enough to time: it takes one thread
// and the arithmetic as chosen.
constexpr double kChunkSeconds = 4e-4;
using stepkernel::kThreadMargin;
using stepkernel::TTimedChoice;

struct Threads {
    int setting = 0;
    int last = 1;
    // One thread (way 0) against all cores (way 1).
    TTimedChoice choice;
    TStepPlan single, shared;
};

Threads &ThreadState()
{
    static Threads threads;
    return threads;
}

// ---- Choosing the arithmetic --------------------------------------------------

struct Ariths {
    bool forced = false;
    TStepArith forcedArith = TStepArith::Divider;
    TStepArith last = TStepArith::Divider;
    // Per path, among the arithmetics it offers in their order; before any
    // timing, the divider.
    TTimedChoice path[3];
};

Ariths &ArithState()
{
    static Ariths ariths;
    return ariths;
}

// count steps of motion M on one thread.
template <TMotion M>
int RunAlone(TStepArrays &a, const TStepPlan &plan, const TPathKernel &k, double g, double dt,
             int count, const TStepWatch *watch)
{
    const auto share = k.share[int(M)];
    for (int s = 0; s < count; ++s) {
        share(a, plan, 0, g, dt);
        // Nothing of a step that went wrong is committed.
        if (fp::Raised())
            return s;
        stepkernel::CommitStep<M>(a);
        if (watch && !watch->stepped(watch->context, a))
            return s + 1;
    }
    return count;
}

// count steps of motion M shared out by plan; the workers must be in a run.
template <TMotion M>
int RunShared(TStepArrays &a, const TStepPlan &plan, int count, const TStepWatch *watch)
{
    TWorkers &workers = TWorkers::Program();
    for (int s = 0; s < count; ++s) {
        workers.RunPhase(TStepRun<M>::kShares, plan.shares);
        workers.RunPhase(TStepRun<M>::kFinish, plan.parts);
        // Both threads' flags count: a step commits only if neither raised one.
        if (fp::Raised())
            return s;
        if (const unsigned theirs = workers.Flags()) {
            std::feraiseexcept(int(theirs));
            return s;
        }
        stepkernel::CommitStep<M>(a);
        if (watch && !watch->stepped(watch->context, a))
            return s + 1;
    }
    return count;
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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

void SetStepThreads(int threads) { ThreadState().setting = std::max(threads, 0); }

int LastStepThreads() { return ThreadState().last; }

bool StepArithOffered(TStepPath path, TStepArith arith)
{
    return StepPathSupported(path) && Offers(path, arith);
}

void ForceStepArith(TStepArith arith)
{
    ArithState().forced = true;
    ArithState().forcedArith = arith;
}

void ChooseStepArith() { ArithState().forced = false; }

TStepArith LastStepArith() { return ArithState().last; }

const char *StepArithName(TStepArith arith)
{
    switch (arith) {
    case TStepArith::FmaRoot:
        return "FMA root";
    case TStepArith::FmaQuotients:
        return "FMA quotients";
    case TStepArith::Fma:
        return "FMA root and quotients";
    case TStepArith::Divider:
        break;
    }
    return "divider";
}

namespace {

// The arithmetic for the rest of a run of count steps of motion M on path.
// While the choice is timed, the run's first chunks go to the arithmetics in
// turn, on one thread; done counts them, and a step that fails ends the
// timing (the flags then tell).
template <TMotion M>
TStepArith ChooseArith(TStepArrays &a, TStepPath path, const TStepPlan &plan, double g, double dt,
                       int count, int chunk, int &done, const TStepWatch *watch)
{
    Ariths &ariths = ArithState();
    if (ariths.forced)
        return Offers(path, ariths.forcedArith) ? ariths.forcedArith : TStepArith::Divider;
    TStepArith offered[kStepAriths];
    int ways = 0;
    for (int k = 0; k < kStepAriths; ++k)
        if (Offers(path, TStepArith(k)))
            offered[ways++] = TStepArith(k);
    TTimedChoice &choice = ariths.path[int(path)];
    choice.pairsSince += 0.5 * double(a.n) * double(a.n - 1) * count;
    if (ways < 2 || a.n < kThreadMinBodies || count < chunk || !choice.NeedsTiming(a.n, nullptr))
        return offered[choice.chosen];
    do {
        const TStepArith arith = offered[choice.Turn(ways)];
        const int steps = std::min(chunk, count - done);
        const double start = Now();
        const int ran = RunAlone<M>(a, plan, Kernel(path, arith), g, dt, steps, watch);
        done += ran;
        if (ran < steps)
            return arith;
        choice.Timed(ways, Now() - start, steps);
    } while (choice.Timing() && done < count);
    return offered[choice.chosen];
}

// count steps of motion M by the kernel's own choice of threads, in chunks:
// while the choice is timed, one thread and all in turns; then the chosen
// way, whose chunks are watched while it is all threads, so that a machine
// that changes under the run has the choice timed again at once. The workers
// sleep whenever one thread runs.
template <TMotion M>
int RunChosen(TStepArrays &a, Threads &t, const TPathKernel &k, TStepRun<M> &run, double g,
              double dt, int count, int chunk, bool timing, const TStepWatch *watch)
{
    TWorkers &workers = TWorkers::Program();
    TTimedChoice &choice = t.choice;
    bool awake = false;
    struct EndOnExit {
        TWorkers &w;
        bool &awake;
        ~EndOnExit()
        {
            if (awake)
                w.EndRun();
        }
    } end{workers, awake};
    int done = 0;
    while (done < count) {
        const bool shared = timing ? choice.Turn(2) == 1 : choice.chosen == 1;
        if (shared != awake) {
            if (shared)
                workers.BeginRun(TStepRun<M>::Do, &run);
            else
                workers.EndRun();
            awake = shared;
        }
        // One thread, chosen and not timed, needs no watching: it runs on.
        const int steps = timing || shared ? std::min(chunk, count - done) : count - done;
        const double start = Now();
        const int ran = shared ? RunShared<M>(a, t.shared, steps, watch)
                               : RunAlone<M>(a, t.single, k, g, dt, steps, watch);
        t.last = shared ? t.shared.shares : 1;
        done += ran;
        if (ran < steps)
            return done;
        if (timing) {
            choice.Timed(2, Now() - start, steps, kThreadMargin);
            timing = choice.Timing();
        } else if (!choice.Watched(Now() - start, steps)) {
            timing = choice.NeedsTiming(a.n, &k);
        }
    }
    return done;
}

template <TMotion M>
int Run(TStepArrays &a, double g, double dt, int count, const TStepWatch *watch)
{
    const Choice &pathChoice = Chosen();
    const TStepPath path =
        pathChoice.forced || a.n >= kVectorMinBodies ? pathChoice.path : TStepPath::Scalar;
    if (path != TStepPath::Scalar) {
        Kernel(path).enter();
    } else {
#if SIM_STEP_AVX
        static const bool hasAvx = __builtin_cpu_supports("avx");
        if (hasAvx)
            ZeroUpperAvx();
#endif // SIM_STEP_AVX
    }

    Threads &t = ThreadState();
    PlanStep(t.single, a.n, Kernel(path).lanes, 1);
    const double pairs = 0.5 * double(a.n) * double(a.n);
    const int chunk = std::max(2, int(kChunkSeconds * 1e9 / pairs));
    int done = 0;
    const TStepArith arith = ChooseArith<M>(a, path, t.single, g, dt, count, chunk, done, watch);
    ArithState().last = arith;
    // The caller cleared the flags: any raised now rose in a timed chunk.
    if (fp::Raised() || done == count)
        return done;
    const TPathKernel &k = Kernel(path, arith);

    TTimedChoice &choice = t.choice;
    int threads = 1;
    bool timing = false;
    if (t.setting > 0) {
        threads = t.setting;
    } else if (a.n >= kThreadMinBodies && Cores() >= 2 && count - done >= chunk) {
        choice.pairsSince += pairs * (count - done);
        timing = choice.NeedsTiming(a.n, &k);
        threads = timing || choice.chosen == 1 ? Cores() : 1;
    }
    if (threads > 1)
        PlanStep(t.shared, a.n, k.lanes, threads);
    if (threads == 1 || t.shared.shares == 1) {
        t.last = 1;
        return done + RunAlone<M>(a, t.single, k, g, dt, count - done, watch);
    }

    TWorkers &workers = TWorkers::Program();
    workers.Ensure(t.shared.shares - 1);
    TStepRun<M> run{&a, &t.shared, &k, g, dt};
    if (t.setting > 0) {
        workers.BeginRun(TStepRun<M>::Do, &run);
        t.last = t.shared.shares;
        done += RunShared<M>(a, t.shared, count - done, watch);
        workers.EndRun();
        return done;
    }
    return done + RunChosen<M>(a, t, k, run, g, dt, count - done, chunk, timing, watch);
}

} // namespace

int RunSteps(TStepArrays &a, double g, double dt, int count)
{
    return Run<TMotion::Euler>(a, g, dt, count, nullptr);
}

int RunMotion(TStepArrays &a, double g, TMotion motion, double dt, int count,
              const TStepWatch *watch)
{
    switch (motion) {
    case TMotion::Euler:
        break;
    case TMotion::KickDrift:
        return Run<TMotion::KickDrift>(a, g, dt, count, watch);
    case TMotion::KickKickDrift:
        return Run<TMotion::KickKickDrift>(a, g, dt, count, watch);
    case TMotion::Kick:
        return Run<TMotion::Kick>(a, g, dt, count, watch);
    case TMotion::Forces:
        return Run<TMotion::Forces>(a, g, dt, count, watch);
    }
    return Run<TMotion::Euler>(a, g, dt, count, watch);
}
