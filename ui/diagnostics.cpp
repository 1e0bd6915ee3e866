// SPDX-License-Identifier: GPL-3.0-or-later
// The diagnostics window: figures from core/conserved.h, taken after ticks,
// shown as numbers and plotted with Qt Charts.
#include "ui/diagnostics.h"

#include "platform/application.h"
#include "platform/numtext.h"
#include "ui/main.h"

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QLogValueAxis>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace {

// Relative errors below this show at it on the logarithmic axis: it lies
// under the rounding of a double. An error of exactly 0 (the reference
// itself) has no place on that axis and is left out of the plot.
constexpr double kErrorFloor = 1e-17;

// The floating-point flags as they were: the figures are the window's own
// business and must not look like a fault of the simulation.
class QuietFlags {
public:
    QuietFlags() { std::fegetexceptflag(&m_saved, FE_ALL_EXCEPT); }
    ~QuietFlags() { std::fesetexceptflag(&m_saved, FE_ALL_EXCEPT); }
    QuietFlags(const QuietFlags &) = delete;
    QuietFlags &operator=(const QuietFlags &) = delete;

private:
    std::fexcept_t m_saved;
};

QString ChangeText(const std::optional<double> &change)
{
    return change ? QLocale().toString(*change, 'e', 3) : QStringLiteral("—");
}

QString FigureText(double value, const char *unit)
{
    return std::isfinite(value) ? RealToText(value) + QLatin1Char(' ') + QString::fromUtf8(unit)
                                : QStringLiteral("beyond a double's range");
}

QString Number(const std::optional<double> &value)
{
    return value ? QString::number(*value, 'g', 17) : QString();
}

double Years(double seconds) { return seconds / kSecondsPerYear; }

// A powers-of-ten range around [low, high] for the logarithmic axis.
void LogRange(QLogValueAxis *axis, double low, double high)
{
    double bottom = std::pow(10.0, std::floor(std::log10(low)));
    double top = std::pow(10.0, std::ceil(std::log10(high)));
    if (!(top > bottom))
        top = bottom * 10;
    axis->setRange(bottom, top);
}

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

QValueAxis *TimeAxis()
{
    auto *axis = new QValueAxis;
    axis->setTitleText(QStringLiteral("simulated time (years)"));
    axis->setLabelFormat(QStringLiteral("%.3g"));
    return axis;
}

} // namespace

TDiagnostics::TDiagnostics(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("Diagnostics"));
    setWindowTitle(QStringLiteral("Diagnostics"));
    resize(560, 720);

    auto *figures = new QGridLayout;
    int row = 0;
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
    figures->setColumnStretch(1, 1);

    m_reset = new QPushButton(QStringLiteral("&Reset reference"), this);
    m_reset->setObjectName(QStringLiteral("ResetReference"));
    m_export = new QPushButton(QStringLiteral("&Export CSV…"), this);
    m_export->setObjectName(QStringLiteral("ExportSeries"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_reset);
    buttons->addWidget(m_export);
    buttons->addStretch(1);
    connect(m_reset, &QPushButton::clicked, this, Reported(this, &TDiagnostics::ResetReference));
    connect(m_export, &QPushButton::clicked, this, Reported(this, &TDiagnostics::ExportClick));

    QChartView *energyView = MakeChartView(this, QStringLiteral("EnergyChart"),
                                           QStringLiteral("Relative energy error |ΔE/E₀|"));
    m_energySeries = new QLineSeries;
    m_energySeries->setName(QStringLiteral("|ΔE/E₀|"));
    energyView->chart()->addSeries(m_energySeries);
    m_energyTime = TimeAxis();
    m_energyAxis = new QLogValueAxis;
    m_energyAxis->setBase(10);
    m_energyAxis->setLabelFormat(QStringLiteral("%.0e"));
    m_energyAxis->setMinorTickCount(-1);
    m_energyAxis->setMinorGridLineVisible(false);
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
    m_driftTime = TimeAxis();
    m_drift = new QValueAxis;
    m_drift->setLabelFormat(QStringLiteral("%.1e"));
    driftView->chart()->addAxis(m_driftTime, Qt::AlignBottom);
    driftView->chart()->addAxis(m_drift, Qt::AlignLeft);
    for (QLineSeries *series : {m_angularSeries, m_momentumSeries}) {
        driftView->chart()->addSeries(series);
        series->attachAxis(m_driftTime);
        series->attachAxis(m_drift);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(figures);
    layout->addLayout(buttons);
    layout->addWidget(energyView, 1);
    layout->addWidget(driftView, 1);

    m_folder = QDir::currentPath();
    ResetReference();
}

void TDiagnostics::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Reported(this, &TDiagnostics::Sample)();
}

void TDiagnostics::ResetReference()
{
    if (!Universe)
        return;
    const QuietFlags quiet;
    m_reference = Conserved(*Universe);
    m_referenceElapsed = Universe->FElapsed;
    m_referenceAt->setText(ElapsedText(m_referenceElapsed));
    m_samples.clear();
    m_plotted = 0;
    for (QLineSeries *series : {m_energySeries, m_momentumSeries, m_angularSeries})
        series->clear();
    if (isVisible())
        Sample();
}

