// SPDX-License-Identifier: GPL-3.0-or-later
// How the step kernel chooses between a few ways of running steps (one
// thread or all cores; the divider or the FMA arithmetics) by timing them on
// the run's own steps, in turns, and how it notices that a choice went
// stale. Pure bookkeeping over the times it is given, so tests can drive it.
#pragma once

#include "core/stepkernel.h"

#include <algorithm>

namespace stepkernel {

// Each way is timed in this many chunks, taken in turns, and judged by the
// median of its chunks. A tick in the window comes in short runs, so the
// turns go on from one run to the next. A choice is timed again for another
// system, and after this many pairs of steps (a few seconds of work), so
// that one busy moment of the machine does not decide for good.
constexpr int kTimedRounds = 3;
constexpr double kRecheckPairs = 5e9;
// Two threads are kept only if they are this much faster than one: where
// the two are about as fast, one thread leaves the other core free and
// loses nothing when the machine changes.
constexpr double kThreadMargin = 1.03;
// While the choice runs, its chunks are timed too; this many in a row this
// much slower than the pace it was chosen at have it timed again at once.
constexpr double kSlowPace = 1.15;
constexpr int kSlowChunks = 4;

// One choice between a few ways of running steps, timed in turns.
struct TTimedChoice {
    int chosen = 0;
    // What the choice was timed for, and the pairs of steps run since.
    int n = -1;
    const void *system = nullptr;
    double pairsSince = 0;
    // The timing under way: chunks timed so far, each way's seconds a step
    // in each round.
    int timed = 0;
    double seconds[kStepAriths][kTimedRounds] = {};
    // Each way's median seconds a step at the last timing, and how many
    // chunks in a row the chosen way has run slower than that since.
    double pace[kStepAriths] = {};
    int slowChunks = 0;

    // Whether the choice must be timed (again) before it is used for a
    // system of n bodies on kernel system.
    bool NeedsTiming(int bodies, const void *kernel)
    {
        if (timed > 0 && (n != bodies || system != kernel))
            timed = 0; // the system changed while it was timed: start over
        if (timed > 0)
            return true;
        if (n == bodies && system == kernel && pairsSince < kRecheckPairs)
            return false;
        n = bodies;
        system = kernel;
        return true;
    }
    // The way whose turn is next, of ways.
    int Turn(int ways) const { return timed % ways; }
    // Records seconds for steps run the way of Turn; once every way had its
    // chunks, chooses the fastest by the median of its chunks, so that
    // neither a chunk that another program interrupted nor one that had the
    // machine to itself decides. A way after the first must be faster by
    // margin: the first is the plainer one (one thread, the divider), which
    // keeps its pace when the machine changes.
    void Timed(int ways, double spent, int steps, double margin = 1.0)
    {
        seconds[Turn(ways)][timed / ways] = spent / steps;
        if (++timed < kTimedRounds * ways)
            return;
        for (int w = 0; w < ways; ++w) {
            double *s = seconds[w];
            std::sort(s, s + kTimedRounds);
            pace[w] = s[kTimedRounds / 2];
        }
        chosen = 0;
        for (int w = 1; w < ways; ++w)
            if (pace[w] * margin < pace[chosen])
                chosen = w;
        pairsSince = 0;
        slowChunks = 0;
        timed = 0;
    }
    bool Timing() const { return timed > 0; }
    // Records seconds for steps run the chosen way; returns false once its
    // pace has fallen well behind the one it was chosen at for several
    // chunks in a row (the machine changed: another program took a core,
    // the cores were placed apart), and the choice is then timed again.
    bool Watched(double spent, int steps)
    {
        slowChunks = spent / steps > kSlowPace * pace[chosen] ? slowChunks + 1 : 0;
        if (slowChunks < kSlowChunks)
            return true;
        pairsSince = kRecheckPairs;
        slowChunks = 0;
        return false;
    }
};

} // namespace stepkernel
