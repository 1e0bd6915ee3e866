// SPDX-License-Identifier: GPL-3.0-or-later
// The units dialog: what it shows when opened, where and how it opens and
// closes, how Ok reads and stores the units field by field, and what it
// refuses.
#include "core/tick.h"
#include "platform/application.h"
#include "uitest.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include <cmath>

using namespace uitest;

namespace {

const QString kInvalidUnits = QStringLiteral("Invalid value(s) in input field(s)!!!");
const QString kStart = QStringLiteral("S&tart");

QLineEdit *Field(const QString &name) { return Control<QLineEdit>(Preferences, name); }

void Open() { Click(Form1, "Preferences"); }
void Ok() { Click(Preferences, "Ok"); }

// Types "Field=text" entries into the dialog, each replacing the field's text.
void Enter(const QStringList &entries)
{
    for (const QString &entry : entries)
        Type(Field(entry.section(u'=', 0, 0)), entry.section(u'=', 1));
}

struct Units {
    double velocity, mass, force, distance, time;
};

// The units the universe starts with: the dialog shows one day.
const Units kStarting{1, 1e22, 0, 1e8, 86400.0 * kShownTimeDivisor};

Units Stored()
{
    return {Universe->FVelocityUnit, Universe->FMassUnit, Universe->FForceScale,
            Universe->FDistanceUnit, Universe->FTimeScale};
}

} // namespace

Q_DECLARE_METATYPE(Units)

#define COMPARE_UNITS(actual, expected)                                                            \
    do {                                                                                           \
        const Units a_ = (actual), e_ = (expected);                                                \
        QCOMPARE(a_.velocity, e_.velocity);                                                        \
        QCOMPARE(a_.mass, e_.mass);                                                                \
        QCOMPARE(a_.force, e_.force);                                                              \
        QCOMPARE(a_.distance, e_.distance);                                                        \
        QCOMPARE(a_.time, e_.time);                                                                \
    } while (false)

class TestPrefs : public QObject {
    Q_OBJECT
private slots:
    void opensWithUnits_data();
    void opensWithUnits();
    void opensCentredOverMainWindow();
    void openingStopsRun();
    void closingEnablesMainWindow_data();
    void closingEnablesMainWindow();
    void storesUnits_data();
    void storesUnits();
    void refusesUnits_data();
    void refusesUnits();
    void acceptedUnitsShowAgain_data();
    void acceptedUnitsShowAgain();
    void timeIsComputedAfresh();
    void dialogBelongsToMainWindow();
    void mainWindowDeletedFirst();
    void timeCaption_data();
    void timeCaption();
    void secondsFollowLocale_data();
    void secondsFollowLocale();
    void distanceUnitScalesPicture();
};

// The starting units: 10^8 m, 10^22 kg, 1 m/s, no force arrows, a day per
// tenth of a tick's time.
void TestPrefs::opensWithUnits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("distance unit") << "DistUni"
                                   << "1";
    QTest::newRow("distance power") << "DistPow"
                                    << "8";
    QTest::newRow("mass unit") << "MassUni"
                               << "1";
    QTest::newRow("mass power") << "MassPow"
                                << "22";
    QTest::newRow("velocity") << "VelocityVal"
                              << "1";
    QTest::newRow("force unit") << "FrUni"
                                << "0";
    QTest::newRow("force power") << "FrPow"
                                 << "0";
    QTest::newRow("days") << "Day"
                          << "1";
    QTest::newRow("hours") << "Hours"
                           << "0";
    QTest::newRow("minutes") << "Minutes"
                             << "0";
    QTest::newRow("seconds") << "Seconds"
                             << "0";
}

void TestPrefs::opensWithUnits()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    Program program;
    Boxes boxes;
    Open();
    QCOMPARE(Field(field)->text(), text);
    QVERIFY(boxes.texts.isEmpty());
}

void TestPrefs::opensCentredOverMainWindow()
{
    Program program;
    Boxes boxes;
    Open();
    QVERIFY(Preferences->isVisible());
    QVERIFY(Preferences->isEnabled());
    QVERIFY(!Form1->isEnabled());
    const QRect main = Form1->frameGeometry();
    const QRect dialog = Preferences->frameGeometry();
    // Halves round to even.
    const QPoint centred(
        int(std::nearbyint(main.left() + main.width() / 2.0 - dialog.width() / 2.0)),
        int(std::nearbyint(main.top() + main.height() / 2.0 - dialog.height() / 2.0)));
    QCOMPARE(dialog.topLeft(), centred);
    QVERIFY(boxes.texts.isEmpty());
}

