// SPDX-License-Identifier: GPL-3.0-or-later
// Energy and momenta of the bodies, for the diagnostics. Each sum is a
// Neumaier compensated sum: the terms are computed in doubles, and their sum
// carries the rounding of the additions along, so it is as good as the terms.
#include "core/conserved.h"

#include "core/universe.h"

#include <cfenv>
#include <cmath>
#include <vector>

namespace {

class Sum {
public:
    void Add(double x)
    {
        const double t = m_sum + x;
        // Past a double's range the carry would turn inf − inf into NaN:
        // the sum stays at what it reached.
        if (!std::isfinite(t)) {
            m_sum = t;
            m_carry = 0;
            return;
        }
        if (std::fabs(m_sum) >= std::fabs(x))
            m_carry += (m_sum - t) + x;
        else
            m_carry += (x - t) + m_sum;
        m_sum = t;
    }
    double Value() const { return std::isfinite(m_sum) ? m_sum + m_carry : m_sum; }

private:
    double m_sum = 0, m_carry = 0;
};

struct Body {
    TVector r, v;
    double m;
};

// The floating-point flags as they were, whatever the sums raise: the
// diagnostics must not report a fault of the simulation.
class QuietFlags {
public:
    QuietFlags() { std::fegetexceptflag(&m_saved, FE_ALL_EXCEPT); }
    ~QuietFlags() { std::fesetexceptflag(&m_saved, FE_ALL_EXCEPT); }

private:
    std::fexcept_t m_saved;
};

} // namespace

TConserved Conserved(const TUniverse &u)
{
    const QuietFlags quiet;
    std::vector<Body> bodies;
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next) {
        const TPlanet &b = **node->planet;
        bodies.push_back({b.FPosition, b.FVelocity, b.FMass});
    }

    TConserved c;
    Sum kinetic, potential, px, py, pz, pScale, mass, mx, my, mz;
    for (const Body &b : bodies) {
        kinetic.Add(0.5 * b.m * (b.v.x * b.v.x + b.v.y * b.v.y + b.v.z * b.v.z));
        px.Add(b.m * b.v.x), py.Add(b.m * b.v.y), pz.Add(b.m * b.v.z);
        pScale.Add(std::fabs(b.m) * VecLength(b.v));
        mass.Add(b.m);
        mx.Add(b.m * b.r.x), my.Add(b.m * b.r.y), mz.Add(b.m * b.r.z);
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        for (size_t j = i + 1; j < bodies.size(); ++j) {
            const TVector d{bodies[j].r.x - bodies[i].r.x, bodies[j].r.y - bodies[i].r.y,
                            bodies[j].r.z - bodies[i].r.z};
            const double r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (r > 0)
                potential.Add(-(u.FGravity * bodies[i].m * bodies[j].m) / r);
        }
    }
    c.energy = kinetic.Value() + potential.Value();
    c.energyScale = kinetic.Value() + std::fabs(potential.Value());
    c.momentum = {px.Value(), py.Value(), pz.Value()};
    c.momentumScale = pScale.Value();

    // About the centre of mass; a system without mass has none, and its
    // momenta are zero anyway.
    const double m = mass.Value();
    const TVector centre =
        m != 0 ? TVector{mx.Value() / m, my.Value() / m, mz.Value() / m} : TVector{0, 0, 0};
    Sum lx, ly, lz, lScale;
    for (const Body &b : bodies) {
        const TVector r{b.r.x - centre.x, b.r.y - centre.y, b.r.z - centre.z};
        lx.Add(b.m * (r.y * b.v.z - r.z * b.v.y));
        ly.Add(b.m * (r.z * b.v.x - r.x * b.v.z));
        lz.Add(b.m * (r.x * b.v.y - r.y * b.v.x));
        lScale.Add(std::fabs(b.m) * VecLength(r) * VecLength(b.v));
    }
    c.angularMomentum = {lx.Value(), ly.Value(), lz.Value()};
    c.angularMomentumScale = lScale.Value();
    return c;
}
