// SPDX-License-Identifier: GPL-3.0-or-later
// Systems kept in files: opening refuses every kind of bad file with one
// message and leaves the whole program as it was; saving and opening again
// gives back every stored value bit for bit, and the same run from both; a
// failed save leaves the old file whole; the view's menu and the shortcuts
// as the user reaches them.
#include "uitest.h"

#include "ui/systemfile.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTemporaryDir>

#include <bit>
#include <csignal>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using uitest::Bodies;

QByteArray Bits(double d) { return QByteArray::number(std::bit_cast<quint64>(d), 16); }

QByteArray Bits(const TVector &v) { return Bits(v.x) + ' ' + Bits(v.y) + ' ' + Bits(v.z); }

// Everything a file could change, and the picture: stored values bit for bit.
struct State {
    QList<QByteArray> lines;
    QImage picture;

    static State Now(bool withPicture = true)
    {
        State s;
        const TUniverse &u = *Universe;
        s.lines << "units " + Bits(u.FDistanceUnit) + ' ' + Bits(u.FMassUnit) + ' ' +
                       Bits(u.FVelocityUnit) + ' ' + Bits(u.FForceScale) + ' ' +
                       Bits(u.FTimeScale) + ' ' + Bits(u.FGravity);
        s.lines << "track " + QByteArray::number(u.FTrackLength) + ' ' +
                       Form1->Track->text().toUtf8();
        auto name = [](PPlanet cell) { return cell ? (*cell)->FName.toUtf8() : QByteArray("-"); };
        s.lines << "anchors " + name(u.FSitOn) + ' ' + name(u.FLookAt) + ' ' + name(ActivePlanet);
        for (const TPlanet *b : Bodies())
            s.lines << b->FName.toUtf8() + ": " + Bits(b->FPosition) + " / " + Bits(b->FVelocity) +
                           " / " + Bits(b->FMass) + ' ' + Bits(b->FRadius) + ' ' +
                           b->BrushColor().name().toUtf8();
        QStringList listed;
        for (int i = 0; i < Form1->PlanetList->count(); ++i)
            listed << Form1->PlanetList->itemText(i);
        s.lines << "list " + listed.join(',').toUtf8() + " | " +
                       Form1->PlanetList->currentText().toUtf8();
        QStringList fields;
        for (const QLineEdit *e : {Form1->X, Form1->Y, Form1->Z, Form1->VX, Form1->VY, Form1->VZ,
                                   Form1->Mass, Form1->Polomer})
            fields << e->text();
        s.lines << "fields " + fields.join(',').toUtf8() + ' ' + Form1->Save->text().toUtf8() +
                       ' ' + Form1->Start->text().toUtf8();
        if (withPicture)
            s.picture = Universe->FImage->Picture().copy();
        return s;
    }
};

#define COMPARE_STATES(actual, expected)                                                           \
    do {                                                                                           \
        const State &a_ = (actual), &e_ = (expected);                                              \
        QCOMPARE(a_.lines, e_.lines);                                                              \
        QVERIFY2(a_.picture == e_.picture, "the picture changed");                                 \
    } while (false)

QJsonArray Vec(double x, double y, double z) { return {x, y, z}; }

QJsonObject BodyJson(const QString &name, QJsonArray p, QJsonArray v, double mass, double radius,
                     const QString &color)
{
    return {{"name", name}, {"position", p},    {"velocity", v},
            {"mass", mass}, {"radius", radius}, {"color", color}};
}

// A small good system: a star, a planet and its moon, a look-at anchor and a
// track, in units other than the opening ones.
QJsonObject Good()
{
    return {
        {"format", "simulation-system"},
        {"version", 1},
        {"title", "Test system"},
        {"units", QJsonObject{{"distance", 1e9},
                              {"mass", 1e24},
                              {"velocity", 1000},
                              {"forceScale", 0},
                              {"timeScale", 86400}}},
        {"trackSeconds", 2.5},
        {"sitOn", QJsonValue()},
        {"lookAt", "Planet"},
        {"bodies",
         QJsonArray{
             BodyJson("Star", Vec(0, 0, 2e10), Vec(0, -0.1, 0), 2e30, 7e8, "#ffcc33"),
             BodyJson("Planet", Vec(1.5e11, 0, 2e10), Vec(0, 30000, 0), 6e24, 6.4e6, "#3366ff"),
             BodyJson("Moon", Vec(1.504e11, 0, 2e10), Vec(0, 31000, 0), 7e22, 1.7e6, "#cccccc")}},
    };
}

