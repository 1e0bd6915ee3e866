// SPDX-License-Identifier: GPL-3.0-or-later
// Systems kept in files: opening refuses every kind of bad file with one
// message and leaves the whole program as it was; saving and opening again
// gives back every stored value bit for bit, and the same run from both; a
// failed save leaves the old file whole; the view's menu and the shortcuts
// as the user reaches them.
#include "uitest.h"

#include "platform/numtext.h"
#include "ui/systemfile.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <bit>
#include <csignal>
#include <limits>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using uitest::Bodies;

// Comparing the raw 64 bits is stricter than ==. 0.0 gives "0" and -0.0 gives "8000000000000000",
// so a lost sign shows up, and a failed comparison prints exactly which bits differ.
QByteArray Bits(double d) { return QByteArray::number(std::bit_cast<quint64>(d), 16); }

QByteArray Bits(const TVector &v) { return Bits(v.x) + ' ' + Bits(v.y) + ' ' + Bits(v.z); }

// Everything a file could change, and the picture: stored values bit for bit.
struct State {
    // The order is fixed: units, track, anchors, one line for each body, the list, the fields.
    // roundTrip() picks lines by index, so a line added or moved here must be followed there.
    QList<QByteArray> lines;
    QImage picture;

    // Without a picture the image stays null, and two null images compare equal, so COMPARE_STATES
    // also works on such states. roundTrip() leaves the picture out because it compares chosen
    // lines only.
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
        // Anchors and the active planet are recorded by name, not by pointer. Another opening may
        // hold the same system in other cells, and the names still compare. "-" stands for no
        // anchor.
        s.lines << "anchors " + name(u.FSitOn) + ' ' + name(u.FLookAt) + ' ' + name(ActivePlanet);
        for (const TPlanet *b : Bodies())
            s.lines << b->FName.toUtf8() + ": " + Bits(b->FPosition) + " / " + Bits(b->FVelocity) +
                           " / " + Bits(b->FMass) + ' ' + Bits(b->FRadius) + ' ' +
                           b->BrushColor().name().toUtf8();
        // The list and the editor fields are kept beside the stored values because a refused file
        // must not disturb them either: a half-typed number or the selected name has to survive as
        // it stood.
        QStringList listed;
        for (int i = 0; i < Form1->PlanetList->count(); ++i)
            listed << Form1->PlanetList->itemText(i);
        s.lines << "list " + listed.join(',').toUtf8() + " | " +
                       Form1->PlanetList->currentText().toUtf8();
        QStringList fields;
        for (const QLineEdit *e : {Form1->X, Form1->Y, Form1->Z, Form1->VX, Form1->VY, Form1->VZ,
                                   Form1->Mass, Form1->Polomer})
            fields << e->text();
        // The captions of Save and Start belong to the state too: they tell add mode from edit
        // mode ("&Add") and running from stopped ("S&top" against "S&tart").
        s.lines << "fields " + fields.join(',').toUtf8() + ' ' + Form1->Save->text().toUtf8() +
                       ' ' + Form1->Start->text().toUtf8();
        // copy() makes a deep copy of the pixels, so frames drawn after this call cannot change
        // the snapshot.
        if (withPicture)
            s.picture = Universe->FImage->Picture().copy();
        return s;
    }
};

// This is a macro and not a function because QCOMPARE and QVERIFY2 return from the function they
// stand in. Here a difference ends the test itself and is reported at its own line. The references
// evaluate each argument once and keep a temporary such as State::Now() alive through both checks.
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
    // sitOn is present but null, which means no anchor; a file without the key is refused.
    // trackSeconds 2.5 becomes a track length of 25, in tenths of a second. The bad files are
    // mostly made by changing one thing here, so this object must itself open without complaint,
    // or those rows would fail for the wrong reason.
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

// The object is taken by value, so the caller's copy stays as it was and calls can be nested. An
// undefined value removes the key, while a null one is stored as JSON null; the two cases must be
// told apart because a null sitOn is valid and a missing one is not.
QJsonObject With(QJsonObject o, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        o.remove(key);
    else
        o[key] = value;
    return o;
}

// The units object is taken out, changed and put back whole, because With() changes one level
// only. WithUnit("mass", -1e24) therefore yields Good() with four units untouched and one
// negative.
QJsonObject WithUnit(const QString &key, const QJsonValue &value)
{
    return With(Good(), "units", With(Good()["units"].toObject(), key, value));
}

// The index must name a body of Good(): 0 is Star, 1 is Planet, 2 is Moon. The same index appears
// in the messages the rows expect, such as "bodies[2].name".
QJsonObject WithBody(int i, const QString &key, const QJsonValue &value)
{
    QJsonArray bodies = Good()["bodies"].toArray();
    bodies[i] = With(bodies[i].toObject(), key, value);
    return With(Good(), "bodies", bodies);
}

// toJson() writes the indented layout here. The "missing comma" row relies on it when it searches
// for a newline and four spaces before a top-level key.
QByteArray Text(const QJsonObject &o) { return QJsonDocument(o).toJson(); }

// A file system of 64 KiB mounted on a folder for its lifetime (root only).
struct SmallDisk {
    QString folder;
    bool mounted = false;
    explicit SmallDisk(const QString &on) : folder(on)
    {
        // execute() returns the exit code, or a negative number if mount could not be started or
        // crashed. Anything but 0 leaves mounted false, and the caller skips its test. The mount
        // hides what the folder held before, so files meant for the small disk must be written
        // afterwards.
        mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", on}) == 0;
    }
    // umount refuses a file system on which a file is still open. Files used on the disk must be
    // closed first, which holds for locals declared after this object, as they are destroyed
    // earlier.
    ~SmallDisk()
    {
        if (mounted)
            QProcess::execute("umount", {folder});
    }
    // A copy would unmount the same folder a second time, so copying is ruled out.
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
};

