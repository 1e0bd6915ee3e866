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
                          "       simulation --solar-system DATE --output OUT.planets\n";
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

QTEST_GUILESS_MAIN(TestArguments)
#include "tst_arguments.moc"
