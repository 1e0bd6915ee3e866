// SPDX-License-Identifier: GPL-3.0-or-later
// The view in the user's hands: the wheel, drags and keys on the view zoom,
// turn and move the picture; every change undone returns the picture pixel
// for pixel, Reset view gives the untouched picture, Fit brings every body in
// front into the picture, names stand beside the circles and tracks take the
// bodies' colours. Through all of it every stored bit of every body stays as
// it was: the view is the picture's alone.
//
// With SIM_VIEW_PICTURES=FOLDER the example pictures are saved there as PNGs.
#include "uitest.h"

#include "core/history.h"
#include "core/view.h"
#include "ui/systemfile.h"
#include "ui/viewcontrol.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <optional>

using namespace uitest;

namespace {

const QString kJupiter = QStringLiteral(":/examples/4-jupiter-moons.planets");
const QString kInner = QStringLiteral(":/examples/3-inner-planets.planets");
const QString kEarthMoon = QStringLiteral(":/examples/2-earth-moon.planets");

// Every stored bit of every body and of the system: what the view must
// never change.
QByteArray Bits()
{
    QByteArray d;
    auto add = [&d](const auto &value) {
        d.append(reinterpret_cast<const char *>(&value), sizeof value);
    };
    for (const TPlanetNode *node = Universe->FPlanets; node; node = node->next) {
        const TPlanet &b = **node->planet;
        d.append(b.FName.toUtf8()).append('\0');
        add(b.FPosition), add(b.FVelocity), add(b.FForce), add(b.FMass), add(b.FRadius);
        add(b.BrushColor().rgba());
        add(b.TrackStamp()), add(b.TrackRecords());
        for (const TTrackPoint *p = b.FTrack; p; p = p->next)
            add(p->value);
        d.append('|');
    }
    add(Universe->FTrackLength), add(Universe->FElapsed), add(Universe->FDistanceUnit);
    add(Universe->FIntegratorState == TIntegratorState{});
    return d;
}

QImage Picture() { return Universe->grab().toImage(); }

QAction *Action(const char *name)
{
    auto *action = Form1->findChild<QAction *>(QLatin1String(name));
    if (!action)
        qFatal("No action named %s", name);
    return action;
}

// Opens a system as the Examples menu does and runs ticks, so that tracks
// show.
void Open(const QString &path, int ticks = 12)
{
    QVERIFY(Form1->OpenSystem(path));
    for (int k = 0; k < ticks; ++k)
        Form1->Timer1Timer();
    QCoreApplication::processEvents();
}

// A point of the view's background: no circle under it.
QPoint Background()
{
    for (int y = Universe->height() - 30; y > 30; y -= 7)
        for (int x = 30; x < Universe->width() - 30; x += 7)
            if (Universe->childAt(QPoint(x, y)) == Universe->FImage)
                return QPoint(x, y);
    qFatal("No background in view");
}

// A wheel turned at a point of the view, delivered as the window system
// delivers it: to the widget under the point, from which it goes on to the
// view (a circle takes no wheel).
void Wheel(QPoint at, int eighths)
{
    QWidget *target = Universe->childAt(at);
    if (!target)
        target = Universe;
    const QPointF local = target->mapFrom(Universe, QPointF(at));
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, eighths), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    // As Qt Test delivers its mouse events: notify keeps the event spontaneous,
    // which sendEvent would not.
    qApp->notify(target, &event);
}

// A drag on the view with a button, in a few moves, as a hand makes it.
void Drag(QPoint from, QPoint by, Qt::MouseButton button, Qt::KeyboardModifiers mods = {})
{
    QWidget *target = Universe->childAt(from);
    QVERIFY(target);
    const QPoint start = target->mapFrom(Universe, from);
    QTest::mousePress(target, button, mods, start);
    for (int k = 1; k <= 4; ++k)
        QTest::mouseMove(target, start + by * k / 4);
    QTest::mouseRelease(target, button, mods, start + by);
}

