// SPDX-License-Identifier: GPL-3.0-or-later
// The diagnostics window: how well a run keeps what physics keeps, as the
// elapsed simulated time, the total energy and the two momenta, their
// relative change since a reference moment (ui/figures.h), and plots of those
// changes against simulated time.
#pragma once

#include "core/conserved.h"
#include "ui/figures.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QLogValueAxis;
class QPushButton;
class QValueAxis;

// One point of the record: the figures after a tick.
struct TDiagnosticSample {
    double elapsed = 0; // simulated seconds
    TConserved figures;
    TDrift drift;
};

// The window. It takes a reference whenever it is told to (the main window
// tells it when a file is opened or a body edited) and a sample whenever it
// is asked to; the main window asks after every tick while it is visible, so
// a hidden window costs nothing.
class TDiagnostics : public QWidget {
    Q_OBJECT
public:
    explicit TDiagnostics(QWidget *owner);

    const std::vector<TDiagnosticSample> &Samples() const { return m_samples; }
    const TConserved &Reference() const { return m_reference; }
    // The record as CSV: a header line, then one line per sample.
    QByteArray SeriesCsv() const;
    // Writes SeriesCsv to path through QSaveFile; returns what went wrong, or nothing.
    QString ExportSeries(const QString &path) const;

    // The record keeps at most this many samples: beyond it, every other one
    // goes, so a long run keeps its whole span at a coarser spacing.
    static constexpr size_t kMaxSamples = 20000;

public slots:
    // The current figures become the reference; the record starts again.
    void ResetReference();
    // Takes the current figures into the numbers, the record and the plots.
    void Sample();
    void ExportClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowNumbers(const TDiagnosticSample &sample);
    void Plot();
    void Thin();

    TConserved m_reference;
    double m_referenceElapsed = 0;
    std::vector<TDiagnosticSample> m_samples;
    QString m_folder; // where the export dialog starts: the last folder used

    QLabel *m_elapsed, *m_referenceAt, *m_energy, *m_momentum, *m_angular;
    QLabel *m_energyChange, *m_momentumChange, *m_angularChange;
    QPushButton *m_reset, *m_export;
    QLineSeries *m_energySeries, *m_momentumSeries, *m_angularSeries;
    QValueAxis *m_energyTime, *m_driftTime, *m_drift;
    QLogValueAxis *m_energyAxis;
    size_t m_plotted = 0; // samples already in the series
};
