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
    // constant g, continuing from state. On success a holds the positions
    // and velocities at the tick's end and the forces there, state what the
    // next tick needs, and the call returns true. A poll that answers false
    // abandons the tick: false, a and state untouched. A floating-point error
    // throws EMathError, a and state untouched. The caller clears the
    // floating-point flags before the call.
    //
    // Where the bodies are as the last tick left them, the steps go on from
    // where that tick's last step ended, and the last step of this one may
    // run past its end: the bodies are then given the tick's end from that
    // step's expansion. Where they are not (the camera moved them, an edit
    // changed them), the steps start from the bodies and end on the tick's
    // end. With contacts, bodies that touch in a step merge at its end
    // (core/collisions.h), which lies within the tick, and a then holds the
    // survivors.
    bool Tick(TStepArrays &a, TIntegratorState &state, double g, double seconds,
              const TTickPoll &poll, TContacts *contacts = nullptr);

private:
    // Readies the storage for a's bodies and takes theirs: x and v in three
    // blocks of n (x, y, z), the masses, and the kernel's arrays for the
    // forces.
    void Load(const TStepArrays &a);
    // Where a tick's steps stand: the step to try next, the time its steps
    // have reached, s into the tick, and whether the last may run past the
    // tick's end.
    struct TRun {
        double proposal = 0, time = 0;
        bool pastEnd = false;
    };
    // Takes up the run the last tick left where the bodies are as it gave
    // them, and otherwise starts from the bodies, on what it can keep.
    TRun Resume(const TIntegratorState &state, double seconds);
    // Whether the bodies in hand are those state gave, under the same
    // gravitational constant, bit for bit; SameField, but for their
    // velocities.
    bool AsGiven(const TIntegratorState &state) const;
    bool SameField(const TIntegratorState &state) const;
    // The step run tries next, and whether it ends the tick.
    static double StepToTry(double seconds, const TRun &run, bool &last);
    // The steps to the tick's end; false if the poll abandoned the tick.
    bool Advance(double seconds, TRun &run, TPollClock &clock, TStepArrays &a, TContacts *contacts);
    // Whether the step just made brought bodies into contact.
    bool Touched(TContacts &contacts) const;
    // Merges them, time seconds into the tick, and goes on with the merged
    // bodies from a.
    void MergeAt(TStepArrays &a, TContacts &contacts, double time);
    // The bodies in hand into a: positions, velocities and forces.
    void Put(TStepArrays &a) const;
    // The bodies at share h of the last step into a, from its expansion,
    // with the forces there.
    void PutWithin(TStepArrays &a, double h);
    // The run into state, with what a was given.
    void Keep(const TStepArrays &a, TIntegratorState &state, const TRun &run, double seconds) const;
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
    // Keeps where the step about to be finished starts; puts it back.
    void KeepStart();
    void TakeBackStep();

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
    // Where the last step started, while steps may run past a tick's end
    // or contacts are watched: positions, velocities, accelerations and the
    // rounding errors.
    std::vector<double> m_startX, m_startV, m_startA, m_startXError, m_startVError;
    double m_lastStep = 0;
};
