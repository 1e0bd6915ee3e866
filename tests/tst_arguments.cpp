// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, run as a process: the program itself, with a probe
// preloaded that reports what its window shows once it is up.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestArguments : public QObject {
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
    void elements_data();
    void elements();
};

void TestArguments::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("bodies");  // what the window shows, "" for none
    QTest::addColumn<QString>("message"); // a text the one message holds
    QTest::addColumn<QString>("stderr");

    QTest::newRow("none") << QStringList() << 0 << ""
                          << ""
                          << "";
    QTest::newRow("good file") << QStringList({"GOOD"}) << 0 << "Earth,Moon,Sun"
                               << ""
                               << "";
    QTest::newRow("bad file") << QStringList({"BAD"}) << 0 << ""
                              << "cannot be opened: not JSON"
                              << "";
    QTest::newRow("missing file") << QStringList({"MISSING"}) << 0 << ""
                                  << "cannot be opened: it cannot be read"
                                  << "";
    const QString usage = "Usage: simulation [FILE.planets]\n"
                          "       simulation --ticks N [--integrator euler|leapfrog|ias15] "
                          "[--collisions none|merge]\n"
                          "                  FILE.planets --output OUT.planets\n"
                          "       simulation --solar-system DATE --output OUT.planets\n"
                          "       simulation --elements FILE.planets\n";
    QTest::newRow("an unknown option") << QStringList({"--bogus"}) << 2 << ""
                                       << ""
                                       << "simulation: there is no option \"--bogus\"\n" + usage;
    QTest::newRow("two files") << QStringList({"GOOD", "BAD"}) << 2 << ""
                               << ""
                               << "simulation: one system file at a time, not \"GOOD\" and "
                                  "\"BAD\"\n" +
                                      usage;
    QTest::newRow("file and option") << QStringList({"GOOD", "-x"}) << 2 << ""
                                     << ""
                                     << "simulation: there is no option \"-x\"\n" + usage;
    QTest::newRow("an empty argument")
        << QStringList({""}) << 2 << ""
        << ""
        << "simulation: an empty argument where a system file was expected\n" + usage;
    // Qt's own options are Qt's: the window opens as without them.
    QTest::newRow("a Qt option") << QStringList({"-platform", "offscreen", "GOOD"}) << 0
                                 << "Earth,Moon,Sun"
                                 << ""
                                 << "";
}

void TestArguments::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, bodies);
    QFETCH(QString, message);
    QFETCH(QString, stderr);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString good = dir.filePath("sun earth moon.planets");
    QVERIFY(QFile::copy(":/examples/1-sun-earth-moon.planets", good));
    const QString bad = dir.filePath("bad.planets");
    {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ \"format\": ");
    }
    for (QString &a : arguments)
        a = a == "GOOD" ? good : a == "BAD" ? bad : a == "MISSING" ? dir.filePath("no.planets") : a;
    stderr.replace("\"GOOD\"", '"' + good + '"').replace("\"BAD\"", '"' + bad + '"');

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LD_PRELOAD", SIM_PROBE);
    // A sanitizer build wants its runtime first among the preloaded libraries.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    program.setProcessEnvironment(env);
    program.start(SIM_PROGRAM, arguments);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    // Qt's own notes on the offscreen platform are not the program's.
    QStringList errLines = err.split('\n');
    errLines.removeIf([](const QString &l) { return l.contains("propagateSizeHints"); });
    QCOMPARE(errLines.join('\n'), stderr);
    if (status == 2) {
        QVERIFY2(!out.contains("window shown"), "no window for a wrong argument");
        return;
    }
    QVERIFY2(out.contains("window shown"), qPrintable(out));
    QVERIFY2(out.contains("bodies: " + bodies + "\n"), qPrintable(out));
    if (message.isEmpty()) {
        QVERIFY2(out.contains("message: \n"), qPrintable(out));
    } else {
        QVERIFY2(out.contains(message), qPrintable(out));
        QVERIFY2(out.contains(arguments.front()), "the message names the file");
        // Titled with the program's name as the desktop knows it.
        QVERIFY2(out.contains("title: Simulation\n"), qPrintable(out));
    }
}

