// SPDX-License-Identifier: GPL-3.0-or-later
// The step kernel against the literal step: every path the processor has, on
// one thread and shared between two, three and four, body counts on both
// sides of every vector width, and the awkward cases (touching and coincident
// bodies, zero and negative masses, negative radii, negative zeros) must give
// the same bits, and a failing step, in any thread's share or in the move,
// must leave the same last whole step behind.
#include "core/stepkernel.h"
#include "core/stepkernel_choice.h"
#include "core/universe.h"
#include "literalstep.h"
#include "platform/errors.h"

#include "placebody.h"

#include <QtTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

Q_DECLARE_METATYPE(TStepPath)

namespace {

struct BodyState {
    TVector position, velocity;
    double mass, radius;
};

// A universe owning its bodies, which reach it through the fixture's pointer.
struct World {
    TUniverse *universe = new TUniverse(nullptr);
    std::unique_ptr<TUniverse> owner{universe};

    explicit World(const std::vector<BodyState> &bodies)
    {
        int k = 0;
        for (const BodyState &s : bodies)
            PlaceBody(universe, QString::number(k++), s.position, s.velocity, s.mass, s.radius);
    }
};

// Everything a step writes, body by body in list order, as raw bits.
std::vector<uint64_t> Bits(const TUniverse &u)
{
    std::vector<uint64_t> bits;
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next) {
        const TPlanet &b = **node->planet;
        for (const TVector *v : {&b.FPosition, &b.FVelocity, &b.FForce})
            for (double c : {v->x, v->y, v->z})
                bits.push_back(std::bit_cast<uint64_t>(c));
    }
    return bits;
}

// Names the first differing value, so a failure says where it went wrong.
QString FirstDifference(const std::vector<uint64_t> &got, const std::vector<uint64_t> &want)
{
    static const char *const kFields[] = {"position", "velocity", "force"};
    for (size_t k = 0; k < want.size(); ++k) {
        if (got[k] != want[k])
            return QString("body %1 %2.%3: %4 (%5) instead of %6 (%7)")
                .arg(k / 9)
                .arg(kFields[k % 9 / 3])
                .arg(QLatin1Char("xyz"[k % 3]))
                .arg(std::bit_cast<double>(got[k]), 0, 'g', 17)
                .arg(got[k], 16, 16, QLatin1Char('0'))
                .arg(std::bit_cast<double>(want[k]), 0, 'g', 17)
                .arg(want[k], 16, 16, QLatin1Char('0'));
    }
    return {};
}

bool AllFinite(const std::vector<uint64_t> &bits)
{
    for (uint64_t b : bits)
        if (!std::isfinite(std::bit_cast<double>(b)))
            return false;
    return true;
}

// A loose cluster of planet-sized bodies, salted with every case that takes
// a branch of the pair force or the move. Coordinates and radii are whole
// numbers, so a touching pair touches exactly.
std::vector<BodyState> RandomSystem(int n, unsigned seed)
{
    std::mt19937_64 random(seed);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    auto whole = [&](double lo, double hi) { return std::round(uniform(lo, hi)); };
    std::vector<BodyState> bodies;
    for (int k = 0; k < n; ++k) {
        BodyState s{{whole(-1e9, 1e9), whole(-1e9, 1e9), whole(-1e9, 1e9)},
                    {uniform(-2e3, 2e3), uniform(-2e3, 2e3), uniform(-2e3, 2e3)},
                    uniform(1e20, 1e25),
                    whole(1e5, 1e7)};
        const BodyState *previous = k > 0 ? &bodies.back() : nullptr;
        switch (k % 8) {
        case 1:
            s.mass = 0.0;
            break;
        case 2:
            s.mass = -s.mass;
            break;
        case 3: // just touching the previous body
            s.position = previous->position;
            s.position.x += previous->radius + s.radius;
            s.velocity = previous->velocity;
            break;
        case 4:
            s.radius = -s.radius;
            break;
        case 5: // on top of the previous body, both with negative radii
            s.position = previous->position;
            s.radius = -s.radius;
            break;
        case 6: // negative zeros, kept by a massless body
            s.position.y = -0.0;
            s.velocity = {-0.0, uniform(-2e3, 2e3), -0.0};
            s.mass = (k / 8) % 2 ? 0.0 : s.mass;
            break;
        default:
            break;
        }
        bodies.push_back(s);
    }
    return bodies;
}

const TStepPath kPaths[] = {TStepPath::Scalar, TStepPath::Avx2, TStepPath::Avx512};
const int kThreadCounts[] = {1, 2, 3, 4};

