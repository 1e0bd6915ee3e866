// SPDX-License-Identifier: GPL-3.0-or-later
// What a desktop program is expected to do without being asked, as a user
// meets it: message boxes titled with the program's name, the way back
// naming a reopened session in words, save dialogs that propose a name,
// Escape closing the History and Diagnostics windows, Quit with Ctrl+Q at
// the end of the view's menu, the Diagnostics window beside the main one,
// and a hint on the empty view. On a 1920 × 1080 screen.
#include "uitest.h"

#include "ui/desktop.h"
#include "ui/diagnostics.h"
#include "ui/historywindow.h"

#include <QAction>
#include <QFileDialog>
#include <QHelpEvent>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolTip>

#include <optional>

using uitest::Click;
using uitest::Control;

namespace {

QAction *Action(const char *name) { return Form1->findChild<QAction *>(QLatin1String(name)); }

// Opens the view's context menu with a right click on its drawing surface.
void OpenViewMenu()
{
    QWidget *surface = Universe->FImage;
    QTest::mouseClick(Form1->windowHandle(), Qt::RightButton, {},
                      surface->mapTo(Form1, QPoint(200, 150)));
    QTRY_VERIFY(Form1->SystemMenu->isVisible());
}

// Chooses a menu entry with the mouse.
void Choose(QMenu *menu, QAction *action)
{
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// The pointer resting on the view's drawing surface: what tooltip shows.
QString RestOnView()
{
    // A tooltip goes a moment after it is told to.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("a tooltip that stays");
    QWidget *surface = Universe->FImage;
    const QPoint at(150, 100);
    QHelpEvent rest(QEvent::ToolTip, at, surface->mapToGlobal(at));
    QApplication::sendEvent(surface, &rest);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class TestManners : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void messageTitle();
    void reopenedSessionName();
    void saveDialogsProposeAName_data();
    void saveDialogsProposeAName();
    void escapeClosesWindow_data();
    void escapeClosesWindow();
    void quit_data();
    void quit();
    void diagnosticsBeside_data();
    void diagnosticsBeside();
    void emptyViewHint();

    void answerModal();

private:
    std::optional<QTemporaryDir> m_dir;
    std::optional<uitest::Program> m_program;
    QTimer m_modalPoll;
    QStringList m_titles, m_proposed;
};

void TestManners::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    // As main() does.
    SetUpDesktopIdentity();
    m_modalPoll.setInterval(10);
    connect(&m_modalPoll, &QTimer::timeout, this, &TestManners::answerModal);
}

void TestManners::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_titles.clear();
    m_proposed.clear();
    m_program.emplace();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    m_modalPoll.start();
}

void TestManners::cleanup()
{
    m_modalPoll.stop();
    m_program.reset();
    m_dir.reset();
}

// Keeps each message box's title and answers OK; keeps the name each file
// dialog proposes and cancels it.
void TestManners::answerModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        m_titles << box->windowTitle();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        m_proposed << Control<QLineEdit>(dialog, "fileNameEdit")->text();
        dialog->reject();
    }
}

// The program's name as its desktop entry gives it, not the file's.
void TestManners::messageTitle()
{
    QVERIFY(QCoreApplication::applicationName() != "Simulation");
    QVERIFY(!Form1->OpenSystem(m_dir->filePath("missing.planets")));
    Click("Save"); // no name: the editor's message
    QCOMPARE(m_titles, QStringList({"Simulation", "Simulation"}));
}

// Reopened from the menu, the session is undone by its words, not by the
// name of the file the program keeps it in.
void TestManners::reopenedSessionName()
{
    QVERIFY(Form1->OpenSystem(":/examples/2-earth-moon.planets"));
    Click("Exit");
    m_program.emplace();
    OpenViewMenu();
    QMenu *menu = Form1->SystemMenu;
    QAction *reopen = Form1->findChild<QAction *>("ReopenSession");
    QVERIFY(reopen && reopen->isEnabled());
    Choose(menu, reopen);
    QTRY_COMPARE(uitest::Bodies().size(), 2);
    QCOMPARE(Action("Undo")->text(), QString("Undo reopen last session"));
    Action("Undo")->trigger();
    QCOMPARE(Action("Redo")->text(), QString("Redo reopen last session"));
}

void TestManners::saveDialogsProposeAName_data()
{
    QTest::addColumn<QString>("system"); // an example, FILE for a file of the user's, or none
    QTest::addColumn<bool>("saved");     // saved as mine.planets before the dialogs open
    QTest::addColumn<QString>("name");   // the proposal, without its extension
    QTest::newRow("an example, by its title")
        << ":/examples/1-sun-earth-moon.planets" << false << "Sun, Earth and Moon";
    QTest::newRow("a file, by its name") << "FILE" << false << "two moons";
    QTest::newRow("saved, by the name saved to")
        << ":/examples/2-earth-moon.planets" << true << "mine";
    QTest::newRow("a system begun by hand: nothing") << "" << false << "";
}

