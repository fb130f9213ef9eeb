/*
 * Drives an animated character through its request queue and checks what is shown and when. Most
 * tests build a Stage, queue requests that return an id at once, and then advance a fake clock,
 * which is what makes the requests run. The start and end signals are recorded with the clock's
 * time and compared with durations taken from the character's own data. The last tests use the
 * real event loop instead, for pausing, loading and lifetime.
 */
#include "help/AgentCharacter.h"

#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "help/AgentControl.h"
#include "help/AgentError.h"
#include "help/CharacterFile.h"
#include "help/CharacterWindow.h"
#include "help/PlayerClock.h"
#include "help/ScriptPause.h"
#include "help/SpeechBalloon.h"
#include "tests/help/FakeClock.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString MerlinPath() {
    return QDir(QStringLiteral(CC_BUILD_DATA_DIR)).filePath(u"msagent/chars/merlin.acs"_s);
}

// The file is read on the first call and the result is shared by the whole run, so tests must
// treat it as read-only.
const help::CharacterData& Merlin() {
    static const help::CharacterData data = help::character_file::Read(MerlinPath());
    return data;
}

// The result of the lookup is dereferenced unchecked, so the name must be an animation that exists
// in the file.
int TotalMs(const char16_t* animation) {
    return Merlin().FindAnimation(QStringView(animation))->TotalMs();
}

struct Event {
    enum Kind { Started, Finished } kind;
    int id;
    qint64 at;
    // Start events carry true as well, so that whole events can be compared; only a request that
    // was stopped has false here.
    bool completed;

    friend bool operator==(const Event&, const Event&) = default;
};

// QtTest picks this up by argument type to print a failed comparison, and releases the result with
// delete[], which is why it comes from qstrdup.
char* toString(const Event& e) {
    return qstrdup(
        qPrintable(u"%1 #%2 at %3%4"_s.arg(e.kind == Event::Started ? u"start"_s : u"finish"_s)
                       .arg(e.id)
                       .arg(e.at)
                       .arg(e.completed ? u""_s : u" (stopped)"_s)));
}

// Merlin on a fake clock, with every start and end of a request recorded at
// the clock's time.
struct Stage {
    // Not owned: the character holds the clock, so this pointer is valid only as long as the
    // character lives.
    help_test::FakeClock* clock;
    std::unique_ptr<help::AgentCharacter> character;
    std::vector<Event> events;

    Stage() {
        auto owned = std::make_unique<help_test::FakeClock>();
        // The pointer must be taken before the move below, which leaves owned empty.
        clock = owned.get();
        character = std::make_unique<help::AgentCharacter>(Merlin(), std::move(owned));
        // The handlers capture this, so a Stage must stay where it was built. With the character
        // as context object, the connections end together with it.
        QObject::connect(character.get(), &help::AgentCharacter::RequestStarted, character.get(),
                         [this](int id) {
                             events.push_back({Event::Started, id, clock->NowMs(), true});
                         });
        QObject::connect(character.get(), &help::AgentCharacter::RequestFinished, character.get(),
                         [this](int id, bool completed) {
                             events.push_back({Event::Finished, id, clock->NowMs(), completed});
                         });
    }

    // Lets a test write stage->Show() for the character, while stage.clock and stage.events reach
    // the test's own parts.
    help::AgentCharacter* operator->() { return character.get(); }
};

