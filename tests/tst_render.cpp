// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing one body: the perspective projection, the circle's place and size,
// the force arrow and the track with its encoding, trimming and hidden ends.
#include "core/universe.h"
#include "platform/errors.h"

#include "placebody.h"

#include <QtTest>

#include <memory>

namespace {

// The default distance unit: one pixel per unit at depth 0.
const double kUnit = 1e8;
const QColor kGrey(128, 128, 128);
const QColor kMaroon(128, 0, 0);
const QColor kBlack(Qt::black);

// A universe of the given size with its image inside the one-pixel frame, as
// the main window lays it out. The universe variable the bodies reach their
// universe through lives here.
struct View {
    TUniverse *universe = new TUniverse(nullptr);
    std::unique_ptr<TUniverse> owner{universe};

    explicit View(QSize size = {602, 502})
    {
        universe->resize(size);
        universe->FImage->setGeometry(1, 1, size.width() - 2, size.height() - 2);
        universe->FImage->FollowSize();
    }
    TPlanet &add(const QString &name, TVector position)
    {
        return PlaceBody(universe, name, position);
    }
    // A pixel of the image, once what was drawn so far is in it.
    QColor pixel(int x, int y) const
    {
        universe->FImage->Flush();
        return universe->FImage->Picture().pixelColor(x, y);
    }
};

// The stored track values, newest first, flattened.
QList<double> TrackValues(const TPlanet &b)
{
    QList<double> values;
    for (const TTrackPoint *p = b.FTrack; p; p = p->next)
        values << p->value.x << p->value.y << p->value.z;
    return values;
}

enum Failure { NoFailure, RangeFailure, MathFailure };

} // namespace

class TestRender : public QObject {
    Q_OBJECT
private slots:
    void depthScale_data();
    void depthScale();
    void projection_data();
    void projection();
    void circlePlacement_data();
    void circlePlacement();
    void hiddenBodyKeepsTrackAndArrow();
    void trackStoresOffsets();
    void trackTrimmingAndSegments_data();
    void trackTrimmingAndSegments();
    void segmentNeedsOlderEndInFront_data();
    void segmentNeedsOlderEndInFront();
    void tooFarToDraw_data();
    void tooFarToDraw();
    void circleOnScreen();
};

void TestRender::depthScale_data()
{
    QTest::addColumn<double>("unit");
    QTest::addColumn<double>("z");
    QTest::addColumn<double>("scale");
    QTest::newRow("at the viewer") << kUnit << 0.0 << kUnit;
    QTest::newRow("one unit deep") << kUnit << kUnit << 2 * kUnit;
    QTest::newRow("a hundred units deep") << kUnit << 100 * kUnit << 11 * kUnit;
    QTest::newRow("behind the viewer, mirrored") << kUnit << -100 * kUnit << 11 * kUnit;
    QTest::newRow("unit of 4 m, 36 m deep") << 4.0 << 36.0 << 16.0;
}

void TestRender::depthScale()
{
    QFETCH(double, unit);
    QFETCH(double, z);
    QFETCH(double, scale);
    View v;
    v.universe->FDistanceUnit = unit;
    QCOMPARE(v.universe->DepthScale(z), scale);
}

// A zero force draws its arrow onto the body's own projection, where the
// canvas pen is left.
void TestRender::projection_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<QPoint>("expected");
    const QSize even(600, 500), odd(601, 501);
    QTest::newRow("centre, even image") << even << 0.0 << 0.0 << 0.0 << QPoint(300, 250);
    // (300.5, 250.5)
    QTest::newRow("centre, odd image") << odd << 0.0 << 0.0 << 0.0 << QPoint(300, 250);
    // (301.5, 249.5)
    QTest::newRow("odd image, up and right") << odd << kUnit << kUnit << 0.0 << QPoint(302, 250);
    // (300.5, 251.5)
    QTest::newRow("half units, even image")
        << even << 0.5 * kUnit << -1.5 * kUnit << 0.0 << QPoint(300, 252);
    QTest::newRow("y points up") << even << 0.0 << 100 * kUnit << 0.0 << QPoint(300, 150);
    // Eleven units per pixel a hundred units deep.
    QTest::newRow("deep") << even << 1100 * kUnit << -550 * kUnit << 100 * kUnit
                          << QPoint(400, 300);
    QTest::newRow("behind the viewer, mirrored")
        << even << 1100 * kUnit << -550 * kUnit << -100 * kUnit << QPoint(400, 300);
    // One unit behind the viewer, two units per pixel: x = 300 + 2147483346.5.
    QTest::newRow("largest x, half to even")
        << even << 2147483346.5 * 2 * kUnit << 0.0 << -kUnit << QPoint(2147483646, 250);
    // x = 300 - 2147483948.5 = -2147483648.5
    QTest::newRow("smallest x, half to even")
        << even << -2147483948.5 * 2 * kUnit << 0.0 << -kUnit << QPoint(-2147483647 - 1, 250);
}

