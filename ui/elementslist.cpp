// SPDX-License-Identifier: GPL-3.0-or-later
// Orbital elements as CSV lines (RFC 4180: a name with a comma, a quote or a
// line break is quoted).
#include "ui/elementslist.h"

#include "core/orbit.h"
#include "ui/systemio.h"

#include <QDir>

#include <cstdio>
#include <numbers>

namespace {

// Text without special characters passes through unchanged; otherwise inner quotes are doubled and
// the whole is wrapped, so Big "B", old becomes "Big ""B"", old".
QString Field(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Doubling has to come before the outer quotes are added, or those would be doubled as well.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// 17 significant digits let a reader get back exactly the same double.
QString Number(double value) { return QString::number(value, 'g', 17); }

// A missing value gives an empty field rather than a zero, which would read as a real figure.
QString Number(const std::optional<double> &value) { return value ? Number(*value) : QString(); }

QString Degrees(double radians) { return Number(radians * (180 / std::numbers::pi)); }

} // namespace

QString ElementsHeader()
{
    return QStringLiteral("name,primary,a,e,i,Omega,omega,f,period,periapsis,apoapsis");
}

QStringList ElementsLines(const TSystem &system)
{
    // Points are filled in the order of the bodies, so one index k serves points, primaries and
    // system.bodies alike. An index into the bodies is taken from p only when its kind is Body.
    std::vector<TMassPoint> points;
    for (const TBodyValues &b : system.bodies)
        points.push_back({b.position, b.velocity, b.mass});
    const std::vector<TPrimary> primaries = ChoosePrimaries(points, kGravity);
    QStringList lines;
    for (size_t k = 0; k < points.size(); ++k) {
        const TPrimary &p = primaries[k];
        QStringList fields{Field(system.bodies[k].name),
                           p.kind == TPrimary::Kind::Body
                               ? Field(system.bodies[size_t(p.index)].name)
                               : QString()};
        const TElementsResult orbit = ElementsAbout(points, int(k), p, kGravity);
        // Both branches append nine fields after the two names, which keeps every line at the
        // header's eleven columns; a new element needs a change in the header and in both
        // branches.
        if (const auto &el = orbit.elements)
            fields << Number(el->a) << Number(el->e) << Degrees(el->i) << Degrees(el->ascendingNode)
                   << Degrees(el->periapsisArgument) << Degrees(el->trueAnomaly)
                   << Number(el->period) << Number(el->periapsis) << Number(el->apoapsis);
        else
            for (int i = 0; i < 9; ++i)
                fields << QString();
        lines << fields.join(QLatin1Char(','));
    }
    return lines;
}

int PrintElements(const QString &path)
{
    TSystem system;
    const QString problem = ReadSystem(path, system);
    if (!problem.isEmpty()) {
        QString line = QStringLiteral("the system file \"%1\" cannot be opened: %2.")
                           .arg(QDir::toNativeSeparators(path), problem);
        // The reason may span several lines, while the caller is promised a single line on stderr.
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fprintf(stderr, "simulation: %s\n", line.toLocal8Bit().constData());
        return 1;
    }
    // Nothing goes to stdout until the file has been read, so a failed read leaves it empty.
    std::printf("%s\n", ElementsHeader().toUtf8().constData());
    for (const QString &line : ElementsLines(system))
        std::printf("%s\n", line.toUtf8().constData());
    // Output may still sit in the buffer, so a failed write can surface only here and then turns
    // the result into 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
