// SPDX-License-Identifier: GPL-3.0-or-later
// The Solar System on a date as a user meets it: the date texts, the system
// the models give (its frame, depth, masses and units), a year of it with
// IAS15 against the models a year later, the "epoch" key of system files, the
// date beside the elapsed time, the dialog of the Examples submenu driven by
// keys, and the command line run as a process.
#include "uitest.h"

#include "core/ephemeris.h"
#include "core/history.h"
#include "ui/diagnostics.h"
#include "ui/solarsystem.h"
#include "ui/systemio.h"

#include <QAction>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <optional>

// Checks the Solar System feature from its parts up to the finished program. Data rows are fed
// through parsing, through the models and the system file format, through the window and its
// dialog, and last through a separate process whose exit status, output and file are examined.
// Results are held against each other rather than against stored tables: a text is read back, a
// file is compared with the system made in memory, a simulated year with the models. The tests
// that touch Form1 and Universe rely on init() having run first, and cleanup() takes everything
// down again. The metatype declared here lets the data tables carry moments in their columns.
Q_DECLARE_METATYPE(TUtcMoment)

namespace {

using uitest::Body;
using uitest::Control;

// Listed from the Sun outwards. Tests that compare it with another list sort a copy first, so the
// order in which a system holds its bodies is left open.
const QStringList kNames{"Sun",  "Mercury", "Venus",  "Earth",  "Moon",
                         "Mars", "Jupiter", "Saturn", "Uranus", "Neptune"};
// A real leap second, used wherever a moment must survive a round trip. QTime has no second 60, so
// code that passed it through QDateTime would lose it and these tests would show it.
const TUtcMoment kLeapSecond{2016, 12, 31, 23, 59, 60};
// A year of 365.25 days in seconds, 31557600, the unit in which the universe counts its elapsed
// time.
constexpr double kYear = 365.25 * 86400;

// Looks an action up by its object name. A missing one ends the whole run through qFatal, because
// QVERIFY returns without a value and so cannot be used in a function that returns a pointer.
QAction *Action(const char *name)
{
    auto *action = Form1->findChild<QAction *>(QLatin1String(name));
    if (!action)
        qFatal("no action %s", name);
    return action;
}

QStringList SortedNames()
{
    QStringList names;
    Universe->ListNames(names);
    names.sort();
    return names;
}

TVector Minus(const TVector &a, const TVector &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Distance(const TVector &a, const TVector &b) { return VecLength(Minus(a, b)); }

// The reference points into the array passed in, so that array must outlive it. Names are compared
// as text, not as pointers, and an unknown name ends the run instead of returning something a test
// could misread.
const TEphemerisBody &Find(const std::array<TEphemerisBody, kEphemerisBodies> &bodies,
                           const char *name)
{
    for (const TEphemerisBody &b : bodies)
        if (QLatin1String(b.name) == QLatin1String(name))
            return b;
    qFatal("no body %s", name);
}

// Takes resource paths such as ":/examples/..." as well as files on disk. A file that cannot be
// opened gives an empty array, which then fails the caller's comparison or parse.
QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Result {
    // Stays -1 when the program did not start, did not end within 60 seconds or crashed. No row
    // expects -1, so each of these cases fails the test.
    int status = -1;
    QString out, err;
};

// The program run to its end, without a display; Qt's own notes left out.
Result Run(const QStringList &arguments)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // An inherited platform choice such as "offscreen" would let a graphical start succeed without
    // a display, and the run would no longer show that the command line does without one.
    env.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(env);
    program.start(SIM_PROGRAM, arguments);
    Result r;
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = program.exitCode();
    r.out = QString::fromUtf8(program.readAllStandardOutput());
    QStringList lines = QString::fromUtf8(program.readAllStandardError()).split('\n');
    // Whole lines are dropped before the text is joined again, so the line ends of the others
    // survive. A lone note "QStandardPaths: x\n" splits into the note and an empty string, and
    // joins to "", which the rows expecting a silent stderr need.
    lines.removeIf([](const QString &l) { return l.startsWith("QStandardPaths:"); });
    r.err = lines.join('\n');
    return r;
}

} // namespace

