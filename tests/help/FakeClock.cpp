/*
 * Holds at most one pending wake and runs it on the caller's own stack; a later WakeAt replaces
 * the earlier one.
 */
#include "tests/help/FakeClock.h"

#include <algorithm>

namespace help_test {

qint64 FakeClock::NowMs() const {
    return m_now;
}

void FakeClock::WakeAt(qint64 dueMs, std::function<void()> wake) {
    m_due = dueMs;
    m_wake = std::move(wake);
}

void FakeClock::Advance(qint64 milliseconds) {
    const qint64 target = m_now + milliseconds;
    while (m_wake && m_due <= target) {
        // An overdue wake must not turn the clock back.
        m_now = std::max(m_now, m_due);
        // Taken out before the call, because wake() may call WakeAt again; clearing afterwards
        // would lose that new wake.
        const std::function<void()> wake = std::move(m_wake);
        m_wake = nullptr;
        wake();
    }
    m_now = target;
}

void FakeClock::JumpThenWake(qint64 milliseconds) {
    m_now += milliseconds;
    Advance(0);
}

bool FakeClock::WakePending() const {
    return static_cast<bool>(m_wake);
}

} // namespace help_test
