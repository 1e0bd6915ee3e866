// SPDX-License-Identifier: GPL-3.0-or-later
// IAS15's steps (see core/ias15.h). Within a step of dt, with h = t / dt from
// 0 to 1, the accelerations are y''(h) = a0 + b0 h + b1 h² + … + b6 h⁷, or
// in Newton's form over the Gauss-Radau substeps h1 … h7,
// y''(h) = a0 + g1 h + g2 h (h - h1) + … + g7 h (h - h1) … (h - h6).
// The corrector takes the substeps in turn: the positions there from the
// current b, the accelerations there, the new g of that substep from divided
// differences, and the change carried into b at once. Integrating the
// expansion twice gives the positions and velocities at the step's end, of
// 15th order.
#include "core/ias15.h"

#include "platform/errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kNodes = 8; // h0 = 0 and the seven substeps

// The Gauss-Radau spacings on [0, 1] with 0 among them: the roots of
// P7(2h - 1) + P8(2h - 1) for the Legendre polynomials P.
struct TRadau {
    double h[kNodes];
    // r[n][0] = 1 / hn, r[n][m] = 1 / (hn - hm): the divided differences.
    double r[kNodes][kNodes];
    // c[n][j]: the coefficient of h^(j + 1) in h (h - h1) … (h - h(n-1)), so
    // that b[j] = Σ over n > j of c[n][j] g[n].
    double c[kNodes][kNodes - 1];
};

constexpr TRadau MakeRadau()
{
    TRadau t{{0.0, 0.0562625605369221464656521910318, 0.180240691736892364987579942780,
              0.352624717113169637373907769648, 0.547153626330555383001448554766,
              0.734210177215410531523210605558, 0.885320946839095768090359771030,
              0.977520613561287501891174488626},
             {},
             {}};
    for (int n = 1; n < kNodes; ++n) {
        t.r[n][0] = 1.0 / t.h[n];
        for (int m = 1; m < n; ++m)
            t.r[n][m] = 1.0 / (t.h[n] - t.h[m]);
    }
    // The product's coefficients, lowest power first, built factor by factor.
    double poly[kNodes + 1] = {0.0, 1.0};
    for (int n = 1; n < kNodes; ++n) {
        if (n > 1) {
            // Times (h - h(n-1)).
            for (int p = n; p >= 1; --p)
                poly[p] = poly[p - 1] - t.h[n - 1] * poly[p];
            poly[0] = -t.h[n - 1] * poly[0];
        }
        for (int j = 0; j < n; ++j)
            t.c[n][j] = poly[j + 1];
    }
    return t;
}

constexpr TRadau kRadau = MakeRadau();

// The coefficients that integrate the expansion: the positions take
// b[j] / ((j + 2)(j + 3)) h^(j + 3) dt², the velocities b[j] / (j + 2)
// h^(j + 2) dt.
constexpr double kX[7] = {1.0 / 6, 1.0 / 12, 1.0 / 20, 1.0 / 30, 1.0 / 42, 1.0 / 56, 1.0 / 72};
constexpr double kV[7] = {1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7, 1.0 / 8};

// Σ b[j][k] w[j] h^(j+1) + start, by Horner's rule: with w = kX and start
// a0 / 2, what the positions take at share h of a step, over (dt h)²; with
// w = kV and start a0, what the velocities take, over dt h.
inline double Integral(const double *const *b, size_t k, const double *w, double h, double start)
{
    double s = b[6][k] * w[6];
    for (int j = 5; j >= 0; --j)
        s = s * h + b[j][k] * w[j];
    return s * h + start;
}

// Whether the size values at a are those of b, bit for bit.
bool Same(const double *a, const std::vector<double> &b, size_t size)
{
    return b.size() == size && std::memcmp(a, b.data(), size * sizeof(double)) == 0;
}

// a + b as the rounded sum s and its rounding error.
inline void TwoSum(double a, double b, double &s, double &error)
{
    s = a + b;
    const double bb = s - a;
    error = (a - (s - bb)) + (b - bb);
}

} // namespace

