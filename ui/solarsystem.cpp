// SPDX-License-Identifier: GPL-3.0-or-later
// The Solar System on a date: the texts of moments, the system built from the
// models' bodies (core/ephemeris.h), its dialog and its command line.
#include "ui/solarsystem.h"

#include "core/vector.h"
#include "platform/application.h"
#include "ui/main.h"
#include "ui/systemio.h"

#include <QAction>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// The bodies in the order they are added: the Moon before the Earth, so that
// the Earth's dot, drawn above it, shows where the two meet on screen.
struct TLook {
    // SolarSystemOn compares this text with the names of the models' bodies, so a row whose name
    // matches none of them adds no body.
    const char *name;
    const char *color;
};
// The declared size ties the table to the models' count of bodies: one row too many does not
// compile, while a missing row would leave null pointers at the end.
constexpr TLook kLooks[kEphemerisBodies] = {
    {"Sun", "#ffcc33"},    {"Mercury", "#a8a8a8"}, {"Venus", "#e8cc90"},   {"Moon", "#d0d0d0"},
    {"Earth", "#4a86ff"},  {"Mars", "#e0603a"},    {"Jupiter", "#d8b07a"}, {"Saturn", "#e8d8a0"},
    {"Uranus", "#9fdce8"}, {"Neptune", "#5a7cff"},
};

QString Two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString DatePart(const TUtcMoment &m)
{
    // The year is padded to four digits because ReadUtcForm takes no fewer: year 987 is written
    // "0987" and can be read back.
    return QStringLiteral("%1-%2-%3")
        .arg(m.year, 4, 10, QLatin1Char('0'))
        .arg(Two(m.month), Two(m.day));
}

QString TimePart(const TUtcMoment &m)
{
    return QStringLiteral("%1:%2:%3").arg(Two(m.hour), Two(m.minute), Two(m.second));
}

// The moment the text writes in one of the forms, existing or not.
bool ReadUtcForm(const QString &text, TUtcMoment &moment)
{
    // Groups 1 to 3 are the date and 4 to 6 the time. The time is optional as a whole, its seconds
    // optional within it, and a Z is taken only after a time.
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?Z?)?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    // A group that took no part in the match is captured as a null string, which toInt turns into
    // 0: a date alone means midnight, and "T20:17" means second 0.
    auto number = [&match](int group) { return match.captured(group).toInt(); };
    moment = {number(1), number(2), number(3), number(4), number(5), number(6)};
    return true;
}

QString NowText()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// The system for the text of a moment the models hold for, and an empty
// problem; otherwise what is wrong with the text.
QString SystemFor(const QString &text, TSystem &system)
{
    TUtcMoment moment;
    // The order matters: the range can be checked only on a moment that was read, and
    // SolarSystemOn throws for one out of range. On either problem the caller's system stays
    // untouched.
    if (!ParseUtcText(text, moment))
        return NotAMomentProblem(text);
    if (!InEphemerisRange(moment))
        return RangeProblem(moment);
    system = SolarSystemOn(moment);
    return {};
}

QString Sentence(const QString &problem)
{
    // A problem that starts with a quoted text keeps its start, as a quotation mark has no upper
    // case.
    return problem.left(1).toUpper() + problem.mid(1) + '.';
}

} // namespace

bool ParseUtcText(const QString &text, TUtcMoment &moment)
{
    TUtcMoment m;
    TTtDate tt;
    // The form alone would let 2023-02-30 through; the conversion to TT is what refuses it. Its
    // result is not needed here, and moment is written only on success.
    if (!ReadUtcForm(text, m) || !UtcToTt(m, tt))
        return false;
    moment = m;
    return true;
}

QString EpochText(const TUtcMoment &m)
{
    return DatePart(m) + QLatin1Char('T') + TimePart(m) + QLatin1Char('Z');
}

QString ShownUtcText(const TUtcMoment &m)
{
    return DatePart(m) + QLatin1Char(' ') + TimePart(m) + QStringLiteral(" UTC");
}

