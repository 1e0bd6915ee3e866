// SPDX-License-Identifier: GPL-3.0-or-later
// How fast the two halves of a timer tick run: the ten thousand time steps
// (the production kernel on one thread and on the threads it chooses, against
// the divider's ceiling and the literal pair-by-pair step, whose results it
// matches bit for bit) and the frame drawn after them.
//
// Every figure is the median of several timed runs after an untimed warm-up.
// Ticks and frames are timed by the wall clock, which is what a user waits
// for when several threads share the work; ticks on one thread and
// single-threaded reference loops by the CPU time of the timing thread, so
// that other work on the machine counts less. Compare figures of one run with
// each other; figures compared in a sentence are taken in turns. With
// arguments (ticks, paths, arith, window, threads, frames) only the tables
// named run.
#include "benchclock.h"
#include "ceiling.h"
#include "core/stepkernel.h"
#include "core/tick.h"
#include "core/universe.h"
#include "literalstep.h"
#include "placebody.h"

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

// What the main window's timer does per tick: ten thousand steps of a tenth
// of a millisecond of the time scale.
constexpr int kTickSteps = kStepsPerTick;
constexpr double kDt = 864000.0 / kTickSteps;
constexpr double kTickBudget = kTickIntervalMs / 1000.0; // seconds

using benchclock::Seconds;

// A star with planets on roughly circular orbits around it, facing the
// viewer from a little way ahead, their tracks drawn back along those orbits.
struct Scene {
    TUniverse *universe;
    std::unique_ptr<TUniverse> owner;

    Scene(int n, QWidget *parent = nullptr)
        : universe(new TUniverse(parent)), owner(parent ? nullptr : universe)
    {
        std::mt19937_64 random(20240601u + unsigned(n));
        auto uniform = [&](double lo, double hi) {
            return std::uniform_real_distribution<double>(lo, hi)(random);
        };
        const double g = universe->FGravity, star = 2e30, depth = 5e10;
        Add({0, 0, depth}, {0, 0, 0}, star, 7e8);
        for (int k = 1; k < n; ++k) {
            const double a = uniform(4e10, 6e11), angle = uniform(0, 2 * M_PI);
            const double v = std::sqrt(g * star / a);
            Add({a * std::cos(angle), a * std::sin(angle), depth + uniform(-1e9, 1e9)},
                {-v * std::sin(angle), v * std::cos(angle), uniform(-10, 10)}, uniform(1e22, 1e26),
                uniform(1e6, 7e7));
        }
    }

    void Add(TVector position, TVector velocity, double mass, double radius)
    {
        PlaceBody(universe, QString::number(universe->PlanetCount()), position, velocity, mass,
                  radius);
    }

    // Full tracks that follow each body's orbit back in time. They are built
    // the way frames record them, one point per body at a time, oldest first,
    // so that their points lie in memory as they do in the program.
    void GrowTracks(int length)
    {
        const double frame = 1e5; // seconds between two recorded points
        const TVector centre = (*universe->FindPlanet("0"))->FPosition;
        for (int k = length + 1; k >= 0; --k) {
            for (TPlanetNode *node = universe->FPlanets; node; node = node->next) {
                TPlanet &b = **node->planet;
                const double x = b.FPosition.x - centre.x, y = b.FPosition.y - centre.y;
                const double a = std::hypot(x, y);
                const double turn = a > 0 ? -std::hypot(b.FVelocity.x, b.FVelocity.y) / a : 0.0;
                const double c = std::cos(k * frame * turn), s = std::sin(k * frame * turn);
                const TVector then = k == 0 ? b.FPosition
                                            : TVector{centre.x + x * c - y * s,
                                                      centre.y + x * s + y * c, b.FPosition.z};
                // The newest point holds a position, each older one the
                // offset from its newer neighbour.
                if (TTrackPoint *older = b.FTrack)
                    older->value = {older->value.x - then.x, older->value.y - then.y,
                                    older->value.z - then.z};
                b.FTrack = new TTrackPoint{b.FTrack, then};
            }
        }
        universe->FTrackLength = length;
    }
};

long Pairs(int n) { return long(n) * (n - 1) / 2; }

double WallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double WallSeconds(const std::function<void()> &work)
{
    const double start = WallNow();
    work();
    return WallNow() - start;
}

// Median time of reps runs after one untimed run, by clock: the CPU time of
// the thread (Seconds), or the wall clock (WallSeconds), which is what the
// user waits for when threads share the work.
double Median(int reps, const std::function<void()> &work,
              double (*clock)(const std::function<void()> &) = Seconds)
{
    work();
    std::vector<double> times;
    for (int k = 0; k < reps; ++k)
        times.push_back(clock(work));
    return benchclock::Median(times);
}

// Seconds for one whole tick of n bodies on the production kernel. Large
// systems time fewer steps; the tick is that time scaled up.
double TickSeconds(int n, int reps, bool cpu = false)
{
    const int steps = n >= 400 ? kTickSteps / 10 : kTickSteps;
    Scene scene(n);
    auto run = [&] { scene.universe->StepMany(kDt, steps); };
    return Median(reps, run, cpu ? Seconds : WallSeconds) * kTickSteps / steps;
}

// Seconds per step of the literal step, timed over about a fifth of a second.
double LiteralStepSeconds(int n, int reps)
{
    Scene scene(n);
    const int steps = int(std::clamp(2e7 / double(Pairs(n) + n), 1.0, double(kTickSteps)));
    auto run = [&] {
        for (int s = 0; s < steps; ++s)
            LiteralStep(*scene.universe, kDt);
    };
    return Median(reps, run) / steps;
}

// Lanes per second of one square root and two divisions each, on path: no
// pair can be computed faster.
double Ceiling(TStepPath path)
{
    const long rounds = 200000;
    long lanes = 0;
    const double t = Median(5, [&] { lanes = RunCeiling(path, TStepArith::Divider, rounds); });
    return double(lanes) / t;
}

// One thread's tick of n bodies in CPU time, and its pairs per second as a
// share of the ceiling on path, the two timed in turns so that other work on
// the machine (which slows the divider too) weighs on both alike: medians.
struct OneThread {
    double tick, share;
};
OneThread OneThreadTick(int n, int reps, TStepPath path, TStepArith arith = TStepArith::Divider)
{
    const int steps = n >= 400 ? kTickSteps / 10 : kTickSteps;
    Scene scene(n);
    auto run = [&] { scene.universe->StepMany(kDt, steps); };
    run();
    std::vector<double> ticks, shares;
    for (int k = 0; k < reps; ++k) {
        long lanes = 0;
        const double ceiling = Seconds([&] { lanes = RunCeiling(path, arith, 100000); });
        const double tick = Seconds(run);
        ticks.push_back(tick * kTickSteps / steps);
        shares.push_back(Pairs(n) * double(steps) / tick / (double(lanes) / ceiling));
    }
    return {benchclock::Median(ticks), benchclock::Median(shares)};
}

// The time of one message from one thread to another and back, as the
// cores of this machine hand work over: about 130 ns between cores that
// share a cache, several times that between cores that do not.
double RoundTrip()
{
    std::atomic<int> ball{0};
    const int trips = 20000, batches = 20;
    std::thread partner([&] {
        for (int k = 0; k < trips * batches; ++k) {
            while (ball.load(std::memory_order_acquire) != 2 * k + 1) {
            }
            ball.store(2 * k + 2, std::memory_order_release);
        }
    });
    // The best batch: a batch that another program interrupted says nothing
    // about the cores.
    double best = std::numeric_limits<double>::infinity();
    for (int b = 0; b < batches; ++b) {
        const double start = WallNow();
        for (int k = b * trips; k < (b + 1) * trips; ++k) {
            ball.store(2 * k + 1, std::memory_order_release);
            while (ball.load(std::memory_order_acquire) != 2 * k + 2) {
            }
        }
        best = std::min(best, (WallNow() - start) / trips);
    }
    partner.join();
    return best;
}

