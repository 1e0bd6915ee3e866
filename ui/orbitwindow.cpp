// SPDX-License-Identifier: GPL-3.0-or-later
// The Orbit window. A refresh gathers the bodies (O(n)), chooses every
// primary (O(n²), one distance a pair) and takes one body's elements: at 200
// bodies a small fraction of a tick (bench/bench_orbit.cpp).
#include "ui/orbitwindow.h"

#include "core/orbit.h"
#include "core/universe.h"
#include "platform/numtext.h"
#include "ui/main.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <numbers>

namespace {

// The chooser's entries besides the bodies, in its items' data.
const QString kAutomatic = QStringLiteral("\x01"
                                          "automatic");
// The leading control character keeps this entry apart from a body that is named "centre". The
// literal is split because c and e are hex digits and would otherwise be read as part of the \x01
// escape.
const QString kCentre = QStringLiteral("\x01"
                                       "centre");

constexpr double kDay = 86400;
// The Julian year of 365.25 days, 31,557,600 seconds.
constexpr double kYear = 365.25 * kDay;

// Nine significant digits in the user's locale, with an exponent where that is shorter.
QString Real(double value) { return QLocale().toString(value, 'g', 9); }

QString Degrees(double radians)
{
    return QLocale().toString(radians * (180 / std::numbers::pi), 'f', 4) + QStringLiteral("°");
}

QString Period(double seconds)
{
    // Below one year the period is given in days, so 2,592,000 s shows as 30 days; from exactly
    // one year on it is given in years.
    if (seconds < kYear)
        return Real(seconds / kDay) + QStringLiteral(" days");
    return Real(seconds / kYear) + QStringLiteral(" years");
}

const QString kNone = QStringLiteral("—");

} // namespace

void GatherBodies(std::vector<TMassPoint> &points, QStringList &names)
{
    // Cleared before the check, so without a universe the caller gets two empty lists and not its
    // old contents.
    points.clear();
    names.clear();
    if (!Universe)
        return;
    for (const TPlanetNode *node = Universe->FPlanets; node; node = node->next) {
        const TPlanet &b = **node->planet;
        points.push_back({b.FPosition, b.FVelocity, b.FMass});
        names << b.FName;
    }
    // The list holds the newest first.
    std::reverse(points.begin(), points.end());
    // Both lists are reversed together: callers rely on points[k] and names[k] being the same
    // body.
    std::reverse(names.begin(), names.end());
}

TOrbitWindow::TOrbitWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Orbit"));
    setWindowTitle(QStringLiteral("Orbit"));
    auto *layout = new QVBoxLayout(this);
    Body = new QLabel(this);
    Body->setObjectName(QStringLiteral("OrbitBody"));
    layout->addWidget(Body);
    auto *form = new QFormLayout;
    Primary = new QComboBox(this);
    Primary->setObjectName(QStringLiteral("OrbitPrimary"));
    // The first entry's text changes with the automatic primary's name, so the box sizes itself to
    // its contents.
    Primary->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    form->addRow(QStringLiteral("&Primary:"), Primary);
    A = AddRow(form, "OrbitA", QStringLiteral("Semi-major axis a:"));
    E = AddRow(form, "OrbitE", QStringLiteral("Eccentricity e:"));
    I = AddRow(form, "OrbitI", QStringLiteral("Inclination i:"));
    Node = AddRow(form, "OrbitNode", QStringLiteral("Ascending node Ω:"));
    Argument = AddRow(form, "OrbitArgument", QStringLiteral("Argument of periapsis ω:"));
    TrueAnomaly = AddRow(form, "OrbitTrueAnomaly", QStringLiteral("True anomaly f:"));
    MeanAnomaly = AddRow(form, "OrbitMeanAnomaly", QStringLiteral("Mean anomaly M:"));
    Period = AddRow(form, "OrbitPeriod", QStringLiteral("Period:"));
    Periapsis = AddRow(form, "OrbitPeriapsis", QStringLiteral("Periapsis distance:"));
    Apoapsis = AddRow(form, "OrbitApoapsis", QStringLiteral("Apoapsis distance:"));
    layout->addLayout(form);
    Note = new QLabel(this);
    Note->setObjectName(QStringLiteral("OrbitNote"));
    Note->setWordWrap(true);
    layout->addWidget(Note);
    // The height comes from the size hint, so this follows the adding of the rows and the note.
    resize(380, sizeHint().height());
    // activated is emitted for the user's choice only, not when code changes the index, so Refresh
    // can refill the chooser without calling itself.
    connect(Primary, &QComboBox::activated, this, [this] { Refresh(); });
}

QLabel *TOrbitWindow::AddRow(QFormLayout *form, const char *name, const QString &caption)
{
    auto *value = new QLabel(kNone, this);
    value->setObjectName(QLatin1String(name));
    // Lets the user select a value and copy it.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(caption, value);
    return value;
}

