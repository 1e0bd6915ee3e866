// SPDX-License-Identifier: GPL-3.0-or-later
// Orbital elements from a relative state and back (see orbit.h). The angles
// come from atan2 of a sine and a cosine, never from acos, so they keep their
// precision near 0 and π; the size comes from the semi-latus rectum h²/μ,
// which has no cancellation for any eccentricity. Every routine leaves the
// floating-point flags as it found them and reports a value beyond a
// double's range as a reason instead.
#include "core/orbit.h"

#include "platform/errors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace {

// Converts a relative position and velocity into orbital elements and back, and picks a primary
// for each body of a system. ElementsAbout has RelativeTo reduce a body and its primary, or a body
// and the mass centre of the rest, to one relative state and μ, which ElementsOf then solves.
// StateOf goes the other way from a periapsis distance, which PeriapsisFromA can derive from a
// semi-major axis. ChoosePrimaries works down the masses and calls ElementsAbout as it goes,
// because a body's sphere depends on the primary just chosen for it. Failures come back as text,
// empty on success.
constexpr double kTwoPi = 2 * std::numbers::pi;

double Dot(const TVector &a, const TVector &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TVector Cross(const TVector &a, const TVector &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TVector Scaled(const TVector &a, double k) { return {a.x * k, a.y * k, a.z * k}; }

TVector Sum(const TVector &a, const TVector &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

TVector Difference(const TVector &a, const TVector &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

bool Finite(const TVector &a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// An angle in [0, 2π).
double Wrapped(double angle)
{
    // fmod keeps the sign of its argument, so a negative angle still needs a turn added.
    double w = std::fmod(angle, kTwoPi);
    if (w < 0)
        w += kTwoPi;
    // A tiny negative angle such as -1e-20 plus 2π rounds to 2π itself; returning 0 keeps the
    // upper end of the range open.
    return w >= kTwoPi ? 0.0 : w;
}

// The angle from a to b about the unit axis n, counted anticlockwise seen
// from the tip of n.
double AngleAbout(const TVector &a, const TVector &b, const TVector &n)
{
    // Both arguments carry the same factor |a||b|, which atan2 cancels, so a and b need not be
    // unit vectors; n must be.
    return Wrapped(std::atan2(Dot(Cross(a, b), n), Dot(a, b)));
}

// The unit normal of the orbit's plane. Without angular momentum the plane
// holds r and is the least inclined such plane.
TVector PlaneNormal(const TVector &r, const TVector &h)
{
    const double length = VecLength(h);
    if (length > 0)
        return Scaled(h, 1 / length);
    // r must not be zero here; ElementsOf turns that case away before it calls.
    const TVector rHat = Scaled(r, 1 / VecLength(r));
    // The z axis less its part along r is the normal nearest +z that is still perpendicular to r.
    // For r along +x it is (0, 0, 1), the reference plane.
    const TVector tilted = Difference({0, 0, 1}, Scaled(rHat, rHat.z));
    const double tilt = VecLength(tilted);
    if (tilt > 0)
        return Scaled(tilted, 1 / tilt);
    return {0, -1, 0}; // r along z: the x–z plane
}

// The mean anomaly for eccentricity e at true anomaly f.
double MeanAnomaly(double e, double f, bool parabolic)
{
    // Barker's equation, left unwrapped because an open orbit does not repeat. Past f = π the
    // tangent is negative, so the inbound leg gets a negative value: f = 3π/2 gives d = -1 and a
    // result of -4/3.
    if (parabolic) {
        const double d = std::tan(f / 2);
        return d + d * d * d / 3;
    }
    // The atan2 arguments are the sine and cosine of the eccentric anomaly, both times 1 + e·cos
    // f. For e = 0.5 and f = π/2 they are 0.866 and 0.5, so the anomaly is π/3 and Kepler's
    // equation gives 1.047 - 0.433 = 0.614.
    if (e < 1) {
        const double eccentric =
            std::atan2(std::sqrt((1 - e) * (1 + e)) * std::sin(f), e + std::cos(f));
        return Wrapped(eccentric - e * std::sin(eccentric));
    }
    const double hyperbolic =
        std::asinh(std::sqrt((e - 1) * (e + 1)) * std::sin(f) / (1 + e * std::cos(f)));
    return e * std::sinh(hyperbolic) - hyperbolic;
}

// Fills a, the period and the apoapsis from the periapsis, e and the energy.
void Sizes(TElements &el, double mu, double energy, bool radial, bool parabolic)
{
    // A radial orbit has periapsis 0 and e = 1, so the quotient used below would be 0/0; its size
    // comes from the energy instead. At zero energy a stays empty.
    if (radial) {
        if (energy != 0)
            el.a = -mu / (2 * energy);
    } else if (!parabolic) {
        el.a = el.periapsis / (1 - el.e);
    }
    // A hyperbola's a is negative (periapsis 1 and e = 1.5 give -2), so it gets neither period nor
    // apoapsis. A bound radial orbit does pass, with its apoapsis at 2a.
    if (el.a && *el.a > 0) {
        // A bare a³ would overflow beyond about 5.6e102 even where a³/μ still fits.
        el.period = kTwoPi * std::sqrt(*el.a / mu * *el.a * *el.a);
        el.apoapsis = *el.a * (1 + el.e);
    }
}

bool AllFinite(const TElements &el)
{
    const double fields[] = {el.e,           el.i,        el.ascendingNode, el.periapsisArgument,
                             el.trueAnomaly, el.periapsis};
    for (double d : fields)
        if (!std::isfinite(d))
            return false;
    // An empty optional is a legitimate answer and passes; only a value that is present must be
    // finite.
    for (const auto *o : {&el.a, &el.meanAnomaly, &el.period, &el.apoapsis})
        if (*o && !std::isfinite(**o))
            return false;
    return true;
}

const char *const kOutOfRange = "its values are beyond the range of a double";

} // namespace

TElementsResult ElementsOf(const TVector &r, const TVector &v, double mu)
{
    // Written as a negation so that a NaN is refused too.
    if (!(mu > 0))
        return {{}, "the two masses pull nothing together (their sum is not positive)"};
    if (r.x == 0 && r.y == 0 && r.z == 0)
        return {{}, "it is at the same place as its primary"};
    const fp::TQuiet quiet;
    const double distance = VecLength(r);
    const TVector h = Cross(r, v);
    const bool radial = h.x == 0 && h.y == 0 && h.z == 0;
    const TVector n = PlaneNormal(r, h);
    const double energy = Dot(v, v) / 2 - mu / distance;

    TElements el;
    // The eccentricity vector points at the periapsis; a radial orbit's
    // periapsis is the primary itself.
    const TVector ecc = radial ? Scaled(r, -1 / distance)
                               : Difference(Scaled(Cross(v, h), 1 / mu), Scaled(r, 1 / distance));
    el.e = radial ? 1.0 : VecLength(ecc);
    // A radial orbit also has e = 1 but may be bound, so it must not be taken for a parabola,
    // which would lose its a and period.
    const bool parabolic = !radial && std::fabs(el.e - 1) <= kParabolicWithin;
    el.periapsis = radial ? 0.0 : Dot(h, h) / mu / (1 + el.e);
    Sizes(el, mu, energy, radial, parabolic);

    const double sinI = std::hypot(n.x, n.y);
    el.i = std::atan2(sinI, n.z);
    // Near the reference plane the node has no reliable direction and sinI may be zero, so +x
    // stands in for it and the division is avoided.
    const bool planar = sinI <= kPlanarBelow;
    // The ascending node lies along ẑ × n.
    const TVector node = planar ? TVector{1, 0, 0} : TVector{-n.y / sinI, n.x / sinI, 0};
    el.ascendingNode = planar ? 0.0 : Wrapped(std::atan2(node.y, node.x));
    // The eccentricity vector of a near-circular orbit is mostly rounding error, so its direction
    // is not used for either angle below.
    const bool circular = el.e <= kCircularBelow;
    el.periapsisArgument = circular ? 0.0 : AngleAbout(node, ecc, n);
    // On a radial orbit ecc points opposite to r, so the true anomaly comes out as π within
    // rounding.
    el.trueAnomaly = AngleAbout(circular ? node : ecc, r, n);
    // With e = 1 and f = π the hyperbolic formula would divide by 1 + e·cos f, which vanishes
    // there.
    if (!radial)
        el.meanAnomaly = MeanAnomaly(el.e, el.trueAnomaly, parabolic);
    if (!AllFinite(el))
        return {{}, kOutOfRange};
    return {el, {}};
}

std::string PeriapsisFromA(double a, double e, double &periapsis)
{
    if (!std::isfinite(a) || !std::isfinite(e))
        return "a and e must be finite numbers";
    if (e < 0)
        return "the eccentricity cannot be negative";
    if (e == 1)
        return "a parabolic orbit (e = 1) has no semi-major axis: give its periapsis instead";
    if (e < 1 && !(a > 0))
        return "an ellipse (e < 1) needs a semi-major axis greater than 0";
    if (e > 1 && !(a < 0))
        return "a hyperbola (e > 1) needs a negative semi-major axis";
    const fp::TQuiet quiet;
    // The checks above give a and 1 - e the same sign, so q is positive for both kinds: a = -2 and
    // e = 1.5 give 1. A result of 0 can then only be underflow, which the next test refuses.
    const double q = a * (1 - e);
    if (!std::isfinite(q) || !(q > 0))
        return "the periapsis a(1 − e) is beyond the range of a double";
    periapsis = q;
    return {};
}

std::string StateOf(const TOrbitShape &s, double mu, TVector &r, TVector &v)
{
    for (double d : {s.periapsis, s.e, s.i, s.ascendingNode, s.periapsisArgument, s.trueAnomaly})
        if (!std::isfinite(d))
            return "every value must be a finite number";
    if (!(mu > 0))
        return "the body and its primary have no mass to pull with";
    if (!(s.periapsis > 0))
        return "the periapsis distance must be greater than 0";
    if (s.e < 0)
        return "the eccentricity cannot be negative";
    if (s.i < 0 || s.i > std::numbers::pi)
        return "the inclination must lie from 0° to 180°";
    const double cosF = std::cos(s.trueAnomaly), sinF = std::sin(s.trueAnomaly);
    // For e = 2 the cosine must exceed -1/2, so f has to stay within 120° of periapsis. An ellipse
    // needs no such test, as 1 + e·cos f is positive for every e below 1.
    if (s.e >= 1 && !(1 + s.e * cosF > 0))
        return "an open orbit never reaches that true anomaly (it lies beyond the asymptotes)";

    const fp::TQuiet quiet;
    const double cO = std::cos(s.ascendingNode), sO = std::sin(s.ascendingNode);
    const double cw = std::cos(s.periapsisArgument), sw = std::sin(s.periapsisArgument);
    const double ci = std::cos(s.i), si = std::sin(s.i);
    // The periapsis direction and the one 90° ahead of it in the plane.
    const TVector p{cO * cw - sO * sw * ci, sO * cw + cO * sw * ci, sw * si};
    // p and q are the first two columns of the rotation by ω about z, then i about x, then Ω about
    // z; with all three angles zero they are +x and +y.
    const TVector q{-cO * sw - sO * cw * ci, -sO * sw + cO * cw * ci, cw * si};
    const double semiLatus = s.periapsis * (1 + s.e);
    const double distance = semiLatus / (1 + s.e * cosF);
    // This is μ/h, the factor common to both velocity components. At periapsis the velocity is
    // this times 1 + e, wholly along q.
    const double speed = std::sqrt(mu / semiLatus);
    const TVector position = Sum(Scaled(p, distance * cosF), Scaled(q, distance * sinF));
    const TVector velocity = Sum(Scaled(p, -speed * sinF), Scaled(q, speed * (s.e + cosF)));
    // Tested on local copies, so a failure leaves the caller's r and v untouched.
    if (!Finite(position) || !Finite(velocity))
        return "the orbit's position or velocity is beyond the range of a double";
    r = position;
    v = velocity;
    return {};
}

namespace {

// The state of one body relative to its primary. When reason is not empty the other fields are
// only placeholders.
struct TRelative {
    TVector r, v;
    double mu;
    std::string reason;
};

// k must be a valid index into bodies; only the primary's index is tested here.
TRelative RelativeTo(const std::vector<TMassPoint> &bodies, int k, const TPrimary &primary,
                     double g)
{
    const fp::TQuiet quiet;
    const TMassPoint &b = bodies[size_t(k)];
    if (primary.kind == TPrimary::Kind::Body) {
        if (primary.index < 0 || size_t(primary.index) >= bodies.size())
            return {{}, {}, 0, "its primary is not among the bodies"};
        if (primary.index == k)
            return {{}, {}, 0, "a body cannot orbit itself"};
        const TMassPoint &p = bodies[size_t(primary.index)];
        return {Difference(b.position, p.position),
                Difference(b.velocity, p.velocity),
                g * (b.mass + p.mass),
                {}};
    }
    if (bodies.size() < 2)
        return {{}, {}, 0, "there is no other body to orbit"};
    double mass = 0;
    TVector moment{0, 0, 0}, momentum{0, 0, 0};
    for (size_t j = 0; j < bodies.size(); ++j) {
        // The body itself is left out, or the centre it is measured from would move with it.
        if (j == size_t(k))
            continue;
        mass += bodies[j].mass;
        moment = Sum(moment, Scaled(bodies[j].position, bodies[j].mass));
        momentum = Sum(momentum, Scaled(bodies[j].velocity, bodies[j].mass));
    }
    if (!(mass > 0))
        return {{}, {}, 0, "the other bodies have no mass, so no centre of mass"};
    // Masses 3 at x = 0 and 1 at x = 4 put the centre at 4/4 = 1. The drift is the same average
    // taken over the velocities.
    const TVector centre = Scaled(moment, 1 / mass), drift = Scaled(momentum, 1 / mass);
    if (!Finite(centre) || !Finite(drift))
        return {{}, {}, 0, kOutOfRange};
    return {Difference(b.position, centre), Difference(b.velocity, drift), g * (b.mass + mass), {}};
}

} // namespace

TElementsResult ElementsAbout(const std::vector<TMassPoint> &bodies, int k, const TPrimary &primary,
                              double g)
{
    TRelative rel = RelativeTo(bodies, k, primary, g);
    if (!rel.reason.empty())
        return {{}, rel.reason};
    // ElementsOf tests only for a zero r and a non-positive μ, so differences that overflowed are
    // stopped here.
    if (!Finite(rel.r) || !Finite(rel.v) || !std::isfinite(rel.mu))
        return {{}, kOutOfRange};
    return ElementsOf(rel.r, rel.v, rel.mu);
}

std::vector<TPrimary> ChoosePrimaries(const std::vector<TMassPoint> &bodies, double g)
{
    const int count = int(bodies.size());
    // Entries start as CentreOfMass, which is what the most massive body keeps.
    std::vector<TPrimary> primaries(bodies.size());
    std::vector<int> order(bodies.size());
    std::iota(order.begin(), order.end(), 0);
    // Stability keeps equal masses in list order, so the older one ranks first.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return bodies[size_t(a)].mass > bodies[size_t(b)].mass; });
    const fp::TQuiet quiet;
    // Indexed by body, not by rank. A radius of 0 contains nothing, since no distance is below it.
    std::vector<double> hill(bodies.size(), 0.0);
    for (int rank = 0; rank < count; ++rank) {
        const int k = order[size_t(rank)];
        const TMassPoint &b = bodies[size_t(k)];
        if (rank == 0) {
            hill[size_t(k)] = std::numeric_limits<double>::infinity();
            continue; // the centre of mass of the others
        }
        int best = -1;
        // Only bodies of earlier rank are candidates, and their radii are already final.
        for (int earlier = 0; earlier < rank; ++earlier) {
            const int j = order[size_t(earlier)];
            const double d = VecLength(Difference(b.position, bodies[size_t(j)].position));
            // The negated test also skips a distance that is NaN.
            if (!(d < hill[size_t(j)]))
                continue;
            // Candidates arrive by mass, not by age, so equal radii need the explicit index
            // comparison to favour the older body.
            if (best < 0 || hill[size_t(j)] < hill[size_t(best)] ||
                (hill[size_t(j)] == hill[size_t(best)] && j < best))
                best = j;
        }
        // The most massive body's sphere has no bound, so only a body too
        // far for a double finds none: it orbits the most massive.
        if (best < 0)
            best = order[0];
        primaries[size_t(k)] = {TPrimary::Kind::Body, best};
        const double m = b.mass, big = bodies[size_t(best)].mass;
        const TElementsResult orbit = ElementsAbout(bodies, k, primaries[size_t(k)], g);
        // Without elements or with a zero mass the radius stays 0, so no later body can choose
        // this one by its sphere.
        if (orbit.elements && m > 0 && big > 0) {
            // With a periapsis of 1.5e11 m, m = 6e24 and big = 2e30, the ratio is 1e-6, its cube
            // root 0.01 and the radius 1.5e9 m.
            const double radius = orbit.elements->periapsis * std::cbrt(m / (3 * big));
            hill[size_t(k)] = std::isfinite(radius) ? radius : 0.0;
        }
    }
    return primaries;
}
