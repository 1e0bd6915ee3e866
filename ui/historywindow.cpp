// SPDX-License-Identifier: GPL-3.0-or-later
// The History window. The slider's positions are the history's entries, the
// oldest kept at the left; moving it jumps there at once.
#include "ui/historywindow.h"

#include "core/history.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

QString ElapsedText(double seconds)
{
    const bool negative = seconds < 0;
    double left = std::fabs(seconds);
    constexpr double kYear = 365.25 * 86400.0;
    if (!std::isfinite(left) || left >= 1e15 * kYear)
        return QStringLiteral("%1 s").arg(seconds, 0, 'g', 6);
    const double years = std::floor(left / kYear);
    left -= years * kYear;
    const qint64 whole = qint64(std::floor(left));
    const qint64 days = whole / 86400, h = whole % 86400 / 3600, m = whole % 3600 / 60,
                 s = whole % 60;
    QString text = QStringLiteral("%1%2 y %3 d %4:%5:%6")
                       .arg(negative ? QStringLiteral("−") : QString())
                       .arg(years, 0, 'f', 0)
                       .arg(days)
                       .arg(h)
                       .arg(m, 2, 10, QLatin1Char('0'))
                       .arg(s, 2, 10, QLatin1Char('0'));
    return text;
}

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
    connect(Slider, &QSlider::valueChanged, this, [this](int i) {
        ShowMoment(i);
        emit jumpRequested(i);
    });
}

void THistoryWindow::Refresh(const THistory &history, bool stopped)
{
    m_history = &history;
    const QSignalBlocker blocker(Slider);
    Slider->setRange(0, std::max(history.Count() - 1, 0));
    Slider->setValue(std::max(history.Current(), 0));
    Slider->setEnabled(stopped && history.Count() > 1);
    ShowMoment(history.Current());
}

void THistoryWindow::ShowMoment(int i)
{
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
    case THistory::Kind::Tick: {
        int k = i;
        while (k > 0 && m_history->At(k - 1).kind == THistory::Kind::Tick &&
               m_history->At(k - 1).run == e.run)
            --k;
        what = QStringLiteral("Tick %1 of a run").arg(i - k + 1);
        break;
    }
    }
    Moment->setText(QStringLiteral("%1 of %2 · %3 · simulated time %4")
                        .arg(i + 1)
                        .arg(m_history->Count())
                        .arg(what, ElapsedText(e.state.elapsed)));
}
