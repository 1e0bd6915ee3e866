// SPDX-License-Identifier: GPL-3.0-or-later
// A frame, once every track is full, allocates nothing: the point a track
// sheds serves as its new point, and the drawing keeps its scratch, its
// painter, its pens and brushes. Counted with this program's own global
// operator new, so the count covers the program, Qt's drawing and the
// standard library alike. The window stays unshown: moving the circles of a
// shown window and asking for its repaint is the window system's
// bookkeeping, which allocates as Qt sees fit; everything else of the frame
// runs the same.
#include "core/universe.h"

#include "placebody.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

std::atomic<long> allocations{0};

} // namespace

void *operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

enum class Camera { Fixed, SitOn, LookAt, Viewed };

// A universe of planets around a star, some in front of the viewer and some
// behind, so that tracks break where they pass behind.
struct Scene {
    QWidget window;
    TUniverse *universe = new TUniverse(&window);

    explicit Scene(int bodies)
    {
        window.resize(602, 502);
        universe->setGeometry(0, 0, 602, 502);
        universe->FImage->setGeometry(1, 1, 600, 500);
        const double g = universe->FGravity, star = 2e30;
        PlaceBody(universe, "Star", {0, 0, 2e11}, {0, 0, 0}, star, 7e8);
        for (int k = 1; k < bodies; ++k) {
            const double a = 2e10 * (k + 1), angle = k;
            const double v = std::sqrt(g * star / a);
            PlaceBody(universe, QString::number(k),
                      {a * std::cos(angle), 1e9 * k, 2e11 + a * std::sin(angle)},
                      {-v * std::sin(angle), 0, v * std::cos(angle)}, 1e24, 6e6);
        }
    }
};

} // namespace

Q_DECLARE_METATYPE(Camera)

class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void fullTracksAllocateNothing_data();
    void fullTracksAllocateNothing();
};

void TestFrame::fullTracksAllocateNothing_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<double>("forceScale");
    QTest::addColumn<Camera>("camera");
    QTest::newRow("tracks") << 40 << 0.0 << Camera::Fixed;
    QTest::newRow("tracks and force arrows") << 40 << 1e-12 << Camera::Fixed;
    QTest::newRow("newest points only") << -1 << 0.0 << Camera::Fixed;
    QTest::newRow("no tracks") << 0 << 0.0 << Camera::Fixed;
    QTest::newRow("sitting on a body") << 40 << 0.0 << Camera::SitOn;
    QTest::newRow("looking at a body") << 40 << 0.0 << Camera::LookAt;
    QTest::newRow("turned and zoomed view") << 40 << 1e-12 << Camera::Viewed;
}

void TestFrame::fullTracksAllocateNothing()
{
    QFETCH(int, length);
    QFETCH(double, forceScale);
    QFETCH(Camera, camera);
    Scene scene(12);
    TUniverse &u = *scene.universe;
    u.FTrackLength = length;
    u.FForceScale = forceScale;
    if (camera == Camera::SitOn)
        u.FSitOn = u.FindPlanet("3");
    if (camera == Camera::LookAt)
        u.FLookAt = u.FindPlanet("5");
    if (camera == Camera::Viewed) {
        u.FView.ZoomBy(3, 40, -25);
        u.FView.TurnBy(50, -30);
    }
    // Frames with time passing between them, as under the timer, until every
    // track is full.
    auto frame = [&] {
        u.StepMany(86400.0, 50);
        u.Redraw();
    };
    for (int k = 0; k < std::max(length, 0) + 5; ++k)
        frame();
    QCoreApplication::processEvents();
    const int points = (*u.FindPlanet("1"))->TrackCount();
    QCOMPARE(points, length > 0 ? length + 2 : length < 0 ? 1 : 0);

    for (int k = 0; k < 10; ++k) {
        const long before = allocations.load();
        frame();
        const long during = allocations.load() - before;
        QCOMPARE(during, 0L);
        QCOMPARE((*u.FindPlanet("1"))->TrackCount(), points);
    }
    // The tracks and arrows were drawn: the frame below the scale bar is not
    // empty.
    if (length <= 0 && forceScale == 0)
        return;
    u.FImage->Flush();
    const QImage &picture = u.FImage->Picture();
    int lit = 0;
    for (int y = 20; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            lit += picture.pixel(x, y) != qRgb(0, 0, 0);
    QVERIFY(lit > 0);
}

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
