#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QSize>

namespace artwork::SoftShadow {

// The shape's shadow: filled, moved by the offset and blurred (three box
// passes approximate a Gaussian), in a premultiplied ARGB image of the size.
// At a scale above 1 the image holds that many pixels per unit of the size,
// offset and radius, and says so through its device pixel ratio.
QImage render(const QPainterPath& shape, QSize size, QPointF offset, int blurRadius,
              const QColor& colour, int scale = 1);

} // namespace artwork::SoftShadow
