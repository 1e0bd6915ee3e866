// SPDX-License-Identifier: GPL-3.0-or-later
// What the user sees of a run's accuracy and chooses for it: the elapsed
// time and its text, the Integrator submenu, the two file keys that keep the
// choice and the time, the elapsed time over the view, and the diagnostics
// window with its numbers, plots, reference and export.
#include "uitest.h"

#include "core/conserved.h"
#include "core/tick.h"
#include "platform/numtext.h"
#include "ui/desktop.h"
#include "ui/diagnostics.h"
#include "ui/systemfile.h"

#include <QAction>
#include <QCategoryAxis>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

Q_DECLARE_METATYPE(TIntegrator)

namespace {

using uitest::Click;
using uitest::Control;

const QString kExample = QStringLiteral(":/examples/1-sun-earth-moon.planets");

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject Json(const QByteArray &document) { return QJsonDocument::fromJson(document).object(); }

// The example's document with a key set or, for an undefined value, removed.
QByteArray ExampleWith(const QString &key, const QJsonValue &value)
{
    QJsonObject o = Json(Read(kExample));
    if (value.isUndefined())
        o.remove(key);
    else
        o[key] = value;
    return QJsonDocument(o).toJson();
}

QAction *Action(const char *name) { return Form1->findChild<QAction *>(name); }

// Opens the view's menu with a right click and picks Integrator → caption
// with the mouse, as a user does.
void ChooseIntegrator(const QString &caption)
{
    QMenu *menu = Form1->SystemMenu;
    QWidget *surface = Universe->FImage;
    QTest::mouseClick(Form1->windowHandle(), Qt::RightButton, {},
                      surface->mapTo(Form1, QPoint(200, 150)));
    QTRY_VERIFY(menu->isVisible());
    QMenu *integrators = Form1->findChild<QMenu *>("IntegratorMenu");
    QVERIFY(integrators);
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(integrators->menuAction()).center());
    QTRY_VERIFY(integrators->isVisible());
    QAction *pick = nullptr;
    for (QAction *a : integrators->actions())
        if (a->text().remove('&') == caption)
            pick = a;
    QVERIFY(pick);
    QTest::mouseClick(integrators, Qt::LeftButton, {}, integrators->actionGeometry(pick).center());
    QTRY_VERIFY(!menu->isVisible());
}

QString Checked()
{
    QString checked;
    for (const char *name : {"IntegratorEuler", "IntegratorLeapfrog", "IntegratorIAS15"})
        if (Action(name)->isChecked())
            checked += QLatin1String(name);
    return checked;
}

QString Text(const char *label)
{
    return Control<QLabel>(Form1->Diagnostics(), QLatin1String(label))->text();
}

// Runs ticks as the timer would, between presses of Start.
void Run(int ticks)
{
    Click("Start");
    for (int tick = 0; tick < ticks; ++tick)
        Form1->Timer1Timer();
    Click("Start");
}

// An axis of the plots as the user reads it: the labels' values at their
// places, from which a plotted coordinate's value follows (in powers of ten
// on a logarithmic axis). The plots draw in units of their own.
struct Axis {
    QStringList labels;
    QList<double> places, values;
    double low = 0, high = 0; // the axis' ends, plotted
    bool log = false;

    Axis(QCategoryAxis *axis, bool logarithmic) : log(logarithmic)
    {
        labels = axis->categoriesLabels();
        for (const QString &label : labels) {
            places << axis->endValue(label);
            values << (log ? std::log10(label.toDouble()) : label.toDouble());
        }
        low = axis->min();
        high = axis->max();
    }
    // The value at a plotted coordinate (an exponent on a logarithmic axis).
    double Value(double u) const
    {
        return values[0] + (u - places[0]) * (values[1] - values[0]) / (places[1] - places[0]);
    }
    // What is wrong with the labels: too few or too many, the same twice, not
    // at even steps of value and place, not spanning the axis.
    QString Problem() const
    {
        if (labels.size() < (log ? 2 : 3) || labels.size() > kAxisSteps + 1 ||
            QSet(labels.begin(), labels.end()).size() != labels.size())
            return "labels " + labels.join(", ");
        const double step = values[1] - values[0], place = places[1] - places[0];
        for (int i = 1; i < labels.size(); ++i)
            if (std::fabs(values[i] - values[0] - i * step) > 1e-9 * std::fabs(step) ||
                std::fabs(places[i] - places[0] - i * place) > 1e-9 || !(step > 0))
                return "labels not at even steps: " + labels.join(", ");
        if (places.front() != low || places.back() != high)
            return "labels do not span the axis";
        return {};
    }
};

