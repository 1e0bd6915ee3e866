// SPDX-License-Identifier: GPL-3.0-or-later
// The way back: Undo and Redo of every kind of change, Back and Forward
// through the ticks of a run, the History window, the memory budget, and a
// failed tick. Each compares complete dumps of the system's bits and the
// grabbed view.
#include "core/history.h"
#include "ui/diagnostics.h"
#include "ui/historywindow.h"
#include "uitest.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSlider>

#include <cstring>

using namespace uitest;

namespace {

// Every stored value of the system, as bytes: the bodies in list order with
// their tracks, the anchors, units, scales and track length.
QByteArray Dump()
{
    QByteArray d;
    auto add = [&d](const auto &value) {
        d.append(reinterpret_cast<const char *>(&value), sizeof value);
    };
    const TUniverse &u = *Universe;
    int i = 0;
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next, ++i) {
        const TPlanet &b = **node->planet;
        d.append(b.FName.toUtf8()).append('\0');
        add(b.FPosition), add(b.FVelocity), add(b.FForce), add(b.FMass), add(b.FRadius);
        add(b.BrushColor().rgba());
        add(b.isHidden());
        add(b.geometry());
        for (const TTrackPoint *p = b.FTrack; p; p = p->next)
            add(p->value);
        d.append("|");
        if (node->planet == u.FSitOn)
            d.append("sit on");
        if (node->planet == u.FLookAt)
            d.append("look at");
    }
    add(u.FGravity), add(u.FVelocityUnit), add(u.FTimeScale), add(u.FMassUnit), add(u.FForceScale),
        add(u.FDistanceUnit), add(u.FTrackLength), add(u.FElapsed), add(u.FIntegrator),
        add(u.FCollisions);
    add(u.FIntegratorState == TIntegratorState{});
    d.append(Form1->Track->text().toUtf8());
    return d;
}

QImage View() { return Universe->grab().toImage(); }

// What the user sees of a moment: the view with what lies over it (the
// elapsed time, the scale legend), the whole diagnostics window, and what
// the History window says of the moment.
struct Seen {
    QImage view, diagnostics;
    QString moment;
    bool operator==(const Seen &) const = default;
};

Seen Look()
{
    // The plots relabel their axes when their layout next runs.
    QCoreApplication::processEvents();
    const auto *history = Form1->findChild<THistoryWindow *>("HistoryWindow");
    return {Form1->grab(Universe->geometry()).toImage(), Form1->Diagnostics()->grab().toImage(),
            history ? history->Moment->text().section(" · ", 1) : QString()};
}

QAction *Action(const char *name) { return Form1->findChild<QAction *>(QLatin1String(name)); }

void Select(const QString &name) { Type(Control<QComboBox>("PlanetList")->lineEdit(), name); }

// Opens an example as a change of its own, then makes a frame or two so the
// tracks have points.
void OpenJupiter()
{
    QVERIFY(Form1->OpenSystem(QStringLiteral(":/examples/4-jupiter-moons.planets")));
}

// Runs ticks as the timer would.
void Ticks(int n)
{
    for (int i = 0; i < n; ++i)
        Form1->Timer1Timer();
}

// Presses a key combination where the window has the focus on a button, as a
// user's last click leaves it.
void PressOnWindow(const QKeySequence &keys)
{
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QPushButton *start = Control<QPushButton>("Start");
    start->setFocus();
    const QKeyCombination k = keys[0];
    QTest::keyClick(start, k.key(), k.keyboardModifiers());
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void changesUndoAndRedo_data();
    void changesUndoAndRedo();
    void textFieldKeepsItsOwnUndo();
    void newChangeDropsRedo();
    void runIsOneStep();
    void rewindAndRunAgain_data();
    void rewindAndRunAgain();
    void historyWindowJumps();
    void budgetDropsOldestFirst();
    void failedTickKeepsLastWholeTick();
    void everythingFollowsTheWayBack_data();
    void everythingFollowsTheWayBack();
    void tickCountOutlivesTheBudget();
};

