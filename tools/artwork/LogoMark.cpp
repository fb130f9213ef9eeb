/*
 * Draws the ring mark as filled vector paths whose proportions are fractions of the radius, so it
 * scales to any size. The icon reuses the same painting on top of a disc.
 */
#include "tools/artwork/LogoMark.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "tools/artwork/Palette.h"

namespace artwork::LogoMark {

namespace {

constexpr qreal kRingInner = 0.7;
constexpr qreal kCore = 0.42;
constexpr qreal kGapDegrees = 56;
constexpr qreal kPointRadius = 0.17;
constexpr qreal kPointAngle = 45;

QPainterPath disc(QPointF centre, qreal radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

} // namespace

void paint(QPainter& painter, QPointF centre, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const QPainterPath ring = disc(centre, radius).subtracted(disc(centre, radius * kRingInner));
    // The ring opens towards the upper right, where the gold point rises out.
    QPainterPath gap;
    // A wedge from 17 to 73 degrees, counter-clockwise from the right. Its arc has twice the
    // ring's radius, so the cut passes fully through the rim.
    gap.moveTo(centre);
    gap.arcTo(QRectF(centre.x() - 2 * radius, centre.y() - 2 * radius, 4 * radius, 4 * radius),
              kPointAngle - kGapDegrees / 2, kGapDegrees);
    gap.closeSubpath();
    // The core is added after the cut; otherwise the wedge would slice into it too.
    painter.fillPath(ring.subtracted(gap).united(disc(centre, radius * kCore)), palette::kWhite);

    // The point sits midway through the ring's width, at 0.85 of the radius. The angle is negated
    // because QTransform turns clockwise on screen while arcTo counts counter-clockwise.
    const QPointF point = QTransform()
                              .translate(centre.x(), centre.y())
                              .rotate(-kPointAngle)
                              .map(QPointF(radius * (1 + kRingInner) / 2, 0));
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
    // The half pixel keeps the anti-aliased rim off the image border.
    const qreal radius = size / 2.0 - 0.5;
    painter.fillPath(disc(centre, radius), palette::kNavy);
    paint(painter, centre, radius * kMarkScale);
    return image;
}

} // namespace artwork::LogoMark
