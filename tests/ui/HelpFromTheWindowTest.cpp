// The help assistant as the window runs it: from the help area and from the
// application's help event, in and out of help mode, with and without the
// character file. The script's pauses are recorded instead of waited for.

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "help/ScriptPause.h"
#include "tests/ui/support/FormHarness.h"
#include "tests/ui/support/ModalResponder.h"
#include "tests/ui/support/PinnedLocale.h"
#include "ui/PictureControl.h"
#include "ui/WindowShape.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;

// Numbers are spelt with "." here.
[[maybe_unused]] static const bool kLocalePinned = uitest::PinLocale("C.UTF-8");

namespace {

using uitest::FormHarness;

constexpr QPoint kHelpArea(120, 300);

QRegion Shape(const QString& mask) {
    return WindowShape::RegionFromMask(QImage(u":/pictures/"_s + mask));
}

// Records each pause; holds the window's timer from the first one to its
// end, as the real pause does, and lets a tick fall due in every pause.
class RecordingPause : public help::ScriptPause {
public:
    RecordingPause(help::TimerHooks hooks, QList<int>& waits, QList<Qt::CursorShape>& cursors,
                   QTimer* tick)
        : m_hooks(std::move(hooks))
        , m_waits(waits)
        , m_cursors(cursors)
        , m_tick(tick) {}
    ~RecordingPause() override {
        if (m_holding)
            m_hooks.release();
    }
    void Wait(int milliseconds) override {
        if (!m_holding) {
            m_holding = true;
            m_hooks.hold();
        }
        m_waits << milliseconds;
        // What the pointer shows while the script pauses: no move reaches
        // the window to change it meanwhile.
        m_cursors << static_cast<QWidget*>(m_tick->parent())->cursor().shape();
        QMetaObject::invokeMethod(m_tick, "timeout");
        // The window takes its ticks queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

private:
    help::TimerHooks m_hooks;
    QList<int>& m_waits;
    QList<Qt::CursorShape>& m_cursors;
    QTimer* m_tick;
    bool m_holding = false;
};

// The real pause, a local event loop without user input, fifty times
// shorter than the script asks for, with the window's own hooks.
class QuickenedPause : public help::ScriptPause {
public:
    explicit QuickenedPause(help::TimerHooks hooks)
        : m_pause(std::move(hooks)) {}
    void Wait(int milliseconds) override { m_pause.Wait(milliseconds / 50); }

private:
    help::EventLoopPause m_pause;
};

const QList<int> kHelpVariant{5000, 5000, 1700};
const QList<int> kCreditsVariant{8000, 5000};

} // namespace

class HelpFromTheWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void helpArea_data();
    void helpArea();
    void applicationHelpEvent_data();
    void applicationHelpEvent();
    void tickWaitsForTheEndOfTheRun();
    void realPauseHoldsTheRealTimer();
    void f1_data();
    void f1();
    void brokenCharacterGoesToTheErrorBox();

private:
    void start(const QString& argument, const QString& dataDirectory);
    TmainFormCurrencyConverter& form() { return m_harness->form(); }

    std::unique_ptr<FormHarness> m_harness;
    QList<int> m_waits;
    QList<Qt::CursorShape> m_cursors;
    QTemporaryDir m_emptyDataDirectory;
};

void HelpFromTheWindowTest::init() {
    m_harness = std::make_unique<FormHarness>();
    m_waits.clear();
    m_cursors.clear();
}

void HelpFromTheWindowTest::cleanup() {
    m_harness.reset();
    qunsetenv("CURRENCY_CONVERTER_DATA_DIR");
}

void HelpFromTheWindowTest::start(const QString& argument, const QString& dataDirectory) {
    qputenv("CURRENCY_CONVERTER_DATA_DIR", dataDirectory.toLocal8Bit());
    m_harness->setAnswer({{"EURUSD", 1.25, 1.2503, 0, 0, 0}});
    auto& created = m_harness->create();
    auto* tick = created.findChild<QTimer*>(u"Tick"_s);
    created.SetScriptPauseFactory([this, tick](const help::TimerHooks& hooks) {
        return std::make_unique<RecordingPause>(hooks, m_waits, m_cursors, tick);
    });
    QVERIFY(m_harness->start(argument));
    tick->stop();
    form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&form()));
}

