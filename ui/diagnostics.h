// SPDX-License-Identifier: GPL-3.0-or-later
// The diagnostics window: how well a run keeps what physics keeps, as the
// elapsed simulated time, the total energy and the two momenta, their
// relative change since a reference moment (ui/figures.h), and plots of those
// changes against simulated time.
#pragma once

#include "core/conserved.h"
#include "core/universe.h"
#include "ui/figures.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QCategoryAxis;
class QChartView;
class QLabel;
class QLineSeries;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class THistory;

// One point of the record: the figures after a tick.
struct TDiagnosticSample {
    double elapsed = 0; // simulated seconds
    int64_t moment = 0; // the history's moment, counted from its first ever
    TConserved figures;
    TDrift drift;
};

// The ticks of a plot's axis: count of them at first + 0, 1, … steps, at
// round values. The plot draws in steps from the first tick, so that the
// axis spans a few units whatever the data's size (Qt Charts takes an axis
// shorter than 1e-12 for an empty one and stops relabelling it).
struct TAxisTicks {
    double first = 0; // the first tick's value in steps: a whole number
    double step = 1;
    int count = 2;
    double Value(int i) const { return (first + i) * step; }
    double Plotted(double value) const { return value / step - first; }
    bool operator==(const TAxisTicks &) const = default;
};
// At most this many steps between an axis' first and last tick.
inline constexpr int kAxisSteps = 6;
// Ticks at a round step (1, 2 or 5 times a power of ten) from at or below
// low to at or above high; a span of nothing gets one around it.
TAxisTicks RoundTicks(double low, double high);
// Ticks at whole powers of ten, in exponents, over [low, high] (exponents
// too): a step of one decade, or of several where there are many.
TAxisTicks DecadeTicks(double low, double high);

// The window. It takes a reference whenever it is told to (the main window
// tells it when a file is opened, a body edited or the integrator changed)
// and a sample whenever it is asked to; the main window asks after every
// tick while it is visible, so a hidden window costs nothing. It follows the
// way back: each reference holds from a moment of the history on, and going
// to a moment brings back the reference and the record as they were there.
class TDiagnostics : public QWidget {
    Q_OBJECT
public:
    TDiagnostics(QWidget *owner, const THistory &history);

    const std::vector<TDiagnosticSample> &Samples() const { return m_samples; }
    const TConserved &Reference() const { return m_reference; }
    // The record as CSV: a header line, then one line per sample.
    QByteArray SeriesCsv() const;
    // Writes SeriesCsv to path through QSaveFile; returns what went wrong, or nothing.
    QString ExportSeries(const QString &path) const;

    // The record keeps at most this many samples: beyond it, every other one
    // goes, so a long run keeps its whole span at a coarser spacing.
    static constexpr size_t kMaxSamples = 20000;

    // The name the export dialog proposes, without its extension.
    void SetExportName(const QString &name);

    // The merges of the tick the history has just recorded: listed while
    // the moment shown is at or after it, their kinetic energy counted as
    // taken, and the energy and angular momentum they changed kept out of
    // the errors, so that those stay the integrator's own.
    void RecordMerges(const std::vector<TUniverse::TBodyMerge> &merges);
    // The merge lines listed now.
    QStringList MergeLines() const;

public slots:
    // The current figures become the reference; the record starts again.
    // The reference holds from the moment the history next reaches on.
    void ResetReference();
    // Takes the current figures into the numbers, the record and the plots.
    void Sample();
    void ExportClick();
    // The history now ends at the moment shown (a change, a tick, a run
    // begun): what lay beyond it is gone.
    void TimelineChanged();
    // The history shows another of its moments.
    void MovedTo();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // A reference, the moment of the history it holds from, and its record
    // while another reference is the current one.
    struct Epoch {
        int64_t from;
        TConserved reference;
        double elapsed;
        std::vector<TDiagnosticSample> samples;
    };

    void CreatePlots(QVBoxLayout *layout);
    void CreateMergeList(QVBoxLayout *layout);
    void ResetClick();
    int64_t Moment() const;
    void PlaceReference(int64_t from);
    void StoreRecord();
    void Plot();
    // The plots drawn afresh from the record: with a new sample while shown.
    void Replot();
    void Rebuild(const TAxisTicks &time, double timeUnit, const TAxisTicks &energy,
                 const TAxisTicks &drift);
    void Thin();
    // The merges after moment from up to moment upTo: their count, the
    // kinetic energy they took and the energy they changed.
    struct TMergeSums {
        int count = 0;
        double kinetic = 0, energy = 0;
        TVector spin{0, 0, 0};
    };
    TMergeSums MergeSums(int64_t from, int64_t upTo) const;
    // The sample's figures, and what the merges since the reference took.
    void ShowNumbers(const TDiagnosticSample &sample, const TMergeSums &merges);
    int64_t ReferenceMoment() const;
    void ShowMerges();

    // Every merge the history's moments hold, by moment, oldest first.
    struct TMergeRecord {
        int64_t moment;
        TUniverse::TBodyMerge merge;
    };
    std::vector<TMergeRecord> m_merges;

    const THistory &m_history;
    TConserved m_reference;
    double m_referenceElapsed = 0;
    // The record up to the moment shown, and after it (kept for going forward).
    std::vector<TDiagnosticSample> m_samples, m_later;
    // The references by their moments; m_epoch is the current one's index, or
    // -1 while it waits for the moment it holds from.
    std::vector<Epoch> m_epochs;
    int m_epoch = -1;
    QString m_folder; // where the export dialog starts: the last folder used
    QString m_exportName;

    QLabel *m_elapsed, *m_referenceAt, *m_energy, *m_momentum, *m_angular;
    QLabel *m_dateLabel, *m_date;
    QLabel *m_energyChange, *m_momentumChange, *m_angularChange;
    QLabel *m_mergesTaken;
    QPlainTextEdit *m_mergeList;
    QPushButton *m_reset, *m_export;
    QLineSeries *m_energySeries, *m_momentumSeries, *m_angularSeries;
    QCategoryAxis *m_energyTime, *m_driftTime, *m_energyAxis, *m_drift;
    // What the axes show now; the series are drawn in their steps.
    TAxisTicks m_timeTicks, m_energyTicks, m_driftTicks;
    double m_timeUnit = 0; // seconds per unit of the time axis; 0 before the first plot
    size_t m_plotted = 0;  // samples already in the series
};
