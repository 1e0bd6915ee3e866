// How fast the two halves of a timer tick run: the ten thousand time steps
// (the production kernel against the literal pair-by-pair step, whose
// results it matches bit for bit) and the frame drawn after them.
//
// Every figure is the median of several timed runs after an untimed warm-up,
// in CPU time of the timing thread, so that other work on the machine does not
// count; on an idle machine that is the time a user waits.
#include "core/stepkernel.h"
#include "core/tick.h"
#include "core/universe.h"
#include "literalstep.h"
#include "placebody.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// What the main window's timer does per tick: ten thousand steps of a tenth
// of a millisecond of the time scale.
constexpr int kTickSteps = kStepsPerTick;
constexpr double kDt = 864000.0 / kTickSteps;
constexpr double kTickBudget = kTickIntervalMs / 1000.0; // seconds

double CpuNow()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Seconds(const std::function<void()> &work)
{
    const double start = CpuNow();
    work();
    return CpuNow() - start;
}

// Median time of reps runs after one untimed run.
double Median(int reps, const std::function<void()> &work)
{
    work();
    std::vector<double> times;
    for (int k = 0; k < reps; ++k)
        times.push_back(Seconds(work));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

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

// Seconds for one whole tick of n bodies on the production kernel. Large
// systems time fewer steps; the tick is that time scaled up.
double TickSeconds(int n, int reps)
{
    const int steps = n >= 400 ? kTickSteps / 10 : kTickSteps;
    Scene scene(n);
    return Median(reps, [&] { scene.universe->StepMany(kDt, steps); }) * kTickSteps / steps;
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

// The largest body count whose production tick fits the budget, between a
// count known to fit and one known not to.
int LargestWithinBudget(int fits, int over)
{
    while (over - fits > 1) {
        const int mid = (fits + over) / 2;
        (TickSeconds(mid, 3) <= kTickBudget ? fits : over) = mid;
    }
    return fits;
}

void TickTable()
{
    std::printf("Tick: %d steps of %.1f s, %s kernel (the literal step runs one pair at a "
                "time through TPlanet::Attract and TPlanet::Move)\n\n",
                kTickSteps, kDt, StepPathName(StepPath()));
    std::printf("%6s  %12s  %14s  %14s  %7s\n", "bodies", "tick (ms)", "kernel pairs/s",
                "literal pairs/s", "ratio");
    int fits = 1, over = 0;
    for (int n : {2, 10, 50, 100, 200, 400, 1000}) {
        const double tick = TickSeconds(n, n >= 400 ? 3 : 5);
        const double literal = LiteralStepSeconds(n, 3);
        const double kernelRate = Pairs(n) * double(kTickSteps) / tick;
        const double literalRate = Pairs(n) / literal;
        std::printf("%6d  %12.2f  %14.4g  %14.4g  %6.1fx%s\n", n, tick * 1e3, kernelRate,
                    literalRate, kernelRate / literalRate,
                    n >= 400 ? "  (1000 steps timed, scaled)" : "");
        if (tick <= kTickBudget)
            fits = n;
        else if (over == 0)
            over = n;
    }
    if (over == 0) {
        std::printf("\nEvery size fits the %.0f ms budget\n", kTickBudget * 1e3);
    } else {
        std::printf("\nLargest body count whose tick fits %.0f ms: %d\n", kTickBudget * 1e3,
                    LargestWithinBudget(fits, over));
    }
}

// The same 200-body tick on every path this processor has.
void PathTable()
{
    const int n = 200;
    const double literalRate = Pairs(n) / LiteralStepSeconds(n, 3);
    std::printf("\nEvery path at %d bodies (literal step: %.4g pairs/s)\n\n", n, literalRate);
    std::printf("%8s  %12s  %14s  %7s\n", "path", "tick (ms)", "pairs/s", "ratio");
    for (TStepPath path : {TStepPath::Avx512, TStepPath::Avx2, TStepPath::Scalar}) {
        if (!ForceStepPath(path))
            continue;
        const double tick = TickSeconds(n, 3);
        const double rate = Pairs(n) * double(kTickSteps) / tick;
        std::printf("%8s  %12.2f  %14.4g  %6.1fx\n", StepPathName(path), tick * 1e3, rate,
                    rate / literalRate);
    }
    ChooseStepPath();
}

// Frames of 100 bodies with 1000-point tracks in an 800 x 600 view, with the
// bodies moving between frames as under the timer; and the tick measured
// right after a frame, when the drawing code has just used the vector unit.
void FrameTable()
{
    const int n = 100, frames = 41;
    QWidget window;
    window.resize(802, 602);
    Scene scene(n, &window);
    TUniverse &u = *scene.universe;
    u.setGeometry(0, 0, 802, 602);
    u.FImage->resize(800, 600);
    window.show();
    scene.GrowTracks(1000);

    std::printf("\nFrame: %d bodies, %d-point tracks, %dx%d view\n\n", n, u.FTrackLength,
                u.FImage->width(), u.FImage->height());
    std::printf("%-34s  %10s\n", "", "median (ms)");
    for (bool lookAt : {false, true}) {
        u.FLookAt = lookAt ? u.FindPlanet("1") : nullptr;
        std::vector<double> times;
        for (int k = 0; k < frames; ++k) {
            u.StepMany(kDt, 100);
            times.push_back(Seconds([&] { u.Redraw(); }));
            QApplication::processEvents();
        }
        std::sort(times.begin(), times.end());
        std::printf("%-34s  %10.2f\n", lookAt ? "frame, looking at a body" : "frame",
                    times[times.size() / 2] * 1e3);
    }
    u.FLookAt = nullptr;

    std::vector<double> after, alone;
    for (int k = 0; k < 9; ++k) {
        u.Redraw();
        after.push_back(Seconds([&] { u.StepMany(kDt, kTickSteps); }));
        QApplication::processEvents();
        alone.push_back(Seconds([&] { u.StepMany(kDt, kTickSteps); }));
    }
    std::sort(after.begin(), after.end());
    std::sort(alone.begin(), alone.end());
    std::printf("%-34s  %10.2f\n", "tick of the same bodies", alone[alone.size() / 2] * 1e3);
    std::printf("%-34s  %10.2f\n", "the same tick right after a frame",
                after[after.size() / 2] * 1e3);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TickTable();
    PathTable();
    FrameTable();
    return 0;
}
