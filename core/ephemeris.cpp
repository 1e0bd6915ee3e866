// SPDX-License-Identifier: GPL-3.0-or-later
// The Solar System from ERFA's models, combined: the Earth's heliocentric and
// barycentric motion from eraEpv00 gives the Sun's about the barycentre; the
// other planets' heliocentric motion (eraPlan94) and the Moon's geocentric one
// (eraMoon98) are added to it. All three give J2000 equatorial vectors in au
// and au/day, turned here into the J2000 ecliptic and SI units. O(1).
#include "core/ephemeris.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// Published masses and sizes (docs/solar-system.md). GM in km^3/s^2: the
// planetary ephemeris DE430 (Folkner et al. 2014, IPN Progress Report 42-196,
// table 8); for Mars and the giants that of the planet with its moons, which
// move with it here. Radii in km: the volumetric mean radii of NASA's
// Planetary Fact Sheets; the Sun's is the IAU 2015 nominal solar radius.
struct TBodyFigures {
    const char *name;
    double gmKm3, radiusKm;
};
constexpr TBodyFigures kFigures[kEphemerisBodies] = {
    {"Sun", 132712440041.939400, 695700}, {"Mercury", 22031.780000, 2439.7},
    {"Venus", 324858.592000, 6051.8},     {"Earth", 398600.435436, 6371.0},
    {"Moon", 4902.800066, 1737.4},        {"Mars", 42828.375214, 3389.5},
    {"Jupiter", 126712764.800000, 69911}, {"Saturn", 37940585.200000, 58232},
    {"Uranus", 5794548.600000, 25362},    {"Neptune", 6836527.100580, 24622},
};

// eraPlan94's number of each planet, in the order of kFigures (0: not one of its).
constexpr int kPlan94Number[kEphemerisBodies] = {0, 1, 2, 0, 0, 4, 5, 6, 7, 8};

// The Julian dates (TT) of 0001-01-01 and 10000-01-01: the calendar the
// conversions back to UTC stay within.
constexpr double kFirstJulianDate = 1721425.5, kEndJulianDate = 5373484.5;

using TPv = double[2][3];

void Add(const TPv &a, const TPv &b, TPv &sum)
{
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            sum[i][k] = a[i][k] + b[i][k];
}

void Copy(const TPv &from, TPv &to)
{
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            to[i][k] = from[i][k];
}

void Subtract(const TPv &a, const TPv &b, TPv &difference)
{
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            difference[i][k] = a[i][k] - b[i][k];
}

} // namespace

bool UtcToTt(const TUtcMoment &utc, TTtDate &tt)
{
    if (utc.year < 1 || utc.year > 9999)
        return false;
    double utc1 = 0, utc2 = 0, tai1 = 0, tai2 = 0;
    // eraDtf2d checks the date, the time and the day's leap second: below 0
    // is no such date or time, +2 (with +1, +3) a second past the day's end;
    // +1 alone is a year whose leap seconds the library cannot know yet.
    const int status = eraDtf2d("UTC", utc.year, utc.month, utc.day, utc.hour, utc.minute,
                                double(utc.second), &utc1, &utc2);
    if (status < 0 || status >= 2)
        return false;
    if (eraUtctai(utc1, utc2, &tai1, &tai2) < 0)
        return false;
    TTtDate result;
    if (eraTaitt(tai1, tai2, &result.jd1, &result.jd2) != 0)
        return false;
    tt = result;
    return true;
}

bool TtToUtc(const TTtDate &tt, TUtcMoment &utc)
{
    // Tested for a NaN first: comparing one would raise the invalid flag.
    const double date = tt.jd1 + tt.jd2;
    if (!std::isfinite(date) || date < kFirstJulianDate || date >= kEndJulianDate)
        return false;
    double tai1 = 0, tai2 = 0, utc1 = 0, utc2 = 0;
    if (eraTttai(tt.jd1, tt.jd2, &tai1, &tai2) != 0 || eraTaiutc(tai1, tai2, &utc1, &utc2) < 0)
        return false;
    TUtcMoment m;
    int hmsf[4] = {0, 0, 0, 0};
    if (eraD2dtf("UTC", 0, utc1, utc2, &m.year, &m.month, &m.day, hmsf) < 0)
        return false;
    m.hour = hmsf[0];
    m.minute = hmsf[1];
    m.second = hmsf[2];
    if (m.year < 1 || m.year > 9999)
        return false;
    utc = m;
    return true;
}

TTtDate AfterSeconds(const TTtDate &tt, double seconds)
{
    return {tt.jd1, tt.jd2 + seconds / ERFA_DAYSEC};
}

std::array<TEphemerisBody, kEphemerisBodies> SolarSystemAt(const TTtDate &tt)
{
    // Barycentric motion, J2000 equatorial, in au and au/day.
    TPv pv[kEphemerisBodies];
    TPv earthFromSun, earth, sun;
    if (eraEpv00(tt.jd1, tt.jd2, earthFromSun, earth) != 0)
        throw std::domain_error("the Earth's model (eraEpv00) holds from 1900 to 2100 only");
    Subtract(earth, earthFromSun, sun);
    for (int i = 0; i < kEphemerisBodies; ++i) {
        if (kPlan94Number[i] == 0)
            continue;
        TPv fromSun;
        const int status = eraPlan94(tt.jd1, tt.jd2, kPlan94Number[i], fromSun);
        if (status != 0)
            throw std::domain_error(std::string("the model of ") + kFigures[i].name +
                                    (status == 1 ? " (eraPlan94) holds from 1000 to 3000 only"
                                                 : " (eraPlan94) did not converge"));
        Add(fromSun, sun, pv[i]);
    }
    TPv moonFromEarth;
    eraMoon98(tt.jd1, tt.jd2, moonFromEarth);
    Copy(sun, pv[0]);
    Copy(earth, pv[3]);
    Add(earth, moonFromEarth, pv[4]);

    // ICRS (J2000 equator) to the mean ecliptic and equinox of J2000.
    double toEcliptic[3][3];
    eraEcm06(ERFA_DJ00, 0.0, toEcliptic);
    constexpr double kMetresPerSecond = ERFA_DAU / ERFA_DAYSEC;
    std::array<TEphemerisBody, kEphemerisBodies> bodies{};
    for (int i = 0; i < kEphemerisBodies; ++i) {
        TPv ecliptic;
        eraRxpv(toEcliptic, pv[i], ecliptic);
        bodies[i] = {
            kFigures[i].name,
            {ecliptic[0][0] * ERFA_DAU, ecliptic[0][1] * ERFA_DAU, ecliptic[0][2] * ERFA_DAU},
            {ecliptic[1][0] * kMetresPerSecond, ecliptic[1][1] * kMetresPerSecond,
             ecliptic[1][2] * kMetresPerSecond},
            kFigures[i].gmKm3 * 1e9,
            kFigures[i].radiusKm * 1e3};
    }
    return bodies;
}
