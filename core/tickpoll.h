// SPDX-License-Identifier: GPL-3.0-or-later
// A tick's poll asked every few milliseconds of work, not at every step: one
// clock read a call.
#pragma once

#include "core/universe.h"

#include <chrono>

class TPollClock {
public:
    explicit TPollClock(const TTickPoll &poll) : m_poll(poll) {}

    // Whether the tick goes on, with done (0 to 1) of it done: the poll's
    // answer when it is due, true otherwise.
    bool Go(double done)
    {
        if (!m_poll)
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last < kInterval)
            return true;
        m_last = now;
        return m_poll(done);
    }

private:
    static constexpr std::chrono::milliseconds kInterval{4};
    const TTickPoll &m_poll;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};
