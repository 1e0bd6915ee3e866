// SPDX-License-Identifier: GPL-3.0-or-later
// The Solar System from ERFA: moments of UTC turned into TT and back (leap
// seconds, moments that do not exist, the range's ends), every body against
// what the library's own functions give for it on several dates, and what
// any right answer must look like (the ecliptic, the equinox, the barycentre,
// velocities that are the positions' rate of change, the two models of the
// Earth-Moon barycentre agreeing within their documented accuracy).
#include "core/ephemeris.h"

#include "coretest.h"

#include <erfa.h>
#include <erfam.h>

#include <QtTest>

#include <cmath>
#include <stdexcept>

Q_DECLARE_METATYPE(TUtcMoment)

namespace {

constexpr double kDay = 86400;
enum { kSun, kMercury, kVenus, kEarth, kMoon, kMars, kJupiter, kSaturn, kUranus, kNeptune };

TTtDate Tt(const TUtcMoment &m)
{
    TTtDate tt;
    if (!UtcToTt(m, tt))
        qFatal("no moment %d-%d-%d %d:%d:%d", m.year, m.month, m.day, m.hour, m.minute, m.second);
    return tt;
}

// b - a in seconds.
double SecondsBetween(const TTtDate &a, const TTtDate &b)
{
    return ((b.jd1 - a.jd1) + (b.jd2 - a.jd2)) * kDay;
}

TVector Minus(const TVector &a, const TVector &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Distance(const TVector &a, const TVector &b) { return VecLength(Minus(a, b)); }

QByteArray Text(const TUtcMoment &m)
{
    return QByteArray::number(m.year) + "-" + QByteArray::number(m.month) + "-" +
           QByteArray::number(m.day) + " " + QByteArray::number(m.hour) + ":" +
           QByteArray::number(m.minute) + ":" + QByteArray::number(m.second);
}

// The library's own values for one body, J2000 ecliptic, SI: its functions
// called here directly, as a user of ERFA would.
void LibraryBody(int body, const TTtDate &tt, TVector &position, TVector &velocity)
{
    double pvh[2][3], pvb[2][3], pv[2][3], sun[2][3];
    QCOMPARE(eraEpv00(tt.jd1, tt.jd2, pvh, pvb), 0);
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            sun[i][k] = pvb[i][k] - pvh[i][k];
    const int plan94[] = {0, 1, 2, 0, 0, 4, 5, 6, 7, 8};
    if (body == kSun) {
        std::copy(&sun[0][0], &sun[0][0] + 6, &pv[0][0]);
    } else if (body == kEarth) {
        std::copy(&pvb[0][0], &pvb[0][0] + 6, &pv[0][0]);
    } else if (body == kMoon) {
        double moon[2][3];
        eraMoon98(tt.jd1, tt.jd2, moon);
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                pv[i][k] = pvb[i][k] + moon[i][k];
    } else {
        double helio[2][3];
        QCOMPARE(eraPlan94(tt.jd1, tt.jd2, plan94[body], helio), 0);
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                pv[i][k] = helio[i][k] + sun[i][k];
    }
    double rm[3][3], ecliptic[2][3];
    eraEcm06(ERFA_DJ00, 0, rm);
    eraRxpv(rm, pv, ecliptic);
    position = {ecliptic[0][0] * ERFA_DAU, ecliptic[0][1] * ERFA_DAU, ecliptic[0][2] * ERFA_DAU};
    const double perSecond = ERFA_DAU / ERFA_DAYSEC;
    velocity = {ecliptic[1][0] * perSecond, ecliptic[1][1] * perSecond, ecliptic[1][2] * perSecond};
}

void AddDates()
{
    QTest::addColumn<TUtcMoment>("moment");
    QTest::newRow("the range's first moment") << kEphemerisFirst;
    QTest::newRow("1987-06-15 03:30") << TUtcMoment{1987, 6, 15, 3, 30, 0};
    QTest::newRow("2000-01-01 12:00") << TUtcMoment{2000, 1, 1, 12, 0, 0};
    QTest::newRow("a leap second") << TUtcMoment{2016, 12, 31, 23, 59, 60};
    QTest::newRow("2026-12-17 21:22:55") << TUtcMoment{2026, 12, 17, 21, 22, 55};
    QTest::newRow("2063-04-05 00:00") << TUtcMoment{2063, 4, 5, 0, 0, 0};
    QTest::newRow("the range's last moment") << kEphemerisLast;
}

} // namespace

class TestEphemeris : public QObject {
    Q_OBJECT
private slots:
    void secondsBetween_data();
    void secondsBetween();
    void noSuchMoment_data();
    void noSuchMoment();
    void backToUtc_data();
    void backToUtc();
    void rangeEnds();
    void bodiesAreTheLibrarys_data();
    void bodiesAreTheLibrarys();
    void rightAnswersLookSo_data();
    void rightAnswersLookSo();
    void equinox();
    void earthMoonBarycentreOfBothModels();
};

void TestEphemeris::secondsBetween_data()
{
    QTest::addColumn<TUtcMoment>("from");
    QTest::addColumn<TUtcMoment>("to");
    QTest::addColumn<double>("seconds");
    QTest::newRow("into a leap second")
        << TUtcMoment{2016, 12, 31, 23, 59, 59} << TUtcMoment{2016, 12, 31, 23, 59, 60} << 1.0;
    QTest::newRow("out of a leap second")
        << TUtcMoment{2016, 12, 31, 23, 59, 60} << TUtcMoment{2017, 1, 1, 0, 0, 0} << 1.0;
    QTest::newRow("a day with a leap second")
        << TUtcMoment{2016, 12, 31, 0, 0, 0} << TUtcMoment{2017, 1, 1, 0, 0, 0} << 86401.0;
    QTest::newRow("a day without")
        << TUtcMoment{2017, 1, 1, 0, 0, 0} << TUtcMoment{2017, 1, 2, 0, 0, 0} << 86400.0;
    QTest::newRow("the leap second of June 2015")
        << TUtcMoment{2015, 6, 30, 23, 59, 59} << TUtcMoment{2015, 7, 1, 0, 0, 0} << 2.0;
    QTest::newRow("the end of a day without one")
        << TUtcMoment{2016, 12, 30, 23, 59, 59} << TUtcMoment{2016, 12, 31, 0, 0, 0} << 1.0;
    // 26 leap seconds from 1972-07-01 (TAI - UTC = 11 s) to 2017 (37 s).
    QTest::newRow("1972 to 2017") << TUtcMoment{1972, 7, 1, 0, 0, 0}
                                  << TUtcMoment{2017, 1, 1, 0, 0, 0} << (16255.0 * kDay + 26.0);
}

void TestEphemeris::secondsBetween()
{
    QFETCH(TUtcMoment, from);
    QFETCH(TUtcMoment, to);
    QFETCH(double, seconds);
    QVERIFY(std::fabs(SecondsBetween(Tt(from), Tt(to)) - seconds) < 1e-5);
}

void TestEphemeris::noSuchMoment_data()
{
    QTest::addColumn<TUtcMoment>("moment");
    QTest::newRow("second 60 on a day without a leap second")
        << TUtcMoment{2016, 12, 30, 23, 59, 60};
    QTest::newRow("second 60 at noon of a leap second's day")
        << TUtcMoment{2016, 12, 31, 12, 0, 60};
    QTest::newRow("second 61") << TUtcMoment{2016, 12, 31, 23, 59, 61};
    QTest::newRow("29 February of a common year") << TUtcMoment{2026, 2, 29, 0, 0, 0};
    QTest::newRow("month 13") << TUtcMoment{2026, 13, 1, 0, 0, 0};
    QTest::newRow("day 0") << TUtcMoment{2026, 1, 0, 0, 0, 0};
    QTest::newRow("hour 24") << TUtcMoment{2026, 12, 17, 24, 0, 0};
    QTest::newRow("minute 60") << TUtcMoment{2026, 12, 17, 12, 60, 0};
    QTest::newRow("second -1") << TUtcMoment{2026, 12, 17, 12, 0, -1};
    QTest::newRow("year 0") << TUtcMoment{0, 1, 1, 0, 0, 0};
    QTest::newRow("year 10000") << TUtcMoment{10000, 1, 1, 0, 0, 0};
}

void TestEphemeris::noSuchMoment()
{
    QFETCH(TUtcMoment, moment);
    TTtDate tt{1, 2};
    QVERIFY(!UtcToTt(moment, tt));
    QCOMPARE(tt.jd1, 1.0);
    QCOMPARE(tt.jd2, 2.0);
}

void TestEphemeris::backToUtc_data()
{
    QTest::addColumn<TUtcMoment>("moment");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<TUtcMoment>("after");
    QTest::newRow("the same moment")
        << TUtcMoment{2026, 12, 17, 21, 22, 55} << 0.0 << TUtcMoment{2026, 12, 17, 21, 22, 55};
    QTest::newRow("into the leap second")
        << TUtcMoment{2016, 12, 31, 23, 59, 59} << 1.0 << TUtcMoment{2016, 12, 31, 23, 59, 60};
    QTest::newRow("over the leap second")
        << TUtcMoment{2016, 12, 31, 23, 59, 59} << 2.0 << TUtcMoment{2017, 1, 1, 0, 0, 0};
    QTest::newRow("a tick of 15 hours after it")
        << TUtcMoment{2016, 12, 31, 23, 59, 60} << 54000.0 << TUtcMoment{2017, 1, 1, 14, 59, 59};
    QTest::newRow("a Julian year")
        << TUtcMoment{2026, 12, 17, 0, 0, 0} << 365.25 * kDay << TUtcMoment{2027, 12, 17, 6, 0, 0};
    // Before 1960, when UTC began, the library counts TAI - UTC as 0, not as
    // the 1.4178 s of 1960's start.
    QTest::newRow("before 1960") << TUtcMoment{1960, 1, 1, 0, 0, 0} << -kDay
                                 << TUtcMoment{1959, 12, 31, 0, 0, 1};
    QTest::newRow("the range's end") << kEphemerisLast << 0.0 << kEphemerisLast;
}

void TestEphemeris::backToUtc()
{
    QFETCH(TUtcMoment, moment);
    QFETCH(double, seconds);
    QFETCH(TUtcMoment, after);
    TUtcMoment back;
    QVERIFY(TtToUtc(AfterSeconds(Tt(moment), seconds), back));
    QVERIFY2(back == after, Text(back) + " instead of " + Text(after));
}

void TestEphemeris::rangeEnds()
{
    QVERIFY(InEphemerisRange(kEphemerisFirst));
    QVERIFY(InEphemerisRange(kEphemerisLast));
    QVERIFY(!InEphemerisRange({1959, 12, 31, 23, 59, 59}));
    QVERIFY(!InEphemerisRange({2100, 1, 1, 0, 0, 1}));
    // Where the ends come from: UTC and its leap seconds begin in 1960 (the
    // library counts none before and says so); the Earth's model ends half
    // a day after the last moment.
    double deltaAt = -1;
    QCOMPARE(eraDat(1959, 12, 31, 0, &deltaAt), 1);
    QCOMPARE(eraDat(1960, 1, 1, 0, &deltaAt), 0);
    const TTtDate last = Tt(kEphemerisLast);
    double pvh[2][3], pvb[2][3];
    QCOMPARE(eraEpv00(last.jd1, last.jd2, pvh, pvb), 0);
    const TTtDate beyond = AfterSeconds(last, kDay);
    QCOMPARE(eraEpv00(beyond.jd1, beyond.jd2, pvh, pvb), 1);
    // Every model holds at both ends, and the system says when one does not.
    SolarSystemAt(Tt(kEphemerisFirst));
    SolarSystemAt(last);
    QVERIFY_THROWS_EXCEPTION(std::domain_error, SolarSystemAt(beyond));
    TUtcMoment none;
    QVERIFY(!TtToUtc({1e300, 0}, none));
    QVERIFY(!TtToUtc({std::nan(""), 0}, none));
    QVERIFY(!TtToUtc({0, 0}, none));
}

void TestEphemeris::bodiesAreTheLibrarys_data() { AddDates(); }

void TestEphemeris::bodiesAreTheLibrarys()
{
    QFETCH(TUtcMoment, moment);
    const TTtDate tt = Tt(moment);
    const auto bodies = SolarSystemAt(tt);
    const char *names[] = {"Sun",  "Mercury", "Venus",  "Earth",  "Moon",
                           "Mars", "Jupiter", "Saturn", "Uranus", "Neptune"};
    for (int i = 0; i < kEphemerisBodies; ++i) {
        QCOMPARE(bodies[i].name, names[i]);
        TVector position, velocity;
        LibraryBody(i, tt, position, velocity);
        // The same sums in the same order: a few roundings at most.
        QVERIFY2(Distance(bodies[i].position, position) <= 1e-14 * VecLength(position),
                 QByteArray(names[i]) + ": " + coretest::Text(bodies[i].position) + " instead of " +
                     coretest::Text(position));
        QVERIFY2(Distance(bodies[i].velocity, velocity) <= 1e-14 * VecLength(velocity),
                 QByteArray(names[i]) + ": " + coretest::Text(bodies[i].velocity) + " instead of " +
                     coretest::Text(velocity));
        QVERIFY(bodies[i].gm > 0 && bodies[i].radius > 0);
    }
}

void TestEphemeris::rightAnswersLookSo_data() { AddDates(); }

// What holds of the real Solar System, whatever the models' small errors.
void TestEphemeris::rightAnswersLookSo()
{
    QFETCH(TUtcMoment, moment);
    const TTtDate tt = Tt(moment);
    const auto bodies = SolarSystemAt(tt);
    const TVector sun = bodies[kSun].position;

    // The Earth goes round the Sun in the ecliptic of J2000 (the ecliptic
    // turns by 47 arcsec a century, and the Earth strays from it by the few
    // hundred km it moves about the Earth-Moon barycentre), anticlockwise
    // seen from the ecliptic's north (+z).
    const TVector earth = Minus(bodies[kEarth].position, sun);
    const TVector earthVelocity = Minus(bodies[kEarth].velocity, bodies[kSun].velocity);
    QVERIFY2(std::fabs(earth.z) < 3e-4 * VecLength(earth), coretest::Text(earth));
    QVERIFY(earth.x * earthVelocity.y - earth.y * earthVelocity.x > 0);

    // Each planet between its perihelion and aphelion (NASA's fact sheets,
    // 10^9 m), with 2 % to spare; the Moon between its perigee and apogee.
    const struct {
        int body;
        double perihelion, aphelion;
    } orbits[] = {{kMercury, 46.0, 69.8},    {kVenus, 107.5, 108.9},    {kEarth, 147.1, 152.1},
                  {kMars, 206.6, 249.2},     {kJupiter, 740.6, 816.4},  {kSaturn, 1357.6, 1506.5},
                  {kUranus, 2732.7, 3001.4}, {kNeptune, 4471.1, 4558.9}};
    for (const auto &o : orbits) {
        const double r = Distance(bodies[o.body].position, sun) / 1e9;
        QVERIFY2(r > 0.98 * o.perihelion && r < 1.02 * o.aphelion,
                 QByteArray(bodies[o.body].name) + " at " + QByteArray::number(r));
    }
    const double moon = Distance(bodies[kMoon].position, bodies[kEarth].position);
    QVERIFY2(moon > 356e6 && moon < 407e6, QByteArray::number(moon));

    // About the barycentre the momenta cancel, to what the bodies left out
    // and the models' errors leave.
    TVector momentum{0, 0, 0};
    double carried = 0;
    for (const TEphemerisBody &b : bodies) {
        TVector p = b.velocity;
        VecScale(p, b.gm);
        VecAdd(momentum, p, momentum);
        carried += b.gm * VecLength(b.velocity);
    }
    QVERIFY2(VecLength(momentum) < 1e-3 * carried,
             QByteArray::number(VecLength(momentum) / carried));

    // A velocity is the rate of change of its position: for the Sun, the
    // Earth and the Moon to a millionth; eraPlan94 computes its velocities
    // apart from its positions, and they differ by the velocity errors it
    // documents (up to 27 m/s for the giants, a few thousandths of their
    // speed).
    const double h = 60;
    const auto before = SolarSystemAt(AfterSeconds(tt, -h));
    const auto after = SolarSystemAt(AfterSeconds(tt, h));
    for (int i = 0; i < kEphemerisBodies; ++i) {
        TVector rate = Minus(after[i].position, before[i].position);
        VecScale(rate, 1 / (2 * h));
        const double agreement = i == kSun || i == kEarth || i == kMoon ? 1e-6 : 5e-3;
        QVERIFY2(Distance(rate, bodies[i].velocity) < agreement * VecLength(bodies[i].velocity),
                 QByteArray(bodies[i].name) + ": " + coretest::Text(rate) + " against " +
                     coretest::Text(bodies[i].velocity));
    }
}

// At the March equinox of 2026 (20 March, 14:46 UTC) the Sun stands at
// ecliptic longitude 0 as seen from the Earth: +x points to the equinox (of
// J2000, 0.4 degrees from that of 2026 by precession).
void TestEphemeris::equinox()
{
    const auto bodies = SolarSystemAt(Tt({2026, 3, 20, 14, 46, 0}));
    const TVector sun = Minus(bodies[kSun].position, bodies[kEarth].position);
    QVERIFY(sun.x > 0);
    QVERIFY2(std::fabs(std::atan2(sun.y, sun.x)) < 0.01, coretest::Text(sun));
}

// The two theories of the Earth-Moon barycentre, eraEpv00 with eraMoon98 and
// eraPlan94, agree within what the documentation quotes for eraPlan94
// against JPL's DE200 and DE406 from 1800 to 2100 (at most 9 arcsec in
// longitude, 1 in latitude and 1300 km in distance: 6700 km at 1 au),
// eraEpv00's own error (13 km at most) being far smaller, month by month over
// the whole range.
void TestEphemeris::earthMoonBarycentreOfBothModels()
{
    double largest = 0;
    TUtcMoment worst;
    for (int year = kEphemerisFirst.year; year < kEphemerisLast.year; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const TUtcMoment moment{year, month, 1, 0, 0, 0};
            const TTtDate tt = Tt(moment);
            const auto bodies = SolarSystemAt(tt);
            const double earth = bodies[kEarth].gm, moon = bodies[kMoon].gm;
            TVector barycentre{0, 0, 0}, part;
            VecScaled(bodies[kEarth].position, part, earth / (earth + moon));
            VecAdd(barycentre, part, barycentre);
            VecScaled(bodies[kMoon].position, part, moon / (earth + moon));
            VecAdd(barycentre, part, barycentre);
            double helio[2][3], rm[3][3], ecliptic[2][3];
            QCOMPARE(eraPlan94(tt.jd1, tt.jd2, 3, helio), 0);
            eraEcm06(ERFA_DJ00, 0, rm);
            eraRxpv(rm, helio, ecliptic);
            const TVector plan94{ecliptic[0][0] * ERFA_DAU, ecliptic[0][1] * ERFA_DAU,
                                 ecliptic[0][2] * ERFA_DAU};
            const double apart = Distance(Minus(barycentre, bodies[kSun].position), plan94);
            if (apart > largest) {
                largest = apart;
                worst = moment;
            }
        }
    }
    qInfo("Earth-Moon barycentre, eraEpv00 + eraMoon98 against eraPlan94, monthly 1960-2099: "
          "at most %.0f km apart (%s)",
          largest / 1e3, Text(worst).constData());
    QVERIFY(largest < 6700e3 + 13e3);
}

QTEST_GUILESS_MAIN(TestEphemeris)
#include "tst_ephemeris.moc"
