// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs.h"

#include "core/tick.h"
#include "core/vector.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "ui/main.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <exception>

// The units dialog, program-wide as the main window reaches it by this name.
TPreferences *Preferences = nullptr;

namespace {

const QString kInvalidUnits = QStringLiteral("Invalid value(s) in input field(s)!!!");

QGroupBox *PlaceGroup(QWidget *parent, const char *name, int left, int top, int width, int height,
                      const QString &caption)
{
    auto *group = Place<QGroupBox>(parent, name, left, top, width, height);
    group->setTitle(caption);
    QFont bold = group->font();
    bold.setBold(true);
    group->setFont(bold);
    return group;
}

// Group titles are bold; their contents are not.
void PlainContents(QGroupBox *group)
{
    QFont plain = group->font();
    plain.setBold(false);
    for (QWidget *child : group->findChildren<QWidget *>())
        child->setFont(plain);
}

// mantissa × 10^power, refusing what the view and the editor would divide by.
double Unit(const QString &mantissa, int32_t power, bool positive)
{
    double m = TextToReal(mantissa);
    double scale = IntPow(10.0, power);
    fp::Clear(m, scale);
    double unit = m * scale;
    fp::Check(unit);
    if (positive ? !(unit > 0.0) : unit < 0.0)
        throw EConvertError("Unit out of range");
    return unit;
}

// The dialog's fields as texts.
struct UnitTexts {
    QString velocity, massUni, massPow, frUni, frPow, distUni, distPow;
    QString day, hours, minutes, seconds;
};

// The units the texts give, or the exception for which Ok refuses them.
TUnits Read(const UnitTexts &t)
{
    TUnits u;
    u.velocity = TextToReal(t.velocity);
    if (!(u.velocity > 0.0))
        throw EConvertError("Unit out of range");
    u.mass = Unit(t.massUni, TextToInt32(t.massPow), true);
    // "1N as m × 10^-k": k is negated before it is rounded, so 1.5 and 2.5
    // both give 10^-2.
    u.force = Unit(t.frUni, RoundToInt32(-TextToReal(t.frPow)), false);
    u.distance = Unit(t.distUni, TextToInt32(t.distPow), true);
    double days = TextToReal(t.day), hours = TextToReal(t.hours);
    fp::Clear(days, hours);
    double scale = (days * 24.0 + hours) * 60.0;
    fp::Check(scale);
    double minutes = TextToReal(t.minutes), seconds = TextToReal(t.seconds);
    fp::Clear(scale, minutes, seconds);
    scale = ((scale + minutes) * 60.0 + seconds) * double(kShownTimeDivisor);
    fp::Check(scale);
    u.time = scale;
    return u;
}

// A time scale is kShownTimeDivisor times the time the fields show.
constexpr double kPerMinute = 60.0 * kShownTimeDivisor;

// The whole minutes the dialog shows for a time scale. Throws for a count
// beyond 64 bits.
int64_t ShownMinutes(double timeScale) { return TruncToInt64(timeScale / kPerMinute); }

// What the dialog shows for the units: each as a mantissa and a power of ten,
// and the time split into days, hours, minutes and seconds, each step
// truncating toward zero, so a negative time shows as negative parts: −432000
// is 0 days and −12 hours. Throws for a value it cannot show.
UnitTexts Shown(const TUnits &u)
{
    UnitTexts t;
    t.velocity = RealToText(u.velocity);
    double mantissa;
    int32_t exponent;
    SplitDecimal(u.distance, mantissa, exponent);
    t.distUni = RealToText(mantissa);
    t.distPow = IntToText(exponent);
    SplitDecimal(u.force, mantissa, exponent);
    t.frUni = RealToText(mantissa);
    t.frPow = IntToText(-int64_t(exponent));
    SplitDecimal(u.mass, mantissa, exponent);
    t.massUni = RealToText(mantissa);
    t.massPow = IntToText(exponent);

    const int64_t minutes = ShownMinutes(u.time);
    double rest = u.time - double(minutes) * kPerMinute;
    fp::Clear(rest);
    rest /= double(kShownTimeDivisor);
    fp::Check(rest);
    t.seconds = RealToText(rest);
    const int64_t hours = TruncToInt64(double(minutes) / 60.0);
    t.minutes = IntToText(minutes - hours * 60);
    const int64_t days = TruncToInt64(double(hours) / 24.0);
    t.hours = IntToText(hours - days * 24);
    t.day = IntToText(days);
    return t;
}

} // namespace