// A Unix domain socket bound to a path, for its lifetime.
class SocketFile {
public:
    // The path has to fit into sun_path with a terminating zero. If that array has 108 bytes, a
    // name of 107 still fits and one of 108 is refused by the >= test. A failure ends the program,
    // since a constructor cannot use the test macros to leave the test.
    explicit SocketFile(const QString &path) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        // The braces set the whole structure to zero, which also supplies the zero byte after the
        // name copied in below.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (m_fd < 0 || name.size() >= qsizetype(sizeof address.sun_path))
            qFatal("cannot make a socket at %s", name.constData());
        std::copy(name.begin(), name.end(), address.sun_path);
        // bind() is what creates the entry in the file system that the test then tries to open.
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 1) != 0)
            qFatal("cannot bind a socket to %s", name.constData());
    }
    // Closing the descriptor does not remove the path. The entry stays in the folder until the
    // temporary directory is deleted.
    ~SocketFile() { ::close(m_fd); }
    SocketFile(const SocketFile &) = delete;
    SocketFile &operator=(const SocketFile &) = delete;

private:
    int m_fd;
};

// Limits the program's address space to what it uses now and room more, for
// its lifetime.
class AddressSpaceLimit {
public:
    // The limit is worked out from the moment of construction, so memory taken earlier does not
    // eat into the room. Construct it last, just before the call that should run short.
    explicit AddressSpaceLimit(rlim_t room)
    {
        getrlimit(RLIMIT_AS, &m_before);
        QFile statm("/proc/self/statm");
        if (!statm.open(QIODevice::ReadOnly))
            qFatal("no /proc/self/statm");
        // The first field of statm is the whole address space in pages. With 50000 pages of 4096
        // bytes that is 204800000 bytes, and a room of 24 MiB (25165824) sets the limit at
        // 229965824.
        const rlim_t used =
            statm.readAll().split(' ').front().toULongLong() * rlim_t(getpagesize());
        struct rlimit limit = m_before;
        // Only the soft limit is lowered and the hard one is kept. That is why the destructor can
        // raise it again without special rights.
        limit.rlim_cur = used + room;
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            qFatal("cannot limit the address space");
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_before); }
    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;

private:
    struct rlimit m_before {};
};

// A key left out of the document (QJsonValue() would be null).
const QJsonValue kMissing(QJsonValue::Undefined);

} // namespace

// Qt Test calls initTestCase() once, then init() and cleanup() around each test function, and
// around each row where a function of the same name with _data supplies rows. Every row therefore
// starts with a new program, an empty folder and no recorded messages, and no test may count on
// what another left behind. The helpers write() and busyState() work on these per-test members.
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
    void longestName_data();
    void longestName();
    void savedWithInvalidTrack_data();
    void savedWithInvalidTrack();
    void opensAtEdgeOfView();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void contextMenuOpensExample();
    void shortcuts_data();
    void shortcuts();
    void toolTip();

private:
    QString write(const QString &name, const QByteArray &content);
    // The state a bad file must leave alone: a system opened, a body selected,
    // a few ticks run and a field typed into.
    void busyState();

    // These are optionals so that init() can build them and cleanup() destroy them around each
    // test, in a chosen order, instead of living as long as the test object.
    std::optional<uitest::Program> m_program;
    std::optional<QTemporaryDir> m_dir;
    // Answers the message boxes, keeping their texts, and the file dialogs.
    std::optional<uitest::Boxes> m_boxes;
};

// Qt uses the C locale for default-constructed QLocale objects from here on, so such formatting
// writes a decimal point whatever the machine's settings are, as expected texts like "2.5" need.
void TestSystemFile::initTestCase() { QLocale::setDefault(QLocale::c()); }

// The folder comes first, since a test is no use without one, then the program, then the object
// that answers its message boxes and dialogs. cleanup() undoes this backwards.
void TestSystemFile::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_program.emplace();
    m_boxes.emplace();
}

// reset() does nothing on an empty optional, so this also works when init() stopped at the folder
// check. The folder goes last, when the program that may have used files in it has gone.
void TestSystemFile::cleanup()
{
    m_boxes.reset();
    m_program.reset();
    m_dir.reset();
}

// An existing file of that name is replaced. A failure ends the program through qFatal because
// QVERIFY contains a plain return and cannot stand in a function that returns a value. The file is
// closed on return, so the path can be opened at once.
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
    // Typing the name of an existing body into the name box selects it, and the next check
    // confirms that before anything is built on it.
    QTest::keyClicks(Form1->PlanetList->lineEdit(), "Moon");
    QCOMPARE(ActivePlanet, Universe->FindPlanet("Moon"));
    // The timer's slot is called directly, so exactly three ticks run without waiting for real
    // time.
    for (int tick = 0; tick < 3; ++tick)
        Form1->Timer1Timer();
    Form1->StartClick(); // running: a good file stops it, a bad one does not
    // The typed 12 is an edit not yet stored in the body. It shows in the fields line of State, so
    // a refused file that refreshed the editor would be caught.
    uitest::Type(Form1->Polomer, "12");
    QCOMPARE(m_boxes->texts, QStringList());
}

