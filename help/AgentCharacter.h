#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include "help/AgentRequest.h"
#include "help/CharacterFile.h"

class QWindow;

namespace help {

class CharacterWindow;
class PlayerClock;
class SpeechBalloon;

// A loaded character: every call returns at once and queues a request, and
// the requests play one after the other, in order, driven by the clock.
// Errors (an unknown animation or request type) are thrown as AgentError at
// the call, before anything is queued.
class AgentCharacter : public QObject {
    Q_OBJECT

public:
    AgentCharacter(CharacterData data, std::unique_ptr<PlayerClock> clock);
    ~AgentCharacter() override;

    int Show(bool fast);
    int Hide(bool fast);
    // Glides until the hot spot is at x, y (screen coordinates). speed is the
    // move's duration in milliseconds; a longer glide is used where that
    // would be too fast to follow (see MoveDurationMs).
    int MoveTo(int x, int y, int speed);
    int Speak(const QString& text, const QString& url);
    int Play(const QString& animation);
    // Where windows cannot be placed on the screen: the character and its
    // balloon become popups of owner, placed relative to it. Before Show.
    void AnchorTo(QWindow& owner);
    // Puts the hot spot at point at once, outside the queue: where the
    // character stands when it cannot walk. Not while a move plays.
    void PlaceAt(QPoint point);
    // Stops the queued and the running requests of the types, a comma
    // separated list of "Play", "Move", "Speak", "Show" and "Hide"; an empty
    // text stops all of them.
    void StopAll(const QString& types);

    const CharacterData& Data() const;
    bool Visible() const;
    QPoint Position() const; // where the hot spot is, in screen coordinates
    int CurrentFrame() const;
    QString BalloonText() const; // empty while no balloon is shown
    bool Busy() const;           // a request is running or queued
    CharacterWindow& Window();
    SpeechBalloon& Balloon();

    static int MoveDurationMs(QPoint from, QPoint to, int speed);
    static int TalkDurationMs(const QString& text);
    // How long the balloon stays open after the talk has ended.
    static int BalloonLingerMs(const QString& text);

Q_SIGNALS:
    void RequestQueued(const help::AgentRequest& request);
    void RequestStarted(int id);
    // completed is false when StopAll cut the request short.
    void RequestFinished(int id, bool completed);
    void StopRequested(const QString& types);

private:
    struct Pending {
        AgentRequest request;
        qint64 queuedMs = 0;
    };
    struct Running {
        AgentRequest request;
        qint64 startMs = 0;
        qint64 endMs = 0;
        QPoint moveFrom;
    };

    int Queue(AgentRequest request);
    void Advance();
    void Start(AgentRequest request, qint64 at);
    void Finish(bool completed, qint64 at);
    void ApplyRunning(qint64 now);
    void ShowFrameAt(qint64 now);
    void PlaceWindow();
    void CloseBalloon();
    void ScheduleWake(qint64 now);
    const Animation& RequireAnimation(const QString& name) const;

    CharacterData m_data;
    std::vector<QRegion> m_covered; // per frame
    std::unique_ptr<PlayerClock> m_clock;
    std::unique_ptr<CharacterWindow> m_window;
    std::unique_ptr<SpeechBalloon> m_balloon;
    std::deque<Pending> m_queue;
    std::optional<Running> m_running;
    int m_nextId = 1;
    bool m_visible = false;
    QPoint m_position;
    // The animation on screen: the running request's, or the rest pose.
    const Animation* m_animation = nullptr;
    qint64 m_animationStartMs = 0;
    bool m_animationLoops = true;
    int m_frame = 0;
    qint64 m_balloonCloseMs = -1;
    // When the last request ended: after a late wake the next one starts
    // there (or when it was queued, if later), so the schedule stays exact.
    qint64 m_idleSinceMs = 0;
};

} // namespace help
