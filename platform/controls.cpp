// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls.h"

// Builds labels, edits and buttons through Place, which sets name and geometry, then adds the
// caption or text; a non-null parent owns the new control and deletes it.
QLabel *PlaceLabel(QWidget *parent, const char *name, int left, int top, int width, int height,
                   const QString &caption)
{
    auto *label = Place<QLabel>(parent, name, left, top, width, height);
    label->setText(caption);
    return label;
}

QLineEdit *PlaceEdit(QWidget *parent, const char *name, int left, int top, int width,
                     const QString &text)
{
    auto *edit = Place<QLineEdit>(parent, name, left, top, width, 21);
    edit->setText(text);
    return edit;
}

QPushButton *PlaceButton(QWidget *parent, const char *name, int left, int top, int width,
                         int height, const QString &caption)
{
    auto *button = Place<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    // Qt turns auto-default on for push buttons inside a QDialog, so it has to be switched off
    // explicitly.
    button->setAutoDefault(false);
    return button;
}

// Links neighbours in list order: {a, b, c} sets a before b, then b before c. An empty or
// one-widget list changes nothing.
void SetTabChain(std::initializer_list<QWidget *> widgets)
{
    const QWidget *previous = nullptr;
    for (QWidget *w : widgets) {
        if (previous)
            QWidget::setTabOrder(const_cast<QWidget *>(previous), w);
        previous = w;
    }
}

QFont WindowFont()
{
    // MS Sans Serif where it exists; otherwise fonts of about its width, so
    // captions fit controls of their fixed sizes.
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                   QStringLiteral("DejaVu Sans Condensed")});
    // Guides Qt's substitute when none of the listed families is installed.
    f.setStyleHint(QFont::SansSerif);
    // A size in points would scale with the screen's DPI and could outgrow the fixed pixel
    // geometry.
    f.setPixelSize(11);
    return f;
}
