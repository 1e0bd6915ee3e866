// SPDX-License-Identifier: GPL-3.0-or-later
// Bodies, the body list, unit conversions and the tick. A tick costs some ten
// thousand O(n²) force evaluations, so the integrators work on flat arrays
// (core/stepkernel.h) gathered from the bodies once a tick and scattered back
// once (core/integrator.h).
#include "core/universe.h"

#include "core/orbit.h"
#include "core/stepkernel.h"
#include "core/tick.h"
#include "platform/errors.h"

#include <QCoreApplication>

#include <algorithm>
#include <stdexcept>

// ---- TPlanet -------------------------------------------------------------

TPlanet::TPlanet(TUniverse **ownerRef, const QString &name)
    : TShape(nullptr), FName(name), FOwnerRef(ownerRef), m_trackStamp(NextTrackStamp())
{
    setObjectName(name);
    SetPenColor(Qt::black);
}

TPlanet::~TPlanet() { ReleaseTrack(); }

TUniverse &TPlanet::U() const
{
    if (!FOwnerRef || !*FOwnerRef)
        throw std::logic_error("Body without a universe");
    return **FOwnerRef;
}

TVector TPlanet::AnchorVelocity() const
{
    const PPlanet anchor = U().FSitOn;
    return anchor ? (*anchor)->FVelocity : TVector{0.0, 0.0, 0.0};
}

void TPlanet::SetPositionXYZ(double x, double y, double z)
{
    double unit = U().FDistanceUnit;
    fp::Clear(x, y, z, unit);
    TVector p{x * unit, y * unit, z * unit};
    fp::Check(p);
    FPosition = p;
}

void TPlanet::SetPosition(const TVector &v) { SetPositionXYZ(v.x, v.y, v.z); }

TVector TPlanet::GetPosition() const
{
    double unit = U().FDistanceUnit;
    fp::Clear(unit);
    TVector p{FPosition.x / unit, FPosition.y / unit, FPosition.z / unit};
    fp::Check(p);
    return p;
}

void TPlanet::SetVelocity(const TVector &v)
{
    TVector anchor = AnchorVelocity(), scaled = v;
    double unit = U().FVelocityUnit;
    fp::Clear(anchor, scaled, unit);
    VecScale(scaled, unit);
    VecAdd(scaled, anchor, scaled);
    fp::Check(scaled);
    FVelocity = scaled;
}

TVector TPlanet::GetVelocity() const
{
    TVector anchor = AnchorVelocity();
    double unit = U().FVelocityUnit;
    fp::Clear(anchor, unit);
    TVector v{(FVelocity.x - anchor.x) / unit, (FVelocity.y - anchor.y) / unit,
              (FVelocity.z - anchor.z) / unit};
    fp::Check(v);
    return v;
}

void TPlanet::SetMass(double m)
{
    double unit = U().FMassUnit;
    fp::Clear(m, unit);
    double mass = m * unit;
    fp::Check(mass);
    FMass = mass;
}

double TPlanet::GetMass() const
{
    double unit = U().FMassUnit;
    fp::Clear(unit);
    double m = FMass / unit;
    fp::Check(m);
    return m;
}

void TPlanet::SetRadius(double r)
{
    double unit = U().FDistanceUnit;
    fp::Clear(r, unit);
    double radius = r * unit;
    fp::Check(radius);
    FRadius = radius;
    Render();
}

double TPlanet::GetRadius() const
{
    double unit = U().FDistanceUnit;
    fp::Clear(unit);
    double r = FRadius / unit;
    fp::Check(r);
    return r;
}

void TPlanet::Attract(PPlanet other)
{
    TPlanet &o = **other;
    double g = U().FGravity;
    fp::Clear(g);
    TVector d;
    VecNeg(FPosition, d);
    VecAdd(o.FPosition, d, d);
    double r = VecLength(d);
    // Touching or overlapping bodies exert no force; nor do coincident ones,
    // whatever their radii, which keeps negative radii from dividing by zero.
    if (r <= FRadius + o.FRadius || r == 0.0) {
        fp::Check();
        return;
    }
    const double force = g * FMass * o.FMass / (r * r);
    TVector f, mine, theirs;
    VecResize(d, f, force);
    VecAdd(FForce, f, mine);
    VecNeg(f, f);
    VecAdd(o.FForce, f, theirs);
    fp::Check(mine, theirs);
    FForce = mine;
    o.FForce = theirs;
}

