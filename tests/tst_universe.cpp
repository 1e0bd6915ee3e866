// SPDX-License-Identifier: GPL-3.0-or-later
// Bodies and the universe without a window: unit accessors, the pair force,
// the Euler move, the body list and the time step with its error handling.
#include "core/universe.h"
#include "platform/errors.h"

#include "placebody.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// A universe with bodies added by name; the universe variable the bodies
// reach their units through lives in the fixture.
struct World {
    // Declared before owner because members initialise in declaration order, and owner takes over
    // this pointer. The universe has no Qt parent, so owner alone deletes it. References returned
    // by add stay usable only while the World lives and the body has not been deleted.
    TUniverse *universe = new TUniverse(nullptr);
    std::unique_ptr<TUniverse> owner{universe};

    // Values go in as stored, not multiplied by the universe's units: a position of 1 gives an
    // FPosition of 1 although FDistanceUnit starts at 1e8. Mass and radius come before velocity
    // here, but after it in PlaceBody.
    TPlanet &add(const QString &name, TVector position, double mass = 0, double radius = 0,
                 TVector velocity = {0, 0, 0})
    {
        return PlaceBody(universe, name, position, velocity, mass, radius);
    }
    QStringList names() const
    {
        QStringList list;
        universe->ListNames(list);
        return list;
    }
};

// Rejects NaN as well as infinity in position, velocity and force. Mass and radius are not looked
// at. Each node's planet is a pointer to a pointer, hence the double dereference.
bool AllFinite(const TUniverse &u)
{
    for (const TPlanetNode *n = u.FPlanets; n; n = n->next) {
        const TPlanet &b = **n->planet;
        for (double v : {b.FPosition.x, b.FPosition.y, b.FPosition.z, b.FVelocity.x, b.FVelocity.y,
                         b.FVelocity.z, b.FForce.x, b.FForce.y, b.FForce.z})
            if (!std::isfinite(v))
                return false;
    }
    return true;
}

// Tests that expect a force in terms of kG assign it to FGravity first, so two 1 kg bodies 1 m
// apart pull with kG itself.
const double kG = 6.67e-11;

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. Every test builds its own objects, so none depends on what another left
// behind.
class TestUniverse : public QObject {
    Q_OBJECT
private slots:
    void initialValues();
    void unitAccessors();
    void velocityRelativeToSitOn_data();
    void velocityRelativeToSitOn();
    void pairForce_data();
    void pairForce();
    void moveIsExplicitEuler();
    void listOrderFindAndDelete_data();
    void listOrderFindAndDelete();
    void deletingAnAnchorClearsIt();
    void deletedWithItsWindow();
    void stepEdgeCases();
    void stepKeepsMomentum();
    void overflowingStepStoresNothing();
    void accessorOverflowStoresNothing();
};

void TestUniverse::initialValues()
{
    World w;
    TUniverse &u = *w.universe;
    QCOMPARE(u.FGravity, 6.67 / 1e11);
    QCOMPARE(u.FTimeScale, 864000.0);
    QCOMPARE(u.FMassUnit, 1e22);
    QCOMPARE(u.FDistanceUnit, 1e8);
    QCOMPARE(u.FVelocityUnit, 1.0);
    QCOMPARE(u.FTrackLength, 0);
    // QCOMPARE on doubles allows a relative difference of about 1e-12, so against 0.0 only an
    // exact zero passes.
    QCOMPARE(u.FForceScale, 0.0);
    QVERIFY(!u.FPlanets && !u.FSitOn && !u.FLookAt);
    QCOMPARE(u.FImage->parentWidget(), &u);
    QCOMPARE(u.FImage->pos(), QPoint(1, 1));
}

