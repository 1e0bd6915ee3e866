// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shape.h"

#include <QMouseEvent>
#include <QPainter>

TShape::TShape(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::PointingHandCursor);
    if (!parent)
        hide();
}

void TShape::SetBrushColor(const QColor &color)
{
    if (m_brush == color)
        return;
    m_brush = color;
    update();
}

void TShape::SetPenColor(const QColor &color)
{
    if (m_pen == color)
        return;
    m_pen = color;
    update();
}

void TShape::SetShown(bool shown)
{
    m_shown = shown;
    if (parentWidget() && isHidden() == shown)
        setVisible(shown);
}

void TShape::Reparent(QWidget *parent)
{
    setParent(parent);
    if (parent)
        setVisible(m_shown);
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(m_pen, 1));
    painter.setBrush(m_brush);
    // The outline's pixels lie inside the bounds: a 3 × 3 circle is a dot
    // with its ring, not a clipped ring.
    painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
}

void TShape::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    // Other buttons are the view's under the circle (the middle one moves
    // the picture).
    if (!m_pressed)
        event->ignore();
}

void TShape::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
}