// The expected record of requests that play back to back from a start time.
std::vector<Event> BackToBack(const std::vector<std::pair<int, int>>& idsAndDurations,
                              qint64 start = 0) {
    // Each end falls on the same millisecond as the next start. Durations of 100 and 50 from 0
    // give start 0, finish 100, start 100, finish 150.
    std::vector<Event> events;
    qint64 at = start;
    for (const auto& [id, duration] : idsAndDurations) {
        events.push_back({Event::Started, id, at, true});
        at += duration;
        events.push_back({Event::Finished, id, at, true});
    }
    return events;
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data is not a test itself: it supplies
// the rows for the slot of the same name without that ending.
class AgentCharacterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void callsReturnAtOnceAndRequestsPlayInOrder();
    void aLateWakeKeepsTheSchedule();
    void aRequestQueuedWhileIdleStartsWhenQueued();
    void moveGlidesToPutTheHotSpotOnThePoint();
    void moveDuration_data();
    void moveDuration();
    void speakOpensTheBalloonUntilTheTextHasBeenRead();
    void speakingWhileHiddenShowsNoBalloon();
    void loopingPlayRunsUntilStopped();
    void stopAllPlayEndsRunningAndQueuedPlaysOnly();
    void stopAllTypes_data();
    void stopAllTypes();
    void stopAllRefusesAnUnknownType();
    void unknownAnimationIsAnErrorAndQueuesNothing();
    void hideEndsWithTheWindowHidden();
    void aClickSendsTheCharacterAway();
    void windowsFloatOnTopWithoutFocus();
    void windowIsCutToTheFrameShown();
    void playsWhileTheScriptPauses();
    void controlLoadsByKeyAndReportsErrors();
    void characterOutlivesItsControl();
};

void AgentCharacterTest::callsReturnAtOnceAndRequestsPlayInOrder() {
    Stage stage;
    // Read before anything is queued, because the duration of the move depends on where it begins.
    const QPoint start = stage->Position();
    const QPoint target(300, 200);
    const int show = stage->Show(false);
    const int move = stage->MoveTo(target.x(), target.y(), 10);
    const int speak = stage->Speak(u"Hello there"_s, QString());
    const int gesture = stage->Play(u"GestureRight"_s);
    const int hide = stage->Hide(false);
    // The clock has not moved yet, so nothing has started: the character is busy but still hidden,
    // even though a Show is waiting.
    QVERIFY(stage.events.empty());
    QVERIFY(!stage->Visible());
    QVERIFY(stage->Busy());

    // Must be longer than all five requests together. The speech counts with its talking time
    // only; the time the balloon lingers does not hold up the gesture.
    stage.clock->Advance(60000);
    QCOMPARE(stage.events,
             BackToBack({{show, TotalMs(u"Show")},
                         {move, help::AgentCharacter::MoveDurationMs(start, target, 10)},
                         {speak, help::AgentCharacter::TalkDurationMs(u"Hello there"_s)},
                         {gesture, TotalMs(u"GestureRight")},
                         {hide, TotalMs(u"Hide")}}));
    QVERIFY(!stage->Busy());
    QVERIFY(!stage->Visible());
    QCOMPARE(stage->Position(), target);
}

void AgentCharacterTest::aLateWakeKeepsTheSchedule() {
    Stage stage;
    const int show = stage->Show(false);
    const int magic = stage->Play(u"DoMagic1"_s);
    const int gesture = stage->Play(u"GestureRight"_s);
    // Starts the Show at time 0, so that the jump below finds it already running.
    stage.clock->Advance(0);
    // The thread was blocked past the end of the first two requests.
    stage.clock->JumpThenWake(TotalMs(u"Show") + TotalMs(u"DoMagic1") + 40);
    stage.clock->Advance(10000);
    // Index 3 is the end of DoMagic1, after the start and end of Show and the start of DoMagic1.
    // It is recorded 40 ms late. If the first two took 3000 ms together, the event would say 3040,
    // yet the gesture would still count from 3000.
    QCOMPARE(stage.events[3],
             (Event{Event::Finished, magic, TotalMs(u"Show") + TotalMs(u"DoMagic1") + 40, true}));
    // Recorded at the late wake, but each request ended and started on time:
    // the last one ends when it would have without the delay.
    const std::vector<Event> expected = BackToBack({{show, TotalMs(u"Show")},
                                                    {magic, TotalMs(u"DoMagic1")},
                                                    {gesture, TotalMs(u"GestureRight")}});
    // Only the last event is compared with the ideal schedule, since those recorded at the late
    // wake carry the later time.
    QCOMPARE(stage.events.back(), expected.back());
}

void AgentCharacterTest::aRequestQueuedWhileIdleStartsWhenQueued() {
    Stage stage;
    stage->Show(true);
    stage.clock->Advance(5000);
    const int speak = stage->Speak(u"Hi"_s, QString());
    stage.clock->Advance(20000);
    // Show(true) takes no time, so its start and end are events 0 and 1, both at 0. The speech
    // must count from 5000, when it was queued, and not from the end of the request before it.
    QCOMPARE(stage.events.at(2), (Event{Event::Started, speak, 5000, true}));
}

