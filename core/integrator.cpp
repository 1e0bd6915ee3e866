// SPDX-License-Identifier: GPL-3.0-or-later
// The one entry to the integrators (core/integrator.h): the switch over the
// methods, and what they share.
#include "core/integrator.h"

#include "core/ias15.h"

#include <algorithm>

// Defined here, where ias15.h makes TIas15 complete: the unique_ptr member cannot destroy a type
// that is only declared forward.
TIntegratorWork::TIntegratorWork() = default;
TIntegratorWork::~TIntegratorWork() = default;

TIas15 &TIntegratorWork::Ias15()
{
    // Made at the first call, so Euler and Leapfrog ticks never allocate it.
    if (!m_ias15)
        m_ias15 = std::make_unique<TIas15>();
    return *m_ias15;
}

bool AdvanceBodies(TIntegrator method, TStepArrays &a, double g, double seconds,
                   TIntegratorState &state, TIntegratorWork &work, const TTickPoll &poll,
                   TContacts *contacts)
{
    switch (method) {
    case TIntegrator::Leapfrog:
        return AdvanceLeapfrog(a, g, seconds, poll, contacts);
    case TIntegrator::IAS15:
        return AdvanceIas15(a, g, seconds, state, work.Ias15(), poll, contacts);
    case TIntegrator::Euler:
        break;
    }
    // Euler breaks out to here, so a value outside the enumerators also runs as Euler.
    return AdvanceEuler(a, g, seconds, poll, contacts);
}

bool KeepsLastWholeStep(TIntegrator method) { return method == TIntegrator::Euler; }

int StepsBetweenPolls(int n)
{
    const double pairs = 0.5 * double(n) * double(n);
    // For 100 bodies, 5000 pairs give 640 here and 3960 below, so 3960; for 10000 the floor of 2
    // gives 16, which wins over 0.
    const int timed = 8 * std::max(2, int(4e5 / pairs));
    return std::max({1, timed, int(std::min(2e7 / (pairs + 50.0), 1e9))});
}
