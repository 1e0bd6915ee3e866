// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers the window tests share: the program as it starts, its controls found
// by name, clicking and typing into them, the bodies of the universe, and the
// user's answers to modal message boxes. What needs no window is in
// coretest.h.
#pragma once

#include "core/universe.h"
#include "coretest.h"
#include "ui/main.h"
#include "ui/prefs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <utility>

namespace uitest {

// The program as it starts: the main window shown, the units dialog made.
struct Program {
    Program()
    {
        Form1 = new TForm1;
        Preferences = new TPreferences;
        Form1->show();
    }
    ~Program()
    {
        delete Preferences;
        Preferences = nullptr;
        delete Form1;
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
};

// A control of a window, found by name; there must be one.
template <class T> T *Control(QWidget *window, const QString &name)
{
    T *control = window->findChild<T *>(name);
    if (!control)
        qFatal("No control named %s", qPrintable(name));
    return control;
}

// A control of the main window, found by name; there must be one.
template <class T> T *Control(const char *name) { return Control<T>(Form1, QLatin1String(name)); }

// Clicks a button of a window, as the user does.
inline void Click(QWidget *window, const char *button)
{
    QTest::mouseClick(Control<QPushButton>(window, QLatin1String(button)), Qt::LeftButton);
}

// Clicks a button of the main window.
inline void Click(const char *button) { Click(Form1, button); }

// Replaces a field's text by typing.
inline void Type(QLineEdit *edit, const QString &text)
{
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// The bodies of the universe, in list order.
inline QList<TPlanet *> Bodies()
{
    QList<TPlanet *> bodies;
    for (TPlanetNode *node = Universe->FPlanets; node; node = node->next)
        bodies << *node->planet;
    return bodies;
}

// The body of that name, or null.
inline TPlanet *FindBody(const QString &name)
{
    const PPlanet cell = Universe->FindPlanet(name);
    return cell ? *cell : nullptr;
}

// The body of that name; there must be one.
inline TPlanet &Body(const QString &name)
{
    TPlanet *body = FindBody(name);
    if (!body)
        qFatal("No body named %s", qPrintable(name));
    return *body;
}

// The message boxes that exist as top-level windows, shown or not.
inline int OpenBoxes()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return int(std::count_if(windows.begin(), windows.end(),
                             [](QWidget *w) { return qobject_cast<QMessageBox *>(w) != nullptr; }));
}

// The message boxes on screen.
inline int ShownBoxes()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return int(std::count_if(windows.begin(), windows.end(), [](QWidget *w) {
        return qobject_cast<QMessageBox *>(w) && w->isVisible();
    }));
}

// Types a file's name into a file dialog's name field and presses Enter, as
// a user does: the dialog active and the field with the focus. (A name set
// without the focus leaves a file the dialog proposed selected in its list,
// and that file is what the dialog then gives.)
inline void AnswerFileDialog(QFileDialog *dialog, const QString &name)
{
    // The offscreen platform leaves a modal dialog's owner the active window.
    QApplication::setActiveWindow(dialog);
    auto *field = Control<QLineEdit>(dialog, QStringLiteral("fileNameEdit"));
    field->setFocus();
    field->setText(name);
    QTest::keyClick(field, Qt::Key_Return);
}

// Answers every modal message box with OK, as the user would, keeping its text
// and the most boxes that ever existed together.
class Boxes : public QObject {
public:
    Boxes() { Watch(); }

    QStringList texts;
    int mostOpen = 0;
    // Runs once, while the next box is still open.
    std::function<void()> whileOpen;

    void Count() { mostOpen = std::max(mostOpen, OpenBoxes()); }

private:
    void Watch()
    {
        QTimer::singleShot(5, this, [this] {
            Watch();
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == m_answering)
                return;
            m_answering = box;
            Count();
            texts << box->text();
            if (whileOpen)
                std::exchange(whileOpen, nullptr)();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
    }

    QPointer<QMessageBox> m_answering;
};

} // namespace uitest