void TPlanet::Move(double dt)
{
    fp::Clear(dt);
    TVector p, v = FVelocity;
    VecScaled(FVelocity, p, dt);
    VecAdd(FPosition, p, p);
    if (FMass != 0.0) {
        TVector dv;
        VecScaled(FForce, dv, 1.0 / FMass * dt);
        VecAdd(FVelocity, dv, v);
    }
    fp::Check(p, v);
    FPosition = p;
    FVelocity = v;
}

// ---- TUniverse -------------------------------------------------------------

TUniverse::TUniverse(QWidget *owner) : QFrame(owner), FImage(new TImage(this))
{
    setObjectName(QStringLiteral("Universe"));
    FImage->setObjectName(QStringLiteral("FImage"));
    FImage->move(1, 1);
    FImage->lower();
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    FGravity = kGravity;
    FTimeScale = 864000.0;
    FMassUnit = IntPow(10.0, 22);
    FDistanceUnit = IntPow(10.0, 8);
    FVelocityUnit = 1.0;
    FTrackLength = 0;
    FForceScale = 0.0;
}

TUniverse::~TUniverse() { DeleteAllPlanets(); }

void TUniverse::AddPlanet(PPlanet planet)
{
    m_scratch.resize(size_t(StepArraysSize(m_count + 1)));
    (*planet)->Reparent(this);
    FPlanets = new TPlanetNode{FPlanets, planet};
    ++m_count;
}

PPlanet TUniverse::FindPlanet(const QString &name) const
{
    for (const TPlanetNode *node = FPlanets; node; node = node->next)
        if ((*node->planet)->FName == name)
            return node->planet;
    return nullptr;
}

void TUniverse::DeletePlanet(const QString &name)
{
    TPlanetNode *previous = nullptr;
    TPlanetNode *node = FPlanets;
    while (node && (*node->planet)->FName != name) {
        previous = node;
        node = node->next;
    }
    if (!node)
        return;
    (previous ? previous->next : FPlanets) = node->next;
    // An anchor never outlives its body.
    if (FSitOn == node->planet)
        FSitOn = nullptr;
    if (FLookAt == node->planet)
        FLookAt = nullptr;
    delete *node->planet;
    delete node->planet;
    delete node;
    --m_count;
}

void TUniverse::DeleteAllPlanets()
{
    // A widget leaving its parent is looked for in the parent's child list
    // from the front, and taken out of it cheaply only at the front. The
    // bodies follow the drawing surface there, oldest first: with the surface
    // moved to the back, deleting the oldest body first finds each at once.
    // The surface goes back below the circles afterwards.
    std::vector<PPlanet> oldestFirst;
    oldestFirst.reserve(size_t(m_count));
    for (TPlanetNode *node = FPlanets; node;) {
        TPlanetNode *next = node->next;
        oldestFirst.push_back(node->planet);
        delete node;
        node = next;
    }
    FPlanets = nullptr;
    FSitOn = nullptr;
    FLookAt = nullptr;
    m_count = 0;
    if (oldestFirst.empty())
        return;
    FImage->raise();
    for (auto cell = oldestFirst.rbegin(); cell != oldestFirst.rend(); ++cell) {
        // A widget deleted with an event still posted to it has the whole
        // queue searched for it. A new widget has a polish request waiting,
        // and a moved one an update: delivered first, to the body alone,
        // which costs nothing once SendBodyEvents or the event loop has
        // delivered them.
        QCoreApplication::sendPostedEvents(**cell, QEvent::PolishRequest);
        QCoreApplication::sendPostedEvents(**cell, QEvent::UpdateLater);
        delete **cell;
        delete *cell;
    }
    FImage->lower();
}

void TUniverse::SendBodyEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void TUniverse::ListNames(QStringList &names) const
{
    for (const TPlanetNode *node = FPlanets; node; node = node->next)
        names.append((*node->planet)->FName);
}