void Key(int key, Qt::KeyboardModifiers mods = {})
{
    QTest::keyClick(Universe, Qt::Key(key), mods);
}

// Makes a body the editor's, typing its name as a user does.
void Select(const QString &name)
{
    QLineEdit *edit = Control<QComboBox>("PlanetList")->lineEdit();
    edit->setFocus();
    Type(edit, name);
}

QPoint CircleCentre(const TPlanet &b) { return b.geometry().center(); }

// Whether the body lies in front of the viewer: a turn of the view does
// not change it.
bool InFront(const TPlanet &b) { return b.FPosition.z >= 0.0; }

int Differing(const QImage &a, const QImage &b, const QRect &within)
{
    int n = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class TestView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void zoomStepsUndoExactly();
    void visibleOnBlack_data();
    void visibleOnBlack();
    void wheelNotchAboutBody_data();
    void wheelNotchAboutBody();
    void dragAndReverse_data();
    void dragAndReverse();
    void clickWithoutDragChangesNothing();
    void keysAndTheirReverse_data();
    void keysAndTheirReverse();
    void resetViewIsUntouched();
    void fitPutsEveryBodyInside_data();
    void fitPutsEveryBodyInside();
    void fitWithEveryBodyBehind();
    void clickOnCircleSelects();
    void legend();
    void namesBesideCircles();
    void colouredTracks();
    void viewIsNotTheSystem();
    void menuListsKeys();
    void examplePictures();

private:
    void setNames(bool on);
    void setColours(bool on);
    void save(const QImage &picture, const QString &name);

    std::optional<Program> m_program;
    std::optional<Boxes> m_boxes;
};

void TestView::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QVERIFY(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"));
}

void TestView::init()
{
    m_program.emplace();
    m_boxes.emplace();
    Form1->resize(800, 600);
    QCoreApplication::processEvents();
    setNames(false);
    setColours(false);
}

void TestView::cleanup()
{
    m_boxes.reset();
    m_program.reset();
}

void TestView::setNames(bool on)
{
    if (Action("ShowNames")->isChecked() != on)
        Action("ShowNames")->trigger();
}

void TestView::setColours(bool on)
{
    if (Action("ColouredTracks")->isChecked() != on)
        Action("ColouredTracks")->trigger();
}

void TestView::save(const QImage &picture, const QString &name)
{
    const QString folder = qEnvironmentVariable("SIM_VIEW_PICTURES");
    if (!folder.isEmpty())
        QVERIFY(picture.save(folder + QLatin1Char('/') + name));
}

void TestView::zoomStepsUndoExactly()
{
    // Notches about odd places, a pan and a turn between, and every step
    // taken back in reverse: the very view, its frame's numbers included.
    TView view;
    const TView untouched = view;
    const struct {
        int notches;
        double x, y;
    } zooms[] = {{1, 13.5, -7}, {3, -200, 99.5}, {-2, 0.5, 0.5}, {5, 301, -250.5}};
    for (const auto &z : zooms) {
        QVERIFY(view.ZoomBy(z.notches, z.x, z.y));
        view.PanBy(17, -3);
        view.TurnBy(7, -300);
    }
    QVERIFY(!view.Untouched());
    for (int i = std::size(zooms) - 1; i >= 0; --i) {
        view.TurnBy(-7, 300);
        view.PanBy(-17, 3);
        QVERIFY(view.ZoomBy(-zooms[i].notches, zooms[i].x, zooms[i].y));
    }
    QVERIFY(view == untouched);
    QVERIFY(view.Untouched());
    // Four notches double the zoom, exactly; the limits refuse and change
    // nothing.
    QCOMPARE(TView::ZoomAt(4), 2.0);
    QCOMPARE(TView::ZoomAt(-8), 0.25);
    QCOMPARE(TView::ZoomAt(1) * TView::ZoomAt(-1), 1.0);
    QVERIFY(view.ZoomBy(TView::kMostZoomSteps, 0, 0));
    const TView most = view;
    QVERIFY(!view.ZoomBy(1, 5, 5));
    QVERIFY(view == most);
    // A whole turn either way is no turn.
    view.Reset();
    for (int k = 0; k < TView::kTurnStepsPerTurn / 20; ++k)
        view.TurnBy(20, -20);
    QVERIFY(view.Untouched());
}

