/*
 * Tests the shown window from outside, through a real X server: xwininfo reports position, size
 * and shape, xdotool moves and clicks the pointer, and screen grabs show what is really drawn.
 * init() starts and shows a form for each run; tests that need their own quotes throw it away and
 * build another, because the answer has to be set before start(). Pointer input reaches the form
 * through the event loop, so its effects are awaited with the QTRY macros. Screen points are the
 * window position (62, 33) plus form coordinates.
 */
#include <memory>

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "tests/ui/support/FormHarness.h"
#include "tests/ui/support/PinnedLocale.h"
#include "ui/LabelControl.h"
#include "ui/PictureControl.h"
#include "ui/WindowShape.h"
#include "ui/uMainCurrencyConverter.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;

// Numbers are spelt with "." here.
[[maybe_unused]] static const bool kLocalePinned = uitest::PinLocale("C.UTF-8");

namespace {

// What the X server reports of a window, through xwininfo.
struct XWindowInfo {
    QPoint pos;
    QSize size;
    // Bounding box of the shape, not the shape itself. It stays empty when the query fails or the
    // output has no such line, which callers use to wait for the shape.
    QRect shapeExtents;
};

XWindowInfo QueryX(WId window) {
    QProcess xwininfo;
    xwininfo.start(u"xwininfo"_s, {u"-shape"_s, u"-id"_s, QString::number(window)});
    if (!xwininfo.waitForFinished() || xwininfo.exitCode() != 0)
        return {};
    const QString out = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    // Takes the first number after the label and a colon: "Width: 1226" gives 1226. A label that
    // is not found gives -1.
    const auto number = [&](const QString& label) {
        const auto match = QRegularExpression(label + uR"(:\s+(-?\d+))"_s).match(out);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    XWindowInfo info;
    info.pos = {number(u"Absolute upper-left X"_s), number(u"Absolute upper-left Y"_s)};
    info.size = {number(u"Width"_s), number(u"Height"_s)};
    const auto shape =
        QRegularExpression(uR"(Window shape extents:\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))"_s)
            .match(out);
    // The output has the order width x height + x + y, while QRect takes x and y first:
    // "800x600+5+7" becomes QRect(5, 7, 800, 600).
    if (shape.hasMatch())
        info.shapeExtents = QRect(shape.captured(3).toInt(), shape.captured(4).toInt(),
                                  shape.captured(1).toInt(), shape.captured(2).toInt());
    return info;
}

// Real pointer input through the X server's test extension.
bool XPointer(const QStringList& args) {
    // Blocks until xdotool has ended, and is false if it cannot be started or reports an error.
    // Success means the input was sent, not that the form has handled it, as its event loop does
    // not run meanwhile.
    return QProcess::execute(u"xdotool"_s, args) == 0;
}

// Window id 0 grabs from the screen as a whole, so a point outside the form's shape yields what
// lies behind it.
QColor ScreenPixel(QPoint global) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), 1, 1)
        .toImage()
        .pixelColor(0, 0);
}

bool IsNavy(const QColor& color) {
    // Blue must lead red by more than 30 and the brightest channel stay below 160: (0, 0, 128)
    // passes, a grey (100, 100, 100) fails the first test and a light blue (200, 200, 255) the
    // second.
    return color.blue() > color.red() + 30 && color.value() < 160;
}

} // namespace

class MainFormX11Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void showsAtDesignPositionWithCompactShape();
    void pressOnRightArrowShowsBoardPanel();
    void boardShowsTheTextsOfTheLastTickWhenExpanded();
    void everyPressOnConvertConverts_data();
    void everyPressOnConvertConverts();

private:
    std::unique_ptr<uitest::FormHarness> m_harness;
    TmainFormCurrencyConverter* m_form = nullptr;
};

void MainFormX11Test::initTestCase() {
    // With another platform plugin winId() is no X window and xwininfo could not query it. A
    // failure here keeps the remaining tests from running.
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
}

