// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/arguments.h"

#include "platform/application.h"
#include "ui/main.h"
#include "ui/solarsystem.h"
#include "ui/systemfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#ifndef SIM_VERSION
// Only a fallback: a SIM_VERSION set by the build wins. It has to be a string literal, because
// --version joins it to the text around it at compile time.
#define SIM_VERSION "unknown"
#endif

namespace {

// Goes to stderr after a mistake and to stdout at the head of --help, where the option list
// follows directly, so the last line must keep its newline.
const char *const kUsage =
    "Usage: simulation [FILE.planets]\n"
    "       simulation --ticks N [--integrator euler|leapfrog|ias15] [--collisions none|merge]\n"
    "                  FILE.planets --output OUT.planets\n"
    "       simulation --solar-system DATE --output OUT.planets\n"
    "       simulation --elements FILE.planets\n";

// Qt's own options, which the application object takes out of the arguments
// for itself: those followed by a value, then those without.
const char *const kQtValued[] = {"platform",
                                 "platformpluginpath",
                                 "platformtheme",
                                 "plugin",
                                 "qwindowgeometry",
                                 "geometry",
                                 "qwindowtitle",
                                 "title",
                                 "qwindowicon",
                                 "icon",
                                 "session",
                                 "display",
                                 "name",
                                 "style",
                                 "stylesheet",
                                 "qmljsdebugger"};
// The table a name stands in decides whether the parser takes the next argument as its value. A
// flag listed among the valued options would swallow the system file that follows it.
const char *const kQtFlags[] = {"reverse", "widgetcount", "testability",
                                "nograb",  "dograb",      "sync"};

// Returns the status for a bad command line, so that callers can write Done(Wrong(...)).
int Wrong(const QString &mistake)
{
    std::fprintf(stderr, "simulation: %s\n", mistake.toLocal8Bit().constData());
    std::fputs(kUsage, stderr);
    return 2;
}

// Only action and status mean anything in the result; the other fields keep their defaults.
TCommandLine Done(int status)
{
    TCommandLine line;
    line.action = TCommandLine::Action::Done;
    line.status = status;
    return line;
}

// The argument as it was typed that named an option the parser does not know.
QString Typed(const QStringList &arguments, const QString &name)
{
    // The first argument is the program itself, never an option.
    for (const QString &a : arguments.mid(1)) {
        // The name is compared without its value: for "--tick=5" the parser reports "tick", bare
        // is "--tick", and the whole "--tick=5" is returned.
        const QString bare = a.section(QLatin1Char('='), 0, 0);
        if (bare == QLatin1Char('-') + name || bare == QStringLiteral("--") + name)
            return a;
    }
    return QStringLiteral("--") + name;
}

// Why the parser refused the arguments, as one line.
QString ParseMistake(const QCommandLineParser &parser, const QStringList &arguments)
{
    // Unknown options come before Qt's own error text, because they can be quoted as typed. Only
    // the first is named.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("there is no option \"%1\"").arg(Typed(arguments, unknown.front()));
    // Qt's own words ("Missing value after '--ticks'."), as a part of a line.
    QString text = parser.errorText();
    // With the full stop gone and the first letter lowered, Qt's sentence reads on after
    // "simulation: ", as "missing value after '--ticks'".
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // An empty string has no first character to change.
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

void PrintHelp(const QCommandLineParser &parser, int argc, char **argv)
{
    // Qt's help names the program by the path it was started with: ours
    // gives both forms instead.
    const QCoreApplication app(argc, argv);
    // helpText() asks the application object for the program's name, so app must exist by now. Its
    // first line is Qt's usage line, which kUsage replaces; everything from the second line on is
    // kept.
    const QString options = parser.helpText().section(QLatin1Char('\n'), 1);
    std::fputs(kUsage, stdout);
    std::fputs(options.toLocal8Bit().constData(), stdout);
}

// A run's options, read into line; returns the mistake, or nothing.
QString ReadRun(const QCommandLineParser &parser, const QStringList &files, TCommandLine &line)
{
    // ReadArguments comes here when any of the four run options is set, so with neither --ticks
    // nor --output it was --integrator or --collisions that led here.
    const bool ticks = parser.isSet(QStringLiteral("ticks"));
    const bool output = parser.isSet(QStringLiteral("output"));
    if (!ticks && !output)
        return QStringLiteral("--integrator and --collisions choose how a run without a window "
                              "goes, which needs --ticks N and --output OUT.planets");
    if (!output)
        return QStringLiteral(
            "--ticks needs --output OUT.planets, where the run's result is saved");
    if (!ticks)
        return QStringLiteral("--output needs --ticks N, the number of ticks to run");
    if (files.isEmpty())
        return QStringLiteral("a run needs the system file to advance");

    // From here on line is filled while checks still follow, so after a mistake it may be half
    // filled; the caller then drops it.
    line.action = TCommandLine::Action::Run;
    line.run.input = files.front();
    line.run.output = parser.value(QStringLiteral("output"));
    if (line.run.output.isEmpty())
        return QStringLiteral("--output needs a file name");
    // toLongLong clears number for text that is no whole number or does not fit 64 bits. It does
    // accept spaces around the digits and a leading plus, so " 5" and "+5" are refused by the
    // extra tests. 0 is valid and runs no tick.
    bool number = false;
    const QString count = parser.value(QStringLiteral("ticks"));
    line.run.ticks = count.toLongLong(&number);
    if (!number || line.run.ticks < 0 || count.trimmed() != count || count.startsWith('+'))
        return QStringLiteral("--ticks wants a whole number of ticks, 0 or more, not \"%1\"")
            .arg(count);
    if (parser.isSet(QStringLiteral("integrator"))) {
        const QString name = parser.value(QStringLiteral("integrator"));
        TIntegrator chosen;
        if (!IntegratorFromName(name, chosen))
            return QStringLiteral("there is no integrator \"%1\": the integrators are euler, "
                                  "leapfrog and ias15")
                .arg(name);
        // Set only when the option was given. Left unset, it makes RunBatch keep the integrator
        // stored in the file.
        line.run.integrator = chosen;
    }
    if (parser.isSet(QStringLiteral("collisions"))) {
        const QString name = parser.value(QStringLiteral("collisions"));
        TCollisions chosen;
        if (!CollisionsFromName(name, chosen))
            return QStringLiteral("--collisions is none or merge, not \"%1\"").arg(name);
        line.run.collisions = chosen;
    }
    return {};
}

// --solar-system DATE --output OUT.planets, and nothing else, read into line;
// returns the mistake, or nothing. A date outside the models' range is
// printed here and ends the command line.
QString ReadSolarSystem(const QCommandLineParser &parser, const QStringList &files,
                        TCommandLine &line)
{
    // An option that was not given has an empty value, so the one isEmpty() test below catches
    // both a missing --output and an empty name.
    const QString output = parser.value(QStringLiteral("output"));
    if (!files.isEmpty() || parser.isSet(QStringLiteral("ticks")) ||
        parser.isSet(QStringLiteral("integrator")) || parser.isSet(QStringLiteral("collisions")) ||
        parser.isSet(QStringLiteral("elements")) || output.isEmpty())
        return QStringLiteral("--solar-system DATE takes --output OUT.planets and nothing else");
    const QString date = parser.value(QStringLiteral("solar-system"));
    if (!ParseUtcText(date, line.moment))
        return QStringLiteral("--solar-system: ") + NotAMomentProblem(date);
    // A well-formed date outside the range, such as 1950-01-01, gets its one line without the
    // usage. The empty return tells the caller that there is no mistake left to print, and line
    // already carries status 2. The message needs line.moment, so it is printed before line is
    // replaced.
    if (!InEphemerisRange(line.moment)) {
        std::fprintf(stderr, "simulation: %s\n",
                     RangeProblem(line.moment).toLocal8Bit().constData());
        line = Done(2);
        return {};
    }
    line.action = TCommandLine::Action::SolarSystem;
    // The output name travels in run although no run takes place.
    line.run.output = output;
    return {};
}

// The program's options, and Qt's own, hidden, so that they are not mistakes.
void AddOptions(QCommandLineParser &parser)
{
    // "-platform" is one of Qt's options, not the letters p, l, a, …
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Planets under Newtonian gravity. With a file, the window opens it; with --ticks, the "
        "file is advanced that many timer ticks without a window, exactly as the window "
        "would advance it, and saved to --output."));
    // Both names belong to one option, so isSet("help") answers for -h too.
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")},
                      QStringLiteral("Show this help and exit.")});
    parser.addOption({{QStringLiteral("v"), QStringLiteral("version")},
                      QStringLiteral("Show the program's name and version and exit.")});
    // The third string, the value's name, is what makes the parser expect a value, as "--ticks 10"
    // or "--ticks=10".
    parser.addOption({QStringLiteral("ticks"),
                      QStringLiteral("Advance the file N timer ticks without a window."),
                      QStringLiteral("N")});
    parser.addOption(
        {QStringLiteral("integrator"),
         QStringLiteral(
             "The integrator of the run: euler, leapfrog or ias15 (default: the file's)."),
         QStringLiteral("name")});
    parser.addOption(
        {QStringLiteral("collisions"),
         QStringLiteral("What bodies that touch do in the run: none (they pass through each "
                        "other) or merge (default: the file's)."),
         QStringLiteral("none|merge")});
    parser.addOption({QStringLiteral("output"), QStringLiteral("Where the run's result is saved."),
                      QStringLiteral("OUT.planets")});
    parser.addOption(
        {QStringLiteral("solar-system"),
         QStringLiteral("Write the Sun, the planets and the Moon at DATE (UTC, YYYY-MM-DD or "
                        "YYYY-MM-DDThh:mm:ss, from 1960-01-01 to 2100-01-01) to --output, "
                        "without a window."),
         QStringLiteral("DATE")});
    // The file is this option's value, so it does not show up among the positional arguments.
    parser.addOption({QStringLiteral("elements"),
                      QStringLiteral("Print every body's orbital elements as CSV, without a "
                                     "window."),
                      QStringLiteral("FILE.planets")});
    for (const char *name : kQtValued) {
        // The value's name makes the parser consume the next argument: in "-platform offscreen
        // a.planets" only a.planets is left as a file.
        QCommandLineOption qt{QString::fromLatin1(name), QString(), QStringLiteral("value")};
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    for (const char *name : kQtFlags) {
        QCommandLineOption qt{QString::fromLatin1(name)};
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
}

} // namespace

