// SPDX-License-Identifier: GPL-3.0-or-later
// Opening big systems in the window: a system of the most bodies opened over a
// small one and replaced by itself, larger ones refused; and deleting every
// body of a universe at once beside deleting them name by name, which takes
// time quadratic in their number. Medians of the main thread's CPU time and of
// the wall clock. Run: QT_QPA_PLATFORM=offscreen build/bench/bench_open
#include "benchclock.h"
#include "core/universe.h"
#include "placebody.h"
#include "platform/application.h"
#include "ui/main.h"
#include "ui/prefs.h"
#include "ui/systemfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

// Lays the bodies out row by row on a square just wide enough for them and returns the system as
// file text. For 30000 bodies side is 174 (the root is 173.2), so i % side - side / 2 runs from
// -87 to 86 and spacing is about 2.3e8, a little over a body's diameter of 2e8.
QByteArray GridSystem(int count)
{
    TSystem s;
    const int side = int(std::ceil(std::sqrt(double(count))));
    const double spacing = 400e8 / side;
    for (int i = 0; i < count; ++i) {
        TSystemBody b;
        b.name = QStringLiteral("b%1").arg(i);
        b.position = {(i % side - side / 2) * spacing, (i / side - side / 2) * spacing, 0};
        b.mass = 1e24;
        b.radius = 1e8;
        s.bodies.push_back(b);
    }
    return FormatSystem(s);
}

struct Times {
    std::vector<double> cpu, wall;
    // Each call adds one sample to both lists. The wall clock starts before the CPU measurement,
    // so it spans that as well.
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

void OpenFiles(const QTemporaryDir &dir)
{
    for (const int count : {kMostBodies, 30000, 100000}) {
        const QString path = dir.filePath(QStringLiteral("grid%1.planets").arg(count));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(GridSystem(count)) <= 0)
            qFatal("cannot write %s", qPrintable(path));
        // Closing flushes what QFile still buffers; OpenSystem reads the file by its path and
        // would otherwise miss the tail.
        file.close();
        Times open, replace;
        for (int r = 0; r < kRepetitions; ++r) {
            // A new window for each repetition, so that no run starts from the system the last one
            // left.
            Form1 = new TForm1;
            Preferences = new TPreferences;
            Form1->show();
            QCoreApplication::processEvents();
            // The small system is loaded untimed, so the timed opening has something to replace.
            Form1->OpenSystem(QStringLiteral(":/examples/2-earth-moon.planets"));
            QCoreApplication::processEvents();
            bool opened = false;
            open.Add([&] { opened = Form1->OpenSystem(path); });
            QCoreApplication::processEvents();
            // Timed only after an accepted opening. A refused size therefore leaves replace empty,
            // which the printing below takes as the sign of refusal.
            if (opened)
                replace.Add([&] { Form1->OpenSystem(path); });
            delete Preferences;
            delete Form1;
        }
        std::printf("%6d bodies: %s in %s", count, replace.cpu.empty() ? "refused" : "opened",
                    open.Text().constData());
        if (!replace.cpu.empty())
            std::printf(", replaced by itself in %s", replace.Text().constData());
        std::printf("\n");
        std::fflush(stdout);
    }
}

void DeleteAll()
{
    for (const int count : {2500, 5000, 10000}) {
        Times byName, atOnce;
        for (int r = 0; r < kRepetitions; ++r) {
            // The two ways take turns within a repetition, so a slow spell of the machine falls on
            // both.
            for (const bool all : {false, true}) {
                TUniverse *u = new TUniverse(nullptr);
                for (int i = 0; i < count; ++i)
                    PlaceBody(u, QString::number(i), {0, 0, 1e10}, {}, 1, 1);
                // Sent before either timing, so that neither way of deleting is charged for events
                // left over from making the bodies.
                TUniverse::SendBodyEvents();
                if (all) {
                    atOnce.Add([&] { u->DeleteAllPlanets(); });
                } else {
                    // The names are gathered first, inside the timing, since this way cannot do
                    // without them.
                    byName.Add([&] {
                        QStringList names;
                        u->ListNames(names);
                        for (const QString &name : names)
                            u->DeletePlanet(name);
                    });
                }
                delete u;
            }
        }
        std::printf("%6d bodies deleted: name by name %s; at once %s; ratio %.1f\n", count,
                    byName.Text().constData(), atOnce.Text().constData(),
                    benchclock::Median(byName.cpu) / benchclock::Median(atOnce.cpu));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    // A refused file's message is answered at once, as a user would later.
    QTimer answer;
    // A message box runs its own event loop, in which this timer still fires; without it the run
    // would wait for a click. With no modal widget, or one of another type, the cast gives null
    // and nothing happens.
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->accept();
    });
    answer.start(1);
    // Must outlive OpenFiles, which writes its systems here; the directory is removed with them
    // when main returns.
    QTemporaryDir dir;
    OpenFiles(dir);
    DeleteAll();
    return 0;
}
