/*
 * Builds the artwork's outlines from the header's constants through one helper that traces a
 * rectangle with a radius per corner. The window shapes are unions of those outlines: ratesShape()
 * extends compactShape(), so a change to the card or badge moves both.
 */
#include "tools/artwork/ArtworkGeometry.h"

namespace artwork::geometry {

namespace {

// A rectangle whose corners each take their own radius (0 = square).
QPainterPath roundedRect(const QRectF& r, qreal topLeft, qreal topRight, qreal bottomRight,
                         qreal bottomLeft) {
    QPainterPath path;
    // The path runs clockwise from just after the top-left corner, whose arc comes last and ends
    // back here.
    path.moveTo(r.left() + topLeft, r.top());
    path.lineTo(r.right() - topRight, r.top());
    if (topRight > 0) {
        // Qt counts angles counter-clockwise from three o'clock, so 90 with a sweep of -90 goes
        // from the top to the right. For the card, radius 11 turns (535, 8) into (546, 19).
        path.arcTo(r.right() - 2 * topRight, r.top(), 2 * topRight, 2 * topRight, 90, -90);
    }
    path.lineTo(r.right(), r.bottom() - bottomRight);
    if (bottomRight > 0) {
        path.arcTo(r.right() - 2 * bottomRight, r.bottom() - 2 * bottomRight, 2 * bottomRight,
                   2 * bottomRight, 0, -90);
    }
    path.lineTo(r.left() + bottomLeft, r.bottom());
    if (bottomLeft > 0) {
        path.arcTo(r.left(), r.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft, 270, -90);
    }
    path.lineTo(r.left(), r.top() + topLeft);
    if (topLeft > 0) {
        path.arcTo(r.left(), r.top(), 2 * topLeft, 2 * topLeft, 180, -90);
    }
    path.closeSubpath();
    return path;
}

} // namespace

QPainterPath cardPath() {
    return roundedRect(kCardRect, 0, kCardRadius, kCardRadius, kCardRadius);
}

QPainterPath logoTabPath() {
    return roundedRect(kLogoTabRect, 0, 0, kLogoTabRadius, 0);
}

QPainterPath badgePath() {
    return roundedRect(kBadgeRect, kBadgeRadius, kBadgeRadius, kBadgeRadius, kBadgeRadius);
}

QPainterPath panelPath() {
    return roundedRect(kPanelRect, kPanelRadius, kPanelRadius, kPanelRadius, kPanelRadius);
}

QPainterPath compactShape() {
    return cardPath().united(badgePath());
}

QPainterPath ratesShape() {
    return compactShape().united(panelPath());
}

} // namespace artwork::geometry