// The chooser lists the automatic choice, the centre of mass and every other
// body; the user's choice stays while the same body is shown and its primary
// is still there.
void TOrbitWindow::FillPrimaries(const QStringList &names, const QString &body)
{
    QStringList others = names;
    others.removeAll(body);
    others.sort(Qt::CaseInsensitive);
    // Read before the chooser is cleared, and compared with the body of the previous refresh.
    // Another body starts again at the automatic choice.
    const QString chosen = body == m_body ? Primary->currentData().toString() : kAutomatic;
    // An unchanged list is left alone, so repeated refreshes do not rebuild the chooser. The count
    // matters on the first call: with no bodies, the names and the body equal the empty members,
    // yet Refresh needs entry 0 to exist.
    if (others != m_choices || body != m_body || Primary->count() == 0) {
        const QSignalBlocker blocker(Primary);
        Primary->clear();
        Primary->addItem(QStringLiteral("Automatic"), kAutomatic);
        Primary->addItem(QStringLiteral("Centre of mass of all the others"), kCentre);
        for (const QString &name : others)
            Primary->addItem(name, name);
        const int at = Primary->findData(chosen);
        // A chosen primary that is no longer listed gives -1 and falls back to Automatic.
        Primary->setCurrentIndex(at >= 0 ? at : 0);
        m_choices = others;
    }
    // Updated last, since the tests above need the previous body.
    m_body = body;
}

void TOrbitWindow::ShowNone(const QString &why)
{
    // Every value is replaced, so no figures of an earlier orbit stay beside the reason.
    for (QLabel *value :
         {A, E, I, Node, Argument, TrueAnomaly, MeanAnomaly, Period, Periapsis, Apoapsis})
        value->setText(kNone);
    Note->setText(why);
}

void TOrbitWindow::Refresh()
{
    std::vector<TMassPoint> points;
    QStringList names;
    GatherBodies(points, names);
    const QString body = ActivePlanet ? (*ActivePlanet)->FName : QString();
    // -1 when the editor has no body or its body is not in the universe. Without a universe the
    // list is empty, so the return below also comes before Universe is used.
    const int k = int(names.indexOf(body));
    FillPrimaries(names, body);
    Primary->setEnabled(k >= 0);
    if (k < 0) {
        Body->setText(QStringLiteral("No body in the editor"));
        // Removes the primary's name that an earlier refresh may have put in this entry.
        Primary->setItemText(0, QStringLiteral("Automatic"));
        ShowNone(QStringLiteral("Choose a body in the editor to see its orbit."));
        return;
    }
    Body->setText(QStringLiteral("Orbit of %1").arg(body));
    // Worked out even when the user has picked a primary, because the first entry names the
    // automatic one. The result is indexed like points.
    const TPrimary automatic = ChoosePrimaries(points, Universe->FGravity)[size_t(k)];
    // The index is used only for the Body kind; a centre of mass has no body to name.
    const QString automaticName = automatic.kind == TPrimary::Kind::Body
                                      ? names[automatic.index]
                                      : QStringLiteral("centre of mass of the others");
    Primary->setItemText(0, QStringLiteral("Automatic: %1").arg(automaticName));
    TPrimary primary = automatic;
    const QString chosen = Primary->currentData().toString();
    // The user's choice overrides the automatic one. FillPrimaries has just matched the chooser to
    // names and sorted only its own copy, so the index found here fits points as well.
    if (chosen == kCentre)
        primary = {TPrimary::Kind::CentreOfMass, -1};
    else if (chosen != kAutomatic)
        primary = {TPrimary::Kind::Body, int(names.indexOf(chosen))};

    const TElementsResult orbit = ElementsAbout(points, k, primary, Universe->FGravity);
    // Without elements the reason is shown in the note, and the optional must not be read.
    if (!orbit.elements) {
        ShowNone(QStringLiteral("No orbit: %1.").arg(QString::fromStdString(orbit.reason)));
        return;
    }
    const TElements &el = *orbit.elements;
    const double unit = Universe->FDistanceUnit;
    // Turns metres into the editor's unit: 7,000,000 m with a unit of 1000 m shows as 7000. A
    // distance the orbit does not have shows as a dash.
    const auto distance = [unit](const std::optional<double> &metres) {
        return metres ? Real(*metres / unit) : kNone;
    };
    A->setText(distance(el.a));
    E->setText(Real(el.e));
    I->setText(Degrees(el.i));
    Node->setText(Degrees(el.ascendingNode));
    Argument->setText(Degrees(el.periapsisArgument));
    TrueAnomaly->setText(Degrees(el.trueAnomaly));
    MeanAnomaly->setText(el.meanAnomaly ? Degrees(*el.meanAnomaly) : kNone);
    // The :: is needed because the label member Period hides the function of the same name inside
    // this class.
    Period->setText(el.period ? ::Period(*el.period) : kNone);
    Periapsis->setText(distance(el.periapsis));
    Apoapsis->setText(distance(el.apoapsis));
    Note->setText(QStringLiteral("Distances in length units of %1 m. Reference plane x–y, "
                                 "reference direction +x.")
                      .arg(RealToText(unit)));
}

void TOrbitWindow::keyPressEvent(QKeyEvent *event)
{
    // Only Escape without modifiers closes the window; other keys go on to QWidget, which lets the
    // parent have those it does not use.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}
