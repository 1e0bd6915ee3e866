// SPDX-License-Identifier: GPL-3.0-or-later
// How a body shows itself: perspective projection, its circle, its force arrow
// and its track. Rendering also records one track point per call, so a track's
// time resolution is that of the repaints.
#include "core/universe.h"

#include "platform/errors.h"

#include <QFontMetrics>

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

void TPlanet::DrawTrack(TUniverse &u, const QPoint &here, int32_t length, const QColor &colour)
{
    // Runs of segments go to the canvas as polylines. Only the older end of a
    // segment is tested against the viewer: a segment whose older end lies
    // behind it is left out, and the line goes on from that end.
    std::vector<QPoint> &run = u.m_trackRun;
    const std::vector<const TTrackPoint *> &keptPoints = u.m_trackPoints;
    TImage &canvas = *u.FImage;
    const double cx = canvas.width() / 2.0, cy = canvas.height() / 2.0;
    canvas.SetPenColor(colour);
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

void TPlanet::Render()
{
    TUniverse &u = U();
    u.PrepareView();
    RenderFrame(u.FTrackLength, true);
}

QColor TPlanet::TrackColour() const
{
    return U().FView.colouredTracks ? VisibleOnBlack(BrushColor()) : kGrey;
}

void TPlanet::RenderFrame(int32_t trackLength, bool record)
{
    TUniverse &u = U();
    if (!u.m_viewFrame.untouched) {
        RenderViewed(trackLength, record);
        return;
    }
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
        DrawTrack(u, projected ? here : Project(u, FPosition, cx, cy), trackLength, TrackColour());
}

// ---- Through the view -------------------------------------------------------
//
// A view that is not untouched is applied here, point by point, to what is
// drawn: the bodies are never changed. Its arithmetic leaves the status flags
// as it found them, and a point it cannot place (too far for a double, or a
// unit that gives no scale) is simply not drawn: the view raises no error of
// its own. The bodies' own arithmetic (a track's sums, a force arrow's head)
// is checked as it is without a view.

namespace {

// Where a point shows through the view, in the drawing surface's pixels,
// and whether it lies behind the viewer.
struct TViewed {
    double x, y;
    bool behind;
    bool drawable;
};

// The projection through the view. The perspective is the projection's
// own, rearranged so that a point costs one root and one quotient: the
// zoom over the unit and the unit's reciprocal are taken once.
class TViewProjector {
public:
    // Centred on (cx, cy): the drawing surface's centre, or the view's.
    TViewProjector(const TViewFrame &view, double unit, double cx, double cy)
        : m_view(view), m_perUnit(1.0 / unit), m_zoomPerUnit(view.zoom / unit),
          m_x(cx - view.offsetX), m_y(cy - view.offsetY)
    {
    }
    // Pixels per metre at depth z, zoomed.
    double Scale(double z) const
    {
        return m_zoomPerUnit / (std::sqrt(std::fabs(z) * m_perUnit) + 1.0);
    }
    template <bool kTurned> TViewed Project(const TVector &p) const
    {
        double tx = p.x, ty = p.y;
        if constexpr (kTurned)
            m_view.Turn(p, tx, ty);
        const double f = Scale(p.z);
        const double x = m_x + tx * f, y = m_y - ty * f;
        return {x, y, !std::isgreaterequal(p.z, 0.0), std::isfinite(x) && std::isfinite(y)};
    }
    TViewed operator()(const TVector &p) const
    {
        return m_view.turned ? Project<true>(p) : Project<false>(p);
    }

private:
    const TViewFrame &m_view;
    const double m_perUnit, m_zoomPerUnit, m_x, m_y;
};

// How far outside the picture a point of a stroke may lie and still go to
// the canvas as whole pixels, which clips them itself; strokes reaching
// further, as a zoomed picture's do, are cut at this distance first.
constexpr double kViewReach = 1 << 20;

// The largest circle drawn, in pixels across: a body zoomed beyond it is
// left out rather than handed to the painter at sizes it cannot paint.
constexpr double kLargestCircle = 1 << 23;

// A stroke through viewed points, handed to the canvas in polylines of whole
// pixels. A point that cannot be drawn breaks the stroke.
class TViewedStroke {
public:
    TViewedStroke(TImage &canvas, std::vector<QPoint> &run)
        : m_canvas(canvas), m_run(run), m_left(-kViewReach), m_top(-kViewReach),
          m_right(canvas.width() + kViewReach), m_bottom(canvas.height() + kViewReach)
    {
        m_run.clear();
    }

    void MoveTo(const TViewed &p)
    {
        Finish();
        m_last = p;
        m_lastWithin = p.drawable && Within(p.x, p.y);
    }
    void LineTo(const TViewed &p)
    {
        // Most segments of a picture lie within reach: they go as they are.
        const bool within = p.drawable && Within(p.x, p.y);
        if (m_lastWithin && within) [[likely]] {
            if (m_run.empty())
                m_run.push_back(Pixel(m_last.x, m_last.y));
            m_run.push_back(Pixel(p.x, p.y));
        } else if (m_last.drawable && p.drawable) {
            Cut(m_last, p);
        } else {
            Finish();
        }
        m_last = p;
        m_lastWithin = within;
    }
    void Finish()
    {
        if (m_run.size() >= 2)
            m_canvas.Polyline(m_run.data(), int(m_run.size()));
        m_run.clear();
    }

private:
    bool Within(double x, double y) const
    {
        return x >= m_left && x <= m_right && y >= m_top && y <= m_bottom;
    }
    static QPoint Pixel(double x, double y) { return {RoundCoordinate(x), RoundCoordinate(y)}; }
    // A segment with an end beyond reach: the part within it, if any.
    void Cut(const TViewed &a, const TViewed &b)
    {
        double ax = a.x, ay = a.y, bx = b.x, by = b.y;
        const QRectF reach(m_left, m_top, m_right - m_left, m_bottom - m_top);
        if (!ClipSegment(ax, ay, bx, by, reach)) {
            Finish();
            return;
        }
        // A stroke cut where it left the reach starts again where it comes
        // back.
        if (m_run.empty() || !m_lastWithin) {
            Finish();
            m_run.push_back(Pixel(ax, ay));
        }
        m_run.push_back(Pixel(bx, by));
        if (!Within(b.x, b.y))
            Finish();
    }

    TImage &m_canvas;
    std::vector<QPoint> &m_run;
    const double m_left, m_top, m_right, m_bottom;
    TViewed m_last{0, 0, false, false};
    bool m_lastWithin = false;
};

// Draws a track through the view, from the body's own place here along the
// points a frame keeps (newest first, the newest holding position), as
// DrawTrack does: a segment whose older end lies behind the viewer is left
// out. The points go in batches, their arithmetic first, then the stroke.
template <bool kTurned>
void DrawViewedTrack(TImage &canvas, const TViewFrame &view, double unit, TVector v,
                     const std::vector<const TTrackPoint *> &kept, std::vector<QPoint> &run,
                     const TViewed &here, int32_t length)
{
    if (kept.empty())
        return;
    const TViewProjector project(view, unit, canvas.width() / 2.0, canvas.height() / 2.0);
    TViewedStroke stroke(canvas, run);
    stroke.MoveTo(here);
    const int last = int(std::min(kept.size() - 1, size_t(length)));
    constexpr int kBatch = 16;
    TViewed batch[kBatch];
    for (int first = 1; first <= last; first += kBatch) {
        const int count = std::min(kBatch, last - first + 1);
        for (int k = 0; k < count; ++k) {
            const TVector &offset = kept[size_t(first + k)]->value;
            v = {v.x + offset.x, v.y + offset.y, v.z + offset.z};
            batch[k] = project.Project<kTurned>(v);
        }
        for (int k = 0; k < count; ++k) {
            if (batch[k].behind)
                stroke.MoveTo(batch[k]);
            else
                stroke.LineTo(batch[k]);
        }
    }
    stroke.Finish();
}

} // namespace

// Places the circle through the view, or hides it where it lies behind the
// viewer, wholly outside the picture or too large to paint.
void TPlanet::PlaceViewedCircle()
{
    const TUniverse &u = U();
    const TViewFrame &view = u.m_viewFrame;
    // In the view's own frame, whose centre is the drawing surface's.
    const TViewProjector project(view, u.FDistanceUnit, u.width() / 2.0, u.height() / 2.0);
    const TViewed centre = project(FPosition);
    const double diameter = MaxReal(2.0 * FRadius * project.Scale(FPosition.z), 1.0);
    const double x = centre.x, y = centre.y;
    if (centre.behind || !centre.drawable || !(diameter <= kLargestCircle)) {
        SetShown(false);
        return;
    }
    const int side = int(std::nearbyint(diameter)) + 2;
    const double left = x - side / 2.0, top = y - side / 2.0;
    if (left > u.width() || top > u.height() || left + side < 0.0 || top + side < 0.0) {
        SetShown(false);
        return;
    }
    setGeometry(int(std::nearbyint(left)), int(std::nearbyint(top)), side, side);
    SetShown(true);
}

void TPlanet::RenderViewed(int32_t trackLength, bool record)
{
    TUniverse &u = U();
    const TViewFrame &view = u.m_viewFrame;
    TImage &canvas = *u.FImage;
    const double cx = canvas.width() / 2.0, cy = canvas.height() / 2.0;
    TVector head{0, 0, 0};
    if (u.FForceScale != 0.0) {
        fp::Clear();
        VecScaled(FForce, head, u.FForceScale);
        VecAdd(FPosition, head, head);
        fp::Check(head);
    }

    fp::TSavedFlags flags = fp::Save();
    PlaceViewedCircle();
    const TViewProjector project(view, u.FDistanceUnit, cx, cy);
    const TViewed here = project(FPosition);
    if (u.FForceScale != 0.0) {
        canvas.SetPenColor(kMaroon);
        TViewedStroke arrow(canvas, u.m_trackRun);
        arrow.MoveTo(here);
        arrow.LineTo(project(head));
        arrow.Finish();
    }
    fp::Restore(flags);

    if (record)
        RecordTrackPoint(trackLength);
    else
        KeepTrackPoints(trackLength);
    if (trackLength > 0) {
        canvas.SetPenColor(TrackColour());
        flags = fp::Save();
        (view.turned ? DrawViewedTrack<true>
                     : DrawViewedTrack<false>)(canvas, view, u.FDistanceUnit, FPosition,
                                               u.m_trackPoints, u.m_trackRun, here, trackLength);
        fp::Restore(flags);
    }
}

TVector TUniverse::ViewPivot() const
{
    const fp::TSavedFlags flags = fp::Save();
    double mass = 0.0;
    TVector weighted{0, 0, 0}, sum{0, 0, 0};
    for (const TPlanetNode *node = FPlanets; node; node = node->next) {
        const TPlanet &b = **node->planet;
        mass += b.FMass;
        weighted = {weighted.x + b.FPosition.x * b.FMass, weighted.y + b.FPosition.y * b.FMass,
                    weighted.z + b.FPosition.z * b.FMass};
        sum = {sum.x + b.FPosition.x, sum.y + b.FPosition.y, sum.z + b.FPosition.z};
    }
    auto finite = [](const TVector &v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    TVector pivot{0, 0, 0};
    if (m_count > 0) {
        pivot = {weighted.x / mass, weighted.y / mass, weighted.z / mass};
        if (!std::isgreater(mass, 0.0) || !finite(pivot))
            pivot = {sum.x / m_count, sum.y / m_count, sum.z / m_count};
        if (!finite(pivot))
            pivot = {0, 0, 0};
    }
    fp::Restore(flags, pivot);
    return pivot;
}

void TUniverse::PrepareView()
{
    m_viewFrame = FView.Untouched()
                      ? TViewFrame{}
                      : MakeViewFrame(FView, FView.Turned() ? ViewPivot() : TVector{0, 0, 0});
}

namespace {

const QColor kNameColour(224, 224, 224);
const QColor kMarkColour(255, 221, 0);
// Between a circle and its name, in pixels.
constexpr int kNameGap = 3;

} // namespace

// Each shown body's name to the right of its circle, the editor's body's in
// its own colour with a ring round its circle; and where bodies there are
// but none lies in front of the viewer, a word in the corner that says so.
void TUniverse::DrawNames()
{
    TImage &canvas = *FImage;
    const PPlanet marked = FView.markedBody ? *FView.markedBody : nullptr;
    const int lineHeight = QFontMetrics(canvas.font()).height();
    int inFront = 0;
    for (const TPlanetNode *node = FPlanets; node; node = node->next) {
        const TPlanet &b = **node->planet;
        inFront += std::isgreaterequal(b.FPosition.z, 0.0) ? 1 : 0;
        if (!b.Shown())
            continue;
        // The circle in the drawing surface's pixels, which start a pixel in.
        const QRect circle = b.geometry().translated(-1, -1);
        const bool mark = node->planet == marked;
        canvas.SetPenColor(mark ? kMarkColour : kNameColour);
        if (mark)
            canvas.Ellipse(QRectF(circle).adjusted(-2.5, -2.5, 1.5, 1.5));
        const QRect box(circle.right() + 1 + kNameGap + (mark ? 2 : 0),
                        circle.center().y() - lineHeight / 2, 1 << 16, lineHeight);
        canvas.TextOut(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, b.FName);
    }
    if (m_count > 0 && inFront == 0) {
        canvas.SetPenColor(kNameColour);
        canvas.TextOut(QRect(0, 0, canvas.width() - 8, canvas.height() - 6),
                       Qt::AlignRight | Qt::AlignBottom,
                       QStringLiteral("Every body is behind the viewer"));
    }
    canvas.SetPenColor(Qt::black);
}

namespace {

// A body's unzoomed place and radius in pixels from the view's centre.
struct TFitted {
    double x, y, radius;
};

// Margin Fit leaves between the bodies and the picture's edges, in pixels.
constexpr double kFitMargin = 10.0;

// Whether every body's circle lies inside the half-sizes at this zoom with
// the focus at (fx, fy) rounded as the view keeps it.
bool FitsAt(const std::vector<TFitted> &bodies, int steps, double fx, double fy, double halfW,
            double halfH)
{
    const double zoom = TView::ZoomAt(steps);
    const double ox = std::nearbyint(fx * zoom), oy = std::nearbyint(fy * zoom);
    for (const TFitted &b : bodies) {
        const double half = (std::nearbyint(std::max(2.0 * b.radius * zoom, 1.0)) + 2.0) / 2.0;
        if (!(std::fabs(b.x * zoom - ox) + half <= halfW) ||
            !(std::fabs(b.y * zoom - oy) + half <= halfH))
            return false;
    }
    return true;
}

} // namespace

bool TUniverse::FitView()
{
    const fp::TSavedFlags flags = fp::Save();
    // The turned picture unzoomed and unmoved, about the view's centre.
    TViewFrame view = MakeViewFrame(FView, FView.Turned() ? ViewPivot() : TVector{0, 0, 0});
    view.zoom = 1.0;
    view.offsetX = view.offsetY = 0.0;
    const TViewProjector project(view, FDistanceUnit, 0.0, 0.0);
    std::vector<TFitted> bodies;
    double left = 0, right = 0, top = 0, bottom = 0;
    for (const TPlanetNode *node = FPlanets; node; node = node->next) {
        const TPlanet &b = **node->planet;
        const TViewed at = project(b.FPosition);
        const TFitted f{at.x, at.y, b.FRadius * project.Scale(b.FPosition.z)};
        if (at.behind || !at.drawable || !std::isfinite(f.radius))
            continue;
        left = bodies.empty() ? f.x : std::min(left, f.x);
        right = bodies.empty() ? f.x : std::max(right, f.x);
        top = bodies.empty() ? f.y : std::min(top, f.y);
        bottom = bodies.empty() ? f.y : std::max(bottom, f.y);
        bodies.push_back(f);
    }
    fp::Restore(flags);
    if (bodies.empty())
        return false;
    const double fx = left / 2.0 + right / 2.0, fy = top / 2.0 + bottom / 2.0;
    const double halfW = FImage->width() / 2.0 - kFitMargin;
    const double halfH = FImage->height() / 2.0 - kFitMargin;
    // Bodies at one place have no extent to fit: they keep the zoom they
    // have, as far as their circles allow, and come to the centre.
    const bool onePlace = left == right && top == bottom;
    int steps = onePlace ? FView.ZoomSteps() : TView::kMostZoomSteps;
    while (steps > TView::kLeastZoomSteps && !FitsAt(bodies, steps, fx, fy, halfW, halfH))
        --steps;
    FView.Place(steps, fx, fy);
    return true;
}
