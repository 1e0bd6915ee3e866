// SPDX-License-Identifier: GPL-3.0-or-later
// Leapfrog (kick-drift-kick, the velocity Verlet method): ten thousand equal
// steps a tick, each half a kick of the velocities with the forces, a drift
// of the positions with the new velocities, and the other half kick with the
// forces at the new positions. Second order and symplectic: the energy error
// stays bounded instead of growing. One force evaluation a step, n(n−1)/2
// pairs in the step kernel, so a tick costs what Euler's does.
#include "core/integrator.h"

#include "core/tick.h"
#include "platform/errors.h"

#include <algorithm>

bool AdvanceLeapfrog(TStepArrays &a, double g, double seconds, const TTickPoll &poll)
{
    // The opening kick needs the forces at the start; every later step's
    // forces serve its closing kick and the next step's opening one; the
    // last forces, at the end positions, close the tick.
    const double dt = seconds / double(kStepsPerTick);
    const int run = poll ? StepsBetweenPolls(a.n) : kStepsPerTick;
    TPollClock clock(poll);
    fp::Clear();
    bool whole = RunMotion(a, g, TMotion::KickDrift, dt, 1) == 1;
    for (int done = 1; whole && done < kStepsPerTick;) {
        const int count = std::min(run, kStepsPerTick - done);
        whole = RunMotion(a, g, TMotion::KickKickDrift, dt, count) == count;
        done += count;
        if (whole && done < kStepsPerTick && !clock.Go(double(done) / kStepsPerTick))
            return false;
    }
    if (whole)
        whole = RunMotion(a, g, TMotion::Kick, dt, 1) == 1;
    if (!whole)
        fp::ThrowRaised(fp::Raised());
    return true;
}
