// SPDX-License-Identifier: GPL-3.0-or-later
// The camera and the frame: sitting on a body, looking at one (tracks and
// velocities turning with the positions), the camera's bits against the
// literal camera steps, camera steps that fail (nothing moves) or that only
// the scaled hypotenuse can take, the drawn frame, and a frame that fails
// part way.
#include "core/universe.h"
#include "platform/errors.h"

#include "coretest.h"
#include "literalcamera.h"
#include "placebody.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>

// Every allocation of the program is counted, to show what a frame allocates.
namespace {
std::atomic<long> g_allocations{0};
}

void *operator new(std::size_t size)
{
    ++g_allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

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

// Everything the bodies store, bit for bit, in list order: position,
// velocity, force, mass, radius, and the track's points as stored.
QList<quint64> Bits(const TUniverse &u)
{
    QList<quint64> bits;
    const auto add = [&bits](const TVector &v) {
        bits << std::bit_cast<quint64>(v.x) << std::bit_cast<quint64>(v.y)
             << std::bit_cast<quint64>(v.z);
    };
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next) {
        const TPlanet &b = **node->planet;
        add(b.FPosition);
        add(b.FVelocity);
        add(b.FForce);
        bits << std::bit_cast<quint64>(b.FMass) << std::bit_cast<quint64>(b.FRadius);
        bits << quint64(b.TrackCount());
        for (const TTrackPoint *p = b.FTrack; p; p = p->next)
            add(p->value);
    }
    return bits;
}

// Gives b a track through the given absolute positions, oldest first, encoded
// as frames record it; b ends at the last of them.
void GiveTrack(TPlanet &b, const QList<TVector> &positions)
{
    for (const TVector &at : positions) {
        if (TTrackPoint *older = b.FTrack)
            older->value = {older->value.x - at.x, older->value.y - at.y, older->value.z - at.z};
        b.FTrack = new TTrackPoint{b.FTrack, at};
        b.FPosition = at;
    }
}

// Which anchors a frame has, by the names of their bodies.
struct Anchors {
    QString sitOn, lookAt;
};

void SetAnchors(TUniverse &u, const Anchors &anchors)
{
    u.FSitOn = anchors.sitOn.isEmpty() ? nullptr : u.FindPlanet(anchors.sitOn);
    u.FLookAt = anchors.lookAt.isEmpty() ? nullptr : u.FindPlanet(anchors.lookAt);
}

// A random system on a view so coarse (a distance unit of 10^250 m) that
// every body draws near the centre, whatever its place: values from 10^-3 to
// 10^150 m, tracks of a few points, velocities and forces.
void RandomSystem(TUniverse *&u, unsigned seed, int bodies)
{
    std::mt19937_64 random(seed);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const auto value = [&] {
        return std::copysign(std::pow(10.0, uniform(-3, 150)), uniform(-1, 1));
    };
    u->FDistanceUnit = 1e250;
    u->FTrackLength = 6;
    for (int k = 0; k < bodies; ++k) {
        TPlanet &b = PlaceBody(u, QString::number(k), {value(), value(), value()},
                               {value(), value(), value()}, 1, 1);
        b.FForce = {value(), value(), value()};
        QList<TVector> track;
        for (int i = 0; i < k % 5; ++i)
            track << TVector{value(), value(), value()};
        GiveTrack(b, track);
    }
}

// The look-at turns the bodies on this many threads while it lives.
struct CameraThreads {
    explicit CameraThreads(int threads) { SetCameraThreads(threads); }
    ~CameraThreads() { SetCameraThreads(0); }
};

// Each row of a table once for every count of threads that turn the bodies:
// one, two and three (more than this machine may have), and the frame's own
// choice.
template <class AddRow> void ForEveryThreadCount(AddRow &&addRow)
{
    for (const int threads : {1, 2, 3, 0})
        addRow(threads, threads ? QString("%1 thread(s)").arg(threads) : QString("own choice"));
}

} // namespace

Q_DECLARE_METATYPE(Anchors)

