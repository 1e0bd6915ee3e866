// SPDX-License-Identifier: GPL-3.0-or-later
// The run control: starting and stopping, what one tick does, the track length
// field and its effect on the tracks, sitting on and looking at a body from the
// editor's buttons, and how messages and errors behave while a run goes on.
#include "core/tick.h"
#include "platform/application.h"
#include "uitest.h"

#include "placebody.h"
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>

#include <QtTest>

#include <cmath>
#include <memory>

using namespace uitest;
using coretest::Finite;
using coretest::Same;
using coretest::Text;

namespace {

const double kUnit = 1e8; // the starting distance unit, in metres
const QString kInvalidTrack = QStringLiteral("Invalid value in input field!!");
const QString kStart = QStringLiteral("S&tart");
const QString kStop = QStringLiteral("S&top");

// Replaces a field's text in one edit: pasted over the selection, or deleted.
void Paste(QLineEdit *edit, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// Enters a body in the editor: its name, then "x y z vx vy vz mass radius" in
// the editor's units, then Save.
void AddBody(const QString &name, const QString &values)
{
    Type(Control<QComboBox>("PlanetList")->lineEdit(), name);
    const QStringList v = values.split(u' ', Qt::SkipEmptyParts);
    const char *const fields[] = {"X", "Y", "Z", "VX", "VY", "VZ", "Mass", "Polomer"};
    for (int i = 0; i < 8; ++i)
        Type(Control<QLineEdit>(fields[i]), v.value(i));
    Click("Save");
}

// Makes a body the editor's current one by typing its name.
void Select(const QString &name) { Type(Control<QComboBox>("PlanetList")->lineEdit(), name); }

// Delivers a click as the window system does, and tells whether both halves
// were handled to their end.
bool ClickDelivered(QWidget *control)
{
    const QPointF at = QRectF(control->rect()).center();
    const QPointF global = control->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    return QApplication::sendEvent(control, &press) && QApplication::sendEvent(control, &release);
}

double Distance(const TVector &a, const TVector &b)
{
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

} // namespace

class TestRunControl : public QObject {
    Q_OBJECT
private slots:
    void startToggles_data();
    void startToggles();
    void tickMovesBody_data();
    void tickMovesBody();
    void tickMatchesSingleSteps();
    void trackText_data();
    void trackText();
    void minusAloneIsReportedAtOnce();
    void trackLength_data();
    void trackLength();
    void sitOn();
    void lookAt_data();
    void lookAt();
    void messagesNeverStack();
    void tickErrorStopsRun_data();
    void tickErrorStopsRun();
    void tickErrorWaitsForOpenMessage();
    void errorsStayInHandlers_data();
    void errorsStayInHandlers();
};

void TestRunControl::startToggles_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("running");
    QTest::newRow("first press starts") << 1 << true;
    QTest::newRow("second press stops") << 2 << false;
    QTest::newRow("third press starts again") << 3 << true;
}

void TestRunControl::startToggles()
{
    QFETCH(int, presses);
    QFETCH(bool, running);
    Program program;
    Boxes boxes;
    for (int i = 0; i < presses; ++i)
        Click("Start");
    QCOMPARE(Control<QPushButton>("Start")->text(), running ? kStop : kStart);
    QCOMPARE(Form1->Timer1->isActive(), running);
    if (running)
        QCOMPARE(Form1->Timer1->interval(), kTickIntervalMs);
    QVERIFY(boxes.texts.isEmpty());
}

// A free body covers velocity × time scale in one tick, and every body gains
// one track point per frame.
void TestRunControl::tickMovesBody_data()
{
    QTest::addColumn<double>("timeScale"); // simulated seconds per tick
    QTest::addColumn<QString>("velocity"); // m/s
    QTest::addColumn<TVector>("displacement");
    QTest::newRow("a day along x") << 864000.0 << "1 0 0" << TVector{864000, 0, 0};
    QTest::newRow("ten seconds along x") << 10.0 << "1 0 0" << TVector{10, 0, 0};
    QTest::newRow("a day, slanted") << 864000.0 << "0 -2 3" << TVector{0, -1728000, 2592000};
}

void TestRunControl::tickMovesBody()
{
    QFETCH(double, timeScale);
    QFETCH(QString, velocity);
    QFETCH(TVector, displacement);
    Program program;
    Boxes boxes;
    AddBody("Probe", "0 0 1 " + velocity + " 1 0");
    Paste(Control<QLineEdit>("Track"), "1");
    Universe->FTimeScale = timeScale;
    TPlanet &probe = Body("Probe");
    const TVector start = probe.FPosition;
    const int points = probe.TrackCount();

    Click("Start");
    Form1->Timer1Timer();

    const double moved[] = {probe.FPosition.x - start.x, probe.FPosition.y - start.y,
                            probe.FPosition.z - start.z};
    const double expected[] = {displacement.x, displacement.y, displacement.z};
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::fabs(moved[i] - expected[i]) <= 1e-9 * timeScale,
                 QByteArray::number(moved[i], 'g', 17) + " instead of " +
                     QByteArray::number(expected[i], 'g', 17));
    QCOMPARE(probe.TrackCount(), points + 1);
    QVERIFY(boxes.texts.isEmpty());
}