void TIas15::Load(const TStepArrays &a)
{
    const int n = a.n;
    m_n = n;
    const size_t count = size_t(n), coords = 3 * count;
    m_x.resize(coords);
    m_v.resize(coords);
    m_inverseMass.resize(count);
    for (auto *a : {&m_xError, &m_vError, &m_a0, &m_at, &m_xp})
        a->resize(coords);
    for (auto *a : {&m_b, &m_gn, &m_bLast})
        a->resize(7 * coords);
    m_kernelStore.resize(size_t(StepArraysSize(n)));
    LayOutStepArrays(m_k, m_kernelStore.data(), m_n);
    for (size_t i = 0; i < count; ++i) {
        m_x[i] = a.px[i], m_x[count + i] = a.py[i], m_x[2 * count + i] = a.pz[i];
        m_v[i] = a.vx[i], m_v[count + i] = a.vy[i], m_v[2 * count + i] = a.vz[i];
        m_k.mass[i] = a.mass[i];
        m_k.radius[i] = a.radius[i];
        m_k.vx[i] = m_k.vy[i] = m_k.vz[i] = 0.0;
        // A massless body feels no force and keeps its velocity.
        m_inverseMass[i] = a.mass[i] != 0.0 ? 1.0 / a.mass[i] : 0.0;
    }
}

void TIas15::Accelerations(const double *pos, double *acc)
{
    const size_t n = size_t(m_n);
    std::memcpy(m_k.px, pos, n * sizeof(double));
    std::memcpy(m_k.py, pos + n, n * sizeof(double));
    std::memcpy(m_k.pz, pos + 2 * n, n * sizeof(double));
    if (RunMotion(m_k, m_g, TMotion::Forces, 0.0, 1) != 1)
        fp::ThrowRaised(fp::Raised());
    for (size_t i = 0; i < n; ++i) {
        acc[i] = m_k.fx[i] * m_inverseMass[i];
        acc[n + i] = m_k.fy[i] * m_inverseMass[i];
        acc[2 * n + i] = m_k.fz[i] * m_inverseMass[i];
    }
}

void TIas15::Predict(double dt)
{
    const size_t coords = 3 * size_t(m_n);
    double *b[7], *g[7];
    const double *p[7];
    for (int j = 0; j < 7; ++j) {
        b[j] = m_b.data() + size_t(j) * coords;
        g[j] = m_gn.data() + size_t(j) * coords;
        p[j] = m_bLast.data() + size_t(j) * coords;
    }
    const double q = m_lastStep != 0.0 ? dt / m_lastStep : 0.0;
    // Far beyond the last step, its expansion says little: start from none.
    if (q == 0.0 || !(std::fabs(q) <= 1.0 / (kSafety * kSafety))) {
        std::fill(m_b.begin(), m_b.end(), 0.0);
        std::fill(m_gn.begin(), m_gn.end(), 0.0);
        return;
    }
    // The last step's expansion, moved to start where it ended (h = 1) and
    // scaled to the new step: b'[m] = q^(m+1) Σ over k ≥ m of C(k+1, m+1) b[k].
    const double q2 = q * q, q3 = q2 * q, q4 = q3 * q, q5 = q4 * q, q6 = q5 * q, q7 = q6 * q;
    for (size_t k = 0; k < coords; ++k) {
        const double p0 = p[0][k], p1 = p[1][k], p2 = p[2][k], p3 = p[3][k], p4 = p[4][k],
                     p5 = p[5][k], p6 = p[6][k];
        b[0][k] = q * (p0 + 2 * p1 + 3 * p2 + 4 * p3 + 5 * p4 + 6 * p5 + 7 * p6);
        b[1][k] = q2 * (p1 + 3 * p2 + 6 * p3 + 10 * p4 + 15 * p5 + 21 * p6);
        b[2][k] = q3 * (p2 + 4 * p3 + 10 * p4 + 20 * p5 + 35 * p6);
        b[3][k] = q4 * (p3 + 5 * p4 + 15 * p5 + 35 * p6);
        b[4][k] = q5 * (p4 + 6 * p5 + 21 * p6);
        b[5][k] = q6 * (p5 + 7 * p6);
        b[6][k] = q7 * p6;
        // g from b, last first: b[j] = g[j+1] + Σ over m > j + 1 of c[m][j] g[m].
        for (int n = 7; n >= 1; --n) {
            double gk = b[n - 1][k];
            for (int m = n + 1; m <= 7; ++m)
                gk -= kRadau.c[m][n - 1] * g[m - 1][k];
            g[n - 1][k] = gk;
        }
    }
}

