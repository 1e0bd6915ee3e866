// SPDX-License-Identifier: GPL-3.0-or-later
// The window's desktop additions, driven from the view's context menu as a
// user does: recent systems, the kept session, the view's picture, the
// keyboard's way to the menu and the names a screen reader reads.
#include "uitest.h"

#include "ui/desktop.h"
#include "ui/systemfile.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <optional>
#include <sys/resource.h>

namespace {

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The system on screen as its file would hold it.
QByteArray Shown() { return FormatSystem(Form1->CurrentSystem()); }

QAction *MenuAction(QMenu *menu, const char *name)
{
    for (QAction *a : menu->actions())
        if (a->objectName() == QLatin1String(name))
            return a;
    qFatal("No menu entry named %s", name);
}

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
    QVERIFY(action->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recentOrderAndLimit();
    void recentOpens();
    void recentMissingFile();
    void sessionCloseAndReopen();
    void sessionUntouchedStartKeepsNothing();
    void sessionKeptEveryInterval();
    void sessionFailedWriteKeepsPrevious();
    void sessionCorruptRefused();
    void savePicture();
    void keyboardOpensMenu_data();
    void keyboardOpensMenu();
    void tabOrderUnchanged();
    void accessibleNames();
    void identity();

private:
    void answerModal();
    QString save(const QString &name);
    void reopenFromMenu();

    std::optional<uitest::Program> m_program;
    std::optional<QTemporaryDir> m_dir;
    QTimer m_modalPoll;
    QStringList m_messages;
    QStringList m_fileAnswers;
    QPointer<QFileDialog> m_answered;
};

void TestDesktop::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    m_modalPoll.setInterval(10);
    connect(&m_modalPoll, &QTimer::timeout, this, &TestDesktop::answerModal);
    // The test's own folders, never the user's.
    QVERIFY(qEnvironmentVariableIsSet("XDG_DATA_HOME"));
    QVERIFY(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"));
}

void TestDesktop::init()
{
    QFile::remove(SessionPath());
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                  "/desktop.conf");
    m_messages.clear();
    m_fileAnswers.clear();
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_program.emplace();
    m_modalPoll.start();
}

void TestDesktop::cleanup()
{
    m_modalPoll.stop();
    m_program.reset();
    m_dir.reset();
}

void TestDesktop::answerModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        m_messages << box->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        if (dialog == m_answered)
            return;
        m_answered = dialog;
        if (m_fileAnswers.isEmpty()) {
            dialog->reject();
        } else {
            uitest::AnswerFileDialog(dialog, m_fileAnswers.takeFirst());
        }
    }
}

// Saves the system on screen under the test's folder.
QString TestDesktop::save(const QString &name)
{
    const QString path = m_dir->filePath(name);
    if (!Form1->SaveSystem(path))
        qFatal("cannot save %s", qPrintable(path));
    return path;
}

void TestDesktop::reopenFromMenu()
{
    OpenViewMenu();
    Choose(Form1->SystemMenu, MenuAction(Form1->SystemMenu, "ReopenSession"));
}

void TestDesktop::recentOrderAndLimit()
{
    QVERIFY(Form1->OpenSystem(":/examples/2-earth-moon.planets"));
    QStringList saved;
    for (int i = 0; i < kRecentSystems + 2; ++i)
        saved << save(QStringLiteral("s%1.planets").arg(i));
    // Opening one already listed brings it to the front without a copy.
    QVERIFY(Form1->OpenSystem(saved[4]));

    QStringList expected{saved[4]};
    for (int i = saved.size() - 1; expected.size() < kRecentSystems; --i)
        if (i != 4)
            expected << saved[i];
    QCOMPARE(RecentSystems(), expected);

    // The submenu lists them in that order.
    OpenViewMenu();
    QMenu *recent = Form1->findChild<QMenu *>("OpenRecent");
    QVERIFY(recent);
    QStringList listed;
    for (QAction *a : recent->actions())
        listed << a->data().toString();
    QCOMPARE(listed, expected);
    Form1->SystemMenu->close();
    // A built-in example is no file of the user's and stays off the list.
    QVERIFY(Form1->OpenSystem(":/examples/1-sun-earth-moon.planets"));
    QCOMPARE(RecentSystems(), expected);
}

void TestDesktop::recentOpens()
{
    QVERIFY(Form1->OpenSystem(":/examples/3-inner-planets.planets"));
    const QString path = save("inner.planets");
    const QByteArray inner = Shown();
    QVERIFY(Form1->OpenSystem(":/examples/2-earth-moon.planets"));
    QVERIFY(Shown() != inner);

    OpenViewMenu();
    QMenu *recent = Form1->findChild<QMenu *>("OpenRecent");
    Choose(Form1->SystemMenu, recent->menuAction());
    QTRY_VERIFY(recent->isVisible());
    Choose(recent, recent->actions().front());
    QTRY_COMPARE(Shown(), inner);
    QCOMPARE(m_messages, QStringList());
}

