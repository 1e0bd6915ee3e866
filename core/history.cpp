// SPDX-License-Identifier: GPL-3.0-or-later
// Copies of the system and the timeline that keeps them. Taking a copy after
// a tick walks each track once, to see which of its offsets the copy before
// already holds; the new ones, normally one a body, go to the body's log.
#include "core/history.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace {

bool SameBits(const TVector &a, const TVector &b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Index of the body whose cell is anchor, or -1.
int IndexOf(const TUniverse &u, PPlanet anchor)
{
    int i = 0;
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next, ++i)
        if (node->planet == anchor)
            return i;
    return -1;
}

// The tracks' nodes of the bodies, newest first, one vector a body. A track
// is a chain of nodes scattered over the heap: the chains of a few bodies are
// walked side by side, so that their nodes are fetched from memory together.
void WalkTracks(const TPlanet *const *bodies, int count,
                std::vector<std::vector<const TTrackPoint *>> &nodes)
{
    constexpr int kGroup = 8;
    if (int(nodes.size()) < count)
        nodes.resize(size_t(count));
    for (int first = 0; first < count; first += kGroup) {
        const int last = std::min(count, first + kGroup);
        const TTrackPoint *at[kGroup];
        for (int k = first; k < last; ++k) {
            nodes[size_t(k)].clear();
            at[k - first] = bodies[k]->FTrack;
        }
        for (bool more = true; more;) {
            more = false;
            for (int k = first; k < last; ++k) {
                if (const TTrackPoint *p = at[k - first]) {
                    nodes[size_t(k)].push_back(p);
                    at[k - first] = p->next;
                    more = true;
                }
            }
        }
    }
}

// Whether the track of the nodes is the one body holds.
bool SameTrack(const std::vector<const TTrackPoint *> &nodes, const TBodyState &body)
{
    if (int64_t(nodes.size()) != body.trackPoints)
        return false;
    if (nodes.empty())
        return true;
    if (!SameBits(nodes[0]->value, body.trackNewest))
        return false;
    for (size_t k = 1; k < nodes.size(); ++k)
        if (!SameBits(nodes[k]->value, body.log->At(body.logEnd - int64_t(k))))
            return false;
    return true;
}

// The offset of a track's k-th older point, newest first (k >= 1).
const TVector &OffsetAt(const TBodyState &body, int k) { return body.log->At(body.logEnd - k); }

bool SameTrack(const TBodyState &a, const TBodyState &b)
{
    if (a.trackPoints != b.trackPoints ||
        (a.trackPoints > 0 && !SameBits(a.trackNewest, b.trackNewest)))
        return false;
    if (a.log == b.log && a.logEnd == b.logEnd)
        return true;
    for (int k = 1; k < a.trackPoints; ++k)
        if (!SameBits(OffsetAt(a, k), OffsetAt(b, k)))
            return false;
    return true;
}

bool SameValues(const TBodyState &s, const TPlanet &b)
{
    return SameBits(s.values, ValuesOf(b)) && SameBits(s.force, b.FForce);
}

bool SameValues(const TBodyState &a, const TBodyState &b)
{
    return SameBits(a.values, b.values) && SameBits(a.force, b.force);
}

// The universe's own fields, everything but the bodies.
struct Fields {
    double gravity, velocityUnit, timeScale, massUnit, forceScale, distanceUnit, elapsed;
    int32_t trackLength, frameTrackLength;
    TIntegrator integrator;
    TCollisions collisions;
    QString epoch;
};

Fields FieldsOf(const TUniverse &u)
{
    return {u.FGravity,           u.FVelocityUnit, u.FTimeScale,  u.FMassUnit,
            u.FForceScale,        u.FDistanceUnit, u.FElapsed,    u.FTrackLength,
            u.FrameTrackLength(), u.FIntegrator,   u.FCollisions, u.FEpoch};
}

Fields FieldsOf(const TUniverseState &s)
{
    return {s.gravity,          s.velocityUnit, s.timeScale,  s.massUnit,
            s.forceScale,       s.distanceUnit, s.elapsed,    s.trackLength,
            s.frameTrackLength, s.integrator,   s.collisions, s.epoch};
}