// A tick's ten thousand steps are those of ten thousand single steps of a
// ten-thousandth of the time scale, bit for bit.
void TestRunControl::tickMatchesSingleSteps()
{
    Program program;
    Boxes boxes;
    AddBody("Earth", "0 0 5  0 30 0  1 0");
    AddBody("Moon", "1 0 5  0 -10 2  2 0.1");
    Paste(Control<QLineEdit>("Track"), "1");

    struct Copy {
        TUniverse *universe = new TUniverse(nullptr);
        std::unique_ptr<TUniverse> owner{universe};
    } copy;
    const QList<TPlanet *> bodies = Bodies();
    // Added oldest first, so that both lists run in the same order.
    for (auto it = bodies.crbegin(); it != bodies.crend(); ++it) {
        const TPlanet &b = **it;
        PlaceBody(copy.universe, b.FName, b.FPosition, b.FVelocity, b.FMass, b.FRadius).FForce =
            b.FForce;
    }
    const double dt = Universe->FTimeScale / kStepsPerTick;
    for (int i = 0; i < kStepsPerTick; ++i)
        copy.universe->Step(dt);
    QList<int> points;
    for (const TPlanet *b : bodies)
        points << b->TrackCount();

    Form1->Timer1Timer();

    for (qsizetype i = 0; i < bodies.size(); ++i) {
        const TPlanet &b = *bodies[i];
        const TPlanet &c = **copy.universe->FindPlanet(b.FName);
        COMPARE_VECTORS(Same, b.FPosition, c.FPosition);
        COMPARE_VECTORS(Same, b.FVelocity, c.FVelocity);
        QCOMPARE(b.TrackCount(), points[i] + 1);
    }
    // The pull did something: the Earth left its straight line in x.
    QVERIFY(Body("Earth").FPosition.x > 0);
    QVERIFY(boxes.texts.isEmpty());
}

// The field holds seconds of track; the universe keeps tenths, rounded half
// to even, within 32 bits. Each text goes in as one edit.
void TestRunControl::trackText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("message");
    QTest::addColumn<int>("length");
    const int before = 70; // from "7"
    QTest::newRow("half a tenth, down to even zero") << "0.05" << false << 0;
    QTest::newRow("2.5 tenths, down to even") << "0.25" << false << 2;
    QTest::newRow("3.5 tenths, up to even") << "0.35" << false << 4;
    QTest::newRow("whole tenths") << "1.5" << false << 15;
    QTest::newRow("largest 32-bit length") << "214748364.7" << false << 2147483647;
    QTest::newRow("past the largest length") << "214748364.8" << true << before;
    QTest::newRow("negative") << "-1" << false << -10;
    QTest::newRow("not a number") << "abc" << true << before;
    QTest::newRow("emptied") << "" << false << before;
}