QJsonObject With(QJsonObject o, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        o.remove(key);
    else
        o[key] = value;
    return o;
}

QJsonObject WithUnit(const QString &key, const QJsonValue &value)
{
    return With(Good(), "units", With(Good()["units"].toObject(), key, value));
}

QJsonObject WithBody(int i, const QString &key, const QJsonValue &value)
{
    QJsonArray bodies = Good()["bodies"].toArray();
    bodies[i] = With(bodies[i].toObject(), key, value);
    return With(Good(), "bodies", bodies);
}

QByteArray Text(const QJsonObject &o) { return QJsonDocument(o).toJson(); }

// A key left out of the document (QJsonValue() would be null).
const QJsonValue kMissing(QJsonValue::Undefined);

} // namespace

class TestSystemFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensGoodFile();
    void documentedExampleOpens();
    void refusesBadFile_data();
    void refusesBadFile();
    void everyDoubleReadsBack();
    void roundTrip();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void contextMenuOpensExample();
    void shortcuts_data();
    void shortcuts();
    void toolTip();

private:
    void answerModal();
    QString write(const QString &name, const QByteArray &content);
    // The state a bad file must leave alone: a system opened, a body selected,
    // a few ticks run and a field typed into.
    void busyState();

    std::optional<uitest::Program> m_program;
    std::optional<QTemporaryDir> m_dir;
    QTimer m_modalPoll;
    QStringList m_messages;
    // Answers for the file dialogs, in turn: the file to pick.
    QStringList m_fileAnswers;
    QStringList m_dialogFolders; // where each file dialog started
    QPointer<QFileDialog> m_answered;
};

void TestSystemFile::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    m_modalPoll.setInterval(10);
    connect(&m_modalPoll, &QTimer::timeout, this, &TestSystemFile::answerModal);
}

void TestSystemFile::init()
{
    m_messages.clear();
    m_fileAnswers.clear();
    m_dialogFolders.clear();
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_program.emplace();
    m_modalPoll.start();
}

void TestSystemFile::cleanup()
{
    m_modalPoll.stop();
    m_program.reset();
    m_dir.reset();
}

void TestSystemFile::answerModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        m_messages << box->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        if (dialog == m_answered)
            return;
        m_answered = dialog;
        m_dialogFolders << dialog->directory().absolutePath();
        if (m_fileAnswers.isEmpty()) {
            dialog->reject();
        } else {
            // Typed into the file name field, Enter pressed.
            auto *name = uitest::Control<QLineEdit>(dialog, "fileNameEdit");
            name->setText(m_fileAnswers.takeFirst());
            QTest::keyClick(name, Qt::Key_Return);
        }
    }
}

QString TestSystemFile::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestSystemFile::busyState()
{
    QVERIFY(Form1->OpenSystem(write("base.planets", Text(Good()))));
    Form1->PlanetList->setFocus();
    QTest::keyClicks(Form1->PlanetList->lineEdit(), "Moon");
    QCOMPARE(ActivePlanet, Universe->FindPlanet("Moon"));
    for (int tick = 0; tick < 3; ++tick)
        Form1->Timer1Timer();
    Form1->StartClick(); // running: opening stops it first, good file or bad
    uitest::Type(Form1->Polomer, "12");
    QCOMPARE(m_messages, QStringList());
}

