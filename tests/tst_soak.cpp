// SPDX-License-Identifier: GPL-3.0-or-later
// A long random session at the real window: a few thousand user actions (good,
// odd and hostile text typed into every field, every button and body clicked,
// the window resized, ticks run, the units and colour dialogs opened and
// closed), with the program's state checked after each action and while each
// modal box is open. SOAK_SEED picks the sequence and SOAK_ACTIONS its length,
// so a failure can be replayed; SOAK_TRACE=1 prints every action as it starts.
#include "platform/application.h"
#include "uitest.h"

#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <random>

using coretest::Finite;
using uitest::Bodies;
using uitest::ShownBoxes;

namespace {

using Random = std::mt19937_64;

const quint64 kDefaultSeed = 1;
const int kDefaultActions = 3000;
// Counts log entries, not actions: the lines noted under a modal box share this room, so an action
// that opens several boxes pushes older actions out sooner.
const int kLogLines = 14;

// Both ends can come up. The caller must keep low <= high, which the standard distribution
// requires.
int Uniform(Random &random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

// The result lies in [low, high), so a roll over a total weight stays below that total, apart from
// rounding.
double Real(Random &random, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(random);
}

bool Chance(Random &random, double p) { return std::bernoulli_distribution(p)(random); }

template <class List> const auto &Pick(Random &random, const List &list)
{
    // The list must not be empty, since size 0 would ask Uniform for the range 0 to -1. The result
    // refers into the list, so the list has to outlive its use. std::size lets plain arrays and Qt
    // lists share this function.
    return list[Uniform(random, 0, int(std::size(list)) - 1)];
}

quint64 EnvNumber(const char *name, quint64 fallback)
{
    bool ok = false;
    // An unset variable reads as an empty string, which does not parse, so it takes the same path
    // to the fallback as text that is no number.
    const quint64 value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

// Text no field should take, or should take with care.
const QStringList &HostileTexts()
{
    // Built once, at the first call, and kept for the whole run, so the references that Pick
    // returns into it stay valid.
    static const QStringList texts = [] {
        QStringList t{"",
                      "-",
                      "+",
                      "1e400",
                      "-1e400",
                      "nan",
                      "inf",
                      "-inf",
                      "NaN",
                      "1e308",
                      "-1e308",
                      "1e-320",
                      "4.9e-324",
                      "1e-400",
                      "0",
                      "-0",
                      "abc",
                      "1,5",
                      "1.5",
                      "  12  ",
                      "\t3\t",
                      "1 2",
                      "2147483648",
                      "-2147483649",
                      "214748364.8",
                      "9e18",
                      "1e300",
                      "99999999999999999999",
                      "1e",
                      "e5",
                      ".",
                      "-.",
                      "1..2",
                      "0x1F",
                      "--1",
                      "1e-",
                      "1e+",
                      "Planets..."};
        // Digits of other scripts, a fraction, invisible and direction marks, a
        // combining accent, an emoji and a lone surrogate.
        for (const char16_t *junk : {u"\u0661\u0662\u0663", u"\uff11\uff12", u"\u00bd", u"1\u200b2",
                                     u"\u202e12", u"1\u03012", u"\U0001F600"})
            t << QString::fromUtf16(junk);
        t << QString(QChar(0xD800)) + u'1';
        // Long digit strings around the range of a double: 400 nines and 1 with 400 zeros lie
        // above its limit of about 1.8e308, the fraction is 1e-351 and below the smallest positive
        // double, while the 270 digits (about -1.2e269) and the 60 ones with e-80 (about 1.1e-21)
        // still fit.
        t << QString(400, u'9') << u'1' + QString(400, u'0') << "0." + QString(350, u'0') + u'1'
          << u'-' + QStringLiteral("123456789").repeated(30) << QString(60, u'1') + "e-80";
        return t;
    }();
    return texts;
}

// ±m × 10^k for k in [-30, 30], written in one of several ways.
QString Magnitude(Random &random)
{
    const int power = Uniform(random, -30, 30);
    const QString sign = Chance(random, 0.5) ? QStringLiteral("-") : QString();
    switch (Uniform(random, 0, 2)) {
    case 0:
        return sign + "1e" + QString::number(power);
    case 1:
        // The mantissa is rounded after it is drawn, so 9.7 with no decimals is written as 10 and
        // the number as, say, 10E5. The capital E covers the other spelling of the exponent.
        return sign + QString::number(Real(random, 1, 10), 'f', Uniform(random, 0, 4)) + u'E' +
               QString::number(power);
    default:
        // The g format chooses plain or exponent notation by the size of the number. Up to 17
        // significant digits are written, enough to name a double exactly.
        return sign + QString::number(Real(random, 1, 10) * std::pow(10.0, power), 'g',
                                      Uniform(random, 1, 17));
    }
}

// A field with the range of values a user would plausibly type into it.
struct Field {
    // The Qt object name of the line edit, which findChild looks up. A name that matches no widget
    // would give a null pointer to enter.
    const char *name;
    double low, high;
    int decimals;
};

// enterBody types into the fields in this order and pairs them with its texts by index.
const Field kEditorFields[] = {
    {"X", -250, 250, 2},    {"Y", -200, 200, 2},    {"Z", -20, 200, 2},  {"VX", -3000, 3000, 0},
    {"VY", -3000, 3000, 0}, {"VZ", -1000, 1000, 0}, {"Mass", 0, 100, 3}, {"Polomer", 0, 3, 3}};
// The range reaches below zero so that ordinary input also produces negative track lengths.
const Field kTrackField{"Track", -2, 30, 1};
const Field kUnitFields[] = {{"DistUni", 1, 9, 0},        {"DistPow", 6, 11, 0},
                             {"MassUni", 1, 9, 0},        {"MassPow", 18, 25, 0},
                             {"VelocityVal", 1, 1000, 0}, {"FrUni", 0, 9, 0},
                             {"FrPow", 0, 20, 0},         {"Day", 0, 2, 0},
                             {"Hours", 0, 23, 0},         {"Minutes", 0, 59, 0},
                             {"Seconds", 0, 59, 2}};

QString Plausible(Random &random, const Field &field)
{
    return QString::number(Real(random, field.low, field.high), 'f', field.decimals);
}

QString FieldText(Random &random, const Field &field)
{
    // Out of 100 texts about 60 are plausible, 25 hostile and 15 of random magnitude.
    const double roll = Real(random, 0, 1);
    if (roll < 0.6)
        return Plausible(random, field);
    if (roll < 0.85)
        return Pick(random, HostileTexts());
    return Magnitude(random);
}

QString NewName(Random &random)
{
    // Three spellings of one name test how case is handled. The small pool, with only 60 rocks
    // beside it, makes names repeat, so a new name often meets a body that already exists.
    static const QStringList names{"Earth", "earth",  "EARTH", "Mars",  "Moon",  "Sun",
                                   "Io",    "Europa", "Titan", "Ceres", "Vesta", "Pluto"};
    if (Chance(random, 0.5))
        return Pick(random, names);
    return QStringLiteral("Rock %1").arg(Uniform(random, 1, 60));
}

// A name to type: a listed one, one differing from it by case, the start of
// one (for the completion), a new one, or hostile text.
QString NameText(Random &random, const QStringList &listed)
{
    // One roll is held against rising bounds: 35% a listed name, 10% its case changed, 10% a
    // prefix, 33% a new name and 12% hostile text. With nothing listed, the first three shares go
    // to new names, which then make up 88%.
    const double roll = Real(random, 0, 1);
    if (!listed.isEmpty()) {
        const QString &name = Pick(random, listed);
        if (roll < 0.35)
            return name;
        // An upper-case name goes to lower case and any other to upper case, so the text differs
        // from the listed name unless it has no letters with case.
        if (roll < 0.45)
            return name == name.toUpper() ? name.toLower() : name.toUpper();
        // A name of five characters is cut to between one and four. The inner max keeps the range
        // valid for names of one character or none.
        if (roll < 0.55)
            return name.left(Uniform(random, 1, std::max(1, int(name.size()) - 1)));
    }
    if (roll < 0.88)
        return NewName(random);
    return Pick(random, HostileTexts());
}

// Printable in a log line, however hostile.
QString Quote(const QString &text)
{
    QString shown;
    for (const QChar c : text.left(40)) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            shown += c;
        else
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    if (text.size() > 40)
        shown += QStringLiteral("... (%1 characters)").arg(text.size());
    return u'"' + shown + u'"';
}

// The most track points a body keeps after a frame drawn with this length.
qint64 Cap(int32_t length) { return length > 0 ? qint64(length) + 2 : length == 0 ? 0 : 1; }

bool Listed(PPlanet cell)
{
    // Compares addresses without following the cell pointer, so the question can be asked even
    // about a cell that is no longer in the list.
    for (const TPlanetNode *node = Universe->FPlanets; node; node = node->next)
        if (node->planet == cell)
            return true;
    return false;
}

QPushButton *Button(const char *name)
{
    // The main window is searched first, then the units dialog, so one click action serves the
    // buttons of both. The result is null if neither has the name.
    auto *button = Form1->findChild<QPushButton *>(QLatin1String(name));
    return button ? button : Preferences->findChild<QPushButton *>(QLatin1String(name));
}

// The message handler that was in place before QuietLog, which passes messages on to it. It must
// be set before QuietLog lets a message through.
QtMessageHandler g_testLog = nullptr;

// The offscreen platform warns at every dialog it shows; the rest goes to the
// test log.
void QuietLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!text.contains(QLatin1String("propagateSizeHints")))
        g_testLog(type, context, text);
}

// Typing needs the window active: the name box completes only with the focus.
void Activate(QWidget *window)
{
    if (window->isActiveWindow())
        return;
    // Lets the activation take effect before the caller sends its first key.
    window->activateWindow();
    QCoreApplication::processEvents();
}

} // namespace

