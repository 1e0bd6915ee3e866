// SPDX-License-Identifier: GPL-3.0-or-later
// The conserved figures: energy, momentum and angular momentum of random
// systems against a direct sum in long double, and what the camera does to
// them when it sits on a body or turns the bodies to look at one.
#include "core/conserved.h"
#include "core/universe.h"

#include "coretest.h"
#include "placebody.h"

#include <QtTest>

#include <cfenv>
#include <cmath>
#include <memory>
#include <random>

namespace {

// The agreement asked of the compensated sums: the terms are doubles, each
// rounded once, so their sum is good to a few units of a double's rounding
// of the terms' sizes; this leaves room for a thousand of them.
constexpr double kAgreement = 1e-12;

struct Exact {
    long double energy = 0, kinetic = 0, potential = 0;
    long double p[3] = {0, 0, 0}, l[3] = {0, 0, 0};
    long double pScale = 0, lScale = 0;
};

// The figures by the definitions, every operation in long double.
Exact DirectSum(const TUniverse &u)
{
    struct B {
        long double r[3], v[3], m;
    };
    std::vector<B> bodies;
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next) {
        const TPlanet &b = **node->planet;
        bodies.push_back({{b.FPosition.x, b.FPosition.y, b.FPosition.z},
                          {b.FVelocity.x, b.FVelocity.y, b.FVelocity.z},
                          b.FMass});
    }
    Exact e;
    long double mass = 0, moment[3] = {0, 0, 0};
    for (const B &b : bodies) {
        e.kinetic += 0.5L * b.m * (b.v[0] * b.v[0] + b.v[1] * b.v[1] + b.v[2] * b.v[2]);
        for (int k = 0; k < 3; ++k) {
            e.p[k] += b.m * b.v[k];
            moment[k] += b.m * b.r[k];
        }
        e.pScale += b.m * std::sqrt(b.v[0] * b.v[0] + b.v[1] * b.v[1] + b.v[2] * b.v[2]);
        mass += b.m;
    }
    for (size_t i = 0; i < bodies.size(); ++i)
        for (size_t j = i + 1; j < bodies.size(); ++j) {
            long double d2 = 0;
            for (int k = 0; k < 3; ++k)
                d2 += (bodies[j].r[k] - bodies[i].r[k]) * (bodies[j].r[k] - bodies[i].r[k]);
            e.potential -= (long double)u.FGravity * bodies[i].m * bodies[j].m / std::sqrt(d2);
        }
    e.energy = e.kinetic + e.potential;
    for (const B &b : bodies) {
        long double r[3];
        for (int k = 0; k < 3; ++k)
            r[k] = b.r[k] - moment[k] / mass;
        e.l[0] += b.m * (r[1] * b.v[2] - r[2] * b.v[1]);
        e.l[1] += b.m * (r[2] * b.v[0] - r[0] * b.v[2]);
        e.l[2] += b.m * (r[0] * b.v[1] - r[1] * b.v[0]);
        e.lScale += b.m * std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]) *
                    std::sqrt(b.v[0] * b.v[0] + b.v[1] * b.v[1] + b.v[2] * b.v[2]);
    }
    return e;
}

