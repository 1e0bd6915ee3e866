// SPDX-License-Identifier: GPL-3.0-or-later
// The integrators' one entry, AdvanceBodies, on arrays of bodies with no
// universe and no widget: this program links the physics library and Qt's
// test library alone. The rule every method keeps for the tick's poll
// (core/integrator.h), as one table over the three methods.
#include <QtTest>

#include "core/integrator.h"
#include "core/stepkernel.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A crowd of n bodies of mass m on a jittered cube lattice, 1e9 m apart,
// drifting slowly: enough pairs that a tick is long enough to be polled.
struct Crowd {
    std::vector<double> storage;
    TStepArrays a;

    Crowd(int n, double m) : storage(size_t(StepArraysSize(n)))
    {
        LayOutStepArrays(a, storage.data(), n);
        for (int i = 0; i < n; ++i) {
            const double jitter = 0.1 * std::sin(1.7 * i);
            a.px[i] = 1e9 * (i % 6 + jitter);
            a.py[i] = 1e9 * (i / 6 % 6 - jitter);
            a.pz[i] = 1e11 + 1e9 * (i / 36 + jitter);
            a.vx[i] = 1e2 * std::cos(0.3 * i), a.vy[i] = 1e2 * std::sin(0.3 * i), a.vz[i] = 0;
            a.fx[i] = a.fy[i] = a.fz[i] = 0;
            a.mass[i] = m;
            a.radius[i] = 1e3;
        }
    }

    // Every bit of the bodies' motion.
    QByteArray Bits() const
    {
        QByteArray bits;
        for (const double *p : {a.px, a.py, a.pz, a.vx, a.vy, a.vz, a.fx, a.fy, a.fz})
            bits.append(reinterpret_cast<const char *>(p), qsizetype(a.n * sizeof(double)));
        return bits;
    }
};

constexpr double kG = 6.67e-11;

struct Run {
    bool whole = false;
    QByteArray bits;
    // The state after the first tick, and after the second.
    TIntegratorState before, state;
    std::vector<double> asked;
    // Wall time from the call to the first question.
    std::chrono::steady_clock::duration firstAsked{};
};

// One tick of seconds with method from a fresh crowd, after one tick that
// leaves IAS15 a state to carry; the poll answers true until the share done
// reaches stopAt, or the run has no poll.
Run Tick(TIntegrator method, double seconds, bool polled, double stopAt)
{
    Crowd crowd(200, 1e23);
    TIntegratorWork work;
    Run run;
    if (!AdvanceBodies(method, crowd.a, kG, seconds / 8, run.state, work, {}))
        qFatal("a tick without a poll was abandoned");
    run.before = run.state;
    const auto start = std::chrono::steady_clock::now();
    const TTickPoll poll = [&](double done) {
        if (run.asked.empty())
            run.firstAsked = std::chrono::steady_clock::now() - start;
        run.asked.push_back(done);
        return done < stopAt;
    };
    run.whole =
        AdvanceBodies(method, crowd.a, kG, seconds, run.state, work, polled ? poll : TTickPoll{});
    run.bits = crowd.Bits();
    return run;
}

} // namespace

class TestPhysics : public QObject {
    Q_OBJECT
private slots:
    void pollRule_data();
    void pollRule();
};

void TestPhysics::pollRule_data()
{
    QTest::addColumn<TIntegrator>("method");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("stopAt"); // the share done at which the poll says stop
    const struct {
        const char *name;
        TIntegrator method;
        double seconds;
    } methods[] = {{"Euler", TIntegrator::Euler, 86400.0},
                   {"Leapfrog", TIntegrator::Leapfrog, 86400.0},
                   {"IAS15", TIntegrator::IAS15, 30 * 86400.0}};
    for (const auto &m : methods) {
        QTest::addRow("%s, goes on", m.name) << m.method << m.seconds << 1.0;
        QTest::addRow("%s, stops at once", m.name) << m.method << m.seconds << 0.0;
        QTest::addRow("%s, stops half-way", m.name) << m.method << m.seconds << 0.5;
    }
}

// Asked between steps, not before kPollInterval, with a rising share done
// (IAS15 may ask again within a step, with the same share) from 0 up to but
// short of 1; a poll that goes on changes no bit, one that
// stops abandons the tick at once, the state untouched.
void TestPhysics::pollRule()
{
    QFETCH(TIntegrator, method);
    QFETCH(double, seconds);
    QFETCH(double, stopAt);
    const Run plain = Tick(method, seconds, false, 1.0);
    const Run polled = Tick(method, seconds, true, stopAt);
    QVERIFY(plain.whole);
    QVERIFY2(!polled.asked.empty(), "a tick this long was never asked");
    QVERIFY(polled.firstAsked >= kPollInterval);
    QVERIFY(std::is_sorted(polled.asked.begin(), polled.asked.end()));
    QVERIFY(polled.asked.front() >= 0 && polled.asked.back() < 1);
    if (stopAt >= 1) {
        QVERIFY(polled.whole);
        QCOMPARE(polled.bits, plain.bits);
        QVERIFY(polled.state == plain.state);
    } else {
        // Abandoned at the first question at or past stopAt, and not asked
        // again.
        QVERIFY(!polled.whole);
        QVERIFY(polled.asked.back() >= stopAt);
        QVERIFY(polled.asked.size() == 1 || polled.asked.end()[-2] < stopAt);
        QVERIFY(polled.state == polled.before);
    }
}

QTEST_APPLESS_MAIN(TestPhysics)
#include "tst_physics.moc"
