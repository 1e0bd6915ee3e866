// SPDX-License-Identifier: GPL-3.0-or-later
// How far a run has come and how well it keeps what physics keeps, as plain
// values and words: the elapsed simulated time as text, and the relative
// change of the conserved figures since a reference. The diagnostics window
// shows them, a run without a window prints them; nothing here needs a
// widget.
#pragma once

#include "core/conserved.h"

#include <QString>

#include <optional>

// A day, and the Julian year of 365.25 days the elapsed time counts, in seconds.
inline constexpr double kSecondsPerDay = 86400;
inline constexpr double kSecondsPerYear = 365.25 * kSecondsPerDay;

// Simulated seconds as years of 365.25 days, days and h:mm:ss, whole seconds
// (cut, not rounded): "2 y 40 d 3:04:05". Negative times get a minus sign.
QString ElapsedText(double seconds);

// How far the figures have moved from a reference, each relative to a size
// that stays meaningful when the figure itself is near zero; nothing where
// there is no such size (no bodies, or none moving) or a figure is not finite.
//  energy:  (E − E₀) / |E₀|, or over the reference's kinetic plus |potential|
//           energy when E₀ is 0;
//  momenta: (|P| − |P₀|) / Σ m·|v| and (|L| − |L₀|) / Σ m·|r − R|·|v|, both
//           sums of the reference. The lengths, not the vectors, because the
//           camera turns every body to look at one, which turns both momenta
//           without changing them; moving the bodies to sit on one changes
//           neither (L is about the centre of mass, P takes no positions).
struct TDrift {
    std::optional<double> energy, momentum, angularMomentum;
};
TDrift Drift(const TConserved &reference, const TConserved &now);