// One thread against the kernel's own choice of threads, side by side for
// every size, and each against the divider's ceiling.
void TickTable(double ceiling)
{
    std::printf("Tick: %d steps of %.1f s, %s kernel, wall-clock medians; ceiling %.4g "
                "pairs/s (one square root and two divisions per pair)\n\n",
                kTickSteps, kDt, StepPathName(StepPath()), ceiling);
    std::printf("One thread in CPU time of the thread (its pairs/s, and its share of the "
                "ceiling timed in turns with it),\nthen one thread against the kernel's own "
                "choice side by side in wall-clock time\n\n");
    std::printf("%6s  %9s  %11s  %8s  %10s  %10s  %7s  %6s\n", "bodies", "1 thr cpu", "pairs/s",
                "ceiling", "1 thr wall", "own wall", "threads", "speed");
    for (int n : {2, 10, 50, 64, 100, 150, 200, 300, 400, 1000}) {
        const int reps = n >= 400 ? 3 : 5;
        SetStepThreads(1);
        const OneThread alone = OneThreadTick(n, reps, StepPath());
        const double cpu = alone.tick;
        const double one = TickSeconds(n, reps);
        SetStepThreads(0);
        const double own = TickSeconds(n, reps);
        const double rate = Pairs(n) * double(kTickSteps) / cpu;
        std::printf("%6d  %9.2f  %11.4g  %7.1f%%  %10.2f  %10.2f  %7d  %5.2fx%s\n", n, cpu * 1e3,
                    rate, 100.0 * alone.share, one * 1e3, own * 1e3, LastStepThreads(), one / own,
                    n >= 400 ? "  (1000 steps timed, scaled)" : "");
    }
}

// Every path this processor has, with every arithmetic it offers, at 200 and
// 1000 bodies on one thread: each one's pairs per second and its share of its
// own ceiling (the same path and arithmetic), the two timed in turns. Only
// the paths named in only, and the body counts in sizes, if any are given;
// only the divider if dividerOnly.
void PathTable(const QStringList &only, const std::vector<int> &sizes, bool dividerOnly)
{
    const int n = 200;
    const double literalRate = Pairs(n) / LiteralStepSeconds(n, 3);
    std::printf("\nEvery path and arithmetic, one thread, CPU time, each against its own ceiling "
                "timed in turns with it\n(literal step at %d bodies: %.4g pairs/s)\n\n",
                n, literalRate);
    std::printf("%8s  %-24s  %6s  %10s  %11s  %11s  %7s  %8s\n", "path", "arithmetic", "bodies",
                "tick (ms)", "pairs/s", "ceiling", "share", "literal");
    SetStepThreads(1);
    for (TStepPath path : {TStepPath::Avx512, TStepPath::Avx2, TStepPath::Scalar}) {
        if ((!only.isEmpty() && !only.contains(QLatin1String(StepPathName(path)))) ||
            !ForceStepPath(path))
            continue;
        for (int k = 0; k < kStepAriths; ++k) {
            const TStepArith arith = TStepArith(k);
            if (!StepArithOffered(path, arith) || (dividerOnly && arith != TStepArith::Divider))
                continue;
            ForceStepArith(arith);
            for (int bodies : sizes.empty() ? std::vector<int>{200, 1000} : sizes) {
                const OneThread alone = OneThreadTick(bodies, 5, path, arith);
                const double rate = Pairs(bodies) * double(kTickSteps) / alone.tick;
                std::printf("%8s  %-24s  %6d  %10.2f  %11.4g  %11.4g  %6.1f%%  %7.1fx\n",
                            StepPathName(path), StepArithName(arith), bodies, alone.tick * 1e3,
                            rate, rate / alone.share, 100.0 * alone.share, rate / literalRate);
            }
        }
    }
    ChooseStepArith();
    ChooseStepPath();
    SetStepThreads(0);
}

