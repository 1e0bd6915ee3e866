// SPDX-License-Identifier: GPL-3.0-or-later
// What a tick costs with each integrator: Euler against leapfrog at 200
// bodies (the same ten thousand steps, one force evaluation each), each
// example's IAS15 tick against its Euler tick, IAS15 on a star with 999 small
// bodies for a hundred days, a day a tick, and each integrator with merging
// on against off. Wall-clock medians of runs taken in turns, so that a busy
// machine slows both sides of a ratio alike. Run by hand:
// build/bench/bench_integrators, or with the names of parts to run alone
// (leapfrog, examples, belt, collisions).
#include "core/stepkernel.h"
#include "core/tick.h"
#include "core/universe.h"
#include "placebody.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAu = 1.495978707e11;

double WallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct World {
    TUniverse *u = new TUniverse(nullptr);
    std::unique_ptr<TUniverse> owner{u};
};

// A star and n - 1 planets on near-circular orbits, as the tick benchmark
// places them.
void PlaceScene(World &w, int n)
{
    std::mt19937_64 random(20240601u + unsigned(n));
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const double g = w.u->FGravity, star = 2e30;
    PlaceBody(w.u, "0", {0, 0, 5e10}, {0, 0, 0}, star, 7e8);
    for (int k = 1; k < n; ++k) {
        const double a = uniform(4e10, 6e11), angle = uniform(0, 2 * kPi);
        const double v = std::sqrt(g * star / a);
        PlaceBody(w.u, QString::number(k), {a * std::cos(angle), a * std::sin(angle), 5e10},
                  {-v * std::sin(angle), v * std::cos(angle), uniform(-10, 10)},
                  uniform(1e22, 1e26), uniform(1e6, 7e7));
    }
    w.u->FTimeScale = 864000.0;
}

// A star of one solar mass with count - 1 bodies of 1e18 kg and 1 km radius
// on circular coplanar orbits between 1 and 5 AU.
void PlaceBelt(World &w, int count = 1000)
{
    std::mt19937_64 random(999);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const double g = w.u->FGravity, star = 1.989e30;
    PlaceBody(w.u, "star", {0, 0, 0}, {0, 0, 0}, star, 6.957e8);
    for (int k = 1; k < count; ++k) {
        const double a = uniform(1, 5) * kAu, angle = uniform(0, 2 * kPi);
        const double v = std::sqrt(g * star / a);
        PlaceBody(w.u, QString::number(k), {a * std::cos(angle), a * std::sin(angle), 0},
                  {-v * std::sin(angle), v * std::cos(angle), 0}, 1e18, 1e3);
    }
    w.u->FTimeScale = 86400.0;
}

// Runs the sides in turns, rounds times, each side a batch of ticks a turn,
// and gives each side's median seconds per tick.
std::vector<double> InTurns(int rounds, int ticks, const std::vector<World *> &sides,
                            const TTickPoll &poll = {})
{
    std::vector<std::vector<double>> times(sides.size());
    for (int r = 0; r <= rounds; ++r) {
        for (size_t s = 0; s < sides.size(); ++s) {
            TUniverse &u = *sides[s]->u;
            const double start = WallNow();
            for (int k = 0; k < ticks; ++k)
                u.AdvanceTick(u.FTimeScale, poll);
            // The first round warms up.
            if (r > 0)
                times[s].push_back((WallNow() - start) / ticks);
        }
    }
    std::vector<double> medians;
    for (auto &t : times)
        medians.push_back(Median(t));
    return medians;
}

void EulerAgainstLeapfrog()
{
    std::printf("Euler against leapfrog, 200 bodies, %d steps a tick (wall clock, threads as "
                "the kernel chooses):\n",
                kStepsPerTick);
    World euler, leapfrog, polled;
    for (World *w : {&euler, &leapfrog, &polled})
        PlaceScene(*w, 200);
    leapfrog.u->FIntegrator = TIntegrator::Leapfrog;
    polled.u->FIntegrator = TIntegrator::Leapfrog;
    const std::vector<double> t = InTurns(9, 3, {&euler, &leapfrog});
    std::printf("  Euler tick     %8.2f ms\n", t[0] * 1e3);
    std::printf("  leapfrog tick  %8.2f ms   speed %.3f of Euler's\n", t[1] * 1e3, t[0] / t[1]);
    // The window's case: a poll that lets the tick go on.
    World euler2;
    PlaceScene(euler2, 200);
    const TTickPoll goOn = [](double) { return true; };
    const std::vector<double> p = InTurns(9, 3, {&euler2, &polled}, goOn);
    std::printf("  with a poll: Euler %8.2f ms, leapfrog %8.2f ms   speed %.3f of Euler's\n",
                p[0] * 1e3, p[1] * 1e3, p[0] / p[1]);
}

