// SPDX-License-Identifier: GPL-3.0-or-later
// Every body's orbital elements as CSV, for a system file given on the
// command line (simulation --elements FILE.planets), without a window.
#pragma once

#include "ui/systemfile.h"

#include <QString>

// The header line, without its line end.
QString ElementsHeader();
// One line a body, in the file's order, each about its automatic primary:
// its name, its primary's name (empty for the most massive body, whose
// elements are about the centre of mass of all the others), then a, e, i, Ω,
// ω, f, the period, the periapsis and the apoapsis in SI units and degrees
// with 17 significant digits, and empty fields where a value does not exist.
QStringList ElementsLines(const TSystem &system);

// Prints the file's lines on stdout and returns 0; for a file that cannot be
// read, prints one line on stderr and returns 1.
int PrintElements(const QString &path);