void TestRender::projection()
{
    QFETCH(QSize, image);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(QPoint, expected);
    View v(image + QSize(2, 2));
    v.universe->FForceScale = 1;
    TPlanet &b = v.add("B", {x, y, z});
    b.Render();
    QCOMPARE(v.universe->FImage->PenPos(), expected);
}

// The circle is placed in the universe widget's own coordinates; the radius
// goes in through the unit accessor, which draws the body once.
void TestRender::circlePlacement_data()
{
    QTest::addColumn<QSize>("universe");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<double>("radius"); // in distance units
    QTest::addColumn<QRect>("bounds");
    const double x = 100 * kUnit;
    // left = 100 + width / 2 - 1.5, top = height / 2 - 1.5
    QTest::newRow("even universe, halves up to even")
        << QSize(602, 502) << x << 0.0 << 0.0 << 0.1 << QRect(400, 250, 3, 3);
    QTest::newRow("even universe, halves down to even")
        << QSize(600, 500) << x << 0.0 << 0.0 << 0.1 << QRect(398, 248, 3, 3);
    QTest::newRow("odd universe, whole numbers")
        << QSize(601, 501) << x << 0.0 << 0.0 << 0.1 << QRect(399, 249, 3, 3);
    QTest::newRow("y points up") << QSize(602, 502) << 0.0 << x << 0.0 << 0.1
                                 << QRect(300, 150, 3, 3);
    // Diameter 2.5 rounds to 2, 3.5 to 4; the bounds add a pixel each side.
    QTest::newRow("diameter 2.5") << QSize(602, 502) << 0.0 << 0.0 << 0.0 << 1.25
                                  << QRect(299, 249, 4, 4);
    QTest::newRow("diameter 3.5") << QSize(602, 502) << 0.0 << 0.0 << 0.0 << 1.75
                                  << QRect(298, 248, 6, 6);
    // Eleven units per pixel: 1100 units right is 100 pixels, radius 60.5 is
    // a diameter of 11. left = 100 + 301 - 6.5, top = 251 - 6.5
    QTest::newRow("deep, smaller")
        << QSize(602, 502) << 11 * x << 0.0 << 100 * kUnit << 60.5 << QRect(394, 244, 13, 13);
}

void TestRender::circlePlacement()
{
    QFETCH(QSize, universe);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(double, radius);
    QFETCH(QRect, bounds);
    View v(universe);
    v.universe->FTrackLength = 1;
    TPlanet &b = v.add("B", {x, y, z});
    b.SetRadius(radius);
    QCOMPARE(b.FRadius, radius * kUnit);
    QCOMPARE(b.TrackCount(), 1);
    QCOMPARE(b.geometry(), bounds);
    QVERIFY(!b.isHidden());
}

void TestRender::hiddenBodyKeepsTrackAndArrow()
{
    View v;
    TUniverse &u = *v.universe;
    u.FTrackLength = 5;
    // One unit from the viewer two units make a pixel: a newton is 100 pixels.
    u.FForceScale = 200 * kUnit;
    TPlanet &b = v.add("B", {0, 0, kUnit});
    b.FForce = {0, -1, 0};
    u.Redraw();
    QVERIFY(!b.isHidden());
    const QRect bounds = b.geometry();

    b.FPosition.z = -kUnit;
    u.Redraw();
    QVERIFY(b.isHidden());
    QCOMPARE(b.geometry(), bounds);
    QCOMPARE(b.TrackCount(), 2);
    // The arrow runs from the mirrored projection (300, 250) 100 pixels down.
    QCOMPARE(v.pixel(300, 300), kMaroon);
    QCOMPARE(v.pixel(300, 360), kBlack);

    b.FPosition.z = 0;
    u.Redraw();
    QVERIFY(!b.isHidden());
}