// Every arithmetic of the widest path side by side: each one's ceiling (the
// pace of one square root and two divisions a lane), and one thread's tick
// with each, taken in turns, as a multiple of the divider's and as a share of
// the best ceiling; then what the kernel chooses left to itself.
void ArithTable()
{
    const TStepPath path = StepPath();
    std::vector<TStepArith> ariths;
    for (int k = 0; k < kStepAriths; ++k)
        if (StepArithOffered(path, TStepArith(k)))
            ariths.push_back(TStepArith(k));
    std::printf("\nArithmetics of the %s path: ceilings and one thread's tick, CPU time, "
                "medians of runs taken in turns\n\n",
                StepPathName(path));
    const int reps = 7;
    std::vector<std::vector<double>> ceilings(ariths.size());
    for (int r = 0; r < reps; ++r)
        for (size_t k = 0; k < ariths.size(); ++k) {
            long lanes = 0;
            const double t = Seconds([&] { lanes = RunCeiling(path, ariths[k], 200000); });
            ceilings[k].push_back(double(lanes) / t);
        }
    std::vector<double> ceiling(ariths.size());
    for (size_t k = 0; k < ariths.size(); ++k) {
        ceiling[k] = benchclock::Median(ceilings[k]);
        std::printf("  ceiling, %-24s %10.4g pairs/s  %5.2fx the divider's\n",
                    StepArithName(ariths[k]), ceiling[k], ceiling[k] / ceiling[0]);
    }
    const double best = *std::max_element(ceiling.begin(), ceiling.end());
    SetStepThreads(1);
    std::printf("\n%6s  %-24s  %9s  %11s  %8s  %9s\n", "bodies", "arithmetic", "tick (ms)",
                "pairs/s", "speed", "of best");
    for (int n : {50, 200, 1000}) {
        const int steps = n >= 400 ? kTickSteps / 10 : kTickSteps;
        Scene scene(n);
        std::vector<std::vector<double>> ticks(ariths.size());
        for (int r = 0; r <= reps; ++r)
            for (size_t k = 0; k < ariths.size(); ++k) {
                ForceStepArith(ariths[k]);
                const double t = Seconds([&] { scene.universe->StepMany(kDt, steps); });
                if (r > 0) // the first round warms up
                    ticks[k].push_back(t * kTickSteps / steps);
            }
        for (size_t k = 0; k < ariths.size(); ++k) {
            const double tick = benchclock::Median(ticks[k]);
            const double rate = Pairs(n) * double(kTickSteps) / tick;
            std::printf("%6d  %-24s  %9.2f  %11.4g  %7.3fx  %8.1f%%\n", n, StepArithName(ariths[k]),
                        tick * 1e3, rate, benchclock::Median(ticks[0]) / tick, 100.0 * rate / best);
        }
    }
    ChooseStepArith();
    for (int n : {50, 200, 1000}) {
        Scene scene(n);
        scene.universe->StepMany(kDt, n >= 400 ? kTickSteps / 10 : kTickSteps);
        std::printf("Left to itself at %d bodies the kernel chose: %s\n", n,
                    StepArithName(LastStepArith()));
    }
    SetStepThreads(0);
}

// A window with n bodies in an 800 x 600 view, as the program shows them.
struct WindowScene {
    QWidget window;
    std::unique_ptr<Scene> scene;
    TUniverse &u;

    explicit WindowScene(int n) : scene(MakeScene(n, window)), u(*scene->universe)
    {
        u.setGeometry(0, 0, 802, 602);
        u.FImage->resize(800, 600);
        window.show();
    }
    static std::unique_ptr<Scene> MakeScene(int n, QWidget &window)
    {
        window.resize(802, 602);
        return std::make_unique<Scene>(n, &window);
    }
};

// The tick as the user meets it: right after a frame, when the drawing code
// has just used the vector unit. With cpu, in the CPU time of the thread,
// which is what one thread costs whatever else the machine runs.
double TickAfterFrame(WindowScene &w, int reps, bool cpu = false)
{
    std::vector<double> times;
    for (int k = 0; k <= reps; ++k) {
        w.u.Redraw();
        QApplication::processEvents();
        const auto tick = [&] { w.u.StepMany(kDt, kTickSteps); };
        const double t = cpu ? Seconds(tick) : WallSeconds(tick);
        if (k > 0)
            times.push_back(t);
    }
    return benchclock::Median(times);
}

// The largest body count whose tick right after a frame fits the budget: in
// CPU time on one thread, in wall-clock time by the kernel's own choice.
int LargestInWindow(int threads)
{
    SetStepThreads(threads);
    auto fits = [threads](int n) {
        WindowScene w(n);
        return TickAfterFrame(w, 3, threads == 1) <= kTickBudget;
    };
    int lo = 100, hi = 300;
    while (!fits(lo) && lo > 2)
        lo /= 2;
    while (fits(hi))
        hi *= 2;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    SetStepThreads(0);
    return lo;
}