bool SameFields(const Fields &a, const Fields &b)
{
    return SameBits(a.gravity, b.gravity) && SameBits(a.velocityUnit, b.velocityUnit) &&
           SameBits(a.timeScale, b.timeScale) && SameBits(a.massUnit, b.massUnit) &&
           SameBits(a.forceScale, b.forceScale) && SameBits(a.distanceUnit, b.distanceUnit) &&
           SameBits(a.elapsed, b.elapsed) && a.trackLength == b.trackLength &&
           a.frameTrackLength == b.frameTrackLength && a.integrator == b.integrator &&
           a.collisions == b.collisions && a.epoch == b.epoch;
}

// A body's values, its track's stamp and count of recorded points; not the
// track itself.
TBodyState StateOf(const TPlanet &b)
{
    TBodyState body;
    body.values = ValuesOf(b);
    body.force = b.FForce;
    body.trackStamp = b.TrackStamp();
    body.trackRecords = b.TrackRecords();
    return body;
}

bool SameNamesInOrder(const TUniverse &u, const TUniverseState &s)
{
    if (u.PlanetCount() != int(s.bodies.size()))
        return false;
    size_t i = 0;
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next, ++i)
        if ((*node->planet)->FName != s.bodies[i].values.name)
            return false;
    return true;
}

} // namespace

// ---- Track logs -------------------------------------------------------------

TTrackLog::~TTrackLog() { *bytes -= int64_t(offsets.size() * sizeof(TVector)); }

void TTrackLog::Append(const TVector &offset)
{
    offsets.push_back(offset);
    *bytes += int64_t(sizeof(TVector));
}

void TTrackLog::Assign(std::vector<const TTrackPoint *>::const_reverse_iterator first,
                       std::vector<const TTrackPoint *>::const_reverse_iterator last)
{
    *bytes -= int64_t(offsets.size() * sizeof(TVector));
    offsets.clear();
    for (; first != last; ++first)
        offsets.push_back((*first)->value);
    *bytes += int64_t(offsets.size() * sizeof(TVector));
}

void TTrackLog::CutAt(int64_t end)
{
    while (End() > end && !offsets.empty()) {
        offsets.pop_back();
        *bytes -= int64_t(sizeof(TVector));
    }
}

void TTrackLog::DropBefore(int64_t first)
{
    while (base < first && !offsets.empty()) {
        offsets.pop_front();
        ++base;
        *bytes -= int64_t(sizeof(TVector));
    }
}

// ---- Whole states -----------------------------------------------------------

bool SameState(const TUniverseState &a, const TUniverseState &b)
{
    if (a.bodies.size() != b.bodies.size() || a.sitOn != b.sitOn || a.lookAt != b.lookAt ||
        !SameFields(FieldsOf(a), FieldsOf(b)) || !(a.integratorState == b.integratorState) ||
        a.trackText != b.trackText || a.nameText != b.nameText)
        return false;
    for (size_t i = 0; i < a.bodies.size(); ++i)
        if (!SameValues(a.bodies[i], b.bodies[i]) || !SameTrack(a.bodies[i], b.bodies[i]))
            return false;
    return true;
}

bool RestoreState(TUniverse &u, TUniverse **ref, const TUniverseState &state,
                  const std::function<void(TPlanet *)> &made)
{
    const bool remake = !SameNamesInOrder(u, state);
    if (remake) {
        u.DeleteAllPlanets();
        // The list is newest first: adding the oldest first gives it back in
        // its order, and the circles stacked as they were, newest on top.
        for (auto it = state.bodies.rbegin(); it != state.bodies.rend(); ++it) {
            // The universe owns the cell and the body from AddPlanet on.
            auto cell = new TPlanet *(new TPlanet(ref, it->values.name));
            u.AddPlanet(cell);
            if (made)
                made(*cell);
        }
        // New circles have requests waiting; handled in one pass, as opening
        // a file does.
        TUniverse::SendBodyEvents();
    }
    size_t i = 0;
    for (TPlanetNode *node = u.FPlanets; node; node = node->next, ++i) {
        TPlanet &b = **node->planet;
        const TBodyState &s = state.bodies[i];
        ApplyValues(b, s.values);
        b.FForce = s.force;
        b.SetTrack(s.trackPoints, [&s](int k) { return k == 0 ? s.trackNewest : OffsetAt(s, k); });
        if (int(i) == state.sitOn)
            u.FSitOn = node->planet;
        if (int(i) == state.lookAt)
            u.FLookAt = node->planet;
    }
    if (state.sitOn < 0)
        u.FSitOn = nullptr;
    if (state.lookAt < 0)
        u.FLookAt = nullptr;
    u.FGravity = state.gravity;
    u.FVelocityUnit = state.velocityUnit;
    u.FTimeScale = state.timeScale;
    u.FMassUnit = state.massUnit;
    u.FForceScale = state.forceScale;
    u.FDistanceUnit = state.distanceUnit;
    u.FTrackLength = state.trackLength;
    u.FIntegrator = state.integrator;
    u.FCollisions = state.collisions;
    u.FElapsed = state.elapsed;
    u.FEpoch = state.epoch;
    u.FIntegratorState = state.integratorState;
    u.SetFrameTrackLength(state.frameTrackLength);
    return remake;
}

