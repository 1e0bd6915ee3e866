// The camera and the frame. The viewer always sits at the origin looking along
// +z; to sit on a body or look at one, the universe moves and turns the bodies
// themselves (positions, velocities and tracks). The change is stored, so every
// frame re-applies the anchors to whatever the time step did since.
#include "core/universe.h"

#include "platform/errors.h"

#include <cmath>

namespace {

// Which plane a turn works in: (x, z) about the y axis, or (y, z) about x.
enum class Plane { XZ, YZ };

double &Side(TVector &v, Plane plane) { return plane == Plane::XZ ? v.x : v.y; }

double Angle(const TVector &v, Plane plane) { return plane == Plane::XZ ? AngleXZ(v) : AngleYZ(v); }

// p turned by −angle in the plane: (side, z) of the result.
void Turn(const TVector &p, Plane plane, double angle, double &side, double &z)
{
    const double s = plane == Plane::XZ ? p.x : p.y;
    const double rho = std::sqrt(p.z * p.z + s * s);
    const double a = Angle(p, plane) - angle;
    z = rho * std::cos(a);
    side = rho * std::sin(a);
}

// Turns one body's position, velocity and track in place. The velocity turns
// as the difference of two turned points; the track keeps its encoding, its
// older points turned as absolute positions and stored again as offsets.
void TurnBody(TPlanet &b, Plane plane, double angle)
{
    double side, z, qSide, qZ;
    const TVector p = b.FPosition;
    TVector q;
    VecAdd(p, b.FVelocity, q);
    Turn(p, plane, angle, side, z);
    Turn(q, plane, angle, qSide, qZ);
    qZ -= z;
    qSide -= side;
    fp::Check(z, side, qZ, qSide);
    b.FPosition.z = z;
    Side(b.FPosition, plane) = side;
    b.FVelocity.z = qZ;
    Side(b.FVelocity, plane) = qSide;

    TTrackPoint *point = b.FTrack;
    if (!point)
        return;
    TVector w = point->value;
    Turn(w, plane, angle, side, z);
    fp::Check(z, side);
    point->value.z = z;
    Side(point->value, plane) = side;
    double prevSide = side, prevZ = z;
    for (point = point->next; point; point = point->next) {
        VecAdd(w, point->value, w);
        Turn(w, plane, angle, side, z);
        double dz = z - prevZ, dSide = side - prevSide;
        fp::Check(dz, dSide);
        point->value.z = dz;
        Side(point->value, plane) = dSide;
        prevZ = z;
        prevSide = side;
    }
}

} // namespace

void TUniverse::ApplySitOn()
{
    // The viewer sits on the anchor's surface, on its +z side.
    const TPlanet &anchor = **FSitOn;
    fp::Clear();
    TVector c{anchor.FPosition.x, anchor.FPosition.y, anchor.FPosition.z + anchor.FRadius};
    VecNeg(c, c);
    fp::Check(c);
    for (TPlanetNode *node = FPlanets; node; node = node->next) {
        TPlanet &b = **node->planet;
        TVector p, newest{0, 0, 0};
        VecAdd(b.FPosition, c, p);
        if (b.FTrack)
            VecAdd(b.FTrack->value, c, newest);
        fp::Check(p, newest);
        b.FPosition = p;
        // Older track points are offsets and move with the newest one.
        if (b.FTrack)
            b.FTrack->value = newest;
    }
}

void TUniverse::ApplyLookAt()
{
    // Both angles are taken before anything turns, so a target off both axes
    // comes straight ahead over two frames.
    const TVector target = (*FLookAt)->FPosition;
    const double a1 = AngleXZ(target);
    const double a2 = AngleYZ(target);
    if (a1 == 0.0 && a2 == 0.0)
        return;
    fp::Clear();
    for (TPlanetNode *node = FPlanets; node; node = node->next) {
        TPlanet &b = **node->planet;
        if (a1 != 0.0)
            TurnBody(b, Plane::XZ, a1);
        if (a2 != 0.0)
            TurnBody(b, Plane::YZ, a2);
    }
}

void TUniverse::Redraw()
{
    if (FSitOn)
        ApplySitOn();
    if (FLookAt)
        ApplyLookAt();

    TImage &canvas = *FImage;
    canvas.FollowSize();
    struct FlushOnExit {
        TImage &canvas;
        ~FlushOnExit() { canvas.Flush(); }
    } flush{canvas};

    canvas.SetBrushColor(Qt::black);
    canvas.SetPenColor(Qt::black);
    canvas.FillRect(QRect(0, 0, width(), height()));
    // The scale bar: 100 pixels, which is 100 distance units at depth 0.
    canvas.SetPenColor(Qt::white);
    canvas.MoveTo(10, 8);
    canvas.LineTo(10, 16);
    canvas.MoveTo(10, 12);
    canvas.LineTo(110, 12);
    canvas.MoveTo(110, 8);
    canvas.LineTo(110, 16);
    canvas.SetPenColor(Qt::black);

    // A track is a chain of nodes scattered over the heap, and a walk along
    // one waits for memory at every node. The tracks of a few bodies are
    // walked side by side first, which brings their nodes in together, and
    // then those bodies are drawn from the cache.
    constexpr int kGroup = 8;
    for (TPlanetNode *node = FPlanets; node;) {
        const TTrackPoint *chains[kGroup];
        int count = 0;
        TPlanetNode *end = node;
        for (; end && count < kGroup; end = end->next)
            chains[count++] = (*end->planet)->FTrack;
        // As far as Render's trimming goes.
        const int64_t length = FTrackLength > 0 ? int64_t(FTrackLength) + 2 : 0;
        for (int64_t step = 0; step < length; ++step) {
            bool more = false;
            for (int k = 0; k < count; ++k) {
                if (chains[k]) {
                    chains[k] = chains[k]->next;
                    more = true;
                }
            }
            if (!more)
                break;
        }
        // The walks have no result; this keeps them from being left out.
        asm volatile("" : : "r"(chains) : "memory");
        for (; node != end; node = node->next)
            (*node->planet)->Render();
    }
}