void TestSystemFile::opensGoodFile()
{
    busyState();
    Form1->PlanetList->setFocus();
    QTest::keyClicks(Form1->PlanetList->lineEdit(), "x"); // a new name: add mode
    uitest::Type(Form1->X, "7");
    // Keys the program does not know are left alone: a newer file of the
    // same version still opens.
    QJsonObject newer = With(WithBody(1, "albedo", 0.3), "author", "someone");
    newer = With(newer, "units", With(newer["units"].toObject(), "temperature", 5772));
    const QString path = write("good.planets", Text(newer));
    QVERIFY(Form1->OpenSystem(path));
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(Form1->Start->text(), QStringLiteral("S&tart"));
    QVERIFY(!Form1->Timer1->isActive());
    QCOMPARE(Universe->PlanetCount(), 3);
    // The file lists the bodies in the order they were added: newest first.
    QStringList names;
    Universe->ListNames(names);
    QCOMPARE(names, QStringList({"Moon", "Planet", "Star"}));
    QCOMPARE(Universe->FDistanceUnit, 1e9);
    QCOMPARE(Universe->FVelocityUnit, 1000.0);
    QCOMPARE(Universe->FTimeScale, 86400.0);
    QCOMPARE(Form1->Track->text(), QStringLiteral("2.5"));
    QCOMPARE(Universe->FTrackLength, 25);
    QVERIFY(!Universe->FSitOn);
    QCOMPARE(Universe->FLookAt, Universe->FindPlanet("Planet"));
    QVERIFY(!ActivePlanet);
    QCOMPARE(Form1->PlanetList->currentText(), QString());
    QCOMPARE(Form1->Save->text(), QStringLiteral("&Add"));
    QVERIFY(!Form1->Delete->isEnabled());
    QStringList listed;
    for (int i = 0; i < Form1->PlanetList->count(); ++i)
        listed << Form1->PlanetList->itemText(i);
    QCOMPARE(listed, QStringList({"Moon", "Planet", "Star"}));
    // Drawn: the look-at turned the system so the planet lies ahead.
    const TPlanet &planet = **Universe->FindPlanet("Planet");
    QCOMPARE(planet.FPosition.x, 0.0);
    QVERIFY(!planet.isHidden());
    QCOMPARE(planet.BrushColor(), QColor("#3366ff"));
    QCOMPARE((*Universe->FindPlanet("Star"))->FMass, 2e30);
}

