// SPDX-License-Identifier: GPL-3.0-or-later
// Orbital elements and primaries, with the physics library alone. The
// reference is this file's own: each orbit of the table is set up in long
// double from the closed formulas of position and velocity in terms of
// Ω, i and the argument of latitude u = ω + f, and the mean anomaly comes from
// the half-angle tangent, where the library turns matrices of the periapsis
// frame and atan2 of sine and cosine.
#include <QtTest>

#include "core/orbit.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

namespace {

using Real = long double;
constexpr Real kPi = std::numbers::pi_v<long double>;
constexpr double kDegree = std::numbers::pi / 180;
// μ of the Sun and the Earth under the program's G.
const double kMuSun = kGravity * (1.989e30 + 5.97e24);
constexpr double kRelative = 1e-12; // sizes, period, state
constexpr double kAngle = 1e-10;    // radians

struct Shape {
    double q, e, i, node, argument, anomaly; // m, 1, degrees
};

struct RefState {
    Real r[3], v[3];
};

// Position and velocity from the elements, in long double.
RefState Reference(const Shape &s, double mu)
{
    const Real e = s.e, i = s.i * kPi / 180, node = s.node * kPi / 180;
    const Real w = s.argument * kPi / 180, f = s.anomaly * kPi / 180;
    const Real p = Real(s.q) * (1 + e), u = w + f;
    const Real r = p / (1 + e * std::cos(f)), k = std::sqrt(Real(mu) / p);
    const Real cu = std::cos(u), su = std::sin(u), cO = std::cos(node), sO = std::sin(node);
    const Real ci = std::cos(i), si = std::sin(i), cw = std::cos(w), sw = std::sin(w);
    RefState out;
    out.r[0] = r * (cO * cu - sO * su * ci);
    out.r[1] = r * (sO * cu + cO * su * ci);
    out.r[2] = r * su * si;
    out.v[0] = -k * (cO * (su + e * sw) + sO * (cu + e * cw) * ci);
    out.v[1] = -k * (sO * (su + e * sw) - cO * (cu + e * cw) * ci);
    out.v[2] = k * (cu + e * cw) * si;
    return out;
}

TVector Position(const RefState &s) { return {double(s.r[0]), double(s.r[1]), double(s.r[2])}; }
TVector Velocity(const RefState &s) { return {double(s.v[0]), double(s.v[1]), double(s.v[2])}; }

// The same orbit as the library names it: in the reference plane Ω is 0 and
// ω counts from +x (turned the other way when retrograde); circular, ω is 0
// and f counts from the node.
Shape Canonical(Shape s)
{
    if (s.i == 0)
        s.argument += s.node, s.node = 0;
    if (s.i == 180)
        s.argument -= s.node, s.node = 0;
    if (s.e == 0)
        s.anomaly += s.argument, s.argument = 0;
    return s;
}

double AngleError(double actual, double expectedDegrees)
{
    const Real d = std::fmod(std::fabs(Real(actual) - expectedDegrees * kPi / 180), 2 * kPi);
    return double(std::min(d, 2 * kPi - d));
}

double Relative(Real actual, Real expected)
{
    return double(std::fabs(actual - expected) / std::fabs(expected));
}

double StateError(const TVector &r, const TVector &v, const RefState &s)
{
    const Real rl = std::hypot(s.r[0], s.r[1], s.r[2]), vl = std::hypot(s.v[0], s.v[1], s.v[2]);
    const Real dr = std::hypot(r.x - s.r[0], r.y - s.r[1], r.z - s.r[2]);
    const Real dv = std::hypot(v.x - s.v[0], v.y - s.v[1], v.z - s.v[2]);
    return double(std::max(dr / rl, dv / vl));
}

// The mean anomaly by the half-angle tangent of f.
Real ReferenceMean(Real e, Real f)
{
    const Real t = std::tan(f / 2);
    if (e == 1)
        return t + t * t * t / 3;
    if (e < 1) {
        Real big = 2 * std::atan(std::sqrt((1 - e) / (1 + e)) * t);
        Real m = big - e * std::sin(big);
        while (m < 0)
            m += 2 * kPi;
        return m;
    }
    const Real h = 2 * std::atanh(std::sqrt((e - 1) / (e + 1)) * t);
    return e * std::sinh(h) - h;
}

TOrbitShape ShapeOf(const Shape &s)
{
    return {s.q, s.e, s.i * kDegree, s.node * kDegree, s.argument * kDegree, s.anomaly * kDegree};
}

} // namespace