void MainFormX11Test::init() {
    m_harness = std::make_unique<uitest::FormHarness>();
    QVERIFY(m_harness->start());
    m_form = &m_harness->form();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void MainFormX11Test::cleanup() {
    m_form = nullptr;
    m_harness.reset();
}

void MainFormX11Test::showsAtDesignPositionWithCompactShape() {
    // xwininfo gives only the extents of a shape, so the mask region is reduced to its bounding
    // rectangle for the comparison.
    const QRect compact =
        WindowShape::RegionFromMask(QImage(u":/pictures/mask.bmp"_s)).boundingRect();
    XWindowInfo info;
    // The answer is stored inside the awaited condition, so the position and size checked next
    // come from the same query that saw the right shape.
    QTRY_VERIFY((info = QueryX(m_form->winId())).shapeExtents == compact);
    QCOMPARE(info.pos, QPoint(62, 33));
    QCOMPARE(info.size, QSize(1226, 969));
}

void MainFormX11Test::pressOnRightArrowShowsBoardPanel() {
    const QRect rates =
        WindowShape::RegionFromMask(QImage(u":/pictures/mask_with_rates.bmp"_s)).boundingRect();
    const QPoint origin(62, 33);
    const QPoint boardPanel = origin + QPoint(600, 500); // below the board's rows
    const QPoint arrow = origin + QPoint(510, 294);
    QTRY_VERIFY(!QueryX(m_form->winId()).shapeExtents.isEmpty());
    // The starting point of the test: the panel's colour must be absent before the press, or
    // finding it afterwards would prove nothing.
    QVERIFY(!IsNavy(ScreenPixel(boardPanel)));

    // Sends only the button down and leaves it held, so the state between press and release can be
    // examined: new outline, old arrow. The mouseup further down completes the click.
    QVERIFY(XPointer({u"mousemove"_s, QString::number(arrow.x()), QString::number(arrow.y()),
                      u"mousedown"_s, u"1"_s}));
    QTRY_COMPARE(QueryX(m_form->winId()).shapeExtents, rates);
    QTRY_VERIFY(IsNavy(ScreenPixel(boardPanel)));
    auto* imaLeft = m_form->findChild<PictureControl*>(u"imaLeft"_s);
    QVERIFY(!imaLeft->isVisible());

    QVERIFY(XPointer({u"mouseup"_s, u"1"_s}));
    QTRY_VERIFY(imaLeft->isVisible());
    QVERIFY(!m_form->findChild<PictureControl*>(u"imaRight"_s)->isVisible());
    QCOMPARE(QueryX(m_form->winId()).shapeExtents, rates);
}

// The board lies outside the compact shape while ticks rewrite it; when the
// window expands, the screen must show the last texts, not those of the
// first showing.
void MainFormX11Test::boardShowsTheTextsOfTheLastTickWhenExpanded() {
    const auto quotes = [](double bid) {
        return std::vector<quotes::mnQuote>{{"EURUSD", bid, bid + 0.0003, 0, 0, 0}};
    };
    // init() has already started a form with other quotes. It is dropped here, because the first
    // board must be drawn with the bid 1.2345.
    cleanup();
    m_harness = std::make_unique<uitest::FormHarness>();
    m_harness->setAnswer(quotes(1.2345));
    QVERIFY(m_harness->start());
    m_form = &m_harness->form();
    // With the timer stopped, the board changes only on the single tick raised by hand below, not
    // at some moment between the two pictures.
    m_form->findChild<QTimer*>(u"Tick"_s)->stop();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    const QRect bidCell(276, 312, 46, 13);
    // Has the form paint the cell into a picture, independent of the screen. Both sides use the
    // same pixel format so that the images can be compared.
    const auto rendered = [&] {
        return m_form->grab(bidCell).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The cell as the first board drew it, with the old bid.
    const QImage oldCell = rendered();
    m_harness->setAnswer(quotes(9.8765));
    QMetaObject::invokeMethod(m_form->findChild<QTimer*>(u"Tick"_s), "timeout");
    // The window takes its ticks queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);

    const QPoint origin(62, 33);
    const QPoint arrow = origin + QPoint(510, 294);
    QVERIFY(XPointer({u"mousemove"_s, QString::number(arrow.x()), QString::number(arrow.y()),
                      u"click"_s, u"1"_s}));
    QTRY_VERIFY(m_form->findChild<PictureControl*>(u"imaLeft"_s)->isVisible());
    QCOMPARE(m_form->findChild<LabelControl*>(u"bid1"_s)->text(), u"9.8765"_s);
    const QImage expected = rendered();
    // Guards the screen check below: if both bids gave the same picture, a stale cell would pass
    // as a fresh one.
    QVERIFY2(expected != oldCell, "the new bid draws like the old one");
    const auto onScreen = [&] {
        const QPoint at = origin + bidCell.topLeft();
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), bidCell.width(), bidCell.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // The screen shows the cell with the new bid, not the old one.
    QTRY_COMPARE(onScreen(), expected);
    QVERIFY(onScreen() != oldCell);
}

void MainFormX11Test::everyPressOnConvertConverts_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("double click") << true;
    QTest::newRow("second click without moving") << false;
}

// Real clicks on the convert button, the pointer left where it is after the
// first: each press converts the amount as it is then, and the button is
// idle afterwards.
void MainFormX11Test::everyPressOnConvertConverts() {
    QFETCH(bool, doubleClick);
    cleanup();
    m_harness = std::make_unique<uitest::FormHarness>();
    // With a bid of 1.25 the expected results differ for each amount: 2 gives 2.5, 4 gives 5 and 8
    // gives 10, so a result left over from an earlier press cannot pass.
    m_harness->setAnswer({{"EURUSD", 1.25, 1.2503, 0, 0, 0}});
    QVERIFY(m_harness->start());
    m_form = &m_harness->form();
    m_form->findChild<QTimer*>(u"Tick"_s)->stop();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    auto* amount = m_form->findChild<QLineEdit*>(u"ediFromValue"_s);
    auto* result = m_form->findChild<QLineEdit*>(u"ediResultValue"_s);
    const auto shown = [&](const QString& name) {
        return m_form->findChild<PictureControl*>(name)->isVisible();
    };
    // Taken after start(), so requests made by the start-up are left out; from here on each
    // conversion must add exactly one.
    const std::size_t startRequests = m_harness->requestCount();
    amount->setText(u"2"_s);

    const QPoint convert = QPoint(62, 33) + QPoint(470, 245);
    // Over the logo first, where the cursor shows that the move arrived: Qt
    // drops a move to where the pointer was last (an earlier case left it
    // on the button).
    const QPoint logo = QPoint(62, 33) + QPoint(120, 50);
    QVERIFY(XPointer({u"mousemove"_s, QString::number(logo.x()), QString::number(logo.y())}));
    QTRY_COMPARE(m_form->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(XPointer({u"mousemove"_s, QString::number(convert.x()), QString::number(convert.y())}));
    QTRY_VERIFY(shown(u"imaConvertOver"_s));
    if (doubleClick) {
        // The clicks come 60 ms apart, close enough to count as a double click. The second press
        // must still convert, hence two requests.
        QVERIFY(XPointer({u"click"_s, u"--repeat"_s, u"2"_s, u"--delay"_s, u"60"_s, u"1"_s}));
        QTRY_COMPARE(m_harness->requestCount(), startRequests + 2);
    } else {
        QVERIFY(XPointer({u"click"_s, u"1"_s}));
        QTRY_COMPARE(result->text(), u"2.5"_s);
        amount->setText(u"4"_s);
        QVERIFY(XPointer({u"click"_s, u"1"_s}));
        QTRY_COMPARE(result->text(), u"5"_s);
        QCOMPARE(m_harness->requestCount(), startRequests + 2);
    }
    QTRY_VERIFY(shown(u"imaConvertUp"_s));
    // A changed amount, and one more click where the pointer still is.
    amount->setText(u"8"_s);
    // Both variants end here, so a further press must work after a double click as well as after
    // two single ones, bringing the count to three.
    QVERIFY(XPointer({u"click"_s, u"1"_s}));
    QTRY_COMPARE(result->text(), u"10"_s);
    QCOMPARE(m_harness->requestCount(), startRequests + 3);
    QTRY_VERIFY(shown(u"imaConvertUp"_s));
    QVERIFY(!shown(u"imaConvertDown"_s));
}

QTEST_MAIN(MainFormX11Test)
#include "MainFormX11Test.moc"