TUnitsProblem UnitsProblem(const TUnits &units)
{
    try {
        ShownMinutes(units.time);
    } catch (const std::exception &) {
        return TUnitsProblem::TimeTooLarge;
    }
    try {
        Read(Shown(units));
    } catch (const std::exception &) {
        return TUnitsProblem::NotShowable;
    }
    return TUnitsProblem::None;
}

TPreferences::TPreferences(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Preferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    const QFont f = WindowFont();
    setFont(f);
    setFixedSize(521, 161);
    // A title and a close button: a fixed dialog has nothing to maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    move(225, 208);

    Label1 = Place<QLabel>(this, "Label1", 8, 8, 61, 20);
    Label1->setText(QStringLiteral("UNITS:"));
    QFont title = f;
    title.setPixelSize(16);
    title.setBold(true);
    Label1->setFont(title);

    Distance = PlaceGroup(this, "Distance", 8, 32, 105, 49, QStringLiteral("Distance:"));
    DistUni = PlaceEdit(Distance, "DistUni", 8, 16, 17, QStringLiteral("1"));
    Label3 = PlaceLabel(Distance, "Label3", 28, 20, 35, 13, QStringLiteral("* 10 ^"));
    DistPow = PlaceEdit(Distance, "DistPow", 64, 16, 17, QStringLiteral("1"));
    Label6 = PlaceLabel(Distance, "Label6", 84, 20, 10, 13, QStringLiteral("m"));

    Mass = PlaceGroup(this, "Mass", 120, 32, 129, 49, QStringLiteral("Mass:"));
    MassUni = PlaceEdit(Mass, "MassUni", 8, 20, 25, QStringLiteral("1"));
    Label5 = PlaceLabel(Mass, "Label5", 36, 25, 35, 13, QStringLiteral("* 10 ^"));
    MassPow = PlaceEdit(Mass, "MassPow", 72, 20, 25, QStringLiteral("1"));
    Label7 = PlaceLabel(Mass, "Label7", 100, 25, 15, 13, QStringLiteral("kg"));

    Velocity = PlaceGroup(this, "Velocity", 256, 32, 121, 49, QStringLiteral("Velocity:"));
    VelocityVal = PlaceEdit(Velocity, "VelocityVal", 8, 20, 73, QStringLiteral("1"));
    Label9 = PlaceLabel(Velocity, "Label9", 84, 25, 22, 13, QStringLiteral("m/s"));

    Force = PlaceGroup(this, "Force", 384, 32, 129, 49, QStringLiteral("Show 1N as:"));
    FrUni = PlaceEdit(Force, "FrUni", 8, 16, 17, QStringLiteral("1"));
    Label2 = PlaceLabel(Force, "Label2", 28, 20, 43, 13, QStringLiteral("* 10 ^ -"));
    FrPow = PlaceEdit(Force, "FrPow", 80, 16, 25, QStringLiteral("1"));
    Label4 = PlaceLabel(Force, "Label4", 108, 20, 10, 13, QStringLiteral("m"));

    Time = PlaceGroup(this, "Time", 8, 88, 369, 65, QStringLiteral("Time:"));
    Day = PlaceEdit(Time, "Day", 8, 20, 25, QStringLiteral("1"));
    Label11 = PlaceLabel(Time, "Label11", 36, 28, 29, 13, QStringLiteral("Days"));
    Hours = PlaceEdit(Time, "Hours", 72, 20, 25, QStringLiteral("1"));
    Label12 = PlaceLabel(Time, "Label12", 100, 28, 34, 13, QStringLiteral("Hours"));
    Minutes = PlaceEdit(Time, "Minutes", 136, 20, 25, QStringLiteral("1"));
    Label13 = PlaceLabel(Time, "Label13", 164, 28, 45, 13, QStringLiteral("Minutes"));
    Seconds = PlaceEdit(Time, "Seconds", 216, 20, 25, QStringLiteral("1"));
    // The timer ticks at most kTicksPerSecond times a second, and each tick
    // covers kShownTimeDivisor times the time entered: that time passes in
    // this fraction of a second.
    constexpr double kRealSeconds = 1.0 / (double(kTicksPerSecond) * kShownTimeDivisor);
    Label14 =
        PlaceLabel(Time, "Label14", 247, 28, 86, 13,
                   QStringLiteral("Seconds  =  ") + RealToText(kRealSeconds) + QStringLiteral("s"));
    Label14->resize(std::max(86, Label14->fontMetrics().horizontalAdvance(Label14->text())), 13);

    for (QGroupBox *group : {Distance, Mass, Velocity, Force, Time})
        PlainContents(group);

    Ok = PlaceButton(this, "Ok", 400, 96, 97, 25, QStringLiteral("Ok"));
    Cancel = PlaceButton(this, "Cancel", 400, 128, 97, 25, QStringLiteral("&Cancel"));
    // Enter presses Ok, or the button that has the focus.
    Ok->setAutoDefault(true);
    Cancel->setAutoDefault(true);
    Ok->setDefault(true);

    SetTabChain({DistUni, DistPow, MassUni, MassPow, VelocityVal, FrUni, FrPow, Day, Hours, Minutes,
                 Seconds, Ok, Cancel});
    connect(Ok, &QPushButton::clicked, this, Reported(this, &TPreferences::OkClick));
    connect(Cancel, &QPushButton::clicked, this, Reported(this, &TPreferences::CancelClick));
}

