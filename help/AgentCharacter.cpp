/*
 * Plays a character's requests one after another on a millisecond timeline. The public calls put
 * requests in a queue and ask the clock for a wake; Advance, run at each wake, ends what is due,
 * starts what comes next, updates position, balloon and frame, and books the next wake. Start and
 * Finish are given scheduled times rather than the time of the wake, so their results do not
 * depend on how late it came. The animation pointer obtained from m_data is kept between wakes, so
 * the character data must stay unchanged while the object lives.
 */
#include "help/AgentCharacter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <QEasingCurve>
#include <QGuiApplication>
#include <QScreen>

#include "help/AgentError.h"
#include "help/CharacterWindow.h"
#include "help/PlayerClock.h"
#include "help/SpeechBalloon.h"

using namespace Qt::StringLiterals;

namespace help {

namespace {

// Stands for "no end or change scheduled"; when nothing earlier is due, ScheduleWake books no wake
// at all.
constexpr qint64 kOpenEnded = std::numeric_limits<qint64>::max();
// Position updates of a glide: about 60 a second.
constexpr qint64 kMoveStepMs = 16;
// A 400 pixel glide takes 500 ms; from 960 pixels on, the limit of 1200 ms holds and the glide
// gets faster instead.
constexpr int kGlidePixelsPerSecond = 800;
constexpr int kLongestGlideMs = 1200;
// Up to 20 characters the talk lasts the shortest time; from 134 characters on it lasts the
// longest.
constexpr int kTalkMsPerCharacter = 60;
constexpr int kShortestTalkMs = 1200;
constexpr int kLongestTalkMs = 8000;
// Up to 41 characters give the shortest linger, 100 give 6000 ms, and 167 or more give the
// longest.
constexpr int kReadMsPerCharacter = 60;
constexpr int kShortestLingerMs = 2500;
constexpr int kLongestLingerMs = 10000;
// Where a character first appears: this far inside the lower right corner.
constexpr int kCornerMargin = 24;

QRect ScreenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The frame to show at some moment, and the absolute clock time at which another step takes over.
struct FrameAtTime {
    int frame = 0;
    qint64 nextChangeMs = kOpenEnded;
};

// Needs at least one step, and for a looping animation a total above zero, since the total is a
// divisor. Example: steps of 100 and 200 ms, looping from 1000, asked at 1450: the second cycle
// began at 1300, 150 ms into it the second step shows, and the next change is at 1600.
FrameAtTime FrameAt(const Animation& animation, qint64 startMs, bool loops, qint64 now) {
    const qint64 total = animation.TotalMs();
    const qint64 elapsed = std::max<qint64>(0, now - startMs);
    // An animation that does not loop holds its last frame once its time is over.
    if (!loops && elapsed >= total)
        return {animation.steps.back().frame, kOpenEnded};
    const qint64 cycleStart = startMs + (elapsed / total) * total;
    const qint64 inCycle = elapsed % total;
    qint64 stepStart = 0;
    for (const AnimationStep& step : animation.steps) {
        if (inCycle < stepStart + step.durationMs)
            return {step.frame, cycleStart + stepStart + step.durationMs};
        stepStart += step.durationMs;
    }
    return {animation.steps.back().frame, kOpenEnded};
}

// Names match in any case and with spaces around them, so "play, MOVE" gives Play and Move. Text
// of spaces alone counts as empty and selects every kind. An empty item, as in "Play,,Move", is an
// unknown type and throws.
std::set<RequestKind> ParseTypes(const QString& types) {
    const std::pair<QStringView, RequestKind> names[] = {
        {u"Play", RequestKind::Play}, {u"Move", RequestKind::Move}, {u"Speak", RequestKind::Speak},
        {u"Show", RequestKind::Show}, {u"Hide", RequestKind::Hide},
    };
    std::set<RequestKind> kinds;
    if (types.trimmed().isEmpty()) {
        for (const auto& name : names)
            kinds.insert(name.second);
        return kinds;
    }
    for (const QString& part : types.split(u',')) {
        const QString type = part.trimmed();
        const auto known = std::find_if(std::begin(names), std::end(names), [&](const auto& n) {
            return type.compare(n.first, Qt::CaseInsensitive) == 0;
        });
        if (known == std::end(names)) {
            throw AgentError("StopAll: unknown request type \"" + type.toStdString() +
                             "\" (known: Play, Move, Speak, Show, Hide)");
        }
        kinds.insert(known->second);
    }
    return kinds;
}

} // namespace

QString KindName(RequestKind kind) {
    switch (kind) {
    case RequestKind::Show:
        return u"Show"_s;
    case RequestKind::Hide:
        return u"Hide"_s;
    case RequestKind::Move:
        return u"Move"_s;
    case RequestKind::Speak:
        return u"Speak"_s;
    case RequestKind::Play:
        return u"Play"_s;
    }
    return {};
}

AgentCharacter::AgentCharacter(CharacterData data, std::unique_ptr<PlayerClock> clock)
    : m_data(std::move(data))
    , m_clock(std::move(clock))
    , m_window(std::make_unique<CharacterWindow>(m_data.frameSize))
    , m_balloon(std::make_unique<SpeechBalloon>()) {
    // Named, so that the desktop and its tools can tell the two windows apart.
    m_window->setWindowTitle(m_data.id);
    m_balloon->setWindowTitle(m_data.id + u" says"_s);
    // Worked out once per frame and kept at the same index as the frame, which ShowFrameAt relies
    // on.
    for (const QImage& frame : m_data.frames)
        m_covered.push_back(CoveredRegion(frame));
    // A character without a rest pose cannot be constructed: this throws AgentError.
    m_animation = &RequireAnimation(QString::fromUtf16(character_file::kRestPose));
    m_idleSinceMs = m_clock->NowMs();
    m_animationStartMs = m_idleSinceMs;
    const QRect area = ScreenArea();
    // The hot spot is added because m_position is where the hot spot lies, while the margin is
    // meant for the window's edges.
    m_position = area.bottomRight() - QPoint(m_data.frameSize.width(), m_data.frameSize.height()) -
                 QPoint(kCornerMargin, kCornerMargin) + m_data.hotSpot;
    // No frame has this index, so the call below hands the window its first image even when that
    // is frame 0.
    m_frame = -1;
    ShowFrameAt(m_idleSinceMs);
    PlaceWindow();
    // A click only queues a Hide, so requests queued earlier still play first.
    connect(m_window.get(), &CharacterWindow::Clicked, this, [this] { Hide(false); });
}

// Defined here because the header only declares the clock and window classes, and unique_ptr needs
// the complete types to delete them.
AgentCharacter::~AgentCharacter() = default;

int AgentCharacter::Show(bool fast) {
    AgentRequest request;
    request.kind = RequestKind::Show;
    request.fast = fast;
    return Queue(std::move(request));
}

int AgentCharacter::Hide(bool fast) {
    AgentRequest request;
    request.kind = RequestKind::Hide;
    request.fast = fast;
    return Queue(std::move(request));
}

int AgentCharacter::MoveTo(int x, int y, int speed) {
    if (speed < 0)
        throw AgentError("MoveTo: the speed " + std::to_string(speed) + " is negative");
    AgentRequest request;
    request.kind = RequestKind::Move;
    request.target = QPoint(x, y);
    request.speed = speed;
    return Queue(std::move(request));
}

// The url is not used for playing; it travels with the request to whoever listens to
// RequestQueued.
int AgentCharacter::Speak(const QString& text, const QString& url) {
    AgentRequest request;
    request.kind = RequestKind::Speak;
    request.text = text;
    request.url = url;
    return Queue(std::move(request));
}

int AgentCharacter::Play(const QString& animation) {
    // Checked now so that an unknown name fails in the caller and not later in Start, which runs
    // from a clock wake.
    RequireAnimation(animation);
    AgentRequest request;
    request.kind = RequestKind::Play;
    request.animation = animation;
    return Queue(std::move(request));
}

void AgentCharacter::AnchorTo(QWindow& owner) {
    AnchorFloatingWindow(*m_window, owner);
    AnchorFloatingWindow(*m_balloon, owner);
}

void AgentCharacter::PlaceAt(QPoint point) {
    m_position = point;
    PlaceWindow();
}

void AgentCharacter::StopAll(const QString& types) {
    // Parsed before anything else, so an unknown type throws while the queue is untouched and no
    // signal has gone out.
    const std::set<RequestKind> kinds = ParseTypes(types);
    Q_EMIT StopRequested(types);
    // Requests that have ended by now end normally first.
    Advance();
    const qint64 now = m_clock->NowMs();
    std::deque<Pending> kept;
    std::vector<int> dropped;
    for (Pending& pending : m_queue) {
        if (kinds.count(pending.request.kind) != 0)
            dropped.push_back(pending.request.id);
        else
            kept.push_back(std::move(pending));
    }
    m_queue = std::move(kept);
    if (m_running && kinds.count(m_running->request.kind) != 0) {
        // Brings a glide to the point reached by now; Finish leaves the position alone for a move
        // that was cut short, so the character stops there.
        ApplyRunning(now);
        Finish(false, now);
    }
    // Reported only after the queue has its new content, so a slot that asks Busy gets an
    // up-to-date answer.
    for (const int id : dropped)
        Q_EMIT RequestFinished(id, false);
    Advance();
}

const CharacterData& AgentCharacter::Data() const {
    return m_data;
}

bool AgentCharacter::Visible() const {
    return m_visible;
}

QPoint AgentCharacter::Position() const {
    return m_position;
}

int AgentCharacter::CurrentFrame() const {
    return m_frame;
}

QString AgentCharacter::BalloonText() const {
    return m_balloon->isVisible() ? m_balloon->Text() : QString();
}

bool AgentCharacter::Busy() const {
    return m_running.has_value() || !m_queue.empty();
}

CharacterWindow& AgentCharacter::Window() {
    return *m_window;
}

SpeechBalloon& AgentCharacter::Balloon() {
    return *m_balloon;
}

// Takes the longer of speed and the glide time. From (0, 0) to (300, 400) is 500 pixels, or 625
// ms: speed 0 gives 625, speed 1000 gives 1000. A move to the same point with speed 0 lasts 0 ms.
int AgentCharacter::MoveDurationMs(QPoint from, QPoint to, int speed) {
    const QPoint delta = to - from;
    const double distance = std::hypot(delta.x(), delta.y());
    const int glide = static_cast<int>(
        std::min<double>(kLongestGlideMs, distance * 1000.0 / kGlidePixelsPerSecond));
    return std::max(speed, glide);
}

// Lengths are capped first so that the products cannot overflow.
int AgentCharacter::TalkDurationMs(const QString& text) {
    const qsizetype length = std::min<qsizetype>(text.size(), kLongestTalkMs);
    return std::clamp(static_cast<int>(length) * kTalkMsPerCharacter, kShortestTalkMs,
                      kLongestTalkMs);
}

int AgentCharacter::BalloonLingerMs(const QString& text) {
    const qsizetype length = std::min<qsizetype>(text.size(), kLongestLingerMs);
    return std::clamp(static_cast<int>(length) * kReadMsPerCharacter, kShortestLingerMs,
                      kLongestLingerMs);
}

int AgentCharacter::Queue(AgentRequest request) {
    request.id = m_nextId++;
    const qint64 now = m_clock->NowMs();
    // The queue time is kept so that Advance does not start the request at a moment before it was
    // made.
    m_queue.push_back({request, now});
    Q_EMIT RequestQueued(request);
    // Playing starts from the event loop: the call itself returns at once.
    m_clock->WakeAt(now, [this] { Advance(); });
    return request.id;
}

// One late wake can pass through several requests. If one ends at 1000 and the next, queued at 200
// and 500 ms long, is waiting, a wake at 1700 ends the first at 1000, starts the second at 1000
// and ends it at 1500, all in the same loop. Only then are position, balloon and frame brought to
// the present.
void AgentCharacter::Advance() {
    const qint64 now = m_clock->NowMs();
    for (;;) {
        if (m_running) {
            if (m_running->endMs > now)
                break;
            Finish(true, m_running->endMs);
            continue;
        }
        if (m_queue.empty())
            break;
        Pending next = std::move(m_queue.front());
        m_queue.pop_front();
        Start(std::move(next.request), std::max(m_idleSinceMs, next.queuedMs));
    }
    ApplyRunning(now);
    if (m_balloonCloseMs >= 0 && now >= m_balloonCloseMs)
        CloseBalloon();
    ShowFrameAt(now);
    ScheduleWake(now);
}

// The time at may lie in the past. The end starts out equal to it, so a fast Show or Hide has no
// length and ends in the same pass of Advance.
void AgentCharacter::Start(AgentRequest request, qint64 at) {
    Running running;
    running.startMs = at;
    running.endMs = at;
    running.moveFrom = m_position;
    const Animation* animation = nullptr;
    bool loops = false;
    switch (request.kind) {
    case RequestKind::Show:
        m_visible = true;
        PlaceWindow();
        m_window->show();
        if (!request.fast)
            animation = &RequireAnimation(QString::fromUtf16(character_file::kShow));
        break;
    case RequestKind::Hide:
        // The hide animation is optional, unlike the others: without it the request ends at once
        // and the window just disappears.
        if (!request.fast)
            animation = m_data.FindAnimation(QStringView(character_file::kHide));
        break;
    case RequestKind::Move: {
        const int duration = MoveDurationMs(m_position, request.target, request.speed);
        running.endMs = at + duration;
        if (duration > 0) {
            animation = &RequireAnimation(QString::fromUtf16(character_file::kMove));
            loops = true;
        }
        break;
    }
    case RequestKind::Speak:
        running.endMs = at + TalkDurationMs(request.text);
        animation = &RequireAnimation(QString::fromUtf16(character_file::kSpeak));
        loops = true;
        m_balloon->SetText(request.text);
        m_balloonCloseMs = running.endMs + BalloonLingerMs(request.text);
        // While the character is hidden the talk still takes its time, but no balloon is shown.
        if (m_visible) {
            m_balloon->Follow(m_window->geometry(), ScreenArea());
            m_balloon->show();
        }
        break;
    case RequestKind::Play:
        animation = &RequireAnimation(request.animation);
        loops = animation->loops;
        running.endMs = kOpenEnded; // a looping one plays until stopped
        break;
    }
    if (animation != nullptr) {
        m_animation = animation;
        m_animationStartMs = at;
        m_animationLoops = loops;
        // An animation played once sets the length of its request; a looping one keeps the end
        // chosen in the switch.
        if (!loops)
            running.endMs = at + animation->TotalMs();
    }
    running.request = std::move(request);
    const int id = running.request.id;
    m_running = std::move(running);
    Q_EMIT RequestStarted(id);
}

void AgentCharacter::Finish(bool completed, qint64 at) {
    // Taken out and cleared first, so that slots of RequestFinished find this request no longer
    // running.
    const Running finished = std::move(*m_running);
    m_running.reset();
    switch (finished.request.kind) {
    case RequestKind::Move:
        if (completed) {
            // The last step of a glide may lie short of the target, so a completed move is put
            // exactly on it.
            m_position = finished.request.target;
            PlaceWindow();
        }
        break;
    case RequestKind::Hide:
        // Applies to a Hide cut short by StopAll as well: the character is hidden either way.
        m_visible = false;
        m_window->hide();
        CloseBalloon();
        break;
    case RequestKind::Speak:
        // After a completed talk the balloon stays until m_balloonCloseMs, even while later
        // requests play.
        if (!completed)
            CloseBalloon();
        break;
    case RequestKind::Show:
    case RequestKind::Play:
        break;
    }
    m_animation = &RequireAnimation(QString::fromUtf16(character_file::kRestPose));
    m_animationStartMs = at;
    m_animationLoops = true;
    m_idleSinceMs = at;
    Q_EMIT RequestFinished(finished.request.id, completed);
}

// Recomputes the position from the start point each time, so rounding does not add up. The easing
// is slow at both ends: a quarter of the way through the time, a 400 pixel glide has covered 50
// pixels.
void AgentCharacter::ApplyRunning(qint64 now) {
    if (!m_running || m_running->request.kind != RequestKind::Move)
        return;
    const qint64 span = m_running->endMs - m_running->startMs;
    const double progress =
        span <= 0 ? 1.0 : std::clamp(double(now - m_running->startMs) / double(span), 0.0, 1.0);
    const double eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(progress);
    const QPoint from = m_running->moveFrom;
    const QPoint delta = m_running->request.target - from;
    m_position = from + QPoint(static_cast<int>(std::lround(delta.x() * eased)),
                               static_cast<int>(std::lround(delta.y() * eased)));
    PlaceWindow();
}

void AgentCharacter::ShowFrameAt(qint64 now) {
    const int frame = FrameAt(*m_animation, m_animationStartMs, m_animationLoops, now).frame;
    if (frame != m_frame) {
        m_frame = frame;
        const auto index = static_cast<std::size_t>(frame);
        m_window->SetFrame(m_data.frames.at(index), m_covered.at(index));
    }
}

void AgentCharacter::PlaceWindow() {
    // With the hot spot at (60, 90) inside the frame, position (500, 400) puts the window's corner
    // at (440, 310).
    m_window->move(m_position - m_data.hotSpot);
    if (m_balloon->isVisible())
        m_balloon->Follow(m_window->geometry(), ScreenArea());
}

void AgentCharacter::CloseBalloon() {
    // A negative time means that no closing is pending; Advance and ScheduleWake both test for it.
    m_balloonCloseMs = -1;
    m_balloon->hide();
}

// Books the earliest of the next frame change, the end of the request, the next glide step and the
// balloon's closing.
void AgentCharacter::ScheduleWake(qint64 now) {
    qint64 due = FrameAt(*m_animation, m_animationStartMs, m_animationLoops, now).nextChangeMs;
    if (m_running) {
        due = std::min(due, m_running->endMs);
        if (m_running->request.kind == RequestKind::Move)
            due = std::min(due, now + kMoveStepMs);
    } else if (!m_queue.empty()) {
        due = now;
    }
    if (m_balloonCloseMs >= 0)
        due = std::min(due, m_balloonCloseMs);
    if (due != kOpenEnded)
        m_clock->WakeAt(std::max(due, now), [this] { Advance(); });
}

const Animation& AgentCharacter::RequireAnimation(const QString& name) const {
    const Animation* animation = m_data.FindAnimation(name);
    if (animation == nullptr) {
        throw AgentError("the character \"" + m_data.id.toStdString() + "\" has no animation \"" +
                         name.toStdString() + "\"");
    }
    return *animation;
}

} // namespace help
