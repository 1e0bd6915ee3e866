// The camera and the frame: sitting on a body, looking at one (tracks and
// velocities turning with the positions), the drawn frame, and a frame that
// fails part way.
#include "core/universe.h"
#include "platform/errors.h"

#include "coretest.h"
#include "placebody.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using coretest::Same;
using coretest::Text;

namespace {

const double kUnit = 1e8; // the default distance unit
const QColor kBlack(Qt::black);
const QColor kWhite(Qt::white);

// A 602 × 502 universe with its 600 × 500 image inside the frame, as the main
// window lays it out. The universe variable the bodies reach it through lives
// here.
struct View {
    TUniverse *universe = new TUniverse(nullptr);
    std::unique_ptr<TUniverse> owner{universe};

    View()
    {
        universe->resize(602, 502);
        universe->FImage->setGeometry(1, 1, 600, 500);
    }
    TPlanet &add(const QString &name, TVector position, double radius = 0,
                 TVector velocity = {0, 0, 0})
    {
        return PlaceBody(universe, name, position, velocity, 0, radius);
    }
    QColor pixel(int x, int y) const { return universe->FImage->Picture().pixelColor(x, y); }
};

// The track as absolute positions, newest first.
QList<TVector> AbsoluteTrack(const TPlanet &b)
{
    QList<TVector> points;
    TVector at{0, 0, 0};
    for (const TTrackPoint *p = b.FTrack; p; p = p->next) {
        VecAdd(at, p->value, at);
        points << at;
    }
    return points;
}

// Equal to rounding, component by component.
bool Near(const TVector &a, const TVector &b)
{
    const auto close = [](double p, double q) {
        return std::fabs(p - q) <= 1e-12 * std::max(1.0, std::fabs(q));
    };
    return close(a.x, b.x) && close(a.y, b.y) && close(a.z, b.z);
}

QString Where(QPoint p) { return QStringLiteral("at %1, %2").arg(p.x()).arg(p.y()); }

} // namespace

class TestCamera : public QObject {
    Q_OBJECT
private slots:
    void sitOn();
    void lookAt_data();
    void lookAt();
    void turnKeepsTrackShape_data();
    void turnKeepsTrackShape();
    void failingBodyEndsTheFrame();
    void frameColours();
    void sitOnThenLookAt_data();
    void sitOnThenLookAt();
};

void TestCamera::sitOn()
{
    View v;
    TUniverse &u = *v.universe;
    u.FTrackLength = 10;
    TPlanet &other = v.add("Other", {5, 0, 8}, 0, {1, 2, 3});
    TPlanet &anchor = v.add("Anchor", {5, 0, 0}, 1, {4, 5, 6});
    other.Render();
    other.FPosition.z = 10;
    other.Render();
    u.FSitOn = u.FindPlanet("Anchor");

    // The viewer moves to (5, 0, 1), on the anchor's near surface.
    u.Redraw();
    COMPARE_VECTORS(Same, anchor.FPosition, (TVector{0, 0, -1}));
    QVERIFY(anchor.isHidden());
    COMPARE_VECTORS(Same, other.FPosition, (TVector{0, 0, 9}));
    QVERIFY(!other.isHidden());
    COMPARE_VECTORS(Same, other.FVelocity, (TVector{1, 2, 3}));
    COMPARE_VECTORS(Same, anchor.FVelocity, (TVector{4, 5, 6}));
    // The recorded track moved as a whole; the frame added its newest point.
    const QList<TVector> track = AbsoluteTrack(other);
    QCOMPARE(track.size(), 3);
    COMPARE_VECTORS(Same, track[0], (TVector{0, 0, 9}));
    COMPARE_VECTORS(Same, track[1], (TVector{0, 0, 9}));
    COMPARE_VECTORS(Same, track[2], (TVector{0, 0, 7}));

    // Already there: the next frame moves nothing.
    u.Redraw();
    COMPARE_VECTORS(Same, anchor.FPosition, (TVector{0, 0, -1}));
    COMPARE_VECTORS(Same, other.FPosition, (TVector{0, 0, 9}));
}