void TestSystemFile::opensGoodFile()
{
    // Opening has to clear all that is set up here: a running timer, a selected body, then add
    // mode with a new name and a typed X. The checks below look at each of them, so starting from
    // an idle program would prove much less.
    busyState();
    Form1->PlanetList->setFocus();
    QTest::keyClicks(Form1->PlanetList->lineEdit(), "x"); // a new name: add mode
    uitest::Type(Form1->X, "7");
    // Keys the program does not know are left alone: a newer file of the
    // same version still opens.
    QJsonObject newer = With(WithBody(1, "albedo", 0.3), "author", "someone");
    newer = With(newer, "units", With(newer["units"].toObject(), "temperature", 5772));
    // The three unknown keys sit at different depths: author at the top, albedo in a body and
    // temperature among the units.
    const QString path = write("good.planets", Text(newer));
    QVERIFY(Form1->OpenSystem(path));
    QCOMPARE(m_boxes->texts, QStringList());
    QCOMPARE(Form1->Start->text(), QStringLiteral("S&tart"));
    QVERIFY(!Form1->Timer1->isActive());
    QCOMPARE(Universe->PlanetCount(), 3);
    // The file lists the bodies in the order they were added: newest first.
    QStringList names;
    // Good() writes Star, Planet, Moon, and the names come back the other way round. The combo box
    // must show the same order.
    Universe->ListNames(names);
    QCOMPARE(names, QStringList({"Moon", "Planet", "Star"}));
    QCOMPARE(Universe->FDistanceUnit, 1e9);
    QCOMPARE(Universe->FVelocityUnit, 1000.0);
    QCOMPARE(Universe->FTimeScale, 86400.0);
    QCOMPARE(Form1->Track->text(), QStringLiteral("2.5"));
    // The field shows seconds while the universe counts tenths: 2.5 becomes 25.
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
    // The file puts the planet at x = 1.5e11. Exactly 0 here means that a frame has been drawn
    // since the bodies were loaded and that its camera turned them.
    QCOMPARE(planet.FPosition.x, 0.0);
    QVERIFY(!planet.isHidden());
    QCOMPARE(planet.BrushColor(), QColor("#3366ff"));
    // The mass unit is 1e24, yet the stored mass equals the 2e30 written in the file: masses in
    // the file are not multiples of the file's own unit.
    QCOMPARE((*Universe->FindPlanet("Star"))->FMass, 2e30);
}