// Qt Test finds the tests as private slots and runs them in the order declared here. A slot ending
// in _data fills the table for the slot of the same name, which then runs once for each row, with
// init() and cleanup() around every row.
class TestSolarSystem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dateTexts_data();
    void dateTexts();
    void theSystem();
    void oneYearWithIas15_data();
    void oneYearWithIas15();
    void epochKey_data();
    void epochKey();
    void epochKeptByTheWindow();
    void dateBesideElapsedTime();
    void dialogByKeys();
    void dialogCancelled();
    void commandLine_data();
    void commandLine();
    void commandLineWritesWhatTheDialogOpens();

private:
    TSolarSystemDialog *openDialog();
    // The three are optional so that init() can build them anew for each test or row, and
    // cleanup() can end them at a chosen moment rather than with the test object.
    std::optional<QTemporaryDir> m_dir;
    std::optional<uitest::Program> m_program;
    std::optional<uitest::Boxes> m_boxes;
};

// With the C locale as default, texts formatted through QLocale do not vary with the settings of
// the machine that runs the tests.
void TestSolarSystem::initTestCase() { QLocale::setDefault(QLocale::c()); }

void TestSolarSystem::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_program.emplace();
    m_boxes.emplace();
}

void TestSolarSystem::cleanup()
{
    // Taken down in the reverse of the order in init(), so the folder goes last, when nothing that
    // may still use a file in it is left.
    m_boxes.reset();
    m_program.reset();
    m_dir.reset();
}

void TestSolarSystem::dateTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("good");
    QTest::addColumn<TUtcMoment>("moment");
    QTest::addColumn<QString>("problem"); // what the message says, for a bad text
    // The two helpers keep the columns consistent: a good row has no problem text, and a bad row
    // has a default moment that dateTexts() never looks at.
    auto good = [](const char *row, const char *text, TUtcMoment m) {
        QTest::newRow(row) << text << true << m << QString();
    };
    auto bad = [](const char *row, const char *text, const char *problem) {
        QTest::newRow(row) << text << false << TUtcMoment{} << problem;
    };
    good("a date", "2026-12-17", {2026, 12, 17, 0, 0, 0});
    good("date and time", "2026-12-17T21:22:55", {2026, 12, 17, 21, 22, 55});
    good("as files keep it", "2026-12-17T21:22:55Z", {2026, 12, 17, 21, 22, 55});
    good("with a space", "2026-12-17 21:22:55", {2026, 12, 17, 21, 22, 55});
    good("without seconds", "2026-12-17T21:22", {2026, 12, 17, 21, 22, 0});
    good("spaces around", "  2026-12-17T21:22:55 ", {2026, 12, 17, 21, 22, 55});
    good("a leap second", "2016-12-31T23:59:60", kLeapSecond);
    good("29 February of a leap year", "2024-02-29", {2024, 2, 29, 0, 0, 0});
    good("the range's start", "1960-01-01T00:00:00", kEphemerisFirst);
    good("the range's end", "2100-01-01", kEphemerisLast);
    // Parsing and the range of the models are separate questions. This text is a proper moment, so
    // it parses; it is SolarSystemOn() that refuses it, with std::domain_error.
    good("outside the range, a moment still", "1959-12-31T23:59:59", {1959, 12, 31, 23, 59, 59});
    const char *form = "is not a date and time of UTC: write it as YYYY-MM-DD";
    bad("empty", "", form);
    bad("words", "tomorrow", form);
    bad("a day's fraction", "2026-12-17T21:22:55.5", form);
    bad("a two-digit year", "26-12-17", form);
    bad("a zone other than UTC", "2026-12-17T21:22:55+01:00", form);
    // Full-width digits count as digits in Unicode, so a check with QChar::isDigit alone would let
    // them through. Only the ASCII digits are accepted.
    bad("other digits", "\uFF12\uFF10\uFF12\uFF16-12-17", form);
    bad("Z after a date", "2026-12-17Z", form);
    // Second 60 is refused for two different reasons. At 23:59 the message says that the day ends
    // without a leap second; at another time of day, as in the next row, it says that there is no
    // such time, even on a day that does have one.
    bad("no leap second that day", "2016-12-30T23:59:60",
        "is no moment of UTC: 2016-12-30 ends without a leap second");
    bad("second 60 at noon", "2016-12-31T12:00:60", "there is no such date or time of day");
    bad("30 February", "2024-02-30", "there is no such date or time of day");
    bad("29 February of a common year", "2026-02-29", "there is no such date or time of day");
    bad("hour 24", "2026-12-17T24:00:00", "there is no such date or time of day");
    bad("year 0", "0000-01-01", "there is no such date or time of day");
}

