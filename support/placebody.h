// SPDX-License-Identifier: GPL-3.0-or-later
// Puts a body straight into a universe in SI units, past the editor and its
// units: how tests and benchmarks build their systems. The bodies reach their
// universe through the variable universe names, which must outlive them.
#pragma once

#include "core/universe.h"

inline TPlanet &PlaceBody(TUniverse *&universe, const QString &name, TVector position,
                          TVector velocity = {0, 0, 0}, double mass = 0, double radius = 0)
{
    // The universe owns the cell and the body from here on.
    auto cell = new TPlanet *(new TPlanet(&universe, name));
    TPlanet &b = **cell;
    b.FPosition = position;
    b.FVelocity = velocity;
    b.FMass = mass;
    b.FRadius = radius;
    universe->AddPlanet(cell);
    return b;
}