// What is wrong with how one plot's axes show its points, or nothing: every
// point lies inside the axes; the points fill a fair part of each axis (on
// the logarithmic one they reach its first and last step); the labels read
// apart at even steps.
QStringList AxesProblems(QChartView *view, bool logarithmic)
{
    QChart *chart = view->chart();
    auto *timeAxis = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
    auto *valueAxis = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Vertical).value(0));
    if (!timeAxis || !valueAxis)
        return {"axes missing"};
    const Axis time(timeAxis, false), value(valueAxis, logarithmic);
    const QString name = view->objectName() + ": ";
    QStringList problems;
    for (const Axis *axis : {&time, &value})
        if (const QString problem = axis->Problem(); !problem.isEmpty())
            return {name + problem};
    QList<QPointF> points;
    for (QAbstractSeries *s : chart->series())
        points << qobject_cast<QXYSeries *>(s)->points();
    double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
    for (const QPointF &p : points) {
        if (p.x() < time.low || p.x() > time.high || p.y() < value.low || p.y() > value.high)
            problems << name + QString("(%1, %2) outside [%3, %4] × [%5, %6]")
                                   .arg(time.Value(p.x()))
                                   .arg(value.Value(p.y()))
                                   .arg(time.Value(time.low))
                                   .arg(time.Value(time.high))
                                   .arg(value.Value(value.low))
                                   .arg(value.Value(value.high));
        xMin = std::min(xMin, p.x());
        xMax = std::max(xMax, p.x());
        yMin = std::min(yMin, p.y());
        yMax = std::max(yMax, p.y());
    }
    const auto span = [](const Axis &a) { return a.Value(a.high) - a.Value(a.low); };
    if (xMax > xMin && time.Value(xMax) - time.Value(xMin) < 0.4 * span(time))
        problems << name + QString("time axis [%1, %2] for data from %3 to %4")
                               .arg(time.Value(time.low))
                               .arg(time.Value(time.high))
                               .arg(time.Value(xMin))
                               .arg(time.Value(xMax));
    const QString range = QString("axis [%1, %2] for data in [%3, %4]")
                              .arg(value.Value(value.low))
                              .arg(value.Value(value.high))
                              .arg(value.Value(yMin))
                              .arg(value.Value(yMax));
    if (!logarithmic && yMax > yMin && value.Value(yMax) - value.Value(yMin) < 0.4 * span(value))
        problems << name + range;
    if (!logarithmic && !(yMax > yMin) && span(value) > 1e-14)
        problems << name + range + ", no change at all";
    // Logarithmic: the data reach the first and the last step.
    if (logarithmic && !points.isEmpty() &&
        (yMin > value.places[1] || yMax < value.places[value.places.size() - 2]))
        problems << name + range;
    if (logarithmic && points.isEmpty() &&
        !(value.values.front() >= -17 && value.values.back() <= -14))
        problems << name + range + ", no error at all";
    return problems;
}

// Nothing, or what is wrong with both plots at a step of the test.
QString AxesReport(TDiagnostics *window, const char *step)
{
    const QStringList problems = AxesProblems(Control<QChartView>(window, "EnergyChart"), true) +
                                 AxesProblems(Control<QChartView>(window, "DriftChart"), false);
    return problems.isEmpty() ? QString() : QString(step) + ": " + problems.join("; ");
}

} // namespace

class TestAccuracy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void elapsedText_data();
    void elapsedText();
    void drift_data();
    void drift();
    void fileKeys_data();
    void fileKeys();
    void eulerFileUnchanged();
    void refusesBadKeys_data();
    void refusesBadKeys();
    void integratorMenu_data();
    void integratorMenu();
    void elapsedInView();
    void diagnosticsDuringRun();
    void diagnosticsReference();
    void diagnosticsExport();
    void exitClosesDiagnostics();
    void eulerDriftReadout_data();
    void eulerDriftReadout();
    void diagnosticsAxes_data();
    void diagnosticsAxes();
    void roundTicks_data();
    void roundTicks();
    void decadeTicks_data();
    void decadeTicks();

private:
    QString write(const QString &name, const QByteArray &content);

    std::optional<QTemporaryDir> m_dir;
    std::optional<uitest::Program> m_program;
    // Answers the message boxes, keeping their texts, and the file dialogs.
    std::optional<uitest::Boxes> m_boxes;
};