void TestPrefs::openingStopsRun()
{
    Program program;
    Boxes boxes;
    Click(Form1, "Start");
    QVERIFY(Form1->Timer1->isActive());
    Open();
    QVERIFY(Preferences->isVisible());
    QCOMPARE(Control<QPushButton>(Form1, "Start")->text(), kStart);
    QVERIFY(!Form1->Timer1->isActive());
    QVERIFY(boxes.texts.isEmpty());
}

void TestPrefs::closingEnablesMainWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ok") << "Ok";
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("window frame") << "close";
}

void TestPrefs::closingEnablesMainWindow()
{
    QFETCH(QString, how);
    Program program;
    Boxes boxes;
    Open();
    QVERIFY(!Form1->isEnabled());
    if (how == QLatin1String("Escape"))
        QTest::keyClick(Field("Day"), Qt::Key_Escape);
    else if (how == QLatin1String("close"))
        Preferences->close();
    else
        Click(Preferences, qPrintable(how));
    QVERIFY(!Preferences->isVisible());
    QVERIFY(Form1->isEnabled());
    QVERIFY(boxes.texts.isEmpty());
}

// Entries that Ok accepts, the units they store (velocity unit; mass unit;
// force scale, FrUni × 10^-FrPow with the power rounded half to even;
// distance unit; time scale, ten times the time entered, in seconds), and what
// the dialog shows when opened again.
void TestPrefs::storesUnits_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<Units>("units");
    QTest::addColumn<QStringList>("shown");
    const auto with = [](double Units::*field, double value) {
        Units u = kStarting;
        u.*field = value;
        return u;
    };
    const QStringList none;

    QTest::newRow("unchanged") << none << kStarting
                               << QStringList{"DistUni=1", "DistPow=8", "Day=1", "Seconds=0"};
    // (1 h + 30 min) = 5400 s
    QTest::newRow("an hour and a half")
        << QStringList{"Day=0", "Hours=1", "Minutes=30", "Seconds=0"}
        << with(&Units::time, 5400.0 * kShownTimeDivisor)
        << QStringList{"Day=0", "Hours=1", "Minutes=30", "Seconds=0"};
    QTest::newRow("ninety minutes") << QStringList{"Day=0", "Hours=0", "Minutes=90", "Seconds=0"}
                                    << with(&Units::time, 5400.0 * kShownTimeDivisor)
                                    << QStringList{"Day=0", "Hours=1", "Minutes=30", "Seconds=0"};
    // 1.5 days = 129600 s
    QTest::newRow("a day and a half") << QStringList{"Day=1.5", "Hours=0", "Minutes=0", "Seconds=0"}
                                      << with(&Units::time, 129600.0 * kShownTimeDivisor)
                                      << QStringList{"Day=1", "Hours=12", "Minutes=0", "Seconds=0"};
    // -24 h + 12 h = -43200 s, shown as parts truncated toward zero
    QTest::newRow("negative time") << QStringList{"Day=-1", "Hours=12", "Minutes=0", "Seconds=0"}
                                   << with(&Units::time, -43200.0 * kShownTimeDivisor)
                                   << QStringList{"Day=0", "Hours=-12", "Minutes=0", "Seconds=0"};
    QTest::newRow("force scale") << QStringList{"FrUni=5", "FrPow=3"} << with(&Units::force, 5e-3)
                                 << QStringList{"FrUni=5", "FrPow=3"};
    QTest::newRow("force power 2.5 rounds to 2")
        << QStringList{"FrUni=1", "FrPow=2.5"} << with(&Units::force, 1e-2)
        << QStringList{"FrUni=1", "FrPow=2"};
    QTest::newRow("force power 1.5 rounds to 2")
        << QStringList{"FrUni=1", "FrPow=1.5"} << with(&Units::force, 1e-2)
        << QStringList{"FrUni=1", "FrPow=2"};
    QTest::newRow("force power 0.5 rounds to 0")
        << QStringList{"FrUni=1", "FrPow=0.5"} << with(&Units::force, 1)
        << QStringList{"FrUni=1", "FrPow=0"};
    QTest::newRow("force power with exponent")
        << QStringList{"FrUni=1", "FrPow=1E1"} << with(&Units::force, 1e-10)
        << QStringList{"FrUni=1", "FrPow=10"};
    QTest::newRow("force arrows off") << QStringList{"FrUni=0", "FrPow=3"} << with(&Units::force, 0)
                                      << QStringList{"FrUni=0", "FrPow=0"};
    QTest::newRow("mass unit") << QStringList{"MassUni=2", "MassPow=20"} << with(&Units::mass, 2e20)
                               << QStringList{"MassUni=2", "MassPow=20"};
    QTest::newRow("largest mass power")
        << QStringList{"MassPow=255"} << with(&Units::mass, 1e255) << none;
    QTest::newRow("distance unit with a fraction")
        << QStringList{"DistUni=1.5", "DistPow=12"} << with(&Units::distance, 1.5e12)
        << QStringList{"DistUni=15", "DistPow=11"};
    QTest::newRow("velocity unit")
        << QStringList{"VelocityVal=1000"} << with(&Units::velocity, 1000)
        << QStringList{"VelocityVal=1000"};
}