void AgentCharacterTest::moveGlidesToPutTheHotSpotOnThePoint() {
    Stage stage;
    stage->Show(true);
    stage.clock->Advance(0);
    const QPoint from = stage->Position();
    const QPoint to = from - QPoint(600, 300);
    // The distance is about 671 pixels, which at 800 pixels a second needs about 839 ms. That is
    // less than the 2000 ms asked for, so the request's own duration holds.
    stage->MoveTo(to.x(), to.y(), 2000);
    stage.clock->Advance(1000);
    // Halfway in time, the position only has to lie strictly between the ends, so the test does
    // not demand a constant speed.
    const QPoint middle = stage->Position();
    QVERIFY2(middle.x() < from.x() && middle.x() > to.x(), qPrintable(u"%1"_s.arg(middle.x())));
    QVERIFY(middle.y() < from.y() && middle.y() > to.y());
    // Position() is the hot spot on the screen, so the window's corner lies up and to the left of
    // it by the hot spot's offset.
    QCOMPARE(stage->Window().pos(), middle - Merlin().hotSpot);
    stage.clock->Advance(1000);
    QCOMPARE(stage->Position(), to);
    QCOMPARE(stage->Window().pos(), to - Merlin().hotSpot);
}

void AgentCharacterTest::moveDuration_data() {
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("duration");
    // From 0, 0. The caller's duration, unless the glide would be too fast
    // to follow: then 800 pixels a second, at most 1.2 s.
    QTest::newRow("no distance") << QPoint(0, 0) << 10 << 10;
    QTest::newRow("no distance, no time") << QPoint(0, 0) << 0 << 0;
    // 8 pixels at 800 pixels a second take 10 ms, which replaces the requested 0.
    QTest::newRow("short hop") << QPoint(8, 0) << 0 << 10;
    // The distance is measured along the diagonal: 480 across and 640 down make 800 pixels, and so
    // 1000 ms.
    QTest::newRow("across a screen") << QPoint(480, 640) << 10 << 1000;
    // 3000 pixels would take 3750 ms, so the 1200 ms limit applies.
    QTest::newRow("far") << QPoint(3000, 0) << 10 << 1200;
    // 100 pixels need just 125 ms. The limit of 1200 ms does not shorten a longer duration that
    // the caller asked for.
    QTest::newRow("slow by request") << QPoint(100, 0) << 2500 << 2500;
}

void AgentCharacterTest::moveDuration() {
    QFETCH(QPoint, to);
    QFETCH(int, speed);
    QFETCH(int, duration);
    QCOMPARE(help::AgentCharacter::MoveDurationMs(QPoint(0, 0), to, speed), duration);
}

void AgentCharacterTest::speakOpensTheBalloonUntilTheTextHasBeenRead() {
    Stage stage;
    stage->Show(true);
    // Moves him away from the top of the screen, to leave room for the balloon above his head.
    // With speed 0 the glide lasts at most 1200 ms, so it is over well before 5000 and the speech
    // starts exactly then.
    stage->MoveTo(500, 400, 0);
    stage.clock->Advance(5000);
    const QString text = u"Need Help ?"_s;
    stage->Speak(text, QString());
    stage.clock->Advance(1);
    QCOMPARE(stage->BalloonText(), text);
    const QRect balloon = stage->Balloon().geometry();
    const QRect body = stage->Window().geometry();
    // The tail points down when the balloon is above him. Its lower edge may overlap the window by
    // about 16 pixels, and the balloon must reach into the strip of 40 pixels above the window or
    // the window itself.
    QVERIFY(stage->Balloon().TailPointsDown());
    QVERIFY2(balloon.bottom() <= body.top() + 16 && balloon.intersects(body.adjusted(0, -40, 0, 0)),
             "the balloon floats just above the character");
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(balloon));

    // The mouth moves while he talks.
    QSet<int> frames;
    const int talk = help::AgentCharacter::TalkDurationMs(text);
    // The count starts at 1 because the clock is already 1 ms into the speech. Frames are sampled
    // every 20 ms, and at least three different ones must turn up.
    for (int t = 1; t < talk; t += 20) {
        frames.insert(stage->CurrentFrame());
        stage.clock->Advance(20);
    }
    QVERIFY(frames.size() >= 3);
    const qint64 closes = 5000 + talk + help::AgentCharacter::BalloonLingerMs(text);
    // The loop can overshoot the end of the talk by up to 19 ms, so the step is worked out from
    // the clock's present time. It lands 1 ms before the balloon closes, and the next step then
    // hits the exact moment.
    stage.clock->Advance(closes - 1 - stage.clock->NowMs());
    QCOMPARE(stage->BalloonText(), text);
    stage.clock->Advance(1);
    QCOMPARE(stage->BalloonText(), QString());
}