void TestView::visibleOnBlack_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("grey") << QColor(128, 128, 128);
    QTest::newRow("sun") << QColor(0xffcc33);
    QTest::newRow("black") << QColor(Qt::black);
    QTest::newRow("navy") << QColor(0, 0, 128);
    QTest::newRow("blue") << QColor(0, 0, 255);
    QTest::newRow("dark red") << QColor(90, 0, 0);
    QTest::newRow("just too dark") << QColor(80, 80, 80);
}

void TestView::visibleOnBlack()
{
    QFETCH(QColor, colour);
    const QColor seen = VisibleOnBlack(colour);
    QVERIFY(RelativeLuminance(seen) >= kLeastTrackLuminance);
    if (RelativeLuminance(colour) >= kLeastTrackLuminance) {
        QCOMPARE(seen, colour);
        return;
    }
    // Lightened towards white, and only just enough: a step less of every
    // channel that moved is too dark.
    QVERIFY(seen.red() >= colour.red() && seen.green() >= colour.green() &&
            seen.blue() >= colour.blue());
    auto back = [](int s, int c) { return s > c ? s - 1 : s; };
    const QColor less(back(seen.red(), colour.red()), back(seen.green(), colour.green()),
                      back(seen.blue(), colour.blue()));
    QVERIFY(RelativeLuminance(less) < kLeastTrackLuminance + 0.01);
    QVERIFY(seen != colour);
}

void TestView::wheelNotchAboutBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("notches");
    QTest::addColumn<bool>("zoomedFirst");
    QTest::newRow("in about Jupiter") << "Jupiter" << 1 << false;
    QTest::newRow("in about Io") << "Io" << 1 << false;
    QTest::newRow("out about Europa") << "Europa" << -1 << false;
    QTest::newRow("three in about Ganymede") << "Ganymede" << 3 << false;
    QTest::newRow("in about Io, zoomed and turned") << "Io" << 2 << true;
}

void TestView::wheelNotchAboutBody()
{
    QFETCH(QString, body);
    QFETCH(int, notches);
    QFETCH(bool, zoomedFirst);
    Open(kJupiter);
    if (zoomedFirst) {
        Wheel(Background(), 2 * TViewKeys::kNotch);
        Drag(Background(), QPoint(12, -9), Qt::LeftButton);
    }
    const QImage before = Picture();
    const QByteArray bits = Bits();
    TPlanet &b = Body(body);
    QVERIFY(b.Shown());
    const QPoint at = CircleCentre(b);
    const int steps = Universe->FView.ZoomSteps();

    Wheel(at, notches * TViewKeys::kNotch);
    QCOMPARE(Universe->FView.ZoomSteps(), steps + notches);
    // The body stays under the cursor.
    QVERIFY(b.Shown());
    QVERIFY2((CircleCentre(b) - at).manhattanLength() <= 1,
             qPrintable(QStringLiteral("(%1, %2) moved to (%3, %4)")
                            .arg(at.x())
                            .arg(at.y())
                            .arg(CircleCentre(b).x())
                            .arg(CircleCentre(b).y())));
    QVERIFY(Picture() != before);
    QCOMPARE(Bits(), bits);

    // A wheel turned less than a notch waits for the rest of it.
    Wheel(at, -TViewKeys::kNotch / 2);
    QCOMPARE(Universe->FView.ZoomSteps(), steps + notches);
    Wheel(at, -TViewKeys::kNotch / 2 - (notches - 1) * TViewKeys::kNotch);
    QCOMPARE(Universe->FView.ZoomSteps(), steps);
    QCOMPARE(Picture(), before);
    QCOMPARE(Bits(), bits);
}

