// SPDX-License-Identifier: GPL-3.0-or-later
// The integrators behind a tick: how well each keeps the quantities a closed
// system keeps (leapfrog's bounded energy error, IAS15's orbits against
// Kepler's, explicit Euler's drift against its analytic figure), and that
// each is a pure function of the bodies and its carried state: the same bits
// on every kernel path and thread count, after a restored copy, and whether a
// poll watches or not; an abandoned or failed tick leaves every body as the
// last whole tick made it.
#include "core/conserved.h"
#include "core/stepkernel.h"
#include "core/tick.h"
#include "core/universe.h"
#include "placebody.h"
#include "platform/errors.h"
#include "ui/systemfile.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

Q_DECLARE_METATYPE(TIntegrator)
Q_DECLARE_METATYPE(TStepPath)

namespace {

// The sanitizer build runs several times slower: the long runs take a
// tenth of their simulated time there. Every bound below holds at every tick,
// so a shorter run checks the same bound over fewer ticks.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kRunShare = 0.1;
#else
constexpr double kRunShare = 1.0;
#endif

constexpr double kYear = 365.25 * 86400.0;
constexpr double kPi = 3.14159265358979323846;

const char *Name(TIntegrator integrator)
{
    switch (integrator) {
    case TIntegrator::Leapfrog:
        return "leapfrog";
    case TIntegrator::IAS15:
        return "IAS15";
    case TIntegrator::Euler:
        break;
    }
    return "Euler";
}

// A universe of its own; its bodies find it through u, so a world stays where
// it was made.
struct World {
    TUniverse *u = new TUniverse(nullptr);
    std::unique_ptr<TUniverse> owner{u};
    World() = default;
    World(const World &) = delete;
    World &operator=(const World &) = delete;
};

TSystem ReadExample(const QString &name)
{
    QFile file(QStringLiteral(SIM_EXAMPLES_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no example %s", qPrintable(name));
    TSystem system;
    const QString error = ParseSystem(file.readAll(), system);
    if (!error.isEmpty())
        qFatal("%s: %s", qPrintable(name), qPrintable(error));
    return system;
}

// The system's bodies in their order, and its time scale as the tick.
void Place(World &w, const TSystem &system)
{
    for (const TBodyValues &b : system.bodies)
        PlaceBody(w.u, b.name, b.position, b.velocity, b.mass, b.radius);
    w.u->FTimeScale = system.timeScale;
}

// The examples whose bodies keep apart: merging ones take energy away by
// design (tests/tst_merging.cpp).
QStringList Examples()
{
    QStringList kept;
    for (const QString &name : QDir(SIM_EXAMPLES_DIR).entryList({"*.planets"}, QDir::Files))
        if (ReadExample(name).collisions == TCollisions::None)
            kept << name;
    return kept;
}

// Two bodies on a Kepler orbit of semi-major axis a and eccentricity e about
// their centre of mass at rest, the lighter at periapsis on the x axis, moving
// along y.
void PlaceKepler(World &w, double a, double e, double heavy, double light)
{
    const double mu = w.u->FGravity * (heavy + light);
    const double r = a * (1 - e), speed = std::sqrt(mu * (1 + e) / r);
    const double hs = light / (heavy + light), ls = heavy / (heavy + light);
    PlaceBody(w.u, "heavy", {-r * hs, 0, 0}, {0, -speed * hs, 0}, heavy, 1e3);
    PlaceBody(w.u, "light", {r * ls, 0, 0}, {0, speed * ls, 0}, light, 1e3);
}

std::vector<TPlanet *> Bodies(const TUniverse &u)
{
    std::vector<TPlanet *> all;
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next)
        all.push_back(*node->planet);
    return all;
}

// Everything a tick reads and writes.
struct Snapshot {
    std::vector<TVector> p, v, f;
    TIntegratorState state;
    double elapsed = 0;
};

Snapshot Take(const TUniverse &u)
{
    Snapshot s;
    for (const TPlanet *b : Bodies(u)) {
        s.p.push_back(b->FPosition);
        s.v.push_back(b->FVelocity);
        s.f.push_back(b->FForce);
    }
    s.state = u.FIntegratorState;
    s.elapsed = u.FElapsed;
    return s;
}

void Put(TUniverse &u, const Snapshot &s)
{
    size_t i = 0;
    for (TPlanet *b : Bodies(u)) {
        b->FPosition = s.p[i];
        b->FVelocity = s.v[i];
        b->FForce = s.f[i];
        ++i;
    }
    u.FIntegratorState = s.state;
    u.FElapsed = s.elapsed;
}

template <class T> bool SameBits(const std::vector<T> &a, const std::vector<T> &b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The run's own state: where its steps stand, whatever the ticks gave.
bool SameRun(const TIntegratorState &a, const TIntegratorState &b)
{
    return SameBits(a.step, b.step) && SameBits(a.lastStep, b.lastStep) && SameBits(a.b, b.b) &&
           SameBits(a.x, b.x) && SameBits(a.v, b.v) && SameBits(a.xError, b.xError) &&
           SameBits(a.vError, b.vError) && SameBits(a.a, b.a) && SameBits(a.startX, b.startX) &&
           SameBits(a.startV, b.startV) && SameBits(a.startA, b.startA);
}

bool SameBits(const TIntegratorState &a, const TIntegratorState &b)
{
    return SameRun(a, b) && SameBits(a.ahead, b.ahead) && SameBits(a.givenX, b.givenX) &&
           SameBits(a.givenV, b.givenV) && SameBits(a.givenMass, b.givenMass) &&
           SameBits(a.givenRadius, b.givenRadius) && SameBits(a.gravity, b.gravity);
}

bool SameBits(const Snapshot &a, const Snapshot &b)
{
    return SameBits(a.p, b.p) && SameBits(a.v, b.v) && SameBits(a.f, b.f) &&
           SameBits(a.state, b.state) && std::memcmp(&a.elapsed, &b.elapsed, sizeof a.elapsed) == 0;
}

double Energy(const TUniverse &u) { return Conserved(u).energy; }

// How far apart the bodies of a and b lie at most, against the size of a's
// system (its farthest body from the origin).
double Farthest(const Snapshot &a, const Snapshot &b)
{
    double apart = 0, size = 0;
    for (size_t i = 0; i < a.p.size(); ++i) {
        const TVector &p = a.p[i], &q = b.p[i];
        apart = std::max(apart, std::hypot(p.x - q.x, p.y - q.y, p.z - q.z));
        size = std::max(size, VecLength(p));
    }
    return apart / size;
}

// Bodies around a heavy star, some close enough to each other to matter:
// forty are enough for every vector path's end tiles and four threads'
// shares. Lighter bodies, at most heaviest, keep IAS15's steps long.
void PlaceCrowd(World &w, int count = 40, double heaviest = 1e27)
{
    std::mt19937_64 random(1807);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const double star = 2e30, g = w.u->FGravity;
    PlaceBody(w.u, "star", {0, 0, 0}, {0, 0, 0}, star, 7e8);
    for (int k = 1; k < count; ++k) {
        const double r = uniform(2e10, 2e11), angle = uniform(0, 2 * kPi);
        const double speed = std::sqrt(g * star / r) * uniform(0.9, 1.1);
        PlaceBody(w.u, QString::number(k),
                  {r * std::cos(angle), r * std::sin(angle), uniform(-1e9, 1e9)},
                  {-speed * std::sin(angle), speed * std::cos(angle), uniform(-1e3, 1e3)},
                  uniform(1e22, heaviest), uniform(1e6, 1e7));
    }
    w.u->FTimeScale = 4 * 86400.0;
}

} // namespace

class TestIntegrators : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void leapfrogKeepsEnergy_data();
    void leapfrogKeepsEnergy();
    void ias15FollowsKepler_data();
    void ias15FollowsKepler();
    void ias15KeepsEnergyOfExamples_data();
    void ias15KeepsEnergyOfExamples();
    void eulerDriftsAsAnalytic_data();
    void eulerDriftsAsAnalytic();

    void restoredCopyRunsOnTheSame_data();
    void restoredCopyRunsOnTheSame();
    void sameBitsOnEveryPathAndThreadCount_data();
    void sameBitsOnEveryPathAndThreadCount();
    void pollThatStopsPutsEverythingBack_data();
    void pollThatStopsPutsEverythingBack();
    void failedTickKeepsTheLastWholeTick_data();
    void failedTickKeepsTheLastWholeTick();
    void forcesAfterATick_data();
    void forcesAfterATick();
    void emptyStateStartsAfresh();
    void ias15PassesThroughTouchingBodies_data();
    void ias15PassesThroughTouchingBodies();
    void ias15StepsKeepTheirOwnPace();
    void ias15TakesUpWhatChangedBetweenTicks_data();
    void ias15TakesUpWhatChangedBetweenTicks();
};

void TestIntegrators::cleanup()
{
    ChooseStepPath();
    SetStepThreads(0);
}

void TestIntegrators::leapfrogKeepsEnergy_data()
{
    QTest::addColumn<QString>("example");
    QTest::addColumn<double>("years");
    QTest::addColumn<double>("bound");
    QTest::newRow("Sun, Earth and Moon") << "1-sun-earth-moon.planets" << 100.0 << 1e-8;
}

// At every tick |ΔE/E| stays within the bound, and there is no secular
// trend: the energy error of the run's last tenth is on average what it is
// in its first tenth, within a hundredth of the bound (a drift that would
// take a hundred times longer to reach it).
void TestIntegrators::leapfrogKeepsEnergy()
{
    QFETCH(QString, example);
    QFETCH(double, years);
    QFETCH(double, bound);
    World w;
    Place(w, ReadExample(example));
    w.u->FIntegrator = TIntegrator::Leapfrog;
    const double e0 = Energy(*w.u);
    const int ticks = int(years * kRunShare * kYear / w.u->FTimeScale);
    const int tenth = ticks / 10;
    double worst = 0, first = 0, last = 0;
    for (int tick = 1; tick <= ticks; ++tick) {
        QVERIFY(w.u->AdvanceTick(w.u->FTimeScale));
        const double error = (Energy(*w.u) - e0) / std::fabs(e0);
        worst = std::max(worst, std::fabs(error));
        if (tick <= tenth)
            first += error / tenth;
        if (tick > ticks - tenth)
            last += error / tenth;
    }
    qInfo("%d ticks: largest |dE/E| %.3g, mean dE/E first tenth %.3g, last tenth %.3g", ticks,
          worst, first, last);
    QVERIFY2(worst <= bound, qPrintable(QString::number(worst)));
    QVERIFY2(std::fabs(last - first) <= bound / 100, qPrintable(QString::number(last - first)));
}

void TestIntegrators::ias15FollowsKepler_data()
{
    QTest::addColumn<double>("e");
    QTest::addColumn<double>("massRatio");
    QTest::newRow("circular") << 0.0 << 1e-3;
    QTest::newRow("e = 0.5") << 0.5 << 1e-3;
    QTest::newRow("e = 0.9") << 0.9 << 1e-3;
    QTest::newRow("e = 0.9, equal masses") << 0.9 << 1.0;
}

// After a thousand orbits, four ticks an orbit, the light body is where
// Kepler's equation puts it within 1e-9 of the semi-major axis, and the
// energy has kept to 1e-13 at every tick.
void TestIntegrators::ias15FollowsKepler()
{
    QFETCH(double, e);
    QFETCH(double, massRatio);
    World w;
    const double heavy = 2e30, a = 1.5e11;
    PlaceKepler(w, a, e, heavy, heavy * massRatio);
    w.u->FIntegrator = TIntegrator::IAS15;
    TPlanet &h = **w.u->FindPlanet("heavy"), &l = **w.u->FindPlanet("light");

    // The orbit the placed (rounded) state is on, in long double.
    using R = long double;
    const R mu = R(w.u->FGravity) * (R(heavy) + R(heavy * massRatio));
    const R rx = R(l.FPosition.x) - R(h.FPosition.x), vy = R(l.FVelocity.y) - R(h.FVelocity.y);
    const R axis = 1 / (2 / rx - vy * vy / mu);
    const R ecc = 1 - rx / axis;
    const R n = std::sqrt(mu / (axis * axis * axis));
    const R period = 2 * R(kPi) / n;

    const int ticksPerOrbit = 4, orbits = int(1000 * kRunShare);
    const double tick = double(period / ticksPerOrbit);
    const double e0 = Energy(*w.u);
    double worst = 0;
    for (int k = 0; k < orbits * ticksPerOrbit; ++k) {
        QVERIFY(w.u->AdvanceTick(tick));
        worst = std::max(worst, std::fabs((Energy(*w.u) - e0) / e0));
    }
    // Kepler's equation E - e sin E = M by Newton's method.
    const R t = R(tick) * orbits * ticksPerOrbit;
    const R mean = std::fmod(n * t, 2 * R(kPi));
    R ea = ecc < 0.8 ? mean : R(kPi);
    for (int i = 0; i < 50; ++i)
        ea -= (ea - ecc * std::sin(ea) - mean) / (1 - ecc * std::cos(ea));
    const R x = axis * (std::cos(ea) - ecc), y = axis * std::sqrt(1 - ecc * ecc) * std::sin(ea);
    const double off = double(std::hypot(R(l.FPosition.x) - R(h.FPosition.x) - x,
                                         R(l.FPosition.y) - R(h.FPosition.y) - y) /
                              axis);
    qInfo("%d orbits: position off by %.3g a, largest |dE/E| %.3g", orbits, off, worst);
    QVERIFY2(off <= 1e-9, qPrintable(QString::number(off)));
    QVERIFY2(worst <= 1e-13, qPrintable(QString::number(worst)));
}

void TestIntegrators::ias15KeepsEnergyOfExamples_data()
{
    QTest::addColumn<QString>("example");
    const QStringList examples = Examples();
    QVERIFY(examples.size() >= 5);
    for (const QString &name : examples)
        QTest::newRow(qPrintable(name)) << name;
}

// Every example, a hundred simulated years at its own tick: |ΔE/E| within
// 1e-12 at every tick.
void TestIntegrators::ias15KeepsEnergyOfExamples()
{
    QFETCH(QString, example);
    World w;
    Place(w, ReadExample(example));
    w.u->FIntegrator = TIntegrator::IAS15;
    const double e0 = Energy(*w.u);
    const int ticks = int(100 * kRunShare * kYear / w.u->FTimeScale);
    double worst = 0;
    for (int tick = 0; tick < ticks; ++tick) {
        QVERIFY(w.u->AdvanceTick(w.u->FTimeScale));
        worst = std::max(worst, std::fabs((Energy(*w.u) - e0) / e0));
    }
    qInfo("%d ticks: largest |dE/E| %.3g", ticks, worst);
    QVERIFY2(worst <= 1e-12, qPrintable(QString::number(worst)));
}

void TestIntegrators::eulerDriftsAsAnalytic_data()
{
    QTest::addColumn<int>("stepsPerOrbit");
    QTest::addColumn<int>("orbits");
    QTest::newRow("a small drift") << 1000000 << 10;
    QTest::newRow("a tenth of the energy") << 100000 << 100;
    QTest::newRow("a third of the energy") << 20000 << 250;
}

// An explicit Euler step from a circular orbit of angular velocity w leaves
// the velocity perpendicular to the new radius and adds w⁴r²dt² to the
// specific energy -w²r²/2 (to leading order in w dt): E grows by a factor
// 1 - 2w²dt² a step, 8π²dt/T an orbit. As E grows the orbit widens and w
// falls with it (w² = 8|E|³/μ² for a near-circular orbit), so over N steps
// d|E|⁻³/dN = 48dt²/μ², and |E_N|/|E_0| = (1 + 6Nw0²dt²)^(-1/3). The run's
// energy change agrees with that within 1 %; the linear figure alone would
// miss by more for the larger drifts.
void TestIntegrators::eulerDriftsAsAnalytic()
{
    QFETCH(int, stepsPerOrbit);
    QFETCH(int, orbits);
    World w;
    const double heavy = 2e30, light = 1e24, a = 1.5e11;
    PlaceKepler(w, a, 0.0, heavy, light);
    const double mu = w.u->FGravity * (heavy + light);
    const double omega = std::sqrt(mu / (a * a * a));
    const double dt = 2 * kPi / omega / stepsPerOrbit;
    const long steps = long(stepsPerOrbit) * orbits;
    const int ticks = int(steps / kStepsPerTick);
    QCOMPARE(long(ticks) * kStepsPerTick, steps);
    const double e0 = Energy(*w.u);
    for (int tick = 0; tick < ticks; ++tick)
        QVERIFY(w.u->AdvanceTick(dt * kStepsPerTick));
    const double measured = Energy(*w.u) / e0 - 1;
    const double analytic = std::pow(1 + 6 * double(steps) * omega * omega * dt * dt, -1.0 / 3) - 1;
    const double linear = -8 * kPi * kPi * orbits / stepsPerOrbit;
    qInfo("E/E0 - 1: measured %.6g, analytic %.6g, linear %.6g", measured, analytic, linear);
    QVERIFY2(std::fabs(measured - analytic) <= 0.01 * std::fabs(analytic),
             qPrintable(QString::number(measured)));
}

void TestIntegrators::restoredCopyRunsOnTheSame_data()
{
    QTest::addColumn<TIntegrator>("integrator");
    QTest::addColumn<double>("tick");
    for (TIntegrator i : {TIntegrator::Euler, TIntegrator::Leapfrog, TIntegrator::IAS15})
        QTest::newRow(Name(i)) << i << 4 * 86400.0;
    QTest::newRow("IAS15, several steps a tick") << TIntegrator::IAS15 << 60 * 86400.0;
}

// A copy of the bodies and the integrator's state after tick k, put back
// after the run went on, runs on to the very bits the run gave.
void TestIntegrators::restoredCopyRunsOnTheSame()
{
    QFETCH(TIntegrator, integrator);
    QFETCH(double, tick);
    World w;
    PlaceCrowd(w);
    w.u->FIntegrator = integrator;
    for (int k = 0; k < 3; ++k)
        QVERIFY(w.u->AdvanceTick(tick));
    const Snapshot copy = Take(*w.u);
    QCOMPARE(copy.state == TIntegratorState{}, integrator != TIntegrator::IAS15);
    for (int k = 0; k < 3; ++k)
        QVERIFY(w.u->AdvanceTick(tick));
    const Snapshot ran = Take(*w.u);
    QVERIFY(!SameBits(ran, copy));
    Put(*w.u, copy);
    for (int k = 0; k < 3; ++k)
        QVERIFY(w.u->AdvanceTick(tick));
    QVERIFY(SameBits(Take(*w.u), ran));
}

void TestIntegrators::sameBitsOnEveryPathAndThreadCount_data()
{
    QTest::addColumn<TIntegrator>("integrator");
    QTest::addColumn<TStepPath>("path");
    QTest::addColumn<int>("threads");
    for (TIntegrator i : {TIntegrator::Euler, TIntegrator::Leapfrog, TIntegrator::IAS15})
        for (TStepPath path : {TStepPath::Scalar, TStepPath::Avx2, TStepPath::Avx512})
            for (int threads = 1; threads <= 4; ++threads)
                QTest::addRow("%s, %s, %d threads", Name(i), StepPathName(path), threads)
                    << i << path << threads;
}

// Each integrator gives the bits of the scalar path on one thread on every
// path and with every number of threads.
void TestIntegrators::sameBitsOnEveryPathAndThreadCount()
{
    QFETCH(TIntegrator, integrator);
    QFETCH(TStepPath, path);
    QFETCH(int, threads);
    if (!StepPathSupported(path))
        QSKIP("This processor cannot run the path");
    const double tick = integrator == TIntegrator::IAS15 ? 60 * 86400.0 : 86400.0;
    auto run = [&](TStepPath p, int t) {
        if (!ForceStepPath(p))
            qFatal("no path %s", StepPathName(p));
        SetStepThreads(t);
        World w;
        PlaceCrowd(w);
        w.u->FIntegrator = integrator;
        for (int k = 0; k < 2; ++k)
            w.u->AdvanceTick(tick);
        return Take(*w.u);
    };
    // The reference run, once per integrator.
    static std::map<TIntegrator, Snapshot> references;
    if (!references.count(integrator))
        references[integrator] = run(TStepPath::Scalar, 1);
    const Snapshot here = run(path, threads);
    QVERIFY(SameBits(here, references[integrator]));
}

void TestIntegrators::pollThatStopsPutsEverythingBack_data()
{
    QTest::addColumn<TIntegrator>("integrator");
    QTest::addColumn<double>("tick");
    QTest::newRow("Euler") << TIntegrator::Euler << 86400.0;
    QTest::newRow("leapfrog") << TIntegrator::Leapfrog << 86400.0;
    QTest::newRow("IAS15") << TIntegrator::IAS15 << 30 * 86400.0;
}

// A poll that answers false abandons the tick: the call returns false and
// the bodies, the integrator's state and the elapsed time are as before it,
// bit for bit; the next tick then runs as if nothing had happened.
void TestIntegrators::pollThatStopsPutsEverythingBack()
{
    QFETCH(TIntegrator, integrator);
    QFETCH(double, tick);
    World w, twin;
    PlaceCrowd(w, 200, 1e23);
    PlaceCrowd(twin, 200, 1e23);
    for (World *x : {&w, &twin}) {
        x->u->FIntegrator = integrator;
        QVERIFY(x->u->AdvanceTick(tick / 8));
    }
    const Snapshot before = Take(*w.u);
    int asked = 0;
    QVERIFY(!w.u->AdvanceTick(tick, [&](double) { return ++asked > 1; }));
    QCOMPARE(asked, 1);
    QVERIFY(SameBits(Take(*w.u), before));
    QVERIFY(w.u->AdvanceTick(tick));
    QVERIFY(twin.u->AdvanceTick(tick));
    QVERIFY(SameBits(Take(*w.u), Take(*twin.u)));
}

void TestIntegrators::failedTickKeepsTheLastWholeTick_data()
{
    QTest::addColumn<TIntegrator>("integrator");
    for (TIntegrator i : {TIntegrator::Euler, TIntegrator::Leapfrog, TIntegrator::IAS15})
        QTest::newRow(Name(i)) << i;
}

// A body so fast that its position overflows during the second tick: that
// tick throws EMathError; Euler leaves the body as its last whole step made
// it, the others as the first tick did; the elapsed time counts the first
// tick only. (One body: two so far apart would overflow their distance's
// square long before.)
void TestIntegrators::failedTickKeepsTheLastWholeTick()
{
    QFETCH(TIntegrator, integrator);
    World w;
    PlaceBody(w.u, "fast", {0, 0, 0}, {1e306, 0, 0}, 1.0, 1.0);
    w.u->FIntegrator = integrator;
    QVERIFY(w.u->AdvanceTick(100.0));
    const Snapshot first = Take(*w.u);
    QCOMPARE(first.p[0].x, 1e308);
    QVERIFY_THROWS_EXCEPTION(EMathError, w.u->AdvanceTick(100.0));
    const Snapshot after = Take(*w.u);
    QCOMPARE(after.elapsed, 100.0);
    if (integrator == TIntegrator::Euler) {
        // The steps that fitted went through, up to within a step of the
        // largest double.
        QVERIFY(after.p[0].x > first.p[0].x && std::isfinite(after.p[0].x));
        QVERIFY(after.p[0].x + 1e306 * 0.01 > 1.7e308);
    } else {
        QVERIFY(SameBits(after, first));
    }
}

void TestIntegrators::forcesAfterATick_data()
{
    QTest::addColumn<TIntegrator>("integrator");
    for (TIntegrator i : {TIntegrator::Euler, TIntegrator::Leapfrog, TIntegrator::IAS15})
        QTest::newRow(Name(i)) << i;
}

// What the arrows show after a tick: Euler, the forces its last step started
// from; leapfrog and IAS15, the forces at the positions the tick ends with.
void TestIntegrators::forcesAfterATick()
{
    QFETCH(TIntegrator, integrator);
    World w, twin, probe;
    PlaceCrowd(w);
    w.u->FIntegrator = integrator;
    const double tick = w.u->FTimeScale;
    QVERIFY(w.u->AdvanceTick(tick));
    const Snapshot end = Take(*w.u);
    // Where the forces shown were taken: the end, or one step before it.
    std::vector<TVector> at = end.p;
    if (integrator == TIntegrator::Euler) {
        PlaceCrowd(twin);
        twin.u->StepMany(tick / kStepsPerTick, kStepsPerTick - 1);
        at = Take(*twin.u).p;
    }
    PlaceCrowd(probe);
    size_t i = 0;
    for (TPlanet *b : Bodies(*probe.u))
        b->FPosition = at[i++];
    // A step of zero seconds: the forces there, the bodies where they are.
    probe.u->StepMany(0.0, 1);
    QVERIFY(SameBits(Take(*probe.u).f, end.f));
}

// A state emptied between ticks (an edit, an opened file) starts afresh: the
// tick gives what a new universe of the same bodies gives.
void TestIntegrators::emptyStateStartsAfresh()
{
    World w, fresh;
    PlaceCrowd(w);
    w.u->FIntegrator = TIntegrator::IAS15;
    QVERIFY(w.u->AdvanceTick(60 * 86400.0));
    const Snapshot after = Take(*w.u);
    w.u->FIntegratorState = {};
    w.u->FElapsed = 0;
    PlaceCrowd(fresh);
    Put(*fresh.u, after);
    fresh.u->FIntegratorState = {};
    fresh.u->FElapsed = 0;
    fresh.u->FIntegrator = TIntegrator::IAS15;
    QVERIFY(w.u->AdvanceTick(60 * 86400.0));
    QVERIFY(fresh.u->AdvanceTick(60 * 86400.0));
    QVERIFY(SameBits(Take(*w.u), Take(*fresh.u)));
}

void TestIntegrators::ias15PassesThroughTouchingBodies_data()
{
    QTest::addColumn<int>("ticks");
    QTest::newRow("in one tick") << 1;
    QTest::newRow("in a hundred ticks") << 100;
}

// Two equal bodies fall onto each other from rest. Touching or overlapping,
// they exert no force, so they pass through each other at the speed of
// contact and climb out symmetrically: after twice the fall's time plus the
// crossing's, they are at rest at the starting distance, mirrored. Free fall
// from D to d under μ = 2Gm takes √(D³/2μ) (acos √x + √(x(1 - x))), x = d/D.
// The force's jumps at contact cost the adaptive steps some accuracy, which
// the bounds allow; passing through with the force on, or stopping at
// contact, misses them by far.
void TestIntegrators::ias15PassesThroughTouchingBodies()
{
    QFETCH(int, ticks);
    World w;
    const double m = 6e24, radius = 6.4e6, far = 4e8;
    PlaceBody(w.u, "left", {-far / 2, 0, 0}, {0, 0, 0}, m, radius);
    PlaceBody(w.u, "right", {far / 2, 0, 0}, {0, 0, 0}, m, radius);
    w.u->FIntegrator = TIntegrator::IAS15;
    const double mu = 2 * w.u->FGravity * m, contact = 2 * radius, x = contact / far;
    const double fall =
        std::sqrt(far * far * far / (2 * mu)) * (std::acos(std::sqrt(x)) + std::sqrt(x * (1 - x)));
    const double speed = std::sqrt(2 * mu * (1 / contact - 1 / far));
    const double total = 2 * fall + 2 * contact / speed;
    for (int k = 0; k < ticks; ++k)
        QVERIFY(w.u->AdvanceTick(total / ticks));
    const TPlanet &l = **w.u->FindPlanet("left"), &r = **w.u->FindPlanet("right");
    const double apart = r.FPosition.x - l.FPosition.x;
    const double moving = r.FVelocity.x - l.FVelocity.x;
    qInfo("apart %.12g of the start, relative speed %.3g of contact's", apart / far,
          moving / speed);
    QVERIFY2(std::fabs(apart / far + 1) <= 1e-7, qPrintable(QString::number(apart / far)));
    QVERIFY2(std::fabs(moving / speed) <= 1e-6, qPrintable(QString::number(moving / speed)));
}

// IAS15's steps run on across the ticks' ends where nothing touches the
// bodies between ticks: a day a tick or three days a tick, the run's own
// steps are the same, bit for bit, and only the bodies given at the ticks'
// ends, from the steps' expansions, differ.
void TestIntegrators::ias15StepsKeepTheirOwnPace()
{
    World days, threeDays;
    for (World *w : {&days, &threeDays}) {
        PlaceCrowd(*w);
        w->u->FIntegrator = TIntegrator::IAS15;
        QVERIFY(w->u->AdvanceTick(86400.0));
    }
    bool pastEnd = false;
    for (int k = 0; k < 30; ++k) {
        QVERIFY(days.u->AdvanceTick(86400.0));
        pastEnd = pastEnd || days.u->FIntegratorState.ahead != 0.0;
    }
    for (int k = 0; k < 10; ++k)
        QVERIFY(threeDays.u->AdvanceTick(3 * 86400.0));
    // Steps ran past the ticks' ends, and the ticks cut none of them.
    QVERIFY(pastEnd);
    const TIntegratorState &a = days.u->FIntegratorState, &b = threeDays.u->FIntegratorState;
    QVERIFY(SameRun(a, b));
    QVERIFY(std::fabs(a.ahead - b.ahead) <= 1e-6);
    // The bodies given, from the same expansion at the same time.
    QVERIFY(Farthest(Take(*days.u), Take(*threeDays.u)) <= 1e-12);
}

void TestIntegrators::ias15TakesUpWhatChangedBetweenTicks_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<double>("direction");
    for (const char *change : {"star's mass", "a body moved", "a body's velocity", "gravity"})
        QTest::newRow(change) << change << 1.0;
    QTest::newRow("time turned back") << "" << -1.0;
}