// Parser errors come first, then help, version, --solar-system and --elements, each of which
// returns. What remains is a window or a run, told apart by the run options.
TCommandLine ReadArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    AddOptions(parser);
    parser.addPositionalArgument(QStringLiteral("FILE.planets"),
                                 QStringLiteral("The system file to open or to run."));

    // parse() reports errors through its result, where process() would print and exit by itself,
    // and it needs no application object.
    if (!parser.parse(arguments))
        return Done(Wrong(ParseMistake(parser, arguments)));
    if (parser.isSet(QStringLiteral("help"))) {
        PrintHelp(parser, argc, argv);
        return Done(0);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::fputs("simulation " SIM_VERSION "\n", stdout);
        return Done(0);
    }
    const QStringList files = parser.positionalArguments();
    // Tested before --elements, so when both are given ReadSolarSystem refuses the pair and the
    // branch below need not look for it.
    if (parser.isSet(QStringLiteral("solar-system"))) {
        TCommandLine line;
        const QString mistake = ReadSolarSystem(parser, files, line);
        return mistake.isEmpty() ? line : Done(Wrong(mistake));
    }
    if (parser.isSet(QStringLiteral("elements"))) {
        TCommandLine line;
        line.action = TCommandLine::Action::Elements;
        line.file = parser.value(QStringLiteral("elements"));
        if (!files.isEmpty() || parser.isSet(QStringLiteral("ticks")) ||
            parser.isSet(QStringLiteral("output")) || parser.isSet(QStringLiteral("integrator")) ||
            parser.isSet(QStringLiteral("collisions")))
            return Done(Wrong(QStringLiteral("--elements FILE.planets takes nothing else")));
        if (line.file.isEmpty())
            return Done(Wrong(QStringLiteral("--elements needs a system file")));
        return line;
    }
    if (files.size() > 1)
        return Done(Wrong(QStringLiteral("one system file at a time, not \"%1\" and \"%2\"")
                              .arg(files[0], files[1])));
    // At most one file is left here. An empty name must be caught, since an empty line.file means
    // a window without a file.
    for (const QString &file : files) {
        if (file.isEmpty())
            return Done(
                Wrong(QStringLiteral("an empty argument where a system file was expected")));
        // The parser passes on a lone "-" and whatever follows "--" as positional arguments, so a
        // leading dash can still turn up here.
        if (file.startsWith(QLatin1Char('-')))
            return Done(
                Wrong(QStringLiteral("\"%1\" is neither an option nor a system file").arg(file)));
    }

    TCommandLine line;
    // Any one of the four counts as a run, even an incomplete one, so that ReadRun can say what is
    // missing.
    const bool run =
        parser.isSet(QStringLiteral("ticks")) || parser.isSet(QStringLiteral("output")) ||
        parser.isSet(QStringLiteral("integrator")) || parser.isSet(QStringLiteral("collisions"));
    if (!run) {
        // value(0) gives an empty string when there is no file, where files[0] would read past the
        // end.
        line.file = files.value(0);
        return line;
    }
    const QString mistake = ReadRun(parser, files, line);
    return mistake.isEmpty() ? line : Done(Wrong(mistake));
}

namespace {

// The handler that was in place before ours; null until ours is installed, which also marks
// whether that has happened.
QtMessageHandler g_passOn = nullptr;

void SkipRuntimeFolderNotes(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Both the prefix and one of the two phrases must match, so other QStandardPaths messages
    // still get through.
    if (text.startsWith(QLatin1String("QStandardPaths: ")) &&
        (text.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
         text.contains(QLatin1String("runtime directory"))))
        return;
    g_passOn(type, context, text);
}

} // namespace

void QuietRuntimeFolderNotes()
{
    // Installing twice would return our own handler as the former one, and g_passOn would then
    // make it call itself without end.
    if (!g_passOn)
        g_passOn = qInstallMessageHandler(SkipRuntimeFolderNotes);
}

void OpenWhenShown(const QString &file)
{
    // A zero timer fires only once the event loop runs. The lambda holds its own copy of file, as
    // the caller's string may be gone by then, and Form1 is checked when the timer fires, not when
    // it is set.
    QTimer::singleShot(0, qApp, Reported([file] {
                           if (Form1)
                               Form1->OpenSystem(file);
                       }));
}
