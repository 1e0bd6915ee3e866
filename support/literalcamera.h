// SPDX-License-Identifier: GPL-3.0-or-later
// The camera steps exactly as the frame defines them, one body and one stage
// at a time through the vector routines, with a flag test after every turned
// point. Slow on purpose, and not all-or-nothing: a failure leaves the bodies
// before it moved. It is what the camera's tests and benchmark hold the
// production camera to, bit for bit, wherever neither fails.
#pragma once

#include "core/universe.h"
#include "platform/errors.h"

#include <cmath>

namespace literal {

enum class Plane { XZ, YZ };

inline double &Side(TVector &v, Plane plane) { return plane == Plane::XZ ? v.x : v.y; }

// p turned by -angle in the plane, as (side, z).
inline void Turn(const TVector &p, Plane plane, double angle, double &side, double &z)
{
    const double s = plane == Plane::XZ ? p.x : p.y;
    const double rho = std::sqrt(p.z * p.z + s * s);
    const double a = (plane == Plane::XZ ? AngleXZ(p) : AngleYZ(p)) - angle;
    z = rho * std::cos(a);
    side = rho * std::sin(a);
}

inline void TurnBody(TPlanet &b, Plane plane, double angle)
{
    double side, z, qSide, qZ;
    const TVector p = b.FPosition;
    TVector q;
    VecAdd(p, b.FVelocity, q);
    Turn(p, plane, angle, side, z);
    Turn(q, plane, angle, qSide, qZ);
    qZ -= z;
    qSide -= side;
    fp::Check(z, side, qZ, qSide);
    b.FPosition.z = z;
    Side(b.FPosition, plane) = side;
    b.FVelocity.z = qZ;
    Side(b.FVelocity, plane) = qSide;

    TTrackPoint *point = b.FTrack;
    if (!point)
        return;
    TVector w = point->value;
    Turn(w, plane, angle, side, z);
    fp::Check(z, side);
    point->value.z = z;
    Side(point->value, plane) = side;
    double prevSide = side, prevZ = z;
    for (point = point->next; point; point = point->next) {
        VecAdd(w, point->value, w);
        Turn(w, plane, angle, side, z);
        double dz = z - prevZ, dSide = side - prevSide;
        fp::Check(dz, dSide);
        point->value.z = dz;
        Side(point->value, plane) = dSide;
        prevZ = z;
        prevSide = side;
    }
}

inline void SitOn(TUniverse &u)
{
    const TPlanet &anchor = **u.FSitOn;
    fp::Clear();
    TVector c{anchor.FPosition.x, anchor.FPosition.y, anchor.FPosition.z + anchor.FRadius};
    VecNeg(c, c);
    fp::Check(c);
    for (TPlanetNode *node = u.FPlanets; node; node = node->next) {
        TPlanet &b = **node->planet;
        TVector p, newest{0, 0, 0};
        VecAdd(b.FPosition, c, p);
        if (b.FTrack)
            VecAdd(b.FTrack->value, c, newest);
        fp::Check(p, newest);
        b.FPosition = p;
        if (b.FTrack)
            b.FTrack->value = newest;
    }
}

inline void LookAt(TUniverse &u)
{
    const TVector target = (*u.FLookAt)->FPosition;
    const double a1 = AngleXZ(target);
    const double a2 = AngleYZ(target);
    if (a1 == 0.0 && a2 == 0.0)
        return;
    fp::Clear();
    for (TPlanetNode *node = u.FPlanets; node; node = node->next) {
        TPlanet &b = **node->planet;
        if (a1 != 0.0)
            TurnBody(b, Plane::XZ, a1);
        if (a2 != 0.0)
            TurnBody(b, Plane::YZ, a2);
    }
}

// The camera steps of one frame: sit on, then look at.
inline void Camera(TUniverse &u)
{
    if (u.FSitOn)
        SitOn(u);
    if (u.FLookAt)
        LookAt(u);
}

} // namespace literal