void TestAccuracy::initTestCase() { QLocale::setDefault(QLocale::c()); }

void TestAccuracy::init()
{
    Settings().clear();
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_program.emplace();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    m_boxes.emplace();
}

void TestAccuracy::cleanup()
{
    m_boxes.reset();
    m_program.reset();
    m_dir.reset();
    Settings().clear();
}

QString TestAccuracy::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestAccuracy::elapsedText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    const double day = 86400, year = 365.25 * day;
    QTest::newRow("zero") << 0.0 << "0 y 0 d 0:00:00";
    QTest::newRow("part of a second is cut") << 59.999 << "0 y 0 d 0:00:59";
    QTest::newRow("hours, minutes, seconds") << 10.0 * 3600 + 7 * 60 + 5 << "0 y 0 d 10:07:05";
    QTest::newRow("a day and a bit") << day + 3661 << "0 y 1 d 1:01:01";
    QTest::newRow("a Julian year") << year << "1 y 0 d 0:00:00";
    QTest::newRow("a second short of a year") << year - 1 << "0 y 365 d 5:59:59";
    QTest::newRow("a thousand years and a second") << 1000 * year + 1 << "1000 y 0 d 0:00:01";
    QTest::newRow("backwards") << -90.0 << "−0 y 0 d 0:01:30";
}

void TestAccuracy::elapsedText()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(ElapsedText(seconds), text);
}

void TestAccuracy::drift_data()
{
    QTest::addColumn<double>("e0");
    QTest::addColumn<double>("eScale");
    QTest::addColumn<double>("e");
    QTest::addColumn<TVector>("p0");
    QTest::addColumn<TVector>("p");
    QTest::addColumn<double>("pScale");
    QTest::addColumn<double>("energy");   // NaN: none
    QTest::addColumn<double>("momentum"); // NaN: none
    const double none = std::nan("");
    QTest::newRow("energy relative to itself")
        << -8.0 << 20.0 << -9.0 << TVector{3, 4, 0} << TVector{0, 0, 5} << 10.0 << -0.125 << 0.0;
    QTest::newRow("zero energy: relative to its scale")
        << 0.0 << 4.0 << 1.0 << TVector{0, 0, 0} << TVector{0, 3, 4} << 10.0 << 0.25 << 0.5;
    QTest::newRow("nothing moves: no momentum change")
        << 0.0 << 0.0 << 0.0 << TVector{0, 0, 0} << TVector{0, 0, 0} << 0.0 << none << none;
}

// Relative changes: the energy's against |E₀| or, at E₀ = 0, its scale; the
// momentum's length against the reference's Σ m·|v|, so that a turn of the
// vector is no change.
void TestAccuracy::drift()
{
    QFETCH(double, e0);
    QFETCH(double, eScale);
    QFETCH(double, e);
    QFETCH(TVector, p0);
    QFETCH(TVector, p);
    QFETCH(double, pScale);
    QFETCH(double, energy);
    QFETCH(double, momentum);
    TConserved reference, now;
    reference.energy = e0;
    reference.energyScale = eScale;
    reference.momentum = p0;
    reference.momentumScale = pScale;
    reference.angularMomentum = p0;
    reference.angularMomentumScale = pScale;
    now.energy = e;
    now.momentum = p;
    now.angularMomentum = p;
    const TDrift d = Drift(reference, now);
    QCOMPARE(d.energy.has_value(), !std::isnan(energy));
    if (d.energy)
        QCOMPARE(*d.energy, energy);
    QCOMPARE(d.momentum.has_value(), !std::isnan(momentum));
    QCOMPARE(d.angularMomentum.has_value(), !std::isnan(momentum));
    if (d.momentum) {
        QCOMPARE(*d.momentum, momentum);
        QCOMPARE(*d.angularMomentum, momentum);
    }
}

void TestAccuracy::fileKeys_data()
{
    QTest::addColumn<TIntegrator>("integrator");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("elapsed");
    QTest::newRow("Euler, time run") << TIntegrator::Euler << "" << 86400.0 * 400.25;
    QTest::newRow("leapfrog, no time") << TIntegrator::Leapfrog << "leapfrog" << 0.0;
    QTest::newRow("IAS15, time run") << TIntegrator::IAS15 << "ias15" << 1.0 / 3.0;
    QTest::newRow("leapfrog, backwards") << TIntegrator::Leapfrog << "leapfrog" << -1e10;
}