void TestSystemFile::documentedExampleOpens()
{
    QFile doc(SIM_FORMAT_DOC);
    QVERIFY(doc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(doc.readAll());
    // The 8 is the length of the opening fence with its line break. If the fence is not found,
    // indexOf() gives -1 and start is 7, which the check below rejects; a missing closing fence
    // gives end = -1 and fails as well.
    const qsizetype start = text.indexOf("```json\n") + 8, end = text.indexOf("```", start);
    QVERIFY(start > 8 && end > start);
    QVERIFY(Form1->OpenSystem(write("doc.planets", text.mid(start, end - start).toUtf8())));
    QCOMPARE(m_boxes->texts, QStringList());
    QCOMPARE(Universe->PlanetCount(), 1);
    QCOMPARE((*Universe->FindPlanet("Sun"))->FMass, 1.989e30);
}

// A row gives the file's bytes, a piece of text the message must contain, and how the path is
// made. content is used only when special is empty or "unreadable"; the other special rows leave
// it empty. The piece of text should name the particular fault, or a refusal for some other reason
// would pass.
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
    // The content is good on purpose, so only the permissions can be the cause of the refusal.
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
    // Leaving the key out differs from null: Good() itself has a null sitOn and opens.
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
    // This row expects a longer stretch of the message, with its lead-in and its full stop, and so
    // checks how the parts are joined.
    QTest::newRow("title a number")
        << Text(With(Good(), "title", 5)) << "cannot be opened: \"title\" is not a text."
        << "";
    // QJsonDocument cannot write such text itself, so a marker number that occurs nowhere else in
    // the document is written first and then replaced in the bytes. The other rows with odd
    // numbers do the same.
    QByteArray infinite = Text(WithBody(1, "mass", 123456789));
    infinite.replace("123456789", "1e999");
    QTest::newRow("infinite mass") << infinite << "not a finite double"
                                   << "";
    QByteArray nan = Text(WithBody(1, "radius", 123456789));
    nan.replace("123456789", "NaN");
    QTest::newRow("NaN radius") << nan << "not a finite double"
                                << "";
    // The text itself: its encoding, a NUL byte, numbers beyond a double.
    QByteArray nul = good;
    // The NUL is put in front of the first "Planet", so it lands at the very offset that the word
    // had in the good text, which is the offset expected in the message, counted from 0.
    nul.insert(good.indexOf("Planet"), '\0');
    QTest::newRow("NUL byte") << nul
                              << QString("it holds a NUL byte at byte %1, which no text file has")
                                     .arg(good.indexOf("Planet"))
                              << "";
    const QString text = QString::fromUtf8(good);
    // Despite its name this lambda serves UTF-32 too. The encoder's result is only converted when
    // it is turned into a QByteArray, so that has to happen here, while the encoder still exists.
    auto utf16 = [&](QStringConverter::Encoding encoding, bool mark) {
        QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom
                                              : QStringConverter::Flag::Default);
        return QByteArray(encoder(text));
    };
    QTest::newRow("UTF-16 with its mark")
        << utf16(QStringConverter::Utf16LE, true)
        << "it is UTF-16 text (it starts with a UTF-16 byte order mark); system files are UTF-8"
        << "";
    QTest::newRow("UTF-16 big-endian with its mark")
        << utf16(QStringConverter::Utf16BE, true) << "it is UTF-16 text"
        << "";
    // In UTF-16 every second byte of this ASCII text is zero. The row makes sure the message names
    // the encoding and does not stop at the first NUL byte, as it does for the "NUL byte" row.
    QTest::newRow("UTF-16 without a mark")
        << utf16(QStringConverter::Utf16LE, false) << "it looks like UTF-16 text"
        << "";
    QTest::newRow("UTF-32 with its mark")
        << utf16(QStringConverter::Utf32LE, true) << "it is UTF-32 text"
        << "";
    // Here an ASCII character is three zero bytes and then its code, so "{" is 00 00 00 7B. The
    // text must be recognised as UTF-32 and not taken for UTF-16 or for stray NUL bytes.
    QTest::newRow("UTF-32 big-endian without a mark")
        << utf16(QStringConverter::Utf32BE, false) << "it looks like UTF-32 text"
        << "";
    // 0xF6 is ö in Latin-1 but never occurs in UTF-8. The offset is looked up after the
    // replacement, in the bytes that go into the file.
    QByteArray latin1 = good;
    latin1.replace("Moon", "M\xF6ne");
    QTest::newRow("Latin-1 text")
        << latin1
        << QString("it is not UTF-8 text: the byte 0xF6 at byte %1 is no part of a UTF-8 character")
               .arg(latin1.indexOf('\xF6'))
        << "";
    QByteArray plus = Text(WithBody(1, "mass", 123456789));
    // The offset is taken while the marker is still there. The replacement begins at the same
    // byte, so the offset stays right although the length changes.
    const qsizetype plusAt = plus.indexOf("123456789");
    plus.replace("123456789", "+1");
    QTest::newRow("plus sign")
        << plus
        << QString("a syntax error at byte %1: \"+1\" is not a JSON number (a JSON number has no "
                   "plus sign)")
               .arg(plusAt)
        << "";
    // The exponent has twenty digits and does not even fit a 64-bit integer. The number is not
    // zero but would round to zero, and it must be refused and not quietly changed. The smallest
    // value a double can hold, 5e-324, does read back in everyDoubleReadsBack().
    QByteArray tiny = Text(WithBody(1, "mass", 123456789));
    const qsizetype tinyAt = tiny.indexOf("123456789");
    tiny.replace("123456789", "1e-99999999999999999999");
    QTest::newRow("number too close to zero")
        << tiny
        << QString("the number 1e-99999999999999999999 at byte %1 is too close to zero for a "
                   "double")
               .arg(tinyAt)
        << "";
    QByteArray huge = Text(WithBody(1, "mass", 123456789));
    const qsizetype hugeAt = huge.indexOf("123456789");
    huge.replace("123456789", "-2.5E400");
    QTest::newRow("number too large")
        << huge
        << QString("the number -2.5E400 at byte %1 is too large: not a finite double").arg(hugeAt)
        << "";
    QByteArray comma = good;
    // Only the comma itself goes, so the line before "lookAt" runs straight into the next key with
    // nothing else wrong.
    comma.remove(comma.indexOf(",\n    \"lookAt\""), 1);
    QTest::newRow("missing comma") << comma << "not JSON: a syntax error at byte"
                                   << "";
    // What is not a file, or too large to read.
    QTest::newRow("pipe") << QByteArray() << "it is a pipe (FIFO), not a file"
                          << "fifo";
    QTest::newRow("link to a device") << QByteArray() << "it is a device, not a file"
                                      << "device link";
    QTest::newRow("socket") << QByteArray() << "it is a socket, not a file"
                            << "socket";
    // The file is 2^40 bytes, and 2^40 / 2^20 gives the 1048576 MiB in the message.
    QTest::newRow("a terabyte")
        << QByteArray() << "it is 1048576 MiB, larger than the 64 MiB a system file may have"
        << "huge";
    // The file for this row has 48 MiB, under the 64 MiB limit, so it passes the size check and
    // the refusal has to come from the lack of memory.
    QTest::newRow("not enough memory") << QByteArray() << "there is not enough memory to open it"
                                       << "memory";
    QTest::newRow("zero distance unit")
        << Text(WithUnit("distance", 0)) << "\"units.distance\" is not greater than 0"
        << "";
    QTest::newRow("negative mass unit")
        << Text(WithUnit("mass", -1e24)) << "\"units.mass\" is not greater than 0"
        << "";
    QTest::newRow("zero velocity unit")
        << Text(WithUnit("velocity", 0)) << "\"units.velocity\" is not greater than 0"
        << "";
    // Zero is allowed for the force scale, as Good() shows, while the distance, mass and velocity
    // units must be greater than 0. Hence the different wording.
    QTest::newRow("negative force scale")
        << Text(WithUnit("forceScale", -1e-3)) << "\"units.forceScale\" is negative"
        << "";
    QTest::newRow("time beyond the dialog")
        << Text(WithUnit("timeScale", 1e22)) << "\"units.timeScale\" is too large"
        << "";
    // 1e-300 is positive and finite and so passes the simpler checks. It is refused because the
    // user could not see or edit it in the units dialog.
    QTest::newRow("distance unit beyond the dialog")
        << Text(WithUnit("distance", 1e-300)) << "the units dialog could not show"
        << "";
    QTest::newRow("force scale beyond the dialog")
        << Text(WithUnit("forceScale", 1e-300)) << "the units dialog could not show"
        << "";
    // Counted in tenths of a second this is 2147483648, one more than the largest 32-bit signed
    // integer.
    QTest::newRow("track beyond 32 bits")
        << Text(With(Good(), "trackSeconds", 214748364.8)) << "\"trackSeconds\" is too large"
        << "";
    QTest::newRow("empty name") << Text(WithBody(2, "name", "")) << "\"bodies[2].name\" is empty"
                                << "";
    QTest::newRow("duplicate name")
        << Text(WithBody(2, "name", "Star")) << "two bodies are named \"Star\""
        << "";
    // 32768 characters is one more than the limit named in the message. longestName() checks the
    // same border against the name box itself.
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
    // Declared outside the branches so that the socket stays bound and listening while the program
    // tries to open it.
    std::optional<SocketFile> socket;
    if (special == "missing") {
        path = m_dir->filePath("nowhere.planets");
    } else if (special == "folder") {
        path = m_dir->filePath("folder.planets");
        QVERIFY(QDir().mkdir(path));
    } else if (special == "fifo") {
        path = m_dir->filePath("fifo.planets");
        // Opening a pipe that has no writer for reading normally blocks, so the program has to see
        // what the path is before it opens it. Otherwise this row would hang and not fail.
        QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (special == "device link") {
        path = m_dir->filePath("zero.planets");
        // /dev/zero has no end, and the link hides it behind an ordinary name. The check must look
        // at what the link leads to.
        QVERIFY(QFile::link("/dev/zero", path));
    } else if (special == "socket") {
        path = m_dir->filePath("socket.planets");
        socket.emplace(path);
        QVERIFY(QFileInfo::exists(path));
    } else if (special == "huge" || special == "memory") {
        // Sparse: a terabyte takes no room on the disk, but reading it would
        // take all the time and memory there is.
        path = write("huge.planets", QByteArray());
        QVERIFY(QFile::resize(path, special == "huge" ? qint64(1) << 40 : qint64(48) << 20));
    } else {
        path = write("bad.planets", content);
        if (special == "unreadable") {
            if (geteuid() == 0)
                QSKIP("root reads files whatever their permissions");
            QVERIFY(QFile::setPermissions(path, {}));
        }
    }

    // The bad file is ready before this, so nothing but the attempt to open it comes between the
    // snapshot and the comparison.
    busyState();
    // Still running, but no tick falls due while the message is answered.
    Form1->Timer1->setInterval(3600 * 1000);
    const State before = State::Now();
    // Set after the busy state and the snapshot are in place, so the room is counted on top of the
    // memory they take.
    std::optional<AddressSpaceLimit> limit;
    if (special == "memory") {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer reserves more address space than any limit allows");
#endif
        // Room for the message box, none for the file's 48 MiB.
        limit.emplace(24 << 20);
    }
    QVERIFY(!Form1->OpenSystem(path));
    // The limit is lifted before the checks, which need memory themselves, for the second picture
    // among other things.
    limit.reset();
    // Exactly one message: none would leave the user without a reason, and two would mean that the
    // refusal was reported twice.
    QCOMPARE(m_boxes->texts.size(), 1);
    QVERIFY2(m_boxes->texts.front().contains(QDir::toNativeSeparators(path)),
             qPrintable(m_boxes->texts[0]));
    QVERIFY2(m_boxes->texts.front().contains(problem), qPrintable(m_boxes->texts.front()));
    // The run goes on, and everything else is exactly as it was.
    QCOMPARE(Form1->Start->text(), QStringLiteral("S&top"));
    QVERIFY(Form1->Timer1->isActive());
    COMPARE_STATES(State::Now(), before);
}