void TestSystemFile::documentedExampleOpens()
{
    QFile doc(SIM_FORMAT_DOC);
    QVERIFY(doc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(doc.readAll());
    const qsizetype start = text.indexOf("```json\n") + 8, end = text.indexOf("```", start);
    QVERIFY(start > 8 && end > start);
    QVERIFY(Form1->OpenSystem(write("doc.planets", text.mid(start, end - start).toUtf8())));
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(Universe->PlanetCount(), 1);
    QCOMPARE((*Universe->FindPlanet("Sun"))->FMass, 1.989e30);
}

void TestSystemFile::refusesBadFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("special"); // "" a file, or how the path is made

    const QByteArray good = Text(Good());
    QTest::newRow("missing file") << QByteArray() << "cannot be read"
                                  << "missing";
    QTest::newRow("folder") << QByteArray() << "is a folder"
                            << "folder";
    QTest::newRow("unreadable") << good << "cannot be read"
                                << "unreadable";
    QTest::newRow("empty") << QByteArray() << "not JSON"
                           << "";
    QTest::newRow("not JSON") << QByteArray("Sun 0 0 0") << "not JSON"
                              << "";
    QTest::newRow("truncated") << good.left(good.size() / 2) << "not JSON"
                               << "";
    QTest::newRow("a list") << QByteArray("[1, 2]") << "not a system file"
                            << "";
    QTest::newRow("other format") << Text(With(Good(), "format", "other")) << "not a system file"
                                  << "";
    QTest::newRow("no format") << Text(With(Good(), "format", kMissing)) << "not a system file"
                               << "";
    QTest::newRow("newer version") << Text(With(Good(), "version", 2)) << "version 2 is newer"
                                   << "";
    QTest::newRow("version 0") << Text(With(Good(), "version", 0)) << "version 0 is unknown"
                               << "";
    QTest::newRow("version text") << Text(With(Good(), "version", "1")) << "\"version\" is not"
                                  << "";
    QTest::newRow("no units") << Text(With(Good(), "units", kMissing)) << "\"units\" is missing"
                              << "";
    QTest::newRow("no time scale")
        << Text(WithUnit("timeScale", kMissing)) << "\"units.timeScale\" is missing"
        << "";
    QTest::newRow("no track") << Text(With(Good(), "trackSeconds", kMissing))
                              << "\"trackSeconds\" is missing"
                              << "";
    QTest::newRow("no sitOn") << Text(With(Good(), "sitOn", kMissing)) << "\"sitOn\" is missing"
                              << "";
    QTest::newRow("no bodies") << Text(With(Good(), "bodies", kMissing)) << "\"bodies\" is missing"
                               << "";
    QTest::newRow("no mass") << Text(WithBody(1, "mass", kMissing))
                             << "\"bodies[1].mass\" is missing"
                             << "";
    QTest::newRow("units a list") << Text(With(Good(), "units", QJsonArray{1}))
                                  << "\"units\" is not an object"
                                  << "";
    QTest::newRow("bodies an object")
        << Text(With(Good(), "bodies", QJsonObject{})) << "\"bodies\" is not a list"
        << "";
    QTest::newRow("body a number")
        << Text(With(Good(), "bodies", QJsonArray{1})) << "\"bodies[0]\" is not an object"
        << "";
    QTest::newRow("two coordinates") << Text(WithBody(0, "position", QJsonArray{1, 2}))
                                     << "\"bodies[0].position\" is not a list of three"
                                     << "";
    QTest::newRow("coordinate text") << Text(WithBody(0, "velocity", QJsonArray{1, "2", 3}))
                                     << "\"bodies[0].velocity[1]\" is not a number"
                                     << "";
    QTest::newRow("mass text") << Text(WithBody(2, "mass", "5")) << "\"bodies[2].mass\" is not a"
                               << "";
    QTest::newRow("name a number") << Text(WithBody(0, "name", 5)) << "\"bodies[0].name\" is not"
                                   << "";
    QTest::newRow("colour by name")
        << Text(WithBody(0, "color", "red")) << "\"bodies[0].color\" is not #rrggbb"
        << "";
    QTest::newRow("short colour") << Text(WithBody(0, "color", "#fff"))
                                  << "\"bodies[0].color\" is not #rrggbb"
                                  << "";
    QTest::newRow("anchor a number") << Text(With(Good(), "lookAt", 3)) << "\"lookAt\" is neither"
                                     << "";
    QByteArray infinite = Text(WithBody(1, "mass", 123456789));
    infinite.replace("123456789", "1e999");
    QTest::newRow("infinite mass") << infinite << "not a finite double"
                                   << "";
    QByteArray nan = Text(WithBody(1, "radius", 123456789));
    nan.replace("123456789", "NaN");
    QTest::newRow("NaN radius") << nan << "not a finite double"
                                << "";
    QTest::newRow("zero distance unit")
        << Text(WithUnit("distance", 0)) << "\"units.distance\" is not greater than 0"
        << "";
    QTest::newRow("negative mass unit")
        << Text(WithUnit("mass", -1e24)) << "\"units.mass\" is not greater than 0"
        << "";
    QTest::newRow("zero velocity unit")
        << Text(WithUnit("velocity", 0)) << "\"units.velocity\" is not greater than 0"
        << "";
    QTest::newRow("negative force scale")
        << Text(WithUnit("forceScale", -1e-3)) << "\"units.forceScale\" is negative"
        << "";
    QTest::newRow("time beyond the dialog")
        << Text(WithUnit("timeScale", 1e22)) << "\"units.timeScale\" is too large"
        << "";
    QTest::newRow("distance unit beyond the dialog")
        << Text(WithUnit("distance", 1e-300)) << "the units dialog could not show"
        << "";
    QTest::newRow("force scale beyond the dialog")
        << Text(WithUnit("forceScale", 1e-300)) << "the units dialog could not show"
        << "";
    QTest::newRow("track beyond 32 bits")
        << Text(With(Good(), "trackSeconds", 214748364.8)) << "\"trackSeconds\" is too large"
        << "";
    QTest::newRow("empty name") << Text(WithBody(2, "name", "")) << "\"bodies[2].name\" is empty"
                                << "";
    QTest::newRow("duplicate name")
        << Text(WithBody(2, "name", "Star")) << "two bodies are named \"Star\""
        << "";
    QTest::newRow("overlong name") << Text(WithBody(0, "name", QString(32768, 'a')))
                                   << "\"bodies[0].name\" is longer than 32767"
                                   << "";
    QTest::newRow("sit on nobody")
        << Text(With(Good(), "sitOn", "Pluto")) << "the anchor \"Pluto\" names no body"
        << "";
    QTest::newRow("look at nobody")
        << Text(With(Good(), "lookAt", "Pluto")) << "the anchor \"Pluto\" names no body"
        << "";
    QTest::newRow("body off every screen")
        << Text(WithBody(0, "position", Vec(1e300, 0, 2e10))) << "cannot be drawn"
        << "";
    QTest::newRow("circle beyond 32 bits") << Text(WithBody(1, "radius", 1e20)) << "cannot be drawn"
                                           << "";
}

