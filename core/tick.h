// SPDX-License-Identifier: GPL-3.0-or-later
// The simulation's clock: what one timer tick does, and the numbers that
// follow from it. Every part of the program, its tests and its benchmark take
// these from here.
#pragma once

// While the simulation runs, the timer fires this often, in milliseconds.
constexpr int kTickIntervalMs = 100;
// Ticks in a second of wall time, at most: a slow tick delays the next.
constexpr int kTicksPerSecond = 1000 / kTickIntervalMs;
static_assert(kTickIntervalMs * kTicksPerSecond == 1000);

// Each tick advances the simulation by FTimeScale seconds in this many equal
// explicit Euler steps.
constexpr int kStepsPerTick = 10000;

// Every frame records one track point per body, and a running simulation
// draws one frame a tick: a track length entered in seconds keeps this many
// points for each of them.
constexpr int kTrackPointsPerSecond = kTicksPerSecond;

// The units dialog shows and edits a tick's simulated time divided by the
// ticks in a second.
constexpr int kShownTimeDivisor = kTicksPerSecond;