// Drives the program through random actions. randomUse records the state with beginAction, runs
// the row that pickAction draws, then checks with problem. Meanwhile poll runs from a timer, also
// inside the event loops of modal boxes, where it checks the state and answers the box, so that
// the blocked action can return. Both paths report through fail, and randomUse stops at the first
// failure it finds after an action.
class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void randomUse();
    // Qt Test calls this after the test function even when a failed check made that function
    // return early.
    void cleanup();

private:
    // Which state of the units dialog a row of kActions needs: closed, open, or either.
    enum class When { MainWindow, UnitsDialog, Always };
    struct Action {
        const char *name;
        double weight;
        When when;
        // The handler gets its own row, which lets several rows share click and differ in the
        // button and the weight.
        void (TestSoak::*run)(const Action &);
        const char *control = nullptr; // the button a click row clicks
    };
    static const Action kActions[];

    void typeInEditor(const Action &);
    void typeName(const Action &);
    void stepThroughList(const Action &);
    void enterBody(const Action &);
    void typeTrack(const Action &);
    void click(const Action &);
    void clickCircle(const Action &);
    void resizeWindow(const Action &);
    void tick(const Action &);
    void waitForTimer(const Action &);
    void exitAndStartAgain(const Action &);
    void typeInUnits(const Action &);
    void pressEscape(const Action &);
    void closeFrame(const Action &);

    void startProgram();
    void endProgram();
    const Action &pickAction();
    void beginAction();
    // The click goes to the edit and the keys to the receiver, or to the edit as well if the
    // receiver is null. The name box passes its combo box as receiver.
    void enter(QLineEdit *edit, const QString &text, QWidget *receiver = nullptr);
    void poll();
    void answerModal();
    void answer(QWidget *modal);
    void note(const QString &line);
    void fail(const QString &problem);
    void sampleTrackLength();
    // Returns an empty string if nothing is wrong, which fail ignores, so the two can be chained
    // without a test between them.
    QString problem(bool settled) const;
    QByteArray report() const;

    // Optional so that the program can be destroyed and built again in the middle of a session.
    std::optional<uitest::Program> m_program;
    Random m_random;    // the actions and what they type
    Random m_boxRandom; // the answers to modal boxes, seeded afresh for every action
    quint64 m_seed = 0;
    // A member because the log, the report and the seed for the box answers all use the number of
    // the current action.
    int m_index = 0;
    bool m_trace = false;
    bool m_polling = false;
    // A poll that runs while a box is being answered finds that box here and leaves it alone.
    QList<QWidget *> m_answering; // boxes being answered; a tick under one may open another
    QStringList m_log;
    // The first problem found. It is kept here because a check under a modal box runs deep inside
    // the action and cannot end the test function itself.
    QString m_failure;

    // A track may keep up to the cap of any length a frame of this action could
    // have used, or the points it had before the action (a frame cut short by
    // an error trims nothing); after a clean tick, only the current cap.
    qint64 m_trackCap = 0;
    // Set by tick when no box was answered during it, and cleared by beginAction.
    bool m_strictTracks = false;
    // Keyed by address, and the keys are not followed, because a body may be deleted during the
    // action.
    std::map<const TPlanet *, int> m_pointsBefore;

    int m_boxes = 0, m_errorReports = 0, m_colourDialogs = 0, m_ticks = 0, m_cleanTicks = 0;
    int m_added = 0, m_mostBodies = 0, m_restarts = 0;
};

