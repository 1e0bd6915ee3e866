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

// The cores this program may use, as the system reports them (1 to 16).
int Cores();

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
    // Runs pieces 0 .. count - 1 of phase (0 or 1) with whichever workers
    // come, doing the first and all that nobody else took; returns once all
    // are done.
    void RunPhase(unsigned phase, int count);
    // The flags that the workers' pieces of this run raised.
    unsigned Flags() const { return m_flags.load(std::memory_order_acquire); }
    // Lets the workers go back to sleep.
    void EndRun() { m_active.store(false, std::memory_order_relaxed); }

private:
    struct Run {
        TDoPiece doPiece = nullptr;
        void *work = nullptr;
        unsigned number = 0;
        std::fenv_t env{};
    };

    void Work();

    // What the hand-over between threads touches, each on a line of its own.
    alignas(64) std::atomic<uint64_t> m_state{0}; // epoch, phase, count, next piece
    alignas(64) std::atomic<int> m_done{0};
    alignas(64) std::atomic<unsigned> m_flags{0};
    std::atomic<bool> m_active{false};
    uint64_t m_epoch = 0;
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
