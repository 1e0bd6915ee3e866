// SPDX-License-Identifier: GPL-3.0-or-later
// Runs without a window, as a user starts them: the program as a process
// with --ticks, --integrator and --output, --help and --version, and wrong
// command lines; and a run's result against the window's state after the
// same ticks, byte for byte.
#include "uitest.h"

#include "ui/systemfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Starts the program as a child process and judges its exit status, its two output streams and the
// file it saves. Rows name their files by placeholder words; before the start, the test writes
// real files into a temporary folder, made anew for every row, and swaps the words for paths. The
// tests look at the status first, since a process that never ended normally leaves the streams
// empty. The last test also drives the window inside this process and sets its saved file against
// the child's. The usage text here is compared whole with stderr, so it has to match the program's
// to the byte.
const QString kUsage = QStringLiteral(
    "Usage: simulation [FILE.planets]\n"
    "       simulation --ticks N [--integrator euler|leapfrog|ias15] [--collisions none|merge]\n"
    "                  FILE.planets --output OUT.planets\n"
    "       simulation --solar-system DATE --output OUT.planets\n"
    "       simulation --elements FILE.planets\n");

struct Result {
    // Stays -1, with both texts empty, when the process did not start, crashed or ran out of time;
    // no row expects it, so such a run cannot pass for a good one.
    int status = -1;
    QString out, err;
};

// The program run to its end with these arguments, with no display at all
// and, unless given one, no runtime folder (as for root): the program must
// need neither, and its stderr holds its own lines only.
Result Run(const QStringList &arguments, const QString &wrapper = {},
           const QString &runtimeFolder = {})
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // The tests themselves may run under a platform set in the environment; left in, it would
    // reach the child and hide a need for a display.
    env.remove("QT_QPA_PLATFORM");
    // Removed first and put back only for a given folder, so the tester's own session cannot
    // change the outcome.
    env.remove("XDG_RUNTIME_DIR");
    if (!runtimeFolder.isEmpty())
        env.insert("XDG_RUNTIME_DIR", runtimeFolder);
    program.setProcessEnvironment(env);
    // With a wrapper the program is not the direct child: the wrapper gets one shell command line,
    // and its exit code is read below in place of the program's.
    if (wrapper.isEmpty()) {
        program.start(SIM_PROGRAM, arguments);
    } else {
        QStringList quoted;
        // Single quotes keep a path with spaces one word for the shell; an argument must therefore
        // hold no single quote itself.
        for (const QString &a : QStringList(SIM_PROGRAM) + arguments)
            quoted << "'" + a + "'";
        // The -e makes script pass on the command's exit status, without which a failed run would
        // look like status 0; -q drops its own start and end notes, and /dev/null takes the
        // typescript it would otherwise leave behind.
        program.start(wrapper, {"-qec", quoted.join(' '), "/dev/null"});
    }
    Result r;
    // waitForFinished is false for a failed start as well as after 120 seconds, and a crash is
    // told by exitStatus, so the exit code is read only after a normal end.
    if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = program.exitCode();
    r.out = QString::fromUtf8(program.readAllStandardOutput());
    r.err = QString::fromUtf8(program.readAllStandardError());
    return r;
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty bytes as an empty file; callers for whom
    // this matters have to check.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first example with keys of the test's choice.
QByteArray Example(const QJsonObject &keys = {})
{
    QJsonObject o = QJsonDocument::fromJson(Read(":/examples/1-sun-earth-moon.planets")).object();
    // A key replaces the example's whole top-level value, without merging: giving "bodies" drops
    // the example's own bodies. With no keys the example is still parsed and written anew, so its
    // layout may differ from the resource.
    for (auto it = keys.begin(); it != keys.end(); ++it)
        o[it.key()] = it.value();
    return QJsonDocument(o).toJson();
}

} // namespace

