// SPDX-License-Identifier: GPL-3.0-or-later
// Puts a body straight into a universe in SI units, past the editor and its
// units: how tests and benchmarks build their systems. The bodies reach their
// universe through the variable universe names, which must outlive them.
#pragma once

#include "core/bodyvalues.h"
#include "core/universe.h"

inline TPlanet &PlaceBody(TUniverse *&universe, const QString &name, TVector position,
                          TVector velocity = {0, 0, 0}, double mass = 0, double radius = 0)
{
    // The universe owns the cell and the body from here on.
    const PPlanet cell = NewBody(
        &universe,
        {.name = name, .position = position, .velocity = velocity, .mass = mass, .radius = radius});
    universe->AddPlanet(cell);
    return **cell;
}