void TestDesktop::recentMissingFile()
{
    QVERIFY(Form1->OpenSystem(":/examples/2-earth-moon.planets"));
    const QString kept = save("kept.planets");
    const QString gone = save("gone.planets");
    QVERIFY(QFile::remove(gone));
    QVERIFY(Form1->OpenSystem(":/examples/4-jupiter-moons.planets"));
    const QByteArray before = Shown();

    OpenViewMenu();
    QMenu *recent = Form1->findChild<QMenu *>("OpenRecent");
    Choose(Form1->SystemMenu, recent->menuAction());
    QTRY_VERIFY(recent->isVisible());
    QCOMPARE(recent->actions().front()->data().toString(), gone);
    Choose(recent, recent->actions().front());

    QTRY_COMPARE(m_messages.size(), 1);
    QTest::qWait(50);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.front().contains("no longer exists"), qPrintable(m_messages.front()));
    QVERIFY(m_messages.front().contains(QDir::toNativeSeparators(gone)));
    QCOMPARE(RecentSystems(), QStringList{kept});
    QCOMPARE(Shown(), before);
}

void TestDesktop::sessionCloseAndReopen()
{
    QVERIFY(Form1->OpenSystem(":/examples/4-jupiter-moons.planets"));
    // A change of the user's own on top of it.
    uitest::Type(Form1->Track, "12.5");
    const QByteArray before = Shown();
    uitest::Click("Exit");
    QVERIFY(!Form1->isVisible());
    QCOMPARE(FileBytes(SessionPath()), before);
    QCOMPARE(m_messages, QStringList()); // closing asks and reports nothing

    // The next start is empty, as ever; the menu brings the session back.
    m_program.emplace();
    QVERIFY(uitest::Bodies().isEmpty());
    OpenViewMenu();
    QVERIFY(MenuAction(Form1->SystemMenu, "ReopenSession")->text().contains("kept"));
    Choose(Form1->SystemMenu, MenuAction(Form1->SystemMenu, "ReopenSession"));
    QTRY_COMPARE(Shown(), before);
    QCOMPARE(m_messages, QStringList());
    // Not a recent file of the user's.
    QCOMPARE(RecentSystems(), QStringList());
}

void TestDesktop::sessionUntouchedStartKeepsNothing()
{
    QVERIFY(Form1->OpenSystem(":/examples/2-earth-moon.planets"));
    uitest::Click("Exit");
    const QByteArray kept = FileBytes(SessionPath());
    QVERIFY(!kept.isEmpty());
    // A start closed again at once leaves the kept session as it was.
    m_program.emplace();
    uitest::Click("Exit");
    QCOMPARE(FileBytes(SessionPath()), kept);
}

void TestDesktop::sessionKeptEveryInterval()
{
    auto *timer = Form1->findChild<QTimer *>("SessionTimer");
    QVERIFY(timer);
    QCOMPARE(timer->interval(), kSessionInterval);
    QVERIFY(timer->isActive());
    timer->setInterval(20); // a minute, shortened for the test
    QTest::qWait(100);
    QVERIFY(!QFile::exists(SessionPath())); // nothing changed yet
    QVERIFY(Form1->OpenSystem(":/examples/5-figure-eight.planets"));
    QTRY_COMPARE(FileBytes(SessionPath()), Shown());
}

void TestDesktop::sessionFailedWriteKeepsPrevious()
{
    QVERIFY(Form1->OpenSystem(":/examples/2-earth-moon.planets"));
    auto *desktop = Form1->findChild<TDesktop *>("Desktop");
    QVERIFY(desktop->KeepSession());
    const QByteArray previous = FileBytes(SessionPath());
    QCOMPARE(previous, Shown());

    QVERIFY(Form1->OpenSystem(":/examples/3-inner-planets.planets"));
    QVERIFY(Shown().size() > 200);
    // Writing past the limit fails with EFBIG once SIGXFSZ is ignored: a
    // full disk as the program sees it.
    struct rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 200;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    const bool kept = desktop->KeepSession();
    setrlimit(RLIMIT_FSIZE, &before);

    QVERIFY(!kept);
    QCOMPARE(FileBytes(SessionPath()), previous);
    QCOMPARE(m_messages, QStringList());
    // The next try, with room again, keeps it.
    QVERIFY(desktop->KeepSession());
    QCOMPARE(FileBytes(SessionPath()), Shown());
}