void TestSolarSystem::dateTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, good);
    QFETCH(TUtcMoment, moment);
    QFETCH(QString, problem);
    // A recognisable filling, not a real input: a refused text must leave the caller's moment as
    // it was, and the other branch checks that these six numbers are still there.
    TUtcMoment read{1, 2, 3, 4, 5, 6};
    QCOMPARE(ParseUtcText(text, read), good);
    if (good) {
        QVERIFY(read == moment);
        // As a file keeps it, read again: the same moment.
        TUtcMoment again;
        QVERIFY(ParseUtcText(EpochText(read), again));
        QVERIFY(again == read);
    } else {
        QVERIFY(read == (TUtcMoment{1, 2, 3, 4, 5, 6}));
        QVERIFY2(NotAMomentProblem(text).contains(problem), qPrintable(NotAMomentProblem(text)));
    }
}

void TestSolarSystem::theSystem()
{
    const TUtcMoment moment{2026, 12, 17, 21, 22, 55};
    const TSystem s = SolarSystemOn(moment);
    TTtDate tt;
    QVERIFY(UtcToTt(moment, tt));
    // Computed here separately from the same moment, through UTC to TT, so that each body of the
    // system can be held against the models' own values.
    const auto bodies = SolarSystemAt(tt);
    QCOMPARE(s.title, "Solar System on 2026-12-17 21:22:55 UTC");
    QCOMPARE(s.epoch, "2026-12-17T21:22:55Z");
    QCOMPARE(s.integrator, TIntegrator::IAS15);
    QCOMPARE(s.timeScale, kSolarSystemTimeScale);
    QCOMPARE(s.distanceUnit, kSolarSystemDistanceUnit);
    QCOMPARE(s.bodies.size(), size_t(kEphemerisBodies));
    QStringList names;
    for (const TBodyValues &b : s.bodies) {
        names << b.name;
        // The models' values, shifted along z only; masses that give the
        // published GM with the universe's gravitational constant.
        const TEphemerisBody &e = Find(bodies, qPrintable(b.name));
        const TVector shifted{e.position.x, e.position.y, e.position.z + kSolarSystemDepth};
        COMPARE_VECTORS(coretest::Same, b.position, shifted);
        COMPARE_VECTORS(coretest::Same, b.velocity, e.velocity);
        // The mass is GM divided by the gravitational constant, and multiplying back rounds once
        // more. Two roundings of about 1.1e-16 each stay well below the 1e-15 allowed, while a
        // different constant would not.
        QVERIFY(std::fabs(b.mass * Universe->FGravity - e.gm) <= 1e-15 * e.gm);
        QCOMPARE(b.radius, e.radius);
        QVERIFY2(b.position.z > 0, qPrintable(b.name));
    }
    QCOMPARE(names.size(), kNames.size());
    names.sort();
    QStringList expected = kNames;
    expected.sort();
    QCOMPARE(names, expected);
    // Nothing outside the range.
    QVERIFY_THROWS_EXCEPTION(std::domain_error, SolarSystemOn({1959, 12, 31, 23, 59, 59}));
    // Both ends of the range belong to it: 2100-01-01 00:00:00 is accepted elsewhere in these
    // tests, and one second more throws.
    QVERIFY_THROWS_EXCEPTION(std::domain_error, SolarSystemOn({2100, 1, 1, 0, 0, 1}));
}

void TestSolarSystem::oneYearWithIas15_data()
{
    QTest::addColumn<TUtcMoment>("moment");
    QTest::newRow("1975-03-01") << TUtcMoment{1975, 3, 1, 0, 0, 0};
    QTest::newRow("a leap second") << kLeapSecond;
    QTest::newRow("2026-12-17 21:22:55") << TUtcMoment{2026, 12, 17, 21, 22, 55};
}

