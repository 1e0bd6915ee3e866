// SPDX-License-Identifier: GPL-3.0-or-later
// What the way back costs: the bytes a tick adds to the history, how long a
// run the default budget keeps, the time to record a tick against the tick
// itself (its steps and its frame, taken in turns in the same run), and the
// time of a jump to a tick far back. For each example system, and for 200
// bodies with 1000-point tracks with and without the look-at camera, which
// turns every track each frame so that no copy can share one.
#include "benchclock.h"
#include "core/history.h"
#include "core/tick.h"
#include "core/universe.h"
#include "placebody.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

namespace {

using benchclock::Median;

// Wall-clock seconds: a tick may share its steps between threads.
double Seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A universe with the view's size in the program's opening window.
struct World {
    TUniverse *universe = new TUniverse(nullptr);
    std::unique_ptr<TUniverse> owner{universe};
    World()
    {
        universe->resize(450, 527);
        universe->FImage->resize(448, 525);
    }
};

// An example's units, track length and bodies, read plainly: the examples
// are known to be good.
void Fill(TUniverse *&u, const QJsonObject &s)
{
    const QJsonObject units = s["units"].toObject();
    u->FDistanceUnit = units["distance"].toDouble();
    u->FMassUnit = units["mass"].toDouble();
    u->FVelocityUnit = units["velocity"].toDouble();
    u->FForceScale = units["forceScale"].toDouble();
    u->FTimeScale = units["timeScale"].toDouble();
    u->FTrackLength = int32_t(std::nearbyint(s["trackSeconds"].toDouble() * kTrackPointsPerSecond));
    auto vector = [](const QJsonValue &v) {
        const QJsonArray a = v.toArray();
        return TVector{a[0].toDouble(), a[1].toDouble(), a[2].toDouble()};
    };
    for (const QJsonValue &value : s["bodies"].toArray()) {
        const QJsonObject b = value.toObject();
        PlaceBody(u, b["name"].toString(), vector(b["position"]), vector(b["velocity"]),
                  b["mass"].toDouble(), b["radius"].toDouble());
    }
}

// 200 bodies around a star, as the tick benchmark builds them.
void Crowd(TUniverse *&u, int n)
{
    std::mt19937_64 random(20240601u + unsigned(n));
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const double g = u->FGravity, star = 2e30, depth = 5e10;
    PlaceBody(u, "0", {0, 0, depth}, {0, 0, 0}, star, 7e8);
    for (int k = 1; k < n; ++k) {
        const double a = uniform(4e10, 6e11), angle = uniform(0, 2 * M_PI);
        const double v = std::sqrt(g * star / a);
        PlaceBody(u, QString::number(k),
                  {a * std::cos(angle), a * std::sin(angle), depth + uniform(-1e9, 1e9)},
                  {-v * std::sin(angle), v * std::cos(angle), uniform(-10, 10)},
                  uniform(1e22, 1e26), uniform(1e6, 7e7));
    }
    u->FDistanceUnit = 2e9;
    u->FTimeScale = 86400;
}

struct Figures {
    double bytesPerTick, tick, record, jump;
    int64_t reachTicks;
};

// Runs warm ticks until the tracks are full, then times ticks and their
// recording in turns, and a jump back to the oldest recorded tick.
Figures Measure(TUniverse *u, int warmTicks, int timedTicks)
{
    THistory history;
    const QString text;
    history.Reset(*u, text, text);
    // The tracks fill with frames of short steps: their points are as a run
    // makes them, at a fraction of a run's cost.
    for (int k = 0; k < warmTicks; ++k) {
        u->StepMany(u->FTimeScale / kStepsPerTick, 10);
        u->Redraw();
    }
    history.Reset(*u, text, text);
    std::vector<double> ticks, records;
    const int64_t bytesBefore = history.Bytes();
    for (int k = 0; k < timedTicks; ++k) {
        ticks.push_back(Seconds([&] {
            u->AdvanceTick(u->FTimeScale);
            u->Redraw();
        }));
        records.push_back(Seconds([&] { history.RecordTick(*u, text, text); }));
    }
    Figures f;
    f.bytesPerTick = double(history.Bytes() - bytesBefore) / timedTicks;
    f.reachTicks = int64_t(double(THistory::kDefaultBudget) / f.bytesPerTick);
    f.tick = Median(ticks);
    f.record = Median(records);
    std::vector<double> jumps;
    for (int k = 0; k < 5; ++k) {
        const int target = k % 2 == 0 ? 0 : history.Count() - 1;
        jumps.push_back(Seconds([&] {
            RestoreState(*u, nullptr, history.At(target).state, nullptr);
            u->Repaint();
        }));
    }
    f.jump = Median(jumps);
    return f;
}

void Row(const char *name, const Figures &f, double tickSeconds)
{
    // A run of ticks that take longer than the timer's interval goes at the
    // ticks' own pace.
    const double perSecond = 1.0 / std::max(tickSeconds, kTickIntervalMs / 1000.0);
    std::printf("| %s | %.0f | %lld | %.0f min | %.3f ms | %.4f ms | %.2f %% | %.3f ms |\n", name,
                f.bytesPerTick, (long long)f.reachTicks, f.reachTicks / perSecond / 60.0,
                f.tick * 1e3, f.record * 1e3, 100.0 * f.record / f.tick, f.jump * 1e3);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("History within the default budget of %lld MiB. Wall-clock time; medians."
                "\n\n",
                (long long)(THistory::kDefaultBudget >> 20));
    std::printf("| system | bytes a tick | ticks kept | running time kept | tick | recording "
                "| recording of tick | jump |\n|---|---:|---:|---:|---:|---:|---:|---:|\n");
    const QDir examples(QStringLiteral(SIM_EXAMPLES));
    for (const QString &name : examples.entryList({"*.planets"}, QDir::Files, QDir::Name)) {
        QFile file(examples.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        World w;
        Fill(w.universe, QJsonDocument::fromJson(file.readAll()).object());
        const Figures f = Measure(w.universe, w.universe->FTrackLength + 2, 30);
        Row(qPrintable(name), f, f.tick);
    }
    for (bool lookAt : {false, true}) {
        World w;
        Crowd(w.universe, 200);
        w.universe->FTrackLength = 998; // 1000 points
        if (lookAt)
            w.universe->FLookAt = w.universe->FindPlanet("7");
        const Figures f = Measure(w.universe, 1000, 7);
        Row(lookAt ? "200 bodies, 1000-point tracks, look-at" : "200 bodies, 1000-point tracks", f,
            f.tick);
    }
    return 0;
}