void HelpFromTheWindowTest::helpArea_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    QTest::addColumn<bool>("characterFile");
    QTest::addColumn<QList<int>>("waits");
    QTest::addColumn<bool>("expanded");
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QTest::newRow("help") << u"help"_s << Qt::KeyboardModifiers() << true << kHelpVariant << true;
    QTest::newRow("credits with Ctrl+Alt")
        << u"/HELP"_s << ctrlAlt << true << kCreditsVariant << false;
    QTest::newRow("credits with Ctrl+Alt+Shift")
        << u"help"_s << (ctrlAlt | Qt::ShiftModifier) << true << kCreditsVariant << false;
    QTest::newRow("Ctrl alone: help")
        << u"help"_s << Qt::KeyboardModifiers(Qt::ControlModifier) << true << kHelpVariant << true;
    QTest::newRow("Alt alone: help")
        << u"help"_s << Qt::KeyboardModifiers(Qt::AltModifier) << true << kHelpVariant << true;
    QTest::newRow("no character file")
        << u"help"_s << Qt::KeyboardModifiers() << false << QList<int>() << false;
    QTest::newRow("help mode off")
        << QString() << Qt::KeyboardModifiers() << true << QList<int>() << false;
}

void HelpFromTheWindowTest::helpArea() {
    QFETCH(QString, argument);
    QFETCH(Qt::KeyboardModifiers, keys);
    QFETCH(bool, characterFile);
    QFETCH(QList<int>, waits);
    QFETCH(bool, expanded);
    start(argument,
          characterFile ? QStringLiteral(CC_BUILD_DATA_DIR) : m_emptyDataDirectory.path());
    // From elsewhere: a move to where the pointer already is would be none.
    QTest::mouseMove(&form(), QPoint(330, 30));
    QTest::mouseMove(&form(), kHelpArea);
    QCOMPARE(form().cursor().shape(), argument.isEmpty() ? Qt::ArrowCursor : Qt::WhatsThisCursor);
    QTest::mousePress(&form(), Qt::LeftButton, keys, kHelpArea);
    QTest::mouseRelease(&form(), Qt::LeftButton, keys, kHelpArea);
    QCOMPARE(m_waits, waits);
    QCOMPARE(form().mask(), Shape(expanded ? u"mask_with_rates.bmp"_s : u"mask.bmp"_s));
    QCOMPARE(m_harness->control<PictureControl>(u"imaLeft"_s)->isVisible(), expanded);
    QCOMPARE(m_harness->control<PictureControl>(u"imaRight"_s)->isVisible(), !expanded);
    // Every run puts the default pointer back on the background, and the
    // window shows it at once, from the first pause on, though the pointer
    // has not moved since it showed the help pointer.
    QCOMPARE(m_harness->control<PictureControl>(u"imaBackGround"_s)->cursor(), Qt::ArrowCursor);
    QCOMPARE(m_cursors, QList<Qt::CursorShape>(waits.size(), Qt::ArrowCursor));
    QCOMPARE(form().cursor().shape(), Qt::ArrowCursor);
}

void HelpFromTheWindowTest::applicationHelpEvent_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QList<int>>("waits");
    QTest::newRow("help mode") << u"help"_s << kHelpVariant;
    QTest::newRow("help mode off") << QString() << QList<int>();
}

void HelpFromTheWindowTest::applicationHelpEvent() {
    QFETCH(QString, argument);
    QFETCH(QList<int>, waits);
    start(argument, QStringLiteral(CC_BUILD_DATA_DIR));
    QEvent request(QEvent::WhatsThis);
    QCoreApplication::sendEvent(qApp, &request);
    QCOMPARE(m_waits, waits);
    // A help request inside the window does not reach it.
    m_waits.clear();
    QEvent inside(QEvent::WhatsThis);
    QCoreApplication::sendEvent(&form(), &inside);
    QCOMPARE(m_waits, QList<int>());
}

void HelpFromTheWindowTest::tickWaitsForTheEndOfTheRun() {
    start(u"help"_s, QStringLiteral(CC_BUILD_DATA_DIR));
    const std::size_t before = m_harness->requestCount();
    QTest::mousePress(&form(), Qt::LeftButton, {}, kHelpArea);
    QTest::mouseRelease(&form(), Qt::LeftButton, {}, kHelpArea);
    // Three ticks fell due during the pauses: none ran in the script.
    QCOMPARE(m_waits.size(), 3);
    QCOMPARE(m_harness->requestCount(), before);
    // Once afterwards.
    QTRY_COMPARE(m_harness->requestCount(), before + 1);
    QTest::qWait(50);
    QCOMPARE(m_harness->requestCount(), before + 1);
}