// Any finite double a body can hold, written and read again, keeps its bits:
// random bit patterns (subnormals included) and the edge values.
void TestSystemFile::everyDoubleReadsBack()
{
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937_64 random(20261215);
    auto next = [&] {
        double d;
        // A pattern whose eleven exponent bits are all set is an infinity or a NaN, about one in
        // 2048, and is drawn again. The subnormals are just as frequent, so the 32000 numbers
        // drawn below hold about sixteen of them.
        do
            d = std::bit_cast<double>(random());
        while (!std::isfinite(d));
        return d;
    };
    // The units and the track stay at the defaults of TSystem, which must therefore be acceptable
    // to ParseSystem() as they are.
    TSystem system;
    // Among these are the smallest subnormal, the smallest normal and the largest double.
    // 9007199254740993 is 2^53 + 1, which no double holds: the compiler stores a neighbour, and it
    // is the neighbour that must come back.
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
        TBodyValues b;
        // The running number keeps the names different, as two bodies of one name would be
        // refused.
        b.name = QString::number(i);
        b.position = {next(), next(), next()};
        b.velocity = {next(), next(), next()};
        b.mass = next();
        b.radius = next();
        // The first eleven bodies carry the edge values, once as the mass and once with the sign
        // turned as a coordinate, so number and list entry are both covered.
        if (i < int(std::size(edges))) {
            b.mass = edges[i];
            b.position.y = -edges[i];
        }
        system.bodies.push_back(b);
    }
    TSystem back;
    // ParseSystem() returns the problem as text and an empty string on success. It takes these
    // huge coordinates and negative masses; whether a system can be drawn is judged only when the
    // program opens it.
    QCOMPARE(ParseSystem(FormatSystem(system), back), QString());
    QCOMPARE(back.bodies.size(), system.bodies.size());
    for (size_t i = 0; i < system.bodies.size(); ++i) {
        const TBodyValues &a = system.bodies[i], &b = back.bodies[i];
        // The bits are compared, not the values, since == would accept 0.0 for -0.0.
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
    // Values are set directly in the bodies and the universe, past the editor and its checks, to
    // put in numbers that typing would hardly produce: a negative zero, the smallest subnormal and
    // a third.
    TPlanet &moon = **Universe->FindPlanet("Moon");
    moon.FVelocity.z = -0.0;
    moon.FPosition.y += 1e-300;
    (*Universe->FindPlanet("Planet"))->FRadius = 5e-324;
    uitest::Type(Form1->Track, "0.35");
    Universe->FForceScale = 1.0 / 3.0;
    Universe->FMassUnit = 0.1;
    QCOMPARE(m_boxes->texts, QStringList());

    const QString path = m_dir->filePath("round.planets");
    QVERIFY(Form1->SaveSystem(path));
    QVERIFY(QFile(path).size() > 0);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The searched text includes the quotation marks: the file holds a negative zero as the
        // string "-0" and not as a bare number.
        QVERIFY2(file.readAll().contains("\"-0\""), "a negative zero keeps its sign");
    }
    // Opening ends with a frame, whose camera moves the bodies once more:
    // the saved state meets the same frame.
    Form1->Rearrange();
    const State saved = State::Now(false);
    const int ticks = 12;
    // The saved system runs on for twelve ticks before the file is opened, and the opened one runs
    // the same number below. Equal results show that nothing which steers the motion was left out
    // of the file, even if the values matched at the start.
    for (int tick = 0; tick < ticks; ++tick)
        Form1->Timer1Timer();
    const State ranFromSaved = State::Now(false);

    QVERIFY(Form1->OpenSystem(path));
    QCOMPARE(m_boxes->texts, QStringList());
    // The editor's own lines differ (no body is active after opening); the
    // stored values must not.
    const auto stored = [](const State &s) { return s.lines.mid(0, 2) + s.lines.mid(3, 3); };
    QCOMPARE(stored(State::Now(false)), stored(saved));
    QCOMPARE(Universe->FSitOn, Universe->FindPlanet("Star"));
    QCOMPARE(Universe->FLookAt, Universe->FindPlanet("Planet"));
    for (int tick = 0; tick < ticks; ++tick)
        Form1->Timer1Timer();
    QCOMPARE(stored(State::Now(false)), stored(ranFromSaved));
    QCOMPARE(m_boxes->texts, QStringList());
}

