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

namespace {

// A Leapfrog step whose drift brought bodies into contact ends with its
// closing kick at the positions it reached; the bodies merge after it, and
// the next step opens with a kick of its own from the merged bodies' forces.
bool CloseAndMerge(TStepArrays &a, double g, double dt, TContacts &contacts, double time)
{
    if (RunMotion(a, g, TMotion::Kick, dt, 1) != 1)
        return false;
    contacts.Merge(a, time, g);
    return true;
}

} // namespace

bool AdvanceLeapfrog(TStepArrays &a, double g, double seconds, const TTickPoll &poll,
                     TContacts *contacts)
{
    // The opening kick needs the forces at the start; every later step's
    // forces serve its closing kick and the next step's opening one; the
    // last forces, at the end positions, close the tick.
    const double dt = seconds / double(kStepsPerTick);
    const int run = poll ? StepsBetweenPolls(a.n) : kStepsPerTick;
    const TStepWatch watch = contacts ? contacts->Watch() : TStepWatch{};
    const TStepWatch *watching = contacts ? &watch : nullptr;
    auto pending = [&] { return contacts && contacts->Pending(); };
    TPollClock clock(poll);
    fp::Clear();
    bool whole = RunMotion(a, g, TMotion::KickDrift, dt, 1, watching) == 1;
    for (int done = 1; whole && done < kStepsPerTick;) {
        if (pending()) {
            whole = CloseAndMerge(a, g, dt, *contacts, double(done) * dt) &&
                    RunMotion(a, g, TMotion::KickDrift, dt, 1, watching) == 1;
            ++done;
            continue;
        }
        const int count = std::min(run, kStepsPerTick - done);
        const int ran = RunMotion(a, g, TMotion::KickKickDrift, dt, count, watching);
        whole = ran == count || pending();
        done += ran;
        if (whole && done < kStepsPerTick && !clock.Go(double(done) / kStepsPerTick))
            return false;
    }
    if (whole && pending()) {
        // The last step's closing kick is the tick's; the merged bodies'
        // forces are those the tick ends with.
        whole = CloseAndMerge(a, g, dt, *contacts, seconds) &&
                RunMotion(a, g, TMotion::Forces, dt, 1) == 1;
    } else if (whole) {
        whole = RunMotion(a, g, TMotion::Kick, dt, 1) == 1;
    }
    if (!whole)
        fp::ThrowRaised(fp::Raised());
    return true;
}
