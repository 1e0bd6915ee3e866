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
    // each further point, drawn in one call.
    void Polyline(const QPoint *points, int count);

    // Ends the drawing of a frame and schedules the widget's repaint.
    void Flush();

    const QImage &Picture() const { return m_image; }
    QPoint PenPos() const { return m_penPos; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPainter &Painter();
    void StrokeLine(QPoint from, QPoint to);

    QImage m_image;
    std::unique_ptr<QPainter> m_painter; // open while a frame is being drawn
    QColor m_pen{Qt::black};
    QColor m_brush{Qt::white};
    QPoint m_penPos;
    std::vector<QLineF> m_lines; // Polyline's segments, kept to spare an allocation a call
};
