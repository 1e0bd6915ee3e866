// SPDX-License-Identifier: GPL-3.0-or-later
// Bodies that touch merge (core/collisions.h), on arrays of bodies with no
// universe and no widget: what one merge keeps, checked against sums in long
// double; contact along the step's straight lines, so that a fast body does
// not tunnel; several contacts in one step in list order; every integrator
// asking after each of its steps; and merging that finds no contact leaving
// every bit as passing through does.
#include <QtTest>

#include "core/collisions.h"
#include "core/integrator.h"
#include "core/stepkernel.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kG = 6.674e-11;

struct Body {
    double x, y, z, vx, vy, vz, mass, radius;
};

// The bodies in the step kernel's arrays, in list order.
struct System {
    std::vector<double> storage;
    TStepArrays a;

    explicit System(const std::vector<Body> &bodies)
        : storage(size_t(StepArraysSize(int(bodies.size()))))
    {
        LayOutStepArrays(a, storage.data(), int(bodies.size()));
        for (int i = 0; i < a.n; ++i) {
            const Body &b = bodies[size_t(i)];
            a.px[i] = b.x, a.py[i] = b.y, a.pz[i] = b.z;
            a.vx[i] = b.vx, a.vy[i] = b.vy, a.vz[i] = b.vz;
            a.fx[i] = a.fy[i] = a.fz[i] = 0;
            a.mass[i] = b.mass;
            a.radius[i] = b.radius;
        }
    }

    QByteArray Bits() const
    {
        QByteArray bits;
        for (const double *p :
             {a.px, a.py, a.pz, a.vx, a.vy, a.vz, a.fx, a.fy, a.fz, a.mass, a.radius})
            bits.append(reinterpret_cast<const char *>(p), qsizetype(a.n * sizeof(double)));
        return bits;
    }
};

using L = long double;

struct Totals {
    L mass = 0, momentum[3] = {0, 0, 0}, angular[3] = {0, 0, 0}, kinetic = 0, potential = 0;
};

Totals Sum(const TStepArrays &a)
{
    Totals t;
    const double *v[3] = {a.vx, a.vy, a.vz}, *p[3] = {a.px, a.py, a.pz};
    for (int i = 0; i < a.n; ++i) {
        t.mass += a.mass[i];
        for (int c = 0; c < 3; ++c) {
            t.momentum[c] += L(a.mass[i]) * v[c][i];
            t.kinetic += 0.5L * a.mass[i] * L(v[c][i]) * v[c][i];
            const int c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            t.angular[c] += L(a.mass[i]) * (L(p[c1][i]) * v[c2][i] - L(p[c2][i]) * v[c1][i]);
        }
        for (int j = i + 1; j < a.n; ++j) {
            L d2 = 0;
            for (int c = 0; c < 3; ++c)
                d2 += (L(p[c][j]) - p[c][i]) * (L(p[c][j]) - p[c][i]);
            if (d2 > 0)
                t.potential -= L(kG) * a.mass[i] * a.mass[j] / std::sqrt(d2);
        }
    }
    return t;
}

// One step of nothing but straight motion: every body from where it is to
// where its velocity takes it in dt, as an integrator's step moves it.
bool Drift(System &s, TContacts &contacts, double dt, bool longStep = false)
{
    TStepArrays &a = s.a;
    const std::vector<double> x0(a.px, a.px + a.n), y0(a.py, a.py + a.n), z0(a.pz, a.pz + a.n);
    for (int i = 0; i < a.n; ++i) {
        a.px[i] += a.vx[i] * dt, a.py[i] += a.vy[i] * dt, a.pz[i] += a.vz[i] * dt;
    }
    const auto touched = longStep ? &TContacts::TouchedLong : &TContacts::Touched;
    return (contacts.*touched)(a.n, x0.data(), y0.data(), z0.data(), a.px, a.py, a.pz, a.radius);
}

struct Outcome {
    bool whole = false;
    QByteArray bits;
    std::vector<TMerge> merges;
    std::vector<int> places;
};

Outcome Advance(TIntegrator method, const std::vector<Body> &bodies, double seconds, bool merge,
                int ticks = 1)
{
    System s(bodies);
    TIntegratorState state;
    TIntegratorWork work;
    TContacts contacts;
    Outcome o;
    for (int t = 0; t < ticks; ++t) {
        if (merge)
            contacts.Begin(s.a);
        o.whole =
            AdvanceBodies(method, s.a, kG, seconds, state, work, {}, merge ? &contacts : nullptr);
        o.merges.insert(o.merges.end(), contacts.Merges().begin(), contacts.Merges().end());
    }
    o.bits = s.Bits();
    o.places = contacts.Places();
    return o;
}