bool TIas15::Correct(double dt, TPollClock &clock, double done, double &error)
{
    const size_t coords = 3 * size_t(m_n);
    double *b[7], *g[7];
    for (int j = 0; j < 7; ++j) {
        b[j] = m_b.data() + size_t(j) * coords;
        g[j] = m_gn.data() + size_t(j) * coords;
    }
    const double *x0 = m_x.data(), *v0 = m_v.data(), *a0 = m_a0.data(), *xe = m_xError.data();
    double *xp = m_xp.data(), *at = m_at.data();

    // The largest acceleration at the step's start and at its substeps: the
    // scale of the step's errors. (The last substep alone may have none,
    // when the step carries bodies into contact.)
    double start = 0;
    for (size_t k = 0; k < coords; ++k)
        start = std::max(start, std::fabs(a0[k]));
    double previous = 0, change = 0, largest = 0;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        double lastChange = 0, lastLargest = start;
        for (int n = 1; n < kNodes; ++n) {
            const double h = kRadau.h[n], dth = dt * h;
            for (size_t k = 0; k < coords; ++k) {
                const double s = Integral(b, k, kX, h, a0[k] * 0.5);
                xp[k] = x0[k] + (xe[k] + (dth * v0[k] + dth * dth * s));
            }
            Accelerations(xp, at);
            const double *r = kRadau.r[n], *c = kRadau.c[n];
            for (size_t k = 0; k < coords; ++k) {
                double gk = (at[k] - a0[k]) * r[0];
                for (int m = 1; m < n; ++m)
                    gk = (gk - g[m - 1][k]) * r[m];
                const double d = gk - g[n - 1][k];
                g[n - 1][k] = gk;
                for (int j = 0; j < n; ++j)
                    b[j][k] += c[j] * d;
                lastLargest = std::max(lastLargest, std::fabs(at[k]));
                // b6 changes by d alone (its coefficient is 1).
                if (n == kNodes - 1)
                    lastChange = std::max(lastChange, std::fabs(d));
            }
        }
        change = lastChange;
        largest = lastLargest;
        if (largest == 0.0 || change <= kConverged * largest)
            break;
        const double ratio = change / largest;
        if (iteration >= 2 && ratio >= previous)
            break;
        previous = ratio;
        if (!clock.Go(done))
            return false;
    }

    double b6 = 0;
    for (size_t k = 0; k < coords; ++k)
        b6 = std::max(b6, std::fabs(b[6][k]));
    // A step without accelerations, or whose last coefficient vanishes,
    // makes no error this estimate can see.
    error = largest > 0.0 ? b6 / largest : 0.0;
    return true;
}

void TIas15::Finish(double dt)
{
    const size_t coords = 3 * size_t(m_n);
    const double *b[7];
    for (int j = 0; j < 7; ++j)
        b[j] = m_b.data() + size_t(j) * coords;
    const double dt2 = dt * dt;
    for (size_t k = 0; k < coords; ++k) {
        double sx = b[6][k] * kX[6], sv = b[6][k] * kV[6];
        for (int j = 5; j >= 0; --j) {
            sx = sx + b[j][k] * kX[j];
            sv = sv + b[j][k] * kV[j];
        }
        const double dx = dt * m_v[k] + dt2 * (sx + m_a0[k] * 0.5);
        const double dv = dt * (sv + m_a0[k]);
        TwoSum(m_x[k], dx + m_xError[k], m_x[k], m_xError[k]);
        TwoSum(m_v[k], dv + m_vError[k], m_v[k], m_vError[k]);
    }
}

