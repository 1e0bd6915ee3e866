// SPDX-License-Identifier: GPL-3.0-or-later
// Bodies that merge, as the user meets them: the Collisions submenu, the
// system file's "collisions" key, a table of collisions run through the
// window and through the command line with the same bytes, the editor, the
// name list, the anchors and the Diagnostics after a merge, the way back
// across one, and the merging example.
#include "uitest.h"

#include "core/history.h"
#include "ui/diagnostics.h"
#include "ui/systemfile.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>

using namespace uitest;

namespace {

struct Body {
    const char *name;
    double x, y, vx, vy, mass, radius;
};

// A system of bodies in the plane z = 1e8 m, merging unless keys say
// otherwise; a tick is seconds long.
QByteArray System(const std::vector<Body> &bodies, double seconds, const QJsonObject &keys = {})
{
    QJsonArray list;
    for (const Body &b : bodies)
        list.append(QJsonObject{{"name", b.name},
                                {"position", QJsonArray{b.x, b.y, 1e8}},
                                {"velocity", QJsonArray{b.vx, b.vy, 0}},
                                {"mass", b.mass},
                                {"radius", b.radius},
                                {"color", "#80c0ff"}});
    QJsonObject o{{"format", "simulation-system"},
                  {"version", 1},
                  {"units", QJsonObject{{"distance", 1e6},
                                        {"mass", 1e22},
                                        {"velocity", 1000},
                                        {"forceScale", 0},
                                        {"timeScale", seconds}}},
                  {"trackSeconds", 2},
                  {"sitOn", QJsonValue::Null},
                  {"lookAt", QJsonValue::Null},
                  {"bodies", list},
                  {"collisions", "merge"}};
    for (auto it = keys.begin(); it != keys.end(); ++it)
        o[it.key()] = it.value();
    return QJsonDocument(o).toJson();
}

// Two bodies closing head-on; B, the lighter, merges into A.
const std::vector<Body> kHeadOn = {{"A", -2e7, 0, 2e4, 0, 1e24, 2e6},
                                   {"B", 2e7, 0, -2e4, 0, 1e23, 1e6}};
// Passing within their radii's sum, off centre.
const std::vector<Body> kGrazing = {{"A", -2e7, 0, 2e4, 0, 1e24, 2e6},
                                    {"B", 2e7, 2.9e6, -2e4, 0, 1e23, 1e6}};
// B crosses A, 2 km across, within one step of 1e-4 s at 3e7 m/s: no step
// ends inside it.
const std::vector<Body> kThrough = {{"A", 0, 0, 0, 0, 1e20, 1e3},
                                    {"B", -3.00015e7, 500, 3e7, 0, 1, 1}};
// Three meeting at one point within one tick: C into B first (the first
// pair in list order, newest first: C, B, A), then that into A, the older of
// two equal masses.
const std::vector<Body> kThree = {{"A", -3e7, 0, 3e4, 0, 3e22, 1e6},
                                  {"B", 3e7, 0, -3e4, 0, 2e22, 1e6},
                                  {"C", 0, 3e7, 0, -3e4, 1e22, 1e6}};

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Names(const QByteArray &document)
{
    QStringList names;
    for (const QJsonValue &b : QJsonDocument::fromJson(document)["bodies"].toArray())
        names << b["name"].toString();
    return names;
}

QAction *Action(const char *name) { return Form1->findChild<QAction *>(QLatin1String(name)); }

void Ticks(int n)
{
    for (int i = 0; i < n; ++i)
        Form1->Timer1Timer();
}

// Every bit of the system, as a save writes it.
QByteArray Saved(const QString &path)
{
    if (!Form1->SaveSystem(path))
        return {};
    return Read(path);
}

} // namespace

class TestMerging : public QObject {
    Q_OBJECT
private slots:
    void init();
    void menuAndFile();
    void sameAsCommandLine_data();
    void sameAsCommandLine();
    void everythingFollows();
    void wayBack();
    void mergingExample();

private:
    QString write(const QString &name, const QByteArray &content);
    std::optional<QTemporaryDir> m_dir;
};

void TestMerging::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

