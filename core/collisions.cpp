// SPDX-License-Identifier: GPL-3.0-or-later
// Contacts and merges (core/collisions.h).
#include "core/collisions.h"

#include "platform/errors.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// A body's budget is what its last step moved it, some number of times over:
// a body that keeps its speed is planned again every that many steps, at a
// cost of one look at every other body. Long budgets keep more pairs within
// reach, each looked at every step: the number halves while the plan keeps
// more pairs than twice the bodies, and doubles again up to this while it
// keeps fewer than an eighth of them, between these. Integrators of many
// short steps stay near the top; IAS15, whose steps cross a good part of an
// orbit, near the bottom.
constexpr double kMostBudgetSteps = 1024, kLeastBudgetSteps = 8;
// The plan keeps an eye on pairs a little beyond the budgets' reach, so
// that no rounding of the sums can let a pair slip through.
constexpr double kReachMargin = 1 + 1e-6;

double Dot(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Whether two bodies whose separation went from d0 to d1 along a straight
// line in a step came within reach (the sum of their radii) of each other.
bool Touch(const double d0[3], const double d1[3], double reach)
{
    if (reach < 0)
        return false;
    const double reach2 = reach * reach;
    if (Dot(d0, d0) <= reach2 || Dot(d1, d1) <= reach2)
        return true;
    const double e[3] = {d1[0] - d0[0], d1[1] - d0[1], d1[2] - d0[2]};
    const double approach = -Dot(d0, e), ee = Dot(e, e);
    // Nearest inside the step only while the bodies close in and are still
    // closing at its end.
    if (!(approach > 0 && approach < ee))
        return false;
    const double s = approach / ee;
    const double d[3] = {d0[0] + s * e[0], d0[1] + s * e[1], d0[2] + s * e[2]};
    return Dot(d, d) <= reach2;
}

bool PairTouches(int i, int j, const double *const *x0, const double *const *x1,
                 const double *radius)
{
    const double d0[3] = {x0[0][j] - x0[0][i], x0[1][j] - x0[1][i], x0[2][j] - x0[2][i]};
    const double d1[3] = {x1[0][j] - x1[0][i], x1[1][j] - x1[1][i], x1[2][j] - x1[2][i]};
    return Touch(d0, d1, radius[i] + radius[j]);
}

double Moved(const double *const *x0, const double *const *x1, int i)
{
    return std::fabs(x1[0][i] - x0[0][i]) + std::fabs(x1[1][i] - x0[1][i]) +
           std::fabs(x1[2][i] - x0[2][i]);
}

// w1·a + w2·b over w1 + w2, or the plain mean where the weights cancel or
// the quotient leaves a double's range.
double Weighted(double w1, double a, double w2, double b, double sum)
{
    if (sum != 0) {
        const double v = (w1 * a + w2 * b) / sum;
        if (std::isfinite(v))
            return v;
    }
    return 0.5 * a + 0.5 * b;
}

// Into gap, for every body j: its squared distance from body i at positions
// x, less the square of their reach, extent[i] + extent[j] (a little more,
// for the rounding); +inf where the reach is negative. Not below zero: the
// two cannot be within reach. One pass without branches, which the compiler
// turns into vector code.
void Gaps(int n, int i, const double *const *x, const double *extent, double *gap)
{
    const double xi = x[0][i], yi = x[1][i], zi = x[2][i], ei = extent[i];
    const double *px = x[0], *py = x[1], *pz = x[2];
    for (int j = 0; j < n; ++j) {
        const double dx = px[j] - xi, dy = py[j] - yi, dz = pz[j] - zi;
        const double reach = (ei + extent[j]) * kReachMargin;
        const double g = dx * dx + dy * dy + dz * dz - reach * reach;
        gap[j] = reach >= 0 ? g : HUGE_VAL;
    }
}

} // namespace

void TContacts::Begin(const TStepArrays &a)
{
    m_places.resize(size_t(a.n));
    std::iota(m_places.begin(), m_places.end(), 0);
    m_merges.clear();
    m_budget.assign(size_t(a.n), 0.0);
    m_moved.assign(size_t(a.n), 0.0);
    m_near.clear();
    m_planned = false;
    m_pending = false;
}

