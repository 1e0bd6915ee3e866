// SPDX-License-Identifier: GPL-3.0-or-later
// System files and universes, for whoever needs them besides the main
// window's menu: a run without a window reads a file into a universe of its
// own, advances it and writes it back as the window would save it.
#pragma once

#include "core/universe.h"
#include "ui/systemfile.h"

#include <QString>

// Reads and checks a file; returns what is wrong (a phrase for a message),
// or nothing.
QString ReadSystem(const QString &path, TSystem &system);

// Puts a system into an empty universe u, whose bodies reach it through the
// variable ref names: units, track length, bodies, anchors, integrator and
// elapsed time.
void FillUniverse(TUniverse &u, TUniverse **ref, const TSystem &system);

// What a file keeps of u. The track length is the universe's; the window
// takes the number of its Track field instead.
TSystem SystemOf(const TUniverse &u);

// Writes the system's document through QSaveFile, so that the old file stays
// whole unless the new one is complete. Returns what went wrong, or nothing.
QString WriteSystemFile(const QString &path, const TSystem &system);