void TestView::dragAndReverse_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<bool>("zoomedFirst");
    QTest::newRow("turn right and down")
        << Qt::LeftButton << Qt::KeyboardModifiers() << QPoint(60, 35) << false;
    QTest::newRow("turn up") << Qt::LeftButton << Qt::KeyboardModifiers() << QPoint(0, -90)
                             << false;
    QTest::newRow("turn, zoomed") << Qt::LeftButton << Qt::KeyboardModifiers() << QPoint(-45, 20)
                                  << true;
    QTest::newRow("middle moves") << Qt::MiddleButton << Qt::KeyboardModifiers() << QPoint(50, -30)
                                  << false;
    QTest::newRow("shift moves, zoomed")
        << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << QPoint(-70, 40) << true;
}

void TestView::dragAndReverse()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(QPoint, by);
    QFETCH(bool, zoomedFirst);
    Open(kInner);
    if (zoomedFirst)
        Wheel(Background(), 3 * TViewKeys::kNotch);
    const QImage before = Picture();
    const QByteArray bits = Bits();
    const bool turning = !(mods & Qt::ShiftModifier) && button == Qt::LeftButton;
    const QPoint sun = CircleCentre(Body("Sun"));

    const QPoint from = Background();
    Drag(from, by, button, mods);
    QCOMPARE(Universe->FView.Turned(), turning);
    QVERIFY(Picture() != before);
    QCOMPARE(Bits(), bits);
    // A move moves every circle with the hand (a pixel either way where a
    // place lies on a half pixel).
    if (!turning)
        QVERIFY((CircleCentre(Body("Sun")) - (sun + by)).manhattanLength() <= 1);

    // The reverse drag, from anywhere on the background.
    Drag(Background(), -by, button, mods);
    QCOMPARE(Picture(), before);
    QCOMPARE(Bits(), bits);
}

void TestView::clickWithoutDragChangesNothing()
{
    Open(kInner);
    const QImage before = Picture();
    const QByteArray bits = Bits();
    QTest::mouseClick(Universe->FImage, Qt::LeftButton, {},
                      Universe->FImage->mapFrom(Universe, Background()));
    QVERIFY(Universe->FView.Untouched());
    QCOMPARE(Picture(), before);
    QCOMPARE(Bits(), bits);
}

void TestView::keysAndTheirReverse_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("reverse");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    const Qt::KeyboardModifiers none, shift(Qt::ShiftModifier);
    QTest::newRow("+ and -") << int(Qt::Key_Plus) << int(Qt::Key_Minus) << none;
    QTest::newRow("= and -") << int(Qt::Key_Equal) << int(Qt::Key_Minus) << none;
    QTest::newRow("turn left, right") << int(Qt::Key_Left) << int(Qt::Key_Right) << none;
    QTest::newRow("turn up, down") << int(Qt::Key_Up) << int(Qt::Key_Down) << none;
    QTest::newRow("move left, right") << int(Qt::Key_Left) << int(Qt::Key_Right) << shift;
    QTest::newRow("move up, down") << int(Qt::Key_Up) << int(Qt::Key_Down) << shift;
}

void TestView::keysAndTheirReverse()
{
    QFETCH(int, key);
    QFETCH(int, reverse);
    QFETCH(Qt::KeyboardModifiers, mods);
    Open(kJupiter);
    const QImage before = Picture();
    const QByteArray bits = Bits();
    Key(key, mods);
    QVERIFY(!Universe->FView.Untouched());
    QVERIFY(Picture() != before);
    Key(key, mods);
    Key(reverse, mods);
    Key(reverse, mods);
    QVERIFY(Universe->FView.Untouched());
    QCOMPARE(Picture(), before);
    QCOMPARE(Bits(), bits);
    // A key with Ctrl or Alt is not the view's.
    Key(key, Qt::ControlModifier);
    QVERIFY(Universe->FView.Untouched());
}