// Bodies changed between ticks (an edit, the camera, the units), or a tick
// that turns time back, start from the bodies as they are: the tick ends
// where a fresh run of the same bodies ends, not where the last tick's steps
// were heading.
void TestIntegrators::ias15TakesUpWhatChangedBetweenTicks()
{
    QFETCH(QString, change);
    QFETCH(double, direction);
    const double tick = 20 * 86400.0;
    World w, fresh;
    PlaceCrowd(w);
    w.u->FIntegrator = TIntegrator::IAS15;
    QVERIFY(w.u->AdvanceTick(tick));
    QVERIFY(w.u->FIntegratorState.ahead != 0.0);
    TPlanet &star = **w.u->FindPlanet("star"), &body = **w.u->FindPlanet("1");
    if (change == "star's mass")
        star.FMass *= 1.01;
    else if (change == "a body moved")
        body.FPosition.y += 1e7;
    else if (change == "a body's velocity")
        body.FVelocity.y += 10;
    else if (change == "gravity")
        w.u->FGravity *= 1.001;
    PlaceCrowd(fresh);
    Put(*fresh.u, Take(*w.u));
    fresh.u->FIntegratorState = {};
    fresh.u->FGravity = w.u->FGravity;
    fresh.u->FIntegrator = TIntegrator::IAS15;
    for (TPlanet *b : Bodies(*fresh.u))
        b->FMass = (*w.u->FindPlanet(b->FName))->FMass;
    QVERIFY(w.u->AdvanceTick(direction * tick));
    QVERIFY(fresh.u->AdvanceTick(direction * tick));
    const double worst = Farthest(Take(*w.u), Take(*fresh.u));
    qInfo("largest difference %.3g of the system's size", worst);
    QVERIFY2(worst <= 1e-10, qPrintable(QString::number(worst)));
}

QTEST_MAIN(TestIntegrators)
#include "tst_integrators.moc"
