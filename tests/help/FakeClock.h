#pragma once

#include <functional>

#include "help/PlayerClock.h"

namespace help_test {

// A clock that only moves when told; wakes fall due in order as it moves.
class FakeClock final : public help::PlayerClock {
public:
    qint64 NowMs() const override;
    void WakeAt(qint64 dueMs, std::function<void()> wake) override;

    // Moves the clock forward, running every wake that falls due on the way
    // at its own time.
    void Advance(qint64 milliseconds);
    // Moves the clock forward at once and only then runs the wake that fell
    // due, as a real timer does after the thread was blocked.
    void JumpThenWake(qint64 milliseconds);
    bool WakePending() const;

private:
    qint64 m_now = 0;
    qint64 m_due = -1;
    std::function<void()> m_wake;
};

} // namespace help_test