void TestView::resetViewIsUntouched()
{
    Open(kJupiter);
    const QImage before = Picture();
    const QByteArray bits = Bits();
    const int history = Form1->History().Count();
    for (const bool byMenu : {false, true}) {
        Wheel(CircleCentre(Body("Io")), 5 * TViewKeys::kNotch);
        Drag(Background(), QPoint(33, 71), Qt::LeftButton);
        Drag(Background(), QPoint(-20, 15), Qt::MiddleButton);
        Key(Qt::Key_Up);
        QVERIFY(Picture() != before);
        if (byMenu)
            Action("ResetView")->trigger();
        else
            Key(Qt::Key_Home);
        QVERIFY(Universe->FView.Untouched());
        QCOMPARE(Picture(), before);
        QCOMPARE(Form1->Popis->text(), QStringLiteral("100 length units (z=0)"));
    }
    QCOMPARE(Bits(), bits);
    // Handling the view keeps nothing in the history.
    QCOMPARE(Form1->History().Count(), history);
}

void TestView::fitPutsEveryBodyInside_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<int>("notches");
    QTest::addColumn<QPoint>("turn");
    QTest::addColumn<QPoint>("pan");
    QTest::newRow("Jupiter, zoomed in far") << kJupiter << 9 << QPoint() << QPoint();
    QTest::newRow("Jupiter, zoomed out") << kJupiter << -6 << QPoint() << QPoint();
    QTest::newRow("inner planets, moved away") << kInner << 0 << QPoint() << QPoint(300, 200);
    QTest::newRow("inner planets, turned") << kInner << 2 << QPoint(40, 70) << QPoint();
    QTest::newRow("Earth and Moon") << kEarthMoon << 0 << QPoint() << QPoint();
}

void TestView::fitPutsEveryBodyInside()
{
    QFETCH(QString, system);
    QFETCH(int, notches);
    QFETCH(QPoint, turn);
    QFETCH(QPoint, pan);
    Open(system);
    if (notches)
        Wheel(Background(), notches * TViewKeys::kNotch);
    if (!turn.isNull())
        Drag(Background(), turn, Qt::LeftButton);
    if (!pan.isNull())
        Drag(Background(), pan, Qt::MiddleButton);
    const QByteArray bits = Bits();
    Key(Qt::Key_F);
    QVERIFY(m_boxes->texts.isEmpty());
    QCOMPARE(Bits(), bits);
    const QRect inside = Universe->rect();
    int shown = 0;
    for (TPlanet *b : Bodies()) {
        if (!InFront(*b))
            continue;
        ++shown;
        QVERIFY2(b->Shown() && inside.contains(b->geometry()), qPrintable(b->FName));
    }
    QVERIFY(shown > 0);
    // The picture is filled: some body lies near an edge, within the
    // margin and a zoom step.
    int widest = 0;
    for (TPlanet *b : Bodies())
        if (b->Shown())
            widest = std::max({widest, std::abs(b->geometry().center().x() - inside.center().x()),
                               std::abs(b->geometry().center().y() - inside.center().y())});
    if (Bodies().size() > 1)
        QVERIFY(widest * TView::ZoomAt(1) > std::min(inside.width(), inside.height()) / 2 - 20);
}