QString ElapsedDateText(const QString &epoch, double elapsed)
{
    TUtcMoment start, now;
    TTtDate tt;
    // Each step fills what the next one reads, so the order must stay. The seconds are added in
    // TT, which has no leap seconds: two seconds after 2016-12-31T23:59:59Z is 2017-01-01 00:00:00
    // UTC, as second 60 takes one of them.
    if (epoch.isEmpty() || !std::isfinite(elapsed) || !ParseUtcText(epoch, start) ||
        !UtcToTt(start, tt) || !TtToUtc(AfterSeconds(tt, elapsed), now))
        return {};
    return ShownUtcText(now);
}

QString NotAMomentProblem(const QString &text)
{
    const QString quoted = QLatin1Char('"') + text.trimmed() + QLatin1Char('"');
    TUtcMoment m;
    if (!ReadUtcForm(text, m))
        return quoted + QStringLiteral(" is not a date and time of UTC: write it as YYYY-MM-DD or "
                                       "YYYY-MM-DDThh:mm:ss, such as 1969-07-20T20:17:40");
    // With the time set to midnight, the conversion tells whether the date itself exists. So
    // 2015-12-31T23:59:60 is told that its day has no leap second, while 2015-02-30T23:59:60 gets
    // the general answer below.
    TUtcMoment dayStart = m;
    dayStart.hour = dayStart.minute = dayStart.second = 0;
    TTtDate tt;
    // Here and above, arg() works on the literal alone, before the user's text is joined to it, so
    // a "%1" typed by the user is not replaced.
    if (m.hour == 23 && m.minute == 59 && m.second == 60 && UtcToTt(dayStart, tt))
        return quoted + QStringLiteral(" is no moment of UTC: %1 ends without a leap second")
                            .arg(DatePart(m));
    return quoted + QStringLiteral(" is no moment of UTC: there is no such date or time of day");
}

QString RangeProblem(const TUtcMoment &moment)
{
    return QStringLiteral("the models of the planets and the Moon hold from %1 to %2 only, "
                          "not on %3")
        .arg(ShownUtcText(kEphemerisFirst), ShownUtcText(kEphemerisLast), ShownUtcText(moment));
}

TSystem SolarSystemOn(const TUtcMoment &moment)
{
    TTtDate tt;
    // Callers check the range first to give their own message; the exception guards the models
    // against a moment that skipped that check.
    if (!InEphemerisRange(moment) || !UtcToTt(moment, tt))
        throw std::domain_error(RangeProblem(moment).toStdString());
    const auto bodies = SolarSystemAt(tt);
    TSystem s;
    s.title = QStringLiteral("Solar System on ") + ShownUtcText(moment);
    s.epoch = EpochText(moment);
    s.distanceUnit = kSolarSystemDistanceUnit;
    // Bodies are kept in SI units; these two let masses be shown in 1e24 kg and speeds in km/s.
    s.massUnit = 1e24;
    s.velocityUnit = 1000;
    s.timeScale = kSolarSystemTimeScale;
    s.trackSeconds = kSolarSystemTrackSeconds;
    s.integrator = TIntegrator::IAS15;
    // The universe's gravitational constant, as TUniverse sets it: the
    // masses give the published GM with it.
    const double gravity = 6.67 / IntPow(10.0, 11);
    // The outer loop runs over the looks, so the bodies are added in the table's order, whatever
    // order the models give them in.
    for (const TLook &look : kLooks) {
        for (const TEphemerisBody &b : bodies) {
            if (QLatin1String(b.name) != QLatin1String(look.name))
                continue;
            // Only the position is shifted: a constant offset changes neither the velocities nor
            // the distances between bodies. Dividing GM by the program's rounded constant gives
            // the Earth about 5.976e24 kg rather than 5.972e24, which keeps its pull right.
            s.bodies.push_back(
                {.name = QLatin1String(b.name),
                 .position = {b.position.x, b.position.y, b.position.z + kSolarSystemDepth},
                 .velocity = b.velocity,
                 .mass = b.gm / gravity,
                 .radius = b.radius,
                 .colour = QColor(QLatin1String(look.color))});
        }
    }
    return s;
}

