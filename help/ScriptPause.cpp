#include "help/ScriptPause.h"

#include <memory>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace help {

ScriptPause::~ScriptPause() = default;

EventLoopPause::EventLoopPause(TimerHooks hooks)
    : m_hooks(std::move(hooks)) {}

EventLoopPause::~EventLoopPause() {
    if (m_holding && m_hooks.release)
        m_hooks.release();
}

void EventLoopPause::Wait(int milliseconds) {
    if (!m_holding) {
        m_holding = true;
        if (m_hooks.hold)
            m_hooks.hold();
    }
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    end.start(milliseconds);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

TimerHooks HoldPeriodicTimer(QTimer& timer, std::function<void()> tick) {
    struct Held {
        bool wasActive = false;
        int remainingMs = 0;
        QElapsedTimer since;
    };
    auto held = std::make_shared<Held>();
    TimerHooks hooks;
    hooks.hold = [&timer, held] {
        held->wasActive = timer.isActive();
        held->remainingMs = timer.remainingTime();
        held->since.start();
        timer.stop();
    };
    hooks.release = [&timer, held, tick = std::move(tick)] {
        if (!held->wasActive)
            return;
        timer.start();
        if (held->since.elapsed() >= held->remainingMs)
            QTimer::singleShot(0, &timer, tick);
    };
    return hooks;
}

} // namespace help