void TestRender::trackStoresOffsets()
{
    View v;
    v.universe->FTrackLength = 10;
    TPlanet &b = v.add("B", {1e8, 2e8, 3e8});
    b.Render();
    b.FPosition = {-4e8, 6e8, -1e8}; // behind the viewer: hidden, still recorded
    b.Render();
    b.FPosition = {5e8, -2e8, 7e8};
    b.Render();
    // The newest point is where the body is; each older one is the step from
    // its newer neighbour back to it.
    QCOMPARE(TrackValues(b), (QList<double>{5e8, -2e8, 7e8, -9e8, 8e8, -8e8, 5e8, -4e8, 4e8}));
}

// The body moves 20 pixels right along the centre row every frame. Segment k
// counted from the newest runs from x = newest - 20 (k - 1) to 20 pixels left.
void TestRender::trackTrimmingAndSegments_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("segments");
    QTest::newRow("length 3, ten frames") << 3 << 10 << 5 << 3;
    QTest::newRow("length 3, two frames") << 3 << 2 << 2 << 1;
    QTest::newRow("length 1") << 1 << 10 << 3 << 1;
    QTest::newRow("zero keeps none") << 0 << 10 << 0 << 0;
    QTest::newRow("negative keeps the newest") << -1 << 10 << 1 << 0;
}

void TestRender::trackTrimmingAndSegments()
{
    QFETCH(int, length);
    QFETCH(int, frames);
    QFETCH(int, points);
    QFETCH(int, segments);
    View v;
    v.universe->FTrackLength = length;
    TPlanet &b = v.add("B", {0, 0, 0});
    for (int i = 0; i < frames; ++i) {
        b.FPosition.x = 20 * i * kUnit;
        v.universe->Redraw();
    }
    QCOMPARE(b.TrackCount(), points);
    const int newest = 300 + 20 * (frames - 1);
    for (int k = 1; k < frames; ++k) {
        const QColor expected = k <= segments ? kGrey : kBlack;
        QVERIFY2(v.pixel(newest - 20 * k + 10, 250) == expected,
                 qPrintable(QStringLiteral("segment %1").arg(k)));
    }
}

// One segment from the newer end at (250, 200) to the older one at (350, 200).
void TestRender::segmentNeedsOlderEndInFront_data()
{
    QTest::addColumn<double>("newerZ");
    QTest::addColumn<double>("olderZ");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("both in front") << 4e8 << 4e8 << true;
    QTest::newRow("older end at depth 0") << 4e8 << 0.0 << true;
    QTest::newRow("older end behind") << 4e8 << -4e8 << false;
    QTest::newRow("older end just behind") << 0.0 << -1.0 << false;
    QTest::newRow("newer end behind, mirrored") << -4e8 << 4e8 << true;
    QTest::newRow("both behind") << -4e8 << -4e8 << false;
}

void TestRender::segmentNeedsOlderEndInFront()
{
    QFETCH(double, newerZ);
    QFETCH(double, olderZ);
    QFETCH(bool, drawn);
    View v;
    TUniverse &u = *v.universe;
    u.FTrackLength = 1;
    const double older = 50 * u.DepthScale(olderZ), newer = 50 * u.DepthScale(newerZ);
    TPlanet &b = v.add("B", {older, older, olderZ});
    b.Render();
    b.FPosition = {-newer, newer, newerZ};
    b.Render();
    QCOMPARE(v.pixel(300, 200), drawn ? kGrey : kBlack);
}