void TestPrefs::storesUnits()
{
    QFETCH(QStringList, entries);
    QFETCH(Units, units);
    QFETCH(QStringList, shown);
    Program program;
    Boxes boxes;
    Open();
    Enter(entries);
    Ok();
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(!Preferences->isVisible());
    QVERIFY(Form1->isEnabled());
    COMPARE_UNITS(Stored(), units);

    Open();
    for (const QString &entry : shown)
        QCOMPARE(entry.section(u'=', 0, 0) + u'=' + Field(entry.section(u'=', 0, 0))->text(),
                 entry);
}

// Ok converts and checks every field before it stores anything: every row
// enters new values for all five, with one entry (or two) that Ok refuses.
// Nothing is stored, one message shows, the dialog stays open with the texts
// as typed and the main window stays disabled.
void TestPrefs::refusesUnits_data()
{
    QTest::addColumn<QStringList>("refused");
    const auto row = [](const char *name, const QStringList &entries) {
        QTest::newRow(name) << entries;
    };
    row("zero velocity unit", {"VelocityVal=0"});
    row("negative velocity unit", {"VelocityVal=-2"});
    row("velocity not a number", {"VelocityVal=fast"});
    row("zero mass unit", {"MassUni=0"});
    row("negative mass unit", {"MassUni=-3"});
    row("mass power 256", {"MassPow=256"});
    row("mass power -256", {"MassPow=-256"});
    row("fractional mass power", {"MassPow=1.5"});
    row("negative force scale", {"FrUni=-4"});
    row("zero distance unit", {"DistUni=0"});
    row("negative distance unit", {"DistUni=-6"});
    row("fractional distance power", {"DistPow=1.5"});
    row("hours not a number", {"Hours=x"});
    // 10^300 days in minutes is beyond 64 bits: the dialog could not show it.
    row("minutes beyond 64 bits", {"Day=1E300"});
    row("minutes not a number", {"Minutes=x"});
    row("seconds cleared", {"Seconds="});
    // Units whose power of ten, as the dialog would show it again, is beyond
    // what Ok takes.
    row("distance unit 1E-300", {"DistUni=1E-100", "DistPow=-200"});
    row("mass unit 1E300", {"MassUni=1E100", "MassPow=200"});
    row("force scale 1E-300", {"FrUni=1E-100", "FrPow=200"});
    // 10^-255 splits into 9.99999999999999 × 10^-256.
    row("force scale 1E-255", {"FrUni=1E-55", "FrPow=200"});
}

void TestPrefs::refusesUnits()
{
    QFETCH(QStringList, refused);
    Program program;
    Boxes boxes;
    Open();
    const QStringList entries = QStringList{"VelocityVal=2", "MassUni=3", "MassPow=20", "FrUni=4",
                                            "FrPow=5",       "DistUni=6", "DistPow=7",  "Day=0",
                                            "Hours=2",       "Minutes=0", "Seconds=0"} +
                                refused;
    Enter(entries);
    QStringList typed;
    for (QLineEdit *edit : Preferences->findChildren<QLineEdit *>())
        typed << edit->objectName() + u'=' + edit->text();
    Ok();
    QCOMPARE(boxes.texts, QStringList{kInvalidUnits});
    QVERIFY(Preferences->isVisible());
    QVERIFY(Preferences->isEnabled());
    QVERIFY(!Form1->isEnabled());
    COMPARE_UNITS(Stored(), kStarting);
    QStringList now;
    for (QLineEdit *edit : Preferences->findChildren<QLineEdit *>())
        now << edit->objectName() + u'=' + edit->text();
    QCOMPARE(now, typed);

    // The dialog opens again on the units as they were.
    Click(Preferences, "Cancel");
    QVERIFY(Form1->isEnabled());
    COMPARE_UNITS(Stored(), kStarting);
    Open();
    QVERIFY(Preferences->isVisible());
    for (const char *entry : {"DistUni=1", "DistPow=8", "MassPow=22", "VelocityVal=1", "Day=1"})
        QCOMPARE(Field(QString::fromLatin1(entry).section(u'=', 0, 0))->text(),
                 QString::fromLatin1(entry).section(u'=', 1));
    QCOMPARE(boxes.texts.size(), 1);
}

