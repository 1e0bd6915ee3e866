// How a body shows itself: perspective projection, its circle, its force arrow
// and its track. Rendering also records one track point per call, so a track's
// time resolution is that of the repaints.
#include "core/universe.h"

#include "platform/errors.h"

#include <cmath>
#include <vector>

namespace {

const QColor kMaroon(128, 0, 0);
const QColor kGrey(128, 128, 128);

// Screen position of p on the drawing surface, whose centre is (cx, cy).
QPoint Project(const TUniverse &u, const TVector &p, double cx, double cy)
{
    // An overflowing quotient rounds to an error, so no flag test is needed.
    const double s = u.DepthScale(p.z);
    return {RoundToInt32(cx + p.x / s), RoundToInt32(cy - p.y / s)};
}

} // namespace

// Metres per pixel at depth z: one distance unit per pixel at z = 0, growing
// with the square root of the depth. Behind the viewer the mirror image counts.
double TUniverse::DepthScale(double z) const
{
    double d = FDistanceUnit;
    fp::Clear(d, z);
    double s = d * (std::sqrt(std::fabs(z) / d) + 1.0);
    fp::Check(s);
    return s;
}

int TPlanet::TrackCount() const
{
    int n = 0;
    for (const TTrackPoint *p = FTrack; p; p = p->next)
        ++n;
    return n;
}

void TPlanet::RecordTrackPoint()
{
    TVector offset{0.0, 0.0, 0.0};
    if (FTrack) {
        // The old newest point becomes the offset from the new one to it.
        fp::Clear();
        VecNeg(FPosition, offset);
        VecAdd(FTrack->value, offset, offset);
        fp::Check(offset);
    }
    auto *point = new TTrackPoint{FTrack, FPosition};
    if (FTrack)
        FTrack->value = offset;
    FTrack = point;
}

// Keeps at most length + 2 points (length > 0), none (0) or only the newest
// point (length < 0).
void TPlanet::TrimTrack(int32_t length)
{
    TTrackPoint **cut = &FTrack;
    if (length > 0) {
        TTrackPoint *keep = FTrack;
        for (int64_t i = 1; keep && i < int64_t(length) + 2; ++i)
            keep = keep->next;
        if (!keep)
            return;
        cut = &keep->next;
    } else if (length < 0 && FTrack) {
        cut = &FTrack->next;
    }
    TTrackPoint *point = *cut;
    *cut = nullptr;
    while (point) {
        TTrackPoint *older = point->next;
        delete point;
        point = older;
    }
}

void TPlanet::DrawTrack(const TUniverse &u)
{
    // Runs of segments go to the canvas as polylines. Only the older end of a
    // segment is tested against the viewer: a segment whose older end lies
    // behind it is left out, and the line goes on from that end.
    static thread_local std::vector<QPoint> run;
    TImage &canvas = *u.FImage;
    const double cx = canvas.width() / 2.0, cy = canvas.height() / 2.0;
    canvas.SetPenColor(kGrey);
    TVector v = FPosition;
    run.clear();
    run.push_back(Project(u, v, cx, cy));
    const TTrackPoint *point = FTrack->next;
    for (int32_t i = 1; i <= u.FTrackLength && point; ++i, point = point->next) {
        fp::Clear(v);
        VecAdd(v, point->value, v);
        fp::Check(v);
        const QPoint q = Project(u, v, cx, cy);
        if (!std::isgreaterequal(v.z, 0.0)) {
            canvas.Polyline(run.data(), int(run.size()));
            run.clear();
        }
        run.push_back(q);
    }
    canvas.Polyline(run.data(), int(run.size()));
}

void TPlanet::Render()
{
    TUniverse &u = U();
    TImage &canvas = *u.FImage;
    const double cx = canvas.width() / 2.0, cy = canvas.height() / 2.0;

    if (FPosition.z >= 0.0) {
        double s = u.DepthScale(FPosition.z);
        fp::Clear(s);
        double diameter = MaxReal(2.0 * FRadius / s, 1.0);
        fp::Check(diameter);
        const int32_t side = CheckedAdd(RoundToInt32(diameter), 2);
        fp::Clear(s);
        double left = FPosition.x / s + u.width() / 2.0 - side / 2.0;
        double top = u.height() / 2.0 - FPosition.y / s - side / 2.0;
        fp::Check(left, top);
        setGeometry(RoundToInt32(left), RoundToInt32(top), side, side);
        SetShown(true);
    } else {
        SetShown(false);
    }

    if (u.FForceScale != 0.0) {
        canvas.SetPenColor(kMaroon);
        const QPoint tail = Project(u, FPosition, cx, cy);
        canvas.MoveTo(tail.x(), tail.y());
        TVector end;
        fp::Clear();
        VecScaled(FForce, end, u.FForceScale);
        VecAdd(FPosition, end, end);
        fp::Check(end);
        const QPoint head = Project(u, end, cx, cy);
        canvas.LineTo(head.x(), head.y());
    }

    RecordTrackPoint();
    // Trimmed before drawing, so a drawing error cannot let the track grow.
    TrimTrack(u.FTrackLength);
    if (u.FTrackLength > 0)
        DrawTrack(u);
}
