// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated universe and its bodies: Newtonian point masses with radii,
// advanced tick by tick by the integrator the system chose (core/integrator.h:
// explicit Euler by default, Leapfrog or IAS15), and drawn as circles with
// tracks and force arrows in a perspective view whose camera can sit on or
// look at a body. The widgets live here; the physics they call into needs
// none (core/integrator.h, core/stepkernel.h, core/conserved.h).
//
// All stored quantities are SI (m, kg, s, m/s, N) in the viewer frame: x to the
// right, y up, z away from the viewer, who sits at the origin.
#pragma once

#include "core/conserved.h"
#include "core/integrator.h"
#include "core/vector.h"
#include "core/view.h"
#include "platform/image.h"
#include "platform/shape.h"

#include <QFrame>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TPlanet;
class TUniverse;

// A stamp never handed out before, for TPlanet's track stamps.
uint64_t NextTrackStamp();

// A body's reference cell: identity of bodies is identity of cells. Allocated
// by whoever creates the body; released by TUniverse::DeletePlanet.
using PPlanet = TPlanet **;

// A track, newest point first. The newest point holds an absolute position;
// each older one holds the offset from its newer neighbour to itself, so the
// camera can move a whole track by rewriting its newest point only.
struct TTrackPoint {
    TTrackPoint *next;
    TVector value;
};

// The universe's body list, newest first.
struct TPlanetNode {
    TPlanetNode *next;
    PPlanet planet;
};

class TPlanet : public TShape {
    Q_OBJECT
public:
    TPlanet(TUniverse **ownerRef, const QString &name);
    ~TPlanet() override;

    // Unit accessors: the editor's values in the universe's units. Velocities
    // are relative to the sit-on anchor when there is one.
    virtual void SetPositionXYZ(double x, double y, double z);
    virtual void SetVelocity(const TVector &v);
    virtual void SetPosition(const TVector &v);
    TVector GetPosition() const;
    TVector GetVelocity() const;
    void SetMass(double m);
    double GetMass() const;
    // Also renders the body once, so a new radius shows at once.
    void SetRadius(double r);
    double GetRadius() const;

    // Adds the pair's gravity to both force accumulators.
    void Attract(PPlanet other);
    // One explicit Euler step: position with the old velocity, then velocity.
    void Move(double dt);

    // Places the circle, draws the force arrow, records a track point, draws
    // and trims the track.
    void Render();

    // Number of points in the track.
    int TrackCount() const;

    // What a copy of the track kept for the way back needs to know to share
    // the older points with an earlier copy: a stamp that changes whenever
    // the track's older points may have been rewritten (a turn, a restore)
    // and is never the same for two bodies, and the number of points
    // recorded so far, each of which makes the newest point before it an
    // offset. Whoever rewrites older points calls TrackRewritten.
    void TrackRewritten();
    // Makes the track count points, the k-th newest holding valueAt(k) (the
    // newest a position, the others offsets), in the nodes it has where it
    // can.
    void SetTrack(int count, const std::function<TVector(int)> &valueAt);
    uint64_t TrackStamp() const { return m_trackStamp; }
    uint64_t TrackRecords() const { return m_trackRecords; }
    // The points in the track, as counted when it was last recorded or
    // rewritten.
    int TrackPoints() const { return m_trackPoints; }
    // Render with a given track length, recording a track point or only
    // drawing the points a frame with that length kept.
    void RenderFrame(int32_t trackLength, bool record);

    QString FName;
    TVector FPosition{0, 0, 0};
    TTrackPoint *FTrack = nullptr; // owned: the whole chain, freed by ReleaseTrack
    double FRadius = 0;
    double FMass = 0;
    TVector FForce{0, 0, 0};
    TVector FVelocity{0, 0, 0};
    TUniverse **FOwnerRef;

private:
    uint64_t m_trackStamp;
    uint64_t m_trackRecords = 0;
    int m_trackPoints = 0;

