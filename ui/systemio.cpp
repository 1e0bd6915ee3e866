// SPDX-License-Identifier: GPL-3.0-or-later
// System files to and from universes: the disk (ui/fileio.h), the document
// (ui/systemfile.h) and the universe's own fields, in the order a file lists
// them.
#include "ui/systemio.h"

#include "core/bodyvalues.h"
#include "core/tick.h"
#include "ui/fileio.h"

#include <QByteArray>

#include <algorithm>

QString ReadSystem(const QString &path, TSystem &system)
{
    QByteArray document;
    const QString problem = ReadWholeFile(path, document);
    if (!problem.isEmpty())
        return problem;
    return ParseSystem(document, system);
}

void FillUniverse(TUniverse &u, TUniverse **ref, const TSystem &s,
                  const std::function<void(TPlanet *)> &made)
{
    u.FDistanceUnit = s.distanceUnit;
    u.FMassUnit = s.massUnit;
    u.FVelocityUnit = s.velocityUnit;
    u.FForceScale = s.forceScale;
    u.FTimeScale = s.timeScale;
    u.FTrackLength = ShownTrackSegments(s.trackSeconds);
    // The universe lists bodies newest first: adding in the file's order
    // gives back the order of the list that was saved.
    for (const TBodyValues &b : s.bodies) {
        // The universe owns the cell and the body from AddPlanet on.
        const PPlanet cell = NewBody(ref, b);
        if (made)
            made(*cell);
        u.AddPlanet(cell);
    }
    TUniverse::SendBodyEvents();
    u.FSitOn = s.sitOn.isEmpty() ? nullptr : u.FindPlanet(s.sitOn);
    u.FLookAt = s.lookAt.isEmpty() ? nullptr : u.FindPlanet(s.lookAt);
    u.FIntegrator = s.integrator;
    u.FCollisions = s.collisions;
    u.FElapsed = s.elapsed;
    u.FEpoch = s.epoch;
    u.FIntegratorState = TIntegratorState{};
}

// The inverse of FillUniverse.
TSystem SystemOf(const TUniverse &u)
{
    TSystem s;
    s.distanceUnit = u.FDistanceUnit;
    s.massUnit = u.FMassUnit;
    s.velocityUnit = u.FVelocityUnit;
    s.forceScale = u.FForceScale;
    s.timeScale = u.FTimeScale;
    s.trackSeconds = u.FTrackLength / double(kTrackPointsPerSecond);
    if (u.FSitOn)
        s.sitOn = (*u.FSitOn)->FName;
    if (u.FLookAt)
        s.lookAt = (*u.FLookAt)->FName;
    s.integrator = u.FIntegrator;
    s.collisions = u.FCollisions;
    s.elapsed = u.FElapsed;
    s.epoch = u.FEpoch;
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next)
        s.bodies.push_back(ValuesOf(**node->planet));
    // Oldest first, the order in which they are added again.
    std::reverse(s.bodies.begin(), s.bodies.end());
    return s;
}

QString WriteSystemFile(const QString &path, const TSystem &system)
{
    // The old file stays whole until the new one is complete.
    return WriteWholeFile(path, FormatSystem(system));
}