void TestSystemFile::longestName_data()
{
    QTest::addColumn<int>("beyond"); // characters beyond what the name box holds
    QTest::addColumn<bool>("opens");
    QTest::newRow("as long as the name box holds") << 0 << true;
    QTest::newRow("one character more") << 1 << false;
}

// Every name the editor can give a body opens again; a longer one is refused.
void TestSystemFile::longestName()
{
    QFETCH(int, beyond);
    QFETCH(bool, opens);
    // The limit is read from the name box and not written as a number, so the file format and the
    // editor cannot drift apart unnoticed.
    const int longest = Form1->PlanetList->lineEdit()->maxLength();
    const QString name(longest + beyond, u'n');
    const QString path = write("long.planets", Text(WithBody(2, "name", name)));
    QCOMPARE(Form1->OpenSystem(path), opens);
    if (opens) {
        QCOMPARE(m_boxes->texts, QStringList());
        QCOMPARE(Universe->PlanetCount(), 3);
        QVERIFY(Universe->FindPlanet(name));
        QVERIFY(Form1->PlanetList->findText(name) >= 0);
    } else {
        QCOMPARE(m_boxes->texts.size(), 1);
        QVERIFY2(m_boxes->texts.front().contains(
                     QString("\"bodies[2].name\" is longer than %1 characters").arg(longest)),
                 qPrintable(m_boxes->texts.front().left(200)));
        // Each row starts with a new program, so a refused file leaves no bodies at all.
        QCOMPARE(Universe->PlanetCount(), 0);
    }
}

void TestSystemFile::savedWithInvalidTrack_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("not a number") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("too long a track") << "1e300";
}

// A Track field the program refused has not changed the track: the saved
// system keeps the length the track had, and opens again with it.
void TestSystemFile::savedWithInvalidTrack()
{
    // The three rows fail in different ways: text that is no number, no text, and a number too
    // large for a track. In each case the field keeps what was typed while FTrackLength keeps the
    // 25 that came from Good().
    QFETCH(QString, typed);
    QVERIFY(Form1->OpenSystem(write("base.planets", Text(Good()))));
    uitest::Type(Form1->Track, typed);
    QCOMPARE(Form1->Track->text(), typed);
    const int32_t had = Universe->FTrackLength;
    const QString path = m_dir->filePath("saved.planets");
    QVERIFY(Form1->SaveSystem(path));
    // Another system is opened in between, and its track is checked to differ. Without that,
    // finding the old length again would prove nothing, as it might simply never have changed.
    QVERIFY(Form1->OpenSystem(":/examples/2-earth-moon.planets"));
    QVERIFY(Universe->FTrackLength != had);

    QVERIFY(Form1->OpenSystem(path));
    QCOMPARE(Universe->FTrackLength, had);
    QCOMPARE(Form1->Track->text(), RealToText(had / 10.0));
    // The number of messages is left open, since it depends on what was typed and when the field
    // was checked. Whatever appeared must be the input complaint, so neither saving nor opening
    // may have added one.
    for (const QString &message : std::as_const(m_boxes->texts))
        QCOMPARE(message, QStringLiteral("Invalid value in input field!!"));
}

