// The window on an X server of device pixel ratio 2 (QT_SCALE_FACTOR=2): the
// same logical shape in twice the screen pixels, the pictures drawn from the
// artwork made at twice the size rather than enlarged, the texts in screen
// pixels, and the start-up sign drawn from the same background.

#include <memory>

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "tests/ui/support/DesignRects.h"
#include "tests/ui/support/FormHarness.h"
#include "tests/ui/support/PinnedLocale.h"
#include "ui/FormDesign.h"
#include "ui/JpegResource.h"
#include "ui/PictureControl.h"
#include "ui/StartupSplash.h"
#include "ui/WindowShape.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;
using uitest::DesignRect;

// Numbers are spelt with "." here.
[[maybe_unused]] static const bool kLocalePinned = uitest::PinLocale("C.UTF-8");

namespace {

constexpr int kRatio = 2;

QRegion Shape(const QString& mask) {
    return WindowShape::RegionFromMask(QImage(u":/pictures/"_s + mask));
}

QRect Twice(const QRect& r) {
    return {r.topLeft() * kRatio, r.size() * kRatio};
}

// The window's shape extents in screen pixels, as the X server reports them.
QRect XShapeExtents(WId window) {
    QProcess xwininfo;
    xwininfo.start(u"xwininfo"_s, {u"-shape"_s, u"-id"_s, QString::number(window)});
    if (!xwininfo.waitForFinished() || xwininfo.exitCode() != 0)
        return {};
    const auto shape =
        QRegularExpression(uR"(Window shape extents:\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))"_s)
            .match(QString::fromLocal8Bit(xwininfo.readAllStandardOutput()));
    if (!shape.hasMatch())
        return {};
    return {shape.captured(3).toInt(), shape.captured(4).toInt(), shape.captured(1).toInt(),
            shape.captured(2).toInt()};
}

// The screen under a rectangle of the window (logical), one pixel per
// screen pixel.
QImage ScreenPixels(const QRect& inWindow) {
    const QRect global = inWindow.translated(FormDesign::kPosition);
    QImage image = QGuiApplication::primaryScreen()
                       ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
}

// What a rectangle of the window shows: the background with the picture
// over it at `at` (both in screen pixels), the picture's key left out.
QImage Composed(const QImage& background, const QRect& area, const QImage& picture, QPoint at,
                bool transparent) {
    QImage image = background.copy(area).convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    if (picture.isNull())
        return image;
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb key = source.pixel(0, source.height() - 1);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QPoint p = at - area.topLeft() + QPoint(x, y);
            if (image.rect().contains(p) && !(transparent && source.pixel(x, y) == key))
                image.setPixel(p, source.pixel(x, y));
        }
    }
    return image;
}

int DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return count;
}

// 2 x 2 blocks of screen pixels that are not one colour: none where a
// picture of the window's own pixels is enlarged.
int DetailedBlocks(const QImage& image) {
    int count = 0;
    for (int y = 0; y + 1 < image.height(); y += 2) {
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p ||
                image.pixel(x + 1, y + 1) != p)
                ++count;
        }
    }
    return count;
}

bool XPointer(const QStringList& args) {
    return QProcess::execute(u"xdotool"_s, args) == 0;
}

// A point of the window, in screen pixels for xdotool.
QStringList ScreenPoint(QPoint inWindow) {
    const QPoint at = (inWindow + FormDesign::kPosition) * kRatio;
    return {QString::number(at.x()), QString::number(at.y())};
}

// The title of the card: artwork only, no control over it.
constexpr QRect kTitleArea(200, 18, 290, 30);

} // namespace

class HighDensityX11Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void windowKeepsItsLogicalShape();
    void picturesComeFromTheTwiceSizeArtwork_data();
    void picturesComeFromTheTwiceSizeArtwork();
    void textIsDrawnInScreenPixels();
    void startupSignShowsTheTwiceSizeBackground();

private:
    std::unique_ptr<uitest::FormHarness> m_harness;
    TmainFormCurrencyConverter* m_form = nullptr;
    QImage m_background;
    QImage m_backgroundTwice;
};

void HighDensityX11Test::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    QCOMPARE(qApp->devicePixelRatio(), qreal(kRatio));
    Q_INIT_RESOURCE(resources);
    m_background = LoadJpegResource(u"SPLASH"_s);
    m_backgroundTwice = LoadJpegResource(u"SPLASH@2x"_s);
    QCOMPARE(m_backgroundTwice.size(), m_background.size() * kRatio);
}