QString TestMerging::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The submenu's check follows the system; saving writes the key for merging
// only; the choice is a change of its own.
void TestMerging::menuAndFile()
{
    Program program;
    Boxes boxes;
    QVERIFY(Form1->OpenSystem(write("merge.planets", System(kHeadOn, 100))));
    QVERIFY(Action("CollisionsMerge")->isChecked());
    QVERIFY(!Action("CollisionsNone")->isChecked());
    const QString path = m_dir->filePath("saved.planets");
    QCOMPARE(QJsonDocument::fromJson(Saved(path))["collisions"].toString(), "merge");

    Action("CollisionsNone")->trigger();
    QCOMPARE(Universe->FCollisions, TCollisions::None);
    QVERIFY(Action("CollisionsNone")->isChecked());
    QVERIFY(!QJsonDocument::fromJson(Saved(path)).object().contains("collisions"));
    QCOMPARE(Action("Undo")->text(), "Undo collisions pass through");
    Action("Undo")->trigger();
    QCOMPARE(Universe->FCollisions, TCollisions::Merge);
    // The checks are set when the menu opens.
    emit Form1->SystemMenu->aboutToShow();
    QVERIFY(Action("CollisionsMerge")->isChecked());
    QCOMPARE(boxes.texts, QStringList());
}

void TestMerging::sameAsCommandLine_data()
{
    QTest::addColumn<QByteArray>("system");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("head-on") << System(kHeadOn, 100) << 12 << QStringList{"A"};
    QTest::newRow("head-on, IAS15")
        << System(kHeadOn, 100, {{"integrator", "ias15"}}) << 12 << QStringList{"A"};
    QTest::newRow("grazing, Leapfrog")
        << System(kGrazing, 100, {{"integrator", "leapfrog"}}) << 12 << QStringList{"A"};
    QTest::newRow("through in a step") << System(kThrough, 1) << 3 << QStringList{"A"};
    QTest::newRow("through in a step, Leapfrog")
        << System(kThrough, 1, {{"integrator", "leapfrog"}}) << 3 << QStringList{"A"};
    QTest::newRow("three meeting") << System(kThree, 1000) << 2 << QStringList{"A"};
    QTest::newRow("sitting on the one merged away")
        << System(kHeadOn, 100, {{"sitOn", "B"}, {"integrator", "ias15"}}) << 12
        << QStringList{"A"};
    QTest::newRow("looking at the one merged away")
        << System(kHeadOn, 100, {{"lookAt", "B"}, {"integrator", "leapfrog"}}) << 12
        << QStringList{"A"};
    QTest::newRow("passing through")
        << System(kHeadOn, 100, {{"collisions", "none"}}) << 12 << QStringList{"A", "B"};
    QTest::newRow("passing through, in a step")
        << System(kThrough, 1, {{"collisions", "none"}}) << 3 << QStringList{"A", "B"};
}