class TestCamera : public QObject {
    Q_OBJECT
private slots:
    void sitOn();
    void lookAt_data();
    void lookAt();
    void turnKeepsTrackShape_data();
    void turnKeepsTrackShape();
    void matchesLiteralCamera_data();
    void matchesLiteralCamera();
    void failingCameraMovesNothing_data();
    void failingCameraMovesNothing();
    void hugeValuesTurn();
    void cameraAllocatesNothing();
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

// Frame after frame, the camera stores exactly the bits of the literal camera
// steps, which turn one stage and test the flags at every point.
void TestCamera::matchesLiteralCamera_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<Anchors>("anchors");
    QTest::addColumn<bool>("steep"); // some points almost on the x-y plane
    QTest::addColumn<int>("threads");
    ForEveryThreadCount([](int threads, const QString &count) {
        const auto row = [&](const char *name) {
            return &QTest::addRow("%s, %s", name, qPrintable(count));
        };
        *row("look at") << 1u << Anchors{"", "3"} << false << threads;
        *row("look at, another system") << 2u << Anchors{"", "7"} << false << threads;
        *row("sit on") << 3u << Anchors{"5", ""} << false << threads;
        *row("sit on and look at") << 4u << Anchors{"2", "6"} << false << threads;
        *row("one body both anchors") << 5u << Anchors{"4", "4"} << false << threads;
        // Their angles' quotients overflow, which raises a flag but is no error.
        *row("steep angles") << 6u << Anchors{"", "3"} << true << threads;
        // Target 0 lies at y = 0: only the turn about the y axis.
        *row("look at, one turn only") << 7u << Anchors{"", "0"} << false << threads;
    });
}

void TestCamera::matchesLiteralCamera()
{
    QFETCH(unsigned, seed);
    QFETCH(Anchors, anchors);
    QFETCH(bool, steep);
    QFETCH(int, threads);
    const CameraThreads turning(threads);
    View production, literalView;
    RandomSystem(production.universe, seed, 9);
    RandomSystem(literalView.universe, seed, 9);
    TUniverse &u = *production.universe, &l = *literalView.universe;
    for (TUniverse *system : {&u, &l})
        (*system->FindPlanet("0"))->FPosition.y = 0;
    if (steep) {
        for (TUniverse *system : {&u, &l}) {
            for (const char *name : {"1", "4", "8"}) {
                TPlanet &b = **system->FindPlanet(QLatin1String(name));
                b.FPosition.z = 1e-300;
                b.FVelocity.z = -b.FPosition.z;
            }
        }
    }
    QCOMPARE(Bits(u), Bits(l));
    for (int frame = 0; frame < 4; ++frame) {
        SetAnchors(u, anchors);
        u.Redraw();
        SetAnchors(l, anchors);
        literal::Camera(l);
        SetAnchors(l, {});
        l.Redraw(); // the drawing alone
        QCOMPARE(Bits(u), Bits(l));
    }
}

// Systems in which some value of some body cannot be had after a camera
// step, the body that fails first or last in the list: the frame reports the
// error and every body keeps every bit it had. Bodies are listed newest first.
void TestCamera::failingCameraMovesNothing_data()
{
    QTest::addColumn<bool>("farFirst");
    QTest::addColumn<QString>("far"); // what of the far body overflows
    QTest::addColumn<Anchors>("anchors");
    QTest::addColumn<int>("threads");
    ForEveryThreadCount([](int threads, const QString &count) {
        for (const bool farFirst : {true, false}) {
            const char *place = farFirst ? "far body first" : "far body last";
            const auto row = [&](const char *name) {
                return &QTest::addRow("%s, %s, %s", place, name, qPrintable(count));
            };
            // Turned by π/4 onto the z axis, (b, 0, b) lies √2 × b ahead:
            // beyond the largest double for b = 1.5 × 10^308.
            *row("look at, position") << farFirst << "position" << Anchors{"", "Target"} << threads;
            *row("look at, velocity") << farFirst << "velocity" << Anchors{"", "Target"} << threads;
            *row("look at, old track point")
                << farFirst << "track" << Anchors{"", "Target"} << threads;
            // Sitting on an anchor 10^308 behind the viewer moves the far
            // body 10^308 further.
            *row("sit on") << farFirst << "behind" << Anchors{"Anchor", ""} << threads;
            // The sit-on works, the look-at does not: the sit-on is undone
            // too. Position plus velocity overflows whichever way the system
            // turns.
            *row("both anchors") << farFirst << "velocity" << Anchors{"Anchor", "Target"}
                                 << threads;
            *row("both anchors on one body")
                << farFirst << "velocity" << Anchors{"Target", "Target"} << threads;
        }
    });
}

