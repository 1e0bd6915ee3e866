// SPDX-License-Identifier: GPL-3.0-or-later
// A body's own values, apart from the widget that shows it: what a system
// file keeps of a body, and what a copy for the way back and a refused edit
// put back. Every copy of a body's values goes through this one type, so a
// value a body gains is added here, to ValuesOf and ApplyValues beside it, and
// to the file's reader and writer under a key of its own. The force is not
// among them: each step computes it from the positions (the history keeps it
// beside the values, for the force arrows of the frame it restores).
#pragma once

#include "core/universe.h"
#include "core/vector.h"

#include <QColor>
#include <QString>

struct TBodyValues {
    QString name;
    TVector position{0, 0, 0}; // m
    TVector velocity{0, 0, 0}; // m/s, absolute (not relative to an anchor)
    double mass = 0;           // kg
    double radius = 0;         // m
    QColor colour{Qt::white};  // the circle's brush

    // Equal values: a zero equals a negative zero here (SameBits tells them
    // apart).
    bool operator==(const TBodyValues &) const = default;
};

// b's values, bit for bit.
TBodyValues ValuesOf(const TPlanet &b);

// Writes v's values into b, bit for bit, all but the name: a body keeps the
// name it was made with (NewBody).
void ApplyValues(TPlanet &b, const TBodyValues &v);

// A new body of v's name and values, reaching its universe through the
// variable ref names; returns its reference cell, which the caller hands to
// TUniverse::AddPlanet (or frees, with the body).
PPlanet NewBody(TUniverse **ref, const TBodyValues &v);

// Whether a and b hold the same bits everywhere: unlike ==, a zero and a
// negative zero differ.
bool SameBits(const TBodyValues &a, const TBodyValues &b);
