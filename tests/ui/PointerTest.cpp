// The pointer on the window: the picture buttons' state tables, the closer,
// the background's cursor, areas, drag and web link, replayed as mouse
// events at window positions against the started form.

#include <QDesktopServices>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include "BuildSettings.h"
#include "tests/ui/support/FormHarness.h"
#include "tests/ui/support/ModalResponder.h"
#include "tests/ui/support/PinnedLocale.h"
#include "ui/PictureControl.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;

// Numbers are spelt with "." here.
[[maybe_unused]] static const bool kLocalePinned = uitest::PinLocale("C.UTF-8");

namespace {

using uitest::FormHarness;

constexpr QPoint kBackground(330, 30);
constexpr QPoint kSwap(470, 202);
constexpr QPoint kConvert(470, 245);
constexpr QPoint kCloser(519, 33);
constexpr QPoint kLabel(200, 225); // on labRate
constexpr QPoint kAmountBox(250, 170);
constexpr QPoint kLogo(120, 50);
constexpr QPoint kHelpArea(120, 300);
constexpr QPoint kRightArrow(510, 294);

quotes::mnQuote Quote(const char* id, double bid) {
    return {id, bid, bid + 0.0003, 0, 0, 0};
}

// Records the addresses handed to the browser.
class Browser : public QObject {
    Q_OBJECT

public:
    Browser() {
        QDesktopServices::setUrlHandler(u"https"_s, this, "open");
        QDesktopServices::setUrlHandler(u"http"_s, this, "open");
    }
    ~Browser() override {
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QDesktopServices::unsetUrlHandler(u"http"_s);
    }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

class PointerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void swapClick();
    void releaseOutsideStillActs_data();
    void releaseOutsideStillActs();
    void pressOnIdlePictures();
    void everyPressConverts_data();
    void everyPressConverts();
    void rightButtonPressOnOverPictures();
    void moveOntoOtherControlsKeepsOverPicture_data();
    void moveOntoOtherControlsKeepsOverPicture();
    void closer();
    void hintsWherePointerRests_data();
    void hintsWherePointerRests();
    void endingWritesNothing_data();
    void endingWritesNothing();
    void cursorAndAreaEdges_data();
    void cursorAndAreaEdges();
    void dragMovesTheWindow_data();
    void dragMovesTheWindow();
    void logoOpensTheWebSite();

private:
    // The picture of a set that is shown.
    QString shownOf(const QStringList& set) const;
    void startWith(const QString& firstArgument = {});
    QWidget* form() { return &m_harness->form(); }

