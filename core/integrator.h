// SPDX-License-Identifier: GPL-3.0-or-later
// The integrators' one shape: a tick of simulated time advanced on the bodies
// gathered into the step kernel's arrays (core/stepkernel.h), by one entry,
// AdvanceBodies, behind which each method lives in a file of its own:
//
//   Euler     core/euler.cpp      ten thousand explicit Euler steps a tick
//   Leapfrog  core/leapfrog.cpp   ten thousand kick-drift-kick steps a tick
//   IAS15     core/ias15.cpp      adaptive Gauss-Radau steps of 15th order
//
// Plain C++ without widgets: the universe gathers its bodies into the arrays,
// calls AdvanceBodies and scatters the arrays back. The bodies themselves
// stay untouched while a tick runs, so abandoning a tick is leaving the
// arrays unscattered.
#pragma once

#include "core/collisions.h"
#include "core/stepkernel.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The ways a tick advances the bodies. Euler, the default, is the explicit
// Euler step of TUniverse::Step.
enum class TIntegrator { Euler, Leapfrog, IAS15 };

// What an integrator carries from one tick to the next. Plain values only, so
// that a copy of it taken after a tick, put back later, continues the run
// with the very bits it gave the first time. An empty state starts afresh.
// Only IAS15 keeps anything: per coordinate (three blocks of one per body,
// x then y then z, in list order), what the last tick left.
//
// IAS15's steps need not end where a tick does: where nothing touched the
// bodies between ticks, its last step may have run past the tick's end, and
// the bodies were given the tick's end from that step's expansion. The run
// itself goes on from the step's end.
struct TIntegratorState {
    // The step IAS15 tries next and the size of its last step, s; 0 before
    // the first.
    double step = 0, lastStep = 0;
    // How far the last step ran past the tick's end, s, in the run's
    // direction; 0 where it ended on it.
    double ahead = 0;
    // The last step's expansion of the accelerations over that step: seven
    // blocks of coefficients, the basis of the next step's prediction.
    std::vector<double> b;
    // The positions and velocities where the last step ended, their rounding
    // errors still to be added (compensated summation), and the accelerations
    // there.
    std::vector<double> x, v, xError, vError, a;
    // Where the last step started, when it ran past the tick's end (empty
    // otherwise): positions, velocities and accelerations, the expansion's
    // origin.
    std::vector<double> startX, startV, startA;
    // What the tick gave the bodies, and the gravitational constant: bodies
    // found otherwise next tick (the camera moved them, an edit changed
    // them) are taken as they are. Positions and velocities per coordinate,
    // masses and radii one per body.
    std::vector<double> givenX, givenV, givenMass, givenRadius;
    double gravity = 0;

    // The memory the vectors hold, bytes.
    int64_t Bytes() const
    {
        int64_t bytes = 0;
        for (const std::vector<double> *part :
             {&b, &x, &v, &xError, &vError, &a, &startX, &startV, &startA, &givenX, &givenV,
              &givenMass, &givenRadius})
            bytes += int64_t(part->capacity() * sizeof(double));
        return bytes;
    }

    bool operator==(const TIntegratorState &) const = default;
};

// Asked now and then while a tick runs, with the share of it done; returning
// false abandons the tick.
//
// The one rule every method keeps: the poll is asked between steps, at most
// once every kPollInterval of the tick's work and never before that much has
// passed, with the share of the tick's time done so far, rising, from 0 up to
// but never reaching 1. Once the last step is done nothing is left to
// abandon, and the poll is not asked again. A tick shorter than the interval
// is never asked.
using TTickPoll = std::function<bool(double done)>;
constexpr std::chrono::milliseconds kPollInterval{4};

// Keeps the rule above: one clock read a call.
class TPollClock {
public:
    explicit TPollClock(const TTickPoll &poll) : m_poll(poll) {}

    // Whether the tick goes on, with done (0 to 1) of it done: the poll's
    // answer when it is due, true otherwise.
    bool Go(double done)
    {
        if (!m_poll)
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last < kPollInterval)
            return true;
        m_last = now;
        return m_poll(done);
    }

private:
    const TTickPoll &m_poll;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

class TIas15;

// The methods' working storage, kept from tick to tick so that a tick
// allocates nothing once the bodies are the same. It carries nothing from one
// tick to the next: that is TIntegratorState's.
class TIntegratorWork {
public:
    TIntegratorWork();
    ~TIntegratorWork();
    TIntegratorWork(const TIntegratorWork &) = delete;
    TIntegratorWork &operator=(const TIntegratorWork &) = delete;

    TIas15 &Ias15();

private:
    std::unique_ptr<TIas15> m_ias15;
};

// Advances the bodies of a (positions, velocities, forces; masses and radii
// as given) by seconds of simulated time with method and gravitational
// constant g, continuing from state. Returns true with the tick whole: a then
// holds the bodies at its end, with the forces at the end positions (Leapfrog
// and IAS15) or at the last step's start (Euler), and state what the next
// tick needs. Returns false when the poll abandoned the tick: a is then
// meaningless and state untouched. A step whose arithmetic fails throws
// EMathError, state untouched; a then holds the last whole step, which the
// bodies keep where KeepsLastWholeStep says so.
//
// With contacts, bodies that touch in a step merge at its end
// (core/collisions.h): contacts must have begun on a, and then holds the
// merges and where each body of a came from; a holds the survivors only.
// Without, bodies pass through each other.
bool AdvanceBodies(TIntegrator method, TStepArrays &a, double g, double seconds,
                   TIntegratorState &state, TIntegratorWork &work, const TTickPoll &poll,
                   TContacts *contacts = nullptr);

// Whether a tick of method that fails leaves the bodies as its last whole
// step made them, as a run of single steps would (Euler), rather than as they
// were before the tick (the others, whose steps are not the run's own).
bool KeepsLastWholeStep(TIntegrator method);

// The methods, each as AdvanceBodies describes.
bool AdvanceEuler(TStepArrays &a, double g, double seconds, const TTickPoll &poll,
                  TContacts *contacts);
bool AdvanceLeapfrog(TStepArrays &a, double g, double seconds, const TTickPoll &poll,
                     TContacts *contacts);
bool AdvanceIas15(TStepArrays &a, double g, double seconds, TIntegratorState &state, TIas15 &work,
                  const TTickPoll &poll, TContacts *contacts);

// Steps of a fixed-step method in one call of the kernel when a poll waits
// between calls, for n bodies: about ten milliseconds of pairs on one core,
// and enough steps for the kernel to time its thread count within the call
// (eight of its timing chunks). Each call counts towards the kernel's next
// timing, so calls much shorter would time it far more often than a tick
// without a poll does.
int StepsBetweenPolls(int n);