void WindowTable()
{
    std::printf("\nLargest body count whose tick, right after a frame, fits %.0f ms:\n",
                kTickBudget * 1e3);
    std::printf("  one thread (CPU time): %d\n", LargestInWindow(1));
    std::printf("  own choice (wall clock): %d\n", LargestInWindow(0));

    // A tick alone and a tick right after a frame, taken in turns, so that
    // whatever else the machine does weighs on both alike.
    WindowScene w(100);
    w.scene->GrowTracks(1000);
    SetStepThreads(1);
    std::vector<double> alone, after, ratio;
    auto tick = [&] { w.u.StepMany(kDt, kTickSteps); };
    tick();
    for (int k = 0; k < 9; ++k) {
        alone.push_back(Seconds(tick));
        w.u.Redraw();
        QApplication::processEvents();
        after.push_back(Seconds(tick));
        ratio.push_back(after.back() / alone.back());
    }
    SetStepThreads(0);
    std::printf("\n100 bodies, one thread, CPU time, in turns: tick alone %.2f ms; right after "
                "a frame %.2f ms (%.3fx)\n",
                benchclock::Median(alone) * 1e3, benchclock::Median(after) * 1e3,
                benchclock::Median(ratio));
    std::printf("  by own choice right after a frame: %.2f ms wall clock\n",
                TickAfterFrame(w, 7) * 1e3);

    // The window's tick asks its poll between short runs of steps; the
    // kernel's choices are timed across those runs.
    std::printf("\nA tick as the window runs it, in polled runs, wall clock, in turns:\n");
    std::printf("%6s  %10s  %10s  %7s  %8s\n", "bodies", "1 thread", "own", "threads", "speed");
    const TTickPoll poll = [](double) { return true; };
    for (int n : {100, 200, 400}) {
        WindowScene ws(n);
        std::vector<double> one, own;
        int threads = 1;
        for (int k = 0; k <= 7; ++k) {
            SetStepThreads(1);
            const double t1 = WallSeconds([&] { ws.u.AdvanceTick(kDt * kTickSteps, poll); });
            SetStepThreads(0);
            const double t0 = WallSeconds([&] { ws.u.AdvanceTick(kDt * kTickSteps, poll); });
            threads = LastStepThreads();
            if (k > 0) {
                one.push_back(t1);
                own.push_back(t0);
            }
        }
        std::printf("%6d  %10.2f  %10.2f  %7d  %7.2fx\n", n, benchclock::Median(one) * 1e3,
                    benchclock::Median(own) * 1e3, threads,
                    benchclock::Median(one) / benchclock::Median(own));
    }
}

// The thread choice against both fixed counts, at every size from 2 to 1000
// bodies: one thread, two threads, the kernel's own choice in steps run
// back to back, and the window's tick (polled runs) by its own choice, taken
// in turns, wall-clock medians. Large systems time a tenth of a tick, and
// the window's tick is timed up to 400 bodies. Only the body counts in
// sizes, if any are given.
void ThreadTable(std::vector<int> sizes)
{
    if (sizes.empty())
        sizes = {2, 8, 16, 32, 48, 64, 80, 100, 128, 150, 200, 300, 400, 600, 1000};
    std::printf("\nThreads: one, two, and the kernel's own choice, wall clock, in turns "
                "(medians; own/best is the own choice's time over the better fixed one's)"
                "\n\n");
    std::printf("%6s  %9s  %9s  %9s  %6s  %8s  %10s  %6s  %8s\n", "bodies", "1 thread", "2 threads",
                "own", "chose", "own/best", "window own", "chose", "win/best");
    const TTickPoll poll = [](double) { return true; };
    for (int n : sizes) {
        const bool large = n >= 400;
        const int steps = large ? kTickSteps / 10 : kTickSteps;
        const int reps = large ? 5 : n >= 150 ? 7 : 9;
        WindowScene w(n);
        auto run = [&] { w.u.StepMany(kDt, steps); };
        auto tick = [&] { w.u.AdvanceTick(kDt * kTickSteps, poll); };
        std::vector<double> times[4];
        int chose = 1, windowChose = 1;
        for (int k = 0; k <= reps; ++k) {
            for (int way = 0; way < 4; ++way) {
                if (way == 3 && large)
                    continue;
                SetStepThreads(way == 0 ? 1 : way == 1 ? 2 : 0);
                const double t = WallSeconds(way == 3 ? std::function<void()>(tick) : run);
                (way == 3 ? windowChose : chose) = LastStepThreads();
                if (k > 0) // the first round warms up
                    times[way].push_back(t * (way == 3 ? 1.0 : double(kTickSteps) / steps));
            }
        }
        SetStepThreads(0);
        const double one = benchclock::Median(times[0]), two = benchclock::Median(times[1]);
        const double own = benchclock::Median(times[2]), best = std::min(one, two);
        std::printf("%6d  %9.2f  %9.2f  %9.2f  %6d  %7.3fx", n, one * 1e3, two * 1e3, own * 1e3,
                    chose, own / best);
        if (large) {
            std::printf("  %10s  %6s  %8s\n", "-", "-", "-");
        } else {
            const double window = benchclock::Median(times[3]);
            std::printf("  %10.2f  %6d  %7.3fx\n", window * 1e3, windowChose, window / best);
        }
    }
}

