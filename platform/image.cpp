// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image.h"

#include <QPaintEvent>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// ---- Repeated points --------------------------------------------------------

// A segment of zero length paints the one pixel at its point. An opaque pen
// paints that pixel anyway as the end of a longer segment of the same stroke
// (a cosmetic line always paints its whole-pixel ends), or as the first such
// dot, so the others are left out; a translucent pen shows every time a pixel
// is painted again, so its strokes keep every segment.

// Whether the stroke through points has a segment of nonzero length.
bool StrokeMoves(const QPoint *points, int count)
{
    for (int i = 1; i < count; ++i)
        if (points[i] != points[0])
            return true;
    return false;
}

// Whether an opaque stroke leaves out its segment from points[i - 1] to
// points[i].
bool LeavesOut(const QPoint *points, int i, bool strokeMoves)
{
    return points[i] == points[i - 1] && (strokeMoves || i > 1);
}

// ---- Painting straight into the pixels --------------------------------------

// The pixels Qt 6.4's raster engine (Debian 12 has 6.4.2) paints for a
// one-pixel opaque pen with square ends from a to b, both whole pixels inside
// the image: plot(x, y) is called for each, in the engine's order. Those
// segments are most of what a frame draws, and painting them here spares the
// engine's work per segment; the picture stays pixel for pixel the engine's,
// which the image tests hold it to with whatever Qt the program is built on.
//
// The engine (its cosmetic stroker, for an aliased line) walks the longer
// axis (x on a tie) from its lower end, one pixel per whole coordinate, both
// ends included, and keeps the other coordinate in 16.16 fixed point: it
// starts on the first pixel's centre, moved half a step back for the square
// end and then a step on, rounded down the way its integer shifts round, and
// advances by the slope truncated toward zero. A segment of zero length is
// the one pixel at its point.
//
// A coordinate in 16.16 fixed point fits a 32-bit int only below 32 768, in
// the engine's walk as in this one; past it the two part ways (6.4.2 painted
// no pixel of segments lying wholly beyond it). Images of sides up to 16 384
// keep every coordinate, with the half step and the step added to it, well
// inside that range; larger ones are left to the engine.
constexpr int kMostPlotted = 16384;
static_assert((int64_t(kMostPlotted) << 16) + (int64_t(1) << 16) <= INT32_MAX);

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

// The segments of a stroke whose ends are both pixels of the image, painted
// straight into its pixels. All are of one colour, so the order in which
// their pixels are painted does not show.
class TDirectPainter {
public:
    // Whether segments of color can be painted here into image: an opaque
    // pen, an image of 32-bit pixels and of sides up to kMostPlotted, and no
    // scaling (at a device pixel ratio other than 1 the engine scales every
    // segment).
    static bool suits(const QImage &image, const QColor &color)
    {
        return color.alpha() == 255 && image.devicePixelRatio() == 1.0 &&
               image.width() <= kMostPlotted && image.height() <= kMostPlotted &&
               (image.format() == QImage::Format_RGB32 ||
                image.format() == QImage::Format_ARGB32_Premultiplied);
    }

    // image must not be shared with a copy: its pixels are written as they
    // are.
    TDirectPainter(QImage &image, const QColor &color)
        : m_bits(reinterpret_cast<QRgb *>(image.bits())),
          m_rowLength(image.bytesPerLine() / qsizetype(sizeof(QRgb))), m_width(image.width()),
          m_height(image.height()), m_color(color.rgba())
    {
    }

    bool isImagePixel(QPoint p) const
    {
        return unsigned(p.x()) < unsigned(m_width) && unsigned(p.y()) < unsigned(m_height);
    }

