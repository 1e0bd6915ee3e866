// SPDX-License-Identifier: GPL-3.0-or-later
// A tick of the integrators beyond explicit Euler: leapfrog, ten thousand
// kick-drift-kick steps of one force evaluation each (O(n²) pairs) in the
// step kernel, and IAS15 (core/ias15.h), a few adaptive steps of a few force
// evaluations each. Both work on copies of the bodies, so that a tick that
// fails or is abandoned leaves every body as the last whole tick made it.
#include "core/ias15.h"
#include "core/stepkernel.h"
#include "core/tick.h"
#include "core/tickpoll.h"
#include "core/universe.h"
#include "platform/errors.h"

#include <algorithm>

namespace {

// Leapfrog steps in one call of the kernel when a poll waits between calls:
// about ten milliseconds of pairs on one core, and enough steps for the
// kernel to time its thread count within the call (eight of its timing
// chunks). Each call counts towards the kernel's next timing, so calls much
// shorter would time it far more often than a tick without a poll does.
int LeapfrogChunk(int n)
{
    const double pairs = 0.5 * double(n) * double(n);
    const int timed = 8 * std::max(2, int(4e5 / pairs));
    return std::max({1, timed, int(std::min(2e7 / (pairs + 50.0), 1e9))});
}

} // namespace

bool TUniverse::AdvanceLeapfrog(double seconds, const TTickPoll &poll)
{
    if (m_count > 0) {
        TStepArrays a;
        GatherStep(a, false);

        // The opening kick needs the forces at the start; every later step's
        // forces serve its closing kick and the next step's opening one; the
        // last forces, at the end positions, close the tick.
        const double dt = seconds / double(kStepsPerTick);
        const int chunk = poll ? LeapfrogChunk(m_count) : kStepsPerTick;
        fp::Clear();
        bool whole = RunMotion(a, FGravity, TMotion::KickDrift, dt, 1) == 1;
        TPollClock clock(poll);
        for (int done = 1; whole && done < kStepsPerTick;) {
            const int count = std::min(chunk, kStepsPerTick - done);
            whole = RunMotion(a, FGravity, TMotion::KickKickDrift, dt, count) == count;
            done += count;
            if (whole && done < kStepsPerTick && !clock.Go(double(done) / kStepsPerTick))
                return false;
        }
        if (whole)
            whole = RunMotion(a, FGravity, TMotion::Kick, dt, 1) == 1;
        const unsigned raised = fp::Raised();
        if (!whole)
            fp::ThrowRaised(raised);

        ScatterStep(a);
    }
    FElapsed += seconds;
    return true;
}

bool TUniverse::AdvanceIas15(double seconds, const TTickPoll &poll)
{
    if (m_count > 0 && seconds != 0.0) {
        if (!m_ias15)
            m_ias15 = std::make_unique<TIas15>();
        TIas15 &w = *m_ias15;
        w.Prepare(m_count);
        const size_t n = size_t(m_count);
        size_t i = 0;
        for (const TPlanetNode *node = FPlanets; node; node = node->next, ++i) {
            const TPlanet &b = **node->planet;
            w.x[i] = b.FPosition.x, w.x[n + i] = b.FPosition.y, w.x[2 * n + i] = b.FPosition.z;
            w.v[i] = b.FVelocity.x, w.v[n + i] = b.FVelocity.y, w.v[2 * n + i] = b.FVelocity.z;
            w.mass[i] = b.FMass;
            w.radius[i] = b.FRadius;
        }
        fp::Clear();
        if (!w.Tick(FIntegratorState, FGravity, seconds, poll))
            return false;
        i = 0;
        for (TPlanetNode *node = FPlanets; node; node = node->next, ++i) {
            TPlanet &b = **node->planet;
            b.FPosition = {w.x[i], w.x[n + i], w.x[2 * n + i]};
            b.FVelocity = {w.v[i], w.v[n + i], w.v[2 * n + i]};
            b.FForce = {w.force[i], w.force[n + i], w.force[2 * n + i]};
        }
    }
    FElapsed += seconds;
    return true;
}
