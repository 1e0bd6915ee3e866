// SPDX-License-Identifier: GPL-3.0-or-later
// The time step exactly as the bodies define it, one pair at a time through
// TPlanet::Attract and one body at a time through TPlanet::Move, over the body
// list. Slow on purpose: it is what the kernel's tests and benchmark hold the
// production step to.
#pragma once

#include "core/universe.h"

// Throws EMathError, as Attract and Move do, from the first operation that
// fails; the bodies are then partly stepped.
inline void LiteralStep(TUniverse &u, double dt)
{
    for (TPlanetNode *node = u.FPlanets; node; node = node->next)
        VecZero((*node->planet)->FForce);
    for (TPlanetNode *node = u.FPlanets; node; node = node->next) {
        TPlanet &body = **node->planet;
        for (TPlanetNode *other = node->next; other; other = other->next)
            body.Attract(other->planet);
        // Every force on this body is in: the later rows only pair later bodies.
        body.Move(dt);
    }
}