// Weights are relative; rows apply while the units dialog is closed, open, or
// always.
const TestSoak::Action TestSoak::kActions[] = {
    {"type in an editor field", 20, When::MainWindow, &TestSoak::typeInEditor},
    {"type a name", 10, When::MainWindow, &TestSoak::typeName},
    {"step through the list", 4, When::MainWindow, &TestSoak::stepThroughList},
    {"enter a whole body", 3, When::MainWindow, &TestSoak::enterBody},
    {"type a track length", 5, When::MainWindow, &TestSoak::typeTrack},
    {"click", 6, When::MainWindow, &TestSoak::click, "Save"},
    {"click", 3, When::MainWindow, &TestSoak::click, "Collour"},
    {"click", 3, When::MainWindow, &TestSoak::click, "Delete"},
    {"click", 2, When::MainWindow, &TestSoak::click, "SitOn"},
    {"click", 2, When::MainWindow, &TestSoak::click, "LookAt"},
    {"click", 2, When::MainWindow, &TestSoak::click, "Start"},
    {"click", 3, When::MainWindow, &TestSoak::click, "Preferences"},
    {"click a circle", 4, When::MainWindow, &TestSoak::clickCircle},
    {"tick", 8, When::MainWindow, &TestSoak::tick},
    {"wait for the timer", 1, When::MainWindow, &TestSoak::waitForTimer},
    {"exit and start again", 0.1, When::MainWindow, &TestSoak::exitAndStartAgain},
    {"type in a units field", 12, When::UnitsDialog, &TestSoak::typeInUnits},
    {"click", 3, When::UnitsDialog, &TestSoak::click, "Ok"},
    {"click", 1, When::UnitsDialog, &TestSoak::click, "Cancel"},
    {"press Escape in the units dialog", 1, When::UnitsDialog, &TestSoak::pressEscape},
    {"close the units dialog's frame", 1, When::UnitsDialog, &TestSoak::closeFrame},
    {"resize the window", 3, When::Always, &TestSoak::resizeWindow},
};