    std::unique_ptr<FormHarness> m_harness;
};

void PointerTest::init() {
    m_harness = std::make_unique<FormHarness>();
}

void PointerTest::cleanup() {
    m_harness.reset();
}

void PointerTest::startWith(const QString& firstArgument) {
    m_harness->setAnswer({Quote("EURUSD", 1.25), Quote("USDJPY", 110)});
    QVERIFY(m_harness->start(firstArgument));
    m_harness->form().findChild<QTimer*>(u"Tick"_s)->stop();
    m_harness->form().show();
    QVERIFY(QTest::qWaitForWindowExposed(form()));
    QTest::mouseMove(form(), kBackground);
}

QString PointerTest::shownOf(const QStringList& set) const {
    QStringList shown;
    for (const QString& name : set) {
        if (m_harness->control<PictureControl>(name)->isVisible())
            shown << name;
    }
    return shown.join(u'+');
}

const QStringList kSwapSet{u"imaSwapUp"_s, u"imaSwapOver"_s, u"imaSwapDown"_s};
const QStringList kConvertSet{u"imaConvertUp"_s, u"imaConvertOver"_s, u"imaConvertDown"_s};
const QStringList kCloserSet{u"imaCloser"_s, u"imaCloserOver"_s};

void PointerTest::swapClick() {
    startWith();
    QTest::mouseMove(form(), kSwap);
    QCOMPARE(shownOf(kSwapSet), u"imaSwapOver"_s);
    QTest::mousePress(form(), Qt::LeftButton, {}, kSwap);
    QCOMPARE(shownOf(kSwapSet), u"imaSwapDown"_s);
    QTest::mouseRelease(form(), Qt::LeftButton, {}, kSwap);
    // Idle again although the pointer is still on it.
    QCOMPARE(shownOf(kSwapSet), u"imaSwapUp"_s);
    QCOMPARE(m_harness->requestCount(), std::size_t{7});
    QVERIFY(m_harness->readSettings().contains("curfrom=14"));
    QVERIFY(m_harness->readSettings().contains("curto=3"));
    // The next move over it shows the over picture again.
    QTest::mouseMove(form(), kSwap + QPoint(1, 0));
    QCOMPARE(shownOf(kSwapSet), u"imaSwapOver"_s);
}

void PointerTest::releaseOutsideStillActs_data() {
    QTest::addColumn<QPoint>("button");
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("requests");
    QTest::newRow("swap") << kSwap << u"swap"_s << 3;
    QTest::newRow("convert") << kConvert << u"convert"_s << 1;
}

void PointerTest::releaseOutsideStillActs() {
    QFETCH(QPoint, button);
    QFETCH(QString, set);
    QFETCH(int, requests);
    startWith();
    m_harness->control<QLineEdit>(u"ediFromValue"_s)->setText(u"2"_s);
    QTest::mouseMove(form(), button);
    QTest::mousePress(form(), Qt::LeftButton, {}, button);
    // The over picture holds the pointer: moves elsewhere go to it.
    QTest::mouseMove(form(), kBackground);
    QTest::mouseRelease(form(), Qt::LeftButton, {}, kBackground);
    QCOMPARE(m_harness->requestCount(), std::size_t(4 + requests));
    QCOMPARE(shownOf(set == u"swap"_s ? kSwapSet : kConvertSet),
             set == u"swap"_s ? u"imaSwapUp"_s : u"imaConvertUp"_s);
    // EUR to USD at 1.25, or swapped: USD to EUR at 0.8.
    QCOMPARE(m_harness->control<QLineEdit>(u"ediResultValue"_s)->text(),
             set == u"swap"_s ? u"1.6"_s : u"2.5"_s);
}

void PointerTest::pressOnIdlePictures() {
    startWith();
    m_harness->control<QLineEdit>(u"ediFromValue"_s)->setText(u"2"_s);
    // Convert: the idle picture takes the press and shows the pressed one;
    // its release converts, as the over picture's does.
    QTest::mousePress(form(), Qt::LeftButton, {}, kConvert);
    QCOMPARE(shownOf(kConvertSet), u"imaConvertDown"_s);
    QTest::mouseRelease(form(), Qt::LeftButton, {}, kConvert);
    QCOMPARE(shownOf(kConvertSet), u"imaConvertUp"_s);
    QCOMPARE(m_harness->requestCount(), std::size_t{5});
    QCOMPARE(m_harness->control<QLineEdit>(u"ediResultValue"_s)->text(), u"2.5"_s);
    // Swap: its idle picture has no press handler at all.
    QTest::mousePress(form(), Qt::LeftButton, {}, kSwap);
    QTest::mouseRelease(form(), Qt::LeftButton, {}, kSwap);
    QCOMPARE(shownOf(kSwapSet), u"imaSwapUp"_s);
    QCOMPARE(m_harness->requestCount(), std::size_t{5});
}

void PointerTest::everyPressConverts_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("second click without moving") << false;
    QTest::newRow("double click") << true;
}

// Whatever reaches the button after a conversion, without a move over the
// background in between, converts the amount as it is then.
void PointerTest::everyPressConverts() {
    QFETCH(bool, doubleClick);
    startWith();
    auto* amount = m_harness->control<QLineEdit>(u"ediFromValue"_s);
    auto* result = m_harness->control<QLineEdit>(u"ediResultValue"_s);
    amount->setText(u"2"_s);
    QTest::mouseMove(form(), kConvert);
    if (doubleClick) {
        // As a widget gets a double click: a click, then the second press as
        // a double-click event, then its release, which brings no click.
        QTest::mouseClick(form(), Qt::LeftButton, {}, kConvert);
        QTest::mouseDClick(form(), Qt::LeftButton, {}, kConvert);
        QTest::mouseRelease(form(), Qt::LeftButton, {}, kConvert);
        QCOMPARE(m_harness->requestCount(), std::size_t{6});
    } else {
        QTest::mouseClick(form(), Qt::LeftButton, {}, kConvert);
        QCOMPARE(result->text(), u"2.5"_s);
        amount->setText(u"4"_s);
        QTest::mouseClick(form(), Qt::LeftButton, {}, kConvert);
        QCOMPARE(m_harness->requestCount(), std::size_t{6});
        QCOMPARE(result->text(), u"5"_s);
    }
    QCOMPARE(shownOf(kConvertSet), u"imaConvertUp"_s);
    // And the next one.
    amount->setText(u"8"_s);
    QTest::mouseClick(form(), Qt::LeftButton, {}, kConvert);
    QCOMPARE(m_harness->requestCount(), std::size_t{7});
    QCOMPARE(result->text(), u"10"_s);
    QCOMPARE(shownOf(kConvertSet), u"imaConvertUp"_s);
}