Q_DECLARE_METATYPE(Shape)

class TestOrbit : public QObject {
    Q_OBJECT
private slots:
    void elements_data();
    void elements();
    void noElements_data();
    void noElements();
    void radial();
    void refusedShapes_data();
    void refusedShapes();
    void primaries_data();
    void primaries();
};

void TestOrbit::elements_data()
{
    QTest::addColumn<Shape>("shape");
    const double au = 1.496e11;
    // q, e, i, Ω, ω, f
    QTest::newRow("circular") << Shape{au, 0, 30, 40, 50, 60};
    QTest::newRow("circular in the plane") << Shape{au, 0, 0, 20, 30, 40};
    QTest::newRow("circular, plane, retrograde") << Shape{au, 0, 180, 30, 40, 50};
    QTest::newRow("e = 0.5") << Shape{au, 0.5, 20, 110, 250, 100};
    QTest::newRow("e = 0.9") << Shape{au, 0.9, 60, 300, 80, 200};
    QTest::newRow("e = 0.999") << Shape{au, 0.999, 10, 45, 135, 30};
    QTest::newRow("e = 0.999 near apoapsis") << Shape{au, 0.999, 10, 45, 135, 170};
    QTest::newRow("parabolic") << Shape{au, 1, 35, 70, 20, 120};
    QTest::newRow("hyperbolic") << Shape{au, 2.5, 80, 200, 330, 300};
    QTest::newRow("hyperbolic, retrograde") << Shape{au / 7, 1.2, 170, 10, 60, 30};
    QTest::newRow("polar") << Shape{au, 0.3, 90, 15, 100, 250};
    QTest::newRow("retrograde") << Shape{au, 0.2, 150, 275, 10, 5};
    QTest::newRow("in the plane") << Shape{au, 0.4, 0, 30, 40, 290};
    QTest::newRow("in the plane, retrograde") << Shape{au, 0.4, 180, 30, 40, 290};
    QTest::newRow("moon-sized") << Shape{3.6e8, 0.0549, 5.145, 125, 318, 135};
}

// The elements of the reference state are the table's, as the library names
// them; the library's state of the table's elements is the reference; and
// elements to state and back give the state again.
void TestOrbit::elements()
{
    QFETCH(Shape, shape);
    const RefState ref = Reference(shape, kMuSun);
    const TElementsResult got = ElementsOf(Position(ref), Velocity(ref), kMuSun);
    QVERIFY2(got.elements, got.reason.c_str());
    const TElements &el = *got.elements;
    const Shape want = Canonical(shape);

    if (want.e == 0)
        QVERIFY2(el.e <= kCircularBelow, QByteArray::number(el.e));
    else
        QVERIFY2(Relative(el.e, want.e) <= kRelative, QByteArray::number(el.e, 'g', 17));
    QVERIFY(Relative(el.periapsis, want.q) <= kRelative);
    const Real a = want.q / (1 - Real(want.e));
    QCOMPARE(el.a.has_value(), want.e != 1);
    QCOMPARE(el.period.has_value(), want.e < 1);
    QCOMPARE(el.apoapsis.has_value(), want.e < 1);
    if (el.a)
        QVERIFY2(Relative(*el.a, a) <= kRelative, QByteArray::number(*el.a, 'g', 17));
    if (el.period)
        QVERIFY(Relative(*el.period, 2 * kPi * std::sqrt(a * a * a / kMuSun)) <= kRelative);
    if (el.apoapsis)
        QVERIFY(Relative(*el.apoapsis, a * (1 + want.e)) <= kRelative);

    const struct {
        const char *name;
        double actual, expected;
    } angles[] = {{"i", el.i, want.i},
                  {"Ω", el.ascendingNode, want.node},
                  {"ω", el.periapsisArgument, want.argument},
                  {"f", el.trueAnomaly, want.anomaly}};
    for (const auto &angle : angles)
        QVERIFY2(AngleError(angle.actual, angle.expected) <= kAngle,
                 QByteArray(angle.name) + " = " +
                     QByteArray::number(angle.actual / kDegree, 'g', 17) + "°, not " +
                     QByteArray::number(angle.expected));
    for (double angle : {el.ascendingNode, el.periapsisArgument, el.trueAnomaly})
        QVERIFY(angle >= 0 && angle < 2 * std::numbers::pi);
    QVERIFY(el.meanAnomaly);
    const Real mean = ReferenceMean(want.e, want.anomaly * kPi / 180);
    QVERIFY2(std::fabs(*el.meanAnomaly - mean) <= kAngle * std::max<Real>(1, std::fabs(mean)),
             QByteArray::number(*el.meanAnomaly, 'g', 17));

    TVector r, v;
    QCOMPARE(StateOf(ShapeOf(shape), kMuSun, r, v), std::string());
    QVERIFY2(StateError(r, v, ref) <= kRelative, QByteArray::number(StateError(r, v, ref)));
    const TOrbitShape back{el.periapsis,         el.e,          el.i, el.ascendingNode,
                           el.periapsisArgument, el.trueAnomaly};
    QCOMPARE(StateOf(back, kMuSun, r, v), std::string());
    QVERIFY2(StateError(r, v, ref) <= kRelative, QByteArray::number(StateError(r, v, ref)));
}