// A file keeps the integrator and the elapsed time, each only when not the
// default, and opening it sets both in the universe; saving writes them back.
void TestAccuracy::fileKeys()
{
    QFETCH(TIntegrator, integrator);
    QFETCH(QString, name);
    QFETCH(double, elapsed);
    TSystem s;
    QCOMPARE(ParseSystem(Read(kExample), s), QString());
    s.integrator = integrator;
    s.elapsed = elapsed;
    const QByteArray document = FormatSystem(s);
    const QJsonObject json = Json(document);
    QCOMPARE(json.contains("integrator"), !name.isEmpty());
    QCOMPARE(json.value("integrator").toString(), name);
    QCOMPARE(json.contains("elapsed"), elapsed != 0);

    const QString path = write("keys.planets", document);
    QVERIFY(Form1->OpenSystem(path));
    QCOMPARE(m_boxes->texts, QStringList());
    QCOMPARE(Universe->FIntegrator, integrator);
    QCOMPARE(std::bit_cast<quint64>(Universe->FElapsed), std::bit_cast<quint64>(elapsed));
    const QString again = m_dir->filePath("again.planets");
    QVERIFY(Form1->SaveSystem(again));
    TSystem back;
    QCOMPARE(ParseSystem(Read(again), back), QString());
    QCOMPARE(back.integrator, integrator);
    QCOMPARE(std::bit_cast<quint64>(back.elapsed), std::bit_cast<quint64>(elapsed));
}

// A system that never ran and keeps Euler writes the document it always
// wrote: neither key.
void TestAccuracy::eulerFileUnchanged()
{
    QVERIFY(Form1->OpenSystem(kExample));
    const QString path = m_dir->filePath("euler.planets");
    QVERIFY(Form1->SaveSystem(path));
    const QJsonObject saved = Json(Read(path));
    QVERIFY(!saved.isEmpty());
    QVERIFY(!saved.contains("integrator"));
    QVERIFY(!saved.contains("collisions"));
    QVERIFY(!saved.contains("elapsed"));
    TSystem s;
    QCOMPARE(ParseSystem(Read(path), s), QString());
    QCOMPARE(FormatSystem(s), Read(path));
}

void TestAccuracy::refusesBadKeys_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("problem");
    const QString names = "\"integrator\" is not one of";
    QTest::newRow("unknown integrator") << ExampleWith("integrator", "rk4") << names;
    QTest::newRow("integrator's case") << ExampleWith("integrator", "Leapfrog") << names;
    QTest::newRow("empty integrator") << ExampleWith("integrator", "") << names;
    QTest::newRow("integrator a number")
        << ExampleWith("integrator", 2) << "\"integrator\" is not a text";
    QTest::newRow("unknown collisions")
        << ExampleWith("collisions", "bounce")
        << "\"collisions\" is \"bounce\", not one of \"none\" and \"merge\"";
    QTest::newRow("collisions a number")
        << ExampleWith("collisions", 1) << "\"collisions\" is not a text";
    QTest::newRow("elapsed a text")
        << ExampleWith("elapsed", "1 y") << "\"elapsed\" is not a number";
}

// One message naming the file and the problem; nothing changes.
void TestAccuracy::refusesBadKeys()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, problem);
    QVERIFY(Form1->OpenSystem(kExample));
    Form1->Timer1Timer();
    const double elapsed = Universe->FElapsed;
    const QString path = write("bad.planets", document);
    QVERIFY(!Form1->OpenSystem(path));
    QCOMPARE(m_boxes->texts.size(), 1);
    QVERIFY2(m_boxes->texts[0].contains(problem), qPrintable(m_boxes->texts[0]));
    QVERIFY(m_boxes->texts[0].contains(QDir::toNativeSeparators(path)));
    QCOMPARE(Universe->FElapsed, elapsed);
    QCOMPARE(Universe->PlanetCount(), 3);
}

void TestAccuracy::integratorMenu_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<TIntegrator>("integrator");
    QTest::addColumn<QString>("action");
    QTest::newRow("Leapfrog") << "Leapfrog" << TIntegrator::Leapfrog << "IntegratorLeapfrog";
    QTest::newRow("IAS15") << "IAS15" << TIntegrator::IAS15 << "IntegratorIAS15";
    QTest::newRow("Euler again") << "Euler" << TIntegrator::Euler << "IntegratorEuler";
}