long double Distance(const TVector &a, const long double (&b)[3])
{
    const long double d[3] = {a.x - b[0], a.y - b[1], a.z - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

long double Length(const long double (&v)[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

enum class Kind { Cloud, Disc, AtRest };

// n random bodies. A cloud: anywhere in a box, moving anyhow. A disc: a
// heavy star with bodies on near-circular orbits about it, all turning one
// way. At rest: a cloud whose total momentum is taken out.
void RandomSystem(TUniverse *&u, Kind kind, unsigned seed, int n, TVector offset)
{
    std::mt19937_64 random(seed);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const double star = 2e30;
    if (kind == Kind::Disc)
        PlaceBody(u, "star", offset, {0, 0, 0}, star, 7e8);
    TVector p{0, 0, 0};
    double mass = 0;
    for (int i = u->PlanetCount(); i < n; ++i) {
        TVector r, v;
        const double m = std::pow(10.0, uniform(20, 27));
        if (kind == Kind::Disc) {
            const double a = uniform(5e10, 5e12), angle = uniform(0, 2 * M_PI);
            const double speed = std::sqrt(u->FGravity * star / a);
            r = {a * std::cos(angle), a * std::sin(angle), uniform(-1e9, 1e9)};
            v = {-speed * std::sin(angle), speed * std::cos(angle), uniform(-10, 10)};
        } else {
            r = {uniform(-1e12, 1e12), uniform(-1e12, 1e12), uniform(-1e12, 1e12)};
            v = {uniform(-3e4, 3e4), uniform(-3e4, 3e4), uniform(-3e4, 3e4)};
        }
        VecAdd(r, offset, r);
        PlaceBody(u, QString::number(i), r, v, m, 1e6);
        p = {p.x + m * v.x, p.y + m * v.y, p.z + m * v.z};
        mass += m;
    }
    if (kind == Kind::AtRest)
        for (TPlanetNode *node = u->FPlanets; node; node = node->next) {
            TVector &v = (*node->planet)->FVelocity;
            v = {v.x - p.x / mass, v.y - p.y / mass, v.z - p.z / mass};
        }
}

struct Owned {
    TUniverse *universe = new TUniverse(nullptr);
    std::unique_ptr<TUniverse> owner{universe};
};

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestConserved : public QObject {
    Q_OBJECT
private slots:
    void agreesWithDirectSum_data();
    void agreesWithDirectSum();
    void camera_data();
    void camera();
    void leavesFlags();
};

void TestConserved::agreesWithDirectSum_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<TVector>("offset");
    const TVector far{3e15, -2e15, 1e15};
    QTest::newRow("cloud") << Kind::Cloud << 1u << TVector{0, 0, 0};
    QTest::newRow("cloud, other seed") << Kind::Cloud << 2u << TVector{0, 0, 0};
    QTest::newRow("disc") << Kind::Disc << 3u << TVector{0, 0, 5e10};
    QTest::newRow("disc far from the origin") << Kind::Disc << 4u << far;
    QTest::newRow("at rest") << Kind::AtRest << 5u << TVector{0, 0, 0};
}

// 100 bodies: every figure within kAgreement of the direct sum, relative to
// the figure itself, or, for a momentum that is near zero by design, to the
// momentum the bodies carry.
void TestConserved::agreesWithDirectSum()
{
    QFETCH(Kind, kind);
    QFETCH(unsigned, seed);
    QFETCH(TVector, offset);
    Owned o;
    RandomSystem(o.universe, kind, seed, 100, offset);
    QCOMPARE(o.universe->PlanetCount(), 100);
    const TConserved c = Conserved(*o.universe);
    const Exact e = DirectSum(*o.universe);

    auto near = [](long double actual, long double exact, long double scale) {
        return std::fabs(actual - exact) <= kAgreement * std::fabs(scale);
    };
    QVERIFY2(near(c.energy, e.energy, e.energy),
             qPrintable(QString::number(double((c.energy - e.energy) / e.energy))));
    QVERIFY(near(c.energyScale, e.kinetic - e.potential, e.kinetic - e.potential));
    QVERIFY(near(c.momentumScale, e.pScale, e.pScale));
    QVERIFY(near(c.angularMomentumScale, e.lScale, e.lScale));
    const long double p = kind == Kind::AtRest ? e.pScale : Length(e.p);
    QVERIFY2(Distance(c.momentum, e.p) <= kAgreement * p,
             qPrintable(QString::number(double(Distance(c.momentum, e.p) / p))));
    QVERIFY2(Distance(c.angularMomentum, e.l) <= kAgreement * Length(e.l),
             qPrintable(QString::number(double(Distance(c.angularMomentum, e.l) / Length(e.l)))));
    if (kind == Kind::AtRest)
        QVERIFY2(Length(e.p) < 1e-9 * e.pScale, "the row's momentum is near zero");
}

void TestConserved::camera_data()
{
    QTest::addColumn<bool>("sitOn");
    QTest::addColumn<bool>("lookAt");
    QTest::newRow("sit on") << true << false;
    QTest::newRow("look at") << false << true;
    QTest::newRow("both") << true << true;
}

// Sitting on a body moves every body by the same vector: nothing changes but
// for rounding, and the momentum, which takes no position, not even that.
// Looking at one turns them: the energy and the lengths of both momenta stay,
// their directions turn. This is why the diagnostics compare lengths. The
// turn's own rounding is larger: a velocity is turned as the difference of
// two turned points, p + v and p, so it loses the rounding of |p| (here
// 4e11 m, against 3e4 m/s): about 1e-16 · 4e11 / 3e4 ≈ 1e-9 of itself.
void TestConserved::camera()
{
    QFETCH(bool, sitOn);
    QFETCH(bool, lookAt);
    Owned o;
    RandomSystem(o.universe, Kind::Disc, 7u, 40, {2e11, 1e11, 3e11});
    TUniverse &u = *o.universe;
    const TConserved before = Conserved(u);
    const PPlanet anchor = u.FindPlanet("12");
    QVERIFY(anchor);
    u.FSitOn = sitOn ? anchor : nullptr;
    u.FLookAt = lookAt ? u.FindPlanet("star") : nullptr;
    u.ApplyCamera();
    const TConserved after = Conserved(u);

    const double kRounding = lookAt ? 1e-7 : 1e-12;
    auto change = [](double after, double before, double scale) {
        return QString::number(std::fabs(after - before) / scale);
    };
    QVERIFY2(std::fabs(after.energy - before.energy) <= kRounding * std::fabs(before.energy),
             qPrintable(change(after.energy, before.energy, std::fabs(before.energy))));
    QVERIFY(std::fabs(VecLength(after.momentum) - VecLength(before.momentum)) <=
            kRounding * before.momentumScale);
    QVERIFY(std::fabs(VecLength(after.angularMomentum) - VecLength(before.angularMomentum)) <=
            kRounding * VecLength(before.angularMomentum));
    TVector turn;
    VecScaled(before.angularMomentum, turn, -1);
    VecAdd(after.angularMomentum, turn, turn);
    const double moved = VecLength(turn) / VecLength(before.angularMomentum);
    if (lookAt) {
        QVERIFY2(moved > 1e-3, "looking at the star turns the angular momentum");
    } else {
        COMPARE_VECTORS(coretest::Same, after.momentum, before.momentum);
        QVERIFY2(moved <= kRounding, qPrintable(QString::number(moved)));
    }
}

// The figures are no business of the simulation's error checks: whatever
// they raise, the flags are left as they were.
void TestConserved::leavesFlags()
{
    Owned o;
    PlaceBody(o.universe, "a", {0, 0, 0}, {1e300, 0, 0}, 1e300, 1);
    PlaceBody(o.universe, "b", {0, 0, 0}, {0, 0, 0}, 1e300, 1);
    std::feclearexcept(FE_ALL_EXCEPT);
    const TConserved c = Conserved(*o.universe);
    QVERIFY(!std::isfinite(c.energy));
    QVERIFY(std::isfinite(c.momentum.y));
    QCOMPARE(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

QTEST_MAIN(TestConserved)
#include "tst_conserved.moc"