// QtTest calls init() before every row, so files of one row are never seen by the next, and a
// check that no output exists cannot be misled by an earlier run.
class TestBatch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void commandLine_data();
    void commandLine();
    void progressOnTerminal();
    void runtimeFolderNotes_data();
    void runtimeFolderNotes();
    void sameAsWindow_data();
    void sameAsWindow();

private:
    QString write(const QString &name, const QByteArray &content);
    // Optional so that it can be rebuilt in place: emplace() destroys the old folder, and its
    // files with it, before making the new one.
    std::optional<QTemporaryDir> m_dir;
};

void TestBatch::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

QString TestBatch::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // Ends the whole test program on failure, because QVERIFY returns without a value and cannot
    // stand in a function that returns a path. The file is flushed and closed as it leaves scope,
    // before the caller passes the path on.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestBatch::commandLine_data()
{
    // ODD and MISSING are placeholders too: a file with an integrator name of the test's choice,
    // and a path where nothing is written.
    QTest::addColumn<QStringList>("arguments"); // GOOD, BAD, FAILING, OUT stand for paths
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("out"); // texts stdout holds
    QTest::addColumn<QString>("err");     // stderr exactly, or a text its one line holds
    QTest::addColumn<bool>("written");    // whether OUT exists afterwards
    QTest::addColumn<double>("elapsed");  // in OUT

    // Five ticks make 432000 s, so a tick of the example is 86400 s, one day. The two change
    // figures are matched by label alone, as their values depend on the integrator.
    const QStringList figures{"elapsed: 0 y 5 d 0:00:00 (432000 s)\n",
                              "relative energy change: ", "relative angular momentum change: "};
    QTest::newRow("good run") << QStringList{"--ticks", "5", "GOOD", "--output", "OUT"} << 0
                              << figures << "" << true << 432000.0;
    // "OUT" sits inside a longer argument here, which is why placeholders are replaced within
    // arguments and not just as whole ones.
    QTest::newRow("options after the file, = form")
        << QStringList{"GOOD", "--output=OUT", "--ticks=5", "--integrator=ias15"} << 0 << figures
        << "" << true << 432000.0;
    // Zero is a valid count: nothing advances, yet the result is saved, with elapsed still 0.
    QTest::newRow("no ticks") << QStringList{"--ticks", "0", "GOOD", "--output", "OUT"} << 0
                              << QStringList{"elapsed: 0 y 0 d 0:00:00 (0 s)\n"} << "" << true
                              << 0.0;
    QTest::newRow("bad file") << QStringList{"--ticks", "5", "BAD", "--output", "OUT"} << 1
                              << QStringList() << "cannot be opened: not JSON" << false << 0.0;
    QTest::newRow("missing file") << QStringList{"--ticks", "5", "MISSING", "--output", "OUT"} << 1
                                  << QStringList() << "cannot be opened: it cannot be read" << false
                                  << 0.0;
    QTest::newRow("unknown integrator in the file")
        << QStringList{"--ticks", "5", "ODD", "--output", "OUT"} << 1 << QStringList()
        << "\"integrator\" is not one of" << false << 0.0;
    // A failure in mid-run is status 1 like an unreadable file, and leaves no output behind.
    QTest::newRow("failed tick") << QStringList{"--ticks", "5", "FAILING", "--output", "OUT"} << 1
                                 << QStringList() << "tick 1 of" << false << 0.0;
    QTest::newRow("help") << QStringList{"--help"} << 0
                          << QStringList{"Usage: simulation [FILE.planets]\n",
                                         "--ticks <N>",
                                         "--integrator <name>",
                                         "--collisions <none|merge>",
                                         "--output <OUT.planets>",
                                         "--elements <FILE.planets>"}
                          << "" << false << 0.0;
    QTest::newRow("version") << QStringList{"--version"} << 0
                             << QStringList{"simulation " SIM_VERSION "\n"} << "" << false << 0.0;

    // A mistake: one line naming it, then the usage of both forms.
    auto wrong = [&](const char *row, const QStringList &arguments, const QString &mistake) {
        QTest::newRow(row) << arguments << 2 << QStringList()
                           << "simulation: " + mistake + "\n" + kUsage << false << 0.0;
    };
    const QString count = "--ticks wants a whole number of ticks, 0 or more, not \"%1\"";
    wrong("unknown option", {"--bogus"}, "there is no option \"--bogus\"");
    wrong("unknown option in a run", {"--ticks", "5", "GOOD", "--output", "OUT", "--fast"},
          "there is no option \"--fast\"");
    wrong("unknown short option", {"GOOD", "-x"}, "there is no option \"-x\"");
    wrong("unknown integrator", {"--ticks", "5", "--integrator", "rk4", "GOOD", "--output", "OUT"},
          "there is no integrator \"rk4\": the integrators are euler, leapfrog and ias15");
    // --ticks stands last so that no argument follows to be taken as its value.
    wrong("tick count missing", {"GOOD", "--output", "OUT", "--ticks"},
          "missing value after '--ticks'");
    wrong("tick count not a number", {"--ticks", "abc", "GOOD", "--output", "OUT"},
          count.arg("abc"));
    // "-5" has to be read as the value of --ticks and refused as a count, not reported as an
    // unknown option.
    wrong("negative tick count", {"--ticks", "-5", "GOOD", "--output", "OUT"}, count.arg("-5"));
    wrong("fractional tick count", {"--ticks=2.5", "GOOD", "--output", "OUT"}, count.arg("2.5"));
    wrong("tick count with a space", {"--ticks", " 5", "GOOD", "--output", "OUT"}, count.arg(" 5"));
    wrong("ticks without output", {"--ticks", "100", "GOOD"},
          "--ticks needs --output OUT.planets, where the run's result is saved");
    wrong("output without ticks", {"GOOD", "--output", "OUT"},
          "--output needs --ticks N, the number of ticks to run");
    wrong("integrator alone", {"--integrator", "euler", "GOOD"},
          "--integrator and --collisions choose how a run without a window goes, which needs "
          "--ticks N and --output OUT.planets");
    wrong("collisions alone", {"--collisions", "merge", "GOOD"},
          "--integrator and --collisions choose how a run without a window goes, which needs "
          "--ticks N and --output OUT.planets");
    wrong("unknown collisions",
          {"--ticks", "5", "--collisions", "bounce", "GOOD", "--output", "OUT"},
          "--collisions is none or merge, not \"bounce\"");
    wrong("collisions' case", {"--ticks", "5", "--collisions=Merge", "GOOD", "--output", "OUT"},
          "--collisions is none or merge, not \"Merge\"");
    wrong("empty output", {"--ticks", "5", "GOOD", "--output="}, "--output needs a file name");
    wrong("two files", {"--ticks", "5", "GOOD", "BAD", "--output", "OUT"},
          "one system file at a time, not \"GOOD\" and \"BAD\"");
    wrong("no file", {"--ticks", "5", "--output", "OUT"}, "a run needs the system file to advance");
    // GOOD is the value of --elements here, so BAD is the extra argument that is refused.
    wrong("elements and a file", {"--elements", "GOOD", "BAD"},
          "--elements FILE.planets takes nothing else");
    wrong("elements in a run", {"--ticks", "5", "--elements", "GOOD", "--output", "OUT"},
          "--elements FILE.planets takes nothing else");
    wrong("elements without a file", {"--elements"}, "missing value after '--elements'");
    wrong("elements of an empty name", {"--elements="}, "--elements needs a system file");
    wrong("an empty argument", {""}, "an empty argument where a system file was expected");
}