void AgentCharacterTest::speakingWhileHiddenShowsNoBalloon() {
    Stage stage;
    const int speak = stage->Speak(u"Anyone?"_s, QString());
    stage.clock->Advance(10);
    // The request is not dropped while he is hidden: it starts at time 0 as usual, and only the
    // balloon stays away.
    QCOMPARE(stage.events.at(0), (Event{Event::Started, speak, 0, true}));
    QCOMPARE(stage->BalloonText(), QString());
}

void AgentCharacterTest::loopingPlayRunsUntilStopped() {
    Stage stage;
    stage->Show(true);
    const int processing = stage->Play(u"Processing"_s);
    stage.clock->Advance(60000);
    // After a minute the last event is still the start, so the loop has produced no end of its
    // own.
    QCOMPARE(stage.events.back(), (Event{Event::Started, processing, 0, true}));
    QVERIFY(stage->Busy());
}

void AgentCharacterTest::stopAllPlayEndsRunningAndQueuedPlaysOnly() {
    Stage stage;
    QSignalSpy stops(stage.character.get(), &help::AgentCharacter::StopRequested);
    stage->Show(true);
    const int processing = stage->Play(u"Processing"_s);
    const int speak = stage->Speak(u"Done."_s, QString());
    const int magic = stage->Play(u"DoMagic1"_s);
    stage.clock->Advance(5000);
    // Drops the start events so far, so that the comparison below covers only what StopAll causes.
    stage.events.clear();

    // Takes effect within the call, without the clock moving. The running play ends first, then
    // the queued one ends without ever having started, and the speech between them starts at that
    // same instant.
    stage->StopAll(u"Play"_s);
    QCOMPARE(stops.size(), 1);
    QCOMPARE(stops.at(0).at(0).toString(), u"Play"_s);
    QCOMPARE(stage.events, (std::vector<Event>{{Event::Finished, processing, 5000, false},
                                               {Event::Finished, magic, 5000, false},
                                               {Event::Started, speak, 5000, true}}));
    stage.clock->Advance(20000);
    QCOMPARE(stage.events.back(),
             (Event{Event::Finished, speak, 5000 + help::AgentCharacter::TalkDurationMs(u"Done."_s),
                    true}));
    QVERIFY(!stage->Busy());
    // Back at rest: the first frame of the rest pose.
    QCOMPARE(stage->CurrentFrame(), Merlin().FindAnimation(u"RestPose")->steps[0].frame);
}

void AgentCharacterTest::stopAllTypes_data() {
    QTest::addColumn<QString>("types");
    QTest::addColumn<QList<int>>("stopped"); // indices of Show, Move, Speak, Play, Hide
    QTest::newRow("all") << u""_s << QList<int>{0, 1, 2, 3, 4};
    // Type names match in either case and with a space after the comma.
    QTest::newRow("moves and plays") << u"play, MOVE"_s << QList<int>{1, 3};
    QTest::newRow("speech") << u"Speak"_s << QList<int>{2};
    QTest::newRow("show and hide") << u"Show,Hide"_s << QList<int>{0, 4};
}

