// SPDX-License-Identifier: GPL-3.0-or-later
// Energy and momenta of the bodies, for the diagnostics. Each sum is a
// Neumaier compensated sum: the terms are computed in doubles, and their sum
// carries the rounding of the additions along, so it is as good as the terms.
#include "core/conserved.h"

#include "platform/errors.h"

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

} // namespace

TConserved Conserved(const std::vector<TMassPoint> &bodies, double g)
{
    // Whatever the sums raise, the diagnostics must not report a fault of the
    // simulation.
    const fp::TQuiet quiet;

    TConserved c;
    Sum kinetic, potential, px, py, pz, pScale, mass, mx, my, mz;
    for (const TMassPoint &b : bodies) {
        kinetic.Add(0.5 * b.mass *
                    (b.velocity.x * b.velocity.x + b.velocity.y * b.velocity.y +
                     b.velocity.z * b.velocity.z));
        px.Add(b.mass * b.velocity.x), py.Add(b.mass * b.velocity.y), pz.Add(b.mass * b.velocity.z);
        pScale.Add(std::fabs(b.mass) * VecLength(b.velocity));
        mass.Add(b.mass);
        mx.Add(b.mass * b.position.x), my.Add(b.mass * b.position.y), mz.Add(b.mass * b.position.z);
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        for (size_t j = i + 1; j < bodies.size(); ++j) {
            const TVector d{bodies[j].position.x - bodies[i].position.x,
                            bodies[j].position.y - bodies[i].position.y,
                            bodies[j].position.z - bodies[i].position.z};
            const double r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (r > 0)
                potential.Add(-(g * bodies[i].mass * bodies[j].mass) / r);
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
    for (const TMassPoint &b : bodies) {
        const TVector r{b.position.x - centre.x, b.position.y - centre.y, b.position.z - centre.z};
        lx.Add(b.mass * (r.y * b.velocity.z - r.z * b.velocity.y));
        ly.Add(b.mass * (r.z * b.velocity.x - r.x * b.velocity.z));
        lz.Add(b.mass * (r.x * b.velocity.y - r.y * b.velocity.x));
        lScale.Add(std::fabs(b.mass) * VecLength(r) * VecLength(b.velocity));
    }
    c.angularMomentum = {lx.Value(), ly.Value(), lz.Value()};
    c.angularMomentumScale = lScale.Value();
    return c;
}