void TestView::fitWithEveryBodyBehind()
{
    // Sitting on the Earth of a flat system leaves every body behind the
    // viewer: Fit says so once, and with names on so does the corner.
    Open(kEarthMoon, 2);
    Select("Earth");
    Click("SitOn");
    QCOMPARE(Universe->FSitOn, Universe->FindPlanet("Earth"));
    for (TPlanet *b : Bodies())
        QVERIFY(!InFront(*b));
    const QImage quiet = Picture();
    const QRect corner(Universe->width() * 2 / 3, Universe->height() - 30, Universe->width() / 3,
                       30);
    setNames(true);
    const QImage named = Picture();
    QVERIFY(Differing(quiet, named, corner) > 20);
    const TView view = Universe->FView;
    Key(Qt::Key_F);
    QCOMPARE(m_boxes->texts.size(), 1);
    QVERIFY(m_boxes->texts.front().contains(QStringLiteral("behind the viewer")));
    QVERIFY(Universe->FView == view);
    setNames(false);
    QCOMPARE(Picture(), quiet);
}

void TestView::clickOnCircleSelects()
{
    Open(kJupiter);
    Wheel(CircleCentre(Body("Europa")), 4 * TViewKeys::kNotch);
    Drag(Background(), QPoint(25, 10), Qt::LeftButton);
    for (const QString name : {"Europa", "Io", "Jupiter"}) {
        TPlanet &b = Body(name);
        QVERIFY2(b.Shown(), qPrintable(name));
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(Control<QComboBox>("PlanetList")->currentText(), name);
        QCOMPARE(ActivePlanet, Universe->FindPlanet(name));
    }
}

void TestView::legend()
{
    Open(kJupiter);
    QLabel *legend = Control<QLabel>("Popis");
    const QRect place = legend->geometry();
    QCOMPARE(legend->text(), QStringLiteral("100 length units (z=0)"));
    const QPoint at = Background();
    Wheel(at, TViewKeys::kNotch);
    QCOMPARE(legend->text(), QStringLiteral("84.1 length units (z=0)"));
    Wheel(at, 3 * TViewKeys::kNotch);
    QCOMPARE(legend->text(), QStringLiteral("50 length units (z=0)"));
    Wheel(at, -12 * TViewKeys::kNotch);
    QCOMPARE(legend->text(), QStringLiteral("400 length units (z=0)"));
    Wheel(at, -TViewKeys::kNotch);
    QCOMPARE(legend->text(), QStringLiteral("476 length units (z=0)"));
    for (int k = 0; k < 80; ++k)
        Key(Qt::Key_Plus);
    QCOMPARE(Universe->FView.ZoomSteps(), TView::kMostZoomSteps);
    QCOMPARE(legend->text(), QStringLiteral("0.00153 length units (z=0)"));
    QVERIFY(legend->width() >= legend->fontMetrics().horizontalAdvance(legend->text()));
    Key(Qt::Key_Home);
    QCOMPARE(legend->text(), QStringLiteral("100 length units (z=0)"));
    QCOMPARE(legend->geometry(), place);
    QCOMPARE(TViewControl::LegendText(1.0), QStringLiteral("100 length units (z=0)"));
}

void TestView::namesBesideCircles()
{
    Open(kJupiter);
    Select("Io");
    const QImage plain = Picture();
    setNames(true);
    const QImage named = Picture();
    QVERIFY(Action("ShowNames")->isChecked());
    // The mark's yellow, or a shade of it where its text is smoothed.
    auto yellow = [](const QColor &c) {
        return c.red() > 3 * c.blue() + 60 && c.green() > 3 * c.blue() + 50;
    };
    const QRect io = Body("Io").geometry();
    const QRect ioMarked = io.adjusted(-4, -4, 80, 4);
    for (TPlanet *b : Bodies()) {
        const QRect circle = b->geometry();
        // The circle itself as it was; the name beside it, right of it.
        QCOMPARE(Differing(plain, named, circle), 0);
        const QRect beside(circle.right() + 2, circle.center().y() - 7, 60, 15);
        QVERIFY2(Differing(plain, named, beside.intersected(Universe->rect())) > 15,
                 qPrintable(b->FName));
    }
    // The editor's body, and only it, is marked: its ring and its name.
    int marked = 0, elsewhere = 0;
    for (int y = 0; y < named.height(); ++y)
        for (int x = 0; x < named.width(); ++x)
            if (yellow(named.pixelColor(x, y)))
                ++(ioMarked.contains(x, y) ? marked : elsewhere);
    QVERIFY(marked > 20);
    QCOMPARE(elsewhere, 0);
    save(named, QStringLiteral("names.png"));
    // The mark follows the editor's body, a click away.
    QTest::mouseClick(&Body("Europa"), Qt::LeftButton);
    QTRY_VERIFY(Picture() != named);
    // Remembered, and off gives the plain picture back.
    Select("Io");
    setNames(false);
    QCOMPARE(Picture(), plain);
    m_program.reset();
    m_program.emplace();
    QVERIFY(!Action("ShowNames")->isChecked());
    setNames(true);
    m_program.reset();
    m_program.emplace();
    QVERIFY(Action("ShowNames")->isChecked());
    QVERIFY(Universe->FView.showNames);
}