void TestCamera::failingCameraMovesNothing()
{
    QFETCH(bool, farFirst);
    QFETCH(QString, far);
    QFETCH(Anchors, anchors);
    QFETCH(int, threads);
    const CameraThreads turning(threads);
    View v;
    TUniverse &u = *v.universe;
    u.FTrackLength = 10;
    const double big = 1.5e308;
    const auto addFar = [&] {
        TPlanet &f = v.add("Far", {0, 0, 1});
        if (far == QLatin1String("position"))
            GiveTrack(f, {{1, 2, 3}, {big, 0, big}});
        else if (far == QLatin1String("velocity"))
            f.FVelocity = {0, 0, 1e308}, f.FPosition = {0, 0, 1e308};
        else if (far == QLatin1String("track"))
            GiveTrack(f, {{big, 0, big}, {5, 6, 7}, {1, 2, 3}});
        else
            GiveTrack(f, {{4, 5, 6}, {0, 0, 1e308}});
    };
    if (!farFirst)
        addFar();
    TPlanet &a = v.add("Anchor", {1, 2, 3}, 1, {1, 1, 1});
    GiveTrack(a, {{3, 2, 1}, {1, 2, 3}});
    if (far == QLatin1String("behind"))
        a.FPosition = {0, 0, -1e308};
    TPlanet &t = v.add("Target", {1, 1, 1}, 0.5, {-1, 0, 2});
    GiveTrack(t, {{0, 1, 2}, {2, 1, 0}, {1, 1, 1}});
    TPlanet &other = v.add("Other", {4, -5, 6}, 0, {7, 8, -9});
    GiveTrack(other, {{1, 0, 1}, {4, -5, 6}});
    other.FForce = {1, 2, 3};
    if (farFirst)
        addFar();
    SetAnchors(u, anchors);

    const QList<quint64> before = Bits(u);
    QVERIFY_THROWS_EXCEPTION(EMathError, u.Redraw());
    QCOMPARE(Bits(u), before);
    // The same again at the next frame: nothing has crept.
    QVERIFY_THROWS_EXCEPTION(EMathError, u.Redraw());
    QCOMPARE(Bits(u), before);
}

// A body moving at 10^155 m/s: the squares in the turn of its position plus
// velocity overflow, the scaled hypotenuse does not, and its velocity turns
// like any other. Everything else keeps the literal camera's bits.
void TestCamera::hugeValuesTurn()
{
    View production, literalView;
    for (View *view : {&production, &literalView}) {
        view->add("Target", {1, 1, 1});
        view->add("Far", {0, 0, 1}, 0, {0, 0, 1e155});
    }
    TUniverse &u = *production.universe, &l = *literalView.universe;
    u.FLookAt = u.FindPlanet("Target");
    u.Redraw();

    // π/4 about y, then π/4 about x, as rotation matrices do it.
    const double h = std::sqrt(0.5);
    const auto turned = [h](const TVector &p) {
        const TVector a{p.x * h - p.z * h, p.y, p.z * h + p.x * h};
        return TVector{a.x, a.y * h - a.z * h, a.z * h + a.y * h};
    };
    const TPlanet &far = **u.FindPlanet("Far");
    const TVector expected = turned({0, 0, 1e155});
    QVERIFY2(VecLength(TVector{far.FVelocity.x - expected.x, far.FVelocity.y - expected.y,
                               far.FVelocity.z - expected.z}) <= 1e155 * 1e-14,
             Text(far.FVelocity) + " instead of " + Text(expected));
    COMPARE_VECTORS(Near, far.FPosition, turned({0, 0, 1}));

    // Without the far velocity the literal camera gives the very same bits.
    (*l.FindPlanet("Far"))->FVelocity = {0, 0, 0};
    l.FLookAt = l.FindPlanet("Target");
    literal::Camera(l);
    COMPARE_VECTORS(Same, far.FPosition, (*l.FindPlanet("Far"))->FPosition);
    COMPARE_VECTORS(Same, (*u.FindPlanet("Target"))->FPosition,
                    (*l.FindPlanet("Target"))->FPosition);

    // A point whose squares overflow but whose turned place is finite.
    View edge;
    edge.add("Target", {1, 0, 1});
    TPlanet &e = edge.add("Edge", {-1e308, 0, 1e308}, 0);
    e.FPosition = {-1.2e308, 0, 1.2e308};
    edge.universe->FLookAt = edge.universe->FindPlanet("Target");
    try {
        edge.universe->Redraw();
    } catch (const ERangeError &) {
        // Turned onto the x axis it lies at depth 0, far beyond the screen.
    }
    QVERIFY2(std::fabs(e.FPosition.x + 1.2e308 * std::sqrt(2.0)) <= 1e294 &&
                 std::fabs(e.FPosition.z) <= 1e294,
             Text(e.FPosition));
}

// Once the undo log has grown to the system, a frame that looks at a body and
// sits on another allocates what a frame with a fixed camera does.
void TestCamera::cameraAllocatesNothing()
{
    // On two threads: handing pieces to another thread allocates nothing
    // either.
    const CameraThreads turning(2);
    View v;
    RandomSystem(v.universe, 11, 20);
    TUniverse &u = *v.universe;
    const Anchors anchors{"3", "8"};
    for (int frame = 0; frame < 12; ++frame) {
        SetAnchors(u, anchors);
        u.Redraw();
    }
    const auto allocations = [&](const Anchors &frameAnchors) {
        SetAnchors(u, frameAnchors);
        const long start = g_allocations;
        u.Redraw();
        return g_allocations - start;
    };
    const long fixed = allocations({});
    QCOMPARE(allocations(anchors), fixed);
    QCOMPARE(allocations(anchors), fixed);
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
