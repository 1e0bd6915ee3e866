// SPDX-License-Identifier: GPL-3.0-or-later
// What the Orbit window adds to a tick while it is shown: the bodies gathered
// from the universe, every primary chosen (O(n²), one distance a pair) and one
// body's elements, as the window's refresh takes them once a tick, against
// the Euler tick of the same 200 bodies (ten thousand steps). By the wall
// clock; medians of several runs taken in turns, after an untimed warm-up.
// Closed, the window costs nothing: no refresh runs.
//   build/bench/bench_orbit [bodies]
#include "core/orbit.h"
#include "core/tick.h"
#include "core/universe.h"
#include "placebody.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

double WallSeconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One refresh's arithmetic: the bodies oldest first, their primaries, and
// the elements of the last body.
double Refresh(const TUniverse &u)
{
    std::vector<TMassPoint> points;
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next) {
        const TPlanet &b = **node->planet;
        points.push_back({b.FPosition, b.FVelocity, b.FMass});
    }
    std::reverse(points.begin(), points.end());
    const int k = int(points.size()) - 1;
    const TPrimary p = ChoosePrimaries(points, u.FGravity)[size_t(k)];
    const TElementsResult orbit = ElementsAbout(points, k, p, u.FGravity);
    return orbit.elements ? orbit.elements->e : 0.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;

    // A star with planets on roughly circular orbits, as in bench_tick.
    TUniverse *u = new TUniverse(nullptr);
    const std::unique_ptr<TUniverse> owner(u);
    std::mt19937_64 random(20240601u + unsigned(n));
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const double star = 2e30, depth = 5e10;
    PlaceBody(u, "0", {0, 0, depth}, {0, 0, 0}, star, 7e8);
    for (int k = 1; k < n; ++k) {
        const double a = uniform(4e10, 6e11), angle = uniform(0, 2 * M_PI);
        const double v = std::sqrt(u->FGravity * star / a);
        PlaceBody(u, QString::number(k),
                  {a * std::cos(angle), a * std::sin(angle), depth + uniform(-1e9, 1e9)},
                  {-v * std::sin(angle), v * std::cos(angle), uniform(-10, 10)},
                  uniform(1e22, 1e26), uniform(1e6, 7e7));
    }
    const double seconds = 864000;

    double sink = 0;
    auto figures = [&] { sink += Refresh(*u); };
    auto tick = [&] { u->AdvanceTick(seconds); };
    figures();
    tick();
    std::vector<double> figureTimes, tickTimes;
    constexpr int kRounds = 7, kFiguresPerRound = 20;
    for (int round = 0; round < kRounds; ++round) {
        tickTimes.push_back(WallSeconds(tick));
        figureTimes.push_back(WallSeconds([&] {
                                  for (int i = 0; i < kFiguresPerRound; ++i)
                                      figures();
                              }) /
                              kFiguresPerRound);
    }
    const double f = Median(figureTimes), t = Median(tickTimes);
    std::printf("%d bodies, Euler tick of %d steps\n", n, kStepsPerTick);
    std::printf("  tick (median of %d):               %10.3f ms\n", kRounds, t * 1e3);
    std::printf("  orbit window refresh (median of %d): %10.4f ms\n", kRounds, f * 1e3);
    std::printf("  refresh per tick:                    %10.4f %% of the tick\n", 100 * f / t);
    return sink == 0 ? 1 : 0;
}
