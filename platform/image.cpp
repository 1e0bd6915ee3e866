// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image.h"

#include <QPaintEvent>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Clips the segment a–b to the rectangle [lo, hi] × [lo, hi'] (Liang–Barsky).
// Screen coordinates may lie billions of pixels away; the raster engine is
// only ever handed the part that can touch the image.
bool ClipSegment(double &ax, double &ay, double &bx, double &by, const QRectF &box)
{
    const double dx = bx - ax, dy = by - ay;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - box.left(), box.right() - ax, ay - box.top(), box.bottom() - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double sx = ax, sy = ay;
    ax = sx + t0 * dx;
    ay = sy + t0 * dy;
    bx = sx + t1 * dx;
    by = sy + t1 * dy;
    return true;
}

// The pixels the raster engine paints for a one-pixel opaque pen with square
// ends from a to b, both whole pixels inside an image whose sides are at most
// kMostPlotted: plot(x, y) is called for each, in the engine's order. Those
// segments are most of what a frame draws, and painting them here spares
// the engine's work per segment; the picture stays pixel for pixel the
// engine's, which the image tests hold it to.
//
// The engine walks the longer axis (x on a tie) from its lower end, one pixel
// per whole coordinate, both ends included, and keeps the other coordinate in
// 16.16 fixed point: it starts on the first pixel's centre, moved half a step
// back for the square end and then a step on, rounded down the way its
// integer shifts round, and advances by the slope truncated toward zero. A
// segment of zero length is the one pixel at its point.
constexpr int kMostPlotted = 16384;

template <class Plot> void PlotSegment(QPoint a, QPoint b, Plot &&plot)
{
    const bool steep = std::abs(b.x() - a.x()) < std::abs(b.y() - a.y());
    auto major = [steep](QPoint p) { return steep ? p.y() : p.x(); };
    auto minor = [steep](QPoint p) { return steep ? p.x() : p.y(); };
    if (major(a) > major(b))
        std::swap(a, b);
    const int first = major(a), last = major(b);
    if (first == last) {
        plot(a.x(), a.y());
        return;
    }
    const int step = int((int64_t(minor(b) - minor(a)) << 16) / (last - first));
    int at = (minor(a) << 16) - (step >> 1) + (step > 0 ? step : step >> 1);
    for (int m = first; m <= last; ++m, at += step) {
        if (steep)
            plot(at >> 16, m);
        else
            plot(m, at >> 16);
    }
}

} // namespace

TImage::TImage(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

TImage::~TImage() = default;

void TImage::FollowSize()
{
    // On a high-DPI screen the image has the screen's pixels, and the
    // painter's coordinates stay the widget's: a one-pixel line is one
    // pixel of the screen, not a block of them.
    const qreal ratio = devicePixelRatioF();
    const QSize wanted(std::max(qRound(width() * ratio), 0), std::max(qRound(height() * ratio), 0));
    if (m_image.size() == wanted && m_image.devicePixelRatio() == ratio)
        return;
    m_painter.reset();
    QImage resized(wanted, QImage::Format_RGB32);
    resized.setDevicePixelRatio(ratio);
    resized.fill(Qt::black);
    m_image.swap(resized);
}

QRectF TImage::ClipBox() const
{
    const QSizeF size = m_image.deviceIndependentSize();
    return QRectF(-2.0, -2.0, size.width() + 4.0, size.height() + 4.0);
}

// The painter stays open from frame to frame: opening one costs several
// allocations. It is opened afresh when the image is shared with a copy,
// which painting on must not change.
QPainter &TImage::Painter()
{
    if (m_painter && !m_image.isDetached())
        m_painter.reset();
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>(&m_image);
        m_painter->setPen(Pen(m_pen));
        m_painter->setBrush(Brush(m_brush));
    }
    return *m_painter;
}

// Pens and brushes of the few colours a frame uses, made once: making one
// allocates. The oldest goes when a new colour comes and the list is full.
namespace {

template <class Style, class... Extra>
const Style &Kept(std::vector<Style> &kept, std::size_t most, const QColor &color, Extra... extra)
{
    for (const Style &style : kept)
        if (style.color() == color)
            return style;
    if (kept.size() >= most)
        kept.erase(kept.begin());
    kept.emplace_back(color, extra...);
    return kept.back();
}

} // namespace

const QPen &TImage::Pen(const QColor &color) { return Kept(m_pens, kKeptStyles, color, 0); }

const QBrush &TImage::Brush(const QColor &color) { return Kept(m_brushes, kKeptStyles, color); }

