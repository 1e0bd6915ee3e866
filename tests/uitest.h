// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers the window tests share: the program as it starts, its controls found
// by name, clicking and typing into them, the bodies of the universe, and the
// user's answers to modal message boxes and file dialogs. What needs no window
// is in coretest.h.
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

// Answers modal boxes as the user would, while it lives: every message box
// with OK, keeping its text and the most boxes that ever existed together;
// every file dialog with the next name in fileAnswers, typed into its name
// field and confirmed with Enter, or with Cancel once none is left, keeping
// the folder it opened in. Each box and dialog is answered once.
class Boxes : public QObject {
public:
    Boxes() { Watch(); }

    QStringList texts;
    int mostOpen = 0;
    // Runs once, while the next message box is still open.
    std::function<void()> whileOpen;
    QStringList fileAnswers;
    QStringList dialogFolders;

    void Count() { mostOpen = std::max(mostOpen, OpenBoxes()); }

private:
    void Watch()
    {
        QTimer::singleShot(5, this, [this] {
            Watch();
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                Answer(box);
            else if (auto *dialog = qobject_cast<QFileDialog *>(modal))
                Answer(dialog);
        });
    }

    void Answer(QMessageBox *box)
    {
        if (box == m_answering)
            return;
        m_answering = box;
        Count();
        texts << box->text();
        if (whileOpen)
            std::exchange(whileOpen, nullptr)();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }

    void Answer(QFileDialog *dialog)
    {
        if (!dialog->isVisible() || dialog == m_answeringFile)
            return;
        m_answeringFile = dialog;
        dialogFolders << dialog->directory().absolutePath();
        if (fileAnswers.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed as a user types: into the focused field of the active dialog.
        // (The offscreen platform leaves a modal dialog's owner the active
        // window, and a save dialog that proposes an existing file has that
        // file selected in its list, which Return would otherwise take.)
        QApplication::setActiveWindow(dialog);
        auto *name = Control<QLineEdit>(dialog, QStringLiteral("fileNameEdit"));
        name->setFocus();
        name->setText(fileAnswers.takeFirst());
        QTest::keyClick(name, Qt::Key_Return);
    }

    QPointer<QMessageBox> m_answering;
    QPointer<QFileDialog> m_answeringFile;
};

} // namespace uitest