void TestRunControl::trackText()
{
    QFETCH(QString, text);
    QFETCH(bool, message);
    QFETCH(int, length);
    Program program;
    Boxes boxes;
    auto *track = Control<QLineEdit>("Track");
    Paste(track, "7");
    QCOMPARE(Universe->FTrackLength, 7 * kTrackPointsPerSecond);

    Paste(track, text);
    QCOMPARE(track->text(), text);
    QCOMPARE(boxes.texts, message ? QStringList{kInvalidTrack} : QStringList{});
    QCOMPARE(Universe->FTrackLength, length);
}

void TestRunControl::minusAloneIsReportedAtOnce()
{
    Program program;
    Boxes boxes;
    auto *track = Control<QLineEdit>("Track");
    QTest::keyClick(track, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(track, Qt::Key_Backspace);
    QVERIFY(boxes.texts.isEmpty());
    QTest::keyClick(track, '-');
    QCOMPARE(boxes.texts, QStringList{kInvalidTrack});
    QTest::keyClick(track, '1');
    QCOMPARE(Universe->FTrackLength, -kTrackPointsPerSecond);
    QCOMPARE(boxes.texts.size(), 1);
}

// After ten frames of a 2 s track (ten points), a new length takes effect at
// the next frame: a track keeps at most length + 2 points, none when off,
// only the newest when negative.
void TestRunControl::trackLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("points");
    // A 2 s track keeps its length plus two points: the newest and the oldest.
    const int twoSeconds = 2 * kTrackPointsPerSecond;
    QTest::newRow("still growing") << "2" << 11 << twoSeconds + 1;
    QTest::newRow("full at length plus two") << "2" << 12 << twoSeconds + 2;
    QTest::newRow("stays full") << "2" << 20 << twoSeconds + 2;
    QTest::newRow("shorter length trims") << "0.5" << 1 << kTrackPointsPerSecond / 2 + 2;
    QTest::newRow("off removes the track") << "0" << 1 << 0;
    QTest::newRow("negative keeps the newest point") << "-1" << 1 << 1;
}

void TestRunControl::trackLength()
{
    QFETCH(QString, text);
    QFETCH(int, frames);
    QFETCH(int, points);
    Program program;
    Boxes boxes;
    AddBody("Probe", "0 0 1  1 0 0  1 0");
    TPlanet &probe = Body("Probe");
    QCOMPARE(probe.TrackCount(), 0);
    auto *track = Control<QLineEdit>("Track");
    Paste(track, "2");
    Click("Start");
    for (int i = 0; i < 10; ++i)
        Form1->Timer1Timer();
    QCOMPARE(probe.TrackCount(), 10);

    Paste(track, text);
    for (int i = 0; i < frames; ++i)
        Form1->Timer1Timer();
    QCOMPARE(probe.TrackCount(), points);
    QVERIFY(boxes.texts.isEmpty());
}

// The viewer moves onto the near surface of the body: the frame is drawn at
// once, the body lies behind the viewer, and velocities read relative to it.
void TestRunControl::sitOn()
{
    Program program;
    Boxes boxes;
    AddBody("Ship", "1 2 3  4 5 6  1 0.5");
    AddBody("Moon", "1 2 13  0 0 0  1 0.25");
    Select("Ship");
    auto *sitOn = Control<QPushButton>("SitOn");
    QCOMPARE(sitOn->text(), QStringLiteral("Sit &on"));

    QTest::mouseClick(sitOn, Qt::LeftButton);
    const TPlanet &ship = Body("Ship");
    const TPlanet &moon = Body("Moon");
    COMPARE_VECTORS(Same, ship.FPosition, (TVector{0, 0, -0.5 * kUnit}));
    QVERIFY(ship.isHidden());
    COMPARE_VECTORS(Same, moon.FPosition, (TVector{0, 0, 9.5 * kUnit}));
    QVERIFY(!moon.isHidden());
    QCOMPARE(sitOn->text(), QStringLiteral("Get &off"));
    for (const char *field : {"VX", "VY", "VZ"})
        QCOMPARE(Control<QLineEdit>(field)->text(), QStringLiteral("0"));
    QCOMPARE(Universe->FSitOn, Universe->FindPlanet("Ship"));

    QTest::mouseClick(sitOn, Qt::LeftButton);
    QCOMPARE(sitOn->text(), QStringLiteral("Sit &on"));
    QVERIFY(!Universe->FSitOn);
    QVERIFY(boxes.texts.isEmpty());
}

