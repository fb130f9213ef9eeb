/*
 * Lets the script wait in a local event loop; the first Wait calls the hold hook, and the
 * destructor calls release if there was a wait.
 */
#include "help/ScriptPause.h"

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
    // Later waits skip the hook, so hold and release stay paired.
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

} // namespace help