int WriteSolarSystem(const TUtcMoment &moment, const QString &output)
{
    const TSystem system = SolarSystemOn(moment);
    const QString problem = WriteSystemFile(output, system);
    if (!problem.isEmpty()) {
        // The byte arrays made here live until the call ends, so the pointers into them stay valid
        // while it prints.
        std::fprintf(stderr, "simulation: the system cannot be saved to \"%s\": %s.\n",
                     QDir::toNativeSeparators(output).toLocal8Bit().constData(),
                     problem.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s: %d bodies written to \"%s\"\n", system.title.toUtf8().constData(),
                int(system.bodies.size()), QDir::toNativeSeparators(output).toUtf8().constData());
    return 0;
}

void AddSolarSystemEntry(TForm1 *form, QMenu *examples)
{
    examples->addSeparator();
    QAction *action = examples->addAction(QStringLiteral("Solar System on a date…"));
    action->setObjectName(QStringLiteral("SolarSystemOnDate"));
    action->setToolTip(QStringLiteral("The Sun, the planets and the Moon at a date of your "
                                      "choice, from the IAU's models (ERFA)"));
    // The form is also the connection's context: the connection ends with it, so the captured
    // pointer is not used after the form is gone.
    QObject::connect(action, &QAction::triggered, form, Reported([form] {
                         // The dialog is made on first use and found again later, so one instance
                         // serves every opening.
                         auto *dialog = form->findChild<TSolarSystemDialog *>();
                         if (!dialog)
                             dialog = new TSolarSystemDialog(form); // the window's child
                         dialog->Start();
                     }));
}

TSolarSystemDialog::TSolarSystemDialog(TForm1 *form) : QDialog(form), m_form(form)
{
    setObjectName(QStringLiteral("SolarSystemDialog"));
    setWindowTitle(QStringLiteral("Solar System on a date"));
    auto *label = new QLabel(QStringLiteral("&Date and time (UTC):"), this);
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("SolarSystemDate"));
    // Multiplying before dividing keeps the half in whole numbers: 151 pixels become 226, whereas
    // 3 / 2 taken first would be 1.
    m_date->setMinimumWidth(m_date->fontMetrics().horizontalAdvance(NowText()) * 3 / 2);
    label->setBuddy(m_date);
    auto *hint = new QLabel(QStringLiteral("YYYY-MM-DD or YYYY-MM-DDThh:mm:ss, from %1 to %2.\n"
                                           "The Sun, the eight planets and the Moon open at "
                                           "that moment.")
                                .arg(ShownUtcText(kEphemerisFirst), ShownUtcText(kEphemerisLast)),
                            this);
    hint->setObjectName(QStringLiteral("SolarSystemHint"));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *open = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    open->setObjectName(QStringLiteral("SolarSystemOpen"));
    open->setDefault(true);
    // A button of this role emits neither accepted nor rejected, so filling in the current time
    // leaves the dialog open.
    QPushButton *now = buttons->addButton(QStringLiteral("&Now"), QDialogButtonBox::ResetRole);
    now->setObjectName(QStringLiteral("SolarSystemNow"));
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("SolarSystemCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TSolarSystemDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSolarSystemDialog::reject);
    connect(now, &QPushButton::clicked, this, [this] {
        m_date->setText(NowText());
        m_date->setFocus();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_date);
    layout->addWidget(hint);
    layout->addWidget(buttons);
}

void TSolarSystemDialog::Start()
{
    // The dialog is reused, so the text left from the last opening is replaced.
    m_date->setText(NowText());
    m_date->selectAll();
    m_date->setFocus();
    // This returns at once, with the dialog modal to its window; the outcome arrives later through
    // accept or reject.
    open();
    raise();
    activateWindow();
}

// Accepting does not close the dialog by itself: Open decides that after checking the text.
void TSolarSystemDialog::accept() { Reported(this, &TSolarSystemDialog::Open)(); }

void TSolarSystemDialog::Open()
{
    TSystem system;
    const QString problem = SystemFor(m_date->text(), system);
    if (!problem.isEmpty()) {
        ShowMessage(this, Sentence(problem));
        // The refused text stays, selected, so it can be corrected or simply typed over.
        m_date->setFocus();
        m_date->selectAll();
        return;
    }
    // The base class is named because a plain accept() would call Open again without end. If the
    // window does not take the system, the dialog stays open with its date.
    if (m_form->OpenMadeSystem(system))
        QDialog::accept();
}
