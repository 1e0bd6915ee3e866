// SPDX-License-Identifier: GPL-3.0-or-later
// The New body from orbit dialog. The body starts at its primary's position
// and velocity plus the orbit's, under the program's G with both masses.
#include "ui/orbitdialog.h"

#include "core/orbit.h"
#include "core/universe.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "ui/main.h"
#include "ui/orbitwindow.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <numbers>

namespace {

// Turns typed orbital elements into the values of a new body and hands them to the callback given
// to the constructor. Prepare lists the bodies and resets the fields; OkClick then has Values read
// them, convert them to SI units, find the primary through PrimaryPoint and get the relative
// motion from StateOf. Refusals travel back as message texts, so an empty string means success.
// The bodies are gathered again at Ok, so the new one is placed by where its primary is then, not
// where it was when the chooser was filled.
const QString kCentre = QStringLiteral("\x01"
                                       "centre");
const QString kInvalid = QStringLiteral("Invalid value(s) in input field(s)!!");

// The form makes the caption's label itself and ties it to the edit, so an & in the caption gives
// a shortcut that focuses the field.
QLineEdit *AddField(QWidget *owner, QFormLayout *form, const char *name, const QString &caption,
                    const QString &tip)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    edit->setToolTip(tip);
    form->addRow(caption, edit);
    return edit;
}

// A product of a typed value and a unit, checked as the editor checks it.
double Scaled(double value, double unit)
{
    // Clear comes before the product and Check after it. Values calls this inside its try, so an
    // exception from here becomes the kInvalid message.
    fp::Clear(value, unit);
    double product = value * unit;
    fp::Check(product);
    return product;
}

// The chosen primary's place, motion and mass: a body's, or for the centre
// of mass those of all the bodies together; or why there is none.
QString PrimaryPoint(const QString &chosen, TMassPoint &primary)
{
    std::vector<TMassPoint> points;
    QStringList names;
    GatherBodies(points, names);
    if (chosen != kCentre) {
        // The chooser may still name a body that has gone since Prepare filled it; indexOf then
        // gives -1.
        const qsizetype at = names.indexOf(chosen);
        if (at < 0)
            return QStringLiteral("There is no body to orbit: no body was added.");
        primary = points[size_t(at)];
        return {};
    }
    double mass = 0;
    for (const TMassPoint &p : points)
        mass += p.mass;
    // Written as a negation so that a NaN total is refused too. An empty system sums to 0 and also
    // stops here, before the divisions by mass.
    if (!(mass > 0))
        return QStringLiteral("The bodies have no mass, so no centre of mass: no body was added.");
    // Position and velocity start at zero because the loop adds each body's share to them.
    primary = {{0, 0, 0}, {0, 0, 0}, mass};
    for (const TMassPoint &p : points) {
        // Each body counts by its fraction of the total mass: masses 3 and 1 at x = 0 and x = 8
        // give 0 × 0.75 + 8 × 0.25 = 2. The velocity uses the same weights.
        VecAdd(primary.position,
               {p.position.x * (p.mass / mass), p.position.y * (p.mass / mass),
                p.position.z * (p.mass / mass)},
               primary.position);
        VecAdd(primary.velocity,
               {p.velocity.x * (p.mass / mass), p.velocity.y * (p.mass / mass),
                p.velocity.z * (p.mass / mass)},
               primary.velocity);
    }
    return {};
}

} // namespace