void PointerTest::rightButtonPressOnOverPictures() {
    startWith();
    QTest::mouseMove(form(), kSwap);
    QTest::mousePress(form(), Qt::RightButton, {}, kSwap);
    QCOMPARE(shownOf(kSwapSet), u"imaSwapDown"_s);
    // Nothing held: the release reaches the pressed picture under the pointer.
    QTest::mouseRelease(form(), Qt::RightButton, {}, kSwap);
    QCOMPARE(shownOf(kSwapSet), u"imaSwapUp"_s);

    // Convert's pressed picture reacts as swap's: idle again, no conversion.
    QTest::mouseMove(form(), kConvert);
    QTest::mousePress(form(), Qt::RightButton, {}, kConvert);
    QCOMPARE(shownOf(kConvertSet), u"imaConvertDown"_s);
    QTest::mouseRelease(form(), Qt::RightButton, {}, kConvert);
    QCOMPARE(shownOf(kConvertSet), u"imaConvertUp"_s);
    QCOMPARE(m_harness->requestCount(), std::size_t{4});
}

void PointerTest::moveOntoOtherControlsKeepsOverPicture_data() {
    QTest::addColumn<QPoint>("other");
    QTest::newRow("label") << kLabel;
    QTest::newRow("edit box") << kAmountBox;
}

void PointerTest::moveOntoOtherControlsKeepsOverPicture() {
    QFETCH(QPoint, other);
    startWith();
    QTest::mouseMove(form(), kConvert);
    QCOMPARE(shownOf(kConvertSet), u"imaConvertOver"_s);
    QWidget* target = form()->childAt(other) ? form()->childAt(other) : form();
    QTest::mouseMove(target, target->mapFrom(form(), other));
    QCOMPARE(shownOf(kConvertSet), u"imaConvertOver"_s);
    QTest::mouseMove(form(), kBackground);
    QCOMPARE(shownOf(kConvertSet), u"imaConvertUp"_s);
}

void PointerTest::closer() {
    startWith();
    // The idle closer ignores presses.
    QTest::mouseClick(form(), Qt::LeftButton, {}, kCloser);
    QVERIFY(!m_harness->form().TerminateRequested());
    QTest::mouseMove(form(), kBackground);
    QTest::mouseMove(form(), kCloser);
    QCOMPARE(shownOf(kCloserSet), u"imaCloserOver"_s);
    // A release off it is no click.
    QTest::mousePress(form(), Qt::LeftButton, {}, kCloser);
    QTest::mouseMove(form(), kBackground);
    QTest::mouseRelease(form(), Qt::LeftButton, {}, kBackground);
    QVERIFY(!m_harness->form().TerminateRequested());
    QTest::mouseMove(form(), kCloser);
    QTest::mouseClick(form(), Qt::LeftButton, {}, kCloser);
    QVERIFY(m_harness->form().TerminateRequested());
}

void PointerTest::hintsWherePointerRests_data() {
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QString>("hint");
    QTest::newRow("closer, idle") << kCloser << u"Quit"_s;
    QTest::newRow("swap") << kSwap << QString();
    QTest::newRow("convert") << kConvert << QString();
    QTest::newRow("right arrow") << kRightArrow << QString();
    QTest::newRow("rate sentence") << kLabel << QString();
    QTest::newRow("background") << kBackground << QString();
}