bool TIas15::Tick(TStepArrays &a, TIntegratorState &state, double g, double seconds,
                  const TTickPoll &poll, TContacts *contacts)
{
    Load(a);
    m_g = g;
    TRun run = Resume(state, seconds);
    TPollClock clock(poll);
    if (!Advance(seconds, run, clock, a, contacts))
        return false;
    if (run.time == seconds)
        Put(a);
    else
        PutWithin(a, 1.0 + (seconds - run.time) / m_lastStep);
    Keep(a, state, run, seconds);
    return true;
}

TIas15::TRun TIas15::Resume(const TIntegratorState &state, double seconds)
{
    const size_t coords = 3 * size_t(m_n);
    const std::vector<double> &x = m_x, &v = m_v;
    auto sized = [](const std::vector<double> &v, size_t size) { return v.size() == size; };
    const bool carried = sized(state.b, 7 * coords) && sized(state.x, coords) &&
                         sized(state.v, coords) && sized(state.xError, coords) &&
                         sized(state.vError, coords) && sized(state.a, coords);
    const bool ahead = state.ahead != 0.0;
    // The step to try: the one the last tick proposed, in this tick's
    // direction, or the whole tick. A run that starts afresh may step past
    // the tick's end.
    TRun run{carried && state.step != 0.0 ? std::copysign(state.step, seconds) : seconds, 0.0,
             !carried};
    if (carried && AsGiven(state) &&
        (!ahead || (sized(state.startX, coords) && sized(state.startV, coords) &&
                    sized(state.startA, coords) && (state.ahead > 0) == (seconds > 0)))) {
        // The run goes on where the last step ended.
        m_x = state.x, m_v = state.v, m_xError = state.xError, m_vError = state.vError;
        m_a0 = state.a;
        m_bLast = state.b;
        m_lastStep = state.lastStep;
        if (ahead)
            m_startX = state.startX, m_startV = state.startV, m_startA = state.startA;
        run.time = state.ahead;
        run.pastEnd = true;
        return run;
    }

    // The bodies were touched: they will likely be again by the next tick
    // (the camera moves them every frame), so this tick's steps end on its
    // end. What stays of the run: the rounding errors of coordinates found
    // as it left them, and its last expansion, as a first guess.
    const bool onEnd = carried && !ahead;
    for (size_t k = 0; k < coords; ++k) {
        m_xError[k] =
            onEnd && std::memcmp(&x[k], &state.x[k], sizeof(double)) == 0 ? state.xError[k] : 0.0;
        m_vError[k] =
            onEnd && std::memcmp(&v[k], &state.v[k], sizeof(double)) == 0 ? state.vError[k] : 0.0;
    }
    if (onEnd) {
        m_bLast = state.b;
        m_lastStep = state.lastStep;
    } else {
        std::fill(m_bLast.begin(), m_bLast.end(), 0.0);
        m_lastStep = 0;
    }
    // The accelerations stand where only velocities changed.
    if (onEnd && SameField(state))
        m_a0 = state.a;
    else
        Accelerations(x.data(), m_a0.data());
    return run;
}

bool TIas15::SameField(const TIntegratorState &state) const
{
    const size_t n = size_t(m_n);
    return Same(m_x.data(), state.givenX, 3 * n) && Same(m_k.mass, state.givenMass, n) &&
           Same(m_k.radius, state.givenRadius, n) &&
           std::memcmp(&m_g, &state.gravity, sizeof m_g) == 0;
}

bool TIas15::AsGiven(const TIntegratorState &state) const
{
    return SameField(state) && Same(m_v.data(), state.givenV, 3 * size_t(m_n));
}

