// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's systems kept in files: the view's context menu with the
// examples, opening and saving. A file replaces the whole system or nothing:
// it is read, checked and drawn once on a scratch universe of the view's size
// before the first thing changes.
#include "core/tick.h"
#include "platform/application.h"
#include "platform/numtext.h"
#include "ui/desktop.h"
#include "ui/diagnostics.h"
#include "ui/fileio.h"
#include "ui/main.h"
#include "ui/solarsystem.h"
#include "ui/systemfile.h"
#include "ui/systemio.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

#include <exception>
#include <memory>
#include <new>

namespace {

const QString kFilter = QStringLiteral("Systems (*.planets);;All files (*)");

// Whether the system can be drawn in the current view: one frame, camera
// included, on a hidden universe of the view's size. Returns what failed.
QString DrawProblem(const TSystem &s)
{
    TUniverse *trial = nullptr; // outlives the bodies, which reach it through this
    const std::unique_ptr<TUniverse> owner(new TUniverse(nullptr));
    trial = owner.get();
    trial->setGeometry(Universe->geometry());
    trial->FImage->resize(Universe->FImage->size());
    try {
        FillUniverse(*trial, &trial, s);
        trial->Redraw();
    } catch (const std::exception &error) {
        return QStringLiteral("it cannot be drawn in this view (%1)")
            .arg(QString::fromUtf8(error.what()));
    }
    return {};
}

} // namespace

