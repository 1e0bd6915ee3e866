// SPDX-License-Identifier: GPL-3.0-or-later
// The camera and the frame. The viewer always sits at the origin looking along
// +z; to sit on a body or look at one, the universe moves and turns the bodies
// themselves (positions, velocities and tracks). The change is stored, so every
// frame re-applies the anchors to whatever the time step did since.
#include "core/universe.h"

#include "core/workers.h"
#include "platform/errors.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

// A frame's camera steps are all or nothing: every value they rewrite is
// logged before it is overwritten, in the order the bodies are visited (the
// sit-on in m_cameraUndo, the look-at in the logs of its pieces), so that a
// step that cannot compute some body's new values puts every body back as it
// was before the frame's first camera step.

namespace {

// A point (side, z) turned by −angle in its plane: z along the view, side
// across it (x for a turn about the y axis, y for one about the x axis).
struct Turned {
    double side, z;
};

// The turn with no flag test of its own. The squares, and the quotient inside
// the angle, may raise the overflow flag for points the careful turn still
// turns; a caller that sees a flag does the body again carefully.
struct Fast {
    static Turned Turn(double side, double z, double angle)
    {
        const double a = AngleFromZUnflagged(side, z);
        const double rho = std::sqrt(z * z + side * side);
        const double turned = a - angle;
        return {rho * std::sin(turned), rho * std::cos(turned)};
    }
    template <class... T> static void Checkpoint(T &...) {}
};

// The same arithmetic, flags tested after every group of operations, and
// total for every point whose turned result is finite: where the squares
// overflow, the hypotenuse is taken of the point scaled down by a power of
// two and the result scaled up again. The scaling is exact but for a
// component too small beside the other to change the root; it is used only
// where the plain squares overflow, so every other point keeps the bits of
// the plain formula.
struct Careful {
    static Turned Turn(double side, double z, double angle)
    {
        // AngleXZ leaves the flags as it found them.
        const double a = AngleXZ(TVector{side, 0.0, z});
        fp::Clear(side, z);
        double sum = z * z + side * side;
        fp::Fence(sum);
        double scale = 1.0;
        if (std::isinf(sum)) {
            constexpr double kDown = 0x1p-600;
            double zs = z * kDown, ss = side * kDown;
            fp::Clear(zs, ss);
            sum = zs * zs + ss * ss;
            scale = 0x1p600;
        }
        const double rho = std::sqrt(sum);
        const double turned = a - angle;
        Turned r{rho * std::sin(turned) * scale, rho * std::cos(turned) * scale};
        fp::Check(r.side, r.z);
        return r;
    }
    template <class... T> static void Checkpoint(T &...values)
    {
        fp::Check(values...);
        fp::Clear();
    }
};

// One stage of the look-at for one body: its position, velocity and track
// turned by −angle about the y axis (Side is x) or the x axis (Side is y).
// The velocity turns as the difference of two turned points; the track keeps
// its encoding, its older points turned as absolute positions and stored
// again as offsets. With a log, every value is logged before it is
// overwritten. Each point is turned independently of the one before, but for
// an addition, so the processor overlaps the points of a track.
template <class Mode, double TVector::*Side>
void TurnStage(TPlanet &b, double angle, std::vector<TVector> *log)
{
    TVector p = b.FPosition, v = b.FVelocity, q;
    VecAdd(p, v, q);
    Mode::Checkpoint(q);
    const Turned tp = Mode::Turn(p.*Side, p.z, angle);
    const Turned tq = Mode::Turn(q.*Side, q.z, angle);
    double vz = tq.z - tp.z, vSide = tq.side - tp.side;
    Mode::Checkpoint(vz, vSide);
    if (log) {
        log->push_back(b.FPosition);
        log->push_back(b.FVelocity);
    }
    b.FPosition.z = tp.z;
    b.FPosition.*Side = tp.side;
    b.FVelocity.z = vz;
    b.FVelocity.*Side = vSide;

    TTrackPoint *point = b.FTrack;
    if (!point)
        return;
    // w walks the unturned absolute positions; prev is the last one turned.
    TVector w = point->value;
    Turned prev = Mode::Turn(w.*Side, w.z, angle);
    if (log)
        log->push_back(point->value);
    point->value.z = prev.z;
    point->value.*Side = prev.side;
    for (point = point->next; point; point = point->next) {
        VecAdd(w, point->value, w);
        Mode::Checkpoint(w);
        const Turned r = Mode::Turn(w.*Side, w.z, angle);
        double dz = r.z - prev.z, dSide = r.side - prev.side;
        Mode::Checkpoint(dz, dSide);
        if (log)
            log->push_back(point->value);
        point->value.z = dz;
        point->value.*Side = dSide;
        prev = r;
    }
}

// Both stages for one body: about y by a1, then about x by a2 on what the
// first left, each only if its angle is not 0. The first stage that runs logs.
template <class Mode> void TurnBody(TPlanet &b, double a1, double a2, std::vector<TVector> &log)
{
    if (a1 != 0.0)
        TurnStage<Mode, &TVector::x>(b, a1, &log);
    if (a2 != 0.0)
        TurnStage<Mode, &TVector::y>(b, a2, a1 != 0.0 ? nullptr : &log);
}

// Puts back what a look-at logged, from the body at node on, in list order
// and as far as the log goes.
void RestoreTurn(TPlanetNode *node, const TVector *at, const TVector *end)
{
    for (; node && at != end; node = node->next) {
        TPlanet &b = **node->planet;
        b.FPosition = *at++;
        if (at == end)
            return;
        b.FVelocity = *at++;
        for (TTrackPoint *point = b.FTrack; point && at != end; point = point->next)
            point->value = *at++;
    }
}

// Puts back what a sit-on logged: each body's position and newest track point.
void RestoreSitOn(TPlanetNode *node, const TVector *at, const TVector *end)
{
    for (; node && at != end; node = node->next) {
        TPlanet &b = **node->planet;
        b.FPosition = *at++;
        if (b.FTrack && at != end)
            b.FTrack->value = *at++;
    }
}

} // namespace