// ---- The timeline -----------------------------------------------------------

THistory::THistory(int64_t budget) : m_budget(budget) {}

THistory::~THistory()
{
    // The logs count their bytes here until the last copy holding them goes.
    m_pending.reset();
    m_entries.clear();
}

// The body's values, and its track when it went on from the copy before as
// that copy expects: no older point rewritten since, only points recorded.
// Walks just the new points. Returns false, with the track not taken, when
// that is not so.
bool THistory::CaptureGoingOn(const TPlanet &b, const TBodyState *p, TBodyState &body)
{
    body = StateOf(b);
    if (!p || p->trackStamp != b.TrackStamp() || b.TrackRecords() < p->trackRecords)
        return false;
    const int n = b.TrackPoints();
    body.trackPoints = n;
    if (n == 0)
        return true;
    body.trackNewest = b.FTrack->value;
    if (n == 1)
        return true;
    // The m newest offsets are new, the rest the newest the copy before held.
    const int m = int(std::min<uint64_t>(b.TrackRecords() - p->trackRecords, uint64_t(n - 1)));
    const int kept = n - 1 - m;
    if (kept > std::max(p->trackPoints - 1, 0) || (kept > 0 && !p->log))
        return false;
    m_fresh.clear();
    const TTrackPoint *point = b.FTrack->next;
    for (int k = 0; k < m; ++k, point = point->next)
        m_fresh.push_back(&point->value);
    if (!p->log || kept == 0) {
        body.log = std::make_shared<TTrackLog>(&m_logBytes);
        for (int k = m - 1; k >= 0; --k)
            body.log->Append(*m_fresh[size_t(k)]);
        body.logEnd = body.log->End();
        return true;
    }
    TTrackLog &log = *p->log;
    const int64_t end = p->logEnd;
    if (log.End() == end) {
        for (int k = m - 1; k >= 0; --k)
            log.Append(*m_fresh[size_t(k)]);
    } else {
        // A log that already holds the new offsets after the old ones (a
        // run done again from an earlier tick gives the same bits) is
        // shared as it is; one that holds others cannot be.
        if (log.End() < end + m)
            return false;
        for (int k = 0; k < m; ++k)
            if (!SameBits(log.At(end + k), *m_fresh[size_t(m - 1 - k)]))
                return false;
    }
    body.log = p->log;
    body.logEnd = end + m;
    return true;
}

