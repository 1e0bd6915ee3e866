// SPDX-License-Identifier: GPL-3.0-or-later
// The History window: a slider over every moment the way back keeps, each
// with its simulated time, to jump to any of them.
#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class THistory;

class THistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit THistoryWindow(QWidget *parent);

    // Shows the history's moments; the slider moves only while nothing runs.
    void Refresh(const THistory &history, bool stopped);

    QSlider *Slider;
    QLabel *Moment;

signals:
    // The user moved the slider to entry i.
    void jumpRequested(int i);

protected:
    // Escape closes it, as it does a dialog.
    void keyPressEvent(QKeyEvent *event) override;

private:
    const THistory *m_history = nullptr;
    void ShowMoment(int i);
};