void TestBatch::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    QFETCH(bool, written);
    QFETCH(double, elapsed);
    // The spaces in this name check that a path survives as one argument, in the run and in the
    // messages.
    const QString good = write("sun earth moon.planets", Example());
    const QString bad = write("bad.planets", "{ \"format\": ");
    const QString odd = write("odd.planets", Example({{"integrator", "verlet"}}));
    // Two heavy stars a metre apart: the force overflows at the first step.
    auto star = [](const char *name, double x) {
        return QJsonObject{{"name", name},
                           {"position", QJsonArray{x, 0, 1}},
                           {"velocity", QJsonArray{0, 0, 0}},
                           {"mass", 1e280},
                           {"radius", 0},
                           {"color", "#ffffff"}};
    };
    // Replaces the example's bodies by the two stars, at x = 0 and x = 1 with the same y and z.
    const QString failing =
        write("failing.planets", Example({{"bodies", QJsonArray{star("A", 0), star("B", 1)}}}));
    const QString output = m_dir->filePath("out.planets");
    QMap<QString, QString> paths{{"GOOD", good},  {"BAD", bad},
                                 {"ODD", odd},    {"FAILING", failing},
                                 {"OUT", output}, {"MISSING", m_dir->filePath("no.planets")}};
    // Replacement is case-sensitive, so "--output=OUT" becomes "--output=" and the path while the
    // option's name stays as it is.
    for (QString &a : arguments)
        for (auto it = paths.begin(); it != paths.end(); ++it)
            a.replace(it.key(), it.value());
    // Only quoted placeholders become paths in the expected text: "GOOD" in a message does, but
    // OUT.planets in the usage, which has no quotes, must stay.
    for (auto it = paths.begin(); it != paths.end(); ++it)
        err.replace('"' + it.key() + '"', '"' + it.value() + '"');

    const Result r = Run(arguments);
    QCOMPARE(r.status, status);
    for (const QString &text : out)
        QVERIFY2(r.out.contains(text), qPrintable(r.out));
    // Status 1 means exactly one line on stderr, of which the row gives a part; for 0 and 2 the
    // row gives stderr in full, so a good run must leave it empty.
    if (status == 1) {
        QVERIFY2(r.err.endsWith('\n') && r.err.count('\n') == 1, qPrintable(r.err));
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // Relies on each row of status 1 having its system file as the third argument, after
        // "--ticks" and "5"; a new row has to keep that order.
        QVERIFY2(r.err.contains(QDir::toNativeSeparators(arguments[2])), "names the file");
        QVERIFY(r.out.isEmpty());
    } else {
        QCOMPARE(r.err, err);
    }
    QCOMPARE(QFile::exists(output), written);
    if (status == 2)
        QVERIFY(r.out.isEmpty());
    if (written) {
        TSystem s;
        // An empty string from ParseSystem means success, so a failure shows its message in the
        // comparison.
        QCOMPARE(ParseSystem(Read(output), s), QString());
        QCOMPARE(s.elapsed, elapsed);
        // The saved file names the integrator the run used: the option's where the row gives one,
        // otherwise Euler.
        QCOMPARE(s.integrator, arguments.contains("--integrator=ias15") ? TIntegrator::IAS15
                                                                        : TIntegrator::Euler);
    }
}