// Where the target and another body are after one frame and after two.
void TestCamera::lookAt_data()
{
    QTest::addColumn<TVector>("target");
    QTest::addColumn<TVector>("body");
    QTest::addColumn<TVector>("target1");
    QTest::addColumn<TVector>("body1");
    QTest::addColumn<TVector>("target2");
    QTest::addColumn<TVector>("body2");
    const double h = std::sqrt(0.5), r2 = std::sqrt(2.0), r3 = std::sqrt(3.0);
    const TVector p{1, 2, 3};

    QTest::newRow("straight ahead: nothing turns")
        << TVector{0, 0, 5} << p << TVector{0, 0, 5} << p << TVector{0, 0, 5} << p;
    // Turned by π/4 about the y axis.
    QTest::newRow("ahead, to the right")
        << TVector{10, 0, 10} << TVector{0, 0, 5} << TVector{0, 0, 10 * r2}
        << TVector{-5 * h, 0, 5 * h} << TVector{0, 0, 10 * r2} << TVector{-5 * h, 0, 5 * h};
    // π/4 about y, then π/4 about x with the angle taken before the first
    // turn: the target ends at (0, h - 1, 1 + h) and needs a second frame.
    QTest::newRow("off both axes")
        << TVector{1, 1, 1} << TVector{0, 1, 0} << TVector{0, h - 1, 1 + h} << TVector{0, h, h}
        << TVector{0, 0, r3} << TVector{0, r2 / r3, 1 / r3};
    // Half a turn about each axis.
    QTest::newRow("behind") << TVector{0, 0, -5} << p << TVector{0, 0, -5} << TVector{-1, -2, 3}
                            << TVector{0, 0, -5} << p;
    // 3π/4 about y brings the target to (0, 0, √2), half a turn about x puts
    // it behind again; from there the two half turns keep it in place.
    QTest::newRow("behind, to the right")
        << TVector{1, 0, -1} << p << TVector{0, 0, -r2} << TVector{-2 * r2, -2, r2}
        << TVector{0, 0, -r2} << TVector{2 * r2, 2, r2};
}

void TestCamera::lookAt()
{
    QFETCH(TVector, target);
    QFETCH(TVector, body);
    View v;
    TUniverse &u = *v.universe;
    TPlanet &t = v.add("Target", target);
    TPlanet &b = v.add("Body", body);
    u.FLookAt = u.FindPlanet("Target");
    u.Redraw();
    QFETCH(TVector, target1);
    QFETCH(TVector, body1);
    COMPARE_VECTORS(Near, t.FPosition, target1);
    COMPARE_VECTORS(Near, b.FPosition, body1);
    u.Redraw();
    QFETCH(TVector, target2);
    QFETCH(TVector, body2);
    COMPARE_VECTORS(Near, t.FPosition, target2);
    COMPARE_VECTORS(Near, b.FPosition, body2);
}

// A body with a three-point track, a velocity and a force, turned by a target.
// Expected values come from rotation matrices: about y by the target's angle
// in the x–z plane, then about x by its angle in the y–z plane.
void TestCamera::turnKeepsTrackShape_data()
{
    QTest::addColumn<TVector>("target");
    QTest::newRow("about the y axis") << TVector{3, 0, 4};
    QTest::newRow("about the x axis") << TVector{0, 3, 4};
    QTest::newRow("about both") << TVector{2, -3, 4};
}

void TestCamera::turnKeepsTrackShape()
{
    QFETCH(TVector, target);
    const double a1 = std::atan2(target.x, target.z), a2 = std::atan2(target.y, target.z);
    const auto turned = [&](const TVector &p) {
        const double x = p.x * std::cos(a1) - p.z * std::sin(a1);
        const double z = p.z * std::cos(a1) + p.x * std::sin(a1);
        return TVector{x, p.y * std::cos(a2) - z * std::sin(a2),
                       z * std::cos(a2) + p.y * std::sin(a2)};
    };
    View v;
    TUniverse &u = *v.universe;
    u.FTrackLength = 10;
    const TVector points[] = {{1, -2, 5}, {2, 0, 6}, {4, 1, 5}};
    const TVector velocity{0.5, -1, 2}, force{7, 8, 9};
    TPlanet &b = v.add("Body", points[0], 0, velocity);
    for (const TVector &p : points) {
        b.FPosition = p;
        b.Render();
    }
    b.FForce = force;
    v.add("Target", target);
    u.FLookAt = u.FindPlanet("Target");
    u.Redraw();

    COMPARE_VECTORS(Near, b.FPosition, turned(points[2]));
    COMPARE_VECTORS(Near, b.FVelocity, turned(velocity));
    COMPARE_VECTORS(Same, b.FForce, force);
    const QList<TVector> track = AbsoluteTrack(b);
    QCOMPARE(track.size(), 4);
    COMPARE_VECTORS(Near, track[0], turned(points[2])); // recorded by the frame
    COMPARE_VECTORS(Near, track[1], turned(points[2]));
    COMPARE_VECTORS(Near, track[2], turned(points[1]));
    COMPARE_VECTORS(Near, track[3], turned(points[0]));
}