// A year of the system with IAS15 from a date lands the Earth where the
// models put it a year later, within 1e-4 of its distance from the Sun, and
// the Moon goes round the Earth all the while.
void TestSolarSystem::oneYearWithIas15()
{
    QFETCH(TUtcMoment, moment);
    TUniverse *u = nullptr; // outlives the bodies, which reach it through this
    const std::unique_ptr<TUniverse> owner(new TUniverse(nullptr));
    // Set before FillUniverse(), which is given the address of this pointer and not only the
    // universe itself.
    u = owner.get();
    FillUniverse(*u, &u, SolarSystemOn(moment));
    QCOMPARE(u->FIntegrator, TIntegrator::IAS15);
    TPlanet *earth = *u->FindPlanet("Earth"), *moon = *u->FindPlanet("Moon");

    double turned = 0; // radians the Moon went round the Earth
    TVector last = Minus(moon->FPosition, earth->FPosition);
    while (u->FElapsed < kYear) {
        // The last tick is cut so that the run ends on the year exactly. With ticks of 15 hours,
        // 584 of them make 31536000 seconds, and the 21600 left, 6 hours, are the shortened one.
        // Without the cut the comparison with the models would be up to a tick late.
        u->AdvanceTick(std::min(u->FTimeScale, kYear - u->FElapsed));
        const TVector now = Minus(moon->FPosition, earth->FPosition);
        const double distance = VecLength(now);
        QVERIFY2(distance > 3.5e8 && distance < 4.1e8, QByteArray::number(distance));
        // The signed angle between two successive directions seen along z, from their cross and
        // dot products. Adding small angles counts whole turns, which a single atan2 cannot, as
        // long as a step stays below half a turn; 15 hours move the Moon by about 8 degrees. A
        // Moon going backwards would bring the sum down.
        turned += std::atan2(last.x * now.y - last.y * now.x, last.x * now.x + last.y * now.y);
        last = now;
    }
    QCOMPARE(u->FElapsed, kYear);

    TTtDate tt;
    QVERIFY(UtcToTt(moment, tt));
    const auto later = SolarSystemAt(AfterSeconds(tt, kYear));
    const TVector depth{0, 0, kSolarSystemDepth};
    // The universe holds the bodies shifted along z, the models do not, so the shift comes off
    // before the two are compared. Differences between two bodies of the same source, as for the
    // Moon below, need no such step.
    const TVector earthThen = Minus(earth->FPosition, depth);
    const TVector sunThen = Find(later, "Sun").position;
    const double off = Distance(earthThen, Find(later, "Earth").position);
    const double fromSun = Distance(Find(later, "Earth").position, sunThen);
    qInfo("the Earth after a year: %.0f km from the models' (%.2e of its distance from the Sun)",
          off / 1e3, off / fromSun);
    // About 15000 km, a little more than the Earth's own diameter.
    QVERIFY(off < 1e-4 * fromSun);

    // 365.25 days are 13.37 sidereal months; the Moon ends within a few
    // degrees of where its model puts it.
    QVERIFY2(turned > 13 * 2 * M_PI && turned < 14 * 2 * M_PI, QByteArray::number(turned));
    const TVector moonFromEarth = Minus(moon->FPosition, earth->FPosition);
    const TVector model = Minus(Find(later, "Moon").position, Find(later, "Earth").position);
    // Rounding can push the quotient just past 1 for nearly parallel vectors, and acos would then
    // return NaN. The clamp keeps it in range.
    const double angle = std::acos(std::clamp(
        (moonFromEarth.x * model.x + moonFromEarth.y * model.y + moonFromEarth.z * model.z) /
            (VecLength(moonFromEarth) * VecLength(model)),
        -1.0, 1.0));
    qInfo("the Moon after a year: %.2f degrees from the model's direction", angle * 180 / M_PI);
    // 0.1 radians are 5.7 degrees, which the Moon covers in roughly ten hours.
    QVERIFY(angle < 0.1);
}

void TestSolarSystem::epochKey_data()
{
    QTest::addColumn<QJsonValue>("epoch"); // undefined: no key
    // One column serves both outcomes. A text that starts with a quotation mark is the expected
    // refusal, any other is the epoch; epochKey() tells them apart by that first character, so a
    // new refusal must begin with the quoted key.
    QTest::addColumn<QString>("kept");     // what the system holds, or the file's refusal
    const QString notMoment = "\"epoch\" is not a moment of UTC such as \"2016-12-31T23:59:60Z\"";
    QTest::newRow("none") << QJsonValue(QJsonValue::Undefined) << "";
    QTest::newRow("as written") << QJsonValue("2016-12-31T23:59:60Z") << "2016-12-31T23:59:60Z";
    QTest::newRow("a date alone") << QJsonValue("2024-01-01") << "2024-01-01T00:00:00Z";
    // The key takes any moment of UTC, also one the models do not reach, since a system file need
    // not come from them.
    QTest::newRow("before 1960") << QJsonValue("1957-10-04T19:28:34Z") << "1957-10-04T19:28:34Z";
    QTest::newRow("a second 60 that was none") << QJsonValue("2016-12-30T23:59:60Z") << notMoment;
    QTest::newRow("words") << QJsonValue("yesterday") << notMoment;
    QTest::newRow("a number") << QJsonValue(2026) << "\"epoch\" is not a text";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "\"epoch\" is not a text";
}

