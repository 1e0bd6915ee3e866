// SPDX-License-Identifier: GPL-3.0-or-later
// The diagnostics window: figures from core/conserved.h, taken after ticks,
// shown as numbers and plotted with Qt Charts.
#include "ui/diagnostics.h"

#include "platform/errors.h"

#include "core/history.h"
#include "platform/application.h"
#include "platform/numtext.h"
#include "ui/main.h"
#include "ui/solarsystem.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Relative errors below this show at it on the logarithmic axis: it lies
// under the rounding of a double. An error of exactly 0 (the reference
// itself) has no place on that axis and is left out of the plot.
constexpr double kErrorFloor = 1e-17;

// A relative change in the program's number format, to four significant
// digits: more would be the rounding's noise.
QString ChangeText(const std::optional<double> &change)
{
    if (!change)
        return QStringLiteral("—");
    // Format 'e' with 3 decimals gives four significant digits: 0.00123456 becomes "1.235e-03",
    // which is read back as 0.001235.
    const double rounded = QString::number(*change, 'e', 3).toDouble();
    // Rounding up past the largest double leaves the change as it is.
    return RealToText(std::isfinite(rounded) ? rounded : *change);
}

QString FigureText(double value, const char *unit)
{
    // Infinity and NaN both end up as the words, without a unit.
    return std::isfinite(value) ? RealToText(value) + QLatin1Char(' ') + QString::fromUtf8(unit)
                                : QStringLiteral("beyond a double's range");
}

QString Number(const std::optional<double> &value)
{
    // Seventeen significant digits bring back exactly the same double when read. A missing value
    // becomes an empty CSV field.
    return value ? QString::number(*value, 'g', 17) : QString();
}

// The time axis' units: the largest of which the record spans two or more.
struct TimeUnit {
    double seconds;
    const char *title;
};
// Largest first: UnitFor takes the first that fits, so the order matters.
const TimeUnit kTimeUnits[] = {{kSecondsPerYear, "simulated time (years)"},
                               {kSecondsPerDay, "simulated time (days)"},
                               {3600, "simulated time (hours)"},
                               {1, "simulated time (seconds)"}};

const TimeUnit &UnitFor(double span)
{
    // 7200 s gives hours, being two of them; 5000 s is less than two hours and gives seconds. A
    // span under two seconds passes every test and falls to the last entry.
    for (const TimeUnit &unit : kTimeUnits)
        if (span >= 2 * unit.seconds)
            return unit;
    return kTimeUnits[std::size(kTimeUnits) - 1];
}

// An axis labelled at its ticks, which lie at 0, 1, … in the plot's units.
QCategoryAxis *TickedAxis()
{
    auto *axis = new QCategoryAxis;
    // Labels stand at the tick itself instead of midway between two category bounds.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    return axis;
}

void SetTicks(QCategoryAxis *axis, const TAxisTicks &ticks, double (*value)(double))
{
    // categoriesLabels() returns a list of its own, so removing from the axis while walking it is
    // fine.
    for (const QString &label : axis->categoriesLabels())
        axis->remove(label);
    axis->setStartValue(0);
    // The axis counts in tick numbers from 0 to count - 1, and just the label carries the real
    // value. Data points must therefore be converted with the same ticks' Plotted before they are
    // added to a series.
    for (int i = 0; i < ticks.count; ++i)
        axis->append(RealToText(value(ticks.Value(i))), i);
    axis->setRange(0, ticks.count - 1);
}

double Same(double value) { return value; }
double PowerOfTen(double exponent) { return std::pow(10.0, exponent); }

QChartView *MakeChartView(QWidget *owner, const QString &name, const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *view = new QChartView(chart, owner); // the view owns the chart
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(200);
    return view;
}

} // namespace

