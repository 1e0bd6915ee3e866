// SPDX-License-Identifier: GPL-3.0-or-later
// The elapsed time in words and the drift of the conserved figures: plain
// arithmetic on the figures of core/conserved.h.
#include "ui/figures.h"

#include <cmath>
#include <cstdint>

namespace {

std::optional<double> Relative(double change, double scale)
{
    // A scale of zero, as with no bodies, gives no value instead of a division by zero.
    if (!std::isfinite(change) || !std::isfinite(scale) || !(scale > 0))
        return std::nullopt;
    // Two finite numbers can still overflow here: 1e300 / 1e-300 is infinite, hence the second
    // check.
    const double r = change / scale;
    if (!std::isfinite(r))
        return std::nullopt;
    return r;
}

} // namespace

QString ElapsedText(double seconds)
{
    if (!std::isfinite(seconds))
        return QStringLiteral("—");
    const QString sign = seconds < 0 ? QStringLiteral("−") : QString();
    // The sign is set aside first, so that floor cuts towards zero for negative times too: -90.7
    // becomes 90 and shows as 1:30 with a minus.
    const double whole = std::floor(std::fabs(seconds));
    // Years stay a double because a huge time could exceed a 64-bit integer.
    const double years = std::floor(whole / kSecondsPerYear);
    // What is left after the whole years: under 365.25 days.
    const double rest = whole - years * kSecondsPerYear;
    // For 66582245 s, two years leave 3467045 s; that is 40 days and 11045 s, shown as 3:04:05.
    const auto days = int64_t(rest / kSecondsPerDay);
    const auto daySeconds = int64_t(rest - double(days) * kSecondsPerDay);
    return QStringLiteral("%1%2 y %3 d %4:%5:%6")
        .arg(sign, QString::number(years, 'f', 0))
        .arg(days)
        .arg(daySeconds / 3600)
        .arg(daySeconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(daySeconds % 60, 2, 10, QLatin1Char('0'));
}

TDrift Drift(const TConserved &reference, const TConserved &now)
{
    TDrift d;
    // The absolute value keeps the sign of the change: from -4 to -3.9 gives 0.1 / 4 = +0.025, a
    // gain, although the energy itself is negative.
    const double energyScale =
        reference.energy != 0 ? std::fabs(reference.energy) : reference.energyScale;
    d.energy = Relative(now.energy - reference.energy, energyScale);
    d.momentum =
        Relative(VecLength(now.momentum) - VecLength(reference.momentum), reference.momentumScale);
    d.angularMomentum =
        Relative(VecLength(now.angularMomentum) - VecLength(reference.angularMomentum),
                 reference.angularMomentumScale);
    return d;
}