// Read, kept, written and read again; without the key, the file of old.
void TestSolarSystem::epochKey()
{
    QFETCH(QJsonValue, epoch);
    QFETCH(QString, kept);
    QJsonObject o = QJsonDocument::fromJson(Read(":/examples/2-earth-moon.planets")).object();
    if (!epoch.isUndefined())
        o["epoch"] = epoch;
    TSystem s;
    const QString problem = ParseSystem(QJsonDocument(o).toJson(), s);
    if (kept.startsWith('"')) {
        QCOMPARE(problem, kept);
        // A refused file must not leave an epoch behind in the caller's system.
        QVERIFY(s.epoch.isEmpty());
        return;
    }
    QCOMPARE(problem, QString());
    QCOMPARE(s.epoch, kept);
    const QByteArray written = FormatSystem(s);
    // An empty epoch is written as no key at all, not as an empty text, which would be no moment
    // when read again.
    QCOMPARE(written.contains("\"epoch\""), !kept.isEmpty());
    TSystem again;
    QCOMPARE(ParseSystem(written, again), QString());
    QCOMPARE(again.epoch, kept);
    // Writing what was just read must give the same bytes, so opening and saving a file repeatedly
    // does not alter it.
    QCOMPARE(FormatSystem(again), written);
    if (kept.isEmpty()) {
        TSystem plain;
        QCOMPARE(ParseSystem(Read(":/examples/2-earth-moon.planets"), plain), QString());
        QCOMPARE(written, FormatSystem(plain));
    }
}

// The window keeps the epoch through saving, opening and the way back.
void TestSolarSystem::epochKeptByTheWindow()
{
    QVERIFY(Form1->OpenSystem(":/examples/2-earth-moon.planets"));
    QVERIFY(Universe->FEpoch.isEmpty());
    QVERIFY(Form1->OpenMadeSystem(SolarSystemOn(kLeapSecond)));
    QCOMPARE(Universe->FEpoch, "2016-12-31T23:59:60Z");
    const QString path = m_dir->filePath("solar.planets");
    QVERIFY(Form1->SaveSystem(path));
    QVERIFY(Read(path).contains("\"epoch\": \"2016-12-31T23:59:60Z\""));

    QVERIFY(Form1->OpenSystem(":/examples/2-earth-moon.planets"));
    QVERIFY(Universe->FEpoch.isEmpty());
    QVERIFY(Form1->OpenSystem(path));
    QCOMPARE(Universe->FEpoch, "2016-12-31T23:59:60Z");
    // Goes back over the opening of the saved file to the Earth and Moon, which have no epoch, so
    // the date of the later system must not linger.
    Form1->UndoClick();
    QVERIFY(Universe->FEpoch.isEmpty());
    Form1->RedoClick();
    QCOMPARE(Universe->FEpoch, "2016-12-31T23:59:60Z");
    QCOMPARE(m_boxes->texts, QStringList());
}

// The elapsed time counts a date too, in the view's corner and in the
// Diagnostics window; a system without an epoch shows none.
void TestSolarSystem::dateBesideElapsedTime()
{
    QAction *show = Action("ShowElapsed");
    // Triggering toggles the action, so it is done only when the display is off; otherwise it
    // would hide the label the test reads.
    if (!show->isChecked())
        show->trigger();
    auto *corner = Control<QLabel>("Elapsed");
    Action("ShowDiagnostics")->trigger();
    auto *diagnostics = Form1->Diagnostics();
    auto *date = Control<QLabel>(diagnostics, "DateValue");

    QVERIFY(Form1->OpenMadeSystem(SolarSystemOn(kLeapSecond)));
    QVERIFY2(corner->text().contains("2016-12-31 23:59:60 UTC"), qPrintable(corner->text()));
    // The date is not simply 15 hours past midnight. The first of the 54000 seconds is used up by
    // the leap second itself, 23:59:60 to 00:00:00, and 53999 remain, which is 14:59:59.
    Form1->Timer1Timer(); // 15 hours, from the leap second on
    QVERIFY2(corner->text().contains("0 y 0 d 15:00:00 · 2017-01-01 14:59:59 UTC"),
             qPrintable(corner->text()));
    // Waited for, while the corner is read at once: the label in the Diagnostics window may follow
    // the tick with a delay.
    QTRY_COMPARE(date->text(), "2017-01-01 14:59:59 UTC");
    QVERIFY(date->isVisible());

    QVERIFY(Form1->OpenSystem(":/examples/2-earth-moon.planets"));
    Form1->Timer1Timer();
    QVERIFY(!corner->text().contains("UTC"));
    QTRY_VERIFY(!date->isVisible());
    diagnostics->close();
    show->trigger();
    QCOMPARE(m_boxes->texts, QStringList());
}