// Bodies render newest first: First, then Far, which cannot be drawn, and
// Last is never reached. The camera has moved all three by then.
void TestCamera::failingBodyEndsTheFrame()
{
    View v;
    TUniverse &u = *v.universe;
    u.FTrackLength = 5;
    TPlanet &last = v.add("Last", {3, 0, 5});
    TPlanet &far = v.add("Far", {1e20, 0, 0});
    TPlanet &first = v.add("First", {1, 0, 0});
    u.FSitOn = u.FindPlanet("First");
    QVERIFY_THROWS_EXCEPTION(ERangeError, u.Redraw());
    COMPARE_VECTORS(Same, first.FPosition, (TVector{0, 0, 0}));
    COMPARE_VECTORS(Same, last.FPosition, (TVector{2, 0, 5}));
    QCOMPARE(first.TrackCount(), 1);
    QVERIFY(!first.isHidden());
    QCOMPARE(far.TrackCount(), 0);
    QCOMPARE(last.TrackCount(), 0);
    QVERIFY(last.isHidden());
    // What was drawn before the failure is in the image.
    QCOMPARE(v.pixel(60, 12), kWhite);
}

void TestCamera::frameColours()
{
    View v;
    TUniverse &u = *v.universe;
    u.FTrackLength = 5;
    u.FForceScale = 100 * kUnit; // at depth 0 a newton is 100 pixels
    // First frame at (200, 250), second at (300, 250); the force points down.
    TPlanet &b = v.add("B", {-100 * kUnit, 0, 0});
    b.FForce = {0, -1, 0};
    u.Redraw();
    b.FPosition.x = 0;
    u.Redraw();

    // The old arrow at x = 200 is gone with the rest of the last frame.
    for (const QPoint p :
         {QPoint(0, 0), QPoint(599, 499), QPoint(60, 20), QPoint(500, 100), QPoint(200, 300)})
        QVERIFY2(v.pixel(p.x(), p.y()) == kBlack, qPrintable(Where(p)));
    // The scale bar: a 100-pixel line at y = 12 between two ticks.
    for (const QPoint p :
         {QPoint(10, 8), QPoint(10, 16), QPoint(60, 12), QPoint(110, 8), QPoint(110, 16)})
        QVERIFY2(v.pixel(p.x(), p.y()) == kWhite, qPrintable(Where(p)));
    QCOMPARE(v.pixel(250, 250), QColor(128, 128, 128)); // the track
    QCOMPARE(v.pixel(300, 300), QColor(128, 0, 0));     // the force arrow
}

void TestCamera::sitOnThenLookAt_data()
{
    QTest::addColumn<TVector>("anchor");
    QTest::addColumn<TVector>("target");
    QTest::addColumn<TVector>("anchorAfter");
    // Once the viewer sits on the anchor's surface the target is 30 to the
    // side and 40 ahead: the turn takes it 50 straight ahead, and the anchor,
    // 10 behind the viewer, 6 to the side and 8 behind. Turned before the
    // move, both would end elsewhere.
    QTest::newRow("turn in x and z")
        << TVector{100, 0, 50} << TVector{130, 0, 100} << TVector{6, 0, -8};
    QTest::newRow("turn in y and z")
        << TVector{0, 100, 50} << TVector{0, 130, 100} << TVector{0, 6, -8};
}

void TestCamera::sitOnThenLookAt()
{
    QFETCH(TVector, anchor);
    QFETCH(TVector, target);
    QFETCH(TVector, anchorAfter);
    View v;
    TUniverse &u = *v.universe;
    TPlanet &a = v.add("Anchor", anchor, 10);
    TPlanet &t = v.add("Target", target);
    u.FSitOn = u.FindPlanet("Anchor");
    u.FLookAt = u.FindPlanet("Target");
    u.Redraw();
    COMPARE_VECTORS(Near, t.FPosition, (TVector{0, 0, 50}));
    COMPARE_VECTORS(Near, a.FPosition, anchorAfter);
}

QTEST_MAIN(TestCamera)
#include "tst_camera.moc"
