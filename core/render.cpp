// SPDX-License-Identifier: GPL-3.0-or-later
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

namespace {

// The stamps handed out so far. Bodies and their tracks live on the
// user-interface thread.
uint64_t trackStamps = 0;

} // namespace

uint64_t NextTrackStamp() { return ++trackStamps; }

void TPlanet::TrackRewritten()
{
    m_trackStamp = NextTrackStamp();
    m_trackPoints = TrackCount();
}

void TPlanet::SetTrack(int count, const std::function<TVector(int)> &valueAt)
{
    TTrackPoint **link = &FTrack;
    for (int k = 0; k < count; ++k) {
        if (!*link)
            *link = new TTrackPoint{nullptr, {0, 0, 0}};
        (*link)->value = valueAt(k);
        link = &(*link)->next;
    }
    TTrackPoint *extra = *link;
    *link = nullptr;
    while (extra) {
        TTrackPoint *older = extra->next;
        delete extra;
        extra = older;
    }
    TrackRewritten();
}

int TPlanet::TrackCount() const
{
    int n = 0;
    for (const TTrackPoint *p = FTrack; p; p = p->next)
        ++n;
    return n;
}

// Records the newest point and trims the track to at most length + 2 points
// (length > 0), none (0) or only the newest point (length < 0). A point that
// the trimming releases serves as the new one, so a full track allocates
// nothing. The points kept, newest first, are left in the universe's
// scratch for the drawing: a track is a chain of nodes scattered over the
// heap, and each step along it waits for memory.
void TPlanet::RecordTrackPoint(int32_t length)
{
    ++m_trackRecords;
    TVector offset{0.0, 0.0, 0.0};
    if (FTrack) {
        // The old newest point becomes the offset from the new one to it.
        fp::Clear();
        VecNeg(FPosition, offset);
        VecAdd(FTrack->value, offset, offset);
        fp::Check(offset);
    }
    std::vector<const TTrackPoint *> &kept = U().m_trackPoints;
    kept.clear();
    TTrackPoint *released = nullptr;
    if (length > 0) {
        // The new point and the length + 1 newest of the old ones stay.
        kept.push_back(nullptr);
        TTrackPoint **cut = &FTrack;
        for (int64_t i = 1; *cut && i < int64_t(length) + 2; ++i) {
            kept.push_back(*cut);
            cut = &(*cut)->next;
        }
        released = *cut;
        *cut = nullptr;
        if (FTrack)
            FTrack->value = offset;
    } else {
        // None stays but the new point (length < 0), or none at all (0).
        released = FTrack;
        FTrack = nullptr;
    }
    if (length != 0) {
        TTrackPoint *point = released;
        if (point)
            released = point->next;
        else
            point = new TTrackPoint;
        *point = {FTrack, FPosition};
        FTrack = point;
        if (length > 0)
            kept.front() = point;
    }
    m_trackPoints = length > 0 ? int(kept.size()) : length < 0 ? 1 : 0;
    while (released) {
        TTrackPoint *older = released->next;
        delete released;
        released = older;
    }
}

// Leaves the points a frame with this track length drew in the universe's
// scratch, as RecordTrackPoint left them, changing nothing.
void TPlanet::KeepTrackPoints(int32_t length)
{
    std::vector<const TTrackPoint *> &kept = U().m_trackPoints;
    kept.clear();
    const TTrackPoint *p = FTrack;
    for (int64_t i = 0; p && i < int64_t(length) + 2; ++i, p = p->next)
        kept.push_back(p);
}

// Releases every point.
void TPlanet::ReleaseTrack()
{
    m_trackPoints = 0;
    while (FTrack) {
        TTrackPoint *older = FTrack->next;
        delete FTrack;
        FTrack = older;
    }
}

void TPlanet::DrawTrack(TUniverse &u, const QPoint &here, int32_t length)
{
    // Runs of segments go to the canvas as polylines. Only the older end of a
    // segment is tested against the viewer: a segment whose older end lies
    // behind it is left out, and the line goes on from that end.
    std::vector<QPoint> &run = u.m_trackRun;
    const std::vector<const TTrackPoint *> &keptPoints = u.m_trackPoints;
    TImage &canvas = *u.FImage;
    const double cx = canvas.width() / 2.0, cy = canvas.height() / 2.0;
    canvas.SetPenColor(kGrey);
    TVector v = FPosition;
    run.clear();
    run.push_back(here);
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
    // The newest point and the length after it, as RecordTrackPoint left
    // them.
    const int last = int(std::min(keptPoints.size() - 1, size_t(length)));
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

void TPlanet::Render() { RenderFrame(U().FTrackLength, true); }

void TPlanet::RenderFrame(int32_t trackLength, bool record)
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

    // Where the body itself projects: the tail of its arrow and the start of
    // its track.
    QPoint here;
    bool projected = false;
    if (u.FForceScale != 0.0) {
        canvas.SetPenColor(kMaroon);
        here = Project(u, FPosition, cx, cy);
        projected = true;
        canvas.MoveTo(here.x(), here.y());
        TVector end;
        fp::Clear();
        VecScaled(FForce, end, u.FForceScale);
        VecAdd(FPosition, end, end);
        fp::Check(end);
        const QPoint head = Project(u, end, cx, cy);
        canvas.LineTo(head.x(), head.y());
    }

    // Trimmed before drawing, so a drawing error cannot let the track grow.
    if (record)
        RecordTrackPoint(trackLength);
    else
        KeepTrackPoints(trackLength);
    if (trackLength > 0)
        DrawTrack(u, projected ? here : Project(u, FPosition, cx, cy), trackLength);
}