// Two bodies far apart in every way but one.
const std::vector<Body> kHeadOn = {{-1e6, 0, 0, 2e3, 0, 0, 1e21, 2e5},
                                   {1e6, 0, 0, -1e3, 0, 0, 3e20, 3e5}};
// A small fast body aimed straight through a large one: it crosses it within
// one step of every method, and no step ends inside it.
const std::vector<Body> kThrough = {{0, 0, 0, 0, 0, 0, 1e20, 1e3},
                                    {-5.5505e7, 3e2, 0, 1e9, 0, 0, 1, 1}};
// One that misses the large one by a whisker, passing it within the step.
const std::vector<Body> kMiss = {{0, 0, 0, 0, 0, 0, 1e20, 1e3},
                                 {-5.5505e7, 1.1e3, 0, 1e9, 0, 0, 1, 1}};

} // namespace

class TestCollisions : public QObject {
    Q_OBJECT
private slots:
    void mergeKeeps_data();
    void mergeKeeps();
    void alongTheStep_data();
    void alongTheStep();
    void everyMethodMerges_data();
    void everyMethodMerges();
    void noContactSameBits_data();
    void noContactSameBits();
    void ias15MergesInTheTickOfContact();
};

void TestCollisions::mergeKeeps_data()
{
    QTest::addColumn<std::vector<Body>>("bodies");
    QTest::addColumn<int>("survivors");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("order");
    // Each drifts into contact within its first step of 1 s.
    QTest::newRow("head-on") << std::vector<Body>{{-1.0, 0, 0, 1.0, 0, 0, 3e3, 0.25},
                                                  {1.0, 0.1, 0, -0.8, 0, 0, 5e3, 0.5},
                                                  {40, 0, 0, 0, 1, 0, 1e3, 1}}
                             << 2 << 1 << QString("0>1");
    QTest::newRow("grazing") << std::vector<Body>{{0, -1.5, 0, 0, 3, 0, 7, 0.5},
                                                  {0.999, 0, 0, 0, 0, 0, 7, 0.5}}
                             << 1 << 1 << QString("0>1");
    QTest::newRow("heavier first")
        << std::vector<Body>{{0, 0, 0, 0, 0, 0, 9, 1}, {1.5, 0, 0, 1, 2, 3, 2, 1}} << 1 << 0
        << QString("1>0");
    // Three meeting in one step: list order pair by pair, the merged body
    // merging again with the third.
    QTest::newRow("three at once") << std::vector<Body>{{-2, 0, 0, 2, 0, 0, 1, 0.1},
                                                        {2, 0, 0, -2, 0, 0, 2, 0.1},
                                                        {0, 3, 0, 0, -3, 0, 4, 0.1}}
                                   << 1 << 2 << QString("0>1 1>2");
}

void TestCollisions::mergeKeeps()
{
    QFETCH(std::vector<Body>, bodies);
    QFETCH(int, survivors);
    QFETCH(int, first);
    QFETCH(QString, order);
    System s(bodies);
    const std::vector<double> mass(s.a.mass, s.a.mass + s.a.n);
    const std::vector<double> radius(s.a.radius, s.a.radius + s.a.n);
    TContacts contacts;
    contacts.Begin(s.a);
    QVERIFY(Drift(s, contacts, 1.0));
    const Totals before = Sum(s.a);
    contacts.Merge(s.a, 1.0, kG);
    const Totals after = Sum(s.a);

    QCOMPARE(s.a.n, survivors);
    QCOMPARE(contacts.Places().front(), first);
    QStringList happened;
    L kineticLost = 0, energyChange = 0, spin[3] = {0, 0, 0};
    for (const TMerge &m : contacts.Merges()) {
        happened << QString("%1>%2").arg(m.merged).arg(m.survivor);
        kineticLost += m.kineticLost;
        energyChange += m.energyChange;
        for (int c = 0; c < 3; ++c)
            spin[c] += m.spin[c];
    }
    QCOMPARE(happened.join(' '), order);
    // The mass is the sum, one rounding a merge; with two bodies exactly
    // the double sum.
    if (bodies.size() == 2)
        QCOMPARE(s.a.mass[0], mass[0] + mass[1]);
    QVERIFY(std::fabs(double(after.mass - before.mass)) <= 1e-15 * double(before.mass));
    // The momentum to the rounding of the division by the mass.
    L scale = 0;
    for (const Body &b : bodies)
        scale += std::fabs(b.mass) * (std::fabs(b.vx) + std::fabs(b.vy) + std::fabs(b.vz));
    for (int c = 0; c < 3; ++c)
        QVERIFY2(std::fabs(double(after.momentum[c] - before.momentum[c])) <= 1e-15 * double(scale),
                 qPrintable(QString::number(c)));
    // The energies the merges report are the changes the sums see.
    QVERIFY(kineticLost > 0);
    QVERIFY(std::fabs(double(kineticLost - (before.kinetic - after.kinetic))) <=
            1e-12 * double(before.kinetic));
    const L change = (after.kinetic + after.potential) - (before.kinetic + before.potential);
    QVERIFY(std::fabs(double(energyChange - change)) <=
            1e-12 * double(before.kinetic - before.potential));
    // The angular momentum the system loses is the pairs' about each other.
    L angularScale = 0;
    for (const Body &b : bodies)
        angularScale += std::fabs(b.mass) * (std::fabs(b.x) + std::fabs(b.y) + std::fabs(b.z)) *
                        (std::fabs(b.vx) + std::fabs(b.vy) + std::fabs(b.vz));
    for (int c = 0; c < 3; ++c)
        QVERIFY2(std::fabs(double(before.angular[c] - after.angular[c] - spin[c])) <=
                     1e-12 * double(angularScale),
                 qPrintable(QString::number(c)));
    // The volume stays.
    if (bodies.size() == 2) {
        const double r = radius[0] * radius[0] * radius[0] + radius[1] * radius[1] * radius[1];
        QCOMPARE(s.a.radius[0], std::cbrt(r));
    }
    // The padding holds zeros again.
    for (int k = s.a.n; k < s.a.stride; ++k)
        QCOMPARE(s.a.mass[k], 0.0);
}

