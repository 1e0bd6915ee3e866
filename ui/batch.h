// SPDX-License-Identifier: GPL-3.0-or-later
// A run without a window: a system file advanced a number of ticks exactly
// as the main window's timer would advance it, and saved.
#pragma once

#include "core/universe.h"

#include <QString>

#include <optional>

struct TBatchRun {
    QString input, output;
    qint64 ticks = 0;
    // The file's integrator when not given.
    std::optional<TIntegrator> integrator;
    // The file's choice for touching bodies when not given.
    std::optional<TCollisions> collisions;
};

// Runs it. Prints the elapsed time and the relative changes of energy and
// angular momentum on stdout, a progress bar on stderr when that is a
// terminal, and a failure as one line on stderr. Returns the program's exit
// status: 0, or 1 for a file that cannot be read or written or a tick that
// fails (no output file is written then).
int RunBatch(const TBatchRun &run);