    TUniverse &U() const;
    TVector AnchorVelocity() const;
    void RecordTrackPoint(int32_t length);
    void KeepTrackPoints(int32_t length);
    void DrawTrack(TUniverse &u, const QPoint &here, int32_t length, const QColor &colour);
    // Render through a view that is not untouched (core/render.cpp).
    void RenderViewed(int32_t trackLength, bool record);
    // Grey, or with coloured tracks the body's colour as seen on black.
    QColor TrackColour() const;
    void PlaceViewedCircle();
    void ReleaseTrack();
};

// The most bodies a universe holds. Every body is a child widget of the view,
// and Qt paints overlapping sibling widgets by recursion, one level of the
// stack per visible circle: about 28 000 circles overflow a thread's default
// 8 MiB stack. The editor and the system files stop at this count, which
// keeps a wide margin below that and a file of it opens in well under a second.
constexpr int kMostBodies = 10000;

// How many threads turn the bodies when the camera looks at one. 0, the
// default, leaves it to the frame: every core for long tracks, one thread for
// short ones. A count of 1 or more makes every look-at use that many, so that
// tests can hold every count to the same bits.
void SetCameraThreads(int threads);

class TUniverse : public QFrame {
    Q_OBJECT
public:
    explicit TUniverse(QWidget *owner);
    ~TUniverse() override;

    void AddPlanet(PPlanet planet);
    PPlanet FindPlanet(const QString &name) const;
    void DeletePlanet(const QString &name);
    // Deletes every body, as DeletePlanet for each name would, in time
    // proportional to their number once their posted events are delivered
    // (SendBodyEvents). Sends nothing to any object but the bodies, so it is
    // safe from a destructor, also while the window that owns the universe is
    // being torn down.
    void DeleteAllPlanets();
    // Delivers the events Qt posts to new and moved circles, which the event
    // loop would deliver later. Qt searches the whole queue of posted events
    // when a widget posts a layout request or is deleted while events wait
    // for it: after adding many bodies at once, call this before they are
    // drawn, or adding and deleting them takes time quadratic in their number.
    // Delivers every object's events of those kinds, as the event loop would:
    // call it from an event handler, never from a destructor.
    static void SendBodyEvents();
    void ListNames(QStringList &names) const;
    // One time step of dt seconds for every body.
    void Step(double dt);
    // count steps of dt. Throws EMathError if a step fails; the bodies are then
    // left as the last whole step made them.
    void StepMany(double dt, int count);
    // One timer tick's motion: seconds of simulated time with FIntegrator
    // (AdvanceBodies of core/integrator.h on the gathered bodies), added to
    // FElapsed once the tick is whole. Throws as StepMany does, the bodies
    // then left as the last whole step made them (Euler) or as they were
    // before the tick (the others), FElapsed and FIntegratorState as they
    // were. A poll that answers false abandons the tick: every body is then
    // as before it, and the call returns false. FForce afterwards holds the
    // forces of the last Euler step's start, or those at the positions the
    // tick ends with.
    //
    // With FCollisions set to merge, bodies that touch merge
    // (core/collisions.h): the merged-away bodies are deleted once the tick
    // is whole (or has failed and the bodies keep its last whole step), an
    // anchor on one moves to the body it merged into, and TakeMerges tells
    // what merged.
    bool AdvanceTick(double seconds, const TTickPoll &poll = {});
    // One merge of the last tick: the body that merged away, the one it
    // merged into, when (simulated seconds, as FElapsed counts them), and
    // the energies of TMerge.
    struct TBodyMerge {
        QString merged, survivor;
        double elapsed, kineticLost, energyChange;
        TVector spin;
    };
    // The last tick's merges, handed over once.
    std::vector<TBodyMerge> TakeMerges() { return std::exchange(m_lastMerges, {}); }
    // Metres per pixel at depth z.
    double DepthScale(double z) const;
    // Applies the camera anchors to the bodies and draws a whole frame.
    void Redraw();
    // Draws the frame again from the bodies as they are, changing nothing:
    // no camera step, no new track point, the track length the last frame
    // was drawn with. After a frame, the same picture.
    void Repaint();
    // The track length the last frame was drawn with.
    int32_t FrameTrackLength() const { return m_frameTrackLength; }
    void SetFrameTrackLength(int32_t length) { m_frameTrackLength = length; }
    // The frame's camera alone: moves the bodies to sit on the sit-on anchor
    // and turns them to look at the look-at anchor, as Redraw does before it
    // draws. A run without a window calls it after every tick, so that its
    // bodies take the very bits a window's frames give them.
    void ApplyCamera();