// Frames with the bodies moving between them as under the timer: a fixed
// camera, and looking at a body with the bodies turned on the threads the
// frame chooses and on one thread, the three taken in turns. Wall-clock time,
// as the turning may take more than one core.
void FrameTable()
{
    std::printf("\nFrame: 800x600 view, wall-clock medians (ms), taken in turns\n");
    std::printf("(look at: the bodies turned on the threads the frame chooses; 1 thread: on "
                "one)\n\n");
    std::printf("%6s  %7s  %10s  %10s  %10s  %10s  %10s\n", "bodies", "track", "fixed", "look at",
                "1 thread", "look/fixed", "1 thr/own");
    for (int n : {100, 300}) {
        for (int length : {1000, 10000}) {
            WindowScene w(n);
            w.scene->GrowTracks(length);
            const int frames = long(n) * length > 1000000 ? 7 : 31;
            std::vector<double> times[3];
            for (int k = 0; k <= frames; ++k) {
                for (int kind = 0; kind < 3; ++kind) {
                    w.u.FLookAt = kind > 0 ? w.u.FindPlanet("1") : nullptr;
                    SetCameraThreads(kind == 2 ? 1 : 0);
                    w.u.StepMany(kDt, 10);
                    const double t = WallSeconds([&] { w.u.Redraw(); });
                    if (k > 0) // the first round warms up
                        times[kind].push_back(t);
                    QApplication::processEvents();
                }
            }
            SetCameraThreads(0);
            w.u.FLookAt = nullptr;
            const double fixed = benchclock::Median(times[0]);
            const double look = benchclock::Median(times[1]);
            const double alone = benchclock::Median(times[2]);
            std::printf("%6d  %7d  %10.2f  %10.2f  %10.2f  %9.2fx  %9.2fx\n", n, length,
                        fixed * 1e3, look * 1e3, alone * 1e3, look / fixed, alone / look);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // With arguments, only the tables named: ticks, paths, arith, window, threads,
    // frames. Path names (AVX-512, AVX2, scalar), body counts and "divider"
    // narrow the paths table, body counts the threads table.
    QStringList wanted, paths;
    std::vector<int> sizes;
    for (const QString &argument : app.arguments().mid(1)) {
        bool number = false;
        const int n = argument.toInt(&number);
        if (number && n >= 2)
            sizes.push_back(n);
        else if (argument == "AVX-512" || argument == "AVX2" || argument == "scalar")
            paths << argument;
        else
            wanted << argument;
    }
    const auto runs = [&](const char *table) {
        return wanted.isEmpty() || wanted.contains(QLatin1String(table));
    };
    std::printf("Round trip between two threads: %.0f ns\n\n", RoundTrip() * 1e9);
    if (runs("ticks"))
        TickTable(Ceiling(StepPath()));
    if (runs("paths"))
        PathTable(paths, sizes, wanted.contains("divider"));
    if (runs("arith"))
        ArithTable();
    if (runs("window"))
        WindowTable();
    if (runs("threads"))
        ThreadTable(sizes);
    if (runs("frames"))
        FrameTable();
    return 0;
}