void TestSystemFile::refusesBadFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    QFETCH(QString, special);

    QString path;
    if (special == "missing") {
        path = m_dir->filePath("nowhere.planets");
    } else if (special == "folder") {
        path = m_dir->filePath("folder.planets");
        QVERIFY(QDir().mkdir(path));
    } else {
        path = write("bad.planets", content);
        if (special == "unreadable") {
            if (geteuid() == 0)
                QSKIP("root reads files whatever their permissions");
            QVERIFY(QFile::setPermissions(path, {}));
        }
    }

    busyState();
    const State before = State::Now();
    QVERIFY(!Form1->OpenSystem(path));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.front().contains(QDir::toNativeSeparators(path)),
             qPrintable(m_messages[0]));
    QVERIFY2(m_messages.front().contains(problem), qPrintable(m_messages.front()));
    // Stopped, as opening does first; everything else exactly as it was.
    QCOMPARE(Form1->Start->text(), QStringLiteral("S&tart"));
    Form1->StartClick();
    COMPARE_STATES(State::Now(), before);
}

// Any finite double a body can hold, written and read again, keeps its bits:
// random bit patterns (subnormals included) and the edge values.
void TestSystemFile::everyDoubleReadsBack()
{
    std::mt19937_64 random(20261215);
    auto next = [&] {
        double d;
        do
            d = std::bit_cast<double>(random());
        while (!std::isfinite(d));
        return d;
    };
    TSystem system;
    const double edges[] = {0.0,
                            -0.0,
                            5e-324,
                            -5e-324,
                            2.2250738585072014e-308,
                            1.7976931348623157e308,
                            -1.7976931348623157e308,
                            0.1,
                            1e23,
                            9007199254740993.0,
                            123456789012345678.0};
    for (int i = 0; i < 4000; ++i) {
        TSystemBody b;
        b.name = QString::number(i);
        b.position = {next(), next(), next()};
        b.velocity = {next(), next(), next()};
        b.mass = next();
        b.radius = next();
        if (i < int(std::size(edges))) {
            b.mass = edges[i];
            b.position.y = -edges[i];
        }
        system.bodies.push_back(b);
    }
    TSystem back;
    QCOMPARE(ParseSystem(FormatSystem(system), back), QString());
    QCOMPARE(back.bodies.size(), system.bodies.size());
    for (size_t i = 0; i < system.bodies.size(); ++i) {
        const TSystemBody &a = system.bodies[i], &b = back.bodies[i];
        QCOMPARE(Bits(b.position), Bits(a.position));
        QCOMPARE(Bits(b.velocity), Bits(a.velocity));
        QCOMPARE(Bits(b.mass), Bits(a.mass));
        QCOMPARE(Bits(b.radius), Bits(a.radius));
    }
}

