// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing system files. Qt's QJsonDocument parses and writes the
// JSON; this file gives it its meaning, says in plain words what keeps a
// document from being UTF-8 text or JSON at all, and checks every value
// before a system is handed on, so a refused file never changes anything.
#include "ui/systemfile.h"

#include "core/orbit.h"
#include "core/tick.h"
#include "core/universe.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "ui/prefs.h"
#include "ui/solarsystem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <numbers>
#include <set>
#include <utility>

namespace {

const QString kFormat = QStringLiteral("simulation-system");
constexpr int kVersion = 1;
// The longest text the name box holds (QLineEdit's own limit), so every body
// the editor can make can be saved and opened again.
constexpr qsizetype kMaxNameLength = 32767;

// A JSON number cannot carry the sign of a zero through QJsonDocument, so a
// negative zero is written as the string "-0": every stored double reads back
// with the same bits.
const QString kNegativeZero = QStringLiteral("-0");

// What is wrong with a document: thrown while reading, caught in ParseSystem.
struct Refusal {
    QString what;
};

[[noreturn]] void Refuse(const QString &what) { throw Refusal{what}; }

QString Quoted(const QString &key) { return QLatin1Char('"') + key + QLatin1Char('"'); }

// The length of the UTF-8 character at p (at most n bytes there), or 0 if
// the bytes there are not one: overlong forms, surrogates and code points
// beyond U+10FFFF included.
int Utf8Length(const unsigned char *p, qsizetype n)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int length = 0;
    char32_t least = 0, code = 0;
    if ((c & 0xE0) == 0xC0)
        length = 2, least = 0x80, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        length = 3, least = 0x800, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        length = 4, least = 0x10000, code = c & 0x07;
    else
        return 0;
    if (n < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool StartsWith(const QByteArray &document, const char *bytes, qsizetype n)
{
    return document.size() >= n && std::equal(bytes, bytes + n, document.constData());
}

// A character that belongs to a number-like word of a document.
bool WordChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' ||
           c == '-' || c == '.';
}

// The strict JSON form of a number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool JsonNumber(const QByteArray &w)
{
    qsizetype i = 0;
    const qsizetype n = w.size();
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && w[i] >= '0' && w[i] <= '9')
            ++i;
        return i > start;
    };
    if (i < n && w[i] == '-')
        ++i;
    if (i < n && w[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < n && w[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < n && (w[i] == 'e' || w[i] == 'E')) {
        ++i;
        if (i < n && (w[i] == '+' || w[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

// What is wrong with a document's text as text, before its JSON is read: an
// encoding other than UTF-8 (UTF-16 and UTF-32, with their byte order marks or
// without), a byte that is not UTF-8, a NUL byte. Empty when it is UTF-8 text.
QString TextProblem(const QByteArray &document)
{
    static const char kUtf32Le[] = {'\xFF', '\xFE', '\0', '\0'};
    static const char kUtf32Be[] = {'\0', '\0', '\xFE', '\xFF'};
    const QString notUtf8 = QStringLiteral("; system files are UTF-8");
    if (StartsWith(document, kUtf32Le, 4) || StartsWith(document, kUtf32Be, 4))
        return QStringLiteral("it is UTF-32 text (it starts with a UTF-32 byte order mark)") +
               notUtf8;
    if (StartsWith(document, "\xFF\xFE", 2) || StartsWith(document, "\xFE\xFF", 2))
        return QStringLiteral("it is UTF-16 text (it starts with a UTF-16 byte order mark)") +
               notUtf8;
    // Without a mark, JSON text in UTF-16 or UTF-32 shows as ASCII characters
    // each next to NUL bytes.
    if (document.size() >= 4 && document[0] != '\0' && document[1] == '\0') {
        const bool wide = document[2] == '\0' && document[3] == '\0';
        return QStringLiteral("it looks like %1 text (its first character is followed by NUL "
                              "bytes)")
                   .arg(wide ? QStringLiteral("UTF-32") : QStringLiteral("UTF-16")) +
               notUtf8;
    }
    if (document.size() >= 4 && document[0] == '\0') {
        const bool wide = document[1] == '\0' && document[2] == '\0' && document[3] != '\0';
        if (wide || document[1] != '\0')
            return QStringLiteral("it looks like %1 text (it starts with NUL bytes)")
                       .arg(wide ? QStringLiteral("UTF-32") : QStringLiteral("UTF-16")) +
                   notUtf8;
    }

    const auto *bytes = reinterpret_cast<const unsigned char *>(document.constData());
    const qsizetype n = document.size();
    for (qsizetype i = 0; i < n;) {
        if (bytes[i] == 0)
            return QStringLiteral("it holds a NUL byte at byte %1, which no text file has "
                                  "(is it a binary file?)")
                .arg(i);
        const int length = Utf8Length(bytes + i, n - i);
        if (length == 0)
            return QStringLiteral("it is not UTF-8 text: the byte 0x%1 at byte %2 is no part "
                                  "of a UTF-8 character (system files are UTF-8)")
                .arg(QString::number(bytes[i], 16).toUpper().rightJustified(2, QLatin1Char('0')))
                .arg(i);
        i += length;
    }
    return {};
}

// Words for an error of Qt's JSON parser at offset in document: a syntax
// error at a byte, or a number that is out of a double's range, naming the
// text found there.
QString JsonProblem(const QByteArray &document, int error, qsizetype offset, const QString &qtText)
{
    if (document.trimmed().isEmpty())
        return QStringLiteral("not JSON: the file is empty");
    if (error != QJsonParseError::IllegalNumber)
        return QStringLiteral("not JSON: a syntax error at byte %1 (%2)").arg(offset).arg(qtText);

    // Qt's parser points at the start or the end of the word it refused.
    qsizetype at = std::clamp<qsizetype>(offset, 0, document.size() - 1);
    if (!WordChar(document[at]) && at > 0 && WordChar(document[at - 1]))
        --at;
    qsizetype start = at, end = at;
    while (start > 0 && WordChar(document[start - 1]))
        --start;
    while (end < document.size() && WordChar(document[end]))
        ++end;
    const QByteArray word = document.mid(start, std::min<qsizetype>(end - start, 40));
    const QString quoted = QLatin1Char('"') + QString::fromLatin1(word) + QLatin1Char('"');

    if (JsonNumber(word)) {
        const double value = std::strtod(word.constData(), nullptr);
        if (std::isinf(value))
            return QStringLiteral("the number %1 at byte %2 is too large: not a finite double "
                                  "(their largest is about 1.8e308)")
                .arg(QString::fromLatin1(word))
                .arg(start);
        return QStringLiteral("the number %1 at byte %2 is too close to zero for a double (the "
                              "smallest is about 4.9e-324); write 0 for zero")
            .arg(QString::fromLatin1(word))
            .arg(start);
    }
    const QByteArray bare = word.startsWith('-') || word.startsWith('+') ? word.mid(1) : word;
    if (bare.compare("nan", Qt::CaseInsensitive) == 0 ||
        bare.compare("inf", Qt::CaseInsensitive) == 0 ||
        bare.compare("infinity", Qt::CaseInsensitive) == 0)
        return QStringLiteral("%1 at byte %2 is not a finite double; JSON has no such value")
            .arg(quoted)
            .arg(start);
    if (word.startsWith('+'))
        return QStringLiteral("a syntax error at byte %1: %2 is not a JSON number (a JSON number "
                              "has no plus sign)")
            .arg(start)
            .arg(quoted);
    return QStringLiteral("a syntax error at byte %1: %2 is not a JSON number")
        .arg(start)
        .arg(quoted);
}

QJsonValue Member(const QJsonObject &object, const QString &key, const QString &path)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        Refuse(Quoted(path) + QStringLiteral(" is missing"));
    return *it;
}

double Number(const QJsonValue &value, const QString &path)
{
    if (value.isString() && value.toString() == kNegativeZero)
        return -0.0;
    if (!value.isDouble())
        Refuse(Quoted(path) + QStringLiteral(" is not a number"));
    const double d = value.toDouble();
    // QJsonDocument refuses numbers beyond a double's range; kept as a guard.
    if (!std::isfinite(d))
        Refuse(Quoted(path) + QStringLiteral(" is not a finite number"));
    return d;
}

double NumberAt(const QJsonObject &object, const QString &key, const QString &path)
{
    return Number(Member(object, key, path), path);
}

QJsonObject ObjectAt(const QJsonObject &object, const QString &key, const QString &path)
{
    const QJsonValue value = Member(object, key, path);
    if (!value.isObject())
        Refuse(Quoted(path) + QStringLiteral(" is not an object"));
    return value.toObject();
}

TVector VectorAt(const QJsonObject &object, const QString &key, const QString &path)
{
    const QJsonValue value = Member(object, key, path);
    if (!value.isArray() || value.toArray().size() != 3)
        Refuse(Quoted(path) + QStringLiteral(" is not a list of three numbers"));
    const QJsonArray a = value.toArray();
    return {Number(a[0], path + QStringLiteral("[0]")), Number(a[1], path + QStringLiteral("[1]")),
            Number(a[2], path + QStringLiteral("[2]"))};
}

QString StringAt(const QJsonObject &object, const QString &key, const QString &path)
{
    const QJsonValue value = Member(object, key, path);
    if (!value.isString())
        Refuse(Quoted(path) + QStringLiteral(" is not a text"));
    return value.toString();
}

// A body's name or null.
QString AnchorAt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = Member(object, key, key);
    if (value.isNull())
        return {};
    if (!value.isString())
        Refuse(Quoted(key) + QStringLiteral(" is neither a body's name nor null"));
    return value.toString();
}

// Units are divisors and a square root's argument: they must be positive.
double UnitAt(const QJsonObject &units, const QString &key)
{
    const QString path = QStringLiteral("units.") + key;
    const double unit = NumberAt(units, key, path);
    if (!(unit > 0))
        Refuse(Quoted(path) + QStringLiteral(" is not greater than 0"));
    return unit;
}

QJsonValue Value(double d)
{
    if (d == 0 && std::signbit(d))
        return kNegativeZero;
    return d;
}

QJsonArray Value(const TVector &v) { return {Value(v.x), Value(v.y), Value(v.z)}; }

// The optional keys of a run: the integrator, what touching bodies do, the
// elapsed time and the epoch.
void ReadRunState(const QJsonObject &root, TSystem &s)
{
    const QString collisions = QStringLiteral("collisions");
    if (root.contains(collisions)) {
        const QString name = StringAt(root, collisions, collisions);
        if (!CollisionsFromName(name, s.collisions))
            Refuse(QStringLiteral("\"collisions\" is \"%1\", not one of \"none\" and \"merge\"")
                       .arg(name.left(40)));
    }
    const QString integrator = QStringLiteral("integrator");
    if (root.contains(integrator) &&
        !IntegratorFromName(StringAt(root, integrator, integrator), s.integrator))
        Refuse(
            QStringLiteral("\"integrator\" is not one of \"euler\", \"leapfrog\" and \"ias15\""));
    const QString elapsed = QStringLiteral("elapsed");
    if (root.contains(elapsed))
        s.elapsed = NumberAt(root, elapsed, elapsed);
    const QString epoch = QStringLiteral("epoch");
    if (root.contains(epoch)) {
        TUtcMoment moment;
        if (!ParseUtcText(StringAt(root, epoch, epoch), moment))
            Refuse(QStringLiteral("\"epoch\" is not a moment of UTC such as "
                                  "\"2016-12-31T23:59:60Z\""));
        s.epoch = EpochText(moment);
    }
}

// The document's JSON object, once its text, its JSON and its kind are right.
QJsonObject ReadRoot(const QByteArray &document)
{
    const QString textProblem = TextProblem(document);
    if (!textProblem.isEmpty())
        Refuse(textProblem);
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError)
        Refuse(JsonProblem(document, error.error, error.offset, error.errorString()));
    if (!json.isObject())
        Refuse(QStringLiteral("not a system file (the document is not a JSON object)"));
    const QJsonObject root = json.object();
    if (root.value(QStringLiteral("format")) != QJsonValue(kFormat))
        Refuse(QStringLiteral("not a system file (its \"format\" is not \"%1\")").arg(kFormat));
    return root;
}

void ReadVersion(const QJsonObject &root)
{
    const QJsonValue version = Member(root, QStringLiteral("version"), QStringLiteral("version"));
    if (!version.isDouble() || version.toDouble() != std::trunc(version.toDouble()))
        Refuse(QStringLiteral("\"version\" is not a whole number"));
    if (version.toDouble() > kVersion)
        Refuse(QStringLiteral("version %1 is newer than this program reads (up to %2)")
                   .arg(version.toDouble())
                   .arg(kVersion));
    if (version.toDouble() < 1)
        Refuse(QStringLiteral("version %1 is unknown").arg(version.toDouble()));
}

// The units and scales, which the units dialog must be able to show and take
// again as it shows them.
void ReadUnits(const QJsonObject &root, TSystem &s)
{
    const QJsonObject units = ObjectAt(root, QStringLiteral("units"), QStringLiteral("units"));
    s.distanceUnit = UnitAt(units, QStringLiteral("distance"));
    s.massUnit = UnitAt(units, QStringLiteral("mass"));
    s.velocityUnit = UnitAt(units, QStringLiteral("velocity"));
    s.forceScale =
        NumberAt(units, QStringLiteral("forceScale"), QStringLiteral("units.forceScale"));
    if (s.forceScale < 0)
        Refuse(QStringLiteral("\"units.forceScale\" is negative"));
    s.timeScale = NumberAt(units, QStringLiteral("timeScale"), QStringLiteral("units.timeScale"));
    switch (UnitsProblem({s.velocityUnit, s.massUnit, s.forceScale, s.distanceUnit, s.timeScale})) {
    case TUnitsProblem::None:
        break;
    case TUnitsProblem::TimeTooLarge:
        Refuse(QStringLiteral("\"units.timeScale\" is too large for the units dialog"));
    case TUnitsProblem::NotShowable:
        Refuse(QStringLiteral("the units dialog could not show these units and take them again"));
    }
}

void ReadTrack(const QJsonObject &root, TSystem &s)
{
    s.trackSeconds = NumberAt(root, QStringLiteral("trackSeconds"), QStringLiteral("trackSeconds"));
    try {
        ShownTrackSegments(s.trackSeconds);
    } catch (const std::exception &) {
        Refuse(QStringLiteral("\"trackSeconds\" is too large for a track"));
    }
}

// What a body's orbit is read against: the bodies before it, and the whole
// list, to tell a primary that comes later from one that is not there.
struct OrbitContext {
    const std::vector<TBodyValues> &earlier;
    const QJsonArray &list;
};

// The primary an orbit names, among the bodies before it.
const TBodyValues &PrimaryOf(const QString &primary, const QString &body, const OrbitContext &c)
{
    for (const TBodyValues &b : c.earlier)
        if (b.name == primary)
            return b;
    const QString start =
        QStringLiteral("the orbit of \"%1\" names the primary \"%2\", ").arg(body, primary);
    for (const QJsonValue &later : c.list)
        if (later.toObject().value(QStringLiteral("name")) == QJsonValue(primary))
            Refuse(start + QStringLiteral("which comes after it: a primary must come earlier in "
                                          "the file than the bodies that orbit it"));
    Refuse(start + QStringLiteral("which is no body of the file"));
}

// A body's place from its orbit: the primary's position and velocity plus
// the orbit's, under the program's G with both masses.
void ReadOrbit(const QJsonObject &o, const QString &path, TBodyValues &b, const OrbitContext &c)
{
    const QString at = path + QStringLiteral(".orbit");
    const QJsonObject orbit = ObjectAt(o, QStringLiteral("orbit"), at);
    const TBodyValues &primary = PrimaryOf(
        StringAt(orbit, QStringLiteral("primary"), at + QStringLiteral(".primary")), b.name, c);
    const auto number = [&](const char *key) {
        return NumberAt(orbit, QLatin1String(key), at + QLatin1Char('.') + QLatin1String(key));
    };
    const auto angle = [&](const char *key) { return number(key) * (std::numbers::pi / 180); };
    TOrbitShape shape;
    shape.e = number("e");
    const bool byA = orbit.contains(QStringLiteral("a"));
    if (byA == orbit.contains(QStringLiteral("periapsis")))
        Refuse(QStringLiteral("the orbit of \"%1\" must give its size by exactly one of \"a\" "
                              "and \"periapsis\"")
                   .arg(b.name));
    std::string problem;
    if (byA)
        problem = PeriapsisFromA(number("a"), shape.e, shape.periapsis);
    else
        shape.periapsis = number("periapsis");
    shape.i = angle("inclination");
    shape.ascendingNode = angle("ascendingNode");
    shape.periapsisArgument = angle("argumentOfPeriapsis");
    shape.trueAnomaly = angle("trueAnomaly");
    TVector r, v;
    if (problem.empty())
        problem = StateOf(shape, kGravity * (b.mass + primary.mass), r, v);
    if (!problem.empty())
        Refuse(QStringLiteral("the orbit of \"%1\" cannot be set up: %2")
                   .arg(b.name, QString::fromStdString(problem)));
    VecAdd(primary.position, r, b.position);
    VecAdd(primary.velocity, v, b.velocity);
    const double placed[] = {b.position.x, b.position.y, b.position.z,
                             b.velocity.x, b.velocity.y, b.velocity.z};
    if (!std::all_of(std::begin(placed), std::end(placed),
                     [](double d) { return std::isfinite(d); }))
        Refuse(
            QStringLiteral("the orbit of \"%1\" puts it beyond the range of a double").arg(b.name));
}

// One body, whose name must be new among names; adds it there. Its place is
// its position and velocity, or else its orbit about an earlier body.
TBodyValues ReadBody(const QJsonValue &value, const QString &path, std::set<QString> &names,
                     const OrbitContext &context)
{
    if (!value.isObject())
        Refuse(Quoted(path) + QStringLiteral(" is not an object"));
    const QJsonObject o = value.toObject();
    TBodyValues b;
    b.name = StringAt(o, QStringLiteral("name"), path + QStringLiteral(".name"));
    if (b.name.isEmpty())
        Refuse(Quoted(path + QStringLiteral(".name")) + QStringLiteral(" is empty"));
    if (b.name.size() > kMaxNameLength)
        Refuse(Quoted(path + QStringLiteral(".name")) +
               QStringLiteral(" is longer than %1 characters").arg(kMaxNameLength));
    if (!names.insert(b.name).second)
        Refuse(QStringLiteral("two bodies are named \"%1\"").arg(b.name));
    const bool orbit = o.contains(QStringLiteral("orbit"));
    const bool place =
        o.contains(QStringLiteral("position")) || o.contains(QStringLiteral("velocity"));
    if (orbit && place)
        Refuse(QStringLiteral("the body \"%1\" gives both an orbit and a position or velocity: "
                              "one of them, please")
                   .arg(b.name));
    if (!orbit && !place)
        Refuse(QStringLiteral("the body \"%1\" gives neither its position and velocity nor an "
                              "orbit")
                   .arg(b.name));
    if (!orbit) {
        b.position = VectorAt(o, QStringLiteral("position"), path + QStringLiteral(".position"));
        b.velocity = VectorAt(o, QStringLiteral("velocity"), path + QStringLiteral(".velocity"));
    }
    b.mass = NumberAt(o, QStringLiteral("mass"), path + QStringLiteral(".mass"));
    b.radius = NumberAt(o, QStringLiteral("radius"), path + QStringLiteral(".radius"));
    const QString color = StringAt(o, QStringLiteral("color"), path + QStringLiteral(".color"));
    static const QRegularExpression rgb(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!rgb.match(color).hasMatch())
        Refuse(Quoted(path + QStringLiteral(".color")) + QStringLiteral(" is not #rrggbb"));
    b.colour = QColor(color);
    if (orbit)
        ReadOrbit(o, path, b, context);
    return b;
}

// The bodies, each named once; returns their names.
std::set<QString> ReadBodies(const QJsonObject &root, TSystem &s)
{
    const QJsonValue bodies = Member(root, QStringLiteral("bodies"), QStringLiteral("bodies"));
    if (!bodies.isArray())
        Refuse(QStringLiteral("\"bodies\" is not a list"));
    if (bodies.toArray().size() > kMostBodies)
        Refuse(QStringLiteral("it has %1 bodies, more than the %2 a system can hold")
                   .arg(bodies.toArray().size())
                   .arg(kMostBodies));
    std::set<QString> names;
    const QJsonArray list = bodies.toArray();
    const OrbitContext context{s.bodies, list};
    for (qsizetype i = 0; i < list.size(); ++i)
        s.bodies.push_back(ReadBody(list[i], QStringLiteral("bodies[%1]").arg(i), names, context));
    return names;
}

// The camera's anchors: names among the bodies', or none.
void ReadAnchors(const QJsonObject &root, TSystem &s, const std::set<QString> &names)
{
    s.sitOn = AnchorAt(root, QStringLiteral("sitOn"));
    s.lookAt = AnchorAt(root, QStringLiteral("lookAt"));
    for (const QString *anchor : {&s.sitOn, &s.lookAt})
        if (!anchor->isNull() && !names.count(*anchor))
            Refuse(QStringLiteral("the anchor \"%1\" names no body").arg(*anchor));
}

// Reads the whole document into s, in the order of its checks: the first
// thing wrong is the one reported.
void ReadDocument(const QByteArray &document, TSystem &s)
{
    const QJsonObject root = ReadRoot(document);
    ReadVersion(root);
    if (root.contains(QStringLiteral("title")))
        s.title = StringAt(root, QStringLiteral("title"), QStringLiteral("title"));
    ReadUnits(root, s);
    ReadTrack(root, s);
    const std::set<QString> names = ReadBodies(root, s);
    ReadRunState(root, s);
    ReadAnchors(root, s, names);
}

} // namespace

QString ParseSystem(const QByteArray &document, TSystem &system)
{
    TSystem s;
    try {
        ReadDocument(document, s);
    } catch (const Refusal &refusal) {
        return refusal.what;
    }
    system = std::move(s);
    return {};
}

QByteArray FormatSystem(const TSystem &s)
{
    QJsonObject root;
    root[QStringLiteral("format")] = kFormat;
    root[QStringLiteral("version")] = kVersion;
    if (!s.title.isEmpty())
        root[QStringLiteral("title")] = s.title;
    root[QStringLiteral("units")] = QJsonObject{
        {QStringLiteral("distance"), Value(s.distanceUnit)},
        {QStringLiteral("mass"), Value(s.massUnit)},
        {QStringLiteral("velocity"), Value(s.velocityUnit)},
        {QStringLiteral("forceScale"), Value(s.forceScale)},
        {QStringLiteral("timeScale"), Value(s.timeScale)},
    };
    root[QStringLiteral("trackSeconds")] = Value(s.trackSeconds);
    root[QStringLiteral("sitOn")] = s.sitOn.isEmpty() ? QJsonValue() : QJsonValue(s.sitOn);
    root[QStringLiteral("lookAt")] = s.lookAt.isEmpty() ? QJsonValue() : QJsonValue(s.lookAt);
    QJsonArray bodies;
    for (const TBodyValues &b : s.bodies) {
        // Unpacked whole: a value a body gains stops the build here until the
        // file keeps it (and ReadBody reads it).
        const auto &[name, position, velocity, mass, radius, colour] = b;
        bodies.append(QJsonObject{
            {QStringLiteral("name"), name},
            {QStringLiteral("position"), Value(position)},
            {QStringLiteral("velocity"), Value(velocity)},
            {QStringLiteral("mass"), Value(mass)},
            {QStringLiteral("radius"), Value(radius)},
            {QStringLiteral("color"), colour.name(QColor::HexRgb)},
        });
    }
    root[QStringLiteral("bodies")] = bodies;
    // Written only where they differ from what a file without them means, so
    // a system run with Euler from the start keeps the file it always had.
    if (s.integrator != TIntegrator::Euler)
        root[QStringLiteral("integrator")] = IntegratorName(s.integrator);
    if (s.collisions != TCollisions::None)
        root[QStringLiteral("collisions")] = CollisionsName(s.collisions);
    if (s.elapsed != 0)
        root[QStringLiteral("elapsed")] = Value(s.elapsed);
    if (!s.epoch.isEmpty())
        root[QStringLiteral("epoch")] = s.epoch;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

namespace {

const std::pair<TIntegrator, const char *> kIntegratorNames[] = {
    {TIntegrator::Euler, "euler"},
    {TIntegrator::Leapfrog, "leapfrog"},
    {TIntegrator::IAS15, "ias15"},
};

} // namespace

QString IntegratorName(TIntegrator integrator)
{
    for (const auto &[value, name] : kIntegratorNames)
        if (value == integrator)
            return QLatin1String(name);
    return {};
}

QString CollisionsName(TCollisions collisions)
{
    return collisions == TCollisions::Merge ? QStringLiteral("merge") : QStringLiteral("none");
}

bool CollisionsFromName(const QString &name, TCollisions &collisions)
{
    if (name != QLatin1String("none") && name != QLatin1String("merge"))
        return false;
    collisions = name == QLatin1String("merge") ? TCollisions::Merge : TCollisions::None;
    return true;
}

bool IntegratorFromName(const QString &name, TIntegrator &integrator)
{
    for (const auto &[value, text] : kIntegratorNames) {
        if (name == QLatin1String(text)) {
            integrator = value;
            return true;
        }
    }
    return false;
}

int32_t TrackSegments(double seconds)
{
    double tenfold = seconds;
    fp::Clear(tenfold);
    tenfold *= double(kTrackPointsPerSecond);
    fp::Check(tenfold);
    return RoundToInt32(tenfold);
}

int32_t TrackSegments(const QString &text) { return TrackSegments(TextToReal(text)); }

int32_t ShownTrackSegments(double seconds) { return TrackSegments(ShownReal(seconds)); }
