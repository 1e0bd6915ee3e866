// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing system files. Qt's QJsonDocument parses and writes the
// JSON; this file gives it its meaning and checks every value before a
// system is handed on, so a refused file never changes anything.
#include "ui/systemfile.h"

#include "core/tick.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "ui/prefs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>
#include <exception>
#include <set>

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

void ReadDocument(const QByteArray &document, TSystem &s)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error == QJsonParseError::IllegalNumber)
        Refuse(
            QStringLiteral("a number that is not a finite double, at byte %1").arg(error.offset));
    if (error.error != QJsonParseError::NoError)
        Refuse(
            QStringLiteral("not JSON: %1 at byte %2").arg(error.errorString()).arg(error.offset));
    if (!json.isObject())
        Refuse(QStringLiteral("not a system file (the document is not a JSON object)"));
    const QJsonObject root = json.object();

    if (root.value(QStringLiteral("format")) != QJsonValue(kFormat))
        Refuse(QStringLiteral("not a system file (its \"format\" is not \"%1\")").arg(kFormat));
    const QJsonValue version = Member(root, QStringLiteral("version"), QStringLiteral("version"));
    if (!version.isDouble() || version.toDouble() != std::trunc(version.toDouble()))
        Refuse(QStringLiteral("\"version\" is not a whole number"));
    if (version.toDouble() > kVersion)
        Refuse(QStringLiteral("version %1 is newer than this program reads (up to %2)")
                   .arg(version.toDouble())
                   .arg(kVersion));
    if (version.toDouble() < 1)
        Refuse(QStringLiteral("version %1 is unknown").arg(version.toDouble()));

    if (root.contains(QStringLiteral("title")))
        s.title = StringAt(root, QStringLiteral("title"), QStringLiteral("title"));

    const QJsonObject units = ObjectAt(root, QStringLiteral("units"), QStringLiteral("units"));
    s.distanceUnit = UnitAt(units, QStringLiteral("distance"));
    s.massUnit = UnitAt(units, QStringLiteral("mass"));
    s.velocityUnit = UnitAt(units, QStringLiteral("velocity"));
    s.forceScale =
        NumberAt(units, QStringLiteral("forceScale"), QStringLiteral("units.forceScale"));
    if (s.forceScale < 0)
        Refuse(QStringLiteral("\"units.forceScale\" is negative"));
    s.timeScale = NumberAt(units, QStringLiteral("timeScale"), QStringLiteral("units.timeScale"));
    // The units dialog shows a time scale as a 64-bit count of minutes.
    try {
        TruncToInt64(s.timeScale / (60.0 * kShownTimeDivisor));
    } catch (const std::exception &) {
        Refuse(QStringLiteral("\"units.timeScale\" is too large for the units dialog"));
    }
    if (!UnitsShowable(s.velocityUnit, s.massUnit, s.forceScale, s.distanceUnit, s.timeScale))
        Refuse(QStringLiteral("the units dialog could not show these units and take them again"));

    s.trackSeconds = NumberAt(root, QStringLiteral("trackSeconds"), QStringLiteral("trackSeconds"));
    try {
        TrackSegments(RealToText(s.trackSeconds));
    } catch (const std::exception &) {
        Refuse(QStringLiteral("\"trackSeconds\" is too large for a track"));
    }

    const QJsonValue bodies = Member(root, QStringLiteral("bodies"), QStringLiteral("bodies"));
    if (!bodies.isArray())
        Refuse(QStringLiteral("\"bodies\" is not a list"));
    std::set<QString> names;
    const QJsonArray list = bodies.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString path = QStringLiteral("bodies[%1]").arg(i);
        if (!list[i].isObject())
            Refuse(Quoted(path) + QStringLiteral(" is not an object"));
        const QJsonObject o = list[i].toObject();
        TSystemBody b;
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
        b.color = QColor(color);
        s.bodies.push_back(b);
    }

    s.sitOn = AnchorAt(root, QStringLiteral("sitOn"));
    s.lookAt = AnchorAt(root, QStringLiteral("lookAt"));
    for (const QString *anchor : {&s.sitOn, &s.lookAt})
        if (!anchor->isNull() && !names.count(*anchor))
            Refuse(QStringLiteral("the anchor \"%1\" names no body").arg(*anchor));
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
    for (const TSystemBody &b : s.bodies)
        bodies.append(QJsonObject{
            {QStringLiteral("name"), b.name},
            {QStringLiteral("position"), Value(b.position)},
            {QStringLiteral("velocity"), Value(b.velocity)},
            {QStringLiteral("mass"), Value(b.mass)},
            {QStringLiteral("radius"), Value(b.radius)},
            {QStringLiteral("color"), b.color.name(QColor::HexRgb)},
        });
    root[QStringLiteral("bodies")] = bodies;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

int32_t TrackSegments(const QString &text)
{
    double tenfold = TextToReal(text);
    fp::Clear(tenfold);
    tenfold *= double(kTrackPointsPerSecond);
    fp::Check(tenfold);
    return RoundToInt32(tenfold);
}

QString WriteWhole(const QString &path, const QByteArray &document)
{
    // The old file stays whole until the new one is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(document) != document.size() || !file.flush()) {
        // Flushed here, because commit() takes a write that stopped part-way
        // (a full disk) for a whole one. Not committed, the temporary file
        // goes and the old file stays.
        return QStringLiteral("it could not be written whole (%1)").arg(file.errorString());
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
