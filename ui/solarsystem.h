// SPDX-License-Identifier: GPL-3.0-or-later
// The real Solar System on a date (docs/solar-system.md): moments of UTC as
// users type them and files keep them, the system the models give for a
// moment, the dialog of the view's Examples submenu that opens it, and the
// command line that writes it:
//   simulation --solar-system DATE --output OUT.planets
#pragma once

#include "core/ephemeris.h"
#include "ui/systemfile.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QMenu;
class TForm1;

// A moment of UTC read from "YYYY-MM-DD", "YYYY-MM-DDThh:mm" or
// "YYYY-MM-DDThh:mm:ss" (a space instead of the T, a Z at the end of a time
// and spaces around are taken too), when it exists: a real date, and second
// 60 only where the day ends with a leap second. False otherwise.
bool ParseUtcText(const QString &text, TUtcMoment &moment);
// How files keep a moment: "2016-12-31T23:59:60Z".
QString EpochText(const TUtcMoment &moment);
// How the program shows one: "2016-12-31 23:59:60 UTC".
QString ShownUtcText(const TUtcMoment &moment);
// The moment elapsed seconds of TT after epoch (as files keep it), shown;
// empty without an epoch or where the calendar ends.
QString ElapsedDateText(const QString &epoch, double elapsed);

// What is wrong with a text that is not a moment, and with a moment outside
// the models' range, in a user's words (no capital, no full stop).
QString NotAMomentProblem(const QString &text);
QString RangeProblem(const TUtcMoment &moment);

// How the system is shown (docs/solar-system.md). The bodies lie this far in
// front of the viewer, along z, well beyond their own spread above and below
// the ecliptic (Neptune's reaches 1.4e11 m), so that the depth scale varies
// across the inner planets by about 1 %; one distance unit is 5000 km, and
// at the system's depth a pixel is 1.23e9 m: Mars stays within 203 pixels of
// the Sun. 15 hours a tick: a year in 58 s at ten ticks a second; the track
// keeps 111 s, a little more than Mars's year.
constexpr double kSolarSystemDepth = 3e11;       // m
constexpr double kSolarSystemDistanceUnit = 5e6; // m
constexpr double kSolarSystemTimeScale = 54000;  // s a tick
constexpr double kSolarSystemTrackSeconds = 111; // s of track

// The Sun, the eight planets and the Moon at a moment in the models' range,
// as a file holds them: positions and velocities relative to the barycentre
// in the J2000 ecliptic, shifted by kSolarSystemDepth along z; masses the
// published GM over the program's gravitational constant; IAS15; the moment
// as the epoch. Throws std::domain_error for a moment outside the range.
TSystem SolarSystemOn(const TUtcMoment &moment);

// Adds "Solar System on a date…" to the view's Examples submenu.
void AddSolarSystemEntry(TForm1 *form, QMenu *examples);

// The command line's part: writes the system for moment (in range) to
// output. Returns the exit status: 0, or 1 when the file cannot be written.
int WriteSolarSystem(const TUtcMoment &moment, const QString &output);

// The dialog: a date and time of UTC, now when it opens. Opening a moment
// that is not one, or is outside the range, shows one message and changes
// nothing; a good one replaces the system, as one change the way back takes
// back, and closes the dialog.
class TSolarSystemDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSolarSystemDialog(TForm1 *form);
    // Shows the dialog with the current moment.
    void Start();

public slots:
    void accept() override;

private:
    void Open();

    TForm1 *m_form;
    QLineEdit *m_date;
};
