// SPDX-License-Identifier: GPL-3.0-or-later
// Explicit Euler: ten thousand equal steps a tick, each every pair's gravity
// from the step's start positions, then the position moved with the old
// velocity and the velocity with the force (core/stepkernel.h). First order:
// the energy error grows with the step. A step costs n(n−1)/2 pair
// evaluations, so a tick costs 10⁴·n(n−1)/2.
#include "core/integrator.h"

#include "core/tick.h"
#include "platform/errors.h"

#include <algorithm>

bool AdvanceEuler(TStepArrays &a, double g, double seconds, const TTickPoll &poll,
                  TContacts *contacts)
{
    // The steps carry nothing from one call of the kernel to the next but
    // the arrays, so steps in runs between polls end with the very bits one
    // run of all of them gives. A contact ends a run at its step, whose end
    // the merge then takes.
    const double dt = seconds / double(kStepsPerTick);
    const int run = poll ? StepsBetweenPolls(a.n) : kStepsPerTick;
    const TStepWatch watch = contacts ? contacts->Watch() : TStepWatch{};
    TPollClock clock(poll);
    fp::Clear();
    for (int done = 0; done < kStepsPerTick;) {
        const int count = std::min(run, kStepsPerTick - done);
        const int ran = RunMotion(a, g, TMotion::Euler, dt, count, contacts ? &watch : nullptr);
        done += ran;
        if (contacts && contacts->Pending())
            contacts->Merge(a, double(done) * dt, g);
        else if (ran < count)
            fp::ThrowRaised(fp::Raised());
        if (done < kStepsPerTick && !clock.Go(double(done) / kStepsPerTick))
            return false;
    }
    return true;
}