void TestSoak::initTestCase()
{
    // Text that is formatted or parsed through the default locale then uses the same decimal point
    // on every machine.
    QLocale::setDefault(QLocale::c());
    g_testLog = qInstallMessageHandler(QuietLog);
    // Exit ends the real program; here the next program starts in its place.
    QApplication::setQuitOnLastWindowClosed(false);
    m_seed = EnvNumber("SOAK_SEED", kDefaultSeed);
    m_trace = qEnvironmentVariableIntValue("SOAK_TRACE") != 0;
    m_random.seed(m_seed);
    // Printed before the first action, so that even a crash leaves the seed needed for a replay.
    qInfo("seed %llu", static_cast<unsigned long long>(m_seed));
}

void TestSoak::cleanup()
{
    // The timer already armed fires once more at most, finds the flag cleared and does not arm
    // another.
    m_polling = false;
    endProgram();
}

void TestSoak::startProgram()
{
    m_program.emplace();
    // A body of the new program may get the address of an old one, and a stale count would then
    // raise its limit.
    m_pointsBefore.clear();
}

void TestSoak::endProgram() { m_program.reset(); }

void TestSoak::randomUse()
{
    const int actions = int(EnvNumber("SOAK_ACTIONS", kDefaultActions));
    startProgram();
    // Polling starts once the program exists, because answering a box reads its windows and its
    // universe.
    m_polling = true;
    poll();
    QElapsedTimer clock;
    clock.start();
    for (m_index = 0; m_index < actions; ++m_index) {
        beginAction();
        const int bodiesBefore = Universe->PlanetCount();
        const Action &action = pickAction();
        // Catches what leaves the action directly. Exceptions met while a box is answered are
        // caught in answerModal, before they can reach the event loop.
        try {
            (this->*action.run)(action);
        } catch (const std::exception &error) {
            fail(QStringLiteral("an exception escaped: %1").arg(QString::fromUtf8(error.what())));
        } catch (...) {
            fail(QStringLiteral("an exception of unknown type escaped"));
        }
        // The action may have changed the length. A change from 20 to 50 raises the cap from 22 to
        // 52, and a frame drawn during the action may have used either length.
        sampleTrackLength();
        fail(problem(true));
        QVERIFY2(m_failure.isEmpty(), report().constData());
        // Actions that remove bodies, or a restart that empties the universe, count as zero rather
        // than reducing the total.
        m_added += std::max(0, Universe->PlanetCount() - bodiesBefore);
        m_mostBodies = std::max(m_mostBodies, Universe->PlanetCount());
    }
    const double seconds = clock.elapsed() / 1000.0;
    qInfo("%d actions in %.1f s (%.0f per second): %d bodies added, at most %d at once, "
          "%d ticks (%d direct ones reported nothing), %d modal windows (%d error reports, "
          "%d colour dialogs), %d restarts",
          actions, seconds, actions / std::max(seconds, 1e-3), m_added, m_mostBodies, m_ticks,
          m_cleanTicks, m_boxes, m_errorReports, m_colourDialogs, m_restarts);
    // The session must have done something: the editor took a fair number of bodies.
    if (actions >= kDefaultActions)
        QVERIFY2(m_added >= 20, qPrintable(QStringLiteral("only %1 bodies added").arg(m_added)));
}

