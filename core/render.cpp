// How a body shows itself: perspective projection, its circle, its force arrow
// and its track. Rendering also records one track point per call, so a track's
// time resolution is that of the repaints.
#include "core/universe.h"

#include "platform/errors.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QColor kMaroon(128, 0, 0);
const QColor kGrey(128, 128, 128);

// The points of the track last trimmed, newest first. A track is a chain of
// nodes scattered over the heap, and each step along it waits for memory:
// Render trims and then draws, and the drawing takes its points from here
// instead of walking the chain a second time.
thread_local std::vector<const TTrackPoint *> keptPoints;

// Screen position of p on the drawing surface, whose centre is (cx, cy).
QPoint Project(const TUniverse &u, const TVector &p, double cx, double cy)
{
    // An overflowing quotient rounds to an error, so no flag test is needed.
    const double s = u.DepthScale(p.z);
    return {RoundToInt32(cx + p.x / s), RoundToInt32(cy - p.y / s)};
}

// RoundToInt32 for the many coordinates well inside its range, without the
// call: the conversion instruction rounds in the current rounding mode, as
// RoundToInt32's nearbyint does, so it gives the very same integer. The
// rest, and anything that is not a number, go to RoundToInt32 and its errors.
// The instruction is written out because the compiler would otherwise run it
// ahead of the test, where a value out of range raises the invalid flag.
int32_t RoundCoordinate(double value)
{
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    if (std::fabs(value) < 2147483647.0) {
        int32_t rounded;
        asm volatile("cvtsd2si %1, %0" : "=r"(rounded) : "x"(value));
        return rounded;
    }
#endif
    return RoundToInt32(value);
}

// Metres per pixel at depth z for distance unit d, without the flag
// handling, which is the caller's.
inline double ScaleAtDepth(double d, double z) { return d * (std::sqrt(std::fabs(z) / d) + 1.0); }

} // namespace

// Metres per pixel at depth z: one distance unit per pixel at z = 0, growing
// with the square root of the depth. Behind the viewer the mirror image counts.
double TUniverse::DepthScale(double z) const
{
    double d = FDistanceUnit;
    fp::Clear(d, z);
    double s = ScaleAtDepth(d, z);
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
        keptPoints.clear();
        TTrackPoint *keep = FTrack;
        for (int64_t i = 1; keep && i < int64_t(length) + 2; ++i) {
            keptPoints.push_back(keep);
            keep = keep->next;
        }
        if (!keep)
            return;
        keptPoints.push_back(keep);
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
    auto extend = [&](const QPoint &q, bool behind) {
        if (behind) {
            canvas.Polyline(run.data(), int(run.size()));
            run.clear();
        }
        run.push_back(q);
    };

    // The points go in batches: the arithmetic of a whole batch, one flag
    // test, then the rounding and the drawing. Reading the flags waits for
    // every operation before it, so a test per point would keep the
    // processor from overlapping the points. A batch that raised a flag is
    // done again one point at a time, with a test for each, which throws
    // exactly where and what that way of drawing throws; nothing of the batch
    // is drawn before.
    constexpr int kBatch = 16;
    struct Projected {
        double x, y;
        bool behind;
    } batch[kBatch];
    // The newest point and the FTrackLength after it, as TrimTrack left them.
    if (keptPoints.empty() || keptPoints.front() != FTrack) {
        keptPoints.clear();
        for (const TTrackPoint *p = FTrack; p && keptPoints.size() <= size_t(u.FTrackLength);
             p = p->next)
            keptPoints.push_back(p);
    }
    const int last = int(std::min(keptPoints.size() - 1, size_t(u.FTrackLength)));
    const double unit = u.FDistanceUnit;
    for (int first = 1; first <= last;) {
        const TVector start = v;
        const int count = std::min(kBatch, last - first + 1);
        fp::Clear(v);
        // VecAdd written out, on a copy of v that can stay in registers.
        TVector w = v;
        for (int k = 0; k < count; ++k) {
            const TVector &offset = keptPoints[size_t(first + k)]->value;
            w = {w.x + offset.x, w.y + offset.y, w.z + offset.z};
            // DepthScale's arithmetic; the batch handles the flags.
            const double s = ScaleAtDepth(unit, w.z);
            batch[k] = {cx + w.x / s, cy - w.y / s, !std::isgreaterequal(w.z, 0.0)};
        }
        v = w;
        if (fp::Raised(v, batch)) [[unlikely]] {
            v = start;
            for (int k = 0; k < count; ++k) {
                fp::Clear(v);
                VecAdd(v, keptPoints[size_t(first + k)]->value, v);
                fp::Check(v);
                extend(Project(u, v, cx, cy), !std::isgreaterequal(v.z, 0.0));
            }
        } else {
            for (int k = 0; k < count; ++k)
                extend(QPoint(RoundCoordinate(batch[k].x), RoundCoordinate(batch[k].y)),
                       batch[k].behind);
        }
        first += count;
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
        // The bounds, a pixel wider each side, are a screen size too: one
        // that does not fit is a range error, not an integer overflow.
        const int32_t side = RoundToInt32(double(RoundToInt32(diameter)) + 2.0);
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
