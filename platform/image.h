// SPDX-License-Identifier: GPL-3.0-or-later
// The view's drawing surface: a widget that owns an image of its own size and
// offers a small canvas (pen, brush, filled rectangles and lines). Drawing goes
// into the image; painting the widget only copies the image to the screen.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <memory>
#include <vector>

// Clips the segment a–b to box (Liang–Barsky): false if none of it lies in
// the box, else the ends moved onto the box's edges where they lay outside.
bool ClipSegment(double &ax, double &ay, double &bx, double &by, const QRectF &box);

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);
    ~TImage() override;

    // Makes the image's pixel area match the widget's current size. A hidden
    // widget learns its size late, so the frame calls this before it draws.
    void FollowSize();

    void SetPenColor(const QColor &color);
    void SetBrushColor(const QColor &color);
    void FillRect(const QRect &rect);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // One pen stroke through points, as MoveTo(first) followed by LineTo for
    // each further point, drawn in one call: repeated points that would paint
    // nothing new are left out, segments between pixels of the image are
    // painted straight into it, and the rest go to the raster engine, clipped.
    void Polyline(const QPoint *points, int count);
    // Text in the pen's colour and the widget's font, placed in box as the
    // alignment flags say.
    void TextOut(const QRect &box, int flags, const QString &text);
    // The outline of the ellipse that fills rect, in the pen's colour.
    void Ellipse(const QRectF &rect);

    // Ends the drawing of a frame and schedules the widget's repaint.
    void Flush();

    // The picture, with the screen's pixels: its device pixel ratio is the
    // widget's, and its size the widget's times that ratio.
    const QImage &Picture() const { return m_image; }
    QPoint PenPos() const { return m_penPos; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPainter &Painter();
    const QPen &Pen(const QColor &color);
    const QBrush &Brush(const QColor &color);
    void StrokeLine(QPoint from, QPoint to);
    // Where segments are clipped before the raster engine gets them: the
    // image's area in the widget's coordinates, kClipMargin pixels wider on
    // each side: wider than the engine's own clipping, a pixel beyond the
    // image, which so still cuts the lines that cross the image's edges.
    QRectF ClipBox() const;

    static constexpr double kClipMargin = 2.0;

    static constexpr std::size_t kKeptStyles = 8;

    QImage m_image;
    // Open from frame to frame; opened afresh when the image is resized or
    // shared with a copy.
    std::unique_ptr<QPainter> m_painter;
    QColor m_pen{Qt::black};
    QColor m_brush{Qt::white};
    QPoint m_penPos;
    // Polyline's segments, and pens and brushes made before, kept so that
    // drawing allocates nothing.
    std::vector<QLineF> m_lines;
    std::vector<QPen> m_pens;
    std::vector<QBrush> m_brushes;
};