void TUniverse::ApplySitOn()
{
    // The viewer sits on the anchor's surface, on its +z side.
    const TPlanet &anchor = **FSitOn;
    m_cameraUndo.clear();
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
        if (const unsigned flags = fp::Raised(p, newest)) [[unlikely]] {
            RestoreSitOn(FPlanets, m_cameraUndo.data(), m_cameraUndo.data() + m_cameraUndo.size());
            fp::ThrowRaised(flags);
        }
        m_cameraUndo.push_back(b.FPosition);
        b.FPosition = p;
        // Older track points are offsets and move with the newest one.
        if (b.FTrack) {
            m_cameraUndo.push_back(b.FTrack->value);
            b.FTrack->value = newest;
        }
    }
}

namespace {

// How many threads turn the bodies: 0 leaves it to the frame.
int cameraThreadsSetting = 0;

// Below this many track points a frame turns them on one thread: waking
// another costs more than it saves.
constexpr int64_t kSharedTurnPoints = 20000;

} // namespace

void SetCameraThreads(int threads) { cameraThreadsSetting = std::max(threads, 0); }

// The bodies from piece.first up to end, each turned fast or, where that
// raised a flag, carefully, and logged in the piece's own log. A failure
// stops the piece and is kept for the frame to report.
void TUniverse::TurnPiece(TTurnPiece &piece, TPlanetNode *end, double a1, double a2) noexcept
{
    std::vector<TVector> &log = piece.log;
    log.clear();
    piece.error = nullptr;
    try {
        for (TPlanetNode *node = piece.first; node != end; node = node->next) {
            TPlanet &b = **node->planet;
            const size_t mark = log.size();
            fp::Clear();
            TurnBody<Fast>(b, a1, a2, log);
            if (fp::Raised()) [[unlikely]] {
                // Perhaps only squares or a steep angle overflowed, which the
                // careful turn copes with; perhaps a value cannot be had.
                RestoreTurn(node, log.data() + mark, log.data() + log.size());
                log.resize(mark);
                fp::Clear();
                TurnBody<Careful>(b, a1, a2, log);
            }
        }
    } catch (...) {
        piece.error = std::current_exception();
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
    // Redraw sits on before it looks at: with a sit-on anchor the log holds
    // this frame's sit-on, which a failure here undoes as well.
    if (!FSitOn)
        m_cameraUndo.clear();

    // Each body turns on its own, so the bodies can be turned in pieces on
    // several threads: consecutive runs of the list, each with a log of its
    // own.
    int threads = cameraThreadsSetting;
    if (threads == 0) {
        const int64_t points = int64_t(m_count) * (int64_t(std::max(FTrackLength, 0)) + 2);
        threads = points >= kSharedTurnPoints ? Cores() : 1;
    }
    const int pieces = std::max(1, std::min(m_count, threads == 1 ? 1 : 4 * threads));
    if (int(m_turnPieces.size()) < pieces)
        m_turnPieces.resize(size_t(pieces));
    TPlanetNode *node = FPlanets;
    for (int k = 0, i = 0; k < pieces; ++k) {
        m_turnPieces[size_t(k)].first = node;
        for (const int next = int(int64_t(m_count) * (k + 1) / pieces); i < next; ++i)
            node = node->next;
    }
    auto turn = [&](int k) {
        TPlanetNode *end = k + 1 < pieces ? m_turnPieces[size_t(k) + 1].first : nullptr;
        TurnPiece(m_turnPieces[size_t(k)], end, a1, a2);
    };
    ShareOut(threads, pieces, turn);
    // Every older track point may have turned (or been put back).
    for (TPlanetNode *n = FPlanets; n; n = n->next)
        (*n->planet)->TrackRewritten();

    // The first failure in list order is the one to report, as turning the
    // bodies one after another would have met it first; every body turned
    // goes back, and the sit-on with them.
    for (int k = 0; k < pieces; ++k) {
        if (!m_turnPieces[size_t(k)].error)
            continue;
        for (int j = 0; j < pieces; ++j) {
            const std::vector<TVector> &log = m_turnPieces[size_t(j)].log;
            RestoreTurn(m_turnPieces[size_t(j)].first, log.data(), log.data() + log.size());
        }
        RestoreSitOn(FPlanets, m_cameraUndo.data(), m_cameraUndo.data() + m_cameraUndo.size());
        std::rethrow_exception(m_turnPieces[size_t(k)].error);
    }
}

void TUniverse::ApplyCamera()
{
    if (FSitOn)
        ApplySitOn();
    if (FLookAt)
        ApplyLookAt();
}

void TUniverse::Redraw()
{
    ApplyCamera();
    m_frameTrackLength = FTrackLength;
    DrawFrame(true);
}

void TUniverse::Repaint() { DrawFrame(false); }

void TUniverse::DrawFrame(bool record)
{
    TImage &canvas = *FImage;
    canvas.FollowSize();
    PrepareView();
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
        const int64_t length = m_frameTrackLength > 0 ? int64_t(m_frameTrackLength) + 2 : 0;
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
            (*node->planet)->RenderFrame(m_frameTrackLength, record);
    }
    if (FView.showNames)
        DrawNames();
}