// The window's own timer, quickened, against the real pause: its ticks
// fall due many times during the script and none refreshes inside it; the
// one that fell due runs once, after the run.
void HelpFromTheWindowTest::realPauseHoldsTheRealTimer() {
    qputenv("CURRENCY_CONVERTER_DATA_DIR", CC_BUILD_DATA_DIR);
    m_harness->setAnswer({{"EURUSD", 1.25, 1.2503, 0, 0, 0}});
    auto& created = m_harness->create();
    created.SetScriptPauseFactory(
        [](const help::TimerHooks& hooks) { return std::make_unique<QuickenedPause>(hooks); });
    QVERIFY(m_harness->start(u"help"_s));
    auto* tick = created.findChild<QTimer*>(u"Tick"_s);
    tick->stop();
    form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&form()));
    int timeouts = 0;
    connect(tick, &QTimer::timeout, this, [&] { ++timeouts; });
    tick->setInterval(10);
    tick->start();
    const std::size_t before = m_harness->requestCount();
    QTest::mousePress(&form(), Qt::LeftButton, {}, kHelpArea);
    QTest::mouseRelease(&form(), Qt::LeftButton, {}, kHelpArea);
    tick->stop();
    QVERIFY2(timeouts >= 2, qPrintable(u"%1 timeouts during the run"_s.arg(timeouts)));
    QCOMPARE(m_harness->requestCount(), before);
    QCOMPARE(m_harness->control<PictureControl>(u"imaLeft"_s)->isVisible(), true);
    QTRY_COMPARE(m_harness->requestCount(), before + 1);
    // Once: nothing else is queued behind it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(m_harness->requestCount(), before + 1);
}

void HelpFromTheWindowTest::f1_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QList<int>>("waits");
    QTest::newRow("help mode") << u"help"_s << kHelpVariant;
    QTest::newRow("help mode off") << QString() << QList<int>();
}

// F1 on the window calls the help character up as the help area does, in
// help mode only.
void HelpFromTheWindowTest::f1() {
    QFETCH(QString, argument);
    QFETCH(QList<int>, waits);
    start(argument, QStringLiteral(CC_BUILD_DATA_DIR));
    form().activateWindow();
    QTest::keyClick(&form(), Qt::Key_F1);
    QCOMPARE(m_waits, waits);
    QCOMPARE(m_harness->control<PictureControl>(u"imaLeft"_s)->isVisible(), !waits.isEmpty());
}

// A character file that is there but cannot be read: the run stops with an
// error, which the default error box shows, and the window goes on.
void HelpFromTheWindowTest::brokenCharacterGoesToTheErrorBox() {
    QTemporaryDir data;
    QVERIFY(QDir(data.path()).mkpath(u"msagent/chars"_s));
    QFile broken(data.filePath(u"msagent/chars/merlin.acs"_s));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a character");
    broken.close();
    QApplication::setApplicationName(QString::fromUtf16(uitest::kApplicationTitle));
    start(u"help"_s, data.path());
    uitest::ModalResponder responder;
    QTest::mousePress(&form(), Qt::LeftButton, {}, kHelpArea);
    QTest::mouseRelease(&form(), Qt::LeftButton, {}, kHelpArea);
    QCOMPARE(responder.seen().size(), 1);
    QCOMPARE(responder.seen().first().title, QString::fromUtf16(uitest::kApplicationTitle));
    QCOMPARE(responder.seen().first().icon, QMessageBox::Critical);
    QVERIFY2(responder.seen().first().text.contains(u"merlin.acs"_s),
             qPrintable(responder.seen().first().text));
    QCOMPARE(m_waits, QList<int>());
    QVERIFY(!form().TerminateRequested());
    // The window goes on: the next tick refreshes.
    const std::size_t before = m_harness->requestCount();
    QMetaObject::invokeMethod(form().findChild<QTimer*>(u"Tick"_s), "timeout");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCOMPARE(m_harness->requestCount(), before + 1);
}

QTEST_MAIN(HelpFromTheWindowTest)
#include "HelpFromTheWindowTest.moc"