// The hint that shows where the pointer rests: the closer's only, on its
// idle picture and, after a move onto it, on its over picture.
void PointerTest::hintsWherePointerRests() {
    QFETCH(QPoint, pos);
    QFETCH(QString, hint);
    startWith();
    const auto shownHint = [&] {
        QHelpEvent event(QEvent::ToolTip, pos, form()->mapToGlobal(pos));
        QCoreApplication::sendEvent(form(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(shownHint(), hint);
    QToolTip::hideText();
    QTest::mouseMove(form(), pos);
    if (pos == kCloser)
        QCOMPARE(shownOf(kCloserSet), u"imaCloserOver"_s);
    QCOMPARE(shownHint(), hint);
    QToolTip::hideText();
}

void PointerTest::endingWritesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("closer") << u"closer"_s;
    QTest::newRow("close request to the window") << u"close"_s;
    QTest::newRow("Ctrl+Q") << u"keys"_s;
}

// Nothing is saved at shutdown: another program changes the stored
// selection while the window runs (to what the window does not show), and
// after the window has ended and been destroyed the file holds exactly
// that; a save at the end would have put back EUR and USD.
void PointerTest::endingWritesNothing() {
    QFETCH(QString, how);
    startWith();
    const QByteArray other = "[General]\ncurfrom=5\ncurto=7\n"_ba;
    m_harness->writeSettings(other);
    if (how == u"closer"_s) {
        QTest::mouseMove(form(), kBackground);
        QTest::mouseMove(form(), kCloser);
        QTest::mouseClick(form(), Qt::LeftButton, {}, kCloser);
    } else if (how == u"close"_s) {
        QVERIFY(form()->close());
    } else {
        QTest::keyClick(form(), Qt::Key_Q, Qt::ControlModifier);
    }
    QVERIFY(m_harness->form().TerminateRequested());
    m_harness->destroyForm();
    QCOMPARE(m_harness->readSettings(), other);
}

void PointerTest::cursorAndAreaEdges_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<Qt::CursorShape>("cursor");
    const auto row = [](const char* name, const QString& argument, QPoint pos,
                        Qt::CursorShape cursor) {
        QTest::newRow(name) << argument << pos << cursor;
    };
    const QString help = u"help"_s;
    row("logo left edge", {}, {8, 50}, Qt::ArrowCursor);
    row("logo left inside", {}, {9, 50}, Qt::PointingHandCursor);
    row("logo right inside", {}, {240, 50}, Qt::PointingHandCursor);
    row("logo right edge", {}, {241, 50}, Qt::ArrowCursor);
    row("logo top edge", {}, {100, 8}, Qt::ArrowCursor);
    row("logo top inside", {}, {100, 9}, Qt::PointingHandCursor);
    row("logo bottom inside", {}, {100, 88}, Qt::PointingHandCursor);
    row("logo bottom edge", {}, {100, 89}, Qt::ArrowCursor);
    row("help area, help mode off", {}, kHelpArea, Qt::ArrowCursor);
    row("help left edge", help, {64, 300}, Qt::ArrowCursor);
    row("help left inside", help, {65, 300}, Qt::WhatsThisCursor);
    row("help right inside", help, {176, 300}, Qt::WhatsThisCursor);
    row("help right edge", help, {177, 300}, Qt::ArrowCursor);
    row("help top edge", help, {100, 240}, Qt::ArrowCursor);
    row("help top inside", help, {100, 241}, Qt::WhatsThisCursor);
    row("help bottom inside", help, {100, 328}, Qt::WhatsThisCursor);
    row("help bottom edge", help, {100, 329}, Qt::ArrowCursor);
}

void PointerTest::cursorAndAreaEdges() {
    QFETCH(QString, argument);
    QFETCH(QPoint, pos);
    QFETCH(Qt::CursorShape, cursor);
    startWith(argument);
    QTest::mouseMove(form(), pos);
    QCOMPARE(form()->cursor().shape(), cursor);
}

void PointerTest::dragMovesTheWindow_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<bool>("moves");
    QTest::newRow("background") << QString() << kBackground << true;
    QTest::newRow("logo area") << QString() << kLogo << false;
    QTest::newRow("logo edge") << QString() << QPoint(241, 50) << true;
    QTest::newRow("help area, help mode off") << QString() << kHelpArea << true;
    QTest::newRow("help area, help mode on") << u"help"_s << kHelpArea << false;
}

// The offscreen platform has no window manager to move the window: this is
// the fallback that follows the pointer until the release.
void PointerTest::dragMovesTheWindow() {
    QFETCH(QString, argument);
    QFETCH(QPoint, press);
    QFETCH(bool, moves);
    startWith(argument);
    const QPoint start = form()->pos();
    QTest::mouseMove(form(), press);
    QTest::mousePress(form(), Qt::LeftButton, {}, press);
    QTest::mouseMove(form(), press + QPoint(40, 25));
    QCOMPARE(form()->pos(), moves ? start + QPoint(40, 25) : start);
    QTest::mouseRelease(form(), Qt::LeftButton, {}, press + QPoint(40, 25));
    // After the release the window stays.
    const QPoint after = form()->pos();
    QTest::mouseMove(form(), press + QPoint(5, 5));
    QCOMPARE(form()->pos(), after);
}

void PointerTest::logoOpensTheWebSite() {
    startWith();
    Browser browser;
    QTest::mouseMove(form(), kLogo);
    QTest::mouseClick(form(), Qt::LeftButton, {}, kLogo);
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(QString::fromUtf8(product::kMakerWebSite))});
    // A press on the logo released off it opens nothing.
    QTest::mousePress(form(), Qt::LeftButton, {}, kLogo);
    QTest::mouseMove(form(), kBackground);
    QTest::mouseRelease(form(), Qt::LeftButton, {}, kBackground);
    QCOMPARE(browser.opened.size(), 1);
}

QTEST_MAIN(PointerTest)
#include "PointerTest.moc"
