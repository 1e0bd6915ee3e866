// SPDX-License-Identifier: GPL-3.0-or-later
// Making and deleting many bodies, as opening a system does: the bodies added,
// one frame drawn, every body deleted. Side by side: the way opening did it
// before (bodies deleted name by name, the events Qt posts to new circles
// left waiting) and the way it does now (those events delivered once, every
// body deleted at once); medians of the main thread's CPU time and of the
// wall clock, and their ratio. The window's own figures (a system of the most
// bodies opened and replaced, larger ones refused) are printed by
// tst_biginputs. Run: QT_QPA_PLATFORM=offscreen build/bench/bench_bodies
#include "benchclock.h"
#include "core/universe.h"
#include "placebody.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>

namespace {

struct Times {
    std::vector<double> cpu, wall;
    void Add(const std::function<void()> &work)
    {
        QElapsedTimer clock;
        clock.start();
        cpu.push_back(benchclock::Seconds(work));
        wall.push_back(double(clock.nsecsElapsed()) * 1e-9);
    }
    QByteArray Text() const
    {
        return QByteArray::number(benchclock::Median(cpu) * 1e3, 'f', 0) + " ms CPU, " +
               QByteArray::number(benchclock::Median(wall) * 1e3, 'f', 0) + " ms wall";
    }
};

constexpr int kRepetitions = 5;

// count bodies on a grid in a universe of a view's size, drawn once, deleted.
void MakeAndDelete(int count, bool atOnce)
{
    QWidget window;
    window.resize(462, 527);
    TUniverse *u = new TUniverse(&window);
    u->setGeometry(0, 0, 462, 527);
    u->FImage->setGeometry(1, 1, 460, 525);
    window.show();
    const int side = int(std::ceil(std::sqrt(double(count))));
    const double spacing = 400e8 / side;
    for (int i = 0; i < count; ++i)
        PlaceBody(u, QString::number(i),
                  {(i % side - side / 2) * spacing, (i / side - side / 2) * spacing, 0}, {}, 1e24,
                  1e8);
    if (atOnce)
        TUniverse::SendBodyEvents();
    u->Redraw();
    if (atOnce) {
        u->DeleteAllPlanets();
    } else {
        QStringList names;
        u->ListNames(names);
        for (const QString &name : names)
            u->DeletePlanet(name);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    for (const int count : {2500, 5000, 10000}) {
        Times before, now;
        for (int r = 0; r < kRepetitions; ++r) {
            before.Add([&] { MakeAndDelete(count, false); });
            now.Add([&] { MakeAndDelete(count, true); });
        }
        std::printf("%6d bodies made, drawn and deleted: as before %s; now %s; ratio %.1f\n", count,
                    before.Text().constData(), now.Text().constData(),
                    benchclock::Median(before.cpu) / benchclock::Median(now.cpu));
        std::fflush(stdout);
    }
    return 0;
}