// Every path with the divider, and the vector paths with each of their FMA
// arithmetics.
struct PathArith {
    TStepPath path;
    TStepArith arith;
    QByteArray name;
};
std::vector<PathArith> PathAriths()
{
    std::vector<PathArith> all;
    for (TStepPath path : kPaths)
        for (int k = 0; k < kStepAriths; ++k) {
            const TStepArith arith = TStepArith(k);
            if (arith == TStepArith::Divider)
                all.push_back({path, arith, StepPathName(path)});
            else if (path != TStepPath::Scalar)
                all.push_back({path, arith,
                               QByteArray(StepPathName(path)) + " with " + StepArithName(arith)});
        }
    return all;
}

// Makes the kernel take path with arith; false where this processor cannot.
bool Force(TStepPath path, TStepArith arith)
{
    if (!StepArithOffered(path, arith) || !ForceStepPath(path))
        return false;
    ForceStepArith(arith);
    return true;
}

// Where a failing step goes wrong: in a pair's force or in a body's move, in
// the first bodies of the list (the first share and part, which the calling
// thread takes) or in the last (the last share, which a worker takes).
enum class Fault { PairFirst, PairLast, MoveFirst, MoveLast };

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(TStepArith)

namespace {

} // namespace

class TestKernel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void pathChoice();
    void matchesLiteralStep_data();
    void matchesLiteralStep();
    void failingStepLeavesLastWholeStep_data();
    void failingStepLeavesLastWholeStep();
    void choiceByTiming_data();
    void choiceByTiming();
    void staleChoiceTimedAgain_data();
    void staleChoiceTimedAgain();

private:
    TStepPath m_defaultPath = TStepPath::Scalar;
};

void TestKernel::initTestCase() { m_defaultPath = StepPath(); }

void TestKernel::cleanup()
{
    ChooseStepPath();
    ChooseStepArith();
    SetStepThreads(0);
}

void TestKernel::pathChoice()
{
    // The kernel takes the widest path the processor runs, and can be made
    // to take any other that it runs.
    QVERIFY(StepPathSupported(TStepPath::Scalar));
    QVERIFY(StepPathSupported(m_defaultPath));
    for (TStepPath path : kPaths) {
        if (path > m_defaultPath)
            QVERIFY(!StepPathSupported(path));
        QCOMPARE(ForceStepPath(path), StepPathSupported(path));
        if (StepPathSupported(path))
            QCOMPARE(StepPath(), path);
    }
    ChooseStepPath();
    QCOMPARE(StepPath(), m_defaultPath);
}

void TestKernel::matchesLiteralStep_data()
{
    QTest::addColumn<bool>("forced");
    QTest::addColumn<TStepPath>("path");
    QTest::addColumn<TStepArith>("arith");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("batch");
    // Besides the small counts, every remainder past a whole number of the
    // widest vectors, with blocks enough for each thread count to get some:
    // the last columns then make end tiles, turned round, in every share's
    // rows, and the last block is shorter than a vector. The kernel takes
    // its rows in runs of blocks, whose scratch two runs share in turns:
    // 139 bodies take three runs of the widest vectors.
    for (const PathArith &p : PathAriths())
        for (int threads : kThreadCounts)
            for (int count : {1, 2, 3, 7, 8, 9, 16, 17, 33, 41, 42, 43, 44, 45, 46, 47, 100, 139})
                QTest::addRow("%s, %d threads, %d bodies", p.name.constData(), threads, count)
                    << true << p.path << p.arith << count << threads << 10;
    // Left to itself the kernel hands a few bodies to the scalar path, and
    // times one thread against several in long runs of many bodies; in
    // longer runs it times its arithmetics first.
    const TStepArith divider = TStepArith::Divider;
    for (int count : {3, 17})
        QTest::addRow("own choice, %d bodies", count)
            << false << TStepPath::Scalar << divider << count << 0 << 10;
    QTest::addRow("own choice, 100 bodies, long runs")
        << false << TStepPath::Scalar << divider << 100 << 0 << 700;
    QTest::addRow("own choice, 100 bodies, runs long enough to time the arithmetic")
        << false << TStepPath::Scalar << divider << 100 << 0 << 3000;
}