void TestUniverse::unitAccessors()
{
    World w;
    TPlanet &b = w.add("Earth", {0, 0, 0});
    b.SetPosition({1.5, -2, 3});
    QCOMPARE(b.FPosition.x, 1.5e8);
    QCOMPARE(b.FPosition.y, -2e8);
    QCOMPARE(b.GetPosition().z, 3.0);
    b.SetMass(0.597);
    QCOMPARE(b.FMass, 0.597 * 1e22);
    QCOMPARE(b.GetMass(), 0.597);
    b.SetRadius(0.25);
    QCOMPARE(b.FRadius, 0.25e8);
    QCOMPARE(b.GetRadius(), 0.25);
    // With the initial unit of 1 a forgotten multiplication would go unnoticed; with 1000 an entry
    // of 2 must be stored as 2000 and read back as 2.
    w.universe->FVelocityUnit = 1000;
    b.SetVelocity({2, 0, 0});
    QCOMPARE(b.FVelocity.x, 2000.0);
    QCOMPARE(b.GetVelocity().x, 2.0);
}

void TestUniverse::velocityRelativeToSitOn_data()
{
    QTest::addColumn<double>("unit");
    QTest::addColumn<double>("entered");
    QTest::addColumn<double>("stored");
    QTest::newRow("unit 1, at rest") << 1.0 << 0.0 << 10.0;
    // Stored is entered times unit plus the anchor's own 10: 2 * 1000 + 10 = 2010. The anchor's
    // speed is added after scaling.
    QTest::newRow("unit 1000") << 1000.0 << 2.0 << 2010.0;
}

void TestUniverse::velocityRelativeToSitOn()
{
    QFETCH(double, unit);
    QFETCH(double, entered);
    QFETCH(double, stored);
    World w;
    TPlanet &anchor = w.add("Anchor", {0, 0, 0}, 1, 0, {10, 0, 0});
    TPlanet &b = w.add("Body", {1, 0, 0});
    // FSitOn takes what FindPlanet returns, the pointer to a body's pointer, not the body's
    // address. It must be set before SetVelocity, which adds the anchor's velocity at the moment
    // of entry.
    w.universe->FSitOn = w.universe->FindPlanet("Anchor");
    w.universe->FVelocityUnit = unit;
    b.SetVelocity({entered, 0, 0});
    QCOMPARE(b.FVelocity.x, stored);
    QCOMPARE(b.GetVelocity().x, entered);
    // The anchor reads itself at rest; an entry adds to its own velocity.
    QCOMPARE(anchor.GetVelocity().x, 0.0);
    w.universe->FVelocityUnit = 1;
    anchor.SetVelocity({1, 0, 0});
    QCOMPARE(anchor.FVelocity.x, 11.0);
    // Without an anchor, and with the unit back at 1, the reading is the stored value. It also
    // shows that speeding the anchor up from 10 to 11 left the other body's stored velocity alone.
    w.universe->FSitOn = nullptr;
    QCOMPARE(b.GetVelocity().x, stored / 1.0);
}

void TestUniverse::pairForce_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("radius"); // of each body
    QTest::addColumn<double>("mass");   // of the second body
    QTest::addColumn<double>("expected");
    QTest::newRow("1 kg, 1 m") << 1.0 << 0.0 << 1.0 << kG;
    // The force is already zero when the distance equals the sum of the radii, here 2 = 1 + 1.
    QTest::newRow("touching") << 2.0 << 1.0 << 1.0 << 0.0;
    // Doubles just above 2 are about 4.4e-16 apart, so adding 4.5e-16 lands on the next one. That
    // smallest possible gap already gives the full force, kG / 2².
    QTest::newRow("just apart") << 2.0 + 4.5e-16 << 1.0 << 1.0 << kG / 4;
    QTest::newRow("coincident") << 0.0 << 0.0 << 1.0 << 0.0;
    // The radii sum to -2, so a distance of 0 counts as larger than the sum. The radius test alone
    // would let it through to a division by zero.
    QTest::newRow("coincident, negative radii") << 0.0 << -1.0 << 1.0 << 0.0;
    QTest::newRow("zero mass") << 1.0 << 0.0 << 0.0 << 0.0;
    // A negative force on A points along -x, away from B.
    QTest::newRow("negative mass repels") << 1.0 << 0.0 << -1.0 << -kG;
}