void TestOrbit::noElements_data()
{
    QTest::addColumn<TVector>("r");
    QTest::addColumn<TVector>("v");
    QTest::addColumn<double>("mu");
    QTest::newRow("coincident") << TVector{0, 0, 0} << TVector{1, 2, 3} << kMuSun;
    QTest::newRow("coincident at rest") << TVector{0, 0, 0} << TVector{0, 0, 0} << kMuSun;
    QTest::newRow("no mass") << TVector{1e11, 0, 0} << TVector{0, 3e4, 0} << 0.0;
    QTest::newRow("negative mass") << TVector{1e11, 0, 0} << TVector{0, 3e4, 0} << -kMuSun;
    QTest::newRow("beyond a double")
        << TVector{1e300, 0, 1e300} << TVector{1e300, 1e300, 0} << kMuSun;
}

// No elements, a plain reason, and the flags as they were.
void TestOrbit::noElements()
{
    QFETCH(TVector, r);
    QFETCH(TVector, v);
    QFETCH(double, mu);
    std::feclearexcept(FE_ALL_EXCEPT);
    const TElementsResult got = ElementsOf(r, v, mu);
    QVERIFY(!got.elements);
    QVERIFY(!got.reason.empty());
    QCOMPARE(std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO), 0);
}

// Straight toward the primary: e = 1, the periapsis at the primary, the
// least inclined plane through the body, and a and the period from the
// energy.
void TestOrbit::radial()
{
    const TVector r{3e8, 4e8, 0}, v{-30, -40, 0}; // falling, bound
    const TElementsResult got = ElementsOf(r, v, kMuSun);
    QVERIFY(got.elements);
    const TElements &el = *got.elements;
    QCOMPARE(el.e, 1.0);
    QCOMPARE(el.periapsis, 0.0);
    QCOMPARE(el.i, 0.0);
    QVERIFY(AngleError(el.trueAnomaly, 180) <= kAngle);
    const double energy = 2500.0 / 2 - kMuSun / 5e8;
    QVERIFY(el.a && Relative(*el.a, -kMuSun / (2 * energy)) <= kRelative);
    QVERIFY(el.period && el.apoapsis);
    QVERIFY(!el.meanAnomaly);
    // Out of the plane, the plane through the body tilted the least: 45°
    // along a diagonal of x and z, 90° along z.
    for (const auto &[at, tilt] :
         {std::pair{TVector{1e8, 0, 1e8}, 45.0}, {TVector{0, 0, 1e8}, 90.0}}) {
        const TElementsResult up = ElementsOf(at, {at.x * 1e-6, 0, at.z * 1e-6}, kMuSun);
        QVERIFY(up.elements);
        QVERIFY2(AngleError(up.elements->i, tilt) <= kAngle,
                 QByteArray::number(up.elements->i / kDegree));
    }
}

void TestOrbit::refusedShapes_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<double>("mu");
    QTest::newRow("no periapsis") << Shape{0, 0.5, 10, 0, 0, 0} << kMuSun;
    QTest::newRow("negative e") << Shape{1e11, -0.1, 10, 0, 0, 0} << kMuSun;
    QTest::newRow("i beyond 180°") << Shape{1e11, 0.1, 181, 0, 0, 0} << kMuSun;
    QTest::newRow("beyond the asymptotes") << Shape{1e11, 2, 10, 0, 0, 150} << kMuSun;
    QTest::newRow("parabola's far point") << Shape{1e11, 1, 10, 0, 0, 180} << kMuSun;
    QTest::newRow("no mass") << Shape{1e11, 0.1, 10, 0, 0, 0} << 0.0;
    QTest::newRow("too large") << Shape{1.7e308, 0.1, 10, 0, 0, 0} << 1e300;
}