void AgentCharacterTest::stopAllTypes() {
    QFETCH(QString, types);
    QFETCH(QList<int>, stopped);
    Stage stage;
    // A braced list is evaluated from left to right, so the ids are queued in the order that the
    // row indices refer to.
    const int ids[] = {stage->Show(false), stage->MoveTo(10, 10, 500),
                       stage->Speak(u"Words"_s, QString()), stage->Play(u"GestureRight"_s),
                       stage->Hide(false)};
    // Starts the Show and leaves the others queued, so the rows cover stopping both a running
    // request and waiting ones.
    stage.clock->Advance(10);
    stage->StopAll(types);
    stage.clock->Advance(60000);
    for (int i = 0; i < 5; ++i) {
        const auto finished =
            std::find_if(stage.events.begin(), stage.events.end(), [&](const Event& e) {
                return e.kind == Event::Finished && e.id == ids[i];
            });
        // A stopped request must still report its end, or a caller waiting for that id would wait
        // for ever. Only the completed flag tells the two outcomes apart.
        QVERIFY(finished != stage.events.end());
        QCOMPARE(finished->completed, !stopped.contains(i));
    }
    QVERIFY(!stage->Busy());
}

void AgentCharacterTest::stopAllRefusesAnUnknownType() {
    Stage stage;
    stage->Play(u"Processing"_s);
    // The valid name comes first on purpose: the list has to be checked as a whole before anything
    // is stopped. The looping play therefore goes on, and its start remains the only event.
    QVERIFY_THROWS_EXCEPTION(help::AgentError, stage->StopAll(u"Play,Jump"_s));
    stage.clock->Advance(100);
    QVERIFY(stage->Busy());
    QCOMPARE(stage.events.size(), 1U);
}

void AgentCharacterTest::unknownAnimationIsAnErrorAndQueuesNothing() {
    Stage stage;
    QSignalSpy queued(stage.character.get(), &help::AgentCharacter::RequestQueued);
    // Written out instead of using the exception macro, because the message is checked too: it
    // must quote the name that was asked for.
    try {
        stage->Play(u"Dance"_s);
        QFAIL("an unknown animation was queued");
    } catch (const help::AgentError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(u"\"Dance\""_s), error.what());
    }
    QCOMPARE(queued.size(), 0);
    QVERIFY(!stage->Busy());
}

void AgentCharacterTest::hideEndsWithTheWindowHidden() {
    Stage stage;
    stage->Show(true);
    stage.clock->Advance(0);
    QVERIFY(stage->Window().isVisible());
    stage->Hide(false);
    // Hide starts at 0, because the clock has not moved since Show. The window must stay through
    // the last millisecond of the animation and be gone when it ends.
    stage.clock->Advance(TotalMs(u"Hide") - 1);
    QVERIFY(stage->Window().isVisible());
    stage.clock->Advance(1);
    QVERIFY(!stage->Window().isVisible());
    QVERIFY(!stage->Visible());
}

void AgentCharacterTest::aClickSendsTheCharacterAway() {
    Stage stage;
    stage->Show(true);
    stage.clock->Advance(0);
    // Attached after Show has been queued, so the one request it counts is the one caused by the
    // click.
    QSignalSpy queued(stage.character.get(), &help::AgentCharacter::RequestQueued);
    QTest::mouseClick(&stage->Window(), Qt::LeftButton, {}, QPoint(64, 100));
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued.at(0).at(0).value<help::AgentRequest>().kind, help::RequestKind::Hide);
}

void AgentCharacterTest::windowsFloatOnTopWithoutFocus() {
    Stage stage;
    for (QWidget* window :
         {static_cast<QWidget*>(&stage->Window()), static_cast<QWidget*>(&stage->Balloon())}) {
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(window->isWindow());
        // The window type shares bits with other types, so it is masked out and compared as a
        // whole; testing single flags could match another type.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
    }
    QCOMPARE(stage->Window().size(), Merlin().frameSize);
    // Asked of the balloon only: clicks pass through it, while the character's own window has to
    // receive them.
    QVERIFY(stage->Balloon().windowFlags().testFlag(Qt::WindowTransparentForInput));
}

