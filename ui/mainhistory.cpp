// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's way back: Undo and Redo of every change to the system
// (a run from Start to Stop is one), Back and Forward one tick through the
// ticks of the runs, and the History window. Going back writes a copy of the
// system into the universe and draws the frame it was taken after again, so
// the values and the picture are those of that moment, bit for bit.
#include "core/history.h"
#include "platform/application.h"
#include "ui/historywindow.h"
#include "ui/main.h"

#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {

QString WithName(const QString &verb, const QString &name)
{
    return name.isEmpty() ? verb : verb + QLatin1Char(' ') + name;
}

} // namespace

bool TForm1::Running() const { return Timer1->isActive(); }

void TForm1::CreateHistoryActions()
{
    m_undo = new QAction(QStringLiteral("Undo"), this);
    m_undo->setObjectName(QStringLiteral("Undo"));
    m_undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    m_redo = new QAction(QStringLiteral("Redo"), this);
    m_redo->setObjectName(QStringLiteral("Redo"));
    m_redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    m_backTick = new QAction(QStringLiteral("Back one tick"), this);
    m_backTick->setObjectName(QStringLiteral("BackTick"));
    m_backTick->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    m_forwardTick = new QAction(QStringLiteral("Forward one tick"), this);
    m_forwardTick->setObjectName(QStringLiteral("ForwardTick"));
    m_forwardTick->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    m_historyAction = new QAction(QStringLiteral("History…"), this);
    m_historyAction->setObjectName(QStringLiteral("History"));
    m_historyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));

    connect(m_undo, &QAction::triggered, this, Reported(this, &TForm1::UndoClick));
    connect(m_redo, &QAction::triggered, this, Reported(this, &TForm1::RedoClick));
    connect(m_backTick, &QAction::triggered, this, Reported(this, &TForm1::BackTickClick));
    connect(m_forwardTick, &QAction::triggered, this, Reported(this, &TForm1::ForwardTickClick));
    connect(m_historyAction, &QAction::triggered, this, Reported(this, &TForm1::HistoryClick));

    SystemMenu->addSeparator();
    for (QAction *action : {m_undo, m_redo, m_backTick, m_forwardTick, m_historyAction}) {
        // The window's, so the shortcuts work wherever its focus is; a text
        // field with the focus keeps its own undo of typing, as it takes
        // those keys first.
        addAction(action);
        SystemMenu->addAction(action);
    }
    UpdateHistoryActions();
}

void TForm1::ResetHistory()
{
    m_trackText = Track->text();
    m_history->Reset(*Universe, m_trackText, PlanetList->currentText());
    UpdateHistoryActions();
}

void TForm1::BeginChange(const QString &trackText)
{
    m_history->Begin(*Universe, trackText, PlanetList->currentText());
}

void TForm1::BeginChange() { BeginChange(Track->text()); }

void TForm1::CommitChange(const QString &name, bool merge)
{
    m_trackText = Track->text();
    m_history->Commit(name, *Universe, m_trackText, PlanetList->currentText(), merge);
    UpdateHistoryActions();
}

void TForm1::UpdateHistoryActions()
{
    if (!m_undo)
        return;
    const THistory &h = *m_history;
    const bool stopped = !Running();
    m_undo->setText(WithName(QStringLiteral("Undo"), h.UndoName()));
    m_undo->setEnabled(h.UndoTarget() >= 0);
    m_redo->setText(WithName(QStringLiteral("Redo"), h.RedoName()));
    m_redo->setEnabled(h.RedoTarget() >= 0);
    m_backTick->setEnabled(stopped && h.BackTarget(false) >= 0);
    m_forwardTick->setEnabled(stopped && h.ForwardTarget() >= 0);
    if (m_historyWindow)
        m_historyWindow->Refresh(h, stopped);
    if (!m_jumping)
        emit TimelineChanged();
}

void TForm1::JumpTo(int i)
{
    if (i < 0 || i >= m_history->Count())
        return;
    StopRun();
    const TUniverseState &state = m_history->At(i).state;
    // The editor's body may be made anew; it is found again by its name.
    ActivePlanet = nullptr;
    const bool remade = RestoreState(*Universe, &Universe, state, [this](TPlanet *body) {
        connect(body, &TShape::clicked, this, Reported([this, body] { SetActivePlanet(body); }));
    });
    m_history->MoveTo(i);
    {
        const QSignalBlocker trackBlocker(Track);
        Track->setText(state.trackText);
        Track->setCursorPosition(0);
    }
    m_trackText = state.trackText;
    m_reportedTrack.clear();
    if (remade)
        ListNamesShowing(state.nameText);
    else
        SetNameText(state.nameText);
    PlanetListChange();
    m_jumping = true;
    UpdateHistoryActions();
    m_jumping = false;
    // What shows the moment besides the bodies follows it at once.
    emit MovedInHistory();
    // Last: the system is back whatever the drawing meets.
    Universe->Repaint();
}

void TForm1::UndoClick() { JumpTo(m_history->UndoTarget()); }

void TForm1::RedoClick() { JumpTo(m_history->RedoTarget()); }

void TForm1::BackTickClick()
{
    if (Running())
        return;
    const THistory &h = *m_history;
    // After a tick that failed, or a frame drawn since, the last recorded
    // tick is the first step back.
    const bool drifted = !m_history->Shows(*Universe, Track->text(), PlanetList->currentText());
    JumpTo(h.BackTarget(drifted));
}

void TForm1::ForwardTickClick()
{
    if (!Running())
        JumpTo(m_history->ForwardTarget());
}

void TForm1::HistoryClick()
{
    if (!m_historyWindow) {
        m_historyWindow = new THistoryWindow(this);
        connect(m_historyWindow, &THistoryWindow::jumpRequested, this,
                [this](int i) { Reported([this, i] { JumpTo(i); })(); });
    }
    m_historyWindow->Refresh(*m_history, !Running());
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}
