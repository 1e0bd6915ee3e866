// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/workers.h"

#include "platform/errors.h"

#include <algorithm>

int Cores() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u)); }

void Relax(int &spins)
{
    if (++spins < 4000) {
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
    m_done.store(0, std::memory_order_relaxed);
    const uint64_t epoch = ++m_epoch;
    m_state.store(epoch << 32 | uint64_t(phase & 1) << 31 | uint64_t(count) << 16 | 1u,
                  std::memory_order_release);
    m_run.doPiece(m_run.work, phase, 0);
    int mine = 1;
    for (;;) {
        const uint64_t claim = m_state.fetch_add(1, std::memory_order_acq_rel);
        const int piece = int(claim & 0xFFFF);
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
            const uint64_t state = m_state.load(std::memory_order_acquire);
            const int count = int(state >> 16 & 0x7FFF);
            if (int(state & 0xFFFF) >= count) {
                Relax(spins);
                continue;
            }
            const uint64_t claim = m_state.fetch_add(1, std::memory_order_acq_rel);
            const int piece = int(claim & 0xFFFF);
            if (piece >= int(claim >> 16 & 0x7FFF))
                continue;
            // Claimed: the run is that of the claim.
            if (envRun != m_run.number) {
                envRun = m_run.number;
                std::fesetenv(&m_run.env);
                fp::ClearFlags();
            }
            m_run.doPiece(m_run.work, unsigned(claim >> 31 & 1), piece);
            if (const unsigned raised = fp::RaisedFlags()) {
                m_flags.fetch_or(raised, std::memory_order_relaxed);
                fp::ClearFlags();
            }
            m_done.fetch_add(1, std::memory_order_release);
            spins = 0;
        }
    }
}
