/*
 * Paints the splash picture from back to front: the rates panel, the card's shadow, the converter
 * card, the badge's shadow and the badge. All of it is drawn in logical coordinates, and the
 * device pixel ratio turns these into pixels at larger scales. The finished scene is then blended
 * into white outside the window shape. Helpers that change the clip or transform restore it, but
 * pens and fonts may carry over, so each helper sets its own before drawing.
 */
#include "tools/artwork/SplashPainter.h"

#include <array>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QTransform>

#include "layout/BoardRows.h"
#include "tools/artwork/ArtworkGeometry.h"
#include "tools/artwork/BullFigure.h"
#include "tools/artwork/Fonts.h"
#include "tools/artwork/LogoMark.h"
#include "tools/artwork/Palette.h"
#include "tools/artwork/ShapeMask.h"
#include "tools/artwork/SoftShadow.h"

using namespace Qt::StringLiterals;

namespace artwork::SplashPainter {

namespace {

using namespace geometry;
using namespace palette;

// --- rates panel ------------------------------------------------------------

constexpr qreal kBoardLeftBlockLeft = 211;
constexpr qreal kBoardLeftBlockRight = 436;
constexpr qreal kBoardRightBlockLeft = 469;
constexpr qreal kBoardRightBlockRight = 691;
// Midway between the blocks: (436 + 469) / 2.
constexpr qreal kBoardGapCentreX = 452.5;
constexpr qreal kFooterRuleY = 503.5;
constexpr int kStripeAlpha = 9;

// A faint band behind every other row of a block, as on a printed rate sheet.
void paintRowStripes(QPainter& painter, int firstRow, qreal left, qreal right) {
    // Stripes fall on the first, third, fifth row and so on of the block. Each reaches to the top
    // of the next row, so its height follows the row spacing of the layout.
    for (int row = firstRow; row < firstRow + layout::kBoardRowsPerBlock; row += 2) {
        const int top = layout::BoardRowTop(row);
        painter.fillRect(QRectF(left, top, right - left, layout::BoardRowTop(row + 1) - top),
                         withAlpha(kWhite, kStripeAlpha));
    }
}

void paintPanel(QPainter& painter) {
    const QPainterPath panel = panelPath();
    QLinearGradient ground(0, kPanelRect.top(), 0, kPanelRect.bottom());
    ground.setColorAt(0, kNavyPanel);
    ground.setColorAt(1, kNavyDeep);
    painter.fillPath(panel, ground);

    // The header and stripes are plain rectangles; the clip trims them to the panel's outline.
    painter.save();
    painter.setClipPath(panel);

    const QRectF header(kPanelRect.left(), kPanelRect.top(), kPanelRect.width(),
                        kPanelHeaderBottom - kPanelRect.top());
    QLinearGradient band(0, header.top(), 0, header.bottom());
    band.setColorAt(0, kNavyLight);
    band.setColorAt(1, QColor(0x16, 0x44, 0x72));
    painter.fillRect(header, band);
    // This rule lies directly below the header band, starting at its bottom edge.
    painter.fillRect(QRectF(header.left(), header.bottom(), header.width(), 1.5), kGold);

    painter.setPen(kWhite);
    QFont title = Fonts::sans(12, QFont::Bold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    painter.setFont(title);
    // The rates are indicative (a simulated feed or daily reference rates),
    // never live market prices: the artwork says so.
    painter.drawText(
        QRectF(kBoardGapCentreX, 256, kBoardRightBlockRight + 30 - kBoardGapCentreX, 18),
        Qt::AlignRight | Qt::AlignVCenter, u"INDICATIVE RATES"_s);

    QFont dollar = Fonts::sans(210, QFont::Bold);
    painter.setFont(dollar);
    painter.setPen(withAlpha(kWhite, 12));
    // The box is 240 wide and centred on the gap between the blocks. The sign is drawn before the
    // stripes, so they tint it rather than being covered by it.
    painter.drawText(QRectF(kBoardGapCentreX - 120, 312, 240, 186), Qt::AlignCenter, u"$"_s);

    paintRowStripes(painter, 1, kBoardLeftBlockLeft, kBoardLeftBlockRight);
    paintRowStripes(painter, layout::kBoardRowsPerBlock + 1, kBoardRightBlockLeft,
                    kBoardRightBlockRight);

    // Runs from 219 to 721. The heading above and the caption on the right below also end at 721,
    // so the three have to be moved together.
    painter.fillRect(QRectF(kBoardLeftBlockLeft + 8, kFooterRuleY,
                            kBoardRightBlockRight - kBoardLeftBlockLeft + 22, 1),
                     withAlpha(kMist, 90));
    painter.setPen(kMist);
    painter.setFont(Fonts::sans(10));
    painter.drawText(QPointF(kBoardLeftBlockLeft + 8, 521),
                     u"For information only, not market prices"_s);
    painter.drawText(QRectF(480, 510, 241, 14), Qt::AlignRight | Qt::AlignVCenter,
                     u"Bid \u00B7 Ask \u00B7 Change"_s);
    painter.restore();
}

// --- converter card ---------------------------------------------------------

constexpr QPointF kGlowCentre{210, 170};
constexpr qreal kGlowRadius = 250;
// The chart stays left of the column of drop-down lists and buttons.
constexpr QRectF kChartArea{20, 92, 388, 204};
constexpr int kGridStep = 24;

// The lines take their colour from a radial gradient used as the pen's brush, so they fade with
// distance from the chart's centre and vanish at a radius of 194.
void paintGrid(QPainter& painter) {
    QRadialGradient fade(kChartArea.center(), kChartArea.width() / 2);
    fade.setColorAt(0, withAlpha(kWhite, 26));
    fade.setColorAt(0.7, withAlpha(kWhite, 12));
    fade.setColorAt(1, withAlpha(kWhite, 0));
    painter.setPen(QPen(QBrush(fade), 1));
    // The half unit centres a one-unit line on a pixel column at scale 1. Lines start at 20.5 and
    // step by 24, which gives 17 of them across the width.
    for (qreal x = kChartArea.left() + 0.5; x <= kChartArea.right(); x += kGridStep) {
        painter.drawLine(QPointF(x, kChartArea.top()), QPointF(x, kChartArea.bottom()));
    }
    for (qreal y = kChartArea.top() + 0.5; y <= kChartArea.bottom(); y += kGridStep) {
        painter.drawLine(QPointF(kChartArea.left(), y), QPointF(kChartArea.right(), y));
    }
}

void paintChart(QPainter& painter) {
    // A rising day of trading across the card, from lower left to upper right.
    static constexpr std::array<qreal, 21> kLevels{0.18, 0.22, 0.2,  0.3,  0.27, 0.35, 0.33,
                                                   0.42, 0.38, 0.47, 0.52, 0.49, 0.58, 0.55,
                                                   0.64, 0.61, 0.7,  0.76, 0.72, 0.82, 0.88};
    QPainterPath line;
    // 21 levels span 20 steps of 19.4 units, so the first point lies on the left edge and the last
    // on the right.
    const qreal step = kChartArea.width() / static_cast<qreal>(kLevels.size() - 1);
    for (std::size_t i = 0; i < kLevels.size(); ++i) {
        // Levels are fractions of the height measured from the bottom, while y grows downwards:
        // 0.18 lands at 296 - 36.72 = 259.28.
        const QPointF point(kChartArea.left() + step * static_cast<qreal>(i),
                            kChartArea.bottom() - kLevels[i] * kChartArea.height());
        if (i == 0) {
            line.moveTo(point);
        } else {
            line.lineTo(point);
        }
    }
    // The fill closes a copy along the bottom edge; the line itself stays open, so its stroke does
    // not run around the area.
    QPainterPath area = line;
    area.lineTo(kChartArea.bottomRight());
    area.lineTo(kChartArea.bottomLeft());
    area.closeSubpath();

    QLinearGradient fill(0, kChartArea.top(), 0, kChartArea.bottom());
    fill.setColorAt(0, withAlpha(kSteel, 46));
    fill.setColorAt(1, withAlpha(kSteel, 0));
    painter.fillPath(area, fill);
    painter.setPen(QPen(withAlpha(kMist, 70), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath would also fill the open curve if a brush were set.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
}

void paintSymbols(QPainter& painter) {
    struct Symbol {
        QString glyph;
        int size;
        QPointF baseline;
    };
    const std::array<Symbol, 3> symbols{{
        {u"\u20AC"_s, 128, {18, 214}},
        {u"\u00A3"_s, 100, {196, 150}},
        {u"$"_s, 112, {326, 264}},
    }};
    // An opacity of 14 out of 255 keeps the symbols a watermark behind the logo and texts painted
    // after them.
    painter.setPen(withAlpha(kWhite, 14));
    for (const Symbol& symbol : symbols) {
        painter.setFont(Fonts::sans(symbol.size, QFont::Bold));
        painter.drawText(symbol.baseline, symbol.glyph);
    }
}

void paintLogo(QPainter& painter) {
    QLinearGradient tab(0, kLogoTabRect.top(), 0, kLogoTabRect.bottom());
    tab.setColorAt(0, kNavyDeep);
    tab.setColorAt(1, QColor(0x00, 0x28, 0x52));
    painter.fillPath(logoTabPath(), tab);

    // The mark covers 25 to 75 across, which leaves 11 units before the name.
    LogoMark::paint(painter, QPointF(50, 48.5), 25);
    painter.setPen(kWhite);
    painter.setFont(Fonts::sans(34, QFont::Bold));
    painter.drawText(QPointF(86, 58), u"Zorvel"_s);
    QFont tagline = Fonts::sans(9, QFont::Bold);
    tagline.setLetterSpacing(QFont::AbsoluteSpacing, 3.2);
    painter.setFont(tagline);
    painter.setPen(kGoldLight);
    painter.drawText(QPointF(88, 74), u"MARKETS"_s);
}

// Both title lines end here, 15 units before the closer's place at 505 in the preview.
constexpr qreal kTitleRight = 490;

void paintTitle(QPainter& painter) {
    painter.setPen(kWhite);
    painter.setFont(Fonts::sans(24));
    painter.drawText(QRectF(200, 18, kTitleRight - 200, 30), Qt::AlignRight | Qt::AlignVCenter,
                     u"Currency Converter"_s);
    QFont subtitle = Fonts::sans(9, QFont::Bold);
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 2.4);
    painter.setFont(subtitle);
    painter.setPen(kMist);
    // Letter spacing is also added after the last letter. Widening the box by that 2.4 keeps the
    // visible text flush with the title above.
    painter.drawText(QRectF(200, 49, kTitleRight - 200 + 2.4, 14),
                     Qt::AlignRight | Qt::AlignVCenter, u"FOREIGN EXCHANGE"_s);
}

void paintSlogan(QPainter& painter) {
    // A short gold dash from 204 to 222, ahead of the slogan that starts at 230.
    painter.fillRect(QRectF(204, 279, 18, 2), kGold);
    painter.setPen(kMist);
    painter.setFont(Fonts::sans(15, QFont::Normal, true));
    painter.drawText(QPointF(230, 286), u"Indicative rates. Clear decisions."_s);
}

// Grid and chart fade out towards both ends so neither ends in a hard edge.
void paintChartLayer(QPainter& painter, int scale) {
    // The fade needs a layer of its own: applied directly to the scene, it would erase the card
    // underneath as well.
    QImage layer(kSplashSize * scale, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    {
        QPainter chart(&layer);
        chart.setRenderHint(QPainter::Antialiasing);
        paintGrid(chart);
        paintChart(chart);
        // From here on a fill no longer adds colour; it multiplies what the layer already holds by
        // the fill's alpha.
        chart.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(kChartArea.left(), 0, kChartArea.right(), 0);
        fade.setColorAt(0, withAlpha(kWhite, 0));
        // Full strength holds from x 66.6 to 291.6. Outside the chart area the gradient continues
        // with its end values, which are transparent.
        fade.setColorAt(0.12, kWhite);
        fade.setColorAt(0.7, kWhite);
        fade.setColorAt(1, withAlpha(kWhite, 0));
        // layer.rect() is in device pixels, so above scale 1 it reaches past the logical area,
        // which is harmless because the image bounds cut it off.
        chart.fillRect(layer.rect(), fade);
    }
    // The layer carries the device pixel ratio, so it lands at its logical size.
    painter.drawImage(0, 0, layer);
}

void paintCard(QPainter& painter, int scale) {
    const QPainterPath card = cardPath();
    painter.fillPath(card, kNavy);
    // The clip holds for everything on the card, including the square glow fill and the logo tab.
    painter.save();
    painter.setClipPath(card);
    QRadialGradient glow(kGlowCentre, kGlowRadius);
    glow.setColorAt(0, withAlpha(kNavyLight, 120));
    glow.setColorAt(1, withAlpha(kNavyLight, 0));
    painter.fillRect(kCardRect, glow);
    // The order is the stacking order: decoration first, then the logo and texts that must remain
    // readable over it.
    paintChartLayer(painter, scale);
    paintSymbols(painter);
    paintLogo(painter);
    paintTitle(painter);
    paintSlogan(painter);
    painter.restore();
}

// --- bull tile --------------------------------------------------------------

constexpr QRectF kBullBox{62, 238, 118, 84};
// Squashes the round ground shadow to 8 percent of its height.
constexpr qreal kGroundFlattening = 0.08;

void paintBadge(QPainter& painter) {
    const QPainterPath badge = badgePath();
    QLinearGradient metal(0, kBadgeRect.top(), 0, kBadgeRect.bottom());
    metal.setColorAt(0, kGoldLight);
    metal.setColorAt(0.55, kGold);
    metal.setColorAt(1, kGoldDark);
    painter.fillPath(badge, metal);

    painter.save();
    painter.setClipPath(badge);
    painter.setPen(QPen(withAlpha(kWhite, 110), 1.2));
    painter.setBrush(Qt::NoBrush);
    // The outline is repeated 1.5 lower under the clip. This shows as a light edge inside the top
    // rim, while its lower part falls outside the badge and is cut away.
    painter.drawPath(QPainterPath(badge).translated(0, 1.5));
    const QPainterPath bull = BullFigure::silhouette(kBullBox);
    // The shadow is measured from the silhouette itself, so it follows the figure when the box or
    // the drawing changes.
    const QRectF stance = bull.boundingRect();
    QRadialGradient ground(stance.center().x(), stance.bottom(), stance.width() / 2);
    ground.setColorAt(0, withAlpha(kGoldDark, 170));
    ground.setColorAt(1, withAlpha(kGoldDark, 0));
    painter.save();
    // Moving the bottom line to zero, scaling and moving back leaves that line in place and
    // flattens everything around it. A stance 100 wide gives a shadow reaching 4 units above and
    // below the feet.
    painter.translate(0, stance.bottom());
    painter.scale(1, kGroundFlattening);
    painter.translate(0, -stance.bottom());
    painter.fillRect(
        QRectF(stance.left(), stance.bottom() - stance.width() / 2, stance.width(), stance.width()),
        ground);
    painter.restore();
    // Drawn after the inner restore, so the bull is not flattened and stands on top of its shadow.
    painter.fillPath(bull, kInk);
    painter.restore();

    // Stroked after the clip is lifted; inside it, the outer half of the line would be lost.
    painter.setPen(QPen(kNavyDeep, 1.5));
    painter.drawPath(badge);
}

} // namespace

QImage paint(int scale) {
    // The painter draws in the picture's logical coordinates at every scale.
    QImage scene(kSplashSize * scale, QImage::Format_ARGB32_Premultiplied);
    scene.setDevicePixelRatio(scale);
    // An opaque ground keeps every pixel's alpha at 255, so the blend below can read the
    // premultiplied channels as plain colours.
    scene.fill(kNavy);
    {
        QPainter painter(&scene);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintPanel(painter);

        painter.save();
        // The card's shadow may fall only on the panel, and further down the badge's shadow only
        // on the card.
        painter.setClipPath(panelPath());
        painter.drawImage(
            0, 0,
            SoftShadow::render(cardPath(), kSplashSize, {0, 4}, 5, QColor(0, 0, 0, 150), scale));
        painter.restore();
        paintCard(painter, scale);

        painter.save();
        painter.setClipPath(cardPath());
        painter.drawImage(
            0, 0,
            SoftShadow::render(badgePath(), kSplashSize, {0, 3}, 4, QColor(0, 0, 0, 130), scale));
        painter.restore();
        paintBadge(painter);
    }

    // Blend only the rim outside the window into white. The window keeps a
    // pixel whole or drops it, so inside is decided at scale 1; the rim's
    // coverage comes from the shape at the picture's scale.
    const ShapeMask window(ratesShape(), kSplashSize);
    // ShapeMask works in raw pixels and knows no device pixel ratio, so the path itself is
    // enlarged.
    const ShapeMask rim(QTransform::fromScale(scale, scale).map(ratesShape()), scene.size());
    QImage splash(scene.size(), QImage::Format_RGB32);
    for (int y = 0; y < splash.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(scene.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(splash.scanLine(y));
        for (int x = 0; x < splash.width(); ++x) {
            // Integer division maps each block of scale x scale pixels to one window pixel: at
            // scale 2, x 10 and 11 both ask about 5. Inside pixels keep their full colour even
            // where the rim's coverage is partial.
            const int cover = window.isInside(x / scale, y / scale) ? 255 : rim.coverage(x, y);
            const auto mix = [cover](int channel) {
                // Cover 255 keeps the channel and 0 gives white. Adding 127 rounds to nearest: a
                // black channel at cover 100 becomes 155.
                return (channel * cover + 255 * (255 - cover) + 127) / 255;
            };
            out[x] = qRgb(mix(qRed(in[x])), mix(qGreen(in[x])), mix(qBlue(in[x])));
        }
    }
    return splash;
}

} // namespace artwork::SplashPainter