void TDiagnostics::Sample()
{
    if (!Universe)
        return;
    const QuietFlags quiet;
    TDiagnosticSample s;
    s.elapsed = Universe->FElapsed;
    s.figures = Conserved(*Universe);
    s.drift = Drift(m_reference, s.figures);
    // A second look at the same moment replaces the first.
    if (!m_samples.empty() && m_samples.back().elapsed == s.elapsed) {
        m_samples.back() = s;
        m_plotted = std::min(m_plotted, m_samples.size() - 1);
        for (QLineSeries *series : {m_energySeries, m_momentumSeries, m_angularSeries})
            if (series->count() > int(m_plotted))
                series->removePoints(int(m_plotted), series->count() - int(m_plotted));
    } else {
        m_samples.push_back(s);
    }
    if (m_samples.size() > kMaxSamples)
        Thin();
    ShowNumbers(s);
    Plot();
}

void TDiagnostics::ShowNumbers(const TDiagnosticSample &s)
{
    m_elapsed->setText(ElapsedText(s.elapsed));
    m_energy->setText(FigureText(s.figures.energy, "J"));
    m_momentum->setText(FigureText(VecLength(s.figures.momentum), "kg·m/s"));
    m_angular->setText(FigureText(VecLength(s.figures.angularMomentum), "kg·m²/s"));
    m_energyChange->setText(ChangeText(s.drift.energy));
    m_momentumChange->setText(ChangeText(s.drift.momentum));
    m_angularChange->setText(ChangeText(s.drift.angularMomentum));
}

void TDiagnostics::Thin()
{
    std::vector<TDiagnosticSample> kept;
    kept.reserve(m_samples.size() / 2 + 2);
    for (size_t i = 0; i < m_samples.size(); i += 2)
        kept.push_back(m_samples[i]);
    if (m_samples.size() % 2 == 0)
        kept.push_back(m_samples.back());
    m_samples = std::move(kept);
    m_plotted = 0;
    for (QLineSeries *series : {m_energySeries, m_momentumSeries, m_angularSeries})
        series->clear();
}

void TDiagnostics::Plot()
{
    QList<QPointF> energy, momentum, angular;
    for (size_t i = m_plotted; i < m_samples.size(); ++i) {
        const TDiagnosticSample &s = m_samples[i];
        const double t = Years(s.elapsed);
        if (s.drift.energy && *s.drift.energy != 0)
            energy << QPointF(t, std::max(std::fabs(*s.drift.energy), kErrorFloor));
        if (s.drift.momentum)
            momentum << QPointF(t, *s.drift.momentum);
        if (s.drift.angularMomentum)
            angular << QPointF(t, *s.drift.angularMomentum);
    }
    m_plotted = m_samples.size();
    m_energySeries->append(energy);
    m_momentumSeries->append(momentum);
    m_angularSeries->append(angular);

    // The axes span what is plotted.
    const double start = Years(m_referenceElapsed);
    double end = m_samples.empty() ? start : Years(m_samples.back().elapsed);
    if (!(end > start))
        end = start + 1.0 / 365.25;
    for (QValueAxis *time : {m_energyTime, m_driftTime}) {
        time->setRange(std::min(start, end), std::max(start, end));
        time->applyNiceNumbers();
    }
    double low = 0, high = 0;
    double driftLow = 0, driftHigh = 0;
    for (const TDiagnosticSample &s : m_samples) {
        if (s.drift.energy && *s.drift.energy != 0) {
            const double e = std::max(std::fabs(*s.drift.energy), kErrorFloor);
            low = low == 0 ? e : std::min(low, e);
            high = std::max(high, e);
        }
        for (const std::optional<double> &d : {s.drift.momentum, s.drift.angularMomentum}) {
            if (d) {
                driftLow = std::min(driftLow, *d);
                driftHigh = std::max(driftHigh, *d);
            }
        }
    }
    if (high > 0)
        LogRange(m_energyAxis, low, high);
    if (!(driftHigh > driftLow))
        driftHigh = driftLow + 1e-16;
    m_drift->setRange(driftLow, driftHigh);
    m_drift->applyNiceNumbers();
}

QByteArray TDiagnostics::SeriesCsv() const
{
    QByteArray csv = "elapsed_s,energy_J,momentum_kg_m_s,angular_momentum_kg_m2_s,"
                     "energy_change,momentum_change,angular_momentum_change\n";
    for (const TDiagnosticSample &s : m_samples) {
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(csv) != csv.size() || !file.flush())
        return QStringLiteral("it could not be written whole (%1)").arg(file.errorString());
    if (!file.commit())
        return file.errorString();
    return {};
}

void TDiagnostics::ExportClick()
{
    QFileDialog dialog(this, QStringLiteral("Export series"), m_folder,
                       QStringLiteral("CSV files (*.csv);;All files (*)"));
    dialog.setObjectName(QStringLiteral("ExportSeriesDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    m_folder = QFileInfo(path).absolutePath();
    const QString problem = ExportSeries(path);
    if (!problem.isEmpty())
        ShowMessage(this, QStringLiteral("The series cannot be saved to \"%1\": %2.")
                              .arg(QDir::toNativeSeparators(path), problem));
}