    // a and b are pixels of the image.
    void paint(QPoint a, QPoint b) const
    {
        // Copies the compiler knows no pixel written can change.
        QRgb *const bits = m_bits;
        const qsizetype rowLength = m_rowLength;
        const unsigned width = unsigned(m_width), height = unsigned(m_height);
        const QRgb color = m_color;
        PlotSegment(a, b, [=](int x, int y) {
            if (unsigned(x) < width && unsigned(y) < height)
                bits[y * rowLength + x] = color;
        });
    }

private:
    QRgb *m_bits;
    qsizetype m_rowLength;
    int m_width, m_height;
    QRgb m_color;
};

// ---- The clipped path -------------------------------------------------------

// The segments of a stroke left to the raster engine, each clipped to the
// clip box first. Clipping leaves a segment whose ends are both inside the
// box exactly as it is, so most segments can skip it; whether the stroke's
// last point was inside is kept for its next segment.
class TClippedLines {
public:
    TClippedLines(std::vector<QLineF> &lines, const QRectF &box, QPoint first)
        : m_lines(lines), m_box(box), m_lastInside(inClipBox(first))
    {
        m_lines.clear();
    }

    bool inClipBox(QPoint p) const
    {
        return p.x() >= m_box.left() && p.x() <= m_box.right() && p.y() >= m_box.top() &&
               p.y() <= m_box.bottom();
    }

    void add(QPoint a, QPoint b)
    {
        const bool bInside = inClipBox(b);
        double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
        if ((m_lastInside && bInside) || ClipSegment(ax, ay, bx, by, m_box))
            m_lines.emplace_back(ax, ay, bx, by);
        m_lastInside = bInside;
    }

    // The stroke went on by another path to a pixel of the image, which lies
    // inside the box.
    void skipToImagePixel() { m_lastInside = true; }

private:
    std::vector<QLineF> &m_lines;
    const QRectF m_box;
    bool m_lastInside;
};

} // namespace

// Clips the segment a–b to box (Liang–Barsky). Screen coordinates may lie
// billions of pixels away; the raster engine is only ever handed the part
// that can touch the image.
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
    return QRectF(-kClipMargin, -kClipMargin, size.width() + 2.0 * kClipMargin,
                  size.height() + 2.0 * kClipMargin);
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
    if (ClipSegment(ax, ay, bx, by, ClipBox()))
        Painter().drawLine(QLineF(ax, ay, bx, by));
}

void TImage::Polyline(const QPoint *points, int count)
{
    if (count <= 0)
        return;
    m_penPos = points[count - 1];
    if (m_image.isNull() || count < 2)
        return;
    const bool opaque = m_pen.alpha() == 255;
    const bool moves = opaque && StrokeMoves(points, count);
    std::optional<TDirectPainter> direct;
    if (TDirectPainter::suits(m_image, m_pen)) {
        // The painter first: it is opened afresh on an image shared with a
        // copy, which detaches it before its pixels are written directly.
        Painter();
        direct.emplace(m_image, m_pen);
    }
    TClippedLines clipped(m_lines, ClipBox(), points[0]);
    for (int i = 1; i < count; ++i) {
        const QPoint a = points[i - 1], b = points[i];
        if (opaque && LeavesOut(points, i, moves))
            continue;
        if (direct && direct->isImagePixel(a) && direct->isImagePixel(b)) {
            direct->paint(a, b);
            clipped.skipToImagePixel();
        } else {
            clipped.add(a, b);
        }
    }
    if (!m_lines.empty())
        Painter().drawLines(m_lines.data(), int(m_lines.size()));
}

void TImage::TextOut(const QRect &box, int flags, const QString &text)
{
    if (m_image.isNull())
        return;
    QPainter &painter = Painter();
    if (painter.font() != font())
        painter.setFont(font());
    painter.drawText(box, flags, text);
}

void TImage::Ellipse(const QRectF &rect)
{
    if (m_image.isNull())
        return;
    QPainter &painter = Painter();
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(rect);
    painter.setBrush(Brush(m_brush));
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
        painter.drawImage(
            QRectF(r), m_image,
            QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
}
