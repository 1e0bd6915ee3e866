// SPDX-License-Identifier: GPL-3.0-or-later
// The way back: copies of the whole system (every body with its track, the
// anchors, the units and the integrator) taken after each change and each
// tick, kept in one timeline within a memory budget, oldest dropped first.
//
// A copy costs O(bodies) plus the track points that are new since the copy
// before it: the older points of a track are offsets that neither the step
// nor the sit-on camera rewrites, so consecutive copies share them in one
// log per body. Only when the look-at camera turns a track, or an edit
// rewrites it, does a copy take the whole track again.
#pragma once

#include "core/bodyvalues.h"
#include "core/universe.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// The offsets of a body's older track points, oldest first, shared by the
// copies that hold them. Index i (counted from the log's first offset ever)
// lives at offsets[i - base]; offsets no copy holds any longer are dropped
// from the front.
struct TTrackLog {
    explicit TTrackLog(int64_t *bytes) : bytes(bytes) {}
    ~TTrackLog();
    TTrackLog(const TTrackLog &) = delete;
    TTrackLog &operator=(const TTrackLog &) = delete;

    int64_t End() const { return base + int64_t(offsets.size()); }
    const TVector &At(int64_t i) const { return offsets[size_t(i - base)]; }
    void Append(const TVector &offset);
    // Holds just the values of the nodes from first to last.
    void Assign(std::vector<const TTrackPoint *>::const_reverse_iterator first,
                std::vector<const TTrackPoint *>::const_reverse_iterator last);
    // Forgets the offsets from end on, or before first.
    void CutAt(int64_t end);
    void DropBefore(int64_t first);

    std::deque<TVector> offsets;
    int64_t base = 0;
    int64_t *bytes; // the history's count of the bytes it holds
};

struct TBodyState {
    TBodyValues values;
    TVector force{0, 0, 0}; // the last step's, which the frame's arrow shows
    // The track: trackPoints nodes, the newest holding trackNewest, the older
    // ones the offsets log[logEnd - 1] (newest) down to
    // log[logEnd - trackPoints + 1].
    int32_t trackPoints = 0;
    TVector trackNewest{0, 0, 0};
    std::shared_ptr<TTrackLog> log;
    int64_t logEnd = 0;
    // The body's track stamp and recorded points when the copy was taken
    // (TPlanet::TrackStamp, TrackRecords): a later copy of a track that went
    // on from this one takes only its new points.
    uint64_t trackStamp = 0, trackRecords = 0;

    int64_t TrackStart() const { return logEnd - (trackPoints - 1); }
};

// Everything the system is at one moment, and what the window showed of it:
// the Track field's text and the name in the name box.
struct TUniverseState {
    std::vector<TBodyState> bodies; // in list order, newest first
    int sitOn = -1, lookAt = -1;    // index in bodies, or -1 for none
    double gravity = 0, velocityUnit = 0, timeScale = 0, massUnit = 0, forceScale = 0,
           distanceUnit = 0;
    int32_t trackLength = 0, frameTrackLength = 0;
    TIntegrator integrator = TIntegrator::Euler;
    TCollisions collisions = TCollisions::None;
    double elapsed = 0;
    QString epoch;
    TIntegratorState integratorState;
    QString trackText, nameText;
};

// Whether two copies hold the same bits everywhere.
bool SameState(const TUniverseState &a, const TUniverseState &b);

// Puts state into u, bit for bit. Bodies of the same names in the same order
// are written in place; otherwise every body is made anew, oldest first, and
// made is called for each new one; returns whether they were. Nothing in it
// can fail but an allocation. The picture then comes from u.Repaint(): the
// frame the state was taken after, drawn again without moving the camera or
// recording track points.
bool RestoreState(TUniverse &u, TUniverse **ref, const TUniverseState &state,
                  const std::function<void(TPlanet *)> &made);

class THistory {
public:
    enum class Kind {
        Origin, // a state that no step leads to: the start, or a moment before a change
        Change, // the state a named change left
        Tick,   // the state a tick left, in a run
    };
    struct Entry {
        Kind kind;
        QString name; // a change's name, for "Undo <name>"
        int run = 0;  // a tick's run
        TUniverseState state;
        int64_t bytes = 0; // what the entry itself holds, its track logs apart
        // A tick's: the moment (Dropped() + index) of the first tick of its
        // run's unbroken stretch, which may have been dropped since.
        int64_t firstTick = 0;
    };