// The window's run and the command line's give the same bytes; merging
// leaves the survivors, passing through leaves every body and the bytes a
// file without the key gives.
void TestMerging::sameAsCommandLine()
{
    QFETCH(QByteArray, system);
    QFETCH(int, ticks);
    QFETCH(QStringList, left);
    const QString input = write("in.planets", system);
    QByteArray window;
    {
        Program program;
        Boxes boxes;
        QVERIFY(Form1->OpenSystem(input));
        Ticks(ticks);
        window = Saved(m_dir->filePath("window.planets"));
        QCOMPARE(boxes.texts, QStringList());
    }
    QCOMPARE(Names(window), left);

    const QString output = m_dir->filePath("run.planets");
    QProcess run;
    run.start(SIM_PROGRAM, {"--ticks", QString::number(ticks), input, "--output", output});
    QVERIFY(run.waitForFinished(120000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(Read(output), window);

    QJsonObject o = QJsonDocument::fromJson(system).object();
    const bool merging = o["collisions"] == "merge";
    // The command line's choice holds over the file's.
    o["collisions"] = merging ? "none" : "merge";
    const QString flipped = write("flipped.planets", QJsonDocument(o).toJson());
    run.start(SIM_PROGRAM, {"--ticks", QString::number(ticks), "--collisions",
                            merging ? "merge" : "none", flipped, "--output", output});
    QVERIFY(run.waitForFinished(120000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(Names(Read(output)), left);
    if (!merging) {
        o.remove("collisions");
        const QString plain = write("plain.planets", QJsonDocument(o).toJson());
        run.start(SIM_PROGRAM, {"--ticks", QString::number(ticks), plain, "--output", output});
        QVERIFY(run.waitForFinished(120000));
        QCOMPARE(Read(output), window);
    }
}

// The editor showing the body merged away shows the survivor, the name list
// loses the name, the anchors move, and the Diagnostics list the merge.
void TestMerging::everythingFollows()
{
    Program program;
    Boxes boxes;
    QVERIFY(Form1->OpenSystem(write("in.planets", System(kThree, 1000))));
    auto *list = Control<QComboBox>("PlanetList");
    Type(list->lineEdit(), "C");
    Click("SitOn");
    Type(list->lineEdit(), "B");
    Click("LookAt");
    Action("ShowDiagnostics")->trigger();
    Ticks(2);
    QCOMPARE(Universe->PlanetCount(), 1);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->itemText(0), "A");
    QCOMPARE(list->currentText(), "A");
    QVERIFY(std::fabs(Control<QLineEdit>("Mass")->text().toDouble() - 6.0) < 1e-12);
    QCOMPARE(Universe->FSitOn, Universe->FindPlanet("A"));
    QCOMPARE(Universe->FLookAt, Universe->FindPlanet("A"));
    const QStringList lines = Form1->Diagnostics()->MergeLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith("C merged into B at 0 y 0 d 0:"), qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith("B merged into A at 0 y 0 d 0:"), qPrintable(lines[1]));
    auto *taken = Form1->Diagnostics()->findChild<QLabel *>("MergesTaken");
    QVERIFY2(taken->text().endsWith(" J in 2 merges"), qPrintable(taken->text()));
    QCOMPARE(boxes.texts, QStringList());
}

// Back to a tick before the merge and on again gives the bytes of the run
// that went straight on; Undo of the run brings every body back.
void TestMerging::wayBack()
{
    Program program;
    Boxes boxes;
    QVERIFY(Form1->OpenSystem(write("in.planets", System(kHeadOn, 100))));
    const QString path = m_dir->filePath("saved.planets");
    const QByteArray opened = Saved(path);
    Click("Start");
    Ticks(12);
    Click("Start");
    const QByteArray straight = Saved(path);
    QCOMPARE(Universe->PlanetCount(), 1);

    int back = 0;
    while (Universe->PlanetCount() == 1) {
        QVERIFY(Action("BackTick")->isEnabled());
        Action("BackTick")->trigger();
        ++back;
    }
    QCOMPARE(Names(Saved(path)), (QStringList{"A", "B"}));
    QCOMPARE(Form1->Diagnostics()->MergeLines(), QStringList());
    Action("BackTick")->trigger();
    ++back;
    const QByteArray before = Saved(path);
    Click("Start");
    Ticks(back);
    Click("Start");
    QCOMPARE(Saved(path), straight);
    QCOMPARE(Form1->Diagnostics()->MergeLines().size(), 1);

    // Undo of the run that merged, then of the one before it.
    QCOMPARE(Action("Undo")->text(), "Undo run");
    Action("Undo")->trigger();
    QCOMPARE(Saved(path), before);
    QCOMPARE(Form1->Diagnostics()->MergeLines(), QStringList());
    Action("Undo")->trigger();
    QCOMPARE(Saved(path), opened);
    QCOMPARE(Form1->Diagnostics()->MergeLines(), QStringList());
    QCOMPARE(boxes.texts, QStringList());
}

// Merges come within the first minute of running (ten ticks a second), and
// the cloud settles into a few bodies.
void TestMerging::mergingExample()
{
    Program program;
    Boxes boxes;
    const QString example = ":/examples/7-merging-cloud.planets";
    QVERIFY(Form1->OpenSystem(example));
    const int start = Universe->PlanetCount();
    QVERIFY(start >= 30);
    int firstMerge = 0;
    for (int tick = 1; tick <= 600 && !firstMerge; ++tick) {
        Form1->Timer1Timer();
        if (Universe->PlanetCount() < start)
            firstMerge = tick;
    }
    QVERIFY(firstMerge > 0);
    Ticks(150);
    QVERIFY2(Universe->PlanetCount() <= 15, qPrintable(QString::number(Universe->PlanetCount())));
    QCOMPARE(boxes.texts, QStringList());
}

QTEST_MAIN(TestMerging)
#include "tst_merging.moc"