// On a terminal, stderr shows a progress bar that reaches 100 %; elsewhere
// (above) nothing.
void TestBatch::progressOnTerminal()
{
    const QString good = write("good.planets", Example());
    const QString output = m_dir->filePath("out.planets");
    // script(1) runs the program on a terminal of its own and copies it to stdout.
    const Result r = Run({"--ticks", "20", good, "--output", output}, "script");
    // Status -1 is taken as script failing to start, which is no fault of the program, so the test
    // is skipped; a run that ends with a wrong status still fails below.
    if (r.status == -1)
        QSKIP("script(1) cannot run here");
    QCOMPARE(r.status, 0);
    // The bar goes to stderr, but script's terminal joins both streams and copies them to its
    // stdout, hence r.out.
    QVERIFY2(r.out.contains("] 100% 20/20 ticks"), qPrintable(r.out));
    // The carriage return shows that the bar is redrawn on its own line rather than printed below
    // the last one.
    QVERIFY2(r.out.contains("\r["), qPrintable(r.out));
    QVERIFY(QFile::exists(output));
}

void TestBatch::runtimeFolderNotes_data()
{
    QTest::addColumn<QString>("folder");
    // An empty folder makes Run leave XDG_RUNTIME_DIR unset.
    QTest::newRow("no runtime folder, as for root") << "";
    QTest::newRow("a runtime folder others may read") << "OPEN";
}

