#include "tools/artwork/LogoMark.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "tools/artwork/Palette.h"

namespace artwork::LogoMark {

namespace {

constexpr qreal kRingInner = 0.72;
constexpr qreal kCore = 0.44;
constexpr qreal kCutWidth = 0.16;
constexpr qreal kCutAngle = -40;
constexpr qreal kPointRadius = 0.15;
constexpr qreal kPointAngle = 40;

QPainterPath disc(QPointF centre, qreal radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

} // namespace

void paint(QPainter& painter, QPointF centre, qreal radius, const QColor& ground) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const QPainterPath ring = disc(centre, radius).subtracted(disc(centre, radius * kRingInner));
    QPainterPath cut;
    cut.addRect(QRectF(-radius * 1.2, -radius * kCutWidth / 2, radius * 2.4, radius * kCutWidth));
    cut = QTransform().translate(centre.x(), centre.y()).rotate(kCutAngle).map(cut);
    const QPainterPath white = ring.united(disc(centre, radius * kCore)).subtracted(cut);
    painter.fillPath(white, palette::kWhite);

    const QPointF point = QTransform()
                              .translate(centre.x(), centre.y())
                              .rotate(-kPointAngle)
                              .map(QPointF(radius * (1 + kRingInner) / 2, 0));
    painter.fillPath(disc(point, radius * kPointRadius * 1.45), ground);
    painter.fillPath(disc(point, radius * kPointRadius), palette::kGold);
    painter.restore();
}

QImage icon(int size) {
    constexpr qreal kMarkScale = 0.74;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size / 2.0, size / 2.0);
    const qreal radius = size / 2.0 - 0.5;
    painter.fillPath(disc(centre, radius), palette::kNavy);
    paint(painter, centre, radius * kMarkScale, palette::kNavy);
    return image;
}

} // namespace artwork::LogoMark