bool TContacts::Touched(int n, const double *x0, const double *y0, const double *z0,
                        const double *x1, const double *y1, const double *z1, const double *radius)
{
    const fp::TQuiet quiet;
    const double *const start[3] = {x0, y0, z0}, *const end[3] = {x1, y1, z1};
    m_step.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_step[size_t(i)] = Moved(start, end, i);
    // Every body is over its budget before the first plan.
    m_over.assign(size_t(n), !m_planned);
    bool over = !m_planned;
    if (m_planned) {
        for (int i = 0; i < n; ++i) {
            m_moved[size_t(i)] += m_step[size_t(i)];
            m_over[size_t(i)] = !(m_moved[size_t(i)] <= m_budget[size_t(i)]);
            over |= bool(m_over[size_t(i)]);
        }
    }
    const bool touched = CheckPairs(n, start, end, radius, over);
    if (over)
        Plan(n, end, radius);
    if (touched)
        KeepStart(n, start);
    return touched;
}

void TContacts::KeepStart(int n, const double *const *start)
{
    m_pending = true;
    m_start.resize(3 * size_t(n));
    for (int c = 0; c < 3; ++c)
        std::copy(start[c], start[c] + n, m_start.begin() + c * n);
}

bool TContacts::TouchedLong(int n, const double *x0, const double *y0, const double *z0,
                            const double *x1, const double *y1, const double *z1,
                            const double *radius)
{
    const fp::TQuiet quiet;
    const double *const start[3] = {x0, y0, z0}, *const end[3] = {x1, y1, z1};
    // Along x a body stays between its ends; two bodies can touch only where
    // those spans, widened by their radii, overlap.
    m_spans.resize(size_t(n));
    m_order.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double r = std::max(radius[i], 0.0) * kReachMargin;
        m_spans[size_t(i)] = {std::min(x0[i], x1[i]) - r, std::max(x0[i], x1[i]) + r};
        m_order[size_t(i)] = i;
    }
    std::sort(m_order.begin(), m_order.end(),
              [&](int a, int b) { return m_spans[size_t(a)].first < m_spans[size_t(b)].first; });
    m_open.clear();
    bool touched = false;
    for (int i : m_order) {
        const double from = m_spans[size_t(i)].first;
        std::erase_if(m_open, [&](int j) { return m_spans[size_t(j)].second < from; });
        for (int j : m_open)
            touched = touched || PairTouches(std::min(i, j), std::max(i, j), start, end, radius);
        if (touched)
            break;
        m_open.push_back(i);
    }
    // The budgets' plan is not kept up meanwhile.
    m_planned = false;
    if (touched)
        KeepStart(n, start);
    return touched;
}

// Whether any pair the plan cannot rule out touched in the step: those it
// keeps an eye on and, where some body went beyond its budget, every pair
// of such a body.
bool TContacts::CheckPairs(int n, const double *const *x0, const double *const *x1,
                           const double *radius, bool over) const
{
    for (const auto &[i, j] : m_near)
        if (PairTouches(i, j, x0, x1, radius))
            return true;
    if (!over)
        return false;
    // Along the step neither body strays further from its start than it
    // moved: a pair further apart at the start than that and their radii
    // cannot touch.
    m_extent.resize(size_t(n));
    m_gap.resize(size_t(n));
    for (int j = 0; j < n; ++j)
        m_extent[size_t(j)] = radius[j] + m_step[size_t(j)];
    for (int i = 0; i < n; ++i) {
        if (!m_over[size_t(i)])
            continue;
        Gaps(n, i, x0, m_extent.data(), m_gap.data());
        for (int j = 0; j < n; ++j) {
            if (m_gap[size_t(j)] <= 0 && j != i && !(m_over[size_t(j)] && j < i) &&
                PairTouches(std::min(i, j), std::max(i, j), x0, x1, radius))
                return true;
        }
    }
    return false;
}