// The menu sets the integrator of the system in hand, one action checked;
// opening a file puts the check where the file's integrator is.
void TestAccuracy::integratorMenu()
{
    QFETCH(QString, caption);
    QFETCH(TIntegrator, integrator);
    QFETCH(QString, action);
    QCOMPARE(Checked(), QString("IntegratorEuler"));
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    // From another integrator than the one chosen.
    const QString other = integrator == TIntegrator::IAS15 ? "Leapfrog" : "IAS15";
    ChooseIntegrator(other);
    QVERIFY(Universe->FIntegrator != integrator);
    ChooseIntegrator(caption);
    QCOMPARE(Universe->FIntegrator, integrator);
    QCOMPARE(Checked(), action);

    // Saved and opened again: the same choice.
    const QString path = m_dir->filePath("chosen.planets");
    QVERIFY(Form1->SaveSystem(path));
    QVERIFY(Form1->OpenSystem(kExample));
    QCOMPARE(Universe->FIntegrator, TIntegrator::Euler);
    QCOMPARE(Checked(), QString("IntegratorEuler"));
    QVERIFY(Form1->OpenSystem(path));
    QCOMPARE(Universe->FIntegrator, integrator);
    QCOMPARE(Checked(), action);
    QCOMPARE(m_boxes->texts, QStringList());
}

// Off at first and the picture as it was; on, a label in the view's lower
// left corner that follows the ticks; the choice outlives the window.
void TestAccuracy::elapsedInView()
{
    QVERIFY(Form1->OpenSystem(kExample));
    QAction *show = Action("ShowElapsed");
    QVERIFY(show && show->isCheckable());
    QVERIFY(!show->isChecked());
    auto *label = Control<QLabel>("Elapsed");
    QVERIFY(!label->isVisible());

    show->trigger();
    QVERIFY(label->isVisible());
    const QRect view = Universe->geometry();
    QVERIFY2(view.contains(label->geometry()), "inside the view");
    QVERIFY(label->geometry().left() < view.center().x());
    QVERIFY(label->geometry().top() > view.center().y());
    QVERIFY2(label->text().contains(ElapsedText(0)), qPrintable(label->text()));
    Form1->Timer1Timer();
    Form1->Timer1Timer();
    QVERIFY(Universe->FElapsed > 0);
    QVERIFY2(label->text().contains(ElapsedText(Universe->FElapsed)), qPrintable(label->text()));
    // The window grows: the label stays in the corner.
    Form1->resize(Form1->width() + 100, Form1->height() + 80);
    QTRY_COMPARE(label->geometry().bottom() + 8, Universe->geometry().bottom());

    m_program.reset();
    m_program.emplace();
    QVERIFY(Action("ShowElapsed")->isChecked());
    QVERIFY(Control<QLabel>("Elapsed")->isVisible());
    Action("ShowElapsed")->trigger();
    QVERIFY(!Control<QLabel>("Elapsed")->isVisible());
    m_program.reset();
    m_program.emplace();
    QVERIFY(!Action("ShowElapsed")->isChecked());
}

// Opened from the menu, in a window of its own; the numbers and the plots
// follow a run started with the Start button.
void TestAccuracy::diagnosticsDuringRun()
{
    QVERIFY(Form1->OpenSystem(kExample));
    TDiagnostics *window = Form1->Diagnostics();
    QCOMPARE(window->objectName(), QString("Diagnostics"));
    QVERIFY(window->isWindow());
    QVERIFY(!window->isVisible());
    // Hidden, it takes nothing.
    Form1->Timer1Timer();
    QVERIFY(window->Samples().empty());

    Action("ShowDiagnostics")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->Samples().size(), size_t(1));
    Form1->activateWindow();
    Click("Start");
    QTRY_VERIFY_WITH_TIMEOUT(window->Samples().size() >= 4, 20000);
    Click("Start");
    QVERIFY(!Form1->Timer1->isActive());

    const TDiagnosticSample &last = window->Samples().back();
    QCOMPARE(last.elapsed, Universe->FElapsed);
    const TConserved now = Conserved(*Universe);
    QCOMPARE(last.figures.energy, now.energy);
    const TDrift expected = Drift(window->Reference(), now);
    QVERIFY(last.drift.energy && expected.energy);
    QCOMPARE(*last.drift.energy, *expected.energy);
    // Euler gains energy on an orbit.
    QVERIFY(*last.drift.energy > 0);
    QCOMPARE(Text("ElapsedValue"), ElapsedText(Universe->FElapsed));
    // The program's own number format, to four significant digits.
    const double readout = TextToReal(Text("EnergyChange"));
    QCOMPARE(RealToText(readout), Text("EnergyChange"));
    QVERIFY(std::fabs(readout - *expected.energy) <= 5e-4 * std::fabs(*expected.energy));
    QVERIFY(Text("EnergyValue").endsWith(" J"));
    QCOMPARE(TextToReal(Text("EnergyValue").chopped(2)), ShownReal(now.energy));
    QVERIFY(Text("AngularMomentumChange") != "—");
    for (int i = 1; i < int(window->Samples().size()); ++i)
        QVERIFY(window->Samples()[size_t(i)].elapsed > window->Samples()[size_t(i) - 1].elapsed);

    auto *energy = Control<QChartView>(window, "EnergyChart");
    auto *series = qobject_cast<QLineSeries *>(energy->chart()->series().front());
    QVERIFY(series);
    // Every sample but those with no error at all, which a log axis cannot show.
    const auto shown =
        std::count_if(window->Samples().begin(), window->Samples().end(),
                      [](const TDiagnosticSample &s) { return *s.drift.energy != 0; });
    QVERIFY(shown > 2);
    QCOMPARE(series->count(), int(shown));
    // The last point, read off the axis, is the readout's change.
    const Axis axis(qobject_cast<QCategoryAxis *>(energy->chart()->axes(Qt::Vertical).front()),
                    true);
    const double plotted = std::pow(10.0, axis.Value(series->at(series->count() - 1).y()));
    QVERIFY(std::fabs(plotted - std::fabs(*last.drift.energy)) <=
            1e-12 * std::fabs(*last.drift.energy));
    auto *drift = Control<QChartView>(window, "DriftChart");
    QCOMPARE(drift->chart()->series().size(), 2);
}