// Finds the finest step of 1, 2 or 5 times a power of ten that covers low to high within
// kAxisSteps steps, widening the range outwards to whole steps.
TAxisTicks RoundTicks(double low, double high)
{
    // Written as a negation so that NaN gets in here too. Equal bounds are opened by a billionth
    // of their size, or by 1e-16 when they are zero, as for drifts that are all zero; without it
    // the logarithm below would be taken of zero.
    if (!(high > low)) {
        const double half = std::max(std::fabs(low) * 1e-9, 1e-16);
        low -= half;
        high += half;
    }
    // The power of ten at or below the ideal step: a range needing 0.3 a step gives a base of 0.1,
    // and 0.1, 0.2, 0.5, 1 and 2 are tried in turn.
    const double base = std::pow(10.0, std::floor(std::log10((high - low) / kAxisSteps)));
    TAxisTicks ticks;
    for (const double multiple : {1.0, 2.0, 5.0, 10.0, 20.0}) {
        ticks.step = base * multiple;
        // Kept as a number of steps, not as a value. From 0.37 to 1.13 with step 0.2, first is 1
        // and last is 6: six ticks, from 0.2 to 1.2.
        ticks.first = std::floor(low / ticks.step);
        const double last = std::ceil(high / ticks.step);
        ticks.count = int(last - ticks.first) + 1;
        // Ten times the base always exceeds the ideal step, but rounding both ends outwards can
        // still add one step too many; the multiple 20 is there for that case.
        if (ticks.count <= kAxisSteps + 1)
            break;
    }
    return ticks;
}

// Takes exponents, not values: the caller has already applied log10. From -15.3 to -12.2 the
// decades run from -16 to -12.
TAxisTicks DecadeTicks(double low, double high)
{
    double first = std::floor(low), last = std::ceil(high);
    // Errors that all equal one exact power of ten would give a range of no width; it gets one
    // decade.
    if (!(last > first))
        last = first + 1;
    // Rounded up to whole decades, so each label remains a whole power of ten.
    const double step = std::ceil((last - first) / kAxisSteps);
    // From here on the bounds count steps, as in RoundTicks. With a step of 2, decades -15 to -4
    // become -8 to -2, which is 1e-16 to 1e-4 in seven ticks.
    first = std::floor(first / step);
    last = std::ceil(last / step);
    return {first, step, int(last - first) + 1};
}

