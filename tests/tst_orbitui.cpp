// SPDX-License-Identifier: GPL-3.0-or-later
// Orbits in the program: the primaries of the examples however their bodies
// are ordered, bodies given by their orbit in system files, the New body from
// orbit dialog typed into, and the Orbit window on a running system.
#include "uitest.h"

#include "core/history.h"
#include "core/orbit.h"
#include "ui/elementslist.h"
#include "ui/orbitdialog.h"
#include "ui/systemfile.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <numbers>

using namespace uitest;

namespace {

// Radians in one degree. Files and dialog give angles in degrees, while the computed elements hold
// them in radians.
constexpr double kDegree = std::numbers::pi / 180;

// Parses the example afresh on each call, so a caller may change its copy without affecting other
// tests. A missing example ends the whole program, since a helper that returns a value cannot use
// QVERIFY.
QJsonObject Example(const QString &name)
{
    QFile file(":/examples/" + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("No example %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A system of a Sun and the bodies given as JSON objects after it.
QByteArray WithBodies(const QJsonArray &more)
{
    // All the other keys of the example's root stay as they are; only the bodies are replaced. The
    // Sun keeps index 0, so the first body given has index 1 in any message about it.
    QJsonObject root = Example("1-sun-earth-moon.planets");
    QJsonArray bodies{root["bodies"].toArray()[0]};
    for (const QJsonValue &b : more)
        bodies.append(b);
    root["bodies"] = bodies;
    return QJsonDocument(root).toJson();
}

// The body has no position or velocity, so its orbit alone says where it starts. Tests add or
// remove keys to make it invalid.
QJsonObject OrbitBody(const QString &name, const QJsonObject &orbit)
{
    return {
        {"name", name}, {"mass", 6e24}, {"radius", 6e6}, {"color", "#3366ff"}, {"orbit", orbit}};
}

// Angles are in degrees, and in the order inclination, node, argument, anomaly. The size is
// written as "a", which is negative for a hyperbola; a caller who wants a periapsis instead must
// remove "a" first.
QJsonObject Orbit(const QString &primary, double a, double e, double i, double node, double w,
                  double f)
{
    return {{"primary", primary},
            {"a", a},
            {"e", e},
            {"inclination", i},
            {"ascendingNode", node},
            {"argumentOfPeriapsis", w},
            {"trueAnomaly", f}};
}

// The reference points into s, so it holds only while s and its list of bodies are left unchanged.
// An unknown name ends the program, which is why no return follows the loop.
const TBodyValues &Named(const TSystem &s, const QString &name)
{
    for (const TBodyValues &b : s.bodies)
        if (b.name == name)
            return b;
    qFatal("No body %s", qPrintable(name));
}

// The elements of body about primary in s.
TElements ElementsIn(const TSystem &s, const QString &body, const QString &primary)
{
    const TBodyValues &b = Named(s, body), &p = Named(s, primary);
    TVector r, v;
    // Negating the primary's vector into r and then adding the body's gives body minus primary,
    // the relative position. The velocity is done the same way.
    VecNeg(p.position, r), VecAdd(b.position, r, r);
    VecNeg(p.velocity, v), VecAdd(b.velocity, v, v);
    // Relative motion of two bodies depends on the sum of their masses. For the test's Moon and
    // Planet, both 6e24 kg, the sum is 1.2e25; the primary's mass alone would halve the pull and
    // give quite different elements.
    const TElementsResult got = ElementsOf(r, v, kGravity * (b.mass + p.mass));
    if (!got.elements)
        qFatal("No elements: %s", got.reason.c_str());
    return *got.elements;
}

// Distance between two angles in radians, going the shorter way round. A computed 6.2 against 0
// degrees gives d = 6.2, but the result is 2π - 6.2, about 0.083. Without this, an angle just
// below a full turn would fail against 0, as would 330 degrees against -30.
double AngleError(double radians, double degrees)
{
    const double d = std::fmod(std::fabs(radians - degrees * kDegree), 2 * std::numbers::pi);
    return std::min(d, 2 * std::numbers::pi - d);
}

} // namespace

// Qt Test runs each private slot as a test, once per row of its _data function where there is one.
// It calls init and cleanup around every row, so no row sees bodies, history or windows left by
// another.
class TestOrbitUi : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void shuffledPrimaries_data();
    void shuffledPrimaries();
    void orbitInFile();
    void documentedOrbit();
    void refusedOrbits_data();
    void refusedOrbits();
    void newBodyFromOrbit_data();
    void newBodyFromOrbit();
    void orbitWindow();

private:
    std::unique_ptr<Program> m_program;
};

void TestOrbitUi::initTestCase() { QLocale::setDefault(QLocale::c()); }

void TestOrbitUi::init() { m_program = std::make_unique<Program>(); }

// Destroys the program here and not by the next assignment in init, which would build the new one
// while the old one was still alive.
void TestOrbitUi::cleanup() { m_program.reset(); }

void TestOrbitUi::shuffledPrimaries_data()
{
    QTest::addColumn<QString>("example");
    QTest::addColumn<QStringList>("pairs"); // body:primary, "" for the centre of mass
    QTest::newRow("Sun, Earth, Moon")
        << "1-sun-earth-moon.planets" << QStringList{"Sun:", "Earth:Sun", "Moon:Earth"};
    QTest::newRow("Earth, Moon") << "2-earth-moon.planets" << QStringList{"Earth:", "Moon:Earth"};
    QTest::newRow("inner planets")
        << "3-inner-planets.planets"
        << QStringList{"Sun:", "Mercury:Sun", "Venus:Sun", "Earth:Sun", "Mars:Sun"};
    QTest::newRow("Jupiter's moons") << "4-jupiter-moons.planets"
                                     << QStringList{"Jupiter:", "Io:Jupiter", "Europa:Jupiter",
                                                    "Ganymede:Jupiter", "Callisto:Jupiter"};
}

// Each order of the file's bodies gives every body the same primary, read
// from the CSV lines of --elements.
void TestOrbitUi::shuffledPrimaries()
{
    QFETCH(QString, example);
    QFETCH(QStringList, pairs);
    QJsonObject root = Example(example);
    QJsonArray bodies = root["bodies"].toArray();
    // The fixed seed gives the same twelve orders on each run, so a failure can be repeated.
    QRandomGenerator random(27);
    for (int round = 0; round < 12; ++round) {
        // A Fisher-Yates shuffle. The upper bound of bounded is excluded, so k + 1 lets j be any
        // of 0 to k: with three bodies, j is drawn from 0 to 2, then from 0 to 1. Each round
        // shuffles the order left by the round before.
        for (qsizetype k = bodies.size() - 1; k > 0; --k) {
            const qsizetype j = random.bounded(k + 1);
            // The type is spelled out to take a copy. With auto, t would be a reference to the
            // slot, and the next line would overwrite the value to be swapped.
            const QJsonValue t = bodies[k];
            bodies[k] = bodies[j];
            bodies[j] = t;
        }
        root["bodies"] = bodies;
        TSystem system;
        // An empty string from ParseSystem means success; otherwise it is the message.
        QCOMPARE(ParseSystem(QJsonDocument(root).toJson(), system), QString());
        const QStringList lines = ElementsLines(system);
        QCOMPARE(lines.size(), bodies.size());
        for (qsizetype k = 0; k < lines.size(); ++k) {
            // Empty fields are kept by split, so the column numbers below hold even where a field
            // is blank. A body about the centre of mass has an empty second field and so gives
            // "Sun:", the form used in the pairs.
            const QStringList fields = lines[k].split(',');
            QCOMPARE(fields[0], bodies[k].toObject()["name"].toString());
            QVERIFY2(pairs.contains(fields[0] + ':' + fields[1]), qPrintable(lines[k]));
            // Every body of the examples has a bound orbit.
            QVERIFY2(!fields[2].isEmpty() && !fields[8].isEmpty(), qPrintable(lines[k]));
        }
    }
}

// A body given by its orbit starts at its primary's place and motion plus the
// orbit's, a chain of them included; saving writes positions and velocities.
void TestOrbitUi::orbitInFile()
{
    // A parabola has no finite semi-major axis, so the 0 is only a filler. It is removed and a
    // periapsis given instead, because a file must give exactly one of the two.
    QJsonObject parabola = Orbit("Planet", 0, 1, 30, 40, 50, 60);
    parabola.remove("a");
    parabola["periapsis"] = 5e8;
    // Planet comes before Moon and Comet because a primary has to stand earlier in the file than
    // the bodies that name it.
    const QByteArray document =
        WithBodies({OrbitBody("Planet", Orbit("Sun", 2e11, 0.3, 10, 20, 30, 40)),
                    OrbitBody("Moon", Orbit("Planet", 4e8, 0.05, 170, 200, 300, 100)),
                    OrbitBody("Comet", parabola)});
    TSystem s;
    QCOMPARE(ParseSystem(document, s), QString());
    const struct {
        const char *body, *primary;
        // The size is compared as the periapsis q = a(1 - e), which the parabola has too: 2e11 ×
        // 0.7 = 1.4e11 for Planet and 4e8 × 0.95 = 3.8e8 for Moon.
        double q, e, i, node, w, f;
    } want[] = {{"Planet", "Sun", 2e11 * 0.7, 0.3, 10, 20, 30, 40},
                {"Moon", "Planet", 4e8 * 0.95, 0.05, 170, 200, 300, 100},
                {"Comet", "Planet", 5e8, 1, 30, 40, 50, 60}};
    for (const auto &w : want) {
        const TElements el = ElementsIn(s, w.body, w.primary);
        QVERIFY2(std::fabs(el.periapsis / w.q - 1) < 1e-9, w.body);
        QVERIFY2(std::fabs(el.e - w.e) < 1e-9, w.body);
        for (const auto &[got, degrees] : {std::pair{el.i, w.i},
                                           {el.ascendingNode, w.node},
                                           {el.periapsisArgument, w.w},
                                           {el.trueAnomaly, w.f}})
            QVERIFY2(AngleError(got, degrees) < 1e-8, w.body);
    }
    const QJsonArray saved = QJsonDocument::fromJson(FormatSystem(s)).object()["bodies"].toArray();
    // The Sun and the three bodies given by orbits.
    QCOMPARE(saved.size(), 4);
    for (const QJsonValue &b : saved) {
        QVERIFY(b.toObject().contains("position") && b.toObject().contains("velocity"));
        QVERIFY(!b.toObject().contains("orbit"));
    }
}

// The documentation's example of a body given by its orbit opens, and its
// body has the orbit the example gives.
void TestOrbitUi::documentedOrbit()
{
    QFile doc(SIM_FORMAT_DOC);
    QVERIFY(doc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(doc.readAll());
    const qsizetype section = text.indexOf("## Bodies given by their orbit");
    // The 8 skips the fence line itself: three backticks, "json" and the newline. If no fence is
    // found, start becomes 7, and the check below fails for a heading further into the text.
    const qsizetype start = text.indexOf("```json\n", section) + 8;
    const qsizetype end = text.indexOf("```", start);
    QVERIFY(section > 0 && start > section && end > start);
    const QByteArray document = text.mid(start, end - start).toUtf8();
    TSystem s;
    QCOMPARE(ParseSystem(document, s), QString());
    int given = 0;
    for (const QJsonValue &value : QJsonDocument::fromJson(document)["bodies"].toArray()) {
        const QJsonObject body = value.toObject(), orbit = body["orbit"].toObject();
        // A body without the key yields an empty object here; it is given by position and velocity
        // and has no orbit to compare.
        if (orbit.isEmpty())
            continue;
        ++given;
        const TElements el = ElementsIn(s, body["name"].toString(), orbit["primary"].toString());
        // This expects the documented orbits to be sized by "a". One sized by its periapsis would
        // read as 0 here and fail the comparison.
        QVERIFY(std::fabs(*el.a / orbit["a"].toDouble() - 1) < 1e-9);
        QVERIFY(std::fabs(el.e - orbit["e"].toDouble()) < 1e-9);
        QVERIFY(AngleError(el.i, orbit["inclination"].toDouble()) < 1e-8);
        QVERIFY(AngleError(el.ascendingNode, orbit["ascendingNode"].toDouble()) < 1e-8);
        QVERIFY(AngleError(el.periapsisArgument, orbit["argumentOfPeriapsis"].toDouble()) < 1e-8);
        QVERIFY(AngleError(el.trueAnomaly, orbit["trueAnomaly"].toDouble()) < 1e-8);
    }
    // Without this count the loop could pass without comparing a single orbit.
    QVERIFY(given > 0);
    // The program opens it too.
    QTemporaryDir dir;
    QFile file(dir.filePath("doc.planets"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(document) == document.size());
    // Closing writes out what is still buffered, so the program reads the whole document.
    file.close();
    Boxes boxes;
    QVERIFY(Form1->OpenSystem(file.fileName()));
    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(Universe->PlanetCount(), int(s.bodies.size()));
}

void TestOrbitUi::refusedOrbits_data()
{
    QTest::addColumn<QJsonArray>("bodies");
    QTest::addColumn<QString>("words");
    // The valid orbit from which several rows are made; each row breaks one rule, so that its
    // message can have only that cause.
    const QJsonObject good = Orbit("Sun", 2e11, 0.3, 10, 20, 30, 40);
    QJsonObject both = OrbitBody("Planet", good);
    both["position"] = QJsonArray{1, 2, 3};
    QJsonObject neither = OrbitBody("Planet", good);
    neither.remove("orbit");
    QJsonObject sized = good;
    sized["periapsis"] = 1e11;
    QJsonObject unsized = good;
    unsized.remove("a");
    QTest::newRow("both") << QJsonArray{both} << "\"Planet\" gives both an orbit and a position";
    QTest::newRow("neither") << QJsonArray{neither}
                             << "\"Planet\" gives neither its position and velocity nor an orbit";
    QTest::newRow("missing primary")
        << QJsonArray{OrbitBody("Planet", Orbit("Vulcan", 2e11, 0.3, 10, 20, 30, 40))}
        << "the orbit of \"Planet\" names the primary \"Vulcan\", which is no body of the file";
    QTest::newRow("later primary")
        << QJsonArray{OrbitBody("Moon", Orbit("Planet", 4e8, 0, 0, 0, 0, 0)),
                      OrbitBody("Planet", good)}
        << "the orbit of \"Moon\" names the primary \"Planet\", which comes after it";
    QTest::newRow("itself") << QJsonArray{OrbitBody("Planet", Orbit("Planet", 2e11, 0, 0, 0, 0, 0))}
                            << "the orbit of \"Planet\" names the primary \"Planet\"";
    QTest::newRow("a and periapsis")
        << QJsonArray{OrbitBody("Planet", sized)} << "exactly one of \"a\" and \"periapsis\"";
    QTest::newRow("no size") << QJsonArray{OrbitBody("Planet", unsized)}
                             << "exactly one of \"a\" and \"periapsis\"";
    QTest::newRow("ellipse with a < 0")
        << QJsonArray{OrbitBody("Planet", Orbit("Sun", -2e11, 0.3, 10, 20, 30, 40))}
        << "the orbit of \"Planet\" cannot be set up: an ellipse";
    // With e = 3 the asymptotes lie at acos(-1/3), about 109.5 degrees, so 150 is never reached.
    // The negative a is right for a hyperbola, which leaves the anomaly as the only fault.
    QTest::newRow("beyond the asymptotes")
        << QJsonArray{OrbitBody("Planet", Orbit("Sun", -2e11, 3, 10, 20, 30, 150))}
        << "the orbit of \"Planet\" cannot be set up: an open orbit never reaches";
    QTest::newRow("no eccentricity")
        << QJsonArray{OrbitBody("Planet", QJsonObject{{"primary", "Sun"}, {"a", 1e11}})}
        << "\"bodies[1].orbit.e\" is missing";
}

// Refused with one message naming the body, and nothing of the file taken.
void TestOrbitUi::refusedOrbits()
{
    QFETCH(QJsonArray, bodies);
    QFETCH(QString, words);
    TSystem s;
    // A marker: if any part of the file were stored before the refusal, the title or the empty
    // list of bodies would change.
    s.title = "untouched";
    const QString problem = ParseSystem(WithBodies(bodies), s);
    QVERIFY2(problem.contains(words), qPrintable(problem));
    QCOMPARE(s.title, QString("untouched"));
    QVERIFY(s.bodies.empty());
}

void TestOrbitUi::newBodyFromOrbit_data()
{
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QStringList>("typed"); // size, e, i, Ω, ω, f
    QTest::addColumn<QString>("refusal");   // words of the message, "" for none
    QTest::newRow("ellipse about the Earth")
        << "Earth" << QStringList{"0.8", "0.1", "20", "30", "40", "50"} << "";
    // At e = 1.5 the asymptotes are near 132 degrees on either side, so an anomaly of -30 is
    // reachable. The first number is the periapsis here, not the semi-major axis.
    QTest::newRow("hyperbola by its periapsis")
        << "Moon" << QStringList{"0.01", "1.5", "100", "10", "20", "-30"} << "";
    QTest::newRow("about the centre of mass")
        << "Centre of mass of all the bodies" << QStringList{"400", "0", "0", "0", "0", "90"} << "";
    QTest::newRow("not a number") << "Earth" << QStringList{"0.8", "abc", "20", "30", "40", "50"}
                                  << "Invalid value(s) in input field(s)!!";
    // At e = 2 the anomaly must stay below 120 degrees, so 170 is refused though every field holds
    // a valid number.
    QTest::newRow("beyond the asymptotes")
        << "Earth" << QStringList{"0.8", "2", "20", "30", "40", "170"} << "cannot be set up";
    QTest::newRow("inclination past 180°")
        << "Earth" << QStringList{"0.8", "0.1", "190", "30", "40", "50"} << "cannot be set up";
}

// Typed into as a user types: a good orbit adds one body as one change that
// Undo takes back; a refused one shows one message and changes nothing.
void TestOrbitUi::newBodyFromOrbit()
{
    QFETCH(QString, primary);
    QFETCH(QStringList, typed);
    QFETCH(QString, refusal);
    QVERIFY(Form1->OpenSystem(":/examples/1-sun-earth-moon.planets"));
    const int before = Universe->PlanetCount();
    // Kept so that a refused entry can be shown to have left no step in the history.
    const QString undoBefore = Form1->History().UndoName();
    Form1->findChild<QAction *>("NewBodyFromOrbit")->trigger();
    auto *dialog = Form1->findChild<TNewBodyFromOrbit *>("NewBodyFromOrbitDialog");
    QVERIFY(dialog && dialog->isVisible());
    QTest::keyClicks(Control<QLineEdit>(dialog, "OrbitNewName"), "Probe");
    auto *chooser = Control<QComboBox>(dialog, "OrbitNewPrimary");
    chooser->setFocus();
    // Selects the entry by its first letters, as a combo box allows: "Centre" for the centre of
    // mass, the whole name for "Earth". The next line checks that this reached the right one.
    QTest::keyClicks(chooser, primary.left(6));
    QCOMPARE(chooser->currentText(), primary);
    // In the order of the typed column: size, e, i, node, argument, anomaly.
    const char *fields[] = {"OrbitNewSize", "OrbitNewE",        "OrbitNewI",
                            "OrbitNewNode", "OrbitNewArgument", "OrbitNewAnomaly"};
    for (int k = 0; k < 6; ++k)
        Type(Control<QLineEdit>(dialog, fields[k]), typed[k]);
    Type(Control<QLineEdit>(dialog, "OrbitNewMass"), "0.001");
    Type(Control<QLineEdit>(dialog, "OrbitNewRadius"), "0.01");
    // A hyperbola is sized by its periapsis, and says so.
    QCOMPARE(dialog->SizeLabel->text().contains("Periapsis"), typed[1].toDouble() >= 1);

    Boxes boxes;
    Click(dialog, "OrbitNewOk");
    if (!refusal.isEmpty()) {
        // Waits for the message while events are processed, as it need not be there as soon as the
        // click returns.
        QTRY_COMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].contains(refusal), qPrintable(boxes.texts[0]));
        QCOMPARE(Universe->PlanetCount(), before);
        QVERIFY(!FindBody("Probe"));
        QCOMPARE(Form1->History().UndoName(), undoBefore);
        // The dialog stays open, so the entries can be corrected. The rest of the function is for
        // accepted rows only.
        QVERIFY(dialog->isVisible());
        return;
    }
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join('|')));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(Universe->PlanetCount(), before + 1);
    QCOMPARE(Control<QComboBox>("PlanetList")->currentText(), QString("Probe"));
    // Its orbit, about that primary, is the one typed.
    std::vector<TMassPoint> points;
    int probe = -1, host = -1;
    // Each index is taken before the body is appended, so it is the place the body gets in points.
    // The centre of mass matches no name and leaves host at -1, which selects the default TPrimary
    // below.
    for (TPlanet *b : Bodies()) {
        if (b->FName == "Probe")
            probe = int(points.size());
        if (b->FName == primary)
            host = int(points.size());
        points.push_back({b->FPosition, b->FVelocity, b->FMass});
    }
    const TPrimary about = host >= 0 ? TPrimary{TPrimary::Kind::Body, host} : TPrimary{};
    const TElementsResult got = ElementsAbout(points, probe, about, Universe->FGravity);
    QVERIFY(got.elements);
    const TElements &el = *got.elements;
    const double e = typed[1].toDouble(), size = typed[0].toDouble() * Universe->FDistanceUnit;
    QVERIFY(std::fabs(el.e - e) < 1e-9);
    // An ellipse is compared by its semi-major axis and an open orbit by its periapsis, just as
    // the size field was meant when typed. Sizes are typed in distance units, hence the factor
    // above.
    QVERIFY(std::fabs((e < 1 ? *el.a : el.periapsis) / size - 1) < 1e-9);
    // Circular in the plane (the centre of mass's row), f counts from +x.
    QVERIFY(AngleError(el.trueAnomaly, typed[5].toDouble()) < 1e-8);
    QVERIFY(AngleError(el.i, typed[2].toDouble()) < 1e-8);

