// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing system files. Qt's QJsonDocument parses and writes the
// JSON; this file gives it its meaning and checks every value before a
// system is handed on, so a refused file never changes anything.
#include "ui/systemfile.h"

#include "core/tick.h"
#include "core/universe.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "ui/fileio.h"
#include "ui/prefs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cmath>
#include <exception>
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

// The optional keys of a run: the integrator and the elapsed time.
void ReadRunState(const QJsonObject &root, TSystem &s)
{
    const QString integrator = QStringLiteral("integrator");
    if (root.contains(integrator) &&
        !IntegratorFromName(StringAt(root, integrator, integrator), s.integrator))
        Refuse(
            QStringLiteral("\"integrator\" is not one of \"euler\", \"leapfrog\" and \"ias15\""));
    const QString elapsed = QStringLiteral("elapsed");
    if (root.contains(elapsed))
        s.elapsed = NumberAt(root, elapsed, elapsed);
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

// One body, whose name must be new among names; adds it there.
TBodyValues ReadBody(const QJsonValue &value, const QString &path, std::set<QString> &names)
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
    b.position = VectorAt(o, QStringLiteral("position"), path + QStringLiteral(".position"));
    b.velocity = VectorAt(o, QStringLiteral("velocity"), path + QStringLiteral(".velocity"));
    b.mass = NumberAt(o, QStringLiteral("mass"), path + QStringLiteral(".mass"));
    b.radius = NumberAt(o, QStringLiteral("radius"), path + QStringLiteral(".radius"));
    const QString color = StringAt(o, QStringLiteral("color"), path + QStringLiteral(".color"));
    static const QRegularExpression rgb(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!rgb.match(color).hasMatch())
        Refuse(Quoted(path + QStringLiteral(".color")) + QStringLiteral(" is not #rrggbb"));
    b.colour = QColor(color);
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
    for (qsizetype i = 0; i < list.size(); ++i)
        s.bodies.push_back(ReadBody(list[i], QStringLiteral("bodies[%1]").arg(i), names));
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
    if (s.elapsed != 0)
        root[QStringLiteral("elapsed")] = Value(s.elapsed);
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