// Looking at a body in front of the viewer turns the whole system about the
// viewer until the body is straight ahead; a target off both axes needs two
// frames.
void TestRunControl::lookAt_data()
{
    QTest::addColumn<QString>("target"); // position in distance units
    QTest::newRow("right and up") << "3 4 5";
    QTest::newRow("left and down") << "-2 -1 1";
    QTest::newRow("wide of both axes") << "-5 3 2";
    QTest::newRow("beside the viewer") << "2 0 0";
}

void TestRunControl::lookAt()
{
    QFETCH(QString, target);
    Program program;
    Boxes boxes;
    // Massless bodies at rest: only the camera moves them.
    AddBody("Star", target + " 0 0 0  0 0");
    AddBody("Other", "1 1 1  0 0 0  0 0");
    const TPlanet &star = Body("Star");
    const TPlanet &other = Body("Other");
    const double range = Distance(star.FPosition, {0, 0, 0});
    const double apart = Distance(star.FPosition, other.FPosition);
    Select("Star");
    auto *lookAt = Control<QPushButton>("LookAt");
    QCOMPARE(lookAt->text(), QStringLiteral("Loo&k at"));

    QTest::mouseClick(lookAt, Qt::LeftButton);
    QCOMPARE(lookAt->text(), QStringLiteral("Fixed loo&k"));
    QCOMPARE(Universe->FLookAt, Universe->FindPlanet("Star"));
    Form1->Timer1Timer();

    const double tolerance = 1e-9 * range;
    QVERIFY2(std::fabs(star.FPosition.x) <= tolerance && std::fabs(star.FPosition.y) <= tolerance,
             Text(star.FPosition));
    QVERIFY(std::fabs(star.FPosition.z - range) <= tolerance);
    QVERIFY(!star.isHidden());
    // A turn: the other body kept its distances.
    QVERIFY(std::fabs(Distance(star.FPosition, other.FPosition) - apart) <= tolerance);

    QTest::mouseClick(lookAt, Qt::LeftButton);
    QCOMPARE(lookAt->text(), QStringLiteral("Loo&k at"));
    QVERIFY(!Universe->FLookAt);
    QVERIFY(boxes.texts.isEmpty());
}

// An invalid track text during a run is reported once: ticks while its box is
// open open no other, ticks after it do not repeat it, and only the user's
// next invalid text is reported again.
void TestRunControl::messagesNeverStack()
{
    Program program;
    Boxes boxes;
    AddBody("Probe", "0 0 1  1 0 0  1 0");
    auto *track = Control<QLineEdit>("Track");
    Click("Start");
    boxes.whileOpen = [&boxes] {
        for (int i = 0; i < 3; ++i) {
            Form1->Timer1Timer();
            QCoreApplication::processEvents();
            boxes.Count();
        }
    };

    Paste(track, "abc");
    QCOMPARE(boxes.texts, QStringList{kInvalidTrack});
    QCOMPARE(boxes.mostOpen, 1);
    QVERIFY(!boxes.whileOpen); // the ticks did run under the box

    for (int i = 0; i < 3; ++i) {
        Form1->Timer1Timer();
        QCoreApplication::processEvents();
    }
    QCOMPARE(boxes.texts.size(), 1);

    Paste(track, "abd");
    QCOMPARE(boxes.texts, (QStringList{kInvalidTrack, kInvalidTrack}));
    QCOMPARE(boxes.mostOpen, 1);
    QCOMPARE(Control<QPushButton>("Start")->text(), kStop);
}