void TestSystemFile::roundTrip()
{
    // A state of the program's own making: a system opened, both anchors
    // set, some ticks run, then values no file written by hand would hold.
    QVERIFY(Form1->OpenSystem(write("base.planets", Text(With(Good(), "sitOn", "Star")))));
    for (int tick = 0; tick < 5; ++tick)
        Form1->Timer1Timer();
    TPlanet &moon = **Universe->FindPlanet("Moon");
    moon.FVelocity.z = -0.0;
    moon.FPosition.y += 1e-300;
    (*Universe->FindPlanet("Planet"))->FRadius = 5e-324;
    uitest::Type(Form1->Track, "0.35");
    Universe->FForceScale = 1.0 / 3.0;
    Universe->FMassUnit = 0.1;
    QCOMPARE(m_messages, QStringList());

    const QString path = m_dir->filePath("round.planets");
    QVERIFY(Form1->SaveSystem(path));
    QVERIFY(QFile(path).size() > 0);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().contains("\"-0\""), "a negative zero keeps its sign");
    }
    // Opening ends with a frame, whose camera moves the bodies once more:
    // the saved state meets the same frame.
    Form1->Rearrange();
    const State saved = State::Now(false);
    const int ticks = 12;
    for (int tick = 0; tick < ticks; ++tick)
        Form1->Timer1Timer();
    const State ranFromSaved = State::Now(false);

    QVERIFY(Form1->OpenSystem(path));
    QCOMPARE(m_messages, QStringList());
    // The editor's own lines differ (no body is active after opening); the
    // stored values must not.
    const auto stored = [](const State &s) { return s.lines.mid(0, 2) + s.lines.mid(3, 3); };
    QCOMPARE(stored(State::Now(false)), stored(saved));
    QCOMPARE(Universe->FSitOn, Universe->FindPlanet("Star"));
    QCOMPARE(Universe->FLookAt, Universe->FindPlanet("Planet"));
    for (int tick = 0; tick < ticks; ++tick)
        Form1->Timer1Timer();
    QCOMPARE(stored(State::Now(false)), stored(ranFromSaved));
    QCOMPARE(m_messages, QStringList());
}

void TestSystemFile::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("path is a folder") << "folder";
    QTest::newRow("folder without write permission") << "read-only";
    QTest::newRow("file size limit reached half-way") << "size limit";
}

void TestSystemFile::failedSaveKeepsOldFile()
{
    QFETCH(QString, how);
    QVERIFY(Form1->OpenSystem(":/examples/3-inner-planets.planets"));
    const QByteArray old = "an old file that must stay whole\n";
    const QString folder = m_dir->filePath("keep");
    QVERIFY(QDir().mkdir(folder));
    QString path = folder + "/old.planets";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }

    struct rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    if (how == "folder") {
        path = folder;
    } else if (how == "read-only") {
        if (geteuid() == 0)
            QSKIP("root writes into folders whatever their permissions");
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else {
        // Writing past the limit fails with EFBIG once SIGXFSZ is ignored.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        small.rlim_cur = 200;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    }
    const bool saved = Form1->SaveSystem(path);
    setrlimit(RLIMIT_FSIZE, &before);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!saved);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.front().contains("cannot be saved"), qPrintable(m_messages.front()));
    QFile file(folder + "/old.planets");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    // No half-written file is left beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"old.planets"}));
}

