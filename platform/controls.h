// SPDX-License-Identifier: GPL-3.0-or-later
// Placing controls at fixed positions and sizes, as the windows of this
// program lay them out (no layouts: the main window moves its groups itself).
#pragma once

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <initializer_list>

template <class T>
T *Place(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(left, top, width, height);
    return w;
}

QLabel *PlaceLabel(QWidget *parent, const char *name, int left, int top, int width, int height,
                   const QString &caption);
QLineEdit *PlaceEdit(QWidget *parent, const char *name, int left, int top, int width,
                     const QString &text);
// Buttons take Enter only when clicked or focused, never as a dialog default.
QPushButton *PlaceButton(QWidget *parent, const char *name, int left, int top, int width,
                         int height, const QString &caption);
// Keyboard focus moves through the widgets in this order.
void SetTabChain(std::initializer_list<QWidget *> widgets);
// The small sans-serif font of the program's windows (11 pixels).
QFont WindowFont();