const TestSoak::Action &TestSoak::pickAction()
{
    // Clicking Preferences returns with the units dialog still open, so the dialog stays up across
    // actions and its visibility decides which rows apply.
    const When now = Preferences->isVisible() ? When::UnitsDialog : When::MainWindow;
    const auto applies = [now](const Action &a) { return a.when == now || a.when == When::Always; };
    double total = 0;
    for (const Action &a : kActions)
        total += applies(a) ? a.weight : 0;
    // The roll walks down the applicable rows, losing the weight of each row it passes. With the
    // units dialog open the weights are 12, 3, 1, 1, 1 and 3, together 21: a roll of 14 passes the
    // first row, leaves 2, and falls into the click on Ok.
    double roll = Real(m_random, 0, total);
    const Action *chosen = nullptr;
    for (const Action &a : kActions) {
        if (!applies(a))
            continue;
        // Set before the comparison, so a roll that rounding pushes past the last weight still
        // yields the last applicable row. The resize row applies in both states, so there is
        // always one to return.
        chosen = &a;
        if (roll < a.weight)
            break;
        roll -= a.weight;
    }
    return *chosen;
}

void TestSoak::beginAction()
{
    // Seed 1 and action 5 give 1000008. How many draws the boxes take depends on how many open,
    // and a separate generator keeps those draws from shifting the sequence in m_random. The
    // unsigned arithmetic wraps for large seeds, which does no harm.
    m_boxRandom.seed(m_seed * 1000003u + quint64(m_index));
    m_trackCap = Cap(Universe->FTrackLength);
    m_strictTracks = false;
    m_pointsBefore.clear();
    // Taken before the action runs, because problem later allows a body the points it already had.
    for (const TPlanet *b : Bodies())
        m_pointsBefore[b] = b->TrackCount();
}

void TestSoak::sampleTrackLength()
{
    // Within an action the cap can only grow; beginAction sets it afresh.
    m_trackCap = std::max(m_trackCap, Cap(Universe->FTrackLength));
}

void TestSoak::note(const QString &line)
{
    const QString entry = QStringLiteral("%1 %2").arg(m_index).arg(line);
    // Handlers call note before they act, so after a crash the last line traced names the action
    // that was running.
    if (m_trace)
        std::fprintf(stderr, "%s\n", qPrintable(entry));
    m_log << entry;
    // One entry is added per call, so removing one is enough to keep the limit.
    if (m_log.size() > kLogLines)
        m_log.removeFirst();
}

void TestSoak::fail(const QString &problem)
{
    // Later problems are often consequences of the first, so they do not replace it.
    if (m_failure.isEmpty() && !problem.isEmpty())
        m_failure = problem;
}

QByteArray TestSoak::report() const
{
    // Indexes start at 0, so a failure at action 41 needs SOAK_ACTIONS=42 to be reached again.
    QString text = QStringLiteral("seed %1, action %2: %3\nreplay with SOAK_SEED=%1 "
                                  "SOAK_ACTIONS=%4\nlast actions:")
                       .arg(m_seed)
                       .arg(m_index)
                       .arg(m_failure)
                       .arg(m_index + 1);
    for (const QString &line : m_log)
        text += "\n    " + line;
    return text.toUtf8();
}

// What is wrong with the program's state, if anything. Settled: no handler is
// half way through (between actions, not under a modal box).
QString TestSoak::problem(bool settled) const
{
    if (ShownBoxes() > 1)
        return QStringLiteral("%1 message boxes open at once").arg(ShownBoxes());
    if (!Preferences->isVisible() && !Form1->isEnabled())
        return QStringLiteral("the main window is disabled with the units dialog closed");

    // One list holds the names the universe has, the other what the name box shows. They must
    // agree as sets with repeats, and the box must also be in order without regard to case.
    QStringList names, listed;
    Universe->ListNames(names);
    for (int i = 0; i < Form1->PlanetList->count(); ++i)
        listed << Form1->PlanetList->itemText(i);
    const auto caseLess = [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    };
    // Sorting copies makes the comparison independent of the universe's own order and leaves the
    // box's order intact for the check below.
    QStringList sortedNames = names, sortedListed = listed;
    sortedNames.sort();
    sortedListed.sort();
    if (!std::is_sorted(listed.begin(), listed.end(), caseLess) || sortedNames != sortedListed)
        return QStringLiteral("the list shows [%1] for the bodies [%2]")
            .arg(listed.join(", "), names.join(", "));
    // The comparison is case-sensitive, so Earth and earth count as two different names.
    if (sortedNames.removeDuplicates() > 0)
        return QStringLiteral("two bodies share a name: [%1]").arg(names.join(", "));

    const TUniverse &u = *Universe;
    for (double unit : {u.FVelocityUnit, u.FTimeScale, u.FMassUnit, u.FForceScale, u.FDistanceUnit})
        if (!std::isfinite(unit))
            return QStringLiteral("a unit is not finite");
    const qint64 cap = m_strictTracks ? Cap(u.FTrackLength) : m_trackCap;
    for (const TPlanet *b : Bodies()) {
        const bool finite[] = {Finite(b->FPosition), Finite(b->FVelocity), Finite(b->FForce),
                               std::isfinite(b->FMass), std::isfinite(b->FRadius)};
        // Runs parallel to the array above; the index of a failed check picks the word for the
        // message.
        const char *const quantities[] = {"position", "velocity", "force", "mass", "radius"};
        for (int i = 0; i < 5; ++i)
            if (!finite[i])
                return QStringLiteral("the %1 of %2 is not finite")
                    .arg(quantities[i], Quote(b->FName));
        qint64 points = 0;
        for (const TTrackPoint *p = b->FTrack; p; p = p->next, ++points)
            if (!Finite(p->value))
                return QStringLiteral("%1 has a track point that is not finite")
                    .arg(Quote(b->FName));
        const auto before = m_pointsBefore.find(b);
        // Suppose a body has 52 points and the length was cut to 20 by an earlier action. Until a
        // frame trims the track, the cap is 22 but the 52 points remain allowed. After a clean
        // tick the limit is 22.
        const qint64 allowed = m_strictTracks || before == m_pointsBefore.end()
                                   ? cap
                                   : std::max<qint64>(cap, before->second);
        if (points > allowed)
            return QStringLiteral("%1 keeps %2 track points, more than %3 (track length %4)")
                .arg(Quote(b->FName))
                .arg(points)
                .arg(allowed)
                .arg(u.FTrackLength);
    }

    if (settled) {
        // The current body must equal whatever FindPlanet returns for the text in the name box,
        // including its result for a name that no body has. Under a modal box a handler may have
        // updated one and not yet the other.
        if (ActivePlanet != u.FindPlanet(Form1->PlanetList->currentText()))
            return QStringLiteral("the editor's body is not the one named %1")
                .arg(Quote(Form1->PlanetList->currentText()));
        // An anchor may be null, which means the camera is not tied to a body.
        if ((u.FSitOn && !Listed(u.FSitOn)) || (u.FLookAt && !Listed(u.FLookAt)))
            return QStringLiteral("a camera anchor is not among the bodies");
    }
    return {};
}