void TestUniverse::pairForce()
{
    QFETCH(double, distance);
    QFETCH(double, radius);
    QFETCH(double, mass);
    QFETCH(double, expected);
    World w;
    TPlanet &a = w.add("A", {0, 0, 0}, 1, radius);
    TPlanet &b = w.add("B", {distance, 0, 0}, mass, radius);
    w.universe->FGravity = kG;
    // One call updates both bodies, so a pair must be visited once, not once from each side.
    a.Attract(w.universe->FindPlanet("B"));
    // The tolerance is scaled by kG rather than by the expected value, which is zero in several
    // rows.
    QVERIFY(std::fabs(a.FForce.x - expected) <= 1e-12 * kG);
    QCOMPARE(b.FForce.x, -a.FForce.x);
    QCOMPARE(a.FForce.y, 0.0);
    QCOMPARE(b.FForce.z, 0.0);
    // A second call accumulates.
    a.Attract(w.universe->FindPlanet("B"));
    QVERIFY(std::fabs(a.FForce.x - 2 * expected) <= 2e-12 * kG);
}

void TestUniverse::moveIsExplicitEuler()
{
    World w;
    TPlanet &b = w.add("B", {1, 2, 3}, 2, 0, {1, 0, 0});
    b.FForce = {4, 0, -2};
    b.Move(0);
    QCOMPARE(b.FPosition.x, 1.0);
    QCOMPARE(b.FVelocity.x, 1.0);
    // Acceleration in x is 4 / 2 = 2, so position becomes 1 + 1 * 5 = 6 and velocity 1 + 2 * 5 =
    // 11. Updating velocity first would put the body at 1 + 11 * 5 = 56.
    b.Move(5);
    // The position moves with the velocity from before the step.
    QCOMPARE(b.FPosition.x, 6.0);
    QCOMPARE(b.FPosition.z, 3.0);
    QCOMPARE(b.FVelocity.x, 11.0);
    QCOMPARE(b.FVelocity.z, -5.0);
    // Force divided by a mass of zero has no finite result, so a massless body keeps its velocity
    // whatever force it carries.
    TPlanet &massless = w.add("C", {0, 0, 0}, 0, 0, {1, 1, 1});
    massless.FForce = {1, 1, 1};
    massless.Move(1);
    QCOMPARE(massless.FVelocity.x, 1.0);
}

void TestUniverse::listOrderFindAndDelete_data()
{
    QTest::addColumn<QString>("victim");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("head") << "C" << QStringList{"B", "A"};
    QTest::newRow("middle") << "B" << QStringList{"C", "A"};
    QTest::newRow("end") << "A" << QStringList{"C", "B"};
    QTest::newRow("no such body") << "D" << QStringList{"C", "B", "A"};
    QTest::newRow("case differs") << "a" << QStringList{"C", "B", "A"};
}

void TestUniverse::listOrderFindAndDelete()
{
    QFETCH(QString, victim);
    QFETCH(QStringList, left);
    // Three bodies that pull on each other and move.
    const QHash<QString, std::pair<TVector, TVector>> start{{"A", {{0, 0, 0}, {1, 0, 0}}},
                                                            {"B", {{10, 0, 0}, {0, 1, 0}}},
                                                            {"C", {{0, 20, 0}, {0, 0, 1}}}};
    const QHash<QString, double> mass{{"A", 1e10}, {"B", 2e10}, {"C", 3e10}};
    World w;
    for (const char *name : {"A", "B", "C"})
        w.add(name, start[name].first, mass[name], 0, start[name].second);
    // New bodies go to the head of the list, so names come out in reverse order of adding. The
    // head, middle and end rows rely on this.
    QCOMPARE(w.names(), (QStringList{"C", "B", "A"}));
    QCOMPARE((*w.universe->FindPlanet("B"))->FName, QString("B"));
    QVERIFY(!w.universe->FindPlanet("b"));
    QVERIFY(!w.universe->FindPlanet("B "));
    w.universe->DeletePlanet(victim);
    QCOMPARE(w.names(), left);
    QCOMPARE(w.universe->PlanetCount(), int(left.size()));
    // The deleted body must be gone from the universe's children at once; one merely queued with
    // deleteLater would still be counted.
    QCOMPARE(w.universe->findChildren<TPlanet *>().size(), left.size());

    // The rest of the list steps as a universe of just those bodies would.
    World alone;
    // Expected names are in list order, newest first, so adding them backwards rebuilds the same
    // list. Forces can then be summed in the same order and round alike.
    for (auto name = left.crbegin(); name != left.crend(); ++name)
        alone.add(*name, start[*name].first, mass[*name], 0, start[*name].second);
    w.universe->Step(1);
    alone.universe->Step(1);
    for (const QString &name : left) {
        const TPlanet &got = **w.universe->FindPlanet(name);
        const TPlanet &want = **alone.universe->FindPlanet(name);
        // Guards against an empty success: if neither universe had moved its bodies, the
        // comparisons below would still pass.
        QVERIFY(got.FPosition.x != start[name].first.x || got.FPosition.y != start[name].first.y ||
                got.FPosition.z != start[name].first.z);
        for (auto [g, e] :
             {std::pair{got.FPosition, want.FPosition}, std::pair{got.FVelocity, want.FVelocity},
              std::pair{got.FForce, want.FForce}}) {
            QCOMPARE(g.x, e.x);
            QCOMPARE(g.y, e.y);
            QCOMPARE(g.z, e.z);
        }
    }
}

