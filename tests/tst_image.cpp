// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing surface's lines: segments that leave the image are clipped, not
// dropped, wherever their far ends lie, and a polyline paints exactly what the
// same points drawn one LineTo at a time paint, repeated points included.
#include "platform/image.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

const QColor kBlack(Qt::black);
const QColor kWhite(Qt::white);
const QColor kHalfWhite(255, 255, 255, 128);

constexpr int kWidth = 120, kHeight = 90;

// A black image of kWidth × kHeight, ready for drawing.
struct Surface {
    TImage image;
    explicit Surface(const QColor &pen)
    {
        image.resize(kWidth, kHeight);
        image.FollowSize();
        image.SetPenColor(pen);
    }
    const QImage &picture()
    {
        image.Flush();
        return image.Picture();
    }
};

enum class Stroke { LineTo, Polyline, PolylineThroughMiddle };

void Draw(TImage &image, QPoint a, QPoint b, Stroke stroke)
{
    switch (stroke) {
    case Stroke::LineTo:
        image.MoveTo(a.x(), a.y());
        image.LineTo(b.x(), b.y());
        break;
    case Stroke::Polyline: {
        const QPoint points[] = {a, b};
        image.Polyline(points, 2);
        break;
    }
    case Stroke::PolylineThroughMiddle: {
        // The same line with a point where it crosses the image's centre
        // column, so that the stroke has a segment on each side of it.
        const double t = (kWidth / 2.0 - a.x()) / (double(b.x()) - a.x());
        const QPoint middle(kWidth / 2, int(std::lround(a.y() + t * (double(b.y()) - a.y()))));
        const QPoint points[] = {a, middle, b};
        image.Polyline(points, 3);
        break;
    }
    }
}

// Distance of (x, y) from the line through a and b.
double DistanceFromLine(double x, double y, QPoint a, QPoint b)
{
    const double dx = double(b.x()) - a.x(), dy = double(b.y()) - a.y();
    return std::fabs(dy * (x - a.x()) - dx * (y - a.y())) / std::hypot(dx, dy);
}

} // namespace

Q_DECLARE_METATYPE(Stroke)

class TestImage : public QObject {
    Q_OBJECT
private slots:
    void clippedLines_data();
    void clippedLines();
    void polylineMatchesLineTo_data();
    void polylineMatchesLineTo();
    void segmentsMatchEngine_data();
    void segmentsMatchEngine();
};

void TestImage::clippedLines_data()
{
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::addColumn<Stroke>("stroke");
    struct Line {
        const char *name;
        QPoint a, b;
    };
    // Lines that are mostly x-major, each crossing the image's centre column.
    const Line lines[] = {
        {"inside", {10, 20}, {110, 70}},
        {"inside to the right", {20, 45}, {400, 60}},
        {"left to inside", {-300, 10}, {100, 80}},
        {"through, both ends outside", {-50, -10}, {170, 100}},
        {"through, far ends", {-2000000000, 40}, {2000000000, 50}},
        {"billions away to the right", {5, 5}, {2100000000, 900000000}},
        {"from billions away above", {-1000000000, -1200000000}, {110, 80}},
    };
    for (const Line &line : lines) {
        QTest::addRow("%s, LineTo", line.name) << line.a << line.b << Stroke::LineTo;
        QTest::addRow("%s, polyline", line.name) << line.a << line.b << Stroke::Polyline;
        QTest::addRow("%s, polyline of two segments", line.name)
            << line.a << line.b << Stroke::PolylineThroughMiddle;
    }
}

void TestImage::clippedLines()
{
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    QFETCH(Stroke, stroke);
    Surface s(kWhite);
    Draw(s.image, a, b, stroke);
    const QImage &picture = s.picture();

    // Every painted pixel lies on the line, and every column the line crosses
    // well inside the image has a painted pixel next to it.
    const double slope = (double(b.y()) - a.y()) / (double(b.x()) - a.x());
    const int firstColumn = std::max(0, std::min(a.x(), b.x()));
    const int lastColumn = std::min(kWidth - 1, std::max(a.x(), b.x()));
    int painted = 0;
    for (int x = 0; x < kWidth; ++x) {
        const double lineY = a.y() + (x - double(a.x())) * slope;
        bool near = false;
        for (int y = 0; y < kHeight; ++y) {
            if (picture.pixelColor(x, y) == kBlack)
                continue;
            ++painted;
            QVERIFY2(DistanceFromLine(x, y, a, b) <= 1.5,
                     qPrintable(QString("pixel %1, %2 lies off the line").arg(x).arg(y)));
            near = near || std::fabs(y - lineY) <= 1.5;
        }
        if (x >= firstColumn && x <= lastColumn && lineY >= 1.0 && lineY <= kHeight - 2.0)
            QVERIFY2(near, qPrintable(
                               QString("column %1 lacks its pixel near y = %2").arg(x).arg(lineY)));
    }
    QVERIFY(painted > 0);
}