void TestCollisions::alongTheStep_data()
{
    QTest::addColumn<std::vector<Body>>("bodies");
    QTest::addColumn<double>("step");
    QTest::addColumn<bool>("touch");
    QTest::newRow("through") << kThrough << 0.1 << true;
    QTest::newRow("miss") << kMiss << 0.1 << false;
    // Crossing paths at different moments of the step: the straight lines
    // meet, the bodies never do.
    QTest::newRow("crossing apart")
        << std::vector<Body>{{-10, 0, 0, 20, 0, 0, 1, 0.5}, {0, -19, 0, 0, 20, 0, 1, 0.5}} << 1.0
        << false;
    QTest::newRow("crossing together")
        << std::vector<Body>{{-10, 0, 0, 20, 0, 0, 1, 0.5}, {0, -10, 0, 0, 20, 0, 1, 0.5}} << 1.0
        << true;
    QTest::newRow("resting, touching")
        << std::vector<Body>{{0, 0, 0, 0, 0, 0, 1, 1}, {1.5, 0, 0, 0, 0, 0, 1, 1}} << 1.0 << true;
    QTest::newRow("resting, apart")
        << std::vector<Body>{{0, 0, 0, 0, 0, 0, 1, 1}, {2.5, 0, 0, 0, 0, 0, 1, 1}} << 1.0 << false;
    QTest::newRow("negative radii")
        << std::vector<Body>{{0, 0, 0, 0, 0, 0, 1, -1}, {0, 0, 0, 0, 0, 0, 1, 0.5}} << 1.0 << false;
    QTest::newRow("coincident points")
        << std::vector<Body>{{0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 1, 0}} << 1.0 << true;
}

void TestCollisions::alongTheStep()
{
    QFETCH(std::vector<Body>, bodies);
    QFETCH(double, step);
    QFETCH(bool, touch);
    System s(bodies);
    TContacts contacts;
    contacts.Begin(s.a);
    // Many short steps first, so that the plan sets pairs aside, then the
    // step that decides.
    bool touched = false;
    for (int k = 0; k < 100 && !touched; ++k)
        touched = Drift(s, contacts, step * 1e-6);
    // The deciding step both ways: by the budgets' plan, and as one of
    // IAS15's long steps.
    if (!touched)
        touched = Drift(s, contacts, step);
    QCOMPARE(touched, touch);
    System again(bodies);
    TContacts sorted;
    sorted.Begin(again.a);
    bool touchedLong = false;
    for (int k = 0; k < 100 && !touchedLong; ++k)
        touchedLong = Drift(again, sorted, step * 1e-6, true);
    if (!touchedLong)
        touchedLong = Drift(again, sorted, step, true);
    QCOMPARE(touchedLong, touch);
}