// Save system as…, Save picture… and the diagnostics' Export CSV… propose
// the system's file or title, each with its own extension.
void TestManners::saveDialogsProposeAName()
{
    QFETCH(QString, system);
    QFETCH(bool, saved);
    QFETCH(QString, name);
    if (system == "FILE") {
        system = m_dir->filePath("two moons.planets");
        QVERIFY(QFile::copy(":/examples/2-earth-moon.planets", system));
    }
    if (!system.isEmpty())
        QVERIFY(Form1->OpenSystem(system));
    if (saved)
        QVERIFY(Form1->SaveSystem(m_dir->filePath("mine.planets")));
    QMenu *menu = Form1->SystemMenu;
    for (const char *entry : {"SaveSystem", "SavePicture"}) {
        OpenViewMenu();
        Choose(menu, Form1->findChild<QAction *>(entry));
        QTRY_COMPARE(m_proposed.size(), entry[4] == 'S' ? 1 : 2);
    }
    Action("ShowDiagnostics")->trigger();
    Click(Form1->Diagnostics(), "ExportSeries");
    QTRY_COMPARE(m_proposed.size(), 3);
    const QString planets = name.isEmpty() ? "" : name + ".planets";
    const QString png = name.isEmpty() ? "" : name + ".png";
    const QString csv = name.isEmpty() ? "" : name + ".csv";
    QCOMPARE(m_proposed, QStringList({planets, png, csv}));
    QCOMPARE(m_titles, QStringList());
}

void TestManners::escapeClosesWindow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("window");
    QTest::newRow("History") << "History"
                             << "HistoryWindow";
    QTest::newRow("Diagnostics") << "ShowDiagnostics"
                                 << "Diagnostics";
}

void TestManners::escapeClosesWindow()
{
    QFETCH(QString, action);
    QFETCH(QString, window);
    Action(qPrintable(action))->trigger();
    auto *shown = Form1->findChild<QWidget *>(window);
    QVERIFY(shown && shown->isWindow());
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown));
    QTest::keyClick(shown->focusWidget() ? shown->focusWidget() : shown, Qt::Key_Escape);
    QVERIFY(!shown->isVisible());
    QVERIFY(Form1->isVisible());
}

void TestManners::quit_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the menu's last entry") << "menu";
    QTest::newRow("Ctrl+Q in the main window") << "keys";
    QTest::newRow("Ctrl+Q in the Diagnostics window") << "diagnostics";
}

// Quit ends the program as Exit does, its windows with it.
void TestManners::quit()
{
    QFETCH(QString, how);
    QMenu *menu = Form1->SystemMenu;
    QAction *quit = menu->actions().constLast();
    QCOMPARE(quit->objectName(), QString("Quit"));
    QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    Action("ShowDiagnostics")->trigger();
    TDiagnostics *diagnostics = Form1->Diagnostics();
    QVERIFY(QTest::qWaitForWindowExposed(diagnostics));
    if (how == "menu") {
        OpenViewMenu();
        Choose(menu, quit);
    } else {
        QWidget *window = how == "keys" ? static_cast<QWidget *>(Form1) : diagnostics;
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    }
    QTRY_VERIFY(!Form1->isVisible());
    QVERIFY(!diagnostics->isVisible());
}

void TestManners::diagnosticsBeside_data()
{
    QTest::addColumn<QRect>("main"); // the main window's place
    QTest::addColumn<QString>("side");
    QTest::newRow("room on the right") << QRect(222, 111, 630, 547) << "right";
    QTest::newRow("room on the left only") << QRect(1200, 200, 630, 547) << "left";
    QTest::newRow("no room beside it") << QRect(300, 100, 1400, 700) << "none";
}

// The Diagnostics window opens beside the main window, whole on the screen,
// where there is room for it.
void TestManners::diagnosticsBeside()
{
    QFETCH(QRect, main);
    QFETCH(QString, side);
    Form1->setGeometry(main);
    QTRY_COMPARE(Form1->frameGeometry().topLeft(), main.topLeft());
    TDiagnostics *window = Form1->Diagnostics();
    const QPoint before = window->pos();
    Action("ShowDiagnostics")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect shown = window->frameGeometry();
    const QRect beside = Form1->frameGeometry();
    if (side == "none") {
        QCOMPARE(window->pos(), before);
        return;
    }
    QVERIFY(Form1->screen()->availableGeometry().contains(shown));
    QVERIFY(!shown.intersects(beside));
    QVERIFY(side == "right" ? shown.left() > beside.right() : shown.right() < beside.left());
    QCOMPARE(shown.top(), beside.top());
    // Closed and opened again, beside it again.
    window->close();
    Form1->move(Form1->pos() + QPoint(0, 50));
    Action("ShowDiagnostics")->trigger();
    QTRY_COMPARE(window->frameGeometry().top(), Form1->frameGeometry().top());
}

// On the empty first screen the view says where everything starts; over a
// system it says nothing, and the picture stays as it is drawn.
void TestManners::emptyViewHint()
{
    const QString hint = RestOnView();
    QVERIFY2(hint.contains("Right-click") && hint.contains("example") &&
                 hint.contains("Open system") && hint.contains("the rest"),
             qPrintable(hint));
    QVERIFY(Form1->OpenSystem(":/examples/1-sun-earth-moon.planets"));
    QCOMPARE(RestOnView(), QString());
    Action("Undo")->trigger();
    QCOMPARE(RestOnView(), hint);
}

QTEST_MAIN(TestManners)
#include "tst_manners.moc"