// The reference: the last opening, edit or reset.
void TestAccuracy::diagnosticsReference()
{
    QVERIFY(Form1->OpenSystem(kExample));
    TDiagnostics *window = Form1->Diagnostics();
    Action("ShowDiagnostics")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    for (int tick = 0; tick < 3; ++tick)
        Form1->Timer1Timer();
    QCOMPARE(window->Samples().size(), size_t(4));
    QVERIFY(*window->Samples().back().drift.energy != 0);

    Click(window, "ResetReference");
    QCOMPARE(window->Samples().size(), size_t(1));
    QCOMPARE(*window->Samples().back().drift.energy, 0.0);
    QCOMPARE(Text("EnergyChange"), QString("0"));
    QCOMPARE(Text("ReferenceValue"), ElapsedText(Universe->FElapsed));
    QCOMPARE(window->Reference().energy, Conserved(*Universe).energy);
    Form1->Timer1Timer();
    QVERIFY(*window->Samples().back().drift.energy != 0);

    // An edit: the Moon made heavier with the editor.
    Form1->PlanetList->setFocus();
    QTest::keyClicks(Form1->PlanetList->lineEdit(), "Moon");
    uitest::Type(Form1->Mass, "10");
    Click("Save");
    QCOMPARE(m_boxes->texts, QStringList());
    QCOMPARE(window->Samples().size(), size_t(1));
    QCOMPARE(window->Reference().energy, Conserved(*Universe).energy);

    // An opening, hidden or not.
    window->hide();
    QVERIFY(Form1->OpenSystem(":/examples/2-earth-moon.planets"));
    QCOMPARE(window->Reference().energy, Conserved(*Universe).energy);
    QVERIFY(window->Samples().empty());
}

// The Export button saves the record as CSV where the user says.
void TestAccuracy::diagnosticsExport()
{
    QVERIFY(Form1->OpenSystem(kExample));
    TDiagnostics *window = Form1->Diagnostics();
    Action("ShowDiagnostics")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    for (int tick = 0; tick < 5; ++tick)
        Form1->Timer1Timer();
    const QString path = m_dir->filePath("series.csv");
    m_boxes->fileAnswers << path;
    Click(window, "ExportSeries");
    QTRY_VERIFY(QFile::exists(path));
    QCOMPARE(m_boxes->texts, QStringList());

    const QList<QByteArray> lines = Read(path).split('\n');
    QCOMPARE(lines.size(), int(window->Samples().size()) + 2); // header, rows, a last newline
    QCOMPARE(lines.back(), QByteArray());
    QCOMPARE(lines[0], QByteArray("elapsed_s,energy_J,momentum_kg_m_s,angular_momentum_kg_m2_s,"
                                  "energy_change,momentum_change,angular_momentum_change"));
    for (size_t i = 0; i < window->Samples().size(); ++i) {
        const TDiagnosticSample &s = window->Samples()[i];
        const QList<QByteArray> fields = lines[int(i) + 1].split(',');
        QCOMPARE(fields.size(), 7);
        // Every number reads back to the same double.
        QCOMPARE(fields[0].toDouble(), s.elapsed);
        QCOMPARE(fields[1].toDouble(), s.figures.energy);
        QCOMPARE(fields[3].toDouble(), VecLength(s.figures.angularMomentum));
        QCOMPARE(fields[4].toDouble(), *s.drift.energy);
        QCOMPARE(fields[6].toDouble(), *s.drift.angularMomentum);
    }
    QCOMPARE(lines[1].split(',')[4].toDouble(), 0.0);
}