// A new budget for every body beyond its own, from where the step left it,
// and the pairs that budget brings within reach. A body within its budget
// keeps what is left of it.
void TContacts::Plan(int n, const double *const *x1, const double *radius)
{
    for (int i = 0; i < n; ++i) {
        if (m_over[size_t(i)]) {
            m_budget[size_t(i)] = m_budgetSteps * m_step[size_t(i)];
            m_moved[size_t(i)] = 0;
        }
    }
    std::erase_if(m_near, [&](const std::pair<int, int> &p) {
        return m_over[size_t(p.first)] || m_over[size_t(p.second)];
    });
    // Each body's reach from where it is: its radius and what is left of its
    // budget (all of it for those planned afresh).
    m_extent.resize(size_t(n));
    m_gap.resize(size_t(n));
    for (int j = 0; j < n; ++j)
        m_extent[size_t(j)] = radius[j] + (m_budget[size_t(j)] - m_moved[size_t(j)]);
    for (int i = 0; i < n; ++i) {
        if (!m_over[size_t(i)])
            continue;
        Gaps(n, i, x1, m_extent.data(), m_gap.data());
        for (int j = 0; j < n; ++j) {
            // A pair of two bodies planned afresh is planned once.
            if (!(m_gap[size_t(j)] > 0) && j != i && !(m_over[size_t(j)] && j < i))
                m_near.emplace_back(std::min(i, j), std::max(i, j));
        }
    }
    m_planned = true;
    if (m_near.size() > 2 * size_t(n) && m_budgetSteps > kLeastBudgetSteps) {
        // Too many pairs within reach: every body planned again, shorter.
        m_budgetSteps /= 2;
        m_over.assign(size_t(n), 1);
        Plan(n, x1, radius);
    } else if (m_near.size() * 8 < size_t(n) && m_budgetSteps < kMostBudgetSteps) {
        m_budgetSteps *= 2;
    }
}

void TContacts::Merge(TStepArrays &a, double time, double g)
{
    const fp::TQuiet quiet;
    m_pending = false;
    m_planned = false;
    m_near.clear();
    for (;;) {
        const int n = a.n;
        const double *const start[3] = {m_start.data(), m_start.data() + n,
                                        m_start.data() + 2 * size_t(n)};
        const double *const end[3] = {a.px, a.py, a.pz};
        int first = -1, second = -1;
        for (int i = 0; i < n && first < 0; ++i)
            for (int j = i + 1; j < n; ++j)
                if (PairTouches(i, j, start, end, a.radius)) {
                    first = i, second = j;
                    break;
                }
        if (first < 0)
            return;
        // The older body, later in the list, survives a tie.
        if (a.mass[first] > a.mass[second])
            MergePair(a, first, second, time, g);
        else
            MergePair(a, second, first, time, g);
    }
}

namespace {

// What merging bodies s and o of a into one at position with velocity
// changes, reckoned in long double: what the merge changes is small against
// the terms.
struct TMergeFigures {
    long double kineticLost, energyChange;
    double spin[3];
};

TMergeFigures MergeFigures(const TStepArrays &a, int s, int o, const double *position,
                           const double *velocity, double g)
{
    using L = long double;
    const double *const p[3] = {a.px, a.py, a.pz}, *const v[3] = {a.vx, a.vy, a.vz};
    const double m1 = a.mass[s], m2 = a.mass[o], mass = m1 + m2;
    L kinetic1 = 0, kinetic2 = 0, kineticAfter = 0, dr[3], dv[3];
    for (int c = 0; c < 3; ++c) {
        kinetic1 += L(v[c][s]) * v[c][s];
        kinetic2 += L(v[c][o]) * v[c][o];
        kineticAfter += L(velocity[c]) * velocity[c];
        dr[c] = L(p[c][s]) - p[c][o];
        dv[c] = L(v[c][s]) - v[c][o];
    }
    TMergeFigures figures;
    figures.kineticLost = 0.5L * (m1 * kinetic1 + m2 * kinetic2 - L(mass) * kineticAfter);
    // m1 r1 × v1 + m2 r2 × v2 less M R × V: the reduced mass's r × v, with r
    // and v the differences between the two.
    const L reduced = mass != 0 ? L(m1) * m2 / mass : 0;
    for (int c = 0; c < 3; ++c) {
        const int c1 = (c + 1) % 3, c2 = (c + 2) % 3;
        figures.spin[c] = double(reduced * (dr[c1] * dv[c2] - dr[c2] * dv[c1]));
    }
    auto distance = [&](int k, const double *to) {
        L d2 = 0;
        for (int c = 0; c < 3; ++c)
            d2 += (L(p[c][k]) - to[c]) * (L(p[c][k]) - to[c]);
        return std::sqrt(d2);
    };
    // The potential: the pair's own goes, and each other body's with the two
    // becomes that with the merged body.
    const double ps[3] = {p[0][s], p[1][s], p[2][s]}, po[3] = {p[0][o], p[1][o], p[2][o]};
    L potential = 0;
    if (const L r = distance(o, ps); r > 0)
        potential += L(g) * m1 * m2 / r;
    for (int k = 0; k < a.n; ++k) {
        if (k == s || k == o)
            continue;
        const L r1 = distance(k, ps), r2 = distance(k, po), r = distance(k, position);
        L change = 0;
        if (r1 > 0)
            change += m1 / r1;
        if (r2 > 0)
            change += m2 / r2;
        if (r > 0)
            change -= mass / r;
        potential += L(g) * a.mass[k] * change;
    }
    figures.energyChange = potential - figures.kineticLost;
    return figures;
}

} // namespace

