// SPDX-License-Identifier: GPL-3.0-or-later
// Orbits in their own words: a body's position and velocity relative to its
// primary turned into orbital elements and back, and the choice of each
// body's primary. Two-body Kepler arithmetic, O(1) a body; choosing the
// primaries is O(n²).
//
// The reference plane is the view's x–y plane, the reference direction +x,
// and the inclination is measured from +z: a body moving anticlockwise seen
// from +z has i < 90°. Angles are radians in [0, 2π) (i in [0, π]).
// Degenerate orbits still get every angle: a circular orbit (e = 0) has
// ω = 0 and counts f from the ascending node; an orbit in the reference plane
// (i = 0 or π) has Ω = 0 and counts ω (or, circular too, f) from +x, in the
// direction of motion. A body moving straight toward or away from its primary
// (no angular momentum) is given the plane through it that is least inclined.
#pragma once

#include "core/conserved.h"
#include "core/vector.h"

#include <optional>
#include <string>
#include <vector>

// The gravitational constant of the program, m³/(kg·s²).
inline const double kGravity = 6.67 / IntPow(10.0, 11);

// Below these an orbit counts as circular (e), in the reference plane
// (sin i), or parabolic (|e − 1|): a state rounded to doubles never gives
// the exact values.
constexpr double kCircularBelow = 1e-12;
constexpr double kPlanarBelow = 1e-12;
constexpr double kParabolicWithin = 1e-12;

struct TElements {
    double e = 0;                 // eccentricity
    double i = 0;                 // inclination, rad
    double ascendingNode = 0;     // Ω, rad
    double periapsisArgument = 0; // ω, rad
    double trueAnomaly = 0;       // f, rad
    double periapsis = 0;         // distance, m
    // Those an orbit may lack: a (negative when hyperbolic) and the period
    // and apoapsis of a bound orbit; a parabolic orbit has no a, and an
    // orbit through its primary (no angular momentum) no mean anomaly.
    std::optional<double> a, meanAnomaly, period, apoapsis;
};

// The elements of a body at r with velocity v relative to its primary, with
// μ = G(m₁ + m₂), or why there are none.
struct TElementsResult {
    std::optional<TElements> elements;
    std::string reason; // set when elements is empty
};
TElementsResult ElementsOf(const TVector &r, const TVector &v, double mu);

// What sets up an orbit: its size as the periapsis distance q (for an
// ellipse q = a(1 − e)), and its shape and angles in radians.
struct TOrbitShape {
    double periapsis = 0, e = 0, i = 0, ascendingNode = 0, periapsisArgument = 0, trueAnomaly = 0;
};
// The periapsis an orbit of semi-major axis a and eccentricity e has, or why
// a and e do not make an orbit (empty text when they do).
std::string PeriapsisFromA(double a, double e, double &periapsis);
// The position and velocity relative to the primary that a shape gives
// under μ; or, leaving r and v as they are, what keeps it from being an orbit
// (an empty text when it is one).
std::string StateOf(const TOrbitShape &shape, double mu, TVector &r, TVector &v);

// Whom each body orbits.
struct TPrimary {
    enum class Kind {
        Body,        // the body at index
        CentreOfMass // the centre of mass of all the other bodies
    };
    Kind kind = Kind::CentreOfMass;
    int index = -1;
};

// The primaries of bodies listed oldest first. Taken from the most massive
// down (older first among equal masses), the most massive orbits the centre
// of mass of the others; each other body orbits the more massive body in
// whose Hill sphere it lies, the smallest such sphere winning (the older body
// among equal ones). A body's Hill sphere has the radius q·∛(m / 3M), with q
// its periapsis about its own primary of mass M; the most massive body's is
// without bound.
std::vector<TPrimary> ChoosePrimaries(const std::vector<TMassPoint> &bodies, double g);

// The elements of body k about the given primary, under g.
TElementsResult ElementsAbout(const std::vector<TMassPoint> &bodies, int k, const TPrimary &primary,
                              double g);
