/*
 * Draws the bull on a design grid of 100 by 64 and fits it into the caller's box. Body, horns and
 * tail are separate shapes that overlap where they join; silhouette() unites them before placing
 * them, so the caller gets one path to fill. New points should stay on the grid, since the scale
 * is worked out from its size and not from the path's real bounds.
 */
#include "tools/artwork/BullFigure.h"

#include <algorithm>
#include <vector>

#include <QPainterPathStroker>
#include <QTransform>

namespace artwork::BullFigure {

namespace {

constexpr qreal kDesignWidth = 100;
constexpr qreal kDesignHeight = 64;
constexpr qreal kTailWidth = 2.2;
constexpr qreal kTension = 0.5;

struct OutlinePoint {
    qreal x;
    qreal y;
    bool corner; // hooves and the muzzle keep a sharp turn
};

// A closed outline through the points: Catmull-Rom curves where the outline
// is smooth, straight runs into the corners.
QPainterPath smoothOutline(const std::vector<OutlinePoint>& points) {
    const auto n = points.size();
    const auto at = [&points, n](std::size_t i) {
        // The index wraps, so the last point joins the first without a special case.
        return QPointF(points[i % n].x, points[i % n].y);
    };
    const auto tangent = [&](std::size_t i) {
        if (points[i % n].corner) {
            return QPointF(0, 0);
        }
        // The tangent is half the way from the previous point to the next. Adding n - 1 steps back
        // without taking an unsigned index below zero. For the first body point, between (13, 28)
        // and (30, 17), it is (8.5, -5.5).
        return (at(i + 1) - at(i + n - 1)) * kTension;
    };
    QPainterPath path;
    path.moveTo(at(0));
    for (std::size_t i = 0; i < n; ++i) {
        // A third of the tangent turns it into a Bezier control point. At a corner the tangent is
        // zero and the control point falls on the corner itself, so a run between two corners,
        // such as (73, 64) to (68, 64), is straight.
        path.cubicTo(at(i) + tangent(i) / 3, at(i + 1) - tangent(i + 1) / 3, at(i + 1));
    }
    path.closeSubpath();
    return path;
}

// Low head, heavy shoulder, one foreleg lifted: the charge of a rising market.
QPainterPath body() {
    // The points follow the back from the tail to the head, then return along the legs and belly.
    // Their order is the outline, so a new point belongs between its neighbours.
    return smoothOutline({
        {14, 18, false}, {30, 17, false}, {46, 11, false}, {58, 5, false},  {69, 8, false},
        {76, 15, true},  {84, 19, false}, {91, 27, false}, {96, 35, false}, {94, 40, true},
        {88, 40, false}, {82, 41, false}, {78, 45, false}, {78, 48, false}, {84, 50, false},
        {91, 53, true},  {90, 59, false}, {93, 63, true},  {88, 63, true},  {86, 58, false},
        {84, 55, true},  {78, 53, false}, {75, 54, false}, {73, 64, true},  {68, 64, true},
        {69, 54, false}, {62, 47, false}, {50, 47, false}, {44, 47, false}, {42, 50, false},
        {45, 64, true},  {40, 64, true},  {37, 55, false}, {34, 51, false}, {30, 52, false},
        {20, 59, false}, {13, 63, true},  {11, 60, true},  {18, 53, false}, {21, 47, false},
        {16, 38, false}, {13, 28, false},
    });
}

// Horns sweep up and forward from the poll; the far one sits a little back.
QPainterPath horns() {
    QPainterPath near;
    near.moveTo(76, 16);
    near.cubicTo(78, 9, 83, 4, 91, 2);
    near.cubicTo(86, 6, 83, 11, 82, 18);
    near.closeSubpath();
    QPainterPath far;
    far.moveTo(71, 11);
    far.cubicTo(72, 6, 75, 2, 80, 0);
    far.cubicTo(77, 4, 76, 8, 76, 13);
    far.closeSubpath();
    return near.united(far);
}

QPainterPath tail() {
    QPainterPath line;
    line.moveTo(14, 21);
    line.cubicTo(5, 22, 3, 14, 5, 7);
    // An open line has no area; the stroker turns it into an outline that can be united with the
    // other shapes.
    QPainterPathStroker stroker;
    stroker.setWidth(kTailWidth);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath tuft;
    tuft.addEllipse(QPointF(5.5, 5.5), 2.4, 3.4);
    return stroker.createStroke(line).united(tuft);
}

} // namespace

QPainterPath silhouette(const QRectF& box) {
    // The smaller ratio makes both directions fit. A box of 134 by 112 gives 1.34, so the figure
    // is 85.76 high and dy adds half of the remaining 26.24.
    const qreal scale = std::min(box.width() / kDesignWidth, box.height() / kDesignHeight);
    const qreal dx = box.left() + (box.width() - kDesignWidth * scale) / 2;
    const qreal dy = box.top() + (box.height() - kDesignHeight * scale) / 2;
    // Points are scaled first and then moved, so dx and dy are in the box's units.
    const QTransform place = QTransform::fromTranslate(dx, dy).scale(scale, scale);
    // simplified() removes the edges left inside the overlaps.
    return place.map(body().united(horns()).united(tail()).simplified());
}

} // namespace artwork::BullFigure