TPreferences::~TPreferences()
{
    if (Preferences == this)
        Preferences = nullptr;
}

void TPreferences::ShowUnits(const TUniverse &u)
{
    const UnitTexts t =
        Shown({u.FVelocityUnit, u.FMassUnit, u.FForceScale, u.FDistanceUnit, u.FTimeScale});
    VelocityVal->setText(t.velocity);
    DistUni->setText(t.distUni);
    DistPow->setText(t.distPow);
    FrUni->setText(t.frUni);
    FrPow->setText(t.frPow);
    MassUni->setText(t.massUni);
    MassPow->setText(t.massPow);
    Seconds->setText(t.seconds);
    Minutes->setText(t.minutes);
    Hours->setText(t.hours);
    Day->setText(t.day);
}

void TPreferences::OkClick()
{
    TUniverse &u = *Universe;
    TUnits units{};
    bool valid = true;
    try {
        units = Read({VelocityVal->text(), MassUni->text(), MassPow->text(), FrUni->text(),
                      FrPow->text(), DistUni->text(), DistPow->text(), Day->text(), Hours->text(),
                      Minutes->text(), Seconds->text()});
    } catch (const std::exception &) {
        valid = false;
    }
    // Units the dialog could not show when it opens again, or would not take
    // again as it shows them, are refused now.
    if (!valid || UnitsProblem(units) != TUnitsProblem::None) {
        // Nothing is stored; the fields keep what the user typed.
        ShowMessage(this, kInvalidUnits);
        return;
    }
    u.FVelocityUnit = units.velocity;
    u.FMassUnit = units.mass;
    u.FForceScale = units.force;
    u.FDistanceUnit = units.distance;
    u.FTimeScale = units.time;
    // The dialog closes even if the new units leave a body undrawable; that
    // error is reported once the main window takes input again.
    std::exception_ptr failure;
    try {
        u.Redraw();
    } catch (...) {
        failure = std::current_exception();
    }
    CancelClick();
    emit unitsStored();
    if (failure)
        std::rethrow_exception(failure);
}

void TPreferences::CancelClick()
{
    hide();
    if (Form1) {
        Form1->setEnabled(true);
        Form1->Rearrange();
    }
}

void TPreferences::reject() { Reported(this, &TPreferences::CancelClick)(); }

void TPreferences::showEvent(QShowEvent *event)
{
    // Numbers wider than their small fields show from their first digit.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->setCursorPosition(0);
    QDialog::showEvent(event);
}