void TUniverse::Step(double dt) { StepMany(dt, 1); }

bool TUniverse::AdvanceTick(double seconds, const TTickPoll &poll)
{
    m_lastMerges.clear();
    if (m_count > 0) {
        // The bodies stay as they are while the tick runs on the arrays: an
        // abandoned tick leaves them so.
        TStepArrays a;
        GatherBodies(a);
        TContacts *contacts = FCollisions == TCollisions::Merge ? &m_contacts : nullptr;
        if (contacts)
            contacts->Begin(a);
        bool whole = false;
        try {
            whole = AdvanceBodies(FIntegrator, a, FGravity, seconds, FIntegratorState,
                                  m_integratorWork, poll, contacts);
        } catch (const EMathError &) {
            if (KeepsLastWholeStep(FIntegrator)) {
                if (contacts)
                    ApplyMerges(*contacts);
                ScatterBodies(a);
            }
            throw;
        }
        if (!whole)
            return false;
        if (contacts)
            ApplyMerges(*contacts);
        ScatterBodies(a);
    }
    FElapsed += seconds;
    return true;
}

void TUniverse::GatherBodies(TStepArrays &a)
{
    LayOutStepArrays(a, m_scratch.data(), m_count);
    int i = 0;
    for (const TPlanetNode *node = FPlanets; node; node = node->next, ++i) {
        const TPlanet &b = **node->planet;
        a.px[i] = b.FPosition.x, a.py[i] = b.FPosition.y, a.pz[i] = b.FPosition.z;
        a.vx[i] = b.FVelocity.x, a.vy[i] = b.FVelocity.y, a.vz[i] = b.FVelocity.z;
        a.fx[i] = b.FForce.x, a.fy[i] = b.FForce.y, a.fz[i] = b.FForce.z;
        a.mass[i] = b.FMass;
        a.radius[i] = b.FRadius;
    }
}

void TUniverse::ScatterBodies(const TStepArrays &a)
{
    int i = 0;
    for (TPlanetNode *node = FPlanets; node; node = node->next, ++i) {
        TPlanet &b = **node->planet;
        b.FPosition = {a.px[i], a.py[i], a.pz[i]};
        b.FVelocity = {a.vx[i], a.vy[i], a.vz[i]};
        b.FForce = {a.fx[i], a.fy[i], a.fz[i]};
        b.FMass = a.mass[i];
        b.FRadius = a.radius[i];
    }
}

void TUniverse::ApplyMerges(const TContacts &contacts)
{
    if (contacts.Merges().empty())
        return;
    std::vector<PPlanet> bodies;
    bodies.reserve(size_t(m_count));
    for (const TPlanetNode *node = FPlanets; node; node = node->next)
        bodies.push_back(node->planet);
    for (const TMerge &merge : contacts.Merges()) {
        const PPlanet merged = bodies[size_t(merge.merged)];
        const PPlanet survivor = bodies[size_t(merge.survivor)];
        m_lastMerges.push_back({(*merged)->FName, (*survivor)->FName, FElapsed + merge.time,
                                merge.kineticLost, merge.energyChange,
                                TVector{merge.spin[0], merge.spin[1], merge.spin[2]}});
        if (FSitOn == merged)
            FSitOn = survivor;
        if (FLookAt == merged)
            FLookAt = survivor;
        DeletePlanet((*merged)->FName);
    }
}

void TUniverse::StepMany(double dt, int count)
{
    if (m_count == 0 || count <= 0)
        return;
    TStepArrays a;
    GatherBodies(a);

    fp::Clear();
    const int done = RunSteps(a, FGravity, dt, count);
    const unsigned raised = fp::Raised();

    ScatterBodies(a);
    if (done < count)
        fp::ThrowRaised(raised);
}

TConserved Conserved(const TUniverse &u)
{
    std::vector<TMassPoint> bodies;
    bodies.reserve(size_t(u.PlanetCount()));
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next) {
        const TPlanet &b = **node->planet;
        bodies.push_back({b.FPosition, b.FVelocity, b.FMass});
    }
    return Conserved(bodies, u.FGravity);
}