// Every unit Ok accepts, the dialog shows again and accepts again unchanged.
void TestPrefs::acceptedUnitsShowAgain_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("distance unit 1E-245") << QStringList{"DistUni=1E-45", "DistPow=-200"};
    QTest::newRow("mass unit 1E255") << QStringList{"MassUni=1E55", "MassPow=200"};
    QTest::newRow("force scale 1E-200") << QStringList{"FrUni=1E-50", "FrPow=150"};
    QTest::newRow("long time") << QStringList{"Day=1E12", "Hours=7", "Minutes=-3", "Seconds=0.5"};
}

void TestPrefs::acceptedUnitsShowAgain()
{
    QFETCH(QStringList, entries);
    Program program;
    Boxes boxes;
    Open();
    Enter(entries);
    Ok();
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(!Preferences->isVisible());
    const Units stored = Stored();
    Open();
    Ok();
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(!Preferences->isVisible());
    QVERIFY(Form1->isEnabled());
    COMPARE_UNITS(Stored(), stored);
}

// After a refused time, a valid one is computed from the fields alone; the
// refused one stored nothing, not even its days and hours.
void TestPrefs::timeIsComputedAfresh()
{
    Program program;
    Boxes boxes;
    Open();
    Enter({"VelocityVal=2", "Day=0", "Hours=2", "Minutes=x"});
    Ok();
    QCOMPARE(boxes.texts, QStringList{kInvalidUnits});
    COMPARE_UNITS(Stored(), kStarting);

    Enter({"Minutes=0"});
    Ok();
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY(!Preferences->isVisible());
    QCOMPARE(Universe->FVelocityUnit, 2.0);
    QCOMPARE(Universe->FTimeScale, 72000.0); // 2 h = 7200 s
}

// The dialog belongs to the main window: its transient window, so it stays
// above it; no maximise button on a dialog of fixed size; Enter presses Ok,
// or the focused button.
void TestPrefs::dialogBelongsToMainWindow()
{
    Program program;
    Boxes boxes;
    Open();
    QCOMPARE(Preferences->parentWidget(), Form1);
    QVERIFY(Preferences->isWindow());
    QVERIFY(Preferences->windowHandle());
    QCOMPARE(Preferences->windowHandle()->transientParent(), Form1->windowHandle());
    // The user clicks the main window: the dialog is still the one to answer.
    Form1->raise();
    Form1->activateWindow();
    QVERIFY(Preferences->isVisible());
    QVERIFY(!Form1->isEnabled());
    QVERIFY(!(Preferences->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(Preferences->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(Preferences->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(Preferences->minimumSize(), Preferences->maximumSize());

    Enter({"Day=0", "Hours=3"});
    QTest::keyClick(Field("Hours"), Qt::Key_Return);
    QVERIFY(!Preferences->isVisible());
    QVERIFY(Form1->isEnabled());
    QCOMPARE(Universe->FTimeScale, 108000.0); // 3 h = 10800 s

    Open();
    Enter({"Hours=5"});
    auto *cancel = Control<QPushButton>(Preferences, "Cancel");
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Enter);
    QVERIFY(!Preferences->isVisible());
    QCOMPARE(Universe->FTimeScale, 108000.0);

    QVERIFY(boxes.texts.isEmpty());
}

// The main window does not own the dialog: the program may delete the main
// window first and the dialog after it.
void TestPrefs::mainWindowDeletedFirst()
{
    Form1 = new TForm1;
    Preferences = new TPreferences;
    Form1->show();
    Open();
    QCOMPARE(Preferences->parentWidget(), Form1);
    const QPointer<TPreferences> dialog = Preferences;
    delete Form1;
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), nullptr);
    delete Preferences;
    Preferences = nullptr;
    QVERIFY(!dialog);
}

// The caption beside the seconds says how long the time entered takes on the
// screen at the timer's full rate: a tick covers the time scale, and the timer
// gives ten ticks a second at most.
void TestPrefs::timeCaption_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
}