TSolarSystemDialog *TestSolarSystem::openDialog()
{
    QMenu *examples = Form1->SystemMenu->findChild<QMenu *>("Examples");
    if (!examples || examples->actions().isEmpty() ||
        examples->actions().back() != Action("SolarSystemOnDate"))
        qFatal("Solar System on a date… is not the Examples submenu's last entry");
    // Goes through the menu's action as a user does, then waits until the dialog is active, since
    // the tests send it keys straight afterwards.
    Action("SolarSystemOnDate")->trigger();
    auto *dialog = Form1->findChild<TSolarSystemDialog *>();
    if (!dialog || !QTest::qWaitForWindowActive(dialog))
        qFatal("no dialog");
    return dialog;
}

// The user types dates and presses Enter: a moment the models do not hold
// for, or no moment at all, brings one message and changes nothing; a good
// one opens the Solar System as one change the way back takes back.
void TestSolarSystem::dialogByKeys()
{
    QVERIFY(Form1->OpenSystem(":/examples/2-earth-moon.planets"));
    // Three views of the state before the dialog: the text of the undo entry, the length of the
    // history and the whole system as bytes. A refused date must leave all three alone.
    const QString undoBefore = Action("Undo")->text();
    const int entries = Form1->History().Count();
    const QByteArray before = FormatSystem(Form1->CurrentSystem());

    TSolarSystemDialog *dialog = openDialog();
    auto *date = Control<QLineEdit>(dialog, "SolarSystemDate");
    QTRY_VERIFY(date->hasFocus());
    // Now, to the second.
    TUtcMoment now;
    QVERIFY2(ParseUtcText(date->text(), now), qPrintable(date->text()));
    const QDateTime shown(QDate(now.year, now.month, now.day),
                          QTime(now.hour, now.minute, now.second), Qt::UTC);
    // Compared with the clock within a minute, since time passes between the dialog's opening and
    // this line.
    QVERIFY(std::abs(shown.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    const struct {
        const char *text, *message;
    } refused[] = {
        {"1959-12-31T23:59:59",
         "The models of the planets and the Moon hold from 1960-01-01 00:00:00 UTC to "
         "2100-01-01 00:00:00 UTC only, not on 1959-12-31 23:59:59 UTC."},
        {"2100-01-02", "not on 2100-01-02 00:00:00 UTC."},
        {"2016-12-30T23:59:60", "2016-12-30 ends without a leap second."},
        {"next Tuesday", "is not a date and time of UTC"},
    };
    for (const auto &r : refused) {
        uitest::Type(date, r.text);
        QTest::keyClick(date, Qt::Key_Return);
        QTRY_COMPARE(m_boxes->texts.size(), 1);
        QVERIFY2(m_boxes->texts.front().contains(r.message), qPrintable(m_boxes->texts.front()));
        // Emptied for the next round, where the count must be exactly 1 again; a second message
        // for one date would be caught by that count.
        m_boxes->texts.clear();
        // Nothing changed; the dialog waits for another date.
        QVERIFY(dialog->isVisible());
        QCOMPARE(FormatSystem(Form1->CurrentSystem()), before);
        QCOMPARE(Form1->History().Count(), entries);
        QCOMPARE(Action("Undo")->text(), undoBefore);
        QCOMPARE(SortedNames(), QStringList({"Earth", "Moon"}));
    }

    uitest::Type(date, "2016-12-31T23:59:60");
    QTest::keyClick(date, Qt::Key_Return);
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(m_boxes->texts, QStringList());
    QStringList expected = kNames;
    expected.sort();
    QCOMPARE(SortedNames(), expected);
    QCOMPARE(Universe->FEpoch, "2016-12-31T23:59:60Z");
    QCOMPARE(Universe->FIntegrator, TIntegrator::IAS15);
    QVERIFY(Action("IntegratorIAS15")->isChecked());
    // The title of the system, with its date, names the step in the history.
    QCOMPARE(Action("Undo")->text(), "Undo open Solar System on 2016-12-31 23:59:60 UTC");
    // Every body in front of the viewer and the inner planets on screen.
    for (const char *name : {"Sun", "Mercury", "Venus", "Earth", "Mars"}) {
        const TPlanet &b = Body(name);
        QVERIFY2(!b.isHidden() && Universe->rect().contains(b.geometry().center()), name);
    }
    for (const QString &name : kNames)
        QVERIFY2(Body(name).FPosition.z > 0, qPrintable(name));

    // The way back, by its keys.
    Form1->activateWindow();
    // Keyboard shortcuts reach only the active window, and the dialog had the focus until now.
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QTest::keyClick(Form1->Start, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(SortedNames(), QStringList({"Earth", "Moon"}));
    QVERIFY(Universe->FEpoch.isEmpty());
    QCOMPARE(FormatSystem(Form1->CurrentSystem()), before);
    QTest::keyClick(Form1->Start, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(SortedNames(), expected);
    QCOMPARE(Universe->FEpoch, "2016-12-31T23:59:60Z");
}

// Escape leaves everything as it was; Alt+N writes the current moment again.
void TestSolarSystem::dialogCancelled()
{
    QVERIFY(Form1->OpenSystem(":/examples/2-earth-moon.planets"));
    const QByteArray before = FormatSystem(Form1->CurrentSystem());
    const int entries = Form1->History().Count();
    TSolarSystemDialog *dialog = openDialog();
    auto *date = Control<QLineEdit>(dialog, "SolarSystemDate");
    // A date far from today, so that any change by Alt+N or by opening the dialog again can be
    // told from the text typed here.
    uitest::Type(date, "1999-08-11T11:03:00");
    QTest::keyClick(date, Qt::Key_N, Qt::AltModifier);
    // A mnemonic presses its button, which is released a moment later.
    QTRY_VERIFY(date->text() != "1999-08-11T11:03:00");
    TUtcMoment now;
    QVERIFY(ParseUtcText(date->text(), now));
    QCOMPARE(now.year, QDateTime::currentDateTimeUtc().date().year());
    uitest::Type(date, "1999-08-11T11:03:00");
    QTest::keyClick(date, Qt::Key_Escape);
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(FormatSystem(Form1->CurrentSystem()), before);
    QCOMPARE(Form1->History().Count(), entries);
    QCOMPARE(m_boxes->texts, QStringList());
    // Opened again, it shows the current moment, not the text left in it.
    openDialog();
    // The pointer from the first opening is used again, so the test counts on the dialog being
    // hidden when it closes and not deleted.
    QVERIFY(date->text() != "1999-08-11T11:03:00");
    dialog->reject();
}

void TestSolarSystem::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments"); // OUT and FILE stand for paths
    // 0 when the file is written, 2 when the arguments or the date are refused, 1 when the
    // arguments are good but the file cannot be saved.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");   // the start of stderr; "" for nothing
    QTest::addColumn<QString>("epoch"); // in OUT; "" when OUT is not written

    QTest::newRow("a leap second")
        << QStringList{"--solar-system", "2016-12-31T23:59:60", "--output", "OUT"} << 0 << ""
        << "2016-12-31T23:59:60Z";
    QTest::newRow("a date, = form")
        << QStringList{"--output=OUT", "--solar-system=2026-12-17"} << 0 << ""
        << "2026-12-17T00:00:00Z";
    QTest::newRow("the range's end")
        << QStringList{"--solar-system", "2100-01-01T00:00:00", "--output", "OUT"} << 0 << ""
        << "2100-01-01T00:00:00Z";
    const QString usage = "Usage: simulation [FILE.planets]\n";
    QTest::newRow("not a date")
        << QStringList{"--solar-system", "soon", "--output", "OUT"} << 2
        << "simulation: --solar-system: \"soon\" is not a date and time of UTC: write it as "
           "YYYY-MM-DD or YYYY-MM-DDThh:mm:ss, such as 1969-07-20T20:17:40\n" +
               usage
        << "";
    QTest::newRow("no such moment")
        << QStringList{"--solar-system", "2026-02-29", "--output", "OUT"} << 2
        << "simulation: --solar-system: \"2026-02-29\" is no moment of UTC: there is no such "
           "date or time of day\n" +
               usage
        << "";
    // A proper moment outside the range is refused without the usage line, unlike a text that is
    // no moment: the command was written correctly.
    QTest::newRow("after the range")
        << QStringList{"--solar-system", "2100-01-01T00:00:01", "--output", "OUT"} << 2
        << "simulation: the models of the planets and the Moon hold from 1960-01-01 00:00:00 UTC "
           "to 2100-01-01 00:00:00 UTC only, not on 2100-01-01 00:00:01 UTC\n"
        << "";
    QTest::newRow("before the range")
        << QStringList{"--solar-system", "1959-12-31T23:59:59", "--output", "OUT"} << 2
        << "simulation: the models of the planets and the Moon hold from 1960-01-01 00:00:00 UTC "
           "to 2100-01-01 00:00:00 UTC only, not on 1959-12-31 23:59:59 UTC\n"
        << "";
    const QString alone =
        "simulation: --solar-system DATE takes --output OUT.planets and nothing else\n" + usage;
    QTest::newRow("no output") << QStringList{"--solar-system", "2026-12-17"} << 2 << alone << "";
    QTest::newRow("with a file") << QStringList{"--solar-system", "2026-12-17", "FILE", "--output",
                                                "OUT"}
                                 << 2 << alone << "";
    QTest::newRow("with ticks") << QStringList{"--solar-system", "2026-12-17", "--ticks", "5",
                                               "--output",       "OUT"}
                                << 2 << alone << "";
    QTest::newRow("no date") << QStringList{"--output", "OUT", "--solar-system"} << 2
                             << "simulation: missing value after '--solar-system'\n" + usage << "";
    QTest::newRow("an output it cannot write")
        << QStringList{"--solar-system", "2026-12-17", "--output", "NOWHERE"} << 1
        << "simulation: the system cannot be saved to \""
        << "";
}

void TestSolarSystem::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, err);
    QFETCH(QString, epoch);
    const QString output = m_dir->filePath("out.planets");
    for (QString &a : arguments) {
        // Replaced inside the argument, so "--output=OUT" works like the separate form. The match
        // is case-sensitive and leaves the option "--output" itself alone.
        a.replace("OUT", output);
        a.replace("FILE", ":/examples/2-earth-moon.planets");
        // The folder in this path is never created, so the save has to fail.
        a.replace("NOWHERE", m_dir->filePath("no folder/out.planets"));
    }
    const Result r = Run(arguments);
    QCOMPARE(r.status, status);
    if (err.isEmpty())
        QCOMPARE(r.err, QString());
    else
        QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
    // The file exists exactly when the run succeeds; a refused command must not leave an empty or
    // partial one.
    QCOMPARE(QFile::exists(output), !epoch.isEmpty());
    if (epoch.isEmpty()) {
        QVERIFY(r.out.isEmpty());
        return;
    }
    // The very system the program makes for the moment, as a file.
    TSystem s;
    QCOMPARE(ParseSystem(Read(output), s), QString());
    QCOMPARE(s.epoch, epoch);
    TUtcMoment moment;
    QVERIFY(ParseUtcText(epoch, moment));
    // Compared byte for byte, so the separate process and this one must arrive at the same numbers
    // to the last digit.
    QCOMPARE(Read(output), FormatSystem(SolarSystemOn(moment)));
    QCOMPARE(r.out,
             s.title + ": 10 bodies written to \"" + QDir::toNativeSeparators(output) + "\"\n");
}

// The file the command line writes is the system the dialog opens, bit for bit.
void TestSolarSystem::commandLineWritesWhatTheDialogOpens()
{
    const QString output = m_dir->filePath("out.planets");
    QCOMPARE(Run({"--solar-system", "1987-06-15T03:30:00", "--output", output}).status, 0);
    TSolarSystemDialog *dialog = openDialog();
    auto *date = Control<QLineEdit>(dialog, "SolarSystemDate");
    uitest::Type(date, "1987-06-15T03:30:00");
    QTest::keyClick(date, Qt::Key_Return);
    QTRY_VERIFY(!dialog->isVisible());
    // Taken back out of the window, so the numbers have passed through the universe's bodies,
    // while the other side has passed only through the file.
    TSystem shown = Form1->CurrentSystem();
    TSystem written;
    QCOMPARE(ParseSystem(Read(output), written), QString());
    shown.title = written.title; // saving writes no title
    QCOMPARE(FormatSystem(shown), Read(output));
    QCOMPARE(m_boxes->texts, QStringList());
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the code moc
// generates for it has to be included here, after the class.
QTEST_MAIN(TestSolarSystem)
#include "tst_solarsystem.moc"