void HighDensityX11Test::init() {
    m_harness = std::make_unique<uitest::FormHarness>();
    QVERIFY(m_harness->start());
    m_form = &m_harness->form();
    m_form->findChild<QTimer*>(u"Tick"_s)->stop();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void HighDensityX11Test::cleanup() {
    m_form = nullptr;
    m_harness.reset();
}

// The window's place, size, shape and areas are those of ratio 1; the X
// server cuts the same shape in twice as many pixels, and a press on the
// arrow, given in screen pixels, lands in its area.
void HighDensityX11Test::windowKeepsItsLogicalShape() {
    QCOMPARE(m_form->devicePixelRatio(), qreal(kRatio));
    QCOMPARE(m_form->size(), FormDesign::kClientSize);
    QCOMPARE(m_form->pos(), FormDesign::kPosition);
    QCOMPARE(m_form->mask(), Shape(u"mask.bmp"_s));
    QTRY_COMPARE(XShapeExtents(m_form->winId()), Twice(Shape(u"mask.bmp"_s).boundingRect()));

    QVERIFY(XPointer(QStringList{u"mousemove"_s} + ScreenPoint({510, 294}) +
                     QStringList{u"click"_s, u"1"_s}));
    QTRY_COMPARE(m_form->mask(), Shape(u"mask_with_rates.bmp"_s));
    QTRY_COMPARE(XShapeExtents(m_form->winId()),
                 Twice(Shape(u"mask_with_rates.bmp"_s).boundingRect()));
}

void HighDensityX11Test::picturesComeFromTheTwiceSizeArtwork_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QRect>("area");
    QTest::newRow("swap") << u"imaSwapUp"_s << u"swap_up"_s << DesignRect(u"imaSwapUp");
    QTest::newRow("convert") << u"imaConvertUp"_s << u"convert_up"_s << DesignRect(u"imaConvertUp");
    QTest::newRow("closer") << u"imaCloser"_s << u"closer"_s << DesignRect(u"imaCloser");
    QTest::newRow("right arrow") << u"imaRight"_s << u"arrow_right"_s << DesignRect(u"imaRight");
    QTest::newRow("background") << QString() << QString() << kTitleArea;
}

// The screen shows the twice-size artwork pixel for pixel, which the picture
// of ratio 1 enlarged could not: the two differ in each of these areas.
void HighDensityX11Test::picturesComeFromTheTwiceSizeArtwork() {
    QFETCH(QString, control);
    QFETCH(QString, file);
    QFETCH(QRect, area);
    QImage picture;
    QImage twice;
    bool transparent = false;
    if (!control.isEmpty()) {
        auto* ima = m_form->findChild<PictureControl*>(control);
        QVERIFY(ima);
        QCOMPARE(ima->geometry(), area);
        transparent = ima->isTransparent();
        picture = QImage(u":/pictures/"_s + file + u".bmp"_s);
        twice = QImage(u":/pictures/"_s + file + u"@2x.bmp"_s);
        QCOMPARE(twice.size(), picture.size() * kRatio);
    }
    const QImage expected =
        Composed(m_backgroundTwice, Twice(area), twice, Twice(area).topLeft(), transparent);
    const QImage enlarged =
        Composed(m_background, area, picture, area.topLeft(), transparent)
            .scaled(area.size() * kRatio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(DifferingPixels(expected, enlarged) > expected.width() * expected.height() / 10,
             "the twice-size artwork must tell itself apart from an enlarged picture");

    QTRY_COMPARE(DifferingPixels(ScreenPixels(area), expected), 0);
    if (!control.isEmpty())
        QVERIFY(!m_form->findChild<PictureControl*>(control)->highDensityPicture().isNull());
}

// The rate sentence's letters have edges finer than a pixel of the window.
void HighDensityX11Test::textIsDrawnInScreenPixels() {
    const QRect sentence(191, 219, 130, 17);
    constexpr int kMinimumDetailedBlocks = 40;
    QTRY_VERIFY(DetailedBlocks(ScreenPixels(sentence)) >= kMinimumDetailedBlocks);
}

// The sign shown while the window starts is the card of the twice-size
// background, at the window's place.
void HighDensityX11Test::startupSignShowsTheTwiceSizeBackground() {
    cleanup();
    StartupSplash splash;
    splash.showNow();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QCOMPARE(splash.mask(),
             Shape(u"mask.bmp"_s).translated(-Shape(u"mask.bmp"_s).boundingRect().topLeft()));
    const QImage expected = Composed(m_backgroundTwice, Twice(kTitleArea), {}, {}, false);
    QTRY_COMPARE(DifferingPixels(ScreenPixels(kTitleArea), expected), 0);
}

QTEST_MAIN(HighDensityX11Test)
#include "HighDensityX11Test.moc"
