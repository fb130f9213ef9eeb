/*
 * Checks how WindowShape::RegionFromMask turns a black-and-white mask into a window region: the
 * tests expect each horizontal run of black pixels to be kept without its last pixel. Small masks
 * typed as text rows pin that rule and what counts as black. The two bitmaps from the resources
 * are then checked for file format, for the same rule, and for the areas they must cover or leave
 * out. initTestCase() loads both bitmaps once into members that the later tests only read.
 */
#include "ui/WindowShape.h"

#include <QFile>
#include <QImage>
#include <QRegion>
#include <QTest>

#include "tests/ui/support/DesignRects.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;

namespace {

// 'B' is a black (inside) mask pixel, anything else white.
QImage MaskFromRows(const QStringList& rows) {
    // The first row sets the width, so the list must not be empty and no row may be shorter than
    // the first.
    QImage mask(static_cast<int>(rows.first().size()), static_cast<int>(rows.size()),
                QImage::Format_Mono);
    // In a 1-bit image setPixel() stores a palette index, so this table is what makes index 0
    // black and index 1 white.
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x)
            mask.setPixel(x, y, rows[y][x] == u'B' ? 0 : 1);
    }
    return mask;
}

// valid() comes first, so a position beyond the mask counts as outside and callers may ask for x +
// 1 in the last column. The AND drops alpha, which is 0xFF for an opaque black pixel.
bool Inside(const QImage& mask, int x, int y) {
    return mask.valid(x, y) && (mask.pixel(x, y) & 0xFFFFFF) == 0;
}

// Real masks: the pixels of the rectangle that the region leaves out.
QRegion Uncovered(const QRegion& region, const QRect& rect) {
    return QRegion(rect).subtracted(region);
}

const QRect kCard(12, 11, 534, 290); // x 12 to 545, y 11 to 300
// The card, the figure below it (to y 337) and the logo area's corner.
const QRect kCompactBounds(QPoint(8, 8), QPoint(545, 337));
// The same and the lower-right panel (to x 739, y 532).
const QRect kRatesBounds(QPoint(8, 8), QPoint(739, 532));
const QRect kLowerRightPanel(207, 241, 533, 292);

} // namespace

class WindowShapeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void smallMasks_data();
    void smallMasks();
    void insideIsExactlyBlack();
    void realMaskFormats_data();
    void realMaskFormats();
    void realMaskFollowsRunRule_data();
    void realMaskFollowsRunRule();
    void compactShapeCoversUpperCard_data();
    void compactShapeCoversUpperCard();
    void ratesShapeCoversUpperCardAndBoard_data();
    void ratesShapeCoversUpperCardAndBoard();
    void compactShapeLeavesBoardOut();

private:
    QImage m_compactMask;
    QImage m_ratesMask;
};

void WindowShapeTest::initTestCase() {
    // Resources linked in from a static library are not registered by themselves, so this comes
    // before the first ":/" path is opened.
    Q_INIT_RESOURCE(resources);
    m_compactMask = QImage(u":/pictures/mask.bmp"_s);
    m_ratesMask = QImage(u":/pictures/mask_with_rates.bmp"_s);
    // A picture that fails to load is null. A failure here makes Qt Test skip the test functions,
    // which would otherwise run on null masks.
    QVERIFY(!m_compactMask.isNull());
    QVERIFY(!m_ratesMask.isNull());
}

void WindowShapeTest::smallMasks_data() {
    QTest::addColumn<QStringList>("mask");
    // '#' marks a window pixel; the expected rows reach two pixels right of
    // and below the mask, which must stay outside.
    QTest::addColumn<QStringList>("window");

    // Row 0 has a run at x 1 to 3 and keeps 1 and 2; row 1 has two runs of one pixel and keeps
    // nothing; row 2 runs from 0 to 4 and keeps 0 to 3.
    QTest::newRow("worked example")
        << QStringList{u"wBBBw"_s, u"BwBww"_s, u"BBBBB"_s}
        << QStringList{u".##...."_s, u"......."_s, u"####..."_s, u"......."_s, u"......."_s};
    QTest::newRow("single-pixel runs add nothing")
        << QStringList{u"BwBwB"_s, u"wBwBw"_s}
        << QStringList{u"......."_s, u"......."_s, u"......."_s, u"......."_s};
    QTest::newRow("run reaching the right edge ends at the last column")
        << QStringList{u"wwBBB"_s} << QStringList{u"..##..."_s, u"......."_s, u"......."_s};
    QTest::newRow("two-pixel runs keep their first pixel")
        << QStringList{u"BBwBB"_s} << QStringList{u"#..#..."_s, u"......."_s, u"......."_s};
    QTest::newRow("one pixel wide mask")
        << QStringList{u"B"_s, u"B"_s} << QStringList{u"..."_s, u"..."_s, u"..."_s, u"..."_s};
    QTest::newRow("all white") << QStringList{u"www"_s, u"www"_s}
                               << QStringList{u"....."_s, u"....."_s, u"....."_s, u"....."_s};
    // The rule works along rows only: both rows lose column 3, yet the bottom row stays.
    QTest::newRow("all black") << QStringList{u"BBBB"_s, u"BBBB"_s}
                               << QStringList{u"###..."_s, u"###..."_s, u"......"_s, u"......"_s};
}

