/*
 * Turns a wake request into one run of a single-shot QTimer: WakeAt stores the callback and
 * restarts the timer, whose timeout takes the callback out and calls it.
 */
#include "help/PlayerClock.h"

#include <algorithm>
#include <limits>

namespace help {

PlayerClock::~PlayerClock() = default;

EventLoopClock::EventLoopClock() {
    m_elapsed.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        // The handler may ask for the next wake, which replaces m_wake.
        const std::function<void()> wake = std::move(m_wake);
        m_wake = nullptr;
        if (wake)
            wake();
    });
}

qint64 EventLoopClock::NowMs() const {
    return m_elapsed.elapsed();
}

void EventLoopClock::WakeAt(qint64 dueMs, std::function<void()> wake) {
    m_wake = std::move(wake);
    // A due time already past waits 0 ms, so its wake still comes from the event loop and not from
    // inside this call.
    const qint64 wait = std::clamp<qint64>(dueMs - NowMs(), 0, std::numeric_limits<int>::max());
    m_timer.start(static_cast<int>(wait));
}

} // namespace help