void TForm1::CreateSystemMenu()
{
    SystemMenu = new QMenu(this);
    SystemMenu->setObjectName(QStringLiteral("SystemMenu"));
    QMenu *examples = SystemMenu->addMenu(QStringLiteral("Examples"));
    examples->setObjectName(QStringLiteral("Examples"));
    const QDir folder(QStringLiteral(":/examples"));
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(name);
        TSystem system;
        const bool good = ReadSystem(path, system).isEmpty() && !system.title.isEmpty();
        QAction *action = examples->addAction(good ? system.title : name);
        connect(action, &QAction::triggered, this, Reported([this, path] { OpenSystem(path); }));
    }
    AddSolarSystemEntry(this, examples);

    // The shortcuts belong to the window, so they work wherever its focus is.
    auto *open = new QAction(QStringLiteral("Open system…"), this);
    open->setObjectName(QStringLiteral("OpenSystem"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, this, Reported(this, &TForm1::OpenSystemClick));
    auto *save = new QAction(QStringLiteral("Save system as…"), this);
    save->setObjectName(QStringLiteral("SaveSystem"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(save, &QAction::triggered, this, Reported(this, &TForm1::SaveSystemClick));
    addAction(open);
    addAction(save);
    SystemMenu->addAction(open);
    SystemMenu->addAction(save);

    // Right clicks on the circles and the drawing surface reach the view.
    Universe->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Universe, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { SystemMenu->popup(Universe->mapToGlobal(at)); });
    // Shown while the system has no body (TDesktop holds it back otherwise),
    // so that the first, empty screen says where everything starts.
    Universe->setToolTip(QStringLiteral(
        "Right-click for the example systems, Open system… (Ctrl+O), Save system as… (Ctrl+S) "
        "and the rest: the integrator, the diagnostics, Undo and the history"));
    m_systemFolder = QDir::currentPath();
    CreateAccuracyMenu();
}

// Last in the view's menu, after whatever else it holds: Quit, as the Exit
// button, also with Ctrl+Q from the program's other windows.
void TForm1::CreateQuitAction()
{
    auto *quit = new QAction(QStringLiteral("&Quit"), this);
    quit->setObjectName(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, Reported(this, &TForm1::ExitClick));
    addAction(quit);
    SystemMenu->addSeparator();
    SystemMenu->addAction(quit);
}

void TForm1::SetSystemName(const QString &name)
{
    m_systemName = name;
    m_diagnostics->SetExportName(name);
}

void TForm1::OpenSystemClick()
{
    QFileDialog dialog(this, QStringLiteral("Open system"), m_systemFolder, kFilter);
    dialog.setObjectName(QStringLiteral("OpenSystemDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    m_systemFolder = QFileInfo(path).absolutePath();
    OpenSystem(path);
}

void TForm1::SaveSystemClick()
{
    QFileDialog dialog(this, QStringLiteral("Save system as"), m_systemFolder, kFilter);
    dialog.setObjectName(QStringLiteral("SaveSystemDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QLatin1String(kSystemExtension));
    if (!m_systemName.isEmpty())
        dialog.selectFile(m_systemName + QLatin1Char('.') + QLatin1String(kSystemExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    m_systemFolder = QFileInfo(path).absolutePath();
    SaveSystem(path);
}

bool TForm1::OpenSystem(const QString &path, const QString &changeName)
{
    TSystem system;
    QString problem;
    try {
        problem = ReadSystem(path, system);
        if (problem.isEmpty())
            problem = DrawProblem(system);
    } catch (const std::bad_alloc &) {
        problem = QStringLiteral("there is not enough memory to open it");
    }
    if (!problem.isEmpty()) {
        ShowMessage(this, QStringLiteral("The system file \"%1\" cannot be opened: %2.")
                              .arg(QDir::toNativeSeparators(path), problem));
        return false;
    }
    ReplaceSystem(system, !changeName.isEmpty() ? changeName
                          : system.title.isEmpty()
                              ? QStringLiteral("open ") + QFileInfo(path).fileName()
                              : QStringLiteral("open ") + system.title);
    // What the save dialogs propose: a file of the user's by its own name; a
    // built-in example, or the kept session, by the system's title (without
    // the '/' a file name cannot hold).
    if (!path.startsWith(QLatin1Char(':')) && changeName.isEmpty())
        SetSystemName(QFileInfo(path).completeBaseName());
    else
        SetSystemName(QString(system.title).replace(QLatin1Char('/'), QLatin1Char('-')));
    NoteRecentSystem(path);
    return true;
}

bool TForm1::OpenMadeSystem(const TSystem &system)
{
    QString problem;
    try {
        problem = DrawProblem(system);
    } catch (const std::bad_alloc &) {
        problem = QStringLiteral("there is not enough memory to open it");
    }
    if (!problem.isEmpty()) {
        ShowMessage(this,
                    QStringLiteral("The %1 cannot be opened: %2.").arg(system.title, problem));
        return false;
    }
    ReplaceSystem(system, QStringLiteral("open ") + system.title);
    SetSystemName(QString(system.title).replace(QLatin1Char('/'), QLatin1Char('-')));
    return true;
}

// Puts a checked system in place of the one shown, as one change.
void TForm1::ReplaceSystem(const TSystem &system, const QString &changeName)
{
    // As the units dialog does: a system changes only while nothing runs. A
    // refused file has left a run going.
    StopRun();
    BeginChange();
    Universe->DeleteAllPlanets();
    ActivePlanet = nullptr;
    FillUniverse(*Universe, &Universe, system, [this](TPlanet *body) {
        connect(body, &TShape::clicked, this, Reported([this, body] { SetActivePlanet(body); }));
    });
    emit SystemOpened();

    // No body is active: the name box names none.
    ListNamesShowing(QString());
    {
        const QSignalBlocker trackBlocker(Track);
        Track->setText(RealToText(system.trackSeconds));
        Track->setCursorPosition(0);
    }
    Rearrange();
    emit SystemChanged();
    CommitChange(changeName);
}

TSystem TForm1::CurrentSystem() const
{
    TSystem s = SystemOf(*Universe);
    // The Track field's number, which gives the track length; a field left
    // empty or invalid has not changed the length, which is kept instead.
    try {
        s.trackSeconds = TextToReal(Track->text());
        TrackSegments(s.trackSeconds);
    } catch (const std::exception &) {
        s.trackSeconds = Universe->FTrackLength / double(kTrackPointsPerSecond);
    }
    return s;
}

bool TForm1::SaveSystem(const QString &path)
{
    const QString problem = WriteSystemFile(path, CurrentSystem());
    const bool saved = problem.isEmpty();
    if (!saved)
        ShowMessage(this, QStringLiteral("The system cannot be saved to \"%1\": %2.")
                              .arg(QDir::toNativeSeparators(path), problem));
    else
        NoteRecentSystem(path);
    if (saved)
        SetSystemName(QFileInfo(path).completeBaseName());
    return saved;
}