// Screen coordinates and sizes must fit 32 bits; beyond 64 bits the rounding
// itself fails.
void TestRender::tooFarToDraw_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("z");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("force"); // along x, drawn at scale 1
    QTest::addColumn<int>("track");
    QTest::addColumn<int>("failure");
    QTest::newRow("circle beyond 32 bits") << 1e20 << 0.0 << 0.0 << 0.0 << 0 << int(RangeFailure);
    QTest::newRow("circle beyond 64 bits") << 1e30 << 0.0 << 0.0 << 0.0 << 0 << int(MathFailure);
    QTest::newRow("diameter beyond 32 bits") << 0.0 << 0.0 << 1e20 << 0.0 << 0 << int(RangeFailure);
    // A diameter of 2147483646 pixels fits, the bounds around it do not.
    QTest::newRow("bounds beyond 32 bits")
        << 0.0 << 0.0 << 1073741823 * kUnit << 0.0 << 0 << int(RangeFailure);
    QTest::newRow("hidden, nothing to draw") << 1e20 << -kUnit << 0.0 << 0.0 << 0 << int(NoFailure);
    // x = 300 + 2147483347.5 rounds to 2^31.
    QTest::newRow("hidden, arrow head beyond 32 bits")
        << 0.0 << -kUnit << 0.0 << 2147483347.5 * 2 * kUnit << 0 << int(RangeFailure);
    QTest::newRow("hidden, track beyond 32 bits")
        << 1e20 << -kUnit << 0.0 << 0.0 << 1 << int(RangeFailure);
}

void TestRender::tooFarToDraw()
{
    QFETCH(double, x);
    QFETCH(double, z);
    QFETCH(double, radius);
    QFETCH(double, force);
    QFETCH(int, track);
    QFETCH(int, failure);
    View v;
    v.universe->FTrackLength = track;
    v.universe->FForceScale = force != 0 ? 1 : 0;
    TPlanet &b = v.add("B", {x, 0, z});
    b.FRadius = radius;
    b.FForce = {force, 0, 0};
    switch (failure) {
    case NoFailure:
        b.Render();
        QVERIFY(b.isHidden());
        break;
    case RangeFailure:
        QVERIFY_THROWS_EXCEPTION(ERangeError, b.Render());
        break;
    case MathFailure:
        QVERIFY_THROWS_EXCEPTION(EMathError, b.Render());
        break;
    }
    QCOMPARE(fp::Raised(), 0u);
}

void TestRender::circleOnScreen()
{
    View v;
    TUniverse &u = *v.universe;
    const QColor fill(0, 160, 255);
    TPlanet &b = v.add("B", {0, 0, 0});
    b.SetBrushColor(fill);
    b.FRadius = 5.5 * kUnit; // a diameter of 11 pixels in 13-pixel bounds
    u.show();
    QVERIFY(QTest::qWaitForWindowExposed(&u));
    u.Redraw();
    // A backdrop that is neither the fill nor the outline.
    const QColor backdrop(0, 96, 0);
    u.FImage->SetBrushColor(backdrop);
    u.FImage->FillRect(u.FImage->rect());
    u.FImage->Flush();

    const QImage shot = u.grab().toImage();
    // left = 301 - 6.5, top = 251 - 6.5, both halves to even
    const QRect bounds(294, 244, 13, 13);
    QCOMPARE(b.geometry(), bounds);
    QCOMPARE(shot.pixelColor(bounds.center()), fill);
    QCOMPARE(shot.pixelColor(bounds.topLeft()), backdrop);
    QCOMPARE(shot.pixelColor(bounds.bottomRight()), backdrop);
    // Along the middle row and column, from each edge: the backdrop, then
    // the black outline, then the fill.
    const QPoint c = bounds.center();
    for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
        QPoint p = c - 7 * step;
        QCOMPARE(shot.pixelColor(p), backdrop);
        while (shot.pixelColor(p) == backdrop && p != c)
            p += step;
        QCOMPARE(shot.pixelColor(p), kBlack);
        while (shot.pixelColor(p) == kBlack && p != c)
            p += step;
        QCOMPARE(shot.pixelColor(p), fill);
        QVERIFY(QLineF(p, c).length() >= 4);
    }
}

QTEST_MAIN(TestRender)
#include "tst_render.moc"
