// SPDX-License-Identifier: GPL-3.0-or-later
// The program at home on a desktop (see desktop.h). The recent list lives in
// the user's configuration folder, the kept session in the data folder; both
// are written whole or not at all.
#include "ui/desktop.h"

#include "platform/application.h"
#include "ui/fileio.h"
#include "ui/main.h"
#include "ui/systemfile.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QToolTip>

namespace {

// The slash makes this the entry "systems" in the settings file's section "recent".
const QString kRecentKey = QStringLiteral("recent/systems");

void StoreRecent(const QStringList &paths)
{
    // A local object: its destructor writes the change out as this returns, so no explicit sync is
    // needed.
    QSettings settings = Settings();
    settings.setValue(kRecentKey, paths);
}

} // namespace

QSettings Settings()
{
    // A QSettings can be neither copied nor moved. Returned as an unnamed temporary it is built
    // straight in the caller's object; a named local here would not compile.
    return QSettings(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                         QStringLiteral("/desktop.conf"),
                     QSettings::IniFormat);
}

void SetUpDesktopIdentity()
{
    QGuiApplication::setDesktopFileName(QLatin1String(kAppId));
    // The desktop entry's name, not the program file's.
    SetMessageTitle(QStringLiteral("Simulation"));
    // The installed theme's icon where there is one, else the built-in copy.
    QApplication::setWindowIcon(QIcon::fromTheme(
        QLatin1String(kAppId), QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(kAppId)))));
}

QString SessionPath()
{
    // Qt derives this folder from the application's and organization's names, so both must be set
    // before the first call, or the session would be looked for elsewhere.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/session.") + QLatin1String(kSystemExtension);
}

QStringList RecentSystems() { return Settings().value(kRecentKey).toStringList(); }

void NoteRecentSystem(const QString &path)
{
    // A path beginning with a colon is a Qt resource built into the program; isFile() would accept
    // it, hence the test of its first character.
    const QFileInfo file(path);
    if (path.startsWith(QLatin1Char(':')) || !file.isFile())
        return;
    // Stored absolute, so that one file reached by different relative paths is one entry and still
    // opens from another working directory.
    const QString absolute = file.absoluteFilePath();
    if (absolute == QFileInfo(SessionPath()).absoluteFilePath())
        return;
    // Read afresh from the settings, not from a copy held in memory, so that entries another
    // window added are kept.
    QStringList paths = RecentSystems();
    // Removing before prepending moves a known file to the front without a duplicate. With eight
    // other entries stored, a new file makes nine and the oldest drops off.
    paths.removeAll(absolute);
    paths.prepend(absolute);
    while (paths.size() > kRecentSystems)
        paths.removeLast();
    StoreRecent(paths);
}

TDesktop::TDesktop(TForm1 *form) : QObject(form), m_form(form)
{
    // The form must have built its SystemMenu, and Universe must exist, before this runs: both are
    // used here without a check.
    setObjectName(QStringLiteral("Desktop"));
    QMenu *menu = form->SystemMenu;
    menu->addSeparator();
    m_recent = menu->addMenu(QStringLiteral("Open recent"));
    m_recent->setObjectName(QStringLiteral("OpenRecent"));
    // Filled as the menu opens: another window of the program may have
    // changed the list meanwhile.
    connect(menu, &QMenu::aboutToShow, this, &TDesktop::FillRecentMenu);
    // Also filled now, so that the entry is rightly enabled or greyed before the menu is first
    // opened.
    FillRecentMenu();

    m_reopen = menu->addAction(QStringLiteral("Reopen last session"));
    m_reopen->setObjectName(QStringLiteral("ReopenSession"));
    connect(m_reopen, &QAction::triggered, this, Reported([this] { ReopenSession(); }));
    connect(menu, &QMenu::aboutToShow, this, &TDesktop::UpdateSessionAction);
    UpdateSessionAction();

    menu->addSeparator();
    QAction *picture = menu->addAction(QStringLiteral("Save picture…"));
    picture->setObjectName(QStringLiteral("SavePicture"));
    connect(picture, &QAction::triggered, this, Reported(this, &TDesktop::SavePictureClick));

    // The program starts empty; that start is not worth keeping.
    m_kept = FormatSystem(form->CurrentSystem());
    m_sessionTimer = new QTimer(this);
    m_sessionTimer->setObjectName(QStringLiteral("SessionTimer"));
    m_sessionTimer->setInterval(kSessionInterval);
    // A timeout with nothing changed costs a formatting and a comparison but no write, as
    // KeepSession compares with m_kept first.
    connect(m_sessionTimer, &QTimer::timeout, this, Reported([this] { KeepSession(); }));
    m_sessionTimer->start();

    // The view takes the focus from a click only: the Tab order of the
    // window's fields and buttons stays as it is.
    Universe->setFocusPolicy(Qt::ClickFocus);
    // Both objects report to the same eventFilter, which tells them apart by the watched pointer.
    Universe->installEventFilter(this);
    form->installEventFilter(this);
    NameControls();
}