TDiagnostics::TDiagnostics(QWidget *owner, const THistory &history)
    : QWidget(owner, Qt::Window), m_history(history)
{
    setObjectName(QStringLiteral("Diagnostics"));
    setWindowTitle(QStringLiteral("Diagnostics"));
    resize(560, 720);

    auto *figures = new QGridLayout;
    int row = 0;
    // Adds one row of caption and value, advances row and returns the value's label. The rows
    // appear in the order of the calls.
    auto line = [&](const QString &caption, const char *name, const QString &tip) {
        auto *label = new QLabel(caption, this);
        auto *value = new QLabel(this);
        value->setObjectName(QLatin1String(name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setToolTip(tip);
        value->setToolTip(tip);
        figures->addWidget(label, row, 0);
        figures->addWidget(value, row, 1);
        ++row;
        return value;
    };
    m_elapsed = line(QStringLiteral("Elapsed time:"), "ElapsedValue",
                     QStringLiteral("Simulated time since the system was created or opened"));
    // Shown for a system with an epoch only.
    m_date = line(QStringLiteral("Date:"), "DateValue",
                  QStringLiteral("The moment the elapsed time has reached, counted from the "
                                 "system's epoch (its date and time of start)"));
    // The lambda returns the value's label alone, so the caption is fetched from the grid. This
    // has to follow the Date call directly, since row - 1 means the row added last.
    m_dateLabel = qobject_cast<QLabel *>(figures->itemAtPosition(row - 1, 0)->widget());
    m_dateLabel->hide();
    m_date->hide();
    m_referenceAt = line(QStringLiteral("Reference at:"), "ReferenceValue",
                         QStringLiteral("The moment the changes below are measured from: the last "
                                        "opening, edit or reset"));
    m_energy = line(QStringLiteral("Total energy:"), "EnergyValue",
                    QStringLiteral("Kinetic plus potential energy"));
    m_momentum = line(QStringLiteral("Momentum |P|:"), "MomentumValue",
                      QStringLiteral("Length of the total linear momentum"));
    m_angular = line(QStringLiteral("Angular momentum |L|:"), "AngularMomentumValue",
                     QStringLiteral("Length of the angular momentum about the centre of mass"));
    m_energyChange = line(QStringLiteral("Energy change ΔE/|E₀|:"), "EnergyChange",
                          QStringLiteral("Relative to the reference's energy"));
    m_momentumChange =
        line(QStringLiteral("Momentum change Δ|P|/Σm|v|:"), "MomentumChange",
             QStringLiteral("Relative to the momentum the bodies carry, which stays meaningful "
                            "when the total is near zero"));
    m_angularChange =
        line(QStringLiteral("Angular momentum change Δ|L|/Σm|r−R||v|:"), "AngularMomentumChange",
             QStringLiteral("Relative to the angular momentum the bodies carry about the centre "
                            "of mass; lengths, as the camera turns the bodies to look at one"));
    m_mergesTaken =
        line(QStringLiteral("Taken by merges:"), "MergesTaken",
             QStringLiteral("The kinetic energy that bodies merging since the reference took "
                            "away; the energy change above leaves out what merges changed, so "
                            "that it is the integrator's own"));
    figures->setColumnStretch(1, 1);
    m_reset = new QPushButton(QStringLiteral("&Reset reference"), this);
    m_reset->setObjectName(QStringLiteral("ResetReference"));
    m_export = new QPushButton(QStringLiteral("&Export CSV…"), this);
    m_export->setObjectName(QStringLiteral("ExportSeries"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_reset);
    buttons->addWidget(m_export);
    buttons->addStretch(1);
    connect(m_reset, &QPushButton::clicked, this, Reported(this, &TDiagnostics::ResetClick));
    connect(m_export, &QPushButton::clicked, this, Reported(this, &TDiagnostics::ExportClick));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(figures);
    CreateMergeList(layout);
    layout->addLayout(buttons);
    CreatePlots(layout);

    m_folder = QDir::currentPath();
    // Last, because it writes to the labels and clears and fills the series, which the calls above
    // have to create first.
    ResetReference();
}

void TDiagnostics::CreateMergeList(QVBoxLayout *layout)
{
    // Shown once there is a merge to list.
    m_mergeList = new QPlainTextEdit(this);
    m_mergeList->setObjectName(QStringLiteral("Merges"));
    m_mergeList->setReadOnly(true);
    m_mergeList->setToolTip(QStringLiteral("The bodies that merged, up to the moment shown"));
    // About five lines high; a longer list scrolls.
    m_mergeList->setMaximumHeight(m_mergeList->fontMetrics().lineSpacing() * 5);
    m_mergeList->hide();
    layout->addWidget(m_mergeList);
}

void TDiagnostics::CreatePlots(QVBoxLayout *layout)
{
    QChartView *energyView = MakeChartView(this, QStringLiteral("EnergyChart"),
                                           QStringLiteral("Relative energy error |ΔE/E₀|"));
    m_energySeries = new QLineSeries;
    m_energySeries->setName(QStringLiteral("|ΔE/E₀|"));
    // A series can be attached to an axis only once both belong to the same chart, so the
    // addSeries and addAxis calls come before attachAxis here and in the drift chart.
    energyView->chart()->addSeries(m_energySeries);
    // Logarithmic, in decades: its ticks are powers of ten.
    m_energyTime = TickedAxis();
    m_energyAxis = TickedAxis();
    energyView->chart()->addAxis(m_energyTime, Qt::AlignBottom);
    energyView->chart()->addAxis(m_energyAxis, Qt::AlignLeft);
    m_energySeries->attachAxis(m_energyTime);
    m_energySeries->attachAxis(m_energyAxis);
    energyView->chart()->legend()->hide();

    QChartView *driftView = MakeChartView(this, QStringLiteral("DriftChart"),
                                          QStringLiteral("Momentum and angular-momentum drift"));
    m_angularSeries = new QLineSeries;
    m_angularSeries->setName(QStringLiteral("Δ|L|/Σm|r−R||v|"));
    m_momentumSeries = new QLineSeries;
    m_momentumSeries->setName(QStringLiteral("Δ|P|/Σm|v|"));
    m_driftTime = TickedAxis();
    m_drift = TickedAxis();
    driftView->chart()->addAxis(m_driftTime, Qt::AlignBottom);
    driftView->chart()->addAxis(m_drift, Qt::AlignLeft);
    for (QLineSeries *series : {m_angularSeries, m_momentumSeries}) {
        driftView->chart()->addSeries(series);
        series->attachAxis(m_driftTime);
        series->attachAxis(m_drift);
    }
    layout->addWidget(energyView, 1);
    layout->addWidget(driftView, 1);
}

void TDiagnostics::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While the window is hidden Replot takes no sample, so one is taken on showing to bring the
    // figures up to the present.
    Reported(this, &TDiagnostics::Sample)();
}

void TDiagnostics::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

// A number that stays with a moment when the history drops its oldest entries: with 100 dropped
// and position 5 it is 105, and after one more is dropped 101 and 4 still give 105. Epochs, merges
// and samples are all stamped with it.
int64_t TDiagnostics::Moment() const { return m_history.Dropped() + m_history.Current(); }

int64_t TDiagnostics::ReferenceMoment() const
{
    // A reference not yet placed counts as being at the moment shown, so MergeSums finds no merges
    // after it.
    return m_epoch >= 0 ? m_epochs[size_t(m_epoch)].from : Moment();
}

void TDiagnostics::RecordMerges(const std::vector<TUniverse::TBodyMerge> &merges)
{
    // All merges of one call get the moment the history stands at now. MergeSums and MergeLines
    // select by this stamp, so the history should already be at the moment the merges belong to.
    const int64_t now = Moment();
    for (const TUniverse::TBodyMerge &merge : merges)
        m_merges.push_back({now, merge});
    if (!merges.empty())
        ShowMerges();
}

TDiagnostics::TMergeSums TDiagnostics::MergeSums(int64_t from, int64_t upTo) const
{
    TMergeSums sums;
    for (const TMergeRecord &r : m_merges) {
        // Open at the start, closed at the end: from 10 up to 12 takes the merges of 11 and 12.
        // Those of moment 10 are already contained in the reference's own figures.
        if (r.moment > from && r.moment <= upTo) {
            ++sums.count;
            sums.kinetic += r.merge.kineticLost;
            sums.energy += r.merge.energyChange;
            VecAdd(sums.spin, r.merge.spin, sums.spin);
        }
    }
    return sums;
}

QStringList TDiagnostics::MergeLines() const
{
    QStringList lines;
    const int64_t now = Moment();
    // After going back in the history, merges of later moments stay recorded but are not listed.
    // All three arguments are substituted at once, so a percent sign in a body's name does no
    // harm.
    for (const TMergeRecord &r : m_merges)
        if (r.moment <= now)
            lines << QStringLiteral("%1 merged into %2 at %3")
                         .arg(r.merge.merged, r.merge.survivor, ElapsedText(r.merge.elapsed));
    return lines;
}

void TDiagnostics::ShowMerges()
{
    const QStringList lines = MergeLines();
    m_mergeList->setPlainText(lines.join('\n'));
    m_mergeList->setVisible(!lines.isEmpty());
    // Scrolls to the newest merge, which is at the bottom.
    m_mergeList->moveCursor(QTextCursor::End);
}

void TDiagnostics::ResetClick()
{
    // This order is needed: ResetReference files the old record and takes the new figures, and
    // PlaceReference then stores those figures as an epoch.
    ResetReference();
    // Pressed at the moment shown: the reference holds from it.
    PlaceReference(Moment());
}

void TDiagnostics::ResetReference()
{
    if (!Universe)
        return;
    const fp::TQuiet quiet;
    // Must come before m_epoch is changed, as it files the record under the epoch that index
    // names.
    StoreRecord();
    // Marks the reference as taken but not yet placed in the timeline. ResetClick places it at
    // once; otherwise TimelineChanged or MovedTo does so when next called.
    m_epoch = -1;
    m_reference = Conserved(*Universe);
    m_referenceElapsed = Universe->FElapsed;
    m_referenceAt->setText(ElapsedText(m_referenceElapsed));
    m_samples.clear();
    m_later.clear();
    // In a visible window this also takes the new record's first sample.
    Replot();
}

// The current reference's record goes back to it.
void TDiagnostics::StoreRecord()
{
    // An unplaced reference has no epoch to hold its record.
    if (m_epoch < 0)
        return;
    std::vector<TDiagnosticSample> &kept = m_epochs[size_t(m_epoch)].samples;
    kept = std::move(m_samples);
    // m_later holds the moments after those in m_samples, so appending it keeps the record in
    // order of moment.
    kept.insert(kept.end(), m_later.begin(), m_later.end());
    // A moved-from vector is valid but its content is unspecified, hence the explicit clear.
    m_samples.clear();
    m_later.clear();
}

// Enters the current reference as the one holding from the given moment. The epochs stay sorted by
// that moment with no two alike, which the binary search here and the scan in MovedTo rely on.
void TDiagnostics::PlaceReference(int64_t from)
{
    auto at = std::lower_bound(m_epochs.begin(), m_epochs.end(), from,
                               [](const Epoch &e, int64_t moment) { return e.from < moment; });
    // Resetting twice at one moment replaces the earlier reference, together with its record.
    if (at != m_epochs.end() && at->from == from)
        at = m_epochs.erase(at);
    // The epoch's own samples start empty: while a reference is current its record lives in
    // m_samples and m_later, and StoreRecord or MovedTo moves it between there and the epoch.
    at = m_epochs.insert(at, Epoch{from, m_reference, m_referenceElapsed, {}});
    // Kept as an index because inserting and erasing invalidate iterators. With epochs from 0 and
    // 40, a reference placed at 25 gets index 1.
    m_epoch = int(at - m_epochs.begin());
    // What was taken while the reference waited belongs to its first moment.
    for (TDiagnosticSample &s : m_samples)
        s.moment = std::max(s.moment, from);
}

// Brings the stored merges, samples and references in line with a history that now ends at the
// moment shown: first what lies beyond it is dropped, then what is too old.
void TDiagnostics::TimelineChanged()
{
    if (m_history.Count() == 0)
        return;
    const int64_t now = Moment();
    // These samples are of moments ahead of the one shown, which no longer exist.
    m_later.clear();
    // Merges of moments beyond the one shown went with them.
    std::erase_if(m_merges, [now](const TMergeRecord &r) { return r.moment > now; });
    ShowMerges();
    // References placed beyond the moment shown went with the moments they held from.
    while (!m_epochs.empty() && m_epochs.back().from > now) {
        // If the current reference itself is dropped, its figures remain in m_reference and are
        // placed again at the present moment below.
        if (m_epoch == int(m_epochs.size()) - 1)
            m_epoch = -1;
        m_epochs.pop_back();
    }
    if (m_epoch < 0)
        PlaceReference(now);
    // Of the references from before the history's oldest moment, the last
    // still holds there; the others are of moments no longer kept.
    size_t gone = 0;
    // With 50 moments dropped and epochs from 0, 30 and 60, gone becomes 1: the epoch from 30
    // still covers moments 50 to 59, and the one from 0 covers none. At least one epoch remains.
    while (gone + 1 < m_epochs.size() && m_epochs[gone + 1].from <= m_history.Dropped())
        ++gone;
    m_epochs.erase(m_epochs.begin(), m_epochs.begin() + std::ptrdiff_t(gone));
    // The index moves down with the entries erased in front of it.
    m_epoch -= int(gone);
}

void TDiagnostics::MovedTo()
{
    if (m_history.Count() == 0)
        return;
    const int64_t now = Moment();
    if (m_epoch < 0)
        PlaceReference(now);
    // The reference that held at that moment: the last placed at or before it.
    int held = m_epoch;
    // The epochs are sorted, so the scan can stop at the first one beyond the present: with epochs
    // from 0, 30 and 60 and the moment 45, held is 1. Before the very first epoch the current
    // reference stays.
    for (size_t i = 0; i < m_epochs.size() && m_epochs[i].from <= now; ++i)
        held = int(i);
    if (held != m_epoch) {
        // Done while m_epoch still names the old reference, or its record would be filed under the
        // new one. The record is then restored whole from the new epoch and split again below.
        StoreRecord();
        Epoch &e = m_epochs[size_t(held)];
        m_epoch = held;
        m_reference = e.reference;
        m_referenceElapsed = e.elapsed;
        m_referenceAt->setText(ElapsedText(m_referenceElapsed));
        m_samples = std::move(e.samples);
        e.samples.clear();
    }
    // The record up to the moment shown; the rest waits for going forward.
    m_samples.insert(m_samples.end(), m_later.begin(), m_later.end());
    // The samples are in order of moment, so a binary search finds the split. With samples at 30,
    // 35 and 50 and the moment 45, the one at 50 goes to m_later.
    const auto later =
        std::partition_point(m_samples.begin(), m_samples.end(),
                             [now](const TDiagnosticSample &s) { return s.moment <= now; });
    // Copied out before the erase, which invalidates the iterator.
    m_later.assign(later, m_samples.end());
    m_samples.erase(later, m_samples.end());
    ShowMerges();
    Replot();
}

// Takes the figures of the system as it stands, adds them to the record and shows them both as
// numbers and in the plots. It expects the history to be at the moment Universe is in, since the
// sample is stamped with Moment().
void TDiagnostics::Sample()
{
    if (!Universe)
        return;
    const fp::TQuiet quiet;
    TDiagnosticSample s;
    s.elapsed = Universe->FElapsed;
    s.moment = Moment();
    s.figures = Conserved(*Universe);
    // The errors leave out what merges changed: the energy, and the
    // angular momentum of the pairs about each other.
    TConserved own = s.figures;
    // Counted from the current reference, so after a reset earlier merges no longer enter.
    const TMergeSums merges = MergeSums(ReferenceMoment(), s.moment);
    // If the reference had -100 J and a merge changed the energy by -5 J, a present total of -105
    // J becomes -100 J again and the drift is zero.
    own.energy -= merges.energy;
    VecAdd(own.angularMomentum, merges.spin, own.angularMomentum);
    s.drift = Drift(m_reference, own);
    // A second look at the same moment, or at another at the same time (a
    // change that moves no time), replaces the first.
    if (!m_samples.empty() &&
        (m_samples.back().moment == s.moment || m_samples.back().elapsed == s.elapsed)) {
        // The replaced sample may already be drawn, and Plot only ever appends points, so the
        // series are emptied and drawn again from the first sample.
        m_samples.back() = s;
        m_plotted = 0;
        for (QLineSeries *series : {m_energySeries, m_momentumSeries, m_angularSeries})
            series->clear();
    } else {
        m_samples.push_back(s);
    }
    if (m_samples.size() > kMaxSamples)
        Thin();
    // The numbers shown are the system's actual totals, merges included; only the drifts have the
    // merges' share taken out.
    ShowNumbers(s, merges);
    Plot();
}

void TDiagnostics::ShowNumbers(const TDiagnosticSample &s, const TMergeSums &merges)
{
    m_elapsed->setText(ElapsedText(s.elapsed));
    // Only a system with an epoch has a date.
    const QString date = ElapsedDateText(Universe ? Universe->FEpoch : QString(), s.elapsed);
    m_date->setText(date);
    m_dateLabel->setVisible(!date.isEmpty());
    m_date->setVisible(!date.isEmpty());
    m_energy->setText(FigureText(s.figures.energy, "J"));
    m_momentum->setText(FigureText(VecLength(s.figures.momentum), "kg·m/s"));
    m_angular->setText(FigureText(VecLength(s.figures.angularMomentum), "kg·m²/s"));
    m_energyChange->setText(ChangeText(s.drift.energy));
    m_mergesTaken->setText(merges.count == 0 ? QStringLiteral("nothing, no merge")
                                             : QStringLiteral("%1 in %2 merge%3")
                                                   .arg(FigureText(merges.kinetic, "J"))
                                                   .arg(merges.count)
                                                   .arg(merges.count == 1 ? "" : "s"));
    m_momentumChange->setText(ChangeText(s.drift.momentum));
    m_angularChange->setText(ChangeText(s.drift.angularMomentum));
}

void TDiagnostics::Thin()
{
    // Keeps every second sample and in any case the first and the newest. Of six, numbers 0, 2, 4
    // and also 5 remain; of five, 0, 2 and 4, where the last is already among them.
    std::vector<TDiagnosticSample> kept;
    kept.reserve(m_samples.size() / 2 + 2);
    for (size_t i = 0; i < m_samples.size(); i += 2)
        kept.push_back(m_samples[i]);
    if (m_samples.size() % 2 == 0)
        kept.push_back(m_samples.back());
    m_samples = std::move(kept);
    // Points already drawn may belong to samples now removed, so Plot has to start over.
    m_plotted = 0;
    for (QLineSeries *series : {m_energySeries, m_momentumSeries, m_angularSeries})
        series->clear();
}

namespace {

// An error as the energy plot shows it: its size, no less than the floor.
double ShownError(double error) { return std::max(std::fabs(error), kErrorFloor); }

} // namespace

// The axes span the record every time it changes, from the reference on:
// the time in the largest unit it holds two of, the energy error in whole
// decades, the drifts (and the reference's own zero) at round steps.
void TDiagnostics::Plot()
{
    // Starting both bounds at the reference's time keeps it on the axis even if the first sample
    // was taken later.
    double tLow = m_referenceElapsed, tHigh = m_referenceElapsed;
    // For the energy, 0 means no error seen yet, which is unambiguous as exact zeros are skipped
    // and ShownError stays above 0. For the drifts it is a true bound, so the axis always includes
    // zero.
    double eLow = 0, eHigh = 0, dLow = 0, dHigh = 0;
    for (const TDiagnosticSample &s : m_samples) {
        tLow = std::min(tLow, s.elapsed);
        tHigh = std::max(tHigh, s.elapsed);
        if (s.drift.energy && *s.drift.energy != 0) {
            const double e = ShownError(*s.drift.energy);
            eLow = eLow == 0 ? e : std::min(eLow, e);
            eHigh = std::max(eHigh, e);
        }
        for (const std::optional<double> &d : {s.drift.momentum, s.drift.angularMomentum}) {
            if (d) {
                dLow = std::min(dLow, *d);
                dHigh = std::max(dHigh, *d);
            }
        }
    }
    // Before any time has run the time axis spans a day from the reference.
    if (!(tHigh > tLow))
        tHigh = tLow + kSecondsPerDay;
    const TimeUnit &unit = UnitFor(tHigh - tLow);
    const TAxisTicks time = RoundTicks(tLow / unit.seconds, tHigh / unit.seconds);
    // With no error at all, the decades just above the floor.
    const double floor = std::log10(kErrorFloor);
    // eLow is above zero whenever eHigh is, so neither logarithm is taken of zero.
    const TAxisTicks energy = eHigh > 0 ? DecadeTicks(std::log10(eLow), std::log10(eHigh))
                                        : DecadeTicks(floor, floor + 2);
    const TAxisTicks drift = RoundTicks(dLow, dHigh);
    // As long as the rounded ticks stay the same, the points drawn so far remain right and just
    // the new ones are added. Once they change, Rebuild empties the series and sets m_plotted to
    // 0, and the loop below draws the whole record.
    if (!(time == m_timeTicks && unit.seconds == m_timeUnit && energy == m_energyTicks &&
          drift == m_driftTicks)) {
        Rebuild(time, unit.seconds, energy, drift);
        m_energyTime->setTitleText(QString::fromUtf8(unit.title));
        m_driftTime->setTitleText(QString::fromUtf8(unit.title));
    }

    QList<QPointF> errors, momentum, angular;
    for (size_t i = m_plotted; i < m_samples.size(); ++i) {
        const TDiagnosticSample &s = m_samples[i];
        // In tick positions, not seconds: the time is first put into the axis' unit, then
        // converted by the ticks.
        const double t = m_timeTicks.Plotted(s.elapsed / m_timeUnit);
        // An error of exactly zero leaves out its point, so the line runs straight between the
        // neighbouring samples.
        if (s.drift.energy && *s.drift.energy != 0)
            errors << QPointF(t, m_energyTicks.Plotted(std::log10(ShownError(*s.drift.energy))));
        if (s.drift.momentum)
            momentum << QPointF(t, m_driftTicks.Plotted(*s.drift.momentum));
        if (s.drift.angularMomentum)
            angular << QPointF(t, m_driftTicks.Plotted(*s.drift.angularMomentum));
    }
    m_plotted = m_samples.size();
    m_energySeries->append(errors);
    m_momentumSeries->append(momentum);
    m_angularSeries->append(angular);
}

// New ticks: the axes are labelled afresh and the series drawn again in them.
void TDiagnostics::Rebuild(const TAxisTicks &time, double timeUnit, const TAxisTicks &energy,
                           const TAxisTicks &drift)
{
    // Stored first because Plot converts the points with these members; they must agree with the
    // labels set below.
    m_timeTicks = time;
    m_timeUnit = timeUnit;
    m_energyTicks = energy;
    m_driftTicks = drift;
    SetTicks(m_energyTime, time, Same);
    SetTicks(m_driftTime, time, Same);
    // The energy ticks are exponents, so PowerOfTen turns them into the labels: -15 is shown as
    // 1e-15. The points themselves stay logarithmic.
    SetTicks(m_energyAxis, energy, PowerOfTen);
    SetTicks(m_drift, drift, Same);
    // The old points were placed in the old ticks' units and would now stand at the wrong values.
    m_plotted = 0;
    for (QLineSeries *series : {m_energySeries, m_momentumSeries, m_angularSeries})
        series->clear();
}

QByteArray TDiagnostics::SeriesCsv() const
{
    QByteArray csv = "elapsed_s,energy_J,momentum_kg_m_s,angular_momentum_kg_m2_s,"
                     "energy_change,momentum_change,angular_momentum_change\n";
    // Covers the current reference's record up to the moment shown; samples waiting in m_later and
    // those Thin removed are not in it.
    for (const TDiagnosticSample &s : m_samples) {
        // The order must match the header line above. A drift without a value still yields its
        // empty field, so each row has seven columns.
        const QStringList fields{
            Number(s.elapsed),
            Number(s.figures.energy),
            Number(VecLength(s.figures.momentum)),
            Number(VecLength(s.figures.angularMomentum)),
            Number(s.drift.energy),
            Number(s.drift.momentum),
            Number(s.drift.angularMomentum),
        };
        csv += fields.join(QLatin1Char(',')).toUtf8() + '\n';
    }
    return csv;
}

QString TDiagnostics::ExportSeries(const QString &path) const
{
    const QByteArray csv = SeriesCsv();
    // QSaveFile writes to a temporary file and puts it in place at commit(). Returning earlier
    // discards it, so an existing file survives a failed export.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Flushed here so that a full disk, for example, shows up as a write error before the file is
    // put in place.
    if (file.write(csv) != csv.size() || !file.flush())
        return QStringLiteral("it could not be written whole (%1)").arg(file.errorString());
    if (!file.commit())
        return file.errorString();
    return {};
}

void TDiagnostics::SetExportName(const QString &name) { m_exportName = name; }

void TDiagnostics::ExportClick()
{
    QFileDialog dialog(this, QStringLiteral("Export series"), m_folder,
                       QStringLiteral("CSV files (*.csv);;All files (*)"));
    dialog.setObjectName(QStringLiteral("ExportSeriesDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (!m_exportName.isEmpty())
        dialog.selectFile(m_exportName + QStringLiteral(".csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    // Remembered even when the export then fails, so the next dialog opens in the same folder.
    m_folder = QFileInfo(path).absolutePath();
    const QString problem = ExportSeries(path);
    if (!problem.isEmpty())
        ShowMessage(this, QStringLiteral("The series cannot be saved to \"%1\": %2.")
                              .arg(QDir::toNativeSeparators(path), problem));
}

void TDiagnostics::Replot()
{
    // Drawn from nothing, since callers have changed which samples the record holds.
    m_plotted = 0;
    for (QLineSeries *series : {m_energySeries, m_momentumSeries, m_angularSeries})
        series->clear();
    // Sample ends by calling Plot itself. A hidden window skips computing the figures and just
    // redraws the record; showEvent catches up.
    if (isVisible())
        Sample();
    else
        Plot();
}