TBodyState THistory::CaptureBody(const TPlanet &b, const std::vector<const TTrackPoint *> &nodes,
                                 const TBodyState *p)
{
    TBodyState body = StateOf(b);
    const int n = int(nodes.size());
    body.trackPoints = n;
    if (n > 0)
        body.trackNewest = nodes[0]->value;
    // The older points' offsets, newest first from k = 1.
    auto offset = [&](int k) -> const TVector & { return nodes[size_t(k)]->value; };

    // Does the track go on from the one the body had in the copy before: m
    // new offsets, then some of the old ones? A tick makes one new offset, a
    // frame without a tick (an edit) also one, a pure change none.
    if (n > 1 && p && p->log) {
        TTrackLog &log = *p->log;
        const int oldCount = p->trackPoints - 1;
        for (int m : {1, 0, 2, 3}) {
            const int kept = n - 1 - m;
            if (m > n - 1 || kept > oldCount)
                continue;
            // Walked with an iterator: a deque's index costs a division.
            bool same = true;
            auto old = log.offsets.cbegin() + (p->logEnd - 1 - log.base);
            for (int k = 0; k < kept && same; ++k, --old)
                same = SameBits(offset(m + 1 + k), *old);
            if (!same)
                continue;
            // The new offsets go after the old ones, oldest first. A log that
            // already holds them there (a run done again from an earlier tick
            // gives the same bits) is shared as it is.
            const int64_t end = p->logEnd;
            bool fits = log.End() == end;
            if (!fits && log.End() >= end + m) {
                fits = true;
                for (int k = 0; k < m && fits; ++k)
                    fits = SameBits(log.At(end + k), offset(m - k));
            }
            if (!fits)
                break;
            if (log.End() == end)
                for (int k = m; k >= 1; --k)
                    log.Append(offset(k));
            body.log = p->log;
            body.logEnd = end + m;
            return body;
        }
    }
    if (n > 1) {
        body.log = std::make_shared<TTrackLog>(&m_logBytes);
        body.log->Assign(nodes.rbegin(), nodes.rend() - 1);
        body.logEnd = body.log->End();
    }
    return body;
}

TUniverseState THistory::Capture(const TUniverse &u, const TUniverseState *previous,
                                 const QString &trackText, const QString &nameText)
{
    TUniverseState s;
    s.sitOn = IndexOf(u, u.FSitOn);
    s.lookAt = IndexOf(u, u.FLookAt);
    s.gravity = u.FGravity;
    s.velocityUnit = u.FVelocityUnit;
    s.timeScale = u.FTimeScale;
    s.massUnit = u.FMassUnit;
    s.forceScale = u.FForceScale;
    s.distanceUnit = u.FDistanceUnit;
    s.trackLength = u.FTrackLength;
    s.frameTrackLength = u.FrameTrackLength();
    s.integrator = u.FIntegrator;
    s.collisions = u.FCollisions;
    s.elapsed = u.FElapsed;
    s.epoch = u.FEpoch;
    s.integratorState = u.FIntegratorState;
    s.trackText = trackText;
    s.nameText = nameText;

    // The body of the same name in the copy before, found at the same place
    // unless bodies came or went.
    QHash<QString, int> previousIndex;
    auto before = [&](const QString &name, size_t i) -> const TBodyState * {
        if (!previous)
            return nullptr;
        if (i < previous->bodies.size() && previous->bodies[i].values.name == name)
            return &previous->bodies[i];
        if (previousIndex.isEmpty())
            for (size_t k = 0; k < previous->bodies.size(); ++k)
                previousIndex.insert(previous->bodies[k].values.name, int(k));
        const auto it = previousIndex.constFind(name);
        return it == previousIndex.constEnd() ? nullptr : &previous->bodies[size_t(*it)];
    };

    // Bodies whose tracks went on as the copy before expects take only
    // their new points; the others are walked whole, side by side.
    s.bodies.resize(size_t(u.PlanetCount()));
    m_walked.clear();
    m_walkedAt.clear();
    size_t i = 0;
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next, ++i) {
        const TPlanet &b = **node->planet;
        const TBodyState *p = before(b.FName, i);
        if (!CaptureGoingOn(b, p, s.bodies[i])) {
            m_walked.push_back(&b);
            m_walkedAt.push_back(std::make_pair(i, p));
        }
    }
    WalkTracks(m_walked.data(), int(m_walked.size()), m_nodes);
    for (size_t k = 0; k < m_walked.size(); ++k)
        s.bodies[m_walkedAt[k].first] = CaptureBody(*m_walked[k], m_nodes[k], m_walkedAt[k].second);
    return s;
}

int64_t THistory::EntryBytes(const TUniverseState &state, const TUniverseState *previous) const
{
    int64_t bytes = int64_t(sizeof(Entry)) + int64_t(state.bodies.capacity() * sizeof(TBodyState)) +
                    state.integratorState.Bytes();
    auto text = [](const QString &t) { return int64_t(t.capacity()) * 2; };
    // Texts the copy before holds too are shared, and counted there.
    auto shared = [](const QString &a, const QString &b) { return a.constData() == b.constData(); };
    for (size_t i = 0; i < state.bodies.size(); ++i) {
        const QString &name = state.bodies[i].values.name;
        if (!(previous && i < previous->bodies.size() &&
              shared(name, previous->bodies[i].values.name)))
            bytes += text(name);
    }
    if (!(previous && shared(state.trackText, previous->trackText)))
        bytes += text(state.trackText);
    if (!(previous && shared(state.nameText, previous->nameText)))
        bytes += text(state.nameText);
    if (!(previous && shared(state.epoch, previous->epoch)))
        bytes += text(state.epoch);
    return bytes;
}

