// SPDX-License-Identifier: GPL-3.0-or-later
// The Sun, the eight planets and the Moon at a moment, from ERFA, the free
// version of the IAU's SOFA library: eraEpv00 (the Earth, and through it the
// Sun), eraPlan94 (the other planets), eraMoon98 (the Moon), and the time
// scales and leap seconds that turn a moment of UTC into the Terrestrial Time
// those models take (eraDtf2d, eraUtctai, eraTaitt, and back). No model is
// written here: this file only combines them. Positions are metres and
// velocities metres per second relative to the Solar System's barycentre,
// in the mean ecliptic and equinox of J2000 (eraEcm06). The accuracy of each
// model, as the library documents it, is in docs/solar-system.md.
#pragma once

#include "core/vector.h"

#include <array>

// A moment of UTC as a date of the Gregorian calendar and a time of day to
// the whole second. Second 60 exists only in the last minute of a day that
// ends with a leap second.
struct TUtcMoment {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;

    auto operator<=>(const TUtcMoment &) const = default;
};

// A moment of Terrestrial Time as a two-part Julian date: the sum of the two
// is the date; the split keeps a second's worth of bits in the second part.
struct TTtDate {
    double jd1 = 0, jd2 = 0;
};

// The moments the models hold for, both included: from 1960-01-01 00:00:00,
// when UTC began (before it the library has no leap seconds to count), to
// 2100-01-01 00:00:00 UTC, where eraEpv00's range (J2000 ± 100 Julian years
// of TT) ends. eraMoon98 is documented from 1950 to 2100 and eraPlan94 from
// 1000 to 3000, so both hold throughout.
inline constexpr TUtcMoment kEphemerisFirst{1960, 1, 1, 0, 0, 0};
inline constexpr TUtcMoment kEphemerisLast{2100, 1, 1, 0, 0, 0};
inline bool InEphemerisRange(const TUtcMoment &m)
{
    return m >= kEphemerisFirst && m <= kEphemerisLast;
}

// The Terrestrial Time of a moment of UTC, or false when the moment does not
// exist: no such date (a 30 February), no such time of day, a second 60 on a
// day without a leap second, a year before 1 or after 9999. Before 1960, when
// UTC began, the library counts TAI - UTC as 0. After the last leap second it
// knows (2017-01-01, TAI - UTC = 37 s), it takes none to come.
bool UtcToTt(const TUtcMoment &utc, TTtDate &tt);

// The moment of UTC of a TT date, to the nearest whole second (a leap second
// shows as second 60), or false where the library's calendar ends.
bool TtToUtc(const TTtDate &tt, TUtcMoment &utc);

// seconds of TT after tt.
TTtDate AfterSeconds(const TTtDate &tt, double seconds);

// One body of the Solar System at a moment.
struct TEphemerisBody {
    const char *name;
    TVector position; // m, from the barycentre, J2000 ecliptic
    TVector velocity; // m/s
    double gm;        // m^3/s^2, the body's (for the outer planets their system's)
    double radius;    // m, volumetric mean
};

constexpr int kEphemerisBodies = 10;

// The Sun, Mercury, Venus, the Earth, the Moon, Mars, Jupiter, Saturn,
// Uranus and Neptune, in this order, at TT date tt (the models take TDB, which
// differs from TT by less than 2 ms). Throws std::domain_error when a model
// reports that it does not hold there (outside its years, or its solution of
// Kepler's equation did not converge).
std::array<TEphemerisBody, kEphemerisBodies> SolarSystemAt(const TTtDate &tt);