TNewBodyFromOrbit::TNewBodyFromOrbit(QWidget *parent, std::function<void(const TBodyValues &)> add)
    : QDialog(parent), m_add(std::move(add))
{
    setObjectName(QStringLiteral("NewBodyFromOrbitDialog"));
    setWindowTitle(QStringLiteral("New body from orbit"));
    auto *form = new QFormLayout;
    Name = AddField(this, form, "OrbitNewName", QStringLiteral("&Name:"), {});
    Primary = new QComboBox(this);
    Primary->setObjectName(QStringLiteral("OrbitNewPrimary"));
    form->addRow(QStringLiteral("&Primary:"), Primary);
    Size = AddField(this, form, "OrbitNewSize", QStringLiteral("Semi-major axis &a:"),
                    QStringLiteral("In length units; for e ≥ 1, the periapsis distance"));
    // Kept because the caption of this row changes with the eccentricity; see ShowSizeCaption.
    SizeLabel = qobject_cast<QLabel *>(form->labelForField(Size));
    E = AddField(this, form, "OrbitNewE", QStringLiteral("&Eccentricity e:"), {});
    I = AddField(this, form, "OrbitNewI", QStringLiteral("&Inclination i (°):"),
                 QStringLiteral("From the x–y plane, 0° to 180°"));
    Node = AddField(this, form, "OrbitNewNode", QStringLiteral("Ascending node Ω (°):"),
                    QStringLiteral("From +x"));
    Argument = AddField(this, form, "OrbitNewArgument",
                        QStringLiteral("Argument of periapsis ω (°):"), {});
    Anomaly = AddField(this, form, "OrbitNewAnomaly", QStringLiteral("True anomaly &f (°):"), {});
    Mass = AddField(this, form, "OrbitNewMass", QStringLiteral("&Mass:"),
                    QStringLiteral("In mass units"));
    Radius = AddField(this, form, "OrbitNewRadius", QStringLiteral("&Radius:"),
                      QStringLiteral("In length units"));
    Colour = new QPushButton(QStringLiteral("C&olour…"), this);
    Colour->setObjectName(QStringLiteral("OrbitNewColour"));
    form->addRow(QStringLiteral("Colour:"), Colour);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Ok = buttons->button(QDialogButtonBox::Ok);
    Ok->setObjectName(QStringLiteral("OrbitNewOk"));
    Cancel = buttons->button(QDialogButtonBox::Cancel);
    Cancel->setObjectName(QStringLiteral("OrbitNewCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Ok runs OkClick rather than accept, so a refused orbit leaves the dialog open with its
    // fields as typed.
    connect(Ok, &QPushButton::clicked, this, Reported(this, &TNewBodyFromOrbit::OkClick));
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires for setText, so the caption follows when Prepare puts the
    // eccentricity back to 0.
    connect(E, &QLineEdit::textChanged, this, [this] { ShowSizeCaption(); });
    connect(Colour, &QPushButton::clicked, this, Reported([this] {
                const QColor chosen = QColorDialog::getColor(
                    m_colour, this, QStringLiteral("Colour"), QColorDialog::DontUseNativeDialog);
                // A cancelled colour dialog returns an invalid colour, and the earlier choice
                // stays.
                if (chosen.isValid())
                    m_colour = chosen;
                ShowColour();
            }));
    ShowColour();
}

void TNewBodyFromOrbit::Prepare()
{
    std::vector<TMassPoint> points;
    QStringList names;
    GatherBodies(points, names);
    // The editor's body, or else the most massive (the oldest of equals).
    QString chosen = ActivePlanet ? (*ActivePlanet)->FName : QString();
    if (chosen.isEmpty()) {
        // points[k] and names[k] are the same body, oldest first. Only a strictly greater mass
        // replaces the choice: with masses 5, 9, 9 the second body is taken and the third, being
        // equal, is not.
        for (size_t k = 0; k < points.size(); ++k)
            if (chosen.isEmpty() || points[k].mass > points[size_t(names.indexOf(chosen))].mass)
                chosen = names[qsizetype(k)];
    }
    // Sorting breaks the pairing of names with points, so it must wait until the loop above is
    // done.
    names.sort(Qt::CaseInsensitive);
    Primary->clear();
    for (const QString &name : names)
        Primary->addItem(name, name);
    Primary->addItem(QStringLiteral("Centre of mass of all the bodies"), kCentre);
    // findData gives -1 when the name is not listed, and max turns that into the first entry. With
    // no bodies at all that is the centre of mass.
    Primary->setCurrentIndex(std::max(0, Primary->findData(chosen)));
    for (QLineEdit *edit : {Name, Size, Mass, Radius})
        edit->clear();
    // Zeros describe a circular orbit in the x–y plane. The colour is not reset, so the next body
    // starts with the last one chosen.
    for (QLineEdit *edit : {E, I, Node, Argument, Anomaly})
        edit->setText(QStringLiteral("0"));
    Name->setFocus();
}

void TNewBodyFromOrbit::ShowColour()
{
    // Colours of lightness below 80 (of 255) are shown as grey: #000080 has lightness 64. This
    // affects only the button's text; the body still gets m_colour.
    Colour->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; }")
            .arg(m_colour.lightness() < 80 ? QStringLiteral("#808080") : m_colour.name()));
}