void WindowShapeTest::smallMasks() {
    QFETCH(QStringList, mask);
    QFETCH(QStringList, window);

    const QRegion region = WindowShape::RegionFromMask(MaskFromRows(mask));
    for (int y = 0; y < window.size(); ++y) {
        for (int x = 0; x < window[y].size(); ++x) {
            const bool expected = window[y][x] == u'#';
            if (region.contains(QPoint(x, y)) != expected)
                QFAIL(qPrintable(u"pixel %1,%2 should be %3"_s.arg(x).arg(y).arg(
                    expected ? u"inside"_s : u"outside"_s)));
        }
    }
}

void WindowShapeTest::insideIsExactlyBlack() {
    QImage mask(5, 1, QImage::Format_RGB32);
    mask.setPixel(0, 0, qRgb(0, 0, 0));
    mask.setPixel(1, 0, qRgb(0, 0, 0));
    // One step of blue already ends the run, so 0 to 1 keeps pixel 0. If this pixel counted as
    // black, the run would reach 2 and the region would be two pixels wide.
    mask.setPixel(2, 0, qRgb(0, 0, 1));
    mask.setPixel(3, 0, qRgb(1, 0, 0));
    mask.setPixel(4, 0, qRgb(0, 1, 0));
    QCOMPARE(WindowShape::RegionFromMask(mask), QRegion(0, 0, 1, 1));

    // The colour counts, not the palette index.
    QImage inverted(3, 1, QImage::Format_Mono);
    // Index 1 is black here, so fill(1) gives a run from 0 to 2 that keeps 0 and 1; taking index 0
    // as black would give an empty region.
    inverted.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    inverted.fill(1);
    QCOMPARE(WindowShape::RegionFromMask(inverted), QRegion(0, 0, 2, 1));
}

void WindowShapeTest::realMaskFormats_data() {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QSize>("size");
    QTest::newRow("compact") << u":/pictures/mask.bmp"_s << QSize(556, 340);
    QTest::newRow("rates") << u":/pictures/mask_with_rates.bmp"_s << QSize(800, 600);
}

// Read from the file itself: Qt's reader may reorder a 1-bit palette.
void WindowShapeTest::realMaskFormats() {
    QFETCH(QString, resource);
    QFETCH(QSize, size);
    QFile file(resource);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bmp = file.readAll();
    QVERIFY(bmp.startsWith("BM"));
    // Builds a little-endian number from its highest byte down: 2C 02 00 00 at offset 18 gives
    // 0x22C, or 556. The quint8 cast keeps bytes above 0x7F from being sign-extended into the
    // upper bits.
    const auto le = [&](int offset, int bytes) {
        quint32 value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | static_cast<quint8>(bmp[offset + i]);
        return value;
    };
    // The info header starts at byte 14 with its own size and the palette follows it, so a 40-byte
    // header puts the two entries at 54 and 58.
    const quint32 infoSize = le(14, 4);
    QCOMPARE(QSize(int(le(18, 4)), int(le(22, 4))), size);
    QCOMPARE(le(28, 2), 1u);                                   // bits per pixel
    QCOMPARE(le(14 + int(infoSize), 4) & 0xFFFFFF, 0x000000u); // palette entry 0
    QCOMPARE(le(18 + int(infoSize), 4) & 0xFFFFFF, 0xFFFFFFu); // palette entry 1
    QCOMPARE(QImage(resource).size(), size);
}

void WindowShapeTest::realMaskFollowsRunRule_data() {
    QTest::addColumn<bool>("rates");
    QTest::addColumn<QRect>("bounds");
    QTest::newRow("compact") << false << kCompactBounds;
    QTest::newRow("rates") << true << kRatesBounds;
}