void ExamplesIas15()
{
    std::printf("\nEach example, IAS15 tick against Euler tick (the example's time scale):\n");
    const QDir dir(SIM_EXAMPLES_DIR);
    for (const QString &name : dir.entryList({"*.planets"}, QDir::Files)) {
        // The bodies in SI, the time scale and the collisions, read straight
        // from the file (the file format's reader belongs to the window's
        // layer).
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject system = QJsonDocument::fromJson(file.readAll()).object();
        auto vector = [](const QJsonValue &v) {
            const QJsonArray a = v.toArray();
            return TVector{a[0].toDouble(), a[1].toDouble(), a[2].toDouble()};
        };
        World euler, ias15;
        for (World *w : {&euler, &ias15}) {
            for (const QJsonValue &v : system["bodies"].toArray()) {
                const QJsonObject b = v.toObject();
                PlaceBody(w->u, b["name"].toString(), vector(b["position"]), vector(b["velocity"]),
                          b["mass"].toDouble(), b["radius"].toDouble());
            }
            w->u->FTimeScale = system["units"].toObject()["timeScale"].toDouble();
            if (system["collisions"].toString() == "merge")
                w->u->FCollisions = TCollisions::Merge;
        }
        ias15.u->FIntegrator = TIntegrator::IAS15;
        // Many IAS15 ticks a turn: their cost varies along the orbits.
        auto perTick = [](World &w, int ticks) {
            const double start = WallNow();
            for (int k = 0; k < ticks; ++k)
                w.u->AdvanceTick(w.u->FTimeScale);
            return (WallNow() - start) / ticks;
        };
        perTick(euler, 1);
        perTick(ias15, 10);
        std::vector<double> te, ti;
        for (int r = 0; r < 9; ++r) {
            te.push_back(perTick(euler, 3));
            ti.push_back(perTick(ias15, 300));
        }
        const double e = Median(te), i = Median(ti);
        std::printf("  %-28s Euler %8.1f us  IAS15 %8.2f us  IAS15 %.0fx cheaper\n",
                    qPrintable(name), e * 1e6, i * 1e6, e / i);
    }
}

// A hundred days of the belt, a day a tick, from the start each time: the
// median of runs, and of its ticks.
void BeltIas15()
{
    std::printf("\nIAS15, a star and 999 bodies of 1e18 kg between 1 and 5 AU, a hundred "
                "ticks of a day:\n");
    std::vector<double> runs, ticks;
    int stepped = 0;
    for (int r = 0; r < 5; ++r) {
        World w;
        PlaceBelt(w);
        w.u->FIntegrator = TIntegrator::IAS15;
        stepped = 0;
        const double start = WallNow();
        for (int k = 0; k < 100; ++k) {
            const std::vector<double> before = w.u->FIntegratorState.b;
            const double tick = WallNow();
            w.u->AdvanceTick(w.u->FTimeScale);
            ticks.push_back(WallNow() - tick);
            stepped += w.u->FIntegratorState.b != before;
        }
        runs.push_back(WallNow() - start);
    }
    std::printf("  a hundred days, median of 5  %8.3f s  (a tick: median %.2f ms, largest %.2f "
                "ms; %d ticks took steps)\n",
                Median(runs), Median(ticks) * 1e3,
                *std::max_element(ticks.begin(), ticks.end()) * 1e3, stepped);
    std::fflush(stdout);
}

// Each integrator's tick at 200 bodies with merging on against off: what
// looking for contacts after every step costs where the bodies keep apart.
void CollisionsCost()
{
    std::printf("\nMerging on against off, 200 bodies (Euler and Leapfrog: a star and planets of "
                "1 km, ten days a tick; IAS15: a star and 199 bodies of 1e18 kg between 1 and 5 "
                "AU, a day a tick; wall clock, threads as the kernel chooses):\n");
    std::fflush(stdout);
    const TTickPoll goOn = [](double) { return true; };
    for (const auto &[method, name] : {std::pair{TIntegrator::Euler, "Euler"},
                                       {TIntegrator::Leapfrog, "Leapfrog"},
                                       {TIntegrator::IAS15, "IAS15"}}) {
        for (const bool polled : {false, true}) {
            World off, on;
            for (World *w : {&off, &on}) {
                // IAS15 on the disc of small bodies, whose steps are smooth.
                if (method == TIntegrator::IAS15)
                    PlaceBelt(*w, 200);
                else
                    PlaceScene(*w, 200);
                w->u->FIntegrator = method;
                // Planets of a kilometre, which never touch: the cost of
                // looking, with nothing found.
                for (TPlanetNode *node = w->u->FPlanets; node; node = node->next)
                    if ((*node->planet)->FName != "0" && (*node->planet)->FName != "star")
                        (*node->planet)->FRadius = 1e3;
            }
            on.u->FCollisions = TCollisions::Merge;
            const int ticks = method == TIntegrator::IAS15 ? 20 : 2;
            const std::vector<double> t =
                InTurns(7, ticks, {&off, &on}, polled ? goOn : TTickPoll{});
            std::printf("  %-8s %-11s off %8.3f ms  on %8.3f ms  on/off %.3f  (%d and %d "
                        "bodies left)\n",
                        name, polled ? "with a poll" : "", t[0] * 1e3, t[1] * 1e3, t[1] / t[0],
                        off.u->PlanetCount(), on.u->PlanetCount());
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::printf("Step path: %s\n\n", StepPathName(StepPath()));
    const std::pair<const char *, void (*)()> parts[] = {{"leapfrog", EulerAgainstLeapfrog},
                                                         {"examples", ExamplesIas15},
                                                         {"belt", BeltIas15},
                                                         {"collisions", CollisionsCost}};
    // Parts named on the command line alone, or all.
    QStringList named;
    for (int i = 1; i < argc; ++i)
        named << argv[i];
    for (const auto &[name, part] : parts)
        if (named.isEmpty() || named.contains(name))
            part();
    return 0;
}