void TestKernel::matchesLiteralStep()
{
    QFETCH(bool, forced);
    QFETCH(TStepPath, path);
    QFETCH(TStepArith, arith);
    QFETCH(int, count);
    QFETCH(int, threads);
    QFETCH(int, batch);
    if (forced && !Force(path, arith))
        QSKIP("This processor cannot run the path");
    SetStepThreads(threads);
    const std::vector<BodyState> bodies = RandomSystem(count, 1000u + unsigned(count));
    World kernel(bodies), literal(bodies);
    const double dt = 2000.0;
    // Batches of steps, so that the kernel also carries its state from one
    // step to the next.
    const int batches = std::max(2, 300 / batch);
    for (int k = 0; k < batches; ++k) {
        kernel.universe->StepMany(dt, batch);
        for (int s = 0; s < batch; ++s)
            LiteralStep(*literal.universe, dt);
        const std::vector<uint64_t> want = Bits(*literal.universe);
        const std::vector<uint64_t> got = Bits(*kernel.universe);
        QVERIFY2(got == want, qPrintable(QString("after %1 steps, %2")
                                             .arg((k + 1) * batch)
                                             .arg(FirstDifference(got, want))));
    }
    QVERIFY(LastStepThreads() >= 1);
    if (forced && count >= 6)
        QCOMPARE(LastStepArith(), arith);
    if (threads > 0)
        QVERIFY(LastStepThreads() <= threads);
}

void TestKernel::failingStepLeavesLastWholeStep_data()
{
    QTest::addColumn<TStepPath>("path");
    QTest::addColumn<TStepArith>("arith");
    QTest::addColumn<int>("threads");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("bystanders");
    const std::pair<Fault, const char *> faults[] = {{Fault::PairFirst, "pair, first bodies"},
                                                     {Fault::PairLast, "pair, last bodies"},
                                                     {Fault::MoveFirst, "move, first body"},
                                                     {Fault::MoveLast, "move, last body"}};
    for (const PathArith &p : PathAriths())
        for (int threads : kThreadCounts)
            for (const auto &[fault, name] : faults)
                for (int bystanders : {0, 7, 40})
                    QTest::addRow("%s, %d threads, %s, %d bystanders", p.name.constData(), threads,
                                  name, bystanders)
                        << p.path << p.arith << threads << fault << bystanders;
}

void TestKernel::failingStepLeavesLastWholeStep()
{
    QFETCH(TStepPath, path);
    QFETCH(TStepArith, arith);
    QFETCH(int, threads);
    QFETCH(Fault, fault);
    QFETCH(int, bystanders);
    if (!Force(path, arith))
        QSKIP("This processor cannot run the path");
    SetStepThreads(threads);
    std::vector<BodyState> bodies = RandomSystem(bystanders, 7u);
    for (BodyState &s : bodies)
        s.position.z += 1e9;
    std::vector<BodyState> culprits;
    double dt = 1e-74;
    if (fault == Fault::PairFirst || fault == Fault::PairLast) {
        // Two bodies so heavy that G m1 m2 only just fits fall onto each
        // other; a few dozen steps in, the force no longer does.
        culprits.push_back({{0, 0, 0}, {0, 0, 0}, 1e159, 0});
        culprits.push_back({{30, 0, 0}, {0, 0, 0}, 1e159, 0});
    } else {
        // A mass so small that its reciprocal does not fit: the move of the
        // first step fails, and the start is the last whole step.
        culprits.push_back({{-5e9, 0, 0}, {1, 2, 3}, 1e-310, 0});
        dt = 1.0;
    }
    // The list runs newest first, so the bodies placed last come first.
    const bool first = fault == Fault::PairFirst || fault == Fault::MoveFirst;
    bodies.insert(first ? bodies.end() : bodies.begin(), culprits.begin(), culprits.end());
    World kernel(bodies), literal(bodies);

    std::vector<uint64_t> lastWhole = Bits(*literal.universe);
    int wholeSteps = 0;
    for (; wholeSteps < 1000; ++wholeSteps) {
        try {
            LiteralStep(*literal.universe, dt);
        } catch (const EMathError &) {
            break;
        }
        lastWhole = Bits(*literal.universe);
    }
    const bool inMove = fault == Fault::MoveFirst || fault == Fault::MoveLast;
    QVERIFY2(inMove ? wholeSteps == 0 : wholeSteps > 1 && wholeSteps < 1000,
             qPrintable(QString("the literal step failed after %1 steps").arg(wholeSteps)));

    QVERIFY_THROWS_EXCEPTION(EMathError, kernel.universe->StepMany(dt, 1000));
    const std::vector<uint64_t> got = Bits(*kernel.universe);
    QVERIFY(AllFinite(got));
    QVERIFY2(got == lastWhole, qPrintable(FirstDifference(got, lastWhole)));
    QCOMPARE(fp::Raised(), 0u);
    // The next run starts clean: no flag of the failed one lingers in any
    // thread.
    std::vector<BodyState> calm = RandomSystem(bystanders + 2, 8u);
    World after(calm), reference(calm);
    after.universe->StepMany(2000.0, 20);
    for (int s = 0; s < 20; ++s)
        LiteralStep(*reference.universe, 2000.0);
    QVERIFY(Bits(*after.universe) == Bits(*reference.universe));
}

