// SPDX-License-Identifier: GPL-3.0-or-later
// A small child control that paints a circle filling its bounds with a pen
// (outline) and a brush (fill) colour and reports clicks.
#pragma once

#include <QColor>
#include <QWidget>

class TShape : public QWidget {
    Q_OBJECT
public:
    explicit TShape(QWidget *parent = nullptr);

    QColor BrushColor() const { return m_brush; }
    void SetBrushColor(const QColor &color);
    QColor PenColor() const { return m_pen; }
    void SetPenColor(const QColor &color);

    // Whether the circle is meant to show. A shape without a parent is never
    // put on screen as a window of its own: the wish is kept and applied once
    // it is placed in a parent (see Reparent).
    void SetShown(bool shown);
    bool Shown() const { return m_shown; }
    void Reparent(QWidget *parent);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor m_pen{Qt::black};
    QColor m_brush{Qt::white};
    bool m_shown = false;
    bool m_pressed = false;
};
