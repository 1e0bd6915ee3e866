// SPDX-License-Identifier: GPL-3.0-or-later
// IAS15: the adaptive 15th-order integrator of Gauss-Radau steps with a
// predictor-corrector and step-size control (Rein & Spiegel 2015, MNRAS 446,
// 1424). A step costs one force evaluation plus seven per corrector
// iteration (two or three once a run is under way, at most twelve), each
// O(n²) pairs in the step kernel, and O(n) arithmetic of its own besides.
#pragma once

#include "core/integrator.h"
#include "core/stepkernel.h"

#include <vector>

class TIas15 {
public:
    // The error a step may make: the last coefficient of its expansion of
    // the accelerations, against the largest acceleration. A step whose next
    // size comes out below kSafety of its own is taken again that size; a
    // step grows at most 1 / kSafety times.
    static constexpr double kEpsilon = 1e-9;
    static constexpr double kSafety = 0.25;
    // A step this small against the tick is taken whatever its error: where
    // bodies start or stop touching, their force switches on or off, and no
    // step across that jump meets kEpsilon however short it is; this short,
    // it costs nothing that shows.
    static constexpr double kShortest = 1e-12;
    // The corrector stops once its last change is this small against the
    // largest acceleration, when it stops improving, or after kIterations.
    static constexpr double kConverged = 1e-16;
    static constexpr int kIterations = 12;

    // Advances the bodies of a by seconds (either sign) with gravitational
    // constant g, continuing from state, and ends exactly at that time. On
    // success a holds the positions and velocities at the end and the forces
    // there, state what the next tick needs, and the call returns true. A
    // poll that answers false abandons the tick: false, a and state
    // untouched. A floating-point error throws EMathError, a and state
    // untouched. The caller clears the floating-point flags before the call.
    // With contacts, bodies that touch in a step merge at its end
    // (core/collisions.h), and a then holds the survivors.
    bool Tick(TStepArrays &a, TIntegratorState &state, double g, double seconds,
              const TTickPoll &poll, TContacts *contacts = nullptr);

private:
    // Readies the storage for a's bodies and takes theirs: x and v in three
    // blocks of n (x, y, z), the masses, and the kernel's arrays for the
    // forces.
    void Load(const TStepArrays &a);
    // Takes up what the last tick left in state where the bodies are still
    // as it left them, and starts afresh elsewhere; returns the first step
    // to try.
    double Resume(const TIntegratorState &state, double seconds);
    // The steps to the tick's end, from a first try of proposal, which ends
    // as the step the next tick tries; false if the poll abandoned the tick.
    bool Advance(double seconds, double &proposal, TPollClock &clock, TStepArrays &a,
                 TContacts *contacts);
    // Whether the step just made brought bodies into contact.
    bool Touched(TContacts &contacts) const;
    // Merges them, time seconds into the tick, and goes on with the merged
    // bodies from a.
    void MergeAt(TStepArrays &a, TContacts &contacts, double time);
    // The bodies in hand into a: positions, velocities and forces.
    void Put(TStepArrays &a) const;
    // The tick's end into a and state.
    void Keep(TStepArrays &a, TIntegratorState &state, double proposal) const;
    // The expansion b (and g) for a step of dt, extrapolated from the last
    // step's, or zero without one.
    // The accelerations at positions pos, through the step kernel; the
    // kernel's forces are left in m_k.
    void Accelerations(const double *pos, double *acc);
    // The expansion b (and g) for a step of dt, extrapolated from the last
    // step's, or zero without one.
    void Predict(double dt);
    // The corrector for a step of dt: false if the poll, asked through clock
    // with done of the tick done, abandoned the tick meanwhile, otherwise
    // true with the step's error estimate in error.
    bool Correct(double dt, TPollClock &clock, double done, double &error);
    // The positions and velocities at the step's end, with their rounding
    // errors carried.
    void Finish(double dt);

    int m_n = 0;
    double m_g = 0;
    // Per coordinate (three blocks of one per body): the positions and
    // velocities in hand.
    std::vector<double> m_x, m_v;
    std::vector<double> m_kernelStore;
    TStepArrays m_k;
    std::vector<double> m_inverseMass;
    // Per coordinate: the rounding errors of x and v, the accelerations at
    // the step's start, at the substep in hand, and the substep's positions.
    std::vector<double> m_xError, m_vError, m_a0, m_at, m_xp;
    // The step's expansion: b in powers of the step's share, g in the
    // Newton form over the substeps (seven blocks each), and the last
    // step's b with its size.
    std::vector<double> m_b, m_gn, m_bLast;
    // With contacts watched: the positions at the step's start.
    std::vector<double> m_before;
    double m_lastStep = 0;
};
