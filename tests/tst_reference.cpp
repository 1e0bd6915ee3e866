// SPDX-License-Identifier: GPL-3.0-or-later
// The reference run: 50 bodies, 1 000 steps through the production step, and
// every body's bits folded into one checksum. The expected checksum was
// computed once and is written below on purpose: it holds every machine to the
// same number (x86-64 on each of its step paths, arm64 under qemu in
// scripts/test-arm64.sh), because the simulation's results must not depend on
// the processor. A change that alters the step's arithmetic on purpose
// changes the number; the failure message prints the new one.
#include "core/stepkernel.h"
#include "core/universe.h"
#include "placebody.h"

#include <QtTest>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>

Q_DECLARE_METATYPE(TStepPath)
Q_DECLARE_METATYPE(TStepArith)

namespace {

constexpr int kBodies = 50;
constexpr int kSteps = 1000;
constexpr double kDt = 8640.0;
constexpr uint64_t kExpectedChecksum = 0x57c3f3f545d29eefu;

// Whole numbers times powers of two from a fixed generator, so that the
// starting state is exact on every machine and no library routine takes
// part in making it.
double Scaled(std::mt19937_64 &random, uint64_t span, int exponent)
{
    const int64_t whole = int64_t(random() % (2 * span + 1)) - int64_t(span);
    return std::ldexp(double(whole), exponent);
}

// A heavy star and planets around it within about an astronomical unit.
void PlaceSystem(TUniverse *&universe)
{
    std::mt19937_64 random(2024);
    PlaceBody(universe, QStringLiteral("star"), {0, 0, 0}, {0, 0, 0}, 0x1p100, 0x1p29);
    for (int k = 1; k < kBodies; ++k) {
        const TVector position{Scaled(random, 1 << 20, 17), Scaled(random, 1 << 20, 17),
                               Scaled(random, 1 << 16, 17)};
        const TVector velocity{Scaled(random, 1 << 20, -5), Scaled(random, 1 << 20, -5),
                               Scaled(random, 1 << 16, -5)};
        const double mass = std::ldexp(double(random() % 1000000 + 1), 60);
        const double radius = std::ldexp(double(random() % 1000 + 1), 12);
        PlaceBody(universe, QString::number(k), position, velocity, mass, radius);
    }
}

// FNV-1a over the bits of every body's position, velocity and force, in list
// order.
uint64_t Checksum(const TUniverse &u)
{
    uint64_t hash = 0xcbf29ce484222325u;
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next) {
        const TPlanet &b = **node->planet;
        for (const TVector *v : {&b.FPosition, &b.FVelocity, &b.FForce})
            for (double c : {v->x, v->y, v->z}) {
                uint64_t bits = std::bit_cast<uint64_t>(c);
                for (int byte = 0; byte < 8; ++byte, bits >>= 8) {
                    hash ^= bits & 0xFF;
                    hash *= 0x100000001b3u;
                }
            }
    }
    return hash;
}

} // namespace

class TestReference : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        ChooseStepPath();
        ChooseStepArith();
    }
    void sameBitsEverywhere_data();
    void sameBitsEverywhere();
};

void TestReference::sameBitsEverywhere_data()
{
    QTest::addColumn<bool>("forced");
    QTest::addColumn<TStepPath>("path");
    QTest::addColumn<TStepArith>("arith");
    QTest::newRow("own choice") << false << TStepPath::Scalar << TStepArith::Divider;
    for (TStepPath path : {TStepPath::Scalar, TStepPath::Avx2, TStepPath::Avx512})
        QTest::addRow("%s", StepPathName(path)) << true << path << TStepArith::Divider;
    for (TStepPath path : {TStepPath::Avx2, TStepPath::Avx512})
        for (TStepArith arith : {TStepArith::FmaRoot, TStepArith::FmaQuotients, TStepArith::Fma})
            QTest::addRow("%s with %s", StepPathName(path), StepArithName(arith))
                << true << path << arith;
}

void TestReference::sameBitsEverywhere()
{
    QFETCH(bool, forced);
    QFETCH(TStepPath, path);
    QFETCH(TStepArith, arith);
    if (forced && (!StepArithOffered(path, arith) || !ForceStepPath(path)))
        QSKIP("This processor cannot run the path");
    if (forced)
        ForceStepArith(arith);
    TUniverse *universe = new TUniverse(nullptr);
    const std::unique_ptr<TUniverse> owner(universe);
    PlaceSystem(universe);
    const uint64_t start = Checksum(*universe);
    universe->StepMany(kDt, kSteps);
    const uint64_t checksum = Checksum(*universe);
    QVERIFY(checksum != start);
    qInfo("reference checksum (%s path, %s): %016llx", StepPathName(StepPath()),
          StepArithName(LastStepArith()), static_cast<unsigned long long>(checksum));
    QCOMPARE(QString::number(checksum, 16), QString::number(kExpectedChecksum, 16));
}

QTEST_MAIN(TestReference)
#include "tst_reference.moc"