// A body whose circle lies just inside the range of screen coordinates of
// this view opens: the trial drawing before opening draws on a view of the
// real one's size, where the circle's left edge and the start of the body's
// force arrow are the least coordinate there is.
void TestSystemFile::opensAtEdgeOfView()
{
    // The position is worked out from the real width. At a width of 800, halfWidth is 400 and x is
    // -2147484046.5; adding 400 and taking off 1.5 gives -2147483648, the least 32-bit integer.
    const double halfWidth = Universe->width() / 2.0;
    QVERIFY(halfWidth > 100);
    // One metre a pixel at depth 0; a circle of one pixel is three wide with
    // its bounds, so its left edge is the body's x + halfWidth - 1.5.
    const double x = -2147483648.0 - halfWidth + 1.5;
    QJsonObject units = Good()["units"].toObject();
    units["distance"] = 1;
    units["forceScale"] = 1;
    QJsonObject o = With(Good(), "units", units);
    // The look-at anchor of Good() has to go: it names Planet, which is not in this system, and
    // the file would be refused for that.
    o = With(o, "lookAt", QJsonValue());
    o = With(o, "bodies",
             QJsonArray{BodyJson("Edge", Vec(x, 0, 0), Vec(0, 0, 0), 1, 1e-3, "#ffffff")});
    QVERIFY(Form1->OpenSystem(write("edge.planets", Text(o))));
    QCOMPARE(m_boxes->texts, QStringList());
    const TPlanet &edge = **Universe->FindPlanet("Edge");
    QCOMPARE(edge.x(), std::numeric_limits<int32_t>::min());
    QVERIFY(!edge.isHidden());

    // A pixel further is beyond the range, and refused.
    o = With(o, "bodies",
             QJsonArray{BodyJson("Edge", Vec(x - 1, 0, 0), Vec(0, 0, 0), 1, 1e-3, "#ffffff")});
    QVERIFY(!Form1->OpenSystem(write("beyond.planets", Text(o))));
    QCOMPARE(m_boxes->texts.size(), 1);
    QVERIFY2(m_boxes->texts.front().contains("cannot be drawn"),
             qPrintable(m_boxes->texts.front()));
}

void TestSystemFile::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("words");
    QTest::newRow("path is a folder") << "folder"
                                      << "cannot be saved";
    QTest::newRow("folder without write permission") << "read-only"
                                                     << "cannot be saved";
    QTest::newRow("file size limit reached half-way")
        << "size limit"
        << "it could not be written whole: the file would be larger than the "
           "system allows";
    QTest::newRow("disk full half-way")
        << "disk full"
        << "it could not be written whole: there is no space left on the disk";
}

