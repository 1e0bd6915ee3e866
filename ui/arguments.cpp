// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/arguments.h"

#include "platform/application.h"
#include "ui/batch.h"
#include "ui/main.h"
#include "ui/solarsystem.h"
#include "ui/systemfile.h"

#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>
#include <cstring>

#ifndef SIM_VERSION
#define SIM_VERSION "unknown"
#endif

namespace {

const char *const kUsage = "Usage: simulation [FILE.planets]\n";

// The options that mean no window, as they may start an argument.
const char *const kNoWindow[] = {"--ticks", "--output",  "--integrator", "--solar-system",
                                 "--help",  "--version", "-h",           "-v"};

int Wrong()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// --solar-system DATE --output OUT.planets, and nothing else (alone).
int SolarSystemArguments(const QString &date, const QString &output, bool alone)
{
    TUtcMoment moment;
    if (!alone || output.isEmpty())
        return Wrong();
    if (!ParseUtcText(date, moment)) {
        std::fprintf(stderr, "simulation: --solar-system: %s\n",
                     NotAMomentProblem(date).toLocal8Bit().constData());
        return Wrong();
    }
    if (!InEphemerisRange(moment)) {
        std::fprintf(stderr, "simulation: %s\n", RangeProblem(moment).toLocal8Bit().constData());
        return 2;
    }
    return WriteSolarSystem(moment, output);
}

} // namespace

void ChoosePlatform(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : kNoWindow) {
            const size_t n = std::strlen(option);
            if (std::strncmp(argv[i], option, n) == 0 &&
                (argv[i][n] == '\0' || argv[i][n] == '=')) {
                qputenv("QT_QPA_PLATFORM", "offscreen");
                return;
            }
        }
    }
}

std::optional<int> StartArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Planets under Newtonian gravity. With a file, the window opens it; with --ticks, the "
        "file is advanced that many timer ticks without a window, exactly as the window "
        "would advance it, and saved to --output."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QStringLiteral("Show the program's name and version and exit."));
    const QCommandLineOption ticks(
        QStringLiteral("ticks"), QStringLiteral("Advance the file N timer ticks without a window."),
        QStringLiteral("N"));
    const QCommandLineOption integrator(
        QStringLiteral("integrator"),
        QStringLiteral(
            "The integrator of the run: euler, leapfrog or ias15 (default: the file's)."),
        QStringLiteral("name"));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("Where the run's result is saved."),
                                    QStringLiteral("OUT.planets"));
    const QCommandLineOption solarSystem(
        QStringLiteral("solar-system"),
        QStringLiteral("Write the Sun, the planets and the Moon at DATE (UTC, YYYY-MM-DD or "
                       "YYYY-MM-DDThh:mm:ss, from 1960-01-01 to 2100-01-01) to --output, "
                       "without a window."),
        QStringLiteral("DATE"));
    parser.addOptions({help, version, ticks, integrator, output, solarSystem});
    parser.addPositionalArgument(QStringLiteral("FILE.planets"),
                                 QStringLiteral("The system file to open or to run."));

    if (!parser.parse(arguments))
        return Wrong();
    if (parser.isSet(help)) {
        // Qt's first line names the program by its path; ours, both forms.
        const QString options = parser.helpText().section(QLatin1Char('\n'), 1);
        std::fputs("Usage: simulation [FILE.planets]\n"
                   "       simulation --ticks N [--integrator euler|leapfrog|ias15] FILE.planets "
                   "--output OUT.planets\n"
                   "       simulation --solar-system DATE --output OUT.planets\n",
                   stdout);
        std::fputs(options.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::fputs("simulation " SIM_VERSION "\n", stdout);
        return 0;
    }
    const QStringList files = parser.positionalArguments();
    if (parser.isSet(solarSystem))
        return SolarSystemArguments(parser.value(solarSystem), parser.value(output),
                                    files.isEmpty() && !parser.isSet(ticks) &&
                                        !parser.isSet(integrator) && parser.isSet(output));
    if (files.size() > 1)
        return Wrong();
    for (const QString &file : files)
        if (file.isEmpty() || file.startsWith(QLatin1Char('-')))
            return Wrong();

    const bool run = parser.isSet(ticks) || parser.isSet(output) || parser.isSet(integrator);
    if (!run) {
        if (files.isEmpty())
            return std::nullopt;
        // A bad file shows its message over the empty system.
        QTimer::singleShot(0, qApp, Reported([file = files.front()] {
                               if (Form1)
                                   Form1->OpenSystem(file);
                           }));
        return std::nullopt;
    }

    if (!parser.isSet(ticks) || !parser.isSet(output) || files.isEmpty())
        return Wrong();
    TBatchRun batch;
    batch.input = files.front();
    batch.output = parser.value(output);
    bool number = false;
    const QString count = parser.value(ticks);
    batch.ticks = count.toLongLong(&number);
    if (!number || batch.ticks < 0 || count.trimmed() != count || batch.output.isEmpty())
        return Wrong();
    if (parser.isSet(integrator)) {
        TIntegrator chosen;
        if (!IntegratorFromName(parser.value(integrator), chosen))
            return Wrong();
        batch.integrator = chosen;
    }
    return RunBatch(batch);
}