// A window pixel is an inside pixel whose right neighbour is inside too:
// that keeps every run but its last pixel. Checked on every pixel of the
// window, so pixels right of and below the mask are covered as well.
void WindowShapeTest::realMaskFollowsRunRule() {
    QFETCH(bool, rates);
    QFETCH(QRect, bounds);
    const QImage& mask = rates ? m_ratesMask : m_compactMask;
    const QRegion region = WindowShape::RegionFromMask(mask);

    int runEnds = 0;
    for (int y = 0; y < 969; ++y) {
        for (int x = 0; x < 1226; ++x) {
            const bool expected = Inside(mask, x, y) && Inside(mask, x + 1, y);
            if (region.contains(QPoint(x, y)) != expected)
                QFAIL(qPrintable(u"pixel %1,%2 breaks the run rule"_s.arg(x).arg(y)));
            if (Inside(mask, x, y) && !Inside(mask, x + 1, y))
                ++runEnds;
        }
    }
    // A mask without black would agree with an empty region at every pixel, so the loop must have
    // met at least one run.
    QVERIFY(runEnds > 0);
    QVERIFY2(bounds.contains(region.boundingRect()),
             qPrintable(u"shape reaches outside the design bounds"_s));
}

void WindowShapeTest::compactShapeCoversUpperCard_data() {
    QTest::addColumn<QRect>("rect");
    QTest::newRow("logo area") << QRect(QPoint(9, 9), QPoint(240, 88));
    QTest::newRow("help area") << QRect(QPoint(65, 241), QPoint(176, 328));
    // The control's name doubles as the row's tag, so a failure names the control that is not
    // covered.
    for (const char* name :
         {"comboFromCurrency", "comboIntoCurrency", "ediFromValue", "ediResultValue", "labRate",
          "labRateSource", "Label2", "Label3", "Label4", "Label5", "imaSwapUp", "imaConvertUp",
          "imaCloser", "imaRight", "imaLeft"})
        QTest::newRow(name) << uitest::DesignRect(QString::fromLatin1(name));
}

void WindowShapeTest::compactShapeCoversUpperCard() {
    QFETCH(QRect, rect);
    const QRegion region = WindowShape::RegionFromMask(m_compactMask);
    const QRegion missing = Uncovered(region, rect);
    QVERIFY2(missing.isEmpty(),
             qPrintable(u"uncovered, e.g. at %1,%2"_s.arg(missing.boundingRect().left())
                            .arg(missing.boundingRect().top())));
}

void WindowShapeTest::ratesShapeCoversUpperCardAndBoard_data() {
    // This call adds the "rect" column as well as its rows, so it must come before the newRow()
    // calls below.
    compactShapeCoversUpperCard_data();
    QTest::newRow("left board block") << QRect(QPoint(216, 300), QPoint(432, 491));
    QTest::newRow("right board block") << QRect(QPoint(475, 296), QPoint(686, 490));
    // The inset leaves x 223 to 723 and y 257 to 516, clear of the rounded corners.
    QTest::newRow("lower-right panel inside its corners")
        << kLowerRightPanel.adjusted(16, 16, -16, -16);
}

void WindowShapeTest::ratesShapeCoversUpperCardAndBoard() {
    QFETCH(QRect, rect);
    const QRegion region = WindowShape::RegionFromMask(m_ratesMask);
    const QRegion missing = Uncovered(region, rect);
    QVERIFY2(missing.isEmpty(),
             qPrintable(u"uncovered, e.g. at %1,%2"_s.arg(missing.boundingRect().left())
                            .arg(missing.boundingRect().top())));
}

void WindowShapeTest::compactShapeLeavesBoardOut() {
    const QRegion region = WindowShape::RegionFromMask(m_compactMask);
    // The board's rows; its column headers lie on the card's lower edge.
    QVERIFY(!region.intersects(QRect(QPoint(216, 312), QPoint(430, 491))));
    QVERIFY(!region.intersects(QRect(QPoint(475, 309), QPoint(686, 490))));
    // Moves the top edge from 241 to 321, because the panel's upper rows overlap the card, which
    // ends at 300.
    QVERIFY(!region.intersects(kLowerRightPanel.adjusted(0, 80, 0, 0)));
    // An empty region would pass the three checks above; this one needs part of the card's
    // interior to be there.
    QVERIFY(region.intersects(kCard.adjusted(16, 16, -16, -16)));
}

// Starts only a QCoreApplication, so the test needs no display; QImage and QRegion work without a
// GUI application.
QTEST_GUILESS_MAIN(WindowShapeTest)
#include "WindowShapeTest.moc"