void TestHistory::changesUndoAndRedo_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<QString>("via"); // menu, or the keys of Undo and Redo
    const QString changes[][2] = {
        {"add", "Undo add Ceres"},
        {"edit", "Undo edit Io"},
        {"delete", "Undo delete Io"},
        {"units", "Undo units"},
        {"open", "Undo open Sun, Earth and Moon"},
        {"sit on", "Undo sit on Io"},
        {"get off", "Undo get off Io"},
        {"look at", "Undo look at Io"},
        {"fixed look", "Undo fixed look"},
        {"track", "Undo track length"},
        {"integrator", "Undo integrator Leapfrog"},
        {"collisions", "Undo collisions merge"},
    };
    for (const auto &c : changes)
        QTest::newRow(qPrintable(c[0])) << c[0] << c[1] << "menu";
    QTest::newRow("delete, Ctrl+Z and Ctrl+Shift+Z") << "delete"
                                                     << "Undo delete Io"
                                                     << "shift";
    QTest::newRow("delete, Ctrl+Z and Ctrl+Y") << "delete"
                                               << "Undo delete Io"
                                               << "y";
}

void TestHistory::changesUndoAndRedo()
{
    QFETCH(QString, change);
    QFETCH(QString, undoText);
    QFETCH(QString, via);
    Program program;
    Boxes boxes;
    OpenJupiter();
    Click("Start");
    Ticks(3);
    Click("Start");
    Select("Io");
    if (change == "get off")
        Click("SitOn");
    if (change == "fixed look")
        Click("LookAt");

    const QByteArray before = Dump();
    const QImage beforeView = View();
    if (change == "add") {
        Select("Ceres");
        Type(Control<QLineEdit>("X"), "3");
        Click("Save");
    } else if (change == "edit") {
        Type(Control<QLineEdit>("Mass"), "1");
        Click("Save");
    } else if (change == "delete") {
        Click("Delete");
    } else if (change == "units") {
        Click("Preferences");
        Type(Control<QLineEdit>(Preferences, "DistPow"), "9");
        Click(Preferences, "Ok");
    } else if (change == "open") {
        QVERIFY(Form1->OpenSystem(":/examples/1-sun-earth-moon.planets"));
    } else if (change == "sit on" || change == "get off") {
        Click("SitOn");
    } else if (change == "look at" || change == "fixed look") {
        Click("LookAt");
    } else if (change == "track") {
        Type(Control<QLineEdit>("Track"), "4.5");
    } else if (change == "integrator") {
        Action("IntegratorLeapfrog")->trigger();
    } else if (change == "collisions") {
        Action("CollisionsMerge")->trigger();
        QVERIFY(Action("CollisionsMerge")->isChecked());
    }
    QVERIFY(boxes.texts.isEmpty());
    const QByteArray after = Dump();
    const QImage afterView = View();
    QVERIFY(after != before);
    QCOMPARE(Action("Undo")->text(), undoText);

    if (via == "menu")
        Action("Undo")->trigger();
    else
        PressOnWindow(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QVERIFY(Dump() == before);
    QCOMPARE(View(), beforeView);
    QCOMPARE(Action("Redo")->text(), "Redo" + undoText.mid(4));

    if (via == "menu")
        Action("Redo")->trigger();
    else if (via == "shift")
        PressOnWindow(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    else
        PressOnWindow(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QVERIFY(Dump() == after);
    QCOMPARE(View(), afterView);
    QVERIFY(!Action("Redo")->isEnabled());
}

// Ctrl+Z in a focused text field undoes its typing and nothing else.
void TestHistory::textFieldKeepsItsOwnUndo()
{
    Program program;
    OpenJupiter();
    Select("Io");
    Click("Delete");
    const QByteArray deleted = Dump();
    QLineEdit *x = Control<QLineEdit>("X");
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    x->setFocus();
    const QString typedOver = x->text();
    QTest::keyClicks(x, "77");
    const QString typed = x->text();
    QTest::keyClick(x, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(x->text(), typedOver);
    QTest::keyClick(x, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(x->text(), typed);
    QVERIFY(Dump() == deleted);
    QCOMPARE(Action("Undo")->text(), QString("Undo delete Io"));
    // The same keys on a button undo the delete.
    PressOnWindow(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QVERIFY(FindBody("Io"));
}

void TestHistory::newChangeDropsRedo()
{
    Program program;
    OpenJupiter();
    Select("Io");
    Click("Delete");
    Action("Undo")->trigger();
    QVERIFY(Action("Redo")->isEnabled());
    Select("Europa");
    Click("Delete");
    QVERIFY(!Action("Redo")->isEnabled());
    QCOMPARE(Action("Undo")->text(), QString("Undo delete Europa"));
    // Io is back, and stays: the delete of Io cannot be redone.
    QVERIFY(FindBody("Io"));
    Action("Undo")->trigger();
    QVERIFY(FindBody("Europa") && FindBody("Io"));
    // Before the example was opened: the empty start.
    Action("Undo")->trigger();
    QVERIFY(Bodies().isEmpty());
    QVERIFY(!Action("Undo")->isEnabled());
}

// A run from Start to Stop is one step; Undo returns to the moment Start was
// pressed, Redo to where it stopped.
void TestHistory::runIsOneStep()
{
    Program program;
    OpenJupiter();
    const QByteArray atStart = Dump();
    Click("Start");
    Ticks(5);
    Click("Start");
    const QByteArray atStop = Dump();
    QCOMPARE(Action("Undo")->text(), QString("Undo run"));
    Action("Undo")->trigger();
    QVERIFY(Dump() == atStart);
    QCOMPARE(Action("Undo")->text(), QString("Undo open Jupiter and its four large moons"));
    Action("Redo")->trigger();
    QVERIFY(Dump() == atStop);

    // Undo while running stops the run first.
    Click("Start");
    Ticks(2);
    const QByteArray secondStart = atStop;
    Action("Undo")->trigger();
    QCOMPARE(Control<QPushButton>("Start")->text(), QString("S&tart"));
    QVERIFY(Dump() == secondStart);
}

void TestHistory::rewindAndRunAgain_data()
{
    QTest::addColumn<bool>("sitOn");
    QTest::addColumn<bool>("lookAt");
    QTest::addColumn<QString>("integrator"); // the action that chooses it
    QTest::newRow("no anchor") << false << false << "IntegratorEuler";
    QTest::newRow("sit on") << true << false << "IntegratorEuler";
    QTest::newRow("look at") << false << true << "IntegratorEuler";
    QTest::newRow("both") << true << true << "IntegratorEuler";
    QTest::newRow("leapfrog, sit on") << true << false << "IntegratorLeapfrog";
    QTest::newRow("IAS15") << false << false << "IntegratorIAS15";
    QTest::newRow("IAS15, both") << true << true << "IntegratorIAS15";
}

// Run 50 ticks, back to tick 20, run 30 more: the bits of the uninterrupted
// tick 50, and the view at tick 20 as it was shown then, whatever the
// integrator carries from tick to tick.
void TestHistory::rewindAndRunAgain()
{
    QFETCH(bool, sitOn);
    QFETCH(bool, lookAt);
    QFETCH(QString, integrator);
    Program program;
    OpenJupiter();
    Action(qPrintable(integrator))->trigger();
    if (sitOn) {
        Select("Jupiter");
        Click("SitOn");
    }
    if (lookAt) {
        Select("Ganymede");
        Click("LookAt");
    }
    Click("Start");
    Ticks(20);
    const QByteArray tick20 = Dump();
    const QImage view20 = View();
    Ticks(30);
    const QByteArray tick50 = Dump();
    const QImage view50 = View();
    Click("Start");

    QVERIFY(!Action("ForwardTick")->isEnabled());
    for (int i = 0; i < 30; ++i) {
        QVERIFY(Action("BackTick")->isEnabled());
        Action("BackTick")->trigger();
    }
    QVERIFY(Dump() == tick20);
    QCOMPARE(View(), view20);
    Action("ForwardTick")->trigger();
    Action("BackTick")->trigger();
    QVERIFY(Dump() == tick20);

    Click("Start");
    Ticks(30);
    Click("Start");
    QVERIFY(Dump() == tick50);
    QCOMPARE(View(), view50);
    // The later ticks went when the run began again at tick 20.
    QVERIFY(!Action("ForwardTick")->isEnabled());
}

void TestHistory::historyWindowJumps()
{
    Program program;
    OpenJupiter();
    Click("Start");
    Ticks(10);
    const QByteArray tick10 = Dump();
    const QImage view10 = View();
    Ticks(5);
    Click("Start");
    const QByteArray tick15 = Dump();

    Action("History")->trigger();
    auto *window = Form1->findChild<THistoryWindow *>("HistoryWindow");
    QVERIFY(window && window->isVisible());
    QSlider *slider = window->findChild<QSlider *>("HistorySlider");
    QVERIFY(slider->isEnabled());
    QCOMPARE(slider->value(), slider->maximum());
    // The user drags it back five ticks, with the keyboard.
    slider->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(slider, Qt::Key_Left);
    QVERIFY(Dump() == tick10);
    QCOMPARE(View(), view10);
    const double elapsed = Universe->FElapsed;
    QVERIFY(window->Moment->text().contains("Tick 10 of a run"));
    QVERIFY(window->Moment->text().contains(ElapsedText(elapsed)));
    QTest::keyClick(slider, Qt::Key_End);
    QVERIFY(Dump() == tick15);

    // While a run goes on, the slider waits.
    Click("Start");
    QVERIFY(!slider->isEnabled());
    Click("Start");
}

// With a tiny budget the history never holds more than it, keeps the newest
// and drops the oldest first; tracks are shared between the copies of ticks.
void TestHistory::budgetDropsOldestFirst()
{
    Program program;
    OpenJupiter();
    THistory &h = Form1->History();
    Click("Start");
    Ticks(100);
    // A tick adds a few hundred bytes, not its 400-point tracks again.
    const int64_t perTick = h.Bytes() / h.Count();
    QVERIFY2(perTick < 2000, qPrintable(QString::number(perTick)));

    const int64_t budget = 48 * 1024;
    h.SetBudget(budget);
    QVERIFY(h.Bytes() <= budget);
    const double oldest = h.At(0).state.elapsed;
    for (int i = 0; i < 200; ++i) {
        Form1->Timer1Timer();
        QVERIFY(h.Bytes() <= budget);
    }
    QVERIFY(h.Count() > 10);
    QVERIFY(h.At(0).state.elapsed > oldest);
    QCOMPARE(h.Current(), h.Count() - 1);
    Click("Start");
    const QByteArray last = Dump();
    // The oldest kept tick is as far back as one can go, and comes back whole.
    int steps = 0;
    while (Action("BackTick")->isEnabled() && steps <= h.Count()) {
        Action("BackTick")->trigger();
        ++steps;
    }
    QCOMPARE(steps, h.Count() - 1);
    QCOMPARE(Universe->FElapsed, h.At(0).state.elapsed);
    for (int i = 0; i < steps && Action("ForwardTick")->isEnabled(); ++i)
        Action("ForwardTick")->trigger();
    QVERIFY(Dump() == last);
}

// A tick that fails leaves the last whole tick in the history; the first
// step back returns to it.
void TestHistory::failedTickKeepsLastWholeTick()
{
    Program program;
    Boxes boxes;
    OpenJupiter();
    // 10^12 m/s: 9 · 10^8 pixels a tick at this example's scale, out of
    // drawing range in the third frame.
    Select("Probe");
    const char *const fields[] = {"X", "Y", "Z", "VX", "VY", "VZ", "Mass", "Polomer"};
    const char *const values[] = {"0", "0", "0", "1E9", "0", "0", "1", "0"};
    for (int i = 0; i < 8; ++i)
        Type(Control<QLineEdit>(fields[i]), values[i]);
    Click("Save");
    Click("Start");
    Ticks(1);
    const QByteArray tick1 = Dump();
    Ticks(1);
    const QByteArray tick2 = Dump();
    const QImage view2 = View();
    Form1->Timer1Timer();
    QTRY_COMPARE(boxes.texts.size(), 1);
    QCOMPARE(Control<QPushButton>("Start")->text(), QString("S&tart"));
    QVERIFY(Dump() != tick2);

    QVERIFY(Action("BackTick")->isEnabled());
    Action("BackTick")->trigger();
    QVERIFY(Dump() == tick2);
    QCOMPARE(View(), view2);
    Action("BackTick")->trigger();
    QVERIFY(Dump() == tick1);
    QVERIFY(Action("ForwardTick")->isEnabled());
    Action("ForwardTick")->trigger();
    QVERIFY(Dump() == tick2);
    QVERIFY(!Action("ForwardTick")->isEnabled());
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"

void TestHistory::everythingFollowsTheWayBack_data()
{
    QTest::addColumn<QString>("way");
    for (const char *way : {"back", "forward", "slider", "undo", "redo", "undo an edit"})
        QTest::newRow(way) << way;
}

// With the elapsed time shown and the Diagnostics and History windows open,
// going to a moment any way back shows it as it was shown at that moment:
// the view with its elapsed time, the diagnostics' numbers, reference and
// plots, and the History window's words for it.
void TestHistory::everythingFollowsTheWayBack()
{
    QFETCH(QString, way);
    Program program;
    Boxes boxes;
    Action("ShowElapsed")->setChecked(true);
    OpenJupiter();
    Action("ShowDiagnostics")->trigger();
    Action("History")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(Form1->Diagnostics()));
    const Seen atStart = Look();
    Click("Start");
    Ticks(10);
    const Seen atTick10 = Look();
    if (way == "undo an edit") {
        // The edit takes a new reference for the diagnostics.
        Click("Start");
        Select("Io");
        Type(Control<QLineEdit>("Mass"), "10");
        Click("Save");
        Click("Start");
    }
    Ticks(10);
    Click("Start");
    const Seen atEnd = Look();
    QVERIFY(!(atEnd == atTick10));

    Seen expected = atTick10;
    if (way == "back") {
        for (int i = 0; i < 10; ++i)
            Action("BackTick")->trigger();
    } else if (way == "forward") {
        for (int i = 0; i < 15; ++i)
            Action("BackTick")->trigger();
        for (int i = 0; i < 5; ++i)
            Action("ForwardTick")->trigger();
    } else if (way == "slider") {
        QSlider *slider = Form1->findChild<QSlider *>("HistorySlider");
        slider->setFocus();
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(slider, Qt::Key_Left);
    } else if (way == "undo") {
        Action("Undo")->trigger();
        expected = atStart;
    } else if (way == "redo") {
        Action("Undo")->trigger();
        Action("Redo")->trigger();
        expected = atEnd;
    } else if (way == "undo an edit") {
        Action("Undo")->trigger();
        Action("Undo")->trigger();
        // The moment before the edit, with Io's name in the name box: the
        // same system, which the History window calls the moment before a
        // change.
        // (Ticks waits for ten ticks at least: a slow machine may run one
        // more before Stop.)
        expected.moment.replace(QRegularExpression("^Tick \\d+ of a run"), "Before a change");
    }
    const Seen now = Look();
    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(now.moment, expected.moment);
    QCOMPARE(now.view, expected.view);
    QCOMPARE(now.diagnostics, expected.diagnostics);
}

// The History window names a tick by its place in the whole run, also once
// the budget has dropped the run's first ticks.
void TestHistory::tickCountOutlivesTheBudget()
{
    Program program;
    OpenJupiter();
    THistory &h = Form1->History();
    Action("History")->trigger();
    auto *window = Form1->findChild<THistoryWindow *>("HistoryWindow");
    QSlider *slider = window->findChild<QSlider *>("HistorySlider");
    // The elapsed time after each tick, by the tick's number.
    QList<double> elapsed{Universe->FElapsed};
    Click("Start");
    for (int tick = 1; tick <= 60; ++tick) {
        Ticks(1);
        elapsed << Universe->FElapsed;
        if (tick == 20)
            h.SetBudget(h.Bytes() / 2);
    }
    Click("Start");
    QVERIFY(h.Dropped() > 0);
    QVERIFY(window->Moment->text().contains("Tick 60 of a run"));
    QCOMPARE(h.At(0).kind, THistory::Kind::Tick);
    for (int i = 0; i < h.Count(); ++i) {
        slider->setValue(i);
        const QString text = window->Moment->text();
        const QString tick = text.section("Tick ", 1).section(' ', 0, 0);
        bool number = false;
        const int n = tick.toInt(&number);
        QVERIFY2(number && n >= 1 && n <= 60, qPrintable(text));
        QCOMPARE(Universe->FElapsed, elapsed[n]);
    }
}
