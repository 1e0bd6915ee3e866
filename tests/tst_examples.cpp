// SPDX-License-Identifier: GPL-3.0-or-later
// The example systems as a user meets them: each opens without a message,
// runs 200 ticks without an error with its bodies on screen and apart, and
// its orbits close on themselves after one turn.
#include "uitest.h"

#include "ui/systemfile.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <optional>

namespace {

using uitest::Bodies;

QStringList Examples() { return QDir(":/examples").entryList(QDir::Files, QDir::Name); }

TPlanet &Body(const QString &name)
{
    const PPlanet cell = Universe->FindPlanet(name);
    if (!cell)
        qFatal("no body %s", qPrintable(name));
    return **cell;
}

double Distance(const TVector &a, const TVector &b)
{
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// Whether a body's circle shows inside the view.
bool OnScreen(const TPlanet &b)
{
    return !b.isHidden() && Universe->rect().contains(b.geometry().center());
}

} // namespace

class TestExamples : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyExampleHasATitle();
    void runs_data();
    void runs();
    void oneOrbit_data();
    void oneOrbit();

private:
    std::optional<uitest::Program> m_program;
    std::optional<uitest::Boxes> m_boxes;
};

void TestExamples::initTestCase() { QLocale::setDefault(QLocale::c()); }

void TestExamples::init()
{
    m_program.emplace();
    m_boxes.emplace();
}

void TestExamples::cleanup()
{
    m_boxes.reset();
    m_program.reset();
}

void TestExamples::everyExampleHasATitle()
{
    QVERIFY(Examples().size() >= 5);
    QStringList titles;
    for (const QString &name : Examples()) {
        QFile file(":/examples/" + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        TSystem system;
        QCOMPARE(ParseSystem(file.readAll(), system), QString());
        QVERIFY2(!system.title.isEmpty(), qPrintable(name));
        QVERIFY(name.endsWith(".planets"));
        titles << system.title;
    }
    titles.removeDuplicates();
    QCOMPARE(titles.size(), Examples().size());
}

void TestExamples::runs_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &name : Examples()) {
        // Bodies that merge touch by design: tests/tst_merging.cpp.
        QFile file(":/examples/" + name);
        TSystem system;
        if (file.open(QIODevice::ReadOnly) && ParseSystem(file.readAll(), system).isEmpty() &&
            system.collisions == TCollisions::Merge)
            continue;
        QTest::newRow(qPrintable(name)) << ":/examples/" + name;
    }
}

void TestExamples::runs()
{
    QFETCH(QString, path);
    QVERIFY(Form1->OpenSystem(path));
    QCOMPARE(m_boxes->texts, QStringList());
    QVERIFY(Universe->PlanetCount() >= 2);
    // Shown well from the start: in front of the viewer and on screen.
    for (const TPlanet *b : Bodies()) {
        QVERIFY2(b->FPosition.z > 0, qPrintable(b->FName));
        QVERIFY2(OnScreen(*b), qPrintable(b->FName));
    }
    QVERIFY2(Universe->FTrackLength > 0, "the orbits show as tracks");

    // The motion shows, and smoothly: at every tick some circle moves by a
    // pixel or more, and none leaps across the view.
    double slowestTick = 1e300, leap = 0;
    for (int tick = 0; tick < 200; ++tick) {
        QList<QPoint> was;
        for (const TPlanet *b : Bodies())
            was << b->geometry().center();
        Form1->Timer1Timer();
        const QList<TPlanet *> bodies = Bodies();
        double moved = 0;
        for (int i = 0; i < bodies.size(); ++i) {
            const TPlanet *b = bodies[i];
            QVERIFY2(OnScreen(*b), qPrintable(QString("%1 after tick %2").arg(b->FName).arg(tick)));
            const QPoint d = b->geometry().center() - was[i];
            moved = std::max(moved, std::hypot(double(d.x()), double(d.y())));
            // Touching bodies would feel no force.
            for (const TPlanet *o : bodies)
                if (o != b)
                    QVERIFY2(Distance(b->FPosition, o->FPosition) > 2 * (b->FRadius + o->FRadius),
                             qPrintable(b->FName + " near " + o->FName));
        }
        slowestTick = std::min(slowestTick, moved);
        leap = std::max(leap, moved);
        QCOMPARE(m_boxes->texts, QStringList());
    }
    QVERIFY2(slowestTick >= 1, qPrintable(QString::number(slowestTick)));
    QVERIFY2(leap <= 60, qPrintable(QString::number(leap)));
}

void TestExamples::oneOrbit_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("around");
    QTest::newRow("Earth around the Sun") << ":/examples/1-sun-earth-moon.planets"
                                          << "Earth"
                                          << "Sun";
    QTest::newRow("Moon around the Earth") << ":/examples/2-earth-moon.planets"
                                           << "Moon"
                                           << "Earth";
    QTest::newRow("Mercury around the Sun") << ":/examples/3-inner-planets.planets"
                                            << "Mercury"
                                            << "Sun";
    QTest::newRow("Io around Jupiter") << ":/examples/4-jupiter-moons.planets"
                                       << "Io"
                                       << "Jupiter";
}

// After one turn about its centre, the body is as far from it as at the start
// (within 1 %): the explicit Euler steps of the example's time scale keep the
// orbit closed.
void TestExamples::oneOrbit()
{
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, around);
    QVERIFY(Form1->OpenSystem(path));
    auto offset = [&] {
        const TVector a = Body(body).FPosition, c = Body(around).FPosition;
        return TVector{a.x - c.x, a.y - c.y, a.z - c.z};
    };
    const TVector start = offset();
    const double startDistance = VecLength(start);
    double turned = 0, angle = std::atan2(start.y, start.x);
    int ticks = 0;
    TVector now = start;
    while (turned < 2 * M_PI && ticks < 2000) {
        const TVector before = now;
        Form1->Timer1Timer();
        ++ticks;
        now = offset();
        const double next = std::atan2(now.y, now.x);
        double step = next - angle;
        if (step < -M_PI)
            step += 2 * M_PI;
        if (step > M_PI)
            step -= 2 * M_PI;
        QVERIFY2(step > 0, "turns one way");
        // Close the turn between the last two ticks, where the angle passes 2π.
        if (turned + step >= 2 * M_PI) {
            const double f = (2 * M_PI - turned) / step;
            now = {before.x + f * (now.x - before.x), before.y + f * (now.y - before.y),
                   before.z + f * (now.z - before.z)};
        }
        turned += step;
        angle = next;
    }
    QVERIFY2(ticks < 2000, "one orbit in time");
    QVERIFY2(ticks >= 20, "the motion is slow enough to be seen");
    const double distance = VecLength(now);
    QVERIFY2(std::fabs(distance / startDistance - 1) < 0.01,
             qPrintable(QString("%1 after %2 ticks, %3 at the start")
                            .arg(distance)
                            .arg(ticks)
                            .arg(startDistance)));
    QCOMPARE(m_boxes->texts, QStringList());
}

QTEST_MAIN(TestExamples)
#include "tst_examples.moc"
