// SPDX-License-Identifier: GPL-3.0-or-later
// A long run: a hundred bodies with tracks on for a few thousand frames. The
// heap must stay flat once the tracks are full, and deleting every body must
// give back what the bodies took.
#include "core/universe.h"

#include "placebody.h"

#include <QtTest>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count; GCC ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <memory>
#include <random>

namespace {

// Bytes of heap in use, as the allocator counts them: AddressSanitizer's own
// allocator replaces malloc's in the sanitizer build and keeps its own count;
// malloc's count includes the large blocks it maps on their own (the frame's
// image is one).
size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace

class TestLongRun : public QObject {
    Q_OBJECT
private slots:
    void memoryStaysFlat();
};

void TestLongRun::memoryStaysFlat()
{
    TUniverse *universe = new TUniverse(nullptr);
    std::unique_ptr<TUniverse> owner(universe);
    universe->resize(802, 602);
    universe->FImage->setGeometry(1, 1, 800, 600);
    universe->FTrackLength = 50;
    universe->Redraw(); // the empty frame makes the image, which stays

    const size_t empty = HeapInUse();
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> place(-3e10, 3e10), speed(-2e3, 2e3);
    const int bodies = 100;
    for (int i = 0; i < bodies; ++i) {
        const TVector position{place(random), place(random), 3e10 + place(random)};
        const TVector velocity{speed(random), speed(random), speed(random)};
        PlaceBody(universe, QString("Body %1").arg(i), position, velocity, 1e22, 1e7);
    }

    auto run = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            universe->StepMany(600.0, 3);
            universe->Redraw();
        }
    };
    run(200); // the tracks fill up to their length
    const size_t full = HeapInUse();
    run(3000);
    const size_t later = HeapInUse();
    for (const TPlanetNode *n = universe->FPlanets; n; n = n->next)
        QVERIFY((*n->planet)->TrackCount() <= universe->FTrackLength + 2);

    QStringList names;
    universe->ListNames(names);
    for (const QString &name : names)
        universe->DeletePlanet(name);
    QVERIFY(!universe->FPlanets);
    universe->Redraw();
    const size_t after = HeapInUse();

    // The step's scratch stays sized for the most bodies the universe held.
    const size_t slack = 64 * 1024;
    QVERIFY2(
        later <= full + slack,
        qPrintable(QString("grew %1 bytes over 3000 frames").arg(qint64(later) - qint64(full))));
    QVERIFY2(
        after <= empty + slack,
        qPrintable(QString("%1 bytes left after deleting").arg(qint64(after) - qint64(empty))));
}

QTEST_MAIN(TestLongRun)
#include "tst_longrun.moc"