void TContacts::MergePair(TStepArrays &a, int s, int o, double time, double g)
{
    const int n = a.n;
    const double m1 = a.mass[s], m2 = a.mass[o], mass = m1 + m2;
    double *const p[3] = {a.px, a.py, a.pz}, *const v[3] = {a.vx, a.vy, a.vz};
    double *const f[3] = {a.fx, a.fy, a.fz};
    double *const start[3] = {m_start.data(), m_start.data() + n, m_start.data() + 2 * size_t(n)};
    double position[3], velocity[3];
    for (int c = 0; c < 3; ++c) {
        position[c] = Weighted(m1, p[c][s], m2, p[c][o], mass);
        velocity[c] = Weighted(m1, v[c][s], m2, v[c][o], mass);
    }
    const TMergeFigures figures = MergeFigures(a, s, o, position, velocity, g);

    const double r1 = a.radius[s], r2 = a.radius[o];
    for (int c = 0; c < 3; ++c) {
        start[c][s] = Weighted(m1, start[c][s], m2, start[c][o], mass);
        p[c][s] = position[c];
        v[c][s] = velocity[c];
        f[c][s] = f[c][s] + f[c][o];
    }
    a.mass[s] = mass;
    a.radius[s] = std::cbrt(r1 * r1 * r1 + r2 * r2 * r2);
    if (!std::isfinite(a.radius[s]))
        a.radius[s] = std::max(r1, r2);
    m_merges.push_back({m_places[size_t(s)],
                        m_places[size_t(o)],
                        time,
                        double(figures.kineticLost),
                        double(figures.energyChange),
                        {figures.spin[0], figures.spin[1], figures.spin[2]}});
    RemovePlace(a, o);
}

void TContacts::RemovePlace(TStepArrays &a, int k)
{
    const int n = a.n;
    double *const state[] = {a.px, a.py, a.pz, a.vx,   a.vy,    a.vz,
                             a.fx, a.fy, a.fz, a.mass, a.radius};
    for (double *x : state)
        std::copy(x + k + 1, x + n, x + k);
    double *const all[] = {a.px,  a.py,  a.pz,  a.vx,  a.vy,   a.vz,    a.fx,
                           a.fy,  a.fz,  a.npx, a.npy, a.npz,  a.nvx,   a.nvy,
                           a.nvz, a.nfx, a.nfy, a.nfz, a.mass, a.radius};
    // The padding holds zeros.
    for (double *x : all)
        x[n - 1] = 0.0;
    for (int c = 2; c >= 0; --c) {
        auto block = m_start.begin() + c * n;
        std::copy(block + k + 1, block + n, block + k);
        m_start.erase(block + n - 1);
    }
    m_places.erase(m_places.begin() + k);
    a.n = n - 1;
    a.stride = (a.n + kStepLanes - 1) / kStepLanes * kStepLanes;
}

TStepWatch TContacts::Watch()
{
    return {[](void *self, const TStepArrays &a) {
                return !static_cast<TContacts *>(self)->Touched(a.n, a.npx, a.npy, a.npz, a.px,
                                                                a.py, a.pz, a.radius);
            },
            this};
}