// A universe with bodies, owned by a window and deleted with it as Qt deletes
// children, before the event loop has delivered the bodies' posted events:
// nothing is sent to the window being torn down (which crashed), and every
// body goes (the sanitizer build would report a leak).
void TestUniverse::deletedWithItsWindow()
{
    auto *window = new QWidget;
    // Created before the universe, so Qt, which deletes children in order of creation, destroys it
    // first.
    auto *sibling = new QWidget(window);
    TUniverse *u = new TUniverse(window);
    for (int i = 0; i < 50; ++i)
        PlaceBody(u, QString("b%1").arg(i), {1e9 * i, 0, 1e11}, {0, 0, 0}, 1e22, 1e6);
    // QPointer turns null when its object is destroyed, so it can be asked after the delete, when
    // the raw pointer no longer may be used.
    QPointer<TUniverse> watched(u);
    QPointer<QWidget> watchedSibling(sibling);
    delete window;
    QVERIFY(watched.isNull());
    QVERIFY(watchedSibling.isNull());
}

void TestUniverse::deletingAnAnchorClearsIt()
{
    World w;
    w.add("A", {0, 0, 0});
    w.add("B", {0, 0, 0});
    w.universe->FSitOn = w.universe->FindPlanet("A");
    w.universe->FLookAt = w.universe->FindPlanet("A");
    // Deleting another body must leave both pointers alone; only deleting the body they refer to
    // clears them, as they would otherwise dangle.
    w.universe->DeletePlanet("B");
    QVERIFY(w.universe->FSitOn && w.universe->FLookAt);
    w.universe->DeletePlanet("A");
    QVERIFY(!w.universe->FSitOn && !w.universe->FLookAt);
}

void TestUniverse::stepEdgeCases()
{
    World w;
    w.universe->Step(1); // nothing to do
    QCOMPARE(w.universe->PlanetCount(), 0);
    QVERIFY(!w.universe->FPlanets);
    w.universe->FGravity = kG;
    TPlanet &lone = w.add("Lone", {0, 0, 0}, 5, 0, {1, 0, 0});
    w.universe->Step(5);
    QCOMPARE(lone.FPosition.x, 5.0);
    QCOMPARE(lone.FVelocity.x, 1.0);

    World pair;
    pair.universe->FGravity = kG;
    TPlanet &a = pair.add("A", {0, 0, 0}, 1);
    TPlanet &b = pair.add("B", {1, 0, 0}, 1);
    // A step of zero length still computes the forces, but moves nothing.
    pair.universe->Step(0); // forces only
    QCOMPARE(a.FForce.x, kG);
    QCOMPARE(a.FPosition.x, 0.0);
    QCOMPARE(a.FVelocity.x, 0.0);
    pair.universe->Step(1);
    // Positions advance with the old, zero velocity; velocities pick up G.
    QCOMPARE(a.FPosition.x, 0.0);
    QCOMPARE(b.FPosition.x, 1.0);
    // Force kG on 1 kg for one second gives a velocity of kG. Had the force of the zero-length
    // step been kept, it would be 2 * kG.
    QCOMPARE(a.FVelocity.x, kG);
    QCOMPARE(b.FVelocity.x, -kG);
    QCOMPARE(a.FForce.x, kG); // rebuilt, not accumulated across steps
}