void TestCollisions::everyMethodMerges_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<std::vector<Body>>("bodies");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("survivors");
    for (const auto &[method, name] : {std::pair{TIntegrator::Euler, "Euler"},
                                       {TIntegrator::Leapfrog, "Leapfrog"},
                                       {TIntegrator::IAS15, "IAS15"}}) {
        QTest::addRow("%s head-on", name) << int(method) << kHeadOn << 1000.0 << 1;
        QTest::addRow("%s through", name) << int(method) << kThrough << 1.0 << 1;
        QTest::addRow("%s miss", name) << int(method) << kMiss << 1.0 << 2;
    }
}

void TestCollisions::everyMethodMerges()
{
    QFETCH(int, method);
    QFETCH(std::vector<Body>, bodies);
    QFETCH(double, seconds);
    QFETCH(int, survivors);
    const Outcome once = Advance(TIntegrator(method), bodies, seconds, true);
    QVERIFY(once.whole);
    QCOMPARE(int(once.places.size()), survivors);
    QCOMPARE(int(once.merges.size()), int(bodies.size()) - survivors);
    for (const TMerge &m : once.merges) {
        QCOMPARE(m.survivor, 0); // the heavier
        QVERIFY(m.time > 0 && m.time <= seconds);
    }
    // The same bits every time.
    const Outcome again = Advance(TIntegrator(method), bodies, seconds, true);
    QCOMPARE(again.bits, once.bits);
    if (survivors == 2) {
        // Merging that finds nothing changes nothing.
        QCOMPARE(Advance(TIntegrator(method), bodies, seconds, false).bits, once.bits);
    } else {
        // Passing through is another motion.
        QVERIFY(Advance(TIntegrator(method), bodies, seconds, false).bits != once.bits);
    }
}

void TestCollisions::noContactSameBits_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("Euler") << int(TIntegrator::Euler);
    QTest::newRow("Leapfrog") << int(TIntegrator::Leapfrog);
    QTest::newRow("IAS15") << int(TIntegrator::IAS15);
}

void TestCollisions::noContactSameBits()
{
    // A planet, its moon and a crowd of small bodies that come close but
    // never touch, over several ticks: the plan sets pairs aside, budgets
    // run out and plans are made again, and nothing of it shows.
    QFETCH(int, method);
    std::vector<Body> bodies = {{0, 0, 0, 0, 0, 0, 6e24, 6.4e6},
                                {3.8e8, 0, 0, 0, 1.02e3, 0, 7.3e22, 1.7e6}};
    for (int k = 0; k < 30; ++k) {
        const double angle = 0.2 * k, r = 2e7 + 1e6 * k;
        const double v = std::sqrt(kG * 6e24 / r);
        bodies.push_back({r * std::cos(angle), r * std::sin(angle), 1e5 * k, -v * std::sin(angle),
                          v * std::cos(angle), 0, 1e3, 10});
    }
    const double seconds = method == int(TIntegrator::IAS15) ? 3600 : 60;
    const Outcome merging = Advance(TIntegrator(method), bodies, seconds, true, 5);
    QVERIFY(merging.merges.empty());
    QCOMPARE(Advance(TIntegrator(method), bodies, seconds, false, 5).bits, merging.bits);
}

// IAS15's steps grow far beyond short ticks and run past their ends; a step
// that touches and runs past the tick's end is taken again to end on it, so
// the merge comes in the tick of the contact, within it. The bodies of
// kThrough without their masses: nothing pulls, and the steps grow fourfold
// each.
void TestCollisions::ias15MergesInTheTickOfContact()
{
    std::vector<Body> bodies = kThrough;
    for (Body &b : bodies)
        b.mass = 0;
    const double reach = 1e3 + 1, off = 3e2, tick = 0.01;
    const double contact = (5.5505e7 - std::sqrt(reach * reach - off * off)) / 1e9;
    const int contactTick = int(contact / tick);
    System s(bodies);
    TIntegratorState state;
    TIntegratorWork work;
    TContacts contacts;
    std::vector<int> ticks;
    bool pastEnd = false;
    for (int k = 0; k < 20; ++k) {
        contacts.Begin(s.a);
        QVERIFY(AdvanceBodies(TIntegrator::IAS15, s.a, kG, tick, state, work, {}, &contacts));
        pastEnd = pastEnd || state.ahead != 0.0;
        for (const TMerge &m : contacts.Merges()) {
            ticks.push_back(k);
            QVERIFY2(m.time > 0 && m.time <= tick, qPrintable(QString::number(m.time)));
            QVERIFY(k * tick + m.time >= contact);
        }
    }
    QVERIFY(pastEnd);
    QCOMPARE(ticks, std::vector<int>{contactTick});
    QCOMPARE(s.a.n, 1);
}

QTEST_GUILESS_MAIN(TestCollisions)
#include "tst_collisions.moc"