// Qt notes a missing or unfit runtime folder on stderr; the program keeps
// nothing there, and a good run's stderr stays empty.
void TestBatch::runtimeFolderNotes()
{
    QFETCH(QString, folder);
    if (folder == "OPEN") {
        folder = m_dir->filePath("runtime");
        QVERIFY(QDir().mkpath(folder));
        // Mode 0705, where Qt wants a folder for its owner alone (0700). Set after creation, so
        // the umask cannot take the others' rights away again.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    }
    const QString good = write("good.planets", Example());
    const Result r =
        Run({"--ticks", "3", good, "--output", m_dir->filePath("out.planets")}, {}, folder);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QString());
    QVERIFY(r.out.startsWith("elapsed: "));
}

void TestBatch::sameAsWindow_data()
{
    // Top-level keys laid over the example by Example(); the rows vary the anchors, the integrator
    // and the time already run, which must carry through both ways alike.
    QTest::addColumn<QJsonObject>("keys");
    QTest::addColumn<int>("ticks");
    QTest::newRow("no anchor") << QJsonObject{} << 7;
    QTest::newRow("sit on the Earth") << QJsonObject{{"sitOn", "Earth"}} << 7;
    QTest::newRow("look at the Moon") << QJsonObject{{"lookAt", "Moon"}} << 7;
    QTest::newRow("sit on the Earth, look at the Sun")
        << QJsonObject{{"sitOn", "Earth"}, {"lookAt", "Sun"}} << 7;
    QTest::newRow("leapfrog, look at the Moon")
        << QJsonObject{{"lookAt", "Moon"}, {"integrator", "leapfrog"}} << 4;
    // A start of 1e6 s checks that both ways add to the file's elapsed time instead of counting
    // from zero.
    QTest::newRow("IAS15, sit on the Moon, time already run")
        << QJsonObject{{"sitOn", "Moon"}, {"integrator", "ias15"}, {"elapsed", 1e6}} << 4;
}

// The window: the file opened, the ticks run by its timer's handler, the
// system saved. The run: the same file and ticks. The same bytes.
void TestBatch::sameAsWindow()
{
    QFETCH(QJsonObject, keys);
    QFETCH(int, ticks);
    const QString input = write("in.planets", Example(keys));
    const QString fromWindow = m_dir->filePath("window.planets");
    {
        // The braces end the window's program before the child starts; the saved file is what
        // remains for the comparison.
        uitest::Program program;
        QVERIFY(Form1->OpenSystem(input));
        // Calling the handler directly makes the number of ticks exact, whatever the clock does.
        for (int tick = 0; tick < ticks; ++tick)
            Form1->Timer1Timer();
        QVERIFY(Form1->SaveSystem(fromWindow));
    }
    const QString fromRun = m_dir->filePath("run.planets");
    const Result r = Run({"--ticks", QString::number(ticks), input, "--output", fromRun});
    QCOMPARE(r.status, 0);
    const QByteArray window = Read(fromWindow), run = Read(fromRun);
    // Read() gives empty bytes for a missing file, and two missing files would compare equal
    // without this check.
    QVERIFY(!window.isEmpty());
    // Bytes, not parsed values: a difference in the last digit of a number or in the order of
    // operations between the two ways shows up here.
    QCOMPARE(run, window);
    // The bodies did move, and the camera's anchors with them.
    QVERIFY(run != Read(input));
}

// sameAsWindow opens the window in this process, so the test needs a GUI application object,
// unlike tests that only start the program.
QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