void TestOrbit::refusedShapes()
{
    QFETCH(Shape, shape);
    QFETCH(double, mu);
    TVector r{1, 2, 3}, v{4, 5, 6};
    const TVector r0 = r, v0 = v;
    QVERIFY(!StateOf(ShapeOf(shape), mu, r, v).empty());
    QVERIFY(r == r0 && v == v0);
}

void TestOrbit::primaries_data()
{
    QTest::addColumn<bool>("twin");
    QTest::newRow("sun, planets, moons, a comet") << false;
    QTest::newRow("and the sun's twin, younger") << true;
}

// Whatever the order of the list, each moon orbits its planet and each
// planet the star; the most massive orbits the others' centre of mass.
void TestOrbit::primaries()
{
    QFETCH(bool, twin);
    struct Body {
        const char *name, *primary;
        double mass;
        Shape orbit;
    };
    std::vector<Body> bodies = {
        {"Sun", nullptr, 1.989e30, {}},
        {"Earth", "Sun", 5.97e24, {1.471e11, 0.0167, 0, 0, 102.9, 40}},
        {"Moon", "Earth", 7.35e22, {3.633e8, 0.0549, 5.1, 125, 318, 70}},
        {"Jupiter", "Sun", 1.898e27, {7.405e11, 0.0489, 1.3, 100, 273, 200}},
        {"Io", "Jupiter", 8.93e22, {4.2e8, 0.0041, 2.2, 40, 80, 300}},
        {"Europa", "Jupiter", 4.8e22, {6.64e8, 0.009, 0.5, 10, 20, 30}},
        {"Comet", "Sun", 2e14, {8e10, 1.5, 40, 30, 20, 10}},
    };
    if (twin) // equal in mass and younger: it orbits the Sun, which orbits the rest
        bodies.push_back({"Twin", "Sun", 1.989e30, {4.5e12, 0.1, 3, 0, 0, 0}});
    // States about their primaries, placed in the list's order.
    std::vector<TMassPoint> points;
    for (const Body &b : bodies) {
        TMassPoint p{{0, 0, 0}, {0, 0, 0}, b.mass};
        if (b.primary) {
            const auto it = std::find_if(bodies.begin(), bodies.end(), [&](const Body &o) {
                return QByteArray(o.name) == b.primary;
            });
            const TMassPoint &host = points[size_t(it - bodies.begin())];
            QCOMPARE(
                StateOf(ShapeOf(b.orbit), kGravity * (b.mass + host.mass), p.position, p.velocity),
                std::string());
            VecAdd(p.position, host.position, p.position);
            VecAdd(p.velocity, host.velocity, p.velocity);
        }
        points.push_back(p);
    }
    std::vector<int> order(bodies.size());
    std::iota(order.begin(), order.end(), 0);
    int orders = 0;
    do {
        // Every order of the twin is the twin's own test: a younger equal
        // orbits the older, so the twin comes after the Sun.
        if (twin && std::find(order.begin(), order.end(), 0) >
                        std::find(order.begin(), order.end(), int(bodies.size()) - 1))
            continue;
        if (++orders % 7 != 0)
            continue; // a seventh of the orders is plenty
        std::vector<TMassPoint> list;
        for (int k : order)
            list.push_back(points[size_t(k)]);
        const std::vector<TPrimary> chosen = ChoosePrimaries(list, kGravity);
        for (size_t j = 0; j < list.size(); ++j) {
            const Body &b = bodies[size_t(order[j])];
            const TPrimary &p = chosen[j];
            if (!b.primary) {
                QVERIFY2(p.kind == TPrimary::Kind::CentreOfMass, b.name);
                continue;
            }
            QVERIFY2(p.kind == TPrimary::Kind::Body, b.name);
            QCOMPARE(bodies[size_t(order[size_t(p.index)])].name, b.primary);
        }
    } while (std::next_permutation(order.begin(), order.end()));
    QVERIFY(orders > 100);
}

QTEST_GUILESS_MAIN(TestOrbit)
#include "tst_orbit.moc"