// Exit ends the program even with the diagnostics on screen: they close with
// the main window.
void TestAccuracy::exitClosesDiagnostics()
{
    TDiagnostics *window = Form1->Diagnostics();
    Action("ShowDiagnostics")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    Click("Exit");
    QVERIFY(!Form1->isVisible());
    QVERIFY(!window->isVisible());
}

void TestAccuracy::eulerDriftReadout_data()
{
    QTest::addColumn<int>("ticksPerOrbit");
    QTest::newRow("an orbit in 100 ticks") << 100;
    QTest::newRow("an orbit in 400 ticks") << 400;
}

// A planet of 1 kg on a circular orbit about a star, run by the window's
// ticks for one orbit: the readout shows the energy explicit Euler gains.
// Each step of dt adds a²dt²/2 to v²/2 (the pull is across the motion) and
// as much to −GM/r (the step is along the tangent), v⁴dt²/r² in all; over
// the T/dt steps of an orbit, against |E| = v²/2, that is 8π²·dt/T.
void TestAccuracy::eulerDriftReadout()
{
    QFETCH(int, ticksPerOrbit);
    const double g = Universe->FGravity, star = 2e30, a = 1.5e11;
    const double speed = std::sqrt(g * star / a);
    const double period = 2 * M_PI * a / speed;
    const double timeScale = period / ticksPerOrbit;
    QJsonObject o = Json(Read(kExample));
    QJsonObject units = o["units"].toObject();
    units["timeScale"] = timeScale;
    units["distance"] = 1e9;
    o["units"] = units;
    o["lookAt"] = QJsonValue();
    o["sitOn"] = QJsonValue();
    auto body = [](const char *name, double x, double vy, double m) {
        return QJsonObject{{"name", name},
                           {"position", QJsonArray{x, 0, 1e10}},
                           {"velocity", QJsonArray{0, vy, 0}},
                           {"mass", m},
                           {"radius", 1},
                           {"color", "#ffffff"}};
    };
    o["bodies"] = QJsonArray{body("Star", 0, 0, star), body("Planet", a, speed, 1)};
    QVERIFY(Form1->OpenSystem(write("orbit.planets", QJsonDocument(o).toJson())));
    QCOMPARE(m_boxes->texts, QStringList());
    TDiagnostics *window = Form1->Diagnostics();
    Action("ShowDiagnostics")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    for (int tick = 0; tick < ticksPerOrbit; ++tick)
        Form1->Timer1Timer();

    const double dt = timeScale / kStepsPerTick;
    const double expected = 8 * M_PI * M_PI * dt / period;
    const std::optional<double> shown = window->Samples().back().drift.energy;
    QVERIFY(shown);
    QVERIFY2(std::fabs(*shown - expected) <= 0.01 * expected,
             qPrintable(QString("%1 against %2").arg(*shown).arg(expected)));
}

QTEST_MAIN(TestAccuracy)
#include "tst_accuracy.moc"

void TestAccuracy::diagnosticsAxes_data()
{
    QTest::addColumn<QString>("integrator");
    QTest::newRow("Euler") << "Euler";
    QTest::newRow("Leapfrog") << "Leapfrog";
    QTest::newRow("IAS15") << "IAS15";
}