namespace {

// A Sun, a comet passing it on a hyperbola and a rock where the Sun is.
const char kOpenOrbits[] = R"({"format": "simulation-system", "version": 1,
  "units": {"distance": 1e8, "mass": 1e22, "velocity": 1, "forceScale": 0, "timeScale": 864000},
  "trackSeconds": 0, "sitOn": null, "lookAt": null,
  "bodies": [
    {"name": "Sun", "position": [0, 0, 1e11], "velocity": [0, 0, 0], "mass": 2e30,
     "radius": 7e8, "color": "#ffcc33"},
    {"name": "Comet, \"the\" one", "mass": 1e12, "radius": 1e4, "color": "#ffffff",
     "orbit": {"primary": "Sun", "a": -1e11, "e": 1.5, "inclination": 30,
               "ascendingNode": 40, "argumentOfPeriapsis": 50, "trueAnomaly": 60}},
    {"name": "Rock", "position": [0, 0, 1e11], "velocity": [1, 0, 0], "mass": 1,
     "radius": 1, "color": "#808080"}]})";

} // namespace

void TestArguments::elements_data()
{
    QTest::addColumn<QString>("file"); // an example, or OPEN for kOpenOrbits, BAD for no JSON
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("primaries"); // name:primary, each line's, in the file's order
    QTest::addColumn<QString>("empty");         // the fields each line leaves empty, by column
    QTest::newRow("Sun, Moon, Earth") << ":/examples/1-sun-earth-moon.planets" << 0
                                      << QStringList{"Sun:", "Moon:Earth", "Earth:Sun"} << ",,";
    QTest::newRow("open orbits") << "OPEN" << 0
                                 << QStringList{"Sun:", "\"Comet, \"\"the\"\" one\":Sun",
                                                "Rock:Sun"}
                                 << "8 10,8 10,2 3 4 5 6 7 8 9 10";
    QTest::newRow("bad file") << "BAD" << 1 << QStringList() << "";
}

// The elements as CSV, run as the program: the header, a line a body in the
// file's order with its automatic primary, every number to 17 significant
// digits, empty fields where a value does not exist; a bad file is one line
// on stderr and status 1.
void TestArguments::elements()
{
    QFETCH(QString, file);
    QFETCH(int, status);
    QFETCH(QStringList, primaries);
    QFETCH(QString, empty);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("system.planets");
    if (file.startsWith(':')) {
        QVERIFY(QFile::copy(file, path));
    } else {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file == "OPEN" ? kOpenOrbits : "{ \"format\": ");
    }
    QProcess program;
    program.start(SIM_PROGRAM, {"--elements", path});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), status);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split('\n');
    if (status != 0) {
        QVERIFY2(err.startsWith("simulation: ") && err.count('\n') == 1, qPrintable(err));
        QVERIFY(err.contains(path));
        QCOMPARE(lines, QStringList{""});
        return;
    }
    QCOMPARE(err, QString());
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.takeFirst(),
             QString("name,primary,a,e,i,Omega,omega,f,period,periapsis,apoapsis"));
    QCOMPARE(lines.size(), primaries.size());
    const QStringList emptyByLine = empty.split(',');
    for (qsizetype k = 0; k < lines.size(); ++k) {
        // The one quoted name is the first field.
        QString line = lines[k];
        QString name = line.section(',', 0, 0);
        if (line.startsWith('"')) {
            const qsizetype end = line.indexOf("\",", 1);
            name = line.left(end + 1);
            line = "X" + line.mid(end + 1);
        }
        const QStringList fields = line.split(',');
        QCOMPARE(fields.size(), 11);
        QCOMPARE(name + ':' + fields[1], primaries[k]);
        const QStringList emptyFields = emptyByLine.value(k).split(' ', Qt::SkipEmptyParts);
        for (int column = 2; column < 11; ++column) {
            const QString &field = fields[column];
            QCOMPARE(field.isEmpty(), emptyFields.contains(QString::number(column)));
            if (field.isEmpty())
                continue;
            bool number = false;
            const double value = field.toDouble(&number);
            QVERIFY2(number && QString::number(value, 'g', 17) == field, qPrintable(field));
        }
    }
}

QTEST_GUILESS_MAIN(TestArguments)
#include "tst_arguments.moc"