// Returning true swallows an event. The close event is not swallowed: it goes on to the base
// class, so the window closes whether or not the session could be kept.
bool TDesktop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form && event->type() == QEvent::Close) {
        // Quietly: closing never asks or reports anything.
        KeepSession();
    } else if (watched == Universe && event->type() == QEvent::ToolTip &&
               Universe->PlanetCount() > 0) {
        // The view's hint is for the first, empty screen; over a system it
        // would only hide the picture.
        QToolTip::hideText();
        return true;
    } else if (watched == Universe && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers are compared whole, so Ctrl+Shift+F10, for instance, is left to the view.
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        if (menuKey || shiftF10) {
            // A key press has no useful mouse position, so the menu opens at the view's centre.
            // Its aboutToShow refreshes the recent list and the session entry as for a mouse
            // click.
            m_form->SystemMenu->popup(Universe->mapToGlobal(Universe->rect().center()));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TDesktop::FillRecentMenu()
{
    m_recent->clear();
    const QStringList paths = RecentSystems();
    for (int i = 0; i < paths.size(); ++i) {
        // A copy for the lambda below to capture; the list itself is gone when the entry is
        // triggered.
        const QString path = paths[i];
        // The first nine get their digit as the accelerator.
        QString text =
            QDir::toNativeSeparators(path).replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first path "/a/R&D" reads "&1 /a/R&&D": the doubled ampersand shows as one and takes
        // no accelerator. The path is substituted last, so a "%1" within a file name is not taken
        // for a placeholder.
        if (i < 9)
            text = QStringLiteral("&%1 %2").arg(i + 1).arg(text);
        QAction *action = m_recent->addAction(text);
        action->setData(path);
        connect(action, &QAction::triggered, this, Reported([this, path] { OpenRecent(path); }));
    }
    m_recent->setEnabled(!paths.isEmpty());
}

void TDesktop::OpenRecent(const QString &path)
{
    // Checked at the click, since the file may have gone after the menu was filled.
    if (!QFileInfo(path).isFile()) {
        QStringList paths = RecentSystems();
        paths.removeAll(path);
        StoreRecent(paths);
        FillRecentMenu();
        ShowMessage(m_form, QStringLiteral("The system file \"%1\" no longer exists; it is taken "
                                           "off the recent list.")
                                .arg(QDir::toNativeSeparators(path)));
        return;
    }
    m_form->OpenSystem(path);
}

void TDesktop::UpdateSessionAction()
{
    // The file itself decides, not this window's state, so a session kept by an earlier run or
    // another window is offered too, with the time it was last written.
    const QFileInfo kept(SessionPath());
    if (kept.isFile()) {
        m_reopen->setText(QStringLiteral("Reopen last session (kept %1)")
                              .arg(QLocale().toString(kept.lastModified(), QLocale::ShortFormat)));
        m_reopen->setEnabled(true);
    } else {
        m_reopen->setText(QStringLiteral("Reopen last session"));
        m_reopen->setEnabled(false);
    }
}

bool TDesktop::KeepSession()
{
    // Compared as formatted text: whatever FormatSystem writes counts as a change, and nothing
    // else does.
    const QByteArray document = FormatSystem(m_form->CurrentSystem());
    if (document == m_kept)
        return true;
    const QString folder = QFileInfo(SessionPath()).absolutePath();
    // WriteWholeFile gives back an empty string on success and the reason otherwise.
    if (!QDir().mkpath(folder) || !WriteWholeFile(SessionPath(), document).isEmpty())
        return false;
    // Set only after the write succeeded. After a failure the old text stays, so the next timeout
    // or the closing tries again.
    m_kept = document;
    return true;
}

bool TDesktop::ReopenSession()
{
    const QString path = SessionPath();
    // On refusal m_kept is left alone, so the system still on screen goes on being compared with
    // what was last kept.
    if (!m_form->OpenSystem(path, QStringLiteral("reopen last session")))
        return false;
    // Formatted anew and not read from the file, as KeepSession compares against FormatSystem's
    // output; otherwise a mere difference in layout would count as a change.
    m_kept = FormatSystem(m_form->CurrentSystem());
    return true;
}

void TDesktop::SavePictureClick()
{
    QFileDialog dialog(m_form, QStringLiteral("Save picture"), QDir::currentPath(),
                       QStringLiteral("PNG pictures (*.png)"));
    dialog.setObjectName(QStringLiteral("SavePictureDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (!m_form->SystemName().isEmpty())
        dialog.selectFile(m_form->SystemName() + QStringLiteral(".png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SavePicture(dialog.selectedFiles().front());
}

bool TDesktop::SavePicture(const QString &path)
{
    // The view as drawn, its circles and the scale legend over it included.
    const QImage frame = m_form->grab(Universe->geometry()).toImage();
    // The PNG is made in memory first, so a picture that cannot be encoded leaves an existing file
    // at the path untouched. An empty array stands for that failure below.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!frame.save(&buffer, "PNG"))
            png.clear();
    }
    QString problem =
        png.isEmpty() ? QStringLiteral("it could not be made") : WriteWholeFile(path, png);
    if (problem.isEmpty())
        return true;
    ShowMessage(m_form, QStringLiteral("The picture cannot be saved to \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(path), problem));
    return false;
}

void TDesktop::NameControls()
{
    TForm1 &f = *m_form;
    const std::pair<QWidget *, const char *> names[] = {
        {f.PlanetList, "Name"},
        {f.X, "Position X"},
        {f.Y, "Position Y"},
        {f.Z, "Position Z"},
        {f.VX, "Velocity X"},
        {f.VY, "Velocity Y"},
        {f.VZ, "Velocity Z"},
        {f.Mass, "Mass"},
        {f.Polomer, "Radius"},
        {f.Track, "Track length in seconds"},
        {Universe, "View of the system; context menu with the Menu key or Shift+F10"},
    };
    for (const auto &[widget, name] : names)
        widget->setAccessibleName(QString::fromUtf8(name));
    // In the editable combo box the inner line edit takes the focus, so it needs the name as well
    // as the box.
    f.PlanetList->lineEdit()->setAccessibleName(QStringLiteral("Name"));
}