double TIas15::StepToTry(double seconds, const TRun &run, bool &last)
{
    last = false;
    if (run.pastEnd)
        return run.proposal;
    // The tick ends exactly at seconds: the last step takes what is left,
    // and the one before it half of what is left where a whole step would
    // leave only a sliver.
    const double remaining = seconds - run.time;
    if (std::fabs(remaining) <= std::fabs(run.proposal)) {
        last = true;
        return remaining;
    }
    if (std::fabs(remaining) < 2 * std::fabs(run.proposal))
        return remaining * 0.5;
    return run.proposal;
}

bool TIas15::Advance(double seconds, TRun &run, TPollClock &clock, TStepArrays &a,
                     TContacts *contacts)
{
    double &t = run.time, &proposal = run.proposal;
    auto reached = [&] { return std::fabs(t) >= std::fabs(seconds); };
    // The last tick's last step may have run past this one's end too; where
    // it ended right on it, the forces there are still to be had.
    if (run.pastEnd && reached()) {
        if (t == seconds)
            Accelerations(m_x.data(), m_at.data());
        return true;
    }
    double done = t / seconds;
    for (;;) {
        bool last = false;
        double dt = StepToTry(seconds, run, last);
        const double basis = proposal;
        bool cut = dt != proposal;
        double ratio = 0;
        for (;;) {
            if (t + dt == t)
                throw EMathError("Floating point underflow");
            Predict(dt);
            double error = 0;
            if (!Correct(dt, clock, done, error))
                return false;
            // Tiny errors (or none) let the step grow as far as it may.
            ratio = error > 1e-300 ? std::pow(kEpsilon / error, 1.0 / 7.0) : 1.0 / kSafety;
            if (ratio >= kSafety || std::fabs(dt * ratio) < kShortest * std::fabs(seconds))
                break;
            dt *= ratio;
            last = false;
            cut = false;
        }
        if (contacts || run.pastEnd)
            KeepStart();
        Finish(dt);
        Accelerations(m_x.data(), m_a0.data());
        if (const unsigned raised = fp::Raised())
            fp::ThrowRaised(raised);
        const bool touched = contacts && Touched(*contacts);
        if (touched && run.pastEnd && std::fabs(t + dt) > std::fabs(seconds)) {
            // A merge belongs to the end of the step that made it, which must
            // lie within the tick: this step is taken again, ending on the
            // tick's end, and finds the contact where it lies within.
            contacts->Forget();
            TakeBackStep();
            run.pastEnd = false;
            continue;
        }
        m_bLast.swap(m_b);
        m_lastStep = dt;
        if (touched)
            MergeAt(a, *contacts, t + dt);
        // A step cut short to end the tick grows from the step it stood for.
        proposal = std::copysign(
            std::min(std::fabs(dt) * ratio, std::fabs(cut ? basis : dt) / kSafety), seconds);
        if (last) {
            t = seconds;
            return true;
        }
        t += dt;
        if (run.pastEnd && reached())
            return true;
        done = t / seconds;
        if (!clock.Go(done))
            return false;
    }
}

bool TIas15::Touched(TContacts &contacts) const
{
    const size_t n = size_t(m_n);
    const double *x0 = m_startX.data(), *x1 = m_x.data();
    return contacts.TouchedLong(m_n, x0, x0 + n, x0 + 2 * n, x1, x1 + n, x1 + 2 * n, m_k.radius);
}

void TIas15::MergeAt(TStepArrays &a, TContacts &contacts, double time)
{
    // The merge changes the bodies the expansion was made for: the steps
    // after it start afresh from the merged bodies, with the step size the
    // last one proposed.
    Put(a);
    contacts.Merge(a, time, m_g);
    Load(a);
    for (auto *x : {&m_xError, &m_vError, &m_bLast})
        std::fill(x->begin(), x->end(), 0.0);
    m_lastStep = 0;
    Accelerations(m_x.data(), m_a0.data());
    if (const unsigned raised = fp::Raised())
        fp::ThrowRaised(raised);
}

