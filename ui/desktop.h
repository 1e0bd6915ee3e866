// SPDX-License-Identifier: GPL-3.0-or-later
// The program at home on a desktop: its application id and icon, the view's
// menu entries for recent systems, the kept session and the view's picture,
// the keyboard's way to that menu, and names a screen reader reads.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QSettings;
class QTimer;
class TForm1;

// The reverse-DNS id naming the desktop entry, the icon and the store
// metadata (packaging/).
inline constexpr char kAppId[] = "io.github.simulation.Simulation";

// Gives the application its desktop entry's name and its icon.
void SetUpDesktopIdentity();

// What the program remembers between runs (the recent systems, the view's
// options), all in one file in the user's configuration folder.
QSettings Settings();

// How many systems the recent list holds.
inline constexpr int kRecentSystems = 8;
// How often a changed system is kept, in milliseconds.
inline constexpr int kSessionInterval = 60 * 1000;

// The recent systems, newest first, and a file opened or saved: it goes to
// the front (paths that are no files, such as the built-in examples, are
// left out, as is the kept session).
QStringList RecentSystems();
void NoteRecentSystem(const QString &path);
// Where the session is kept: a system file in the application's data folder.
QString SessionPath();

// The window's desktop additions, owned by the window. Keeps the session
// when the window closes and every minute while the system has changed.
class TDesktop : public QObject {
    Q_OBJECT
public:
    explicit TDesktop(TForm1 *form);

    // The view as a PNG, pixel for pixel what is on screen; reports failure
    // in one message.
    bool SavePicture(const QString &path);
    // Keeps the system if it differs from the one last kept or reopened
    // (an untouched empty start never replaces the kept session). Returns
    // false if a write failed; the kept file is then as before.
    bool KeepSession();
    // Brings the kept session back; a kept file that cannot be read or used
    // is refused in one message and nothing changes.
    bool ReopenSession();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillRecentMenu();
    void OpenRecent(const QString &path);
    void SavePictureClick();
    void UpdateSessionAction();
    void NameControls();

    TForm1 *m_form;
    QMenu *m_recent;
    QAction *m_reopen;
    QTimer *m_sessionTimer;
    QByteArray m_kept; // the system as last kept, reopened or first shown
};