void TestUniverse::stepKeepsMomentum()
{
    // Forces come in equal and opposite pairs, so total momentum stays put,
    // and a circular two-body orbit comes back near its start.
    World w;
    const double m = 1e24, r = 1e8, g = w.universe->FGravity;
    // The bodies are 2r apart, so the pull G m² / (4r²) must equal m v² / r, which gives v² = G m
    // / (4r), about 408 m/s here.
    const double v = std::sqrt(g * m / (4 * r)); // each body circles the centre
    TPlanet &a = w.add("A", {-r, 0, 0}, m, 0, {0, -v, 0});
    TPlanet &b = w.add("B", {r, 0, 0}, m, 0, {0, v, 0});
    const double period = 2 * M_PI * r / v;
    // Explicit Euler drifts outwards on an orbit, and the error shrinks with the step. At this
    // count a step is about 15 s, small enough to close the orbit within 1% of r.
    const int steps = 100000;
    w.universe->StepMany(period / steps, steps);
    // Masses are equal, so the sum of velocities stands in for total momentum, which starts at
    // zero.
    QVERIFY(std::fabs(a.FVelocity.y + b.FVelocity.y) <= 1e-9 * v);
    QVERIFY(std::fabs(a.FVelocity.x + b.FVelocity.x) <= 1e-9 * v);
    QVERIFY2(std::hypot(b.FPosition.x - r, b.FPosition.y) < 0.01 * r,
             qPrintable(QString("%1 %2").arg(b.FPosition.x).arg(b.FPosition.y)));
}

void TestUniverse::overflowingStepStoresNothing()
{
    World w;
    TPlanet &a = w.add("A", {0, 0, 0}, 1e200);
    // The product of masses, 1e400, exceeds the largest double, about 1.8e308. The velocity of 3
    // would carry B to x = 4 if it were moved before the overflow is noticed.
    TPlanet &b = w.add("B", {1, 0, 0}, 1e200, 0, {3, 0, 0});
    const TVector before = b.FPosition;
    QVERIFY_THROWS_EXCEPTION(EMathError, w.universe->Step(1));
    QVERIFY(AllFinite(*w.universe));
    QCOMPARE(b.FPosition.x, before.x);
    QCOMPARE(a.FVelocity.x, 0.0);
    // The overflow must not stay recorded after the throw, or a later check could take it for its
    // own.
    QCOMPARE(fp::Raised(), 0u);
}

void TestUniverse::accessorOverflowStoresNothing()
{
    World w;
    TPlanet &b = w.add("B", {1, 2, 3}, 4, 5);
    QVERIFY_THROWS_EXCEPTION(EMathError, b.SetPosition({1e305, 0, 0}));
    QVERIFY_THROWS_EXCEPTION(EMathError, b.SetMass(1e300));
    // 1e308 still fits in a double, so with the unit at 1 nothing would overflow; times 10 it
    // does.
    w.universe->FVelocityUnit = 10;
    QVERIFY_THROWS_EXCEPTION(EMathError, b.SetVelocity({1e308, 0, 0}));
    QCOMPARE(b.FPosition.x, 1.0);
    QCOMPARE(b.FMass, 4.0);
    QCOMPARE(b.FVelocity.x, 0.0);
    // Reading divides by the unit, so a zero unit must throw instead of returning infinity.
    w.universe->FDistanceUnit = 0;
    QVERIFY_THROWS_EXCEPTION(EMathError, b.GetPosition());
}

// The universe is a widget and needs an application object, which this macro creates. The moc
// include below is needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestUniverse)
#include "tst_universe.moc"