// ---- Modal boxes ------------------------------------------------------------

// Every modal box an action opens blocks in its own event loop until the poll
// answers it. Each poll arms the next one first: a timer does not fire again
// while its own handler runs, and a box opened under another needs answering.
void TestSoak::poll()
{
    // Returning without arming a timer ends the chain of polls; randomUse has to call poll to
    // start a new one.
    if (!m_polling)
        return;
    QTimer::singleShot(5, this, &TestSoak::poll);
    answerModal();
}

// Checks the program while the box is open, sometimes lets a tick run under
// it, then answers it.
void TestSoak::answerModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    // Answering can process events, which lets the next poll in. That poll must skip the box
    // already in hand but may answer another one opened above it.
    if (!modal || !modal->isVisible() || m_answering.contains(modal))
        return;
    m_answering << modal;
    // This runs from a timer, so an exception must not pass into Qt's event loop. Catching it here
    // also makes sure the box is taken off the list below.
    try {
        answer(modal);
    } catch (const std::exception &error) {
        fail(QStringLiteral("an exception escaped under a modal box: %1")
                 .arg(QString::fromUtf8(error.what())));
    } catch (...) {
        fail(QStringLiteral("an exception of unknown type escaped under a modal box"));
    }
    m_answering.removeOne(modal);
}

void TestSoak::answer(QWidget *modal)
{
    ++m_boxes;
    // Null for the colour dialog and for any other window that is not a message box; the branches
    // below tell those apart.
    auto *box = qobject_cast<QMessageBox *>(modal);
    note(box ? QStringLiteral("    box %1").arg(Quote(box->text()))
             : QStringLiteral("    %1").arg(QString::fromLatin1(modal->metaObject()->className())));
    sampleTrackLength();
    fail(problem(false));
    // Ticks are left out while the units dialog is open, as they are in the rows of kActions.
    if (!Preferences->isVisible() && Chance(m_boxRandom, 0.3)) {
        note(QStringLiteral("    tick under it"));
        // The tick may fail and have an error of its own to report. Processing events afterwards
        // gives a deferred report the chance to appear while this box is still open.
        Form1->Timer1Timer();
        ++m_ticks;
        QCoreApplication::processEvents();
        sampleTrackLength();
        fail(problem(false));
    }
    if (box) {
        if (box->icon() == QMessageBox::Critical)
            ++m_errorReports;
        // Closing the box ends its event loop, and the action blocked behind it goes on once this
        // handler returns.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    } else if (modal == Form1->ColorDiag) {
        ++m_colourDialogs;
        if (Chance(m_boxRandom, 0.6)) {
            const QColor colour(Uniform(m_boxRandom, 0, 255), Uniform(m_boxRandom, 0, 255),
                                Uniform(m_boxRandom, 0, 255));
            note(QStringLiteral("    chose %1").arg(colour.name()));
            // Must come before accept, which takes the dialog's current colour as the chosen one.
            Form1->ColorDiag->setCurrentColor(colour);
            Form1->ColorDiag->accept();
        } else {
            note(QStringLiteral("    cancelled"));
            Form1->ColorDiag->reject();
        }
    } else {
        // The window is closed as well as reported, because the action would otherwise stay
        // blocked in it and the failure would not reach randomUse.
        fail(QStringLiteral("an unexpected modal window"));
        modal->close();
    }
}

