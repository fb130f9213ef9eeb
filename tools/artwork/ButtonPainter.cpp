/*
 * Paints the pictures of the window's buttons and arrows, each on a new image from scaledImage()
 * and in logical coordinates. The closer and the arrow are opaque on navy, and the drop-down glyph
 * is transparent around its triangle. The pill takes two passes: it is painted on navy, then the
 * pixels outside its shape are replaced by a key colour, working in device pixels.
 */
#include "tools/artwork/ButtonPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include "tools/artwork/Fonts.h"
#include "tools/artwork/Palette.h"
#include "tools/artwork/ShapeMask.h"

namespace artwork::ButtonPainter {

namespace {

using namespace palette;

constexpr QSize kPillSize{109, 36};
// One pixel stays free on each side of the 109 by 36 picture. The radius below is half the height
// of 34, which makes the ends full half circles.
constexpr QRectF kPillRect{1, 1, 107, 34};
constexpr qreal kPillRadius = 17;
constexpr int kLabelPixelSize = 15;

constexpr QSize kCloserSize{29, 29};
// The half-pixel offset puts a 1-pixel pen exactly on whole pixels: the left edge at 2.5 covers 2
// to 3.
constexpr QRectF kCloserSquare{2.5, 2.5, 24, 24};
constexpr qreal kCloserRadius = 6;
constexpr qreal kCrossInset = 9.5;
constexpr qreal kCrossWidth = 2.2;

constexpr QSize kArrowSize{48, 12};

QPainterPath pillPath() {
    QPainterPath path;
    path.addRoundedRect(kPillRect, kPillRadius, kPillRadius);
    return path;
}

// An image of the logical size at the scale: a painter on it draws in
// logical coordinates, so the geometry below serves every scale.
QImage scaledImage(QSize size, int scale, QImage::Format format) {
    // The pixel size grows with the scale while the logical size stays: a pill at scale 2 has 218
    // by 72 pixels and is still drawn as 109 by 36.
    QImage image(size * scale, format);
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

QImage pill(const QString& label, State state, int scale) {
    // Over and pressed share all their colours and the key; only the label's shift tells them
    // apart.
    const bool lit = state != State::Idle;
    const QPainterPath shape = pillPath();
    QImage image = scaledImage(kPillSize, scale, QImage::Format_RGB32);
    // The antialiased edge blends with this navy. Filling with the key colour instead would leave
    // a fringe of it around the pill.
    image.fill(kNavy);
    {
        // The block ends the painter before the pixels are changed directly through scanLine().
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient body(0, kPillRect.top(), 0, kPillRect.bottom());
        const QColor base = lit ? kNavyLight : kNavy;
        body.setColorAt(0, base.lighter(lit ? 118 : 112));
        body.setColorAt(0.5, base);
        body.setColorAt(1, base.darker(108));
        painter.fillPath(shape, body);

        // A crisp rim keeps the idle pill visible on the card of the same navy.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(lit ? withAlpha(kMist, 150) : withAlpha(kSteel, 200), 1));
        // The pen is centred on its path, so an inset of half its width keeps the rim inside the
        // pill, and the radius shrinks by the same amount to keep the curves parallel.
        painter.drawRoundedRect(kPillRect.adjusted(0.5, 0.5, -0.5, -0.5), kPillRadius - 0.5,
                                kPillRadius - 0.5);
        if (lit) {
            // The highlight fades from the top edge to nothing at half height, y = 1 to 18, so the
            // lower rim gets none.
            QLinearGradient edge(0, kPillRect.top(), 0, kPillRect.top() + kPillRect.height() / 2);
            edge.setColorAt(0, withAlpha(kWhite, 210));
            edge.setColorAt(1, withAlpha(kWhite, 0));
            painter.setPen(QPen(QBrush(edge), 1.2));
            painter.drawRoundedRect(kPillRect.adjusted(1.5, 1.2, -1.5, -1.5), kPillRadius - 1.5,
                                    kPillRadius - 1.5);
        }

        const QPointF shift = state == State::Pressed ? QPointF(1, 1) : QPointF(0, 0);
        painter.setPen(kWhite);
        painter.setFont(Fonts::sans(kLabelPixelSize, QFont::Bold));
        painter.drawText(QRectF(kPillRect).translated(shift), Qt::AlignCenter, label);
    }

    // The mask is asked by device pixel, so the logical shape is scaled up first: at scale 2 it
    // spans 2 to 216 across.
    const ShapeMask coverage(QTransform::fromScale(scale, scale).map(shape), image.size());
    const QRgb key = (lit ? kKeyActive : kKeyIdle).rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Only pixels the shape does not touch take the key; a partly covered one keeps its
            // blended colour and the edge stays smooth.
            if (coverage.coverage(x, y) == 0) {
                line[x] = key;
            }
        }
    }
    return image;
}

QImage closer(bool over, int scale) {
    QImage image = scaledImage(kCloserSize, scale, QImage::Format_RGB32);
    image.fill(kNavy);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(over ? withAlpha(kMist, 170) : withAlpha(kSteel, 190), 1));
    painter.setBrush(over ? kNavyLight : kNavy);
    painter.drawRoundedRect(kCloserSquare, kCloserRadius, kCloserRadius);
    painter.setPen(QPen(kWhite, kCrossWidth, Qt::SolidLine, Qt::RoundCap));
    // The far end mirrors the inset: 29 - 9.5 = 19.5, which centres the cross at 14.5.
    const qreal far = kCloserSize.width() - kCrossInset;
    painter.drawLine(QPointF(kCrossInset, kCrossInset), QPointF(far, far));
    painter.drawLine(QPointF(far, kCrossInset), QPointF(kCrossInset, far));
    return image;
}

QImage arrow(bool pointsRight, int scale) {
    QImage image = scaledImage(kArrowSize, scale, QImage::Format_RGB32);
    image.fill(kNavy);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!pointsRight) {
        // Together with the scale below this maps x to 48 - x, so the tip drawn at 37 lands at 11.
        // One set of coordinates serves both directions.
        painter.translate(kArrowSize.width(), 0);
        painter.scale(-1, 1);
    }
    painter.setPen(QPen(kWhite, 1.6, Qt::SolidLine, Qt::FlatCap));
    // The shaft runs to 32, past the head's base at 30, so no gap shows between them.
    painter.drawLine(QPointF(11, 6), QPointF(32, 6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kWhite);
    painter.drawPolygon(QPolygonF{{QPointF(37, 6), QPointF(30, 2), QPointF(30, 10)}});
    return image;
}

QImage dropDownGlyph(int scale) {
    // The alpha channel lets the glyph lie on whatever background it is drawn over.
    QImage image = scaledImage(QSize(9, 5), scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    // The triangle fills the whole 9 by 5 picture, with its point at the bottom centre.
    painter.drawPolygon(QPolygonF{{QPointF(0, 0), QPointF(9, 0), QPointF(4.5, 5)}});
    return image;
}

} // namespace artwork::ButtonPainter
