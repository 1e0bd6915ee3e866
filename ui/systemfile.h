// SPDX-License-Identifier: GPL-3.0-or-later
// Systems kept in files: a JSON document (docs/system-format.md) holding the
// units, the track length, the camera anchors and every body in SI values.
// Reading checks the whole document and yields either a complete system or
// the one thing that is wrong with it; writing gives numbers in their
// shortest form that reads back to the same bits.
#pragma once

#include "core/bodyvalues.h"
#include "core/universe.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct TSystem {
    QString title; // shown in the Examples menu; may be empty
    double distanceUnit = 1e8, massUnit = 1e22, velocityUnit = 1;
    double forceScale = 0, timeScale = 864000;
    double trackSeconds = 0; // the number the Track field holds
    QString sitOn, lookAt;   // a body's name, or empty for none
    TIntegrator integrator = TIntegrator::Euler;
    TCollisions collisions = TCollisions::None;
    double elapsed = 0; // simulated seconds since the system was made
    QString epoch;      // the moment it was made, "2016-12-31T23:59:60Z", or empty
    // In the order the bodies were added: the universe lists them newest first.
    std::vector<TBodyValues> bodies;
};

// The file's extension, without its dot.
inline const char *kSystemExtension = "planets";

// Parses and checks a whole document. Returns an empty string and fills
// system, or returns what is wrong (a short phrase for a message) and leaves
// system as it was.
QString ParseSystem(const QByteArray &document, TSystem &system);

// The document for a system.
QByteArray FormatSystem(const TSystem &system);

// An integrator's name in files and on the command line: "euler",
// "leapfrog", "ias15".
QString IntegratorName(TIntegrator integrator);
// The integrator of that name (exactly as IntegratorName writes it), or false.
bool IntegratorFromName(const QString &name, TIntegrator &integrator);
// What touching bodies do, in files and on the command line: "none" (they
// pass through each other) or "merge"; and back, or false.
QString CollisionsName(TCollisions collisions);
bool CollisionsFromName(const QString &name, TCollisions &collisions);

// The track length in segments for a number of seconds (ten a second,
// halves to even). Throws for a length beyond 32 bits.
int32_t TrackSegments(double seconds);
// The track length that the Track field's text gives. Throws for text that is
// not a number, and as above.
int32_t TrackSegments(const QString &text);
// The track length a system's seconds give: what the Track field, which shows
// them to 15 digits, gives for its text. Throws as above.
int32_t ShownTrackSegments(double seconds);
