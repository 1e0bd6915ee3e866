// SPDX-License-Identifier: GPL-3.0-or-later
// A body's values to and from its widget. The functions that must handle
// every value unpack the type whole, so a value added to it stops the build
// here until they handle it too.
#include "core/bodyvalues.h"

#include <cstring>

namespace {

bool Same(const TVector &a, const TVector &b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(const QString &a, const QString &b) { return a == b; }
bool Same(const QColor &a, const QColor &b) { return a == b; }

} // namespace

TBodyValues ValuesOf(const TPlanet &b)
{
    return {.name = b.FName,
            .position = b.FPosition,
            .velocity = b.FVelocity,
            .mass = b.FMass,
            .radius = b.FRadius,
            .colour = b.BrushColor()};
}

void ApplyValues(TPlanet &b, const TBodyValues &v)
{
    const auto &[name, position, velocity, mass, radius, colour] = v;
    static_cast<void>(name); // made with it
    b.FPosition = position;
    b.FVelocity = velocity;
    b.FMass = mass;
    b.FRadius = radius;
    b.SetBrushColor(colour);
}

PPlanet NewBody(TUniverse **ref, const TBodyValues &v)
{
    auto cell = new TPlanet *(new TPlanet(ref, v.name)); // the caller's until AddPlanet
    ApplyValues(**cell, v);
    return cell;
}

bool SameBits(const TBodyValues &a, const TBodyValues &b)
{
    const auto &[name, position, velocity, mass, radius, colour] = a;
    return Same(name, b.name) && Same(position, b.position) && Same(velocity, b.velocity) &&
           Same(mass, b.mass) && Same(radius, b.radius) && Same(colour, b.colour);
}