void TestDesktop::sessionCorruptRefused()
{
    QVERIFY(QDir().mkpath(QFileInfo(SessionPath()).absolutePath()));
    const QByteArray corrupt = "{\"version\": 1, \"bodies\": [";
    {
        QFile file(SessionPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(corrupt);
    }
    QVERIFY(Form1->OpenSystem(":/examples/4-jupiter-moons.planets"));
    const QByteArray before = Shown();
    reopenFromMenu();
    QTRY_COMPARE(m_messages.size(), 1);
    QTest::qWait(50);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.front().contains("cannot be opened"), qPrintable(m_messages.front()));
    QCOMPARE(Shown(), before);
    QCOMPARE(FileBytes(SessionPath()), corrupt);
}

void TestDesktop::savePicture()
{
    QVERIFY(Form1->OpenSystem(":/examples/1-sun-earth-moon.planets"));
    const QString path = m_dir->filePath("view.png");
    m_fileAnswers << path;
    OpenViewMenu();
    Choose(Form1->SystemMenu, MenuAction(Form1->SystemMenu, "SavePicture"));
    QTRY_VERIFY(QFile::exists(path));
    QTRY_VERIFY(m_fileAnswers.isEmpty());
    QTest::qWait(20);

    QImage saved;
    QVERIFY(saved.loadFromData(FileBytes(path), "PNG"));
    const QImage shown = Form1->grab(Universe->geometry()).toImage();
    QCOMPARE(saved.size(), Universe->size());
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
             shown.convertToFormat(QImage::Format_RGB32));
    // The picture has the bodies in it, not a blank view.
    QVERIFY(saved.convertToFormat(QImage::Format_RGB32) !=
            QImage(saved.size(), QImage::Format_RGB32));
    QCOMPARE(m_messages, QStringList());
}

void TestDesktop::keyboardOpensMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void TestDesktop::keyboardOpensMenu()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QVERIFY(Form1->PlanetList->hasFocus());
    // A click on the view gives it the focus.
    QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {},
                      Universe->FImage->mapTo(Form1, QPoint(50, 50)));
    QTRY_VERIFY(Universe->hasFocus());
    QVERIFY(!Form1->SystemMenu->isVisible());
    QTest::keyClick(Form1->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(Form1->SystemMenu->isVisible());
    // The keyboard goes on in the menu: Escape closes it.
    QTest::keyClick(Form1->SystemMenu, Qt::Key_Escape);
    QTRY_VERIFY(!Form1->SystemMenu->isVisible());
}

void TestDesktop::tabOrderUnchanged()
{
    // Tab walks the fields and buttons only; the view is reached by a click.
    QVERIFY(!(Universe->focusPolicy() & Qt::TabFocus));
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Form1->Exit->setFocus();
    QTest::keyClick(Form1->Exit, Qt::Key_Tab);
    QVERIFY(Form1->PlanetList->hasFocus() || Form1->PlanetList->lineEdit()->hasFocus());
}

void TestDesktop::accessibleNames()
{
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(Form1);
    QVERIFY(root);
    // Walks the whole tree; every control a user works has a name.
    const QSet<QAccessible::Role> interactive{QAccessible::PushButton, QAccessible::EditableText,
                                              QAccessible::ComboBox};
    QStringList unnamed, named;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        const QString name = node->text(QAccessible::Name);
        if (interactive.contains(node->role()) || node->object() == Universe) {
            const QString what = node->object() ? node->object()->objectName() : QString();
            if (name.trimmed().isEmpty())
                unnamed << what;
            else
                named << what;
        }
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(root);
    QCOMPARE(unnamed, QStringList());
    for (const char *control :
         {"PlanetList", "X", "Y", "Z", "VX", "VY", "VZ", "Mass", "Polomer", "Collour", "Save",
          "Delete", "SitOn", "LookAt", "Track", "Start", "Preferences", "Exit"})
        QVERIFY2(named.contains(control), control);
    QVERIFY(named.contains("Universe"));
    QCOMPARE(QAccessible::queryAccessibleInterface(Form1->VX)->text(QAccessible::Name),
             QStringLiteral("Velocity X"));
    QCOMPARE(QAccessible::queryAccessibleInterface(Form1->Exit)->text(QAccessible::Name),
             QStringLiteral("Exit"));
}

void TestDesktop::identity()
{
    SetUpDesktopIdentity();
    QCOMPARE(QGuiApplication::desktopFileName(), QLatin1String(kAppId));
    // The icon is drawn from the SVG: a picture, not an empty one.
    const QImage icon = QApplication::windowIcon().pixmap(64, 64).toImage();
    QCOMPARE(icon.size(), QSize(64, 64));
    QVERIFY(icon.pixelColor(32, 32).alpha() == 255);
    QVERIFY(icon.pixelColor(0, 0).alpha() == 0); // the round sky leaves the corners clear
    QCOMPARE(Form1->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    if (qEnvironmentVariableIsSet("SIM_ICON_PNG"))
        icon.save(qEnvironmentVariable("SIM_ICON_PNG"));
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
