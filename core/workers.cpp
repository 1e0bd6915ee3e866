// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/workers.h"

#include "platform/errors.h"

#include <algorithm>
#include <cassert>

int Cores()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(kMostCores)));
}

// A thread waiting for another to hand over work (between two phases of a
// step, or two steps, a microsecond or a few) spins: a sleep and a wake-up
// would cost several microseconds or more each time. 4000 pauses last about
// 80 µs on an AMD Zen 5 (20 ns each; Intel cores since Skylake pause longer),
// far longer than such a hand-over; a wait that outlasts them is something
// else (the asking thread timing a chunk alone, another program holding the
// core), and the core is offered to whoever needs it at every turn from then
// on.
constexpr int kSpinsBeforeYield = 4000;

void Relax(int &spins)
{
    if (++spins < kSpinsBeforeYield) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    } else {
        std::this_thread::yield();
    }
}

TWorkers &TWorkers::Program()
{
    static TWorkers workers;
    return workers;
}

TWorkers::~TWorkers()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void TWorkers::Ensure(int count)
{
    assert(count < kMostThreads);
    while (int(m_threads.size()) < count)
        m_threads.emplace_back([this] { Work(); });
}

void TWorkers::BeginRun(TDoPiece doPiece, void *work)
{
    {
        std::lock_guard lock(m_mutex);
        m_run = {doPiece, work, ++m_runs, {}};
        std::fegetenv(&m_run.env);
        m_flags.store(0, std::memory_order_relaxed);
        m_active.store(true, std::memory_order_relaxed);
    }
    m_wake.notify_all();
}

void TWorkers::RunPhase(unsigned phase, int count)
{
    assert(count >= 1 && count <= kMostPieces);
    m_done.store(0, std::memory_order_relaxed);
    // Piece 0 is this thread's.
    m_state.store(Pack(phase, count, 1), std::memory_order_release);
    m_run.doPiece(m_run.work, phase, 0);
    int mine = 1;
    for (;;) {
        const uint32_t claim = m_state.fetch_add(1, std::memory_order_acq_rel);
        const int piece = PieceOf(claim);
        if (piece >= count)
            break;
        m_run.doPiece(m_run.work, phase, piece);
        ++mine;
    }
    int spins = 0;
    while (m_done.load(std::memory_order_acquire) + mine < count)
        Relax(spins);
}

void TWorkers::Work()
{
    unsigned seenRun = 0, envRun = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_quit || m_runs != seenRun; });
            if (m_quit)
                return;
            seenRun = m_runs;
        }
        int spins = 0;
        while (m_active.load(std::memory_order_relaxed)) {
            const uint32_t state = m_state.load(std::memory_order_acquire);
            if (PieceOf(state) >= CountOf(state)) {
                Relax(spins);
                continue;
            }
            const uint32_t claim = m_state.fetch_add(1, std::memory_order_acq_rel);
            const int piece = PieceOf(claim);
            if (piece >= CountOf(claim))
                continue;
            // Claimed: the run is that of the claim.
            if (envRun != m_run.number) {
                envRun = m_run.number;
                std::fesetenv(&m_run.env);
                fp::ClearFlags();
            }
            m_run.doPiece(m_run.work, PhaseOf(claim), piece);
            if (const unsigned raised = fp::RaisedFlags()) {
                m_flags.fetch_or(raised, std::memory_order_relaxed);
                fp::ClearFlags();
            }
            m_done.fetch_add(1, std::memory_order_release);
            spins = 0;
        }
    }
}
