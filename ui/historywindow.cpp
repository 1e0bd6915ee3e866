// SPDX-License-Identifier: GPL-3.0-or-later
// The History window. The slider's positions are the history's entries, the
// oldest kept at the left; moving it jumps there at once.
#include "ui/historywindow.h"

#include "core/history.h"
#include "ui/diagnostics.h"

#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

// Qt::Window makes this a window of its own even with a parent, and the parent links let Qt delete
// the slider and the label with it.
THistoryWindow::THistoryWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), Slider(new QSlider(Qt::Horizontal, this)),
      Moment(new QLabel(this))
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("History"));
    Slider->setObjectName(QStringLiteral("HistorySlider"));
    Slider->setAccessibleName(QStringLiteral("Moment in the history"));
    Slider->setPageStep(10);
    Moment->setObjectName(QStringLiteral("HistoryMoment"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Slider);
    layout->addWidget(Moment);
    resize(420, 80);
    // This runs on any change of the value, by the user or by code; the label is updated before
    // the jump is requested.
    connect(Slider, &QSlider::valueChanged, this, [this](int i) {
        ShowMoment(i);
        emit jumpRequested(i);
    });
}

void THistoryWindow::Refresh(const THistory &history, bool stopped)
{
    // Only the address is kept, and later slider moves read through it, so the history must
    // outlive its use here.
    m_history = &history;
    // setRange can clamp the value and setValue can change it; unblocked, either would request a
    // jump nobody asked for.
    const QSignalBlocker blocker(Slider);
    // An empty history gives the range 0 to 0, since a slider has no empty range.
    Slider->setRange(0, std::max(history.Count() - 1, 0));
    Slider->setValue(std::max(history.Current(), 0));
    Slider->setEnabled(stopped && history.Count() > 1);
    // With the signal blocked, the label has to be updated by hand. It gets the unclamped index,
    // so a negative one reads as nothing kept.
    ShowMoment(history.Current());
}

void THistoryWindow::ShowMoment(int i)
{
    // The pointer test covers a call before the first Refresh.
    if (!m_history || i < 0 || i >= m_history->Count()) {
        Moment->setText(QStringLiteral("Nothing kept"));
        return;
    }
    const THistory::Entry &e = m_history->At(i);
    QString what;
    switch (e.kind) {
    case THistory::Kind::Origin:
        what = QStringLiteral("Before a change");
        break;
    case THistory::Kind::Change:
        what = e.name.left(1).toUpper() + e.name.mid(1);
        break;
    case THistory::Kind::Tick:
        // Counted from the run's first tick, kept or dropped.
        what = QStringLiteral("Tick %1 of a run").arg(m_history->TickOfRun(i));
        break;
    }
    // Entries count from 0 but are shown from 1. The last two texts go in through one arg call, so
    // a percent sign in a change's name is not taken for a placeholder.
    Moment->setText(QStringLiteral("%1 of %2 · %3 · simulated time %4")
                        .arg(i + 1)
                        .arg(m_history->Count())
                        .arg(what, ElapsedText(e.state.elapsed)));
}

void THistoryWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}