using stepkernel::TTimedChoice;
using Paces = QList<double>;

// A thread choice for 200 bodies timed with one thread's chunks at one (a
// step's seconds in each round) and two threads' at two, in turns.
TTimedChoice TimedThreads(const Paces &one, const Paces &two)
{
    TTimedChoice choice;
    const int steps = 20;
    if (!choice.NeedsTiming(200, &choice))
        return choice;
    for (int round = 0; round < stepkernel::kTimedRounds; ++round)
        for (const Paces *way : {&one, &two}) {
            const int w = choice.Turn(2);
            if (way != (w == 0 ? &one : &two))
                qFatal("the ways are timed out of turn");
            choice.Timed(2, (*way)[round] * steps, steps, stepkernel::kThreadMargin);
        }
    return choice;
}

void TestKernel::choiceByTiming_data()
{
    QTest::addColumn<Paces>("one");
    QTest::addColumn<Paces>("two");
    QTest::addColumn<int>("chosen");
    QTest::newRow("two threads clearly faster")
        << Paces{1.0, 1.0, 1.0} << Paces{0.7, 0.7, 0.7} << 1;
    QTest::newRow("two threads clearly slower")
        << Paces{1.0, 1.0, 1.0} << Paces{1.6, 1.5, 1.7} << 0;
    // Within the margin one thread keeps the other core free.
    QTest::newRow("two threads 2 % faster") << Paces{1.0, 1.0, 1.0} << Paces{0.98, 0.98, 0.98} << 0;
    QTest::newRow("two threads 5 % faster") << Paces{1.0, 1.0, 1.0} << Paces{0.95, 0.95, 0.95} << 1;
    // One lucky chunk of two threads does not decide, nor one interrupted
    // chunk of one thread: the medians do.
    QTest::newRow("one lucky chunk") << Paces{1.0, 1.0, 1.0} << Paces{1.3, 0.5, 1.2} << 0;
    QTest::newRow("one interrupted chunk") << Paces{1.0, 3.0, 1.0} << Paces{1.2, 1.1, 1.3} << 0;
}

void TestKernel::choiceByTiming()
{
    QFETCH(Paces, one);
    QFETCH(Paces, two);
    QFETCH(int, chosen);
    TTimedChoice choice = TimedThreads(one, two);
    QVERIFY(!choice.Timing());
    QCOMPARE(choice.chosen, chosen);
    // Once chosen it holds for the same system, and is timed again for
    // another.
    QVERIFY(!choice.NeedsTiming(200, &choice));
    QVERIFY(choice.NeedsTiming(201, &choice));
}

void TestKernel::staleChoiceTimedAgain_data()
{
    // Two threads chosen at a pace of 0.7; then chunks at these paces as the
    // run goes on: the chunk at which the choice is timed again, or -1.
    QTest::addColumn<Paces>("chunks");
    QTest::addColumn<int>("stale");
    QTest::newRow("pace kept") << Paces{0.7, 0.72, 0.69, 0.7, 0.71, 0.7} << -1;
    QTest::newRow("cores placed apart") << Paces{0.7, 1.4, 1.4, 1.4, 1.4, 1.4} << 4;
    QTest::newRow("a few slow chunks") << Paces{1.4, 1.4, 1.4, 0.7, 1.4, 1.4, 1.4} << -1;
    QTest::newRow("a little slower") << Paces{0.78, 0.78, 0.78, 0.78, 0.78, 0.78} << -1;
}

void TestKernel::staleChoiceTimedAgain()
{
    QFETCH(Paces, chunks);
    QFETCH(int, stale);
    TTimedChoice choice = TimedThreads({1.0, 1.0, 1.0}, {0.7, 0.7, 0.7});
    QCOMPARE(choice.chosen, 1);
    int timedAgain = -1;
    for (int k = 0; k < chunks.size() && timedAgain < 0; ++k)
        if (!choice.Watched(chunks[k] * 10, 10))
            timedAgain = k;
    QCOMPARE(timedAgain, stale);
    // A stale choice is timed again even for the same system.
    QCOMPARE(choice.NeedsTiming(200, &choice), stale >= 0);
}

QTEST_MAIN(TestKernel)
#include "tst_kernel.moc"