// The window is cut to the figure: clicks beside it go to what lies behind.
void AgentCharacterTest::windowIsCutToTheFrameShown() {
    Stage stage;
    stage->Show(true);
    // Lets the queued Show run, so that the mask and the frame number read below belong to a
    // visible character.
    stage.clock->Advance(0);
    const QImage& frame = Merlin().frames.at(static_cast<std::size_t>(stage->CurrentFrame()));
    const QRegion mask = stage->Window().mask();
    QVERIFY(!mask.contains(QPoint(0, 0)));
    // Mismatches are counted and checked once, instead of making a comparison for each pixel. A
    // pixel belongs to the mask if it is not fully transparent.
    int mismatches = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x)
            mismatches += mask.contains(QPoint(x, y)) != (frame.pixelColor(x, y).alpha() > 0);
    }
    QCOMPARE(mismatches, 0);
    // Without this check, a completely transparent frame with an empty mask would pass the
    // comparison above.
    QVERIFY(mask.boundingRect().height() > frame.height() / 2);
}

// The real clock runs on timers, which a local event loop that excludes user
// input still serves: the character plays while the script pauses. (That
// input waits is checked on a real X server, CharacterWindowX11Test.)
void AgentCharacterTest::playsWhileTheScriptPauses() {
    help::AgentCharacter character(Merlin(), std::make_unique<help::EventLoopClock>());
    QSignalSpy finished(&character, &help::AgentCharacter::RequestFinished);
    character.Show(true);
    character.Play(u"DoMagic1"_s);
    int holds = 0;
    int releases = 0;
    {
        help::EventLoopPause pause({[&] { ++holds; }, [&] { ++releases; }});
        // The extra 300 ms leave room for real timers that fire late. By then both the Show and
        // the play must have ended, the second one completed.
        pause.Wait(TotalMs(u"DoMagic1") + 300);
        QCOMPARE(finished.size(), 2);
        QVERIFY(finished.at(1).at(1).toBool());
        // A second wait on the same pause must not call the hold function again. The release comes
        // only when the pause is destroyed at the end of the block.
        pause.Wait(10);
        QCOMPARE(holds, 1);
        QCOMPARE(releases, 0);
    }
    QCOMPARE(releases, 1);
}

void AgentCharacterTest::controlLoadsByKeyAndReportsErrors() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The copy gives the control a folder of its own, so the plain file name below can be found
    // only through that folder. The second load uses a full path instead.
    QVERIFY(QFile::copy(MerlinPath(), dir.filePath(u"merlin.acs"_s)));
    help::AgentControl control(dir.path());
    control.Characters().Load(u"Merlin"_s, u"merlin.acs"_s);
    control.Characters().Load(u"Second"_s, MerlinPath());
    // Keys are matched without regard to case, which is also why loading "merlin" again is refused
    // below.
    QCOMPARE(control.Characters().Character(u"MERLIN"_s)->Data().id, u"Merlin"_s);
    // The same character file under two keys gives two separate characters.
    QVERIFY(control.Characters().Character(u"Merlin"_s) !=
            control.Characters().Character(u"Second"_s));

    QVERIFY_THROWS_EXCEPTION(help::AgentError,
                             control.Characters().Load(u"merlin"_s, u"merlin.acs"_s));
    QVERIFY_THROWS_EXCEPTION(help::AgentError, control.Characters().Character(u"Genie"_s));
    try {
        control.Characters().Load(u"Genie"_s, u"genie.acs"_s);
        QFAIL("loaded a missing file");
    } catch (const help::CharacterFileError& error) {
        // The message must contain the full path that was tried, not just the name passed in.
        QVERIFY2(QString::fromUtf8(error.what()).contains(dir.filePath(u"genie.acs"_s)),
                 error.what());
    }
    control.Characters().Unload(u"Second"_s);
    QVERIFY_THROWS_EXCEPTION(help::AgentError, control.Characters().Character(u"Second"_s));
}

void AgentCharacterTest::characterOutlivesItsControl() {
    std::shared_ptr<help::AgentCharacter> character;
    {
        help::AgentControl control(QFileInfo(MerlinPath()).path());
        control.Characters().Load(u"Merlin"_s, u"merlin.acs"_s);
        // Shares ownership, so the character stays alive when the control is destroyed at the end
        // of the block.
        character = control.Characters().Character(u"Merlin"_s);
        character->Show(true);
    }
    // The real clock is in use here, so the check keeps running the event loop until the queued
    // Show takes effect or the wait times out.
    QTRY_VERIFY(character->Window().isVisible());
}

// Creates the application object that widgets need and then runs the slots. The moc output is
// included below because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(AgentCharacterTest)
#include "AgentCharacterTest.moc"