void TIas15::Put(TStepArrays &a) const
{
    const size_t n = size_t(m_n);
    const std::vector<double> &x = m_x, &v = m_v;
    for (size_t i = 0; i < n; ++i) {
        a.px[i] = x[i], a.py[i] = x[n + i], a.pz[i] = x[2 * n + i];
        a.vx[i] = v[i], a.vy[i] = v[n + i], a.vz[i] = v[2 * n + i];
        a.fx[i] = m_k.fx[i], a.fy[i] = m_k.fy[i], a.fz[i] = m_k.fz[i];
    }
}

void TIas15::KeepStart()
{
    m_startX = m_x, m_startV = m_v, m_startA = m_a0;
    m_startXError = m_xError, m_startVError = m_vError;
}

void TIas15::TakeBackStep()
{
    m_x = m_startX, m_v = m_startV, m_a0 = m_startA;
    m_xError = m_startXError, m_vError = m_startVError;
}

void TIas15::PutWithin(TStepArrays &a, double h)
{
    const size_t n = size_t(m_n), coords = 3 * n;
    const double *b[7];
    for (int j = 0; j < 7; ++j)
        b[j] = m_bLast.data() + size_t(j) * coords;
    const double dth = m_lastStep * h;
    const double *x0 = m_startX.data(), *v0 = m_startV.data(), *a0 = m_startA.data();
    double *v[3] = {a.vx, a.vy, a.vz};
    for (size_t k = 0; k < coords; ++k) {
        // As the corrector places its substeps, and their velocities.
        m_xp[k] = x0[k] + (dth * v0[k] + dth * dth * Integral(b, k, kX, h, a0[k] * 0.5));
        v[k / n][k % n] = v0[k] + dth * Integral(b, k, kV, h, a0[k]);
    }
    Accelerations(m_xp.data(), m_at.data());
    if (const unsigned raised = fp::Raised())
        fp::ThrowRaised(raised);
    std::memcpy(a.px, m_xp.data(), n * sizeof(double));
    std::memcpy(a.py, m_xp.data() + n, n * sizeof(double));
    std::memcpy(a.pz, m_xp.data() + 2 * n, n * sizeof(double));
    std::memcpy(a.fx, m_k.fx, n * sizeof(double));
    std::memcpy(a.fy, m_k.fy, n * sizeof(double));
    std::memcpy(a.fz, m_k.fz, n * sizeof(double));
}

void TIas15::Keep(const TStepArrays &a, TIntegratorState &state, const TRun &run,
                  double seconds) const
{
    const size_t n = size_t(m_n);
    state.step = run.proposal;
    state.lastStep = m_lastStep;
    state.ahead = run.time == seconds ? 0.0 : run.time - seconds;
    state.b = m_bLast;
    state.x = m_x;
    state.v = m_v;
    state.xError = m_xError;
    state.vError = m_vError;
    state.a = m_a0;
    if (state.ahead != 0.0) {
        state.startX = m_startX, state.startV = m_startV, state.startA = m_startA;
    } else {
        for (auto *s : {&state.startX, &state.startV, &state.startA})
            s->clear();
    }
    auto blocks = [n](std::vector<double> &to, const double *x, const double *y, const double *z) {
        to.resize(3 * n);
        std::copy(x, x + n, to.begin());
        std::copy(y, y + n, to.begin() + std::ptrdiff_t(n));
        std::copy(z, z + n, to.begin() + std::ptrdiff_t(2 * n));
    };
    blocks(state.givenX, a.px, a.py, a.pz);
    blocks(state.givenV, a.vx, a.vy, a.vz);
    state.givenMass.assign(m_k.mass, m_k.mass + n);
    state.givenRadius.assign(m_k.radius, m_k.radius + n);
    state.gravity = m_g;
}

bool AdvanceIas15(TStepArrays &a, double g, double seconds, TIntegratorState &state, TIas15 &work,
                  const TTickPoll &poll, TContacts *contacts)
{
    if (a.n == 0 || seconds == 0.0)
        return true;
    fp::Clear();
    return work.Tick(a, state, g, seconds, poll, contacts);
}