void TestView::colouredTracks()
{
    Open(kInner, 30);
    // A body too dark for the black background.
    Select("Mars");
    Form1->ColorDiag->setCurrentColor(QColor(40, 0, 0));
    Click("Save");
    for (int k = 0; k < 10; ++k)
        Form1->Timer1Timer();
    const QImage grey = Picture();
    const QByteArray bits = Bits();
    setColours(true);
    const QImage coloured = Picture();
    save(coloured, QStringLiteral("coloured-tracks.png"));
    QCOMPARE(Bits(), bits);
    // The same pixels lit, in the bodies' colours instead of grey.
    const QRgb greyTrack = qRgb(128, 128, 128);
    QSet<QRgb> colours;
    int changed = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const bool wasTrack = grey.pixel(x, y) == greyTrack;
            QCOMPARE(coloured.pixel(x, y) != grey.pixel(x, y), wasTrack);
            changed += wasTrack;
            if (wasTrack)
                colours << coloured.pixel(x, y);
        }
    QVERIFY(changed > 100);
    for (TPlanet *b : Bodies())
        if (b->FName != QLatin1String("Sun"))
            QVERIFY2(colours.contains(VisibleOnBlack(b->BrushColor()).rgb()), qPrintable(b->FName));
    QVERIFY(VisibleOnBlack(Body("Mars").BrushColor()) != Body("Mars").BrushColor());
    setColours(false);
    QCOMPARE(Picture(), grey);
}

void TestView::viewIsNotTheSystem()
{
    QTemporaryDir dir;
    Open(kJupiter);
    QVERIFY(Form1->SaveSystem(dir.filePath("plain.planets")));
    Wheel(Background(), 3 * TViewKeys::kNotch);
    Drag(Background(), QPoint(-40, 30), Qt::LeftButton);
    setNames(true);
    setColours(true);
    QVERIFY(Form1->SaveSystem(dir.filePath("viewed.planets")));
    QFile plain(dir.filePath("plain.planets")), viewed(dir.filePath("viewed.planets"));
    QVERIFY(plain.open(QIODevice::ReadOnly) && viewed.open(QIODevice::ReadOnly));
    QCOMPARE(viewed.readAll(), plain.readAll());
    // Opening a system shows it untouched; the aids stay as set.
    Open(kInner);
    QVERIFY(Universe->FView.Untouched());
    QVERIFY(Universe->FView.showNames && Universe->FView.colouredTracks);
    QCOMPARE(Form1->Popis->text(), QStringLiteral("100 length units (z=0)"));
    // Undo and redo keep the view as it is.
    Wheel(Background(), TViewKeys::kNotch);
    const TView view = Universe->FView;
    Form1->UndoClick();
    QVERIFY(Universe->FView == view);
}

