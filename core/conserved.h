// SPDX-License-Identifier: GPL-3.0-or-later
// The quantities a closed system of bodies keeps: total energy, linear
// momentum and angular momentum. What the integrators lose of them is the
// measure of their error. O(n²): one root and one division a pair.
#pragma once

#include "core/vector.h"

#include <vector>

// What the figures need of a body.
struct TMassPoint {
    TVector position, velocity;
    double mass;
};

struct TConserved {
    // Kinetic plus potential energy, J. Touching bodies exert no force on
    // each other but their potential still counts.
    double energy = 0;
    // Kinetic energy plus the size of the potential: what a change of the
    // energy is relative to when the energy itself is zero.
    double energyScale = 0;
    // Σ m·v, kg·m/s.
    TVector momentum{0, 0, 0};
    // Σ m·(r − R)×v about the centre of mass R, kg·m²/s: unchanged when the
    // camera moves the bodies to sit on one, and turned, not changed in
    // length, when it turns them to look at one.
    TVector angularMomentum{0, 0, 0};
    // Σ m·|v| and Σ m·|r − R|·|v|: the sizes against which a change of the
    // momenta is relative when the momenta themselves are near zero.
    double momentumScale = 0, angularMomentumScale = 0;
};

// The figures for bodies under gravitational constant g, summed with compensation so that they
// agree with an exact sum to about the rounding of each term. Quiet: raises no floating-point
// error; a figure beyond a double's range is not finite (infinite, or NaN where infinities of both
// signs meet).
TConserved Conserved(const std::vector<TMassPoint> &bodies, double g);
