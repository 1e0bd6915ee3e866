// SPDX-License-Identifier: GPL-3.0-or-later
// Bodies that touch merge. Two bodies touch when, at some moment of a step,
// the distance between their centres is at most the sum of their radii,
// each body taken along the straight line it moves in that step, so that a
// fast body meets what lies across its path even where it starts and ends
// the step clear of it. Every integrator asks after each of its steps; the
// bodies that touched merge at the step's end:
//
//   the survivor is the more massive of the two (the older, later in the
//   list, on a tie) and keeps its place in the list; its mass is the sum,
//   its position the centre of mass, its velocity the total momentum over
//   the total mass, its radius keeps the volume: ∛(r₁³ + r₂³).
//
// Several contacts in one step are merged pair by pair in list order, the
// first pair that touches first, and a merged body may merge again in the
// same step, so a run gives the same bits every time.
//
// Looking at every pair after every step would cost about what the step
// does. Instead each body gets a budget of distance and the pairs whose gap
// the budgets cannot close are set aside: while every body has moved less
// than its budget (summed along its steps) since the plan, none of those
// pairs can touch, and only the others are looked at. A body over its
// budget has every pair looked at for that step, and a new plan follows.
// What the plan sets aside never touches, so the plan changes no result.
#pragma once

#include "core/stepkernel.h"

#include <vector>

// What happens where bodies touch: they pass through each other (the
// default, without any force between them while they overlap), or merge.
enum class TCollisions { None, Merge };

// One merge of a tick.
struct TMerge {
    // The two bodies, by their place in the list when the tick began.
    int survivor, merged;
    // Seconds into the tick: the end of the step in which they touched.
    double time;
    // The kinetic energy before the merge less that after it, J, and the
    // whole energy's change (kinetic and potential) that the merge made.
    double kineticLost, energyChange;
    // The angular momentum of the two about each other, kg·m²/s: what the
    // merged body, a point, cannot hold. The system's angular momentum loses
    // it; its momentum and centre of mass stay.
    double spin[3];
};

class TContacts {
public:
    // A tick begins on a's bodies: place k of the arrays is body k of the
    // list.
    void Begin(const TStepArrays &a);

    // Whether the step that moved the n bodies from (x0, y0, z0) to
    // (x1, y1, z1) brought two of them into contact. When it did, the step's
    // start is kept for Merge.
    bool Touched(int n, const double *x0, const double *y0, const double *z0, const double *x1,
                 const double *y1, const double *z1, const double *radius);
    // Touched for a few long steps (IAS15's), which carry the bodies far
    // against their distances: the pairs whose spans along x overlap in the
    // step, found by sorting, looked at each step afresh.
    bool TouchedLong(int n, const double *x0, const double *y0, const double *z0, const double *x1,
                     const double *y1, const double *z1, const double *radius);
    // The kernel's watch: Touched for each step a run commits, ending the
    // run after a step with a contact.
    TStepWatch Watch();
    // Whether a contact waits for Merge.
    bool Pending() const { return m_pending; }
    // The step Touched found a contact in is taken back: none waits.
    void Forget() { m_pending = false; }
    // Merges the bodies that touched in the step Touched found, at their
    // state in a, which is that step's end, time seconds into the tick;
    // g weighs the energies. The merged bodies leave a, the others keep
    // their order.
    void Merge(TStepArrays &a, double time, double g);

    // The tick's merges so far, in the order they happened.
    const std::vector<TMerge> &Merges() const { return m_merges; }
    // The list's place, at the tick's start, of the body in each place of
    // the arrays.
    const std::vector<int> &Places() const { return m_places; }

private:
    bool CheckPairs(int n, const double *const *x0, const double *const *x1, const double *radius,
                    bool all) const;
    void Plan(int n, const double *const *x1, const double *radius);
    void MergePair(TStepArrays &a, int i, int j, double time, double g);
    void RemovePlace(TStepArrays &a, int k);

    std::vector<int> m_places;
    std::vector<TMerge> m_merges;
    // Per body: the distance it may move before the plan is void, and what
    // it has moved since the plan (summed along its steps, each step
    // counted as |dx| + |dy| + |dz|, never less than its length).
    std::vector<double> m_budget, m_moved;
    // What each body moved in the step in hand, counted so.
    std::vector<double> m_step;
    // Scratch of the looks along one body's pairs: each body's reach and
    // the gaps.
    mutable std::vector<double> m_extent, m_gap;
    // The pairs the plan keeps an eye on, as (i, j) with i < j, in list
    // order.
    std::vector<std::pair<int, int>> m_near;
    // A body's budget in what its last step moved it; kept from tick to tick.
    double m_budgetSteps = 1024;
    // Per body, in the step in hand: whether it went beyond its budget.
    std::vector<char> m_over;
    bool m_planned = false;
    bool m_pending = false;
    // The start of the step with a contact: three blocks of n.
    std::vector<double> m_start;
    // TouchedLong's scratch: each body's span along x, and the bodies in
    // the order of their spans' starts.
    std::vector<std::pair<double, double>> m_spans;
    std::vector<int> m_order, m_open;
    void KeepStart(int n, const double *const *start);
};
