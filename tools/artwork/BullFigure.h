#pragma once

#include <QPainterPath>
#include <QRectF>

namespace artwork::BullFigure {

// Silhouette of a charging bull facing right, scaled into the given box
// (keeping its proportions, centred).
QPainterPath silhouette(const QRectF& box);

} // namespace artwork::BullFigure