void TestSystemFile::contextMenuOpensExample()
{
    // A right click on a circle or the drawing surface reaches the view's
    // menu; one on the panel does not. Clicks go through the window, as the
    // platform delivers them: a right press becomes a context menu event for
    // the widget under the mouse.
    QVERIFY(Form1->OpenSystem(":/examples/4-jupiter-moons.planets"));
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QMenu *menu = Form1->SystemMenu;
    auto rightClick = [](QWidget *w, QPoint at) {
        QTest::mouseClick(Form1->windowHandle(), Qt::RightButton, {}, w->mapTo(Form1, at));
    };
    TPlanet &jupiter = **Universe->FindPlanet("Jupiter");
    rightClick(&jupiter, jupiter.rect().center());
    QTRY_VERIFY(menu->isVisible());
    menu->close();
    rightClick(Form1->Start, Form1->Start->rect().center());
    QTest::qWait(50);
    QVERIFY(!menu->isVisible());
    QWidget *surface = Universe->FImage;
    rightClick(surface, QPoint(200, 150));
    QTRY_VERIFY(menu->isVisible());
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    QCOMPARE(texts.mid(0, 3), QStringList({"Examples", "Open system…", "Save system as…"}));

    // Examples → "Sun, Earth and Moon", with the mouse.
    QAction *examples = menu->actions().front();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(examples).center());
    QMenu *submenu = examples->menu();
    QTRY_VERIFY(submenu->isVisible());
    QAction *pick = nullptr;
    for (QAction *a : submenu->actions())
        if (a->text() == "Sun, Earth and Moon")
            pick = a;
    QVERIFY(pick);
    QCOMPARE(submenu->actions().size(), 6);
    QTest::mouseClick(submenu, Qt::LeftButton, {}, submenu->actionGeometry(pick).center());
    QTRY_COMPARE(Universe->PlanetCount(), 3);
    QVERIFY(Universe->FindPlanet("Moon"));
    QVERIFY(!menu->isVisible());
    QCOMPARE(m_messages, QStringList());
}

void TestSystemFile::shortcuts_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("name box") << "PlanetList";
    QTest::newRow("position field") << "X";
    QTest::newRow("track field") << "Track";
    QTest::newRow("start button") << "Start";
}

void TestSystemFile::shortcuts()
{
    QFETCH(QString, focus);
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QWidget *target = uitest::Control<QWidget>(Form1, focus);
    if (auto *box = qobject_cast<QComboBox *>(target))
        target = box->lineEdit();
    target->setFocus();

    // Ctrl+O opens a file picked in the dialog.
    QVERIFY(QFile::copy(":/examples/2-earth-moon.planets", m_dir->filePath("em.planets")));
    m_fileAnswers << m_dir->filePath("em.planets");
    QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(Universe->PlanetCount(), 2);
    QCOMPARE(m_fileAnswers, QStringList());
    QCOMPARE(m_messages, QStringList());

    // Ctrl+S saves under a name given without its extension, and the dialog
    // starts in the folder used last.
    QVERIFY(QDir().mkdir(m_dir->filePath("saved")));
    m_fileAnswers << m_dir->filePath("saved/mine");
    // The window is active again once the dialog has gone, as a desktop makes it.
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    target->setFocus();
    QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY2(QFile::exists(m_dir->filePath("saved/mine.planets")),
                 qPrintable(m_dialogFolders.join(',') + " | " + m_messages.join(',') + " | " +
                            QDir(m_dir->filePath("saved")).entryList().join(',')));
    QCOMPARE(m_dialogFolders.size(), 2);
    QCOMPARE(m_dialogFolders[1], QDir(m_dir->path()).absolutePath());
    TSystem system;
    QFile file(m_dir->filePath("saved/mine.planets"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(ParseSystem(file.readAll(), system), QString());
    QCOMPARE(int(system.bodies.size()), 2);

    // A cancelled dialog changes nothing.
    const State before = State::Now();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    target->setFocus();
    QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(m_dialogFolders.size(), 3);
    QCOMPARE(m_dialogFolders[2], QDir(m_dir->filePath("saved")).absolutePath());
    COMPARE_STATES(State::Now(), before);
    QCOMPARE(m_messages, QStringList());
}

void TestSystemFile::toolTip()
{
    const QString tip = Universe->toolTip();
    QVERIFY2(tip.contains("Right-click") && tip.contains("Ctrl+O") && tip.contains("Ctrl+S"),
             qPrintable(tip));
    // The circles and the drawing surface have none of their own: it shows there.
    QVERIFY(Universe->FImage->toolTip().isEmpty());
}

QTEST_MAIN(TestSystemFile)
#include "tst_systemfile.moc"