void TImage::SetPenColor(const QColor &color)
{
    m_pen = color;
    if (m_painter)
        m_painter->setPen(Pen(m_pen));
}

void TImage::SetBrushColor(const QColor &color)
{
    m_brush = color;
    if (m_painter)
        m_painter->setBrush(Brush(m_brush));
}

void TImage::FillRect(const QRect &rect)
{
    if (m_image.isNull())
        return;
    Painter().fillRect(rect, m_brush);
}

void TImage::MoveTo(int x, int y) { m_penPos = QPoint(x, y); }

void TImage::LineTo(int x, int y)
{
    const QPoint to(x, y);
    StrokeLine(m_penPos, to);
    m_penPos = to;
}

void TImage::StrokeLine(QPoint from, QPoint to)
{
    if (m_image.isNull())
        return;
    double ax = from.x(), ay = from.y(), bx = to.x(), by = to.y();
    const QRectF box = ClipBox();
    if (ClipSegment(ax, ay, bx, by, box))
        Painter().drawLine(QLineF(ax, ay, bx, by));
}

void TImage::Polyline(const QPoint *points, int count)
{
    if (count <= 0)
        return;
    m_penPos = points[count - 1];
    if (m_image.isNull() || count < 2)
        return;
    std::vector<QLineF> &lines = m_lines;
    lines.clear();
    const QRectF box = ClipBox();
    // Clipping leaves a segment whose ends are both inside the box exactly as
    // it is, so most segments can skip it.
    const int left = -2, top = -2, right = int(box.right()), bottom = int(box.bottom());
    auto inside = [&](QPoint p) {
        return p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom;
    };
    // A segment of zero length paints the one pixel at its point. An opaque
    // pen paints that pixel anyway as the end of a longer segment of the same
    // stroke (a cosmetic line always paints its whole-pixel ends), or as the
    // first such dot, so the others are left out.
    const bool opaque = m_pen.alpha() == 255;
    bool longer = false;
    for (int i = 1; opaque && i < count && !longer; ++i)
        longer = points[i] != points[0];
    // Segments of an opaque pen whose ends are both pixels of the image are
    // painted here; the engine gets the rest. All are of one colour, so the
    // order in which their pixels are painted does not show.
    // At a device pixel ratio other than 1 the engine scales every segment.
    const int width = m_image.width(), height = m_image.height();
    const bool plotted = opaque && m_image.devicePixelRatio() == 1.0 && width <= kMostPlotted &&
                         height <= kMostPlotted &&
                         (m_image.format() == QImage::Format_RGB32 ||
                          m_image.format() == QImage::Format_ARGB32_Premultiplied);
    auto pixel = [&](QPoint p) {
        return unsigned(p.x()) < unsigned(width) && unsigned(p.y()) < unsigned(height);
    };
    QRgb *bits = nullptr;
    qsizetype rowLength = 0;
    if (plotted) {
        // The painter first: it is opened afresh on an image shared with a
        // copy, which detaches it before its pixels are written here.
        Painter();
        bits = reinterpret_cast<QRgb *>(m_image.bits());
        rowLength = m_image.bytesPerLine() / qsizetype(sizeof(QRgb));
    }
    const QRgb color = m_pen.rgba();
    auto plot = [&](int x, int y) {
        if (unsigned(x) < unsigned(width) && unsigned(y) < unsigned(height))
            bits[y * rowLength + x] = color;
    };
    bool previousInside = inside(points[0]);
    for (int i = 1; i < count; ++i) {
        if (opaque && points[i] == points[i - 1] && (longer || i > 1))
            continue;
        if (plotted && pixel(points[i - 1]) && pixel(points[i])) {
            PlotSegment(points[i - 1], points[i], plot);
            previousInside = true;
            continue;
        }
        const bool nextInside = inside(points[i]);
        double ax = points[i - 1].x(), ay = points[i - 1].y();
        double bx = points[i].x(), by = points[i].y();
        if ((previousInside && nextInside) || ClipSegment(ax, ay, bx, by, box))
            lines.emplace_back(ax, ay, bx, by);
        previousInside = nextInside;
    }
    if (!lines.empty())
        Painter().drawLines(lines.data(), int(lines.size()));
}

void TImage::Flush() { update(); }

void TImage::paintEvent(QPaintEvent *event)
{
    // The image's painter may stay open: it draws straight into the pixels
    // read here.
    QPainter painter(this);
    const QRect r = event->rect();
    const qreal ratio = m_image.devicePixelRatio();
    if (ratio == 1.0)
        painter.drawImage(r, m_image, r);
    else
        painter.drawImage(QRectF(r), m_image,
                          QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio,
                                 r.height() * ratio));
}