const TUniverseState *THistory::Latest() const
{
    return m_current >= 0 ? &m_entries[size_t(m_current)].state : nullptr;
}

void THistory::Append(Kind kind, const QString &name, int run, TUniverseState state,
                      int64_t firstTick)
{
    const TUniverseState *previous = m_entries.empty() ? nullptr : &m_entries.back().state;
    const int64_t bytes = EntryBytes(state, previous);
    m_entries.push_back({kind, name, run, std::move(state), bytes, firstTick});
    m_bytes += bytes;
    m_current = int(m_entries.size()) - 1;
    KeepWithinBudget();
}

void THistory::KeepWithinBudget()
{
    while (!m_entries.empty() && Bytes() > m_budget) {
        m_bytes -= m_entries.front().bytes;
        m_entries.pop_front();
        ++m_dropped;
        --m_current;
        // The offsets no copy holds any longer go too: along a log, copies
        // further back hold offsets further back.
        if (!m_entries.empty())
            for (const TBodyState &b : m_entries.front().state.bodies)
                if (b.log)
                    b.log->DropBefore(b.TrackStart());
    }
}

void THistory::DropRedo(std::initializer_list<const TUniverseState *> kept)
{
    if (m_current + 1 >= int(m_entries.size()))
        return;
    while (int(m_entries.size()) > m_current + 1) {
        m_bytes -= m_entries.back().bytes;
        m_entries.pop_back();
    }
    // What the dropped copies added to the logs of the copies that stay goes
    // with them, unless a copy being made holds it.
    QHash<TTrackLog *, int64_t> ends;
    auto keep = [&ends](const TUniverseState *s) {
        if (s)
            for (const TBodyState &b : s->bodies)
                if (b.log)
                    ends[b.log.get()] = std::max(ends.value(b.log.get(), 0), b.logEnd);
    };
    keep(Latest());
    for (const TUniverseState *s : kept)
        keep(s);
    for (auto it = ends.cbegin(); it != ends.cend(); ++it)
        it.key()->CutAt(it.value());
}

void THistory::Reset(const TUniverse &u, const QString &trackText, const QString &nameText)
{
    m_pending.reset();
    m_entries.clear();
    m_bytes = 0;
    m_current = -1;
    Append(Kind::Origin, QString(), 0, Capture(u, nullptr, trackText, nameText));
}

bool THistory::Shows(const TUniverse &u, const QString &trackText, const QString &nameText)
{
    const TUniverseState *s = Latest();
    if (!s || s->trackText != trackText || s->nameText != nameText ||
        int(s->bodies.size()) != u.PlanetCount() || s->sitOn != IndexOf(u, u.FSitOn) ||
        s->lookAt != IndexOf(u, u.FLookAt) || !SameFields(FieldsOf(*s), FieldsOf(u)) ||
        !(s->integratorState == u.FIntegratorState))
        return false;
    m_walked.clear();
    size_t i = 0;
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next, ++i) {
        if (!SameValues(s->bodies[i], **node->planet))
            return false;
        m_walked.push_back(*node->planet);
    }
    WalkTracks(m_walked.data(), int(m_walked.size()), m_nodes);
    for (size_t k = 0; k < m_walked.size(); ++k)
        if (!SameTrack(m_nodes[k], s->bodies[k]))
            return false;
    return true;
}

void THistory::Begin(const TUniverse &u, const QString &trackText, const QString &nameText)
{
    m_pending.reset();
    if (!Shows(u, trackText, nameText))
        m_pending = std::make_unique<TUniverseState>(Capture(u, Latest(), trackText, nameText));
}

