// SPDX-License-Identifier: GPL-3.0-or-later
// Threads that live as long as the program and share work out with the
// thread that asks for it: the pieces of the time step, and the turning of
// the bodies when the camera looks at one.
#pragma once

#include <atomic>
#include <cfenv>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The cores this program may use, as the system reports them, at most
// kMostCores.
int Cores();
// A step shared between threads is timed on one thread against all of them,
// nothing between, and every thread of a phase claims its pieces from one
// word that they all write: the cap keeps "all" sensible on a large machine.
// A step of the largest system (10 000 bodies, about 40 ms on one core)
// split sixteen ways still gives each thread a few milliseconds, while every
// further thread adds its claims on that word to every phase of every step.
// More threads were never timed: the program has been measured on two cores.
constexpr int kMostCores = 16;

// A short wait for another core, then, if that core is busy with someone
// else, a turn for whoever needs this one.
void Relax(int &spins);

// Between runs the workers sleep. During a run they watch for phases, each a
// number of pieces, and take pieces as the asking thread does; whoever comes
// first takes the next, so a worker that the system has not scheduled yet
// costs no more than its pieces, done by the others. Only one thread asks at
// a time.
class TWorkers {
public:
    // Does one piece of a phase. It must not throw; the floating-point flags
    // it leaves raised are collected (Flags).
    using TDoPiece = void (*)(void *work, unsigned phase, int piece);

    // The program's workers.
    static TWorkers &Program();

    ~TWorkers();

    // At least count threads.
    void Ensure(int count);
    // Wakes the workers for a run of phases of work, in the asking thread's
    // floating-point environment.
    void BeginRun(TDoPiece doPiece, void *work);
    // Runs pieces 0 .. count - 1 (count from 1 to kMostPieces) of phase (0
    // or 1) with whichever workers come, doing the first and all that nobody
    // else took; returns once all are done.
    void RunPhase(unsigned phase, int count);
    // The flags that the workers' pieces of this run raised.
    unsigned Flags() const { return m_flags.load(std::memory_order_acquire); }
    // Lets the workers go back to sleep.
    void EndRun() { m_active.store(false, std::memory_order_relaxed); }

    // The most pieces a phase may have.
    static constexpr int kMostPieces = (1 << 15) - 1;

private:
    // The hand-over word of a phase: the next piece to claim in its low 16
    // bits, the phase's piece count in the 15 above and the phase in the top
    // bit. A piece is claimed with one fetch_add, whose result also tells the
    // claimer the phase and the count that piece belongs to, whenever it was
    // stored: a new phase simply overwrites the word.
    static constexpr int kCountShift = 16, kPhaseShift = 31;
    static constexpr uint32_t kPieceMask = (1u << kCountShift) - 1;
    static_assert(kMostPieces == (1 << (kPhaseShift - kCountShift)) - 1,
                  "the count field holds kMostPieces, and no more");
    // Every thread that takes part in a phase claims at most once past its
    // count (it then finds the phase used up and waits for the next), so the
    // next piece never exceeds kMostPieces + threads; the piece field holds
    // that for up to this many threads, the asking one included.
    static constexpr int kMostThreads = int(kPieceMask) - kMostPieces;
    static_assert(kMostCores <= kMostThreads);

    static constexpr uint32_t Pack(unsigned phase, int count, int nextPiece)
    {
        return uint32_t(phase & 1) << kPhaseShift | uint32_t(count) << kCountShift |
               uint32_t(nextPiece);
    }
    static constexpr int PieceOf(uint32_t word) { return int(word & kPieceMask); }
    static constexpr int CountOf(uint32_t word)
    {
        return int(word >> kCountShift & uint32_t(kMostPieces));
    }
    static constexpr unsigned PhaseOf(uint32_t word) { return word >> kPhaseShift; }

    struct Run {
        TDoPiece doPiece = nullptr;
        void *work = nullptr;
        unsigned number = 0;
        std::fenv_t env{};
    };

    void Work();

    // What the hand-over between threads touches, each on a line of its own.
    alignas(64) std::atomic<uint32_t> m_state{0}; // Pack(phase, count, next piece)
    alignas(64) std::atomic<int> m_done{0};
    alignas(64) std::atomic<unsigned> m_flags{0};
    std::atomic<bool> m_active{false};
    Run m_run;
    unsigned m_runs = 0;
    bool m_quit = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::thread> m_threads;
};

// Runs pieces 0 .. count - 1 of body(piece) on up to threads threads, the
// calling one among them, and returns once all are done. body must not
// throw.
template <class Body> void ShareOut(int threads, int count, Body &body)
{
    if (threads <= 1 || count <= 1) {
        for (int piece = 0; piece < count; ++piece)
            body(piece);
        return;
    }
    TWorkers &workers = TWorkers::Program();
    workers.Ensure(threads - 1);
    workers.BeginRun([](void *work, unsigned, int piece) { (*static_cast<Body *>(work))(piece); },
                     &body);
    workers.RunPhase(0, count);
    workers.EndRun();
}