// A run with Euler, then the same example opened again and run with the
// integrator of the row: after every event that changes the record, both
// plots range their axes to what they show, and the readout agrees with the
// plot's last point.
void TestAccuracy::diagnosticsAxes()
{
    QFETCH(QString, integrator);
    QVERIFY(Form1->OpenSystem(kExample));
    TDiagnostics *window = Form1->Diagnostics();
    Action("ShowDiagnostics")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(AxesReport(window, "opened"), QString());
    Run(120);
    QCOMPARE(AxesReport(window, "Euler's run"), QString());
    QVERIFY(Form1->OpenSystem(kExample));
    QCOMPARE(AxesReport(window, "opened again"), QString());
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    ChooseIntegrator(integrator);
    QCOMPARE(AxesReport(window, "integrator chosen"), QString());
    Run(120);
    QCOMPARE(AxesReport(window, "second run"), QString());
    Click(window, "ResetReference");
    QCOMPARE(AxesReport(window, "reset"), QString());
    Run(20);
    QCOMPARE(AxesReport(window, "after the reset"), QString());
    for (int i = 0; i < 10; ++i)
        Action("BackTick")->trigger();
    QCOMPARE(AxesReport(window, "back ten ticks"), QString());
    window->close();
    Action("ShowDiagnostics")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(AxesReport(window, "shown again"), QString());
}

void TestAccuracy::roundTicks_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("rounding's noise") << -7.6e-18 << 9.8e-17;
    QTest::newRow("IAS15's drift") << 0.0 << 3.6e-16;
    QTest::newRow("Leapfrog's drift") << -1.2e-13 << 8e-14;
    QTest::newRow("Euler's drift") << 0.0 << 3.6e-6;
    QTest::newRow("a drift of a half") << -0.5 << 0.0;
    QTest::newRow("up to one") << 0.0 << 1.0;
    QTest::newRow("days of a run") << 0.0 << 120.0;
    QTest::newRow("a day, a century in") << 36525.0 << 36526.0;
    QTest::newRow("no change at all") << 0.0 << 0.0;
}

// Round ticks cover the data, fill a fair part of the axis, are few, and
// read apart in the program's number format, from 1e-17 to 1 and beyond.
void TestAccuracy::roundTicks()
{
    QFETCH(double, low);
    QFETCH(double, high);
    const TAxisTicks ticks = RoundTicks(low, high);
    QVERIFY(ticks.count >= 3 && ticks.count <= kAxisSteps + 1);
    QCOMPARE(ticks.first, std::floor(ticks.first));
    const double bottom = ticks.Value(0), top = ticks.Value(ticks.count - 1);
    QVERIFY(bottom <= low && top >= high);
    if (high > low)
        QVERIFY2(high - low >= 0.4 * (top - bottom), qPrintable(QString::number(top - bottom)));
    else
        QVERIFY(top - bottom <= 1e-15);
    QStringList labels;
    for (int i = 0; i < ticks.count; ++i)
        labels << RealToText(ticks.Value(i));
    QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), ticks.count);
    // A label reads back to its tick, and the step's first digit is 1, 2 or 5.
    for (int i = 0; i < ticks.count; ++i)
        QCOMPARE(TextToReal(labels[i]), ShownReal(ticks.Value(i)));
    const double digit = ticks.step / std::pow(10.0, std::floor(std::log10(ticks.step)));
    QVERIFY2(std::fabs(digit - 1) < 1e-9 || std::fabs(digit - 2) < 1e-9 ||
                 std::fabs(digit - 5) < 1e-9,
             qPrintable(QString::number(ticks.step)));
}

void TestAccuracy::decadeTicks_data()
{
    QTest::addColumn<double>("low"); // exponents
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("step");
    QTest::newRow("at the floor") << -17.0 << -17.0 << 1.0;
    QTest::newRow("within a decade") << -15.7 << -15.4 << 1.0;
    QTest::newRow("Leapfrog's error") << -14.4 << -12.9 << 1.0;
    QTest::newRow("Euler's error") << -7.2 << -5.1 << 1.0;
    QTest::newRow("six decades") << -12.0 << -6.0 << 1.0;
    QTest::newRow("seven decades: two at a step") << -12.5 << -6.5 << 2.0;
    QTest::newRow("from the floor to one") << -17.0 << 0.0 << 3.0;
}

// Whole decades, or whole groups of them where there are many, with the data
// in the first and the last step.
void TestAccuracy::decadeTicks()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, step);
    const TAxisTicks ticks = DecadeTicks(low, high);
    QCOMPARE(ticks.step, step);
    QVERIFY(ticks.count >= 2 && ticks.count <= kAxisSteps + 1);
    const double bottom = ticks.Value(0), top = ticks.Value(ticks.count - 1);
    QVERIFY(bottom <= low && top >= high);
    QVERIFY(low < bottom + step && high >= top - step);
    QStringList labels;
    for (int i = 0; i < ticks.count; ++i) {
        QCOMPARE(ticks.Value(i), std::round(ticks.Value(i)));
        labels << RealToText(std::pow(10.0, ticks.Value(i)));
    }
    QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), ticks.count);
}
