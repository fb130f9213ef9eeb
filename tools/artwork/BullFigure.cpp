#include "tools/artwork/BullFigure.h"

#include <algorithm>

#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>

namespace artwork::BullFigure {

namespace {

constexpr qreal kDesignWidth = 100;
constexpr qreal kDesignHeight = 64;
constexpr qreal kTailWidth = 2.2;

QPainterPath body() {
    const QPolygonF outline{{
        {14, 18}, {34, 14}, {50, 8},  {60, 4},  {68, 6},  {74, 12}, {80, 10}, {86, 2},  {84, 12},
        {90, 18}, {98, 32}, {95, 36}, {88, 34}, {82, 38}, {80, 44}, {88, 52}, {94, 56}, {92, 60},
        {86, 58}, {76, 50}, {72, 52}, {70, 62}, {66, 62}, {66, 52}, {60, 46}, {40, 46}, {34, 50},
        {38, 60}, {34, 61}, {28, 52}, {22, 50}, {10, 58}, {6, 56},  {16, 44}, {12, 30},
    }};
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    return path;
}

QPainterPath tail() {
    QPainterPath line;
    line.moveTo(14, 20);
    line.cubicTo(8, 18, 8, 10, 4, 6);
    QPainterPathStroker stroker;
    stroker.setWidth(kTailWidth);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath tuft;
    tuft.addEllipse(QPointF(4, 5.5), 2.4, 3.2);
    return stroker.createStroke(line).united(tuft);
}

} // namespace

QPainterPath silhouette(const QRectF& box) {
    const qreal scale = std::min(box.width() / kDesignWidth, box.height() / kDesignHeight);
    const qreal dx = box.left() + (box.width() - kDesignWidth * scale) / 2;
    const qreal dy = box.top() + (box.height() - kDesignHeight * scale) / 2;
    const QTransform place = QTransform::fromTranslate(dx, dy).scale(scale, scale);
    return place.map(body().united(tail()).simplified());
}

} // namespace artwork::BullFigure