void TestImage::polylineMatchesLineTo_data()
{
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QColor>("pen");
    const QPoint p(30, 40), q(80, 20), r(60, 70), outside(-500, 50);
    const struct {
        const char *name;
        QList<QPoint> points;
    } strokes[] = {
        {"one point", {p}},
        {"a dot", {p, p}},
        {"a dot thrice", {p, p, p}},
        {"repeated start", {p, p, q}},
        {"repeated middle", {p, q, q, r}},
        {"repeated end", {p, q, r, r}},
        {"back and forth", {p, q, p, q}},
        {"every point twice", {p, p, q, q, r, r}},
        {"repeated point outside", {p, outside, outside, q}},
        {"dot outside", {outside, outside}},
    };
    for (const auto &stroke : strokes) {
        QTest::addRow("%s, opaque", stroke.name) << stroke.points << kWhite;
        // A translucent pen shows every time a pixel is painted again.
        QTest::addRow("%s, translucent", stroke.name) << stroke.points << kHalfWhite;
    }
}

void TestImage::polylineMatchesLineTo()
{
    QFETCH(QList<QPoint>, points);
    QFETCH(QColor, pen);
    Surface lines(pen), polyline(pen);
    lines.image.MoveTo(points[0].x(), points[0].y());
    for (qsizetype i = 1; i < points.size(); ++i)
        lines.image.LineTo(points[i].x(), points[i].y());
    polyline.image.Polyline(points.data(), int(points.size()));
    QCOMPARE(polyline.image.PenPos(), lines.image.PenPos());
    const QImage &want = lines.picture();
    const QImage &got = polyline.picture();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            QVERIFY2(got.pixel(x, y) == want.pixel(x, y),
                     qPrintable(QString("pixel %1, %2: %3 instead of %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(got.pixel(x, y), 8, 16)
                                    .arg(want.pixel(x, y), 8, 16)));
}

void TestImage::segmentsMatchEngine_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QLine>>("segments");
    auto around = [](QPoint start, int reach, QSize size) {
        QList<QLine> all;
        for (int y = start.y() - reach; y <= start.y() + reach; ++y)
            for (int x = start.x() - reach; x <= start.x() + reach; ++x)
                if (x >= 0 && y >= 0 && x < size.width() && y < size.height())
                    all.append(QLine(start, QPoint(x, y)));
        return all;
    };
    const QSize small(64, 48);
    QTest::addRow("every direction, up to 40 px") << small << around({32, 24}, 40, small);
    QTest::addRow("from the top left pixel") << small << around({0, 0}, 63, small);
    QTest::addRow("from the bottom right pixel") << small << around({63, 47}, 63, small);
    QList<QLine> reversed = around({20, 30}, 25, small);
    for (QLine &line : reversed)
        line = QLine(line.p2(), line.p1());
    QTest::addRow("towards one pixel") << small << reversed;

    // From pixels inside to every point one pixel outside the image, both
    // ways: the ends of the image's own rows and columns.
    QList<QLine> outward;
    const QPoint starts[] = {{0, 0}, {1, 2}, {32, 24}, {62, 46}, {63, 47}, {63, 0}, {0, 47}};
    for (const QPoint start : starts) {
        for (int x = -1; x <= small.width(); ++x)
            for (const int y : {-1, small.height()})
                outward << QLine(start, {x, y}) << QLine({x, y}, start);
        for (int y = 0; y < small.height(); ++y)
            for (const int x : {-1, small.width()})
                outward << QLine(start, {x, y}) << QLine({x, y}, start);
    }
    QTest::addRow("to one pixel outside") << small << outward;

    // Long segments, where the truncated slope adds up over many pixels.
    const QSize large(1500, 1100);
    std::mt19937 random(7u);
    QList<QLine> longOnes;
    for (int k = 0; k < 3000; ++k) {
        auto point = [&] { return QPoint(int(random() % 1500u), int(random() % 1100u)); };
        longOnes.append(QLine(point(), point()));
    }
    QTest::addRow("random, up to 1800 px") << large << longOnes;
}

// The segments a polyline paints itself come out pixel for pixel as the
// raster engine paints them with a one-pixel pen.
void TestImage::segmentsMatchEngine()
{
    QFETCH(QSize, size);
    QFETCH(QList<QLine>, segments);
    TImage image;
    image.resize(size);
    image.FollowSize();
    QImage engine(size, QImage::Format_RGB32);
    engine.fill(Qt::black);
    QPainter painter(&engine);
    painter.setPen(QPen(kWhite, 0));
    for (const QLine &line : segments) {
        const QPoint points[] = {line.p1(), line.p2()};
        image.SetPenColor(kWhite);
        image.Polyline(points, 2);
        painter.drawLine(line);
        const QRect box = QRect(line.p1(), line.p2()).normalized().adjusted(-2, -2, 2, 2) &
                          QRect(QPoint(0, 0), size);
        const QImage &got = image.Picture();
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const QRgb *want = reinterpret_cast<const QRgb *>(engine.constScanLine(y));
            const QRgb *have = reinterpret_cast<const QRgb *>(got.constScanLine(y));
            for (int x = box.left(); x <= box.right(); ++x)
                if (have[x] != want[x])
                    QFAIL(qPrintable(QString("segment %1,%2 to %3,%4: pixel %5,%6 differs")
                                         .arg(line.x1())
                                         .arg(line.y1())
                                         .arg(line.x2())
                                         .arg(line.y2())
                                         .arg(x)
                                         .arg(y)));
        }
        // Black again for the next segment.
        image.SetBrushColor(kBlack);
        image.FillRect(box);
        painter.fillRect(box, kBlack);
    }
}

QTEST_MAIN(TestImage)
#include "tst_image.moc"