// A tick that fails stops the run and reports the error once; the bodies keep
// finite values.
void TestRunControl::tickErrorStopsRun_data()
{
    QTest::addColumn<QStringList>("bodies"); // "name x y z vx vy vz mass radius"
    // 10^12 m/s for a day puts the body 8.64 · 10^9 pixels off centre.
    QTest::newRow("too far to draw after the step") << QStringList{"Probe 0 0 0 1E12 0 0 1 0"};
    QTest::newRow("force overflows")
        << QStringList{"Heavy 0 0 1 0 0 0 1E280 0", "Weighty 1 0 1 0 0 0 1E280 0"};
}

void TestRunControl::tickErrorStopsRun()
{
    QFETCH(QStringList, bodies);
    Program program;
    Boxes boxes;
    for (const QString &body : bodies)
        AddBody(body.section(u' ', 0, 0), body.section(u' ', 1));
    QVERIFY(boxes.texts.isEmpty());
    Click("Start");

    Form1->Timer1Timer();
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY(!boxes.texts[0].isEmpty());
    QCOMPARE(Control<QPushButton>("Start")->text(), kStart);
    QVERIFY(!Form1->Timer1->isActive());
    for (const TPlanet *b : Bodies())
        QVERIFY2(Finite(b->FPosition) && Finite(b->FVelocity) && Finite(b->FForce),
                 qPrintable(b->FName));
}

// A failing tick while another message is open waits for it to close.
void TestRunControl::tickErrorWaitsForOpenMessage()
{
    Program program;
    Boxes boxes;
    AddBody("Probe", "0 0 0  1E12 0 0  1 0");
    Click("Start");
    boxes.whileOpen = [&boxes] {
        Form1->Timer1Timer();
        QCoreApplication::processEvents();
        boxes.Count();
    };

    Paste(Control<QLineEdit>("Track"), "x");
    QCOMPARE(boxes.texts, QStringList{kInvalidTrack});
    QCOMPARE(Control<QPushButton>("Start")->text(), kStart);
    QVERIFY(!Form1->Timer1->isActive());
    QTRY_COMPARE(boxes.texts.size(), 2);
    QVERIFY(boxes.texts[1] != kInvalidTrack);
    QCOMPARE(boxes.mostOpen, 1);
}

// With a body flung out of drawing range every frame fails. The handler that
// meets the error reports it itself and its event is handled to its end: an
// exception must not unwind through Qt's widget code, which is built without
// exception support and would leak and leave its own work half done.
void TestRunControl::errorsStayInHandlers_data()
{
    QTest::addColumn<QString>("action");
    for (const char *action : {"Save", "Delete", "SitOn", "LookAt", "resize", "Ok", "Escape"})
        QTest::newRow(action) << action;
}

void TestRunControl::errorsStayInHandlers()
{
    QFETCH(QString, action);
    Program program;
    Boxes boxes;
    AddBody("Near", "0 0 1  0 0 0  1 0");
    AddBody("Probe", "0 0 1  1E12 0 0  1 0");
    Form1->Timer1Timer(); // the probe leaves the drawing range
    QCOMPARE(boxes.texts.size(), 1);
    const QString error = boxes.texts[0];
    Select("Near");

    bool delivered = false;
    if (action == "resize") {
        QResizeEvent resize(Form1->size() + QSize(10, 10), Form1->size());
        delivered = QApplication::sendEvent(Form1, &resize);
    } else if (action == "Ok" || action == "Escape") {
        Click("Preferences");
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        delivered = action == "Ok" ? ClickDelivered(Preferences->Ok)
                                   : QApplication::sendEvent(Preferences, &escape);
        QVERIFY(!Preferences->isVisible());
        QVERIFY(Form1->isEnabled());
    } else {
        delivered = ClickDelivered(Control<QPushButton>(qPrintable(action)));
    }
    QVERIFY(delivered);
    QCOMPARE(boxes.texts, (QStringList{error, error}));
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TestRunControl test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_runcontrol.moc"
