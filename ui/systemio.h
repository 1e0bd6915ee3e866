// SPDX-License-Identifier: GPL-3.0-or-later
// System files and universes: a file read into a universe, and a universe
// as a file keeps it. The main window's menu opens and saves through these,
// and a run without a window reads a file into a universe of its own,
// advances it and writes it back as the window would save it.
#pragma once

#include "core/universe.h"
#include "ui/systemfile.h"

#include <QString>

#include <functional>

// Reads and checks a file; returns what is wrong (a phrase for a message),
// or nothing.
QString ReadSystem(const QString &path, TSystem &system);

// Puts a system into an empty universe u, whose bodies reach it through the
// variable ref names: units, track length, bodies, anchors, integrator and
// elapsed time. made, where given, is called for each new body before the
// universe takes it.
void FillUniverse(TUniverse &u, TUniverse **ref, const TSystem &system,
                  const std::function<void(TPlanet *)> &made = nullptr);

// What a file keeps of u. The track length is the universe's; the window
// takes the number of its Track field instead.
TSystem SystemOf(const TUniverse &u);

// Writes the system's document through QSaveFile, so that the old file stays
// whole unless the new one is complete. Returns what went wrong, or nothing.
QString WriteSystemFile(const QString &path, const TSystem &system);