    int PlanetCount() const { return m_count; }

    // How the picture is looked at (core/view.h): applied by the projection
    // alone, to what it draws, never to the bodies. Not part of the system.
    TView FView;
    // The point the view turns about: the bodies' centre of mass, or their
    // mean place where their masses give none.
    TVector ViewPivot() const;
    // Zooms and pans the view so that every body in front of the viewer is
    // inside the picture; false, and no change, when no body is in front.
    bool FitView();

    PPlanet FSitOn = nullptr;
    PPlanet FLookAt = nullptr;
    TImage *FImage;
    double FGravity;
    int32_t FTrackLength = 0;
    double FVelocityUnit, FTimeScale, FMassUnit, FForceScale, FDistanceUnit;
    TPlanetNode *FPlanets = nullptr; // owned: nodes, cells and bodies, freed by DeletePlanet
    TIntegrator FIntegrator = TIntegrator::Euler;
    // What bodies that touch do: pass through each other, or merge.
    TCollisions FCollisions = TCollisions::None;
    // Simulated seconds since the system was created or opened: the sum of
    // the whole ticks' seconds.
    double FElapsed = 0;
    // The moment the system started, as system files keep it (an ISO 8601
    // UTC text, docs/system-format.md), or empty for none: the elapsed time
    // then also counts a date.
    QString FEpoch;
    TIntegratorState FIntegratorState;

private:
    // A run of consecutive bodies that the look-at turns on one thread: from
    // first up to the next piece's first, with a log of what it overwrote
    // and what went wrong.
    struct TTurnPiece {
        TPlanetNode *first = nullptr;
        std::vector<TVector> log;
        std::exception_ptr error;
    };

    // The bodies into the step kernel's arrays, in list order, and their
    // positions, velocities and forces back: the one way between the body
    // list and the physics.
    void GatherBodies(TStepArrays &a);
    void ScatterBodies(const TStepArrays &a);
    // The tick's merges into the body list: anchors follow them, the
    // merged-away bodies go, the survivors take their new masses and radii.
    void ApplyMerges(const TContacts &contacts);
    void ApplySitOn();
    void ApplyLookAt();
    void DrawFrame(bool record);
    // The view for the frame about to be drawn, and the names over it.
    void PrepareView();
    void DrawNames();
    static void TurnPiece(TTurnPiece &piece, TPlanetNode *end, double a1, double a2) noexcept;

    int m_count = 0;
    int32_t m_frameTrackLength = 0;
    // What the camera steps of the current frame overwrote, so that a step
    // that fails part way can put every body back (core/camera.cpp): the
    // sit-on's log, and the look-at's pieces with theirs. Kept from frame to
    // frame, so that a frame allocates nothing once the tracks are full.
    std::vector<TVector> m_cameraUndo;
    std::vector<TTurnPiece> m_turnPieces;
    // Scratch of the step kernel, sized when bodies come and go so that a step
    // allocates nothing.
    std::vector<double> m_scratch;
    // The integrators' working storage; it carries nothing from one tick to
    // the next.
    TIntegratorWork m_integratorWork;
    TContacts m_contacts;
    std::vector<TBodyMerge> m_lastMerges;
    // Scratch of the bodies' drawing, one body at a time: the points of the
    // track in hand and its screen points. Kept, so that a frame allocates
    // nothing once the tracks are full.
    friend class TPlanet;
    std::vector<const TTrackPoint *> m_trackPoints;
    std::vector<QPoint> m_trackRun;
    // The view as the frame being drawn sees it.
    TViewFrame m_viewFrame;
};

// The figures of core/conserved.h for u's bodies.
TConserved Conserved(const TUniverse &u);
