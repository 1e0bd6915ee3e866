// SPDX-License-Identifier: GPL-3.0-or-later
// How the picture is looked at: a zoom, a turn and a pan that the projection
// applies to the points it draws, never to the bodies, and the picture's
// aids (names beside the circles, tracks in the bodies' colours).
//
// Every change of the view is undone exactly by its reverse, because the
// view is kept as whole numbers and exact sums: the zoom as a count of
// quarter doublings, the turn as two counts of half-degree steps whose
// angles are computed afresh each frame, and the pan as whole and half
// pixels kept apart for each zoom they were made at.
#pragma once

#include "core/vector.h"

#include <QColor>

#include <map>

class TPlanet;

// The view's transform from the unzoomed picture to the screen. A point's
// unzoomed place u is its perspective projection as pixels from the view's
// centre (x to the right, y down); the screen shows it at
// centre + zoom × (u − focus), focus being the unzoomed place shown at the
// centre.
class TView {
public:
    // The zoom is 2^(steps / 4): four wheel notches double it.
    static constexpr int kZoomStepsPerDoubling = 4;
    // From 1/1024 to 65536.
    static constexpr int kLeastZoomSteps = -40, kMostZoomSteps = 64;
    // A turn step is half a degree; a full turn is this many.
    static constexpr int kTurnStepsPerTurn = 720;

    // No zoom, no turn, no pan: the projection as if there were no view.
    bool Untouched() const { return m_zoomSteps == 0 && !Turned() && m_pan.empty(); }
    bool Turned() const { return m_yawSteps != 0 || m_pitchSteps != 0; }

    int ZoomSteps() const { return m_zoomSteps; }
    double Zoom() const { return ZoomAt(m_zoomSteps); }
    static double ZoomAt(int steps);
    // Zooms by notches (in if positive) about the point at pixels from the
    // view's centre, which stays where it is. Refused (false, no change)
    // beyond the zoom's limits. Whole or half pixels keep the zoom exactly
    // reversible.
    bool ZoomBy(int notches, double atX, double atY);
    // Moves the picture by whole or half pixels on the screen.
    void PanBy(double dx, double dy);
    // Turns the picture by half-degree steps: right-left about the view's
    // vertical axis (positive moves the near side right), up-down about its
    // horizontal axis (positive moves the near side down).
    void TurnBy(int rightSteps, int downSteps);
    void Reset();
    // The zoom steps and the focus at that zoom rounded to whole pixels, as
    // Fit chooses them; the turn stays.
    void Place(int zoomSteps, double focusX, double focusY);

    // The turn's angles in radians, computed from the steps.
    double Yaw() const;
    double Pitch() const;
    // The focus: the unzoomed place shown at the view's centre.
    void Focus(double &x, double &y) const;

    bool operator==(const TView &) const = default;

    // The picture's aids, independent of the transform.
    bool showNames = false;
    bool colouredTracks = false;
    // The variable that holds the editor's body, whose circle the names
    // mark. Only compared with the bodies' cells, never followed.
    TPlanet **const *markedBody = nullptr;

private:
    // The pan, as sums of whole and half pixels at each zoom they were made
    // at: the focus is the sum over zooms of these divided by the zoom.
    struct TPanTerm {
        double x = 0, y = 0;
        bool operator==(const TPanTerm &) const = default;
    };
    void AddPan(int zoomSteps, double x, double y);

    int m_zoomSteps = 0;
    int m_yawSteps = 0, m_pitchSteps = 0;
    std::map<int, TPanTerm> m_pan;
};

// What a frame needs of the view, worked out once per frame: the zoom and
// the screen offset, and the turn about the pivot as the entries of its
// rotation (turn right-left first, then up-down).
//
// The turn moves each point about the pivot in three dimensions, and the
// point is drawn at the scale of the depth it has in the bodies' own frame,
// as without a turn. So turning neither hides bodies behind the viewer nor
// swells the side it brings near: a system seen at one depth, as the
// examples are, turns like a plate seen from afar. Only the first two rows
// of the rotation place a point.
struct TViewFrame {
    bool untouched = true;
    bool turned = false;
    double zoom = 1.0;
    // screen = centre + zoom × u − offset
    double offsetX = 0.0, offsetY = 0.0;
    TVector pivot{0, 0, 0};
    double r[2][3] = {{1, 0, 0}, {0, 1, 0}};

    // x and y of p turned about the pivot. Not flag-checked: the caller
    // decides.
    void Turn(const TVector &p, double &x, double &y) const
    {
        const double dx = p.x - pivot.x, dy = p.y - pivot.y, dz = p.z - pivot.z;
        x = pivot.x + (r[0][0] * dx + r[0][1] * dy + r[0][2] * dz);
        y = pivot.y + (r[1][0] * dx + r[1][1] * dy + r[1][2] * dz);
    }
};

// The frame's view for a view and the turn's pivot.
TViewFrame MakeViewFrame(const TView &view, const TVector &pivot);

// A track's colour on the black background: the colour itself, or where it
// is too dark to be seen there, the least lightening of it towards white
// that is (a relative luminance of at least kLeastTrackLuminance, a contrast
// of 3 to 1 with black).
QColor VisibleOnBlack(const QColor &colour);
inline constexpr double kLeastTrackLuminance = 0.1;
// The relative luminance of an sRGB colour, 0 for black to 1 for white.
double RelativeLuminance(const QColor &colour);