void THistory::Commit(const QString &name, const TUniverse &u, const QString &trackText,
                      const QString &nameText, bool merge)
{
    const std::unique_ptr<TUniverseState> before = std::move(m_pending);
    TUniverseState after = Capture(u, before ? before.get() : Latest(), trackText, nameText);
    const bool atEnd = m_current == int(m_entries.size()) - 1;
    if (merge && !before && atEnd && m_current > 0 && m_entries.back().kind == Kind::Change &&
        m_entries.back().name == name) {
        Entry &last = m_entries.back();
        m_bytes -= last.bytes;
        last.bytes = EntryBytes(after, &m_entries[m_entries.size() - 2].state);
        m_bytes += last.bytes;
        last.state = std::move(after);
        KeepWithinBudget();
        return;
    }
    DropRedo({before.get(), &after});
    if (before)
        Append(Kind::Origin, QString(), 0, *before);
    Append(Kind::Change, name, 0, std::move(after));
}

void THistory::BeginRun(const TUniverse &u, const QString &trackText, const QString &nameText)
{
    ++m_run;
    m_pending.reset();
    const bool shown = Shows(u, trackText, nameText);
    if (shown) {
        DropRedo({});
        return;
    }
    TUniverseState start = Capture(u, Latest(), trackText, nameText);
    DropRedo({&start});
    Append(Kind::Origin, QString(), 0, std::move(start));
}

void THistory::RecordTick(const TUniverse &u, const QString &trackText, const QString &nameText)
{
    // A change made while the run goes on ends the ticks before it: the
    // ticks after it are a run step of their own.
    const bool goesOn =
        !m_entries.empty() && m_entries.back().kind == Kind::Tick && m_entries.back().run == m_run;
    const int64_t first = goesOn ? m_entries.back().firstTick : m_dropped + Count();
    Append(Kind::Tick, QString(), m_run, Capture(u, Latest(), trackText, nameText), first);
}

int64_t THistory::TickOfRun(int i) const
{
    const Entry &e = m_entries[size_t(i)];
    return e.kind == Kind::Tick ? m_dropped + i - e.firstTick + 1 : 0;
}

int THistory::StepStart(int i) const
{
    const Entry &e = m_entries[size_t(i)];
    if (e.kind == Kind::Change)
        return i - 1;
    if (e.kind == Kind::Tick) {
        int k = i;
        while (k > 0 && m_entries[size_t(k - 1)].kind == Kind::Tick &&
               m_entries[size_t(k - 1)].run == e.run)
            --k;
        return k - 1;
    }
    return -1;
}

int THistory::UndoTarget() const
{
    for (int e = m_current; e >= 0; --e)
        if (m_entries[size_t(e)].kind != Kind::Origin)
            return StepStart(e);
    return -1;
}

int THistory::RedoTarget() const
{
    for (int e = m_current + 1; e < Count(); ++e) {
        const Entry &entry = m_entries[size_t(e)];
        if (entry.kind == Kind::Change)
            return e;
        if (entry.kind == Kind::Tick) {
            while (e + 1 < Count() && m_entries[size_t(e + 1)].kind == Kind::Tick &&
                   m_entries[size_t(e + 1)].run == entry.run)
                ++e;
            return e;
        }
    }
    return -1;
}

namespace {

QString StepName(const THistory::Entry &e)
{
    return e.kind == THistory::Kind::Tick ? QStringLiteral("run") : e.name;
}

} // namespace

QString THistory::UndoName() const
{
    for (int e = m_current; e >= 0; --e)
        if (m_entries[size_t(e)].kind != Kind::Origin)
            return StepName(m_entries[size_t(e)]);
    return {};
}

QString THistory::RedoName() const
{
    const int e = RedoTarget();
    return e < 0 ? QString() : StepName(m_entries[size_t(e)]);
}

int THistory::BackTarget(bool drifted) const
{
    if (m_current < 0 || m_entries[size_t(m_current)].kind != Kind::Tick)
        return -1;
    return drifted ? m_current : m_current - 1;
}

int THistory::ForwardTarget() const
{
    const int next = m_current + 1;
    return next < Count() && m_entries[size_t(next)].kind == Kind::Tick ? next : -1;
}

void THistory::MoveTo(int i) { m_current = i; }

void THistory::SetBudget(int64_t budget)
{
    m_budget = budget;
    KeepWithinBudget();
}
