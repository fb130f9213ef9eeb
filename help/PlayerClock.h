#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QTimer>

namespace help {

// The time base of one character. The player asks to be woken when its next
// frame, move step or request end falls due; tests drive a fake clock.
class PlayerClock {
public:
    PlayerClock() = default;
    PlayerClock(const PlayerClock&) = delete;
    PlayerClock& operator=(const PlayerClock&) = delete;
    virtual ~PlayerClock();

    virtual qint64 NowMs() const = 0;
    // Calls wake once, at or after dueMs; replaces any earlier request.
    virtual void WakeAt(qint64 dueMs, std::function<void()> wake) = 0;
};

// Real time: a precise single-shot QTimer. Timers keep firing while the user
// interface thread waits in a local event loop that excludes user input, so
// the character plays during the help script's pauses.
class EventLoopClock final : public PlayerClock {
public:
    EventLoopClock();

    qint64 NowMs() const override;
    void WakeAt(qint64 dueMs, std::function<void()> wake) override;

private:
    QElapsedTimer m_elapsed;
    QTimer m_timer;
    std::function<void()> m_wake;
};

} // namespace help
