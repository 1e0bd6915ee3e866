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

// mantissa × 10^power, refusing what would not show again or what the view
// and the editor would divide by.
double Unit(const QLineEdit *mantissa, int32_t power, bool positive)
{
    double m = TextToReal(mantissa->text());
    double scale = IntPow(10.0, power);
    fp::Clear(m, scale);
    double unit = m * scale;
    fp::Check(unit);
    if (positive ? !(unit > 0.0) : unit < 0.0)
        throw EConvertError("Unit out of range");
    return unit;
}

// The dialog shows a time scale as a 64-bit count of minutes and the rest.
double CheckedTimeScale(double value)
{
    TruncToInt64(value / (60.0 * kShownTimeDivisor));
    return value;
}

} // namespace

TPreferences::TPreferences(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Preferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    const QFont f = WindowFont();
    setFont(f);
    setFixedSize(521, 161);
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
    Label14 = PlaceLabel(Time, "Label14", 247, 28, 86, 13, QStringLiteral("Seconds  =  1s"));

    for (QGroupBox *group : {Distance, Mass, Velocity, Force, Time})
        PlainContents(group);

    Ok = PlaceButton(this, "Ok", 400, 96, 97, 25, QStringLiteral("Ok"));
    Cancel = PlaceButton(this, "Cancel", 400, 128, 97, 25, QStringLiteral("&Cancel"));

    SetTabChain({DistUni, DistPow, MassUni, MassPow, VelocityVal, FrUni, FrPow, Day, Hours, Minutes,
                 Seconds, Ok, Cancel});
    connect(Ok, &QPushButton::clicked, this, Reported(this, &TPreferences::OkClick));
    connect(Cancel, &QPushButton::clicked, this, Reported(this, &TPreferences::CancelClick));
}

TPreferences::~TPreferences()
{
    if (::Preferences == this)
        ::Preferences = nullptr;
}

void TPreferences::ShowTime(double timeScale)
{
    // Each step truncates toward zero, so a negative time shows as negative
    // parts: −432000 is 0 days and −12 hours.
    const double perMinute = 60.0 * kShownTimeDivisor;
    const int64_t minutes = TruncToInt64(timeScale / perMinute);
    double rest = timeScale - double(minutes) * perMinute;
    fp::Clear(rest);
    rest /= double(kShownTimeDivisor);
    fp::Check(rest);
    Seconds->setText(RealToText(rest));
    const int64_t hours = TruncToInt64(double(minutes) / 60.0);
    Minutes->setText(IntToText(minutes - hours * 60));
    const int64_t days = TruncToInt64(double(hours) / 24.0);
    Hours->setText(IntToText(hours - days * 24));
    Day->setText(IntToText(days));
}

void TPreferences::OkClick()
{
    TUniverse &u = *Universe;
    try {
        // Each unit is stored as soon as it is complete: a later failure
        // leaves the earlier ones in place.
        const double velocity = TextToReal(VelocityVal->text());
        if (!(velocity > 0.0))
            throw EConvertError("Unit out of range");
        u.FVelocityUnit = velocity;
        u.FMassUnit = Unit(MassUni, TextToInt32(MassPow->text()), true);
        // "1N as m × 10^-k": k is negated before it is rounded, so 1.5 and
        // 2.5 both give 10^-2.
        u.FForceScale = Unit(FrUni, RoundToInt32(-TextToReal(FrPow->text())), false);
        u.FDistanceUnit = Unit(DistUni, TextToInt32(DistPow->text()), true);

        double days = TextToReal(Day->text()), hours = TextToReal(Hours->text());
        fp::Clear(days, hours);
        double scale = (days * 24.0 + hours) * 60.0;
        fp::Check(scale);
        u.FTimeScale = CheckedTimeScale(scale);
        double minutes = TextToReal(Minutes->text()), seconds = TextToReal(Seconds->text());
        fp::Clear(scale, minutes, seconds);
        scale = ((scale + minutes) * 60.0 + seconds) * double(kShownTimeDivisor);
        fp::Check(scale);
        u.FTimeScale = CheckedTimeScale(scale);
    } catch (const std::exception &) {
        ShowMessage(this, kInvalidUnits);
        return;
    }
    // The dialog closes even if the new units leave a body undrawable; that
    // error is reported once the main window takes input again.
    std::exception_ptr failure;
    try {
        u.Redraw();
    } catch (...) {
        failure = std::current_exception();
    }
    CancelClick();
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
