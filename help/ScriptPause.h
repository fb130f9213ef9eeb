#pragma once

#include <functional>

namespace help {

// A pause of the help script: the character plays on while the script waits.
// Tests pass a pause that only records its length.
class ScriptPause {
public:
    ScriptPause() = default;
    ScriptPause(const ScriptPause&) = delete;
    ScriptPause& operator=(const ScriptPause&) = delete;
    virtual ~ScriptPause();

    virtual void Wait(int milliseconds) = 0;
};

// What the window does with its refresh timer while the script pauses: hold
// it at the first pause and release it when the pause object goes away, so
// that no refresh (a blocking quote request) runs in the middle of the script.
struct TimerHooks {
    std::function<void()> hold;
    std::function<void()> release;
};

// The real pause: a local event loop that excludes user input for the stated
// time. Timers and paints run, so the character plays; clicks and keys wait
// in the queue until the script is over. Create one per run of the script.
class EventLoopPause final : public ScriptPause {
public:
    explicit EventLoopPause(TimerHooks hooks = {});
    ~EventLoopPause() override;

    void Wait(int milliseconds) override;

private:
    TimerHooks m_hooks;
    bool m_holding = false;
};

} // namespace help