void TNewBodyFromOrbit::ShowSizeCaption()
{
    // A parabola or a hyperbola is sized by its periapsis.
    bool open = false;
    // This runs at every edit, so text that cannot be read is no error here; it counts as e below
    // 1. The limit must match the one in Values, or the caption would name the wrong size.
    try {
        open = TextToReal(E->text()) >= 1;
    } catch (const std::exception &) {
    }
    if (SizeLabel)
        SizeLabel->setText(open ? QStringLiteral("Periapsis &q:")
                                : QStringLiteral("Semi-major axis &a:"));
}

QString TNewBodyFromOrbit::Values(TBodyValues &values) const
{
    if (!Universe)
        return kInvalid;
    // Filled locally and copied to the caller's values only at the end, so a refusal leaves those
    // untouched.
    TBodyValues b;
    b.name = Name->text();
    TOrbitShape shape;
    double size = 0;
    try {
        const double length = Universe->FDistanceUnit;
        // From here on lengths are in metres, masses in kilograms and angles in radians: a size of
        // 7000 with a unit of 1000 m becomes 7,000,000. The eccentricity has no unit and is not
        // scaled.
        size = Scaled(TextToReal(Size->text()), length);
        shape.e = TextToReal(E->text());
        const double degree = std::numbers::pi / 180;
        shape.i = Scaled(TextToReal(I->text()), degree);
        shape.ascendingNode = Scaled(TextToReal(Node->text()), degree);
        shape.periapsisArgument = Scaled(TextToReal(Argument->text()), degree);
        shape.trueAnomaly = Scaled(TextToReal(Anomaly->text()), degree);
        b.mass = Scaled(TextToReal(Mass->text()), Universe->FMassUnit);
        b.radius = Scaled(TextToReal(Radius->text()), length);
    } catch (const std::exception &) {
        return kInvalid;
    }
    if (b.name.isEmpty())
        return kInvalid;
    // Bodies are looked up by name here and in the Orbit window, so a second one with the same
    // name could not be told apart.
    if (Universe->FindPlanet(b.name))
        return QStringLiteral("There is already a body named \"%1\": no body was added.")
            .arg(b.name);
    if (Universe->PlanetCount() >= kMostBodies)
        return QStringLiteral("The system already has %1 bodies, the most it can hold: no body "
                              "was added.")
            .arg(kMostBodies);
    std::string problem;
    // The orbit is sized by its periapsis. For e ≥ 1 that is what was typed; an ellipse's is a(1 −
    // e), so a = 10 with e = 0.2 gives 8.
    if (shape.e >= 1)
        shape.periapsis = size;
    else
        problem = PeriapsisFromA(size, shape.e, shape.periapsis);

    TMassPoint primary{{0, 0, 0}, {0, 0, 0}, 0};
    // A missing primary is reported before a problem with the orbit's shape, which waits in
    // problem.
    const QString missing = PrimaryPoint(Primary->currentData().toString(), primary);
    if (!missing.isEmpty())
        return missing;
    TVector r, v;
    // StateOf is skipped if the shape has already failed, which keeps the first reason for the
    // message below.
    if (problem.empty())
        problem = StateOf(shape, Universe->FGravity * (b.mass + primary.mass), r, v);
    if (!problem.empty())
        return QStringLiteral("This orbit cannot be set up: %1. No body was added.")
            .arg(QString::fromStdString(problem));
    VecAdd(primary.position, r, b.position);
    VecAdd(primary.velocity, v, b.velocity);
    // The additions above are not covered by the checks in Scaled, so an infinite or NaN result is
    // caught here before it can reach a body.
    for (double d : {b.position.x, b.position.y, b.position.z, b.velocity.x, b.velocity.y,
                     b.velocity.z, primary.position.x, primary.position.y, primary.position.z})
        if (!std::isfinite(d))
            return kInvalid;
    b.colour = m_colour;
    values = b;
    return {};
}

void TNewBodyFromOrbit::OkClick()
{
    TBodyValues values;
    const QString refusal = Values(values);
    if (!refusal.isEmpty()) {
        ShowMessage(this, refusal);
        return;
    }
    // The callback runs before accept: if it throws, the dialog does not close.
    m_add(values);
    accept();
}