void TestPrefs::timeCaption()
{
    QFETCH(QLocale, locale);
    const coretest::ScopedLocale scoped(locale);
    Program program;
    Boxes boxes;
    auto *caption = Control<QLabel>(Preferences, "Label14");
    const QString text = caption->text();
    QVERIFY2(text.startsWith(QStringLiteral("Seconds  =  ")) && text.endsWith(u's'),
             qPrintable(text));
    bool ok = false;
    const double shown =
        locale.toDouble(text.mid(12).chopped(1), &ok); // real seconds for the time entered
    QVERIFY2(ok, qPrintable(text));

    Open();
    Enter({"Day=0", "Hours=0", "Minutes=0", "Seconds=1"});
    Ok();
    Click(Form1, "Start");
    const double ticksPerSecond = 1000.0 / Form1->Timer1->interval();
    Click(Form1, "Start");
    const double simulatedPerSecond = Universe->FTimeScale * ticksPerSecond;
    QCOMPARE(shown, 1.0 / simulatedPerSecond);

    // In its place, about as wide as before, and all of it shows.
    QCOMPARE(caption->pos(), QPoint(247, 28));
    QVERIFY(caption->width() >= 86 && caption->width() <= 110);
    QVERIFY(caption->fontMetrics().horizontalAdvance(text) <= caption->width());
    QVERIFY(Control<QGroupBox>(Preferences, "Time")->rect().contains(caption->geometry()));
    QVERIFY(boxes.texts.isEmpty());
}

// A quarter second is read and shown with the locale's decimal separator.
void TestPrefs::secondsFollowLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("quarter");
    QTest::newRow("C") << QLocale::c() << "0.25";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "0,25";
}

void TestPrefs::secondsFollowLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, quarter);
    const coretest::ScopedLocale scoped(locale);
    Program program;
    Boxes boxes;
    Open();
    Enter({"Day=0", "Hours=0", "Minutes=0", "Seconds=" + quarter});
    Ok();
    QVERIFY(boxes.texts.isEmpty());
    QCOMPARE(Universe->FTimeScale, 2.5);

    Open();
    QCOMPARE(Field("Seconds")->text(), quarter);
    for (const char *field : {"Day", "Hours", "Minutes"})
        QCOMPARE(Field(QLatin1String(field))->text(), QStringLiteral("0"));
}

// A body 100 units (10^10 m) right of the viewer is 100 pixels off centre;
// with a unit of 10^9 m it is 10 pixels off, and still 10^10 m away.
void TestPrefs::distanceUnitScalesPicture()
{
    Program program;
    Boxes boxes;
    auto *name = Control<QComboBox>(Form1, "PlanetList")->lineEdit();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, "Probe");
    for (const char *field : {"X", "Y", "Z", "VX", "VY", "VZ", "Mass", "Polomer"}) {
        auto *edit = Control<QLineEdit>(Form1, QLatin1String(field));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, field == QLatin1String("X") ? "100" : "0");
    }
    Click(Form1, "Save");
    const TPlanet &probe = **Universe->FindPlanet("Probe");
    const TVector position = probe.FPosition;
    QCOMPARE(position.x, 1e10);
    const auto offCentre = [&probe] {
        return probe.geometry().center().x() + 0.5 - Universe->width() / 2.0;
    };
    QVERIFY2(std::fabs(offCentre() - 100) <= 1, QByteArray::number(offCentre()));

    Open();
    Enter({"DistUni=1", "DistPow=9"});
    Ok();
    QVERIFY(boxes.texts.isEmpty());
    QCOMPARE(Universe->FDistanceUnit, 1e9);
    QVERIFY2(std::fabs(offCentre() - 10) <= 1, QByteArray::number(offCentre()));
    QCOMPARE(probe.FPosition.x, position.x);
    QCOMPARE(probe.FPosition.y, position.y);
    QCOMPARE(probe.FPosition.z, position.z);
    QCOMPARE(Control<QLineEdit>(Form1, "X")->text(), QStringLiteral("10"));
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TestPrefs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_prefs.moc"
