// SPDX-License-Identifier: GPL-3.0-or-later
// The window's run, without the window. A tick there is AdvanceTick with the
// time scale and then a frame, whose camera moves and turns the bodies to the
// anchors; opening a file draws one frame first. Here the same calls in the
// same order, the camera without the drawing, give the same bits.
#include "ui/batch.h"

#include "core/conserved.h"
#include "ui/figures.h"
#include "ui/systemio.h"

#include <QDir>

#include <cstdio>
#include <exception>
#include <memory>
#include <unistd.h>

namespace {

void Fail(const QString &line)
{
    QString text = line;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "simulation: %s\n", text.toLocal8Bit().constData());
}

QString Shown(const QString &path) { return QDir::toNativeSeparators(path); }

// The progress bar on a terminal: redrawn in place when its percentage changes.
class Progress {
public:
    explicit Progress(qint64 total) : m_total(total), m_shown(isatty(fileno(stderr)) != 0) {}
    ~Progress()
    {
        if (m_shown && m_drawn)
            std::fputs("\n", stderr);
    }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void Done(qint64 ticks)
    {
        if (!m_shown || m_total <= 0)
            return;
        const int percent = int(ticks * 100 / m_total);
        if (m_drawn && percent == m_percent)
            return;
        m_percent = percent;
        m_drawn = true;
        constexpr int kWidth = 40;
        char bar[kWidth + 1];
        for (int i = 0; i < kWidth; ++i)
            bar[i] = i < percent * kWidth / 100 ? '#' : '.';
        bar[kWidth] = '\0';
        std::fprintf(stderr, "\r[%s] %3d%% %lld/%lld ticks", bar, percent, (long long)ticks,
                     (long long)m_total);
        std::fflush(stderr);
    }

private:
    qint64 m_total;
    bool m_shown;
    bool m_drawn = false;
    int m_percent = -1;
};

QString ChangeLine(const std::optional<double> &change)
{
    return change ? QString::number(*change, 'e', 6) : QStringLiteral("undefined");
}

} // namespace

int RunBatch(const TBatchRun &run)
{
    TSystem system;
    const QString problem = ReadSystem(run.input, system);
    if (!problem.isEmpty()) {
        Fail(QStringLiteral("the system file \"%1\" cannot be opened: %2.")
                 .arg(Shown(run.input), problem));
        return 1;
    }
    if (run.integrator)
        system.integrator = *run.integrator;
    if (run.collisions)
        system.collisions = *run.collisions;

    TUniverse *universe = nullptr; // outlives the bodies, which reach it through this
    const std::unique_ptr<TUniverse> owner(new TUniverse(nullptr));
    universe = owner.get();
    try {
        FillUniverse(*universe, &universe, system);
        // The frame that opening the file draws.
        universe->ApplyCamera();
    } catch (const std::exception &error) {
        Fail(QStringLiteral("the system file \"%1\" cannot be opened: its camera fails (%2).")
                 .arg(Shown(run.input), QString::fromUtf8(error.what())));
        return 1;
    }
    const TConserved start = Conserved(*universe);
    qint64 tick = 0;
    try {
        Progress progress(run.ticks);
        progress.Done(0);
        for (; tick < run.ticks; ++tick) {
            universe->AdvanceTick(universe->FTimeScale);
            universe->ApplyCamera();
            progress.Done(tick + 1);
        }
    } catch (const std::exception &error) {
        Fail(QStringLiteral("tick %1 of \"%2\" failed: %3")
                 .arg(tick + 1)
                 .arg(Shown(run.input), QString::fromUtf8(error.what())));
        return 1;
    }
    const TConserved end = Conserved(*universe);
    const TDrift drift = Drift(start, end);

    TSystem result = SystemOf(*universe);
    // The file's own number, which the track length came from.
    result.trackSeconds = system.trackSeconds;
    const QString written = WriteSystemFile(run.output, result);
    if (!written.isEmpty()) {
        Fail(QStringLiteral("the system cannot be saved to \"%1\": %2.")
                 .arg(Shown(run.output), written));
        return 1;
    }
    std::printf("elapsed: %s (%s s)\n", ElapsedText(universe->FElapsed).toUtf8().constData(),
                QString::number(universe->FElapsed, 'g', 17).toUtf8().constData());
    std::printf("relative energy change: %s\n", ChangeLine(drift.energy).toUtf8().constData());
    std::printf("relative angular momentum change: %s\n",
                ChangeLine(drift.angularMomentum).toUtf8().constData());
    return 0;
}