    static constexpr int64_t kDefaultBudget = int64_t(256) << 20;

    explicit THistory(int64_t budget = kDefaultBudget);
    ~THistory();
    THistory(const THistory &) = delete;
    THistory &operator=(const THistory &) = delete;

    // Takes a copy of u (with the window's texts) as the timeline's only
    // entry: the start, or a system just opened without a way back.
    void Reset(const TUniverse &u, const QString &trackText, const QString &nameText);

    // A change in two halves: Begin takes a copy of the state before it,
    // Commit one of the state after it and makes the change the newest step,
    // dropping what could be redone. A change that does not happen is
    // simply never committed. With merge, a change of the same name just
    // committed, with nothing in between, takes the new state instead of
    // becoming a step of its own (typing into one field).
    void Begin(const TUniverse &u, const QString &trackText, const QString &nameText);
    void Commit(const QString &name, const TUniverse &u, const QString &trackText,
                const QString &nameText, bool merge = false);

    // A run begins: what could be redone goes, and the state the run starts
    // from is kept. Each tick of it then records the state it left.
    void BeginRun(const TUniverse &u, const QString &trackText, const QString &nameText);
    void RecordTick(const TUniverse &u, const QString &trackText, const QString &nameText);

    // Where Undo, Redo, Back one tick and Forward one tick lead from the
    // entry shown, or -1 where there is nothing to do. drifted says whether
    // the system has changed since that entry was shown (a frame, a failed
    // tick): then Back leads to the entry itself.
    int UndoTarget() const;
    int RedoTarget() const;
    int BackTarget(bool drifted) const;
    int ForwardTarget() const;
    // The names of the steps Undo and Redo take back or do again.
    QString UndoName() const;
    QString RedoName() const;

    // Makes entry i the one shown; the caller restores its state.
    void MoveTo(int i);

    int Count() const { return int(m_entries.size()); }
    int Current() const { return m_current; }
    const Entry &At(int i) const { return m_entries[size_t(i)]; }
    // Whether u (with the texts) is exactly the entry shown.
    bool Shows(const TUniverse &u, const QString &trackText, const QString &nameText);

    int64_t Bytes() const { return m_bytes + m_logBytes; }
    int64_t Budget() const { return m_budget; }
    void SetBudget(int64_t budget);
    // Entries dropped from the front so far: entry i is the history's moment
    // Dropped() + i, counted from its first entry ever.
    int64_t Dropped() const { return m_dropped; }
    // Which tick of its run's unbroken stretch entry i is, from 1, counting
    // those dropped since; 0 for an entry that is no tick.
    int64_t TickOfRun(int i) const;

private:
    TUniverseState Capture(const TUniverse &u, const TUniverseState *previous,
                           const QString &trackText, const QString &nameText);
    bool CaptureGoingOn(const TPlanet &b, const TBodyState *previous, TBodyState &body);
    TBodyState CaptureBody(const TPlanet &b, const std::vector<const TTrackPoint *> &nodes,
                           const TBodyState *previous);
    int64_t EntryBytes(const TUniverseState &state, const TUniverseState *previous) const;
    void Append(Kind kind, const QString &name, int run, TUniverseState state,
                int64_t firstTick = 0);
    // Drops the entries after the one shown, keeping what the states in kept,
    // not yet in the timeline, hold of the logs.
    void DropRedo(std::initializer_list<const TUniverseState *> kept);
    void KeepWithinBudget();
    const TUniverseState *Latest() const;
    int StepStart(int i) const;

    std::deque<Entry> m_entries;
    int m_current = -1;
    int m_run = 0;
    // The state Begin took, until Commit uses it.
    std::unique_ptr<TUniverseState> m_pending;
    int64_t m_bytes = 0;    // the entries' own bytes
    int64_t m_logBytes = 0; // the track logs' offsets
    int64_t m_budget;
    int64_t m_dropped = 0;
    // Scratch of Capture: the bodies whose tracks are walked whole, their
    // places and their bodies in the copy before, their nodes newest first,
    // and the new offsets of a track that went on.
    std::vector<const TPlanet *> m_walked;
    std::vector<std::pair<size_t, const TBodyState *>> m_walkedAt;
    std::vector<std::vector<const TTrackPoint *>> m_nodes;
    std::vector<const TVector *> m_fresh;
};