void TestView::menuListsKeys()
{
    const struct {
        const char *action, *key;
    } entries[] = {{"ZoomIn", "+"},           {"ZoomOut", "-"},
                   {"TurnLeft", "Left"},      {"TurnRight", "Right"},
                   {"TurnUp", "Up"},          {"TurnDown", "Down"},
                   {"PanLeft", "Shift+Left"}, {"PanRight", "Shift+Right"},
                   {"PanUp", "Shift+Up"},     {"PanDown", "Shift+Down"},
                   {"ResetView", "Home"},     {"FitView", "F"}};
    auto *menu = Form1->findChild<QMenu *>(QStringLiteral("ViewMenu"));
    QVERIFY(menu);
    QVERIFY(Form1->SystemMenu->actions().contains(menu->menuAction()));
    for (const auto &e : entries)
        QVERIFY2(Action(e.action)->text().endsWith(QLatin1Char('\t') + QLatin1String(e.key)),
                 e.action);
    if (!qEnvironmentVariableIsEmpty("SIM_VIEW_PICTURES")) {
        Form1->SystemMenu->popup(Universe->mapToGlobal(QPoint(40, 40)));
        QTRY_VERIFY(Form1->SystemMenu->isVisible());
        menu->popup(Form1->SystemMenu->geometry().topRight());
        QTRY_VERIFY(menu->isVisible());
        save(Form1->SystemMenu->grab().toImage(), QStringLiteral("menu.png"));
        save(menu->grab().toImage(), QStringLiteral("view-menu.png"));
        menu->close();
        Form1->SystemMenu->close();
    }
    // An entry does what its key does.
    Open(kJupiter);
    const QImage before = Picture();
    Action("ZoomIn")->trigger();
    Action("TurnLeft")->trigger();
    Action("PanDown")->trigger();
    const QImage viewed = Picture();
    Action("ResetView")->trigger();
    Key(Qt::Key_Plus);
    Key(Qt::Key_Left);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(Picture(), viewed);
    Action("ResetView")->trigger();
    QCOMPARE(Picture(), before);
}

void TestView::examplePictures()
{
    // Jupiter's moons zoomed in about Jupiter with names on: the inner
    // moons spread out, named, Jupiter a disc.
    Open(kJupiter, 40);
    setNames(true);
    Select("Jupiter");
    const int jupiterBefore = Body("Jupiter").width();
    Wheel(CircleCentre(Body("Jupiter")), 4 * TViewKeys::kNotch);
    QCOMPARE(Form1->Popis->text(), QStringLiteral("50 length units (z=0)"));
    QVERIFY(Body("Jupiter").width() > jupiterBefore);
    QVERIFY(Body("Io").Shown() && Body("Europa").Shown());
    save(Form1->grab().toImage(), QStringLiteral("jupiter-zoomed-names.png"));

    // The inner planets turned edge-on: ninety degrees down. Every circle
    // in front sits on the view's middle line.
    Open(kInner, 60);
    for (int k = 0; k < 90 / 5; ++k)
        Key(Qt::Key_Down);
    QVERIFY(std::abs(Universe->FView.Pitch()) > 1.5707);
    int shown = 0;
    for (TPlanet *b : Bodies()) {
        if (!b->Shown())
            continue;
        ++shown;
        QVERIFY2(std::abs(b->geometry().center().y() - Universe->height() / 2) <= 1,
                 qPrintable(b->FName));
    }
    QVERIFY(shown >= 2);
    save(Form1->grab().toImage(), QStringLiteral("inner-edge-on.png"));
    Key(Qt::Key_F);
    save(Form1->grab().toImage(), QStringLiteral("inner-edge-on-fit.png"));
    // Not quite edge-on: the orbits open up.
    Key(Qt::Key_Home);
    for (int k = 0; k < 70 / 5; ++k)
        Key(Qt::Key_Down);
    Key(Qt::Key_F);
    save(Form1->grab().toImage(), QStringLiteral("inner-tilted-fit.png"));
}

QTEST_MAIN(TestView)
#include "tst_view.moc"