// ---- Actions ------------------------------------------------------------------

// Replaces a field's text as a user does: clicks into it, selects everything,
// then types the new text key by key or pastes it.
void TestSoak::enter(QLineEdit *edit, const QString &text, QWidget *receiver)
{
    if (!receiver)
        receiver = edit;
    Activate(edit->window());
    QTest::mouseClick(edit, Qt::LeftButton);
    // With everything selected, the first key or the paste replaces the old text instead of adding
    // to it.
    QTest::keyClick(receiver, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        // Typing an empty text would send no key at all and leave the old text in place.
        QTest::keyClick(receiver, Qt::Key_Backspace);
    } else if (text.size() > 24 || Chance(m_random, 0.3)) {
        // A paste reaches the field as one edit, and long texts go this way to keep the session
        // fast.
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(receiver, Qt::Key_V, Qt::ControlModifier);
    } else {
        // Key by key, the field passes through the unfinished texts too: -1 is first a lone minus,
        // which may open a box before the next key is sent.
        for (const QChar c : text) {
            if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
                QTest::keyClick(receiver, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, receiver, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }
}

void TestSoak::typeInEditor(const Action &)
{
    const Field &field = Pick(m_random, kEditorFields);
    const QString text = FieldText(m_random, field);
    // Logged before the text is entered, so that boxes opened by the typing appear below their
    // cause.
    note(QStringLiteral("type %1 into %2").arg(Quote(text), field.name));
    enter(Form1->findChild<QLineEdit *>(QLatin1String(field.name)), text);
}

void TestSoak::typeName(const Action &)
{
    QStringList names;
    Universe->ListNames(names);
    const QString name = NameText(m_random, names);
    // One time in six each for Enter and Tab; otherwise the name is left as typed.
    const int ending = Uniform(m_random, 0, 5); // now and then Enter or Tab after it
    note(QStringLiteral("type the name %1%2")
             .arg(Quote(name), ending == 0   ? " and Enter"
                               : ending == 1 ? " and Tab"
                                             : ""));
    enter(Form1->PlanetList->lineEdit(), name, Form1->PlanetList);
    if (ending == 0)
        QTest::keyClick(Form1->PlanetList, Qt::Key_Return);
    else if (ending == 1)
        QTest::keyClick(Form1->PlanetList, Qt::Key_Tab);
}

void TestSoak::stepThroughList(const Action &)
{
    const Qt::Key keys[] = {Qt::Key_Down,   Qt::Key_Up,   Qt::Key_PageDown,
                            Qt::Key_PageUp, Qt::Key_Home, Qt::Key_End};
    const Qt::Key key = Pick(m_random, keys);
    // The key code is written in hexadecimal, so the Down key appears as 1000015.
    note(QStringLiteral("press key %1 in the name box").arg(int(key), 0, 16));
    Activate(Form1);
    QTest::mouseClick(Form1->PlanetList->lineEdit(), Qt::LeftButton);
    QTest::keyClick(Form1->PlanetList, key);
}

void TestSoak::enterBody(const Action &)
{
    QStringList names;
    Universe->ListNames(names);
    const QString name = Chance(m_random, 0.85) ? NewName(m_random) : NameText(m_random, names);
    QStringList texts;
    // A field gets a plausible value with probability 0.92 + 0.08 × 0.6 = 0.968, so all eight are
    // plausible in about 77% of the bodies. That leaves enough valid input for Save to add bodies.
    for (const Field &field : kEditorFields)
        texts << (Chance(m_random, 0.92) ? Plausible(m_random, field) : FieldText(m_random, field));
    note(QStringLiteral("enter the body %1: %2, and Save").arg(Quote(name), texts.join(u' ')));
    // The name goes in first because the editor's current body follows the name box.
    enter(Form1->PlanetList->lineEdit(), name, Form1->PlanetList);
    for (qsizetype i = 0; i < texts.size(); ++i)
        enter(Form1->findChild<QLineEdit *>(QLatin1String(kEditorFields[i].name)), texts[i]);
    QTest::mouseClick(Form1->Save, Qt::LeftButton);
}

void TestSoak::typeTrack(const Action &)
{
    const QString text = FieldText(m_random, kTrackField);
    note(QStringLiteral("type %1 into Track").arg(Quote(text)));
    enter(Form1->Track, text);
}

void TestSoak::typeInUnits(const Action &)
{
    const Field &field = Pick(m_random, kUnitFields);
    const QString text = FieldText(m_random, field);
    note(QStringLiteral("type %1 into %2").arg(Quote(text), field.name));
    enter(Preferences->findChild<QLineEdit *>(QLatin1String(field.name)), text);
}

void TestSoak::click(const Action &action)
{
    QPushButton *button = Button(action.control);
    // A disabled button is a normal state here, so it uses up the action without counting as a
    // failure.
    if (!button->isEnabled()) {
        note(QStringLiteral("%1 is disabled").arg(action.control));
        return;
    }
    // The label is logged too, since it shows the state before the click for buttons that toggle,
    // such as Start.
    note(QStringLiteral("click %1 (%2)").arg(action.control, button->text()));
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestSoak::clickCircle(const Action &)
{
    QList<TPlanet *> inView;
    // A widget can count as visible while it lies outside the drawing area, hence the second test.
    // A click is sent only to a circle that overlaps the area.
    for (TPlanet *b : Bodies())
        if (b->isVisible() && b->geometry().intersects(Universe->rect()))
            inView << b;
    // Pick needs at least one entry.
    if (inView.isEmpty()) {
        note(QStringLiteral("no circle in view to click"));
        return;
    }
    TPlanet *body = Pick(m_random, inView);
    note(QStringLiteral("click the circle of %1").arg(Quote(body->FName)));
    QTest::mouseClick(body, Qt::LeftButton);
}

void TestSoak::resizeWindow(const Action &)
{
    // About one resize in seven goes down to sizes as small as 1 x 1, where little or no room is
    // left for drawing.
    const bool tiny = Chance(m_random, 0.15);
    const QSize size = tiny ? QSize(Uniform(m_random, 1, 300), Uniform(m_random, 1, 250))
                            : QSize(Uniform(m_random, 300, 1400), Uniform(m_random, 250, 1000));
    note(QStringLiteral("resize the window to %1 x %2").arg(size.width()).arg(size.height()));
    Form1->resize(size);
}

void TestSoak::tick(const Action &)
{
    note(QStringLiteral("tick"));
    // A box opened by the tick blocks it until answer has counted that box, so an unchanged count
    // after the call means that nothing was reported.
    const int boxes = m_boxes;
    Form1->Timer1Timer();
    ++m_ticks;
    // A tick that reported nothing drew a whole frame.
    m_strictTracks = m_boxes == boxes;
    // Adds one for a clean tick and zero for any other.
    m_cleanTicks += m_strictTracks;
}

void TestSoak::waitForTimer(const Action &)
{
    if (!Form1->Timer1->isActive()) {
        note(QStringLiteral("process events"));
        QCoreApplication::processEvents();
        return;
    }
    note(QStringLiteral("wait for the timer"));
    int fired = 0;
    // The lambda refers to a local variable, so the connection must be cut before this function
    // returns.
    const auto counter = connect(Form1->Timer1, &QTimer::timeout, this, [&fired] { ++fired; });
    QElapsedTimer waited;
    waited.start();
    // The wait also ends when the run stops, as it does after a tick error, and after two seconds
    // at the latest. Boxes opened meanwhile are answered by poll, which runs while this waits.
    while (fired == 0 && Form1->Timer1->isActive() && waited.elapsed() < 2000)
        QTest::qWait(5);
    disconnect(counter);
    m_ticks += fired;
}

void TestSoak::exitAndStartAgain(const Action &)
{
    note(QStringLiteral("click Exit, then start the program again"));
    QTest::mouseClick(Form1->Exit, Qt::LeftButton);
    // Checked before endProgram, while the old windows can still be asked.
    if (Form1->isVisible() || Form1->Timer1->isActive() || Preferences->isVisible())
        fail(QStringLiteral("Exit left the program open or running"));
    // The old program is gone before the new one is built, so the two do not exist side by side.
    endProgram();
    startProgram();
    ++m_restarts;
}

void TestSoak::pressEscape(const Action &)
{
    const Field &field = Pick(m_random, kUnitFields);
    note(QStringLiteral("press Escape in %1").arg(field.name));
    // The key goes to a random field rather than to the dialog, so the field has to let Escape
    // through for the dialog to see it.
    QTest::keyClick(Preferences->findChild<QLineEdit *>(QLatin1String(field.name)), Qt::Key_Escape);
}

void TestSoak::closeFrame(const Action &)
{
    note(QStringLiteral("close the units dialog's frame"));
    // Sends the close event that the frame's own button would cause, a way out of the dialog apart
    // from Ok, Cancel and Escape.
    Preferences->close();
}

int main(int argc, char **argv)
{
    // The application object must exist before any widget is made, and it outlives the test
    // object, which is destroyed first.
    TApplication app(argc, argv);
    TestSoak test;
    // The result is zero when every test passes, and becomes the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soak.moc"