    QCOMPARE(Form1->History().UndoName(), QString("add Probe"));
    // A single Undo has to remove the body, which shows that adding it was recorded as one change.
    Form1->findChild<QAction *>("Undo")->trigger();
    QCOMPARE(Universe->PlanetCount(), before);
    QVERIFY(!FindBody("Probe"));
}

// The Orbit window on the Moon: its automatic primary is the Earth, another
// can be chosen, it follows the run while shown and is left alone when
// closed.
void TestOrbitUi::orbitWindow()
{
    QVERIFY(Form1->OpenSystem(":/examples/1-sun-earth-moon.planets"));
    QTest::mouseClick(&Body("Moon"), Qt::LeftButton);
    QCOMPARE(Control<QComboBox>("PlanetList")->currentText(), QString("Moon"));
    Form1->findChild<QAction *>("ShowOrbit")->trigger();
    auto *window = Control<QWidget>(Form1, "Orbit");
    QVERIFY(window->isVisible());
    auto *chooser = Control<QComboBox>(window, "OrbitPrimary");
    QCOMPARE(chooser->currentText(), QString("Automatic: Earth"));
    // Reads the label anew on every call, so later calls see whatever the window has refreshed
    // since.
    const auto shown = [window](const char *name) {
        return Control<QLabel>(window, QLatin1String(name))->text();
    };
    const double unit = Universe->FDistanceUnit;
    // The Moon's mean distance, 384 400 km, within its eccentricity.
    QVERIFY2(std::fabs(shown("OrbitA").toDouble() * unit / 3.844e8 - 1) < 0.01,
             qPrintable(shown("OrbitA")));
    QVERIFY2(shown("OrbitPeriod").endsWith(" days"), qPrintable(shown("OrbitPeriod")));

    // Chosen by keys: the Sun instead.
    chooser->setFocus();
    // End goes to the last entry of the list, which the next line expects to be the Sun.
    QTest::keyClick(chooser, Qt::Key_End);
    QCOMPARE(chooser->currentText(), QString("Sun"));
    // The margin is wider than before because the Moon's motion round the Earth, about 1 km/s on
    // top of the Earth's 30, shifts its momentary orbit about the Sun. The period may thus fall on
    // either side of a year, and both units are accepted.
    QVERIFY2(std::fabs(shown("OrbitA").toDouble() * unit / 1.496e11 - 1) < 0.05,
             qPrintable(shown("OrbitA")));
    QVERIFY2(shown("OrbitPeriod").endsWith(" years") || shown("OrbitPeriod").endsWith(" days"),
             qPrintable(shown("OrbitPeriod")));

    // A tick moves the Moon on, and the window with it.
    const QString anomaly = shown("OrbitTrueAnomaly");
    // Calls the timer's handler directly for exactly one tick, without starting the run or waiting
    // for the timer.
    Form1->Timer1Timer();
    QVERIFY(shown("OrbitTrueAnomaly") != anomaly);
    // The refresh must keep the primary the user chose and not fall back to the automatic one.
    QCOMPARE(chooser->currentText(), QString("Sun"));

    // Closed with Escape, it is not refreshed.
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    // Labels keep their text after the window closes, so the same text after another tick shows
    // that the window was not refreshed; the tick above did change it.
    const QString closed = shown("OrbitTrueAnomaly");
    Form1->Timer1Timer();
    QCOMPARE(shown("OrbitTrueAnomaly"), closed);
}

// Supplies a main that creates the application object, which widgets need before they can be made.
// The include after it brings in the moc output for the class, as it is declared in a source file
// and not in a header.
QTEST_MAIN(TestOrbitUi)
#include "tst_orbitui.moc"