void TestSystemFile::failedSaveKeepsOldFile()
{
    QFETCH(QString, how);
    QFETCH(QString, words);
    // Forty bodies: a file of a few pages.
    TSystem system;
    // The size matters: the file must be well over the 200 bytes of the size limit and over two
    // pages for the full disk, so that writing starts and then fails part of the way.
    for (int i = 0; i < 40; ++i)
        system.bodies.push_back({QString("body %1").arg(i),
                                 {1e9 * i, 0, 1e10},
                                 {0, 1e3, 0},
                                 1e24,
                                 1e6,
                                 QColor(Qt::cyan)});
    QVERIFY(Form1->OpenSystem(write("forty.planets", FormatSystem(system))));
    const QByteArray old = "an old file that must stay whole\n";
    const QString folder = m_dir->filePath("keep");
    QVERIFY(QDir().mkdir(folder));
    // Mounted before the old file is written, so that the file lies on the small disk. It is
    // declared ahead of the file read at the end, which is therefore closed before the disk is
    // unmounted.
    std::optional<SmallDisk> disk;
    if (how == "disk full") {
        if (geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        disk.emplace(folder);
        if (!disk->mounted)
            QSKIP("no small file system could be mounted here");
    }
    QString path = folder + "/old.planets";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }

    struct rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    if (how == "folder") {
        // Here the folder itself is the target, and the old file inside it must still be untouched
        // afterwards.
        path = folder;
    } else if (how == "read-only") {
        if (geteuid() == 0)
            QSKIP("root writes into folders whatever their permissions");
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else if (how == "size limit") {
        // Writing past the limit fails with EFBIG once SIGXFSZ is ignored.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        small.rlim_cur = 200;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    } else {
        // Filled up but for one page, less than the file needs.
        QFile filler(folder + "/filler");
        // Unbuffered, so that each write() goes to the disk and its result tells whether the page
        // really fitted.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray page(4096, 'x');
        while (filler.write(page) == page.size()) {
        }
        filler.close();
        // Shortening the filler gives one page of 4096 bytes back. The next check makes sure that
        // the system needs more than 8192, so the save can begin but not finish.
        QVERIFY(filler.resize(filler.size() - page.size()));
        QVERIFY(FormatSystem(system).size() > 2 * page.size());
    }
    // The result is only kept here. A check that failed at this point would leave the function
    // with the limit and the permissions still changed, so both are put back first.
    const bool saved = Form1->SaveSystem(path);
    setrlimit(RLIMIT_FSIZE, &before);
    // With write permission back, the folder can be emptied and removed when the test ends.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!saved);
    QCOMPARE(m_boxes->texts.size(), 1);
    QVERIFY2(m_boxes->texts.front().contains("cannot be saved"),
             qPrintable(m_boxes->texts.front()));
    QVERIFY2(m_boxes->texts.front().contains(words), qPrintable(m_boxes->texts.front()));
    QFile file(folder + "/old.planets");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    // No half-written file is left beside it.
    QFile::remove(folder + "/filler");
    // Hidden files are listed as well, because a temporary file left by the failed save might have
    // a name starting with a dot.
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
    // The click is sent to the window, with the point mapped from the widget to the form. Sending
    // it to the widget directly would skip the search for the widget under the mouse, which is
    // part of what is tested.
    auto rightClick = [](QWidget *w, QPoint at) {
        QTest::mouseClick(Form1->windowHandle(), Qt::RightButton, {}, w->mapTo(Form1, at));
    };
    TPlanet &jupiter = **Universe->FindPlanet("Jupiter");
    rightClick(&jupiter, jupiter.rect().center());
    QTRY_VERIFY(menu->isVisible());
    // Closed before the next click, since an open menu takes the mouse for itself and the click
    // would not reach the panel.
    menu->close();
    rightClick(Form1->Start, Form1->Start->rect().center());
    // That something does not appear cannot be waited for, so the menu simply gets 50 ms in which
    // it could show.
    QTest::qWait(50);
    QVERIFY(!menu->isVisible());
    QWidget *surface = Universe->FImage;
    rightClick(surface, QPoint(200, 150));
    QTRY_VERIFY(menu->isVisible());
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    // The first three entries are checked in their order. Those below may stand anywhere in the
    // menu, but must be present under exactly these texts; the undo entry names the system opened
    // last.
    QCOMPARE(texts.mid(0, 3), QStringList({"Examples", "Open system…", "Save system as…"}));
    for (const char *more : {"&Integrator", "Show &elapsed time", "&Diagnostics…",
                             "Undo open Jupiter and its four large moons", "Redo", "Back one tick",
                             "Forward one tick", "History…"})
        QVERIFY2(texts.contains(more), more);

    // Examples → "Sun, Earth and Moon", with the mouse.
    QAction *examples = menu->actions().front();
    // The entry is clicked and its submenu is not opened by code, so the way the user takes is
    // tested. The geometry is only useful while the menu is shown, which the wait above ensures.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(examples).center());
    QMenu *submenu = examples->menu();
    QTRY_VERIFY(submenu->isVisible());
    QAction *pick = nullptr;
    for (QAction *a : submenu->actions())
        if (a->text() == "Sun, Earth and Moon")
            pick = a;
    QVERIFY(pick);
    // The seven examples, a separator, and Solar System on a date….
    QCOMPARE(submenu->actions().size(), 9);
    QCOMPARE(submenu->actions().back()->objectName(), "SolarSystemOnDate");
    QTest::mouseClick(submenu, Qt::LeftButton, {}, submenu->actionGeometry(pick).center());
    QTRY_COMPARE(Universe->PlanetCount(), 3);
    QVERIFY(Universe->FindPlanet("Moon"));
    QVERIFY(!menu->isVisible());
    QCOMPARE(m_boxes->texts, QStringList());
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
    // The rows name the control that has the focus, text fields among them, because a field with
    // the focus sees the keys first and must not swallow the shortcuts.
    QWidget *target = uitest::Control<QWidget>(Form1, focus);
    // In an editable combo box the keys go to the line edit inside, so that is where the focus and
    // the key presses are sent.
    if (auto *box = qobject_cast<QComboBox *>(target))
        target = box->lineEdit();
    target->setFocus();

    // Ctrl+O opens a file picked in the dialog.
    QVERIFY(QFile::copy(":/examples/2-earth-moon.planets", m_dir->filePath("em.planets")));
    // The answer waits in a queue for the next file dialog. An empty queue afterwards shows that
    // the dialog did appear and took it.
    m_boxes->fileAnswers << m_dir->filePath("em.planets");
    QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(Universe->PlanetCount(), 2);
    QCOMPARE(m_boxes->fileAnswers, QStringList());
    QCOMPARE(m_boxes->texts, QStringList());

    // Ctrl+S saves under a name given without its extension, and the dialog
    // starts in the folder used last.
    QVERIFY(QDir().mkdir(m_dir->filePath("saved")));
    m_boxes->fileAnswers << m_dir->filePath("saved/mine");
    // The window is active again once the dialog has gone, as a desktop makes it.
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    target->setFocus();
    QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
    // On failure the text lists the folders the dialogs started in, the messages and the files
    // found, as a missing file alone would not tell which step went wrong.
    QTRY_VERIFY2(QFile::exists(m_dir->filePath("saved/mine.planets")),
                 qPrintable(m_boxes->dialogFolders.join(',') + " | " + m_boxes->texts.join(',') +
                            " | " + QDir(m_dir->filePath("saved")).entryList().join(',')));
    QCOMPARE(m_boxes->dialogFolders.size(), 2);
    // The second dialog starts where the first file was opened. After the save into "saved" the
    // third one must start there, which shows that both opening and saving update the folder.
    QCOMPARE(m_boxes->dialogFolders[1], QDir(m_dir->path()).absolutePath());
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
    // No answer is queued this time, so the dialog is cancelled. Waiting for its folder to be
    // recorded ensures that it really appeared before the states are compared.
    QTRY_COMPARE(m_boxes->dialogFolders.size(), 3);
    QCOMPARE(m_boxes->dialogFolders[2], QDir(m_dir->filePath("saved")).absolutePath());
    COMPARE_STATES(State::Now(), before);
    QCOMPARE(m_boxes->texts, QStringList());
}

void TestSystemFile::toolTip()
{
    const QString tip = Universe->toolTip();
    QVERIFY2(tip.contains("Right-click") && tip.contains("Ctrl+O") && tip.contains("Ctrl+S"),
             qPrintable(tip));
    // The circles and the drawing surface have none of their own: it shows there.
    QVERIFY(Universe->FImage->toolTip().isEmpty());
}

// The macro supplies main() with the application object that the widgets need. As the class with
// Q_OBJECT is defined in a source file and not in a header, its generated code has to be included
// after it.
QTEST_MAIN(TestSystemFile)
#include "tst_systemfile.moc"
